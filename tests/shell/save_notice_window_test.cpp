// The notices of saves that failed, through the game's own frames on a real
// window (a display of its own, 1920x1080, tests/shell/CMakeLists.txt), the
// save folder 60 characters long or more, as a usual one is
// (/home/<name>/.config/OrvekVorne):
// - the toast of a failed save shows its whole reason and the folder's last
//   part, inside its panel and the window, whatever the reason, over the
//   village and over the settings screen, at 1280x720 and 1920x1080; the
//   lines are read from the frame's draw trace;
// - a notice raised while a place loads (the entry's save failing on the
//   first loading frame) is on the screen for its whole time once the place
//   shows, and drawn over the place's fade-in at full strength;
// - over every screen but the playing one, and over a place's loading
//   picture, the toasts cover no text, row, button or panel it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/bestiary_screen.h"
#include "shell/frame.h"
#include "shell/game_loop.h"
#include "shell/loop_state.h"
#include "shell/place_loading.h"
#include "shell/run_file.h"
#include "shell/save_files.h"
#include "shell/ui.h"
#include "tests/shell/window_game.h"

namespace fs = std::filesystem;

namespace {

// This process's save folder, as deep as a player's: APPDATA is set once,
// before any frame runs (see tests/shell/save_root.h for why), and the
// folder emptied between tests.
const fs::path& long_save_root() {
    static const fs::path root = [] {
        const fs::path p = fs::temp_directory_path() / ("orvek_test_saves_" + std::to_string(::getpid()));
        setenv("APPDATA", (p / "home" / "a-player-with-a-long-name" / ".config").c_str(), 1);
        return p;
    }();
    return root;
}

constexpr float DT = 1.0f / 30;
constexpr float NOTICE_SECONDS = 5.0f;    // a save notice's time

// The toast's panel colour and its text's.
bool is_toast_panel(const DrawTraceEntry& e) {
    return e.kind == TRACE_RECTANGLE && e.color.r == 16 && e.color.g == 12 && e.color.b == 20;
}
bool is_toast_text(const DrawTraceEntry& e) {
    return e.kind == TRACE_TEXT && e.color.r == 234 && e.color.g == 224 && e.color.b == 206;
}

class SaveNoticeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(long_save_root());
        take_unsaved_notices();
    }
    void TearDown() override {
        set_draw_trace(nullptr);
        fs::remove_all(long_save_root());
    }

    bool open(int w, int h) {
        WindowConfig config;
        config.hidden = true;
        config.width = w;
        config.height = h;
        if (!open_window(config)) return false;
        input_.resize(w, h);
        return true;
    }

    // One poll of the loop between the window's frame edges, its frame
    // taking `dt` seconds; traced into `trace` when given. A key given is
    // down for this poll only.
    bool poll(GameLoop& game, float dt = DT, uint16_t key = KEY_NONE, std::vector<DrawTraceEntry>* trace = nullptr) {
        input_.next_frame(dt);
        if (key != KEY_NONE) input_.key(key);
        if (trace) set_draw_trace(trace);
        begin_draw_frame();
        const bool running = run_game_loop(game);
        end_draw_frame();
        set_draw_trace(nullptr);
        if (key != KEY_NONE) input_.unkey(key);
        return running;
    }

    bool poll_until_ready(GameLoop& game) {
        return ::poll_until_ready(game, [this](GameLoop& g) { return poll(g); });
    }

    // Ends a game that is still running with one more poll.
    void end_game(GameLoop& game) {
        game.state->quit = true;
        EXPECT_FALSE(poll(game));
    }

    ScriptedInput input_;
};

// One way a save fails: set up before the portal's two writes (profile.txt
// and run.txt), undone after them.
struct Cause {
    const char* reason;  // as the notice says it
    int error;           // an injected failure of each write; 0: `block` makes a real one
    std::function<void()> block, unblock;
};

