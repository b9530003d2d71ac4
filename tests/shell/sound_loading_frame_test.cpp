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

    // Pixels of the text colour (181, 150, 120).
    long count = 0, sum_x = 0, min_y = h, max_y = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            if (std::abs(p[0] - 181) <= 6 && std::abs(p[1] - 150) <= 6 && std::abs(p[2] - 120) <= 6) {
                ++count;
                sum_x += x;
                min_y = std::min<long>(min_y, y);
                max_y = std::max<long>(max_y, y);
            }
        }
    ASSERT_GT(count, 150) << "no text in its colour";
    EXPECT_NEAR(double(sum_x) / count, 640.0, 25.0) << "text not centred";
    // Size 18 px at this window (scale min(720/720, 1280/1050) = 1), placed
    // at 0.78 * 720 = 561.6: a line of text no taller than its size.
    EXPECT_NEAR((min_y + max_y) / 2.0, 561.6, 12.0);
    EXPECT_LE(max_y - min_y, 20);
    EXPECT_GE(max_y - min_y, 8);
}
