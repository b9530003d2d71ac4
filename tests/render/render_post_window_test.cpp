// The shadow map, the summit sky and the post passes in a real GL window:
// the mirroring of the passes and the bloom lining up with its source, the
// bloom sum, each look's weights and tints, the five colour looks, the last
// scene shown again behind a menu, a failed composite, one shadow pass per
// open-sky level and the arena's sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/terrain.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/material.h"
#include "platform/screenshot.h"
#include "platform/texture.h"
#include "platform/window.h"
#include "render/post_process.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "render/shader_sources.h"
#include "render/shadow_pass.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"

namespace {

SceneLook look_of_style(uint64_t style) {
    SceneLook look;
    look.style = style;
    return look;
}

const char* const BROKEN_FRAGMENT = "#version 100\nvoid main() { gl_FragColor = no_such_value; }\n";

class PostWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(open_window(scene_window_config("render post test")));
    }
    static void TearDownTestSuite() { close_window(); }

    void SetUp() override {
        namespace fs = std::filesystem;
        appdata_ = fs::temp_directory_path() / ("orvek_post_test_" + std::to_string(::getpid()));
        fs::create_directories(appdata_);
        ::setenv("APPDATA", appdata_.c_str(), 1);
        log_ = join_path(save_folder(), "shader_error.txt");
        remove_file(log_);
    }
    void TearDown() override {
        forget_scene_caches();
        for (int p = 0; p < TEST_PROGRAM_COUNT; ++p) set_fragment_source_for_test(TestProgram(p), nullptr);
        ::unsetenv("APPDATA");
        std::filesystem::remove_all(appdata_);
    }

    // Draws `frames` frames of the world at its current clock (the clock is
    // not advanced, so the same world gives the same picture) and returns
    // the last one's pixels.
    static std::vector<uint8_t> render(WorldState& world, int frames, const SceneLook& look = {}) {
        return draw_scene_frames(world, frames, w_, h_, 0.0f, look);
    }
    static std::vector<uint8_t> redraw(WorldState& world, const SceneLook& look) {
        pump_window_events();
        begin_draw_frame();
        redraw_last_scene(world, caches_of(world), look);
        end_draw_frame();
        std::vector<uint8_t> pixels = read_screen_rgba(w_, h_);
        present_frame();
        return pixels;
    }
    static void save(const std::string& name, const std::vector<uint8_t>& px) {
        create_folders(ORVEK_RENDER_SHOTS);
        EXPECT_TRUE(write_png_file(join_path(ORVEK_RENDER_SHOTS, name), w_, h_, px));
    }

    static inline int w_ = 0, h_ = 0;
    std::filesystem::path appdata_;
    std::string log_;
};

float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

// Mean luma of the rectangle [x0, x1) x [y0, y1) of RGBA rows from the top.
float mean_luma(const std::vector<uint8_t>& px, int w, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += luma(&px[(size_t(y) * size_t(w) + size_t(x)) * 4]);
    return float(sum / double((x1 - x0) * (y1 - y0)));
}

// Mean absolute difference per channel, 0..255.
float mean_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4, ++n)
        for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
    return float(sum / double(3 * n));
}

size_t lit_pixels(const std::vector<uint8_t>& px) {
    size_t lit = 0;
    for (size_t i = 0; i < px.size(); i += 4) lit += luma(&px[i]) > 20.0f;
    return lit;
}

// Clears `target` to black and draws a white rectangle, in the target's own
// pixels as camera_2d_for_target shows them (y down).
void paint_rectangle(const RenderTarget& target, float x, float y, float w, float h) {
    set_camera_2d(camera_2d_for_target(target));
    clear_background(Color{0, 0, 0, 255});
    draw_rectangle(x, y, w, h, Color{255, 255, 255, 255});
    set_default_camera();
}

bool white_at(const std::vector<uint8_t>& px, int w, int x, int y) {
    return px[(size_t(y) * size_t(w) + size_t(x)) * 4] > 200;
}

