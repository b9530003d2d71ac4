/*
 * Generates the arena's cobbled road, its gate with the keep north of it, and the ring on the hall
 * floor, as geometry added to a MeshBatch. The road's irregularities are hashes of the map's seed
 * with row, edge and stone numbers, so a second run gives the same stones and the simpler copies
 * line up with the full ones. The gate and the keep share the centre that find_gate_opening reads
 * from the map. The builders check the far and distant flags themselves and cut detail in place.
 */
#include "mesh/arena_structures.h"

#include <algorithm>
#include <cmath>

#include "mesh/arena_terrain.h"
#include "mesh/primitives.h"

namespace {

constexpr Vec3 SOUTH{0.0f, 0.0f, 1.0f};

Colour cobble_colour(uint64_t v) {
    switch (v) {
        case 0: return colour_from_bytes(87, 96, 105);
        case 1: return colour_from_bytes(111, 100, 92);
        default: return colour_from_bytes(110, 125, 136);
    }
}

Colour banner_colour(uint64_t v) {
    switch (v) {
        case 0: return colour_from_bytes(90, 38, 87);
        case 1: return colour_from_bytes(117, 34, 41);
        default: return colour_from_bytes(40, 82, 112);
    }
}

Colour spire_roof_colour(uint64_t v) {
    switch (v) {
        case 0: return colour_from_bytes(69, 63, 103);
        case 1: return colour_from_bytes(64, 38, 48);
        default: return colour_from_bytes(73, 99, 126);
    }
}

// Variants above 2 count as 2, so the tests on v and the default branches of the colour functions
// agree on three looks.
uint64_t variant_of(const DepthMap& map) { return std::min<uint64_t>(map.arena_variant, 2); }

// An across-road jitter of −0.135 to 0.135.
float jitter(uint32_t u) { return static_cast<float>(static_cast<int32_t>(u % 91) - 45) * 0.003f; }

// The road's hashes and edge lines of one map.
struct RoadHashes {
    uint32_t s1;
    uint32_t s2;
    uint32_t row(uint32_t i) const { return i * 0x165667B1u ^ s1; }
    uint32_t edge(uint32_t e) const { return e * 0x27D4EB2Fu ^ s2; }
    // Across-road offset of joint m (0..5) at edge e.
    float joint(uint32_t m, uint32_t e) const {
        // Six joints from -1.4 to 1.4 bound five stones. Neighbouring stones, and neighbouring
        // rows at their common edge, ask for the same m and e and so agree on the joint. Shifting
        // the four inner joints on even edges slants them. Joints cannot cross: the tightest pair,
        // 4 and 5 on an even edge, stays 0.56 - 0.14 - 0.27 = 0.15 apart.
        float j = -1.4f + 0.56f * static_cast<float>(m) + jitter(mix_hash(m * 0x165667B1u ^ edge(e)));
        if (m >= 1 && m <= 4 && e % 2 == 0) j += 0.14f;
        return j;
    }
};

Vec3 on_ground(LevelBuild& build, float x, float z, float lift) {
    return {x, level_height(build, x, z) + lift, z};
}

void build_cobble(LevelBuild& build, const RoadHashes& road, uint64_t v, uint32_t i, uint32_t k, float z0, float z1,
                  MeshBatch& batch) {
    uint32_t g = mix_hash(k * 0x27D4EB2Fu ^ road.row(i));
    // About one stone in 29 is left out, but only past z 33. Row 8 is the first to end beyond
    // that, so rows 0 to 7 next to the gate stay whole.
    if (g % 29 == 0 && z1 > 33.0f) return;  // a missing stone
    // Each stone draws back from its joints by 0.014 to 0.031, and the gap between two stones is
    // the sum of both their margins.
    float w = static_cast<float>(g % 7) * 0.0028f + 0.014f;
    float zF = z0 + w;
    float zB = z1 - w;
    float LF = road.joint(k, i) + w;
    float RF = road.joint(k + 1, i) - w;
    float LB = road.joint(k, i + 1) + w;
    float RB = road.joint(k + 1, i + 1) - w;
    float r = static_cast<float>((g >> 8) % 9) * 0.006f + 0.024f;
    float t = static_cast<float>((g >> 5) % 7) * 0.003f + 0.024f;
    // Each of the four corners is cut into two points by uneven shares of r, which gives the
    // eight-point outline: points 0 and 1 lie on the front edge, 2 and 3 on the right, 4 and 5 on
    // the back, 6 and 7 on the left.
    const float offset[8] = {LF + r, RF - 0.49f * r, RF, RB, RB - r, LB + 0.67f * r, LB, LF};
    const float zs[8] = {zF, zF, zF + 0.68f * r, zB - 0.91f * r, zB, zB, zB - 0.56f * r, zF + r};
    Vec3 O[8];
    Vec3 sum{};
    for (int j = 0; j < 8; ++j) {
        O[j] = on_ground(build, arena_road_line(v, zs[j]) + offset[j], zs[j], t);
        sum = sum + O[j];
    }
    Vec3 C = sum / 8.0f;
    C.y += 0.006f;
    float bevel = static_cast<float>((g >> 21) % 5) * 0.014f + 0.055f;
    Vec3 T[8];
    // The top's rim is the outline drawn 5.5 to 11.1 percent toward the centre and raised by
    // 0.009, which leaves a sloping band between the two.
    for (int j = 0; j < 8; ++j) T[j] = O[j] + (C - O[j]) * bevel + Vec3{0, 0.009f, 0};
    Colour stone = scale_colour(cobble_colour(v), static_cast<float>((g >> 14) % 39) * 0.016f + 0.7f);
    if (build.distant) {  // deep in the fog a stone is a flat four-cornered top
        add_quad(batch, O[0], O[2], O[4], O[6], stone, {0.54f, 0.54f, 0.54f, 0.54f}, 0.0f, WORLD_UP,
                 SURFACE_FRACTURED_ROCK);
        return;
    }
    if (build.far) {  // far away a stone is its top, flat on its outline
        for (int j = 0; j < 8; ++j) add_triangle(batch, O[j], O[(j + 1) % 8], C, stone, 0.54f, 0.0f, WORLD_UP);
        return;
    }
    Colour skirt = scale_colour(stone, 0.62f);
    for (int j = 0; j < 8; ++j) {
        int n = (j + 1) % 8;
        // Outward from the stone: the outline runs anticlockwise seen from
        // above, so (dz, 0, −dx) of an edge points away from the centre.
        Vec3 e = normalize_or_zero({O[n].z - O[j].z, 0.0f, -(O[n].x - O[j].x)});
        add_triangle(batch, T[j], T[n], C, stone, 0.54f, 0.0f, WORLD_UP);
        add_quad(batch, O[j], O[n], T[n], T[j], scale_colour(stone, 0.86f + 0.017f * static_cast<float>(j)),
                 {0.4f, 0.4f, 0.53f, 0.53f}, 0.0f, normalize_or_zero(e * 0.68f + WORLD_UP), SURFACE_FRACTURED_ROCK);
        // The outline lies 0.024 to 0.042 above the ground and the road bed 0.016. A drop of 0.031
        // ends at 0.011 or lower, so on level ground the stone's sides reach below the bed and no
        // gap shows under it.
        Vec3 drop{0, 0.031f, 0};
        add_quad(batch, O[j], O[n], O[n] - drop, O[j] - drop, skirt, {0.36f, 0.36f, 0.36f, 0.36f}, 0.0f, e,
                 SURFACE_FRACTURED_ROCK);
    }
    if (g % 11 == 0) {  // a chipped corner
        float zc = z0 + 0.019f;
        float xc = arena_road_line(v, zc) + road.joint(k, i);
        float yc = level_height(build, xc, zc) + 0.025f;
        add_triangle(batch, {xc - 0.032f, yc, zc}, {xc + 0.046f, yc, zc}, {xc, yc + 0.01f, zc + 0.052f},
                     scale_colour(stone, 0.79f), 0.5f, 0.0f, WORLD_UP);
    }
}

void build_lathe_pair(MeshBatch& batch, Vec3 base, LathePoint p0, LathePoint p1, Colour colour, float light) {
    add_capped_lathe(batch, base, WORLD_UP, p0, p1, colour, light, 0.0f);
}

// Detail of the gate's and keep's lathes: 12 sides, fewer in the far and
// distant copies.
uint64_t lathe_detail(const LevelBuild& build) { return build.distant ? 6 : build.far ? 8 : 12; }

void build_gate_tower(MeshBatch& batch, float xp, float y0, uint64_t v, Colour wall, uint64_t lathe) {
    constexpr float Z = 30.5f;
    // Only the lathes use the reduced side count. The caller's detail is put back before the boxes
    // of the crown, which are built with it.
    uint64_t saved_detail = batch.detail;
    batch.detail = lathe;
    batch.material = SURFACE_BARK;
    build_lathe_pair(batch, {xp, y0, Z}, {1.0f, 0.0f}, {0.78f, 7.2f}, wall, 0.52f);
    build_lathe_pair(batch, {xp, y0 + 6.8f, Z}, {0.92f, 0.0f}, {1.02f, 0.46f}, scale_colour(wall, 1.16f), 0.58f);
    if (v != 0) {
        float L = v == 1 ? 2.8f : 1.7f;
        Colour finial = v == 1 ? colour_from_bytes(68, 35, 44) : colour_from_bytes(139, 159, 177);
        build_lathe_pair(batch, {xp, y0 + 7.2f, Z}, {1.1f, 0.0f}, {0.06f, L}, finial, 0.64f);
    }
    batch.detail = saved_detail;

    constexpr float BANNER_Z = 31.51f;
    batch.material = SURFACE_METAL;
    add_cylinder(batch, {xp - 0.44f, y0 + 5.7f, BANNER_Z}, {xp + 0.44f, y0 + 5.7f, BANNER_Z}, 0.031f, 0.031f,
                 colour_from_bytes(170, 128, 78), 0.68f, 0.03f);
    batch.material = SURFACE_CLOTH;
    Colour banner = banner_colour(v);
    add_quad(batch, {xp - 0.36f, y0 + 5.7f, BANNER_Z}, {xp + 0.36f, y0 + 5.7f, BANNER_Z},
             {xp + 0.36f, y0 + 4.15f, BANNER_Z}, {xp - 0.36f, y0 + 4.15f, BANNER_Z}, banner,
             {0.62f, 0.62f, 0.62f, 0.62f}, 0.04f, SOUTH, SURFACE_CLOTH);
    add_triangle(batch, {xp - 0.36f, y0 + 4.15f, BANNER_Z}, {xp + 0.36f, y0 + 4.15f, BANNER_Z},
                 {xp, y0 + 3.79f, BANNER_Z}, banner, 0.62f, 0.04f, SOUTH);

    batch.material = SURFACE_BARK;
    for (int j = 0; j < 8; ++j) {
        float theta = FULL_TURN * static_cast<float>(j) / 8.0f;
        float c = std::cos(theta), s = std::sin(theta);
        add_rounded_box(batch, {xp + 0.78f * c, y0 + 7.56f, Z + 0.78f * s}, Vec3{c, 0, s} * 0.19f, {0, 0.35f, 0},
                        Vec3{-s, 0, c} * 0.19f, wall, 0.65f, 0.0f);
    }
}

void build_keep(LevelBuild& build, float xg, uint64_t v, Colour wall, MeshBatch& batch) {
    float g_low = level_height(build, xg, 9.5f);
    float g_k = level_height(build, xg, 13.0f) + 1.6f;
    // The height from the ground at z 9.5 up to the keep's floor, plus one unit, and at least 1.
    // The box is centred half of it below the floor with a half height of 0.57 of it, so it
    // reaches into the ground: with both heights at 0 the floor is at 1.6, H_f is 2.6 and the box
    // spans -1.18 to 1.78.
    float H_f = std::max(g_k - g_low + 1.0f, 1.0f);
    Colour hall_colour = scale_colour(wall, 0.83f);
    batch.material = SURFACE_MASONRY;
    add_rounded_box(batch, {xg, g_k - 0.5f * H_f, 9.5f}, {6.2f, 0, 0}, {0, 0.57f * H_f, 0}, {0, 0, 2.8f},
                    scale_colour(hall_colour, 0.83f), 0.4f, 0.0f);
    add_rounded_box(batch, {xg, g_k + 3.9f, 9.5f}, {5.7f, 0, 0}, {0, 4.5f, 0}, {0, 0, 2.4f}, hall_colour, 0.4f, 0.0f);
    add_rounded_box(batch, {xg, g_k + 7.3f, 9.5f}, {3.4f, 0, 0}, {0, 2.2f, 0}, {0, 0, 2.15f},
                    scale_colour(hall_colour, 1.09f), 0.44f, 0.0f);

    static constexpr float OFFSETS[7] = {-5.25f, -3.7f, -2.2f, 0.0f, 2.2f, 3.7f, 5.25f};
    for (float o : OFFSETS) {
        float H, r, z;
        if (o == 0.0f) {
            H = 14.8f, r = 1.48f, z = 8.35f;
        } else {
            // Side towers shrink with distance from the middle: at 2.2 the height is 9.86 and the
            // radius 0.94, at 5.25 they are 7.97 and 0.81. They also stand further south than the
            // tall central one.
            float a = 6.0f - std::fabs(o);
            H = a * 0.62f + 7.5f, r = a * 0.042f + 0.78f, z = 10.15f;
        }
        float x = xg + o;
        Vec3 base{x, g_k - 1.0f, z};
        uint64_t saved_detail = batch.detail;
        batch.detail = lathe_detail(build);
        batch.material = SURFACE_MASONRY;
        build_lathe_pair(batch, base, {1.08f * r, 0.0f}, {0.92f * r, H}, hall_colour, 0.43f);
        build_lathe_pair(batch, base + Vec3{0, H - 0.5f, 0}, {r, 0.0f}, {1.22f * r, 0.45f}, scale_colour(wall, 0.94f),
                         0.48f);
        batch.material = SURFACE_BARK;
        build_lathe_pair(batch, base + Vec3{0, H, 0}, {1.23f * r, 0.0f}, {0.04f, 4.9f * r},
                         scale_colour(spire_roof_colour(v), 0.85f), 0.49f);
        batch.detail = saved_detail;
        batch.material = SURFACE_PLAIN;
        // The shaft narrows from 1.08 r at the foot to 0.92 r at the top and is thinner than r
        // above its middle. The slit starts 2.6 below the top, which is above the middle even for
        // the shortest tower, so it stays in front of the wall.
        float wz = z + r + 0.018f;
        float y = base.y;
        Colour slit = colour_from_bytes(39, 32, 51);
        add_quad(batch, {x - 0.14f, y + H - 2.6f, wz}, {x + 0.14f, y + H - 2.6f, wz}, {x + 0.14f, y + H - 1.83f, wz},
                 {x - 0.14f, y + H - 1.83f, wz}, slit, {0.45f, 0.45f, 0.45f, 0.45f}, 0.0f, SOUTH, SURFACE_PLAIN);
        add_triangle(batch, {x - 0.14f, y + H - 1.83f, wz}, {x + 0.14f, y + H - 1.83f, wz}, {x, y + H - 1.49f, wz},
                     slit, 0.44f, 0.0f, SOUTH);
    }
}

void build_gate_arch(MeshBatch& batch, float xg, float w, float g, Colour wall) {
    auto P = [&](float a) { return Vec3{xg + w * std::cos(a), g + 2.7f + 2.1f * std::sin(a), 30.5f}; };
    for (int k = 0; k < 12; ++k) {
        Vec3 p0 = P(static_cast<float>(k) * HALF_TURN / 12.0f);
        Vec3 p1 = P(static_cast<float>(k + 1) * HALF_TURN / 12.0f);
        Vec3 h = (p1 - p0) * 0.5f;
        // Perpendicular to the segment in the arch's plane, scaled to 0.33 whatever the segment's
        // length. The division needs a segment of some length, which holds because the half width
        // of a present opening is at least 1.08.
        Vec3 thick = Vec3{h.y, -h.x, 0.0f} * (0.33f / length(h));
        // Each block is 2.5 percent longer than its segment, so neighbours overlap at the bends.
        add_rounded_box(batch, (p0 + p1) * 0.5f, h * 1.025f, thick, {0, 0, 0.63f},
                        scale_colour(wall, static_cast<float>(k % 3) * 0.1f + 0.94f), 0.59f, 0.0f);
    }
}

}  // namespace

