// The screens of an expedition's interruptions and end, driven frame by
// frame with no window, and their rules.
#include <gtest/gtest.h>
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "game/boons.h"
#include "game/descent.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/playing_screen.h"
#include "shell/run_file.h"
#include "shell/run_screen_rules.h"
#include "shell/settings.h"
#include "village/village_home.h"
#include "tests/shell/continue_run.h"
#include "tests/shell/loop_fixture.h"
#include "village/village_save.h"
#include "village/village_tables.h"

TEST(RunScreenRules, RunClockAndLines) {
    struct Case { float seconds; const char* text; };
    const Case cases[] = {{125.7f, "2:05"}, {0.0f, "0:00"}, {59.99f, "0:59"}, {60.0f, "1:00"},
                          {3725.0f, "62:05"}, {-4.0f, "0:00"}, {1e12f, "4294967295:"}};
    for (const Case& c : cases) {
        std::string got = format_run_clock(c.seconds);
        if (c.seconds > 1e11f) EXPECT_EQ(got.rfind(c.text, 0), 0u) << got;
        else EXPECT_EQ(got, c.text) << c.seconds;
    }
    WorldState w = new_game_state(1);
    w.player.souls = 812;
    w.run_time = 125.7f;
    EXPECT_EQ(pause_run_line(w), "812 souls   \u00B7   2:05");
    w.player.souls = 1;
    EXPECT_EQ(pause_run_line(w), "1 soul   \u00B7   2:05");
    w.player.souls = 812;
    w.depth = 4;
    EXPECT_EQ(pause_place_line(w), "Depth IV \u00B7 The Weeping Marsh");
    w.depth = 3;
    EXPECT_EQ(pause_place_line(w), "Depth III \u00B7 Stormbell Keep");
    w.depth = 2;
    EXPECT_EQ(pause_place_line(w), "Depth II \u00B7 The Hollow Catacombs");
    EXPECT_EQ(death_cause_line(w), "You fell on Depth II \u2014 The Hollow Catacombs");
    w.village.in_tavern = 1;
    EXPECT_EQ(pause_place_line(w), "Goblin Tavern");
    w.village.in_tavern = 0;
    w.in_village = 1;
    EXPECT_EQ(pause_place_line(w), "Dadaziriv");
    EXPECT_EQ(death_cause_line(w), "You fell defending Dadaziriv");
    w.run_time = 3725.0f;
    w.player.boons[3] = 3;
    w.player.boons[9] = 3;
    EXPECT_EQ(run_summary_line(w), "Time 62:05    \u00B7    Souls held 812    \u00B7    Boons 6");
}

TEST(RunScreenRules, BoonListScrolls) {
    EXPECT_EQ(held_boon_title(BOON_IRON_VOW, 1), "Iron Vow");
    EXPECT_EQ(held_boon_title(BOON_IRON_VOW, 3), "Iron Vow III");
    uint64_t scroll = 0;
    EXPECT_EQ(boon_scroll_text(scroll, 7), "Scroll  \u00B7  1\u20135 / 7");
    scroll = scroll_boon_list(scroll, -1, 7);
    scroll = scroll_boon_list(scroll, -1, 7);
    EXPECT_EQ(boon_scroll_text(scroll, 7), "Scroll  \u00B7  3\u20137 / 7");
    scroll = scroll_boon_list(scroll, -1, 7);
    EXPECT_EQ(scroll, 2u);
    EXPECT_EQ(scroll_boon_list(scroll, 1, 7), 1u);
    EXPECT_EQ(scroll_boon_list(0, 1, 7), 0u);
    EXPECT_EQ(scroll_boon_list(0, -1, 3), 0u);  // five or fewer never scroll
    EXPECT_EQ(scroll_boon_list(9, 0, 6), 1u);   // a list that shrank pulls the scroll back
}

TEST(RunScreenRules, BonfireCosts) {
    const uint32_t stat_costs[12] = {45, 63, 88, 123, 173, 242, 339, 474, 664, 930, 1302, 1822};
    for (size_t row = 0; row < 4; ++row)
        for (uint32_t level = 0; level < 12; ++level)
            EXPECT_EQ(stat_upgrade_cost(row, level), stat_costs[level]) << BONFIRE_STATS[row].name << " " << level;
    EXPECT_EQ(stat_upgrade_cost(4, 0), 90u);
    EXPECT_EQ(stat_upgrade_cost(4, 1), 126u);
    EXPECT_EQ(stat_upgrade_cost(4, 2), 176u);
    EXPECT_EQ(stat_upgrade_cost(0, 255), UINT32_MAX);  // saturates, never wraps to affordable
    EXPECT_EQ(std::string(descend_label(2)), "Descend \u2014 a guardian waits");
    EXPECT_EQ(std::string(descend_label(5)), "Descend \u2014 a guardian waits");
    EXPECT_EQ(std::string(descend_label(8)), "Descend \u2014 a guardian waits");
    for (uint32_t d : {1u, 3u, 4u, 6u, 7u}) EXPECT_EQ(std::string(descend_label(d)), "Descend") << d;
}

