/*
 * Resolves hits in both directions and keeps the floating texts they produce. A hit on a creature
 * changes that creature and appends to the particle and text lists passed in, drawing from the
 * caller's random state. A hit on the player works on the whole world and goes through refusal,
 * shield and landing in that order, returning early where the blow is spent. Blasts set off by
 * such a hit are only queued in pending_blasts, and no creature is removed here. Texts are built
 * by push_text, then aged and erased by step_floating_texts.
 */
#include "game/damage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/boons.h"
#include "game/particles.h"
#include "game/rng.h"
#include "game/sound_event.h"
#include "game/world.h"

namespace {

// Floating texts: colour, life in seconds.
constexpr Colour DAMAGE_TEXT_COLOUR = colour_from_bytes(235, 235, 235);
constexpr Colour CRITICAL_TEXT_COLOUR = colour_from_bytes(255, 210, 90);
constexpr float DAMAGE_TEXT_LIFE = 0.7f;
constexpr Colour STAGGER_TEXT_COLOUR = colour_from_bytes(255, 200, 120);
constexpr float STAGGER_TEXT_LIFE = 0.6f;
constexpr Colour NOTICE_TEXT_COLOUR = colour_from_bytes(255, 80, 60);
constexpr float NOTICE_TEXT_LIFE = 0.55f;
constexpr float MATERIAL_TEXT_LIFE = 1.6f;
constexpr Colour HEALING_TEXT_COLOUR = colour_from_bytes(140, 255, 150);
constexpr float HEALING_TEXT_LIFE = 0.9f;
constexpr float TEXT_RISE = 1.2f;  // map units per second, towards −y

// The shield.
constexpr float TIMED_BLOCK_WINDOW = 0.17f;  // seconds raised
// A cosine of 0.42 lets the shield cover about 65° to either side of the view.
constexpr float BLOCK_FACING = 0.42f;        // cosine the blow must be within
constexpr float TIMED_BLOCK_FOCUS = 12.0f;
constexpr float FOCUS_MAX = 100.0f;
constexpr float GUARD_BREAK_LOCK = 0.72f;    // seconds

// A blow that lands.
constexpr float PLAYER_INVULN_AFTER_HIT = 0.75f;  // seconds
constexpr float PLAYER_KNOCK = 4.8f;              // units per second
constexpr float IRON_VOW_STEP = 0.18f;            // less damage taken a stack
constexpr float IRON_VOW_FLOOR = 0.3f;            // the factor never falls below
constexpr float RETRIBUTION_RADIUS = 2.6f;
constexpr float RETRIBUTION_DAMAGE = 26.0f;       // a stack
constexpr float SECOND_WIND_HEALTH = 0.35f;       // of the maximum
constexpr float SECOND_WIND_INVULN = 1.6f;        // seconds
constexpr float SECOND_WIND_RADIUS = 3.5f;
constexpr float SECOND_WIND_DAMAGE = 40.0f;
constexpr float DEATH_TIMER = 2.4f;               // seconds before the death screen

// Knockback share of the heavy kinds.
constexpr float HEAVY_KNOCK_SHARE = 0.35f;
// A blow from the front runs against the look: with look (1, 0) and dir (−1, 0) the dot product is
// −1 and the guard applies. The limit covers about 63° to either side; a blow from behind gives +1
// and passes unreduced.
constexpr float KNIGHT_GUARD_FACING = -0.45f;  // look · dir below this: from the front
constexpr float STAGGER_TIME = 0.45f;          // seconds in recovery

// These kinds take the reduced knockback share and cannot be staggered out of a wind-up.
bool is_heavy(uint8_t kind) { return kind == CREATURE_BRUTE || kind == CREATURE_SKELETON_KNIGHT; }

// The integer part of v, held within the 32-bit range (NaN gives 0).
int32_t saturating_int(float v) {
    if (!(v == v)) return 0;
    // As a float, 2147483647 becomes 2^31, so >= also catches the first value the cast below could
    // not hold, where its result would be undefined.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void push_text(std::vector<FloatingText>& texts, std::string text, float x, float y, Colour colour, float life,
               bool emphasis) {
    FloatingText t;
    t.text = std::move(text);
    t.x = x;
    t.y = y;
    t.color = colour;
    t.life = life;
    t.emphasis = emphasis ? 1 : 0;
    texts.push_back(std::move(t));
}

void set_toast(WorldState& world, const char* text, float seconds) {
    world.toast = text;
    world.toast_time = seconds;
}

}  // namespace

