// Hits on creatures and on the player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/boons.h"
#include "game/damage.h"
#include "game/particles.h"
#include "tests/game/combat_fixture.h"
#include "tests/game/not_a_number.h"

namespace {

// Sums the flag instead of testing it, which gives a count as long as glow is 0 or 1. The tests
// use it to tell glowing sparks from blood drops, whose glow is 0.
size_t glowing(const std::vector<Particle>& list) {
    size_t n = 0;
    for (const Particle& p : list) n += p.glow;
    return n;
}

TEST(DamagePlayer, BlockCostsAndFocus) {
    // A 20-damage blow from one unit in front of a player with the shield up.
    struct Case {
        // Shown by SCOPED_TRACE when a row fails, since all rows share the same expectations.
        const char* name;
        float guard_time;   // seconds raised
        float stamina;
        float health_after;
        float stamina_after;
        float focus_after;
        bool guard_up_after;
        float guard_lock_after;
        const char* toast;
    };
    // At 20 damage a timed block costs 11.8 stamina (100 to 88.2) and a plain one 23.4 (100 to
    // 76.6). The rows sit on both sides of each limit: 0.17 s still counts as timed and 0.18 s
    // does not, while 23.5 stamina pays for a plain block and 23.3 does not. A guard that cannot
    // pay drops, takes the full 20, empties the stamina and earns no focus.
    const Case cases[] = {
        {"timed block", 0.1f, 100.0f, 100.0f, 88.2f, 62.0f, true, 0.0f, "Timed block \u00b7 +12 focus"},
        {"timed at its last instant", 0.17f, 100.0f, 100.0f, 88.2f, 62.0f, true, 0.0f, "Timed block \u00b7 +12 focus"},
        {"plain block", 0.18f, 100.0f, 100.0f, 76.6f, 50.0f, true, 0.0f, "Blocked"},
        {"plain block, just enough", 1.0f, 23.5f, 100.0f, 0.1f, 50.0f, true, 0.0f, "Blocked"},
        {"plain block, just short", 1.0f, 23.3f, 80.0f, 0.0f, 50.0f, false, 0.72f, "Guard broken"},
        {"guard break", 0.1f, 10.0f, 80.0f, 0.0f, 50.0f, false, 0.72f, "Guard broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w = combat_hall();
        w.player.guard_up = true;
        w.player.guard_time = c.guard_time;
        w.player.stamina = c.stamina;
        w.player.focus = 50.0f;
        damage_player(w, 20.0f, 11.0f, 10.0f);
        EXPECT_FLOAT_EQ(w.player.health, c.health_after);
        // The tolerance is absolute because 23.5 - 23.4 leaves a small remainder whose rounding
        // error is far more than the few last-place units EXPECT_FLOAT_EQ allows.
        EXPECT_NEAR(w.player.stamina, c.stamina_after, 1e-4f);
        EXPECT_FLOAT_EQ(w.player.focus, c.focus_after);
        EXPECT_EQ(w.player.guard_up, c.guard_up_after);
        EXPECT_FLOAT_EQ(w.player.guard_lock, c.guard_lock_after);
        EXPECT_EQ(w.toast, c.toast);
        // Full health marks the rows where the block held; the other rows are guard breaks and
        // follow the rules of a blow that lands.
        if (c.health_after == 100.0f) {
            // A block gives no invulnerability, so the next blow can strike at once and has to be
            // paid for again.
            EXPECT_EQ(w.player.invuln_timer, 0.0f);
            EXPECT_EQ(w.player.stamina_delay, 0.65f);
            EXPECT_EQ(w.player.block_flash, 1.0f);
            EXPECT_FLOAT_EQ(w.toast_time, 0.9f);
            ASSERT_EQ(w.particles.size(), 10u);
            // The player stands at x = 10 and the blow comes from x = 11, so the block's particles
            // start 0.36 in front of the player, on the attacker's side.
            EXPECT_FLOAT_EQ(w.particles[0].x, 10.36f);
            EXPECT_EQ(w.sounds.back().id, SOUND_BLOCK);
        } else {
            EXPECT_EQ(w.player.invuln_timer, 0.75f);
            EXPECT_EQ(w.player.stamina_delay, 0.72f);
        }
    }
    // Focus stops at 100.
    WorldState w = combat_hall();
    w.player.guard_up = true;
    // 95 + 12 would be 107. The gain comes only with a timed block, so this part also relies on
    // the guard_time that combat_hall leaves in place falling within the timed window.
    w.player.focus = 95.0f;
    damage_player(w, 20.0f, 11.0f, 10.0f);
    EXPECT_EQ(w.player.focus, 100.0f);
}

// Whether a blow is blocked depends on the angle between the player's facing and the direction to
// the blow's origin, and on the guard not being locked.
TEST(DamagePlayer, OnlyABlowThePlayerFacesIsBlocked) {
    struct Case {
        float from_x, from_y;
        bool blocked;
    };
    // Facing +x; the shield covers directions within cos > 0.42 (about 65°).
    const Case cases[] = {{11.0f, 10.0f, true},  {11.0f, 11.9f, true},  {11.0f, 12.3f, false},
                          {9.0f, 10.0f, false},  {10.0f, 10.0f, false}};
    for (const Case& c : cases) {
        WorldState w = combat_hall();
        w.player.guard_up = true;
        // Well past the timed window, so these are plain blocks.
        w.player.guard_time = 1.0f;
        damage_player(w, 18.0f, c.from_x, c.from_y);
        EXPECT_EQ(w.player.health == 100.0f, c.blocked) << c.from_x << "," << c.from_y;
    }
    // A locked guard never blocks.
    WorldState w = combat_hall();
    w.player.guard_up = true;
    // The blow comes from straight ahead, as in the first row above, so the lock alone lets it
    // through: 100 - 18 = 82.
    w.player.guard_lock = 0.1f;
    damage_player(w, 18.0f, 11.0f, 10.0f);
    EXPECT_FLOAT_EQ(w.player.health, 82.0f);
}

TEST(DamagePlayer, IronVowFactor) {
    // Each stack takes off 0.18 and the factor never falls below 0.3. Three stacks give 1 - 0.54 =
    // 0.46, so a blow of 50 costs 23; four would give 0.28 and are held at 0.3, as are nine.
    const std::pair<uint8_t, float> cases[] = {{0, 1.0f}, {1, 0.82f}, {2, 0.64f}, {3, 0.46f}, {4, 0.3f}, {9, 0.3f}};
    for (auto [stacks, factor] : cases) {
        WorldState w = combat_hall();
        w.player.boons[BOON_IRON_VOW] = stacks;
        damage_player(w, 50.0f, 12.0f, 10.0f);
        // The cast makes the stack count print as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_NEAR(w.player.health, 100.0f - 50.0f * factor, 1e-4f) << int(stacks);
    }
}

TEST(DamagePlayer, AGuardBreakLetsTheWholeBlowThroughSaveIronVow) {
    // A timed block of 20 costs 11.8; with 10 stamina the guard breaks.
    const std::pair<uint8_t, float> cases[] = {{0, 80.0f}, {1, 83.6f}, {3, 90.8f}, {5, 94.0f}};
    for (auto [stacks, health] : cases) {
        WorldState w = combat_hall();
        w.player.guard_up = true;
        w.player.stamina = 10.0f;
        w.player.focus = 50.0f;
        w.player.boons[BOON_IRON_VOW] = stacks;
        damage_player(w, 20.0f, 11.0f, 10.0f);
        EXPECT_NEAR(w.player.health, health, 1e-4f) << int(stacks);
        EXPECT_FALSE(w.player.guard_up);
        EXPECT_EQ(w.player.stamina, 0.0f);
        EXPECT_EQ(w.player.focus, 50.0f);
        // The flash belongs to a block that held, so a broken guard must not set it.
        EXPECT_EQ(w.player.block_flash, 0.0f);
    }
}

TEST(DamagePlayer, ABlowThatLands) {
    WorldState w = combat_hall(21);
    w.player.drink_timer = 0.5f;
    w.player.boons[BOON_RETRIBUTION] = 2;
    w.shake = 0.5f;
    // A copy of the generator taken before the blow. The test advances it by the draws it expects,
    // so the comparison further down fails if damage_player makes one draw more or less.
    uint64_t replay = w.rng;
    damage_player(w, 10.0f, 13.0f, 14.0f);  // from 5 away: (0.6, 0.8) toward it
    EXPECT_FLOAT_EQ(w.player.health, 90.0f);
    EXPECT_EQ(w.player.invuln_timer, 0.75f);
    EXPECT_EQ(w.player.pact_flash, 0.25f);
    // The push points away from the attacker, hence the minus signs: 4.8 along (-0.6, -0.8) is
    // (-2.88, -3.84).
    EXPECT_FLOAT_EQ(w.player.knock_vel.x, -0.6f * 4.8f);
    EXPECT_FLOAT_EQ(w.player.knock_vel.y, -0.8f * 4.8f);
    // A blow that lands interrupts drinking; the timer had 0.5 left.
    EXPECT_EQ(w.player.drink_timer, 0.0f);
    EXPECT_EQ(w.shake, 0.5f);  // raised to at least 0.35, never lowered
    EXPECT_EQ(w.hitstop, 0.06f);
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].id, SOUND_HURT);
    EXPECT_EQ(w.sounds[0].volume, 0.9f);
    EXPECT_EQ(w.particles.size(), 12u);
    EXPECT_EQ(glowing(w.particles), 0u);
    // Four draws for each of 12 particles make 48. They have to be skipped first, because the
    // decal's size comes from the 49th draw; changing the order or number of draws in the code
    // breaks this replay.
    for (int i = 0; i < 48; ++i) draw_random_unit(replay);  // the 12 particles
    ASSERT_EQ(w.decals.size(), 1u);
    EXPECT_FLOAT_EQ(w.decals[0].size, 0.2f + 0.2f * draw_random_unit(replay));
    EXPECT_EQ(w.decals[0].color.a, 0.55f);
    EXPECT_EQ(w.rng, replay);
    // The boon's blast is only queued by the blow, so the test looks for it in pending_blasts and
    // not for its effect on creatures.
    ASSERT_EQ(w.pending_blasts.size(), 1u);
    EXPECT_EQ(w.pending_blasts[0].radius, 2.6f);
    EXPECT_EQ(w.pending_blasts[0].damage, 52.0f);