GateOpening find_gate_opening(const DepthMap& map) {
    GateOpening opening;
    int32_t first = 0, last = 0;
    for (int32_t x = 23; x <= 48; ++x) {
        if (floor_at(map, x, 31) == 0 || feature_at(map, x, 31) == 1) continue;
        if (opening.cells == 0) first = x;
        last = x;
        ++opening.cells;
    }
    if (opening.cells == 0) return opening;
    opening.present = true;
    // A cell covers x to x + 1, hence the + 1: open cells 34 to 37 give a centre of 36 and a half
    // width of 2.58. The centre comes from the outermost open cells but the width from their
    // count, so a blocked cell between them narrows the opening without moving it.
    opening.centre = static_cast<float>(first + last + 1) / 2.0f;
    opening.half_width = 0.5f * static_cast<float>(opening.cells) + 0.58f;
    return opening;
}

void build_arena_road(LevelBuild& build, MeshBatch& batch) {
    const DepthMap& map = build.map;
    uint64_t v = variant_of(map);
    uint32_t seed = static_cast<uint32_t>(map.seed);
    RoadHashes road{seed * 0x85EBCA77u, (seed ^ 0x53D1u) * 0x85EBCA77u};

    // Row edges lie 0.39 apart and shift by at most 0.06 each, so two neighbours stay at least
    // 0.27 apart and a row cannot turn inside out.
    float z[ROAD_ROWS + 1];
    for (uint32_t e = 0; e <= ROAD_ROWS; ++e)
        z[e] = 29.7f + 0.39f * static_cast<float>(e) +
               static_cast<float>(static_cast<int32_t>(mix_hash(road.row(e) ^ 0x3EA75978u) % 41) - 20) * 0.003f;

    for (uint32_t i = 0; i < ROAD_ROWS; ++i) {
        float z0 = z[i], z1 = z[i + 1];
        float x00 = arena_road_line(v, z0), x10 = arena_road_line(v, z1);
        // The far corners of row i use the same hashes and z as the near corners of row i + 1, so
        // the strips of the bed meet without a seam.
        Vec3 bed[4] = {
            on_ground(build, x00 - 1.48f + jitter(mix_hash(road.edge(i))), z0, 0.016f),
            on_ground(build, x00 + 1.48f + jitter(mix_hash(road.edge(i) ^ 0x6FB00675u)), z0, 0.016f),
            on_ground(build, x10 + 1.48f + jitter(mix_hash(road.edge(i + 1) ^ 0x6FB00675u)), z1, 0.016f),
            on_ground(build, x10 - 1.48f + jitter(mix_hash(road.edge(i + 1))), z1, 0.016f),
        };
        Colour bed_colour = mix_hash(road.row(i) ^ 0xF4CD747Du) % 5 == 0 ? colour_from_bytes(58, 67, 47)
                                                                          : colour_from_bytes(57, 49, 40);
        add_quad(batch, bed[0], bed[1], bed[2], bed[3], bed_colour, {0.38f, 0.38f, 0.38f, 0.38f}, 0.0f, WORLD_UP,
                 SURFACE_EARTH);
        batch.material = SURFACE_FRACTURED_ROCK;
        for (uint32_t k = 0; k < 5; ++k) build_cobble(build, road, v, i, k, z0, z1, batch);
        batch.material = SURFACE_PLAIN;
        // Ends the mesh at each piece boundary. add_meshes files a road mesh by its centre, so one
        // that ran across a boundary would be tagged with a single piece.
        if (i % ROAD_ROWS_PER_PIECE == ROAD_ROWS_PER_PIECE - 1 && !batch.vertices.empty()) close_mesh(batch);
    }
}

