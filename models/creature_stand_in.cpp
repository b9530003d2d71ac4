// The box stand-ins of the creatures deep in the fog, worked out from the
// kinds' own models.
#include "models/creature_stand_in.h"

#include <algorithm>
#include <cmath>

#include "mesh/primitives.h"
#include "models/creature_frame.h"
#include "models/creature_kinds.h"

namespace {

// A band's box reaches this many standard deviations of its surface's spread
// to each side (about the half size for a box's or a tube's own surface),
// never beyond the band's outermost point.
constexpr float SPREAD_TO_HALF = 1.4f;
constexpr float LEAST_HALF = 0.02f;  // world units
constexpr int SURFACE_CODES = 32;    // surface codes and the moving flag a vertex can carry
// A solid part this emissive glows on its own (a crystal, an orb): the
// stand-in keeps it as the model builds it.
constexpr float GLOWING_EMISSIVE = 0.5f;
// How far past a box's face a glow inside it is brought toward the eye, world units.
constexpr float GLOW_CLEARANCE = 0.02f;
constexpr size_t SPRITE_CORNERS = 4;  // a glow sprite's vertices, as the primitives lay them

struct BandSums {
    double area = 0, x = 0, xx = 0, z = 0, zz = 0, r = 0, g = 0, b = 0, emissive = 0;
    float lo_x = 1e30f, hi_x = -1e30f, lo_y = 1e30f, hi_y = -1e30f, lo_z = 1e30f, hi_z = -1e30f;
    std::array<double, SURFACE_CODES> surface{};
};

CreatureStandIn build_stand_in(uint8_t kind, bool elite) {
    CreatureStandIn out;
    Creature c;
    c.kind = kind;
    c.elite = elite ? 1 : 0;
    c.look = {0.0f, 1.0f};  // facing +z: the model's side axis is −x
    c.aim = c.look;
    c.radius = creature_kind_row(kind).radius;
    c.health = c.max_health = 1.0f;
    MeshBatch batch = make_mesh_batch(10), glow = make_mesh_batch(10);
    out.height = draw_creature(batch, glow, c, Vec3{}, 1.0f, 0.0f, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f},
                               MODEL_FAR_DISTANCE + 1.0f, 0.0f);
    finish_batch(batch);

    float bottom = 1e30f, top = -1e30f;
    for (const FinishedMesh& m : batch.meshes)
        for (const Vertex& v : m.vertices) bottom = std::min(bottom, v.y), top = std::max(top, v.y);
    if (!(top > bottom)) return out;
    const float band_height = (top - bottom) / float(STAND_IN_BANDS);

    std::array<BandSums, STAND_IN_BANDS> bands{};
    for (const FinishedMesh& m : batch.meshes)
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const Vertex* v[3] = {&m.vertices[m.indices[i]], &m.vertices[m.indices[i + 1]],
                                  &m.vertices[m.indices[i + 2]]};
            const Vec3 p[3] = {{-v[0]->x, v[0]->y, v[0]->z}, {-v[1]->x, v[1]->y, v[1]->z}, {-v[2]->x, v[2]->y, v[2]->z}};
            const double area = 0.5 * double(length(cross(p[1] - p[0], p[2] - p[0])));
            if (!(area > 0.0)) continue;
            const float centre_y = (p[0].y + p[1].y + p[2].y) / 3.0f;
            const int k = std::clamp(int((centre_y - bottom) / band_height), 0, STAND_IN_BANDS - 1);
            BandSums& s = bands[size_t(k)];
            s.area += area;
            for (int j = 0; j < 3; ++j) {
                const double w = area / 3.0;
                s.x += w * p[j].x, s.xx += w * p[j].x * p[j].x;
                s.z += w * p[j].z, s.zz += w * p[j].z * p[j].z;
                s.r += w * v[j]->r / 255.0, s.g += w * v[j]->g / 255.0, s.b += w * v[j]->b / 255.0;
                s.emissive += w * v[j]->v;
                s.lo_x = std::min(s.lo_x, p[j].x), s.hi_x = std::max(s.hi_x, p[j].x);
                s.lo_y = std::min(s.lo_y, p[j].y), s.hi_y = std::max(s.hi_y, p[j].y);
                s.lo_z = std::min(s.lo_z, p[j].z), s.hi_z = std::max(s.hi_z, p[j].z);
            }
            const int code = std::clamp(int(std::lround(v[0]->nw)), 0, SURFACE_CODES - 1);
            s.surface[size_t(code)] += area;
        }

    for (int k = 0; k < STAND_IN_BANDS; ++k) {
        const BandSums& s = bands[size_t(k)];
        if (!(s.area > 0.0)) continue;
        auto axis = [&](double sum, double squares, float lo, float hi, float& centre, float& half) {
            const double mean = sum / s.area;
            const double spread = std::sqrt(std::max(0.0, squares / s.area - mean * mean));
            half = std::clamp(float(SPREAD_TO_HALF * spread), LEAST_HALF, std::max(LEAST_HALF, 0.5f * (hi - lo)));
            centre = std::clamp(float(mean), lo + half, std::max(lo + half, hi - half));
        };
        StandInBox& box = out.boxes[size_t(out.count++)];
        axis(s.x, s.xx, s.lo_x, s.hi_x, box.centre.x, box.half.x);
        axis(s.z, s.zz, s.lo_z, s.hi_z, box.centre.z, box.half.z);
        const float y0 = std::max(s.lo_y, bottom + band_height * float(k));
        const float y1 = std::min(s.hi_y, bottom + band_height * float(k + 1));
        box.centre.y = 0.5f * (y0 + y1);
        box.half.y = std::max(LEAST_HALF, 0.5f * (y1 - y0));
        box.colour = {float(s.r / s.area), float(s.g / s.area), float(s.b / s.area), 1.0f};
        box.emissive = float(s.emissive / s.area);
        const auto most = std::max_element(s.surface.begin(), s.surface.end()) - s.surface.begin();
        box.surface = float(int(most) % int(MOVING_SURFACE));
    }
    // The stack stands on the model's foot and reaches its top.
    if (out.count > 0) {
        StandInBox& low = out.boxes[0];
        StandInBox& high = out.boxes[size_t(out.count - 1)];
        const float low_top = low.centre.y + low.half.y, high_bottom = high.centre.y - high.half.y;
        low.centre.y = 0.5f * (bottom + low_top), low.half.y = std::max(LEAST_HALF, 0.5f * (low_top - bottom));
        if (out.count > 1)
            high.centre.y = 0.5f * (high_bottom + top), high.half.y = std::max(LEAST_HALF, 0.5f * (top - high_bottom));
    }
    return out;
}

