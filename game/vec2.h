// A point or direction of the map plane: x is world x, y is world z of the 3D
// view; one unit is one map cell.
#pragma once
#include <cmath>

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline bool operator==(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }

// The length of v, map units.
inline float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Lengths below this count as zero when a direction is normalised, world units.
inline constexpr float NEAR_ZERO = 0.00001f;
