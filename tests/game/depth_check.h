// Test helper: whole-depth checks shared by the sweep test and the benchmark.
#pragma once
#include <cstdint>
#include <string>

struct WorldState;

// Checks the place a world holds: the start is open, the exit is reachable
// from it (unlimited breadth-first walk), and every creature and level object
// stands in an open cell. Returns "" when sound, else what is wrong.
std::string find_depth_fault(const WorldState& world);

// Descends a seeded run from the village to `last_depth`, checking each depth;
// returns the first fault as "seed S depth D: ...", or "".
std::string sweep_seeded_run(uint64_t seed, uint32_t last_depth);
