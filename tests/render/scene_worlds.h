// Worlds of the harness scenes the renderer tests draw: a depth built by the
// descent, or the village laid out with the player at its start.
#pragma once
#include <string>
#include "game/world.h"

WorldState make_scene_world(const std::string& scene, uint64_t seed = 4106);
