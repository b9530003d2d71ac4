// The Brute: a hulking green-grey ogre with a belly plate, tusks, one spiked
// pauldron, chains across its chest and a studded club; it smashes overhead or
// charges along a red strip, and sees stars when a wall stops its charge.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float BRUTE_HEIGHT = 1.85f;  // model units, × scale
constexpr float BRUTE_CHARGE_STRIP_LENGTH = 7.0f;      // world units
constexpr float BRUTE_CHARGE_STRIP_HALF_WIDTH = 0.5f;  // world units
constexpr float BRUTE_CHARGE_STRIP_START = 0.05f;      // wind-up above which the strip shows
// At full wind-up a charge raises the club hand from 0.70 to 0.70 + 0.3 × 1.45 = 1.135 above y0,
// where the overhead blow reaches 2.15.
constexpr float CHARGE_WINDUP_SHARE = 0.3f;      // how far the charge pose lifts the club

const Colour BRUTE_SKIN = rgb(0.482f, 0.494f, 0.380f);
const Colour CLUB_STUD = rgb(0.667f, 0.667f, 0.706f);

// The club's profile in world units.
constexpr LathePoint CLUB[] = {{0.05f, 0.0f}, {0.06f, 0.45f}, {0.13f, 0.85f}, {0.14f, 1.10f}, {0.0f, 1.16f}};

// Club hand and direction poses as (side, up above y0, forward).
const Vec3 HAND_REST{0.62f, 0.70f, 0.28f}, HAND_WOUND{0.46f, 2.15f, -0.07f};
const Vec3 DIR_REST{0.0f, 0.6f, 0.8f}, DIR_WOUND{0.0f, 1.0f, -0.25f};

}  // namespace

