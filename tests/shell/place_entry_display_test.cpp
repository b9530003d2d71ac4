// Entering a place as a player does, read back from the display itself (a
// display of its own, tests/shell/CMakeLists.txt): frames run as the
// game's window runs them (the window's events, the frame, the present),
// and after each the window's picture is read from the X server once the
// frame is on it, so every frame shown is seen, in order. The frame of the
// key (Enter on the title, E at the portal, a click on "Continue descent")
// already shows the place's loading picture, its name and the bar at its
// start, and every frame after it shows the picture until the place is
// ready: no black frame comes before it or between. The entry's saves, a
// crash-safe write that can take seconds, wait until that picture is on the
// display: the save file is not there yet when it shows. The first picture is
// saved as place_entry_<place>.png in the working folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/world.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/place_loading.h"
#include "shell/run_file.h"
#include "shell/save_files.h"
#include "shell/ui.h"
#include "tests/shell/save_root.h"
#include "tests/shell/window_suite.h"
#include "village/village_home.h"

namespace {

constexpr int W = 1280, H = 720;
constexpr int MAX_LOADING_FRAMES = 3000;  // at 50 ms of warm-up each, far more than a cold place takes

struct Picture {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

bool near_colour(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
}

// The bar's middle row: pixels of its fill (224, 160, 72) and of its empty
// track (38, 30, 26).
struct BarRow {
    int filled = 0, empty = 0;
};
BarRow bar_row(const Picture& p) {
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    const int y = int(box.y + box.h / 2);
    BarRow row;
    for (int x = 0; x < p.w; ++x) {
        if (near_colour(p.at(x, y), 224, 160, 72)) ++row.filled;
        else if (near_colour(p.at(x, y), 38, 30, 26)) ++row.empty;
    }
    return row;
}

// Pixels of the name's colour (236, 220, 190) above the bar.
int name_pixels(const Picture& p) {
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    int n = 0;
    for (int y = 0; y < int(box.y); ++y)
        for (int x = 0; x < p.w; ++x)
            if (near_colour(p.at(x, y), 236, 220, 190)) ++n;
    return n;
}

double mean_level(const Picture& p) {
    double sum = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
    return p.rgba.empty() ? 0.0 : sum / (3.0 * double(p.rgba.size() / 4));
}

// What a picture lacks of a loading picture (empty when it is one): the
// window's size, a name over the bar, the whole bar.
std::string loading_faults(const Picture& p) {
    if (p.rgba.empty()) return "the display gave no picture";
    if (p.w != W || p.h != H) return "a " + std::to_string(p.w) + "x" + std::to_string(p.h) + " picture";
    const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
    const BarRow row = bar_row(p);
    std::string faults;
    if (name_pixels(p) < 300) faults += "no name; ";
    if (std::abs(row.filled + row.empty - box.w) > 3) faults += "no bar; ";
    if (!faults.empty()) faults += "mean level " + std::to_string(mean_level(p));
    return faults;
}

// Pixels that differ by more than 8 on a channel.
int differing_pixels(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size()) return int(a.rgba.size() / 4);
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 8) {
                ++n;
                break;
            }
    return n;
}

class PlaceEntryOnTheDisplay : public WindowSuite<W, H, /*Hidden=*/false> {
protected:
    void SetUp() override {
        root_ = fresh_test_save_root();
        loop_.ui = ui_;  // the suite's fonts: released by the suite
        loop_.world = std::make_unique<WorldState>(new_game_state(4106));
        loop_.menu_motes = make_menu_motes();
        loop_.screen = loop_.next_screen = ScreenState{Screen::Title, 0, {}};
        loop_.fade = 0.0f;
    }
    void TearDown() override {
        loop_.world.reset();
        loop_.render_caches = RenderCaches{};
        loop_.ui = UiFonts{};
        std::filesystem::remove_all(root_);
    }

    // One frame as the game's window runs it, with `key` pressed in it or a
    // left click at (click_x, click_y), and the window's picture on the
    // display once the frame is on it.
    Picture frame(uint16_t key = KEY_NONE, float click_x = -1, float click_y = -1) {
        pump_window_events();
        InputState& in = mutable_input();
        if (key != KEY_NONE) press_key(in, key);
        if (click_x >= 0) {
            in.mouse_x = click_x;
            in.mouse_y = click_y;
            press_mouse(in, MOUSE_LEFT);
        }
        begin_draw_frame();
        run_frame(loop_);
        end_draw_frame();
        present_frame();
        if (key != KEY_NONE) release_key(in, key);
        if (click_x >= 0) release_mouse(in, MOUSE_LEFT);
        Picture p;
        p.rgba = read_window_from_display(p.w, p.h);
        return p;
    }