int32_t arena_road_piece(float z) {
    const float piece = 0.39f * float(ROAD_ROWS_PER_PIECE);  // world units of z
    const int32_t last = ROAD_ROWS / ROAD_ROWS_PER_PIECE - 1;
    const float p = std::floor((z - 29.7f) / piece);
    // The negated test also sends NaN to piece 0. The upper end is compared as a float before the
    // cast, so the conversion cannot overflow.
    if (!(p >= 0.0f)) return 0;
    return p >= float(last) ? last : int32_t(p);
}

void build_arena_gate_and_keep(LevelBuild& build, MeshBatch& batch) {
    const DepthMap& map = build.map;
    uint64_t v = variant_of(map);
    Colour wall = build.palette.wall;
    GateOpening opening = find_gate_opening(map);
    float xg = opening.centre;
    float w = opening.half_width;
    float g = level_height(build, xg, 30.5f);
    float y0 = g - 0.7f;

    batch.detail = build.far ? FAR_DETAIL : 10;  // the far copies' rounded boxes come out plain
    batch.material = SURFACE_BARK;
    if (opening.present) {
        // For four open cells in a row w is 2.58 and the tower stands 3.13 from the centre. With a
        // foot radius of 1 its inner side is at 2.13, just clear of the opening's edge at 2.
        build_gate_tower(batch, xg - (w + 0.55f), y0, v, wall, lathe_detail(build));
        build_gate_tower(batch, xg + (w + 0.55f), y0, v, wall, lathe_detail(build));
    }
    build_keep(build, xg, v, wall, batch);
    batch.material = SURFACE_PLAIN;
    if (opening.present) build_gate_arch(batch, xg, w, g, wall);
}