float draw_brute_model(ModelFrame& f, const CreaturePose& pose, const Creature& creature, float distance) {
    // Must come before the first part: frame_point multiplies by f.scale, which draw_creature
    // leaves at 1. An elite gets 1.25.
    f.scale = pose.base_scale;
    const float s = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike, r = pose.recoil;
    const float I = pose.idle_phase;
    const float cW = std::clamp(W, 0.0f, 1.0f), cP = std::clamp(p, 0.0f, 1.0f);
    const bool near_parts = distance < SMALL_PARTS_DISTANCE, mid_parts = distance < MEDIUM_PARTS_DISTANCE;
    const bool charge = creature.variant != 0;
    // These follow the fall, unlike f.forward and world up, so the hanging links turn with a
    // toppling body.
    const Vec3 fwd = tilted_forward(f), upt = tilted_up(f);

    // The legs go first because the bob they return sets y0, the base height of the body parts.
    const float bob = add_walking_legs(f, phi, A, 0.62f, 0.24f, 0.26f, 0.16f, 0.13f, rgb(0.345f, 0.408f, 0.306f),
                                       rgb(0.235f, 0.188f, 0.157f));
    // Wind-up, strike and recoil only lower the base: at the same bob, W = 1 sinks the body by
    // 0.17 and a full strike by 0.24. The legs are given no y0.
    const float y0 = 1.85f * bob - 0.17f * W - 0.24f * p - 0.07f * r;

    f.batch.material = SURFACE_BARK;
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 0.95f, 0.06f), 0.40f, 0.42f, 0.46f, BRUTE_SKIN);
    f.batch.material = SURFACE_METAL;
    add_spike(f, frame_point(f, 0.0f, y0 + 0.99f, 0.35f), 0.34f, 0.28f, 0.12f, rgb(0.373f, 0.322f, 0.310f));
    if (near_parts) {
        for (float sg : {-1.0f, 1.0f}) {
            add_flat_strip(f, frame_point(f, 0.123f * sg, y0 + 1.58f, 0.27f),
                           frame_point(f, 0.145f * sg, y0 + 1.68f, 0.265f), 0.018f, rgb(0.357f, 0.216f, 0.227f),
                           0.0f);
            f.batch.material = SURFACE_METAL;
            for (int j = 0; j < 3; ++j)
                add_spike(f, frame_point(f, 0.24f * sg, y0 + 1.15f - 0.072f * j, 0.419f - 0.0216f * j), 0.027f,
                          0.024f, 0.011f, rgb(0.627f, 0.459f, 0.294f));
        }
    }
    f.batch.material = SURFACE_METAL;
    for (float sg : {-1.0f, 1.0f}) {
        const Colour chain = rgb(0.459f, 0.337f, 0.243f);
        const Vec3 c0 = frame_point(f, 0.42f * sg, y0 + 1.50f, 0.06f);
        const Vec3 c1 = frame_point(f, 0.26f * sg, y0 + 1.32f, 0.33f);
        const Vec3 c2 = frame_point(f, 0.10f * sg, y0 + 0.80f, 0.46f);
        add_cylinder(f.batch, c0, c1, 0.044f, 0.0365f, chain, f.light, 0.0f);
        add_cylinder(f.batch, c1, c2, 0.0365f, 0.029f, chain, f.light, 0.0f);
        if (mid_parts) {
            for (int j = 0; j < 4; ++j) {
                // The sway is 0.015 either way at 7 radians a second, and each link runs one
                // radian ahead of the one above, so the tail ripples instead of swinging stiffly.
                const Vec3 at = frame_point(f, sg * (0.22f + 0.015f * std::sin(7.0f * I + float(j))),
                                            y0 + 0.81f - 0.072f * j, 0.43f);
                add_ellipsoid(f.batch, at, f.side * 0.024f, upt * 0.034f, fwd * 0.019f, rgb(0.506f, 0.388f, 0.306f),
                              f.light, 0.0f);
            }
        }
    }
    f.batch.material = SURFACE_CLOTH;
    // Boxes keep the standing axes; only their anchor follows a fall.
    add_rounded_box(f.batch, frame_point(f, 0.0f, y0 + 0.50f, 0.30f), f.side * (0.20f * s),
                    Vec3{0.0f, 0.17f * s, 0.0f}, f.forward * 0.01f, hurt_flash(f, rgb(0.329f, 0.220f, 0.141f)), f.light,
                    0.0f);
    f.batch.material = SURFACE_PLAIN;
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.36f, 0.0f), 0.34f, 0.28f, 0.56f, rgb(0.471f, 0.549f, 0.400f));
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.60f, 0.14f), 0.17f, 0.17f, 0.17f, BRUTE_SKIN);
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.50f, 0.22f), 0.13f, 0.085f, 0.15f, rgb(0.392f, 0.463f, 0.337f));
    for (float sg : {-1.0f, 1.0f}) {
        add_model_cone(f, frame_point(f, 0.09f * sg, y0 + 1.52f, 0.30f), frame_direction(f, 0.0f, 1.0f, 0.2f), 0.03f,
                       0.12f, hurt_flash(f, rgb(0.910f, 0.878f, 0.769f)));
        add_part_ellipsoid(f, frame_point(f, 0.18f * sg, y0 + 1.64f, 0.10f), 0.03f, 0.06f, 0.05f,
                           rgb(0.408f, 0.478f, 0.353f));
    }
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.66f, 0.26f), 0.07f, 0.03f, 0.15f, rgb(0.361f, 0.424f, 0.314f));
    add_glowing_eyes(f, frame_point(f, 0.0f, y0 + 1.62f, 0.30f), 0.065f, 0.02f, Colour{1.0f, 0.588f, 0.157f, 1.0f});
    f.batch.material = SURFACE_METAL;
    add_part_ellipsoid(f, frame_point(f, -0.46f, y0 + 1.52f, 0.0f), 0.20f, 0.15f, 0.20f, rgb(0.329f, 0.314f, 0.337f));
    f.batch.material = SURFACE_PLAIN;
    add_model_cone(f, frame_point(f, -0.48f, y0 + 1.64f, 0.0f), frame_direction(f, -0.4f, 1.0f, 0.0f), 0.05f, 0.20f,
                   hurt_flash(f, rgb(0.588f, 0.588f, 0.627f)));
    // The empty hand moves too: wind-up lifts it by 0.36, and a full strike takes it 0.26 forward
    // and 0.16 inward, from side -0.62 to -0.46.
    add_bent_limb(f, frame_point(f, -0.46f, y0 + 1.42f, 0.0f),
                  frame_point(f, -0.62f + 0.16f * p, y0 + 0.62f + 0.36f * W, 0.18f + 0.26f * p),
                  f.forward * -0.1f, 0.15f, 0.12f, BRUTE_SKIN);

    // The club hand and direction, from rest to wind-up to strike.
    const float wound = charge ? std::clamp(CHARGE_WINDUP_SHARE * W, 0.0f, 1.0f) : cW;
    // In a charge the target itself moves with p: at p = 1 the hand ends at (-0.24, 0.81, 0.87),
    // swept across to the other side, with the club pointing along (-0.5, -0.04, 1). The overhead
    // target stays fixed.
    const Vec3 hand_strike = charge ? Vec3{0.18f - 0.42f * p, 0.59f + 0.22f * p, 0.87f} : Vec3{0.18f, 0.59f, 0.87f};
    const Vec3 dir_strike = charge ? Vec3{-0.5f * p, -0.15f + 0.11f * p, 1.0f} : Vec3{0.0f, -0.15f, 1.0f};
    auto hand_at = [&](Vec3 local) { return frame_point(f, local.x, y0 + local.y, local.z); };
    // The strike blend is outermost, so it overrides the wind-up: at cP = 1 the hand is on its
    // target whatever W is. An overhead blow at W = 1, p = 0.5 holds the hand halfway, at height
    // (2.15 + 0.59) / 2 = 1.37 above y0.
    const Vec3 H = lerp(lerp(hand_at(HAND_REST), hand_at(HAND_WOUND), wound), hand_at(hand_strike), cP);
    const Vec3 dl = lerp(lerp(DIR_REST, DIR_WOUND, wound), dir_strike, cP);
    const Vec3 D = frame_direction(f, dl.x, dl.y, dl.z);

    add_bent_limb(f, frame_point(f, 0.46f, y0 + 1.42f, 0.0f), H, f.side * 0.12f + f.forward * -0.08f, 0.15f, 0.12f,
                  BRUTE_SKIN);
    f.batch.material = SURFACE_PLANKS;
    // The lathe starts 0.12 behind the hand, so the grip passes through the fist; a point at
    // distance d from H is at d + 0.12 in CLUB.
    add_lathe(f.batch, H - D * 0.12f, D, CLUB, hurt_flash(f, rgb(0.439f, 0.298f, 0.180f)), f.light, 0.0f);
    f.batch.material = SURFACE_METAL;
    if (near_parts) {
        const Colour band = rgb(0.306f, 0.286f, 0.318f);
        add_cylinder(f.batch, H + D * 0.51f, H + D * 0.56f, 0.104f * s, 0.112f * s, band, f.light, 0.0f);
        add_cylinder(f.batch, H + D * 0.87f, H + D * 0.92f, 0.144f * s, 0.152f * s, band, f.light, 0.0f);
    }
    // u and e span the plane across the club. A D parallel to f.side would make the cross product
    // zero and the studs lose their direction; the poses above keep D well away from it.
    const Vec3 u = normalize_or_zero(cross(f.side, D));
    const Vec3 e = normalize_or_zero(cross(D, u));
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * HALF_TURN / 3.0f;
        const Vec3 ek = normalize_or_zero(u * std::cos(a) + e * std::sin(a));
        // Even studs form a ring 0.78 from the hand and odd ones a ring at 0.96. The offset of
        // 0.12 roots them just inside the wood, whose radius there is about 0.132 and 0.139.
        add_model_cone(f, H + D * (k % 2 == 0 ? 0.78f : 0.96f) + ek * 0.12f, ek, 0.03f, 0.11f,
                       hurt_flash(f, CLUB_STUD));
    }
    // The strip runs from the ground point along the aim, not the facing, and brightens with the
    // wind-up: alpha 0.08 at W = 0.5, 0.16 at full.
    if (creature.variant == 1 && W > BRUTE_CHARGE_STRIP_START)
        add_ground_strip(f.glow, f.origin, creature.aim, BRUTE_CHARGE_STRIP_LENGTH, BRUTE_CHARGE_STRIP_HALF_WIDTH,
                         Colour{1.0f, 0.235f, 0.157f, 0.16f * W});
    if (creature.state == CREATURE_STUNNED) {
        for (int k = 0; k < 3; ++k) {
            // Steps of 2.1 radians space the three stars about a third of a turn apart, and 6
            // radians a second takes them round in about one second. Their height leaves y0 out,
            // so they do not bob.
            const float a = 6.0f * I + 2.1f * float(k);
            add_model_glow(f, frame_point(f, 0.3f * std::sin(a), 1.95f, 0.14f + 0.3f * std::cos(a)), 0.05f,
                           Colour{1.0f, 0.902f, 0.471f, 1.0f});
        }
    }
    // Bob and crouch are left out, so the height stays steady through an attack; draw_creature
    // applies the fall.
    return BRUTE_HEIGHT * s;
}
