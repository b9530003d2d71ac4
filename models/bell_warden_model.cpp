// The Bell Warden: a towering knight in blue-grey plate with a horned helm,
// a red cape, a bronze bell on its back and a great two-handed hammer it
// raises overhead or carries into a charge; a red aura once enraged.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float WARDEN_HEIGHT = 2.85f;  // world units; the Warden never grows
constexpr float WARDEN_CHARGE_STRIP_LENGTH = 9.0f;      // world units
constexpr float WARDEN_CHARGE_STRIP_HALF_WIDTH = 0.9f;  // world units
constexpr float WARDEN_CHARGE_STRIP_START = 0.05f;      // wind-up above which the strip shows
constexpr float WARDEN_AURA_HEIGHT = 1.5f;              // world units above the origin
constexpr float WARDEN_AURA_HALF_SIZE = 2.3f;           // world units
constexpr float AURA_PULSE = 6.0f;               // radians per second of program time

const Colour WARDEN_PLATE = rgb(0.306f, 0.329f, 0.424f), WARDEN_DARK = rgb(0.212f, 0.227f, 0.298f);
const Colour WARDEN_GOLD = rgb(0.808f, 0.627f, 0.259f);

constexpr LathePoint SKIRT_BAND[] = {{0.39f, 0.0f}, {0.43f, 0.04f}, {0.40f, 0.10f}};
constexpr LathePoint WARDEN_BELT[] = {{0.40f, 0.0f}, {0.42f, 0.04f}, {0.40f, 0.08f}};
constexpr LathePoint WARDEN_HELM[] = {{0.20f, 0.0f}, {0.22f, 0.12f}, {0.20f, 0.30f}, {0.11f, 0.40f}, {0.0f, 0.43f}};
constexpr LathePoint BELL[] = {{0.36f, 0.0f}, {0.31f, 0.08f}, {0.24f, 0.30f},
                               {0.20f, 0.52f}, {0.10f, 0.64f}, {0.0f, 0.66f}};
// Lip and band are lathed from the same base point as BELL and stand just outside its wall, or
// they would vanish inside it: at height 0.286 the bell's radius is about 0.245 and the band's
// 0.253. A change to BELL's profile has to be followed here.
constexpr LathePoint BELL_LIP[] = {{0.361f, 0.0f}, {0.369f, 0.014f}, {0.342f, 0.051f}};
constexpr LathePoint BELL_BAND[] = {{0.255f, 0.268f}, {0.253f, 0.286f}, {0.239f, 0.321f}};
constexpr LathePoint HAMMER_HEAD[] = {{0.0f, 0.0f},  {0.20f, 0.0f},  {0.22f, 0.10f}, {0.15f, 0.32f},
                                      {0.22f, 0.54f}, {0.20f, 0.64f}, {0.0f, 0.64f}};

float mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// The pose is first reduced to a few numbers: y0 shifts the body above the legs, w0 and w1 pick
// the hammer raise or the charge, and both hands follow from them. The legs must be added before
// y0 can be worked out, since their return value is part of it. The returned height is fixed and
// takes no account of y0 or the horn tips.
float draw_bell_warden_model(ModelFrame& f, const CreaturePose& pose, const Creature& creature, float distance) {
    f.scale = 1.0f;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike, r = pose.recoil;
    const float cP = std::clamp(p, 0.0f, 1.0f);
    const bool near_parts = distance < SMALL_PARTS_DISTANCE;
    const uint8_t v = creature.variant;
    // The raise fades as the strike runs: with W = 1 it is 0.75 at p = 0.25 and 0 at p = 1.
    // Variant 1 spends the wind-up on the charge instead, and a variant above 2 gets neither.
    const float w0 = v == 0 || v == 2 ? (1.0f - p) * W : 0.0f;  // hammer raise
    const float w1 = v == 1 ? W : 0.0f;                         // charge

    f.batch.material = SURFACE_METAL;
    const float bob = add_walking_legs(f, phi, A, 1.12f, 0.28f, 0.42f, 0.17f, 0.14f, WARDEN_PLATE, WARDEN_DARK);
    // The legs do not take y0, so lowering it sinks the body over feet that keep their place. With
    // bob and recoil at 0, a full raise (w0 = 1, p = 0) gives -0.1 and a full strike in variant 0
    // or 2 (w0 = 0, p = 1) gives -0.29.
    const float y0 = 1.8f * bob - 0.1f * w0 - 0.17f * w1 - 0.29f * p - 0.08f * r;

    f.batch.material = SURFACE_METAL;
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.20f, 0.0f), 0.30f, 0.22f, 0.40f, WARDEN_DARK);
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.72f, 0.04f), 0.36f, 0.44f, 0.48f, WARDEN_PLATE);
    add_spike(f, frame_point(f, 0.0f, y0 + 1.76f, 0.35f), 0.46f, 0.41f, 0.16f, rgb(0.404f, 0.400f, 0.471f));
    add_spike(f, frame_point(f, 0.0f, y0 + 1.78f, 0.516f), 0.065f, 0.12f, 0.031f, rgb(0.690f, 0.494f, 0.231f));
    if (near_parts) {
        for (float sg : {-1.0f, 1.0f}) {
            const Vec3 a = frame_point(f, 0.26f * sg, y0 + 1.97f, 0.425f);
            const Vec3 b = frame_point(f, 0.31f * sg, y0 + 1.77f, 0.405f);
            const Vec3 c = frame_point(f, 0.19f * sg, y0 + 1.58f, 0.418f);
            add_flat_strip(f, a, b, 0.016f, rgb(0.710f, 0.522f, 0.267f), 0.08f);
            add_flat_strip(f, b, c, 0.016f, rgb(0.710f, 0.522f, 0.267f), 0.08f);
        }
        add_zigzag_crest(f, 0.551f, y0 + 1.79f, 0.041f, rgb(0.961f, 0.706f, 0.325f), 0.18f);
    }
    f.batch.material = SURFACE_METAL;
    // The bands are 0.10 high and set 0.10 apart, so they stack without a gap; the plate colour is
    // scaled by 0.72, 0.805 and 0.89 from the bottom up.
    for (int k = 0; k < 3; ++k)
        add_upright_lathe(f, frame_point(f, 0.0f, y0 + 1.22f + 0.10f * k, 0.045f), SKIRT_BAND,
                          scale_colour(WARDEN_PLATE, 0.72f + 0.085f * k), 0.0f);
    for (float sg : {-1.0f, 1.0f}) {
        add_rounded_box(f.batch, frame_point(f, 0.29f * sg, y0 + 1.17f, 0.30f), f.side * 0.13f,
                        Vec3{0.0f, 0.19f, 0.0f}, f.forward * 0.049f, WARDEN_DARK, f.light, 0.0f);
        for (int j = 0; j < 3; ++j)
            add_part_ellipsoid(f, frame_point(f, 0.29f * sg, y0 + 1.17f + 0.05f * j, 0.349f), 0.022f, 0.022f, 0.022f,
                               rgb(0.612f, 0.467f, 0.278f));
    }
    add_upright_lathe(f, frame_point(f, 0.0f, y0 + 1.42f, 0.04f), WARDEN_BELT, WARDEN_GOLD, 0.0f);

    // Hands and hammer grip (the right hand) from the shared hand poses.
    auto hand = [&](float sg) { return blend_model_point(f, sg, phi, A, w1, y0, w0, p); };
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 h = hand(sg);
        add_part_ellipsoid(f, frame_point(f, 0.46f * sg, y0 + 2.08f, 0.0f), 0.25f, 0.20f, 0.27f, WARDEN_PLATE);
        add_part_ellipsoid(f, frame_point(f, 0.48f * sg, y0 + 2.04f, 0.0f), 0.27f, 0.05f, 0.29f, WARDEN_GOLD);
        add_model_cone(f, frame_point(f, 0.56f * sg, y0 + 2.15f, 0.01f), frame_direction(f, sg, 1.0f, 0.0f), 0.095f,
                       0.36f, hurt_flash(f, WARDEN_DARK));
        add_bent_limb(f, frame_point(f, 0.47f * sg, y0 + 1.98f, 0.0f), h, f.side * (0.1f * sg) + f.forward * -0.1f,
                      0.16f, 0.13f, WARDEN_PLATE);
        add_part_ellipsoid(f, h, 0.15f, 0.15f, 0.15f, WARDEN_DARK);
    }
    add_tapered_capsule(f, frame_point(f, 0.0f, y0 + 2.10f, 0.02f), frame_point(f, 0.0f, y0 + 2.32f, 0.05f), 0.115f,
                        0.105f, WARDEN_DARK);
    add_upright_lathe(f, frame_point(f, 0.0f, y0 + 2.28f, 0.05f), WARDEN_HELM, WARDEN_PLATE, 0.0f);
    f.batch.material = SURFACE_PLAIN;
    add_rounded_box(f.batch, frame_point(f, 0.0f, y0 + 2.50f, 0.26f), f.side * 0.14f, Vec3{0.0f, 0.022f, 0.0f},
                    f.forward * 0.012f, rgb(0.031f, 0.024f, 0.047f), f.light, 0.0f);
    add_glowing_eyes(f, frame_point(f, 0.0f, y0 + 2.50f, 0.275f), 0.07f, 0.03f, Colour{1.0f, 0.471f, 0.157f, 1.0f});
    const Colour horn = hurt_flash(f, rgb(0.886f, 0.847f, 0.729f));
    // Each horn is three cylinders that share end points and end radii (0.07, 0.0507, 0.0313,
    // 0.012), so it tapers without steps. It runs outward to 0.50, then curls back in to 0.42.
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 h0 = frame_point(f, 0.20f * sg, y0 + 2.50f, 0.05f), h1 = frame_point(f, 0.42f * sg, y0 + 2.62f, 0.02f);
        const Vec3 h2 = frame_point(f, 0.50f * sg, y0 + 2.86f, 0.10f), h3 = frame_point(f, 0.42f * sg, y0 + 3.05f, 0.22f);
        add_cylinder(f.batch, h0, h1, 0.07f, 0.0507f, horn, f.light, 0.0f);
        add_cylinder(f.batch, h1, h2, 0.0507f, 0.0313f, horn, f.light, 0.0f);
        add_cylinder(f.batch, h2, h3, 0.0313f, 0.012f, horn, f.light, 0.0f);
    }
    f.batch.material = SURFACE_METAL;
    // The sway is 0 when the walk amount is 0. Lip, band and the ball inside all hang from this
    // one point, so they swing with the bell.
    const float bell_x = 0.12f * A * std::sin(phi);
    const Vec3 bell = frame_point(f, bell_x, y0 + 1.25f, -0.52f);
    add_upright_lathe(f, bell, BELL, rgb(0.839f, 0.643f, 0.243f), 0.12f);
    if (near_parts) {
        add_upright_lathe(f, bell, BELL_LIP, rgb(0.553f, 0.380f, 0.173f), 0.02f);
        add_upright_lathe(f, bell, BELL_BAND, rgb(0.412f, 0.435f, 0.302f), 0.01f);
    }
    add_part_ellipsoid(f, bell + Vec3{0.0f, 0.05f, 0.0f}, 0.07f, 0.07f, 0.07f, rgb(0.471f, 0.353f, 0.157f));
    // Five panels fan out towards the hem: the outermost goes from 0.32 at the shoulder to about
    // 0.44. The top edge is fixed, the middle sways by 0.12 and the hem by 0.204, and a strike
    // throws the lower edges backward. The hem rises 0.10 per panel from the centre, from 0.45 to
    // 0.65.
    for (int i = -2; i <= 2; ++i) {
        const float fi = float(i), sway = A * std::sin(phi);
        add_cloth_panel(f, frame_point(f, 0.16f * fi, y0 + 1.98f, -0.35f),
                        frame_point(f, 0.1792f * fi + 0.12f * sway, y0 + 1.13f, -0.47f - 0.20f * p),
                        frame_point(f, 0.2208f * fi + 0.204f * sway, y0 + 0.45f + 0.10f * std::fabs(fi), -0.59f - 0.29f * p),
                        0.113f, rgb(0.376f, 0.094f, 0.118f), 0.0f);
    }

    // Same call as for the right arm above, so the shaft passes through the fist in every pose.
    const Vec3 G = hand(1.0f);
    const float c = std::clamp(w0, 0.0f, 1.0f);
    // Up and forward parts of the shaft's direction, blended from rest (0.74, 0.65) to raised
    // (1.0, -0.15), tipped slightly back, and from there to struck (-0.1215, 0.9926), nearly
    // level. The strike blend is outermost, so at cP = 1 the raise no longer counts. mix does not
    // clamp, hence c and cP.
    const float du = mix(mix(0.74f, 1.0f, c), -0.1215f, cP), dz = mix(mix(0.65f, -0.15f, c), 0.9926f, cP);
    const Vec3 D = frame_direction(f, 0.0f, du, dz);
    f.batch.material = SURFACE_PLANKS;
    add_cylinder(f.batch, G - D * 0.5f, G + D * 1.25f, 0.05f, 0.05f, hurt_flash(f, rgb(0.329f, 0.235f, 0.165f)), f.light,
                 0.0f);
    f.batch.material = SURFACE_METAL;
    // The profile is 0.64 long and starts at its end, so stepping back 0.32 centres the head on
    // the shaft. Its axis lies at 1.3 D, just past the shaft's end at 1.25 D, which leaves that
    // end buried in the head.
    add_lathe(f.batch, G + D * 1.3f - f.side * 0.32f, f.side, HAMMER_HEAD, hurt_flash(f, rgb(0.471f, 0.486f, 0.557f)),
              f.light, 0.0f);
    // The strip follows creature.aim, not the model's facing, and its opacity grows with the
    // wind-up to 0.18 at W = 1.
    if (v == 1 && W > WARDEN_CHARGE_STRIP_START)
        add_ground_strip(f.glow, f.origin, creature.aim, WARDEN_CHARGE_STRIP_LENGTH, WARDEN_CHARGE_STRIP_HALF_WIDTH,
                         Colour{1.0f, 0.235f, 0.157f, 0.18f * W});
    // The opacity swings between 0.08 and 0.20, about once a second (a full turn at 6 radians per
    // second).
    if (creature.enraged != 0)
        add_model_glow(f, f.origin + Vec3{0.0f, WARDEN_AURA_HEIGHT, 0.0f}, WARDEN_AURA_HALF_SIZE,
                       Colour{1.0f, 0.314f, 0.118f, 0.14f + 0.06f * std::sin(AURA_PULSE * pose.time)});
    return WARDEN_HEIGHT;
}
