// The Gnome Witch: a small stooped gnome in a purple dress and green apron
// under a wide pointed hat, a free hand swinging with her steps and a staff
// with a glowing green orb that she lifts to wind up and swings to strike.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float WITCH_SCALE_FACTOR = 0.78f;
constexpr float WITCH_HEIGHT = 1.7f;  // plus the body offset; not × scale

const Colour DRESS = rgb(0.227f, 0.180f, 0.306f), WITCH_SKIN = rgb(0.667f, 0.698f, 0.502f);
const Colour HAT = rgb(0.133f, 0.102f, 0.173f), HAIR = rgb(0.667f, 0.659f, 0.627f);

// The leading zero-radius point closes the underside with a flat disc, as it does for the brim.
constexpr LathePoint DRESS_PROFILE[] = {{0.0f, 0.0f}, {0.30f, 0.0f}, {0.27f, 0.22f}, {0.19f, 0.50f}, {0.13f, 0.66f}};
constexpr LathePoint BRIM[] = {{0.0f, 0.0f}, {0.30f, 0.0f}, {0.30f, 0.025f}, {0.14f, 0.05f}};
constexpr LathePoint CONE[] = {{0.15f, 0.0f}, {0.10f, 0.18f}, {0.06f, 0.34f}, {0.0f, 0.48f}};

// Staff hand poses as (side, up above y0, forward): at rest, wound up, struck.
const Vec3 STAFF_REST{0.24f, 0.60f, 0.20f}, STAFF_WOUND{0.26f, 1.18f, 0.06f}, STAFF_STRUCK{0.18f, 0.86f, 0.46f};

}  // namespace