TEST(RunScreenRules, BuyingStats) {
    WorldState w = new_game_state(1);
    PlayerState& p = w.player;
    p.souls = 45;
    ASSERT_TRUE(buy_stat(w, 0));
    EXPECT_EQ(p.souls, 0u);
    EXPECT_EQ(p.vigor, 1);
    EXPECT_EQ(p.max_health, 118.0f);
    EXPECT_EQ(p.health, 118.0f);
    EXPECT_FALSE(buy_stat(w, 0));
    EXPECT_EQ(p.vigor, 1);

    p.souls = 100000;
    p.stamina = 10;
    ASSERT_TRUE(buy_stat(w, 1));
    EXPECT_EQ(p.stamina, 10.0f);  // only Endurance fills stamina
    ASSERT_TRUE(buy_stat(w, 2));
    EXPECT_EQ(p.max_stamina, 118.0f);
    EXPECT_EQ(p.stamina, 118.0f);

    p.vessel = 3;
    const uint32_t souls = p.souls;
    EXPECT_FALSE(buy_stat(w, 4));  // at its cap
    EXPECT_EQ(p.souls, souls);
    p.vessel = 0;
    recompute_player_stats(p);
    const uint32_t flasks = p.flasks;
    ASSERT_TRUE(buy_stat(w, 4));
    EXPECT_EQ(p.max_flasks, 4u);
    EXPECT_EQ(p.flasks, flasks + 1);
    EXPECT_EQ(p.souls, souls - 90);
    EXPECT_EQ(bonfire_totals_line(p), "Health 118 / 118      Flasks 4");
}

TEST(RunScreenRules, ReplenishAndTheBonfireRest) {
    WorldState w = new_game_state(1);
    PlayerState& p = w.player;
    p.health = 90;
    p.flasks = 3;
    p.focus = 10;
    replenish(w);
    EXPECT_EQ(p.health, 100.0f);
    EXPECT_EQ(p.flasks, 3u);
    EXPECT_EQ(p.focus, 100.0f);
    EXPECT_EQ(w.toast, "Recovered health, focus and a flask");
    EXPECT_EQ(w.toast_time, 4.0f);
    p.health = 20;
    p.flasks = 1;
    replenish(w);
    EXPECT_EQ(p.health, 55.0f);
    EXPECT_EQ(p.flasks, 2u);

    p.health = 50;
    p.flasks = 0;
    p.stamina = 3;
    restore_for_bonfire(w);
    EXPECT_EQ(p.health, 90.0f);
    EXPECT_EQ(p.flasks, p.max_flasks);
    EXPECT_EQ(p.stamina, p.max_stamina);
}

TEST(RunScreenRules, RelicCards) {
    WorldState w = new_game_state(1);
    EXPECT_EQ(relic_card_title(w, BOON_IRON_VOW), "Iron Vow");
    w.player.boons[BOON_IRON_VOW] = 1;
    EXPECT_EQ(relic_card_title(w, BOON_IRON_VOW), "Iron Vow II");
    ScreenState s{Screen::RelicChoice, 0, {4, 7, 1}};
    EXPECT_EQ(offer_count(s), 3u);
    s.offers = {4, NO_OFFER, NO_OFFER};
    EXPECT_EQ(offer_count(s), 1u);
    s.offers = {NO_OFFER, NO_OFFER, NO_OFFER};
    EXPECT_EQ(offer_count(s), 0u);
}

// Kills are recorded once at the end of a run, and only the deepest depth counts.
TEST_F(LoopFixture, RunEndRecordsOnce) {
    WorldState& w = *loop.world;
    loop.lifetime = LifetimeRecord{5, 0, 100, 0.7f};
    ASSERT_TRUE(save_run(w));
    w.depth = 7;
    w.kills = 12;
    record_run_end(w, loop.lifetime, loop.new_best, false);
    EXPECT_TRUE(loop.new_best);
    EXPECT_EQ(loop.lifetime.best_depth, 7u);
    EXPECT_EQ(loop.lifetime.kills, 112u);
    EXPECT_EQ(w.kills, 0u);
    EXPECT_FALSE(file_exists(build_run_path()));
    EXPECT_EQ(load_lifetime_record(), loop.lifetime);

    w.depth = 4;
    record_run_end(w, loop.lifetime, loop.new_best, true);
    EXPECT_FALSE(loop.new_best);
    EXPECT_EQ(loop.lifetime.best_depth, 7u);
    EXPECT_EQ(loop.lifetime.kills, 112u);  // nothing banked twice
    EXPECT_EQ(loop.lifetime.victories, 1u);
}

TEST_F(LoopFixture, PauseOpensFromPlayingAndResumes) {
    show(Screen::Playing);
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Pause);
    frame();
    EXPECT_EQ(loop.screen.id, Screen::Pause);
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
}

// Left Alt over the open grimoire frees the cursor and shows it for as long as
// it is held, every frame (the book's entries are picked with it); let go, the
// cursor is grabbed and hidden again.
TEST_F(LoopFixture, LeftAltOverTheOpenGrimoireShowsTheCursorWhileHeld) {
    show(Screen::Playing);
    frame();  // looking around: the cursor is grabbed
    ASSERT_TRUE(loop.cursor_grabbed);
    ASSERT_FALSE(is_cursor_shown());
    loop.world->player.book_open = true;
    input.key(KEY_LEFT_ALT);
    for (int i = 0; i < 3; ++i) {
        frame();
        ASSERT_EQ(loop.screen.id, Screen::Playing);
        EXPECT_FALSE(loop.cursor_grabbed) << "frame " << i;
        EXPECT_TRUE(is_cursor_shown()) << "frame " << i << " while Left Alt is held";
    }
    input.unkey(KEY_LEFT_ALT);
    frame();
    EXPECT_TRUE(loop.cursor_grabbed);
    EXPECT_FALSE(is_cursor_shown());
    // With the book shut Left Alt frees nothing.
    loop.world->player.book_open = false;
    input.key(KEY_LEFT_ALT);
    frame();
    EXPECT_TRUE(loop.cursor_grabbed);
    EXPECT_FALSE(is_cursor_shown());
    input.unkey(KEY_LEFT_ALT);
}

