// Prints how long each kind of depth takes to generate, and to descend into
// (generation, clearing, population, distance field and field of view), over
// 200 seeds each; then checks every depth 1 to 13 of 200 seeded runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "depth_check.h"
#include "game/descent.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SEEDS = 200;

// The clock is read on entry, so whatever the caller does with the result is not timed. The double
// duration keeps fractions: 1,500,000 ns gives 1.5.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timing {
    double mean_ms = 0.0;
    double worst_ms = 0.0;
};

}  // namespace

int main() {
    uint64_t checksum = 0;  // keeps the work from being optimised away
    const struct {
        const char* name;
        uint32_t depth;  // a depth of that kind
    } kinds[] = {{"caves", 4}, {"rooms", 5}, {"arena", 6}};

    for (const auto& kind : kinds) {
        Timing generate;
        Timing descend;
        // One world serves all descents of a kind, so each pass has to reset its random state and
        // depth.
        WorldState world = new_game_state(1);
        for (int i = 0; i < SEEDS; ++i) {
            uint64_t rng = seed_random_state(static_cast<uint64_t>(i) + 1);
            Clock::time_point start = Clock::now();
            DepthMap map = generate_depth_map(rng, kind.depth);
            double ms = milliseconds_since(start);
            // Each run adds its share, so the sum is the mean only after the last seed: 200 runs
            // of 5 ms add 0.025 each.
            generate.mean_ms += ms / SEEDS;
            generate.worst_ms = std::max(generate.worst_ms, ms);
            checksum += map.rooms.size();

            world.rng = seed_random_state(static_cast<uint64_t>(i) + 1);
            // The descent raises the depth by one, so 3 here enters depth 4; without this reset,
            // later passes would move on to other kinds.
            world.depth = kind.depth - 1;
            start = Clock::now();
            enter_next_depth(world);
            ms = milliseconds_since(start);
            descend.mean_ms += ms / SEEDS;
            descend.worst_ms = std::max(descend.worst_ms, ms);
            checksum += world.creatures.size();
        }
        std::printf("%-6s generate: mean %.3f ms, worst %.3f ms | descent: mean %.3f ms, worst %.3f ms "
                    "(%d seeds, goal under 10 ms)\n",
                    kind.name, generate.mean_ms, generate.worst_ms, descend.mean_ms, descend.worst_ms, SEEDS);
    }

    int faults = 0;
    Clock::time_point start = Clock::now();
    for (int seed = 1; seed <= SEEDS; ++seed) {
        // An empty string means the run passed, so faults counts runs, not depths.
        const std::string fault = sweep_seeded_run(static_cast<uint64_t>(seed), 13);
        if (!fault.empty()) {
            ++faults;
            std::printf("fault: %s\n", fault.c_str());
        }
    }
    std::printf("depth check: %d seeded runs of depths 1 to 13, %d faulty, %.0f ms\n", SEEDS, faults,
                milliseconds_since(start));
    // The cast matches %llu on platforms where uint64_t is unsigned long.
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(checksum));
    // Only faults fail the program; a time over the printed goal does not.
    return faults == 0 ? 0 : 1;
}
