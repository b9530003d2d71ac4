// The boons' derived stats, their caps and granting.
#include <gtest/gtest.h>

#include <numeric>

#include "game/boons.h"
#include "game/world.h"
#include "game/rng.h"

namespace {

// Each case sets the old health, flasks and maxima along with the stats, because the result
// depends on both: a rise in a maximum is also added to the current value, while a fall in maximum
// health only cuts health down to it.
TEST(DerivedStats, MaximaFollowStatsBoonsAndBrews) {
    struct Case {
        const char* name;
        uint8_t vigor, endurance, vessel, glass, deep, brew;
        float health_before, max_before;
        uint32_t flasks_before, max_flasks_before;
        float health, max_health, max_stamina;
        uint32_t flasks, max_flasks;
    };
    // Worked from a base of 100 health, 100 stamina and 3 flasks: one Vigor adds 18, so 50 of 100
    // becomes 68 of 118. Each Glass Blade takes 15, so five would leave 25 and the floor of 30
    // applies. Troll-Blood adds 40, and 0xFD sets every brew bit but that one.
    const Case cases[] = {
        {"fresh", 0, 0, 0, 0, 0, 0, 100, 100, 3, 3, 100, 100, 100, 3, 3},
        {"Glass Blade twice", 0, 0, 0, 2, 0, 0, 100, 100, 3, 3, 70, 70, 100, 3, 3},
        {"Glass Blade twice, Troll-Blood", 0, 0, 0, 2, 0, BREW_TROLL_BLOOD_BIT, 70, 70, 3, 3, 110, 110, 100, 3, 3},
        {"other brews add nothing", 0, 0, 0, 0, 0, 0xFD, 100, 100, 3, 3, 100, 100, 100, 3, 3},
        {"five Glass Blades stop at 30", 0, 0, 0, 5, 0, 0, 100, 100, 3, 3, 30, 30, 100, 3, 3},
        {"Vigor at half health", 1, 0, 0, 0, 0, 0, 50, 100, 3, 3, 68, 118, 100, 3, 3},
        {"Endurance", 0, 2, 0, 0, 0, 0, 100, 100, 3, 3, 100, 100, 136, 3, 3},
        {"Deep Flask, flasks full", 0, 0, 0, 0, 1, 0, 100, 100, 3, 3, 100, 100, 100, 4, 4},
        {"Deep Flask, one flask left", 0, 0, 0, 0, 1, 0, 100, 100, 1, 3, 100, 100, 100, 2, 4},
        {"Vessel and Deep Flask", 0, 0, 2, 0, 3, 0, 100, 100, 3, 3, 100, 100, 100, 8, 8},
        {"a lower capacity keeps the flasks", 0, 0, 0, 0, 0, 0, 100, 100, 5, 5, 100, 100, 100, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState p;
        p.vigor = c.vigor;
        p.endurance = c.endurance;
        p.vessel = c.vessel;
        p.boons[BOON_GLASS_BLADE] = c.glass;
        p.boons[BOON_DEEP_FLASK] = c.deep;
        p.brew = c.brew;
        p.health = c.health_before;
        p.max_health = c.max_before;
        p.flasks = c.flasks_before;
        p.max_flasks = c.max_flasks_before;
        // Stamina starts below its maximum so that a refill would show. It stays at 40 even when
        // Endurance lifts the maximum to 136.
        p.stamina = 40.0f;
        recompute_player_stats(p);
        EXPECT_EQ(p.health, c.health);
        EXPECT_EQ(p.max_health, c.max_health);
        EXPECT_EQ(p.max_stamina, c.max_stamina);
        EXPECT_EQ(p.stamina, 40.0f);
        EXPECT_EQ(p.flasks, c.flasks);
        EXPECT_EQ(p.max_flasks, c.max_flasks);
    }
}

TEST(Boons, GrantingAddsAStackRecomputesAndSaysSo) {
    WorldState w;
    // One flask of three tells a gain from a refill: the grant must leave 2 of 4, not 4 of 4.
    w.player.flasks = 1;
    grant_boon(w, BOON_DEEP_FLASK);
    EXPECT_EQ(w.player.boons[BOON_DEEP_FLASK], 1);
    EXPECT_EQ(w.player.flasks, 2u);
    EXPECT_EQ(w.player.max_flasks, 4u);
    // Asserted, not just expected, since the next lines index the first sound.
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].id, SOUND_CHIME);
    EXPECT_EQ(w.sounds[0].volume, 0.7f);

    grant_boon(w, BOON_IRON_VOW);
    EXPECT_EQ(w.toast, "Iron Vow \u2014 Take 18% less damage.");
    EXPECT_EQ(w.toast_time, 4.0f);

    // The same world carries on, so this stack lowers full health from 100 to 85 along with the
    // maximum.
    grant_boon(w, BOON_GLASS_BLADE);
    EXPECT_EQ(w.player.max_health, 85.0f);
    EXPECT_EQ(w.player.health, 85.0f);

    // Out of range, or a count already at its largest: no change.
    const auto before = w.player.boons;
    grant_boon(w, 16);
    EXPECT_EQ(w.player.boons, before);
    // One more on an 8-bit count of 255 would wrap to 0 and lose every stack.
    w.player.boons[BOON_EMBERBRAND] = 255;
    grant_boon(w, BOON_EMBERBRAND);
    EXPECT_EQ(w.player.boons[BOON_EMBERBRAND], 255);
}

TEST(Boons, EachStopsAtItsCap) {
    // The int starting value makes the sum run in int, whatever type the caps have.
    EXPECT_EQ(std::accumulate(BOON_CAPS.begin(), BOON_CAPS.end(), 0), 55);
    // Take the first offer every time: every boon ends at its cap exactly,
    // after 55 grants, and is never offered once there.
    WorldState w;
    // A fixed seed keeps the offers the same on every run.
    w.rng = seed_random_state(8);
    int grants = 0;
    for (;;) {
        const BoonOffers offers = roll_boon_offers(w);
        // An empty offer is the loop's normal way out, reached once no boon has room left.
        if (offers.count == 0) break;
        for (uint8_t k = 0; k < offers.count; ++k)
            ASSERT_LT(w.player.boons[offers.boons[k]], BOON_CAPS[offers.boons[k]]);
        grant_boon(w, offers.boons[0]);
        ++grants;
        // Ends the test if a capped boon keeps being offered, which would otherwise loop without
        // end.
        ASSERT_LE(grants, 55);
    }
    EXPECT_EQ(grants, 55);
    for (size_t i = 0; i < BOON_KINDS; ++i) EXPECT_EQ(w.player.boons[i], BOON_CAPS[i]) << BOONS[i].name;
    EXPECT_EQ(w.player.max_health, 70.0f);  // Glass Blade at its cap of 2
    EXPECT_EQ(w.player.max_flasks, 7u);     // Deep Flask at its cap of 4
}

}  // namespace
