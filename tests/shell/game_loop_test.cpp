#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include "platform/files.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/loop_state.h"
#include "shell/run_file.h"
#include "tests/shell/loop_fixture.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace fs = std::filesystem;

TEST_F(LoopFixture, FrameTimeIsClampedAndBenchStepsAreFixed) {
    frame(0.2f);
    EXPECT_FLOAT_EQ(loop.dt, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(loop.raw_dt, 0.2f);
    EXPECT_FLOAT_EQ(loop.game_clock, 1.0f / 30.0f);
    EXPECT_EQ(loop.frame_count, 1u);
    EXPECT_FLOAT_EQ(loop.fade, 1.0f - 1.5f / 30.0f);
    // A harness run with a fixed step (the benchmark's, say) takes it whatever the frame took.
    loop.fixed_step = 1.0f / 60.0f;
    frame(0.2f);
    EXPECT_FLOAT_EQ(loop.dt, 1.0f / 60.0f);
}

TEST_F(LoopFixture, QueuedSoundsAreDrainedOncePerId) {
    loop.world->sounds = {{8, 0.5f}, {2, 0.6f}, {8, 0.9f}};
    frame(0.016f);
    EXPECT_TRUE(loop.world->sounds.empty());
    ASSERT_EQ(loop.sound_scratch.size(), 2u);
    EXPECT_EQ(loop.sound_scratch[0].first, 8);
    EXPECT_FLOAT_EQ(loop.sound_scratch[0].second, 0.9f);
    EXPECT_EQ(loop.sound_scratch[1].first, 2);
}

TEST_F(LoopFixture, SixToastsInOneFrameShowFive) {
    for (int i = 0; i < 6; ++i) push_toast(loop.toasts, "toast " + std::to_string(i), 3.5f, TOAST_INFO);
    frame(0.016f);
    ASSERT_EQ(loop.toasts.size(), 5u);
    EXPECT_EQ(loop.toasts.back().text, "toast 4");
    EXPECT_FLOAT_EQ(loop.toasts[0].time_left, 3.5f);  // first on the screen this frame
    frame(0.016f);
    EXPECT_FLOAT_EQ(loop.toasts[0].time_left, 3.5f - 0.016f);  // on the screen since the last: counting down
}

// A notice stays its time on the clock, however slow the frames: frames of
// 0.1 s and 0.5 s (3 and 15 times the longest step the world takes) end a
// 3.5 s toast and a 5 s announcement as frames of 1/60 s do, within a frame
// or two of their time after they first showed (by the capped step the
// toast stayed 3.5 s x 30 = 105 frames: 10.5 s and 52.5 s).
TEST_F(LoopFixture, NoticesLeaveOnTimeWhenFramesAreSlow) {
    for (const float step : {1.0f / 60, 0.1f, 0.5f}) {
        loop.toasts.clear();
        push_toast(loop.toasts, "Friend left the party", 3.5f, TOAST_INFO, true);
        loop.announcement = ShownAnnouncement{"Tonight", "The relay restarts at midnight.", 5.0f, 5.0f};
        frame(step);  // both show from this frame on
        double shown = 0;  // clock seconds since
        std::optional<double> toast_left_at, announcement_left_at;
        while ((!toast_left_at || !announcement_left_at) && shown < 60) {
            frame(step);
            shown += step;
            if (!toast_left_at && loop.toasts.empty()) toast_left_at = shown;
            if (!announcement_left_at && !loop.announcement) announcement_left_at = shown;
        }
        ASSERT_TRUE(toast_left_at && announcement_left_at) << "frames of " << step << " s: still shown after 60 s";
        EXPECT_GE(*toast_left_at, 3.5 - 1e-3) << "frames of " << step << " s";
        EXPECT_LE(*toast_left_at, 3.5 + 2 * step + 1e-3) << "frames of " << step << " s";
        EXPECT_GE(*announcement_left_at, 5.0 - 1e-3) << "frames of " << step << " s";
        EXPECT_LE(*announcement_left_at, 5.0 + 2 * step + 1e-3) << "frames of " << step << " s";
    }
}

// The arrival banner ("DADAZIRIV", a depth's name) is for the player to
// read too: entering the village from the title, then frames of 1/60, 0.1
// and 0.3 s (the last nine times the longest step the world takes), it is
// up for its 4 s on the clock from its first frame, within two frames (by
// the capped step it stayed 4 s x 30 = 120 frames: 36 s at 0.3 s frames).
TEST_F(LoopFixture, ArrivalBannerLeavesOnTimeWhenFramesAreSlow) {
    for (const float step : {1.0f / 60, 0.1f, 0.3f}) {
        show(Screen::Title);
        press(KEY_ENTER);  // "Enter Dadaziriv": this frame shows the village and its banner
        ASSERT_EQ(loop.screen.id, Screen::Playing) << "frames of " << step << " s";
        ASSERT_TRUE(loop.world->in_village);
        ASSERT_GT(loop.world->banner, 3.9f) << "frames of " << step << " s";
        double shown = 0;  // clock seconds since
        while (loop.world->banner > 0 && shown < 60) {
            frame(step);
            shown += step;
        }
        EXPECT_LE(loop.world->banner, 0.0f) << "frames of " << step << " s: still up after 60 s";
        EXPECT_GE(shown, 4.0 - 1e-3) << "frames of " << step << " s";
        EXPECT_LE(shown, 4.0 + 2 * step + 1e-3) << "frames of " << step << " s";
        EXPECT_EQ(loop.screen.id, Screen::Playing);
    }
}

TEST_F(LoopFixture, SongSettingBeatsTheScreensMusic) {
    frame(0.016f);
    EXPECT_EQ(loop.audio.music_track, 21u);  // the title's own music
    loop.settings.song = 3;
    frame(0.016f);
    EXPECT_EQ(loop.audio.music_track, 2u);
}

TEST_F(LoopFixture, IntroWaitsThenGoesToTheTitle) {
    show(Screen::Intro);
    frame(0.3f / 10);
    for (int i = 0; i < 9; ++i) frame(0.03f);  // 0.3 s
    input.next_frame(0.0f);
    input.click(MOUSE_LEFT);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::Intro);  // too early to skip

    input.unclick(MOUSE_LEFT);
    while (loop.game_clock < 0.5f) frame(0.03f);
    input.next_frame(0.0f);
    input.key(KEY_Q);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::Title);
    EXPECT_FLOAT_EQ(loop.fade, 0.78f);

    show(Screen::Intro);
    input.unkey(KEY_Q);
    while (loop.game_clock < 4.4f) {
        EXPECT_EQ(loop.screen.id, Screen::Intro);
        frame(0.03f);
    }
    frame(0.03f);
    EXPECT_EQ(loop.screen.id, Screen::Title);
}

