/*
 * Carries out spell casts and the attacks that follow from them. cast_spell checks the cooldown
 * and the cost, charges the player, records the cast, and hands a unit direction and the spell
 * power to cast_effect. That changes the player, adds projectiles, or strikes creatures through an
 * area or chain attack. The wisp works differently: its spell only sets two timers, and
 * run_wisp_step must then be called on each update to count them down and fire. Hits, sparks and
 * shots go into the shared WorldState, and random draws come from its one generator.
 */
#include "game/spells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/boons.h"
#include "game/damage.h"
#include "game/depth_map.h"
#include "game/particles.h"
#include "game/projectiles.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

// Second sound of each cast after the common one (0: none).
constexpr std::array<uint8_t, SPELL_COUNT> SPELL_SECOND_SOUND{
    0, SOUND_BLAST, SOUND_BLAST, SOUND_DRINK, 0, SOUND_BLAST, SOUND_BLOCK, SOUND_ROLL, SOUND_CAST, SOUND_BLOCK, SOUND_CHIME, SOUND_HURT};

constexpr Colour LIGHTNING_COLOUR = colour_from_bytes(150, 220, 255);

Projectile friendly_shot(Vec2 at, Vec2 velocity, float radius, float damage, float life, int32_t pierce,
                         uint8_t look) {
    Projectile p;
    p.x = at.x;
    p.y = at.y;
    p.vx = velocity.x;
    p.vy = velocity.y;
    p.radius = radius;
    p.damage = damage;
    p.life = life;
    p.pierce = pierce;
    p.friendly = 1;
    p.look = look;
    return p;
}

void spark(WorldState& world, float x, float y) {
    Particle s;
    s.x = x;
    s.y = y;
    s.life = 0.22f;
    s.full_life = 0.22f;
    s.size = 0.07f;
    s.color = LIGHTNING_COLOUR;
    s.glow = 1;
    world.particles.push_back(s);
}

