// The per-creature step and the behaviour tables of the ordinary kinds; the
// bosses' own behaviour is in bosses.cpp. The order of random draws is part
// of each step: a seeded run replays only if it never changes.
#include "game/creature_behaviour.h"

#include <algorithm>
#include <cmath>

#include "game/boons.h"
#include "game/bosses.h"
#include "game/damage.h"
#include "game/particles.h"
#include "game/depth_map.h"
#include "game/effects.h"
#include "game/rng.h"
#include "game/sound_event.h"
#include "game/world.h"
#include "game/scalar.h"

namespace {

// Advances each creature by one frame and then, in a separate pass, pushes overlapping ones apart.
// run_creature_step lifts the list out of the world and gives each creature to step_creature,
// which runs timers, burning, knockback and noticing before the behaviour of the creature's group.
// Ordinary groups cycle through chase, wind-up, strike and recovery, timed by state_timer and
// gated by the two cooldowns. Movement goes through move_with_collision, and finish_step compares
// the positions before and after to set facing and animation values. Random draws share world.rng,
// so adding, dropping or reordering one changes everything after it.
constexpr float SUB_STEP = 0.2f;            // world units per collision sub-step
constexpr float MAX_TEST_RADIUS = 0.45f;    // collision radius cap, world units
// 65536 sub-steps of 0.2 cover about 13107 world units; a longer move gets longer sub-steps
// instead of more of them.
constexpr int64_t MAX_SUB_STEPS = 1 << 16;  // a bound for absurd moves

// Noticing the player.
constexpr float NOTICE_RANGE = 9.5f;        // world units
constexpr float NOTICE_UNSEEN_RANGE = 2.5f; // noticed through walls this close
constexpr float NOTICE_COOLDOWN = 0.35f;    // attack cooldown at least this on noticing

// Burning.
constexpr float BURN_DAMAGE = 7.0f;         // health per second a stack of Emberbrand
constexpr float EMBER_RATE = 14.0f;         // ember particles per second

// Finish.
constexpr float STILL_DAMPING = 12.0f;      // per second, walk velocity of a creature that stood
constexpr float TURN_RATE = 7.3f;           // radians per second
constexpr float BOSS_TURN_RATE = 3.9f;      // radians per second
constexpr float WALK_BLEND_RATE = 11.0f;    // per second
constexpr float WINDUP_POSE_RATE = 9.0f;    // per second
constexpr float LUNGE_POSE_RATE = 20.0f;    // per second

Vec2 perp(Vec2 v) { return Vec2{-v.y, v.x}; }
Vec2 add(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
Vec2 scale(Vec2 v, float s) { return Vec2{v.x * s, v.y * s}; }

// v normalised, or `fallback` when it is at most 0.00001 long.
Vec2 normalised_or(Vec2 v, Vec2 fallback) {
    const float l = length(v);
    // Written as a negated comparison so that a NaN length also yields the fallback.
    if (!(l > NEAR_ZERO)) return fallback;
    return Vec2{v.x / l, v.y / l};
}

// Odd serials get the negative sign, so creatures with neighbouring serials circle the player in
// opposite directions: serial 7 with 0.6 gives -0.6.
float sign_by_serial(const Creature& c, float magnitude) { return (c.serial & 1u) ? -magnitude : magnitude; }

// A wall-passing creature in the separation pass or a move: taken only when
// it ends strictly inside the active area.
bool inside_active_area(const DepthMap& map, float x, float y) {
    return x > 1.0f && y > 1.0f && x < static_cast<float>(map.width) - 1.0f &&
           y < static_cast<float>(map.height) - 1.0f;
}

// Sub-stepped walking against the map, x then y; true when an axis was refused.
bool walk_in_sub_steps(const DepthMap& map, Vec2& pos, float radius, float dx, float dy) {
    const float len = std::sqrt(dx * dx + dy * dy);
    // A NaN or infinite move is refused whole and reported as blocked, leaving the position
    // untouched.
    if (!std::isfinite(len)) return true;
    // A move of 0.5 gives ceil(2.5) = 3 sub-steps of about 0.167. The lower bound of 1 keeps a
    // zero move from dividing by zero below.
    const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(len / SUB_STEP)), 1, MAX_SUB_STEPS);
    const float sx = dx / static_cast<float>(n);
    const float sy = dy / static_cast<float>(n);
    // A body wider than the cap is tested as a 0.45 circle, so its edge may overlap rock;
    // separation still uses the full radius.
    const float r = std::min(radius, MAX_TEST_RADIUS);
    bool blocked = false;
    for (int64_t i = 0; i < n; ++i) {
        // The axes are tested one at a time, so a creature refused on one still slides along the
        // wall on the other. One refusal in any sub-step makes the whole move count as blocked.
        if (circle_is_free(map, pos.x + sx, pos.y, r)) pos.x += sx;
        else blocked = true;
        // Tested from the x just reached, not the old one, so the two axes together cannot cut a
        // corner.
        if (circle_is_free(map, pos.x, pos.y + sy, r)) pos.y += sy;
        else blocked = true;
    }
    return blocked;
}

