#include "mesh/primitives.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Detail values above this give primitives far beyond the mesh limits; the
// cap only keeps the segment arithmetic from overflowing.
constexpr uint64_t DETAIL_CAP = uint64_t{1} << 20;

// Largest column count a lathe (or tube) can have and still fit one mesh:
// 6 columns (n - 1) indices with n >= 2 must stay within MESH_INDEX_LIMIT.
constexpr size_t MAX_COLUMNS = MESH_INDEX_LIMIT / 6;

// A primitive larger than a whole mesh could never be drawn with 16-bit
// indices inside the limits; such a call draws nothing.
bool fits_one_mesh(size_t vertex_count, size_t index_count) {
    return vertex_count <= MESH_VERTEX_LIMIT && index_count <= MESH_INDEX_LIMIT;
}

// Angle of step i of n around a full turn, in single precision.
float turn_angle(size_t i, size_t n) {
    return (static_cast<float>(i) / static_cast<float>(n)) * FULL_TURN;
}

// Makes room, then grows the current lists and returns where to write.
struct Slot {
    Vertex* vertices;
    uint16_t* indices;
    uint16_t base;
};

Slot open_slot(MeshBatch& batch, size_t vertex_count, size_t index_count) {
    make_room(batch, vertex_count, index_count);
    size_t base = batch.vertices.size();
    size_t first_index = batch.indices.size();
    batch.vertices.resize(base + vertex_count);
    batch.indices.resize(first_index + index_count);
    return {batch.vertices.data() + base, batch.indices.data() + first_index,
            static_cast<uint16_t>(base)};
}

struct VertexStyle {
    uint8_t r, g, b, a;
    float surface;  // normal w
};

VertexStyle style_of(Colour colour, float surface) {
    return {colour_byte(colour.r), colour_byte(colour.g), colour_byte(colour.b),
            colour_byte(colour.a), surface};
}

void put_vertex(Vertex& out, Vec3 position, float u, float v, const VertexStyle& style, Vec3 normal) {
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.u = u;
    out.v = v;
    out.r = style.r;
    out.g = style.g;
    out.b = style.b;
    out.a = style.a;
    out.nx = normal.x;
    out.ny = normal.y;
    out.nz = normal.z;
    out.nw = style.surface;
}

// Two unit vectors across the direction d (unit), as the tube and the lathe
// turn around it.
void cross_axes(Vec3 d, Vec3& side, Vec3& second) {
    if (std::fabs(d.y) <= 0.95f) {
        side = normalize_or_zero(Vec3{-d.z, 0.0f, d.x});
    } else {
        side = normalize_or_zero(Vec3{0.0f, d.z, -d.y});
    }
    second = cross(d, side);
}

// sign(x) |x|^exponent; a negative zero counts as negative.
float power_with_sign(float x, float exponent) {
    float magnitude = std::pow(std::fabs(x), exponent);
    return std::signbit(x) ? -magnitude : magnitude;
}

std::array<RoundedBoxEntry, ROUNDED_BOX_POINTS> init_rounded_box_table() {
    std::array<RoundedBoxEntry, ROUNDED_BOX_POINTS> table{};
    for (int row = 0; row < ROUNDED_BOX_ROWS; ++row) {
        float phi = (static_cast<float>(row) / 6.0f) * HALF_TURN;
        for (int column = 0; column < ROUNDED_BOX_COLUMNS; ++column) {
            float theta = (static_cast<float>(column) / 12.0f) * FULL_TURN;
            float sx = std::cos(theta) * std::sin(phi);
            float sy = std::cos(phi);
            float sz = std::sin(theta) * std::sin(phi);
            RoundedBoxEntry& entry = table[static_cast<size_t>(13 * row + column)];
            entry.position = {power_with_sign(sx, 0.28f), power_with_sign(sy, 0.28f),
                              power_with_sign(sz, 0.28f)};
            entry.normal = {power_with_sign(sx, 1.72f), power_with_sign(sy, 1.72f),
                            power_with_sign(sz, 1.72f)};
        }
    }
    return table;
}

// Axis divided by its squared length (at least `floor`), for the normals of
// stretched spheres.
Vec3 inverse_axis(Vec3 axis, float floor) {
    return axis / std::max(dot(axis, axis), floor);
}

}  // namespace

uint32_t cylinder_sides(uint64_t detail) {
    uint64_t d = std::min(detail, DETAIL_CAP);
    return static_cast<uint32_t>(std::max<uint64_t>(5, 3 * d / 4));
}

