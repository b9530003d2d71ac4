// The Skeletal Archer: a bone skeleton in a green mantle and hood with a
// cloak, a quiver and a wooden bow it turns toward its target, draws, and
// looses with an aiming line while the arrow is nocked.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"

namespace {

// Builds the archer for one frame from its pose: windup raises and draws the bow, strike lets the
// string go, and recoil shifts the body and bow hand. The two hand points and the curve of the bow
// are worked out first, because the arms, string, arrow and aiming line hang from them. Body
// points are given in model units through frame_point, while offsets added along world directions
// are multiplied by the scale by hand. Solid parts go to f.batch and the aiming line to f.glow.
// Smaller parts drop out with distance.
constexpr float ARCHER_SCALE_FACTOR = 0.6f;
// With a base scale of 1 the returned height is 1.95 * 0.6 = 1.17 world units.
constexpr float ARCHER_HEIGHT = 1.95f;         // model units, × scale
constexpr float AIM_LINE_LENGTH = 9.0f;  // world units
constexpr float AIM_LINE_HALF_WIDTH = 0.02f;  // world units
constexpr float AIM_LINE_LIFT = 0.8f;    // world units above the origin
// The middle point, index 3, is the grip. The curve formula and the uses of bow[5] and bow[6]
// below assume seven points and must change with this number.
constexpr int BOW_POINTS = 7;

const Colour ARCHER_BONE = rgb(0.839f, 0.808f, 0.722f);

constexpr LathePoint ARCHER_MANTLE[] = {{0.26f, 0.0f}, {0.22f, 0.1f}, {0.13f, 0.2f}};

}  // namespace

