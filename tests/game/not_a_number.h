// A quiet NaN for the tests that feed the game a number that is not one.
#pragma once
#include <limits>

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
