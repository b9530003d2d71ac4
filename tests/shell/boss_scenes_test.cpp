// The harness scenes of the two boss depths: the arena of depth 3 or 6 with
// its boss where population puts it, three cells above the boss hall's
// centre, and the player at the road's start.
#include <gtest/gtest.h>

#include "game/arena.h"
#include "game/creature.h"
#include "tests/shell/loop_fixture.h"

namespace {

struct BossScene {
    const char* name;
    uint32_t depth;
    uint8_t boss;
};

struct BossScenes : LoopFixture {};

TEST_F(BossScenes, EachArenaHoldsItsBossInTheHall) {
    for (const BossScene& k : {BossScene{"boss", 3, CREATURE_BELL_WARDEN}, BossScene{"king", 6, CREATURE_HOLLOW_KING}}) {
        SCOPED_TRACE(k.name);
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        loop.harness.test_name = k.name;
        setup_harness_scene(loop);
        const WorldState& w = *loop.world;
        EXPECT_EQ(loop.screen.id, Screen::Playing);
        EXPECT_EQ(w.depth, k.depth);
        EXPECT_TRUE(is_arena(w.map));
        EXPECT_EQ(w.boss_depth, 1);
        EXPECT_EQ(w.exit_open, 0);
        ASSERT_EQ(w.creatures.size(), 1u);
        const Creature& boss = w.creatures[0];
        EXPECT_EQ(boss.kind, k.boss);
        const Vec2 hall = room_centre(ARENA_BOSS_HALL);
        EXPECT_EQ(boss.pos.x, hall.x);
        EXPECT_EQ(boss.pos.y, hall.y - 3.0f);
        // The hall is 32 by 19 cells from (20, 12): its centre (36, 21.5),
        // three cells toward -y.
        EXPECT_EQ(boss.pos, (Vec2{36.0f, 18.5f}));
        EXPECT_EQ(boss.state, CREATURE_CHASE);
        EXPECT_EQ(boss.alerted, 0);  // it wakes when the player comes into the hall
        EXPECT_EQ(w.player.player_pos, ARENA_START);
    }
}

}  // namespace
