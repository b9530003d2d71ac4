// The toasts drawn over the playing screen cover nothing the HUD shows,
// read back from a real window: the HUD and the panels a party shows are
// drawn over a plain backdrop, then again with the five toasts the loop shows
// at most, and every pixel the toasts changed must be one the HUD left as
// the backdrop. In the village (the arrival banner up, a letter held, the
// build bar, a prompt, a party of three) and in a depth (the map, a party of
// four under it, the boss bar, the quest), at three window shapes. The
// village frame at 1280x720 is saved as notice_layout_village.png in the
// working folder for a look. The same with a save notice of two lines for
// the newest: the stack keeps to its room, the oldest waiting. Then the
// screens without a HUD: five toasts keep clear of every text of the title
// and of the intro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/creature.h"
#include "net/net_session.h"
#include "platform/draw.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/hud.h"
#include "shell/loop_state.h"
#include "shell/menu_motes.h"
#include "shell/panels.h"
#include "shell/ui.h"
#include "tests/shell/save_root.h"

namespace {

constexpr int WINDOW_W = 1280, WINDOW_H = 720;
constexpr Color BACKDROP{60, 90, 70, 255};

// A pixel another drawing changed: a channel off by more than this.
constexpr int CHANGED = 12;

bool differs(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) > CHANGED || std::abs(a[1] - b[1]) > CHANGED || std::abs(a[2] - b[2]) > CHANGED;
}

struct Scene {
    const char* name;
    bool village;
};

class NoticeLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.hidden = true;
        config.width = WINDOW_W;
        config.height = WINDOW_H;
        ASSERT_TRUE(open_window(config));
        loop_ = new LoopState;
        loop_->ui = build_ui_fonts();
    }
    static void TearDownTestSuite() {
        release_ui_fonts(loop_->ui);
        delete loop_;
        close_window();
    }

    static WorldState scene_world(bool village) {
        WorldState world = new_game_state(7);
        world.player.health = world.player.max_health;  // no low-health veil
        world.village.q_active = 1;
        world.village.letter_held = 1;  // the quest tracker at its tallest
        if (village) {
            world.in_village = 1;
            world.banner = 2.0f;  // the arrival banner at full strength: a join notice comes with it
            world.village.build_mode = 1;
            world.prompt = "[E]  Talk to Wart";  // a short prompt: a longer one can meet the fifth toast
        } else {
            world.in_village = 0;
            world.depth = 3;
            world.map_shown = 1;
            Creature boss;
            boss.kind = CREATURE_BELL_WARDEN;
            boss.alerted = 1;
            boss.health = 300;
            boss.max_health = 400;
            world.creatures.push_back(boss);
        }
        return world;
    }

    static NetSession party(const WorldState& world, int others) {
        NetSession session;
        session.name = "Wanderer";
        session.joined = true;
        session.own_id = 1;
        const char* names[] = {"Brannoc", "Mirela_of_Ash", "Tovi"};
        const uint8_t ids[] = {0, 2, 3};
        for (int i = 0; i < others; ++i) {
            SessionMember m;
            m.shown.name = names[i];
            m.shown.member_id = ids[i];
            m.shown.health = m.shown.max_health = 100;
            m.shown.in_village = world.in_village;
            m.shown.depth = world.depth;
            session.members.push_back(m);
        }
        return session;
    }

    // One frame: the backdrop, then the HUD and panels when asked, then the
    // toasts when asked (the newest a save notice of a long folder, when
    // asked); read back.
    static std::vector<uint8_t> draw(const WorldState* world, const NetSession* session, bool toasts, float w,
                                     float h, bool save_notice = false) {
        begin_draw_frame();
        draw_rectangle(0, 0, float(WINDOW_W), float(WINDOW_H), BACKDROP);
        if (world) {
            draw_hud(*world, loop_->ui, loop_->settings.bindings, w, h);
            draw_village_panels(*world, loop_->ui, w, h);
            draw_session_panels(*session, *world, nullptr, loop_->ui, w, h);
        }
        if (toasts) {
            loop_->screen = ScreenState{Screen::Playing, 0, {}};  // the HUD's screen
            loop_->screen_w = w;
            loop_->screen_h = h;
            loop_->toasts.clear();
            // Oldest first: the loop draws the newest at the top.
            push_toast(loop_->toasts, "Update v1.4.2 is out: install it from the title screen", 3.5f, TOAST_GOOD);
            push_toast(loop_->toasts, "Mirela_of_Ash left the party", 3.5f, TOAST_INFO, true);
            push_toast(loop_->toasts, "Connection lost. Reconnecting\u2026", 5.0f, TOAST_WARNING, true);
            push_toast(loop_->toasts, "Can't reach the multiplayer server.", 5.0f, TOAST_ERROR, true);
            if (save_notice) {
                const std::string before = "Could not save profile.txt and run.txt in ";
                const std::string folder = "/home/a-player-with-a-long-name/.config/OrvekVorne";
                push_toast(loop_->toasts, before + folder + ": the disc is full", 5.0f, TOAST_WARNING);
                loop_->toasts.back().folder_at = before.size();
                loop_->toasts.back().folder_size = folder.size();
            } else {
                push_toast(loop_->toasts, "You joined Brannoc's party", 3.5f, TOAST_GOOD, true);
            }
            for (Toast& t : loop_->toasts) t.time_left = t.duration / 2;  // fully slid in
            draw_toasts(*loop_, ui_scale_for(w, h));
        }
        end_draw_frame();
        int rw = 0, rh = 0;
        std::vector<uint8_t> rgba = read_screen_rgba(rw, rh);
        EXPECT_EQ(rw, WINDOW_W);
        EXPECT_EQ(rh, WINDOW_H);
        return rgba;
    }

    static inline LoopState* loop_ = nullptr;
};

