/*
 * Builds gnome and goblin figures from cylinders, ellipsoids, boxes and pointed lathes.
 * villager_pose turns feet, yaw, time, seed and walk phase into positions for body, head, hands
 * and boots; the near and the far drawing both start from it, so a figure keeps its stance when
 * one replaces the other. A Figure then carries the pose, the look and the batches to the helpers.
 * The batch's material, detail and moving flag are shared state: a helper draws with whatever was
 * set before it, so the order of calls matters.
 */
#include "models/village_villager.h"

#include <algorithm>
#include <cmath>

#include "models/village_parts.h"
#include "game/scalar.h"

namespace {

constexpr float BLINK_PERIOD = 3.7f;   // seconds between blinks
constexpr float BLINK_LENGTH = 0.16f;  // seconds the lids are moving

constexpr Colour BOOT{0.227f, 0.149f, 0.102f};
constexpr Colour VILLAGER_BELT{0.235f, 0.157f, 0.110f};
constexpr Colour BUCKLE{0.902f, 0.745f, 0.314f};
constexpr Colour BUTTON{0.702f, 0.553f, 0.314f};
constexpr Colour PUPIL{0.078f, 0.063f, 0.055f};
constexpr Colour BEARD{0.925f, 0.925f, 0.949f};
constexpr Colour HANDLE_WOOD{0.431f, 0.298f, 0.173f};



// The parts of one figure share these.
struct Figure {
    MeshBatch& opaque;
    MeshBatch& glow;
    // Held by reference, so the look and the pose must outlive the figure. The draw functions keep
    // the pose in a local declared before it.
    const VillagerLook& look;
    const VillagerPose& pose;
    PartAxes body;  // on B
    PartAxes head;  // on C
    float light;
    float time;
    float seed;
    Vec3 right, up;
};

// The figure of one pose: its parts' axes on the body (B) and the head (C).
Figure figure_of(MeshBatch& opaque, MeshBatch& glow, const VillagerLook& look, const VillagerPose& pose, float light,
                 float time, float seed, Vec3 right, Vec3 up) {
    const float s = look.scale;
    // Body and head share directions and scale and differ in origin alone, so the head shifts with
    // the pose but does not turn by itself. The axes carry the scale; plain cylinders and spheres
    // need their radii multiplied by it at the call.
    return Figure{opaque, glow, look, pose,
                  PartAxes{pose.body, pose.side, WORLD_UP, pose.forward, s},
                  PartAxes{pose.head, pose.side, WORLD_UP, pose.forward, s},
                  light, time, seed, right, up};
}

void draw_face_gnome(Figure& f) {
    MeshBatch& b = f.opaque;
    const PartAxes& h = f.head;
    // Scales the height of eyes and pupils. The pose keeps it between 0.15 and 1, so a closed eye
    // becomes a thin slit and never a flat, zero-height shape.
    const float blink = f.pose.blink;
    const float r = f.look.scale;
    add_sphere(b, h.at(0.0f, -0.015f, 0.105f), 0.037f * r, rgb(0.910f, 0.588f, 0.510f), f.light, 0.0f);
    for (float side : {-1.0f, 1.0f})
        add_sphere(b, h.at(0.065f * side, -0.025f, 0.08f), 0.022f * r, rgb(0.925f, 0.549f, 0.510f), f.light, 0.0f);
    for (float side : {-1.0f, 1.0f}) {
        add_frame_ellipsoid(b, h, h.at(0.042f * side, 0.03f, 0.095f), 0.023f, 0.015f * blink, 0.014f,
                            rgb(0.980f, 0.949f, 0.882f), f.light, 0.03f);
        // The pupil's front reaches 0.107 + 0.006 = 0.113, past the eye's 0.095 + 0.014 = 0.109;
        // further back it would vanish inside the eye.
        add_frame_ellipsoid(b, h, h.at(0.042f * side, 0.03f, 0.107f), 0.007f, 0.01f * blink, 0.006f, PUPIL,
                            f.light, 0.0f);
        add_frame_box(b, h, h.at(0.042f * side, 0.06f, 0.095f), 0.022f, 0.008f, 0.01f, rgb(0.925f, 0.925f, 0.925f),
                      f.light, 0.0f);
        add_frame_ellipsoid(b, h, h.at(0.105f * side, 0.0f, 0.0f), 0.015f, 0.035f, 0.02f, f.look.skin, f.light, 0.0f);
    }
    add_frame_ellipsoid(b, h, h.at(0.0f, -0.085f, 0.075f), 0.095f, 0.1f, 0.06f, BEARD, f.light, 0.05f);
    const float point = f.look.style == STYLE_ELDER ? 0.3f : 0.14f;
    // The axis points down and a little forward, which carries the beard's tip out over the chest.
    add_point_lathe(b, h.at(0.0f, -0.14f, 0.085f), normalize_or_zero(f.pose.forward * 0.25f - WORLD_UP), 0.075f,
                    point, r, BEARD, f.light, 0.05f);
    for (float side : {-1.0f, 1.0f})
        add_frame_ellipsoid(b, h, h.at(0.035f * side, -0.045f, 0.11f), 0.04f, 0.016f, 0.02f, BEARD, f.light, 0.05f);
}

void draw_face_goblin(Figure& f) {
    MeshBatch& b = f.opaque;
    const PartAxes& h = f.head;
    const float blink = f.pose.blink;
    const float r = f.look.scale;
    const Vec3 F = f.pose.forward, S = f.pose.side;
    // The nose is a cone along the gaze, dipped slightly, in a darker shade of the skin so it
    // stands out from the face.
    add_point_lathe(b, h.at(0.0f, 0.0f, 0.08f), normalize_or_zero(F - WORLD_UP * 0.25f), 0.03f, 0.1f, r,
                    scale_colour(f.look.skin, 0.85f), f.light, 0.0f);
    for (float side : {-1.0f, 1.0f}) {
        add_frame_ellipsoid(b, h, h.at(0.042f * side, 0.03f, 0.095f), 0.023f, 0.015f * blink, 0.014f,
                            rgb(0.957f, 0.780f, 0.255f), f.light, 0.25f);
        add_frame_ellipsoid(b, h, h.at(0.042f * side, 0.03f, 0.107f), 0.007f, 0.01f * blink, 0.006f, PUPIL,
                            f.light, 0.0f);
        // The root lies at 0.086, inside the head's half-width of 0.111, so no gap shows where the
        // ear begins.
        const Vec3 ear_base = h.at(0.086f * side, 0.0f, 0.0f);
        // Outward by side, a little back and up. The breath term raises and lowers the ears
        // slightly, so even a standing goblin moves.
        const Vec3 ear_axis =
            normalize_or_zero(F * -0.22f + WORLD_UP * (0.3f + 0.045f * f.pose.breath) + S * side);
        add_point_lathe(b, ear_base, ear_axis, 0.04f, 0.17f, r, f.look.skin, f.light, 0.0f);
        // The darker inner ear is skipped at a low detail. It is shifted along the ear and forward
        // so that it shows on the front.
        if (b.detail > 7)
            add_point_lathe(b, ear_base + (ear_axis * 0.034f + F * 0.026f) * r, ear_axis, 0.017f, 0.1f, r,
                            scale_colour(f.look.skin, 0.6f), f.light, 0.0f);
    }
    add_frame_ellipsoid(b, h, h.at(0.0f, -0.06f, 0.09f), 0.05f, 0.012f, 0.02f, rgb(0.235f, 0.078f, 0.078f), f.light,
                        0.0f);
    for (float side : {-1.0f, 1.0f})
        add_point_lathe(b, h.at(0.03f * side, -0.068f, 0.1f), WORLD_UP, 0.008f, 0.025f, r,
                        rgb(0.941f, 0.925f, 0.824f), f.light, 0.0f);
}

// Picks one hat. Baker, captain and farmer are tested before the goblin flag, so those styles keep
// their hat on a goblin too; other gnomes get the pointed hat and other goblins the cap.
void draw_head_gear(Figure& f) {
    MeshBatch& b = f.opaque;
    const float s = f.look.scale;
    const Vec3 F = f.pose.forward, S = f.pose.side, U = WORLD_UP;
    // The hat's base is 0.07 above the head's centre, below the crown at 0.117, so the head fills
    // the hat from inside.
    const Vec3 hb = f.head.at(0.0f, 0.07f, 0.0f);
    const uint8_t style = f.look.style;
    if (style == STYLE_BAKER) {
        add_cylinder(b, hb - U * (0.01f * s), hb + U * (0.08f * s), 0.1f * s, 0.1f * s, rgb(0.961f, 0.961f, 0.961f),
                     f.light, 0.05f);
        add_frame_ellipsoid(b, f.head, hb + U * (0.13f * s), 0.13f, 0.08f, 0.13f, rgb(0.980f, 0.980f, 0.980f),
                            f.light, 0.05f);
    } else if (style == STYLE_CAPTAIN) {
        set_material(b, SURFACE_METAL);
        add_frame_ellipsoid(b, f.head, hb - U * (0.02f * s), 0.125f, 0.1f, 0.125f, rgb(0.667f, 0.690f, 0.745f),
                            f.light, 0.05f);
        add_cylinder(b, hb - U * (0.04f * s), hb - U * (0.025f * s), 0.15f * s, 0.15f * s,
                     rgb(0.588f, 0.612f, 0.667f), f.light, 0.05f);
        // The helmet is metal but the plume is not, so the material goes back before the plume is
        // drawn.
        set_material(b, SURFACE_PLAIN);
        add_point_lathe(b, hb + U * (0.07f * s), normalize_or_zero(F * -0.5f + U), 0.03f, 0.24f, s,
                        rgb(0.784f, 0.157f, 0.157f), f.light, 0.0f);
    } else if (style == STYLE_FARMER) {
        const Colour straw = rgb(0.863f, 0.745f, 0.431f);
        add_cylinder(b, hb - U * (0.01f * s), hb + U * (0.005f * s), 0.24f * s, 0.24f * s, straw, f.light, 0.0f);
        add_cylinder(b, hb, hb + U * (0.08f * s), 0.1f * s, 0.09f * s, straw, f.light, 0.0f);
        add_cylinder(b, hb + U * (0.01f * s), hb + U * (0.025f * s), 0.102f * s, 0.1f * s,
                     rgb(0.588f, 0.196f, 0.157f), f.light, 0.0f);
    } else if (!f.look.goblin) {
        const float g = style == STYLE_ELDER ? 1.3f : 1.0f;
        // Already multiplied by the scale in villager_pose, so it is added below without s.
        const float h = f.pose.hat_sway;
        add_cylinder(b, hb - U * (0.015f * s), hb + U * (0.025f * s), 0.126f * s, 0.124f * s,
                     scale_colour(f.look.hat, 0.7f), f.light, 0.0f);
        // The hat bends in three pieces: q1 stays fixed over the head, q2 shifts by the sway, and
        // the last cone also leans by eight times the sway. For an elder g lifts q1 from 0.17 to
        // 0.221. draw_villager_far repeats q2 for its tip.
        const Vec3 q1 = hb + U * (0.17f * g * s);
        const Vec3 q2 = q1 + (F * -0.05f + U * 0.13f) * (s * g) + S * h;
        add_cylinder(b, hb, q1, 0.12f * s, 0.085f * s, f.look.hat, f.light, 0.05f);
        add_cylinder(b, q1, q2, 0.085f * s, 0.045f * s, f.look.hat, f.light, 0.05f);
        add_point_lathe(b, q2, normalize_or_zero(F * -0.9f + U * 0.25f + S * (8.0f * h)), 0.045f, 0.11f, s,
                        f.look.hat, f.light, 0.05f);
        // Sits inside the gnome branch, so a goblin of this style gets the cap without goggles.
        if (style == STYLE_TINKERER) {
            set_material(b, SURFACE_METAL);
            for (float side : {-1.0f, 1.0f}) {
                add_cylinder(b, f.head.at(0.045f * side, 0.07f, 0.11f), f.head.at(0.045f * side, 0.07f, 0.135f),
                             0.032f * s, 0.032f * s, rgb(0.745f, 0.588f, 0.275f), f.light, 0.1f);
                add_billboard(f.glow, f.head.at(0.045f * side, 0.07f, 0.14f), 0.03f * s,
                              rgb(0.549f, 0.863f, 1.0f, 0.7f), f.right, f.up, false);
            }
            set_material(b, SURFACE_PLAIN);
        }
    } else {
        add_frame_ellipsoid(b, f.head, hb - U * (0.02f * s), 0.112f, 0.05f, 0.112f, f.look.hat, f.light, 0.0f);
        add_point_lathe(b, hb - U * (0.02f * s) - F * (0.1f * s), normalize_or_zero(F * -1.0f - U * 0.6f), 0.03f,
                        0.12f, s, f.look.hat, f.light, 0.0f);
    }
}

void draw_apron(Figure& f, Colour colour) {
    add_frame_box(f.opaque, f.body, f.body.at(0.0f, 0.28f, 0.15f), 0.11f, 0.17f, 0.01f, colour, f.light, 0.0f);
}

// Row 11: what the style wears on the body.
void draw_body_extras(Figure& f) {
    MeshBatch& b = f.opaque;
    const PartAxes& a = f.body;
    const float s = f.look.scale;
    // Each style handled here sets its own material first, because the caller leaves cloth or
    // plain depending on whether it drew the buttons.
    switch (f.look.style) {
    case STYLE_SMITH:
        set_material(b, SURFACE_PLAIN);
        draw_apron(f, rgb(0.275f, 0.180f, 0.118f));
        break;
    case STYLE_TINKERER: {
        set_material(b, SURFACE_METAL);
        add_frame_box(b, a, a.at(0.0f, 0.38f, -0.18f), 0.11f, 0.13f, 0.07f, rgb(0.667f, 0.510f, 0.275f), f.light, 0.1f);
        add_cylinder(b, a.at(0.07f, 0.45f, -0.2f), a.at(0.07f, 0.78f, -0.22f), 0.022f * s, 0.018f * s,
                     rgb(0.549f, 0.431f, 0.275f), f.light, 0.1f);
        // A puff lasts 1.25 seconds: it climbs 0.4, widens from 0.05 to 0.17 and fades to nothing
        // before it starts again at the pipe. The seed keeps figures from puffing together.
        const float q = frac(0.8f * f.time + f.seed);
        add_billboard(f.glow, a.at(0.07f, 0.85f + 0.4f * q, -0.22f), (0.05f + 0.12f * q) * s,
                      rgb(0.863f, 0.863f, 0.902f, 0.35f * (1.0f - q)), f.right, f.up, false);
        set_material(b, SURFACE_PLAIN);
        break;
    }
    case STYLE_POSTMASTER:
        set_material(b, SURFACE_PLAIN);
        add_frame_box(b, a, a.at(0.17f, 0.25f, 0.0f), 0.035f, 0.06f, 0.07f, rgb(0.471f, 0.314f, 0.157f), f.light, 0.0f);
        add_cylinder(b, a.at(-0.12f, 0.5f, 0.0f), a.at(0.16f, 0.3f, 0.0f), 0.012f * s, 0.012f * s,
                     rgb(0.353f, 0.235f, 0.118f), f.light, 0.0f);
        break;
    case STYLE_ARCHER:
        set_material(b, SURFACE_PLAIN);
        // Negative z is behind the body, so this hangs on the back and leans away from it towards
        // the top.
        add_cylinder(b, a.at(0.0f, 0.32f, -0.13f), a.at(0.0f, 0.62f, -0.15f), 0.045f * s, 0.045f * s,
                     rgb(0.353f, 0.220f, 0.133f), f.light, 0.0f);
        break;
    case STYLE_INNKEEPER:
        set_material(b, SURFACE_PLAIN);
        draw_apron(f, rgb(0.839f, 0.808f, 0.729f));
        break;
    default:
        break;
    }
}

// The hand marks the mug's bottom, not its middle. The rim band has radius 0.041 against the mug's
// 0.038 so it stays visible, and the foam's dome rises 0.019 above the mug. Leaves the material
// plain.
void draw_tankard(Figure& f, Vec3 hand) {
    MeshBatch& b = f.opaque;
    const float s = f.look.scale;
    const Vec3 U = WORLD_UP * s;
    set_material(b, SURFACE_PLANKS);
    add_cylinder(b, hand, hand + U * 0.085f, 0.035f * s, 0.038f * s, rgb(0.467f, 0.290f, 0.169f), f.light, 0.0f);
    set_material(b, SURFACE_METAL);
    add_cylinder(b, hand + U * 0.074f, hand + U * 0.086f, 0.041f * s, 0.041f * s, rgb(0.694f, 0.506f, 0.271f),
                 f.light, 0.02f);
    set_material(b, SURFACE_PLAIN);
    add_frame_ellipsoid(b, f.body, hand + U * 0.085f, 0.036f, 0.019f, 0.036f, rgb(0.961f, 0.882f, 0.710f), f.light,
                        0.09f);
}

// Row 14: what the style holds. Material 0 unless a part names its own.
void draw_tool(Figure& f) {
    MeshBatch& b = f.opaque;
    const PartAxes& a = f.body;
    const float s = f.look.scale;
    // U and F carry the scale, so the factors below are lengths on a figure of scale 1.
    const Vec3 U = WORLD_UP * s;
    const Vec3 F = f.pose.forward * s;
    const Vec3 R = f.pose.right_hand, L = f.pose.left_hand;
    set_material(b, SURFACE_PLAIN);
    switch (f.look.style) {
    case STYLE_SMITH:
        add_cylinder(b, R - U * 0.04f, R + U * 0.14f, 0.012f * s, 0.012f * s, HANDLE_WOOD, f.light, 0.0f);
        set_material(b, SURFACE_METAL);
        add_frame_box(b, a, R + U * 0.15f, 0.05f, 0.025f, 0.025f, rgb(0.353f, 0.361f, 0.392f), f.light, 0.05f);
        break;
    case STYLE_BARD: {
        // Hangs on the body rather than on a hand, so it stays still while villager_pose moves the
        // strumming hand over it.
        const Vec3 lute = a.at(0.0f, 0.33f, 0.17f);
        add_frame_ellipsoid(b, a, lute, 0.09f, 0.11f, 0.035f, rgb(0.706f, 0.471f, 0.235f), f.light, 0.0f);
        add_cylinder(b, a.at(-0.04f, 0.38f, 0.17f), a.at(-0.16f, 0.63f, 0.17f), 0.014f * s, 0.012f * s,
                     rgb(0.353f, 0.235f, 0.141f), f.light, 0.0f);
        const float q = frac(0.7f * f.time + f.seed);
        // The note rises from 0.4 to 0.9 above the lute, weaving sideways with the sine, and fades
        // out before it starts again.
        const Vec3 note = lute + U * (0.4f + 0.5f * q) + f.pose.side * (0.1f * std::sin(6.0f * q));
        add_billboard(f.glow, note, 0.05f * s, rgb(1.0f, 0.902f, 0.549f, 0.8f * (1.0f - q)), f.right, f.up, false);
        break;
    }
    case STYLE_CAPTAIN:
        // The shaft passes through the right hand, from 0.3 below to 0.6 above, and the blade
        // starts exactly at its upper end.
        add_cylinder(b, R - U * 0.3f, R + U * 0.6f, 0.012f * s, 0.012f * s, HANDLE_WOOD, f.light, 0.0f);
        set_material(b, SURFACE_METAL);
        add_point_lathe(b, R + U * 0.6f, WORLD_UP, 0.03f, 0.12f, s, rgb(0.784f, 0.804f, 0.843f), f.light, 0.1f);
        add_frame_ellipsoid(b, a, L + F * 0.04f, 0.12f, 0.12f, 0.015f, rgb(0.588f, 0.471f, 0.235f), f.light, 0.05f);
        add_sphere(b, L + F * 0.06f, 0.03f * s, rgb(0.863f, 0.745f, 0.353f), f.light, 0.2f);
        break;
    case STYLE_FISHER: {
        const Vec3 tip = R + U * 0.6f + F * 0.8f;
        // The line drops 0.65 from the rod's tip, so the bob ends at -0.05 up and 0.9 forward of
        // the hand, whatever the yaw.
        const Vec3 bob = tip + U * -0.65f + F * 0.1f;
        add_cylinder(b, R, tip, 0.01f * s, 0.005f * s, rgb(0.549f, 0.392f, 0.235f), f.light, 0.0f);
        add_cylinder(b, tip, bob, 0.002f * s, 0.002f * s, rgb(0.902f, 0.902f, 0.902f), f.light, 0.3f);
        add_sphere(b, bob, 0.025f * s, rgb(0.902f, 0.196f, 0.157f), f.light, 0.2f);
        break;
    }
    case STYLE_FARMER:
        // Carried in the left hand, which is why style_holds_tool is false for this style and the
        // right arm swings freely.
        add_cylinder(b, L - U * 0.03f, L - U * 0.1f, 0.07f * s, 0.06f * s, rgb(0.667f, 0.510f, 0.275f), f.light, 0.0f);
        add_sphere(b, L + U * -0.01f + F * 0.02f, 0.035f * s, rgb(0.902f, 0.471f, 0.157f), f.light, 0.0f);
        add_sphere(b, L + U * -0.01f + F * -0.03f, 0.03f * s, rgb(0.353f, 0.627f, 0.235f), f.light, 0.0f);
        break;
    case STYLE_ELDER: {
        add_cylinder(b, R - U * 0.48f, R + U * 0.42f, 0.016f * s, 0.012f * s, rgb(0.431f, 0.314f, 0.196f), f.light,
                     0.0f);
        const Vec3 gem = R + U * 0.47f;
        add_billboard(f.glow, gem, 0.07f * s, rgb(0.667f, 1.0f, 0.627f, 1.0f), f.right, f.up, false);
        add_billboard(f.glow, gem, 0.35f * s, rgb(0.471f, 1.0f, 0.471f, 0.25f), f.right, f.up, false);
        break;
    }
    case STYLE_ARCHER: {
        // The grip is 0.1 forward and both ends 0.04, so the two straight pieces form a shallow
        // bow bulging away from the archer.
        const Vec3 mid = R + U * 0.0f + F * 0.1f;
        add_cylinder(b, R + U * -0.28f + F * 0.04f, mid, 0.012f * s, 0.012f * s, HANDLE_WOOD, f.light, 0.0f);
        add_cylinder(b, mid, R + U * 0.28f + F * 0.04f, 0.012f * s, 0.012f * s, HANDLE_WOOD, f.light, 0.0f);
        break;
    }
    case STYLE_INNKEEPER:
    case STYLE_DRINKER:
        draw_tankard(f, R);
        break;
    default:
        break;
    }
}

}  // namespace

