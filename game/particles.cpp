/*
 * Makes particles and ground rings, and moves, ages and removes them. The spawning calls append to
 * the world's lists and reject bad numbers on entry; the stepping calls drop what has expired or
 * stopped being finite. Lists stay in order of creation, which lets the particle limit discard the
 * oldest from the front. Draws come from the one world generator, so adding, removing or
 * reordering a draw changes the random results that follow.
 */
#include "game/particles.h"

#include <algorithm>
#include <cmath>

#include "game/rng.h"
#include "game/tables.h"
#include "game/world.h"

namespace {

bool finite2(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

bool particle_is_finite(const Particle& p) {
    return finite2(p.x, p.y) && finite2(p.vx, p.vy) && std::isfinite(p.life) && std::isfinite(p.drag);
}

// Multiplied by dt to give one frame's probability, about 0.33 at 60 frames a second. At most one
// ember appears per call, so frames of 0.05 s or longer cannot raise the rate further.
constexpr float TORCH_EMBER_RATE = 20.0f;     // chances per second
constexpr float TORCH_EMBER_RANGE = 16.0f;    // world units from the player
constexpr float TORCH_EMBER_RISE = -0.55f;    // map y offset from the torch point

}  // namespace

std::optional<Colour> trail_colour(uint8_t look) {
    switch (look) {
    case LOOK_ARROW: return std::nullopt;
    case LOOK_BOLT: return colour_from_bytes(255, 140, 50);
    case LOOK_SOUL_BOLT:
    case LOOK_BLADE_WAVE: return colour_from_bytes(120, 210, 255);
    case LOOK_KING_SHOT: return colour_from_bytes(190, 110, 255);
    default: return colour_from_bytes(230, 220, 170);
    }
}

Colour spell_ring_colour(uint8_t style) {
    // Both ends are checked before style indexes the colour table.
    if (style < SPELL_SILVER_WARD || style >= SPELL_COUNT) return colour_from_bytes(255, 255, 255);
    const SpellColour& c = SPELL_COLOURS[style];
    return colour_from_bytes(c.r, c.g, c.b, 255);
}

void spawn_particles(std::vector<Particle>& particles, uint64_t& rng, float x, float y, uint32_t n,
                     Colour color, float max_speed, uint8_t glow) {
    // Rejected before the loop, so a refused burst draws no random numbers.
    if (!finite2(x, y) || !std::isfinite(max_speed)) return;
    for (uint32_t i = 0; i < n; ++i) {
        const float theta = TAU * draw_random_unit(rng);
        // Speeds run from 0.2 to max_speed: with a maximum of 3.5, a draw of 0.5 gives 1.85.
        const float speed = 0.2f + (max_speed - 0.2f) * draw_random_unit(rng);
        Particle p;
        p.x = x;
        p.y = y;
        p.life = 0.3f + 0.5f * draw_random_unit(rng);
        p.size = 0.04f + 0.07f * draw_random_unit(rng);
        p.vx = std::cos(theta) * speed;
        p.vy = std::sin(theta) * speed;
        // full_life is the longest possible life, not this particle's own, so one drawn at 0.4 s
        // begins with half of its full life left.
        p.full_life = 0.8f;
        p.drag = 3.5f;
        p.color = color;
        p.glow = glow;
        particles.push_back(p);
    }
}

void spawn_particles(WorldState& world, float x, float y, uint32_t n, Colour color, float max_speed,
                     uint8_t glow) {
    spawn_particles(world.particles, world.rng, x, y, n, color, max_speed, glow);
}

// Every ring starts at 0.2; one of no duration, or with a value that is not
// finite, is never made (the renderer divides by the duration).
void push_ring(WorldState& world, float x, float y, float end_radius, float duration, Colour color, uint8_t style) {
    // The negated comparison refuses zero and negative durations alike.
    if (!finite2(x, y) || !std::isfinite(end_radius) || !std::isfinite(duration) || !(duration > 0.0f)) return;
    EffectRing ring;
    ring.x = x;
    ring.y = y;
    ring.start_radius = 0.2f;
    ring.end_radius = end_radius;
    ring.duration = duration;
    ring.color = color;
    ring.style = style;
    world.rings.push_back(ring);
}

void push_effect_ring(WorldState& world, float x, float y, Colour color) {
    push_ring(world, x, y, 2.0f, 0.3f, color, RING_STYLE_PLAIN);
}

void push_plain_ring(WorldState& world, float x, float y, float end_radius, float duration, Colour color) {
    push_ring(world, x, y, end_radius, duration, color, RING_STYLE_PLAIN);
}

void push_spell_effect(WorldState& world, float x, float y, float end_radius, float duration, uint8_t style) {
    // The style serves twice: it selects the colour and is stored in the ring.
    push_ring(world, x, y, end_radius, duration, spell_ring_colour(style), style);
}

void step_particles(std::vector<Particle>& particles, float dt) {
    // Survivors are packed towards the front in place. kept never passes i, so a write cannot
    // overwrite a particle still to be read.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle p = particles[i];
        p.life -= dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        // Drag applies after the move, so this frame's motion uses the undamped speed. A drag of
        // 3.5 at 60 frames a second keeps about 94% of the speed each frame.
        const float damping = std::exp(-p.drag * dt);
        p.vx *= damping;
        p.vy *= damping;
        if (!(p.life > 0.0f) || !particle_is_finite(p)) continue;
        particles[kept++] = p;
    }
    particles.resize(kept);
    // New particles are appended, so the front holds the oldest and the excess is cut there.
    if (particles.size() > PARTICLE_LIMIT)
        particles.erase(particles.begin(),
                        particles.begin() + static_cast<std::ptrdiff_t>(particles.size() - PARTICLE_LIMIT));
}

