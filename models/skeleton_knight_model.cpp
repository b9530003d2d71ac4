// The Skeleton Knight: a bone warrior in grey plate with a red tabard, a kite
// shield on one arm and a long sword it raises high and drives forward and down.
#include <algorithm>
#include <cmath>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"

namespace {

constexpr float SKELETON_SCALE_FACTOR = 0.74f;
constexpr float SKELETON_HEIGHT = 2.05f;  // world units at rest, plus the body offset

const Colour SKELETON_PLATE = rgb(0.337f, 0.345f, 0.384f), ARM = rgb(0.769f, 0.718f, 0.631f);
const Colour SKELETON_BRASS = rgb(0.549f, 0.471f, 0.314f);

// Each pair is radius, then height along the lathe axis. The radius closes to zero at 0.21, so the
// helm needs no separate top.
constexpr LathePoint SKELETON_HELM[] = {{0.15f, 0.0f}, {0.16f, 0.08f}, {0.12f, 0.17f}, {0.0f, 0.21f}};

// Blade directions at rest, wound up and struck, as (side, up, forward).
const Vec3 BLADE_REST = normalize_or_zero(Vec3{0.0f, 5.0f, 7.0f});
// The sword leans back about 18 degrees past vertical, since forward is -1 against 3 up. The
// struck direction points about 27 degrees below the horizontal.
const Vec3 BLADE_RAISED = normalize_or_zero(Vec3{0.0f, 3.0f, -1.0f});
const Vec3 BLADE_STRUCK = normalize_or_zero(Vec3{0.0f, -1.0f, 2.0f});

}  // namespace