void build_hall_ring(LevelBuild& build, MeshBatch& batch) {
    Room hall;
    if (!arena_hall(build.map, hall)) return;
    float cx = static_cast<float>(hall.x) + static_cast<float>(hall.w) / 2.0f;
    float cz = static_cast<float>(hall.y) + static_cast<float>(hall.h) / 2.0f;
    // One height, taken at the hall's centre, serves the whole ring, so it lies flat; the small
    // lift keeps it off the floor's own surface.
    float y = level_height(build, cx, cz) + 0.013f;
    Colour colour = build.depth % 6 == 0 ? colour_from_bytes(141, 89, 104) : colour_from_bytes(155, 116, 70);
    auto at = [&](float radius, float angle) {
        return Vec3{cx + radius * std::cos(angle), y, cz + radius * std::sin(angle)};
    };

    batch.detail = 10;
    batch.material = SURFACE_BARK;
    static constexpr float RADII[2][2] = {{3.3f, 3.36f}, {4.5f, 4.55f}};
    // 48 is a multiple of 16, so the corners of the far ring fall on corners of the full one and
    // its straight sides stay within the full ring's outer bounds.
    const int segments = build.far ? 16 : 48;  // the far copies' rings have fewer segments
    for (const auto& radii : RADII) {
        for (int i = 0; i < segments; ++i) {
            float a0 = FULL_TURN * static_cast<float>(i) / static_cast<float>(segments);
            float a1 = FULL_TURN * static_cast<float>(i + 1) / static_cast<float>(segments);
            add_quad(batch, at(radii[0], a0), at(radii[0], a1), at(radii[1], a1), at(radii[1], a0), colour,
                     {0.55f, 0.55f, 0.55f, 0.55f}, 0.21f, WORLD_UP, SURFACE_METAL);
        }
    }
    batch.material = SURFACE_METAL;
    // Twelve spikes point outward in the gap between the two rings, from radius 3.66 to 4.19.
    for (int j = 0; j < 12; ++j) {
        float theta = FULL_TURN * static_cast<float>(j) / 12.0f;
        Vec3 side = Vec3{-std::sin(theta), 0, std::cos(theta)} * 0.11f;
        Vec3 base = at(3.66f, theta);
        add_triangle(batch, base - side, base + side, at(4.19f, theta), colour, 0.7f, 0.22f, WORLD_UP);
    }
    batch.material = SURFACE_PLAIN;
}
