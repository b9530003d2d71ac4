// The first-person view model: poses and what each hand shows.
#include "render/view_model.h"

#include <algorithm>
#include <cmath>

#include "game/boons.h"
#include "game/tables.h"
#include "game/world.h"
#include "mesh/primitives.h"
#include "models/view_arm.h"
#include "models/view_items.h"
#include "render/frame_camera.h"

namespace {

// The weapon slots, in the order of the weapon table.
enum : uint64_t {
    WEAPON_KNIGHTS_SWORD = 0,
    WEAPON_REAVER_GREATAXE = 1,
    WEAPON_TWIN_FANGS = 2,
    WEAPON_PILGRIMS_SPEAR = 3,
    WEAPON_MOONBLADE = 4,
};

constexpr float ROLL_SECONDS = 0.34f;    // a dodge roll's length
constexpr float CAST_SECONDS = 0.48f;    // the cooldown a cast sets
constexpr float DRINK_SECONDS = 0.65f;   // a flask's drinking time
constexpr int TRAIL_QUADS = 12;
constexpr Colour TRAIL_COLOUR{0.839f, 0.886f, 1.0f, 1.0f};
constexpr Colour FINISHER_TRAIL_COLOUR{1.0f, 0.839f, 0.588f, 1.0f};

Vec3 blend(Vec3 a, Vec3 b, float k) { return a + k * (b - a); }
Vec3 blend_direction(Vec3 a, Vec3 b, float k) { return normalize_or_zero(blend(a, b, k)); }

// An out-of-range weapon index falls back to slot 0, so the table lookups further down need no
// check of their own.
uint64_t held_weapon(const PlayerState& p) { return p.weapon < WEAPON_COUNT ? p.weapon : 0; }
uint8_t clamp_spell(uint8_t spell) { return spell < SPELL_COUNT ? spell : uint8_t(SPELL_COUNT - 1); }

}  // namespace

