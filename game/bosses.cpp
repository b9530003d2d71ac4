// Boss behaviour. The order of random draws is part of each pattern.
#include "game/bosses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/damage.h"
#include "game/particles.h"
#include "game/creature.h"
#include "game/creature_behaviour.h"
#include "game/effects.h"
#include "game/level_object.h"
#include "game/population.h"
#include "game/rng.h"
#include "game/sound_event.h"
#include "game/world.h"
#include "game/scalar.h"

namespace {

std::string_view boss_title(uint8_t kind) {
    return kind == CREATURE_HOLLOW_KING ? "The Hollow King" : "The Bell Warden";
}

// The zone stores a position, not its caster, so it stays where it was placed when the boss moves.
// Callers pass a delay equal to the wind-up they start, so blow and state change fall together.
void add_slam_zone(WorldState& world, float x, float y, float radius, float delay, float damage) {
    SlamZone z;
    z.x = x;
    z.y = y;
    z.radius = radius;
    z.delay = delay;
    z.damage = damage;
    world.slam_zones.push_back(z);
}

// Creatures in the place during the creature step: those taken out when it
// began plus those spawned since (the fresh list).
uint64_t creatures_in_place(const WorldState& world) { return world.creatures_at_start + world.creatures.size(); }

// A summoned creature: the last one spawned, alerted and chasing, without souls.
void wake_summon(WorldState& world, Colour mark) {
    // Takes the last entry of the creature list, so it must run straight after spawn_creature,
    // before anything else is added.
    Creature& s = world.creatures.back();
    s.alerted = 1;
    s.state = CREATURE_CHASE;
    s.souls = 0;
    spawn_particles(world, s.pos.x, s.pos.y, 12, mark, 3.0f, 1);
}

// Advances the pattern counter (a small whole number kept as a float).
float next_pattern(float counter, float cycle) { return std::fmod(counter + 1.0f, cycle); }

// ---- Bell Warden ----

enum WardenVariant : uint8_t { WARDEN_SLAM = 0, WARDEN_CHARGE = 1, WARDEN_VOLLEY = 2, WARDEN_SUMMON = 3 };

// One draw turns the whole ring, then the n shots are spaced evenly: 10 shots lie 36 degrees
// apart, each starting 0.6 units out from the Warden.
void warden_volley_ring(WorldState& world, const Creature& w, int n, float speed, float damage) {
    const float phase = FULL_TURN * draw_random_unit(world.rng);
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(n) * FULL_TURN + phase;
        fire_hostile_shot(world, w.pos.x + std::cos(a) * 0.6f, w.pos.y + std::sin(a) * 0.6f, a, speed, 0.18f, damage,
                          4.5f, LOOK_WARDEN_SHOT);
    }
}

void warden_summon(WorldState& world, Creature& w, bool enraged) {
    // This test comes before the draw, so a summon refused for crowding uses up no random number.
    if (creatures_in_place(world) >= WARDEN_SUMMON_LIMIT) return;
    const float a = draw_random_unit(world.rng);  // radians, 0 to 1
    const Vec2 at = w.pos;
    for (int i = 0; i < 3; ++i) {
        const float angle = a + 2.1f * static_cast<float>(i);
        const Vec2 spot{at.x + std::cos(angle) * 2.2f, at.y + std::sin(angle) * 2.2f};
        // A blocked spot is skipped without a second try, so fewer than three may appear; when the
        // first spot is blocked, the enraged Warden's Hollow does not come either.
        if (!box_is_free(world.map, spot.x, spot.y, 0.4f)) continue;
        const uint8_t kind = (i == 0 && enraged) ? CREATURE_HOLLOW : CREATURE_CRAWLER;
        spawn_creature(world, kind, spot.x, spot.y, false);
        wake_summon(world, colour_from_bytes(120, 255, 170));
    }
}

