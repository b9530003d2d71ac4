// The party members' knights, their cast effects and plate anchors.
#include "models/party_knight.h"

#include <algorithm>
#include <cmath>

#include "game/depth_map.h"
#include "game/world.h"
#include "mesh/primitives.h"
#include "models/item_models.h"

namespace {

// Turns the mirrored state of the party members into geometry. draw_party_members walks the party
// list, adds a running cast's effects, then computes the ground height and the pose, culls by
// distance and frustum, and hands the survivors to draw_knight. Body parts are placed through
// knight_pose_point, so bob, crouch, roll and lying down come from one formula. Solid parts go to
// the opaque batch; sprites, rings, sigils and the shadow go to the glow batch. The opaque batch's
// detail, material and moving values are borrowed for a figure and put back after it.
constexpr uint8_t NO_SPELL_CAST = 0xFF;

constexpr Colour knight_rgb(int r, int g, int b, float a = 1.0f) {
    return Colour{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, a};
}

// Indexed by spell number. The `spell < 12` tests in this file guard this table, so its length and
// those tests must change together.
constexpr Colour KNIGHT_SPELL_COLOURS[12] = {
    knight_rgb(117, 156, 255), knight_rgb(104, 247, 160), knight_rgb(255, 150, 79), knight_rgb(251, 211, 125),
    knight_rgb(180, 144, 255), knight_rgb(255, 107, 85),  knight_rgb(175, 226, 255), knight_rgb(201, 172, 248),
    knight_rgb(150, 220, 255), knight_rgb(160, 240, 255), knight_rgb(255, 236, 150), knight_rgb(220, 40, 60),
};
constexpr Colour KNIGHT_DARK = knight_rgb(55, 56, 68);
constexpr Colour KNIGHT_PLATE = knight_rgb(107, 118, 135);
constexpr Colour KNIGHT_STEEL = knight_rgb(185, 192, 205);
constexpr Colour KNIGHT_BRASS = knight_rgb(175, 124, 65);
constexpr Colour VISOR = knight_rgb(18, 17, 23);
constexpr Colour FLASK = knight_rgb(182, 80, 49);
constexpr Colour SHADOW{0, 0, 0, 0.38f};
constexpr Colour WARD = knight_rgb(175, 226, 255);
constexpr Colour KNIGHT_MOON_GLOW = knight_rgb(107, 193, 255);

// Pairs of radius and height above the helmet's base; the last radius of 0 closes the crown.
constexpr LathePoint HELMET_PROFILE[6] = {{0.091f, 0}, {0.112f, 0.044f}, {0.12f, 0.13f},
                                          {0.1f, 0.205f}, {0.055f, 0.24f}, {0, 0.25f}};

constexpr float METAL_MATERIAL = 6.0f;
constexpr float CLOTH_KIND = 7.0f;
constexpr float MOVING_BODY = 16.0f;
constexpr uint64_t NEAR_DETAIL = 8, FAR_DETAIL = 5;

// Ray spells: speed in units per second and ray count.
struct RaySpell { uint8_t spell; float speed; int rays; };
// A spell listed here flies as rays and gets no ground sigil; a spell below 12 that is not listed
// gets the sigil instead.
constexpr RaySpell RAY_SPELLS[3] = {{0, 13.0f, 1}, {2, 11.5f, 5}, {4, 18.0f, 1}};
// The ground sigil's full radius of every other spell.
float sigil_reach(uint8_t spell) {
    switch (spell) {
        case 1: return 3.0f;
        case 3: return 0.81f;
        case 5: return 2.25f;
        case 7: return 0.64f;
        default: return 1.15f;
    }
}

// Ground positions are stored as two numbers, and the second one is world z, not height.
Vec3 flat(Vec2 p) { return Vec3{p.x, 0, p.y}; }

// True when a straight line from `a` to `b` crosses a cell that blocks sight,
// sampled every 0.3 units, skipping samples in the cell of `own`.
bool sight_blocked(const DepthMap& map, Vec3 a, Vec3 b, Vec3 own) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    // Only points between the ends are tested. A distance of 1.0 gives m = 4 and samples at 0.25,
    // 0.5 and 0.75; a distance of 0 gives m = 0, so the loop is skipped and the line counts as
    // clear.
    const int m = int(std::ceil(std::sqrt(dx * dx + dz * dz) / 0.3f));
    const float own_x = std::floor(own.x), own_z = std::floor(own.z);
    for (int i = 1; i < m; ++i) {
        const float t = float(i) / float(m);
        const float x = a.x + dx * t, z = a.z + dz * t;
        // Without this skip, a target standing in a cell that blocks sight would hide itself.
        if (std::floor(x) == own_x && std::floor(z) == own_z) continue;
        if (cell_blocks_sight(map, x, z)) return true;
    }
    return false;
}

