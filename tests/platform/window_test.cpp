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