void warden_chase(WorldState& world, Creature& w, const PlayerBearing& b, float dt, float f, float speed_factor,
                  bool enraged) {
    if (b.d > 1.6f) steer_creature(world, w, chase_direction(world, w), speed_factor, dt);
    // The slam has its own timer and is tested first, so it can come while cooldown still runs,
    // and it leaves the pattern counter where it was.
    if (b.d < 2.6f && w.special_cooldown <= 0.0f) {
        set_creature_state(w, CREATURE_WINDUP, 0.98f * f);
        w.variant = WARDEN_SLAM;
        w.aim = b.dir;
        // Placed 1.4 units towards the player with the same delay as the wind-up, so the blow
        // falls as the wind-up ends.
        add_slam_zone(world, w.pos.x + b.dir.x * 1.4f, w.pos.y + b.dir.y * 1.4f, 2.15f, 0.98f * f, w.damage);
        return;
    }
    if (w.cooldown > 0.0f) return;
    // The counter moves before it is read: from 0 the order is volley, summon, charge, then volley
    // again.
    w.pattern = next_pattern(w.pattern, 3.0f);
    switch (static_cast<int>(w.pattern)) {
        case 0:
            w.count = enraged ? 3 : 2;
            set_creature_state(w, CREATURE_WINDUP, 0.95f * f);
            w.variant = WARDEN_CHARGE;
            queue_sound(world, SOUND_HORN, 0.8f);
            break;
        case 1:
            w.count = enraged ? 2 : 1;
            set_creature_state(w, CREATURE_WINDUP, 1.1f * f);
            w.variant = WARDEN_VOLLEY;
            add_slam_zone(world, w.pos.x, w.pos.y, 2.55f, 1.1f * f, w.damage);
            break;
        default:
            set_creature_state(w, CREATURE_WINDUP, 0.9f);
            w.variant = WARDEN_SUMMON;
            queue_sound(world, SOUND_HORN, 0.9f);
            break;
    }
}

void warden_windup(WorldState& world, Creature& w, const PlayerBearing& b, float dt, float f, bool enraged) {
    w.state_timer -= dt;
    // The charge keeps following the player until 0.12 s before it starts; then the aim stays
    // fixed, which leaves a moment to step aside.
    if (w.variant == WARDEN_CHARGE && w.state_timer > 0.12f) w.aim = b.dir;
    if (w.state_timer > 0.0f) return;
    switch (w.variant) {
        case WARDEN_SLAM:
            set_creature_state(w, CREATURE_RECOVER, 0.6f * f);
            w.special_cooldown = 2.5f;
            break;
        case WARDEN_CHARGE:
            set_creature_state(w, CREATURE_STRIKE, 0.7f);
            w.hit_done = 0;
            break;
        case WARDEN_VOLLEY:
            warden_volley_ring(world, w, enraged ? 14 : 10, 5.2f, 0.6f * w.damage);
            queue_sound(world, SOUND_CHIME, 1.0f);
            w.count -= 1;
            if (w.count >= 1) {
                // The state stays CREATURE_WINDUP with a fresh timer, so this case runs again for
                // the next ring, with a new slam zone on the same 0.5 s.
                w.state_timer = 0.5f;
                add_slam_zone(world, w.pos.x, w.pos.y, 2.55f, 0.5f, w.damage);
            } else {
                set_creature_state(w, CREATURE_RECOVER, 0.8f * f);
                w.cooldown = 1.4f * f;
            }
            break;
        default:
            warden_summon(world, w, enraged);
            set_creature_state(w, CREATURE_RECOVER, 0.5f);
            w.cooldown = 1.5f * f;
            break;
    }
}

void warden_charge(WorldState& world, Creature& w, float dt, float f, bool enraged) {
    w.state_timer -= dt;
    const bool blocked = move_with_collision(world, w, w.aim.x * 12.0f * dt, w.aim.y * 12.0f * dt);
    strike_if_in_reach(world, w, w.radius + 0.4f, 1.0f);
    if (blocked) {
        world.shake = std::max(world.shake, 0.45f);
        queue_sound(world, SOUND_THUD, 0.9f);
        spawn_particles(world, w.pos.x + w.aim.x * w.radius, w.pos.y + w.aim.y * w.radius, 20,
                        colour_from_bytes(130, 125, 120), 5.0f, 0);
        if (enraged) warden_volley_ring(world, w, 8, 4.5f, 0.5f * w.damage);
    }
    if (!blocked && w.state_timer > 0.0f) return;
    // variant still reads WARDEN_CHARGE, so the short wind-up aims afresh and leads to another
    // strike: two charges in a chain, three when enraged.
    w.count -= 1;
    if (w.count >= 1) {
        set_creature_state(w, CREATURE_WINDUP, 0.42f * f);  // the next charge's wind-up
    } else {
        set_creature_state(w, CREATURE_RECOVER, f);
        w.cooldown = 1.8f * f;
    }
}