// Distance is ignored, so every part is drawn at any range.
float draw_gnome_witch_model(ModelFrame& f, const CreaturePose& pose, float /*distance*/) {
    f.scale = WITCH_SCALE_FACTOR * pose.base_scale;
    const float sc = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike;
    // The clamped copies drive the staff hand's blends, keeping it between its three poses. The
    // body offsets and the glow use the raw values.
    const float w = std::clamp(W, 0.0f, 1.0f), q = std::clamp(p, 0.0f, 1.0f);
    const Vec3 down{0.0f, -0.06f, 0.0f};

    f.batch.material = SURFACE_CLOTH;
    // The legs come first because the bob they return feeds y0, the height offset of everything
    // above them.
    const float bob = add_walking_legs(f, phi, A, 0.36f, 0.08f, 0.15f, 0.05f, 0.045f, rgb(0.204f, 0.157f, 0.180f),
                                       rgb(0.173f, 0.118f, 0.102f));
    // Idle breathing moves the body by 0.015 either way, a full strike lowers it by 0.08 and a
    // full windup by 0.05. A new body part must add y0 to its height or it will drift away from
    // the rest.
    const float y0 = bob + 0.015f * std::sin(2.2f * pose.idle_phase) - 0.08f * p - 0.05f * W;

    add_upright_lathe(f, frame_point(f, 0.0f, 0.22f + y0, 0.0f), DRESS_PROFILE, DRESS, 0.0f);
    add_cloth_panel(f, frame_point(f, 0.0f, 0.80f + y0, 0.10f), frame_point(f, 0.0f, 0.55f + y0, 0.24f),
                    frame_point(f, 0.0f, 0.26f + y0, 0.27f), 0.09f, rgb(0.376f, 0.502f, 0.227f), 0.0f);
    f.batch.material = SURFACE_PLAIN;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.98f + y0, 0.03f), 0.15f, 0.15f, 0.14f, WITCH_SKIN);
    add_model_cone(f, frame_point(f, 0.0f, 0.95f + y0, 0.15f), frame_direction(f, 0.0f, -0.35f, 1.0f), 0.035f, 0.13f,
                   hurt_flash(f, WITCH_SKIN));
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.86f + y0, 0.12f), 0.06f, 0.04f, 0.07f, rgb(0.471f, 0.431f, 0.392f));
    for (float sg : {-1.0f, 1.0f}) {
        f.batch.material = SURFACE_CLOTH;
        add_cloth_panel(f, frame_point(f, 0.13f * sg, 1.02f + y0, -0.02f), frame_point(f, 0.17f * sg, 0.80f + y0, -0.07f),
                        frame_point(f, 0.15f * sg, 0.56f + y0, -0.05f), 0.035f, HAIR, 0.0f);
        f.batch.material = SURFACE_PLAIN;
        add_model_cone(f, frame_point(f, 0.14f * sg, 1.00f + y0, 0.0f), frame_direction(f, sg, 0.2f, 0.0f), 0.03f,
                       0.12f, hurt_flash(f, WITCH_SKIN));
    }
    f.batch.material = SURFACE_CLOTH;
    add_upright_lathe(f, frame_point(f, 0.0f, 1.08f + y0, 0.0f), BRIM, HAT, 0.0f);
    add_upright_lathe(f, frame_point(f, 0.0f, 1.12f + y0, -0.01f), CONE, HAT, 0.0f);
    // add_lathe gets no frame, so this profile is multiplied by sc here, unlike the constant ones
    // above.
    const LathePoint tip[] = {{0.03f * sc, 0.0f}, {0.0165f * sc, 0.08f * sc}, {0.001f, 0.16f * sc}};
    // The bent tip starts at 1.58, slightly below the cone's point at 1.12 + 0.48 = 1.60, so the
    // two overlap at the bend. It leans back about 42 degrees.
    add_lathe(f.batch, frame_point(f, 0.0f, 1.58f + y0, -0.03f), frame_direction(f, 0.0f, 1.0f, -0.9f), tip,
              hurt_flash(f, HAT), f.light, 0.0f);

    auto at = [&](Vec3 local) { return frame_point(f, local.x, local.y + y0, local.z); };
    // The strike blends from wherever the windup has left the hand, so moving from one to the
    // other causes no jump. With w = 1 and q = 0.5 the hand is halfway between wound and struck:
    // (0.22, 1.02 + y0, 0.26).
    const Vec3 M = lerp(at(STAFF_REST), at(STAFF_WOUND), w);
    const Vec3 H = lerp(M, at(STAFF_STRUCK), q);
    const Vec3 F = frame_point(f, -0.22f, 0.62f + y0 + 0.12f * W, 0.22f + 0.05f * A * std::sin(phi));
    f.batch.material = SURFACE_PLAIN;
    add_bent_limb(f, frame_point(f, 0.15f, 0.76f + y0, 0.0f), H, down, 0.04f, 0.03f, DRESS);
    add_bent_limb(f, frame_point(f, -0.15f, 0.76f + y0, 0.0f), F, down, 0.04f, 0.03f, DRESS);
    add_model_sphere(f, F, 0.04f * sc, hurt_flash(f, WITCH_SKIN));
    f.batch.material = SURFACE_BARK;
    // H is already a world point, so offsets from it need sc. The staff stays vertical in every
    // pose and only its position changes.
    add_tapered_capsule(f, H - Vec3{0.0f, 0.52f * sc, 0.0f}, H + Vec3{0.0f, 0.42f * sc, 0.0f}, 0.022f, 0.018f,
                        rgb(0.329f, 0.235f, 0.157f));
    f.batch.material = SURFACE_PLAIN;
    // The orb's centre is 0.50 above the hand and its radius 0.07, which puts its lowest point at
    // 0.43, just past the shaft's end at 0.42.
    const Vec3 orb = H + Vec3{0.0f, 0.50f * sc, 0.0f};
    add_model_sphere(f, orb, 0.07f * sc, hurt_flash(f, rgb(0.471f, 1.0f, 0.431f)));
    // The sum is capped at 1, so overlapping windup and strike cannot overdrive the glow. g runs
    // from 0.4 at rest to 1.0, taking the radius from 0.284 to 0.38 and the alpha from 0.37 to
    // 0.55.
    const float g = 0.4f + 0.6f * std::min(p + W, 1.0f);
    add_model_glow(f, orb, 0.22f + 0.16f * g, Colour{0.431f, 1.0f, 0.353f, 0.25f + 0.30f * g});
    add_glowing_eyes(f, frame_point(f, 0.0f, 1.01f + y0, 0.15f), 0.05f, 0.016f, Colour{0.588f, 1.0f, 0.431f, 1.0f});
    // The height changes from frame to frame, since y0 carries the bob, the breathing and the
    // attack pose.
    return WITCH_HEIGHT + y0;
}
