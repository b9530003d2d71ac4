// The per-place atmosphere and the lights the world material is given each
// frame: the eight nearest fixed lights, the four moving lights, the lantern
// and the moonlight.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/terrain.h"
#include "mesh/vec3.h"

struct WorldState;

struct Atmosphere {
    float fog[3] = {0, 0, 0};      // fog and clear colour
    float density = 0.0f;          // fog density per unit of view depth
    float ambient[3] = {0, 0, 0};  // ambient colour
};

// Fog colour, density and ambient of the current place (depth 0 is the hub).
Atmosphere choose_atmosphere(const DepthMap& map, uint32_t depth);

// Fixed lights considered: those whose ground position lies within this many
// units of the eye, horizontally.
inline constexpr float FIXED_LIGHT_REACH = 26.0f;
inline constexpr int FIXED_LIGHT_SLOTS = 8;
inline constexpr int MOVING_LIGHT_SLOTS = 4;

// Indices into `lights` of up to eight lights nearest the eye within reach,
// nearest first; equal distances keep list order. Returns how many.
int choose_fixed_lights(std::span<const PointLight> lights, float eye_x, float eye_z,
                        std::array<uint32_t, FIXED_LIGHT_SLOTS>& chosen);

// The world material's light arrays, vec4 each.
struct LightUniforms {
    std::array<float, 4 * FIXED_LIGHT_SLOTS> fixed_pos{};   // xyz, w radius
    std::array<float, 4 * FIXED_LIGHT_SLOTS> fixed_col{};
    std::array<float, 4 * MOVING_LIGHT_SLOTS> moving_pos{};
    std::array<float, 4 * MOVING_LIGHT_SLOTS> moving_col{};
};

// Fixed lights flicker each with its own phase; moving lights are the effect
// rings, then the glowing projectiles nearest first. `t` is the world clock
// in seconds.
LightUniforms gather_light_uniforms(const WorldState& world, std::span<const PointLight> lights, Vec3 eye,
                                    float t);

// Direction towards the moon (unit length).
inline constexpr float MOON_DIRECTION[3] = {0.41521114f, 0.61293077f, -0.67224663f};