// ---- Hollow King ----

enum KingVariant : uint8_t { KING_SPIRAL = 1, KING_RINGS = 2, KING_BLINK = 3, KING_FANS = 4, KING_SUMMON = 5 };

// Returns a reference, so the empty room used for an out-of-range exit_room is static and outlives
// the call; its zero size makes clamp_to_arena leave the point alone.
const Room& king_arena(const WorldState& world) {
    static const Room fallback{0, 0, 0, 0};
    const auto& rooms = world.map.rooms;
    return world.map.exit_room < rooms.size() ? rooms[world.map.exit_room] : fallback;
}

// The arena clamp, skipped on a map without a usable room and off a boss
// depth, where the exit room is no arena (the creature zoo shows the King in
// the open forest: clamped, it would leave its place for the far exit room).
Vec2 clamp_to_arena(const WorldState& world, float x, float y) {
    const Room& r = king_arena(world);
    if (!world.boss_depth || r.w < 2 || r.h < 2) return Vec2{x, y};
    return clamp_to_room(r, x, y);
}

void king_particles(WorldState& world, Vec2 at) {
    spawn_particles(world, at.x, at.y, 24, colour_from_bytes(190, 110, 255), 4.0f, 1);
}

void king_chase(WorldState& world, Creature& k, const PlayerBearing& b, float dt, bool enraged) {
    const Vec2 dir = b.dir;
    Vec2 w;
    // Beyond 7 units he closes in, from 3.4 to 7 he circles, and nearer he backs off while
    // sidestepping. With dir (1, 0) these give (1, 0), (0, 1) and (-1, 0.5).
    if (b.d > 7.0f) w = dir;
    else if (b.d >= 3.4f) w = Vec2{-dir.y, dir.x};
    else w = Vec2{-0.5f * dir.y - dir.x, 0.5f * dir.x - dir.y};
    const float l = std::sqrt(w.x * w.x + w.y * w.y);
    // The nearest band's vector is about 1.118 long, so it is scaled to unit length; the test
    // avoids dividing by zero when dir is zero.
    w = l > 0.00001f ? Vec2{w.x / l, w.y / l} : Vec2{-dir.y, dir.x};
    steer_creature(world, k, w, 1.0f, dt);
    k.pos = clamp_to_arena(world, k.pos.x, k.pos.y);

    if (k.cooldown > 0.0f) return;
    // Variants run one above the counter: 3 + 1 wraps to 0 in a cycle of 4 and gives KING_SPIRAL,
    // while the cycle of 5 lets it reach 4, KING_SUMMON. He therefore summons only when enraged.
    k.pattern = next_pattern(k.pattern, enraged ? 5.0f : 4.0f);
    k.variant = static_cast<uint8_t>(k.pattern + 1.0f);
    // The state is set directly, so each case below has to set state_timer itself.
    k.state = CREATURE_WINDUP;
    switch (k.variant) {
        case KING_SPIRAL:
            k.state_timer = 0.85f;
            k.spin = std::atan2(dir.y, dir.x);
            break;
        case KING_RINGS:
            k.state_timer = 0.85f;
            k.count = enraged ? 3 : 2;
            break;
        case KING_BLINK:
            k.state_timer = 0.72f;
            // For the blink, count is a stage: 0 before the jump, 1 once he has landed.
            k.count = 0;
            queue_sound(world, SOUND_PORTAL, 0.8f);
            break;
        case KING_FANS:
            k.state_timer = 0.7f;
            k.count = enraged ? 3 : 2;
            break;
        default:
            k.state_timer = 0.9f;
            queue_sound(world, SOUND_HORN, 0.9f);
            break;
    }
}