// With the grimoire open and Left Alt held the cursor is free and shown;
// whatever screen follows must show it too.
TEST_F(LoopFixture, TheRunScreensShowTheCursorAfterTheGrimoireFreedIt) {
    struct Case { const char* name; uint8_t request; Screen screen; };
    const Case cases[] = {{"pause (Escape)", REQUEST_NONE, Screen::Pause},
                          {"relic choice", REQUEST_RELIC_CHOICE, Screen::RelicChoice},
                          {"bonfire", REQUEST_DESCEND, Screen::Bonfire},
                          {"death", REQUEST_DEATH, Screen::Dead},
                          {"victory", REQUEST_VICTORY, Screen::Victory}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        show(Screen::Playing);
        frame();  // looking around: the cursor is grabbed
        ASSERT_FALSE(is_cursor_shown());
        loop.world->player.book_open = true;
        input.key(KEY_LEFT_ALT);
        frame();  // freed for the grimoire
        ASSERT_EQ(loop.screen.id, Screen::Playing);
        ASSERT_TRUE(is_cursor_shown());
        loop.world->action = c.request;
        if (c.request == REQUEST_NONE) press(KEY_ESCAPE);
        else frame();
        ASSERT_EQ(loop.screen.id, c.screen);
        frame();
        EXPECT_EQ(loop.screen.id, c.screen);
        EXPECT_TRUE(is_cursor_shown());
        input.unkey(KEY_LEFT_ALT);
    }
}

TEST_F(LoopFixture, PauseScrollIsKeptOnlyAcrossTheSettings) {
    for (size_t b : {0, 1, 2, 3, 4, 5, 6}) loop.world->player.boons[b] = 1;
    show(Screen::Pause);
    input.move_mouse(300, 400);  // over the boon list
    for (int i = 0; i < 4; ++i) {
        input.next_frame(1.0f / 60);
        input.scroll(-1);
        run_frame(loop);
    }
    EXPECT_EQ(loop.pause_scroll, 2u);
    show(Screen::SettingsMenu);
    loop.settings_return = ScreenState{Screen::Pause, 0, {}};
    press(KEY_ESCAPE);
    ASSERT_EQ(loop.screen.id, Screen::Pause);
    EXPECT_EQ(loop.pause_scroll, 2u);
    press(KEY_ESCAPE);  // resume, then pause again
    frame();
    press(KEY_ESCAPE);
    ASSERT_EQ(loop.screen.id, Screen::Pause);
    EXPECT_EQ(loop.pause_scroll, 0u);
}

TEST_F(LoopFixture, RelicChoiceWorksWithFewerOffers) {
    const uint64_t offered[3] = {BOON_SWIFT_HANDS, BOON_LONG_REACH, BOON_STORMCALL};
    for (size_t count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        loop.world->player.boons = {};
        loop.screen = ScreenState{Screen::RelicChoice, 0, {NO_OFFER, NO_OFFER, NO_OFFER}};
        for (size_t i = 0; i < count; ++i) loop.screen.offers[i] = offered[i];
        loop.next_screen = loop.screen;
        if (count < 3) {
            press(uint16_t(KEY_1 + count));  // the key of a card that is not there picks nothing
            EXPECT_EQ(loop.screen.id, Screen::RelicChoice);
            int held = 0;
            for (uint8_t b : loop.world->player.boons) held += b;
            EXPECT_EQ(held, 0);
        }
        press(uint16_t(KEY_1 + count - 1));  // the last card
        EXPECT_EQ(loop.screen.id, Screen::Playing);
        EXPECT_EQ(loop.world->player.boons[offered[count - 1]], 1);
    }
    // Replenish with no card at all still leaves the screen.
    loop.screen = ScreenState{Screen::RelicChoice, 0, {NO_OFFER, NO_OFFER, NO_OFFER}};
    loop.next_screen = loop.screen;
    loop.world->player.focus = 0;
    press(KEY_4);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(loop.world->player.focus, 100.0f);
}

TEST_F(LoopFixture, BonfireDescentWritesTheRun) {
    show(Screen::Bonfire);
    const uint32_t depth = loop.world->depth;
    press(KEY_ENTER);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(loop.world->depth, depth + 1);
    std::unique_ptr<WorldState> saved = continue_run(3);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->depth, depth + 1);
}

TEST_F(LoopFixture, WakingInTheVillageEndsTheRun) {
    WorldState& w = *loop.world;
    w.village.souls_at_departure = 30;
    w.player.souls = 500;
    w.player.boons[BOON_GLASS_BLADE] = 1;
    w.player.vigor = 3;
    ASSERT_TRUE(save_run(w));
    show(Screen::Dead);
    loop.new_best = true;
    press(KEY_ENTER);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(w.in_village, 1);
    EXPECT_EQ(w.depth, 0u);
    EXPECT_EQ(w.player.souls, 30u);  // what was carried in the deep is lost
    EXPECT_EQ(w.player.boons[BOON_GLASS_BLADE], 0);
    EXPECT_EQ(w.player.vigor, 0);
    EXPECT_EQ(w.player.max_health, 100.0f);
    EXPECT_EQ(w.player.health, 100.0f);
    EXPECT_FALSE(loop.new_best);
    EXPECT_FALSE(file_exists(build_run_path()));
    EXPECT_TRUE(file_exists(build_profile_path()));
}

TEST_F(LoopFixture, VictoryDescendsFurtherThroughTheBonfire) {
    WorldState& w = *loop.world;
    w.player.health = 10;
    w.player.flasks = 0;
    show(Screen::Victory);
    press(KEY_ENTER);  // does nothing here
    EXPECT_EQ(loop.screen.id, Screen::Victory);
    // "Descend Further" at (W/2 − 180s, 0.76H) with s = 1 at 1280 x 720.
    input.next_frame(1.0f / 60);
    input.move_mouse(640 - 180, 0.76f * 720);
    input.click(0);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::Bonfire);
    EXPECT_EQ(w.player.health, 50.0f);
    EXPECT_EQ(w.player.flasks, w.player.max_flasks);
}