// The triangles of the built model whose every corner glows on its own,
// appended to the batch as they are.
void keep_glowing_parts(MeshBatch& batch, const MeshBatch& model) {
    auto keep = [&](const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]], &vertices[indices[i + 2]]};
            if (!(v[0]->v >= GLOWING_EMISSIVE && v[1]->v >= GLOWING_EMISSIVE && v[2]->v >= GLOWING_EMISSIVE)) continue;
            make_room(batch, 3, 3);
            const size_t base = batch.vertices.size();
            for (int k = 0; k < 3; ++k) {
                batch.vertices.push_back(*v[k]);
                batch.indices.push_back(uint16_t(base + size_t(k)));
            }
        }
    };
    for (const FinishedMesh& m : model.meshes) keep(m.vertices, m.indices);
    keep(model.vertices, model.indices);
}

// The ray parameter at which a point leaves a box toward the eye (0 when it
// is not inside): `dir` the unit direction to the eye; the box's centre and
// its three half axes.
float exit_along(Vec3 p, Vec3 dir, Vec3 centre, const Vec3 axes[3]) {
    float leave = 1e30f;
    for (int k = 0; k < 3; ++k) {
        const float half = length(axes[k]);
        if (!(half > 0.0f)) return 0.0f;
        const Vec3 unit = axes[k] / half;
        const float at = dot(p - centre, unit), speed = dot(dir, unit);
        if (std::fabs(at) >= half) return 0.0f;  // outside this slab: not inside the box
        if (speed > 1e-6f) leave = std::min(leave, (half - at) / speed);
        else if (speed < -1e-6f) leave = std::min(leave, (-half - at) / speed);
    }
    return leave < 1e29f ? leave : 0.0f;
}

}  // namespace

const CreatureStandIn& creature_stand_in(uint8_t kind, bool elite) {
    static std::array<std::array<CreatureStandIn, 2>, CREATURE_KIND_COUNT> built{};
    static std::array<std::array<bool, 2>, CREATURE_KIND_COUNT> done{};
    static const CreatureStandIn none{};
    if (kind >= CREATURE_KIND_COUNT) return none;
    const size_t e = elite ? 1 : 0;
    if (!done[kind][e]) {
        built[kind][e] = build_stand_in(kind, elite);
        done[kind][e] = true;
    }
    return built[kind][e];
}

