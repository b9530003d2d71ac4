/*
 * Turns the attack and shield intents into weapon state: it advances a three-step combo, times
 * each swing and applies its one hit to creatures, containers and hostile shots. update_player
 * runs the shield step, the weapon keys and the roll before the melee step, which reads the guard
 * and roll state they leave. run_melee_step writes combo_step before the hit, and the reach, arc
 * and damage formulas read it to add the finisher's bonus. The hit follows the view direction at
 * the moment it lands, not the one at the swing's start.
 */
#include "game/melee.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/boons.h"
#include "game/damage.h"
#include "game/depth_map.h"
#include "game/reliquaries.h"
#include "game/player.h"
#include "game/rng.h"
#include "game/village_services.h"
#include "game/world.h"
#include "platform/input.h"
#include "game/fixed_keys.h"
#include "platform/keys.h"
#include "game/scalar.h"

namespace {

// The brew field is a set of bits tested with &, so several brews can be active together.
constexpr uint8_t BREW_MIGHT = 1 << 0;  // melee damage × 1.25

// An imbue is one value per weapon slot, compared for equality, so a slot holds a single imbue at
// a time.
constexpr uint8_t IMBUE_EMBERS = 1;
constexpr uint8_t IMBUE_HUNGER = 2;
constexpr uint8_t IMBUE_STORMS = 3;

constexpr uint8_t MOONBLADE_SLOT = 4;
constexpr uint8_t FINISHER_STEP = 2;

float stacks(const WorldState& world, int boon) { return static_cast<float>(world.player.boons[boon]); }

// An angle wrapped into [-π, π].
float wrap_angle(float a) {
    if (!std::isfinite(a)) return a;
    // fmod keeps the sign of its dividend, so a negative remainder needs one more turn. For
    // example 4.712 becomes 7.854, then 1.571 after fmod, and returns as -1.571, the same
    // direction.
    a = std::fmod(a + HALF_TURN, FULL_TURN);
    if (a < 0.0f) a += FULL_TURN;
    return a - HALF_TURN;
}

// The angle from the player to a point, minus yaw, wrapped.
float bearing_from_yaw(const PlayerState& p, float x, float y) {
    return wrap_angle(std::atan2(y - p.player_pos.y, x - p.player_pos.x) - p.yaw);
}

Vec2 unit_toward(Vec2 from, Vec2 to, Vec2 fallback) {
    Vec2 d{to.x - from.x, to.y - from.y};
    float l = length(d);
    // Nearly coincident points give no usable direction and a division by almost zero, so the
    // caller's fallback is returned.
    return l > 0.00001f ? Vec2{d.x / l, d.y / l} : fallback;
}

// u must have length 1, since it scales both the 0.6 start offset and the velocity. The friendly
// mark keeps a wave out of the loop that destroys shots in resolve_melee_hit.
void launch_wave(WorldState& world, Vec2 u, float speed, float damage) {
    const PlayerState& p = world.player;
    Projectile w;
    w.x = p.player_pos.x + u.x * 0.6f;
    w.y = p.player_pos.y + u.y * 0.6f;
    w.vx = u.x * speed;
    w.vy = u.y * speed;
    w.radius = 0.55f;
    w.damage = damage;
    w.life = 0.55f;
    w.pierce = 99;
    w.friendly = 1;
    w.look = LOOK_BLADE_WAVE;
    world.projectiles.push_back(std::move(w));
}

}  // namespace

float metal_factor(uint8_t forge_level) {
    switch (forge_level) {
        case 0: return 1.0f;   // Iron
        case 1: return 1.2f;   // Steel
        case 2: return 1.42f;  // Gnomesteel
        default: return 1.7f;  // Starmetal
    }
}

uint8_t wielded_slot(const WorldState& world) {
    return world.player.weapon < WEAPON_COUNT ? world.player.weapon : 0;
}

const WeaponRow& wielded_weapon(const WorldState& world) { return WEAPONS[wielded_slot(world)]; }

float swing_speed_factor(const WorldState& world) {
    return (1.0f + 0.22f * stacks(world, BOON_SWIFT_HANDS)) * wielded_weapon(world).speed;
}

float melee_reach(const WorldState& world) {
    // With two Long Reach stacks and a weapon factor of 1, 1.6 × 1.5 gives 2.4, and the finisher
    // makes it 2.88.
    float r = 1.6f * (1.0f + 0.25f * stacks(world, BOON_LONG_REACH)) * wielded_weapon(world).reach;
    return world.player.combo_step == FINISHER_STEP ? r * 1.2f : r;
}