void draw_cast_effects(const WorldState& world, const PartyPassView& view, const PartyMember& m, MeshBatch& glow) {
    const uint8_t spell = m.casting_spell;
    // Keeps the colour lookup below inside its twelve entries, and also turns away NO_SPELL_CAST.
    if (spell >= 12) return;
    const float f = std::clamp(m.cast_clock / CAST_SECONDS_SHOWN, 0.0f, 1.0f);
    const Vec3 o = flat(m.cast_origin), t = flat(m.cast_target);
    const float ex = o.x - view.eye.x, ez = o.z - view.eye.z;
    if (ex * ex + ez * ez > CAST_EFFECT_DISTANCE * CAST_EFFECT_DISTANCE) return;
    const float tx = t.x - o.x, tz = t.z - o.z;
    // Compares squares: a target more than 4 units from the origin drops the whole effect, even
    // for ray spells, which fly along cast_aim and not toward the target.
    if (tx * tx + tz * tz > 16.0f) return;
    const Colour c = KNIGHT_SPELL_COLOURS[spell];
    for (const RaySpell& ray : RAY_SPELLS) {
        if (ray.spell != spell) continue;
        const Vec3 start = o + 0.4f * Vec3{m.cast_aim.x, 0, m.cast_aim.y};
        const float aim = std::atan2(m.cast_aim.y, m.cast_aim.x);
        for (int j = 0; j < ray.rays; ++j) {
            // Spreads the rays evenly around the aim, 0.17 radians apart. Five rays get offsets of
            // -0.34, -0.17, 0, 0.17 and 0.34; a single ray gets 0 and flies straight.
            const float angle = aim + (float(j) - float(ray.rays - 1) / 2) * 0.17f;
            const Vec3 dir{std::cos(angle), 0, std::sin(angle)};
            for (int k = 0; k < 3; ++k) {
                // Each ray is a head and two followers 0.23 units apart. For spell 0 at 0.1 s they
                // are 1.3, 1.07 and 0.84 units along; the max holds followers at the start point
                // until the head has pulled far enough ahead.
                const Vec3 q = start + dir * std::max(m.cast_clock * ray.speed - 0.23f * float(k), 0.0f);
                // The sprite's own position is passed as the skipped cell, so a ray still shows in
                // the first blocking cell it enters and disappears once such a cell lies behind it
                // on the line.
                if (sight_blocked(world.map, o, q, q)) continue;
                // The ground is looked up under every sprite, so a ray keeps 0.72 above the floor
                // where the floor height changes.
                const Vec3 p{q.x, ground_height(world.map, q.x, q.z) + 0.72f, q.z};
                add_billboard(glow, p, 0.2f - 0.04f * float(k), with_alpha(c, (1 - f) * 0.65f), view.right, view.up,
                              false);
                if (k == 0) {
                    // The head gets a small, brighter core. Its channels are capped at 1, and its
                    // alpha stays at 1 while the halo around it fades with f.
                    const Colour core{std::min(1.5f * c.r, 1.0f), std::min(1.5f * c.g, 1.0f),
                                      std::min(1.5f * c.b, 1.0f), 1.0f};
                    add_billboard(glow, p, 0.065f, core, view.right, view.up, false);
                }
            }
        }
        return;
    }
    // Spell 5 opens its sigil at the target; the other sigil spells open at the caster's origin.
    const Vec3 p = spell == 5 ? t : o;
    // The radius grows fast and then settles: at f = 0.5 the growth factor is 1 - 0.25 = 0.75, so
    // spell 1 has 3.0 * 0.75 + 0.14 = 2.39. It starts at 0.14 and ends at the reach plus 0.14.
    const float r = sigil_reach(spell) * (1 - (1 - f) * (1 - f)) + 0.14f;
    const float g = ground_height(world.map, p.x, p.z) + 0.065f;
    draw_spell_sigil(glow, Vec3{p.x, g, p.z}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, spell, r, f * CAST_SECONDS_SHOWN,
                     (1 - f) * 0.85f);
    for (int i = 0; i < 6; ++i) {
        // Six sprites, a sixth of a turn apart, ride the sigil's edge. Adding f turns them by one
        // radian over the cast while they rise by 0.63.
        const float a = f + float(i) * HALF_TURN / 3;
        add_billboard(glow, Vec3{p.x + r * std::cos(a), g + 0.08f + 0.63f * f, p.z + r * std::sin(a)}, 0.12f,
                      with_alpha(c, (1 - f) * 0.58f), view.right, view.up, false);
    }
}

