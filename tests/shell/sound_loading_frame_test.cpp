// The frame drawn while the start-up music renders, read back from a real
// window: "Kindling the dark" centred at 78 % of the height in its colour,
// with its shadow below and to the right. The frame is also saved as
// sound_loading_frame.png in the working folder for a look.
#include <gtest/gtest.h>
#include <cmath>
#include "platform/draw.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/ui.h"

TEST(SoundLoadingFrame, KindlingTheDarkCentredLow) {
    WindowConfig config;
    config.hidden = true;
    config.width = 1280;
    config.height = 720;
    ASSERT_TRUE(open_window(config));
    UiFonts ui = build_ui_fonts();
    begin_draw_frame();
    draw_sound_loading_frame(ui, 2.0);
    end_draw_frame();
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = read_screen_rgba(w, h);
    write_png_file("sound_loading_frame.png", w, h, rgba);
    release_ui_fonts(ui);
    close_window();
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);

    // Which serif font draws the line is the machine's: the game takes the
    // first of P052, Liberation Serif, FreeSerif, Nimbus Roman and DejaVu
    // Serif that is installed, and each covers its own number of pixels at
    // 18 px. Measured (1280 x 720, Mesa 22.3.6), pixels fully in the text
    // colour / pixels at least half covered by it:
    //   DejaVu Serif      171 / 610  (fonts-dejavu-core alone)
    //   P052              150 / 447  (fonts-urw-base35 installed, as
    //                                 ghostscript brings it; the old
    //                                 threshold, 150, failed there)
    //   FreeSerif         127 / 426
    //   Nimbus Roman      108 / 439
    //   Liberation Serif   91 / 443
    //   no text drawn       0 / 0
    //   the text in another colour (160, 150, 130): 0 / 136 to 170
    // llvmpipe with 128- or 256-bit vectors, on 1, 2 or 8 threads, pinned to
    // two cores, and softpipe drew the same counts for the same font (but
    // softpipe: 448 half covered with P052).
    const int TR = 181, TG = 150, TB = 120;
    long count = 0, sum_x = 0, min_y = h, max_y = 0;
    long half_covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            if (std::abs(p[0] - TR) <= 6 && std::abs(p[1] - TG) <= 6 && std::abs(p[2] - TB) <= 6) {
                ++count;
                sum_x += x;
                min_y = std::min<long>(min_y, y);
                max_y = std::max<long>(max_y, y);
            }
            // Below the backdrop's last line (its tagline, near that colour,
            // ends above 0.72 of the height): the text colour over the dark
            // background at a coverage a, that is a * colour give or take
            // the background's few levels, with a of one half or more.
            if (y < int(0.72f * float(h))) continue;
            double a = (p[0] * TR + p[1] * TG + p[2] * TB) / double(TR * TR + TG * TG + TB * TB);
            if (a >= 0.5 && std::abs(p[0] - a * TR) <= 12 && std::abs(p[1] - a * TG) <= 12 &&
                std::abs(p[2] - a * TB) <= 12)
                ++half_covered;
        }
    // The amount of text, from its size: "Kindling the dark" has 17 upright
    // stems (K i n n d l i n n g t h h d a r k), each at least a pixel wide
    // (a regular serif's stem is 0.06 em or more, 18 px here) and at least
    // the x-height tall (0.44 em or more: 7.9 px, 6 whole rows between its
    // anti-aliased ends). A stem a pixel wide or more leaves at least half
    // of some column covered on every row it fills: 17 x 6 = 102 pixels.
    EXPECT_GE(half_covered, 17 * 6) << "too little text in its colour";
    // The colour itself: pixels a glyph covers whole show it unblended. A
    // thin stem may cover no column whole, so this is no count of stems:
    // 30 is two a letter, under a third of the fewest measured (91).
    ASSERT_GT(count, 30) << "no text in its colour";
    EXPECT_NEAR(double(sum_x) / count, 640.0, 25.0) << "text not centred";
    // Size 18 px at this window (scale min(720/720, 1280/1050) = 1), placed
    // at 0.78 * 720 = 561.6: a line of text no taller than its size.
    EXPECT_NEAR((min_y + max_y) / 2.0, 561.6, 12.0);
    EXPECT_LE(max_y - min_y, 20);
    EXPECT_GE(max_y - min_y, 8);
}
