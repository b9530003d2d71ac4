// The game's window asked for fullscreen on a display of its own of
// 1920 x 1080 (tests/shell/CMakeLists.txt starts it) where nothing grants
// fullscreen: no window manager at all, or one that answers no request.
// Frames run as the game's window runs them (the window's own events, then
// the frame, then the present), and each picture is read back from the
// display itself: it is the window's real size and the title's buttons
// stand where the layout for that size puts them, all inside the window.
// Then F11 leaves fullscreen and comes back, in the running game: the
// setting is saved each time, and the picture follows the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/settings.h"
#include "shell/ui.h"
#include "shell/window_setup.h"
#include "tests/shell/save_root.h"

namespace {

constexpr int DISPLAY_W = 1920, DISPLAY_H = 1080;  // the display the test runs on
constexpr int WINDOWED_W = 1280, WINDOWED_H = 720; // the game's window out of fullscreen

struct Picture {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Pixels in [x0, x1) x [y0, y1), cut to the picture, within `tol` of the colour.
    int count(int x0, int y0, int x1, int y1, int r, int g, int b, int tol) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol) ++n;
            }
        return n;
    }
};

// What is wrong with the title as the picture shows it, laid out for the
// picture's own size: each button of the column and Credits inside the
// picture, its top edge in the normal edge colour (78, 65, 61) and its label
// in the label colour (the grey of the disabled Combat Preview). Empty when
// all is right.
std::string title_faults(const Picture& p) {
    const float w = float(p.w), h = float(p.h), s = ui_scale_for(w, h);
    const float col = w / 2 + 278 * s, bw = 322 * s, y1 = 0.32f * h;
    const struct {
        const char* name;
        float cx, cy, w, h;
    } buttons[] = {
        {"Enter Dadaziriv", col, y1, bw, 48 * s},
        {"Multiplayer", col, y1 + 54 * s, bw, 48 * s},
        {"Combat Preview", col, y1 + 110 * s, bw, 43 * s},
        {"Controls & Help", col, y1 + 160 * s, bw, 43 * s},
        {"Settings", col - 83 * s, y1 + 210 * s, 156 * s, 43 * s},
        {"Quit", col + 83 * s, y1 + 210 * s, 156 * s, 43 * s},
        {"Credits", w - 94 * s, h - 58 * s, 140 * s, 36 * s},
    };
    std::string faults;
    for (const auto& b : buttons) {
        const float x0 = b.cx - b.w / 2, y0 = b.cy - b.h / 2;
        if (x0 < 0 || y0 < 0 || x0 + b.w > w || y0 + b.h > h) {
            faults += std::string(b.name) + " lies outside the window; ";
            continue;
        }
        const int top = int(std::floor(y0));
        const int edge = p.count(int(x0) + 4, top - 1, int(x0 + b.w) - 4, top + 3, 78, 65, 61, 6);
        if (edge < int(0.8f * b.w)) faults += std::string(b.name) + " edge: " + std::to_string(edge) + " pixels; ";
        const bool disabled = std::string(b.name) == "Combat Preview";
        const int label = p.count(int(x0), int(y0), int(x0 + b.w), int(y0 + b.h), disabled ? 96 : 214,
                                  disabled ? 90 : 200, disabled ? 86 : 176, 12);
        // Fully covered label pixels depend on the serif font the machine
        // has: the fewest any label drew was 61 (Combat Preview, DejaVu Serif
        // at 1280 x 720; 74 with Liberation Serif, 77 with P052; 98 to 121 at
        // 1920 x 1080), a frame without text draws none.
        if (label < 20) faults += std::string(b.name) + " label: " + std::to_string(label) + " pixels; ";
    }
    return faults;
}