// Expects the cost to be paid already and d to have length 1, because offsets, speeds and recoil
// are plain multiples of it.
void cast_effect(WorldState& world, uint8_t s, Vec2 d, float power) {
    PlayerState& p = world.player;
    Vec2 pos = p.player_pos;
    Vec2 start{pos.x + 0.4f * d.x, pos.y + 0.4f * d.y};
    bool grief = p.boons[BOON_PIERCING_GRIEF] > 0;
    float heading = std::atan2(d.y, d.x);
    switch (s) {
        case SPELL_SOUL_BOLT: {
            // The count is odd, so one shot always flies straight at full power. With one Twin
            // Sorrow, n is 3 and o runs -1, 0, 1: the side shots leave 0.2 radians off the heading
            // with 0.6 of the power.
            int n = 2 * p.boons[BOON_TWIN_SORROW] + 1;
            for (int j = 0; j < n; ++j) {
                float o = static_cast<float>(j) - static_cast<float>(n - 1) / 2.0f;
                float a = heading + 0.2f * o;
                float damage = o == 0.0f ? power : 0.6f * power;
                world.projectiles.push_back(friendly_shot(start, Vec2{13.0f * std::cos(a), 13.0f * std::sin(a)}, 0.2f,
                                                          damage, 1.6f, grief ? 99 : 0, LOOK_SOUL_BOLT));
            }
            p.knock_vel.x -= 1.2f * d.x;
            p.knock_vel.y -= 1.2f * d.y;
            break;
        }
        case SPELL_WITCHFIRE_NOVA: spell_burst(world, pos.x, pos.y, 3.0f, 0.7f * power + 40.0f, 1); break;
        case SPELL_CINDER_FAN:
            for (float off : {-0.34f, -0.17f, 0.0f, 0.17f, 0.34f}) {
                float a = heading + off;
                world.projectiles.push_back(friendly_shot(start, Vec2{11.5f * std::cos(a), 11.5f * std::sin(a)}, 0.24f,
                                                          0.46f * power, 4.0f, 0, LOOK_BOLT));
            }
            break;
        case SPELL_MENDING_LIGHT:
            p.health = std::min(p.health + 0.3f * p.max_health, p.max_health);
            spawn_particles(world, pos.x, pos.y, 24, spell_colour(3), 4.0f, 1);
            break;
        case SPELL_GRAVE_LANCE: {
            // The size is compared so that back() is touched only if a bolt was really added;
            // otherwise an older shot would be changed. A pierce below 4 becomes 3, and a higher
            // one is kept.
            size_t before = world.projectiles.size();
            spawn_soul_bolt(world, start.x, start.y, 18.0f * d.x, 18.0f * d.y, 1.5f * power);
            if (world.projectiles.size() > before && world.projectiles.back().pierce < 4)
                world.projectiles.back().pierce = 3;
            break;
        }
        case SPELL_EMBER_SEAL: {
            Vec2 seal = pos;
            walk_with_collision(world.map, seal, 3.2f * d.x, 3.2f * d.y);
            // If a wall stands between the caster and the spot reached, the seal falls back to the
            // caster's own position. cast_target then replaces the default set by cast_spell.
            if (!line_is_clear(world.map, pos.x, pos.y, seal.x, seal.y)) seal = pos;
            p.cast_target = seal;
            spell_burst(world, seal.x, seal.y, 2.25f, 0.7f * power + 33.0f, 5);
            break;
        }
        case SPELL_SILVER_WARD:
            // Taking the maximum means a ward never shortens a longer invulnerability already
            // running.
            p.invuln_timer = std::max(p.invuln_timer, 2.0f);
            push_spell_effect(world, pos.x, pos.y, 1.15f, 0.6f, 6);
            spawn_particles(world, pos.x, pos.y, 22, spell_colour(6), 3.0f, 1);
            break;
        case SPELL_VEIL_STEP:
            p.roll_dir = d;
            p.roll_timer = 0.34f;
            p.invuln_timer = std::max(p.invuln_timer, 0.4f);
            spawn_particles(world, pos.x, pos.y, 18, spell_colour(7), 3.5f, 1);
            break;
        case SPELL_CHAIN_LIGHTNING: cast_chain_lightning(world, pos.x, pos.y, d, 0.9f * power + 30.0f); break;
        case SPELL_FROST_NOVA:
            spell_burst(world, pos.x, pos.y, 3.3f, 0.3f * power + 14.0f, 9);
            // Runs after the burst, so creatures it killed are skipped. The two bosses take the
            // damage but are never stunned, and elites are held for 1.2 instead of 2.2.
            for (Creature& c : world.creatures) {
                if (!(c.health > 0.0f) || c.kind == CREATURE_BELL_WARDEN || c.kind == CREATURE_HOLLOW_KING) continue;
                if (length(Vec2{c.pos.x - pos.x, c.pos.y - pos.y}) > 3.3f + c.radius) continue;
                c.state = CREATURE_STUNNED;
                c.state_timer = c.elite ? 1.2f : 2.2f;
                c.walk_vel = Vec2{};
            }
            spawn_particles(world, pos.x, pos.y, 30, colour_from_bytes(230, 250, 255), 6.0f, 1);
            break;
        case SPELL_SUMMON_WISP:
            // Casting again resets the time to the full 12 seconds rather than adding to it.
            p.wisp_time = WISP_TIME;
            p.wisp_shot = 0.4f;
            spawn_particles(world, pos.x, pos.y, 26, spell_colour(10), 3.0f, 1);
            break;
        case SPELL_BLOOD_PACT:
            // Cannot kill the caster, because cast_spell refuses at a quarter of max health or
            // less. With a maximum of 100, a cast at 26 leaves 6.
            p.health -= 0.2f * p.max_health;
            p.focus = 100.0f;
            p.pact_flash = 0.25f;
            spawn_particles(world, pos.x, pos.y, 28, spell_colour(11), 4.0f, 0);
            push_spell_effect(world, pos.x, pos.y, 1.2f, 0.5f, 11);
            break;
        default: break;
    }
}

}  // namespace

Colour spell_colour(uint8_t spell) {
    const SpellColour& c = SPELL_COLOURS[spell < SPELL_COUNT ? spell : 0];
    return colour_from_bytes(c.r, c.g, c.b, c.a);
}

float spell_power(const WorldState& world) {
    const PlayerState& p = world.player;
    // Attunement 2 with one Piercing Grief gives 30 * 1.3 * 1.25 = 48.75.
    return 30.0f * (1.0f + 0.15f * static_cast<float>(p.attunement)) *
           (1.0f + 0.25f * static_cast<float>(p.boons[BOON_PIERCING_GRIEF]));
}