void king_blink(WorldState& world, Creature& k, const PlayerBearing& b, bool enraged) {
    king_particles(world, k.pos);
    const Vec2 p = world.player.player_pos;
    // Fallback on the near side of the player, used when none of the twelve tries below finds free
    // ground.
    Vec2 spot = clamp_to_arena(world, p.x - b.dir.x * 2.0f, p.y - b.dir.y * 2.0f);
    for (int i = 0; i < 12; ++i) {
        const float theta = FULL_TURN * draw_random_unit(world.rng);
        const Vec2 s = clamp_to_arena(world, p.x + std::cos(theta) * 2.2f, p.y + std::sin(theta) * 2.2f);
        // The clamp comes before this test, so the point checked is the point used. Stopping at
        // the first free one means the number of draws varies from 1 to 12.
        if (box_is_free(world.map, s.x, s.y, 0.5f)) {
            spot = s;
            break;
        }
    }
    k.pos = spot;
    king_particles(world, k.pos);
    k.count = 1;
    k.state_timer = enraged ? 0.6f : 0.75f;
    // state_timer is set just above and reused as the delay, so the slam lands when the second
    // wind-up ends.
    add_slam_zone(world, spot.x, spot.y, 2.5f, k.state_timer, 1.2f * k.damage);
}

void king_windup(WorldState& world, Creature& k, const PlayerBearing& b, float dt, bool enraged) {
    k.state_timer -= dt;
    if (k.state_timer > 0.0f) return;
    switch (k.variant) {
        case KING_SPIRAL:
            set_creature_state(k, CREATURE_STRIKE, enraged ? 3.6f : 3.0f);
            k.special_cooldown = 0.0f;  // the volley timer
            break;
        case KING_RINGS:
            // The phase follows the falling count, so successive rings are turned against each
            // other: 0.4 then 0.2 radians, with 0.6 first when enraged.
            spawn_projectile_ring(world, k.pos.x, k.pos.y, enraged ? 14 : 11, 4.2f,
                                  static_cast<float>(k.count) * 0.2f, 0.6f * k.damage);
            queue_sound(world, SOUND_BLAST, 0.8f);
            push_effect_ring(world, k.pos.x, k.pos.y, colour_from_bytes(190, 110, 255));
            k.count -= 1;
            if (k.count > 0) {
                k.state_timer = 0.55f;
            } else {
                set_creature_state(k, CREATURE_RECOVER, 0.85f);
                k.cooldown = enraged ? 1.45f : 1.9f;
            }
            break;
        case KING_BLINK:
            // Reached twice: the first time he jumps and the timer restarts, the second time he
            // goes on to recover.
            if (k.count == 0) {
                king_blink(world, k, b, enraged);
            } else {
                if (enraged) spawn_projectile_ring(world, k.pos.x, k.pos.y, 12, 5.0f, 0.0f, 0.5f * k.damage);
                set_creature_state(k, CREATURE_RECOVER, 0.8f);
                k.cooldown = enraged ? 0.8f : 1.3f;
            }
            break;
        case KING_FANS: {
            // The bearing is taken anew for each fan, so a later fan follows a player who has
            // moved.
            const float a = std::atan2(b.dir.y, b.dir.x);
            const int n = enraged ? 7 : 5;
            const float x = k.pos.x + b.dir.x * 0.6f;
            const float y = k.pos.y + b.dir.y * 0.6f;
            for (int i = 0; i < n; ++i) {
                // Centres the fan on the bearing: with n = 5 the offsets are -0.34, -0.17, 0, 0.17
                // and 0.34 radians.
                const float off = (static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * 0.17f;
                fire_hostile_shot(world, x, y, a + off, 8.5f, 0.22f, 0.6f * k.damage, 6.0f, LOOK_KING_SHOT);
            }
            queue_sound(world, SOUND_BLAST, 0.7f);
            k.count -= 1;
            if (k.count > 0) {
                k.state_timer = 0.38f;
            } else {
                set_creature_state(k, CREATURE_RECOVER, 0.85f);
                k.cooldown = enraged ? 0.8f : 1.3f;
            }
            break;
        }
        default:
            if (creatures_in_place(world) <= KING_SUMMON_LIMIT) {
                const Vec2 off{2.63275f, 1.43828f};  // 3 units out at ±0.5 rad
                const Vec2 first = clamp_to_arena(world, k.pos.x + off.x, k.pos.y + off.y);
                // The second spot is the first mirrored through the King, so the two Wraiths flank
                // him unless the clamp moves them.
                const Vec2 second = clamp_to_arena(world, k.pos.x - off.x, k.pos.y - off.y);
                for (const Vec2& s : {first, second}) {
                    spawn_creature(world, CREATURE_WRAITH, s.x, s.y, false);
                    wake_summon(world, colour_from_bytes(120, 220, 210));
                }
            }
            set_creature_state(k, CREATURE_RECOVER, 0.85f);
            k.cooldown = 1.0f;
            break;
    }
}

void king_spiral(WorldState& world, Creature& k, float dt, bool enraged) {
    k.state_timer -= dt;
    k.special_cooldown -= dt;  // the volley timer
    k.spin += (enraged ? 2.6f : 2.2f) * dt;
    const int n = enraged ? 3 : 2;
    // Adding 0.13 instead of resetting keeps the remainder, so the average rate does not depend on
    // the step length: a timer of 0.02 with dt 0.05 goes to -0.03, fires and becomes 0.10. A long
    // step fires several volleys at the same angle.
    while (k.special_cooldown <= 0.0f) {
        k.special_cooldown += 0.13f;
        for (int i = 0; i < n; ++i) {
            const float a = k.spin + static_cast<float>(i) * FULL_TURN / static_cast<float>(n);
            fire_hostile_shot(world, k.pos.x + std::cos(a) * 0.6f, k.pos.y + std::sin(a) * 0.6f, a, 5.4f, 0.22f,
                              0.55f * k.damage, 6.0f, LOOK_KING_SHOT);
        }
    }
    // A chance of 6 * dt per step averages about six sounds a second. The draw is made on every
    // spiral step, whether or not a sound follows, so it is part of the random sequence.
    if (draw_random_unit(world.rng) < 6.0f * dt) queue_sound(world, SOUND_BLAST, 0.25f);
    if (k.state_timer <= 0.0f) {
        set_creature_state(k, CREATURE_RECOVER, 0.7f);
        k.cooldown = enraged ? 0.9f : 1.5f;
    }
}

}  // namespace

