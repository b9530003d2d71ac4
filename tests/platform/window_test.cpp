#include <gtest/gtest.h>
#include <stb_image.h>
#include <filesystem>
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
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
// whether frames are presented from their own thread (the default) or on the
// drawing thread. The second round hands frames over with no read-back in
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