void cast_spell(WorldState& world, Vec2 aim) {
    PlayerState& p = world.player;
    // This refusal is silent, unlike the ones below, which play a sound.
    if (p.spell_cooldown > 0.0f) return;
    if (p.spell >= SPELL_COUNT) p.spell = SPELL_SOUL_BOLT;
    uint8_t s = p.spell;
    const SpellRow& row = SPELLS[s];
    if (s == SPELL_BLOOD_PACT) {
        // Blood Pact costs no focus in the table, so its price in health needs its own test.
        // Exactly a quarter is refused too.
        if (0.25f * p.max_health >= p.health) {
            queue_sound(world, SOUND_REFUSE, 0.4f);
            world.toast = "Blood Pact needs more than a quarter of your health";
            world.toast_time = 1.8f;
            return;
        }
    }
    if (p.focus < row.cost) {
        queue_sound(world, SOUND_REFUSE, 0.4f);
        // The sound plays in either case, but the message appears only while the book is open.
        if (p.book_open) {
            world.toast = std::string(row.name) + " needs " + std::to_string(static_cast<int>(row.cost)) + " focus";
            world.toast_time = 1.8f;
        }
        return;
    }
    // From here the cast is committed: it costs focus and starts the cooldown even if the effect
    // then hits nothing.
    p.focus -= row.cost;
    p.spell_cooldown = SPELL_COOLDOWN;
    p.last_spell = s;

    Vec2 to{aim.x - p.player_pos.x, aim.y - p.player_pos.y};
    float l = length(to);
    // An aim point on top of the player has no direction, so the way the player faces is used
    // instead of dividing by zero.
    Vec2 d = l > 0.00001f ? Vec2{to.x / l, to.y / l} : Vec2{std::cos(p.facing), std::sin(p.facing)};
    p.cast_origin = p.player_pos;
    p.cast_dir = d;
    // Must be set before cast_effect, since Ember Seal overwrites it with its own spot.
    p.cast_target = p.player_pos;

    cast_effect(world, s, d, spell_power(world));

    queue_sound(world, SOUND_CAST, 0.72f);
    if (SPELL_SECOND_SOUND[s] != 0) queue_sound(world, SPELL_SECOND_SOUND[s], 0.44f);
}

void spell_burst(WorldState& world, float x, float y, float radius, float damage, uint8_t kind) {
    Colour colour = spell_colour(kind);
    push_ring(world, x, y, radius, 0.48f, colour, kind);
    spawn_particles(world, x, y, 30, colour, 5.5f, 1);
    for (Creature& c : world.creatures) {
        float dx = c.pos.x - x, dy = c.pos.y - y;
        float d = std::sqrt(dx * dx + dy * dy);
        // The creature's radius is added, so touching its edge is enough. The negated test also
        // skips a creature whose distance is not a number.
        if (!(d < radius + c.radius) || !line_is_clear(world.map, x, y, c.pos.x, c.pos.y)) continue;
        // A creature exactly at the centre gets a zero push direction, whereas explode_at pushes
        // it along +x.
        float ux = d > 0.0f ? dx / d : 0.0f, uy = d > 0.0f ? dy / d : 0.0f;
        damage_creature(c, world.particles, world.floating_texts, world.rng, damage, ux, uy, 6.0f, 0);
    }
}

void explode_at(WorldState& world, float x, float y, float radius, float damage) {
    push_plain_ring(world, x, y, radius, 0.35f, colour_from_bytes(255, 150, 70));
    spawn_particles(world, x, y, 18, colour_from_bytes(255, 170, 80), 6.0f, 1);
    for (Creature& c : world.creatures) {
        float dx = c.pos.x - x, dy = c.pos.y - y;
        float d = std::sqrt(dx * dx + dy * dy);
        if (!(d < radius + c.radius)) continue;
        float ux = d > 0.00001f ? dx / d : 1.0f, uy = d > 0.00001f ? dy / d : 0.0f;
        damage_creature(c, world.particles, world.floating_texts, world.rng, damage, ux, uy, 7.0f, 0);
    }
}