Colour blood_colour(uint8_t kind) {
    switch (kind) {
    case CREATURE_SKELETAL_ARCHER:
    case CREATURE_BONE_SPIDER:
    case CREATURE_SKELETON_KNIGHT: return colour_from_bytes(215, 210, 190);
    case CREATURE_WRAITH:
    case CREATURE_SPIRIT_WOLF: return colour_from_bytes(120, 220, 210);
    case CREATURE_HOLLOW_KING: return colour_from_bytes(190, 120, 255);
    case CREATURE_GNOME_WITCH: return colour_from_bytes(120, 200, 70);
    default: return colour_from_bytes(150, 20, 28);
    }
}

void push_damage_number(std::vector<FloatingText>& texts, float amount, float x, float y, bool critical) {
    // Rounded half away from zero; a result of zero is written without a sign.
    double rounded = std::round(static_cast<double>(amount));
    // Negative zero compares equal to zero, so this turns the "-0" that −0.3 would print into "0".
    if (rounded == 0.0) rounded = 0.0;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", rounded);
    push_text(texts, digits, x, y, critical ? CRITICAL_TEXT_COLOUR : DAMAGE_TEXT_COLOUR, DAMAGE_TEXT_LIFE, critical);
}

void push_stagger_text(std::vector<FloatingText>& texts, float x, float y) {
    push_text(texts, "STAGGER", x, y, STAGGER_TEXT_COLOUR, STAGGER_TEXT_LIFE, false);
}

void push_notice_text(std::vector<FloatingText>& texts, float x, float y) {
    push_text(texts, "!", x, y, NOTICE_TEXT_COLOUR, NOTICE_TEXT_LIFE, true);
}

void push_material_text(std::vector<FloatingText>& texts, std::string text, Colour colour, float x, float y) {
    push_text(texts, std::move(text), x, y, colour, MATERIAL_TEXT_LIFE, false);
}

void push_healing_text(std::vector<FloatingText>& texts, uint32_t amount, float x, float y) {
    push_text(texts, "+" + std::to_string(amount), x, y, HEALING_TEXT_COLOUR, HEALING_TEXT_LIFE, false);
}