TEST_F(PostWindow, EachPassMirrorsAndTheBloomLinesUpWithItsSource) {
    // A plain copy through draw_target_with_material: the picture is
    // mirrored vertically by each pass.
    MaterialDesc copy;
    copy.vertex_source = POST_VERTEX_SOURCE;
    copy.fragment_source =
        "#version 100\nprecision highp float;\nvarying highp vec2 v_uv;\nuniform sampler2D Texture;\n"
        "void main() { gl_FragColor = texture2D(Texture, v_uv); }\n";
    MaterialBuild copy_build = create_material(copy);
    ASSERT_TRUE(copy_build.ok()) << copy_build.error;
    RenderTarget a = create_render_target(64, 32, false, FILTER_NEAREST);
    RenderTarget b = create_render_target(64, 32, false, FILTER_NEAREST);
    RenderTarget c = create_render_target(64, 32, false, FILTER_NEAREST);
    pump_window_events();
    begin_draw_frame();
    paint_rectangle(a, 0, 0, 16, 8);  // top left
    draw_target_with_material(a.texture, b, copy_build.material);
    draw_target_with_material(b.texture, c, copy_build.material);
    set_default_camera();
    end_draw_frame();
    std::vector<uint8_t> pa = read_render_target_rgba(a), pb = read_render_target_rgba(b),
                         pc = read_render_target_rgba(c);
    present_frame();
    EXPECT_TRUE(white_at(pa, 64, 4, 2) && !white_at(pa, 64, 4, 29));
    EXPECT_TRUE(!white_at(pb, 64, 4, 2) && white_at(pb, 64, 4, 29)) << "one pass: upside down";
    EXPECT_TRUE(white_at(pc, 64, 4, 2) && !white_at(pc, 64, 4, 29)) << "two passes: upright";
    EXPECT_TRUE(white_at(pb, 64, 15, 25) && !white_at(pb, 64, 17, 25)) << "not mirrored sideways";
    for (RenderTarget* t : {&a, &b, &c}) release_render_target(*t);
    release_material(copy_build.material);

    // The game's own passes: a bright square in the upper left of the scene
    // target shows in the upper left of the screen with its halo around it,
    // and nothing at the mirrored place.
    WorldState world = make_scene_world("dungeon");
    render(world, 1);
    RenderCache& rc = *caches_of(world).render_cache;
    ASSERT_TRUE(rc.scene_target.has_value());
    ASSERT_EQ(rc.scene_width, w_);
    ASSERT_EQ(rc.scene_height, h_);
    pump_window_events();
    begin_draw_frame();
    paint_rectangle(*rc.scene_target, 200, 100, 100, 100);
    run_post_passes(rc, false, 0.0f, 0);
    end_draw_frame();
    std::vector<uint8_t> px = read_screen_rgba(w_, h_);
    present_frame();
    save("post_square.png", px);
    const float inside = mean_luma(px, w_, 220, 120, 280, 180);
    const int x0 = 200, x1 = 300, y0 = 100, y1 = 200;
    const float halo_right = mean_luma(px, w_, x1 + 4, y0 + 20, x1 + 14, y1 - 20);
    const float halo_left = mean_luma(px, w_, x0 - 14, y0 + 20, x0 - 4, y1 - 20);
    const float halo_above = mean_luma(px, w_, x0 + 20, y0 - 14, x1 - 20, y0 - 4);
    const float halo_below = mean_luma(px, w_, x0 + 20, y1 + 4, x1 - 20, y1 + 14);
    const float mirrored = mean_luma(px, w_, x0 - 14, h_ - y1 - 14, x1 + 14, h_ - y0 + 14);
    std::printf("square %.1f, halo right %.1f left %.1f above %.1f below %.1f, mirrored place %.1f\n", inside,
                halo_right, halo_left, halo_above, halo_below, mirrored);
    EXPECT_GT(inside, 140.0f);  // white, darkened by the vignette this far from the centre
    for (float halo : {halo_right, halo_left, halo_above, halo_below}) EXPECT_GT(halo, mirrored + 12.0f);
    EXPECT_LT(std::fabs(halo_above - halo_below), 0.35f * std::max(halo_above, halo_below)) << "halo centred";
    EXPECT_LT(mirrored, 4.0f);
}