float draw_skeletal_archer_model(ModelFrame& f, const CreaturePose& pose, const Creature& c, float distance) {
    f.scale = ARCHER_SCALE_FACTOR * pose.base_scale;
    const float s = f.scale;
    const float phi = pose.walk_phase, A = pose.walk_amount, W = pose.windup, p = pose.strike, r = pose.recoil;
    // The string is drawn by the windup and released by the strike: full windup gives 1 before the
    // strike, 0.5 halfway through it and 0 at its end.
    const float draw = std::clamp((1.0f - p) * W, 0.0f, 1.0f);
    const bool near_parts = distance < SMALL_PARTS_DISTANCE, mid_parts = distance < MEDIUM_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};

    f.batch.material = SURFACE_PLAIN;
    const float bob = add_walking_legs(f, phi, A, 0.9f, 0.11f, 0.26f, 0.04f, 0.035f, ARCHER_BONE, rgb(0.275f, 0.212f, 0.157f));
    // The legs' bob carries the upper body; windup sinks it by up to 0.16 and recoil lifts it
    // slightly. Parts above the hips add yb, so a new one must too or it will drift away from the
    // body.
    const float yb = bob - 0.16f * W + 0.035f * r;

    // The bow follows the attack direction while aiming, else the facing.
    Vec3 aim = f.forward;
    if (W > 0.05f) {
        // The creature's aim holds x and z. A zero aim normalizes to the zero vector, which would
        // put both hands and the whole bow curve at the same depth, so the facing is kept in that
        // case.
        const Vec3 lunge = normalize_or_zero(Vec3{c.aim.x, 0.0f, c.aim.y});
        if (!(lunge == Vec3{})) aim = lunge;
    }
    // At full windup the hand rises by 0.43 less the 0.16 the body sinks, 0.27 in all, and moves
    // 0.25 farther out along the aim.
    const Vec3 bow_hand = frame_point(f, -0.19f, 1.09f + yb + 0.43f * W - 0.15f * r, 0.0f) +
                          aim * ((0.29f + 0.25f * W + 0.09f * p) * s);
    // The draw hand trails the bow hand along the aim by 0.12 when relaxed and 0.54 at full draw.
    const Vec3 draw_hand = bow_hand - aim * ((0.12f + 0.42f * draw) * s);
    Vec3 bow[BOW_POINTS];
    for (int i = 0; i < BOW_POINTS; ++i) {
        // k runs from -1 at the lower tip to 1 at the upper one. Its square bends the bow: the
        // tips lie 0.144 behind the grip, the points next to them 0.064.
        const float k = float(i - 3) / 3.0f;
        bow[i] = bow_hand + up * (0.42f * k * s) - aim * (0.144f * k * k * s);
    }

    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.92f + yb, 0.0f), 0.09f, 0.08f, 0.14f, ARCHER_BONE);
    add_tapered_capsule(f, frame_point(f, 0.0f, 0.95f + yb, 0.0f), frame_point(f, 0.0f, 1.45f + yb, 0.0f), 0.035f,
                        0.035f, ARCHER_BONE);
    // Five pairs of ribs, each rib two straight pieces from spine to flank to front. Going up, the
    // pairs are 0.077 apart and the flanks widen from 0.115 to 0.151.
    for (int i = 0; i < 5; ++i) {
        const float fi = float(i);
        for (float sg : {-1.0f, 1.0f}) {
            const Vec3 spine = frame_point(f, 0.0f, 1.07f + 0.077f * fi + yb, -0.025f);
            const Vec3 flank = frame_point(f, sg * (0.115f + 0.009f * fi), 1.052f + 0.077f * fi + yb, 0.02f);
            const Vec3 front = frame_point(f, 0.053f * sg, 1.039f + 0.077f * fi + yb, 0.11f);
            add_cylinder(f.batch, spine, flank, 0.016f * s, 0.0125f * s, ARCHER_BONE, f.light, 0.0f);
            add_cylinder(f.batch, flank, front, 0.0125f * s, 0.009f * s, ARCHER_BONE, f.light, 0.0f);
        }
    }
    add_tapered_capsule(f, frame_point(f, 0.0f, 1.07f + yb, 0.113f), frame_point(f, 0.0f, 1.42f + yb, 0.1f), 0.017f,
                        0.021f, ARCHER_BONE);
    f.batch.material = SURFACE_CLOTH;
    add_upright_lathe(f, frame_point(f, 0.0f, 1.36f + yb, 0.0f), ARCHER_MANTLE, rgb(0.204f, 0.329f, 0.220f), 0.0f);
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.76f + yb, -0.04f), 0.15f, 0.17f, 0.145f, rgb(0.173f, 0.282f, 0.188f));
    if (near_parts) {
        for (float sg : {-1.0f, 1.0f})
            add_cloth_panel(f, frame_point(f, 0.108f * sg, 1.89f + yb, 0.035f),
                            frame_point(f, 0.122f * sg, 1.72f + yb, 0.082f), frame_point(f, 0.16f * sg, 1.51f + yb, 0.005f),
                            0.026f, rgb(0.463f, 0.522f, 0.333f), 0.05f);
        add_cloth_panel(f, frame_point(f, -0.07f, 1.47f + yb, 0.14f), frame_point(f, 0.01f, 1.28f + yb, 0.15f),
                        frame_point(f, 0.1f, 1.06f + yb, 0.14f), 0.044f, rgb(0.435f, 0.298f, 0.180f), 0.0f);
    }
    add_skull(f, 0.018f, 1.72f + yb, 0.025f * W, Colour{0.459f, 1.0f, 0.376f, 1.0f});
    add_tapered_capsule(f, frame_point(f, -0.17f, 1.43f + yb, 0.0f), frame_point(f, 0.17f, 1.43f + yb, 0.0f), 0.025f,
                        0.025f, ARCHER_BONE);
    add_tapered_capsule(f, frame_point(f, 0.0f, 1.44f + yb, 0.0f), frame_point(f, 0.0f, 1.64f + yb, 0.04f), 0.03f,
                        0.03f, ARCHER_BONE);
    // The arms end exactly at the two hand points, so they follow the bow through aiming and
    // drawing without a pose of their own.
    add_bent_limb(f, frame_point(f, -0.17f, 1.43f + yb, 0.0f), bow_hand, up * -0.06f, 0.035f, 0.03f, ARCHER_BONE);
    add_bent_limb(f, frame_point(f, 0.17f, 1.43f + yb, 0.0f), draw_hand, f.side * 0.12f, 0.035f, 0.03f, ARCHER_BONE);
    const Colour wood = hurt_flash(f, rgb(0.486f, 0.329f, 0.180f));
    for (int i = 0; i + 1 < BOW_POINTS; ++i)
        add_cylinder(f.batch, bow[i], bow[i + 1], 0.016f * s, 0.016f * s, wood, f.light, 0.0f);
    if (near_parts) {
        const Colour tip = rgb(0.671f, 0.510f, 0.251f);
        // The tip caps cover the outer 36 percent of the first and last pieces and are thicker
        // than the wood, so that they enclose it.
        add_cylinder(f.batch, bow[0], lerp(bow[0], bow[1], 0.36f), 0.023f * s, 0.02f * s, tip, f.light, 0.08f);
        add_cylinder(f.batch, bow[6], lerp(bow[6], bow[5], 0.36f), 0.023f * s, 0.02f * s, tip, f.light, 0.08f);
    }
    const Colour string = rgb(0.902f, 0.902f, 0.863f);
    // The string is two straight lines from the tips to the draw hand, so pulling the hand back
    // forms the V. When relaxed, the hand is 0.12 behind the grip and the tips 0.144, which leaves
    // the string almost straight.
    add_cylinder(f.batch, bow[0], draw_hand, 0.004f, 0.004f, string, f.light, 0.4f);
    add_cylinder(f.batch, bow[6], draw_hand, 0.004f, 0.004f, string, f.light, 0.4f);
    // The nocked arrow and the aiming line share this test: they appear once the windup passes a
    // quarter and vanish a quarter of the way into the strike.
    if (W > 0.25f && p < 0.25f) {
        // The shaft is 0.62 long and starts at the draw hand, so at full draw, 0.54 back, it still
        // reaches 0.08 past the bow hand.
        const Vec3 arrow_tip = draw_hand + aim * (0.62f * s);
        add_cylinder(f.batch, draw_hand, arrow_tip, 0.008f, 0.008f, rgb(0.784f, 0.729f, 0.588f), f.light, 0.2f);
        const LathePoint head[] = {{0.022f * s, 0.0f}, {0.0121f * s, 0.035f * s}, {0.001f, 0.07f * s}};
        add_lathe(f.batch, arrow_tip, aim, head, rgb(0.745f, 0.769f, 0.824f), f.light, 0.3f);
        // The line starts above the creature's origin, not at the bow, and is measured in world
        // units, so its length does not depend on the model's scale.
        const Vec3 start = f.origin + up * AIM_LINE_LIFT, end = start + aim * AIM_LINE_LENGTH;
        // The aim turned by a quarter in the ground plane; using it on both sides makes the strip
        // 0.04 wide. Its alpha follows the windup, from about 0.125 when it appears to 0.5 at full
        // draw.
        const Vec3 across = Vec3{-aim.z, 0.0f, aim.x} * AIM_LINE_HALF_WIDTH;
        const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        add_quad(f.glow, start - across, end - across, end + across, start + across,
                 Colour{1.0f, 0.235f, 0.196f, 0.5f * W}, lights, 0.5f, up, SURFACE_PLAIN);
    }
    add_tapered_capsule(f, frame_point(f, 0.1f, 1.0f + yb, -0.14f), frame_point(f, 0.16f, 1.5f + yb, -0.2f), 0.06f,
                        0.06f, rgb(0.376f, 0.259f, 0.157f));
    if (mid_parts) {
        f.batch.material = SURFACE_CLOTH;
        // The cloak's middle and lower points move back by up to 0.09 with the walk while its top
        // stays fixed, so it trails.
        add_cloth_panel(f, frame_point(f, -0.12f, 1.55f + yb, -0.11f),
                        frame_point(f, -0.13f, 1.17f + yb, -0.15f - 0.09f * A),
                        frame_point(f, -0.2f, 0.78f + yb, -0.24f - 0.09f * A), 0.11f, rgb(0.224f, 0.255f, 0.220f), 0.0f);
        f.batch.material = SURFACE_PLANKS;
        // Four arrows stand in the quiver, each 0.024 behind the one before, with alternating
        // lengths of 0.31 and 0.36 so that their ends do not line up.
        for (int j = 0; j < 4; ++j) {
            const Vec3 foot = frame_point(f, 0.18f, 1.33f + yb, -0.2f - 0.024f * float(j));
            const Vec3 top = foot + up * ((j % 2 == 0 ? 0.31f : 0.36f) * s);
            add_cylinder(f.batch, foot, top, 0.005f, 0.004f, rgb(0.471f, 0.345f, 0.216f), f.light, 0.0f);
            add_rounded_box(f.batch, top, f.forward * 0.018f, up * 0.035f, f.side * 0.004f, rgb(0.561f, 0.357f, 0.282f),
                            f.light, 0.0f);
        }
    }
    return ARCHER_HEIGHT * s;
}