// The world's requests from play open their screens; a death records the run's end once.
TEST_F(LoopFixture, WorldRequestsOpenTheRunScreens) {
    WorldState& w = *loop.world;
    show(Screen::Playing);
    w.action = REQUEST_RELIC_CHOICE;
    frame();
    ASSERT_EQ(loop.screen.id, Screen::RelicChoice);
    EXPECT_EQ(offer_count(loop.screen), 3u);

    // With only one boon still below its cap, one card is offered.
    for (size_t b = 0; b < BOON_KINDS; ++b) w.player.boons[b] = BOON_CAPS[b];
    w.player.boons[BOON_SWIFT_HANDS] = 0;
    show(Screen::Playing);
    w.action = REQUEST_RELIC_CHOICE;
    frame();
    ASSERT_EQ(loop.screen.id, Screen::RelicChoice);
    ASSERT_EQ(offer_count(loop.screen), 1u);
    EXPECT_EQ(loop.screen.offers[0], BOON_SWIFT_HANDS);

    show(Screen::Playing);
    w.player.health = 1;
    w.action = REQUEST_DESCEND;
    frame();
    EXPECT_EQ(loop.screen.id, Screen::Bonfire);
    EXPECT_GT(w.player.health, 1.0f);

    show(Screen::Playing);
    ASSERT_TRUE(save_run(w));
    loop.lifetime = LifetimeRecord{};
    w.kills = 6;
    w.action = REQUEST_DEATH;
    frame();
    EXPECT_EQ(loop.screen.id, Screen::Dead);
    EXPECT_EQ(loop.lifetime.kills, 6u);
    EXPECT_FALSE(file_exists(build_run_path()));
    frame();  // the screen shows on: nothing is recorded again
    EXPECT_EQ(loop.lifetime.kills, 6u);
    EXPECT_EQ(load_lifetime_record().kills, 6u);
}

namespace {
// One left click at (x, y) on the next frame.
void click_at(LoopFixture& f, float x, float y) {
    f.input.next_frame(1.0f / 60);
    f.input.move_mouse(x, y);
    f.input.click(0);
    run_frame(f.loop);
    f.input.unclick(0);
}
// The pause menu's buttons at 1280 x 720 (s = 1): x0 = 640 − 439, y0 = 0.22 · 720.
constexpr float PAUSE_BX = 201 + 710, PAUSE_Y0 = 0.22f * 720;
}  // namespace

// The save buttons as the player clicks them: in a depth the title then offers
// the run back at its depth with the kills banked once; in Dadaziriv the title
// offers nothing to continue; quitting ends the loop without a new best depth.
TEST_F(LoopFixture, PauseSaveButtonsLeaveOneRunBehind) {
    WorldState& w = *loop.world;
    w.depth = 4;
    enter_next_depth(w);  // depth 5
    w.kills = 10;
    w.player.souls = 250;
    loop.lifetime = LifetimeRecord{2, 0, 100, 0.7f};
    show(Screen::Pause);
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);  // "Save & exit to title"
    ASSERT_EQ(loop.screen.id, Screen::Title);
    EXPECT_TRUE(loop.run_exists);
    EXPECT_EQ(loop.lifetime.best_depth, 4u);
    EXPECT_EQ(loop.lifetime.kills, 110u);
    EXPECT_EQ(load_lifetime_record(), loop.lifetime);
    EXPECT_TRUE(file_exists(build_profile_path()));
    std::unique_ptr<WorldState> back = continue_run(11);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->depth, 5u);
    EXPECT_EQ(back->player.souls, 250u);
    EXPECT_EQ(back->kills, 0u);  // already in the lifetime record

    // The same button in the village: the stale run is gone from the title.
    return_home(w, true);
    ASSERT_EQ(w.depth, 0u);
    w.village.letters = 6;
    show(Screen::Pause);
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);
    ASSERT_EQ(loop.screen.id, Screen::Title);
    EXPECT_FALSE(loop.run_exists);
    EXPECT_FALSE(path_entry_exists(build_run_path()));
    EXPECT_EQ(load_lifetime_record().best_depth, 4u);

    // "Save & quit game" from depth 9 ends the loop and keeps the best depth.
    w.depth = 8;
    w.in_village = 0;
    enter_next_depth(w);
    w.kills = 3;
    show(Screen::Pause);
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 196);
    EXPECT_TRUE(loop.quit);
    EXPECT_EQ(load_lifetime_record().best_depth, 4u);
    EXPECT_EQ(load_lifetime_record().kills, 113u);
    EXPECT_EQ(read_run_kv_u32(read_file(build_run_path()).value_or(""), "depth"), 9u);
}

// profile.txt kept in a synced folder through a link in the save folder;
// someone who can write the synced folder swaps the shared profile.txt for a
// link to a private file of the player's. The pause menu's save writes the
// run and the record as ever, refuses the profile (the link in the synced
// folder is never followed), leaves the private file's bytes and mode as they
// were, and tells the player in a toast.
TEST_F(LoopFixture, APauseSaveNeverFollowsALinkPlantedInTheSyncedFolder) {
    const std::filesystem::path synced = root / "synced", home = root / "home";
    std::filesystem::create_directories(synced);
    std::filesystem::create_directories(home);
    ASSERT_TRUE(create_folders(save_folder()));
    const std::string shared = (synced / "profile.txt").string(), secret = (home / "authorized_keys").string();
    ASSERT_TRUE(write_file_replacing(shared, format_village(*loop.world)));
    std::filesystem::create_symlink(shared, build_profile_path());
    ASSERT_TRUE(write_file_replacing(secret, "ssh-ed25519 AAAA the player's key\n"));
    std::filesystem::permissions(secret, std::filesystem::perms(0600));
    ASSERT_TRUE(std::filesystem::remove(shared));
    std::filesystem::create_symlink(secret, shared);

    WorldState& w = *loop.world;
    w.depth = 2;
    enter_next_depth(w);  // depth 3
    loop.toasts.clear();
    show(Screen::Pause);
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);  // "Save & exit to title"
    ASSERT_EQ(loop.screen.id, Screen::Pause) << "left for the title with the profile unsaved";

    EXPECT_EQ(read_file(secret), std::optional<std::string>("ssh-ed25519 AAAA the player's key\n"));
    EXPECT_EQ(std::filesystem::status(secret).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::read_symlink(shared), secret);
    EXPECT_EQ(std::filesystem::read_symlink(build_profile_path()), shared);
    EXPECT_EQ(read_run_kv_u32(read_file(build_run_path()).value_or(""), "depth"), 3u);
    EXPECT_EQ(loop.pause_save_problem, "Could not save profile.txt in " + save_folder() +
                                           ": not a regular file, nor a link straight to one. Fix it and press "
                                           "again, or close the window to quit without saving.");
    EXPECT_TRUE(loop.toasts.empty()) << "the menu tells it; a toast repeated it";
}

