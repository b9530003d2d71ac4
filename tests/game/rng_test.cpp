#include <gtest/gtest.h>

#include <cstdint>

#include "game/rng.h"

namespace {

// Reference values worked out separately (a short Python script over the
// generator's constants): the state after seeding and the first three integer
// draws, and the raw 24-bit numerators of the first three unit draws.
struct SeedCase {
    uint64_t seed;
    uint64_t start_state;
    uint32_t ints[3];
    uint32_t unit_numerators[3];
};

const SeedCase SEED_CASES[] = {
    {0, 0x10bed091d1ccd331ULL, {727275665u, 1610438940u, 1071225912u}, {5681841u, 12581554u, 8368952u}},
    {1, 0x4f71090f8482f848ULL, {1139503593u, 1769651554u, 1391194u}, {8902371u, 13825402u, 10868u}},
    {42, 0x3c271c179d0fbaacULL, {552108749u, 1693141431u, 6185221u}, {4313349u, 13227667u, 48322u}},
    {0xDEADBEEFULL, 0x746efebb1afdf448ULL, {125821836u, 474736422u, 1355869128u}, {982983u, 3708878u, 10592727u}},
};

TEST(Random, SeedingAndFirstDrawsMatchHandWorkedValues) {
    for (const SeedCase& c : SEED_CASES) {
        SCOPED_TRACE(c.seed);
        uint64_t state = seed_random_state(c.seed);
        EXPECT_EQ(state, c.start_state);

        uint64_t ints = state;
        for (uint32_t expected : c.ints) EXPECT_EQ(draw_random_int(ints), expected);

        uint64_t units = state;
        for (uint32_t numerator : c.unit_numerators) {
            float u = draw_random_unit(units);
            EXPECT_EQ(u, static_cast<float>(numerator) / 16777216.0f);
        }
        // Both kinds of draw step the state the same way.
        EXPECT_EQ(ints, units);
    }
}

TEST(Random, SeedZeroStillGivesAWorkingGenerator) {
    uint64_t state = seed_random_state(0);
    EXPECT_NE(state, 0u);
    uint32_t first = draw_random_int(state);
    uint32_t second = draw_random_int(state);
    EXPECT_NE(first, second);
}

TEST(Random, DrawsStayInTheirRanges) {
    uint64_t state = seed_random_state(99);
    for (int i = 0; i < 100000; ++i) {
        float u = draw_random_unit(state);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        ASSERT_LE(draw_random_int(state), 2147483647u);
    }
}

TEST(Random, DepthSeedOfARunMatchesHandWorkedValue) {
    EXPECT_EQ(seed_depth_random_state(12345, 4), 0xa803779d924bc9e6ULL);
    // Depth 0 of run seed 0 reduces to the plain seeding of 0.
    EXPECT_EQ(seed_depth_random_state(0, 0), seed_random_state(0));
}

TEST(Random, MapSeedIsTheSignedLowWordOfTheNextOutput) {
    uint64_t state = seed_random_state(7);
    uint64_t before = state;
    EXPECT_EQ(draw_map_seed(state), -1986642834);
    EXPECT_EQ(state, step_random(before));
}

}  // namespace
