// The Spirit Wolf: a spectral wolf lit from within, trotting on four bent
// legs with a swaying luminous tail, pale eyes and a faint aura.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float WOLF_SCALE_FACTOR = 1.05f;
constexpr float WOLF_HEIGHT = 1.0f;         // plus the body offset; not × scale
constexpr float WOLF_AURA_HEIGHT = 0.6f;    // model units above the origin
// Unlike the aura's height, this is not multiplied by the model scale.
constexpr float AURA_RADIUS = 0.9f;    // world units

const Colour COAT = rgb(0.235f, 0.588f, 0.667f), PALE = rgb(0.588f, 0.882f, 0.902f);

// The two leg pairs: hip forward, phase offset, knee bend along forward and
// how far the strike carries the feet forward.
struct LegPair {
    float hip_z;
    float phase;
    float bend;
    float reach;
};
// The front pair bends its knees forward and the hind pair backward. A strike moves the front feet
// 0.16 forward and the hind feet 0.16 back, stretching the stance.
constexpr LegPair LEG_PAIRS[] = {{0.24f, 0.0f, 0.05f, 0.16f}, {-0.34f, 0.5f * HALF_TURN, -0.07f, -0.16f}};

}  // namespace

// Runs from 0.35 at rest to a ceiling of 0.85. A windup of 0.4 with a strike of 0.2 gives 0.65.
float spirit_wolf_glow(float windup, float strike) { return 0.35f + 0.5f * std::min(strike + windup, 1.0f); }

float draw_spirit_wolf_model(ModelFrame& f, const CreaturePose& pose, float /*distance*/) {
    f.scale = WOLF_SCALE_FACTOR * pose.base_scale;
    const float sc = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike, I = pose.idle_phase;
    // The doubled phase gives two bobs per walk cycle, and a walk amount of zero removes them.
    const float y0 = 0.025f * A * std::cos(2.0f * phi) - 0.12f * W + 0.05f * p;
    // The head sinks further than the body: standing at full windup, y0 is -0.12 and the head sits
    // at 0.48 instead of 0.74.
    const float hy = 0.74f + y0 - 0.14f * W - 0.04f * p, hz = 0.08f * p;
    const float g = spirit_wolf_glow(W, p);

    f.batch.material = SURFACE_GLOWING_VEINS;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.56f + y0 - 0.10f * p + 0.08f * W, -0.10f), 0.36f, 0.17f, 0.15f, COAT);
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.60f + y0, 0.20f), 0.20f, 0.20f, 0.17f, PALE);
    add_part_ellipsoid(f, frame_point(f, 0.0f, hy, 0.44f + hz), 0.15f, 0.12f, 0.12f, COAT);
    add_part_ellipsoid(f, frame_point(f, 0.0f, hy - 0.04f, 0.62f + hz), 0.11f, 0.055f, 0.06f, PALE);
    // The extra drop during a strike opens the jaw below the muzzle.
    add_part_ellipsoid(f, frame_point(f, 0.0f, hy - 0.10f - 0.06f * p, 0.58f + hz), 0.09f, 0.03f, 0.05f, COAT);
    for (float sg : {-1.0f, 1.0f})
        add_model_cone(f, frame_point(f, 0.07f * sg, hy + 0.09f, 0.40f + hz), frame_direction(f, 0.2f * sg, 0.9f, -0.3f),
                       0.04f, 0.13f, hurt_flash(f, COAT));
    for (const LegPair& leg : LEG_PAIRS) {
        for (float sg : {-1.0f, 1.0f}) {
            // Left and right differ by half a cycle and front and hind by a quarter, so the four
            // feet step a quarter cycle apart.
            const float a = phi + leg.phase + (sg > 0.0f ? HALF_TURN : 0.0f);
            const Vec3 hip = frame_point(f, 0.11f * sg, 0.54f + y0, leg.hip_z);
            // The foot lifts while the cosine is positive, which is when it swings forward, and
            // slides back at height 0.03 otherwise. The body offset is left out so the feet stay
            // on the ground while the body bobs.
            const Vec3 foot = frame_point(f, 0.12f * sg, 0.03f + 0.09f * A * std::max(std::cos(a), 0.0f),
                                          leg.hip_z + 0.16f * A * std::sin(a) + leg.reach * p);
            add_bent_limb(f, hip, foot, f.forward * leg.bend, 0.06f, 0.03f, COAT);
        }
    }
    f.batch.material = SURFACE_CLOTH;
    const float sway = std::sin(3.0f * I);
    // Sway is zero at the root and grows to 0.216 at the tip, so the tail stays attached.
    add_cloth_panel(f, frame_point(f, 0.0f, 0.62f + y0, -0.42f), frame_point(f, 0.12f * sway, 0.66f + y0 + 0.10f * W, -0.66f),
                    frame_point(f, 0.216f * sway, 0.55f + y0, -0.92f), 0.07f, rgb(0.314f, 0.745f, 0.784f), 0.3f * g);
    f.batch.material = SURFACE_PLAIN;
    add_glowing_eyes(f, frame_point(f, 0.0f, hy + 0.04f, 0.56f + hz), 0.055f, 0.018f, Colour{0.784f, 1.0f, 0.980f, 1.0f});
    // The aura ignores the body offset, and its alpha rises from 0.095 at rest to 0.145 at full
    // glow.
    add_model_glow(f, f.origin + Vec3{0.0f, WOLF_AURA_HEIGHT * sc, 0.0f}, AURA_RADIUS,
                   Colour{0.314f, 0.902f, 1.0f, 0.06f + 0.10f * g});
    return WOLF_HEIGHT + y0;
}