// ---- The burning and noticing steps ----

void burn(WorldState& world, Creature& c, float dt) {
    if (!(c.burn > 0.0f)) return;
    c.burn -= dt;
    // A burning creature takes at least one stack's damage even when the boon count is 0; three
    // stacks cost 21 health per second.
    const float stacks = static_cast<float>(std::max<uint8_t>(world.player.boons[BOON_EMBERBRAND], 1));
    c.health -= BURN_DAMAGE * stacks * dt;
    // A chance per frame that averages EMBER_RATE per second: at 60 frames per second, about 0.23.
    // This draw is made on every burning frame, the next three only when an ember appears.
    if (!(draw_random_unit(world.rng) < EMBER_RATE * dt)) return;
    // Drawn into named values in separate statements so the order is fixed; inside one expression
    // the compiler could choose it.
    const float u1 = draw_random_unit(world.rng);
    const float u2 = draw_random_unit(world.rng);
    const float u3 = draw_random_unit(world.rng);
    const float theta = FULL_TURN * u3;
    Particle p;
    p.x = c.pos.x + std::cos(theta) * 0.6f * c.radius;
    p.y = c.pos.y + std::sin(theta) * 0.6f * c.radius;
    p.vx = 0.8f * u1 - 0.4f;
    p.vy = u2 - 1.6f;
    p.life = 0.45f;
    p.full_life = 0.45f;
    p.size = 0.09f;
    p.color = colour_from_bytes(255, 150, 50);
    p.drag = 1.0f;
    p.glow = 1;
    world.particles.push_back(p);
}

// True when the creature noticed the player this frame or is still idle.
bool notice(WorldState& world, Creature& c, const PlayerBearing& b) {
    // Nothing here clears alerted, so a creature that has noticed the player keeps after them
    // without further sight checks.
    if (c.alerted) return false;
    if (world.player.dead || !(b.d < NOTICE_RANGE)) return true;
    const Vec2 p = world.player.player_pos;
    // Either a clear line or closeness is enough: behind rock, a player 6 units away goes
    // unnoticed while one 2 units away is noticed.
    if (!line_is_clear(world.map, c.pos.x, c.pos.y, p.x, p.y) && !(b.d < NOTICE_UNSEEN_RANGE)) return true;
    c.alerted = 1;
    c.state = CREATURE_CHASE;
    // Only ever raises the cooldown, so a longer wait already running is kept.
    c.cooldown = std::max(c.cooldown, NOTICE_COOLDOWN);
    push_notice_text(world.floating_texts, c.pos.x, c.pos.y - 0.35f - c.radius);
    // The noticing frame still counts as waiting; the group's behaviour starts on the next step.
    return true;
}

// ---- The close-in attack of groups A, B and D ----

// A wind-up, a lunge (or dash) along the aim that hits at most once, and a
// recovery back into the chase.
struct LungeCycle {
    float lunge_time;       // seconds of the lunge
    float lunge_speed;      // world units per second along the aim
    float reach;            // world units from the creature's position after the move
    float recover_time;     // seconds
    float cooldown;         // attack cooldown after the recovery, seconds
    float cooldown_spread;  // plus this × a draw; no draw when 0
    bool aim_follows;       // the aim tracks the player through the wind-up
    bool dash_sound;        // sound 12 at 0.5 as the lunge starts
};

// Speed times time gives the length of each lunge in the open: about 1.2, 3.3 and 5.5 units. These
// go with the ranges 1.35, 3.0 and 5.5 at which the three group steps begin the wind-up, so change
// them together.
constexpr LungeCycle LUNGER_CYCLE{0.16f, 7.5f, 1.05f, 0.55f, 0.5f, 0.0f, false, false};
constexpr LungeCycle WEAVER_CYCLE{0.3f, 11.0f, 0.62f, 0.45f, 0.6f, 0.7f, false, false};
constexpr LungeCycle DASHER_CYCLE{0.42f, 13.0f, 0.7f, 0.9f, 0.8f, 0.8f, true, true};

