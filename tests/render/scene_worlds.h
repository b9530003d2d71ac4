// Worlds of the harness scenes the renderer tests draw: a depth built by the
// descent, or the village laid out with the player at its start.
#pragma once
#include <string>
#include "game/world.h"
#include "render/render_frame.h"

WorldState make_scene_world(const std::string& scene, uint64_t seed = 4106);

// The renderer's caches a test keeps beside each of its worlds (by the
// world's address), as the game loop keeps one set beside its world.
RenderCaches& caches_of(const WorldState& world);
// Drops them all; call while the GL context still lives, after each test.
void forget_scene_caches();