    // While invulnerable: nothing at all.
    damage_player(w, 10.0f, 13.0f, 14.0f);
    EXPECT_FLOAT_EQ(w.player.health, 90.0f);
    EXPECT_EQ(w.rng, replay);

    // From the player's own point: pushed along +y.
    WorldState same = combat_hall();
    // With zero distance there is no direction to normalise, so a fixed one has to stand in and
    // the push must still come out finite.
    damage_player(same, 5.0f, 10.0f, 10.0f);
    EXPECT_EQ(same.player.knock_vel.x, 0.0f);
    EXPECT_EQ(same.player.knock_vel.y, 4.8f);
}

TEST(DamagePlayer, IgnoredWhenDeadInvulnerableOrWinningOrNotFinite) {
    // Each pass changes exactly one thing in an otherwise valid blow, so a failure's index names
    // the condition that was not honoured.
    for (int i = 0; i < 6; ++i) {
        WorldState w = combat_hall();
        float amount = 10.0f, fx = 11.0f, fy = 10.0f;
        if (i == 0) w.player.dead = true;
        if (i == 1) w.player.invuln_timer = 0.01f;
        if (i == 2) w.victory_timer = 3.0f;
        if (i == 3) amount = NaN;
        if (i == 4) fx = NaN;
        if (i == 5) fy = std::numeric_limits<float>::infinity();
        const uint64_t before = w.rng;
        damage_player(w, amount, fx, fy);
        EXPECT_EQ(w.player.health, 100.0f) << i;
        // An unchanged generator shows that the blow was turned away before any random draw, which
        // keeps a seeded run in step.
        EXPECT_EQ(w.rng, before) << i;
        EXPECT_TRUE(w.particles.empty()) << i;
        EXPECT_TRUE(w.sounds.empty()) << i;
    }
}