float draw_creature_stand_in(MeshBatch& batch, MeshBatch& glow, MeshBatch& scratch, const Creature& creature,
                             Vec3 origin, float light, float time, Vec3 eye, Vec3 cam_right, Vec3 cam_up,
                             float distance, float fall) {
    const bool placed = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) &&
                        std::isfinite(creature.look.x) && std::isfinite(creature.look.y);
    if (!placed || creature.kind >= CREATURE_KIND_COUNT) return 0.0f;
    const CreatureStandIn& stand_in = creature_stand_in(creature.kind, creature.elite != 0);
    // The model's glows and shadow disc as it lays them; of its solid parts
    // only those that glow on their own are kept.
    reset_batch(scratch);
    const size_t glow_meshes = glow.meshes.size(), glow_vertices = glow.vertices.size();
    const float height = draw_creature(scratch, glow, creature, origin, light, time, cam_right, cam_up, distance, fall);
    keep_glowing_parts(batch, scratch);
    reset_batch(scratch);
    fall = std::isfinite(fall) ? std::clamp(fall, 0.0f, 1.0f) : 0.0f;
    light = std::isfinite(light) ? std::clamp(light, 0.0f, 10.0f) : 0.0f;

    const float look = std::hypot(creature.look.x, creature.look.y);
    const Vec3 forward = look > 1.0e-6f ? Vec3{creature.look.x / look, 0.0f, creature.look.y / look}
                                        : Vec3{0.0f, 0.0f, 1.0f};
    const float tilt = CORPSE_TILT * fall;
    ModelFrame frame{.batch = batch,
                     .glow = glow,
                     .origin = origin,
                     .forward = forward,
                     .move_dir = forward,
                     .lean = Vec3{},
                     .side = Vec3{-forward.z, 0.0f, forward.x},
                     .scale = 1.0f,
                     .light = light,
                     .hurt = std::isfinite(creature.hurt) ? creature.hurt : 0.0f,
                     .tilt_sin = std::sin(tilt),
                     .tilt_cos = std::cos(tilt),
                     .cam_right = Vec3{},
                     .cam_up = Vec3{}};
    const Vec3 up = tilted_up(frame), ahead = tilted_forward(frame);
    batch.moving = MOVING_SURFACE;
    for (int i = 0; i < stand_in.count; ++i) {
        const StandInBox& box = stand_in.boxes[size_t(i)];
        // A lying body's boxes may dip a little into the ground, where the
        // model flattens its lowest points onto it.
        const Vec3 centre = origin + frame.side * box.centre.x + up * box.centre.y + ahead * box.centre.z;
        const Vec3 a = frame.side * box.half.x, b = up * box.half.y, c = ahead * box.half.z;
        batch.material = box.surface;
        add_box_plain(batch, centre, a, b, c, hurt_flash(frame, box.colour), light, box.emissive);
    }
    // A box is fuller than the model: a glow it would swallow (an eye in
    // front of a face the box reaches past) is brought toward the eye, each
    // corner along its own line of sight, so it stays where it was on the
    // screen (a hair larger), until the whole sprite is out of the boxes. The
    // shadow disc lies under the stand-in as under the model and stays.
    auto leave_boxes = [&](const Vertex& v) {
        const Vec3 p{v.x, v.y, v.z};
        const Vec3 to_eye = eye - p;
        const float d = length(to_eye);
        if (!(d > 0.0f)) return 0.0f;
        float most = 0.0f;
        for (int i = 0; i < stand_in.count; ++i) {
            const StandInBox& box = stand_in.boxes[size_t(i)];
            const Vec3 centre = origin + frame.side * box.centre.x + up * box.centre.y + ahead * box.centre.z;
            const Vec3 axes[3] = {frame.side * box.half.x, up * box.half.y, ahead * box.half.z};
            most = std::max(most, exit_along(p, to_eye / d, centre, axes));
        }
        return most;
    };
    auto bring_out = [&](Vertex* sprite, size_t corners) {
        float pull = 0.0f;
        for (size_t k = 0; k < corners; ++k) pull = std::max(pull, leave_boxes(sprite[k]));
        if (!(pull > 0.0f)) return;
        pull += GLOW_CLEARANCE;
        for (size_t k = 0; k < corners; ++k) {
            Vertex& v = sprite[k];
            const Vec3 p{v.x, v.y, v.z};
            const Vec3 to_eye = eye - p;
            const float d = length(to_eye);
            if (!(d > pull)) continue;
            const Vec3 q = p + to_eye * (pull / d);
            v.x = q.x, v.y = q.y, v.z = q.z;
        }
    };
    size_t skip = CREATURE_MODEL_ROWS[creature.kind].shadow_disc ? SPRITE_CORNERS : 0;
    auto visit = [&](std::vector<Vertex>& vertices, size_t from) {
        for (size_t k = from; k < vertices.size(); k += SPRITE_CORNERS) {
            const size_t corners = std::min(SPRITE_CORNERS, vertices.size() - k);
            if (skip > 0) {
                skip -= std::min(skip, corners);
                continue;
            }
            bring_out(&vertices[k], corners);
        }
    };
    if (glow.meshes.size() == glow_meshes) {
        visit(glow.vertices, glow_vertices);
    } else {
        visit(glow.meshes[glow_meshes].vertices, glow_vertices);
        for (size_t m = glow_meshes + 1; m < glow.meshes.size(); ++m) visit(glow.meshes[m].vertices, 0);
        visit(glow.vertices, 0);
    }
    batch.detail = MODEL_DETAIL_NEAR;
    batch.material = SURFACE_PLAIN;
    batch.moving = 0.0f;
    return height;
}
