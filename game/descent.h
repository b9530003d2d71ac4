// The descent: moving a run one depth down, building the new place with the
// generator its depth number selects and populating it.
#pragma once
#include <cstdint>

#include "game/depth_map.h"

struct WorldState;

// Which generator builds a depth: caves for d mod 3 = 1, rooms and corridors
// for d mod 3 = 2, the boss arena for d mod 3 = 0.
enum DepthKind : uint8_t {
    DEPTH_CAVES = 0,
    DEPTH_ROOMS = 1,
    DEPTH_ARENA = 2,
};

DepthKind depth_kind(uint32_t depth);

// Biome 0..3 of a cave depth: ((d − 1) / 3) AND 3.
Biome cave_biome_of(uint32_t depth);

// Arena variant 0..2 of an arena depth: ((d / 3) − 1) mod 3, in 32-bit
// wrapping arithmetic.
uint64_t arena_variant_of(uint32_t depth);

// Builds the map of a depth with its generator, advancing the generator state.
DepthMap generate_depth_map(uint64_t& rng, uint32_t depth);

// Descends one depth: counts it, reseeds the generator in a seeded run, builds
// and populates the new place, clears what belonged to the old one, turns the
// player up the road in an arena and advances the village's depth quests.
void enter_next_depth(WorldState& world);
