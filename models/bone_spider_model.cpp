// The Bone Spider: a spider of pale bone, its oval body arched over by rib
// hoops, a skull-like head with hooked fangs and eight two-segment legs.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float SPIDER_SCALE_FACTOR = 1.15f;
constexpr float SPIDER_HEIGHT = 0.58f;  // plus the body offset; not × scale

const Colour SPIDER_BONE = rgb(0.800f, 0.753f, 0.659f), DARK_BONE = rgb(0.502f, 0.455f, 0.392f);

}  // namespace

float draw_bone_spider_model(ModelFrame& f, const CreaturePose& pose, float /*distance*/) {
    f.scale = SPIDER_SCALE_FACTOR * pose.base_scale;
    const float sc = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike;
    // The body bobs four times per full turn of phi, crouches by 0.06 at full wind-up and leaps by
    // 0.30 at full strike.
    const float y0 = 0.04f * A * std::fabs(std::sin(2.0f * phi)) + 0.30f * p - 0.06f * W;
    // Sideways spread of knees and feet: 1.22 at full wind-up, 0.65 at full strike, so a foot at
    // 0.52 moves out to about 0.63 or in to about 0.34.
    const float k = 1.0f - 0.35f * p + 0.22f * W;
    const Colour bone = hurt_flash(f, SPIDER_BONE), dark = hurt_flash(f, DARK_BONE);

    f.batch.material = SURFACE_BARK;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.34f + y0, -0.22f), 0.24f, 0.17f, 0.19f, SPIDER_BONE);
    for (int i = 0; i < 4; ++i) {
        const float z = -0.36f + 0.075f * float(i);
        const Vec3 apex = frame_point(f, 0.0f, 0.50f + y0, z - 0.02f);
        add_cylinder(f.batch, frame_point(f, -0.17f, 0.22f + y0, z), apex, 0.016f, 0.014f, dark, f.light, 0.0f);
        add_cylinder(f.batch, apex, frame_point(f, 0.17f, 0.22f + y0, z), 0.014f, 0.012f, dark, f.light, 0.0f);
    }
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.30f + y0, 0.0f), 0.11f, 0.09f, 0.11f, DARK_BONE);
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.30f + y0 - 0.03f * W, 0.15f), 0.11f, 0.10f, 0.11f, SPIDER_BONE);
    for (float sg : {-1.0f, 1.0f}) {
        // Set on each pass, because the legs of the previous side leave the batch on bark.
        f.batch.material = SURFACE_PLAIN;
        add_part_ellipsoid(f, frame_point(f, 0.045f * sg, 0.32f + y0, 0.23f), 0.03f, 0.032f, 0.03f,
                           rgb(0.055f, 0.039f, 0.063f));
        const Vec3 f0 = frame_point(f, 0.05f * sg, 0.24f + y0, 0.22f);
        // The wind-up spreads the fang's middle joint from 0.08 to 0.13 while the tip stays at
        // 0.04, which makes the hook wider; the strike pushes both forward.
        const Vec3 f1 = frame_point(f, sg * (0.08f + 0.05f * W), 0.21f + y0, 0.31f + 0.05f * p);
        const Vec3 f2 = frame_point(f, 0.04f * sg, 0.12f + y0, 0.33f + 0.07f * p);
        add_cylinder(f.batch, f0, f1, 0.02f, 0.012f, bone, f.light, 0.0f);
        add_cylinder(f.batch, f1, f2, 0.012f, 0.004f, bone, f.light, 0.0f);
        f.batch.material = SURFACE_BARK;
        for (int i = 0; i < 4; ++i) {
            const float fi = float(i);
            // Neighbouring legs are 2.1 radians apart, which brings the fourth (6.3) almost back
            // in step with the first, and the two sides run half a turn apart.
            const float a = 1.5f * phi + 2.1f * fi + (sg > 0.0f ? HALF_TURN : 0.0f);
            const Vec3 hip = frame_point(f, 0.12f * sg, 0.30f + y0, 0.04f - 0.11f * fi);
            const Vec3 knee = frame_point(f, 0.34f * sg * k, 0.62f + y0, 0.08f - 0.11f * fi);
            // The foot's height leaves out y0, so the feet stay down while the body bobs or leaps.
            // The foot lifts only while cos(a) is positive, which is when sin(a) carries it
            // forward; it slides back on the floor.
            const Vec3 foot = frame_point(f, 0.52f * sg * k, 0.10f * A * std::max(std::cos(a), 0.0f),
                                          0.12f - 0.11f * fi + 0.14f * p + 0.15f * A * std::sin(a));
            add_cylinder(f.batch, hip, knee, 0.026f * sc, 0.02f * sc, bone, f.light, 0.0f);
            add_cylinder(f.batch, knee, foot, 0.02f * sc, 0.006f * sc, bone, f.light, 0.0f);
            // The ball's radius of 0.03 exceeds the 0.02 of both segments, so it covers the gap
            // where they meet at an angle.
            add_model_sphere(f, knee, 0.03f * sc, dark);
        }
    }
    add_glowing_eyes(f, frame_point(f, 0.0f, 0.33f + y0, 0.25f), 0.045f, 0.014f, Colour{1.0f, 0.235f, 0.157f, 1.0f});
    // The height follows the body: 0.88 at full strike and 0.52 at full wind-up, when standing.
    return SPIDER_HEIGHT + y0;
}
