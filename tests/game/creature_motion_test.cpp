// Creature moves against the walls, and the "guard" self-test.
#include <gtest/gtest.h>

#include <limits>

#include "game/creature_behaviour.h"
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

// The self-test's verdict turns false when any one rule is broken. The good
// readings follow the rules; each row breaks one of them as a faulty guard,
// block or steering would (a blocked blow that still hurts, a block that
// costs no stamina or gives no focus, a blow from behind that is blocked, a
// guard that survives an empty stamina bar, a creature that jumps to full
// speed at once or never speeds up, moves the wrong way, or forgets its
// forward speed on the turn).
TEST(GuardSelfTest, ReportsFalseWhenARuleIsBroken) {
    GuardReadings good;
    good.h0 = 100.0f, good.s0 = 100.0f, good.f0 = 0.0f;
    good.h1 = 100.0f, good.s1 = 88.0f, good.f1 = 4.0f;
    good.h2 = 82.0f;
    good.s3 = 0.0f, good.g3 = 0.6f, good.guard_still_up = false;
    good.creature_found = true;
    good.u1 = 0.27f, good.u12 = 1.6f, good.moved_east = true;
    good.last_v = Vec2{1.4f, 0.27f};
    ASSERT_TRUE(guard_readings_ok(good));

    struct Case {
        const char* broken;
        void (*spoil)(GuardReadings&);
    };
    const Case cases[] = {
        {"blocked blow hurts", [](GuardReadings& r) { r.h1 = 95.0f; }},
        {"block costs no stamina", [](GuardReadings& r) { r.s1 = r.s0; }},
        {"block gives no focus", [](GuardReadings& r) { r.f1 = r.f0; }},
        {"blow from behind blocked", [](GuardReadings& r) { r.h2 = r.h0; }},
        {"guard survives an empty bar", [](GuardReadings& r) { r.guard_still_up = true; }},
        {"stamina left after the break", [](GuardReadings& r) { r.s3 = 0.5f; }},
        {"no guard lock", [](GuardReadings& r) { r.g3 = 0.0f; }},
        {"no preview creature", [](GuardReadings& r) { r.creature_found = false; }},
        {"no speed after a step", [](GuardReadings& r) { r.u1 = 0.0f; }},
        {"full speed at once", [](GuardReadings& r) { r.u1 = 2.0f, r.u12 = 2.2f; }},
        {"no speeding up", [](GuardReadings& r) { r.u12 = r.u1; }},
        {"moved the wrong way", [](GuardReadings& r) { r.moved_east = false; }},
        {"forward speed lost on the turn", [](GuardReadings& r) { r.last_v.x = 0.0f; }},
        {"no speed along the turn", [](GuardReadings& r) { r.last_v.y = 0.0f; }},
    };
    for (const Case& c : cases) {
        GuardReadings r = good;
        c.spoil(r);
        EXPECT_FALSE(guard_readings_ok(r)) << c.broken;
    }
    // The game's own readings hold every rule.
    const GuardReadings seen = take_guard_readings();
    EXPECT_TRUE(seen.creature_found);
    EXPECT_EQ(seen.h1, seen.h0);
    EXPECT_LT(seen.h2, seen.h0);
    EXPECT_FALSE(seen.guard_still_up);
    EXPECT_TRUE(guard_readings_ok(seen));
}

}  // namespace
