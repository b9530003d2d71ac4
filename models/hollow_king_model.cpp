// The Hollow King: a floating skeletal monarch in a glowing blue robe and red
// mantle, horned and crowned, with flaring sleeves and bony hands that glow
// while it casts, circled by four candles, six once it has lost half its health.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"
#include "models/creature_shapes.h"

namespace {

constexpr float HEIGHT_ABOVE_HOVER = 2.15f;  // world units
constexpr float CAST_GLOW_START = 0.05f;     // casting amount above which the hands glow

const Colour KING_MANTLE = rgb(0.439f, 0.078f, 0.157f), KING_GOLD = rgb(0.902f, 0.678f, 0.365f);
const Colour DIADEM = rgb(0.678f, 0.475f, 0.255f), HORN = rgb(0.208f, 0.165f, 0.255f);
const Colour CAST_RED{1.0f, 0.235f, 0.353f, 1.0f};

constexpr LathePoint KING_ROBE[] = {{0.66f, 0.0f}, {0.56f, 0.30f}, {0.34f, 0.95f}, {0.27f, 1.32f}, {0.20f, 1.50f}};
constexpr LathePoint MANTLE_PROFILE[] = {{0.52f, 0.0f}, {0.47f, 0.22f}, {0.30f, 0.50f}, {0.20f, 0.56f}};
// Slightly wider than the mantle's 0.52 lower edge, and placed 0.01 below it, so the band shows
// around the cloth.
constexpr LathePoint MANTLE_BAND[] = {{0.525f, 0.0f}, {0.54f, 0.035f}, {0.52f, 0.07f}};
constexpr LathePoint COLLAR[] = {{0.22f, 0.0f}, {0.26f, 0.08f}, {0.28f, 0.14f}};
constexpr LathePoint DIADEM_BAND[] = {{0.135f, 0.0f}, {0.15f, 0.03f}, {0.145f, 0.09f}};
// Shares its base point with DIADEM_BAND but is wider at each height, so it stands out from the
// band instead of being hidden in it.
constexpr LathePoint DIADEM_RIM[] = {{0.139f, 0.0f}, {0.156f, 0.012f}, {0.152f, 0.031f}};
constexpr LathePoint CANDLE[] = {{0.04f, 0.0f}, {0.035f, 0.10f}, {0.02f, 0.12f}};

}  // namespace

// The test is strict: 50 of 100 health still gives four candles, 49 gives six. The result is never
// zero, so the drawing code can divide by it.
int hollow_king_candles(float health, float max_health) { return health < 0.5f * max_health ? 6 : 4; }