// The order of the steps matters: the guard sees the state after an idle creature has been woken,
// and it halves amount before health, blood and the number use it. How many random draws are made
// depends on the guard and the damage, so adding or removing one shifts the later results from the
// same random state.
void damage_creature(Creature& c, std::vector<Particle>& particles, std::vector<FloatingText>& texts,
                     uint64_t& rng, float amount, float dir_x, float dir_y, float knockback, uint8_t critical) {
    // A NaN let into health would make later comparisons with it false, so such a hit is dropped
    // before anything changes.
    if (!std::isfinite(amount) || !std::isfinite(dir_x) || !std::isfinite(dir_y) || !std::isfinite(knockback))
        return;

    // 1. The creature notices.
    c.hurt = 0.12f;
    c.alerted = 1;
    if (c.state == CREATURE_IDLE) c.state = CREATURE_CHASE;

    // 2. The Skeleton Knight's shield turns half of a blow from the front.
    if (c.kind == CREATURE_SKELETON_KNIGHT && c.state != CREATURE_WINDUP &&
        c.look.x * dir_x + c.look.y * dir_y < KNIGHT_GUARD_FACING) {
        // These sparks start at the body's edge on the attacker's side and are pushed back against
        // the blow, the reverse of the blood and impact sparks below.
        for (int i = 0; i < 6; ++i) {
            const float u1 = draw_random_unit(rng);
            const float theta = TAU * draw_random_unit(rng);
            Particle s;
            s.x = c.pos.x - dir_x * c.radius;
            s.y = c.pos.y - dir_y * c.radius;
            s.vx = std::cos(theta) * 1.5f - dir_x * (1.0f + 3.0f * u1);
            s.vy = std::sin(theta) * 1.5f - dir_y * (1.0f + 3.0f * u1);
            s.life = 0.25f;
            s.full_life = 0.25f;
            s.size = 0.05f;
            s.color = colour_from_bytes(255, 230, 160);
            s.drag = 6.0f;
            s.glow = 1;
            particles.push_back(s);
        }
        amount *= 0.5f;
    }

    // 3, 4. Health and the push.
    c.health -= amount;
    const float share = is_heavy(c.kind) ? HEAVY_KNOCK_SHARE : 1.0f;
    // The push adds to what is left of earlier ones; a brute struck with 8 gains 2.8.
    c.knock.x += dir_x * knockback * share;
    c.knock.y += dir_y * knockback * share;

    // 5. Blood, more for a heavier blow.
    const int32_t extra = saturating_int(amount * 0.125f);
    // A hit of 20 gives extra = 2 and so 8 drops; one of 80 reaches the cap of 16. Testing before
    // the sum keeps a huge amount from overflowing it.
    const int32_t blood = extra > INT32_MAX - 6 ? INT32_MAX : 6 + extra;
    if (blood >= 1) {
        const Colour colour = blood_colour(c.kind);
        for (int32_t i = 0; i < std::min(blood, 16); ++i) {
            // Drawing into named locals fixes the order of the draws; inside one expression the
            // operands could be evaluated in either order.
            const float u1 = draw_random_unit(rng);
            const float theta = TAU * draw_random_unit(rng);
            const float u3 = draw_random_unit(rng);
            const float u4 = draw_random_unit(rng);
            const float u5 = draw_random_unit(rng);
            Particle b;
            b.x = c.pos.x;
            b.y = c.pos.y;
            b.vx = std::cos(theta) * (0.3f + 2.3f * u3) + dir_x * (1.5f + 4.5f * u1);
            b.vy = std::sin(theta) * (0.3f + 2.3f * u3) + dir_y * (1.5f + 4.5f * u1);
            b.life = 0.25f + 0.35f * u4;
            // The longest life a draw of 1 gives, 0.25 + 0.35, is used for each drop, so a
            // shorter-lived one starts below its full_life.
            b.full_life = 0.6f;
            b.size = 0.04f + 0.06f * u5;
            b.color = colour;
            b.drag = 5.0f;
            b.glow = 0;
            particles.push_back(b);
        }
    }

    // 6. Impact sparks.
    for (int i = 0; i < 5; ++i) {
        const float u1 = draw_random_unit(rng);
        const float theta = TAU * draw_random_unit(rng);
        const float u3 = draw_random_unit(rng);
        const float u4 = draw_random_unit(rng);
        const float u5 = draw_random_unit(rng);
        Particle s;
        s.x = c.pos.x - dir_x * c.radius * 0.5f;
        s.y = c.pos.y - dir_y * c.radius * 0.5f;
        s.vx = std::cos(theta) * (1.0f + 3.0f * u3) + dir_x * (2.0f + 5.0f * u1);
        s.vy = std::sin(theta) * (1.0f + 3.0f * u3) + dir_y * (2.0f + 5.0f * u1);
        s.life = 0.12f + 0.16f * u4;
        s.full_life = 0.28f;
        s.size = 0.03f + 0.03f * u5;
        s.color = colour_from_bytes(255, 240, 200);
        s.drag = 6.0f;
        s.glow = 1;
        particles.push_back(s);
    }

    // 7. A heavy push breaks a wind-up.
    if (knockback >= STAGGER_KNOCKBACK && c.state == CREATURE_WINDUP && !is_heavy(c.kind) && c.elite == 0) {
        // The push was compared as passed in, before the heavy share. Once in recovery the
        // creature no longer counts as winding up, so a second blow does not stagger it again.
        c.state = CREATURE_RECOVER;
        c.state_timer = STAGGER_TIME;
        push_stagger_text(texts, c.pos.x, c.pos.y - 0.5f - c.radius);
    }

    // 8. The number, what was dealt after the guard.
    const float u = draw_random_unit(rng);
    // The jitter is centred: u = 0.5 puts the number straight above the creature. It sits 0.3
    // lower than the stagger text, which keeps the two apart.
    push_damage_number(texts, amount, c.pos.x + 0.5f * u - 0.25f, c.pos.y - 0.2f - c.radius, critical != 0);
}