// Each hop picks the best target from the last creature struck and then moves the origin there. At
// power 30 the first hit is 0.9 * 30 + 30 = 57, then 45.6, 36.48 and about 29.2. The chain ends
// early when no target qualifies.
void cast_chain_lightning(WorldState& world, float x, float y, Vec2 dir, float damage) {
    constexpr int HOPS = 4;
    std::array<uint32_t, HOPS> struck{};  // serials of the creatures struck
    int struck_count = 0;
    Vec2 origin{x, y};
    for (int hop = 0; hop < HOPS; ++hop) {
        float range = hop == 0 ? 8.5f : 4.5f;
        Creature* best = nullptr;
        float best_score = 0.0f;
        float best_d = 0.0f;
        for (Creature& c : world.creatures) {
            if (!(c.health > 0.0f)) continue;
            // Only the filled part of the array is searched, so its zeros never count as serials.
            // This keeps the chain from jumping back to a creature it has struck.
            if (std::find(struck.begin(), struck.begin() + struck_count, c.serial) != struck.begin() + struck_count)
                continue;
            float dx = c.pos.x - origin.x, dy = c.pos.y - origin.y;
            float d = std::sqrt(dx * dx + dy * dy);
            if (!(d <= range) || !line_is_clear(world.map, origin.x, origin.y, c.pos.x, c.pos.y)) continue;
            float score = d;
            if (hop == 0) {
                // The cosine of the angle from the aim: 0.3 allows about 72 degrees to either
                // side. It also lowers the score, so a creature 5 units straight ahead (5 - 3 = 2)
                // beats one 3 units away at the edge of the cone (3 - 0.9 = 2.1).
                float facing = d > 0.0f ? (dir.x * dx + dir.y * dy) / d : 0.0f;
                if (!(facing >= 0.3f)) continue;
                score = d - 3.0f * facing;
            }
            if (best == nullptr || score < best_score) {
                best = &c;
                best_score = score;
                best_d = d;
            }
        }
        if (best == nullptr) break;

        Vec2 seg{best->pos.x - origin.x, best->pos.y - origin.y};
        Vec2 side = best_d > 0.0f ? Vec2{-seg.y / best_d, seg.x / best_d} : Vec2{};
        // About four sparks per unit and at least two, so the division below is never by zero. A
        // hop of 2 units gets 10.
        int n = static_cast<int>(std::floor(4.0f * best_d)) + 2;
        for (int k = 1; k <= n; ++k) {
            float f = static_cast<float>(k) / static_cast<float>(n);
            // Each spark after the first draws from the world's generator, so changing the number
            // of sparks also changes later random results.
            float shift = k == 1 ? 0.0f : -0.18f + 0.36f * draw_random_unit(world.rng);
            spark(world, origin.x + seg.x * f + side.x * shift, origin.y + seg.y * f + side.y * shift);
        }
        float ux = best_d > 0.0f ? seg.x / best_d : 1.0f, uy = best_d > 0.0f ? seg.y / best_d : 0.0f;
        damage_creature(*best, world.particles, world.floating_texts, world.rng, damage, ux, uy, 3.0f, 0);
        spawn_particles(world, best->pos.x, best->pos.y, 10, LIGHTNING_COLOUR, 3.0f, 1);
        struck[static_cast<size_t>(struck_count++)] = best->serial;
        damage *= 0.8f;
        origin = best->pos;
    }
    if (struck_count == 0) spawn_particles(world, x + 1.5f * dir.x, y + 1.5f * dir.y, 12, LIGHTNING_COLOUR, 3.0f, 1);
}

// The place follows from the clock alone and is not stored, so each caller gets the same point for
// the same world state. The circle has radius 0.9 and takes about 2.9 clock units a turn.
Vec2 wisp_position(const WorldState& world) {
    float t = world.clock;
    return Vec2{world.player.player_pos.x + 0.9f * std::cos(2.2f * t), world.player.player_pos.y + 0.9f * std::sin(2.2f * t)};
}

void run_wisp_step(WorldState& world, float dt) {
    PlayerState& p = world.player;
    if (!(p.wisp_time > 0.0f)) return;
    p.wisp_time -= dt;
    p.wisp_shot -= dt;
    if (p.wisp_shot > 0.0f) return;
    Vec2 w = wisp_position(world);
    const Creature* best = nullptr;
    float best_d = 0.0f;
    for (const Creature& c : world.creatures) {
        bool boss = c.kind == CREATURE_BELL_WARDEN || c.kind == CREATURE_HOLLOW_KING;
        // Ordinary creatures that are not alerted are left alone; bosses are targets either way.
        if (!(c.health > 0.0f) || !(c.alerted || boss)) continue;
        float d = length(Vec2{c.pos.x - w.x, c.pos.y - w.y});
        if (!(d <= 9.0f) || !line_is_clear(world.map, w.x, w.y, c.pos.x, c.pos.y)) continue;
        if (best == nullptr || d < best_d) {
            best = &c;
            best_d = d;
        }
    }
    if (best == nullptr) {
        // With nothing in sight the search waits 0.2 seconds instead of running on each step, yet
        // still reacts sooner than the 0.75 between shots.
        p.wisp_shot = 0.2f;
        return;
    }
    Vec2 u = best_d > 0.0f ? Vec2{(best->pos.x - w.x) / best_d, (best->pos.y - w.y) / best_d} : Vec2{1.0f, 0.0f};
    bool grief = p.boons[BOON_PIERCING_GRIEF] > 0;
    // At power 30 a wisp shot does 0.35 * 30 + 6 = 16.5 damage.
    world.projectiles.push_back(friendly_shot(w, Vec2{12.0f * u.x, 12.0f * u.y}, 0.2f, 0.35f * spell_power(world) + 6.0f,
                                              1.6f, grief ? 99 : 0, LOOK_SOUL_BOLT));
    p.wisp_shot = 0.75f;
}
