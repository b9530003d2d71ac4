// Prints how long a fresh world and one cave depth take to build.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "game/cave.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time cannot distort the result, and the double
// period keeps fractions of a millisecond.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const int worlds = 50;
    const int caves = 200;
    uint64_t checksum = 0;  // keeps the work from being optimised away

    Clock::time_point start = Clock::now();
    for (int i = 0; i < worlds; ++i) {
        WorldState world = new_game_state(static_cast<uint64_t>(i) + 1);
        // Each world is also destroyed inside the loop, so the mean includes its teardown.
        checksum += world.rng;
    }
    double world_ms = milliseconds_since(start) / worlds;

    // Restarting the clock keeps the worlds' time out of the cave figure.
    start = Clock::now();
    for (int i = 0; i < caves; ++i) {
        uint64_t rng = seed_random_state(static_cast<uint64_t>(i) + 1000);
        // The biome changes with every cave, so the mean is spread over all of them.
        DepthMap map = generate_cave_layout(rng, Biome(i % BIOME_COUNT));
        checksum += static_cast<uint64_t>(map.rooms.size());
    }
    double cave_ms = milliseconds_since(start) / caves;

    std::printf("new_game_state: %.3f ms a world (%d worlds)\n", world_ms, worlds);
    std::printf("generate_cave_layout: %.3f ms a depth (%d depths, goal under 5 ms)\n", cave_ms, caves);
    // Printing the sum makes the results observable, and the cast matches %llu whatever type
    // uint64_t is.
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(checksum));
    return 0;
}