// "Save & quit game" with a save folder nothing can be written in (a file
// stands where the folder should be; the same as a read-only or full disc
// for the game): the game does not end, and the menu says why and where, in
// one notice for the three files. Once the folder can be made, the same
// button saves everything and quits. A second failed press banks no kills
// twice.
TEST_F(LoopFixture, SaveAndQuitStaysWhileNothingCanBeSaved) {
    std::filesystem::create_directories(root);
    ASSERT_TRUE(write_file_replacing(save_folder(), "in the way"));
    WorldState& w = *loop.world;
    w.depth = 3;
    enter_next_depth(w);  // depth 4
    w.kills = 7;
    loop.lifetime = LifetimeRecord{2, 1, 40, 0.7f};
    show(Screen::Pause);

    const std::string problem = "Could not save run.txt, profile.txt and save.txt in " + save_folder() +
                                ": not a directory. Fix it and press again, or close the window to quit "
                                "without saving.";
    for (int press = 1; press <= 2; ++press) {
        click_at(*this, PAUSE_BX, PAUSE_Y0 + 196);  // "Save & quit game"
        EXPECT_FALSE(loop.quit) << "press " << press << " ended the game with nothing saved";
        EXPECT_EQ(loop.screen.id, Screen::Pause);
        EXPECT_EQ(loop.pause_save_problem, problem);
        frame();  // the menu shows on, and so does the notice
        EXPECT_EQ(loop.pause_save_problem, problem);
    }
    EXPECT_TRUE(loop.toasts.empty());

    ASSERT_TRUE(std::filesystem::remove(save_folder()));
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 196);
    EXPECT_TRUE(loop.quit);
    EXPECT_EQ(load_lifetime_record(), (LifetimeRecord{2, 1, 47, 0.7f}));
    EXPECT_EQ(read_run_kv_u32(read_file(build_run_path()).value_or(""), "depth"), 4u);
    EXPECT_TRUE(file_exists(build_profile_path()));
}

// The reason each cause of a failed save is told with, and one notice for a
// batch of files that failed the same way in the same folder; "Save & exit to
// title" stays on the menu as quitting does, and the notice goes once the
// menu is left.
TEST_F(LoopFixture, ASaveFailureNamesItsCauseAndFolder) {
    const struct {
        int error;
        const char* reason;
    } CASES[] = {
        {EROFS, "it is read-only"},
        {ENOSPC, "the disc is full"},
        {EACCES, "permission denied"},
        {EPERM, "permission denied"},  // an immutable file: "operation not permitted" to the system
        {EIO, "input/output error"},
    };
    ASSERT_TRUE(create_folders(save_folder()));
    for (const auto& c : CASES) {
        fail_next_write_for_test(c.error);
        EXPECT_FALSE(save_lifetime_record(LifetimeRecord{}));
        fail_next_write_for_test(c.error);
        EXPECT_FALSE(save_party_name("Ada"));
        EXPECT_EQ(take_unsaved_notices(),
                  std::vector<std::string>{"Could not save save.txt and mp_name.txt in " + save_folder() + ": " +
                                           c.reason})
            << c.reason;
    }

    WorldState& w = *loop.world;
    w.depth = 1;
    enter_next_depth(w);  // depth 2
    loop.lifetime = LifetimeRecord{0, 0, 0, 0.7f};
    show(Screen::Pause);
    fail_next_write_for_test(ENOSPC);  // run.txt, the first of the three
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);  // "Save & exit to title"
    EXPECT_EQ(loop.screen.id, Screen::Pause);
    EXPECT_EQ(loop.pause_save_problem, "Could not save run.txt in " + save_folder() +
                                           ": the disc is full. Fix it and press again, or close the window to "
                                           "quit without saving.");
    EXPECT_TRUE(file_exists(build_profile_path()));  // the other two were written
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_TRUE(loop.pause_save_problem.empty());
}

