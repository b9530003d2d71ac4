// The spells: costs at and just under their thresholds, Blood Pact's health
// limit, each effect's mark, the area effects, Chain Lightning and the wisp.
#include <gtest/gtest.h>

#include <cmath>

#include "game/boons.h"
#include "game/projectiles.h"
#include "game/spells.h"
#include "game/tables.h"
#include "player_fixture.h"

namespace {

// Casts spells in an open room and checks what they cost, when they are refused and what they do
// to creatures, projectiles and the player. The player stands at (20.5, 20.5) and AHEAD lies 5 to
// the right, so a straight shot has angle 0 and distances can be read off the x values. caster
// sets the spell and focus, a test adds creatures, walls or boons, and cast_spell then acts at
// once. Flights and the wisp's shots need further steps after the cast.
const Vec2 AHEAD{25.5f, 20.5f};

// Sets only the spell and focus; a test that needs other health, boons or an open book changes
// them before casting.
WorldState caster(uint8_t spell, float focus) {
    WorldState w = open_room_world();
    w.player.spell = spell;
    w.player.focus = focus;
    return w;
}

TEST(SpellCost, CastAtTheCostRefusedJustUnder) {
    struct Case {
        uint8_t spell;
        float focus;
        bool cast;
    } cases[] = {
        {SPELL_SOUL_BOLT, 19.9f, false}, {SPELL_SOUL_BOLT, 20.0f, true},
        {SPELL_FROST_NOVA, 37.99f, false}, {SPELL_FROST_NOVA, 38.0f, true},
        {SPELL_VEIL_STEP, 17.9f, false}, {SPELL_VEIL_STEP, 18.0f, true},
        {SPELL_SUMMON_WISP, 39.9f, false}, {SPELL_SUMMON_WISP, 40.0f, true},
    };
    for (const Case& c : cases) {
        WorldState w = caster(c.spell, c.focus);
        cast_spell(w, AHEAD);
        // Sound 5 goes with a cast and sound 16 with a refusal; checking both shows that exactly
        // one of them happened.
        EXPECT_EQ(has_sound(w, 5), c.cast) << int(c.spell) << " " << c.focus;
        EXPECT_EQ(has_sound(w, 16), !c.cast);
        EXPECT_NEAR(w.player.focus, c.cast ? c.focus - SPELLS[c.spell].cost : c.focus, 1e-5f);
        // The cooldown starts only on a successful cast, so a refusal does not delay the next
        // attempt.
        EXPECT_EQ(w.player.spell_cooldown, c.cast ? SPELL_COOLDOWN : 0.0f);
        EXPECT_TRUE(w.toast.empty());  // the book is closed: no toast
    }
}

// Every spell's focus cost, written out: cast with exactly that much focus
// (leaving none), refused with 0.01 less.
TEST(SpellCost, EverySpellAtItsCostAndJustUnder) {
    // Indexed by spell number and kept apart from the SPELLS table, so a changed cost there fails
    // here.
    const float costs[SPELL_COUNT] = {20, 35, 29, 36, 28, 33, 31, 18, 32, 38, 40, 0};
    for (uint8_t s = 0; s < SPELL_COUNT; ++s) {
        if (s == SPELL_BLOOD_PACT) continue;  // costs health, below
        for (float under : {0.0f, 0.01f}) {
            WorldState w = caster(s, costs[s] - under);
            w.player.health = 50.0f;
            cast_spell(w, AHEAD);
            bool cast = under == 0.0f;
            EXPECT_EQ(w.player.last_spell == s && has_sound(w, 5), cast) << int(s) << " " << under;
            EXPECT_NEAR(w.player.focus, cast ? 0.0f : costs[s] - under, 1e-4f) << int(s);
        }
    }
    // Blood Pact asks no focus at all.
    WorldState w = caster(SPELL_BLOOD_PACT, 0.0f);
    // Starting from no focus, the pact fills it to 100.
    cast_spell(w, AHEAD);
    EXPECT_EQ(w.player.focus, 100.0f);
}

TEST(SpellCost, RefusalToastOnlyWithTheBookOpen) {
    // 10 focus is short of the lance's 28, so the cast is refused and the message names the full
    // cost, not the shortfall.
    WorldState w = caster(SPELL_GRAVE_LANCE, 10.0f);
    w.player.book_open = true;
    cast_spell(w, AHEAD);
    EXPECT_EQ(w.toast, "Grave Lance needs 28 focus");
    EXPECT_EQ(w.toast_time, 1.8f);
}

// With focus to spare, the cooldown alone blocks the cast, and it does so without the refusal
// sound that a lack of focus brings.
TEST(SpellCost, CooldownRefusesSilently) {
    WorldState w = caster(SPELL_SOUL_BOLT, 100.0f);
    w.player.spell_cooldown = 0.1f;
    cast_spell(w, AHEAD);
    EXPECT_TRUE(w.sounds.empty());
    EXPECT_EQ(w.player.focus, 100.0f);
}

// The limit is strict: exactly 25 is refused, while 25.1 pays 20 and leaves 5.1. A refusal leaves
// focus at 3 and starts no flash.
TEST(BloodPact, HealthLimit) {
    struct Case {
        float health;
        bool cast;
        float health_after;
    } cases[] = {{25.0f, false, 25.0f}, {25.1f, true, 5.1f}, {100.0f, true, 80.0f}};
    for (const Case& c : cases) {
        WorldState w = caster(SPELL_BLOOD_PACT, 3.0f);
        w.player.health = c.health;
        cast_spell(w, AHEAD);
        EXPECT_NEAR(w.player.health, c.health_after, 1e-4f) << c.health;
        EXPECT_EQ(w.player.focus, c.cast ? 100.0f : 3.0f);
        EXPECT_EQ(w.player.pact_flash, c.cast ? 0.25f : 0.0f);
        // This toast shows even though the book is closed, unlike the one for missing focus.
        if (!c.cast) {
            EXPECT_EQ(w.toast, "Blood Pact needs more than a quarter of your health");
        }
    }
}

TEST(SoulBolt, TwinSorrowFansTheBolts) {
    struct Case {
        uint8_t twin;
        size_t bolts;
    } cases[] = {{0, 1}, {1, 3}, {2, 5}};
    for (const Case& c : cases) {
        WorldState w = caster(SPELL_SOUL_BOLT, 100.0f);
        w.player.boons[2] = c.twin;
        // Read after the boon is set and before the cast, so the expected damage rests on the same
        // state the cast uses.
        float p = spell_power(w);
        cast_spell(w, AHEAD);
        ASSERT_EQ(w.projectiles.size(), c.bolts);
        for (size_t j = 0; j < c.bolts; ++j) {
            // The bolt's place counted from the middle one: five bolts give -2 to 2, hence angles
            // from -0.4 to 0.4 in steps of 0.2, and a single bolt gives 0.
            float o = static_cast<float>(j) - static_cast<float>(c.bolts - 1) / 2.0f;
            const Projectile& b = w.projectiles[j];
            EXPECT_NEAR(std::atan2(b.vy, b.vx), 0.2f * o, 1e-5f);
            EXPECT_NEAR(std::hypot(b.vx, b.vy), 13.0f, 1e-4f);
            // Only the middle bolt carries the full power; the side bolts carry 0.6 of it, so 18
            // where the power is 30.
            EXPECT_NEAR(b.damage, o == 0.0f ? p : 0.6f * p, 1e-4f);
            EXPECT_EQ(b.pierce, 0);
        }
        // The recoil pushes the player away from the aim and is the same for one bolt as for five.
        EXPECT_NEAR(w.player.knock_vel.x, -1.2f, 1e-6f);
    }
}

// The two bonuses multiply: 30 × 1.3 × 1.25 = 48.75, where adding them would give 46.5.
TEST(SpellPower, AttunementAndPiercingGrief) {
    WorldState w = open_room_world();
    EXPECT_EQ(spell_power(w), 30.0f);
    w.player.attunement = 2;
    w.player.boons[3] = 1;
    EXPECT_NEAR(spell_power(w), 30.0f * 1.3f * 1.25f, 1e-4f);
}

TEST(GraveLance, PiercesThreeOrKeepsPiercingGrief) {
    for (uint8_t grief : {0, 1}) {
        WorldState w = caster(SPELL_GRAVE_LANCE, 100.0f);
        w.player.boons[3] = grief;
        cast_spell(w, AHEAD);
        ASSERT_EQ(w.projectiles.size(), 1u);
        // Piercing Grief's 99 must not be lowered to the lance's own 3.
        EXPECT_EQ(w.projectiles[0].pierce, grief ? 99 : 3);
        EXPECT_NEAR(w.projectiles[0].vx, 18.0f, 1e-4f);
    }
}

// Five creatures in a line ahead: the lance passes through three of them and
// stops in the fourth (pierce 3); with Piercing Grief it passes through all.
// Each creature struck is struck once, for 1.5 times the spell power.
TEST(GraveLance, PassesThroughThreeOfALineAndStopsInTheFourth) {
    struct Case {
        uint8_t grief;
        float damage;  // 1.5 × the spell power: 30, × 1.25 with Piercing Grief
        bool struck[5];
    };
    const Case cases[] = {{0, 45.0f, {true, true, true, true, false}}, {1, 56.25f, {true, true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Piercing Grief " << int(c.grief));
        WorldState w = caster(SPELL_GRAVE_LANCE, 100.0f);
        w.player.boons[BOON_PIERCING_GRIEF] = c.grief;
        // The creatures stand at x = 22, 23.5, 25, 26.5 and 28, all on the line of flight.
        for (int i = 0; i < 5; ++i) w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 22.0f + 1.5f * float(i), 20.5f));
        cast_spell(w, AHEAD);
        ASSERT_EQ(w.projectiles.size(), 1u);
        // The cap of 120 frames, two seconds, keeps the test from hanging if the lance never ends;
        // the check after the loop then reports it.
        for (int frame = 0; frame < 120 && !w.projectiles.empty(); ++frame) step_projectiles(w, 1.0f / 60.0f);
        EXPECT_TRUE(w.projectiles.empty());
        for (int i = 0; i < 5; ++i) {
            const Creature& cr = w.creatures[size_t(i)];
            // A second hit while the lance is still passing through a creature would show here as
            // 90 instead of 45.
            EXPECT_NEAR(cr.max_health - cr.health, c.struck[i] ? c.damage : 0.0f, 1e-3f) << "creature " << i + 1;
        }
    }
}

TEST(EmberSeal, StopsAtTheWall) {
    WorldState w = caster(SPELL_EMBER_SEAL, 100.0f);
    // The wall stands between the player and the aim point at 25.5, so the seal's target must be
    // pulled back to the near side, between 21 and 22.
    wall_column(w, 22);
    cast_spell(w, AHEAD);
    EXPECT_LT(w.player.cast_target.x + 0.0f, 22.0f);
    EXPECT_GT(w.player.cast_target.x, 21.0f);
    ASSERT_FALSE(w.rings.empty());
    EXPECT_EQ(w.rings[0].style, SPELL_EMBER_SEAL);
    EXPECT_EQ(w.rings[0].end_radius, 2.25f);
}

TEST(FrostNova, FreezesAllButTheBosses) {
    // The first three creatures are 1 to 1.5 away and in reach; the last is 4 away. Each starts
    // with 1000 health, so any loss shows a hit.
    WorldState w = caster(SPELL_FROST_NOVA, 100.0f);
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.5f, 20.5f));
    w.creatures.push_back(test_creature(w, CREATURE_BELL_WARDEN, 19.0f, 20.5f));
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 20.5f, 22.0f));
    // Index 2 is the Hollow pushed just above, so the order of the pushes matters. An elite is
    // frozen for 1.2 instead of 2.2.
    w.creatures[2].elite = 1;
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 24.5f, 20.5f));  // beyond 3.3 + 0.34
    cast_spell(w, AHEAD);
    EXPECT_EQ(w.creatures[0].state, CREATURE_STUNNED);
    EXPECT_EQ(w.creatures[0].state_timer, 2.2f);
    EXPECT_NE(w.creatures[1].state, CREATURE_STUNNED);
    EXPECT_LT(w.creatures[1].health, 1000.0f);
    EXPECT_EQ(w.creatures[2].state_timer, 1.2f);
    EXPECT_NE(w.creatures[3].state, CREATURE_STUNNED);
    EXPECT_EQ(w.creatures[3].health, 1000.0f);
}