float view_smooth(float x) {
    const float u = std::clamp(x, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// The weight w fades between two motions: at 1 the hands bob with the stride, at 0 they drift
// slowly with time. Taking the absolute sine makes the vertical bob complete four beats for one
// full sideways cycle.
ViewSway view_sway(const PlayerState& p, float t) {
    const float phase = p.stride, w = p.camera_fx[0];
    ViewSway s;
    s.sx = 0.014f * std::sin(0.45f * phase) * w + 0.003f * std::sin(1.3f * t) * (1.0f - w);
    s.sy = 0.012f * std::fabs(std::sin(0.9f * phase)) * w + 0.004f * std::sin(1.7f * t) * (1.0f - w);
    // A half sine over the roll: a timer of 0.34 gives no dip, 0.17 gives the full 0.3, and it
    // returns to zero as the timer runs out.
    const float dip = p.roll_timer > 0.0f ? 0.3f * std::sin((1.0f - p.roll_timer / ROLL_SECONDS) * HALF_TURN) : 0.0f;
    // Lift is subtracted along the camera's up axis, so positive values lower the hands. The jump
    // term stops growing at a height of 0.75, where it reaches 0.06.
    s.lift = dip + 0.05f * p.camera_fx[1] + std::min(0.08f * p.jump_height, 0.06f) + 0.035f * p.crouch_amount;
    return s;
}

// The product of two ramps: in over the first 12 % of the swing, out over the last 22 %. At a =
// 0.06 the blend is 0.5. At a = 1, which swing_progress also reports when no swing time is set, it
// is 0.
float swing_blend(float a) { return view_smooth(std::min((1.0f - a) / 0.22f, 1.0f) * std::min(a / 0.12f, 1.0f)); }

float swing_progress(const PlayerState& p) {
    // Guards the division below. The negated test also catches a value that is not a number.
    if (!(p.swing_time > 0.0f)) return 1.0f;
    return std::clamp(1.0f - p.swing_timer / p.swing_time, 0.0f, 1.0f);
}

// Builds the rest pose from the camera axes, then a stroke pose for the weapon and combo step, and
// mixes the two by swing_blend. Since that weight is 0 at both ends, a stroke may begin and finish
// away from the rest pose without the hand jumping.
HandPose right_hand_pose(const PlayerState& p, const FrameCamera& cam, const ViewSway& s, bool mirror_side) {
    const Vec3 E = cam.eye, F = cam.forward, R = cam.right, U = cam.up;
    const HandPose rest{E + 0.4f * F + (0.24f + s.sx) * R - (0.25f + s.sy + s.lift) * U,
                        normalize_or_zero(0.55f * F + 0.8f * U - 0.22f * R)};
    if (!(p.swing_timer > 0.0f)) return rest;
    const uint64_t weapon = held_weapon(p);
    const float a = swing_progress(p), e = view_smooth(a);
    Vec3 hs, ds;
    if (weapon == WEAPON_PILGRIMS_SPEAR) {
        // The thrust peaks at mid swing: the hand is then 0.24 further forward and the upward part
        // of the direction has dropped from 0.8 to 0.12, which levels the spear.
        const float sn = std::sin(a * HALF_TURN);
        hs = rest.point + 0.24f * sn * F - 0.06f * sn * R;
        ds = F + (0.8f - 0.68f * sn) * U;
    } else if (p.combo_step == 2) {
        // The finishing stroke chops down: the hand falls from 0.02 above the eye line to 0.28
        // below it while the direction tips from upward to downward.
        hs = E + 0.42f * F + 0.1f * R + (0.02f - 0.3f * e) * U;
        ds = (0.2f + 1.2f * e) * F + (1.0f - 1.5f * e) * U;
    } else {
        // The second step slashes the other way by flipping the sideways terms. With sigma at +1
        // the hand crosses from 0.3 right to 0.2 left. The fangs keep +1 because draw_view_model
        // mirrors the finished pose for the left hand instead.
        const float sigma = (p.combo_step == 1 && weapon != WEAPON_TWIN_FANGS && !mirror_side) ? -1.0f : 1.0f;
        hs = E + 0.42f * F + sigma * (0.3f - 0.5f * e) * R - (0.16f + 0.05f * e) * U;
        ds = sigma * (1.0f - 2.0f * e) * R + 0.85f * F + (0.35f - 0.4f * e) * U;
    }
    const float k = swing_blend(a);
    // The stroke direction gets unit length before blending, otherwise its varying length would
    // distort the weight k.
    return HandPose{blend(rest.point, hs, k), blend_direction(rest.direction, normalize_or_zero(ds), k)};
}

SwingTrail swing_trail(uint64_t weapon, uint8_t combo_step, uint8_t long_reach, float swing_yaw) {
    const WeaponRow& row = WEAPONS[weapon < WEAPON_COUNT ? weapon : 0];
    const float n = float(long_reach);
    SwingTrail t;
    t.radius = 1.6f * row.reach * (1.0f + 0.25f * n);
    // The 5.5 limit applies before the finisher's factor, so a finisher can sweep up to 6.875
    // radians.
    t.sweep = std::min(2.0f * row.arc * (1.0f + 0.2f * n), 5.5f);
    if (combo_step == 2) {
        t.radius *= 1.2f;
        t.sweep *= 1.25f;
    }
    t.sign = combo_step == 1 ? -1.0f : 1.0f;
    // Backing off half the sweep centres the fan on swing_yaw: with a sweep of 2 and sign +1 it
    // runs from yaw - 1 to yaw + 1.
    t.start = swing_yaw - 0.5f * t.sign * t.sweep;
    return t;
}

float cast_pulse(float spell_cooldown) {
    // c runs from 0 just after the cast to 1 when the cooldown ends. The pulse is full between c =
    // 0.16 and c = 0.45, because view_smooth clamps ratios above 1.
    const float c = std::clamp(1.0f - spell_cooldown / CAST_SECONDS, 0.0f, 1.0f);
    return view_smooth(c / 0.16f) * view_smooth((1.0f - c) / 0.55f);
}

// The order of steps matters: the weapon uses the hand pose before the book moves it, the left
// hand may then follow the moved right hand, and the shield overrides the left hand last, before
// its arm is drawn.
void draw_view_model(WorldState& world, const FrameCamera& cam, float screen_w, float screen_h, MeshBatch& solid,
                     MeshBatch& glow, MeshBatch& world_glow, ViewModelFrame& out) {
    // Cleared ahead of the early return, so a dead player's frame does not report a book left from
    // an earlier one.
    out.book = false;
    solid.material = 0.0f;
    glow.material = 0.0f;
    PlayerState& p = world.player;
    if (p.dead) return;
    const Vec3 E = cam.eye, F = cam.forward, R = cam.right, U = cam.up;
    const float t = cam.world_time;
    const uint64_t weapon = held_weapon(p);
    const ViewSway s = view_sway(p, t);
    const bool swinging = p.swing_timer > 0.0f;
    const float a = swing_progress(p);
    const bool fangs = weapon == WEAPON_TWIN_FANGS;

    // The right hand and its swing.
    HandPose right = right_hand_pose(p, cam, s, false);
    // The fangs' second stroke belongs to the left hand. A copy of the player with its swing timer
    // at zero gives the right hand its rest pose meanwhile.
    if (swinging && fangs && p.combo_step == 1) {
        PlayerState rest = p;
        rest.swing_timer = 0.0f;
        right = right_hand_pose(rest, cam, s, false);
    }
    Vec3 H = right.point, D = right.direction;

    // The trail lies out in the scene at chest height.
    if (swinging) {
        const SwingTrail tr = swing_trail(weapon, p.combo_step, p.boons[BOON_LONG_REACH], p.swing_facing);
        const bool finisher = p.combo_step == 2;
        const Colour colour = finisher ? FINISHER_TRAIL_COLOUR : TRAIL_COLOUR;
        const float px = p.player_pos.x, pz = p.player_pos.y, y = E.y - 0.3f;
        const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        const float spear = weapon == WEAPON_PILGRIMS_SPEAR ? 0.38f : 1.0f;
        auto at = [&](float angle, float r) { return Vec3{px + r * std::cos(angle), y, pz + r * std::sin(angle)}; };
        for (int k = 0; k < TRAIL_QUADS; ++k) {
            // Scaling by the progress a makes the fan grow with the swing; its quads split only
            // the part swept so far.
            const float a0 = tr.start + tr.sign * tr.sweep * a * float(k) / float(TRAIL_QUADS);
            const float a1 = tr.start + tr.sign * tr.sweep * a * float(k + 1) / float(TRAIL_QUADS);
            const float q = float(k + 1) / float(TRAIL_QUADS);
            Colour c = colour;
            // The square of q fades the tail, and the newest quad drops from 0.5 to 0.2 alpha over
            // the swing.
            c.a = 0.5f * q * q * (1.0f - 0.6f * a) * spear;
            add_quad(world_glow, at(a0, 0.6f * tr.radius), at(a0, tr.radius), at(a1, tr.radius),
                     at(a1, 0.6f * tr.radius), c, lights, 0.5f, Vec3{0, 1, 0}, SURFACE_PLAIN);
        }
    }

    // The held weapon, at the pose before the book's blend.
    const float b = p.book_ease;
    if (b < BOOK_SHOWN) {
        const Vec3 W = view_width_axis(D, R, U);
        const Vec3 T = cross(W, D);
        draw_view_weapon(solid, glow, weapon, forge_colour(p.forge[weapon]), H, D, W, T, R, U);
    }

    // The cast pulse and the book raise move the right arm.
    const float c = std::clamp(1.0f - p.spell_cooldown / CAST_SECONDS, 0.0f, 1.0f);
    const float f = cast_pulse(p.spell_cooldown);
    const Vec3 Hc = E + (0.54f + 0.19f * f) * F + (0.2f - 0.09f * f + s.sx) * R - (0.18f + s.sy + s.lift - 0.12f * f) * U;
    const Vec3 Dc = normalize_or_zero((0.48f + 0.6f * f) * F + (0.93f - 0.68f * f) * U - (0.19f + 0.14f * f) * R);
    // The cast pose enters only through the book ease b, so with the book down a cast leaves the
    // right hand where it was.
    H = blend(H, Hc, b);
    D = blend_direction(D, Dc, b);
    const float grip = weapon == WEAPON_REAVER_GREATAXE ? 0.013f : weapon == WEAPON_PILGRIMS_SPEAR ? 0.011f : 0.0095f;
    draw_view_arm(U, solid, H, D, H - 0.2f * F + 0.1f * R - 0.17f * U, 1.0f, 0.28f * b, grip, R);
    // During the pulse the spell that was cast is shown, so selecting another one does not
    // recolour it midway.
    const uint8_t shown_spell = clamp_spell(f > 0.0f ? p.last_spell : p.spell);
    const Colour spell_colour = view_spell_colour(shown_spell);
    const Vec3 wand_tip = H + 0.235f * D;
    if (b >= BOOK_SHOWN) draw_view_wand(solid, H, D, spell_colour);

    // The left hand.
    const bool drinking = p.drink_timer > 0.0f;
    // The flask rises over the first 0.16 s and sinks over the last 0.18 s; with 0.57 s left, d is
    // 0.5.
    const float d =
        drinking ? view_smooth((DRINK_SECONDS - p.drink_timer) / 0.16f) * view_smooth(p.drink_timer / 0.18f) : 0.0f;
    Vec3 HL = E + (0.38f + 0.12f * f) * F - (0.25f - s.sx) * R - (0.27f + s.sy + s.lift - 0.13f * f - 0.17f * d) * U;
    Vec3 DL = normalize_or_zero(0.55f * F + 0.8f * U + 0.18f * R);
    // Any o above 0 permits the ready glow further down, and g2 is how far the left hand has moved
    // onto a two-handed weapon.
    float o = 0.5f + 0.5f * f, g2 = 0.0f;
    if (drinking) {
        DL = normalize_or_zero(U - 0.7f * d * F);
        o = 0.0f;
    } else if (fangs && f < 0.12f) {
        o = 0.0f;
        if (swinging && p.combo_step == 1) {
            const HandPose m = right_hand_pose(p, cam, s, true);
            // Reflects the pose across the eye's vertical centre plane: a hand 0.2 to the right
            // lands 0.2 to the left. The direction is not a position, so it is reflected without
            // subtracting the eye.
            HL = m.point - 2.0f * dot(m.point - E, R) * R;
            DL = m.direction - 2.0f * dot(m.direction, R) * R;
        }
    } else if (weapon == WEAPON_REAVER_GREATAXE || weapon == WEAPON_PILGRIMS_SPEAR) {
        const Vec3 G = H + (weapon == WEAPON_REAVER_GREATAXE ? 0.115f : 0.14f) * D;
        // A cast loosens the second hand from the shaft as f rises. At f = 0 the grip is complete
        // and o is 0, so a gripping hand shows no ready glow.
        g2 = 1.0f - f;
        HL = blend(HL, G, g2);
        DL = blend_direction(DL, D, g2);
        o = (0.5f + 0.5f * f) * f;
    }
    if (f > 0.0f && !drinking) DL = blend_direction(DL, normalize_or_zero(0.5f * U + 0.85f * F - 0.14f * R), f);
    const Vec3 Hb = E + 0.54f * F - (0.185f - s.sx) * R - (0.3f + s.sy + s.lift) * U;
    const Vec3 Db = normalize_or_zero(U + 0.28f * F - 0.28f * R);
    HL = blend(HL, Hb, b);
    DL = blend_direction(DL, Db, b);
    o += b * (0.26f - o);

    if (b >= BOOK_SHOWN) {
        // Built from the left hand after its book blend. The shield cannot move that hand
        // afterwards, as it needs b below 0.1 while the book needs at least BOOK_SHOWN.
        OpenBookView view{HL, F, R, U, cam.view_proj, screen_w, screen_h, p.page_turn};
        BookEntryQuads quads{};
        draw_open_book(solid, view, out.pages, quads);
        for (size_t k = 0; k < 4; ++k)
            for (size_t i = 0; i < 4; ++i) p.book_quads[k][i] = Vec2{quads[k][i].x, quads[k][i].y};
        p.book_quads_valid = true;
        out.book = true;
    }

    // The shield.
    const float g = p.guard_ease, kick = p.block_flash;
    const bool one_handed = weapon == WEAPON_KNIGHTS_SWORD || weapon == WEAPON_MOONBLADE;
    // A raised guard shows the shield with whichever weapon is held; at rest only the one-handed
    // weapons carry it, and drinking or casting hides it.
    const bool shield = b < 0.1f && (g > 0.12f || (one_handed && !drinking && f < 0.04f));
    Vec3 left_right = -R;
    float left_grip = drinking ? 0.028f : 0.011f;
    if (shield) {
        // Guarding brings the shield from 0.33 to 0.14 left and from 0.395 to 0.125 below the eye,
        // and fades out the lift so that it stays steady. A block pulls it towards the eye.
        const Vec3 C = E + (0.55f - 0.055f * kick) * F - (0.33f - 0.19f * g) * R -
                       (0.395f - 0.27f * g + (1.0f - g) * s.lift) * U;
        const Vec3 N = normalize_or_zero(U + (0.22f - 0.17f * g) * R + (0.08f + 0.12f * kick) * F);
        const Vec3 B = normalize_or_zero(cross(F, N));
        const Vec3 A = cross(N, B);
        draw_view_shield(solid, C, A, B, N, kick);
        HL = C + 0.032f * N - 0.068f * A;
        DL = N;
        o = 0.0f;
        g2 = 0.0f;
        if (!drinking) left_grip = 0.0098f;  // a flask raised behind the guard keeps the hand around it
        left_right = -B;
    }
    draw_view_arm(U, solid, HL, DL, HL - (0.2f - 0.06f * g2) * F - (0.12f + 0.06f * g2) * R - (0.18f + 0.14f * g2) * U,
                  -1.0f, o, left_grip, left_right);

    if (drinking) draw_view_flask(solid, HL, DL);
    else if (fangs && f < 0.12f && !shield && b < BOOK_SHOWN)
        draw_view_left_fang(solid, HL, DL, forge_colour(p.forge[WEAPON_TWIN_FANGS]), R, U);

    // The palm glow of the ready or casting hand.
    const float cost = SPELLS[clamp_spell(p.spell)].cost;
    // A running cast glows whatever focus remains, while the ready glow needs enough focus for the
    // selected spell.
    if (!shield && !drinking && (f > 0.0f || (o > 0.0f && p.focus >= cost))) {
        const Vec3 Q = b >= BOOK_SHOWN ? wand_tip : HL + 0.058f * U + 0.025f * F;
        const Colour inner{spell_colour.r, spell_colour.g, spell_colour.b, 0.7f + 0.3f * f};
        const Colour outer{spell_colour.r, spell_colour.g, spell_colour.b, 0.16f + 0.26f * f};
        add_billboard(glow, Q, 0.018f + 0.048f * f, inner, R, U, true);
        add_billboard(glow, Q, 0.07f + 0.17f * f, outer, R, U, true);
        if (f > 0.0f) {
            draw_view_sigil(glow, Q + 0.026f * F, R, U, shown_spell, 0.047f + 0.075f * c, c, f);
            const Colour mote{spell_colour.r, spell_colour.g, spell_colour.b, 0.8f * f};
            for (int i = 0; i < 8; ++i) {
                // Eight motes, 45 degrees apart, circle at 8 radians a second on a ring that
                // widens from 0.052 to 0.112 as c goes to 1.
                const float angle = float(i) * FULL_TURN / 8.0f + 8.0f * t;
                const Vec3 at = Q + 0.025f * c * F + (0.052f + 0.06f * c) * (std::cos(angle) * R + std::sin(angle) * U);
                add_billboard(glow, at, 0.008f + 0.014f * f, mote, R, U, true);
            }
        }
    }
}
