// Prints the cost of one update_world step on the busiest depth of a seed
// sweep: the depth holding the most creatures among seeds 1..8 and depths
// 1..12, every creature alerted and the player (in god mode) standing in the
// middle of the busiest room.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/descent.h"
#include "game/world.h"
#include "game/world_update.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;

// Sets the depth one short and descends once, so depth 5 is stored as 4 and entered from there.
// The depth must be at least 1, since 0 would wrap round in the unsigned subtraction.
WorldState depth_world(uint64_t seed, uint32_t depth) {
    WorldState w = new_game_state(seed);
    w.depth = depth - 1;
    enter_next_depth(w);
    return w;
}

// Counts the creatures inside each room and returns the centre of the fullest, or the map's start
// when there are no rooms or that centre is not open. Room bounds are half-open, so a creature on
// the edge shared by two adjoining rooms counts for one of them.
Vec2 busiest_room_centre(const WorldState& w) {
    size_t best = 0, best_count = 0;
    for (size_t i = 0; i < w.map.rooms.size(); ++i) {
        const Room& r = w.map.rooms[i];
        size_t n = 0;
        for (const Creature& c : w.creatures)
            n += (c.pos.x >= r.x && c.pos.x < r.x + r.w && c.pos.y >= r.y && c.pos.y < r.y + r.h) ? 1 : 0;
        if (n > best_count) {
            best = i;
            best_count = n;
        }
    }
    // Has to come before rooms[best], because best is still 0 when the list is empty.
    if (w.map.rooms.empty()) return w.map.start;
    const Vec2 c = room_centre(w.map.rooms[best]);
    return cell_is_open(w.map, cell_of(c.x), cell_of(c.y)) ? c : w.map.start;
}

}  // namespace

int main() {
    uint64_t best_seed = 1;
    uint32_t best_depth = 1;
    size_t most = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        for (uint32_t depth = 1; depth <= 12; ++depth) {
            const WorldState w = depth_world(seed, depth);
            // Strictly more, so a tie keeps the earlier seed, then the shallower depth.
            if (w.creatures.size() > most) {
                most = w.creatures.size();
                best_seed = seed;
                best_depth = depth;
            }
        }
    }
    // The sweep kept only the seed and depth; the same seed builds the same world again.
    WorldState w = depth_world(best_seed, best_depth);
    w.player.player_pos = busiest_room_centre(w);
    for (Creature& c : w.creatures) {
        c.alerted = 1;
        c.state = CREATURE_CHASE;
    }
    const PlayerCommand still{};
    const int warm_up = 120, measured = 1800;
    double total_ms = 0.0, worst_ms = 0.0;
    std::vector<double> samples;  // ms a step; the median and 99th percentile stand up to a busy machine
    samples.reserve(measured);
    size_t creatures = 0, projectiles = 0, particles = 0;
    for (int step = 0; step < warm_up + measured; ++step) {
        // Refilled before every step and outside the timed span, so damage does not add up over
        // the 1920 steps.
        w.player.health = w.player.max_health;
        const Clock::time_point start = Clock::now();
        update_world(w, still, DT, 255);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        w.sounds.clear();
        // The first 120 steps, two seconds of game time, run like the others but stay out of the
        // times and the counts.
        if (step < warm_up) continue;
        total_ms += ms;
        samples.push_back(ms);
        if (ms > worst_ms) worst_ms = ms;
        creatures += w.creatures.size();
        projectiles += w.projectiles.size();
        particles += w.particles.size();
    }
    std::sort(samples.begin(), samples.end());
    const double median_ms = samples[samples.size() / 2];
    // With 1800 sorted samples this is index 1782, which leaves 17 samples above it; the median is
    // index 900.
    const double p99_ms = samples[samples.size() * 99 / 100];
    std::printf("update_world on seed %llu depth %u (%zu creatures at the start): %.4f ms a step on average, "
                "%.4f ms median, %.4f ms at the 99th percentile, %.4f ms at worst, over %d steps; on average "
                "%.1f creatures, %.1f projectiles, %.1f particles\n",
                static_cast<unsigned long long>(best_seed), best_depth, most, total_ms / measured, median_ms, p99_ms,
                worst_ms, measured,
                static_cast<double>(creatures) / measured, static_cast<double>(projectiles) / measured,
                static_cast<double>(particles) / measured);
    return 0;
}