// Neither boss is ever frozen, though the nova still hurts each; a common
// creature beside them is. Each row stands one creature 1.5 from the caster
// (well inside 3.3 + its radius), chasing with some walking speed.
TEST(FrostNova, SparesBothBossesButHurtsThem) {
    struct Case {
        uint8_t kind;
        bool frozen;
    } cases[] = {{CREATURE_BELL_WARDEN, false}, {CREATURE_HOLLOW_KING, false}, {CREATURE_HOLLOW, true},
                 {CREATURE_BRUTE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        WorldState w = caster(SPELL_FROST_NOVA, 100.0f);
        w.creatures.push_back(test_creature(w, c.kind, 22.0f, 20.5f));
        w.creatures[0].state = CREATURE_CHASE;
        // A speed other than zero is needed to see that freezing stops the walk and that a boss
        // keeps moving.
        w.creatures[0].walk_vel = Vec2{1.0f, 0.5f};
        cast_spell(w, AHEAD);
        const Creature& m = w.creatures[0];
        EXPECT_LT(m.health, 1000.0f);
        EXPECT_EQ(m.state == CREATURE_STUNNED, c.frozen);
        if (c.frozen) {
            EXPECT_EQ(m.state_timer, 2.2f);
            EXPECT_EQ(m.walk_vel.x, 0.0f);
            EXPECT_EQ(m.walk_vel.y, 0.0f);
        } else {
            EXPECT_NE(m.walk_vel.x, 0.0f);
        }
    }
}

// Mending Light restores 30% of the maximum and never more than the
// maximum: 20 + 30 = 50 of 100; 50 + 54 = 104 of 180; 80 of 100 stops at
// 100 (not 110); 170 of 180 at 180 (not 224); a full 100 stays 100.
TEST(MendingLight, HealsThirtyPercentOfTheMaximumAndNoFurther) {
    struct Case {
        float health, max_health, after;
    } cases[] = {{20.0f, 100.0f, 50.0f}, {50.0f, 180.0f, 104.0f}, {80.0f, 100.0f, 100.0f},
                 {170.0f, 180.0f, 180.0f}, {100.0f, 100.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        WorldState w = caster(SPELL_MENDING_LIGHT, 100.0f);
        w.player.health = c.health;
        w.player.max_health = c.max_health;
        cast_spell(w, AHEAD);
        EXPECT_NEAR(w.player.health, c.after, 1e-4f);
        // 100 - 36 = 64 in each row: the full cost is paid even at full health, where nothing is
        // healed.
        EXPECT_EQ(w.player.focus, 64.0f);
    }
}

TEST(ChainLightning, HopsAndFizzles) {
    // Only a creature behind the player: nothing struck, sparks 1.5 ahead.
    WorldState w = caster(SPELL_CHAIN_LIGHTNING, 100.0f);
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 18.5f, 20.5f));
    cast_spell(w, AHEAD);
    EXPECT_EQ(w.creatures[0].health, 1000.0f);
    ASSERT_FALSE(w.particles.empty());
    float sx = 0.0f;
    // Single sparks have already moved, but motion in opposite directions cancels out in the mean,
    // which stays near the point where they started.
    for (const Particle& p : w.particles) sx += p.x;
    EXPECT_NEAR(sx / w.particles.size(), 22.0f, 0.01f);  // spawned at 20.5 + 1.5, moving outward

    // Three ahead in a line: each struck once, the damage falling by 0.8 a hop.
    WorldState c = caster(SPELL_CHAIN_LIGHTNING, 100.0f);
    // Spaced 2 apart, starting 2 from the player, so the chain can hop from one to the next.
    for (float x : {22.5f, 24.5f, 26.5f}) c.creatures.push_back(test_creature(c, CREATURE_HOLLOW, x, 20.5f));
    cast_spell(c, AHEAD);
    float first = 1000.0f - c.creatures[0].health;
    EXPECT_GT(first, 0.0f);
    EXPECT_NEAR(1000.0f - c.creatures[1].health, 0.8f * first, 0.01f * first + 0.01f);
    // Two hops give 0.8 × 0.8 = 0.64 of the first hit, so each hop scales the previous damage and
    // not the first.
    EXPECT_NEAR(1000.0f - c.creatures[2].health, 0.64f * first, 0.01f * first + 0.01f);
}