float draw_hollow_king_model(ModelFrame& f, const CreaturePose& pose, const Creature& creature, float distance) {
    // The king ignores pose.base_scale. With a scale of 1, the sizes below are passed on without a
    // scale factor.
    f.scale = 1.0f;
    const float I = pose.idle_phase, W = pose.windup, p = pose.strike, r = pose.recoil;
    const float w = std::clamp(W, 0.0f, 1.0f), cP = std::clamp(p, 0.0f, 1.0f);
    // One casting amount for windup and strike together, capped at 1 so the hand glow does not
    // overshoot while they overlap.
    const float c = std::min(W + p, 1.0f);
    const bool near_parts = distance < SMALL_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // The hover height, added to the height of every part. At rest it swings between 0.17 and
    // 0.49; a full windup lifts it by 0.28 and a full strike lowers it by 0.19.
    const float y0 = 0.33f + 0.16f * std::sin(2.0f * I) + 0.28f * W - 0.19f * p - 0.08f * r;

    f.batch.material = SURFACE_GLOWING_VEINS;
    add_upright_lathe(f, frame_point(f, 0.0f, y0, -0.04f * std::sin(1.3f * I)), KING_ROBE, rgb(0.137f, 0.137f, 0.404f),
                      0.15f);
    // Seven panels fan out from the middle. For i = 3 the side offset grows from about 0.29 at the
    // top to 0.47 and then 0.64 at the hem, before the ripple is added.
    for (int i = -3; i <= 3; ++i) {
        // Each panel's phase is 0.76 ahead of its neighbour's, so the ripple travels across the
        // robe instead of moving all panels at once.
        const float fi = float(i), si = 0.095f * std::sin(3.6f * I + 0.76f * fi);
        // Odd panels end higher, which gives a jagged hem. The test must be against zero: in C++
        // -3 % 2 is -1, so comparing with 1 would miss the odd panels on the negative side.
        const float hi = (i % 2 != 0) ? 0.20f : 0.02f;
        add_cloth_panel(f, frame_point(f, 0.0952f * fi, y0 + 1.31f, 0.11f),
                        frame_point(f, 0.1582f * fi + si, y0 + 0.67f, 0.38f + 0.08f * c),
                        frame_point(f, 0.2128f * fi + si, y0 + hi, 0.52f + 0.19f * p + si), 0.085f,
                        rgb(0.157f, 0.165f, 0.384f), 0.08f);
    }
    f.batch.material = SURFACE_CLOTH;
    add_upright_lathe(f, frame_point(f, 0.0f, y0 + 0.98f, 0.0f), MANTLE_PROFILE, KING_MANTLE, 0.0f);
    f.batch.material = SURFACE_METAL;
    add_upright_lathe(f, frame_point(f, 0.0f, y0 + 0.97f, 0.0f), MANTLE_BAND, rgb(0.863f, 0.690f, 0.275f), 0.0f);
    add_upright_lathe(f, frame_point(f, 0.0f, y0 + 1.44f, -0.12f), COLLAR, rgb(0.227f, 0.176f, 0.267f), 0.0f);
    f.batch.material = SURFACE_PLAIN;
    add_tapered_capsule(f, frame_point(f, 0.0f, y0 + 1.45f, 0.015f), frame_point(f, 0.0f, y0 + 1.72f, 0.088f), 0.065f,
                        0.038f, rgb(0.557f, 0.471f, 0.427f));
    for (int k = 0; k < 3; ++k)
        add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 1.53f + 0.063f * k, 0.062f + 0.014f * k), 0.052f, 0.025f,
                           0.048f, rgb(0.667f, 0.576f, 0.490f));
    add_skull(f, 0.115f, y0 + 1.79f, 0.055f * c, Colour{1.0f, 0.157f, 0.216f, 1.0f});
    f.batch.material = SURFACE_BARK;
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 h0 = frame_point(f, 0.105f * sg, y0 + 1.93f, 0.09f), h1 = frame_point(f, 0.23f * sg, y0 + 2.15f, 0.07f);
        const Vec3 h2 = frame_point(f, 0.27f * sg, y0 + 2.43f, 0.04f), h3 = frame_point(f, 0.21f * sg, y0 + 2.70f, 0.11f);
        // Each piece begins with the radius the last one ended on, so the horn tapers from 0.061
        // to 0.004 without steps.
        add_cylinder(f.batch, h0, h1, 0.061f, 0.042f, HORN, f.light, 0.0f);
        add_cylinder(f.batch, h1, h2, 0.042f, 0.023f, HORN, f.light, 0.0f);
        add_cylinder(f.batch, h2, h3, 0.023f, 0.004f, HORN, f.light, 0.0f);
        add_model_cone(f, frame_point(f, 0.30f * sg, y0 + 1.43f, -0.04f), frame_direction(f, sg, 0.54f, 0.0f), 0.11f,
                       0.46f, hurt_flash(f, rgb(0.208f, 0.173f, 0.275f)));
    }
    add_model_glow(f, frame_point(f, 0.0f, y0 + 1.91f, 0.235f), 0.022f, CAST_RED);
    f.batch.material = SURFACE_METAL;
    add_spike(f, frame_point(f, 0.0f, y0 + 2.005f, 0.247f), 0.045f, 0.049f, 0.024f, rgb(0.863f, 0.196f, 0.247f));
    add_upright_lathe(f, frame_point(f, 0.0f, y0 + 1.94f, 0.10f), DIADEM_BAND, DIADEM, 0.25f);
    if (near_parts) {
        add_upright_lathe(f, frame_point(f, 0.0f, y0 + 1.94f, 0.10f), DIADEM_RIM, KING_GOLD, 0.19f);
        add_zigzag_crest(f, 0.516f, y0 + 1.105f, 0.112f, KING_GOLD, 0.18f);
        for (float sg : {-1.0f, 1.0f}) {
            // Set in each pass, because the strip drawn at the end of the previous one comes
            // between this spike and the earlier material line.
            f.batch.material = SURFACE_METAL;
            add_spike(f, frame_point(f, 0.108f * sg, y0 + 2.01f, 0.203f), 0.028f, 0.035f, 0.014f,
                      rgb(0.753f, 0.192f, 0.259f));
            add_flat_strip(f, frame_point(f, 0.13f * sg, y0 + 1.38f, 0.352f), frame_point(f, 0.20f * sg, y0 + 1.18f, 0.474f),
                           0.021f, KING_GOLD, 0.07f);
        }
    }
    f.batch.material = SURFACE_METAL;
    for (int k = 0; k < 7; ++k) {
        // Even points are tall and odd ones short. With seven points, numbers 6 and 0 are both
        // tall and stand side by side where the ring closes.
        const float a = 0.2f + FULL_TURN * float(k) / 7.0f, h = k % 2 == 0 ? 0.20f : 0.12f;
        const LathePoint point[] = {{0.03f, 0.0f}, {0.0165f, 0.5f * h}, {0.001f, h}};
        // The ring shares the diadem's centre, 0.10 forward. The points start at y0 + 2.02, 0.01
        // below the band's top edge at 1.94 + 0.09, so no gap shows.
        add_lathe(f.batch, frame_point(f, 0.14f * std::sin(a), y0 + 2.02f, 0.10f + 0.14f * std::cos(a)),
                  normalize_or_zero(Vec3{0.25f * std::cos(a), 1.0f, 0.25f * std::sin(a)}), point,
                  hurt_flash(f, DIADEM), f.light, 0.0f);
    }
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 rest = frame_point(f, 0.42f * sg, y0 + 0.95f, 0.22f);
        const Vec3 raised = frame_point(f, 0.79f * sg, y0 + 1.83f, -0.03f);
        const Vec3 cast = frame_point(f, 0.38f * sg, y0 + 1.30f, 0.76f);
        // Windup blends rest toward raised, then the strike blends that result toward cast. At cP
        // = 1 the hand is at cast whatever w is.
        const Vec3 H = lerp(lerp(rest, raised, w), cast, cP);
        f.batch.material = SURFACE_CLOTH;
        add_cylinder(f.batch, frame_point(f, 0.26f * sg, y0 + 1.42f, 0.0f), H, 0.08f, 0.17f, hurt_flash(f, KING_MANTLE),
                     f.light, 0.0f);
        f.batch.material = SURFACE_PLAIN;
        // Three fingers leave the same point, with j - 1 giving side offsets of -0.05, 0 and 0.05.
        for (int j = 0; j < 3; ++j)
            add_cylinder(f.batch, H, H + f.side * (0.05f * float(j - 1)) + up * 0.05f + f.forward * 0.14f, 0.018f,
                         0.006f, hurt_flash(f, rgb(0.871f, 0.847f, 0.784f)), f.light, 0.0f);
        // The glow's radius shrinks with c, to 0.015 at the threshold, so little is lost when it
        // is dropped below that.
        if (c > CAST_GLOW_START)
            add_model_glow(f, H + f.forward * 0.12f, 0.3f * c, Colour{1.0f, 0.235f, 0.353f, 0.55f});
    }
    const int n = hollow_king_candles(creature.health, creature.max_health);
    // The ring is 1.23 wide in radius at rest, draws in to 0.81 at full windup and is flung out to
    // 1.60 at full strike.
    const float R = 1.23f + 0.37f * p - 0.42f * W;
    f.batch.material = SURFACE_PLAIN;
    for (int k = 0; k < n; ++k) {
        // The candles share the circle evenly and orbit with the idle phase. Going from four to
        // six changes the spacing from 90 to 60 degrees at once; only candle 0 keeps its angle.
        const float a = 0.8f * I + FULL_TURN * float(k) / float(n);
        // Using twice the angle makes each candle rise and dip twice per orbit, between 0.58 and
        // 1.10 above y0 before the windup's lift.
        const Vec3 Q = frame_point(f, R * std::sin(a), y0 + 0.84f + 0.26f * std::sin(2.0f * a) + 0.43f * W, R * std::cos(a));
        // The profile is 0.12 tall and starts 0.12 below Q, so Q is the candle's top and the two
        // flame glows sit 0.05 above it.
        add_lathe(f.batch, Q - up * 0.12f, up, CANDLE, rgb(0.925f, 0.902f, 0.839f), 0.9f, 0.5f);
        add_model_glow(f, Q + up * 0.05f, 0.05f, Colour{1.0f, 0.863f, 0.471f, 0.95f});
        add_model_glow(f, Q + up * 0.05f, 0.22f, Colour{1.0f, 0.588f, 0.157f, 0.30f});
    }
    // Follows the hover, so the value changes every frame. The horn tips reach y0 + 2.70, above
    // this height.
    return y0 + HEIGHT_ABOVE_HOVER;
}
