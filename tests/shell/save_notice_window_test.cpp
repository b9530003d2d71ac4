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
//   shows.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "platform/window.h"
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
// frame. Before, they counted the loading frames too: with the 4 and 5
// loading frames seen here from the toast on (warm, a second each; the test
// needs two), the toast was up 1.0 s once the village showed and the
// announcement 0.97 s.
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