    // The loading picture of `title` at the bar's start, as the display shows it.
    static Picture reference_picture(const PlaceTitle& title) {
        begin_draw_frame();
        draw_place_loading_picture(ui_, title, 0.0f);
        end_draw_frame();
        present_frame();
        Picture p;
        p.rgba = read_window_from_display(p.w, p.h);
        return p;
    }

    // The frame of the key has been read back as `first`: it and every
    // frame after it until the place is ready show the loading picture, the
    // bar never going back; the first is the place's own picture with the
    // bar at its start. `place` names the saved picture and the messages.
    void expect_loading_from_the_key(const Picture& first, const std::string& place) {
        if (!first.rgba.empty()) write_png_file("place_entry_" + place + ".png", first.w, first.h, first.rgba);
        EXPECT_EQ(loading_faults(first), "") << place << ": the frame of the key is not the loading picture";
        const LoadingBarBox box = place_loading_bar_box(float(W), float(H));
        EXPECT_LE(bar_row(first).filled, int(0.1f * box.w)) << place << ": the bar did not start near empty";
        int frames = 0, last_filled = bar_row(first).filled;
        while (place_is_loading(loop_) && frames < MAX_LOADING_FRAMES) {
            const Picture p = frame();
            ++frames;
            ASSERT_EQ(loading_faults(p), "") << place << ": loading frame " << frames << " after the key";
            EXPECT_GE(bar_row(p).filled, last_filled) << place << ": the bar went back at frame " << frames;
            last_filled = bar_row(p).filled;
        }
        ASSERT_FALSE(place_is_loading(loop_)) << place << ": still loading after " << frames << " frames";
        std::printf("%s: %d loading frames after the key's\n", place.c_str(), frames);
        // The first picture was this place's, from the bar's start.
        const Picture reference = reference_picture(place_title_of(*loop_.world));
        EXPECT_LT(differing_pixels(first, reference), W * H / 100)
            << place << ": the frame of the key is not this place's loading picture";
    }

    std::filesystem::path root_;
    std::unique_ptr<LoopState> loop_box_ = std::make_unique<LoopState>();
    LoopState& loop_ = *loop_box_;
};

// Enter on the title into the village, then E at the portal into Depth I.
TEST_F(PlaceEntryOnTheDisplay, TheVillageFromTheTitleAndTheFirstDepthThroughThePortal) {
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(loop_.screen.id, Screen::Title);
    ASSERT_FALSE(file_exists(build_profile_path()));
    const Picture entered = frame(KEY_ENTER);
    ASSERT_EQ(loop_.screen.id, Screen::Playing);
    EXPECT_FALSE(file_exists(build_profile_path())) << "the profile was written before the loading picture showed";
    ASSERT_NO_FATAL_FAILURE(expect_loading_from_the_key(entered, "village"));
    ASSERT_TRUE(loop_.world->in_village);
    EXPECT_TRUE(file_exists(build_profile_path())) << "entering the village wrote no profile";

    // At the portal: its prompt shows, then E.
    WorldState& village = *loop_.world;
    village.player.player_pos = Vec2{village.map.exit.x + 0.5f, village.map.exit.y};
    frame();
    ASSERT_TRUE(loop_.world->prompt.has_value());
    ASSERT_EQ(*loop_.world->prompt, "[E]  Step through the portal");
    ASSERT_FALSE(file_exists(build_run_path()));
    const Picture through = frame(KEY_E);
    EXPECT_FALSE(file_exists(build_run_path())) << "the run was written before the depth's loading picture showed";
    ASSERT_NO_FATAL_FAILURE(expect_loading_from_the_key(through, "portal"));
    EXPECT_TRUE(file_exists(build_run_path())) << "stepping through the portal wrote no run";
    EXPECT_FALSE(loop_.world->in_village);
    EXPECT_EQ(loop_.world->depth, 1u);
    EXPECT_EQ(loop_.screen.id, Screen::Playing);
}

// A saved descent, continued from the title with a click on its button.
TEST_F(PlaceEntryOnTheDisplay, ASavedDescentContinuedFromTheTitle) {
    {
        WorldState run = new_game_state(77);
        leave_village(run);
        ASSERT_TRUE(save_run(run));
    }
    SaveNotices notices;
    loop_.run_exists = can_continue_run(notices);
    ASSERT_TRUE(loop_.run_exists);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(loop_.screen.id, Screen::Title);
    // "Continue descent" heads the column (ui scale 1 at 1280 x 720).
    const float col = W / 2.0f + 278, y0 = 0.32f * H - 28;
    const Picture continued = frame(KEY_NONE, col, y0);
    ASSERT_EQ(loop_.screen.id, Screen::Playing) << "the click did not continue the descent";
    ASSERT_NO_FATAL_FAILURE(expect_loading_from_the_key(continued, "continue"));
    EXPECT_FALSE(loop_.world->in_village);
    EXPECT_EQ(loop_.world->depth, 1u);
}

}  // namespace
