// The short-lived things of a place: projectiles, particles, ground rings,
// floating texts, ground stains, announced area strikes and queued blasts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// RGBA, each 0..1.
struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// A colour given as bytes, stored as floats (byte / 255).
constexpr Colour colour_from_bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return Colour{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

enum ProjectileLook : uint8_t {
    LOOK_ARROW = 0,
    LOOK_BOLT = 1,         // creature bolts and spell bolts
    LOOK_SOUL_BOLT = 2,
    LOOK_BLADE_WAVE = 3,   // the player's melee waves
    LOOK_KING_SHOT = 4,    // Hollow King
    LOOK_WARDEN_SHOT = 5,  // Bell Warden
};

// A bolt, arrow or ring shot in flight.
struct Projectile {
    std::vector<uint32_t> hit_serials;  // creatures already hit
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;  // units per second
    float radius = 0.0f;         // hit radius, world units
    float damage = 0.0f;         // per hit
    float life = 0.0f;           // seconds left
    int32_t pierce = 0;          // further creatures it may pass through
    uint8_t friendly = 0;        // 1: the player's, hits creatures and containers
    uint8_t dying = 0;           // removed at the end of the step
    uint8_t look = LOOK_ARROW;
};

// A spark, ember or drop of blood; at most 1400 after each step.
struct Particle {
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;  // units per second
    float life = 0.0f;           // seconds left
    float full_life = 0.0f;      // seconds, for fading
    float size = 0.0f;           // world units
    Colour color;
    float drag = 0.0f;           // per second: velocity × exp(−drag × dt)
    uint8_t glow = 0;            // glowing sparks float up, plain ones sink
};

inline constexpr size_t PARTICLE_LIMIT = 1400;

inline constexpr uint8_t RING_STYLE_PLAIN = 255;

// An expanding ground ring of a spell, blast or warning.
struct EffectRing {
    float x = 0.0f, y = 0.0f;
    float start_radius = 0.0f;  // world units at age 0
    float end_radius = 0.0f;    // world units at the end of its life
    float age = 0.0f;           // seconds
    float duration = 0.0f;      // seconds
    Colour color;
    uint8_t style = RING_STYLE_PLAIN;  // 255 plain; spell kind 6..11 draws its sigil
};

// A number or word rising over the world for a short time.
struct FloatingText {
    std::string text;
    float x = 0.0f, y = 0.0f;  // ground-plane position
    Colour color;
    float life = 0.0f;         // seconds left
    uint8_t emphasis = 0;      // drawn larger
};

// A stain on the ground; cleared with the place.
struct GroundDecal {
    Colour color;
    float x = 0.0f, y = 0.0f;
    float size = 0.0f;  // radius, world units
};

// A delayed area strike, announced on the ground before it lands.
struct SlamZone {
    float x = 0.0f, y = 0.0f;
    float radius = 0.0f;   // world units
    float elapsed = 0.0f;  // seconds since placed
    float delay = 0.0f;    // seconds from placing to landing
    float damage = 0.0f;   // to the player
};

// An explosion queued during the frame, set off after the creature step.
struct PendingBlast {
    float x = 0.0f, y = 0.0f;
    float radius = 0.0f;  // world units
    float damage = 0.0f;
};
