// A place's loading frame read back from a real window: the place's name
// centred above the bar, and the bar filled from its left to the share of
// the warm-up done. The half-full frame is saved as place_loading_frame.png
// in the working folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/screenshot.h"
#include "platform/window.h"
#include "shell/place_loading.h"
#include "shell/ui.h"

namespace {

constexpr int W = 1280, H = 720;

bool near_colour(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
}

class PlaceLoadingFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.hidden = true;
        config.width = W;
        config.height = H;
        ASSERT_TRUE(open_window(config));
        ui_ = build_ui_fonts();
    }
    static void TearDownTestSuite() {
        release_ui_fonts(ui_);
        close_window();
    }

    static std::vector<uint8_t> draw(const PlaceTitle& title, float share) {
        begin_draw_frame();
        draw_place_loading_picture(ui_, title, share);
        end_draw_frame();
        int w = 0, h = 0;
        std::vector<uint8_t> rgba = read_screen_rgba(w, h);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        return rgba;
    }

    static inline UiFonts ui_;
};

// Pixels of the bar's fill colour (224, 160, 72) and of its empty track
// (38, 30, 26) along the bar's middle row.
struct BarRow {
    int filled = 0, empty = 0, first_filled = -1;
};

BarRow bar_row(const std::vector<uint8_t>& rgba) {
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    const int y = int(box.y + box.h / 2);
    BarRow row;
    for (int x = 0; x < W; ++x) {
        const uint8_t* p = &rgba[(size_t(y) * W + size_t(x)) * 4];
        if (near_colour(p, 224, 160, 72)) {
            if (row.first_filled < 0) row.first_filled = x;
            ++row.filled;
        } else if (near_colour(p, 38, 30, 26)) {
            ++row.empty;
        }
    }
    return row;
}

TEST_F(PlaceLoadingFrame, BarFillsFromTheLeftToTheShareDone) {
    const PlaceTitle title{"The Drowned Crypt", "Depth V"};
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    ASSERT_GT(box.w, 200.0f);
    for (float share : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f}) {
        const std::vector<uint8_t> rgba = draw(title, share);
        if (share == 0.5f) write_png_file("place_loading_frame.png", W, H, rgba);
        const BarRow row = bar_row(rgba);
        EXPECT_NEAR(row.filled, share * box.w, 2.0) << "share " << share;
        EXPECT_NEAR(row.empty, (1.0f - share) * box.w, 2.0) << "share " << share;
        if (share > 0) {
            EXPECT_NEAR(row.first_filled, box.x, 1.0) << "share " << share;
        }
    }
}

TEST_F(PlaceLoadingFrame, NameCentredAboveTheBarAsWideAsItsText) {
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    for (const char* name : {"DADAZIRIV", "The Hollow Catacombs"}) {
        const std::vector<uint8_t> rgba = draw(PlaceTitle{name, "Depth II"}, 0.3f);
        // The name's colour (236, 220, 190), above the bar.
        int count = 0, min_x = W, max_x = 0;
        long sum_x = 0;
        for (int y = 0; y < int(box.y); ++y)
            for (int x = 0; x < W; ++x)
                if (near_colour(&rgba[(size_t(y) * W + size_t(x)) * 4], 236, 220, 190)) {
                    ++count;
                    sum_x += x;
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                }
        ASSERT_GT(count, 300) << name << ": no name drawn";
        EXPECT_NEAR(double(sum_x) / count, W / 2.0, 40.0) << name << ": not centred";
        const float size = 48.0f * ui_scale_for(float(W), float(H));
        const float text_w = measure_ui_text(ui_, name, size, true);
        EXPECT_NEAR(float(max_x - min_x), text_w, 0.1f * text_w) << name;
    }
}

}  // namespace