// The figure of one member in view.
void draw_knight(const PartyMember& m, const KnightPose& pose, float light, bool near, const PartyPassView& view,
                 MeshBatch& opaque, MeshBatch& glow) {
    const Vec3 F = pose.forward, S = pose.side;
    auto P = [&](float k, float e) { return knight_pose_point(pose, k, e); };
    const Colour party = member_colour(m.member_id);
    const Colour cloth = scale_colour(party, 0.82f);
    const Vec3 X = pose.feet;

    // Legs, −S first.
    for (float sg : {-1.0f, 1.0f}) {
        // The sign sets the legs in opposition: with swing_a at 1, one foot is 0.28 ahead and the
        // other 0.18 behind.
        const float stride = 0.05f + sg * 0.23f * pose.swing_a;
        // The stride follows the sine of the phase, so a positive signed cosine means this foot is
        // moving forward as the phase advances. It lifts only then and stays low while it moves
        // back.
        const float c = std::max(sg * std::cos(m.walk_phase), 0.0f);
        const float lift = 0.071f + 0.092f * m.walk_blend * c * c;
        // The same two formulas as in knight_pose_point, but without pose.body: the feet must keep
        // their place on the ground while the body bobs, crouches or rolls.
        Vec3 foot = pose.down ? X + F * (stride - lift) + WORLD_UP * std::max(0.16f + 0.24f * stride, 0.04f)
                              : X + F * (stride + 0.26f * pose.roll * lift) + WORLD_UP * lift;
        foot = foot + S * (sg * 0.125f);
        const Vec3 hip = P(0.73f, -0.03f) + S * (sg * 0.12f);
        // The knee is the midpoint of hip and foot pushed forward; pose.knee grows with the dip,
        // so the legs fold as the hips sink.
        const Vec3 knee = (hip + foot) * 0.5f + F * pose.knee;
        add_cylinder(opaque, hip, knee, 0.092f, 0.072f, KNIGHT_DARK, light, 0);
        add_cylinder(opaque, knee, foot, 0.078f, 0.047f, KNIGHT_PLATE, light, 0);
        add_ellipsoid(opaque, foot, F * 0.13f, WORLD_UP * 0.065f, S * 0.067f, KNIGHT_DARK, light, 0);
        if (near) add_ellipsoid(opaque, knee + F * 0.053f, F * 0.042f, WORLD_UP * 0.082f, S * 0.074f, KNIGHT_STEEL, light, 0);
    }

    // Body.
    add_ellipsoid(opaque, P(1.02f, 0.005f), F * 0.142f, WORLD_UP * 0.28f, S * 0.214f, KNIGHT_PLATE, light, 0);
    add_cylinder(opaque, P(0.77f, 0), P(0.85f, 0), 0.179f, 0.186f, KNIGHT_DARK, light, 0);
    add_rounded_box(opaque, P(0.81f, 0.163f), S * 0.047f, WORLD_UP * 0.032f, F * 0.021f, KNIGHT_BRASS, light, 0.03f);
    if (near) {
        for (float sg : {-1.0f, 1.0f}) {
            add_box_plain(opaque, P(0.75f, 0.08f) + S * (sg * 0.129f), F * 0.058f, WORLD_UP * 0.093f, S * 0.054f, KNIGHT_DARK,
                          light, 0);
            add_rounded_box(opaque, P(0.74f, 0.135f) + S * (sg * 0.13f), WORLD_UP * 0.078f, S * 0.052f, F * 0.021f, KNIGHT_PLATE,
                            light, 0);
        }
    }
    const float lights[4] = {light, light, light, light};
    for (int piece = 0; piece < 2; ++piece) {  // the cape behind, the tabard in front
        const bool cape = piece == 0;
        const float w = cape ? 0.157f : 0.088f;
        const Vec3 top = P(1.215f, cape ? -0.138f : 0.138f);
        // Walking moves both hems backward: at full walk the cape's goes from -0.17 to -0.238 and
        // the tabard's from 0.17 to 0.102.
        const float eb = (cape ? -0.17f : 0.17f) - 0.068f * m.walk_blend;
        const Vec3 bottom = P(0.58f + 0.019f * std::fabs(pose.swing_a), eb) + S * (0.044f * pose.swing_a);
        // The cloth kind is passed with the quad, so the batch's metal material stays set for the
        // parts that follow.
        add_quad(opaque, top - S * w, top + S * w, bottom + S * (0.9f * w), bottom - S * (0.9f * w), cloth, lights, 0,
                 cape ? -F : F, CLOTH_KIND);
    }
    // Using S + up and up - S as the box axes turns the square badge by 45 degrees into a diamond.
    if (near)
        add_rounded_box(opaque, P(1.07f, 0.166f), F * 0.015f, (S + WORLD_UP) * 0.037f, (WORLD_UP - S) * 0.037f, KNIGHT_BRASS, light,
                        0.08f);

    // Head.
    const Vec3 H = P(1.36f, 0);
    if (pose.down) {
        add_ellipsoid(opaque, H, F * 0.13f, WORLD_UP * 0.132f, S * 0.112f, KNIGHT_DARK, light, 0);
    } else {
        add_lathe(opaque, H - WORLD_UP * 0.068f, WORLD_UP, HELMET_PROFILE, KNIGHT_PLATE, light, 0);
        add_rounded_box(opaque, H + F * 0.105f + WORLD_UP * 0.049f, F * 0.019f, S * 0.087f, WORLD_UP * 0.017f, VISOR, light, 0);
        add_rounded_box(opaque, H + F * 0.119f + WORLD_UP * 0.018f, F * 0.017f, S * 0.012f, WORLD_UP * 0.042f, KNIGHT_STEEL, light, 0);
        add_rounded_box(opaque, H - F * 0.022f + WORLD_UP * 0.188f, F * 0.084f, S * 0.029f, WORLD_UP * 0.032f, party, light,
                        0.12f);
    }

    // Hands.
    const bool casting = m.casting_spell != NO_SPELL_CAST;
    // The raise takes 0.08 s to build and then falls with a square root, slowly at first: about
    // 0.91 at 0.08 s, 0.71 at 0.24 s and 0 at 0.48 s. The inner max keeps a clock past the end
    // from giving the square root a negative number.
    const float cast_raise =
        casting ? std::min(1.0f, m.cast_clock / 0.08f) *
                      std::sqrt(std::max(0.0f, 1 - m.cast_clock / CAST_SECONDS_SHOWN))
                : 0.0f;
    // Casting takes the off hand away from the guard in proportion, so the two poses do not add up
    // at full strength.
    const float guard = m.guard_raise * (1 - cast_raise);
    const float flask = std::clamp(m.drink_timer / 0.13f, 0.0f, 1.0f);
    const float p = 1 - std::clamp(m.swing_left, 0.0f, 1.0f);
    // The blend is 0 at both ends of the swing and 1 in the middle, so the hand leaves its rest
    // place and returns to it without a jump.
    const float sa = m.swing_left > 0 ? std::sin(HALF_TURN * p) : 0.0f;
    const float A = pose.swing_a;
    const Vec3 rest = P(0.82f, 0.16f - 0.074f * A) + S * 0.31f;
    const Vec3 swing_start = P(1.62f, -0.12f) + S * 0.4f;
    const Vec3 swing_end = P(1.02f, 0.6f) - S * 0.22f;
    // The target slides from high behind the +S shoulder to low in front on the other side, and sa
    // blends the hand from rest toward it. At p = 0.5 the hand is exactly halfway along that path.
    const Vec3 hand = rest + (swing_start + (swing_end - swing_start) * p - rest) * sa;
    // Guard, cast and flask each add their share to the off hand's forward, height and side
    // offsets. At rest it sits at 0.14, 0.81 and -0.3; a full guard gives 0.43, 1.06 and -0.17 and
    // cancels the arm's walking swing.
    const float e2 = (1 - guard) * 0.074f * A + 0.14f + 0.29f * guard + 0.36f * cast_raise + 0.07f * flask;
    const float k2 = 0.81f + 0.25f * guard + 0.39f * cast_raise + 0.47f * flask;
    const float s2 = -0.3f + 0.13f * guard + 0.08f * flask;
    const Vec3 off = P(k2, e2) + S * s2;

    for (float sg : {1.0f, -1.0f}) {
        const Vec3 h = sg > 0 ? hand : off;
        const Vec3 shoulder = P(1.185f, 0) + S * (sg * 0.215f);
        // The elbow lies just past the middle of the arm, pushed outward and back so that the arm
        // looks bent.
        const Vec3 elbow = shoulder + (h - shoulder) * 0.52f + S * (sg * 0.069f) - F * 0.053f;
        add_cylinder(opaque, shoulder, elbow, 0.082f, 0.06f, KNIGHT_DARK, light, 0);
        add_cylinder(opaque, elbow, h, 0.074f, 0.049f, KNIGHT_PLATE, light, 0);
        add_ellipsoid(opaque, shoulder, F * 0.142f, WORLD_UP * 0.097f, S * 0.113f, KNIGHT_PLATE, light, 0);
        if (near) {
            add_ellipsoid(opaque, shoulder - WORLD_UP * 0.04f, F * 0.128f, WORLD_UP * 0.054f, S * 0.112f, KNIGHT_BRASS, light, 0);
            add_ellipsoid(opaque, h, F * 0.053f, WORLD_UP * 0.057f, S * 0.049f, KNIGHT_DARK, light, 0);
        }
    }
    // A knight lying down keeps its limbs but gets no weapon, shield, flask or casting sigil.
    if (pose.down) return;

    // Held items.
    const float yaw = m.shown_yaw;
    const Vec3 rest_dir{0.69f * std::cos(yaw), 0.72f, 0.69f * std::sin(yaw)};
    const Vec3 swing_dir = normalize_or_zero(F * (0.45f + 0.8f * p) + WORLD_UP * (1 - 1.9f * p) + S * (0.65f - 1.35f * p));
    // Blended with the same sa as the hand, so the weapon turns in step with the arm and is back
    // at its resting angle when the swing ends.
    const Vec3 dir = normalize_or_zero(rest_dir + (swing_dir - rest_dir) * sa);
    draw_weapon(opaque, hand, dir, S, m.held_weapon, light);
    opaque.material = METAL_MATERIAL;
    const bool sword_hand = m.held_weapon == WEAPON_KNIGHTS_SWORD || m.held_weapon == WEAPON_MOONBLADE;
    // The off hand shows one thing at a time. A raised guard wins with any weapon; the two swords
    // also carry the shield when idle, but lower it out of sight while drinking or casting. The
    // flask comes next, then the second fang.
    if (guard > 0.12f || (sword_hand && flask < 0.05f && cast_raise < 0.1f)) {
        const Vec3 centre = off + F * 0.09f;
        if (near) draw_shield(opaque, centre, F, S, WORLD_UP, 0.18f * guard);
        else add_rounded_box(opaque, centre, F * 0.022f, WORLD_UP * 0.178f, S * 0.142f, KNIGHT_DARK, light, 0.02f);
    } else if (flask > 0.05f) {
        opaque.material = METAL_MATERIAL;
        add_ellipsoid(opaque, off + WORLD_UP * 0.053f, F * 0.039f, WORLD_UP * 0.064f, S * 0.039f, FLASK, light, 0.13f);
        add_cylinder(opaque, off + WORLD_UP * 0.1f, off + WORLD_UP * 0.13f, 0.019f, 0.016f, KNIGHT_BRASS, light, 0);
    } else if (m.held_weapon == WEAPON_TWIN_FANGS && cast_raise < 0.1f) {
        draw_weapon(opaque, off, Vec3{0.8f * std::cos(yaw), 0.6f, 0.8f * std::sin(yaw)}, S, WEAPON_TWIN_FANGS, light);
    }
    opaque.material = METAL_MATERIAL;
    // A spell number of 12 or more still raises the arm but draws no sigil, because the colour
    // table ends at 11.
    if (casting && m.casting_spell < 12) {
        const Vec3 point = off + F * 0.105f + WORLD_UP * 0.09f;
        const float fade = std::clamp(1 - m.cast_clock / CAST_SECONDS_SHOWN, 0.0f, 1.0f);
        draw_spell_sigil(glow, point, view.right, view.up, m.casting_spell, 0.15f + 0.16f * m.cast_clock,
                         m.cast_clock, fade);
        add_billboard(glow, point, 0.17f, with_alpha(KNIGHT_SPELL_COLOURS[m.casting_spell], 0.32f * fade), view.right,
                      view.up, false);
    }
}

}  // namespace