std::vector<Cause> causes() {
    const std::string folder = save_folder(), away = save_folder() + ".away";
    const auto injected = [](const char* reason, int error) { return Cause{reason, error, {}, {}}; };
    return {
        injected("it is read-only", EROFS),
        injected("the disc is full", ENOSPC),
        injected("permission denied", EACCES),
        injected("input/output error", EIO),
        {"not a directory", 0,
         [=] {  // a file where the folder should be
             fs::rename(folder, away);
             ASSERT_TRUE(write_file_replacing(folder, "in the way"));
         },
         [=] {
             fs::remove(folder);
             fs::rename(away, folder);
         }},
        {"not a regular file, nor a link straight to one", 0,
         [] {  // folders where the two files should be
             fs::remove(build_profile_path());
             fs::create_directories(build_profile_path());
             fs::create_directories(build_run_path());
         },
         [] {
             fs::remove(build_profile_path());
             fs::remove(build_run_path());
         }},
    };
}

}  // namespace

// Over the village (where the portal's saves fail) and over the settings
// screen, at both window sizes, for every reason: the one toast up, slid in,
// has lines that together read "Could not save profile.txt and run.txt in
// <folder>: <reason>" with the reason whole and the folder's last part
// before it, each line inside the panel and the panel inside the window.
// Before, the toast was one line cut with "…", over the village "Could not
// save profile.txt and run.txt in /tmp/orvek_te…" at 1280x720 and ".../tmp/
// orvek_t…" at 1920x1080, over the settings ".../tmp/orvek_test_saves…",
// whatever the reason: neither the folder's last part nor the reason.
TEST_F(SaveNoticeWindow, AFailedSaveShowsItsWholeReasonAndTheFoldersLastPart) {
    const std::string root = long_save_root().string();  // APPDATA set
    ASSERT_GE(save_folder().size(), 60u) << save_folder();
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}};
    const Screen screens[] = {Screen::Playing, Screen::SettingsMenu};
    const std::string opening = "Could not save profile.txt and run.txt in ";
    for (const auto& [w, h] : sizes) {
        ASSERT_TRUE(open(w, h));
        auto game = new_game_on_the_title();
        LoopState& loop = *game->state;
        ASSERT_TRUE(poll(*game));
        ASSERT_TRUE(poll(*game, DT, KEY_ENTER));
        ASSERT_TRUE(poll_until_ready(*game)) << "the village never got ready";
        ASSERT_EQ(loop.world->in_village, 1);
        for (const Screen screen : screens) {
            loop.settings_return = ScreenState{Screen::Playing, 0, {}};
            loop.screen = loop.next_screen = ScreenState{screen, 0, {}};
            for (const Cause& cause : causes()) {
                const std::string where = std::string(screen == Screen::Playing ? "village" : "settings") + " at " +
                                          std::to_string(w) + "x" + std::to_string(h) + ", " + cause.reason;
                SCOPED_TRACE(where);
                loop.toasts.clear();
                if (cause.block) cause.block();
                if (cause.error) fail_next_write_for_test(cause.error);
                EXPECT_FALSE(save_profile(*loop.world));
                if (cause.error) fail_next_write_for_test(cause.error);
                EXPECT_FALSE(save_run(*loop.world));
                if (cause.unblock) cause.unblock();

                ASSERT_TRUE(poll(*game));  // takes the notice and first draws its toast
                std::vector<DrawTraceEntry> trace;
                ASSERT_TRUE(poll(*game, 0.5f, KEY_NONE, &trace));  // slid in (0.3 s), 4.5 s left
                ASSERT_EQ(loop.screen.id, screen);

                std::vector<const DrawTraceEntry*> panels, lines;
                for (const DrawTraceEntry& e : trace) {
                    if (is_toast_panel(e)) panels.push_back(&e);
                    if (is_toast_text(e)) lines.push_back(&e);
                }
                ASSERT_EQ(panels.size(), 1u) << "one toast up";
                const DrawTraceEntry& panel = *panels[0];
                std::string shown;
                for (const DrawTraceEntry* line : lines) {
                    const TextDimensions d = measure_text(line->text, Font{line->font}, line->size);
                    EXPECT_GE(line->x, panel.x);
                    EXPECT_LE(line->x + d.width, panel.x + panel.w) << "\"" << line->text << "\" leaves its panel";
                    EXPECT_GT(line->y, panel.y);
                    EXPECT_LT(line->y, panel.y + panel.h) << "\"" << line->text << "\" under its panel";
                    shown += (shown.empty() ? "" : " ") + line->text;
                }
                EXPECT_GE(panel.x, 0.0f);
                EXPECT_LE(panel.x + panel.w, float(w));
                EXPECT_LE(panel.y + panel.h, float(h));
                std::printf("%s: %zu lines: %s\n", where.c_str(), lines.size(), shown.c_str());
                const std::string ending = "OrvekVorne: " + std::string(cause.reason);
                EXPECT_EQ(shown.rfind(opening, 0), 0u) << shown;
                const bool whole = shown.size() >= ending.size() &&
                                   shown.compare(shown.size() - ending.size(), ending.size(), ending) == 0;
                EXPECT_TRUE(whole) << "not ending in the folder's last part and the whole reason: " << shown;
            }
        }
        end_game(*game);
        close_window();
        fs::remove_all(long_save_root());
    }
}

