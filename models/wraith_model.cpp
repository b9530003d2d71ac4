// The Wraith: a hovering spectre in a teal robe with circling hem tatters, a
// deep hood, long sleeves, clawed hands, hanging strips and a faint aura. It
// rises while winding up, drops into the strike and glows brighter as it attacks.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"

namespace {

constexpr float WRAITH_SCALE_FACTOR = 1.0f;
constexpr float WRAITH_HEIGHT = 1.3f;          // world units above the hover height
constexpr float WRAITH_AURA_HALF_SIZE = 0.85f;  // world units
constexpr int TATTERS = 5;


// The second value of each pair climbs from 0 to 1 while the first swells from 0.04 to 0.26 at
// 0.55 and draws in again to 0.13, which gives a narrow hem, full middle and slim shoulders.
constexpr LathePoint WRAITH_ROBE[] = {{0.04f, 0.0f}, {0.17f, 0.22f}, {0.26f, 0.55f}, {0.22f, 0.82f}, {0.13f, 1.0f}};

}  // namespace

// The pose weights shift part offsets directly, so wind-up, strike and recoil blend with the idle
// motion without separate states. Sets the frame's scale and leaves it set for the caller.
float draw_wraith_model(ModelFrame& f, const CreaturePose& pose, float distance) {
    f.scale = WRAITH_SCALE_FACTOR * pose.base_scale;
    const float s = f.scale;
    const float W = pose.windup, S = pose.swing, p = pose.strike, r = pose.recoil, I = pose.idle_phase;
    const bool near_parts = distance < SMALL_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // Hover height that the body parts are placed from, so they rise and fall together. Idling
    // swings it between 0.23 and 0.51; a full wind-up adds 0.22 and a full strike takes off 0.19.
    const float h = 0.37f + 0.14f * std::sin(2.5f * I) + 0.22f * W - 0.19f * p + 0.05f * r;
    // Glow factor: 0.25 at rest, 0.75 at full attack. The cap matters where wind-up and swing
    // overlap: 0.8 and 0.6 still give 0.75.
    const float g = 0.25f + 0.5f * std::min(W + S, 1.0f);

    f.batch.material = SURFACE_GLOWING_VEINS;
    add_upright_lathe(f, frame_point(f, 0.0f, h, -0.06f * S - 0.05f * std::sin(1.9f * I)), WRAITH_ROBE,
                      rgb(0.090f, 0.290f, 0.345f), 0.32f * g);
    for (int k = 0; k < TATTERS; ++k) {
        // Spaces the tatters 72 degrees apart and turns the whole ring slowly with the idle phase.
        const float a = 0.4f * I + float(k) * FULL_TURN / float(TATTERS);
        const float sa = std::sin(a), ca = std::cos(a);
        const Vec3 top{0.12f * sa, h + 0.12f, 0.12f * ca};
        const Vec3 tip{0.2f * sa, h - 0.22f + 0.05f * std::sin(3.0f * I + float(k)), 0.2f * ca - 0.25f * S};
        // Just short of halfway down, pushed outward and back so the cloth bows; a full strike
        // deepens the backward push from 0.09 to 0.26.
        const Vec3 mid = top + (tip - top) * 0.49f + Vec3{0.07f * sa, 0.0f, -0.09f - 0.17f * p};
        add_cloth_panel(f, frame_point(f, top.x, top.y, top.z), frame_point(f, mid.x, mid.y, mid.z),
                        frame_point(f, tip.x, tip.y, tip.z), 0.08f, rgb(0.102f, 0.361f, 0.404f), 0.23f * g);
    }
    f.batch.material = SURFACE_CLOTH;
    add_part_ellipsoid(f, frame_point(f, 0.0f, h + 1.12f, -0.03f), 0.16f, 0.18f, 0.15f, rgb(0.063f, 0.180f, 0.196f));
    f.batch.material = SURFACE_PLAIN;
    // Smaller than the hood but set 0.09 further forward, so the dark face shows at the hood's
    // opening.
    add_part_ellipsoid(f, frame_point(f, 0.0f, h + 1.1f, 0.06f), 0.1f, 0.12f, 0.1f, rgb(0.008f, 0.024f, 0.031f));
    for (float sg : {-1.0f, 1.0f}) {
        add_spike(f, frame_point(f, 0.066f * sg, h + 1.07f, 0.125f), 0.031f, 0.105f, 0.018f,
                  rgb(0.455f, 0.592f, 0.588f));
        add_cloth_panel(f, frame_point(f, 0.15f * sg, h + 1.03f, 0.01f), frame_point(f, 0.24f * sg, h + 0.61f, -0.09f),
                        frame_point(f, 0.25f * sg, h + 0.38f, -0.28f - 0.29f * p), 0.065f,
                        rgb(0.078f, 0.231f, 0.298f), 0.19f * g);
    }
    // The claws go straight to the batch, so hurt tint, light and scale are applied by hand here.
    const Colour claw = hurt_flash(f, rgb(0.784f, 0.902f, 0.863f));
    for (float sg : {-1.0f, 1.0f}) {
        // Wind-up spreads the hand from 0.27 to 0.46 sideways and lifts it by 0.4; the strike
        // pulls it in to 0.12 and reaches forward from 0.2 to 0.81.
        const Vec3 hand = frame_point(f, sg * (0.27f + 0.19f * W - 0.15f * p), h + 0.76f + 0.4f * W - 0.14f * p,
                                      0.2f - 0.14f * W + 0.61f * p);
        add_bent_limb(f, frame_point(f, 0.14f * sg, h + 0.94f, 0.0f), hand, up * -0.1f, 0.03f, 0.018f,
                      rgb(0.745f, 0.863f, 0.824f));
        for (float delta : {-0.035f, 0.0f, 0.035f})
            add_cylinder(f.batch, hand, hand + (f.side * delta - up * 0.04f + f.forward * 0.1f) * s, 0.012f, 0.004f,
                         claw, f.light, 0.0f);
    }
    add_glowing_eyes(f, frame_point(f, 0.0f, h + 1.12f, 0.15f), 0.045f, 0.024f, Colour{0.784f, 1.0f, 0.980f, 1.0f});
    if (near_parts) {
        for (float sg : {-1.0f, 1.0f}) {
            const Vec3 t0 = frame_point(f, 0.07f * sg, h + 1.25f, 0.122f);
            const Vec3 t1 = frame_point(f, 0.093f * sg, h + 1.14f, 0.176f);
            const Vec3 t2 = frame_point(f, 0.06f * sg, h + 1.01f, 0.132f);
            add_flat_strip(f, t0, t1, 0.015f, rgb(0.510f, 0.769f, 0.757f), 0.12f);
            add_flat_strip(f, t1, t2, 0.013f, rgb(0.510f, 0.769f, 0.757f), 0.12f);
            for (int j = 0; j < 3; ++j) {
                // The offset per strip makes the ripple run from front to back. Only the middle
                // and tip take it, so the upper end stays fixed to the sleeve.
                const float fj = float(j), wave = 0.065f * std::sin(2.4f * I + fj);
                add_cloth_panel(f, frame_point(f, 0.21f * sg, h + 0.69f, 0.14f - 0.092f * fj),
                                frame_point(f, 0.23f * sg, h + 0.27f, 0.05f - 0.092f * fj + wave),
                                frame_point(f, 0.17f * sg, h - 0.13f + 0.11f * fj, -0.04f - 0.092f * fj + wave - 0.16f * p),
                                0.044f, rgb(0.157f, 0.475f, 0.502f), 0.28f * g);
            }
        }
    }
    add_billboard(f.glow, f.origin + up * (h + 0.6f), WRAITH_AURA_HALF_SIZE, Colour{0.314f, 1.0f, 0.784f, 0.08f + 0.14f * g},
                  f.cam_right, f.cam_up, false);
    // Includes the current hover, so the returned height bobs with the figure: 1.67 at the middle
    // of the idle swing.
    return WRAITH_HEIGHT + h;
}
