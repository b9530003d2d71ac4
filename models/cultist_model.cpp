// The Cultist: a small robed caster with a pale mask-like face under a
// purple hood, a stole down its front, a bare casting hand and a staff that
// carries a glowing violet crystal between two hooks.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float CULTIST_SCALE_FACTOR = 0.6f;
constexpr float CULTIST_HEIGHT = 1.95f;  // model units, × scale

const Colour CULTIST_ROBE = rgb(0.141f, 0.161f, 0.412f), HAND = rgb(0.808f, 0.745f, 0.667f);
const Colour HOOD_TOP = rgb(0.137f, 0.145f, 0.349f);

// Each point is (radius, height above the part's base) in model units, listed from the bottom up.
constexpr LathePoint ROBE_PROFILE[] = {{0.36f, 0.0f}, {0.33f, 0.25f}, {0.22f, 0.90f}, {0.24f, 1.30f}, {0.19f, 1.46f}};
constexpr LathePoint HEM[] = {{0.365f, 0.0f}, {0.37f, 0.04f}, {0.36f, 0.08f}};
constexpr LathePoint CULTIST_BELT[] = {{0.225f, 0.0f}, {0.24f, 0.03f}, {0.225f, 0.06f}};
constexpr LathePoint CULTIST_MANTLE[] = {{0.27f, 0.0f}, {0.20f, 0.12f}, {0.12f, 0.20f}};
constexpr LathePoint HOOD[] = {{0.27f, 0.0f}, {0.28f, 0.03f}, {0.16f, 0.06f}, {0.105f, 0.23f}};

}  // namespace