// The states after the chase: 2 wind-up, 3 lunge, and any other (recover;
// a stun never happens to these groups but would end the same way).
void step_lunge_cycle(WorldState& world, Creature& c, const PlayerBearing& b, float dt, const LungeCycle& k) {
    c.state_timer -= dt;
    switch (c.state) {
        case CREATURE_WINDUP:
            // Without this the aim stays as it was when the wind-up began, which lets the player
            // sidestep the lunge.
            if (k.aim_follows) c.aim = b.dir;
            if (c.state_timer <= 0.0f) {
                set_creature_state(c, CREATURE_STRIKE, k.lunge_time);
                // Reopens strike_if_in_reach for this lunge; left set from the last one, the
                // attack could never hit.
                c.hit_done = 0;
                if (k.dash_sound) queue_sound(world, SOUND_ARROW, 0.5f);
            }
            break;
        case CREATURE_STRIKE:
            // Moves before the hit test, so reach counts from the new position. The blocked result
            // is ignored: a lunge into a wall runs out its time. The frame on which the timer
            // expires still moves and can still hit.
            move_with_collision(world, c, c.aim.x * k.lunge_speed * dt, c.aim.y * k.lunge_speed * dt);
            strike_if_in_reach(world, c, k.reach, 1.0f);
            if (c.state_timer <= 0.0f) set_creature_state(c, CREATURE_RECOVER, k.recover_time);
            break;
        default:
            if (c.state_timer <= 0.0f) {
                c.state = CREATURE_CHASE;
                c.cooldown = k.cooldown;
                // The chasers with a spread come back at different times, a weaver after 0.6 to
                // 1.3 seconds. The lunger's spread of 0 takes no draw, which the replay order
                // depends on.
                if (k.cooldown_spread > 0.0f) c.cooldown += k.cooldown_spread * draw_random_unit(world.rng);
            }
            break;
    }
}

// ---- Group A: Hollow, Spirit Wolf ----

void step_lunger(WorldState& world, Creature& c, const PlayerBearing& b, float dt) {
    if (c.state != CREATURE_IDLE && c.state != CREATURE_CHASE) {
        step_lunge_cycle(world, c, b, dt, LUNGER_CYCLE);
        return;
    }
    // Inside 0.9 units it stops steering, and finish_step then fades the leftover walk velocity.
    if (b.d > 0.9f) steer_creature(world, c, chase_direction(world, c), 1.0f, dt);
    if (b.d < 1.35f && c.cooldown <= 0.0f) {
        set_creature_state(c, CREATURE_WINDUP, 0.42f);
        // b was measured at the start of the step, before this frame's knockback and steering.
        c.aim = b.dir;
    }
}

// ---- Group B: Crawler, Bone Spider ----

void step_weaver(WorldState& world, Creature& c, const PlayerBearing& b, float dt) {
    if (c.state != CREATURE_IDLE && c.state != CREATURE_CHASE) {
        step_lunge_cycle(world, c, b, dt, WEAVER_CYCLE);
        return;
    }
    // The serial shifts the phase so that a pack does not sway in unison; one sway takes about
    // 1.26 seconds.
    const float weave = 0.5f * std::sin(static_cast<float>(c.serial) + 5.0f * c.clock);
    // The sideways part can lengthen the sum to about 1.12, so it is normalised to keep the weave
    // from adding speed. If the parts cancel, the creature heads straight for the player.
    const Vec2 w = normalised_or(add(chase_direction(world, c), scale(perp(b.dir), weave)), b.dir);
    steer_creature(world, c, w, 1.0f, dt);
    const Vec2 p = world.player.player_pos;
    if (b.d < 3.0f && c.cooldown <= 0.0f && line_is_clear(world.map, c.pos.x, c.pos.y, p.x, p.y)) {
        set_creature_state(c, CREATURE_WINDUP, 0.28f);
        c.aim = b.dir;
    }
}

// ---- Group C: Skeletal Archer, Cultist, Gnome Witch ----

constexpr float BLINK_RANGE = 2.4f;     // world units: closer than this, a caster blinks away
constexpr int BLINK_TRIES = 20;
constexpr float AIM_HOLD = 0.18f;       // seconds before release that the aim is frozen

void blink_particles(WorldState& world, Vec2 at) {
    spawn_particles(world, at.x, at.y, 14, colour_from_bytes(200, 90, 255), 3.0f, 1);
}