TEST(DamagePlayer, SecondWindSavesOncePerDepth) {
    WorldState w = combat_hall();
    w.player.boons[BOON_SECOND_WIND] = 1;
    // A maximum other than 100 shows that the revival is a share of max_health: 0.35 * 120 = 42,
    // where a share of 100 would give 35.
    w.player.max_health = 120.0f;
    w.player.health = 20.0f;
    damage_player(w, 30.0f, 11.0f, 10.0f);
    EXPECT_FALSE(w.player.dead);
    EXPECT_TRUE(w.player.second_wind_used);
    EXPECT_FLOAT_EQ(w.player.health, 42.0f);
    EXPECT_EQ(w.player.invuln_timer, 1.6f);
    EXPECT_EQ(w.toast, "Second Wind \u2014 death is refused, this once.");
    EXPECT_EQ(w.toast_time, 3.5f);
    ASSERT_EQ(w.pending_blasts.size(), 1u);
    EXPECT_EQ(w.pending_blasts[0].radius, 3.5f);
    EXPECT_EQ(w.pending_blasts[0].damage, 40.0f);
    EXPECT_EQ(w.sounds.back().id, SOUND_CHIME);

    // The rescue left 1.6 of invulnerability, which would make the second blow count for nothing.
    // The particles are cleared as well, so that the count at the end covers the second blow
    // alone.
    w.player.invuln_timer = 0.0f;
    w.particles.clear();
    // 50 is more than the 42 health left and the rescue is spent, so this blow kills.
    damage_player(w, 50.0f, 11.0f, 10.0f);
    EXPECT_TRUE(w.player.dead);
    EXPECT_EQ(w.player.health, 0.0f);
    EXPECT_EQ(w.player.death_timer, 2.4f);
    EXPECT_EQ(w.hitstop, 0.25f);
    EXPECT_EQ(w.sounds.back().id, SOUND_PLAYER_DEATH);
    // The usual 12 particles of a blow that lands, then 40 more for the death.
    EXPECT_EQ(w.particles.size(), 12u + 40u);
}