// Channel `ch` of an RGBA image (rows from the top) sampled bilinearly at the
// texel coordinates (x, y) (texel centres at whole numbers), edges clamped.
double bilinear(const std::vector<uint8_t>& px, int w, int h, double x, double y, int ch) {
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, w - 1);
        j = std::clamp(j, 0, h - 1);
        return double(px[(size_t(j) * size_t(w) + size_t(i)) * 4 + size_t(ch)]);
    };
    const int i = int(std::floor(x)), j = int(std::floor(y));
    const double fx = x - i, fy = y - j;
    return (at(i, j) * (1 - fx) + at(i + 1, j) * fx) * (1 - fy) + (at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx) * fy;
}

// The composite reads one bloom image: the quarter bloom (upside down, read
// at the mirrored row) and the tenth bloom (upright, stretched to the
// quarter's size) in their shares 0.55 and 0.75, divided by their largest
// sum 1.3. A bright square's halo in the sum matches that texel by texel.
TEST_F(PostWindow, TheBloomSumHoldsBothBloomsInTheirShares) {
    WorldState world = make_scene_world("dungeon");
    render(world, 1);
    RenderCache& rc = *caches_of(world).render_cache;
    ASSERT_TRUE(rc.scene_target.has_value());
    pump_window_events();
    begin_draw_frame();
    paint_rectangle(*rc.scene_target, 200, 100, 100, 100);
    run_post_passes(rc, false, 0.0f, 0);
    const std::vector<uint8_t> quarter = read_render_target_rgba(rc.bloom_target),
                               tenth = read_render_target_rgba(rc.bloom2_target),
                               sum = read_render_target_rgba(rc.bloom_sum_target);
    end_draw_frame();
    present_frame();
    const int w1 = rc.bloom_target.texture.width, h1 = rc.bloom_target.texture.height;
    const int w2 = rc.bloom2_target.texture.width, h2 = rc.bloom2_target.texture.height;
    ASSERT_EQ(rc.bloom_sum_target.texture.width, w1);
    ASSERT_EQ(rc.bloom_sum_target.texture.height, h1);
    ASSERT_EQ(sum.size(), size_t(w1) * size_t(h1) * 4);
    double brightest = 0, worst = 0;
    for (int y = 0; y < std::min(h1, 80); ++y)
        for (int x = 0; x < std::min(w1, 120); ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const double q = quarter[(size_t(h1 - 1 - y) * size_t(w1) + size_t(x)) * 4 + size_t(ch)];
                const double t = bilinear(tenth, w2, h2, (x + 0.5) * w2 / w1 - 0.5, (y + 0.5) * h2 / h1 - 0.5, ch);
                const double expected = (0.55 * q + 0.75 * t) / 1.3;
                brightest = std::max(brightest, expected);
                const double got = sum[(size_t(y) * size_t(w1) + size_t(x)) * 4 + size_t(ch)];
                worst = std::max(worst, std::fabs(got - expected));
            }
    std::printf("bloom sum: brightest %.1f, largest difference %.2f\n", brightest, worst);
    EXPECT_GT(brightest, 100.0) << "the square blooms";
    EXPECT_LT(worst, 2.5);
}