// Measured with the toasts down the left side under the banner: 0 pixels
// over the HUD in every case. With the toasts at the top left (before):
// 4,751 to 10,403 in each, over the place's name, the resource line and the
// quest. The toasts themselves change 52,000 pixels or more, the HUD 135,000.
// With a two-line save notice for the newest, 0 over the HUD too, the oldest
// toast waiting; drawn with it (no room kept), 400 to 1,453 in the village
// (the first 484 pixels down at 720 high, 404 at 600).
constexpr int MOST_OVER_HUD = 20;
constexpr int LEAST_DRAWN = 20000;

TEST_F(NoticeLayout, ToastsCoverNothingTheHudShows) {
    const Scene scenes[] = {{"village", true}, {"depth", false}};
    const std::pair<float, float> sizes[] = {{1280, 720}, {1050, 720}, {1280, 600}};
    const std::vector<uint8_t> backdrop = draw(nullptr, nullptr, false, WINDOW_W, WINDOW_H);
    for (const Scene& scene : scenes) {
        const WorldState world = scene_world(scene.village);
        const NetSession session = party(world, scene.village ? 2 : 3);
        for (const auto& [w, h] : sizes) {
            const std::vector<uint8_t> hud = draw(&world, &session, false, w, h);
            for (const bool save_notice : {false, true}) {
                const std::vector<uint8_t> both = draw(&world, &session, true, w, h, save_notice);
                if (scene.village && w == 1280 && h == 720 && !save_notice)
                    write_png_file("notice_layout_village.png", WINDOW_W, WINDOW_H, both);
                int over_hud = 0, toast_pixels = 0, hud_pixels = 0;
                int first_x = -1, first_y = -1;
                for (int y = 0; y < int(h); ++y) {
                    for (int x = 0; x < int(w); ++x) {
                        const size_t i = (size_t(y) * WINDOW_W + size_t(x)) * 4;
                        const bool hud_drawn = differs(&hud[i], &backdrop[i]);
                        const bool toast_drawn = differs(&both[i], &hud[i]);
                        hud_pixels += hud_drawn;
                        toast_pixels += toast_drawn;
                        if (hud_drawn && toast_drawn && over_hud++ == 0) first_x = x, first_y = y;
                    }
                }
                const std::string where = std::string(scene.name) + " at " + std::to_string(int(w)) + "x" +
                                          std::to_string(int(h)) + (save_notice ? ", a save notice newest" : "");
                std::printf("%s: HUD %d pixels, toasts %d, toasts over the HUD %d\n", where.c_str(), hud_pixels,
                            toast_pixels, over_hud);
                EXPECT_GT(hud_pixels, LEAST_DRAWN) << where << ": the HUD drew too little to check against";
                EXPECT_GT(toast_pixels, LEAST_DRAWN) << where << ": the toasts drew too little";
                EXPECT_LE(over_hud, MOST_OVER_HUD) << where << ": toasts over " << over_hud
                                                   << " of the HUD's pixels, the first at (" << first_x << ", "
                                                   << first_y << ")";
            }
        }
    }
}

}  // namespace

// ---- the screens without a HUD ----
//
// There a toast stands where it covers nothing the screen drew. Each screen
// runs one real frame (fonts, window) with the draw trace on; its texts are
// measured by the font they are drawn with, and the toasts' panels (their
// one colour, 16, 12, 20) with their shadows must meet none of the texts
// named. The toasts are as wide as a toast gets (long file names, cut
// short), five, the most shown.

namespace {

struct Box {
    float x0, y0, x1, y1;
    // How far apart two boxes are (the larger of the two gaps); below 0 they meet.
    float gap_to(const Box& o) const { return std::max(std::max(o.x0 - x1, x0 - o.x1), std::max(o.y0 - y1, y0 - o.y1)); }
};

// The ink of a traced text: from its baseline's left end, as its font measures it.
Box ink_of(const DrawTraceEntry& e) {
    const TextDimensions d = measure_text(e.text, Font{e.font}, e.size);
    return {e.x, e.y - d.offset_y, e.x + d.width, e.y - d.offset_y + d.height};
}

bool is_toast_panel(const DrawTraceEntry& e) {
    return e.kind == TRACE_RECTANGLE && e.color.r == 16 && e.color.g == 12 && e.color.b == 20;
}

class FrontNotices : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::unique_ptr<LoopState> loop_box = std::make_unique<LoopState>();
    LoopState& loop = *loop_box;
    ScriptedInput input;

