/*
 * Pins the window title, the pixels of the drawn icon, and the rules that turn environment text
 * and settings into a window size and a fullscreen choice. The icon tests draw an icon of n by n
 * pixels and read single RGBA pixels out of the returned bytes; their expected colours are worked
 * out at pixel centres, (index + 0.5) / n. The two rule tests walk tables and print the failing
 * input, since all cases share one assertion line.
 */
#include <gtest/gtest.h>
#include "shell/window_setup.h"

namespace {
struct Pixel { int r, g, b, a; };
// Rows lie one after another at 4 bytes a pixel: for n = 16, row 10, column 7 starts at byte (160
// + 7) * 4 = 668. Nothing checks the range, so row and col must be below n.
Pixel pixel_at(const std::vector<uint8_t>& img, int n, int row, int col) {
    const uint8_t* p = &img[(size_t(row) * n + col) * 4];
    return {p[0], p[1], p[2], p[3]};
}
// An exact match, so a pixel blended with its surroundings does not count as jewel.
bool is_jewel(Pixel p) { return p.r == 220 && p.g == 50 && p.b == 40 && p.a == 255; }
}  // namespace

TEST(WindowSetup, Title) { EXPECT_EQ(window_title(), "Orvek Vorne | Quenlow Update"); }

TEST(WindowIcon, SizesAndTransparentCorners) {
    for (int n : {16, 32, 64}) {
        auto img = make_window_icon(n);
        // Stops the test on a wrong size, because the pixel reads below would run past the buffer.
        ASSERT_EQ(img.size(), size_t(n) * n * 4);
        for (auto [r, c] : {std::pair{0, 0}, {0, n - 1}, {n - 1, 0}, {n - 1, n - 1}}) {
            Pixel p = pixel_at(img, n, r, c);
            // Four bytes cannot be negative, so a sum of 0 means each of them is 0.
            EXPECT_EQ(p.r + p.g + p.b + p.a, 0) << n << " " << r << "," << c;
        }
        // The badge centre is opaque.
        EXPECT_EQ(pixel_at(img, n, n / 2, n / 2).a, 255);
    }
}

TEST(WindowIcon, SixteenPixelEmblemAndJewel) {
    auto img = make_window_icon(16);
    // Row 7, column 7: y = x = 0.46875, inside the emblem above the band.
    // s = 1 - 0.7 * (0.46875 - 0.2) = 0.811875: gold (191, 149, 56).
    Pixel gold = pixel_at(img, 16, 7, 7);
    EXPECT_EQ(gold.r, 191);
    EXPECT_EQ(gold.g, 149);
    EXPECT_EQ(gold.b, 56);
    EXPECT_EQ(gold.a, 255);
    // Columns 7 and 8 have their centres at 0.469 and 0.531, either side of the middle, so the
    // jewel must straddle it.
    EXPECT_TRUE(is_jewel(pixel_at(img, 16, 10, 7)));
    EXPECT_TRUE(is_jewel(pixel_at(img, 16, 10, 8)));
    // Left of the jewel, still in the band: band gold.
    Pixel band = pixel_at(img, 16, 10, 5);
    EXPECT_EQ(band.r, 150);
    EXPECT_EQ(band.g, 108);
    EXPECT_EQ(band.b, 36);
}

TEST(WindowIcon, SixtyFourPixelJewelIsCentredNearRow44Column32) {
    const int n = 64;
    auto img = make_window_icon(n);
    double sum_r = 0, sum_c = 0;
    int count = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (is_jewel(pixel_at(img, n, r, c))) sum_r += r, sum_c += c, ++count;
    // Without a jewel pixel the means below would divide 0 by 0.
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sum_r / count, 44, 1.0);
    // A shape symmetric about the middle averages to column 31.5, which the tolerance of 1 admits.
    EXPECT_NEAR(sum_c / count, 32, 1.0);
}

TEST(WindowIcon, RimAndDarkBadge) {
    auto img = make_window_icon(64);
    // Row 32, column 1: x = 0.0234, d = 0.4766 > 0.46: rim.
    Pixel rim = pixel_at(img, 64, 32, 1);
    EXPECT_EQ(rim.r, 120);
    EXPECT_EQ(rim.g, 92);
    EXPECT_EQ(rim.b, 50);
    // Row 32, column 8: x = 0.1328, left of the emblem: dark badge.
    // d = 0.36719, t = 0.55937: R = 8 + 19, G = 6 + 11, B = 10 + 16.
    Pixel dark = pixel_at(img, 64, 32, 8);
    EXPECT_EQ(dark.r, 27);
    EXPECT_EQ(dark.g, 17);
    EXPECT_EQ(dark.b, 26);
}

// The whole text must be a number that fits 32 bits, or the fallback 1280 is returned; a leading
// plus is accepted, a leading blank is not. Zero and negative numbers come back as they are, so
// this step applies no lower bound.
TEST(WindowSetup, WidthFromTheEnvironment) {
    struct Case { std::optional<std::string> value; int32_t want; };
    const Case cases[] = {
        {"800", 800}, {"+800", 800}, {" 800", 1280}, {"800px", 1280}, {"", 1280}, {"+", 1280},
        {"-", 1280}, {"99999999999", 1280}, {std::nullopt, 1280}, {"-5", -5}, {"0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_window_dimension(c.value, 1280), c.want) << (c.value ? *c.value : "(unset)");
}

// All eight combinations: outside a test the setting alone decides, and in a test fullscreen needs
// both the setting and the third flag.
TEST(WindowSetup, FullscreenRule) {
    struct Case { bool settings, test, fs, want; };
    const Case cases[] = {
        {true, false, false, true},   {false, false, false, false}, {true, false, true, true},
        {true, true, false, false},   {true, true, true, true},     {false, true, true, false},
        {false, true, false, false},  {false, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide_fullscreen(c.settings, c.test, c.fs), c.want)
            << c.settings << c.test << c.fs;
}
