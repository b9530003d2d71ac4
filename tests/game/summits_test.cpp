/*
 * Checks that the roads through three arenas can be walked, using both the selftest's text and
 * single reports. check_summit starts from a depth number, while measure_summit takes a world the
 * test has already changed, which lets a blocked road be staged. The printed form is pinned to the
 * character.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "game/descent.h"
#include "game/summits.h"
#include "game/world.h"

namespace {

TEST(Summits, EveryArenaRoadIsReady) {
    const std::string text = run_summits_selftest();
    std::istringstream lines(text);
    const char* names[] = {"Stormbell Keep ready=", "Crownspine Citadel ready=", "Frostveil Fortress ready="};
    std::string line;
    for (const char* name : names) {
        ASSERT_TRUE(std::getline(lines, line)) << text;
        // rfind from position 0 can match only at the start, so this is a prefix test, and the
        // loop also fixes the arenas' order.
        EXPECT_EQ(line.rfind(name, 0), 0u) << line;
        EXPECT_NE(line.find(" ready=true "), std::string::npos) << line;
        EXPECT_NE(line.find(" clear=true "), std::string::npos) << line;
        EXPECT_NE(line.find(" blocked=None"), std::string::npos) << line;
    }
    EXPECT_FALSE(std::getline(lines, line));
    // getline accepts a last line without a newline, so the ending needs its own check.
    EXPECT_EQ(text.back(), '\n');

    const SummitReport r = check_summit(6);
    EXPECT_TRUE(r.ready);
    EXPECT_NEAR(r.climb, 2.95f, 0.05f);
    EXPECT_GT(r.grade, 0.0f);
    EXPECT_LE(r.grade, 0.105f);
}

TEST(Summits, ARockOnTheRoadStopsTheWalk) {
    WorldState w = new_game_state(7);
    w.depth = 2;
    enter_next_depth(w);
    // Cells lie row by row, 192 to a row, so this turns row 70, which spans y 70 to 71, to rock
    // from x 0 to 143.
    for (int32_t x = 0; x < 144; ++x) w.map.floor[static_cast<size_t>(x) + 192u * 70u] = 0;
    const SummitReport r = measure_summit(w);
    EXPECT_FALSE(r.ready);
    EXPECT_FALSE(r.clear);
    EXPECT_FALSE(r.reached);  // the hall is cut off as well
    ASSERT_TRUE(r.blocked.has_value());
    // The first lane stops at the first target whose circle would touch row 70.
    EXPECT_GT(r.blocked->y, 71.0f);
    EXPECT_LE(r.blocked->y, 71.5f);
    const std::string line = format_summit_line(r);
    EXPECT_EQ(line.rfind("Stormbell Keep ready=false", 0), 0u) << line;
    EXPECT_NE(line.find("clear=false blocked=Some(("), std::string::npos) << line;
}

TEST(Summits, LineFormat) {
    SummitReport r;
    r.depth = 9;
    r.climb = 2.94f;
    r.grade = 0.0612f;
    r.clear = false;
    r.blocked = Vec2{36.5f, 40.25f};
    // Climb is rounded to one decimal and grade to two: 2.94 gives 2.9, 0.0612 gives 0.06.
    EXPECT_EQ(format_summit_line(r), "Frostveil Fortress ready=false climb=2.9 grade=0.06 clear=false "
                                     "blocked=Some((36.5, 40.25))\n");
    r.blocked.reset();
    r.ready = r.clear = true;
    r.depth = 3;
    EXPECT_EQ(format_summit_line(r), "Stormbell Keep ready=true climb=2.9 grade=0.06 clear=true blocked=None\n");
}

TEST(Summits, ADepthWithoutAnArenaIsNotReady) {
    const SummitReport r = check_summit(4);
    EXPECT_FALSE(r.ready);
    EXPECT_FALSE(r.boss_found);
    EXPECT_FALSE(r.clear);
}

}  // namespace
