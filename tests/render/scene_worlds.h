// Worlds of the harness scenes the renderer tests draw: a depth built by the
// descent, or the village laid out with the player at its start.
#pragma once
#include <string>
#include "game/world.h"

WorldState make_scene_world(const std::string& scene, uint64_t seed = 4106);

// A depth with five creatures (Hollow, Skeletal Archer, Skeleton Knight,
// Wraith, Crawler) standing in a row 4.5 units in front of the player and
// facing the camera, in the most open of eight directions. With `corpses`
// the four that leave a body lie there dead instead (1 s after death).
WorldState make_creature_zoo_world(bool corpses);
inline constexpr float ZOO_DISTANCE = 4.5f;  // world units ahead of the player
inline constexpr float ZOO_SPACING = 1.1f;   // world units between neighbours