// A setting changed while settings.txt could not be written (a folder stood
// where the file should be; the toast said so) is kept until it is written:
// once the file can be written, the next save that works writes it, each of
// the pause menu's save buttons, the portal's saves, and the next change of
// a setting. While it still can't be, the pause menu's save stays on the
// menu and names settings.txt with the other files. Before, only the next
// change wrote it: the three saves left Screen shake on in the file.
TEST_F(LoopFixture, ASettingChangedWhileItCouldNotBeSavedIsWrittenByTheNextSaveThatWorks) {
    // The settings screen's rows at 1280 x 720: Screen shake and Head bob.
    constexpr float SETTINGS_X = 640 - 490 + 200, SHAKE_Y = 0.19f * 720 + 168 + 78 + 25 + 39 + 20;
    constexpr float HEAD_BOB_Y = SHAKE_Y + 39;
    const auto in_depth = [](LoopFixture& f) {
        f.loop.world->depth = 2;
        enter_next_depth(*f.loop.world);  // depth 3
        f.show(Screen::Pause);
    };
    const struct {
        const char* save;
        void (*before)(LoopFixture&);   // before the change
        std::function<void(LoopFixture&)> place;  // once the change is made
        void (*save_that_works)(LoopFixture&);
    } CASES[] = {
        {"Save & quit game", nullptr, in_depth,
         [](LoopFixture& f) {
             click_at(f, PAUSE_BX, PAUSE_Y0 + 196);
             EXPECT_TRUE(f.loop.quit);
         }},
        {"Save & exit to title", nullptr, in_depth,
         [](LoopFixture& f) {
             click_at(f, PAUSE_BX, PAUSE_Y0 + 139);
             EXPECT_EQ(f.loop.screen.id, Screen::Title);
         }},
        {"the portal",
         [](LoopFixture& f) {
             f.show(Screen::Title);
             f.press(KEY_ENTER);  // the village
         },
         [](LoopFixture& f) {
             WorldState& village = *f.loop.world;
             village.player.player_pos = Vec2{village.map.exit.x + 0.5f, village.map.exit.y};
             f.show(Screen::Playing);
             f.frame();
         },
         [](LoopFixture& f) {
             f.press(KEY_E);
             EXPECT_EQ(f.loop.world->in_village, 0);
             EXPECT_EQ(f.loop.world->depth, 1u);
         }},
        {"the next change", nullptr, [](LoopFixture& f) { f.show(Screen::SettingsMenu); },
         [](LoopFixture& f) {
             f.click(SETTINGS_X, HEAD_BOB_Y);
             EXPECT_FALSE(f.loop.settings.camfx);
         }},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.save);
        std::filesystem::remove_all(root);
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        loop.settings = loop.settings_written = loop.settings_tried = Settings{};
        loop.quit = false;
        if (c.before) c.before(*this);

        ASSERT_TRUE(create_folders(build_settings_path()));  // settings.txt can't be written
        loop.settings_return = ScreenState{Screen::Pause, 0, {}};
        show(Screen::SettingsMenu);
        click(SETTINGS_X, SHAKE_Y);
        ASSERT_FALSE(loop.settings.shake) << "the click missed Screen shake";
        ASSERT_TRUE(std::filesystem::is_directory(build_settings_path()));
        ASSERT_TRUE(std::filesystem::remove(build_settings_path()));  // and now it can

        c.place(*this);
        c.save_that_works(*this);
        const std::optional<std::string> text = read_file(build_settings_path());
        EXPECT_TRUE(text.has_value()) << "settings.txt not written";
        EXPECT_FALSE(parse_settings(text.value_or("")).shake) << "the change was not written";
    }

    // A change that still can't be written keeps the pause menu's save on the menu.
    std::filesystem::remove_all(root);
    loop.settings = loop.settings_written = loop.settings_tried = Settings{};
    loop.quit = false;
    ASSERT_TRUE(create_folders(build_settings_path()));
    show(Screen::SettingsMenu);
    click(SETTINGS_X, SHAKE_Y);
    ASSERT_FALSE(loop.settings.shake);
    in_depth(*this);
    click_at(*this, PAUSE_BX, PAUSE_Y0 + 196);  // "Save & quit game"
    EXPECT_FALSE(loop.quit) << "quit with the change unwritten";
    EXPECT_EQ(loop.pause_save_problem, "Could not save settings.txt in " + save_folder() +
                                           ": not a regular file, nor a link straight to one. Fix it and press "
                                           "again, or close the window to quit without saving.");
}

// Key 1 at the bonfire buys Vigor I with exactly 45 souls and then refuses;
// the stats bought are the expedition's. Both ways home that end a run (the
// bonfire's and the victory screen's "Return to Dadaziriv") write the profile
// and take "Continue descent" off the title.
TEST_F(LoopFixture, BonfireBuysAndTheWaysHomeEndTheRun) {
    WorldState& w = *loop.world;
    w.player.souls = 45;
    show(Screen::Bonfire);
    press(KEY_1);
    EXPECT_EQ(w.player.vigor, 1);
    EXPECT_EQ(w.player.souls, 0u);
    EXPECT_EQ(w.player.max_health, 118.0f);
    press(KEY_1);
    EXPECT_EQ(w.player.vigor, 1);
    EXPECT_EQ(loop.screen.id, Screen::Bonfire);

    struct Case { Screen screen; float x, y; };
    const Case cases[] = {
        {Screen::Bonfire, 0.6f * 1280, 720 - 122},      // centre (0.6W, H − 122s)
        {Screen::Victory, 640 + 180, 0.76f * 720},      // right button at (W/2 + 180s, 0.76H)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.screen));
        if (w.in_village) {
            w.in_village = 0;
            w.depth = 3;
            enter_next_depth(w);
        }
        w.player.vigor = 2;
        ASSERT_TRUE(save_run(w));
        std::filesystem::remove(build_profile_path());
        show(c.screen);
        click_at(*this, c.x, c.y);
        EXPECT_EQ(loop.screen.id, Screen::Playing);
        EXPECT_EQ(w.in_village, 1);
        EXPECT_EQ(w.player.vigor, 0);
        EXPECT_FALSE(path_entry_exists(build_run_path()));
        EXPECT_TRUE(file_exists(build_profile_path()));
        loop.run_exists = true;
        show(Screen::Credits);  // the title checks for run.txt each time it is entered
        loop.credits_return = ScreenState{Screen::Title, 0, {}};
        press(KEY_ESCAPE);
        ASSERT_EQ(loop.screen.id, Screen::Title);
        EXPECT_FALSE(loop.run_exists);
    }
}