// The composite of a black scene with the bloom image a flat grey: each
// look's bloom weight (1.3 x the indoor strength 1.12 x the look's halo),
// its tints, S-curve and vignette, against the same worked out here, at the
// centre and near a corner. The grain moves a pixel by at most 0.011 x 255.
TEST_F(PostWindow, EachLookWeighsTheBloomTintsAndDarkensTheCorners) {
    struct Case {
        double halo, curve, vignette, grain;
        std::array<double, 3> shadow, highlight;
    };
    const Case looks[SHADER_STYLE_COUNT] = {
        {1.0, 0.38, 1.0, 1.0, {0.90, 0.97, 1.10}, {1.07, 1.0, 0.90}},
        {0.59, 0.51, 1.0, 1.0, {0.70, 0.96, 1.28}, {0.89, 1.04, 1.17}},
        {1.12, 0.42, 1.0, 1.0, {1.16, 0.87, 0.72}, {1.22, 1.04, 0.77}},
        {1.47, 0.20, 1.0, 0.4, {1.17, 0.79, 1.24}, {1.11, 0.96, 1.22}},
        {0.18, 0.0, 0.3, 0.0, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}},
    };
    WorldState world = make_scene_world("dungeon");
    render(world, 1);
    RenderCache& rc = *caches_of(world).render_cache;
    ASSERT_TRUE(rc.scene_target.has_value());
    const double bloom = 77.0 / 255.0;
    for (uint64_t style = 0; style < SHADER_STYLE_COUNT; ++style) {
        SCOPED_TRACE(testing::Message() << "look " << style);
        pump_window_events();
        begin_draw_frame();
        set_camera_2d(camera_2d_for_target(*rc.scene_target));
        clear_background(Color{0, 0, 0, 255});
        run_post_passes(rc, false, 0.0f, style);
        set_camera_2d(camera_2d_for_target(rc.bloom_sum_target));
        clear_background(Color{77, 77, 77, 255});
        draw_scene_composite(rc);
        end_draw_frame();
        const std::vector<uint8_t> px = read_screen_rgba(w_, h_);
        present_frame();
        const Case& k = looks[style];
        for (auto [x, y] : {std::array<int, 2>{w_ / 2, h_ / 2}, std::array<int, 2>{40, 30}}) {
            const double g = bloom * 1.3 * 1.12 * k.halo;
            double qx = (x + 0.5) / w_ - 0.5, qy = (y + 0.5) / h_ - 0.5;
            qx *= double(w_) / h_;
            const double vignette =
                std::clamp(1.0 - VIGNETTE_STRENGTH * 1.7 * k.vignette * (qx * qx + qy * qy), 0.0, 1.0);
            const double t = std::clamp((g - 0.08) / (0.65 - 0.08), 0.0, 1.0);
            const double highlight = t * t * (3 - 2 * t);  // the tints' smoothstep
            for (int ch = 0; ch < 3; ++ch) {
                const double shadow = k.shadow[size_t(ch)], high = k.highlight[size_t(ch)];
                double c = std::clamp(g * (shadow + (high - shadow) * highlight), 0.0, 1.0);
                c += (c * c * (3 - 2 * c) - c) * k.curve;
                c = std::pow(c, 0.96) * vignette;
                EXPECT_NEAR(px[(size_t(y) * size_t(w_) + size_t(x)) * 4 + size_t(ch)], 255.0 * c,
                            255.0 * 0.011 * k.grain + 1.5)
                    << "pixel " << x << ", " << y << " channel " << ch;
            }
        }
    }
}

// The composite of a scene target holding black on the left and grey 0.4 on
// the right, with the "Natural" look (no grain, tint, saturation or curve;
// nothing bright enough to bloom), the scene at the screen's size so each
// tap reads one texel. On the flat grey the pixel is 0.4^0.96 under the
// vignette. The first grey column is an edge (range 0.4): it is smoothed
// along the edge, whose two taps read grey, so it keeps the flat value;
// sharpened instead it would be 0.4 + 0.35 (0.4 - 0.3) = 0.435, 9 levels
// brighter, and smoothed with only one of the two taps half as bright.
TEST_F(PostWindow, CompositeSmoothsAlongAnEdgeAndKeepsTheFlatGrey) {
    WorldState world = make_scene_world("dungeon");
    render(world, 1);
    RenderCache& rc = *caches_of(world).render_cache;
    ASSERT_TRUE(rc.scene_target.has_value());
    ASSERT_EQ(rc.scene_width, w_);
    ASSERT_EQ(rc.scene_height, h_);
    const int split = w_ / 2;
    pump_window_events();
    begin_draw_frame();
    set_camera_2d(camera_2d_for_target(*rc.scene_target));
    clear_background(Color{0, 0, 0, 255});
    draw_rectangle(float(split), 0, float(w_ - split), float(h_), Color{102, 102, 102, 255});
    set_default_camera();
    run_post_passes(rc, false, 0.0f, 4);
    end_draw_frame();
    const std::vector<uint8_t> px = read_screen_rgba(w_, h_);
    present_frame();
    const double grey = 102.0 / 255.0;
    auto expected = [&](int x, int y, double c) {
        double qx = (x + 0.5) / w_ - 0.5, qy = (y + 0.5) / h_ - 0.5;
        qx *= double(w_) / h_;
        const double vignette = std::clamp(1.0 - VIGNETTE_STRENGTH * (qx * qx + qy * qy) * 1.7 * 0.3, 0.0, 1.0);
        return 255.0 * std::pow(c, 0.96) * vignette;
    };
    const int y = h_ / 2;
    for (int x : {split + 1, split + 40, w_ - 200}) {
        SCOPED_TRACE(testing::Message() << "flat grey at x " << x);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(px[(size_t(y) * size_t(w_) + size_t(x)) * 4 + size_t(ch)], expected(x, y, grey), 1.5);
    }
    for (int ch = 0; ch < 3; ++ch) {
        const double got = px[(size_t(y) * size_t(w_) + size_t(split)) * 4 + size_t(ch)];
        EXPECT_NEAR(got, expected(split, y, grey), 1.5) << "the edge column, channel " << ch;
        EXPECT_LT(got, expected(split, y, 0.435) - 6.0) << "not sharpened";
        EXPECT_EQ(px[(size_t(y) * size_t(w_) + size_t(split - 1)) * 4 + size_t(ch)], 0) << "black side";
    }
}

