// Worlds of the harness scenes the renderer tests draw: a depth built by the
// descent, or the village laid out with the player at its start.
#pragma once
#include <string>
#include <vector>
#include "game/world.h"
#include "render/render_frame.h"

WorldState make_scene_world(const std::string& scene, uint64_t seed = 4106);

// The scenes a benchmark draws: every harness depth scene and the village,
// or those RENDER_BENCH_SCENES names ("crypt snow", spaces or commas).
std::vector<std::string> bench_scenes();

// A depth with five creatures (Hollow, Skeletal Archer, Skeleton Knight,
// Wraith, Crawler) standing in a row 4.5 units in front of the player and
// facing the camera, in the most open of eight directions. With `corpses`
// the four that leave a body lie there dead instead (1 s after death).
WorldState make_creature_zoo_world(bool corpses);
inline constexpr float ZOO_DISTANCE = 4.5f;  // world units ahead of the player
inline constexpr float ZOO_SPACING = 1.1f;   // world units between neighbours
// The renderer's caches a test keeps beside each of its worlds (by the
// world's address), as the game loop keeps one set beside its world.
RenderCaches& caches_of(const WorldState& world);
// Drops them all; call while the GL context still lives, after each test.
void forget_scene_caches();