TEST(DamageCreature, KnightGuardAndKnockback) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t state;
        float look_x;   // the creature faces ±x; the blow travels +x
        float taken;
        float knock;
        size_t sparks;  // guard sparks
    };
    // A knight facing the blow halves it, 20 to 10, and throws 6 guard sparks. From behind or
    // during a windup the guard does not count. The 0.35 on the push is separate: knight and brute
    // both get 0.35 * 6 = 2.1 whatever the guard does, while the hollow takes the full 6.
    const Case cases[] = {
        {"knight from the front", CREATURE_SKELETON_KNIGHT, CREATURE_CHASE, -1.0f, 10.0f, 0.35f * 6.0f, 6},
        {"knight from behind", CREATURE_SKELETON_KNIGHT, CREATURE_CHASE, 1.0f, 20.0f, 0.35f * 6.0f, 0},
        {"knight winding up", CREATURE_SKELETON_KNIGHT, CREATURE_WINDUP, -1.0f, 20.0f, 0.35f * 6.0f, 0},
        {"brute", CREATURE_BRUTE, CREATURE_CHASE, -1.0f, 20.0f, 0.35f * 6.0f, 0},
        {"hollow", CREATURE_HOLLOW, CREATURE_CHASE, -1.0f, 20.0f, 6.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature cr = test_creature(c.kind, 5.0f, 5.0f, 1);
        cr.state = c.state;
        cr.look = Vec2{c.look_x, 0.0f};
        std::vector<Particle> particles;
        std::vector<FloatingText> texts;
        uint64_t rng = seed_random_state(2);
        damage_creature(cr, particles, texts, rng, 20.0f, 1.0f, 0.0f, 6.0f, 0);
        EXPECT_FLOAT_EQ(cr.max_health - cr.health, c.taken);
        EXPECT_FLOAT_EQ(cr.knock.x, c.knock);
        // Blood follows the damage taken, not the damage dealt: 6 + 1 drops for a guarded 10 and 6
        // + 2 for a full 20. With the 5 hit sparks, the guarded row totals 6 + 7 + 5 = 18
        // particles and the others 13.
        const size_t blood = 6 + static_cast<size_t>(c.taken * 0.125f);
        EXPECT_EQ(particles.size(), c.sparks + blood + 5);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.taken == 10.0f ? "10" : "20");
        EXPECT_EQ(cr.hurt, 0.12f);
        EXPECT_EQ(cr.alerted, 1);
        if (c.sparks) {
            // Guard sparks come first in the list and start on the creature's edge facing the
            // blow, which travels towards +x and so arrives from the lower x side.
            EXPECT_FLOAT_EQ(particles[0].x, 5.0f - cr.radius);
        }
    }
}

