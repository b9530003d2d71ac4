// A loop record as start-up leaves it, driven frame by frame through the
// scripted input with no window (drawing calls draw nothing), with the save
// folder in a temporary place of its own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/save_files.h"
#include "tests/shell/save_root.h"

// The scripted window, in pixels; UI scale 1.
inline constexpr float LOOP_WINDOW_W = 1280, LOOP_WINDOW_H = 720;

struct LoopFixture : ::testing::Test {
    std::filesystem::path root;
    LoopState loop;
    ScriptedInput input;

    void SetUp() override {
        root = fresh_test_save_root();
        take_unsaved_notices();  // an earlier test's failed writes are not this one's
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        loop.menu_motes = make_menu_motes();
        input.resize(static_cast<int>(LOOP_WINDOW_W), static_cast<int>(LOOP_WINDOW_H));
        show(Screen::Title);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void show(Screen id) {
        loop.screen = ScreenState{id, 0, {}};
        loop.next_screen = loop.screen;
    }
    void frame(float dt = 1.0f / 60) {
        input.next_frame(dt);
        run_frame(loop);
    }
    // One frame with a key pressed in it; the key is up again before the next.
    void press(uint16_t key) {
        input.next_frame(1.0f / 60);
        input.key(key);
        run_frame(loop);
        input.unkey(key);
    }
    // A left click at (x, y): the press frame, then the release frame.
    void click(float x, float y) {
        input.move_mouse(x, y);
        input.next_frame(1.0f / 60);
        input.click(MOUSE_LEFT);
        run_frame(loop);
        input.next_frame(1.0f / 60);
        input.unclick(MOUSE_LEFT);
        run_frame(loop);
    }
    // A left-button drag along the row y from from_x to to_x: the press
    // frame, ten moves a frame each, then the release frame.
    void drag(float from_x, float to_x, float y) {
        input.move_mouse(from_x, y);
        input.next_frame(1.0f / 60);
        input.click(MOUSE_LEFT);
        run_frame(loop);
        for (int i = 1; i <= 10; ++i) {
            input.move_mouse(from_x + (to_x - from_x) * float(i) / 10, y);
            frame();
        }
        input.next_frame(1.0f / 60);
        input.unclick(MOUSE_LEFT);
        run_frame(loop);
    }
};
