// The village logic self-test ("vlogic"): a fixed script over fresh worlds
// (felling, quests, building and sleeping, a letter, the forge, the profile
// block, expeditions, a raid, the tavern and a brew, the folk, the props,
// fireworks and the goblins), one named line per check and a summary.
#pragma once
#include <string>
#include <string_view>

struct WorldState;

// Called before each check with the world it runs on and the check's name;
// a test uses it to break one check on purpose. Null in the game.
using VillageSelftestTamper = void (*)(WorldState& world, std::string_view check);

// The report: 25 lines "name=true|false\n" in their fixed order, the last
// "all_ok=...". Draws nothing, plays nothing, touches no file.
std::string run_village_selftest(VillageSelftestTamper tamper = nullptr);