// The frames a place loads in are slow here by construction (a second each,
// as a cold place's can be on a busy machine). Enter on the title with the
// folder read-only: the frame after the key, the first of the village's
// loading frames, writes the profile, which fails, and pushes its toast;
// an announcement comes in the same frame. Both are up for their whole time
// (5 s) once the village shows, counted in frames of 1/30 s from its first
// frame. Counted on the loading frames too (4 and 5 of them seen here from
// the toast on, warm, a second each; the test needs two), the toast would be
// up 1.0 s once the village showed and the announcement 0.97 s.
TEST_F(SaveNoticeWindow, ANoticeRaisedWhileAPlaceLoadsShowsItsWholeTimeOnceThePlaceShows) {
    long_save_root();
    constexpr float LOADING_FRAME_TIME = 1.0f;  // seconds
    ASSERT_TRUE(open(1280, 720));
    auto game = new_game_on_the_title();
    LoopState& loop = *game->state;
    ASSERT_TRUE(poll(*game));
    fail_next_write_for_test(EROFS);  // the next write: the village's profile
    ASSERT_TRUE(poll(*game, DT, KEY_ENTER));
    ASSERT_TRUE(loop.place_loading_shown) << "Enter showed no loading picture";
    ASSERT_TRUE(loop.toasts.empty());
    loop.announcement = ShownAnnouncement{"Night falls", "The relay restarts in an hour.", NOTICE_SECONDS,
                                          NOTICE_SECONDS};

    ASSERT_TRUE(poll(*game, LOADING_FRAME_TIME));  // its start writes the profile
    ASSERT_TRUE(loop.place_loading_shown) << "the village was ready in its first loading frame";
    ASSERT_EQ(loop.toasts.size(), 1u);
    const std::string notice = "Could not save profile.txt in " + save_folder() + ": it is read-only";
    ASSERT_EQ(loop.toasts[0].text, notice);
    int loading_frames = 1;
    for (; loading_frames < MAX_LOADING_FRAMES && place_is_loading(loop); ++loading_frames)
        ASSERT_TRUE(poll(*game, LOADING_FRAME_TIME));
    ASSERT_FALSE(place_is_loading(loop)) << "the village never got ready";
    std::printf("%d loading frames from the toast on\n", loading_frames);
    ASSERT_GE(loading_frames, 2) << "a loading frame after the toast's first is what this test needs";

    int frames = 0;
    std::optional<int> toast_gone, announcement_gone;
    bool toast_seen_slid_in = false;
    while ((!toast_gone || !announcement_gone) && frames < 300) {
        std::vector<DrawTraceEntry> trace;
        ASSERT_TRUE(poll(*game, DT, KEY_NONE, &trace));
        ++frames;
        ASSERT_FALSE(loop.place_loading_shown);
        for (const DrawTraceEntry& e : trace)
            toast_seen_slid_in = toast_seen_slid_in || (is_toast_panel(e) && e.x >= 0 && e.y > 0);
        if (!toast_gone && loop.toasts.empty()) toast_gone = frames;
        if (!announcement_gone && !loop.announcement) announcement_gone = frames;
    }
    ASSERT_TRUE(toast_gone && announcement_gone) << "still up after 10 s";
    // The frame that first draws a notice does not count; the ones after
    // it count DT each: gone in the frame whose count passes 5 s.
    const float toast_shown = float(*toast_gone - 1) * DT, announcement_shown = float(*announcement_gone - 1) * DT;
    std::printf("after the village showed: the toast up %.2f s, the announcement %.2f s\n", toast_shown,
                announcement_shown);
    EXPECT_GE(toast_shown, NOTICE_SECONDS - 1e-3f);
    EXPECT_LE(toast_shown, NOTICE_SECONDS + 2 * DT + 1e-3f);
    EXPECT_GE(announcement_shown, NOTICE_SECONDS - 1e-3f);
    EXPECT_LE(announcement_shown, NOTICE_SECONDS + 2 * DT + 1e-3f);
    EXPECT_TRUE(toast_seen_slid_in) << "the toast was never drawn inside the window over the village";
    end_game(*game);
    close_window();
}

