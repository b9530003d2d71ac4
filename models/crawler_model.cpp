// The Crawler: a low eight-legged arthropod of stacked purple segments with
// flank spines, a red hump, glowing chevron ribs, curved mandibles, two pairs
// of amber eyes and four jointed legs a side in a staggered gait.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"

namespace {

// Has to agree with the Crawler's scale_factor in CREATURE_MODEL_ROWS, since that field is not
// read here.
constexpr float CRAWLER_SCALE_FACTOR = 1.0f;
constexpr float CRAWLER_HEIGHT = 0.34f;  // world units at rest, plus the body bob
constexpr int LEGS_A_SIDE = 4;

const Colour LEG = rgb(0.180f, 0.133f, 0.204f);
const Colour EYES{1.0f, 0.839f, 0.235f, 1.0f};

}  // namespace

float draw_crawler_model(ModelFrame& f, const CreaturePose& pose, float distance) {
    f.scale = CRAWLER_SCALE_FACTOR * pose.base_scale;
    const float s = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike;
    const bool near_parts = distance < SMALL_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // The body bobs with the walk, sinks by 0.07 at full wind-up and leaps by 0.34 at full strike.
    // fabs keeps the bob upward, with four rises per turn of phi.
    const float y0 = 0.048f * A * std::fabs(std::sin(2.0f * phi)) + 0.34f * p - 0.07f * W;
    // Wind-up spreads the knees and feet to 1.24 times their width, and a full strike draws them
    // in to 0.62.
    const float splay = 1.0f - 0.38f * p + 0.24f * W;

    f.batch.material = SURFACE_BARK;
    for (int i = 0; i < 4; ++i)
        add_part_ellipsoid(f, frame_point(f, 0.0f, 0.28f + y0, -0.33f + 0.065f * float(i)), 0.07f, 0.07f,
                           0.13f + 0.014f * float(i), rgb(0.208f, 0.161f, 0.216f));
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.23f + y0, -0.17f), 0.235f, 0.158f, 0.172f, rgb(0.180f, 0.133f, 0.204f));
    const Colour spine = hurt_flash(f, rgb(0.541f, 0.439f, 0.392f));
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 axis = normalize_or_zero(f.side * (0.55f * sg) + up - f.forward * 0.55f);
        for (int j = 0; j < 3; ++j) {
            const float h = 0.08f + 0.02f * float(j);
            // add_lathe gets no frame, so the sizes are scaled by hand. The middle radius is 0.55
            // of the base, a little over half, which swells the spine slightly.
            const LathePoint cone[] = {{0.033f * s, 0.0f}, {0.01815f * s, 0.5f * h * s}, {0.001f, h * s}};
            add_lathe(f.batch, frame_point(f, 0.075f * sg, 0.35f + y0, -0.26f + 0.073f * float(j)), axis, cone, spine,
                      f.light, 0.0f);
        }
    }
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.30f + y0, -0.20f), 0.10f, 0.06f, 0.09f, rgb(0.471f, 0.157f, 0.235f));
    if (near_parts) {
        const Colour rib = hurt_flash(f, rgb(0.651f, 0.388f, 0.435f));
        for (int i = 0; i < 4; ++i) {
            const float z = -0.32f + 0.081f * float(i);
            // The ribs follow the arch of the back, highest at z = -0.15: the rearmost, at z =
            // -0.32, peaks 0.24 × 0.17 = 0.041 lower. Setting the apex 0.03 behind the ends makes
            // the chevron.
            const float apex_y = 0.38f + y0 - 0.24f * std::fabs(z + 0.15f);
            const Vec3 apex = frame_point(f, 0.0f, apex_y, z - 0.03f);
            add_cylinder(f.batch, frame_point(f, -0.142f, apex_y - 0.061f, z), apex, 0.014f, 0.0115f, rib, f.light, 0.12f);
            add_cylinder(f.batch, apex, frame_point(f, 0.142f, apex_y - 0.061f, z), 0.0115f, 0.009f, rib, f.light, 0.12f);
        }
    }
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.18f + y0, 0.07f), 0.13f, 0.10f, 0.12f, rgb(0.227f, 0.173f, 0.251f));
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.17f + y0 - 0.03f * W, 0.23f), 0.085f, 0.075f, 0.095f,
                       rgb(0.275f, 0.212f, 0.298f));
    const Colour mandible = hurt_flash(f, rgb(0.816f, 0.710f, 0.604f));
    const Colour sheath = hurt_flash(f, rgb(0.439f, 0.259f, 0.333f));
    const Colour claw = hurt_flash(f, rgb(0.702f, 0.592f, 0.502f));
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 root = frame_point(f, 0.06f * sg, 0.16f + y0, 0.25f);
        // Wind-up opens the mandibles, from 0.10 to 0.17 at the bend, and the strike pushes them
        // forward.
        const Vec3 bend = frame_point(f, sg * (0.10f + 0.07f * W), 0.15f + y0, 0.36f + 0.04f * p);
        const Vec3 tip = frame_point(f, sg * (0.055f + 0.04f * W), 0.07f + y0, 0.39f + 0.07f * p);
        add_cylinder(f.batch, root, bend, 0.023f * s, 0.0135f * s, mandible, f.light, 0.0f);
        add_cylinder(f.batch, bend, tip, 0.0135f * s, 0.004f, mandible, f.light, 0.0f);
        for (int i = 0; i < LEGS_A_SIDE; ++i) {
            const float z = 0.14f - 0.095f * float(i);
            // Neighbouring legs are 2.1 radians apart and the two sides half a turn, so a leg and
            // its mirror twin are never lifted at once.
            const float a = 1.4f * phi + 2.1f * float(i) + (sg > 0.0f ? HALF_TURN : 0.0f);
            const Vec3 hip = frame_point(f, 0.10f * sg, 0.18f + y0, z);
            const Vec3 knee = frame_point(f, 0.22f * sg * splay, 0.36f + y0, z);
            // The foot rises only while cos(a) is positive, which is when sin(a) carries it
            // forward as phi grows; for the other half it slides back on the ground. It takes 0.72
            // of y0, so a full leap lifts the feet 0.245 and the body 0.34. In a crouch y0 is
            // negative and frame_point's floor holds the foot up.
            const Vec3 foot = frame_point(f, 0.36f * sg * splay, 0.72f * y0 + 0.095f * A * std::max(std::cos(a), 0.0f),
                                          z + 0.14f * p + 0.13f * A * std::sin(a));
            // The bend that puts the limb's joint exactly on the knee.
            const Vec3 to_knee = (knee - (hip + foot) * 0.5f) / s;
            add_bent_limb(f, hip, foot, to_knee, 0.03f, 0.014f, LEG);
            if (near_parts) {
                add_cylinder(f.batch, knee, lerp(knee, foot, 0.42f), 0.031f * s, 0.022f * s, sheath, f.light, 0.0f);
                add_cylinder(f.batch, foot, foot + (f.side * (0.07f * sg) + f.forward * 0.04f) * s, 0.018f * s, 0.003f,
                             claw, f.light, 0.0f);
            }
        }
    }
    add_glowing_eyes(f, frame_point(f, 0.0f, 0.21f + y0, 0.30f), 0.035f, 0.012f, EYES);
    add_glowing_eyes(f, frame_point(f, 0.0f, 0.21f + y0, 0.29f), 0.075f, 0.012f, EYES);
    // Unlike the Brute's, this height carries y0, so it follows the bob and the leap: 0.68 at full
    // strike when not walking.
    return CRAWLER_HEIGHT + y0;
}
