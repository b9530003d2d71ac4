// The playing screen inside the loop (scripted input, no window) and the
// bot's answers to the world's requests.
#include <gtest/gtest.h>

#include "game/descent.h"
#include "platform/files.h"
#include "shell/bot_run.h"
#include "shell/playing_screen.h"
#include "shell/run_file.h"
#include "tests/shell/loop_fixture.h"
#include "village/village_layout.h"
#include "village/village_tables.h"

namespace {

// A spot check, not a full comparison: map seed and floor, creature count, player position and
// random state. Kills, souls or autopilot may differ and it still returns true, so tests check
// those separately.
bool same_world(const WorldState& a, const WorldState& b) {
    return a.map.seed == b.map.seed && a.map.floor == b.map.floor && a.creatures.size() == b.creatures.size() &&
           a.player.player_pos.x == b.player.player_pos.x && a.player.player_pos.y == b.player.player_pos.y &&
           a.rng == b.rng;
}

TEST(Bot, ADeathStartsANewWorldFromTheSeedPlusTheDeaths) {
    auto world = std::make_unique<WorldState>(new_game_state(77));
    BotRun bot = start_bot_run(*world, 77, false);
    world->kills = 5;
    world->depth = 2;
    // The call takes the pointer itself, and the world is read through it again afterwards; a
    // reference taken before a death must not be relied on after it.
    ASSERT_TRUE(answer_bot_request(bot, world, REQUEST_DEATH));
    EXPECT_EQ(bot.deaths, 1u);
    EXPECT_EQ(bot.kills, 5u);
    EXPECT_TRUE(world->player.autopilot);
    EXPECT_TRUE(same_world(*world, new_game_state(78)));
    // Shows that same_world can tell neighbouring seeds apart; otherwise the check against 78
    // would prove little.
    EXPECT_FALSE(same_world(*world, new_game_state(77)));
    EXPECT_NE(bot.log.find("died on depth 2\n"), std::string::npos) << bot.log;

    // The second death pins both sums. Kills add up, 5 + 3 = 8, and the seed counts from the run's
    // first one, 77 + 2 = 79; adding the deaths to the current world's seed would give 78 + 2 =
    // 80.
    world->kills = 3;
    ASSERT_TRUE(answer_bot_request(bot, world, REQUEST_DEATH));
    EXPECT_EQ(bot.deaths, 2u);
    EXPECT_EQ(bot.kills, 8u);
    EXPECT_TRUE(same_world(*world, new_game_state(79)));
}

TEST(Bot, GodModeNeverDies) {
    auto world = std::make_unique<WorldState>(new_game_state(5));
    BotRun bot = start_bot_run(*world, 5, true);
    world->player.health = 0.5f;
    for (int i = 0; i < 600; ++i) {
        // Capped again before each step, because health regained in one step would otherwise
        // soften the next blow. The 600 steps make up the 10 s checked below, 1/60 s each.
        world->player.health = std::min(world->player.health, 1.0f);  // every blow is deadly
        step_bot(bot, world);
        ASSERT_FALSE(world->player.dead) << "step " << i;
    }
    EXPECT_EQ(bot.deaths, 0u);
    EXPECT_NEAR(bot.run_time, 10.0f, 1e-3f);
}

TEST(Bot, DescendSpendsSoulsAndLogsTheDepth) {
    auto world = std::make_unique<WorldState>(new_game_state(9));
    BotRun bot = start_bot_run(*world, 9, true);
    PlayerState& p = world->player;
    p.souls = 153;  // Vigor, Strength and Endurance I at 45 each, from the first stat in turn; 18 left
    p.health = 50;
    // Unlike a death, a descent is answered with false. The purchases take 3 × 45 = 135 of the 153
    // souls, and the 18 left cannot pay for a fourth.
    ASSERT_FALSE(answer_bot_request(bot, world, REQUEST_DESCEND));
    EXPECT_EQ(world->depth, 2u);
    EXPECT_EQ(bot.max_depth, 2u);
    EXPECT_EQ(bot.descents, 1u);
    EXPECT_EQ(world->player.vigor, 1);
    EXPECT_EQ(world->player.strength, 1);
    EXPECT_EQ(world->player.endurance, 1);
    EXPECT_EQ(world->player.souls, 18u);
    EXPECT_EQ(world->player.max_health, 118.0f);
    EXPECT_NE(bot.log.find("reached depth 2 enemies="), std::string::npos) << bot.log;
    EXPECT_NE(bot.log.find(" reach="), std::string::npos) << bot.log;

    finish_bot_log(bot, *world);
    // Cuts from the last "done sim=" to the end of the log, so the comparison also proves that
    // nothing follows that line. No step was run, hence 0s.
    const std::string last = bot.log.substr(bot.log.rfind("done sim="));
    EXPECT_EQ(last, "done sim=0s floors=1 deaths=0 wins=0 kills=0 max_depth=2\n");
}

TEST(Bot, EndsAtItsTimeOrItsLastDepth) {
    BotRun bot;
    EXPECT_FALSE(bot_run_finished(bot));
    bot.max_depth = 14;
    EXPECT_TRUE(bot_run_finished(bot));
    // Back to a depth that does not end the run, so that the time alone has to.
    bot.max_depth = 3;
    bot.run_time = 1500;
    EXPECT_TRUE(bot_run_finished(bot));
}

// The portal in the village takes the player into depth 1 and the screen stays.
TEST_F(LoopFixture, ThePortalLeadsIntoTheFirstDepth) {
    WorldState& w = *loop.world;
    w.depth = 0;
    w.in_village = 1;
    layout_village(w);
    w.player.player_pos = w.map.start;
    w.village.inv[ITEM_WOOD] = 7;
    w.player.souls = 33;
    w.player.health = 20;
    show(Screen::Playing);
    // Set by hand in place of walking to the portal and pressing Interact. The checks after the
    // frame read through w, so they rely on the portal changing this world in place rather than
    // replacing it.
    w.action = REQUEST_PORTAL;
    frame();
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(w.depth, 1u);
    EXPECT_EQ(w.in_village, 0);
    EXPECT_EQ(w.player.health, w.player.max_health);
    EXPECT_EQ(w.village.inv_at_departure[ITEM_WOOD], 7u);
    EXPECT_EQ(w.village.souls_at_departure, 33u);
    EXPECT_TRUE(file_exists(build_run_path()));
    EXPECT_EQ(w.action, REQUEST_NONE);
}


TEST_F(LoopFixture, ARequestBeatsEscapeAndTheDeadCannotPause) {
    WorldState& w = *loop.world;
    show(Screen::Playing);
    // Escape alone must pause first; otherwise the two cases below could pass with a key that does
    // nothing.
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Pause);

