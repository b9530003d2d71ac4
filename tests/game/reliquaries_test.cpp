// Reliquaries and containers: what opening them gives, in the order of the
// generator's draws.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/particles.h"
#include "game/reliquaries.h"
#include "game/tables.h"
#include "tests/game/combat_fixture.h"

namespace {

// Opens reliquaries and containers and checks each result by replaying the generator. world_with
// builds a hall with the object under test at index 1; a test opens it, then steps its own copy of
// the seed's state through the same draws and compares loot, toast, items and final state. The
// replay must draw in exactly the game's order, since one extra or missing draw shifts each later
// value. Two tables of literal results do without that replay, and one test samples the overall
// odds.
WorldState world_with(uint8_t kind, uint64_t seed) {
    WorldState w = combat_hall(seed);
    LevelObject o;
    o.kind = kind;
    o.x = 6.0f;
    o.y = 7.0f;
    w.objects.push_back(LevelObject{});  // the index is honoured
    w.objects.push_back(o);
    // 12.5 has an exact binary form, so the opening time can later be compared by plain equality.
    w.clock = 12.5f;
    return w;
}

// The drop a replayed draw pair gives.
void expect_drop(const LootDrop& d, float theta, float speed, uint32_t amount, uint8_t kind, uint8_t bulb) {
    // The position must match world_with's object exactly; only the velocity spreads the drops,
    // along theta with length speed.
    EXPECT_EQ(d.x, 6.0f);
    EXPECT_EQ(d.y, 7.0f);
    EXPECT_FLOAT_EQ(d.vx, std::cos(theta) * speed);
    EXPECT_FLOAT_EQ(d.vy, std::sin(theta) * speed);
    EXPECT_EQ(d.amount, amount);
    EXPECT_EQ(d.age, 0.0f);
    EXPECT_EQ(d.kind, kind);
    EXPECT_EQ(d.bulb_flag, bulb);
}

// The three ownership rows reach the three armament paths: several unowned takes one draw, a
// single unowned takes none, and all owned takes one or two unit draws.
TEST(Reliquary, DrawsFromAFixedSeed) {
    // Several seeds and ownerships, each replayed draw by draw.
    const std::array<uint8_t, 5> owned_cases[] = {{1, 0, 0, 0, 0}, {1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}};
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        for (const auto& owned : owned_cases) {
            WorldState w = world_with(OBJECT_RELIQUARY, seed);
            w.player.owned = owned;
            // A marker: if every weapon is owned and both later rolls miss, the toast must still
            // read this.
            w.toast = "before";
            open_reliquary(w, 1);

            uint64_t r = seed_random_state(seed);
            for (int i = 0; i < 24 * 4; ++i) draw_random_unit(r);  // the 24 particles
            // The remainder is 0 to 3, so 3 to 6 bulbs fall, and the count is drawn before the
            // first bulb's angle.
            const uint32_t n = 3 + draw_random_int(r) % 4;
            ASSERT_EQ(w.loot.size(), n);
            for (uint32_t i = 0; i < n; ++i) {
                // Angle and speed are drawn in separate statements because C++ does not fix the
                // order in which function arguments are evaluated.
                const float theta = TAU * draw_random_unit(r);
                const float speed = 1.0f + 2.0f * draw_random_unit(r);
                expect_drop(w.loot[i], theta, speed, 1, LOOT_SOULS, 1);
            }
            // The indices are gathered in ascending order, which decides what the remainder picks:
            // for {1, 0, 0, 0, 0} the list is 1, 2, 3, 4, so a remainder of 3 gives weapon 4.
            std::vector<size_t> unowned;
            for (size_t k = 0; k < 5; ++k)
                if (!owned[k]) unowned.push_back(k);
            if (unowned.size() == 1) {
                // Only the middle row gets here, with index 3 as its one gap, so the name is fixed
                // and the key shown is 3 + 1 = 4.
                EXPECT_EQ(w.player.owned[unowned[0]], 1);
                EXPECT_EQ(w.toast, "Found the Pilgrim's Spear - press 4 (or R) to wield it");
                EXPECT_EQ(w.toast_time, 6.0f);
            } else if (!unowned.empty()) {
                const size_t k = unowned[draw_random_int(r) % unowned.size()];
                EXPECT_EQ(w.player.owned[k], 1);
                EXPECT_EQ(w.toast, "Found the " + std::string(WEAPONS[k].name) + " - press " + std::to_string(k + 1) +
                                       " (or R) to wield it");
                // A found weapon is owned but not wielded; the player keeps weapon 0.
                EXPECT_EQ(w.player.weapon, 0);
            } else if (draw_random_unit(r) < 0.5f) {
                EXPECT_EQ(w.player.bombs, 2u);
                EXPECT_EQ(w.toast, "Found a Firebomb - throw it with G");
            } else if (draw_random_unit(r) < 0.4f) {
                // This second draw happens only after the first one missed, so the replay takes
                // one draw for a firebomb and two otherwise.
                EXPECT_EQ(w.player.elixirs, 1u);
                EXPECT_EQ(w.toast, "Found an Elixir - drink it with H");
            } else {
                EXPECT_EQ(w.toast, "before");
                EXPECT_EQ(w.player.bombs, 1u);
                EXPECT_EQ(w.player.elixirs, 0u);
            }
            // Equal states show that the game made as many draws as the replay, including rolls
            // that gave nothing.
            EXPECT_EQ(w.rng, r);
            EXPECT_EQ(w.action, REQUEST_RELIC_CHOICE);
            EXPECT_EQ(w.objects[1].used, 1);
            ASSERT_TRUE(w.objects[1].opened.has_value());
            EXPECT_EQ(*w.objects[1].opened, 12.5);
            EXPECT_EQ(w.particles.size(), 24u);
            EXPECT_EQ(w.sounds.back().id, SOUND_REWARD);
            EXPECT_EQ(w.objects[0].used, 0);
        }
    }
}

