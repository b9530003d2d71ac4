// Frames that change nothing allocate nothing: the loop's steady frames of
// each screen, counted by this binary's operator new.
#include <gtest/gtest.h>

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

}  // namespace