// Looks for a free spot with a clear line to the player. Each try takes two draws, so a call uses
// 2 to 40 of them. When all tries fail the creature stays put and special_cooldown is left alone,
// so it tries again on the next step if still crowded.
void try_blink(WorldState& world, Creature& c) {
    const Vec2 p = world.player.player_pos;
    for (int i = 0; i < BLINK_TRIES; ++i) {
        const float theta = FULL_TURN * draw_random_unit(world.rng);
        // A ring 5 to 7.5 units around the player, which is inside the band where step_ranged
        // circles and shoots.
        const float r = 5.0f + 2.5f * draw_random_unit(world.rng);
        const Vec2 spot{p.x + std::cos(theta) * r, p.y + std::sin(theta) * r};
        if (!box_is_free(world.map, spot.x, spot.y, 0.4f)) continue;
        if (!line_is_clear(world.map, spot.x, spot.y, p.x, p.y)) continue;
        blink_particles(world, c.pos);
        c.pos = spot;
        blink_particles(world, c.pos);
        queue_sound(world, SOUND_PORTAL, 0.5f);
        c.special_cooldown = 5.0f;
        // Keeps the wind-up test later in the same step from passing, so a caster cannot start an
        // attack the moment it arrives.
        c.cooldown = std::max(c.cooldown, 0.5f);
        return;
    }
}