namespace {

// A box on the screen, its sides: x0, y0 its top left, x1, y1 its bottom right.
struct Box {
    float x0, y0, x1, y1;
    // How far apart two boxes are (the larger of the two gaps); 0 or less where they meet.
    float gap_to(const Box& o) const {
        return std::max(std::max(o.x0 - x1, x0 - o.x1), std::max(o.y0 - y1, y0 - o.y1));
    }
};

// The ink of a traced text: from its baseline's left end, as its font measures it.
Box ink_of(const DrawTraceEntry& e) {
    const TextDimensions d = measure_text(e.text, Font{e.font}, e.size);
    return {e.x, e.y - d.offset_y, e.x + d.width, e.y - d.offset_y + d.height};
}

// What a traced frame showed: the toasts' panels, each with its shadow
// (3 and 4 UI units right and down), and what the screen drew under them
// that a toast must not cover: every text (titles, headings, labels) and
// every outlined box (rows, buttons, panels, fields, sliders). The toasts
// are drawn last: the screen's part of the trace ends at the first toast's
// shadow, the entry before its panel.
struct ShownFrame {
    std::vector<Box> toasts;
    std::vector<std::pair<Box, std::string>> kept_clear;  // with the text, or what it is
};

ShownFrame read_frame(const std::vector<DrawTraceEntry>& trace, float s) {
    ShownFrame shown;
    size_t screen_end = trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
        if (!is_toast_panel(trace[i])) continue;
        if (screen_end == trace.size()) screen_end = i > 0 ? i - 1 : 0;
        const DrawTraceEntry& e = trace[i];
        shown.toasts.push_back({e.x, e.y, e.x + e.w + 3 * s, e.y + e.h + 4 * s});
    }
    for (size_t i = 0; i < screen_end; ++i) {
        const DrawTraceEntry& e = trace[i];
        if (e.kind == TRACE_TEXT && !e.text.empty()) shown.kept_clear.emplace_back(ink_of(e), "\"" + e.text + "\"");
        if (e.kind == TRACE_RECTANGLE_LINES)
            shown.kept_clear.emplace_back(Box{e.x, e.y, e.x + e.w, e.y + e.h}, "an outlined box");
    }
    return shown;
}

std::string describe(const Box& b) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)-(%.0f, %.0f)", b.x0, b.y0, b.x1, b.y1);
    return text;
}

// The smallest gap between a toast and what it must keep clear of (1e9
// with nothing to keep clear of); each toast that meets something fails.
float check_clear(const ShownFrame& shown, const std::string& where) {
    float least = 1e9f;
    for (const Box& toast : shown.toasts)
        for (const auto& [box, what] : shown.kept_clear) {
            least = std::min(least, toast.gap_to(box));
            EXPECT_GT(toast.gap_to(box), 0.0f)
                << where << ": the toast at " << describe(toast) << " covers " << what << " at " << describe(box);
        }
    return least;
}

// A screen a toast may come up over, opened over the village.
struct MenuCase {
    const char* name;
    Screen screen;
    uint8_t sub;
    bool both_shown;                  // where both toasts must be up
    void (*prepare)(LoopState& loop);  // null: none
};

