// The shared conventions: sample counts, the effect envelope and the noise.
#include <gtest/gtest.h>
#include <cmath>
#include "audio/synthesis.h"

TEST(SampleCount, IntegerPartOfSecondsTimesRateInSinglePrecision) {
    struct Case {
        float seconds;
        int64_t samples;
    };
    const Case cases[] = {
        {1.3f, 57329},  // 1.3f * 44100 rounds to just below 57,330 in single precision
        {0.2f, 8820},  {0.34f, 14994}, {0.06f, 2646}, {3.0f, 132300}, {2.2f, 97020},
        {0.0f, 0},     {-1.0f, 0},     {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sample_count_of(c.seconds), c.samples) << c.seconds;
}

TEST(SampleTime, ThirtyTwoBitTimeBase) {
    EXPECT_EQ(sample_time(0), 0.0f);
    EXPECT_EQ(sample_time(44100), 1.0f);
    EXPECT_EQ(sample_time(22050), 0.5f);
    EXPECT_EQ(sample_time(12345), 12345.0f / 44100.0f);
}

TEST(EffectEnvelope, RisesOverTwoAndAHalfMillisecondsAndFallsOverTheLastFive) {
    const float d = 0.2f;
    struct Case {
        float t, env;
    };
    const Case cases[] = {
        {0.0f, 0.0f},    {0.00125f, 0.5f}, {0.0025f, 1.0f}, {0.1f, 1.0f},
        {0.195f, 1.0f},  {0.1975f, 0.5f},  {0.199f, 0.2f},  {0.2f, 0.0f}, {0.25f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(effect_envelope(c.t, d), c.env, 1e-4f) << c.t;
    // A sound shorter than the rise and fall: both apply at once.
    EXPECT_NEAR(effect_envelope(0.002f, 0.004f), 0.8f * 0.4f, 1e-4f);
}

TEST(EffectNoise, FirstDrawsOfThreeSeeds) {
    // Values worked out separately from the generator's definition: seed
    // id * 0x9E3779B97F4A7C15 + 0x96AF9CCB49675251, bit 0 set, 8 warm-up
    // steps; each draw steps once and keeps the top 24 bits of the product.
    struct Case {
        uint32_t id;
        uint32_t draws[4];  // r * 2^24
    };
    const Case cases[] = {
        {0, {3942720, 13980872, 13158010, 8923713}},
        {5, {16193530, 16216502, 8130944, 14066409}},
        {22, {8004830, 12880478, 4604301, 16526149}},
    };
    for (const Case& c : cases) {
        uint64_t s = effect_noise_seed(c.id);
        for (uint32_t want : c.draws) EXPECT_EQ(draw_noise_unit(s), float(want) / 16777216.0f) << c.id;
    }
    uint64_t s = effect_noise_seed(0);
    EXPECT_FLOAT_EQ(draw_noise(s), -0.5299911499023438f);
    EXPECT_FLOAT_EQ(draw_noise(s), 0.6666498184204102f);
}

TEST(Smoother, OnePoleStepsTowardsItsInput) {
    Smoother lp;
    EXPECT_DOUBLE_EQ(lp.step(1.0, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(lp.step(1.0, 0.25), 0.4375);
    EXPECT_DOUBLE_EQ(lp.step(0.0, 0.5), 0.21875);
}