TEST(Explosion, ReachIncludesTheCreaturesRadiusAndNoLineTest) {
    WorldState w = open_room_world();
    wall_column(w, 21);
    // The distance is 2.03: more than the blast's radius of 2 but less than 2 + 0.34, so it is hit
    // only because its own radius counts.
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 22.2f + 0.33f, 20.5f));  // behind the wall, in reach
    // At 2.35 across and 1.5 up the distance is about 2.79, beyond 2.34, so it must keep its full
    // health.
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 20.5f + 2.0f + 0.35f, 19.0f));
    explode_at(w, 20.5f, 20.5f, 2.0f, 20.0f);
    EXPECT_LT(w.creatures[0].health, 1000.0f);
    EXPECT_EQ(w.creatures[1].health, 1000.0f);
    ASSERT_EQ(w.rings.size(), 1u);
    EXPECT_EQ(w.rings[0].duration, 0.35f);
    // A fresh world without creatures, so the 18 particles counted are the explosion's own.
    WorldState empty = open_room_world();
    explode_at(empty, 20.5f, 20.5f, 2.0f, 20.0f);
    EXPECT_EQ(empty.particles.size(), 18u);
}

TEST(Wisp, ShootsAlertedCreaturesAndBossesOnly) {
    struct Case {
        uint8_t kind;
        uint8_t alerted;
        bool shoots;
    } cases[] = {{CREATURE_HOLLOW, 0, false}, {CREATURE_HOLLOW, 1, true}, {CREATURE_HOLLOW_KING, 0, true}};
    // A Hollow must be alerted before the wisp fires at it, while the Hollow King is a target even
    // when unalerted.
    for (const Case& c : cases) {
        WorldState w = caster(SPELL_SUMMON_WISP, 100.0f);
        w.creatures.push_back(test_creature(w, c.kind, 24.5f, 20.5f));
        w.creatures[0].alerted = c.alerted;
        cast_spell(w, AHEAD);
        EXPECT_EQ(w.player.wisp_time, 12.0f);
        // Casting alone fires nothing, so thirty steps give the wisp time to shoot; the unalerted
        // Hollow must be spared through all of them.
        for (int i = 0; i < 30; ++i) run_wisp_step(w, TEST_DT);
        EXPECT_EQ(!w.projectiles.empty(), c.shoots) << int(c.kind);
        if (c.shoots) {
            // 0.35 of the base spell power of 30, plus 6, gives 16.5.
            EXPECT_NEAR(w.projectiles[0].damage, 0.35f * 30.0f + 6.0f, 1e-4f);
        }
    }
}

// 200 is no spell number. The fallback is written back to the player and paid for as a Soul Bolt,
// 100 - 20 = 80.
TEST(SpellIndex, ASelectedSpellOutOfRangeFallsBackToSoulBolt) {
    WorldState w = caster(200, 100.0f);
    cast_spell(w, AHEAD);
    EXPECT_EQ(w.player.spell, SPELL_SOUL_BOLT);
    EXPECT_EQ(w.player.focus, 80.0f);
    // A number past the table yields a fully transparent colour instead of a read out of bounds.
    EXPECT_EQ(spell_colour(77).a, 0.0f);
}

// Each flag is checked before the overall ok, and EXPECT carries on after a failure, so the output
// names each part that did not hold.
TEST(SystemsSelftest, AllFlagsHold) {
    SpellSelftest r = run_spell_selftest_checks();
    EXPECT_TRUE(r.chain);
    EXPECT_TRUE(r.frost);
    EXPECT_TRUE(r.wisp);
    EXPECT_TRUE(r.pact);
    EXPECT_TRUE(r.refused);
    EXPECT_TRUE(r.knight);
    EXPECT_TRUE(r.ok);
}

}  // namespace
