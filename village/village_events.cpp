/*
 * Writes toasts into the world, advances its random generator and does small number work for the
 * village code. Both random helpers step the same world.rng, so adding or reordering a draw
 * changes the results that follow.
 */
#include "village/village_events.h"

#include <cmath>
#include <limits>

#include "game/rng.h"
#include "game/particles.h"
#include "game/world.h"
#include "game/scalar.h"

namespace {

}  // namespace

void show_toast(WorldState& world, std::string text, float seconds) {
    world.toast = std::move(text);
    world.toast_time = seconds;
}

uint64_t next_random_output(WorldState& world) {
    world.rng = step_random(world.rng);
    return world.rng * RANDOM_OUTPUT_MULTIPLIER;
}

float next_random_unit(WorldState& world) { return draw_random_unit(world.rng); }

float wrap_angle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    // fmod leaves a value within one full turn either side, so a single correction suffices: 3.5
    // becomes about -2.78.
    float r = std::fmod(a, FULL_TURN);
    if (r > HALF_TURN) r -= FULL_TURN;
    if (r < -HALF_TURN) r += FULL_TURN;
    return r;
}

uint32_t add_saturating(uint32_t a, uint64_t b) {
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    // Compared before adding, since a + b could itself wrap in 64 bits.
    return b >= limit - a ? uint32_t(limit) : uint32_t(a + b);
}

void spawn_village_sparks(WorldState& world, float x, float z, uint32_t n, Colour colour, float max_speed) {
    spawn_particles(world, x, z, n, colour, max_speed, 0);
}
