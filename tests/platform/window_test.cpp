#include <gtest/gtest.h>
#include <stb_image.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/frame_presenter.h"
#include "platform/input.h"
#include "platform/present_choice.h"
#include "platform/screenshot.h"
#include "platform/window.h"

TEST(WindowShell, ReadBackIsTopDownOpaqueAndExportsAsPng) {
    WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.hidden = true;
    ASSERT_TRUE(open_window(config));
    pump_window_events();
    EXPECT_EQ(screen_width(), 320);
    EXPECT_EQ(screen_height(), 200);
    EXPECT_GT(dpi_scale(), 0.0f);

    begin_draw_frame();
    clear_background(Color{10, 200, 30, 0});  // alpha 0: the read-back still says 255
    end_draw_frame();
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = read_screen_rgba(w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    ASSERT_EQ(rgba.size(), size_t(w) * h * 4);
    EXPECT_EQ(rgba[0], 10);
    EXPECT_EQ(rgba[1], 200);
    EXPECT_EQ(rgba[2], 30);
    EXPECT_EQ(rgba[3], 255);

    std::string path = (std::filesystem::temp_directory_path() / "orvek_window_test.png").string();
    ASSERT_TRUE(write_png_file(path, w, h, rgba));
    int pw = 0, ph = 0, channels = 0;
    unsigned char* png = stbi_load(path.c_str(), &pw, &ph, &channels, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(pw, 320);
    EXPECT_EQ(ph, 200);
    EXPECT_EQ(png[(199 * 320 + 319) * 4 + 1], 200);
    stbi_image_free(png);
    remove_file(path);

    EXPECT_FALSE(write_png_file(path, 0, 0, {}));
    present_frame();
    close_window();
    EXPECT_FALSE(window_is_open());
}

TEST(WindowShell, ControlsAreSafeWithoutAWindow) {
    grab_cursor(true);
    set_fullscreen(true);
    EXPECT_FALSE(is_fullscreen());
    EXPECT_FALSE(is_window_foreground());
    EXPECT_EQ(drawable_width(), 0);
}

namespace {

// A frame whose pixels take a while to finish: a clear, then many
// translucent layers over the whole window, every pixel's colour its frame's
// own, then a mark whose place says which frame it is.
void draw_slow_frame(int frame, int layers) {
    begin_draw_frame();
    clear_background(Color{uint8_t(20 + 60 * frame), 40, 60, 255});
    for (int i = 0; i < layers; ++i)
        draw_rectangle(0, 0, 320, 200,
                       Color{uint8_t(37 * i + 50 * frame), uint8_t(90 + i), uint8_t(255 - i - 30 * frame), 9});
    draw_rectangle(float(20 * frame), 10, 15, 15, Color{255, 255, 0, 255});
    end_draw_frame();
}

// Red, green and blue of each pixel; alpha is left out (the read-back
// makes it opaque, the window keeps what was drawn).
std::vector<uint8_t> rgb_of(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return rgb;
}

}  // namespace

// The window shows each frame exactly as drawn, and the frame it was handed,
// whether frames are presented from their own thread or on the drawing thread. The second round hands frames over with no read-back in
// between: each is still being drawn when its present begins, and its target
// still holds the frame of two before, which differs in every pixel.
TEST(WindowShell, EachPresentShowsItsOwnFrameWhole) {
    struct Mode {
        const char* present_thread;  // ORVEK_PRESENT_THREAD
        bool threaded;
    };
    const Mode modes[] = {{"1", true}, {"0", false}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.present_thread);
        setenv("ORVEK_PRESENT_THREAD", mode.present_thread, 1);
        WindowConfig config;
        config.width = 320;
        config.height = 200;
        config.hidden = true;
        ASSERT_TRUE(open_window(config));
        EXPECT_EQ(presents_from_thread(), mode.threaded);
        capture_presented_frames(true);
        constexpr int LAYERS = 400;
        // What each frame looks like, read on the drawing side.
        std::vector<std::vector<uint8_t>> drawn;
        for (int frame = 0; frame < 4; ++frame) {
            pump_window_events();
            draw_slow_frame(frame, LAYERS);
            int w = 0, h = 0;
            drawn.push_back(rgb_of(read_screen_rgba(w, h)));
            present_frame();
        }
        ASSERT_NE(drawn[0], drawn[1]);
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            pump_window_events();
            draw_slow_frame(frame, LAYERS);
            present_frame();
            int w = 0, h = 0;
            std::vector<uint8_t> shown = read_presented_rgba(w, h);
            ASSERT_EQ(w, 320);
            ASSERT_EQ(h, 200);
            const std::vector<uint8_t> got = rgb_of(shown);
            const std::vector<uint8_t>& want = drawn[size_t(frame)];
            ASSERT_EQ(got.size(), want.size());
            size_t differing = 0, first = 0;
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != want[i] && differing++ == 0) first = i;
            EXPECT_EQ(differing, 0u) << "first at pixel " << first / 3 << " (row " << first / 3 / 320
                                     << " from the top): " << int(got[first]) << " where the frame has "
                                     << int(want[first]);
        }
        capture_presented_frames(false);
        close_window();
    }
    unsetenv("ORVEK_PRESENT_THREAD");
}

