/*
 * Runs the village self-test as a black box and reads its text report line by line. An untouched
 * run must give 25 lines in a fixed order, each ending in =true. Later runs pass in a function
 * that spoils the world at one named check, and prove that the report stays complete while that
 * line and the summary turn false.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/world.h"
#include "village/village_selftest.h"
#include "village/village_tables.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Cuts at the last '=', since the goblin line has more of them inside its brackets:
// goblin_chaos(n=0,fx=0)=false gives goblin_chaos(n=0,fx=0).
std::string name_of(const std::string& line) { return line.substr(0, line.rfind('=')); }

}  // namespace

TEST(VillageSelftest, AllTwentyFiveChecksHold) {
    const std::string report = run_village_selftest();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\n');
    const std::vector<std::string> lines = lines_of(report);
    // Asserted, not expected: the fixed indices up to 24 below would run past a shorter report.
    ASSERT_EQ(lines.size(), 25u) << report;
    const char* names[] = {"hub", "start_free", "sword_cannot_fell", "axe_fells", "quest_wood_claim", "bed_built",
                           "roof_planned", "quest_bed_claim", "bed_sleep", "letter", "forge_damage",
                           "profile_roundtrip", "expedition", "death_loses_carry", "return_keeps_carry",
                           "raid_waves", "tavern_layout", "tavern", "brew_lasts_one_trip", "folk_services"};
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(lines[i], std::string(names[i]) + "=true") << report;
    EXPECT_EQ(lines[20], "props_on_open_ground[]=true");
    EXPECT_EQ(lines[21], "fireworks=true");
    // A match at position 0 is a prefix test; the counts that follow are left open, and the next
    // line checks the ending.
    EXPECT_EQ(lines[22].rfind("goblin_chaos(n=", 0), 0u) << lines[22];
    EXPECT_EQ(lines[22].substr(lines[22].size() - 5), "=true") << lines[22];
    EXPECT_EQ(lines[23], "tavern_goblins=true");
    EXPECT_EQ(lines[24], "all_ok=true");
}

// A check broken on purpose is false on its own line, the lines after it
// still come, and the summary is false.
TEST(VillageSelftest, AFailedCheckKeepsEveryLine) {
    // The tamper function gets the world and the name of a check, so it can strike at just one of
    // them; line is that check's index in the report.
    struct Case {
        VillageSelftestTamper tamper;
        size_t line;
    };
    const Case cases[] = {
        {[](WorldState& w, std::string_view c) { if (c == "quest_wood_claim") w.village.quest = 5; }, 4},
        {[](WorldState& w, std::string_view c) { if (c == "goblin_chaos") w.village.villagers.clear(); }, 22},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = lines_of(run_village_selftest(c.tamper));
        ASSERT_EQ(lines.size(), 25u);
        EXPECT_EQ(lines[c.line].substr(lines[c.line].size() - 6), "=false") << lines[c.line];
        EXPECT_EQ(lines[24], "all_ok=false");
        EXPECT_EQ(name_of(lines[23]), "tavern_goblins");
    }
    // The goblin line keeps its counts when it fails.
    const std::vector<std::string> lines =
        lines_of(run_village_selftest([](WorldState& w, std::string_view c) {
            if (c == "goblin_chaos") w.village.villagers.clear();
        }));
    EXPECT_EQ(lines[22], "goblin_chaos(n=0,fx=0,moved=0,bonks=0)=false");
}
