// The colour helpers and the plain panel the shell's screens share.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/draw.h"
#include "shell/ui.h"

// A colour from 0..255 channels through the drawing layer's float rule.
inline Color rgba(int r, int g, int b, float alpha = 1.0f) {
    return color_from_floats(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, alpha);
}

// A colour that keeps the 0..255 channels as given; alpha 0..1, rounded.
inline Color byte_rgba(int r, int g, int b, float alpha = 1.0f) {
    return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f))};
}

// A UI colour for the drawing layer.
inline Color to_color(UiColor c) { return color_from_floats(c.r, c.g, c.b, c.a); }

// A dark panel with a thin warm border, s the UI scale.
inline void panel(float x, float y, float w, float h, float s) {
    draw_rectangle(x, y, w, h, rgba(21, 18, 25, 0.92f));
    draw_rectangle_lines(x, y, w, h, std::max(s, 1.0f), rgba(78, 65, 61));
}