uint32_t ellipsoid_columns(uint64_t detail) {
    return static_cast<uint32_t>(std::max<uint64_t>(5, std::min(detail, DETAIL_CAP)));
}

uint32_t ellipsoid_rows(uint64_t detail) {
    return std::max<uint32_t>(3, ellipsoid_columns(detail) / 2);
}

const RoundedBoxEntry* rounded_box_unit() {
    // A function-local static is filled exactly once, even if two threads ask.
    static const std::array<RoundedBoxEntry, ROUNDED_BOX_POINTS> table = init_rounded_box_table();
    return table.data();
}

namespace {

// One triangle's three vertices, indexed in `order` (3 or 6 entries: the
// triangle, or it laid both ways).
template <size_t N>
void put_triangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Colour colour, float light, float emissive,
                  Vec3 normal, const std::array<uint16_t, N>& order) {
    Slot slot = open_slot(batch, 3, N);
    VertexStyle style = style_of(colour, batch.material + batch.moving);
    put_vertex(slot.vertices[0], p0, light, emissive, style, normal);
    put_vertex(slot.vertices[1], p1, light, emissive, style, normal);
    put_vertex(slot.vertices[2], p2, light, emissive, style, normal);
    for (size_t i = 0; i < N; ++i) slot.indices[i] = static_cast<uint16_t>(slot.base + order[i]);
}

}  // namespace

void add_triangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Colour colour, float light,
                  float emissive, Vec3 normal) {
    put_triangle(batch, p0, p1, p2, colour, light, emissive, normal, std::array<uint16_t, 3>{0, 1, 2});
}

void add_two_sided_triangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Colour colour, float light,
                            float emissive, Vec3 normal) {
    put_triangle(batch, p0, p1, p2, colour, light, emissive, normal, std::array<uint16_t, 6>{0, 1, 2, 0, 2, 1});
}

namespace {

// The quad a b c d (vertex numbers in the mesh, wrapping at 16 bits) as the
// triangles a b c and a c d; returns the index after them.
uint16_t* put_triangle_indices(uint16_t* out, size_t a, size_t b, size_t c) {
    out[0] = static_cast<uint16_t>(a);
    out[1] = static_cast<uint16_t>(b);
    out[2] = static_cast<uint16_t>(c);
    return out + 3;
}

uint16_t* put_quad_indices(uint16_t* out, size_t a, size_t b, size_t c, size_t d) {
    out[0] = static_cast<uint16_t>(a);
    out[1] = static_cast<uint16_t>(b);
    out[2] = static_cast<uint16_t>(c);
    out[3] = static_cast<uint16_t>(a);
    out[4] = static_cast<uint16_t>(c);
    out[5] = static_cast<uint16_t>(d);
    return out + 6;
}

void write_quad_indices(const Slot& slot) {
    put_quad_indices(slot.indices, slot.base, slot.base + 1u, slot.base + 2u, slot.base + 3u);
}

// One quad's four corners, indexed in `order` (6 or 12 entries: its two
// triangles, or each of them laid both ways).
template <size_t N>
void put_quad(MeshBatch& batch, const Vec3 (&corners)[4], Colour colour, const float (&lights)[4], float emissive,
              Vec3 normal, float kind, const std::array<uint16_t, N>& order) {
    Slot slot = open_slot(batch, 4, N);
    VertexStyle style = style_of(colour, kind + batch.moving);
    for (int i = 0; i < 4; ++i) put_vertex(slot.vertices[i], corners[i], lights[i], emissive, style, normal);
    for (size_t i = 0; i < N; ++i) slot.indices[i] = static_cast<uint16_t>(slot.base + order[i]);
}

}  // namespace

void add_quad(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Colour colour,
              const float (&lights)[4], float emissive, Vec3 normal, float kind) {
    put_quad(batch, {p0, p1, p2, p3}, colour, lights, emissive, normal, kind,
             std::array<uint16_t, 6>{0, 1, 2, 0, 2, 3});
}

void add_two_sided_quad(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Colour colour,
                        const float (&lights)[4], float emissive, Vec3 normal, float kind) {
    put_quad(batch, {p0, p1, p2, p3}, colour, lights, emissive, normal, kind,
             std::array<uint16_t, 12>{0, 1, 2, 0, 2, 1, 0, 2, 3, 0, 3, 2});
}

void add_quad_corners(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3,
                      const Colour (&colours)[4], const float (&lights)[4], Vec3 normal, float kind) {
    Slot slot = open_slot(batch, 4, 6);
    float surface = kind + batch.moving;
    const Vec3 corners[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i) {
        put_vertex(slot.vertices[i], corners[i], lights[i], 0.0f, style_of(colours[i], surface), normal);
    }
    write_quad_indices(slot);
}