TEST(DamageCreature, BloodCountFollowsTheBlow) {
    // The count is 6 plus one drop for each full 8 damage, capped at 16: 79 / 8 = 9.875 gives 15
    // and 80 gives 16. The 1e30 row needs the cap applied before the conversion to an integer,
    // because converting a float that does not fit is undefined.
    const std::pair<float, size_t> cases[] = {{0.0f, 6}, {7.99f, 6}, {8.0f, 7}, {10.0f, 7}, {79.0f, 15},
                                              {80.0f, 16}, {100.0f, 16}, {1e30f, 16}};
    for (auto [amount, blood] : cases) {
        Creature cr = test_creature(CREATURE_WRAITH, 5.0f, 5.0f, 1);
        std::vector<Particle> particles;
        std::vector<FloatingText> texts;
        uint64_t rng = seed_random_state(2);
        damage_creature(cr, particles, texts, rng, amount, 0.0f, 1.0f, 4.0f, 0);
        EXPECT_EQ(particles.size() - glowing(particles), blood) << amount;
        EXPECT_EQ(glowing(particles), 5u);
        Colour wraith = blood_colour(CREATURE_WRAITH);
        // Index 0 is a blood drop, so blood must be added before the glowing sparks.
        EXPECT_FLOAT_EQ(particles[0].color.g, 220.0f / 255.0f);
        EXPECT_EQ(particles[0].color.r, wraith.r);
    }
}