void fire_ranged(WorldState& world, Creature& c) {
    const float a = std::atan2(c.aim.y, c.aim.x);
    const float x = c.pos.x + c.aim.x * 0.4f;
    const float y = c.pos.y + c.aim.y * 0.4f;
    switch (c.kind) {
        case CREATURE_GNOME_WITCH:
            // The two bolts straddle the aim: 5 units out, each is about 0.6 units to its side.
            for (float off : {-0.12f, 0.12f}) fire_hostile_shot(world, x, y, a + off, 4.6f, 0.24f, c.damage * 1.2f, 4.0f, LOOK_BOLT);
            queue_sound(world, SOUND_PORTAL, 0.45f);
            c.cooldown = 2.0f;
            break;
        case CREATURE_SKELETAL_ARCHER:
            fire_hostile_shot(world, x, y, a, 12.5f, 0.12f, c.damage, 2.5f, LOOK_ARROW);
            queue_sound(world, SOUND_ARROW, 0.6f);
            // This cooldown begins at release and also runs down through the recovery, since
            // step_creature lowers it in every state.
            c.cooldown = c.elite ? 1.0f : 1.7f;
            break;
        default: {  // Cultist
            const int n = c.elite ? 5 : 3;
            for (int i = 0; i < n; ++i) {
                // Centres the fan on the aim: three shots go at -0.3, 0 and 0.3 radians, five from
                // -0.6 to 0.6.
                const float off = (static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * 0.3f;
                fire_hostile_shot(world, x, y, a + off, 5.6f, 0.24f, c.damage, 4.0f, LOOK_BOLT);
            }
            queue_sound(world, SOUND_BLAST, 0.6f);
            c.cooldown = 2.4f;
            break;
        }
    }
}

void step_ranged(WorldState& world, Creature& c, const PlayerBearing& b, float dt) {
    const Vec2 p = world.player.player_pos;
    // Taken once from the position before this step's own movement and reused for both the
    // steering choice and the attack test.
    const bool clear = line_is_clear(world.map, c.pos.x, c.pos.y, p.x, p.y);
    switch (c.state) {
        case CREATURE_IDLE:
        case CREATURE_CHASE:
            // Three bands: approach when beyond 7.5 units or out of sight, circle at 0.6 of full
            // speed from 4 to 7.5, and back straight off when closer.
            if (!(b.d <= 7.5f && clear)) {
                steer_creature(world, c, chase_direction(world, c), 1.0f, dt);
            } else if (b.d >= 4.0f) {
                steer_creature(world, c, scale(perp(b.dir), sign_by_serial(c, 0.6f)), 1.0f, dt);
            } else {
                steer_creature(world, c, scale(b.dir, -1.0f), 1.0f, dt);
            }
            if (c.kind != CREATURE_SKELETAL_ARCHER && b.d < BLINK_RANGE && c.special_cooldown <= 0.0f)
                try_blink(world, c);
            if (clear && b.d < 9.5f && c.cooldown <= 0.0f)
                set_creature_state(c, CREATURE_WINDUP, c.kind == CREATURE_SKELETAL_ARCHER ? 0.7f : 0.85f);
            break;
        case CREATURE_WINDUP:
            c.state_timer -= dt;
            // The aim tracks the player until the last 0.18 seconds, then stays fixed so that a
            // late dodge works.
            if (c.state_timer > AIM_HOLD) c.aim = b.dir;
            if (c.state_timer <= 0.0f) {
                fire_ranged(world, c);  // sets the kind's attack cooldown
                set_creature_state(c, CREATURE_RECOVER, 0.35f);
            }
            break;
        default:
            c.state_timer -= dt;
            if (c.state_timer <= 0.0f) c.state = CREATURE_CHASE;
            break;
    }
}

// ---- Group D: Wraith ----

void step_dasher(WorldState& world, Creature& c, const PlayerBearing& b, float dt) {
    if (c.state != CREATURE_IDLE && c.state != CREATURE_CHASE) {
        step_lunge_cycle(world, c, b, dt, DASHER_CYCLE);
        return;
    }
    const Vec2 side = scale(perp(b.dir), sign_by_serial(c, 0.8f));
    // Beyond 4.5 units it closes in with a slight drift to its side; nearer, it circles while
    // edging away. It follows the straight bearing instead of chase_direction, as its kind passes
    // through walls.
    const Vec2 w = b.d > 4.5f ? add(b.dir, scale(side, 0.3f)) : add(side, scale(b.dir, -0.2f));
    steer_creature(world, c, normalised_or(w, b.dir), 1.0f, dt);
    // No aim is set here because DASHER_CYCLE has aim_follows on, which sets it during the
    // wind-up. Turning that flag off would leave an old aim in use.
    if (b.d < 5.5f && c.cooldown <= 0.0f) set_creature_state(c, CREATURE_WINDUP, 0.5f);
}

// ---- Group E: Brute, Skeleton Knight ----

enum HeavyVariant : uint8_t { HEAVY_SLAM = 0, HEAVY_CHARGE = 1 };

// Two attacks share the wind-up state and are told apart by variant: a slam on the cooldown timer
// below 2.1 units, and a charge on special_cooldown between 3.5 and 9. Between those ranges it
// only closes in.
void step_heavy(WorldState& world, Creature& c, const PlayerBearing& b, float dt) {
    switch (c.state) {
        case CREATURE_IDLE:
        case CREATURE_CHASE: {
            if (b.d > 1.2f) steer_creature(world, c, chase_direction(world, c), 1.0f, dt);
            const Vec2 p = world.player.player_pos;
            if (b.d < 2.1f && c.cooldown <= 0.0f) {
                set_creature_state(c, CREATURE_WINDUP, 0.75f);
                c.variant = HEAVY_SLAM;
                c.aim = b.dir;
                // The slam's damage travels in this zone, not in the creature's state. It is
                // placed as the wind-up starts, with a delay equal to the wind-up's 0.75 seconds;
                // change both together or the blow and the pose drift apart.
                SlamZone z;
                z.x = c.pos.x + b.dir.x * 1.1f;
                z.y = c.pos.y + b.dir.y * 1.1f;
                z.radius = 1.9f;
                z.delay = 0.75f;
                z.damage = c.damage;
                world.slam_zones.push_back(z);
            } else if (b.d > 3.5f && b.d < 9.0f && c.special_cooldown <= 0.0f &&
                       line_is_clear(world.map, c.pos.x, c.pos.y, p.x, p.y)) {
                set_creature_state(c, CREATURE_WINDUP, 0.6f);
                c.variant = HEAVY_CHARGE;
                c.aim = b.dir;
            }
            break;
        }
        case CREATURE_WINDUP:
            c.state_timer -= dt;
            // Only a charge keeps tracking, up to its last 0.15 seconds. A slam keeps its first
            // aim because its zone is already on the ground.
            if (c.variant == HEAVY_CHARGE && c.state_timer > 0.15f) c.aim = b.dir;
            if (c.state_timer <= 0.0f) {
                if (c.variant == HEAVY_SLAM) {
                    set_creature_state(c, CREATURE_RECOVER, 0.7f);
                    c.cooldown = 1.2f;
                } else {
                    set_creature_state(c, CREATURE_STRIKE, 0.85f);
                    c.hit_done = 0;
                }
            }
            break;
        case CREATURE_STRIKE: {
            c.state_timer -= dt;
            // Covers about 8 units in the open over 0.85 seconds.
            const bool blocked = move_with_collision(world, c, c.aim.x * 9.5f * dt, c.aim.y * 9.5f * dt);
            strike_if_in_reach(world, c, c.radius + 0.45f, 0.9f);
            // A refusal on either axis counts, so even a glancing touch of a wall ends the charge.
            // The stun lasts 1.1 seconds against 0.5 for a charge that runs its course.
            if (blocked) {
                set_creature_state(c, CREATURE_STUNNED, 1.1f);
                c.special_cooldown = 4.0f;
                // Takes the larger value so that a stronger shake already under way is not cut
                // short.
                world.shake = std::max(world.shake, 0.3f);
                queue_sound(world, SOUND_THUD, 0.7f);
                spawn_particles(world, c.pos.x + c.aim.x * c.radius, c.pos.y + c.aim.y * c.radius, 14,
                                colour_from_bytes(130, 125, 120), 4.0f, 0);
            } else if (c.state_timer <= 0.0f) {
                set_creature_state(c, CREATURE_RECOVER, 0.5f);
                c.special_cooldown = 4.0f;
            }
            break;
        }
        default:  // recover or stunned
            c.state_timer -= dt;
            if (c.state_timer <= 0.0f) c.state = CREATURE_CHASE;
            break;
    }
}

// ---- Finish ----

bool faces_its_movement(uint8_t kind) {
    // These kinds turn along their path while chasing; the others keep facing the player even when
    // they circle or back away.
    switch (kind) {
        case CREATURE_HOLLOW:
        case CREATURE_CRAWLER:
        case CREATURE_BRUTE:
        case CREATURE_BELL_WARDEN:
        case CREATURE_BONE_SPIDER:
        case CREATURE_SPIRIT_WOLF:
        case CREATURE_SKELETON_KNIGHT:
            return true;
        default:
            return false;
    }
}

void turn_toward(Creature& c, Vec2 target, float max_turn) {
    const float facing = std::atan2(c.look.y, c.look.x);
    const float want = std::atan2(target.y, target.x);
    // Wraps the difference so the turn goes the short way round. Facing -3.0 and wanting 3.0
    // differ by 6.0, which becomes about -0.28.
    float delta = std::fmod(want - facing + HALF_TURN, FULL_TURN);
    // fmod keeps the sign of its first argument, so a negative remainder must be lifted into the
    // range from 0 to a full turn before half a turn is taken off.
    if (delta < 0.0f) delta += FULL_TURN;
    delta = std::clamp(delta - HALF_TURN, -max_turn, max_turn);
    const float a = facing + delta;
    c.look = Vec2{std::cos(a), std::sin(a)};
}

// Positions and state noted during step_creature for finish_step. Two positions are needed because
// knockback should move the legs but not turn the body.
struct StepMarks {
    Vec2 at_start;         // before the knockback
    Vec2 before_behaviour; // after the knockback
    uint8_t start_state = 0;
    bool behaviour_ran = false;
};

void finish_step(Creature& c, const PlayerBearing& b, const StepMarks& m, float dt) {
    const bool was_chasing = m.start_state == CREATURE_IDLE || m.start_state == CREATURE_CHASE;
    const Vec2 moved{c.pos.x - m.before_behaviour.x, c.pos.y - m.before_behaviour.y};
    const float moved2 = moved.x * moved.x + moved.y * moved.y;
    if (m.behaviour_ran) {
        if (was_chasing && moved2 < 0.00001f) c.walk_vel = scale(c.walk_vel, std::exp(-STILL_DAMPING * dt));
        // A strike keeps its facing along the attack. Very close to the player the bearing is too
        // unsteady to turn by.
        if (b.d > 0.01f && c.state != CREATURE_STRIKE) {
            Vec2 target = b.dir;
            // The squared threshold is a move of about 0.006 units; below that the direction is
            // mostly jitter, so the creature faces the player instead.
            if (was_chasing && moved2 > 0.00004f && faces_its_movement(c.kind)) target = moved;
            turn_toward(c, target, (is_boss_kind(c.kind) ? BOSS_TURN_RATE : TURN_RATE) * dt);
        }
    }
    if (c.state == m.start_state) c.state_time += dt;
    else c.state_time = 0.0f;

    const float m_len = length(Vec2{c.pos.x - m.at_start.x, c.pos.y - m.at_start.y});
    const float stride = creature_motion(c.kind).stride * (c.elite ? 1.25f : 1.0f);
    // The phase follows distance, not time, so feet match the ground. A Hollow with stride 0.36
    // gains a full turn every 0.6 units, an elite one every 0.75.
    c.walk_phase += m_len * FULL_TURN * 0.6f / stride;
    // Compares the distance covered with what the creature's own speed allows in this frame. The
    // floors prevent division by zero for a still kind or an empty frame.
    float target_blend = std::min(1.0f, m_len / (std::max(c.speed, 0.7f) * std::max(dt, 0.001f)));
    // The comparison relies on wind-up and all later states having higher values than idle and
    // chase.
    if (c.state >= CREATURE_WINDUP) target_blend *= 0.32f;
    c.walk_blend += (target_blend - c.walk_blend) * (1.0f - std::exp(-WALK_BLEND_RATE * dt));
    if (c.state >= CREATURE_WINDUP) c.walk_vel = scale(c.walk_vel, std::exp(-STILL_DAMPING * dt));

    // The cap at 1 stops a frame longer than a ninth of a second from overshooting the pose.
    c.windup_pose += ((c.state == CREATURE_WINDUP ? 1.0f : 0.0f) - c.windup_pose) * std::min(WINDUP_POSE_RATE * dt, 1.0f);
    c.lunge_pose += ((c.state == CREATURE_STRIKE ? 1.0f : 0.0f) - c.lunge_pose) * std::min(LUNGE_POSE_RATE * dt, 1.0f);
}

// Separation: one creature's share of a push.
void push_apart(const DepthMap& map, Creature& c, float dx, float dy) {
    // A lunge or charge holds its line through the crowd; the other creature of the pair still
    // takes its own share.
    if (c.state == CREATURE_STRIKE) return;
    if (creature_motion(c.kind).passes_walls) {
        // Kept inside the active area, as its own moves are: pushed past the
        // edge it could never move again.
        if (inside_active_area(map, c.pos.x + dx, c.pos.y + dy)) {
            c.pos.x += dx;
            c.pos.y += dy;
        }
        return;
    }
    walk_in_sub_steps(map, c.pos, c.radius, dx, dy);
}

}  // namespace

