// The saves an entry into a place leaves due (profile.txt, run.txt), through
// the game loop's own polls on a real window, where the frame of the entry
// shows the place's loading picture and the saves wait for it: written at
// the next frame's start and never again after it; and when the game ends in
// the frame of the entry itself, before any next frame (here the harness's
// timed exit, the way a scripted run ends), written by the game's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/game_loop.h"
#include "shell/loop_state.h"
#include "shell/place_loading.h"
#include "shell/run_file.h"
#include "shell/ui.h"
#include "tests/shell/save_root.h"
#include "tests/shell/window_game.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace {

constexpr int W = 1280, H = 720;
constexpr float DT = 1.0f / 30;

class PlaceEntrySaves : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.hidden = true;
        config.width = W;
        config.height = H;
        ASSERT_TRUE(open_window(config));
    }
    static void TearDownTestSuite() { close_window(); }

    void SetUp() override {
        root_ = fresh_test_save_root();
        input_.resize(W, H);
        input_.next_frame(DT);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // A game past its start-up, on the title, as the loop runs it: its own
    // fonts (the game's end releases them), under the harness when asked.
    static std::unique_ptr<GameLoop> game_on_the_title(bool harness) {
        auto game = new_game_on_the_title();
        LoopState& loop = *game->state;
        loop.harness.active = harness;
        std::filesystem::create_directories(test_save_root());  // the timed exit's screenshot goes there
        loop.shot_path = (test_save_root() / "last_frame.png").string();
        loop.wait_time = 3600.0f;
        return game;
    }

    // One poll of the loop between the window's frame edges; false once the
    // game has ended. A key given is down for this poll only.
    bool poll(GameLoop& game, uint16_t key = KEY_NONE) {
        if (key != KEY_NONE) input_.key(key);
        begin_draw_frame();
        const bool running = run_game_loop(game);
        end_draw_frame();
        if (key != KEY_NONE) input_.unkey(key);
        input_.next_frame(DT);
        return running;
    }

    // Polls through the place's loading frames; false when it never got ready.
    bool poll_until_ready(GameLoop& game) {
        return ::poll_until_ready(game, [this](GameLoop& g) { return poll(g); });
    }

    // Ends a game that is still running with one more poll.
    void end_game(GameLoop& game) {
        game.state->quit = true;
        EXPECT_FALSE(poll(game));
        EXPECT_EQ(game.phase, LoopPhase::Finished);
    }

    std::filesystem::path root_;
    ScriptedInput input_;
};

// Enter on the title: the frame of the key shows the village's loading
// picture and writes nothing; the next frame's start writes the profile;
// removed then, it is not written again by the loading frames after it, nor
// by the game's end.
TEST_F(PlaceEntrySaves, WrittenOnceTheLoadingPictureShowsAndNotAgain) {
    auto game = game_on_the_title(false);
    LoopState& loop = *game->state;
    ASSERT_TRUE(poll(*game));
    ASSERT_TRUE(poll(*game, KEY_ENTER));
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    ASSERT_EQ(loop.world->in_village, 1);
    ASSERT_TRUE(loop.place_loading_shown) << "the frame of the key should show the village's loading picture";
    EXPECT_FALSE(file_exists(build_profile_path())) << "the profile was written before the loading picture showed";

    ASSERT_TRUE(poll(*game));
    ASSERT_TRUE(remove_file(build_profile_path())) << "the frame after the entry wrote no profile";
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(poll(*game));
        ASSERT_FALSE(file_exists(build_profile_path())) << "profile.txt written again at frame " << i << " after it";
    }
    end_game(*game);
    EXPECT_FALSE(file_exists(build_profile_path())) << "the game's end wrote the profile again";
}

// The game ends in the frame of the entry (the harness's timed exit falls in
// it), so no next frame writes the saves: the game's end does. The village
// from the title writes the profile; the first depth through the portal (the
// village made ready first, its own profile removed) the profile and the run.
TEST_F(PlaceEntrySaves, AGameEndingInTheFrameOfTheEntryStillWritesItsSaves) {
    {
        auto game = game_on_the_title(true);
        LoopState& loop = *game->state;
        ASSERT_TRUE(poll(*game));
        loop.wait_time = loop.game_clock;  // the next frame of play passes it
        EXPECT_FALSE(poll(*game, KEY_ENTER)) << "the game did not end in the frame of Enter";
        EXPECT_EQ(game->phase, LoopPhase::Finished);
        const std::optional<std::string> text = read_file(build_profile_path());
        EXPECT_TRUE(text.has_value()) << "a game that ended as it entered the village wrote no profile";
        if (text) {
            WorldState reread = new_game_state(9);
            load_village(reread, *text, true);
            EXPECT_EQ(reread.village.inv[ITEM_BREAD], 2u) << "not the first profile that was entered";
        }
        EXPECT_FALSE(file_exists(build_run_path()));
    }
    std::filesystem::remove_all(root_);
    {
        auto game = game_on_the_title(true);
        LoopState& loop = *game->state;
        ASSERT_TRUE(poll(*game));
        ASSERT_TRUE(poll(*game, KEY_ENTER));
        ASSERT_TRUE(poll_until_ready(*game)) << "the village never got ready";
        ASSERT_TRUE(remove_file(build_profile_path())) << "entering the village wrote no profile";
        WorldState& village = *loop.world;
        village.player.player_pos = Vec2{village.map.exit.x + 0.5f, village.map.exit.y};
        ASSERT_TRUE(poll(*game));
        ASSERT_TRUE(loop.world->prompt.has_value());
        ASSERT_EQ(*loop.world->prompt, "[E]  Step through the portal");
        loop.wait_time = loop.game_clock;
        EXPECT_FALSE(poll(*game, KEY_E)) << "the game did not end in the frame of E";
        EXPECT_TRUE(file_exists(build_profile_path())) << "a game that ended as it took the portal wrote no profile";
        EXPECT_TRUE(file_exists(build_run_path())) << "a game that ended as it took the portal wrote no run";
    }
}

}  // namespace