float melee_arc(const WorldState& world) {
    // The cap of 5.5 comes before the finisher's bonus, so a finisher can get 6.875 radians. Half
    // of that exceeds π, so no wrapped bearing falls outside it.
    float a = std::min(2.0f * (1.0f + 0.2f * stacks(world, BOON_LONG_REACH)) * wielded_weapon(world).arc, 5.5f);
    return world.player.combo_step == FINISHER_STEP ? a * 1.25f : a;
}

float melee_base_damage(const WorldState& world) {
    const PlayerState& p = world.player;
    uint8_t slot = wielded_slot(world);
    // All bonuses multiply. Strength 5 on an Iron weapon of factor 1, with no boon or brew, gives
    // 22 × 1.6 = 35.2, and 61.6 for the finisher.
    float b = 22.0f * (1.0f + 0.12f * static_cast<float>(p.strength)) * (1.0f + 0.35f * stacks(world, BOON_GLASS_BLADE)) *
              WEAPONS[slot].damage * metal_factor(p.forge[slot]) * ((p.brew & BREW_MIGHT) ? 1.25f : 1.0f);
    return p.combo_step == FINISHER_STEP ? b * 1.75f : b;
}

bool switch_weapon(WorldState& world, uint8_t slot) {
    PlayerState& p = world.player;
    // The range test must come first because it protects the owned[slot] read. A running swing
    // blocks the switch, as its hit reads reach and damage from whatever is wielded when it lands.
    if (slot >= WEAPON_COUNT || !p.owned[slot] || p.swing_timer > 0.0f || slot == p.weapon) return false;
    p.weapon = slot;
    world.toast = std::string(WEAPONS[slot].name) + " - " + std::string(WEAPONS[slot].description);
    world.toast_time = 2.5f;
    queue_sound(world, SOUND_SWING, 0.5f);
    return true;
}

void run_weapon_keys(WorldState& world) {
    PlayerState& p = world.player;
    if (p.book_open) return;
    // The village's build mode uses the number keys itself, so they must not change the weapon
    // there.
    if (!world.village.build_mode || !world.in_village) {
        for (uint8_t k = 0; k < WEAPON_COUNT; ++k)
            if (is_key_pressed(static_cast<uint16_t>(KEY_1 + k))) switch_weapon(world, k);
    }
    if (is_key_pressed(NEXT_WEAPON_KEY) && p.swing_timer <= 0.0f) {
        uint8_t from = wielded_slot(world);
        // Starts one past the wielded slot and wraps, stopping before it comes back round. With
        // five slots, slot 3 wielded and only 0 and 3 owned, it tries 4 and then takes 0.
        for (uint8_t i = 1; i < WEAPON_COUNT; ++i) {
            uint8_t s = static_cast<uint8_t>((from + i) % WEAPON_COUNT);
            if (p.owned[s]) {
                switch_weapon(world, s);
                break;
            }
        }
    }
}

void run_shield_step(WorldState& world, const MoveIntents& in, float dt) {
    PlayerState& p = world.player;
    p.guard_lock = std::max(p.guard_lock - dt, 0.0f);
    p.block_flash = std::max(p.block_flash - 4.8f * dt, 0.0f);
    bool raised = in.shield && !p.book_open && p.swing_timer <= 0.0f && p.roll_timer <= 0.0f &&
                  p.drink_timer <= 0.0f && p.spell_cooldown <= 0.0f && p.guard_lock <= 0.0f;
    // guard_up still holds the previous frame's value here, so this must run before the next line.
    // The time stays 0 on the frame the shield goes up and counts from the following one.
    p.guard_time = (p.guard_up && raised) ? p.guard_time + dt : 0.0f;
    p.guard_up = raised;
    // The exponential step eases at the same pace at any frame rate; at 60 frames a second it
    // closes about 23% of the gap each frame.
    p.guard_ease += ((raised ? 1.0f : 0.0f) - p.guard_ease) * (1.0f - std::exp(-16.0f * dt));
}

void cancel_swing(WorldState& world) {
    world.player.swing_timer = 0.0f;
    // Without this mark, a timer of 0 would pass the hit test in run_melee_step and the cancelled
    // swing would still land.
    world.player.hit_done = true;
}