void add_triangle_corners(MeshBatch& batch, const Vec3 (&points)[3], const Colour (&colours)[3],
                          const float (&lights)[3], Vec3 normal, float kind) {
    Slot slot = open_slot(batch, 3, 3);
    const float surface = kind + batch.moving;
    for (uint16_t i = 0; i < 3; ++i) {
        put_vertex(slot.vertices[i], points[i], lights[i], 0.0f, style_of(colours[i], surface), normal);
        slot.indices[i] = static_cast<uint16_t>(slot.base + i);
    }
}

void add_billboard(MeshBatch& batch, Vec3 centre, float half_size, Colour colour, Vec3 right,
                   Vec3 up, bool unfogged) {
    Slot slot = open_slot(batch, 4, 6);
    VertexStyle style = style_of(colour, unfogged ? batch.moving + UNFOGGED_SPRITE : batch.moving);
    const Vec3 normal{0.0f, 1.0f, 0.0f};
    put_vertex(slot.vertices[0], centre + (-right - up) * half_size, 0.0f, 0.0f, style, normal);
    put_vertex(slot.vertices[1], centre + (right - up) * half_size, 1.0f, 0.0f, style, normal);
    put_vertex(slot.vertices[2], centre + (right + up) * half_size, 1.0f, 1.0f, style, normal);
    put_vertex(slot.vertices[3], centre + (-right + up) * half_size, 0.0f, 1.0f, style, normal);
    write_quad_indices(slot);
}

void add_cylinder(MeshBatch& batch, Vec3 p0, Vec3 p1, float r0, float r1, Colour colour,
                  float light, float emissive) {
    Vec3 d = normalize_or_zero(p1 - p0);
    if (d == Vec3{}) return;  // the ends coincide
    Vec3 side, second;
    cross_axes(d, side, second);
    size_t sides = cylinder_sides(batch.detail);
    size_t vertex_count = 2 * (sides + 1);
    size_t index_count = 6 * sides;
    if (!fits_one_mesh(vertex_count, index_count)) return;

    Slot slot = open_slot(batch, vertex_count, index_count);
    VertexStyle style = style_of(colour, batch.material + batch.moving);
    for (size_t k = 0; k <= sides; ++k) {
        float theta = turn_angle(k, sides);
        Vec3 radial = second * std::sin(theta) + side * std::cos(theta);
        put_vertex(slot.vertices[2 * k], p0 + radial * r0, light, emissive, style, radial);
        put_vertex(slot.vertices[2 * k + 1], p1 + radial * r1, light, emissive, style, radial);
    }
    uint16_t* out = slot.indices;
    for (size_t k = 0; k < sides; ++k) {
        size_t b = slot.base + 2 * k;
        out = put_quad_indices(out, b, b + 1, b + 3, b + 2);
    }
}

// Where a shape closed round `centre` on axes a, b, c (all its points within
// |a| + |b| + |c| of it) goes: the batch's closed-shape batch when the eye and
// the near plane lie outside it, else the batch itself; and whether its
// triangles are laid the other way round to be counter-clockwise seen from
// outside (axes turning the other way round, a mirrored shape). A flat shape
// (its volume under a thousandth of the cube of its longest axis: its two
// sides all but touch) stays in the batch.
struct ClosedShapePlace {
    MeshBatch& into;
    bool mirrored;
};

ClosedShapePlace place_closed_shape(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c) {
    const float turn = dot(cross(a, b), c);
    const bool mirrored = turn < 0.0f;
    if (!batch.closed_shapes) return {batch, mirrored};
    const float longest = std::max({length(a), length(b), length(c)});
    if (!(std::fabs(turn) > 1e-3f * longest * longest * longest)) return {batch, mirrored};
    const Vec3 d = centre - Vec3{batch.eye[0], batch.eye[1], batch.eye[2]};
    const float outside = length(a) + length(b) + length(c) + batch.eye_reach;
    return {dot(d, d) > outside * outside ? *batch.closed_shapes : batch, mirrored};
}

// Lays the triangles from `first` to `end` the other way round.
void reverse_triangles(uint16_t* first, const uint16_t* end) {
    for (uint16_t* t = first; t != end; t += 3) std::swap(t[1], t[2]);
}

