// Colours handed to the mesh primitives: the game's RGBA `Colour` (floats,
// nominally 0..1), stored in a vertex as bytes by colour_byte.
#pragma once
#include "game/effects.h"

// The red, green and blue channels times f, each capped at 1; alpha kept.
inline constexpr Colour scale_colour(Colour c, float f) {
    auto cap = [](float v) { return v < 1.0f ? v : 1.0f; };
    return {cap(c.r * f), cap(c.g * f), cap(c.b * f), c.a};
}