const MenuCase MENU_CASES[] = {
    {"intro", Screen::Intro, 0, false, [](LoopState& loop) { loop.game_clock = 2.6f; }},  // its title up
    {"title", Screen::Title, 0, false, nullptr},
    {"help", Screen::TitleHelp, 0, false, nullptr},
    {"credits", Screen::Credits, 0, false, [](LoopState& loop) { loop.credits_return = {Screen::Title, 0, {}}; }},
    {"settings from the title", Screen::SettingsMenu, 0, true,
     [](LoopState& loop) { loop.settings_return = {Screen::Title, 0, {}}; }},
    {"settings from the pause menu", Screen::SettingsMenu, 0, true,
     [](LoopState& loop) { loop.settings_return = {Screen::Pause, 0, {}}; }},
    {"pause menu", Screen::Pause, 0, true, nullptr},
    {"relic choice", Screen::RelicChoice, 0, false, nullptr},
    {"bonfire", Screen::Bonfire, 0, false, nullptr},
    {"death", Screen::Dead, 0, false, nullptr},
    {"victory", Screen::Victory, 0, false, nullptr},
    {"elder", Screen::VillageMenu, 0, false, nullptr},
    {"forge", Screen::VillageMenu, 1, false, nullptr},
    {"oven", Screen::VillageMenu, 2, false, nullptr},
    {"post", Screen::VillageMenu, 3, false, nullptr},
    {"tinkerer", Screen::VillageMenu, 7, false, nullptr},
    {"brews", Screen::VillageMenu, 11, false, nullptr},
    {"pack", Screen::Stash, 0, false, nullptr},
    {"storage chest", Screen::Stash, 1, false, nullptr},
    {"multiplayer", Screen::MultiplayerMenu, 0, false, nullptr},
    {"host online", Screen::MultiplayerMenu, 1, false, nullptr},
    {"join", Screen::MultiplayerMenu, 2, false, nullptr},
    {"host on this PC", Screen::MultiplayerMenu, 3, false, nullptr},
    {"gnome shop", Screen::GnomeShop, 0, false, nullptr},
    {"bestiary", Screen::Bestiary, 0, false, open_combat_preview},  // last: it puts its own world in place
};

}  // namespace

