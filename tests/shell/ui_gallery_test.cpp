// Draws the 2D primitives, text and widgets into a render target in a real
// GL window, reads the pixels back and checks them.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "platform/draw.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/texture.h"
#include "platform/window.h"
#include "shell/ui.h"

namespace {

class Gallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.hidden = true;
        config.title = "ui gallery test";
        ASSERT_TRUE(open_window(config));
    }
    static void TearDownTestSuite() { close_window(); }
};

struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0;
    Color at(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return Color{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    bool lit(int x, int y) const {
        Color c = at(x, y);
        return c.r > 0 || c.g > 0 || c.b > 0;
    }
};

void expect_color(const Pixels& p, int x, int y, Color want, int tolerance = 2) {
    Color got = p.at(x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
}

TEST_F(Gallery, PrimitivesTextTexturesAndWidgetsLandWhereDrawn) {
    ScriptedInput input;
    input.resize(1050, 720);        // UI scale 1
    input.move_mouse(-100, -100);   // nothing hovered
    RenderTarget target = create_render_target(640, 360, false, FILTER_NEAREST);
    ASSERT_NE(target.framebuffer, 0u);

    // A 2x2 texture, nearest filtering: red, green on top; blue, white below.
    const uint8_t quad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureOptions nearest;
    nearest.filter = FILTER_NEAREST;
    Texture checker = create_texture_rgba8(2, 2, quad, nearest);
    ASSERT_NE(checker.id, 0u);

    UiFonts ui;  // no system fonts: every text uses the default font
    const char* text = "HIMX wave";
    const float text_x = 20, text_y = 140;
    const uint16_t text_size = 32;
    TextDimensions box = measure_text(text, default_font(), text_size);

    begin_draw_frame();
    set_camera_2d(camera_2d_for_target(target));
    clear_background(Color{0, 0, 0, 255});
    draw_rectangle(10, 10, 40, 30, Color{200, 40, 20, 255});
    draw_poly(100, 30, 6, 20, 0, Color{30, 200, 60, 255});
    draw_poly_lines(160, 30, 4, 20, 0, 4, Color{250, 250, 0, 255});
    draw_circle(220, 30, 15, Color{0, 120, 255, 255});
    draw_line(250, 30, 300, 30, 6, Color{255, 0, 255, 255});
    const float tri[8] = {320, 10, 360, 10, 360, 50, 320, 50};
    draw_polygon(tri, 4, Color{90, 90, 200, 255});
    draw_text(text, text_x, text_y, default_font(), text_size, Color{255, 255, 255, 255});
    TextureDrawParams stretch;
    stretch.dest_w = 40;
    stretch.dest_h = 40;
    draw_texture_ex(checker, 400, 10, Color{255, 255, 255, 255}, stretch);
    stretch.flip_y = true;
    draw_texture_ex(checker, 450, 10, Color{255, 255, 255, 255}, stretch);
    // The vignette-style use: a white texture stretched with a tint.
    const uint8_t white[4] = {255, 255, 255, 255};
    Texture plain = create_texture_rgba8(1, 1, white);
    TextureDrawParams big;
    big.dest_w = 60;
    big.dest_h = 30;
    draw_texture_ex(plain, 500, 10, Color{100, 150, 250, 255}, big);
    draw_panel(ui, 20, 200, 200, 120, true);
    draw_centered_button(ui, "Descend", 420, 260, 200, 50, true);
    end_draw_frame();
    DrawStats stats = last_frame_draw_stats();

    Pixels p{read_render_target_rgba(target), target.texture.width};
    ASSERT_EQ(p.rgba.size(), size_t(640 * 360 * 4));

    expect_color(p, 30, 25, Color{200, 40, 20, 255});      // filled rectangle
    expect_color(p, 5, 5, Color{0, 0, 0, 255});            // outside it
    expect_color(p, 100, 30, Color{30, 200, 60, 255});     // hexagon centre
    expect_color(p, 160, 30, Color{0, 0, 0, 255});         // hollow diamond centre
    expect_color(p, 179, 30, Color{250, 250, 0, 255});     // its right corner edge
    expect_color(p, 220, 30, Color{0, 120, 255, 255});     // circle centre
    expect_color(p, 275, 30, Color{255, 0, 255, 255});     // thick line
    expect_color(p, 275, 36, Color{0, 0, 0, 255});         // beyond its thickness
    expect_color(p, 340, 30, Color{90, 90, 200, 255});     // polygon centre
    expect_color(p, 410, 20, Color{255, 0, 0, 255});       // texture top left: red
    expect_color(p, 430, 40, Color{255, 255, 255, 255});   // bottom right: white
    expect_color(p, 460, 20, Color{0, 0, 255, 255});       // flipped: blue on top
    expect_color(p, 530, 25, Color{100, 150, 250, 255});   // tinted stretched texture

    // Glyph pixels: many inside the measured box, none outside it.
    int top = int(text_y - box.offset_y), bottom = int(text_y - box.offset_y + box.height);
    int inside = 0, outside = 0;
    for (int y = 100; y < 190; ++y)
        for (int x = 0; x < 400; ++x) {
            if (!p.lit(x, y)) continue;
            bool in = x >= int(text_x) && x < int(text_x + box.width) && y >= top && y < bottom;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(box.width, 100.0f);
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);

    // The panel: its fill (12, 10, 16) at 0.92 over black, and the edge colour
    // of a highlighted panel on the top-left corner diamond.
    expect_color(p, 120, 300, Color{11, 9, 15, 255});
    expect_color(p, 18, 200, Color{232, 190, 110, 255});
    // The button's label drew glyph pixels in its middle.
    int label = 0;
    for (int y = 245; y < 275; ++y)
        for (int x = 360; x < 480; ++x)
            if (p.at(x, y).r > 150) ++label;
    EXPECT_GT(label, 50);

    // Shapes and text share one texture: only the texture rectangles break the batch.
    EXPECT_GE(stats.draw_calls, 3);
    EXPECT_LE(stats.draw_calls, 5);

    if (const char* out = std::getenv("ORVEK_GALLERY_PNG")) {
        write_png_file(out, 640, 360, p.rgba);
    }
    release_texture(plain);
    release_texture(checker);
    release_render_target(target);
}

TEST_F(Gallery, GlyphsAreRasterisedOnceAndAnIdleFrameReusesEverything) {
    RenderTarget target = create_render_target(200, 60, false, FILTER_LINEAR);
    auto frame = [&] {
        begin_draw_frame();
        set_camera_2d(camera_2d_for_target(target));
        clear_background(Color{0, 0, 0, 255});
        draw_text("Same text", 4, 40, default_font(), 24, Color{255, 255, 255, 255});
        end_draw_frame();
        return read_render_target_rgba(target);
    };
    std::vector<uint8_t> first = frame();
    std::vector<uint8_t> second = frame();
    EXPECT_EQ(first, second);
    EXPECT_EQ(last_frame_draw_stats().draw_calls, 1);
    release_render_target(target);
}

}  // namespace