// A victory banks the run's kills and counts once even when the game is
// closed on the victory screen and the run continued from the title: the
// run file then holds kills=0 and won=1, so the king's depth gives neither
// the kills nor the victory again.
TEST_F(LoopFixture, VictoryIsRecordedOnceAcrossAContinuedRun) {
    WorldState& w = *loop.world;
    w.depth = 8;
    enter_next_depth(w);  // depth 9, the king's
    w.kills = 40;
    ASSERT_TRUE(save_run(w));  // as written when the final depth was entered
    w.kills = 55;
    w.won = 1;
    loop.lifetime = LifetimeRecord{8, 0, 0, 0.7f};
    record_run_end(w, loop.lifetime, loop.new_best, true);
    EXPECT_EQ(loop.lifetime.kills, 55u);
    EXPECT_EQ(loop.lifetime.victories, 1u);

    std::unique_ptr<WorldState> back = continue_run(4);  // closed, then "Continue descent"
    ASSERT_TRUE(back);
    EXPECT_EQ(back->depth, 9u);
    EXPECT_EQ(back->won, 1);  // the king slain again gives no second victory
    back->kills += 2;
    record_run_end(*back, loop.lifetime, loop.new_best, false);  // and a death there
    EXPECT_EQ(loop.lifetime.kills, 57u);
}

// A profile that can't be used, met on the way in through "Continue descent"
// as on the title's other way in: kept aside, named in a notice, and the save
// that follows (the pause menu's, the bonfire's way home, waking after a
// death) writes a first profile beside the kept copy, never over it.
TEST_F(LoopFixture, ContinuingPastAnUnusableProfileKeepsItAside) {
    WorldState stocked = new_game_state(11);
    stocked.in_village = 1;
    stocked.player.souls = 1234;
    stocked.village.inv[ITEM_BREAD] = 9;
    std::string cr_only = format_village(stocked);
    std::replace(cr_only.begin(), cr_only.end(), '\n', '\r');  // a line end the readers don't know
    const std::string profile = build_profile_path(), kept = profile + ".unreadable";

    struct Case { const char* name; Screen screen; float x, y; };
    const Case cases[] = {
        {"pause save", Screen::Pause, PAUSE_BX, PAUSE_Y0 + 139},   // "Save & exit to title"
        {"bonfire", Screen::Bonfire, 0.6f * 1280, 720 - 122},      // "Return to Dadaziriv"
        {"death", Screen::Dead, 640 - 180, 0.76f * 720},           // "Wake in Dadaziriv"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root);
        ASSERT_TRUE(create_folders(save_folder()));
        ASSERT_TRUE(write_file_replacing(build_run_path(), "depth=3\nsouls=250\n"));
        ASSERT_TRUE(write_file_replacing(profile, cr_only));
        loop.toasts.clear();

        show(Screen::TitleHelp);
        press(KEY_ESCAPE);
        ASSERT_EQ(loop.screen.id, Screen::Title);
        ASSERT_TRUE(loop.run_exists);
        click_at(*this, 640 + 278, 0.32f * 720 - 28);  // "Continue descent"
        ASSERT_EQ(loop.screen.id, Screen::Playing);
        EXPECT_EQ(loop.world->depth, 3u);
        EXPECT_EQ(read_file(kept).value_or("none"), cr_only);
        ASSERT_EQ(loop.toasts.size(), 1u);
        EXPECT_EQ(loop.toasts[0].text, "Unreadable file kept aside as profile.txt.unreadable");

        show(c.screen);
        click_at(*this, c.x, c.y);
        EXPECT_NE(loop.screen.id, c.screen) << "the button was not pressed";
        EXPECT_EQ(read_file(kept).value_or("none"), cr_only);
        EXPECT_FALSE(path_entry_exists(kept + ".1"));
        // What the title's way in writes for a profile that can't be used.
        std::optional<std::string> written = read_file(profile);
        ASSERT_TRUE(written.has_value());
        WorldState back = new_game_state(3);
        load_village(back, *written, true);
        EXPECT_EQ(back.village.inv[ITEM_BREAD], 2u);
        EXPECT_EQ(back.player.owned[1], 1);
    }
}

namespace {
// How often `part` stands in `text`.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The names in the save folder that a replacing write uses for its
// temporary files.
std::vector<std::string> temp_files_in_save_folder() {
    std::vector<std::string> found;
    for (const std::string& name : list_folder(save_folder()))
        if (is_replacing_temp_name(name)) found.push_back(name);
    return found;
}

// Sets or clears the immutable flag of a file or a folder (chattr +i: a
// rename over it or a file made in it is refused with "operation not
// permitted"); false where the system or the user can't.
bool set_immutable(const std::string& path, bool on) {
#ifdef __linux__
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#else
    (void)path, (void)on;
    return false;
#endif
}

// An entry kept immutable while this lives, so that a failed check never
// leaves behind a folder that nobody can remove.
struct Immutable {
    std::string path;
    bool held;
    explicit Immutable(std::string p) : path(std::move(p)), held(set_immutable(path, true)) {}
    ~Immutable() { let_go(); }
    void let_go() {
        if (held) held = !set_immutable(path, false);
    }
};
}  // namespace

// The village's save of profile.txt (every 1800th frame) on a disc that
// fills while the file is written, after a short write, or at its flush once
// every byte went out, a quota spent the same ways: the toast the player
// reads says the disc is full, not that the write did not complete, and
// profile.txt keeps what it held. With room again, the next save writes it.
TEST_F(LoopFixture, TheVillagesSaveOnAFillingDiscSaysTheDiscIsFull) {
    const struct {
        const char* name;
        WritePart part;
        int error;
    } CASES[] = {
        {"disc full while writing", WritePart::Writing, ENOSPC},
        {"disc full at the flush", WritePart::Syncing, ENOSPC},
        {"quota spent while writing", WritePart::Writing, EDQUOT},
        {"quota spent at the flush", WritePart::Syncing, EDQUOT},
    };
    WorldState& w = *loop.world;
    return_home(w, true);
    ASSERT_TRUE(w.in_village);
    ASSERT_TRUE(save_profile(w));
    const std::optional<std::string> old = read_file(build_profile_path());
    ASSERT_TRUE(old.has_value());
    w.player.souls += 500;  // what the next save is to keep
    show(Screen::Playing);
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        loop.toasts.clear();
        fail_write_partway_for_test("profile.txt", c.error, c.part);
        loop.frame_count = VILLAGE_SAVE_FRAMES - 1;
        frame();  // frame 1800: the village's save
        ASSERT_EQ(loop.screen.id, Screen::Playing);
        ASSERT_EQ(loop.toasts.size(), 1u);
        EXPECT_EQ(loop.toasts[0].text, "Could not save profile.txt in " + save_folder() + ": the disc is full");
        EXPECT_EQ(read_file(build_profile_path()), old);
        EXPECT_EQ(temp_files_in_save_folder(), std::vector<std::string>{});
    }
    loop.toasts.clear();
    loop.frame_count = 2 * VILLAGE_SAVE_FRAMES - 1;
    frame();
    EXPECT_TRUE(loop.toasts.empty());
    EXPECT_EQ(read_file(build_profile_path()), format_village(w));
}