TEST_F(PostWindow, FiveLooksFiveImagesAndTheLastSceneAgain) {
    WorldState world = make_scene_world("village");
    world.clock = 12.5f;
    std::vector<std::vector<uint8_t>> looks;
    for (uint64_t style = 0; style < SHADER_STYLE_COUNT; ++style) {
        looks.push_back(render(world, style == 0 ? 2 : 1, look_of_style(style)));
        save("look" + std::to_string(style) + ".png", looks.back());
    }
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) {
            const float d = mean_difference(looks[i], looks[j]);
            std::printf("looks %zu and %zu differ by %.2f\n", i, j, d);
            EXPECT_GT(d, 1.0f) << "looks " << i << " and " << j;
        }

    // Behind a menu the last scene comes back with the look of the moment,
    // without rendering the world again.
    const uint32_t scenes = caches_of(world).render_cache->figures.scenes_drawn;
    for (uint64_t style : {2u, 4u}) {
        std::vector<uint8_t> again = redraw(world, look_of_style(style));
        EXPECT_LT(mean_difference(again, looks[style]), 0.05f) << "look " << style;
    }
    EXPECT_EQ(caches_of(world).render_cache->figures.scenes_drawn, scenes);
}

TEST_F(PostWindow, WithoutTheCompositeTheSceneGoesStraightToTheScreen) {
    set_fragment_source_for_test(TEST_PROGRAM_COMPOSITE, BROKEN_FRAGMENT);
    WorldState world = make_scene_world("dungeon");
    std::vector<uint8_t> px = render(world, 2);
    save("no_post.png", px);
    RenderCache& rc = *caches_of(world).render_cache;
    EXPECT_NE(rc.state, RENDER_NOT_BUILT);
    EXPECT_FALSE(rc.scene_target.has_value());
    EXPECT_GT(lit_pixels(px), px.size() / 4 / 10) << "the scene is drawn";
    EXPECT_FALSE(file_exists(log_)) << "a post material's failure is not logged";

    // Behind a menu every call renders the whole frame.
    const uint32_t scenes = rc.figures.scenes_drawn;
    px = redraw(world, SceneLook{});
    EXPECT_EQ(rc.figures.scenes_drawn, scenes + 1);
    EXPECT_GT(lit_pixels(px), px.size() / 4 / 10);
}