// The pose is worked out first and the parts are appended after it. f.batch.material is running
// state that applies to the parts that follow, so a block that moves must take its material line
// with it.
float draw_cultist_model(ModelFrame& f, const CreaturePose& pose, float distance) {
    f.scale = CULTIST_SCALE_FACTOR * pose.base_scale;
    // Calls that take f.batch instead of f get sizes multiplied by sc by hand. The few radii
    // without sc, such as the 0.004 tips, stay the same at every scale.
    const float sc = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike, r = pose.recoil;
    const bool near_parts = distance < SMALL_PARTS_DISTANCE, mid_parts = distance < MEDIUM_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};

    // Lean is a forward shift, not a rotation: fractions of it are added to the forward
    // coordinates of the robe and the shoulders. A full strike gives 0.19, a full windup -0.11.
    const float lean = 0.19f * p - 0.11f * W - 0.04f * r;
    const float s = 0.06f * A * std::sin(phi);
    // Both hands are (side, up, forward) offsets. At full windup the casting hand goes from
    // (-0.28, 1.04, 0.24) to (-0.42, 1.68, 0.49), up and outward; a strike then pushes it forward
    // and a little down.
    const Vec3 hl{-0.28f - 0.14f * W, 1.04f + 0.64f * W - 0.15f * p, 0.24f + 0.25f * W + 0.48f * p};
    const Vec3 hr{0.34f - 0.10f * p, 1.01f + 0.34f * W, 0.23f + 0.34f * p};
    // The staff is nearly upright at rest. A full windup tips it about 16 degrees back and a full
    // strike about 53 degrees forward. The up part is 1 before normalizing, so the length cannot
    // be zero.
    const Vec3 sl = normalize_or_zero(Vec3{-0.12f * p, 1.0f, 0.1f + 1.22f * p - 0.39f * W});
    const Vec3 S = f.side * sl.x + up * sl.y + f.forward * sl.z;
    // Swapping the up and forward parts of sl and negating one makes their dot product with S
    // cancel, so q stays square to the staff however it tilts.
    const Vec3 q = normalize_or_zero(up * -sl.z + f.forward * sl.y);
    const Vec3 HL = frame_point(f, hl.x, hl.y, hl.z), HR = frame_point(f, hr.x, hr.y, hr.z);
    // T is the top of the shaft. The hooks, crystal and glows are all placed from it, so they
    // follow the staff through every pose.
    const Vec3 T = HR + S * (0.93f * sc);

    f.batch.material = SURFACE_CLOTH;
    add_upright_lathe(f, frame_point(f, 0.0f, 0.0f, 0.35f * lean + s), ROBE_PROFILE, CULTIST_ROBE, 0.0f);
    f.batch.material = SURFACE_METAL;
    add_upright_lathe(f, frame_point(f, 0.0f, 0.0f, s), HEM, rgb(0.784f, 0.627f, 0.275f), 0.0f);
    add_upright_lathe(f, frame_point(f, 0.0f, 0.92f, 0.0f), CULTIST_BELT, rgb(0.627f, 0.510f, 0.275f), 0.0f);
    f.batch.material = SURFACE_CLOTH;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.70f, -0.02f), 0.17f, 0.19f, 0.16f, rgb(0.196f, 0.071f, 0.259f));
    add_upright_lathe(f, frame_point(f, 0.0f, 1.40f, -0.02f), CULTIST_MANTLE, rgb(0.220f, 0.078f, 0.282f), 0.0f);
    // The negative side is the casting hand, the positive side the staff hand. The local form is
    // needed beside the world point because the hand's 0.03 forward offset is added before
    // conversion.
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 hand = sg < 0.0f ? HL : HR;
        const Vec3 local = sg < 0.0f ? hl : hr;
        f.batch.material = SURFACE_CLOTH;
        add_cylinder(f.batch, frame_point(f, 0.22f * sg, 1.40f, 0.42f * lean), hand, 0.075f * sc, 0.12f * sc,
                     hurt_flash(f, CULTIST_ROBE), f.light, 0.0f);
        f.batch.material = SURFACE_PLAIN;
        add_part_ellipsoid(f, frame_point(f, local.x, local.y, local.z + 0.03f), 0.045f, 0.045f, 0.04f, HAND);
    }
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.66f, 0.10f), 0.045f, 0.15f, 0.10f, rgb(0.886f, 0.839f, 0.722f));
    f.batch.material = SURFACE_METAL;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.76f, 0.125f), 0.02f, 0.025f, 0.09f, rgb(0.824f, 0.667f, 0.275f));
    f.batch.material = SURFACE_PLAIN;
    for (float sg : {-1.0f, 1.0f})
        add_part_ellipsoid(f, frame_point(f, 0.04f * sg, 1.69f, 0.14f), 0.012f, 0.012f, 0.03f,
                           rgb(0.031f, 0.016f, 0.039f));
    // The 0.04 matches the side offset of the dark sockets drawn just before; change both
    // together.
    add_glowing_eyes(f, frame_point(f, 0.0f, 1.69f, 0.15f), 0.04f, 0.014f, Colour{0.941f, 0.353f, 1.0f, 1.0f});
    if (near_parts) {
        for (float sg : {-1.0f, 1.0f})
            add_flat_strip(f, frame_point(f, 0.068f * sg, 1.64f, 0.137f), frame_point(f, 0.05f * sg, 1.59f, 0.133f),
                           0.009f, rgb(0.537f, 0.337f, 0.298f), 0.0f);
        // Set again after the strips, so the spikes do not depend on the material in use before
        // them.
        f.batch.material = SURFACE_PLAIN;
        add_spike(f, frame_point(f, 0.0f, 1.32f, 0.257f), 0.07f, 0.085f, 0.025f, rgb(0.682f, 0.494f, 0.243f));
        add_spike(f, frame_point(f, 0.0f, 1.32f, 0.284f), 0.038f, 0.048f, 0.017f, rgb(0.682f, 0.310f, 0.718f));
    }
    f.batch.material = SURFACE_CLOTH;
    add_upright_lathe(f, frame_point(f, 0.0f, 1.80f, -0.035f), HOOD, HOOD_TOP, 0.0f);
    // The mean of the two end radii, shared by both hood tip pieces so that they meet at t1
    // without a step. With sc = 0.6 it is 0.5 * (0.072 + 0.004) = 0.038.
    const float m = 0.5f * (0.12f * sc + 0.004f);
    const Vec3 t0 = frame_point(f, 0.0f, 1.99f, -0.04f), t1 = frame_point(f, 0.045f, 2.16f, -0.09f);
    add_cylinder(f.batch, t0, t1, 0.12f * sc, m, HOOD_TOP, f.light, 0.0f);
    add_cylinder(f.batch, t1, frame_point(f, 0.11f, 2.27f, -0.18f), m, 0.004f, HOOD_TOP, f.light, 0.0f);
    for (float sg : {-1.0f, 1.0f}) {
        // Sway grows down the stole: the top ignores s, the middle moves by s and the bottom by
        // 2s. At s = 0.06 that is 0, 0.06 and 0.12.
        add_cloth_panel(f, frame_point(f, 0.12f * sg, 1.28f, 0.23f), frame_point(f, 0.15f * sg, 0.72f, 0.29f + s),
                        frame_point(f, sg * (0.19f + 0.04f * W), 0.28f + 0.16f * p, 0.14f + 2.0f * s - 0.22f * p),
                        0.062f, rgb(0.271f, 0.310f, 0.557f), 0.0f);
        if (mid_parts) {
            f.batch.material = SURFACE_METAL;
            for (int j = 0; j < 3; ++j)
                add_spike(f, frame_point(f, 0.11f * sg, 1.17f - 0.13f * j, 0.29f), 0.022f, 0.034f, 0.014f,
                          rgb(0.749f, 0.537f, 0.298f));
            // Cloth has to be restored here, because the second pass draws its panel without
            // setting a material first.
            f.batch.material = SURFACE_CLOTH;
        }
    }

    f.batch.material = SURFACE_PLANKS;
    add_cylinder(f.batch, HR - S * (0.91f * sc), T, 0.022f * sc, 0.028f * sc, hurt_flash(f, rgb(0.376f, 0.267f, 0.173f)),
                 f.light, 0.0f);
    f.batch.material = SURFACE_GLOWING_VEINS;
    for (float sg : {-1.0f, 1.0f})
        add_cylinder(f.batch, T - S * (0.044f * sc), T + (S * 0.095f + f.side * (0.038f * sg)) * sc, 0.014f, 0.008f,
                     rgb(0.576f, 0.416f, 0.290f), f.light, 0.0f);
    // Scaled by hand because add_lathe gets no frame. The crystal starts at T and runs 0.20 model
    // units along the staff.
    const LathePoint crystal[] = {{0.06f * sc, 0.0f}, {0.033f * sc, 0.10f * sc}, {0.001f, 0.20f * sc}};
    // A fixed light of 1.0 replaces f.light, so the crystal does not dim with its surroundings.
    add_lathe(f.batch, T, S, crystal, rgb(0.678f, 0.404f, 1.0f), 1.0f, 0.67f);
    if (near_parts) {
        f.batch.material = SURFACE_METAL;
        add_cylinder(f.batch, T - S * (0.09f * sc), T + S * (0.02f * sc), 0.032f * sc, 0.064f * sc,
                     rgb(0.733f, 0.529f, 0.263f), f.light, 0.09f);
        for (float sg : {-1.0f, 1.0f}) {  // toward −q, then +q
            // Each hook goes out to 0.10 from the staff's axis, then back in to 0.034 while still
            // climbing, which curls it around the crystal.
            const Vec3 h1 = T + (S * 0.10f + q * (0.10f * sg)) * sc;
            const Vec3 h2 = T + (S * 0.17f + q * (0.034f * sg)) * sc;
            add_cylinder(f.batch, T, h1, 0.018f * sc, 0.010f * sc, rgb(0.616f, 0.435f, 0.275f), f.light, 0.0f);
            add_cylinder(f.batch, h1, h2, 0.010f * sc, 0.004f, rgb(0.769f, 0.588f, 0.318f), f.light, 0.08f);
        }
    }
    const Vec3 glow_at = T + up * (0.10f * sc);
    // Both glows grow 2.6 times at full windup, from 0.10 to 0.26 and from 0.36 to 0.936, so the
    // halo stays 3.6 times as wide as the core.
    add_model_glow(f, glow_at, (0.10f + 0.16f * W) * sc, Colour{0.800f, 0.584f, 1.0f, 0.95f});
    add_model_glow(f, glow_at, (0.36f + 0.576f * W) * sc, Colour{0.596f, 0.259f, 1.0f, 0.33f});
    return CULTIST_HEIGHT * sc;
}
