// Creature moves against the walls, and the "guard" self-test.
#include <gtest/gtest.h>

#include <limits>

#include "game/creature_motion.h"
#include "game/guard_selftest.h"
#include "tests/game/combat_fixture.h"

namespace {

TEST(CreatureMotion, MovesSlidesAndReportsWalls) {
    struct Case {
        const char* name;
        uint8_t kind;
        float x, y, dx, dy;
        float end_x, end_y;
        bool blocked;
    };
    // The hall's rock column stands at x 30..31 for y < 20; the hall ends at y 30, x 40.
    const Case cases[] = {
        {"free", CREATURE_HOLLOW, 10.0f, 10.0f, 0.7f, -0.3f, 10.7f, 9.7f, false},
        {"into the column, sliding along y", CREATURE_HOLLOW, 29.0f, 10.0f, 1.0f, 0.5f, 29.5f, 10.5f, true},
        {"wraith through the column", CREATURE_WRAITH, 29.0f, 10.0f, 2.0f, 0.0f, 31.0f, 10.0f, false},
        {"wolf kept off the map's edge", CREATURE_SPIRIT_WOLF, 46.5f, 10.0f, 0.6f, 0.0f, 46.5f, 10.0f, false},
        {"king inside the map", CREATURE_HOLLOW_KING, 46.5f, 10.0f, 0.4f, 0.0f, 46.9f, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w = combat_hall();
        Creature cr = test_creature(c.kind, c.x, c.y, 1);
        EXPECT_EQ(move_with_collision(w, cr, c.dx, c.dy), c.blocked);
        EXPECT_NEAR(cr.pos.x, c.end_x, 1e-4f);
        EXPECT_NEAR(cr.pos.y, c.end_y, 1e-4f);
    }
    // A big body tests with a circle of at most 0.45: a Brute (0.58) comes
    // closer to the wall than its radius.
    WorldState w = combat_hall();
    Creature brute = test_creature(CREATURE_BRUTE, 28.0f, 25.0f, 1);
    brute.pos.y = 10.0f;
    EXPECT_TRUE(move_with_collision(w, brute, 2.0f, 0.0f));
    EXPECT_NEAR(brute.pos.x, 29.4f, 0.11f);
    // A displacement that is not finite moves nothing.
    Creature cr = test_creature(CREATURE_HOLLOW, 10.0f, 10.0f, 1);
    EXPECT_TRUE(move_with_collision(w, cr, std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_TRUE(move_with_collision(w, cr, 0.0f, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(cr.pos.x, 10.0f);
    EXPECT_EQ(cr.pos.y, 10.0f);
}

TEST(GuardSelfTest, Passes) { EXPECT_TRUE(run_guard_selftest()); }

}  // namespace