// Two save notices up (a folder as long as a player's makes them wrap onto
// two or three lines), over every screen but the playing one, at 1280x720,
// 1920x1080 and 1050x600: no toast's panel or shadow meets a text or an
// outlined box (row, button, panel, field, slider) the screen drew, read
// from the frame's draw trace; both toasts are up over the settings screen
// (from the title and from the pause menu) and the pause menu, and at least
// one over every screen. Over a place's loading picture, two toasts already
// up keep clear of its name, its line and its bar. The settings, pause and
// loading frames are saved as menu_toasts_<screen>_<size>.png in the working
// folder for a look. Measured: every toast 7 pixels or more from what it
// keeps clear of (8 UI units are kept); stacked from the top left as the
// playing screen's are (52 units down, 0.45 of the width), they lay over
// the titles, headings, rows and buttons of 22 of the 25 screens and of the
// loading picture, up to 82 pixels into them.
TEST_F(SaveNoticeWindow, ToastsOnEveryScreenCoverNothingItShows) {
    long_save_root();
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {1050, 600}};
    for (const auto& [w, h] : sizes) {
        ASSERT_TRUE(open(w, h));
        const float s = ui_scale_for(float(w), float(h));
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        input_.move_mouse(float(w) / 2, float(h) - 2);  // over no button
        auto game = new_game_on_the_title();
        LoopState& loop = *game->state;
        ASSERT_TRUE(poll(*game));
        ASSERT_TRUE(poll(*game, DT, KEY_ENTER));
        ASSERT_TRUE(poll_until_ready(*game)) << "the village never got ready";

        // Two toasts come up, each from a save that failed, over `screen`
        // (set again before each frame: the intro moves on by itself); then
        // a frame half a second later, when both have slid in, traced.
        const auto show_two_toasts = [&](Screen screen, uint8_t sub, std::vector<DrawTraceEntry>& trace) {
            loop.toasts.clear();
            const auto frame = [&](float dt, std::vector<DrawTraceEntry>* traced) {
                loop.screen = loop.next_screen = ScreenState{screen, sub, {0, 1, 2}};
                return poll(*game, dt, KEY_NONE, traced);
            };
            fail_next_write_for_test(EROFS);
            EXPECT_FALSE(save_profile(*loop.world));
            if (!frame(DT, nullptr)) return false;
            fail_next_write_for_test(ENOSPC);
            EXPECT_FALSE(save_run(*loop.world));
            return frame(DT, nullptr) && frame(0.5f, &trace);
        };

        for (const MenuCase& c : MENU_CASES) {
            const std::string where = std::string(c.name) + " at " + size;
            SCOPED_TRACE(where);
            if (c.prepare) c.prepare(loop);
            std::vector<DrawTraceEntry> trace;
            ASSERT_TRUE(show_two_toasts(c.screen, c.sub, trace));
            ASSERT_EQ(loop.toasts.size(), 2u);
            const ShownFrame shown = read_frame(trace, s);
            EXPECT_GE(shown.kept_clear.size(), 3u) << where << ": too little drawn to check against";
            EXPECT_GE(shown.toasts.size(), c.both_shown ? 2u : 1u) << where << ": a toast is not up";
            const float least = check_clear(shown, where);
            std::printf("%s: %zu toasts up, %zu boxes kept clear of, the nearest %.0f pixels away\n", where.c_str(),
                        shown.toasts.size(), shown.kept_clear.size(), least);
            if (c.both_shown) {
                int rw = 0, rh = 0;
                const std::vector<uint8_t> rgba = read_screen_rgba(rw, rh);
                std::string file = std::string("menu_toasts_") + c.name + "_" + size + ".png";
                std::replace(file.begin(), file.end(), ' ', '_');
                write_png_file(file, rw, rh, rgba);
            }
        }

        // A place's loading picture with the two toasts up since before it.
        loop.screen = loop.next_screen = ScreenState{Screen::Playing, 0, {}};
        loop.settings_return = ScreenState{Screen::Playing, 0, {}};
        replace_world(loop, std::make_unique<WorldState>(new_game_state(4107)));
        ASSERT_TRUE(poll_until_ready(*game));
        std::vector<DrawTraceEntry> trace;
        ASSERT_TRUE(show_two_toasts(Screen::Playing, 0, trace));
        forget_world_geometry(loop.render_caches);  // the place is to be made ready again
        trace.clear();
        ASSERT_TRUE(poll(*game, DT, KEY_NONE, &trace));
        ASSERT_TRUE(loop.place_loading_shown) << "no loading picture";
        {
            int rw = 0, rh = 0;
            const std::vector<uint8_t> rgba = read_screen_rgba(rw, rh);
            write_png_file("menu_toasts_loading_" + size + ".png", rw, rh, rgba);
        }
        ShownFrame shown = read_frame(trace, s);
        const LoadingBarBox bar = place_loading_bar_box(float(w), float(h));  // drawn filled, not outlined
        shown.kept_clear.emplace_back(Box{bar.x - s, bar.y - s, bar.x + bar.w + s, bar.y + bar.h + s}, "the bar");
        EXPECT_EQ(shown.toasts.size(), 2u) << "over the loading picture at " << size;
        const float least = check_clear(shown, "the loading picture at " + size);
        std::printf("loading picture at %s: %zu toasts up, the nearest %.0f pixels away\n", size.c_str(),
                    shown.toasts.size(), least);
        end_game(*game);
        close_window();
        fs::remove_all(long_save_root());
    }
}

namespace {

// A pixel of a toast's text: a channel this bright (the text is 234, 224,
// 206; the panel 16, 12, 20).
constexpr int TEXT_BRIGHT = 160;

struct PanelPixels {
    int text = 0;            // pixels of its text
    int count = 0;           // pixels in its panel
    double mean_diff = 0;    // against another frame's, the mean of each pixel's largest channel difference
};

// The pixels inside `panel` (its border's pixel left out) of a frame read back.
std::vector<uint8_t> panel_pixels(const std::vector<uint8_t>& rgba, int width, const Box& panel) {
    std::vector<uint8_t> out;
    for (int y = int(panel.y0) + 1; y < int(panel.y1) - 1; ++y)
        for (int x = std::max(int(panel.x0) + 1, 0); x < int(panel.x1) - 1; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)]);
    return out;
}