void spawn_projectile_ring(WorldState& world, float x, float y, uint32_t n, float speed, float phase, float damage) {
    for (uint32_t i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(n) * FULL_TURN + phase;
        fire_hostile_shot(world, x + std::cos(a) * 0.6f, y + std::sin(a) * 0.6f, a, speed, 0.22f, damage, 6.0f,
                          LOOK_KING_SHOT);
    }
}

// Keeps points one unit inside the room: the boss hall, x 20 and width 32, allows 21 to 51.
// std::clamp needs its bounds in order, so in a room narrower than 2 the upper bound is raised to
// the lower one.
Vec2 clamp_to_room(const Room& room, float x, float y) {
    const float x0 = static_cast<float>(room.x) + 1.0f;
    const float y0 = static_cast<float>(room.y) + 1.0f;
    const float x1 = static_cast<float>(room.x + room.w) - 1.0f;
    const float y1 = static_cast<float>(room.y + room.h) - 1.0f;
    return Vec2{std::clamp(x, x0, std::max(x0, x1)), std::clamp(y, y0, std::max(y0, y1))};
}

// Strictly below half: at exactly half health a boss is not yet enraged. The step functions ask
// this afresh each time, while the enraged field records that the outburst has been played.
bool boss_is_enraged(const Creature& boss) { return boss.health < 0.5f * boss.max_health; }

// Plays the change once and returns true on that step alone. It replaces whatever state the boss
// was in with a 1.4 s recovery, so an attack under way is cut off.
bool check_boss_enrage(WorldState& world, Creature& boss, const PlayerBearing& b) {
    if (boss.enraged || !boss_is_enraged(boss)) return false;
    boss.enraged = 1;
    set_creature_state(boss, CREATURE_RECOVER, 1.4f);
    boss.cooldown = 0.8f;
    queue_sound(world, SOUND_HORN, 1.0f);
    queue_sound(world, SOUND_CHIME, 0.9f);
    world.shake = std::max(world.shake, 0.8f);
    world.hitstop = std::max(world.hitstop, 0.12f);
    push_plain_ring(world, boss.pos.x, boss.pos.y, 6.0f, 0.7f, colour_from_bytes(255, 90, 40));
    push_plain_ring(world, boss.pos.x, boss.pos.y, 3.5f, 0.45f, colour_from_bytes(255, 255, 255));
    spawn_particles(world, boss.pos.x, boss.pos.y, 50, colour_from_bytes(255, 120, 50), 9.0f, 1);
    for (Projectile& p : world.projectiles)
        if (!p.friendly) p.dying = 1;
    // Drops blows still pending from the attack that was cut off.
    world.slam_zones.clear();
    if (b.d < 5.0f) {
        world.player.knock_vel.x += b.dir.x * 14.0f;
        world.player.knock_vel.y += b.dir.y * 14.0f;
    }
    world.toast = std::string(boss_title(boss.kind)) + " is enraged!";
    world.toast_time = 3.0f;
    return true;
}