void add_ellipsoid(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour,
                   float light, float emissive) {
    const ClosedShapePlace place = place_closed_shape(batch, centre, a, b, c);
    MeshBatch& into = place.into;
    size_t columns = ellipsoid_columns(batch.detail);
    size_t rows = ellipsoid_rows(batch.detail);
    size_t rings = rows + 2;
    size_t vertex_count = rings * (columns + 1);
    // Each quad touching a pole is one triangle: its other half has no area.
    size_t index_count = 6 * columns * rows;
    if (!fits_one_mesh(vertex_count, index_count)) return;

    std::array<float, MAX_COLUMNS + 1> column_cos, column_sin;
    for (size_t j = 0; j <= columns; ++j) {
        float theta = turn_angle(j, columns);
        column_cos[j] = std::cos(theta);
        column_sin[j] = std::sin(theta);
    }
    Vec3 na = inverse_axis(a, 1e-8f), nb = inverse_axis(b, 1e-8f), nc = inverse_axis(c, 1e-8f);

    Slot slot = open_slot(into, vertex_count, index_count);
    VertexStyle style = style_of(colour, batch.material + batch.moving);
    Vertex* out = slot.vertices;
    for (size_t i = 0; i < rings; ++i) {
        float phi = (static_cast<float>(i) / static_cast<float>(rows + 1)) * HALF_TURN;
        // Both poles exact points (sin of the float half turn is not 0).
        const bool pole = i == 0 || i + 1 == rings;
        float sin_phi = pole ? 0.0f : std::sin(phi), cos_phi = i == 0 ? 1.0f : pole ? -1.0f : std::cos(phi);
        for (size_t j = 0; j <= columns; ++j) {
            float fa = column_cos[j] * sin_phi, fc = column_sin[j] * sin_phi;
            Vec3 position = centre + a * fa + b * cos_phi + c * fc;
            Vec3 normal = normalize_or_zero(na * fa + nb * cos_phi + nc * fc);
            put_vertex(*out++, position, light, emissive, style, normal);
        }
    }
    uint16_t* index = slot.indices;
    for (size_t i = 0; i <= rows; ++i) {
        for (size_t j = 0; j < columns; ++j) {
            size_t p = slot.base + i * (columns + 1) + j;
            size_t q = p + columns + 1;
            if (i == 0) {  // p and p + 1 are the top pole
                index = put_triangle_indices(index, p, q + 1, q);
            } else if (i == rows) {  // q and q + 1 are the bottom pole
                index = put_triangle_indices(index, p, p + 1, q + 1);
            } else {
                index = put_quad_indices(index, p, p + 1, q + 1, q);
            }
        }
    }
    if (place.mirrored) reverse_triangles(slot.indices, index);
}

void add_box_plain(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour,
                   float light, float emissive) {
    const Vec3 axes[3][3] = {{a, b, c}, {b, c, a}, {c, a, b}};  // main, side 1, side 2
    const float lights[4] = {light, light, light, light};
    for (const auto& pair : axes) {
        Vec3 m = pair[0], t1 = pair[1], t2 = pair[2];
        Vec3 out = normalize_or_zero(m);
        Vec3 low = centre - m, high = centre + m;
        add_quad(batch, low - t1 - t2, low + t1 - t2, low + t1 + t2, low - t1 + t2, colour, lights,
                 emissive, -out, batch.material);
        add_quad(batch, high - t1 - t2, high + t1 - t2, high + t1 + t2, high - t1 + t2, colour, lights,
                 emissive, out, batch.material);
    }
}

void add_rounded_box(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour,
                     float light, float emissive) {
    if (batch.detail < ROUNDED_BOX_MIN_DETAIL) {
        add_box_plain(batch, centre, a, b, c, colour, light, emissive);
        return;
    }
    const RoundedBoxEntry* unit = rounded_box_unit();
    Vec3 na = inverse_axis(a, 1e-10f), nb = inverse_axis(b, 1e-10f), nc = inverse_axis(c, 1e-10f);

    // The bottom row is a ring about a hundredth of the box across, not a
    // point: from below the bottom's plane the box is not closed.
    ClosedShapePlace place = place_closed_shape(batch, centre, a, b, c);
    const Vec3 eye{batch.eye[0], batch.eye[1], batch.eye[2]};
    MeshBatch& into = dot(eye - centre, b) > -dot(b, b) ? place.into : batch;
    Slot slot = open_slot(into, ROUNDED_BOX_POINTS, ROUNDED_BOX_INDICES);
    VertexStyle style = style_of(colour, batch.material + batch.moving);
    for (int i = 0; i < ROUNDED_BOX_POINTS; ++i) {
        Vec3 p = unit[i].position, n = unit[i].normal;
        Vec3 position = centre + a * p.x + b * p.y + c * p.z;
        Vec3 normal = normalize_or_zero(na * n.x + nb * n.y + nc * n.z);
        put_vertex(slot.vertices[i], position, light, emissive, style, normal);
    }
    uint16_t* index = slot.indices;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 12; ++column) {
            size_t p = slot.base + 13u * size_t(row) + size_t(column);
            // Row 0 is the top pole, one point: the quad's first half has no area.
            if (row == 0) index = put_triangle_indices(index, p, p + 14, p + 13);
            else index = put_quad_indices(index, p, p + 1, p + 14, p + 13);
        }
    }
    if (place.mirrored) reverse_triangles(slot.indices, index);
}

