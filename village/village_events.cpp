#include "village/village_events.h"

#include <cmath>
#include <limits>

#include "game/rng.h"
#include "game/world.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530718f;

}  // namespace

void show_toast(WorldState& world, std::string text, float seconds) {
    world.toast = std::move(text);
    world.toast_time = seconds;
}

void queue_sound(WorldState& world, uint8_t id, float volume) { world.sounds.push_back(SoundEvent{id, volume}); }

uint64_t next_random_output(WorldState& world) {
    world.rng = step_random(world.rng);
    return world.rng * RANDOM_OUTPUT_MULTIPLIER;
}

float next_random_unit(WorldState& world) { return draw_random_unit(world.rng); }

float wrap_angle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    float r = std::fmod(a, TWO_PI);
    if (r > PI) r -= TWO_PI;
    if (r < -PI) r += TWO_PI;
    return r;
}

uint32_t add_saturating(uint32_t a, uint64_t b) {
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    return b >= limit - a ? uint32_t(limit) : uint32_t(a + b);
}

void spawn_village_sparks(WorldState& world, float x, float z, uint32_t n, Colour colour, float max_speed) {
    for (uint32_t i = 0; i < n; ++i) {
        Particle p;
        const float angle = TWO_PI * next_random_unit(world);
        const float speed = 0.2f + (max_speed - 0.2f) * next_random_unit(world);
        p.life = 0.3f + 0.5f * next_random_unit(world);
        p.size = 0.04f + 0.07f * next_random_unit(world);
        p.x = x;
        p.y = z;
        p.vx = std::cos(angle) * speed;
        p.vy = std::sin(angle) * speed;
        p.full_life = 0.8f;
        p.drag = 3.5f;
        p.color = colour;
        p.glow = 0;
        world.particles.push_back(p);
    }
}
