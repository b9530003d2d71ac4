// Still scenes of the village for the test harness: the village stocked, the
// player brought home, the camera placed and what the scene is about built
// (a raid, the tavern, a house on the plot, tipsy goblins, fireworks).
#pragma once
#include <string_view>

struct WorldState;

// Turns a fresh world into the named scene ("village", "build", "raid",
// "plaza", "gnomes", "portal", "wood", "mill", "tavernout", "brews",
// "tavern", "tavern2", "tavern3", "goblins", "fireworks"; compared exactly).
// Any other name gets the common stock, the homecoming and a clear screen.
void setup_village_preview(WorldState& world, std::string_view name);
