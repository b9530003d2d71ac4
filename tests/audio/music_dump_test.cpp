// The text of the music dump's time and peak files.
#include <gtest/gtest.h>
#include <cstdlib>
#include "audio/music_dump.h"

// Table checks of format_duration and format_peak that compare whole strings, so a stray trailing
// zero or a wrong unit fails.
TEST(MusicDump, DurationInTheLargestUnitThatKeepsAtLeastOne) {
    struct Case {
        uint64_t ns;
        const char* text;
    };
    // 999999999 ns is one short of a second, so it must stay in ms with all six decimals, not
    // round up to 1s.
    const Case cases[] = {
        {2500000000ull, "2.5s"},   {830200000ull, "830.2ms"}, {1000000000ull, "1s"},
        {999999999ull, "999.999999ms"}, {1500ull, "1.5\u00b5s"},   {999ull, "999ns"},
        {0ull, "0ns"},             {61000000001ull, "61.000000001s"}, {1000ull, "1\u00b5s"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_duration(c.ns), c.text) << c.ns;
}

TEST(MusicDump, PeakAsTheShortestDecimalThatReadsBack) {
    struct Case {
        float x;
        const char* text;
    };
    // 0.91999996f is the float just below 0.92f, so the two need different texts.
    const Case cases[] = {{0.92f, "0.92"}, {0.5f, "0.5"}, {0.0f, "0"}, {0.1f, "0.1"}, {0.91999996f, "0.91999996"}};
    for (const Case& c : cases) {
        EXPECT_EQ(format_peak(c.x), c.text);
        EXPECT_EQ(std::strtof(format_peak(c.x).c_str(), nullptr), c.x);
    }
}