// Decides whether villager_pose raises the right hand or lets it swing. A style given a right-hand
// tool in draw_tool belongs here too, or the tool swings at the hip. The bard is absent because
// his hands are posed separately.
bool style_holds_tool(uint8_t style) {
    switch (style) {
    case STYLE_SMITH: case STYLE_CAPTAIN: case STYLE_FISHER: case STYLE_ELDER:
    case STYLE_ARCHER: case STYLE_INNKEEPER: case STYLE_DRINKER:
        return true;
    default:
        return false;
    }
}

// Computes where the parts are, without drawing. t is time, k a seed that shifts breath, blink and
// hat sway between figures, and w the walk phase in radians. A w of zero or less means standing,
// so a walker's phase has to stay above zero.
VillagerPose villager_pose(Vec3 feet, float yaw, const VillagerLook& look, float t, float k, float w) {
    VillagerPose p;
    const float s = look.scale;
    // Yaw 0 faces +x and a quarter turn faces +z. Side is at right angles to it on the ground; the
    // left parts use its negative direction.
    p.forward = {std::cos(yaw), 0.0f, std::sin(yaw)};
    p.side = {-std::sin(yaw), 0.0f, std::cos(yaw)};
    p.breath = std::sin(0.81f * k + 2.1f * t);
    const bool walking = w > 0.0f;
    p.stride = walking ? std::sin(w) : 0.0f;
    // Walking lifts the body twice per cycle, from 0 at w = 0 to 0.024 at a quarter turn, where
    // the boots are furthest apart. Standing, it moves 0.007 up and down with the breath.
    p.bob = walking ? 0.012f * (1.0f - std::cos(2.0f * w)) : 0.007f * p.breath;
    p.body = feet + (WORLD_UP * p.bob + p.side * (0.012f * p.stride)) * s;

    // Boots are measured from the feet, not from the bobbing body, so a standing figure's soles do
    // not leave the ground as it breathes.
    const PartAxes on_feet{feet, p.side, WORLD_UP, p.forward, s};
    // A boot is lifted exactly while it travels forward. For the left that is where cos(w) is
    // negative: at w = pi it is 0.052 up and the right is down. Squaring makes the boot leave and
    // meet the ground gently.
    const float lift_left = walking ? 0.052f * std::pow(std::max(0.0f, -std::cos(w)), 2.0f) : 0.0f;
    const float lift_right = walking ? 0.052f * std::pow(std::max(0.0f, std::cos(w)), 2.0f) : 0.0f;
    p.left_boot = on_feet.at(-0.065f, 0.035f + lift_left, 0.03f - 0.088f * p.stride);
    p.right_boot = on_feet.at(0.065f, 0.035f + lift_right, 0.03f + 0.088f * p.stride);

    const PartAxes on_body{p.body, p.side, WORLD_UP, p.forward, s};
    if (look.style == STYLE_BARD) {
        p.left_hand = on_body.at(-0.1f, 0.36f, 0.13f);
        // The strumming hand moves 0.037 up and down. Neither hand takes the stride, so a walking
        // bard keeps both at the lute.
        p.right_hand = on_body.at(0.1f, 0.36f - 0.037f * std::sin(11.0f * t), 0.13f);
    } else {
        // The sign is opposite to the left boot's, so each free arm swings against the leg on its
        // own side.
        p.left_hand = on_body.at(-0.18f, 0.29f, 0.03f + 0.06f * p.stride);
        // A hand with a tool is held up and in front, rising slightly with the breath and ignoring
        // the stride.
        p.right_hand = style_holds_tool(look.style) ? on_body.at(0.15f, 0.35f + 0.018f * p.breath, 0.12f)
                                                    : on_body.at(0.18f, 0.29f, 0.03f - 0.06f * p.stride);
    }
    p.head = on_body.at(0.0f, 0.64f, 0.008f * p.breath);

    float b = std::fmod(0.53f * k + t, BLINK_PERIOD);
    // fmod keeps the sign of its input, so a negative sum needs one period added to land in 0 to
    // 3.7. Otherwise it would pass the test below and give a wrong lid height.
    if (b < 0.0f) b += BLINK_PERIOD;
    // The lids follow half a sine wave: fully open at b = 0, down to 0.15 at b = 0.08 and open
    // again at 0.16. For the rest of the period the value is 1.
    p.blink = b < BLINK_LENGTH ? 1.0f - 0.85f * std::sin(HALF_TURN * b / BLINK_LENGTH) : 1.0f;
    p.hat_sway = 0.025f * s * std::sin(1.3f * t + k);
    return p;
}