PlayerBearing bearing_to_player(const WorldState& world, Vec2 from) {
    const Vec2 p = world.player.player_pos;
    const Vec2 v{p.x - from.x, p.y - from.y};
    PlayerBearing b;
    b.d = length(v);
    if (b.d > NEAR_ZERO) b.dir = Vec2{v.x / b.d, v.y / b.d};
    return b;
}

bool move_with_collision(WorldState& world, Creature& creature, float dx, float dy) {
    if (creature_motion(creature.kind).passes_walls) {
        const float x = creature.pos.x + dx;
        const float y = creature.pos.y + dy;
        // All or nothing, with no slide along the edge. The false result means callers never treat
        // such a creature as blocked, so its walk velocity survives a refused move.
        if (inside_active_area(world.map, x, y)) creature.pos = Vec2{x, y};
        return false;
    }
    return walk_in_sub_steps(world.map, creature.pos, creature.radius, dx, dy);
}

void steer_creature(WorldState& world, Creature& c, Vec2 w, float factor, float dt) {
    // The dt ratio is 1 for frames of a millisecond or more; shorter frames scale the wanted speed
    // down, to zero at dt 0.
    const float k = c.speed * factor * (dt / std::max(dt, 0.001f));
    const Vec2 wanted = scale(w, k);
    // Exponential easing keeps the response nearly the same at any frame rate: at rate 8.7 and 60
    // frames per second, about 13 percent of the gap closes per frame.
    const float blend = 1.0f - std::exp(-creature_motion(c.kind).steering_rate * dt);
    c.walk_vel.x += (wanted.x - c.walk_vel.x) * blend;
    c.walk_vel.y += (wanted.y - c.walk_vel.y) * blend;
    const Vec2 before = c.pos;
    if (move_with_collision(world, c, c.walk_vel.x * dt, c.walk_vel.y * dt)) {
        const float inv = 1.0f / std::max(dt, 0.001f);
        // Without this, speed pressed into a wall would build up and carry on once the wall ended;
        // the part that slid along it is kept.
        c.walk_vel = Vec2{(c.pos.x - before.x) * inv, (c.pos.y - before.y) * inv};
    }
}