// A blocked blow returns before the invulnerability is set, so it costs stamina but grants no
// pause, and another blow can follow at once. A blow that breaks the guard goes on and lands like
// an unguarded one.
void damage_player(WorldState& world, float amount, float from_x, float from_y) {
    PlayerState& p = world.player;
    if (!std::isfinite(amount) || !std::isfinite(from_x) || !std::isfinite(from_y)) return;
    if (p.dead || p.invuln_timer > 0.0f || world.victory_timer > 0.0f) return;

    const float px = p.player_pos.x;
    const float py = p.player_pos.y;
    // Becomes the unit vector from the player to the source; the push later goes the opposite way.
    // A source at the player's own point leaves it zero, so the facing test gives 0 and the shield
    // cannot stop that blow.
    float tx = from_x - px;
    float ty = from_y - py;
    const float length = std::sqrt(tx * tx + ty * ty);
    if (length > 0.0f) {
        tx /= length;
        ty /= length;
    } else {
        tx = 0.0f;
        ty = 0.0f;
    }

    // The shield, when raised, not locked and facing the blow.
    if (p.guard_up && p.guard_lock <= 0.0f && std::cos(p.yaw) * tx + std::sin(p.yaw) * ty > BLOCK_FACING) {
        const bool timed = p.guard_time <= TIMED_BLOCK_WINDOW;
        // A blow of 20 costs 11.8 stamina when timed and 23.4 when not, so a player with 15 holds
        // the first and loses the guard to the second.
        const float cost = timed ? 0.34f * amount + 5.0f : 0.72f * amount + 9.0f;
        if (p.stamina >= cost) {
            p.stamina -= cost;
            p.stamina_delay = 0.65f;
            p.block_flash = 1.0f;
            world.shake = std::max(world.shake, 0.13f);
            const float sx = px + tx * 0.36f;
            const float sy = py + ty * 0.36f;
            if (timed) {
                p.focus = std::min(p.focus + TIMED_BLOCK_FOCUS, FOCUS_MAX);
                world.sounds.push_back({SOUND_BLOCK, 1.0f});
                spawn_particles(world, sx, sy, 10, colour_from_bytes(255, 220, 133), 3.2f, 1);
                set_toast(world, "Timed block \u00b7 +12 focus", 0.9f);
            } else {
                world.sounds.push_back({SOUND_BLOCK, 0.76f});
                spawn_particles(world, sx, sy, 10, colour_from_bytes(218, 167, 95), 3.2f, 1);
                set_toast(world, "Blocked", 0.9f);
            }
            return;
        }
        // Reached when stamina does not cover the cost: what remains is lost, the shield is
        // locked, and control falls through to the landing code.
        p.guard_lock = GUARD_BREAK_LOCK;
        p.stamina = 0.0f;
        p.stamina_delay = GUARD_BREAK_LOCK;
        p.guard_up = false;
        set_toast(world, "Guard broken", 1.2f);
    }

    // The blow lands.
    const float vow = std::max(1.0f - IRON_VOW_STEP * p.boons[BOON_IRON_VOW], IRON_VOW_FLOOR);
    // Three stacks of Iron Vow leave 46% of the damage; a fourth would leave 28% and is held at
    // 30%.
    p.health -= amount * vow;
    p.invuln_timer = PLAYER_INVULN_AFTER_HIT;
    p.pact_flash = 0.25f;
    if (length > 0.0f) {
        p.knock_vel.x += -tx * PLAYER_KNOCK;
        p.knock_vel.y += -ty * PLAYER_KNOCK;
    } else {
        p.knock_vel.y += PLAYER_KNOCK;
    }
    p.drink_timer = 0.0f;
    // Taking the larger value keeps a stronger shake or a longer hitstop that is already running.
    world.shake = std::max(world.shake, 0.35f);
    world.hitstop = std::max(world.hitstop, 0.06f);
    world.sounds.push_back({SOUND_HURT, 0.9f});
    spawn_particles(world, px, py, 12, colour_from_bytes(170, 20, 30), 4.5f, 0);
    GroundDecal stain;
    stain.color = Colour{90 / 255.0f, 10 / 255.0f, 16 / 255.0f, 0.55f};
    stain.x = px;
    stain.y = py;
    stain.size = 0.2f + 0.2f * draw_random_unit(world.rng);
    world.decals.push_back(stain);
    // Queued before the death check, so a blow that kills the player still leaves its blast; two
    // stacks give 52 damage.
    if (const uint8_t n = p.boons[BOON_RETRIBUTION]; n > 0)
        world.pending_blasts.push_back({px, py, RETRIBUTION_RADIUS, RETRIBUTION_DAMAGE * n});

    if (p.health > 0.0f) return;
    if (p.boons[BOON_SECOND_WIND] > 0 && !p.second_wind_used) {
        p.second_wind_used = true;
        // Sets health rather than adding to it, however far below zero the blow went: a maximum of
        // 100 gives 35.
        p.health = SECOND_WIND_HEALTH * p.max_health;
        p.invuln_timer = SECOND_WIND_INVULN;
        world.pending_blasts.push_back({px, py, SECOND_WIND_RADIUS, SECOND_WIND_DAMAGE});
        set_toast(world, "Second Wind \u2014 death is refused, this once.", 3.5f);
        world.sounds.push_back({SOUND_CHIME, 0.9f});
        return;
    }
    p.health = 0.0f;
    p.dead = true;
    p.death_timer = DEATH_TIMER;
    world.hitstop = 0.25f;
    world.sounds.push_back({SOUND_PLAYER_DEATH, 1.0f});
    spawn_particles(world, px, py, 40, colour_from_bytes(150, 15, 25), 6.0f, 0);
}

void step_floating_texts(std::vector<FloatingText>& texts, float dt) {
    for (FloatingText& t : texts) {
        t.life -= dt;
        // Over its life of 0.7 s a damage number climbs 0.84 units.
        t.y -= TEXT_RISE * dt;
    }
    // Written as a negation so that a NaN life is erased too; the remaining texts keep their
    // order.
    std::erase_if(texts, [](const FloatingText& t) { return !(t.life > 0.0f); });
}