// The first roll gives a firebomb at 0.5, the second an elixir at 0.5 × 0.4 = 0.2, leaving 0.5 ×
// 0.6 = 0.3 for nothing. Over 2000 seeds the standard deviation is at most about 0.011, well
// within 0.04, and fixed seeds make each run the same.
TEST(Reliquary, WithEveryWeaponOwnedFirebombsHalfElixirsAFifth) {
    int bombs = 0, elixirs = 0, nothing = 0;
    for (uint64_t seed = 1; seed <= 2000; ++seed) {
        WorldState w = world_with(OBJECT_RELIQUARY, seed);
        w.player.owned = {1, 1, 1, 1, 1};
        open_reliquary(w, 1);
        // The player starts with one firebomb, so only those above it count as found.
        bombs += w.player.bombs - 1;
        elixirs += static_cast<int>(w.player.elixirs);
        nothing += w.player.bombs == 1 && w.player.elixirs == 0;
        EXPECT_GE(w.loot.size(), 3u);
        EXPECT_LE(w.loot.size(), 6u);
    }
    EXPECT_NEAR(bombs / 2000.0, 0.5, 0.04);
    EXPECT_NEAR(elixirs / 2000.0, 0.2, 0.04);
    EXPECT_NEAR(nothing / 2000.0, 0.3, 0.04);
}