TEST_F(LoopFixture, EnterOnTheTitleMakesAFirstProfileInTheVillage) {
    input.next_frame(0.016f);
    input.key(KEY_ENTER);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(loop.world->depth, 0u);
    EXPECT_EQ(loop.world->in_village, 1);
    EXPECT_EQ(loop.world->player.owned[1], 1);
    EXPECT_EQ(loop.world->village.inv[ITEM_BREAD], 2u);

    auto text = read_file(build_profile_path());
    ASSERT_TRUE(text.has_value());
    WorldState reread = new_game_state(9);
    load_village(reread, *text, true);
    EXPECT_EQ(reread.village.inv[ITEM_BREAD], 2u);
    EXPECT_EQ(reread.player.owned[1], 1);
}

TEST_F(LoopFixture, AnUnreadableProfileIsKeptAsideNeverOverwritten) {
    create_folders(parent_folder(build_profile_path()));
    const char raw[] = "inv=\xFF\xFE\x00\x01 not text";
    const std::string junk(raw, sizeof raw - 1);
    ASSERT_TRUE(write_file_replacing(build_profile_path(), junk));
    replace_world(loop, load_profile(loop, 77));
    write_entry_saves(loop);  // as the frame that enters the village does
    EXPECT_EQ(loop.world->village.inv[ITEM_BREAD], 2u);  // started fresh
    auto kept = read_file(build_profile_path() + ".unreadable");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, junk);
    ASSERT_EQ(loop.toasts.size(), 1u);
    EXPECT_EQ(loop.toasts[0].kind, TOAST_WARNING);
    EXPECT_TRUE(file_exists(build_profile_path()));  // the fresh profile
}