// Draws the near figure from the boots up. The caller's moving flag is restored at the end, but
// its material is not: the batch comes back plain.
void draw_villager(MeshBatch& opaque, MeshBatch& glow, Vec3 feet, float yaw, float light, const VillagerLook& look,
                   float time, float phase_seed, float walk_phase, Vec3 camera_right, Vec3 camera_up) {
    const float saved_moving = opaque.moving;
    opaque.moving = MOVING_SURFACE;
    set_material(opaque, SURFACE_PLAIN);
    const VillagerPose pose = villager_pose(feet, yaw, look, time, phase_seed, walk_phase);
    const float s = look.scale;
    Figure f = figure_of(opaque, glow, look, pose, light, time, phase_seed, camera_right, camera_up);
    const PartAxes& a = f.body;
    const Colour trousers = scale_colour(look.coat, 0.55f);

    // Boots and legs: the lower ends hang on the feet, the hips on B.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 boot = side < 0.0f ? pose.left_boot : pose.right_boot;
        add_frame_ellipsoid(opaque, a, boot, 0.048f, 0.04f, 0.075f, BOOT, light, 0.0f);
        // The leg joins a boot placed from the feet to a hip placed on the body, so it stretches a
        // little as the body bobs instead of pulling loose.
        add_cylinder(opaque, boot + a.offset(0.0f, 0.025f, -0.03f), a.at(0.06f * side, 0.2f, 0.0f), 0.036f * s,
                     0.04f * s, trousers, light, 0.0f);
    }
    set_material(opaque, SURFACE_CLOTH);
    // The robe's hem starts at the feet and its top follows the body, so the hem does not bob with
    // the breath.
    if (look.style == STYLE_ELDER)
        add_cylinder(opaque, feet + WORLD_UP * (0.02f * s), a.at(0.0f, 0.4f, 0.0f), 0.17f * s, 0.13f * s, look.coat,
                     light, 0.0f);
    add_frame_ellipsoid(opaque, a, a.at(0.0f, 0.34f, 0.0f), 0.16f, 0.19f, 0.15f, look.coat, light, 0.0f);
    // Wider than the coat, 0.167 against 0.16, or the belt would be hidden inside it.
    add_frame_ellipsoid(opaque, a, a.at(0.0f, 0.27f, 0.0f), 0.167f, 0.024f, 0.157f, VILLAGER_BELT, light, 0.0f);
    add_frame_box(opaque, a, a.at(0.0f, 0.27f, 0.157f), 0.032f, 0.026f, 0.008f, BUCKLE, light, 0.25f);
    add_frame_ellipsoid(opaque, a, a.at(0.0f, 0.5f, 0.0f), 0.115f, 0.03f, 0.1f, scale_colour(look.coat, 1.25f), light,
                        0.0f);
    // Small parts are left out at a low detail. The buttons' depth falls from 0.154 to 0.121 as
    // they go up, following the coat's curve so they neither sink in nor float.
    if (opaque.detail > 7) {
        set_material(opaque, SURFACE_PLAIN);
        add_frame_box(opaque, a, a.at(0.0f, 0.35f, 0.154f), 0.011f, 0.012f, 0.009f, BUTTON, light, 0.02f);
        add_frame_box(opaque, a, a.at(0.0f, 0.41f, 0.146f), 0.011f, 0.012f, 0.009f, BUTTON, light, 0.02f);
        add_frame_box(opaque, a, a.at(0.0f, 0.46f, 0.121f), 0.011f, 0.012f, 0.009f, BUTTON, light, 0.02f);
    }
    draw_body_extras(f);
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 hand = side < 0.0f ? pose.left_hand : pose.right_hand;
        // Set again on each pass because the hand below switches to plain. The loop ends on plain.
        set_material(opaque, SURFACE_CLOTH);
        add_cylinder(opaque, a.at(0.15f * side, 0.46f, 0.0f), hand, 0.038f * s, 0.03f * s, look.coat, light, 0.0f);
        set_material(opaque, SURFACE_PLAIN);
        add_sphere(opaque, hand, 0.034f * s, look.skin, light, 0.0f);
    }
    draw_tool(f);
    // Head, face and gear keep the material the tool left.
    add_frame_ellipsoid(opaque, f.head, pose.head, 0.111f, 0.117f, 0.107f, look.skin, light, 0.0f);
    if (look.goblin) draw_face_goblin(f);
    else draw_face_gnome(f);
    // Comes after the tool and the face, so hats that set no material of their own are drawn with
    // the one still on the batch.
    draw_head_gear(f);

    set_material(opaque, SURFACE_PLAIN);
    opaque.moving = saved_moving;
}