void run_melee_step(WorldState& world, const MoveIntents& in, float dt) {
    PlayerState& p = world.player;
    if (in.attack && p.roll_timer <= 0.0f && !p.guard_up && p.drink_timer <= 0.0f && p.combo_lock <= 0.0f) {
        // An attack inside the combo window moves on through 0, 1, 2 and back to 0; a late one
        // starts again at 0.
        uint8_t step = p.combo_window > 0.0f ? static_cast<uint8_t>((p.combo_step + 1) % 3) : 0;
        float cost = step == FINISHER_STEP ? 15.0f : 9.0f;
        // Half the cost is enough to swing and the rest is forgiven: with 5 stamina a step costing
        // 9 still starts and leaves 0.
        if (p.stamina >= cost * 0.5f) {
            float s = swing_speed_factor(world);
            p.combo_step = step;
            float t = (step == FINISHER_STEP ? 0.3f : 0.2f) / s;
            p.swing_timer = t;
            p.swing_time = t;
            // The lock outlasts the swing and the window outlasts the lock, which leaves time to
            // chain. At speed factor 1 a light swing takes 0.2 s, the lock 0.23 s and the window
            // 0.7 s.
            p.combo_lock = t + (step == FINISHER_STEP ? 0.2f : 0.03f) / s;
            p.combo_window = t + 0.5f;
            p.stamina = std::max(p.stamina - cost, 0.0f);
            p.stamina_delay = 0.5f;
            p.hit_done = false;
            Vec2 to{in.aim_point.x - p.player_pos.x, in.aim_point.y - p.player_pos.y};
            if (length(to) > 0.05f) p.facing = std::atan2(to.y, to.x);
            p.swing_facing = p.facing;
            float lunge = step == FINISHER_STEP ? 6.0f : 3.6f;
            // The lunge goes through the knockback velocity, which run_movement damps at rate 9,
            // so 3.6 carries the player about 0.4 units and the finisher's 6.0 about 0.67.
            p.knock_vel.x += std::cos(p.facing) * lunge;
            p.knock_vel.y += std::sin(p.facing) * lunge;
            queue_sound(world, step == FINISHER_STEP ? SOUND_FINISHER : SOUND_SWING, 0.7f);
        }
    }
    if (p.swing_timer > 0.0f) p.swing_timer -= dt;
    // hit_done limits a swing to one hit. A 0.2 s swing lands once 0.11 s or less remains, and a
    // long frame that skips past that point still lands it.
    if (!p.hit_done && p.swing_timer <= 0.55f * p.swing_time) {
        p.hit_done = true;
        resolve_melee_hit(world);
    }
}

