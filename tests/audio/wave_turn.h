// One whole turn of a wave in radians, for the reference formulas the audio
// tests compute their expected samples from.
#pragma once
#include <numbers>

inline constexpr double TAU = 2.0 * std::numbers::pi;  // radians
