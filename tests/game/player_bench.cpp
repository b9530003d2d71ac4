// Prints the cost of one update_player frame (its melee step included) with
// 60 creatures in the place: the player walks and swings among them.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/player.h"
#include "game/population.h"
#include "game/world.h"
#include "platform/input.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Times update_player alone, frame by frame, and prints the mean. The goal of 20 us appears in the
// printed text but is not enforced: main returns 0 whatever the cost.
int main() {
    ScriptedInput input;
    WorldState world = new_game_state(4106);
    world.creatures.clear();
    Vec2 p0 = world.player.player_pos;
    for (int i = 0; i < 60; ++i) {
        // Successive creatures turn by 0.618 of a circle while the radius grows from 0.8 to 0.8 +
        // 0.09 * 59 = 6.11, so they spread around the player in a spiral instead of lining up.
        float a = 0.618034f * 6.2831855f * static_cast<float>(i);
        float r = 0.8f + 0.09f * static_cast<float>(i);
        spawn_creature(world, static_cast<uint8_t>(i % 12 == 6 || i % 12 == 7 ? 0 : i % 12), p0.x + r * std::cos(a),
                       p0.y + r * std::sin(a), false);
    }
    // Health this large keeps the crowd at 60 through the whole run, so late frames cost as much
    // as early ones.
    for (Creature& c : world.creatures) c.health = c.max_health = 1e9f;

    const int frames = 20000;
    const float dt = 1.0f / 60.0f;
    PlayerCommand cmd;
    cmd.attack = true;
    uint64_t swings = 0;
    double total_us = 0.0;
    for (int f = 0; f < frames; ++f) {
        cmd.forward = (f / 90) % 2 == 0;
        cmd.back = !cmd.forward;
        world.player.yaw = 0.01f * static_cast<float>(f);
        world.player.stamina = 100.0f;
        world.hitstop = 0.0f;
        // Between frames the world update would age these; here they are dropped.
        world.particles.clear();
        world.floating_texts.clear();
        world.projectiles.clear();
        world.rings.clear();
        world.sounds.clear();
        bool was_done = world.player.hit_done;
        // The clock starts after the lists are cleared, which keeps that work out of the measured
        // time.
        Clock::time_point start = Clock::now();
        update_player(world, cmd, dt, NO_VOICE_SPELL);
        total_us += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // hit_done going from true to false within one update marks the start of a new swing.
        if (was_done && !world.player.hit_done) swings += 1;
    }
    std::printf("update_player with melee, 60 creatures: %.2f us a frame (%d frames, %llu swings, goal under 20 us)\n",
                total_us / frames, frames, static_cast<unsigned long long>(swings));
    return 0;
}
