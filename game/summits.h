// The summit check of the boss arenas: the road from the entry to the boss
// hall must be walkable in three lanes, climb, and stay gentle.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/vec2.h"

struct SummitReport {
    uint32_t depth = 0;
    bool ready = false;     // everything below holds
    bool reached = false;   // exit and boss cells reached from the start
    bool boss_found = false;
    bool boss_on_free_ground = false;
    bool sealed = false;    // a boss depth whose exit is not yet open
    float climb = 0.0f;     // exit height − start height, world units
    float grade = 0.0f;     // steepest height change per unit walked
    bool clear = false;     // no lane was ever stopped
    std::optional<Vec2> blocked;  // target of the first step that failed
};

struct WorldState;

// Builds depth `depth` from a fresh world of seed 7 and measures it.
SummitReport check_summit(uint32_t depth);

// Measures the place the world holds: rebuilds its distance field from the
// start, finds the boss and walks the road's three lanes.
SummitReport measure_summit(WorldState& world);

// "{area} ready={} climb={:.1} grade={:.2} clear={} blocked={}\n"
std::string format_summit_line(const SummitReport& report);

// The "summits" self-test: one line for each of the depths 3, 6 and 9.
std::string run_summits_selftest();
