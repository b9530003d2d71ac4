// The relic choice opened with freshly rolled offers: as many cards as there
// are boons below their caps, up to three; Replenish alone when none is left.
#include <gtest/gtest.h>

#include <array>

#include "game/boons.h"
#include "game/rng.h"
#include "game/world.h"
#include "shell/relic_offers.h"
#include "shell/run_screen_rules.h"

namespace {

TEST(RelicOffers, CardsForWhatIsBelowItsCap) {
    // The cards were worked out from the draw rule apart from this code:
    // boon i left eligible when its stack is below BOON_CAPS[i].
    struct Case {
        const char* name;
        uint64_t seed;
        std::array<int, BOON_KINDS> left;  // 1: still below its cap
        std::array<uint64_t, 3> cards;
        int draws;
    };
    constexpr std::array<int, BOON_KINDS> ALL{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const Case cases[] = {
        {"a fresh run", 4, ALL, {7, 9, 15}, 3},
        {"another seed", 9, ALL, {11, 8, 2}, 3},
        {"two left", 4, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {9, 2, NO_OFFER}, 1},
        {"one left", 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {11, NO_OFFER, NO_OFFER}, 0},
        {"none left: Replenish alone", 4, {}, {NO_OFFER, NO_OFFER, NO_OFFER}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w;
        w.rng = seed_random_state(c.seed);
        for (size_t i = 0; i < BOON_KINDS; ++i) w.player.boons[i] = c.left[i] ? BOON_CAPS[i] - 1 : BOON_CAPS[i];
        uint64_t expected_rng = w.rng;
        for (int i = 0; i < c.draws; ++i) expected_rng = step_random(expected_rng);
        const ScreenState s = relic_choice_with_rolled_offers(w);
        EXPECT_EQ(s.id, Screen::RelicChoice);
        EXPECT_EQ(s.offers, c.cards);
        size_t cards = 0;
        for (uint64_t b : c.cards) cards += b != NO_OFFER;
        EXPECT_EQ(offer_count(s), cards);
        EXPECT_EQ(w.rng, expected_rng);
    }
}

}  // namespace
