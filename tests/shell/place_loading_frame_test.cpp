// A place's loading frame read back from a real window: the place's name
// centred above the bar, and the bar filled from its left to the share of
// the warm-up done; then the same through the game's own frames, entering
// the village cold. The half-full frame is saved as place_loading_frame.png
// in the working folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/place_loading.h"
#include "shell/ui.h"
#include "tests/shell/save_root.h"
#include "tests/shell/window_suite.h"

namespace {

constexpr int W = 1280, H = 720;

bool near_colour(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
}

class PlaceLoadingFrame : public WindowSuite<W, H, /*Hidden=*/true> {
protected:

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

// Pixels of the name's colour (236, 220, 190) above the bar.
int name_pixels(const std::vector<uint8_t>& rgba) {
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    int count = 0;
    for (int y = 0; y < int(box.y); ++y)
        for (int x = 0; x < W; ++x)
            if (near_colour(&rgba[(size_t(y) * W + size_t(x)) * 4], 236, 220, 190)) ++count;
    return count;
}

// Mean of the red, green and blue bytes over the whole picture.
double mean_level(const std::vector<uint8_t>& rgba) {
    double sum = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return sum / (3.0 * double(rgba.size() / 4));
}

// The village entered from the title with nothing made ready, through the
// game's frames as a player meets them: every loading frame shows the name and the bar (not
// the fade's black over them), and once the place is ready it fades in from
// black.
TEST_F(PlaceLoadingFrame, EnteringAPlaceShowsItsNameAndBarThenFadesInFromBlack) {
    const std::filesystem::path root = fresh_test_save_root();
    auto loop_box = std::make_unique<LoopState>();
    LoopState& loop = *loop_box;
    loop.ui = ui_;  // the suite's fonts: released by the suite, not here
    loop.world = std::make_unique<WorldState>(new_game_state(4106));
    loop.menu_motes = make_menu_motes();
    loop.screen = loop.next_screen = ScreenState{Screen::Title, 0, {}};
    ScriptedInput input;
    input.resize(W, H);
    constexpr float DT = 1.0f / 30;
    input.next_frame(DT);
    auto frame = [&] {
        begin_draw_frame();
        run_frame(loop);
        end_draw_frame();
        input.next_frame(DT);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba = read_screen_rgba(w, h);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        return rgba;
    };
    input.key(KEY_ENTER);  // "Enter Dadaziriv" on the title
    frame();
    input.unkey(KEY_ENTER);
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    ASSERT_TRUE(loop.world->in_village);
    ASSERT_TRUE(place_is_loading(loop)) << "the village should need its warm-up";

    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    int loading_frames = 0, last_filled = -1;
    constexpr int MAX_FRAMES = 3000;  // at 50 ms of warm-up each, far more than a cold village takes
    while (place_is_loading(loop) && loading_frames < MAX_FRAMES) {
        const std::vector<uint8_t> rgba = frame();
        ++loading_frames;
        const BarRow row = bar_row(rgba);
        ASSERT_GT(name_pixels(rgba), 300) << "loading frame " << loading_frames << " does not show the name";
        ASSERT_NEAR(row.filled + row.empty, box.w, 3.0) << "loading frame " << loading_frames << " has no bar";
        EXPECT_GE(row.filled, last_filled) << "the bar went back at loading frame " << loading_frames;
        last_filled = row.filled;
    }
    ASSERT_FALSE(place_is_loading(loop)) << "still loading after " << loading_frames << " frames";
    std::printf("the village took %d loading frames; the bar last showed %d of %.0f pixels\n", loading_frames,
                last_filled, box.w);

    // Ready: the first frames of the place are dark under the fade, then it shows.
    const std::vector<uint8_t> first = frame();
    EXPECT_GT(loop.fade, 0.9f);
    EXPECT_LT(mean_level(first), 16.0) << "the place did not start from black";
    EXPECT_LT(name_pixels(first), 50) << "the loading picture outlived the loading";
    std::vector<uint8_t> later;
    for (int i = 0; i < 30; ++i) later = frame();
    EXPECT_EQ(loop.fade, 0.0f);
    EXPECT_GT(mean_level(later), mean_level(first) + 10.0) << "the place did not fade in";

    loop.world.reset();
    loop.render_caches = RenderCaches{};
    loop.ui = UiFonts{};
    std::filesystem::remove_all(root);
}

// The arrival banner counts the clock from the place's first frame, not
// through its loading frames nor for the last one's time: the village
// entered cold with loading frames of 0.8 s each (a slow warm-up step), then
// frames of 0.3 s, shows "DADAZIRIV" for its 4 s from its first frame within
// two frames. (Counting the last loading frame's 0.8 s, it left after 3.3 s.)
TEST_F(PlaceLoadingFrame, TheArrivalBannerStartsItsTimeOnThePlacesFirstFrame) {
    const std::filesystem::path root = fresh_test_save_root();
    auto loop_box = std::make_unique<LoopState>();
    LoopState& loop = *loop_box;
    loop.ui = ui_;  // the suite's fonts: released by the suite, not here
    loop.world = std::make_unique<WorldState>(new_game_state(4108));
    loop.menu_motes = make_menu_motes();
    loop.screen = loop.next_screen = ScreenState{Screen::Title, 0, {}};
    ScriptedInput input;
    input.resize(W, H);
    // A frame that took `dt` since the last; `key` down in it.
    auto frame = [&](float dt, uint16_t key = 0) {
        input.next_frame(dt);
        if (key) input.key(key);
        begin_draw_frame();
        run_frame(loop);
        end_draw_frame();
        if (key) input.unkey(key);
    };
    frame(1.0f / 60, KEY_ENTER);  // "Enter Dadaziriv" on the title
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    ASSERT_TRUE(place_is_loading(loop)) << "the village should need its warm-up";
    constexpr float LOADING_DT = 0.8f, PLAY_DT = 0.3f;  // seconds
    constexpr int MAX_FRAMES = 3000;  // at 50 ms of warm-up each, far more than a cold village takes
    for (int i = 0; i < MAX_FRAMES && place_is_loading(loop); ++i) frame(LOADING_DT);
    ASSERT_FALSE(place_is_loading(loop));

    frame(LOADING_DT);  // the place's first frame: the clock moved a loading frame's time since the last
    ASSERT_TRUE(loop.world->in_village);
    EXPECT_GT(loop.world->banner, 3.9f) << "the banner lost time before it showed";
    double shown = 0;  // clock seconds since the first frame
    while (loop.world->banner > 0 && shown < 60) {
        frame(PLAY_DT);
        shown += PLAY_DT;
    }
    EXPECT_GE(shown, 4.0 - 1e-3);
    EXPECT_LE(shown, 4.0 + 2 * PLAY_DT + 1e-3);

    loop.world.reset();
    loop.render_caches = RenderCaches{};
    loop.ui = UiFonts{};
    std::filesystem::remove_all(root);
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