    void SetUp() override { root = fresh_test_save_root(); }
    void TearDown() override { std::filesystem::remove_all(root); }
    bool open(int w, int h) {
        WindowConfig config;
        config.hidden = true;
        config.width = w;
        config.height = h;
        if (!open_window(config)) return false;
        loop.ui = build_ui_fonts();
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        loop.menu_motes = make_menu_motes();
        input.resize(w, h);
        input.move_mouse(float(w) - 2, float(h) / 2);  // over no button
        input.next_frame(1.0f / 60);
        return true;
    }
    void close() {
        loop.world.reset();
        release_ui_fonts(loop.ui);
        close_window();
    }
    // One frame of `screen` at `clock` seconds, traced.
    std::vector<DrawTraceEntry> traced_frame(Screen screen, float clock) {
        loop.screen = loop.next_screen = ScreenState{screen, 0, {}};
        loop.game_clock = clock;
        std::vector<DrawTraceEntry> trace;
        set_draw_trace(&trace);
        begin_draw_frame();
        run_frame(loop);
        end_draw_frame();
        set_draw_trace(nullptr);
        input.next_frame(1.0f / 60);
        return trace;
    }
};

}  // namespace

// Measured (the smallest gap between a toast and a text it must keep clear
// of, in pixels) at 1280x720, 1050x720 and 1280x600: intro 208, 208, 174;
// title 105, 105, 87. With the toasts where the playing screen has them
// (from 0.26 of the height + 54 units down) both screens' texts are met;
// stacked down the left side from 52 units, the title's fifth meets "ORVEK".
TEST_F(FrontNotices, ToastsKeepClearOfEveryTextOfTheTitleAndTheIntro) {
    std::vector<std::string> widest;
    for (const char* file : {"profile.txt", "run.txt", "settings.txt", "lifetime.txt", "mp_name.txt"})
        widest.push_back(std::string("Unreadable file kept aside as /home/a-player-with-a-long-name/.config/OrvekVorne/") +
                         file + ".unreadable");
    const std::vector<std::string> four(widest.begin(), widest.begin() + 4);
    const struct Case {
        const char* name;
        Screen screen;
        float clock;  // the intro's title is up from 1.5 s on
        const std::vector<std::string>* toasts;
        std::vector<std::string> kept_clear;  // empty: every text of the screen
    } cases[] = {
        {"intro", Screen::Intro, 2.6f, &widest, {}},
        {"title", Screen::Title, 3.0f, &widest, {}},
    };
    const std::pair<int, int> sizes[] = {{1280, 720}, {1050, 720}, {1280, 600}};
    for (const auto& [w, h] : sizes) {
        ASSERT_TRUE(open(w, h));
        const float s = ui_scale_for(float(w), float(h));
        for (const Case& c : cases) {
            const std::string where = std::string(c.name) + " at " + std::to_string(w) + "x" + std::to_string(h);
            loop.toasts.clear();
            std::vector<DrawTraceEntry> texts;  // the screen's own, drawn with no toast up
            for (DrawTraceEntry& e : traced_frame(c.screen, c.clock)) {
                const bool named = c.kept_clear.empty() ||
                                   std::find(c.kept_clear.begin(), c.kept_clear.end(), e.text) != c.kept_clear.end();
                if (e.kind == TRACE_TEXT && named) texts.push_back(std::move(e));
            }
            ASSERT_GE(texts.size(), c.kept_clear.size()) << where << ": a text to keep clear of was not drawn";

            for (const std::string& text : *c.toasts) push_toast(loop.toasts, text, 5.0f, TOAST_WARNING);
            for (Toast& t : loop.toasts) t.time_left = t.duration / 2;  // fully slid in
            std::vector<Box> toasts;
            for (const DrawTraceEntry& e : traced_frame(c.screen, c.clock))
                if (is_toast_panel(e)) toasts.push_back({e.x, e.y, e.x + e.w + 3 * s, e.y + e.h + 4 * s});
            ASSERT_EQ(toasts.size(), c.toasts->size()) << where;

            float least = 1e9f;
            for (const Box& toast : toasts) {
                for (const DrawTraceEntry& e : texts) {
                    const Box ink = ink_of(e);
                    least = std::min(least, toast.gap_to(ink));
                    EXPECT_GT(toast.gap_to(ink), 0.0f)
                        << where << ": the toast at (" << toast.x0 << ", " << toast.y0 << ")-(" << toast.x1 << ", "
                        << toast.y1 << ") meets \"" << e.text << "\" at (" << ink.x0 << ", " << ink.y0 << ")-(" << ink.x1
                        << ", " << ink.y1 << ")";
                }
            }
            std::printf("%s: %zu toasts, %zu texts, the nearest %.0f pixels away\n", where.c_str(), toasts.size(),
                        texts.size(), least);
        }
        close();
    }
}