    show(Screen::Playing);
    w.action = REQUEST_DESCEND;
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Bonfire);

    show(Screen::Playing);
    w.player.dead = true;
    w.player.death_timer = 2.0f;
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    press(KEY_I);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
}

TEST_F(LoopFixture, VillageRequestsOpenTheirScreensAndTheMapKeyFlips) {
    WorldState& w = *loop.world;
    show(Screen::Playing);
    w.action = REQUEST_VILLAGE_FOLK;
    w.action_npc = 3;
    frame();
    EXPECT_EQ(loop.screen, (ScreenState{Screen::VillageMenu, 3, {}}));
    show(Screen::Playing);
    w.action = REQUEST_STORAGE_CHEST;
    frame();
    EXPECT_EQ(loop.screen, (ScreenState{Screen::Stash, 1, {}}));
    show(Screen::Playing);
    w.action = REQUEST_GNOME_TRADER;
    frame();
    EXPECT_EQ(loop.screen.id, Screen::GnomeShop);

    show(Screen::Playing);
    press(KEY_I);
    EXPECT_EQ(loop.screen, (ScreenState{Screen::Stash, 0, {}}));

    show(Screen::Playing);
    const uint8_t shown = w.map_shown;
    // Tab is pressed by hand so that it stays down over two frames. A flip on every held frame
    // would bring the map back to its first state and fail the second check.
    input.next_frame(1.0f / 60);
    input.key(KEY_TAB);
    run_frame(loop);
    EXPECT_NE(w.map_shown, shown);
    frame();  // held, not pressed again
    EXPECT_NE(w.map_shown, shown);
    input.unkey(KEY_TAB);
    press(KEY_TAB);
    EXPECT_EQ(w.map_shown, shown);
}

// The world steps with the frame: its clock moves only on the playing screen.
TEST_F(LoopFixture, ThePlayingScreenStepsTheWorld) {
    WorldState& w = *loop.world;
    show(Screen::Playing);
    const float before = w.clock;
    for (int i = 0; i < 30; ++i) frame();
    // 30 frames of 1/60 s make 0.5 s. The tolerance is shorter than one frame (about 0.017 s), so
    // a single skipped or doubled step fails.
    EXPECT_NEAR(w.clock - before, 0.5f, 0.01f);
    EXPECT_GT(w.run_time, 0.4f);
}

}  // namespace