void age_effect_rings(std::vector<EffectRing>& rings, float dt) {
    for (EffectRing& ring : rings) ring.age += dt;
}

void remove_finished_rings(std::vector<EffectRing>& rings) {
    // A ring whose numbers are not finite never reaches its end: it goes too.
    std::erase_if(rings, [](const EffectRing& r) {
        // Negating the comparison also removes a ring whose age or duration is not a number.
        return !(r.age < r.duration) || !finite2(r.x, r.y) || !finite2(r.start_radius, r.end_radius);
    });
}

void spawn_torch_embers(WorldState& world, float dt) {
    // Drawn before any test, so each call uses up at least one number even where there are no
    // torches.
    const float u = draw_random_unit(world.rng);
    const std::vector<Vec2>& torches = world.map.torches;
    if (!(u < TORCH_EMBER_RATE * dt) || torches.empty()) return;
    size_t index = 0;
    // A single torch needs no draw, so the count of numbers used depends on how many torches the
    // map has.
    if (torches.size() >= 2) index = draw_random_int(world.rng) % torches.size();
    const float x = torches[index].x;
    const float y = torches[index].y + TORCH_EMBER_RISE;
    const float dx = x - world.player.player_pos.x;
    const float dy = y - world.player.player_pos.y;
    if (!(dx * dx + dy * dy < TORCH_EMBER_RANGE * TORCH_EMBER_RANGE)) return;
    // Separate statements fix which draw goes to which axis.
    const float u1 = draw_random_unit(world.rng);
    const float u2 = draw_random_unit(world.rng);
    Particle p;
    p.x = x;
    p.y = y;
    p.vx = 0.6f * u1 - 0.3f;
    // Ranges from -1.4 to -0.5, so the ember always sets off towards smaller y, the same way as
    // its start offset.
    p.vy = 0.9f * u2 - 1.4f;
    p.life = 0.7f;
    p.full_life = 0.7f;
    p.size = 0.05f;
    p.color = colour_from_bytes(255, 170, 70);
    p.drag = 0.5f;
    p.glow = 1;
    world.particles.push_back(p);
}