TEST_F(PostWindow, OneShadowPassPerOpenSkyLevelAndShadowsDarken) {
    WorldState world = make_scene_world("snow");
    world.clock = 3.0f;
    std::vector<uint8_t> shaded = render(world, 3);
    save("snow_shadows.png", shaded);
    RenderCache& rc = *caches_of(world).render_cache;
    EXPECT_EQ(rc.figures.shadow_passes, 1u);
    EXPECT_EQ(rc.state, RENDER_SHADOW_VALID);
    EXPECT_EQ(rc.shadow_key, shadow_key_of(world.map.revision, world.map.seed));
    EXPECT_EQ(rc.world_uniforms.shadow_p[0], 1.0f);
    EXPECT_EQ(rc.world_uniforms.shadow_p[3], 1.0f) << "eight taps at scale 1";

    // The map holds the light-space depth of the ground, packed in four bytes.
    const ShadowLight light = shadow_light_for(float(world.map.width), float(world.map.height));
    std::vector<uint8_t> map = read_render_target_rgba(rc.shadow_target);
    ASSERT_EQ(map.size(), size_t(SHADOW_MAP_SIDE) * SHADOW_MAP_SIDE * 4);
    int matched = 0, behind = 0, samples = 0, cleared = 0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) {
            const float x = world.player.player_pos.x + 2.0f * float(i), z = world.player.player_pos.y + 2.0f * float(j);
            const Vec3 p{x, ground_height(world.map, x, z), z};
            const Mat4& m = light.view_proj;
            float q[4];
            for (int r = 0; r < 4; ++r) q[r] = m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r];
            const float sx = q[0] / q[3] * 0.5f + 0.5f, sy = q[1] / q[3] * 0.5f + 0.5f, sz = q[2] / q[3] * 0.5f + 0.5f;
            const int col = std::clamp(int(sx * SHADOW_MAP_SIDE), 0, SHADOW_MAP_SIDE - 1);
            const int row = std::clamp(int((1.0f - sy) * SHADOW_MAP_SIDE), 0, SHADOW_MAP_SIDE - 1);
            const uint8_t* t = &map[(size_t(row) * SHADOW_MAP_SIDE + size_t(col)) * 4];
            const float depth = t[0] / 255.0f + t[1] / 65025.0f + t[2] / 16581375.0f + t[3] / 4228250625.0f;
            ++samples;
            cleared += t[0] == 255 && t[1] == 255 && t[2] == 255 && t[3] == 255;
            matched += std::fabs(depth - sz) < 0.003f;  // half a world unit
            behind += depth > sz + 0.003f;
        }
    std::printf("shadow map: %d of %d ground points match, %d behind the ground, %d cleared\n", matched, samples,
                behind, cleared);
    EXPECT_GT(matched, samples / 2);
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(cleared, 0);

    // Standing still draws no further pass; a new geometry revision draws one.
    render(world, 2);
    EXPECT_EQ(rc.figures.shadow_passes, 1u);
    world.map.revision += 1;
    render(world, 2);
    EXPECT_EQ(rc.figures.shadow_passes, 2u);
    EXPECT_EQ(rc.shadow_key, shadow_key_of(world.map.revision, world.map.seed));

    // Indoors the same cache draws no shadow pass and the shadow uniform is zero.
    WorldState indoors = make_scene_world("dungeon");
    caches_of(indoors).render_cache = caches_of(world).render_cache;  // as after the descent
    render(indoors, 2);
    EXPECT_EQ(rc.figures.shadow_passes, 2u);
    for (float v : rc.world_uniforms.shadow_p) EXPECT_EQ(v, 0.0f);

    // The same view without the shadow material: shadows only darken, and
    // they darken a visible part of the view.
    set_fragment_source_for_test(TEST_PROGRAM_SHADOW, BROKEN_FRAGMENT);
    WorldState plain = make_scene_world("snow");
    plain.clock = world.clock;
    std::vector<uint8_t> unshaded = render(plain, 3);
    EXPECT_EQ(caches_of(plain).render_cache->state, RENDER_NO_SHADOWS);
    EXPECT_EQ(caches_of(plain).render_cache->figures.shadow_passes, 0u);
    save("snow_no_shadows.png", unshaded);
    size_t darker = 0, brighter = 0, n = shaded.size() / 4;
    for (size_t i = 0; i < shaded.size(); i += 4) {
        const float d = luma(&shaded[i]) - luma(&unshaded[i]);
        darker += d < -4.0f;
        brighter += d > 4.0f;
    }
    std::printf("with shadows: %.3f of the view darker, %.4f brighter\n", double(darker) / double(n),
                double(brighter) / double(n));
    EXPECT_GT(darker, n / 50);
    EXPECT_LT(brighter, n / 500);
}

