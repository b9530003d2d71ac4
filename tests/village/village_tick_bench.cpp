// What one village tick costs: a calm evening on the plaza, and a raid.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "game/world.h"
#include "village_fixture.h"
#include "village_world_stand_in.h"
#include "village/village_layout.h"
#include "village/village_raid.h"
#include "village/village_tavern.h"
#include "village/village_tick.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;

struct Figures {
    double mean_ms = 0.0, p99_ms = 0.0, worst_ms = 0.0;
};

// Between timed ticks, untimed: the stand-in world step, or only the arrows
// taken away so that a wave stands alive under the archers' eyes.
void keep_wave_standing(WorldState& world, float) {
    world.projectiles.clear();
    world.particles.clear();
    world.floating_texts.clear();
    world.sounds.clear();
}

// Times `steps` ticks (the step between them untimed).
Figures time_ticks(WorldState& world, int steps, void (*between)(WorldState&, float) = step_world_stand_in) {
    Figures f;
    double total = 0.0;
    std::vector<double> all;
    all.reserve(size_t(steps));
    for (int i = 0; i < steps; ++i) {
        world.prompt.reset();
        const Clock::time_point start = Clock::now();
        village_tick(world, DT, false);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        total += ms;
        all.push_back(ms);
        if (ms > f.worst_ms) f.worst_ms = ms;
        between(world, DT);
    }
    f.mean_ms = total / steps;
    std::sort(all.begin(), all.end());
    f.p99_ms = all[all.size() * 99 / 100];
    return f;
}

}  // namespace

int main() {
    WorldState world = village_world(21);
    stand_at(world, 60.5f, 50.5f, 0.0f);
    for (int i = 0; i < 600; ++i) {  // ten seconds to settle
        village_tick(world, DT, false);
        step_world_stand_in(world, DT);
    }
    const size_t figures = world.village.villagers.size();
    const Figures calm = time_ticks(world, 20000);
    std::printf("village_tick, calm (%zu figures, %zu firework particles at the end): %.4f ms a step, 99th percentile %.4f ms, worst %.3f ms\n",
                figures, world.village.village_particles.size(), calm.mean_ms, calm.p99_ms, calm.worst_ms);

    world.village.quest = 4;  // Thin the Dark: the raid runs long
    start_raid(world);
    for (int i = 0; i < 60 * 8; ++i) {
        village_tick(world, DT, false);
        step_world_stand_in(world, DT);
    }
    const Figures raid = time_ticks(world, 5000);
    std::printf("village_tick, raid (wave %u, %zu creatures): %.4f ms a step, 99th percentile %.4f ms, worst %.3f ms\n",
                world.village.raid_wave, world.creatures.size(), raid.mean_ms, raid.p99_ms, raid.worst_ms);

    // A whole wave alive at the edge of the clearing: every archer looks for
    // a creature in reach and tests its sight line each step.
    WorldState wave = village_world(23);
    stand_at(wave, 60.5f, 50.5f, 0.0f);
    wave.village.quest = 4;
    wave.village.guards = 8;
    layout_village(wave);  // the eight hired archers on watch too
    start_raid(wave);
    wave.village.raid_wave = 10;  // the tenth wave: 23 creatures
    for (int i = 0; i < 60 * 4 && wave.creatures.empty(); ++i) village_tick(wave, DT, false);
    const size_t archers = size_t(std::count_if(wave.village.villagers.begin(), wave.village.villagers.end(),
                                                [](const Villager& v) { return v.guard != 0; }));
    const Figures standing = time_ticks(wave, 5000, keep_wave_standing);
    std::printf("village_tick, a wave standing (%zu creatures, %zu archers): %.4f ms a step, 99th percentile %.4f ms, worst %.3f ms\n",
                wave.creatures.size(), archers, standing.mean_ms, standing.p99_ms, standing.worst_ms);

    WorldState tavern = village_world(22);
    enter_tavern(tavern);
    const Figures inside = time_ticks(tavern, 20000);
    std::printf("village_tick, tavern (%zu goblins): %.4f ms a step, 99th percentile %.4f ms, worst %.3f ms\n",
                tavern.village.villagers.size(), inside.mean_ms, inside.p99_ms, inside.worst_ms);
    return 0;
}