TEST(Container, DrawsFromAFixedSeed) {
    int orbs = 0, souls = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        WorldState w = world_with(OBJECT_CONTAINER, seed);
        // Set before opening, so the check below shows that a container, unlike a reliquary,
        // requests no relic choice.
        w.action = REQUEST_NONE;
        open_container(w, 1);
        uint64_t r = seed_random_state(seed);
        for (int i = 0; i < 12 * 4; ++i) draw_random_unit(r);  // the 12 splinters
        if (draw_random_unit(r) < 0.14f) {
            ++orbs;
            ASSERT_EQ(w.loot.size(), 1u);
            // The orb's speed is fixed at 2 and only its angle is drawn. With a single draw in the
            // call, argument order cannot disturb the replay.
            expect_drop(w.loot[0], TAU * draw_random_unit(r), 2.0f, 10, LOOT_HEALTH, 0);
        } else {
            const uint32_t n = draw_random_int(r) % 3 + 1;
            ASSERT_EQ(w.loot.size(), n);
            for (uint32_t i = 0; i < n; ++i) {
                // The amount is drawn before the angle and speed, and all three before the next
                // drop. The remainder turns it into 1 to 3 souls.
                const uint32_t a = draw_random_int(r);
                const float theta = TAU * draw_random_unit(r);
                const float speed = 1.0f + 2.0f * draw_random_unit(r);
                expect_drop(w.loot[i], theta, speed, a % 3 + 1, LOOT_SOULS, 0);
                ++souls;
            }
        }
        EXPECT_EQ(w.rng, r);
        EXPECT_EQ(w.objects[1].used, 1);
        EXPECT_FALSE(w.objects[1].opened.has_value());
        EXPECT_EQ(w.action, REQUEST_NONE);
        EXPECT_EQ(w.particles.size(), 12u);
        EXPECT_EQ(w.particles[0].glow, 0);
        ASSERT_EQ(w.sounds.size(), 1u);
        EXPECT_EQ(w.sounds[0].id, SOUND_BREAK);
        EXPECT_EQ(w.sounds[0].volume, 0.6f);
    }
    // Guards against a branch that hardly ran: 200 seeds should give about 28 orbs, and the other
    // 172 or so about two soul drops each.
    EXPECT_GT(orbs, 10);
    EXPECT_GT(souls, 200);
}

// The state after n steps of the generator.
uint64_t stepped(uint64_t state, int n) {
    // Integer and unit draws both step the state once, so n counts them alike.
    for (int i = 0; i < n; ++i) state = step_random(state);
    return state;
}