TEST_F(LoopFixture, AnUnwritableSaveFolderStillPlays) {
    // A file where the save folder should be: nothing can be written.
    fs::create_directories(root);
    ASSERT_TRUE(write_file_replacing((root / "OrvekVorne").string(), "in the way"));
    input.next_frame(0.016f);
    input.key(KEY_ENTER);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(loop.world->in_village, 1);
}

// The speech recogniser (and with it the microphone) starts only for a
// settings.txt that turns voice casting on with a plain "1": a garbled
// value read at start-up keeps it off while the player plays with the
// voice-cast key held and the spell book open, frame after frame.
TEST_F(LoopFixture, AGarbledVoiceCastingSettingNeverStartsTheRecogniser) {
    create_folders(parent_folder(build_settings_path()));
    input.next_frame(0.016f);
    input.key(KEY_ENTER);  // into the village: the playing screen
    run_frame(loop);
    input.unkey(KEY_ENTER);
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    auto play_asking_to_cast = [&] {
        for (int i = 0; i < 10; ++i) {
            loop.world->player.book_open = true;
            if (i % 2 == 0) input.key(KEY_Y);  // the voice-cast binding, pressed and held
            frame();
            input.unkey(KEY_Y);
        }
    };
    for (const char* value : {"yes", "true", "", "2", "on"}) {
        ASSERT_TRUE(write_file_replacing(build_settings_path(), std::string("voice_cast=") + value + "\n"));
        loop.settings = load_settings();
        play_asking_to_cast();
        EXPECT_FALSE(loop.voice_casting.has_value()) << "voice_cast=" << value << " started the recogniser";
    }
    // The same frames with voice casting on do start it (no orvek-speech lies
    // beside a test binary: the driver thread finds no child and ends).
    ASSERT_TRUE(write_file_replacing(build_settings_path(), "voice_cast=1\n"));
    loop.settings = load_settings();
    play_asking_to_cast();
    EXPECT_TRUE(loop.voice_casting.has_value());
    loop.voice_casting.reset();  // stops its driver thread
}

TEST_F(LoopFixture, EscapeFromAnUnbuiltScreenGoesBack) {
    loop.credits_return = ScreenState{Screen::Title, 0, {}};
    show(Screen::Credits);
    input.next_frame(0.016f);
    input.key(KEY_ESCAPE);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::Title);
}

// An entry's saves are written once, in the frame of the entry (no window,
// so no loading picture to wait for), and not again by any frame after it:
// each file is removed once written and must stay away for two seconds of
// play, in the village entered from the title and in the first depth
// entered through the portal.
TEST_F(LoopFixture, AnEntrysSavesAreWrittenOnceNotOnEveryLaterFrame) {
    constexpr int LATER_FRAMES = 120;
    auto expect_not_written_again = [&](const char* place) {
        for (int i = 1; i <= LATER_FRAMES; ++i) {
            frame();
            ASSERT_FALSE(file_exists(build_profile_path())) << place << ": profile.txt written again at frame " << i;
            ASSERT_FALSE(file_exists(build_run_path())) << place << ": run.txt written again at frame " << i;
        }
    };

    press(KEY_ENTER);
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    ASSERT_EQ(loop.world->in_village, 1);
    ASSERT_TRUE(remove_file(build_profile_path())) << "entering the village wrote no profile";
    EXPECT_FALSE(file_exists(build_run_path()));
    expect_not_written_again("village");

    WorldState& village = *loop.world;
    village.player.player_pos = Vec2{village.map.exit.x + 0.5f, village.map.exit.y};
    frame();
    ASSERT_TRUE(loop.world->prompt.has_value());
    ASSERT_EQ(*loop.world->prompt, "[E]  Step through the portal");
    press(KEY_E);
    ASSERT_EQ(loop.world->depth, 1u);
    ASSERT_EQ(loop.world->in_village, 0);
    ASSERT_TRUE(remove_file(build_profile_path())) << "stepping through the portal wrote no profile";
    ASSERT_TRUE(remove_file(build_run_path())) << "stepping through the portal wrote no run";
    expect_not_written_again("depth 1");
    EXPECT_EQ(loop.screen.id, Screen::Playing);
}
