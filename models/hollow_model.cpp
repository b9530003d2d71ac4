// The Hollow: a hunched green soldier in dark plate with a sword it raises
// over its shoulder and brings down across its body.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"

namespace {

constexpr float HOLLOW_SCALE_FACTOR = 0.6f;
constexpr float HOLLOW_HEIGHT = 1.95f;  // model units, × scale


const Colour LEGS = rgb(0.227f, 0.212f, 0.235f), FEET = rgb(0.157f, 0.133f, 0.125f);
const Colour HOLLOW_SKIN = rgb(0.573f, 0.620f, 0.502f), SKIN_DARK = rgb(0.471f, 0.510f, 0.408f);
const Colour HOLLOW_STEEL = rgb(0.588f, 0.588f, 0.620f);

// The last radius is zero, which closes the dome at the top.
constexpr LathePoint HELMET[] = {{0.155f, 0.0f}, {0.15f, 0.07f}, {0.1f, 0.15f}, {0.0f, 0.175f}};
constexpr LathePoint HELMET_BAND[] = {{0.153f, 0.0f}, {0.164f, 0.018f}, {0.153f, 0.033f}};

}  // namespace

float draw_hollow_model(ModelFrame& f, const CreaturePose& pose, float distance) {
    f.scale = HOLLOW_SCALE_FACTOR * pose.base_scale;
    const float s = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike, r = pose.recoil;
    // Only the sword hand and blade use the clamped values, so they cannot pass their end poses;
    // the body and the free arm use the raw ones.
    const float cW = std::clamp(W, 0.0f, 1.0f), cP = std::clamp(p, 0.0f, 1.0f);
    const bool near_parts = distance < SMALL_PARTS_DISTANCE, mid_parts = distance < MEDIUM_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};

    f.batch.material = SURFACE_METAL;
    // Drawn before the rest because the returned bob goes into yb.
    const float bob = add_walking_legs(f, phi, A, 0.9f, 0.14f, 0.3f, 0.075f, 0.06f, LEGS, FEET);
    // The height offset shared by all parts above the legs. Windup sinks the body by up to 0.12
    // and a strike by up to 0.18, while recoil lifts it by 0.07. The legs do not get it, so the
    // body crouches over them.
    const float yb = bob + 0.018f * std::sin(2.0f * pose.idle_phase) - 0.18f * p + 0.07f * r - 0.12f * W;

    const Vec3 rest = frame_point(f, 0.28f, 1.0f + yb, 0.28f);
    const Vec3 wound = frame_point(f, 0.24f, 2.0f + yb, -0.12f);
    const Vec3 struck = frame_point(f, -0.1f, 0.82f + yb, 0.76f);
    // The strike starts from the windup's current result, so the hand does not jump between them.
    // With cW = 1 and cP = 0.5 it is halfway between wound and struck, at side 0.07, height 1.41 +
    // yb and forward 0.32.
    const Vec3 hand = lerp(lerp(rest, wound, cW), struck, cP);
    // Blade direction and its flat, as (side, up, forward) components.
    const Vec3 dl = normalize_or_zero(Vec3{-0.3f * cP, (0.3f + 0.55f * cW) * (1.0f - cP) - 0.62f * cP,
                                           (0.85f - 1.35f * cW) * (1.0f - cP) + cP});
    // Swapping up and forward with one sign changed keeps this square to dl. It gives the
    // direction of the blade's width and of the crossguard.
    const Vec3 el = normalize_or_zero(Vec3{0.0f, -dl.z, dl.y});
    // Both directions are unscaled, so every length along them below is multiplied by s.
    const Vec3 d = f.side * dl.x + up * dl.y + f.forward * dl.z;
    const Vec3 e = f.side * el.x + up * el.y + f.forward * el.z;

    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.94f + yb, 0.0f), 0.15f, 0.14f, 0.2f, rgb(0.243f, 0.220f, 0.243f));
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.26f + yb, 0.02f), 0.15f, 0.26f, 0.22f, rgb(0.247f, 0.196f, 0.220f));
    add_spike(f, frame_point(f, 0.0f, 1.29f + yb, 0.16f), 0.25f, 0.24f, 0.09f, rgb(0.490f, 0.357f, 0.286f));
    if (near_parts) {
        add_spike(f, frame_point(f, 0.0f, 1.3f + yb, 0.23f), 0.082f, 0.098f, 0.034f, rgb(0.247f, 0.192f, 0.212f));
        add_zigzag_crest(f, 0.267f, 1.3f + yb, 0.045f, rgb(0.792f, 0.616f, 0.361f), 0.1f);
    }
    for (float sg : {-1.0f, 1.0f}) {
        add_spike(f, frame_point(f, 0.24f * sg, 1.42f + yb, 0.025f), 0.1f, 0.095f, 0.07f, rgb(0.404f, 0.361f, 0.380f));
        if (near_parts) {
            add_spike(f, frame_point(f, 0.235f * sg, 1.49f + yb, 0.061f), 0.118f, 0.058f, 0.055f,
                      rgb(0.549f, 0.420f, 0.357f));
            add_spike(f, frame_point(f, 0.27f * sg, 1.38f + yb, 0.076f), 0.09f, 0.046f, 0.041f,
                      rgb(0.357f, 0.263f, 0.259f));
        }
        if (mid_parts) {
            for (float y : {1.14f, 1.24f, 1.34f})
                add_part_ellipsoid(f, frame_point(f, 0.145f * sg, y + yb, 0.191f), 0.015f, 0.013f, 0.013f,
                                   rgb(0.655f, 0.463f, 0.263f));
        }
    }
    // This shoulder piece is on the negative side only and has no mirrored partner.
    add_part_ellipsoid(f, frame_point(f, -0.2f, 1.47f + yb, 0.0f), 0.13f, 0.1f, 0.13f, rgb(0.408f, 0.392f, 0.424f));
    add_tapered_capsule(f, frame_point(f, 0.0f, 1.48f + yb, 0.03f), frame_point(f, 0.0f, 1.66f + yb, 0.07f), 0.07f,
                        0.06f, SKIN_DARK);
    f.batch.material = SURFACE_CLOTH;
    // The top of the cloth is fixed to the body, the middle swings by up to 0.03 with the steps,
    // and a strike pulls the bottom back by 0.1.
    add_cloth_panel(f, frame_point(f, 0.0f, 1.02f + yb, 0.18f),
                    frame_point(f, 0.025f, 0.73f + yb, 0.21f + 0.03f * A * std::sin(phi)),
                    frame_point(f, -0.055f, 0.45f + yb, 0.17f - 0.1f * p), 0.14f, rgb(0.439f, 0.118f, 0.141f), 0.0f);
    f.batch.material = SURFACE_PLAIN;
    // The free arm swings with the walk, rises by 0.28 with the windup and reaches 0.32 forward in
    // the strike.
    add_bent_limb(f, frame_point(f, -0.19f, 1.44f + yb, 0.0f),
                  frame_point(f, -0.22f - 0.11f * p, 1.16f + yb + 0.28f * W, 0.28f + 0.32f * p + 0.11f * A * std::sin(phi)),
                  up * -0.1f, 0.06f, 0.045f, HOLLOW_SKIN);
    // The arm ends at the same point the sword is built from, so the grip holds in every pose.
    add_bent_limb(f, frame_point(f, 0.19f, 1.44f + yb, 0.0f), hand, f.side * 0.1f + f.forward * -0.06f, 0.06f, 0.045f,
                  HOLLOW_SKIN);
    f.batch.material = SURFACE_METAL;
    // The box takes half lengths, so a centre at 0.42 with 0.36 each way spans 0.06 to 0.78 along
    // the blade. The guard below spans 0.035 to 0.065 and so covers the blade's lower end.
    add_rounded_box(f.batch, hand + d * (0.42f * s), d * (0.36f * s), f.side * 0.008f, e * (0.045f * s),
                    hurt_flash(f, HOLLOW_STEEL), f.light, 0.0f);
    add_rounded_box(f.batch, hand + d * (0.05f * s), d * (0.015f * s), f.side * 0.02f, e * (0.12f * s),
                    hurt_flash(f, rgb(0.376f, 0.275f, 0.173f)), f.light, 0.0f);
    f.batch.material = SURFACE_PLAIN;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.74f + yb, 0.07f), 0.13f, 0.15f, 0.12f, HOLLOW_SKIN);
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.63f + yb + 0.03f * W, 0.13f), 0.08f, 0.055f, 0.085f, SKIN_DARK);
    f.batch.material = SURFACE_METAL;
    // The helmet's base is 0.155 in radius; the band, reaching 0.164 and set 0.005 lower, stands
    // out around its rim.
    add_upright_lathe(f, frame_point(f, 0.0f, 1.76f + yb, 0.06f), HELMET, rgb(0.361f, 0.369f, 0.408f), 0.0f);
    if (near_parts)
        add_upright_lathe(f, frame_point(f, 0.0f, 1.755f + yb, 0.06f), HELMET_BAND, rgb(0.596f, 0.435f, 0.302f), 0.06f);
    add_rounded_box(f.batch, frame_point(f, 0.0f, 1.72f + yb, 0.2f), f.forward * 0.012f, up * (0.07f * s),
                    f.side * (0.018f * s), hurt_flash(f, HOLLOW_STEEL), f.light, 0.0f);
    f.batch.material = SURFACE_PLAIN;
    // Multiplied by s here because add_lathe gets no frame; only the 0.001 tip is left unscaled.
    // There is a single horn, on the negative side, leaning outward by about 39 degrees.
    const LathePoint horn[] = {{0.035f * s, 0.0f}, {0.01925f * s, 0.065f * s}, {0.001f, 0.13f * s}};
    add_lathe(f.batch, frame_point(f, -0.13f, 1.86f + yb, 0.05f), normalize_or_zero(f.side * -0.8f + up), horn,
              hurt_flash(f, rgb(0.808f, 0.776f, 0.667f)), f.light, 0.0f);
    f.batch.material = SURFACE_METAL;
    for (float sg : {-1.0f, 1.0f})
        add_spike(f, frame_point(f, 0.11f * sg, 1.68f + yb, 0.165f), 0.041f, 0.103f, 0.024f,
                  rgb(0.361f, 0.298f, 0.318f));
    // Sits 0.005 higher and 0.115 further forward than the head's centre, and adds yb like the
    // head, so the eyes stay in the face as the body crouches.
    add_glowing_eyes(f, frame_point(f, 0.0f, 1.745f + yb, 0.185f), 0.05f, 0.022f, Colour{1.0f, 0.196f, 0.157f, 1.0f});
    // Depends on the scale alone; crouching and bobbing do not change it.
    return HOLLOW_HEIGHT * s;
}