PanelPixels compare_pixels(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& plain) {
    PanelPixels p;
    double diff = 0;
    for (size_t i = 0; i + 2 < shown.size() && i + 2 < plain.size(); i += 3) {
        p.text += std::max({shown[i], shown[i + 1], shown[i + 2]}) >= TEXT_BRIGHT;
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(shown[i + c]) - int(plain[i + c])));
        diff += d;
        ++p.count;
    }
    p.mean_diff = p.count ? diff / p.count : 0;
    return p;
}

}  // namespace

// A notice raised while a place loads, on the place's first frames at a low
// frame rate (half a second a frame): the fade from black falls by 1.5 a
// second of the frame's capped step (1/30 s), 0.05 a frame, while the
// toast's time runs on the clock, so the toast has slid in with the fade
// still at 0.9. It is drawn over the fade at full strength: its panel's
// pixels read back are those of the same frame drawn with no fade (the
// fade then set to 0, no time passing), its text as bright. Measured at
// 1280x720: the text's pixels 1,564 to 1,576 in both frames (with the
// folder's name, which holds the process's number), the panel's pixels 1.2
// apart on average (its 6 % of see-through over a scene faded or not);
// with the toast under the fade, no text pixel that bright and 25 apart.
TEST_F(SaveNoticeWindow, ANoticeRaisedWhileAPlaceLoadsIsDrawnOverTheFadeAtFullStrength) {
    long_save_root();
    constexpr float SLOW_FRAME = 0.5f;  // seconds
    ASSERT_TRUE(open(1280, 720));
    auto game = new_game_on_the_title();
    LoopState& loop = *game->state;
    ASSERT_TRUE(poll(*game));
    fail_next_write_for_test(EROFS);  // the next write: the village's profile
    ASSERT_TRUE(poll(*game, DT, KEY_ENTER));
    ASSERT_TRUE(loop.place_loading_shown) << "Enter showed no loading picture";
    ASSERT_TRUE(poll_until_ready(*game)) << "the village never got ready";
    ASSERT_EQ(loop.toasts.size(), 1u) << "the profile's write did not fail";

    ASSERT_TRUE(poll(*game, SLOW_FRAME));  // the place's first frame: the toast first drawn, not slid in yet
    std::vector<DrawTraceEntry> trace;
    ASSERT_TRUE(poll(*game, SLOW_FRAME, KEY_NONE, &trace));
    const float fade = loop.fade;
    ASSERT_GE(fade, 0.85f) << "the fade is no longer up";
    std::vector<Box> panels;
    for (const DrawTraceEntry& e : trace)
        if (is_toast_panel(e)) panels.push_back({e.x, e.y, e.x + e.w, e.y + e.h});
    ASSERT_EQ(panels.size(), 1u);
    ASSERT_GE(panels[0].x0, 0.0f) << "the toast has not slid in";
    int rw = 0, rh = 0;
    const std::vector<uint8_t> faded_frame = read_screen_rgba(rw, rh);  // rw set before it is used
    const std::vector<uint8_t> faded = panel_pixels(faded_frame, rw, panels[0]);

    loop.fade = 0;
    ASSERT_TRUE(poll(*game, 0.0f));  // the same frame, no time passing, without the fade
    ASSERT_EQ(loop.toasts.size(), 1u);
    const std::vector<uint8_t> plain_frame = read_screen_rgba(rw, rh);
    const std::vector<uint8_t> plain = panel_pixels(plain_frame, rw, panels[0]);
    const PanelPixels with_fade = compare_pixels(faded, plain), without = compare_pixels(plain, plain);
    std::printf("the fade at %.2f: the toast's text %d pixels under it, %d without it; the panel's %d pixels "
                "differ by %.1f on average\n",
                fade, with_fade.text, without.text, with_fade.count, with_fade.mean_diff);
    ASSERT_GE(without.text, 300) << "too little text to judge by";
    EXPECT_GE(with_fade.text, without.text * 9 / 10) << "the toast's text is dimmed by the fade";
    EXPECT_LE(with_fade.mean_diff, 12.0) << "the toast's panel is dimmed by the fade";
    end_game(*game);
    close_window();
}
