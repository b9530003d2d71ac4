// The first-person view model in a real GL window: each of the five weapons
// held, the raised shield and the open book on two spreads, drawn over the
// same dungeon view. Each picture differs from the others in the lower part
// of the view, where the hands are, and matches them at the top, where they
// are not. Pictures are left in shots/ (view_*.png) for a look.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/scalar.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"

namespace {

struct Shot {
    std::string name;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
};

int gap(const Shot& a, const Shot& b, size_t i) {
    return std::abs(a.px[i] - b.px[i]) + std::abs(a.px[i + 1] - b.px[i + 1]) + std::abs(a.px[i + 2] - b.px[i + 2]);
}

// Pixels of rows y0..y1 whose colours differ by more than 30 in sum.
size_t differing(const Shot& a, const Shot& b, int y0, int y1) {
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.w; ++x)
            if (gap(a, b, (size_t(y) * size_t(a.w) + size_t(x)) * 4) > 30) ++n;
    return n;
}

class ViewModelWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(open_window(scene_window_config("view model", 640, 360))); }
    static void TearDownTestSuite() {
        forget_scene_caches();
        close_window();
    }
};

}  // namespace

TEST_F(ViewModelWindow, WeaponsShieldAndBookEachShowInTheHands) {
    WorldState world = make_scene_world("dungeon");
    struct Setup {
        const char* name;
        uint8_t weapon;
        float guard, kick, book;
        uint8_t spread;
    };
    const Setup setups[] = {
        {"view_weapon0", 0, 0, 0, 0, 0}, {"view_weapon1", 1, 0, 0, 0, 0},      {"view_weapon2", 2, 0, 0, 0, 0},
        {"view_weapon3", 3, 0, 0, 0, 0}, {"view_weapon4", 4, 0, 0, 0, 0},      {"view_shield", 0, 1, 0.24f, 0, 0},
        {"view_book0", 0, 0, 0, 1, 0},   {"view_book1", 0, 0, 0, 1, 1},
    };
    std::vector<Shot> shots;
    for (const Setup& s : setups) {
        PlayerState& p = world.player;
        p.weapon = s.weapon;
        p.owned[s.weapon] = 1;
        p.guard_ease = s.guard;
        p.block_flash = s.kick;
        p.book_ease = s.book;
        p.book_open = s.book > 0;
        p.book_page = s.spread;
        p.spell = 1;
        p.focus = 100;
        world.clock = 4.0f;
        Shot shot;
        shot.name = s.name;
        shot.px = draw_scene_frames(world, 2, shot.w, shot.h, 0.0f);
        ASSERT_EQ(shot.px.size(), size_t(shot.w) * size_t(shot.h) * 4);
        EXPECT_EQ(world.player.book_quads_valid, s.book > 0) << s.name;
        shots.push_back(std::move(shot));
    }
    const std::string folder = ORVEK_RENDER_SHOTS;
    create_folders(folder);
    for (const Shot& s : shots) EXPECT_TRUE(write_png_file(join_path(folder, s.name + ".png"), s.w, s.h, s.px));

    const int h = shots[0].h;
    const size_t top_pixels = size_t(shots[0].w) * size_t(h / 5);
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j) {
            // The hands: the lower part of the view tells every pair apart.
            EXPECT_GT(differing(shots[i], shots[j], h / 3, h), 150u) << shots[i].name << " vs " << shots[j].name;
            // The top fifth shows the same dungeon (a little bloom may reach it).
            EXPECT_LT(differing(shots[i], shots[j], 0, h / 5), top_pixels / 100) << shots[i].name << " vs "
                                                                                 << shots[j].name;
        }
}

// The swing's trail lies out in the scene, drawn with its glow: swept across
// the view it shows, swept behind the eye it does not. Nothing else in the
// frame turns on the swing's facing, so the two pictures differ by the trail.
TEST_F(ViewModelWindow, TheSwingTrailShowsWhereItIsSwept) {
    WorldState world = make_scene_world("dungeon");
    PlayerState& p = world.player;
    p.swing_time = 0.4f;
    p.swing_timer = 0.2f;  // half way
    world.clock = 4.0f;
    int w = 0, h = 0;
    p.swing_facing = p.yaw;
    const std::vector<uint8_t> ahead = draw_scene_frames(world, 2, w, h, 0.0f);
    p.swing_facing = p.yaw + HALF_TURN;
    const std::vector<uint8_t> behind = draw_scene_frames(world, 2, w, h, 0.0f);
    ASSERT_EQ(ahead.size(), size_t(w) * size_t(h) * 4);
    ASSERT_EQ(behind.size(), ahead.size());
    size_t brighter = 0;  // pixels the trail lights by more than 30 in sum
    for (size_t i = 0; i < ahead.size(); i += 4) {
        const int gain = int(ahead[i]) + ahead[i + 1] + ahead[i + 2] - behind[i] - behind[i + 1] - behind[i + 2];
        if (gain > 30) ++brighter;
    }
    EXPECT_GT(brighter, size_t(w) * size_t(h) / 200) << "the trail swept across the view";
}

TEST_F(ViewModelWindow, PageTextureHoldsTheSpread) {
    WorldState world = make_scene_world("dungeon");
    world.player.book_ease = 1.0f;
    world.player.book_open = true;
    world.player.book_page = 0;
    world.player.focus = 25.0f;  // Soul Bolt affordable, Witchfire Nova not
    world.player.spell = 3;
    int w = 0, h = 0;
    draw_scene_frames(world, 1, w, h, 0.0f);
    const RenderTarget& pages = caches_of(world).render_cache->book_target;
    ASSERT_EQ(pages.texture.width, 640);
    ASSERT_EQ(pages.texture.height, 320);
    // Show the page texture upright on the screen and read it back.
    pump_window_events();
    begin_draw_frame();
    set_default_camera();
    clear_background(Color{0, 0, 0, 255});
    TextureDrawParams params;
    params.flip_y = true;
    draw_texture_ex(pages.texture, 0, 0, Color{255, 255, 255, 255}, params);
    end_draw_frame();
    const std::vector<uint8_t> px = read_screen_rgba(w, h);
    present_frame();
    auto expect_near = [&](int x, int y, int r, int g, int b, const char* what) {
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        EXPECT_LE(std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b), 9)
            << what << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    };
    expect_near(320, 160, 212, 182, 134, "parchment between the pages");
    expect_near(51 + 15, 32 + 33, 68, 40, 38, "Soul Bolt's disc, affordable");
    expect_near(51 + 15, 151 + 33, 106, 78, 61, "Witchfire Nova's disc, too dear");
    expect_near(13, 150, 150, 105, 71, "the outer page frame");
    // Mending Light (slot 3, right page lower) is selected: its box is tinted.
    const uint8_t* tinted = &px[(size_t(151 + 95) * size_t(w) + size_t(343 + 267)) * 4];
    EXPECT_LT(tinted[1], 182 - 10);
}