TEST(DamageCreature, BloodColourByKind) {
    struct Case {
        uint8_t kind;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {CREATURE_HOLLOW, 150, 20, 28},          {CREATURE_CRAWLER, 150, 20, 28},
        {CREATURE_SKELETAL_ARCHER, 215, 210, 190}, {CREATURE_WRAITH, 120, 220, 210},
        {CREATURE_BRUTE, 150, 20, 28},           {CREATURE_CULTIST, 150, 20, 28},
        {CREATURE_BELL_WARDEN, 150, 20, 28},     {CREATURE_HOLLOW_KING, 190, 120, 255},
        {CREATURE_GNOME_WITCH, 120, 200, 70},    {CREATURE_BONE_SPIDER, 215, 210, 190},
        {CREATURE_SPIRIT_WOLF, 120, 220, 210},   {CREATURE_SKELETON_KNIGHT, 215, 210, 190},
    };
    for (const Case& c : cases) {
        // The drops of a hit, the sparks aside, wear the kind's colour.
        Creature cr = test_creature(c.kind, 5.0f, 5.0f, 1);
        cr.look = Vec2{1.0f, 0.0f};  // a knight facing away: no guard sparks
        std::vector<Particle> particles;
        std::vector<FloatingText> texts;
        uint64_t rng = seed_random_state(4);
        damage_creature(cr, particles, texts, rng, 10.0f, 1.0f, 0.0f, 4.0f, 0);
        // 10 damage gives 6 + 1 drops and 5 sparks. The assertion stops the test before the loop
        // could index past a shorter list.
        ASSERT_EQ(particles.size(), 7u + 5u) << int(c.kind);
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_FLOAT_EQ(particles[i].color.r, c.r / 255.0f) << int(c.kind);
            EXPECT_FLOAT_EQ(particles[i].color.g, c.g / 255.0f) << int(c.kind);
            EXPECT_FLOAT_EQ(particles[i].color.b, c.b / 255.0f) << int(c.kind);
            EXPECT_EQ(particles[i].glow, 0);
        }
    }
}

TEST(DamageCreature, StaggerThreshold) {
    struct Case {
        uint8_t kind;
        uint8_t elite;
        uint8_t state;
        float knockback;
        bool staggers;
    };
    // A stagger needs a windup, a creature that is not elite and a knockback of at least 8. Brute
    // and knight hold even at 12; their push is scaled by 0.35, to 4.2, so these rows fit a limit
    // on the scaled push as well as an exemption by kind.
    const Case cases[] = {
        {CREATURE_HOLLOW, 0, CREATURE_WINDUP, 8.0f, true},
        {CREATURE_HOLLOW, 0, CREATURE_WINDUP, 7.99f, false},
        {CREATURE_HOLLOW, 0, CREATURE_CHASE, 12.0f, false},
        {CREATURE_HOLLOW, 1, CREATURE_WINDUP, 12.0f, false},
        {CREATURE_BRUTE, 0, CREATURE_WINDUP, 12.0f, false},
        {CREATURE_SKELETON_KNIGHT, 0, CREATURE_WINDUP, 12.0f, false},
        {CREATURE_HOLLOW_KING, 0, CREATURE_WINDUP, 8.0f, true},
    };
    for (const Case& c : cases) {
        Creature cr = test_creature(c.kind, 5.0f, 5.0f, 1);
        cr.elite = c.elite;
        cr.state = c.state;
        // A value other than 0.45, so the check below proves that the stagger rewrites the timer.
        cr.state_timer = 2.0f;
        std::vector<Particle> particles;
        std::vector<FloatingText> texts;
        uint64_t rng = seed_random_state(2);
        damage_creature(cr, particles, texts, rng, 5.0f, 1.0f, 0.0f, c.knockback, 0);
        EXPECT_EQ(cr.state == CREATURE_RECOVER, c.staggers) << int(c.kind) << " " << c.knockback;
        if (!c.staggers) continue;
        EXPECT_EQ(cr.state_timer, 0.45f);
        ASSERT_EQ(texts.size(), 2u);
        // The word is pushed before the damage number, so it has index 0. It also starts 0.3
        // higher, at 0.5 above the creature's edge against 0.2 for the number.
        EXPECT_EQ(texts[0].text, "STAGGER");
        EXPECT_FLOAT_EQ(texts[0].y, 5.0f - 0.5f - cr.radius);
        EXPECT_EQ(texts[0].life, 0.6f);
    }
}

