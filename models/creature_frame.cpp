// The common head and exit of every creature model: detail, pose, shadow disc,
// frame, dispatch on the kind, batch state restored.
#include "models/creature_frame.h"

#include <algorithm>
#include <cmath>

#include "mesh/primitives.h"
#include "models/creature_kinds.h"

namespace {

constexpr float ELITE_SCALE = 1.25f;
constexpr float SHADOW_LIFT = 0.025f;         // world units above the origin
constexpr float SHADOW_SPREAD = 1.5f;         // half size per unit of radius
constexpr float SHADOW_ALPHA = 0.42f;
constexpr float STILL_SPEED_SQUARED = 0.01f;  // (world units per second)²
constexpr float LEAN_START = 0.4f;            // model height where the lean begins
constexpr float HURT_FLASH_TIME = 0.12f;      // seconds

// Limits that keep a corrupt creature's numbers from becoming NaN vertices.
constexpr float MAX_ORIGIN = 1.0e6f;    // world units
constexpr float MAX_VELOCITY = 1.0e3f;  // world units per second
constexpr float MAX_RADIUS = 10.0f;     // world units
constexpr float MAX_LIGHT = 10.0f;
constexpr float MAX_CLOCK = 1.0e6f;     // seconds or radians

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// Infinity takes the fallback like NaN, not the nearer limit; only finite values are clamped.
// std::clamp alone would let NaN through.
float clamp_finite(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Camera axes: unit in practice; anything not finite or absurdly long is dropped.
constexpr float MAX_AXIS_LENGTH = 1.0e3f;
// A finite axis too long to square overflows dot to infinity and fails the comparison, so it is
// dropped as well. The zero vector stands for no axis.
Vec3 usable_axis(Vec3 v) { return finite(v) && dot(v, v) < MAX_AXIS_LENGTH * MAX_AXIS_LENGTH ? v : Vec3{}; }

// A unit horizontal direction, (0, 1) when the vector has no usable length.
Vec2 unit_or_ahead(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {0.0f, 1.0f};
    // Clamping before squaring keeps the sum finite. Each component is clipped by itself, so a
    // huge vector may turn: (2000, 1000) becomes (1000, 1000).
    float x = std::clamp(v.x, -MAX_VELOCITY, MAX_VELOCITY), y = std::clamp(v.y, -MAX_VELOCITY, MAX_VELOCITY);
    float len = std::sqrt(x * x + y * y);
    if (!(len > 1.0e-6f)) return {0.0f, 1.0f};
    return {x / len, y / len};
}

// The creature with every value the models read made finite and bounded.
Creature sanitized(const Creature& in) {
    Creature c = in;
    // A broken facing turns into (0, 1) here, so such a creature is still drawn.
    c.look = unit_or_ahead(in.look);
    c.aim = unit_or_ahead(in.aim);
    c.walk_vel = {clamp_finite(in.walk_vel.x, -MAX_VELOCITY, MAX_VELOCITY, 0.0f),
                  clamp_finite(in.walk_vel.y, -MAX_VELOCITY, MAX_VELOCITY, 0.0f)};
    c.radius = clamp_finite(in.radius, 0.0f, MAX_RADIUS, 0.0f);
    // Negative values stay, since the timer may run below zero; hurt_flash and pose_of treat them
    // as not hurt.
    c.hurt = clamp_finite(in.hurt, -1.0f, 1.0f, 0.0f);
    c.burn = clamp_finite(in.burn, -MAX_CLOCK, MAX_CLOCK, 0.0f);
    c.clock = clamp_finite(in.clock, -MAX_CLOCK, MAX_CLOCK, 0.0f);
    c.walk_phase = clamp_finite(in.walk_phase, -MAX_CLOCK, MAX_CLOCK, 0.0f);
    c.walk_blend = clamp_finite(in.walk_blend, 0.0f, 1.0f, 0.0f);
    c.windup_pose = clamp_finite(in.windup_pose, 0.0f, 1.0f, 0.0f);
    c.lunge_pose = clamp_finite(in.lunge_pose, 0.0f, 1.0f, 0.0f);
    c.state_time = clamp_finite(in.state_time, 0.0f, MAX_CLOCK, 0.0f);
    c.health = clamp_finite(in.health, -MAX_CLOCK, MAX_CLOCK, 0.0f);
    c.max_health = clamp_finite(in.max_health, 0.0f, MAX_CLOCK, 0.0f);
    return c;
}

bool fires_a_release(uint8_t kind) {
    return kind == CREATURE_SKELETAL_ARCHER || kind == CREATURE_CULTIST || kind == CREATURE_BELL_WARDEN ||
           kind == CREATURE_GNOME_WITCH;
}

// Runs on both exits of draw_creature, so whatever is added to the batch next starts from the same
// state even after a rejected creature.
void restore_batch(MeshBatch& batch) {
    batch.detail = MODEL_DETAIL_NEAR;
    batch.material = SURFACE_PLAIN;
    batch.moving = 0.0f;
}

}  // namespace

float smooth_unit(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

uint64_t model_detail(float distance) {
    // The limits belong to the coarser step: exactly 7 gives MID and exactly 15 gives FAR.
    if (distance < MODEL_NEAR_DISTANCE) return MODEL_DETAIL_NEAR;
    if (distance < MODEL_FAR_DISTANCE) return MODEL_DETAIL_MID;
    return MODEL_DETAIL_FAR;
}

CreaturePose pose_of(const Creature& c, float time, float fall) {
    CreaturePose pose;
    const float t = c.state_time, w = c.windup_pose, s = c.lunge_pose;
    // The pulse needs the wind-up still above 0.12 and no running hurt timer; otherwise a
    // recovering creature of these kinds falls through to the last branch, where strike follows
    // lunge_pose.
    if (fires_a_release(c.kind) && c.state == CREATURE_RECOVER && w > 0.12f && c.hurt <= 0.0f) {
        // The release pulse: 0.42 at t = 0, 1 near 0.047 s, gone by 0.31 s.
        pose.strike = smooth_unit((t + 0.038f) / 0.085f) * (1.0f - smooth_unit((t - 0.08f) / 0.23f));
        pose.recoil = 1.0f - smooth_unit(t / 0.42f);
        pose.state = CREATURE_RECOVER;
    } else if (c.state == CREATURE_STRIKE) {
        // The 0.035 head start makes a strike visible on its first frame: about 0.12 at t = 0, and
        // full at t = 0.125.
        pose.strike = smooth_unit((t + 0.035f) / 0.16f);
        pose.recoil = 0.0f;
        pose.state = CREATURE_STRIKE;
    } else {
        pose.strike = s;
        pose.recoil = c.state == CREATURE_RECOVER ? 1.0f - smooth_unit(t / 0.42f) : 0.0f;
        pose.state = c.state;
    }
    pose.windup = w;
    pose.swing = s;
    pose.walk_phase = c.walk_phase;
    // A falling body stops walking gradually: at fall 0.5 half of the walk amount is left, and
    // with it half of the lean.
    pose.walk_amount = c.walk_blend * (1.0f - fall);
    pose.state_time = t;
    pose.idle_phase = c.clock;
    pose.time = time;
    pose.fall = fall;
    pose.base_scale = c.elite ? ELITE_SCALE : 1.0f;
    return pose;
}

Vec3 frame_point(const ModelFrame& f, float x, float y, float z) {
    // The fall turns the point about the side axis, tipping the head backward: at fall 1, y = 1
    // lands at about 0.12 up and 0.99 behind. What would sink below the ground is raised to
    // MODEL_FLOOR, which is in model units because scale is applied last.
    const float yt = std::max(y * f.tilt_cos + z * f.tilt_sin, MODEL_FLOOR);
    const float zt = z * f.tilt_cos - y * f.tilt_sin;
    // The lean uses the untilted y, so the feet stay put: at y = 1.4 the shift is one full lean
    // vector, below 0.4 none.
    const Vec3 local = f.side * x + Vec3{0.0f, yt, 0.0f} + f.forward * zt + f.lean * std::max(y - LEAN_START, 0.0f);
    return f.origin + local * f.scale;
}

Colour hurt_flash(const ModelFrame& f, Colour c) {
    // hurt = 0.06 gives h = 0.5, so a channel of 0.4 becomes 0.7. The incoming alpha is dropped.
    const float h = std::clamp(f.hurt / HURT_FLASH_TIME, 0.0f, 1.0f);
    return {c.r + h * (1.0f - c.r), c.g + h * (1.0f - c.g), c.b + h * (1.0f - c.b), 1.0f};
}

// The same rotation that frame_point applies to z and y, without lean or floor, so parts built
// from these axes line up with the points.
Vec3 tilted_forward(const ModelFrame& f) { return f.forward * f.tilt_cos + Vec3{0.0f, f.tilt_sin, 0.0f}; }
Vec3 tilted_up(const ModelFrame& f) { return Vec3{0.0f, f.tilt_cos, 0.0f} - f.forward * f.tilt_sin; }

void add_creature_shadow(MeshBatch& glow, const Creature& creature, Vec3 origin, float fall) {
    if (creature.kind >= CREATURE_KIND_COUNT || !CREATURE_MODEL_ROWS[creature.kind].shadow_disc) return;
    // The limits are repeated here because the function can also be called with a raw creature,
    // outside draw_creature.
    const float radius = clamp_finite(creature.radius, 0.0f, MAX_RADIUS, 0.0f);
    fall = clamp_finite(fall, 0.0f, 1.0f, 0.0f);
    // The world x and z axes lay the disc flat, lifted by 0.025 to clear the ground. Its alpha
    // halves over the fall, 0.42 to 0.21.
    add_billboard(glow, origin + Vec3{0.0f, SHADOW_LIFT, 0.0f}, SHADOW_SPREAD * radius,
                  Colour{0.0f, 0.0f, 0.0f, SHADOW_ALPHA * (1.0f - 0.5f * fall)}, Vec3{1.0f, 0.0f, 0.0f},
                  Vec3{0.0f, 0.0f, 1.0f}, false);
}

float draw_creature(MeshBatch& batch, MeshBatch& glow, const Creature& creature, Vec3 origin, float light,
                    float time, Vec3 cam_right, Vec3 cam_up, float distance, float fall) {
    const bool placed = finite(origin) && std::fabs(origin.x) < MAX_ORIGIN && std::fabs(origin.y) < MAX_ORIGIN &&
                        std::fabs(origin.z) < MAX_ORIGIN;
    if (!placed || creature.kind >= CREATURE_KIND_COUNT) {
        restore_batch(batch);
        return 0.0f;
    }
    const Creature c = sanitized(creature);
    fall = clamp_finite(fall, 0.0f, 1.0f, 0.0f);
    light = clamp_finite(light, 0.0f, MAX_LIGHT, 0.0f);
    time = clamp_finite(time, -MAX_CLOCK, MAX_CLOCK, 0.0f);
    // An unusable distance counts as far, which picks the coarsest detail.
    distance = finite_or(distance, MODEL_FAR_DISTANCE);
    const CreatureModelRow& row = CREATURE_MODEL_ROWS[c.kind];

    batch.detail = model_detail(distance);
    batch.moving = MOVING_SURFACE;
    const CreaturePose pose = pose_of(c, time, fall);

    add_creature_shadow(glow, c, origin, fall);

    const Vec3 forward{c.look.x, 0.0f, c.look.y};
    Vec3 move_dir = forward;
    const float vx = c.walk_vel.x, vz = c.walk_vel.y;
    const float speed_squared = vx * vx + vz * vz;
    // Up to 0.1 units a second the facing stands in, which avoids dividing by almost nothing and a
    // lean that jitters.
    if (speed_squared > STILL_SPEED_SQUARED) move_dir = Vec3{vx, 0.0f, vz} / std::sqrt(speed_squared);
    const float tilt = CORPSE_TILT * fall;

    // The shift grows with height above LEAN_START: a Brute walking at full amount moves by 0.16
    // at model height 1.4.
    const Vec3 lean = move_dir * (row.lean_factor * pose.walk_amount);
    ModelFrame frame{.batch = batch,
                     .glow = glow,
                     .origin = origin,
                     .forward = forward,
                     .move_dir = move_dir,
                     .lean = lean,
                     .side = Vec3{-forward.z, 0.0f, forward.x},
                     .scale = 1.0f,
                     .light = light,
                     .hurt = c.hurt,
                     .tilt_sin = std::sin(tilt),
                     .tilt_cos = std::cos(tilt),
                     .cam_right = usable_axis(cam_right),
                     .cam_up = usable_axis(cam_up)};

    float height = 0.0f;
    // Models that need more than the pose get the sanitized copy c, not the caller's creature.
    switch (c.kind) {
        case CREATURE_HOLLOW: height = draw_hollow_model(frame, pose, distance); break;
        case CREATURE_CRAWLER: height = draw_crawler_model(frame, pose, distance); break;
        case CREATURE_SKELETAL_ARCHER: height = draw_skeletal_archer_model(frame, pose, c, distance); break;
        case CREATURE_WRAITH: height = draw_wraith_model(frame, pose, distance); break;
        case CREATURE_SKELETON_KNIGHT: height = draw_skeleton_knight_model(frame, pose, distance); break;
        case CREATURE_BRUTE: height = draw_brute_model(frame, pose, c, distance); break;
        case CREATURE_CULTIST: height = draw_cultist_model(frame, pose, distance); break;
        case CREATURE_BELL_WARDEN: height = draw_bell_warden_model(frame, pose, c, distance); break;
        case CREATURE_HOLLOW_KING: height = draw_hollow_king_model(frame, pose, c, distance); break;
        case CREATURE_GNOME_WITCH: height = draw_gnome_witch_model(frame, pose, distance); break;
        case CREATURE_BONE_SPIDER: height = draw_bone_spider_model(frame, pose, distance); break;
        case CREATURE_SPIRIT_WOLF: height = draw_spirit_wolf_model(frame, pose, distance); break;
        default: break;
    }

    restore_batch(batch);
    // A lying body keeps 0.3 of its height: a Brute's 1.85 becomes 0.555.
    return height * (1.0f - CORPSE_HEIGHT_DROP * fall);
}
