// Points and vectors of the procedural meshes. World units; y is up.
#pragma once
#include <cmath>

#include "game/scalar.h"

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline constexpr Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline constexpr Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline constexpr bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }

// a divided by its length, or (0, 0, 0) when the reciprocal of the length is
// not a positive finite number (zero, infinite or NaN length).
inline Vec3 normalize_or_zero(Vec3 a) {
    float inverse = 1.0f / length(a);
    if (!(inverse > 0.0f) || !std::isfinite(inverse)) return {};
    return a * inverse;
}


// The world's up direction.
inline constexpr Vec3 WORLD_UP{0.0f, 1.0f, 0.0f};

// The level unit vector at `angle` radians from +x towards +z, and the one a
// quarter turn on from it.
inline Vec3 along(float angle) { return {std::cos(angle), 0.0f, std::sin(angle)}; }
inline Vec3 across(float angle) { return {-std::sin(angle), 0.0f, std::cos(angle)}; }