Colour member_colour(uint8_t member_id) {
    // Ids wrap around the four colours: id 5 gets the colour of id 1.
    const uint8_t* c = PARTY_COLOUR_BYTES[member_id & 3];
    return knight_rgb(c[0], c[1], c[2]);
}

Colour party_spell_colour(uint8_t spell) { return spell < 12 ? KNIGHT_SPELL_COLOURS[spell] : Colour{0, 0, 0, 1}; }

KnightPose knight_pose(const PartyMember& m, float ground_y, double time) {
    KnightPose pose;
    pose.feet = Vec3{m.shown_position.x, ground_y + m.shown_height, m.shown_position.y};
    // Yaw 0 faces +x with the side axis along +z; the two stay perpendicular unit vectors for any
    // yaw.
    pose.forward = Vec3{std::cos(m.shown_yaw), 0, std::sin(m.shown_yaw)};
    pose.side = Vec3{-std::sin(m.shown_yaw), 0, std::cos(m.shown_yaw)};
    const float s = std::sin(m.walk_phase);
    pose.swing_a = m.walk_blend * s;
    // Squaring the sine gives two rises per walk cycle, up to 0.035. The slow idle sway fades out
    // as walking fades in, and the member id shifts its phase so that the party does not sway in
    // unison.
    pose.bob = m.walk_blend * s * s * 0.035f +
               0.007f * std::sin(float(1.85 * time) + 1.6f * float(m.member_id)) * (1 - m.walk_blend);
    // Half a sine wave over the timer: 0 at 0.34, 1 at 0.17 and 0 again at 0. The max cuts off
    // negative values.
    pose.roll = std::max(std::sin(HALF_TURN * m.dodge_timer / 0.34f), 0.0f);
    // A full crouch and a full roll together lower the body by 0.82, which also bends the knees to
    // 0.06 + 0.32 * 0.82, about 0.32.
    const float dip = 0.33f * m.crouch_amount + 0.49f * pose.roll;
    pose.body = pose.bob - dip;
    pose.knee = 0.06f + 0.32f * dip;
    pose.down = m.health <= 0;
    return pose;
}