void step_bell_warden(WorldState& world, Creature& w, const PlayerBearing& b, float dt) {
    const bool enraged = boss_is_enraged(w);
    const float f = enraged ? 0.94f : 1.0f;             // tempo: multiplies its attack times
    const float speed_factor = enraged ? 1.25f : 1.0f;
    switch (w.state) {
        case CREATURE_IDLE:
        case CREATURE_CHASE: warden_chase(world, w, b, dt, f, speed_factor, enraged); break;
        case CREATURE_WINDUP: warden_windup(world, w, b, dt, f, enraged); break;
        case CREATURE_STRIKE: warden_charge(world, w, dt, f, enraged); break;
        default:
            w.state_timer -= dt;
            if (w.state_timer <= 0.0f) w.state = CREATURE_CHASE;
            break;
    }
}

void step_hollow_king(WorldState& world, Creature& k, const PlayerBearing& b, float dt) {
    const bool enraged = boss_is_enraged(k);
    switch (k.state) {
        case CREATURE_IDLE:
        case CREATURE_CHASE: king_chase(world, k, b, dt, enraged); break;
        case CREATURE_WINDUP: king_windup(world, k, b, dt, enraged); break;
        // Only the spiral uses CREATURE_STRIKE; the King's other attacks are let loose from
        // king_windup itself.
        case CREATURE_STRIKE: king_spiral(world, k, dt, enraged); break;
        default:
            k.state_timer -= dt;
            if (k.state_timer <= 0.0f) k.state = CREATURE_CHASE;
            break;
    }
}

void check_boss_first_sight(WorldState& world) {
    // boss_awake lets the horn and shake happen once; while no boss is alerted, the check simply
    // waits for a later call.
    if (!world.boss_depth || world.boss_awake) return;
    for (const Creature& c : world.creatures) {
        if (!is_boss_kind(c.kind) || !c.alerted) continue;
        world.boss_awake = 1;
        queue_sound(world, SOUND_HORN, 1.0f);
        world.shake = 0.5f;
        return;
    }
}

void apply_boss_death(WorldState& world, const Creature& boss) {
    world.exit_open = 1;
    // From here on clamp_to_arena and check_boss_first_sight no longer treat this as a boss depth.
    world.boss_depth = 0;
    world.shake = 0.9f;
    world.hitstop = 0.35f;
    push_plain_ring(world, boss.pos.x, boss.pos.y, 7.0f, 1.0f, colour_from_bytes(255, 220, 150));
    push_plain_ring(world, boss.pos.x, boss.pos.y, 4.0f, 0.7f, colour_from_bytes(255, 255, 255));
    queue_sound(world, SOUND_CHIME, 1.0f);
    queue_sound(world, SOUND_THUD, 1.0f);
    std::erase_if(world.projectiles, [](const Projectile& p) { return !p.friendly; });
    world.slam_zones.clear();
    // Brings the creatures still listed down to zero health and takes their souls, so they carry
    // no reward.
    for (Creature& c : world.creatures) {
        c.health = 0.0f;
        c.souls = 0;
    }
    LevelObject reliquary;
    reliquary.x = world.map.exit.x;
    reliquary.y = world.map.exit.y + 2.0f;
    reliquary.kind = OBJECT_RELIQUARY;
    world.objects.push_back(reliquary);
    world.toast = std::string(boss_title(boss.kind)) + " is slain. The way down is open.";
    world.toast_time = 5.0f;
    // won guards the timer, so killing a later King does not start the victory again.
    if (boss.kind == CREATURE_HOLLOW_KING && !world.won) {
        world.won = 1;
        world.victory_timer = 3.0f;
    }
}