// The files of one pause save that fail in the same folder for different
// causes are told apart, each under its own cause: run.txt refused
// (permission denied, before a byte is written) and profile.txt on a disc
// that fills while it is written make two notices, not one under the first
// cause. Two files failing for the same cause, one before any byte and one
// partway, still make one. save.txt, written, is in none.
TEST_F(LoopFixture, SaveFailuresOfDifferentCausesAreToldApart) {
    const std::string in = " in " + save_folder() + ": ";
    const struct {
        const char* name;
        int run_error;      // run.txt's, before any byte
        int profile_error;  // profile.txt's, partway through its bytes
        std::vector<std::string> notices;
    } CASES[] = {
        {"refused, then a full disc", EACCES, ENOSPC,
         {"Could not save run.txt" + in + "permission denied", "Could not save profile.txt" + in + "the disc is full"}},
        {"read-only, then a device error", EROFS, EIO,
         {"Could not save run.txt" + in + "it is read-only", "Could not save profile.txt" + in + "input/output error"}},
        {"a full disc twice", ENOSPC, ENOSPC, {"Could not save run.txt and profile.txt" + in + "the disc is full"}},
    };
    ASSERT_TRUE(create_folders(save_folder()));
    WorldState& w = *loop.world;
    w.depth = 1;
    enter_next_depth(w);  // depth 2
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(build_save_path());
        show(Screen::Pause);
        fail_next_write_for_test(c.run_error);  // run.txt, the first of the three
        fail_write_partway_for_test("profile.txt", c.profile_error, WritePart::Writing);
        click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);  // "Save & exit to title"
        ASSERT_EQ(loop.screen.id, Screen::Pause);
        const std::string& told = loop.pause_save_problem;
        EXPECT_EQ(count_of(told, "Could not save"), c.notices.size()) << told;
        for (const std::string& notice : c.notices) EXPECT_EQ(count_of(told, notice), 1u) << told;
        EXPECT_EQ(count_of(told, "save.txt"), 0u) << told;
        EXPECT_TRUE(file_exists(build_save_path()));
        EXPECT_EQ(temp_files_in_save_folder(), std::vector<std::string>{});
        press(KEY_ESCAPE);
        ASSERT_EQ(loop.screen.id, Screen::Playing);
    }
}

// A save file, or the whole save folder, made immutable (chattr +i): the
// system refuses the write with "operation not permitted" (EPERM), and the
// player reads "permission denied", as for a file they may not write. The
// files keep their bytes, no temporary file stays, and once the flag is off
// the same button saves and leaves.
TEST_F(LoopFixture, AnImmutableSaveIsToldAsPermissionDenied) {
    const std::string in = " in " + save_folder() + ": ";
    const struct {
        const char* name;
        std::string immutable;
        std::string notice;
    } CASES[] = {
        {"profile.txt", build_profile_path(), "Could not save profile.txt" + in + "permission denied"},
        {"the save folder", save_folder(), "Could not save run.txt, profile.txt and save.txt" + in + "permission denied"},
    };
    WorldState& w = *loop.world;
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root);
        ASSERT_TRUE(create_folders(save_folder()));
        w.depth = 1;
        enter_next_depth(w);  // depth 2
        loop.lifetime = LifetimeRecord{1, 0, 3, 0.7f};
        ASSERT_TRUE(save_run(w) && save_profile(w) && save_lifetime_record(loop.lifetime));
        const std::string paths[] = {build_run_path(), build_profile_path(), build_save_path()};
        std::vector<std::optional<std::string>> before;
        for (const std::string& p : paths) before.push_back(read_file(p));
        w.kills = 4;
        w.player.souls += 300;

        Immutable flag(c.immutable);
        if (!flag.held) GTEST_SKIP() << "the immutable flag can't be set here (not root, or the file system has none)";
        show(Screen::Pause);
        click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);  // "Save & exit to title"
        ASSERT_EQ(loop.screen.id, Screen::Pause);
        EXPECT_EQ(count_of(loop.pause_save_problem, c.notice), 1u) << loop.pause_save_problem;
        EXPECT_EQ(count_of(loop.pause_save_problem, "Could not save"), 1u) << loop.pause_save_problem;
        EXPECT_EQ(read_file(build_profile_path()), before[1]);
        if (c.immutable == save_folder()) {
            for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(read_file(paths[i]), before[i]) << paths[i];
        }
        EXPECT_EQ(temp_files_in_save_folder(), std::vector<std::string>{});

        flag.let_go();
        ASSERT_FALSE(flag.held);
        click_at(*this, PAUSE_BX, PAUSE_Y0 + 139);
        EXPECT_EQ(loop.screen.id, Screen::Title);
        EXPECT_EQ(read_file(build_profile_path()), format_village(w));
        EXPECT_EQ(load_lifetime_record().kills, 7u);  // banked once over the two presses
    }
}