TEST(DamageCreature, TheNumberIsRoundedHalfAwayFromZero) {
    // 12.5 giving 13 rules out rounding half to even, and -2.5 giving -3 rules out rounding half
    // up. A small negative amount must print as 0 without a minus sign.
    const std::pair<float, const char*> cases[] = {{12.5f, "13"}, {12.49f, "12"}, {0.4f, "0"}, {-0.4f, "0"},
                                                   {-2.5f, "-3"}, {1234.6f, "1235"}};
    for (auto [amount, text] : cases) {
        std::vector<FloatingText> texts;
        push_damage_number(texts, amount, 0.0f, 0.0f, false);
        EXPECT_EQ(texts[0].text, text);
    }
    // A critical hit's number is gold and emphasised; its place is drawn.
    Creature cr = test_creature(CREATURE_HOLLOW, 5.0f, 5.0f, 1);
    std::vector<Particle> particles;
    std::vector<FloatingText> texts;
    uint64_t rng = seed_random_state(9);
    damage_creature(cr, particles, texts, rng, 33.0f, 1.0f, 0.0f, 4.0f, 1);
    uint64_t replay = seed_random_state(9);
    // 33 damage gives 6 + 4 drops, as 33 / 8 is cut to 4. At five draws for each drop and each of
    // the 5 sparks, 75 draws come before the one that places the number.
    for (int i = 0; i < (6 + 4) * 5 + 5 * 5; ++i) draw_random_unit(replay);
    const float u = draw_random_unit(replay);
    EXPECT_EQ(rng, replay);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].emphasis, 1);
    EXPECT_FLOAT_EQ(texts[0].color.g, 210.0f / 255.0f);
    // The draw shifts the number sideways by u / 2 - 0.25, so 0.5 would leave it centred on the
    // creature.
    EXPECT_FLOAT_EQ(texts[0].x, 5.0f + 0.5f * u - 0.25f);
    EXPECT_FLOAT_EQ(texts[0].y, 5.0f - 0.2f - cr.radius);
}

TEST(DamageCreature, ABlowThatIsNotFiniteIsIgnored) {
    // NaN is put in the amount, the x direction and the knockback in turn, with the other values
    // valid.
    const float cases[][4] = {{NaN, 1.0f, 0.0f, 4.0f}, {10.0f, NaN, 0.0f, 4.0f}, {10.0f, 1.0f, 0.0f, NaN}};
    for (const auto& c : cases) {
        Creature cr = test_creature(CREATURE_HOLLOW, 5.0f, 5.0f, 1);
        std::vector<Particle> particles;
        std::vector<FloatingText> texts;
        uint64_t rng = 7;
        damage_creature(cr, particles, texts, rng, c[0], c[1], c[2], c[3], 0);
        EXPECT_EQ(cr.health, cr.max_health);
        EXPECT_EQ(cr.knock.x, 0.0f);
        // An ignored blow does not even alert the creature, unlike a valid one, which sets this to
        // 1.
        EXPECT_EQ(cr.alerted, 0);
        EXPECT_TRUE(particles.empty());
        EXPECT_TRUE(texts.empty());
        EXPECT_EQ(rng, 7u);
    }
}

TEST(FloatingTexts, RiseAndGo) {
    std::vector<FloatingText> texts;
    push_healing_text(texts, 10, 1.0f, 2.0f);
    push_notice_text(texts, 1.0f, 2.0f);
    push_material_text(texts, "+2 Iron Ore", IRON_ORE_TEXT_COLOUR, 1.0f, 2.0f);
    EXPECT_EQ(texts[0].text, "+10");
    EXPECT_EQ(texts[1].text, "!");
    EXPECT_EQ(texts[1].emphasis, 1);
    // A text whose life reaches exactly zero is removed at once. The other two outlive the step
    // and keep their order, which the index checks below depend on.
    step_floating_texts(texts, 0.55f);  // the notice's whole life
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "+10");
    EXPECT_EQ(texts[1].text, "+2 Iron Ore");
    // Texts rise towards smaller y at 1.2 per second: 2 - 0.66 = 1.34.
    EXPECT_FLOAT_EQ(texts[0].y, 2.0f - 1.2f * 0.55f);
    EXPECT_FLOAT_EQ(texts[0].life, 0.9f - 0.55f);
}

}  // namespace
