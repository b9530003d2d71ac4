// Colours handed to the mesh primitives: the game's RGBA `Colour` (floats,
// nominally 0..1), stored in a vertex as bytes by colour_byte.
#pragma once
#include "game/effects.h"

// The red, green and blue channels times f, each capped at 1; alpha kept.
inline constexpr Colour scale_colour(Colour c, float f) {
    auto cap = [](float v) { return v < 1.0f ? v : 1.0f; };
    return {cap(c.r * f), cap(c.g * f), cap(c.b * f), c.a};
}

// An RGBA colour from its channels, alpha 1 unless given.
inline constexpr Colour rgb(float r, float g, float b, float a = 1.0f) { return Colour{r, g, b, a}; }

// c with its alpha replaced by a.
inline constexpr Colour with_alpha(Colour c, float a) { return Colour{c.r, c.g, c.b, a}; }