void strike_if_in_reach(WorldState& world, Creature& c, float reach, float factor) {
    if (c.hit_done) return;
    // Measures afresh instead of using the step's bearing, since the creature has just moved.
    if (!(bearing_to_player(world, c.pos).d < reach)) return;
    c.hit_done = 1;
    damage_player(world, c.damage * factor, c.pos.x, c.pos.y);
}

void fire_hostile_shot(WorldState& world, float x, float y, float angle, float speed, float radius, float damage,
                       float life, uint8_t look) {
    Projectile p;
    p.x = x;
    p.y = y;
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.radius = radius;
    p.damage = damage;
    p.life = life;
    p.pierce = 0;
    p.friendly = 0;
    p.look = look;
    world.projectiles.push_back(std::move(p));
}

void step_creature(WorldState& world, Creature& c, float dt) {
    // This bearing serves the whole step, so knockback and steering later in the frame do not
    // change the distances that decisions use.
    const PlayerBearing b = bearing_to_player(world, c.pos);
    StepMarks m;
    m.at_start = c.pos;
    m.start_state = c.state;

    // The timers run on below zero without a floor; the attack tests therefore compare with <= 0.
    c.hurt -= dt;
    c.cooldown -= dt;
    c.special_cooldown -= dt;
    c.clock += dt;

    // Runs before noticing, so an idle creature burns too, and so does any creature after the
    // player's death.
    burn(world, c, dt);

    // The push fades exponentially and is ignored below 0.05; in all it carries a creature roughly
    // an eighth of its starting speed, so 4 gives about half a unit.
    if (length(c.knock) > 0.05f) {
        move_with_collision(world, c, c.knock.x * dt, c.knock.y * dt);
        c.knock = scale(c.knock, std::exp(-8.0f * dt));
    }
    m.before_behaviour = c.pos;

    const bool waiting = notice(world, c, b);
    if (!waiting && !world.player.dead) {
        // Ordinary kinds never reach the enrage check. When it returns true, the boss loses its
        // behaviour for this frame.
        const bool staggered_by_enrage = is_boss_kind(c.kind) && check_boss_enrage(world, c, b);
        if (!staggered_by_enrage) {
            m.behaviour_ran = true;
            switch (creature_motion(c.kind).group) {
                case GROUP_LUNGER: step_lunger(world, c, b, dt); break;
                case GROUP_WEAVER: step_weaver(world, c, b, dt); break;
                case GROUP_RANGED: step_ranged(world, c, b, dt); break;
                case GROUP_DASHER: step_dasher(world, c, b, dt); break;
                case GROUP_HEAVY: step_heavy(world, c, b, dt); break;
                case GROUP_WARDEN: step_bell_warden(world, c, b, dt); break;
                case GROUP_KING: step_hollow_king(world, c, b, dt); break;
            }
        }
    }
    // Runs for waiting creatures as well, so poses and walk blend settle even when no behaviour
    // ran.
    finish_step(c, b, m, dt);
}