TEST(Reliquary, WhatFixedSeedsGive) {
    // Worked out apart from this code, from the generator's rules: the
    // 24 sparks take 96 draws, then the bulb count, two draws a bulb, then the
    // armament's draws.
    enum Found { WEAPON, FIREBOMB, ELIXIR, NOTHING };
    struct Case {
        const char* name;
        uint64_t seed;
        std::array<uint8_t, 5> owned;
        uint32_t bulbs;
        float first_vx, first_vy;  // the first bulb's velocity
        Found found;
        int weapon;                // found, or -1
        // The total is 96 + 1 + 2 per bulb + the armament's draws. Seed 1 has four bulbs and one
        // pick, 96 + 1 + 8 + 1 = 106; seed 3 has six bulbs and no pick, 96 + 1 + 12 = 109.
        int draws;                 // steps of the generator in all
        const char* toast;
    };
    // Seed 1 appears with two ownerships and the same bulbs, because ownership matters only after
    // the bulbs are drawn.
    const Case cases[] = {
        {"four unowned, one drawn", 1, {1, 0, 0, 0, 0}, 4, 0.759715f, 0.868352f, WEAPON, 4, 106,
         "Found the Moonblade - press 5 (or R) to wield it"},
        {"four unowned, three bulbs", 13, {1, 0, 0, 0, 0}, 3, 0.606005f, -2.422053f, WEAPON, 2, 104,
         "Found the Twin Fangs - press 3 (or R) to wield it"},
        {"one unowned, no draw for it", 3, {1, 1, 1, 0, 1}, 6, 1.423057f, -2.043397f, WEAPON, 3, 109,
         "Found the Pilgrim's Spear - press 4 (or R) to wield it"},
        {"all owned: a firebomb", 1, {1, 1, 1, 1, 1}, 4, 0.759715f, 0.868352f, FIREBOMB, -1, 106,
         "Found a Firebomb - throw it with G"},
        {"all owned: an elixir", 4, {1, 1, 1, 1, 1}, 5, 0.056274f, -1.374574f, ELIXIR, -1, 109,
         "Found an Elixir - drink it with H"},
        {"all owned: nothing more", 7, {1, 1, 1, 1, 1}, 5, 0.303299f, -1.705222f, NOTHING, -1, 109, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w = world_with(OBJECT_RELIQUARY, c.seed);
        w.player.owned = c.owned;
        w.toast = "before";
        open_reliquary(w, 1);
        ASSERT_EQ(w.loot.size(), c.bulbs);
        EXPECT_NEAR(w.loot[0].vx, c.first_vx, 1e-5f);
        EXPECT_NEAR(w.loot[0].vy, c.first_vy, 1e-5f);
        for (const LootDrop& d : w.loot) {
            EXPECT_EQ(d.amount, 1u);
            EXPECT_EQ(d.kind, LOOT_SOULS);
            EXPECT_EQ(d.bulb_flag, 1);
        }
        // Flags already set must stay set, and only the found weapon may be added; a weapon of -1
        // matches no k, so nothing may change.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(w.player.owned[k], c.owned[k] || k == c.weapon) << k;
        EXPECT_EQ(w.player.weapon, 0);
        EXPECT_EQ(w.player.bombs, c.found == FIREBOMB ? 2u : 1u);
        EXPECT_EQ(w.player.elixirs, c.found == ELIXIR ? 1u : 0u);
        EXPECT_EQ(w.toast, c.toast);
        EXPECT_EQ(w.rng, stepped(seed_random_state(c.seed), c.draws));
        EXPECT_EQ(w.action, REQUEST_RELIC_CHOICE);
    }
}

TEST(Container, WhatFixedSeedsGive) {
    // Worked out the same way: 48 draws for the splinters, the orb draw,
    // then the orb's angle or the drop count and three draws a drop.
    struct Case {
        uint64_t seed;
        uint8_t kind;
        std::vector<uint32_t> amounts;  // of the drops, in order
        float first_vx, first_vy;
        // An orb takes 48 + 1 + 1 = 50 steps; n soul drops take 48 + 1 + 1 + 3n, which is 53, 56
        // or 59.
        int draws;
    };
    const Case cases[] = {
        {1, LOOT_HEALTH, {10}, 0.906044f, 1.782999f, 50},
        {4, LOOT_SOULS, {1}, 0.155766f, -2.664118f, 53},
        {6, LOOT_SOULS, {1, 1}, 0.849681f, -0.856939f, 56},
        {5, LOOT_SOULS, {3, 3, 3}, 0.572349f, -0.957160f, 59},
        {14, LOOT_SOULS, {1, 2, 3}, -0.892298f, -1.255220f, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        WorldState w = world_with(OBJECT_CONTAINER, c.seed);
        open_container(w, 1);
        // Stops here on a wrong count, since the lines below index both lists.
        ASSERT_EQ(w.loot.size(), c.amounts.size());
        EXPECT_NEAR(w.loot[0].vx, c.first_vx, 1e-5f);
        EXPECT_NEAR(w.loot[0].vy, c.first_vy, 1e-5f);
        for (size_t i = 0; i < w.loot.size(); ++i) {
            EXPECT_EQ(w.loot[i].amount, c.amounts[i]) << i;
            EXPECT_EQ(w.loot[i].kind, c.kind);
            EXPECT_EQ(w.loot[i].bulb_flag, 0);
        }
        EXPECT_EQ(w.rng, stepped(seed_random_state(c.seed), c.draws));
    }
}

TEST(OpenedObjects, ASecondOpeningChangesNothing) {
    for (uint8_t kind : {OBJECT_RELIQUARY, OBJECT_CONTAINER}) {
        WorldState w = world_with(kind, 3);
        // The flag is set by hand instead of by a first opening, so the generator must still be at
        // its seed and the lists still empty.
        w.objects[1].used = 1;
        open_reliquary(w, 1);
        open_container(w, 1);
        open_reliquary(w, 7);  // not an index of the list
        EXPECT_EQ(w.rng, seed_random_state(3));
        EXPECT_TRUE(w.loot.empty());
        EXPECT_TRUE(w.particles.empty());
        EXPECT_TRUE(w.sounds.empty());
        EXPECT_EQ(w.action, REQUEST_NONE);
        EXPECT_FALSE(w.objects[1].opened.has_value());
    }
}

}  // namespace