// The cheaper figure, with the same parameters as draw_villager so that draw_model_figure can swap
// them. Arms, face, tools and body extras are not drawn.
void draw_villager_far(MeshBatch& opaque, MeshBatch& glow, Vec3 feet, float yaw, float light, const VillagerLook& look,
                       float time, float phase_seed, float walk_phase, Vec3 camera_right, Vec3 camera_up) {
    const float saved_moving = opaque.moving;
    const uint64_t saved_detail = opaque.detail;
    opaque.moving = MOVING_SURFACE;
    // Lowers the detail for the whole batch, so the saved value has to be put back before
    // returning, or later models would be coarse too.
    opaque.detail = FAR_FIGURE_DETAIL;
    const VillagerPose pose = villager_pose(feet, yaw, look, time, phase_seed, walk_phase);
    const float s = look.scale;
    Figure f = figure_of(opaque, glow, look, pose, light, time, phase_seed, camera_right, camera_up);
    const PartAxes& a = f.body;
    // The legs from the boots to the hips, the coat, the head and its hat:
    // the figure's outline and colours without the small parts.
    set_material(opaque, SURFACE_PLAIN);
    const Colour trousers = scale_colour(look.coat, 0.55f);
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 boot = side < 0.0f ? pose.left_boot : pose.right_boot;
        // No boot is drawn here, so the leg starts 0.035 below the boot's centre. At rest that
        // centre is 0.035 above the feet, and the leg reaches the ground exactly.
        add_cylinder(opaque, boot - WORLD_UP * (0.035f * s), a.at(0.06f * side, 0.2f, 0.0f), 0.045f * s, 0.04f * s,
                     trousers, light, 0.0f);
    }
    set_material(opaque, SURFACE_CLOTH);
    if (look.style == STYLE_ELDER)
        add_cylinder(opaque, feet + WORLD_UP * (0.02f * s), a.at(0.0f, 0.4f, 0.0f), 0.17f * s, 0.13f * s, look.coat,
                     light, 0.0f);
    // Slightly larger than the near coat, 0.17 against 0.16 across, as no belt, collar or arms
    // fill out the shape.
    add_frame_ellipsoid(opaque, a, a.at(0.0f, 0.36f, 0.0f), 0.17f, 0.21f, 0.16f, look.coat, light, 0.0f);
    set_material(opaque, SURFACE_PLAIN);
    add_frame_ellipsoid(opaque, f.head, pose.head, 0.111f, 0.117f, 0.107f, look.skin, light, 0.0f);
    // The pointed hat as one cone from its brim to its tip, the goblin's cap
    // without its point; the other hats as near.
    const Vec3 hb = f.head.at(0.0f, 0.07f, 0.0f);
    const uint8_t style = look.style;
    if (look.goblin) {
        add_frame_ellipsoid(opaque, f.head, hb - WORLD_UP * (0.02f * s), 0.112f, 0.05f, 0.112f, look.hat, light, 0.0f);
    } else if (style != STYLE_BAKER && style != STYLE_CAPTAIN && style != STYLE_FARMER) {
        const float g = style == STYLE_ELDER ? 1.3f : 1.0f;
        // The same point as q2 in draw_head_gear: 0.30 above the base for most gnomes and 0.39 for
        // an elder, with the same sway. Change the two together, or the hat jumps when the near
        // figure takes over.
        const Vec3 tip = hb + WORLD_UP * (0.17f * g * s) + (pose.forward * -0.05f + WORLD_UP * 0.13f) * (s * g) +
                         pose.side * pose.hat_sway;
        add_cylinder(opaque, hb - WORLD_UP * (0.015f * s), tip, 0.126f * s, 0.02f * s, look.hat, light, 0.05f);
    } else {
        // Reached by baker, captain and farmer alone, whose hats are drawn in full but with the
        // lowered detail.
        draw_head_gear(f);
    }
    set_material(opaque, SURFACE_PLAIN);
    opaque.detail = saved_detail;
    opaque.moving = saved_moving;
}

// Draws a figure that stands in place: the walk phase is fixed at 0, so breath, blink and hat sway
// are what moves. The flag picks the far or the near version.
void draw_model_figure(MeshBatch& opaque, MeshBatch& glow, Vec3 feet, float yaw, float light,
                       const VillagerLook& look, float time, float phase_seed, Vec3 camera_right, Vec3 camera_up,
                       bool far) {
    (far ? draw_villager_far : draw_villager)(
        opaque, glow, feet, yaw, light, look, time, phase_seed, 0.0f, camera_right, camera_up);
}