class FullscreenNotGranted : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fresh_test_save_root();
        // As the game opens a new player's window (shell/window_setup.cpp):
        // fullscreen, the window size for out of it.
        WindowConfig config;
        config.title = window_title();
        config.fullscreen = true;
        config.width = WINDOWED_W;
        config.height = WINDOWED_H;
        ASSERT_TRUE(open_window(config));
        loop_.ui = build_ui_fonts();
        loop_.world = std::make_unique<WorldState>(new_game_state(4106));
        loop_.menu_motes = make_menu_motes();
        loop_.screen = loop_.next_screen = ScreenState{Screen::Title, 0, {}};
        loop_.settings.fullscreen = loop_.fullscreen = true;
        loop_.fade = 0.0f;
    }
    void TearDown() override {
        loop_.world.reset();
        loop_.render_caches = RenderCaches{};
        release_ui_fonts(loop_.ui);
        close_window();
        std::filesystem::remove_all(root_);
    }

    // One frame as the game's window runs it, with `key` pressed in it, and
    // what the display then shows of the window.
    Picture frame(uint16_t key = KEY_NONE) {
        pump_window_events();
        InputState& in = mutable_input();
        in.mouse_x = in.mouse_y = 1.0f;  // over no button
        if (key != KEY_NONE) press_key(in, key);
        begin_draw_frame();
        run_frame(loop_);
        end_draw_frame();
        present_frame();
        if (key != KEY_NONE) release_key(in, key);
        Picture p;
        p.rgba = read_window_from_display(p.w, p.h);
        return p;
    }

    // Three frames, each read back: each fits the window, of the size wanted.
    void expect_title_fits(int want_w, int want_h, const char* when) {
        for (int i = 0; i < 3; ++i) {
            const Picture p = frame();
            ASSERT_FALSE(p.rgba.empty()) << when << ": the display gave no picture of the window";
            EXPECT_EQ(p.w, want_w) << when << ", frame " << i;
            EXPECT_EQ(p.h, want_h) << when << ", frame " << i;
            EXPECT_EQ(screen_width(), p.w) << when << ": the frame was laid out for another width";
            EXPECT_EQ(screen_height(), p.h) << when << ": the frame was laid out for another height";
            EXPECT_EQ(title_faults(p), "") << when << ", frame " << i << ", window " << p.w << "x" << p.h;
        }
    }

    // F11 in the running game: the setting flips and is saved; from the
    // next frame on the title fits the window.
    void press_f11(bool fullscreen_after, int want_w, int want_h, const char* when) {
        frame(KEY_F11);
        EXPECT_EQ(loop_.fullscreen, fullscreen_after) << when;
        EXPECT_EQ(load_settings().fullscreen, fullscreen_after) << when << ": not saved";
        expect_title_fits(want_w, want_h, when);
    }

    std::filesystem::path root_;
    std::unique_ptr<LoopState> loop_box_ = std::make_unique<LoopState>();
    LoopState& loop_ = *loop_box_;
};

// No window manager: the window covers the display itself, and F11 takes it
// back to its windowed size and out again.
TEST_F(FullscreenNotGranted, NoWindowManagerTheWindowCoversTheDisplayAndF11GoesBothWays) {
    expect_title_fits(DISPLAY_W, DISPLAY_H, "started fullscreen");
    press_f11(false, WINDOWED_W, WINDOWED_H, "after F11 out of fullscreen");
    press_f11(true, DISPLAY_W, DISPLAY_H, "after F11 back into fullscreen");
}

// A window manager that grants nothing: the window stays as it was made
// whatever is asked, and every frame is laid out for it.
TEST_F(FullscreenNotGranted, AWindowManagerThatGrantsNothingTheTitleFitsTheWindowItKept) {
    expect_title_fits(WINDOWED_W, WINDOWED_H, "started fullscreen");
    press_f11(false, WINDOWED_W, WINDOWED_H, "after F11 out of fullscreen");
    press_f11(true, WINDOWED_W, WINDOWED_H, "after F11 back into fullscreen");
}

}  // namespace
