// Frames that change nothing allocate nothing: the loop's steady frames of
// each screen, counted by this binary's operator new.
#include <gtest/gtest.h>

#include <string>

#include "shell/frame_rules.h"
#include "tests/shell/loop_fixture.h"
#include "tests/support/allocation_counter.h"

namespace {

struct IdleFrames : LoopFixture {};

TEST_F(IdleFrames, SteadyFramesOfTheBuiltScreensAllocateNothing) {
    struct Case {
        Screen screen;
        const char* name;
    };
    const Case cases[] = {
        {Screen::Title, "title"},     {Screen::SettingsMenu, "settings"}, {Screen::Credits, "credits"},
        {Screen::Pause, "pause"},     {Screen::Playing, "playing"},
        {Screen::Bonfire, "bonfire"}, {Screen::Dead, "dead"},           {Screen::Victory, "victory"},
        {Screen::RelicChoice, "relic choice"},
        {Screen::GnomeShop, "gnome shop"},    {Screen::Bestiary, "bestiary"},
    };
    // A run part-way: seven boons held, so the pause menu shows its scroll hint.
    for (size_t b : {0, 2, 5, 7, 9, 12, 15}) loop.world->player.boons[b] = 2;
    loop.world->player.souls = 123456;
    loop.world->player.bulbs = 4000000000u;            // the purse's line is longer than a short string
    loop.world->player.owned = {1, 1, 1, 1, 1};        // so is the arms line
    loop.world->run_time = 4000.0f;
    loop.new_best = true;
    input.move_mouse(5.0f, 5.0f);  // away from every button
    for (const Case& c : cases) {
        show(c.screen);
        if (c.screen == Screen::RelicChoice) {
            loop.screen.offers = {1, 3, 4};
            loop.next_screen = loop.screen;
        }
        for (int i = 0; i < 30; ++i) frame();  // settle: caches, text and lists grow once
        ASSERT_EQ(loop.screen.id, c.screen) << c.name;
        const size_t before = heap_allocations();
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_EQ(heap_allocations() - before, 0u) << c.name << ": 60 steady frames";
        EXPECT_EQ(loop.screen.id, c.screen) << c.name;
    }
}

// Two save notices up, of a folder as long as a player's: where a screen
// leaves no room for a toast as wide as its text, it stands narrower, its
// text laid out again for there; the steady frames after lay out nothing and
// allocate nothing. On the settings screen the toasts must be narrowed, or
// this would not test that.
TEST_F(IdleFrames, SteadyFramesWithToastsUpAllocateNothing) {
    const Screen screens[] = {Screen::SettingsMenu, Screen::Pause, Screen::Title, Screen::Playing};
    const std::string in = " in ", folder = "/home/a-player-with-a-long-name/.config/OrvekVorne";
    input.move_mouse(float(LOOP_WINDOW_W) / 2, float(LOOP_WINDOW_H) - 2);  // over no button
    for (const Screen screen : screens) {
        SCOPED_TRACE(screen_row(screen).scenes.empty() ? "" : screen_row(screen).scenes[0].name);
        show(screen);
        loop.toasts.clear();
        for (const char* file : {"profile.txt", "run.txt"}) {
            const std::string before = "Could not save " + std::string(file) + in;
            push_toast(loop.toasts, before + folder + ": it is read-only", 5.0f, TOAST_WARNING);
            loop.toasts.back().folder_at = before.size();
            loop.toasts.back().folder_size = folder.size();
        }
        for (int i = 0; i < 30; ++i) frame();  // settle: both slid in, their places found
        ASSERT_EQ(loop.screen.id, screen);
        ASSERT_EQ(loop.toasts.size(), 2u);
        if (screen == Screen::SettingsMenu) {
            for (const Toast& t : loop.toasts) EXPECT_GT(t.narrowed_width, 0.0f) << t.text << ": not narrowed";
        }
        const size_t before = heap_allocations();
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_EQ(heap_allocations() - before, 0u) << "60 steady frames with two toasts up";
        ASSERT_EQ(loop.toasts.size(), 2u) << "a toast went before the frames were counted";
    }
}

}  // namespace