void separate_creatures(WorldState& world) {
    std::vector<Creature>& list = world.creatures;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            Creature& a = list[i];
            Creature& c = list[j];
            // The factor lets bodies overlap by 15 percent of their combined radii before they are
            // pushed.
            const float t = 0.85f * (a.radius + c.radius);
            const float dx = c.pos.x - a.pos.x;
            const float dy = c.pos.y - a.pos.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Creatures at practically the same spot are skipped, since there is no direction to
            // push in and the division below would blow up.
            if (!(d > 0.001f && d < t)) continue;
            // Two creatures of radius 0.4 have t = 0.68; at distance 0.5 the factor is 0.18, so
            // each moves 0.09 and the gap of 0.18 closes.
            const float push = (t - d) * 0.5f / d;
            const Vec2 p{dx * push, dy * push};
            float wa = 1.0f, wc = 1.0f;
            // A boss stands still and the other takes the whole push. If both are bosses, the one
            // later in the list gives way.
            if (is_boss_kind(a.kind)) {
                wa = 0.0f;
                wc = 2.0f;
            } else if (is_boss_kind(c.kind)) {
                wa = 2.0f;
                wc = 0.0f;
            }
            // Moves take effect at once, so later pairs see the new positions and the result
            // depends on list order.
            if (wa > 0.0f) push_apart(world.map, a, -p.x * wa, -p.y * wa);
            if (wc > 0.0f) push_apart(world.map, c, p.x * wc, p.y * wc);
        }
    }
}

void run_creature_step(WorldState& world, float dt) {
    std::vector<Creature> taken;
    // Adding to the list being walked could reallocate it and leave the reference held by
    // step_creature dangling.
    taken.swap(world.creatures);  // spawns during the step land in the empty list
    world.creatures_at_start = taken.size();
    for (Creature& c : taken) step_creature(world, c, dt);
    // Newcomers go to the end and get their first step on the next frame; the existing order,
    // which replays depend on, is unchanged.
    if (!world.creatures.empty()) taken.insert(taken.end(), world.creatures.begin(), world.creatures.end());
    world.creatures.swap(taken);
}