void add_lathe(MeshBatch& batch, Vec3 base, Vec3 axis, std::span<const LathePoint> profile,
               Colour colour, float light, float emissive) {
    size_t n = profile.size();
    Vec3 d = normalize_or_zero(axis);
    if (n < 2 || d == Vec3{}) return;  // no surface to turn
    size_t columns = ellipsoid_columns(batch.detail);
    size_t vertex_count = n * (columns + 1);
    // A quad beside a ring of radius 0 (a point) is one triangle: its other
    // half has no area.
    auto point_ring = [&](size_t i) { return profile[i].radius == 0.0f; };
    size_t quads = 0, halves = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (point_ring(i) && point_ring(i + 1)) continue;  // a line: no surface at all
        ++quads;
        halves += point_ring(i) || point_ring(i + 1);
    }
    size_t index_count = 6 * columns * quads - 3 * columns * halves;
    if (!fits_one_mesh(vertex_count, index_count)) return;

    Vec3 side, second;
    cross_axes(d, side, second);
    std::array<Vec3, MAX_COLUMNS + 1> radial;
    for (size_t j = 0; j <= columns; ++j) {
        float theta = turn_angle(j, columns);
        radial[j] = second * std::sin(theta) + side * std::cos(theta);
    }

    Slot slot = open_slot(batch, vertex_count, index_count);
    VertexStyle style = style_of(colour, batch.material + batch.moving);
    Vertex* out = slot.vertices;
    for (size_t i = 0; i < n; ++i) {
        const LathePoint& previous = profile[i == 0 ? 0 : i - 1];
        const LathePoint& next = profile[std::min(i + 1, n - 1)];
        float dr = next.radius - previous.radius;
        float dh = next.height - previous.height;
        float slope = std::max(std::sqrt(dr * dr + dh * dh), 1e-5f);
        Vec3 ring_centre = base + d * profile[i].height;
        for (size_t j = 0; j <= columns; ++j) {
            Vec3 normal = normalize_or_zero(radial[j] * dh / slope - d * dr / slope);
            put_vertex(*out++, ring_centre + radial[j] * profile[i].radius, light, emissive, style,
                       normal);
        }
    }
    uint16_t* index = slot.indices;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (point_ring(i) && point_ring(i + 1)) continue;
        for (size_t j = 0; j < columns; ++j) {
            size_t p = slot.base + i * (columns + 1) + j;
            size_t q = p + columns + 1;
            if (point_ring(i)) {
                index = put_triangle_indices(index, p, q, q + 1);
            } else if (point_ring(i + 1)) {
                index = put_triangle_indices(index, p, q + 1, p + 1);
            } else {
                index = put_quad_indices(index, p, q, q + 1, p + 1);
            }
        }
    }
}

void add_capped_lathe(MeshBatch& batch, Vec3 base, Vec3 axis, LathePoint p0, LathePoint p1, Colour colour,
                      float light, float emissive) {
    const LathePoint body[2] = {p0, p1};
    add_lathe(batch, base, axis, body, colour, light, emissive);
    if (!(p1.radius > LATHE_CAP_MIN_RADIUS)) return;
    const LathePoint cap[2] = {p1, {LATHE_CAP_RISE, p1.height + LATHE_CAP_RISE}};
    add_lathe(batch, base, axis, cap, colour, light, emissive);
}

void add_ring(MeshBatch& batch, Vec3 centre, float ra, float rb, Colour colour, uint32_t segments) {
    const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    for (uint32_t i = 0; i < segments; ++i) {
        float a0 = turn_angle(i, segments), a1 = turn_angle(i + 1, segments);
        float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        add_quad(batch, centre + Vec3{ra * c0, 0.0f, ra * s0}, centre + Vec3{ra * c1, 0.0f, ra * s1},
                 centre + Vec3{rb * c1, 0.0f, rb * s1}, centre + Vec3{rb * c0, 0.0f, rb * s0}, colour,
                 lights, 0.5f, up, 0.0f);
    }
}
