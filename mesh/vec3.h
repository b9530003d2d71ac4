// Points, vectors and colours of the procedural meshes. World units; y is up.
#pragma once
#include <cmath>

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

// RGBA, nominally 0..1 each; stored in a vertex as bytes by colour_byte.
struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// A colour given as byte values over 255, opaque.
inline constexpr Colour rgb255(float r, float g, float b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

// The red, green and blue channels times f, each capped at 1; alpha kept.
inline constexpr Colour scale_colour(Colour c, float f) {
    auto cap = [](float v) { return v < 1.0f ? v : 1.0f; };
    return {cap(c.r * f), cap(c.g * f), cap(c.b * f), c.a};
}

inline constexpr float TWO_PI = 6.28318530717958647692f;
inline constexpr float PI = 3.14159265358979323846f;