// The scale is stored in the frame before any part is added, because the helpers that take the
// frame work from it. The batch material stays in force until it is set again, so parts cannot be
// reordered without their material lines.
float draw_skeleton_knight_model(ModelFrame& f, const CreaturePose& pose, float distance) {
    f.scale = SKELETON_SCALE_FACTOR * pose.base_scale;
    const float s = f.scale;
    const float W = pose.windup, p = pose.strike, r = pose.recoil;
    // The body offsets use the raw pose values, but the hand and blade blends use these clamped
    // copies so that a value above 1 cannot carry them past their end poses.
    const float cW = std::clamp(W, 0.0f, 1.0f), cP = std::clamp(p, 0.0f, 1.0f);
    const bool near_parts = distance < SMALL_PARTS_DISTANCE, mid_parts = distance < MEDIUM_PARTS_DISTANCE;
    const Vec3 up{0.0f, 1.0f, 0.0f};

    f.batch.material = SURFACE_METAL;
    const float bob = add_walking_legs(f, pose.walk_phase, pose.walk_amount, 0.92f, 0.15f, 0.3f, 0.075f, 0.065f,
                                       rgb(0.306f, 0.314f, 0.345f), rgb(0.204f, 0.196f, 0.220f));
    // Adding the legs yields the bob, so they come first and do not follow this offset. A full
    // windup lowers the body by 0.14 and a full strike by 0.2, while recoil lifts it.
    const float yb = bob + 0.06f * r - 0.2f * p - 0.14f * W;

    const Vec3 shield_hand = frame_point(f, -0.16f - 0.084f * p, 1.12f + yb, 0.36f - 0.036f * p);
    const Vec3 rest = frame_point(f, 0.3f, 1.0f + yb, 0.26f);
    const Vec3 wound = frame_point(f, 0.26f, 2.0f + yb, -0.1f);
    const Vec3 struck = frame_point(f, 0.06f, 0.86f + yb, 0.74f);
    // The strike blends over the windup result, so a full strike lands on the struck point
    // whatever the windup. From full windup, half a strike puts the hand at 1.43 + yb.
    const Vec3 hand = lerp(lerp(rest, wound, cW), struck, cP);
    // Blending unit vectors shortens them: halfway from raised to struck the length is about 0.38.
    // Normalizing again keeps the sword at full length through the swing.
    const Vec3 dl = normalize_or_zero(lerp(lerp(BLADE_REST, BLADE_RAISED, cW), BLADE_STRUCK, cP));
    const Vec3 d = f.side * dl.x + up * dl.y + f.forward * dl.z;

    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.98f + yb, 0.0f), 0.17f, 0.14f, 0.22f, SKELETON_PLATE);
    add_part_ellipsoid(f, frame_point(f, 0.0f, 1.3f + yb, 0.0f), 0.17f, 0.26f, 0.25f, SKELETON_PLATE);
    add_spike(f, frame_point(f, 0.0f, 1.32f + yb, 0.17f), 0.26f, 0.26f, 0.1f, rgb(0.431f, 0.439f, 0.486f));
    if (near_parts) add_zigzag_crest(f, 0.27f, 1.32f + yb, 0.05f, rgb(0.667f, 0.157f, 0.157f), 0.15f);
    for (float sg : {-1.0f, 1.0f})
        add_spike(f, frame_point(f, 0.27f * sg, 1.5f + yb, 0.02f), 0.12f, 0.1f, 0.08f, rgb(0.471f, 0.471f, 0.518f));
    f.batch.material = SURFACE_CLOTH;
    add_cloth_panel(f, frame_point(f, 0.0f, 1.06f + yb, 0.19f), frame_point(f, 0.02f, 0.78f + yb, 0.22f),
                    frame_point(f, -0.04f, 0.5f + yb, 0.18f), 0.13f, rgb(0.431f, 0.094f, 0.118f), 0.0f);
    add_skull(f, 0.03f, 1.7f + yb, 0.03f * p, Colour{1.0f, 0.314f, 0.196f, 1.0f});
    f.batch.material = SURFACE_METAL;
    add_upright_lathe(f, frame_point(f, 0.0f, 1.7f + yb, -0.01f), SKELETON_HELM, rgb(0.384f, 0.392f, 0.431f), 0.0f);
    // This profile goes to the batch directly, not through the frame, so scale, hurt flash and
    // light are applied by hand.
    const LathePoint spike[] = {{0.025f * s, 0.0f}, {0.01375f * s, 0.06f * s}, {0.001f, 0.12f * s}};
    add_lathe(f.batch, frame_point(f, 0.0f, 1.9f + yb, -0.02f), up, spike, hurt_flash(f, SKELETON_BRASS), f.light, 0.0f);
    f.batch.material = SURFACE_BARK;
    add_bent_limb(f, frame_point(f, -0.24f, 1.48f + yb, 0.0f), shield_hand, up * -0.08f, 0.04f, 0.035f, ARM);
    f.batch.material = SURFACE_METAL;
    add_spike(f, shield_hand + f.forward * (0.04f * s), 0.3f, 0.46f, 0.07f, rgb(0.251f, 0.235f, 0.227f));
    if (mid_parts)
        add_spike(f, shield_hand + f.forward * (0.1f * s), 0.1f, 0.12f, 0.03f, rgb(0.667f, 0.549f, 0.314f));
    f.batch.material = SURFACE_BARK;
    add_bent_limb(f, frame_point(f, 0.24f, 1.48f + yb, 0.0f), hand, f.side * 0.08f + f.forward * -0.05f, 0.04f,
                  0.035f, ARM);
    f.batch.material = SURFACE_METAL;
    add_tapered_capsule(f, hand - d * (0.1f * s), hand + d * (0.95f * s), 0.035f, 0.012f, rgb(0.667f, 0.675f, 0.706f));
    // The three blade directions have no sideways part, so a guard laid along the side axis stays
    // square to the blade.
    add_tapered_capsule(f, hand - f.side * (0.1f * s), hand + f.side * (0.1f * s), 0.018f, 0.018f, SKELETON_BRASS);
    return SKELETON_HEIGHT + yb;
}
