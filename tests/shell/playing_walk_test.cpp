// A new player's first minute, played through the real loop in a real window
// with scripted keys and mouse: the title, Enter, the village, the walk to
// the portal, depth 1, a blow at a creature, a flask, the map. The last
// frame is saved as playing_walk.png and read back where the HUD's bars are.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include "game/depth_map.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "tests/shell/save_root.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float DT = 1.0f / 30.0f;  // the longest frame the loop takes

struct Walk : ::testing::Test {
    std::filesystem::path root;
    std::unique_ptr<LoopState> loop_box = std::make_unique<LoopState>();
    LoopState& loop = *loop_box;
    ScriptedInput input;
    int frames = 0;

    void SetUp() override {
        root = fresh_test_save_root();
        WindowConfig config;
        config.hidden = true;
        config.width = 1280;
        config.height = 720;
        ASSERT_TRUE(open_window(config));
        loop.ui = build_ui_fonts();
        loop.scale_override = 0.65f;  // the 3D view at the lowest quality: the HUD is what is checked
        loop.world_seed = 4106;
        loop.world = std::make_unique<WorldState>(new_game_state(loop.world_seed));
        loop.menu_motes = make_menu_motes();
        loop.screen = loop.next_screen = ScreenState{Screen::Title, 0, {}};
        input.resize(1280, 720);
        input.move_mouse(5, 5);
        input.next_frame(DT);
    }
    void TearDown() override {
        loop.world.reset();
        loop.render_caches = RenderCaches{};
        release_ui_fonts(loop.ui);
        close_window();
        std::filesystem::remove_all(root);
    }

    void frame() {
        begin_draw_frame();
        run_frame(loop);
        end_draw_frame();
        input.next_frame(DT);
        ++frames;
    }
    WorldState& world() { return *loop.world; }

    // Turns towards `yaw` with the mouse, at most 0.25 rad a frame.
    void look_towards(float yaw) {
        float d = std::remainder(yaw - world().player.yaw, 2 * PI);
        d = std::clamp(d, -0.25f, 0.25f);
        const float k = 1.15f * world().player.look_speed;
        input.move_mouse(current_input().mouse_x + d * 720.0f / (2 * k), current_input().mouse_y);
    }

    // Walks towards `target` over the open cells (steps of a distance field
    // built on a copy of the map); true once within `near`.
    bool walk_to(Vec2 target, float near, int max_frames) {
        DepthMap guide = world().map;
        build_distance_field(guide, target.x, target.y);
        for (int i = 0; i < max_frames; ++i) {
            const Vec2 p = world().player.player_pos;
            const float dx = target.x - p.x, dy = target.y - p.y;
            if (std::sqrt(dx * dx + dy * dy) < near) {
                input.unkey(KEY_W);
                return true;
            }
            Vec2 aim = target;
            const int32_t cx = cell_of(p.x), cy = cell_of(p.y);
            uint16_t best = DISTANCE_UNREACHED;
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    if (!cell_is_open(guide, cx + ox, cy + oy)) continue;
                    const uint16_t d = guide.distance[cell_index(cx + ox, cy + oy)];
                    if (d < best && d > 0) best = d, aim = Vec2{cx + ox + 0.5f, cy + oy + 0.5f};
                }
            if (best == DISTANCE_UNREACHED || std::abs(dx) + std::abs(dy) < 2.5f) aim = target;
            look_towards(std::atan2(aim.y - p.y, aim.x - p.x));
            input.key(KEY_W);
            frame();
        }
        input.unkey(KEY_W);
        return false;
    }

    const Creature* nearest_creature() {
        const Creature* best = nullptr;
        float best_d = 1e9f;
        for (const Creature& c : world().creatures) {
            if (!(c.health > 0)) continue;
            const float dx = c.pos.x - world().player.player_pos.x, dy = c.pos.y - world().player.player_pos.y;
            if (dx * dx + dy * dy < best_d) best_d = dx * dx + dy * dy, best = &c;
        }
        return best;
    }
};

struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    Color at(int x, int y) const {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return Color{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

void expect_colour(const Pixels& p, int x, int y, int r, int g, int b, const char* what) {
    const Color c = p.at(x, y);
    EXPECT_NEAR(c.r, r, 6) << what << " at " << x << "," << y;
    EXPECT_NEAR(c.g, g, 6) << what << " at " << x << "," << y;
    EXPECT_NEAR(c.b, b, 6) << what << " at " << x << "," << y;
}

TEST_F(Walk, TitleToTheFirstDepthWithTheHud) {
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(loop.screen.id, Screen::Title);
    input.key(KEY_ENTER);
    frame();
    input.unkey(KEY_ENTER);
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    ASSERT_TRUE(world().in_village);
    for (int i = 0; i < 10; ++i) frame();

    // Through the village to the portal, then Interact.
    ASSERT_TRUE(walk_to(world().map.exit, 1.0f, 600)) << "the portal was not reached";
    ASSERT_TRUE(world().prompt.has_value());
    EXPECT_EQ(*world().prompt, "[E]  Step through the portal");
    input.key(KEY_E);
    frame();
    input.unkey(KEY_E);
    for (int i = 0; i < 3 && world().in_village; ++i) frame();
    ASSERT_FALSE(world().in_village);
    ASSERT_EQ(world().depth, 1u);
    ASSERT_EQ(loop.screen.id, Screen::Playing);

    // To the nearest creature and a few blows.
    const Creature* target = nearest_creature();
    ASSERT_NE(target, nullptr);
    const uint64_t serial = target->serial;
    bool struck = false;
    for (int round = 0; round < 12 && !struck; ++round) {
        const Creature* c = nullptr;
        for (const Creature& m : world().creatures)
            if (m.serial == serial) c = &m;
        if (!c || !(c->health > 0)) {
            struck = true;  // it fell
            break;
        }
        if (!walk_to(c->pos, 1.5f, 90)) continue;
        for (int i = 0; i < 6; ++i) {
            look_towards(std::atan2(c->pos.y - world().player.player_pos.y, c->pos.x - world().player.player_pos.x));
            if (i % 3 == 0) input.click(MOUSE_LEFT);
            frame();
            input.unclick(MOUSE_LEFT);
            for (const Creature& m : world().creatures)
                if (m.serial == serial && m.health < m.max_health) struck = true;
            if (struck) break;
        }
    }
    EXPECT_TRUE(struck) << "no blow landed on the nearest creature";
    ASSERT_FALSE(world().player.dead);

    // A flask, once the last swing is over (a player waits for it too); taken when health is missing.
    for (int i = 0; i < 60 && (world().player.swing_timer > 0 || world().player.roll_timer > 0); ++i) frame();
    world().player.health = std::min(world().player.health, 0.6f * world().player.max_health);
    const uint32_t flasks = world().player.flasks;
    input.key(KEY_Q);
    frame();
    input.unkey(KEY_Q);
    for (int i = 0; i < 10 && world().player.flasks == flasks; ++i) frame();
    EXPECT_EQ(world().player.flasks, flasks - 1);
    EXPECT_GT(world().player.drink_timer, 0.0f);

    // The map: shown from the start; Tab hides it and shows it again.
    ASSERT_EQ(world().map_shown, 1);
    input.key(KEY_TAB);
    frame();
    input.unkey(KEY_TAB);
    EXPECT_EQ(world().map_shown, 0);
    frame();
    input.key(KEY_TAB);
    frame();
    input.unkey(KEY_TAB);
    EXPECT_EQ(world().map_shown, 1);
    for (int i = 0; i < 20; ++i) frame();  // the fade is gone

    // The HUD over the depth, read back.
    begin_draw_frame();
    run_frame(loop);
    end_draw_frame();
    Pixels shot;
    shot.rgba = read_screen_rgba(shot.width, shot.height);
    write_png_file("playing_walk.png", shot.width, shot.height, shot.rgba);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const PlayerState& p = world().player;
    ASSERT_GT(p.health, 0.05f * p.max_health);
    // At this size the UI scale is 1: the bars start at x 31, the rows' baselines at 603, 630, 657.
    expect_colour(shot, 34, 610, 168, 48, 59, "health bar");
    if (p.stamina > 0.05f * p.max_stamina) expect_colour(shot, 34, 637, 82, 145, 98, "stamina bar");
    if (p.focus > 5) expect_colour(shot, 34, 664, 76, 125, 194, "focus bar");
    // The vitals panel's fill between the rows; the map's backing at the top right.
    const Color panel = shot.at(24, 700);
    EXPECT_LT(panel.r, 50);
    EXPECT_LT(panel.b, 50);
    EXPECT_EQ(world().depth, 1u);
    std::printf("scripted walk: %d frames, depth %u, health %.0f/%.0f, flasks %u\n", frames, world().depth, p.health,
                p.max_health, p.flasks);
}

}  // namespace