Vec3 knight_pose_point(const KnightPose& pose, float k, float e) {
    const float kk = pose.body + k;
    const Vec3 ground{pose.feet.x, 0, pose.feet.z};
    // Lying down swaps the axes: height along the body becomes distance behind the feet, and the
    // forward offset becomes height. The head, k = 1.36, lands about 1.36 behind the feet; a chest
    // part at e = 0.163 lies about 0.2 up, and nothing goes below 0.04.
    if (pose.down)
        return ground + pose.forward * (e - kk) + WORLD_UP * (pose.feet.y + std::max(0.16f + 0.24f * e, 0.04f));
    // The forward lean grows with height, so in a roll the head tips farther than the hips.
    return ground + pose.forward * (e + 0.26f * pose.roll * kk) + WORLD_UP * (pose.feet.y + kk);
}

float knight_plate_height(const KnightPose& pose) { return pose.down ? 0.57f : pose.body + 1.77f; }

void draw_party_members(const WorldState& world, const PartyPassView& view, MeshBatch& opaque, MeshBatch& glow,
                        std::vector<NamePlateAnchor>& plates) {
    plates.clear();
    for (const PartyMember& m : world.party) {
        // A position from the network off the map is never looked up or drawn.
        if (!party_member_cell(m)) continue;
        // Runs before the reach and frustum tests, so a spell stays visible when its caster is
        // culled; the effects have their own distance limit.
        if (m.casting_spell != NO_SPELL_CAST) draw_cast_effects(world, view, m, glow);

        const Vec2 x = m.shown_position;
        const float dx = x.x - view.eye.x, dz = x.y - view.eye.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float ground = ground_height(world.map, x.x, x.y);
        const KnightPose pose = knight_pose(m, ground, view.time);
        // Written as a negation so that a distance that is not a number is skipped as well.
        if (!(d < view.reach)) continue;
        // Without planes the frustum test is left out. A member culled here gets no name plate
        // either.
        if (view.planes && !sphere_in_frustum(pose.feet + WORLD_UP, 2.6f, *view.planes)) continue;
        const float light = light_at(world.map, view.lights, x.x, x.y) + 0.18f;
        const bool near = d < KNIGHT_NEAR_DISTANCE;

        // The batch is shared with other models, so these three values must be restored below or
        // later geometry would inherit the knight's settings.
        const uint64_t detail = opaque.detail;
        const float material = opaque.material, moving = opaque.moving;
        opaque.detail = near ? NEAR_DETAIL : FAR_DETAIL;
        opaque.material = METAL_MATERIAL;
        opaque.moving = MOVING_BODY;
        draw_knight(m, pose, light, near, view, opaque, glow);
        opaque.detail = detail;
        opaque.material = material;
        opaque.moving = moving;

        // The shadow uses the ground height, not the feet, so it stays on the floor when
        // shown_height lifts the knight.
        const Vec3 ground_point{x.x, ground + 0.02f, x.y};
        add_billboard(glow, ground_point, 0.42f, SHADOW, Vec3{1, 0, 0}, Vec3{0, 0, 1}, false);
        if (!pose.down && m.ward_timer > 0)
            add_ring(glow, Vec3{x.x, pose.feet.y + 0.04f, x.y}, 0.54f, 0.58f,
                     with_alpha(WARD, std::min(m.ward_timer, 1.0f) * 0.55f), 20);
        const float p = 1 - std::clamp(m.swing_left, 0.0f, 1.0f);
        if (!pose.down && m.swing_left > 0 && p >= 0.45f && m.held_weapon == WEAPON_MOONBLADE) {
            // Maps the rest of the swing, p from 0.45 to 1, onto 0 to 1. At p = 0.725, q is 0.5:
            // the glow is 1.79 units ahead with alpha 0.26, and it fades out as it reaches 2.94.
            const float q = std::clamp((p - 0.45f) / 0.55f, 0.0f, 1.0f);
            const Vec3 z = Vec3{x.x, pose.feet.y + 0.73f, x.y} + pose.forward * (0.64f + 2.3f * q);
            const Colour c = with_alpha(KNIGHT_MOON_GLOW, (1 - q) * 0.52f);
            add_billboard(glow, z - pose.side * 0.21f, 0.23f, c, view.right, view.up, false);
            add_billboard(glow, z, 0.29f, c, view.right, view.up, false);
            add_billboard(glow, z + pose.side * 0.21f, 0.23f, c, view.right, view.up, false);
        }
        if (d >= PLATE_MIN_DISTANCE && d < PLATE_MAX_DISTANCE) {
            // Both points are flattened because sight is tested on the map grid. The member's own
            // cell is skipped, so standing in a blocking cell does not hide the plate.
            const Vec3 eye{view.eye.x, 0, view.eye.z}, at{x.x, 0, x.y};
            if (!sight_blocked(world.map, eye, at, at))
                plates.push_back(NamePlateAnchor{Vec3{x.x, pose.feet.y + knight_plate_height(pose), x.y}, m.name, m.member_id});
        }
    }
}
