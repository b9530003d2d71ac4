// The short-lived things of a place in the frame: projectiles, ground
// decals, attack telegraphs, effect rings with their spell sigils, loot, the
// summoned wisp and particles, drawn from the world's lists in that order.
#pragma once
#include <cstdint>

#include "mesh/mesh_batch.h"
#include "render/creature_pass.h"

struct WorldState;

// The per-item random source of the effects and the ambient extras: on
// unsigned 32-bit integers with wrapping arithmetic, a = key ^ stream,
// b = a ^ (a >> 13), m = b * 0x4BF19F61, hash = m ^ (m >> 16).
struct EffectHash {
    uint32_t hash = 0;
    uint32_t product = 0;  // m
};
EffectHash effect_hash_of(uint32_t key, uint32_t stream);
inline uint32_t effect_hash(uint32_t key, uint32_t stream) { return effect_hash_of(key, stream).hash; }

// The key of the n-th item of a loop.
inline constexpr uint32_t EFFECT_KEY_STEP = 0x165667B1u;
inline constexpr uint32_t effect_key(uint32_t n) { return n * EFFECT_KEY_STEP; }

// The particle stream and the 0..0.99 random value of the n-th particle.
inline constexpr uint32_t PARTICLE_STREAM = 0x93D6B06Au;
float particle_random(uint32_t n);

// An effect ring's radius at its age: an ease-out from the start radius to
// the end radius, start + (end − start)(1 − q²) with q = 1 − age / duration.
float effect_ring_radius(float start, float end, float age, float duration);

// How far the filling disc of an attack telegraph has grown, 0..1; a
// telegraph without a duration is full at once.
float telegraph_fill(float elapsed, float duration);

// The life fraction of a particle, clamped to 0..1; a particle without a
// positive full life is not drawn.
float particle_fraction(float life, float full_life);

// The particle's height above the ground and its sprite's half size: a
// glowing ember rises as it ages, a plain spark falls.
struct ParticleSprite {
    float lift = 0.0f;       // world units above the ground
    float half_size = 0.0f;  // world units
    float alpha = 0.0f;
};
ParticleSprite particle_sprite(float p, float random, float size, float alpha, bool glow);

// The strength of the summoned wisp, 0 when gone, fading over its last second.
float wisp_strength(float wisp_time);

// Everything above into the batches: arrows into `opaque`, the rest into
// `glow`.
void draw_effects_pass(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow);