// Without ORVEK_PRESENT_THREAD the window presents from a thread of its own
// exactly when its renderer is a software rasteriser other than llvmpipe
// (here llvmpipe: on the drawing thread); the variable forces either way.
TEST(WindowShell, PresenterOnlyWhereItHelpsUnlessForced) {
    const struct Mode {
        const char* present_thread;  // nullptr: unset
        int forced;                  // -1: the renderer decides
    } modes[] = {{nullptr, -1}, {"1", 1}, {"0", 0}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.present_thread ? mode.present_thread : "(unset)");
        if (mode.present_thread) setenv("ORVEK_PRESENT_THREAD", mode.present_thread, 1);
        else unsetenv("ORVEK_PRESENT_THREAD");
        WindowConfig config;
        config.width = 160;
        config.height = 100;
        config.hidden = true;
        ASSERT_TRUE(open_window(config));
        const std::string renderer = renderer_name();
        EXPECT_FALSE(renderer.empty());
        const bool want =
            mode.forced >= 0 ? mode.forced == 1 : is_software_rasteriser(renderer) && !is_llvmpipe(renderer);
        EXPECT_EQ(presents_from_thread(), want) << renderer;
        std::printf("renderer \"%s\", ORVEK_PRESENT_THREAD %s: %s\n", renderer.c_str(),
                    mode.present_thread ? mode.present_thread : "unset",
                    presents_from_thread() ? "presented from a thread of its own" : "presented on this thread");
        close_window();
    }
    unsetenv("ORVEK_PRESENT_THREAD");
}

namespace {

// A frame of one colour with a mark in its last row and column, so that a
// picture cut short or left stale anywhere shows.
void draw_plain_frame(Color colour, int w, int h) {
    begin_draw_frame();
    clear_background(colour);
    draw_rectangle(float(w - 3), 0, 3, float(h), Color{255, 255, 255, 255});
    draw_rectangle(0, float(h - 3), float(w), 3, Color{255, 0, 255, 255});
    end_draw_frame();
}

// The frame shown by the last present against the frame as drawn: the
// number of pixels whose red, green or blue differ.
size_t pixels_off(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& drawn) {
    if (shown.size() != drawn.size()) return std::max(shown.size(), drawn.size()) / 4;
    size_t off = 0;
    for (size_t i = 0; i + 3 < shown.size(); i += 4)
        off += shown[i] != drawn[i] || shown[i + 1] != drawn[i + 1] || shown[i + 2] != drawn[i + 2];
    return off;
}

}  // namespace

// With the presenter, a window made taller only, then wider only, gets its
// targets made anew each time: the next present shows the new size whole,
// the mark in its last rows and columns too, and so does every present after.
TEST(WindowShell, PresenterFollowsAChangeOfHeightAloneOrWidthAlone) {
    setenv("ORVEK_PRESENT_THREAD", "1", 1);
    WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.hidden = true;
    config.resizable = true;
    ASSERT_TRUE(open_window(config));
    ASSERT_TRUE(presents_from_thread());
    capture_presented_frames(true);
    const struct Size {
        int w, h;
    } sizes[] = {{320, 200}, {320, 260}, {400, 260}, {400, 180}, {280, 180}};
    uint8_t shade = 40;
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        set_window_size(size.w, size.h);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            pump_window_events();
            ASSERT_EQ(drawable_width(), size.w);
            ASSERT_EQ(drawable_height(), size.h);
            shade = uint8_t(shade + 23);
            draw_plain_frame(Color{shade, uint8_t(200 - shade / 2), 90, 255}, size.w, size.h);
            int dw = 0, dh = 0;
            const std::vector<uint8_t> drawn = read_screen_rgba(dw, dh);
            EXPECT_EQ(dw, size.w);
            EXPECT_EQ(dh, size.h);
            present_frame();
            int w = 0, h = 0;
            const std::vector<uint8_t> shown = read_presented_rgba(w, h);
            EXPECT_EQ(w, size.w);
            EXPECT_EQ(h, size.h);
            EXPECT_EQ(pixels_off(shown, drawn), 0u);
        }
    }
    capture_presented_frames(false);
    close_window();
    unsetenv("ORVEK_PRESENT_THREAD");
}

// A fence the presenting thread cannot wait on (as a faulty driver's) shows
// no stale picture: that frame reaches the window whole all the same, and
// from then on frames are presented the usual way.
TEST(WindowShell, AFailedFenceFallsBackToTheUsualPresent) {
    setenv("ORVEK_PRESENT_THREAD", "1", 1);
    WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.hidden = true;
    ASSERT_TRUE(open_window(config));
    ASSERT_TRUE(presents_from_thread());
    capture_presented_frames(true);
    const Color colours[] = {{200, 40, 30, 255}, {30, 180, 60, 255}, {40, 60, 220, 255}, {220, 200, 40, 255}};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        pump_window_events();
        draw_plain_frame(colours[frame], 320, 200);
        int dw = 0, dh = 0;
        const std::vector<uint8_t> drawn = read_screen_rgba(dw, dh);
        if (frame == 1) frame_presenter::fail_next_fence_for_test();
        present_frame();
        int w = 0, h = 0;
        const std::vector<uint8_t> shown = read_presented_rgba(w, h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        EXPECT_EQ(pixels_off(shown, drawn), 0u);
        EXPECT_EQ(presents_from_thread(), frame < 1);
    }
    capture_presented_frames(false);
    close_window();
    unsetenv("ORVEK_PRESENT_THREAD");
}
