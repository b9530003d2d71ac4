// Plain level geometry the renderer builds for itself while the full level
// geometry builder is not part of the program: lit floors and terrain,
// walls and ceilings indoors, rock pillars under open sky, in chunks of 8 by
// 8 cells, with the place's fixed lights. Replaced by build_level_geometry.
#pragma once
#include <cstdint>
#include <vector>

#include "game/terrain.h"
#include "mesh/static_mesh.h"

struct WorldState;

struct StandInLevel {
    std::vector<StaticMesh> meshes;
    std::vector<PointLight> lights;  // torch points, then lit level objects
    int32_t seed = 0;                // of the map it was built from
    int32_t revision = 0;
};

// The fixed lights of the place: one per torch point (radius 7, strength
// 0.95), then one per level object of kinds 2 to 9.
std::vector<PointLight> level_fixed_lights(const WorldState& world);

StandInLevel build_stand_in_level(const WorldState& world);