void resolve_melee_hit(WorldState& world) {
    PlayerState& p = world.player;
    uint8_t slot = wielded_slot(world);
    bool finisher = p.combo_step == FINISHER_STEP;
    p.swing_facing = p.yaw;
    Vec2 u{std::cos(p.yaw), std::sin(p.yaw)};
    float reach = melee_reach(world);
    float arc = melee_arc(world);
    // Computed once, because the storm strike and the waves below take their share of this same
    // value, finisher bonus included.
    float base = melee_base_damage(world);
    float knock = finisher ? 9.0f : 4.5f;
    uint8_t executioner = p.boons[BOON_EXECUTIONER];
    bool burns = p.boons[BOON_EMBERBRAND] > 0 || p.imbue[slot] == IMBUE_EMBERS;

    bool hit = false;
    for (Creature& c : world.creatures) {
        float d = length(Vec2{c.pos.x - p.player_pos.x, c.pos.y - p.player_pos.y});
        // Measured to the creature's edge, so a large one can be hit while its centre is out of
        // reach.
        if (d - c.radius > reach) continue;
        if (d > 0.55f) {
            float delta = bearing_from_yaw(p, c.pos.x, c.pos.y);
            // The half arc is widened by roughly the angle the body covers, up to 0.6. A radius of
            // 0.5 at distance 2 adds 0.25 radians. Within 0.55 units the angle is not tested at
            // all.
            if (std::fabs(delta) > arc / 2.0f + std::min(c.radius / std::max(d, 0.3f), 0.6f)) continue;
        }
        bool sees_through = c.kind == CREATURE_WRAITH || c.kind == CREATURE_HOLLOW_KING || c.kind == CREATURE_SPIRIT_WOLF;
        if (!sees_through && !line_is_clear(world.map, p.player_pos.x, p.player_pos.y, c.pos.x, c.pos.y)) continue;
        float damage = base;
        bool critical = false;
        if (executioner > 0) {
            // Each stack adds 20%, so five make every hit critical. Without the boon no number is
            // drawn, which changes the sequence later draws see.
            critical = draw_random_unit(world.rng) < 0.2f * static_cast<float>(executioner);
            if (critical) damage *= 2.0f;
        }
        damage *= 0.92f + 0.16f * draw_random_unit(world.rng);
        Vec2 push = d > 0.00001f ? Vec2{(c.pos.x - p.player_pos.x) / d, (c.pos.y - p.player_pos.y) / d} : u;
        damage_creature(c, world.particles, world.floating_texts, world.rng, damage, push.x, push.y, knock, critical ? 1 : 0);
        if (burns) c.burn = 3.0f;
        // Focus is gained per creature struck, so a swing through three at attunement 0 gives 27,
        // up to the cap of 100.
        p.focus = std::min(p.focus + 9.0f * (1.0f + 0.12f * static_cast<float>(p.attunement)), 100.0f);
        hit = true;
    }

    // Applied once per swing, however many creatures were struck.
    if (p.imbue[slot] == IMBUE_HUNGER && hit) {
        p.health = std::min(p.health + 3.0f, p.max_health);
    } else if (p.imbue[slot] == IMBUE_STORMS && hit && draw_random_unit(world.rng) < 0.4f) {
        // Candidates in list order, counted first so the frame allocates nothing.
        auto is_candidate = [&](const Creature& c) {
            float d = length(Vec2{c.pos.x - p.player_pos.x, c.pos.y - p.player_pos.y});
            // With a reach of 2 this takes creatures between 1 and 5 units away, in any direction,
            // including ones the swing has just struck.
            return d > 0.5f * reach && d < reach + 3.0f;
        };
        size_t count = 0;
        for (const Creature& c : world.creatures) count += is_candidate(c) ? 1 : 0;
        if (count > 0) {
            size_t pick = count == 1 ? 0 : draw_random_int(world.rng) % count;
            size_t index = 0;
            for (size_t i = 0; i < world.creatures.size(); ++i) {
                if (!is_candidate(world.creatures[i])) continue;
                if (pick == 0) {
                    index = i;
                    break;
                }
                // pick counts down over candidates only: a pick of 2 passes two of them and stops
                // at the third.
                pick -= 1;
            }
            Creature& c = world.creatures[index];
            Vec2 push = unit_toward(p.player_pos, c.pos, u);
            damage_creature(c, world.particles, world.floating_texts, world.rng, 0.5f * base, push.x, push.y, 3.0f, 0);
            EffectRing ring;
            ring.x = c.pos.x;
            ring.y = c.pos.y;
            ring.start_radius = 0.2f;
            ring.end_radius = 1.2f;
            ring.duration = 0.3f;
            ring.color = colour_from_bytes(150, 200, 255);
            ring.style = RING_STYLE_PLAIN;
            world.rings.push_back(ring);
        }
    }

    if (world.in_village && !world.village.build_mode)
        call_fell_or_split(world, p.player_pos.x, p.player_pos.y, p.yaw, reach, arc);

    for (size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& o = world.objects[i];
        if (o.kind != OBJECT_CONTAINER || o.used) continue;
        float d = length(Vec2{o.x - p.player_pos.x, o.y - p.player_pos.y});
        if (d >= reach + 0.2f) continue;
        if (d < 0.6f || std::fabs(bearing_from_yaw(p, o.x, o.y)) < arc / 2.0f + 0.3f) open_container(world, i);
    }

    for (Projectile& shot : world.projectiles) {
        if (shot.friendly || shot.dying) continue;
        float d = length(Vec2{shot.x - p.player_pos.x, shot.y - p.player_pos.y});
        // Written as a negated less-than so that a bearing that is not a number counts as a miss.
        if (d > reach + 0.1f || !(std::fabs(bearing_from_yaw(p, shot.x, shot.y)) < arc / 2.0f)) continue;
        // The shot is marked instead of erased, which keeps this loop over the list valid.
        shot.dying = 1;
        p.focus = std::min(p.focus + 4.0f, 100.0f);
        for (int k = 0; k < 6; ++k) {
            float a = FULL_TURN * draw_random_unit(world.rng);
            float speed = 1.0f + 3.0f * draw_random_unit(world.rng);
            Particle s;
            s.x = shot.x;
            s.y = shot.y;
            s.vx = std::cos(a) * speed;
            s.vy = std::sin(a) * speed;
            s.life = 0.3f;
            s.full_life = 0.3f;
            s.size = 0.06f;
            s.color = colour_from_bytes(255, 230, 170);
            s.glow = 1;  // glowing sparks rise as they fade
            world.particles.push_back(s);
        }
    }

    if (hit) {
        queue_sound(world, SOUND_HIT, 0.8f);
        // Taking the larger value keeps a weak hit from cutting short a stronger shake or pause
        // already running.
        world.shake = std::max(world.shake, finisher ? 0.28f : 0.14f);
        world.hitstop = std::max(world.hitstop, finisher ? 0.085f : 0.045f);
    }

    // The waves need no struck creature. They are added after the loop over projectiles, since
    // growing that vector inside it could invalidate its references.
    if (slot == MOONBLADE_SLOT) launch_wave(world, u, 12.0f, 0.3f * base);
    if (uint8_t n = p.boons[BOON_STORMCALL]; n > 0 && finisher)
        launch_wave(world, u, 11.0f, 0.55f * base * static_cast<float>(n));
}