TEST_F(PostWindow, ArenaHasItsSkyAndNoShadowPass) {
    WorldState world = make_scene_world("boss");
    std::vector<uint8_t> sky = render(world, 3);
    save("boss.png", sky);
    RenderCache& rc = *caches_of(world).render_cache;
    EXPECT_EQ(rc.figures.shadow_passes, 0u);
    EXPECT_EQ(rc.state, RENDER_BUILT);
    for (float v : rc.world_uniforms.shadow_p) EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(rc.sky_material.has_value());
    EXPECT_FALSE(file_exists(log_));

    // Without the sky material the fog-coloured clear shows instead: the top
    // of the view changes, and the failure is logged as the sky's.
    set_fragment_source_for_test(TEST_PROGRAM_SKY, BROKEN_FRAGMENT);
    WorldState bare = make_scene_world("boss");
    std::vector<uint8_t> fog = render(bare, 3);
    save("boss_no_sky.png", fog);
    EXPECT_FALSE(caches_of(bare).render_cache->sky_material.has_value());
    std::optional<std::string> text = read_file(log_);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind("summit sky: ", 0), 0u) << *text;

    // The top band of the view: the sky differs from the plain fog there and
    // has cloud structure of its own.
    const int band = h_ / 8;
    std::vector<uint8_t> top_sky(sky.begin(), sky.begin() + long(size_t(w_) * size_t(band) * 4));
    std::vector<uint8_t> top_fog(fog.begin(), fog.begin() + long(size_t(w_) * size_t(band) * 4));
    const float d = mean_difference(top_sky, top_fog);
    double sum = 0, sum2 = 0;
    for (size_t i = 0; i < top_sky.size(); i += 4) {
        float l = luma(&top_sky[i]);
        sum += l;
        sum2 += double(l) * l;
    }
    const double count = double(top_sky.size() / 4), mean = sum / count;
    const double spread = std::sqrt(std::max(0.0, sum2 / count - mean * mean));
    std::printf("arena sky: top band differs from the fog by %.1f, luma spread %.1f\n", d, spread);
    EXPECT_GT(d, 6.0f);
    EXPECT_GT(spread, 2.0);
}

// The sky is drawn after the world, just inside the far plane: it shows only
// where the world leaves the view open, and no surface of the arena, out to
// the end of the draw distance, is painted over. Without the composite (the
// scene straight to the screen) and with a magenta sky, against the same view
// without a sky (the fog-coloured clear).
TEST_F(PostWindow, TheSkyShowsOnlyWhereTheWorldLeavesTheViewOpen) {
    set_fragment_source_for_test(TEST_PROGRAM_COMPOSITE, BROKEN_FRAGMENT);
    set_fragment_source_for_test(TEST_PROGRAM_SKY,
                                 "#version 100\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
    WorldState world = make_scene_world("boss");
    const std::vector<uint8_t> with_sky = render(world, 3);
    save("boss_magenta_sky.png", with_sky);
    RenderCache& rc = *caches_of(world).render_cache;
    ASSERT_TRUE(rc.sky_material.has_value());
    float clear[3];
    for (int c = 0; c < 3; ++c) clear[c] = 255.0f * rc.world_uniforms.fog[c];

    set_fragment_source_for_test(TEST_PROGRAM_SKY, BROKEN_FRAGMENT);
    WorldState bare = make_scene_world("boss");
    const std::vector<uint8_t> open = render(bare, 3);
    save("boss_open_sky.png", open);
    ASSERT_FALSE(caches_of(bare).render_cache->sky_material.has_value());
    ASSERT_EQ(with_sky.size(), open.size());

    // A pixel the world drew (anything but the clear) never turns to the sky's
    // own colour; the glows blended over the sky do take on some of it.
    size_t world_pixels = 0, painted_over = 0, sky_pixels = 0;
    for (size_t i = 0; i < open.size(); i += 4) {
        bool cleared = true;
        for (size_t c = 0; c < 3; ++c) cleared = cleared && std::abs(float(open[i + c]) - clear[c]) <= 1.5f;
        const bool magenta = with_sky[i] == 255 && with_sky[i + 1] == 0 && with_sky[i + 2] == 255;
        world_pixels += !cleared;
        painted_over += !cleared && magenta;
        sky_pixels += cleared && magenta;
    }
    const size_t n = open.size() / 4;
    std::printf("arena view: %zu world pixels, %zu sky, %zu of the world painted over\n", world_pixels, sky_pixels,
                painted_over);
    EXPECT_GT(world_pixels, n / 4);
    EXPECT_GT(sky_pixels, n / 20);
    EXPECT_EQ(painted_over, 0u);
}

}  // namespace
