// A point projected to the screen, and a box on it: logical pixels from the
// top-left corner, y down.
#pragma once

struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
};

// A box on the screen: its top-left corner and its size, logical pixels.
struct ScreenBox {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// Whether two boxes share any area (touching edges do not).
constexpr bool boxes_meet(const ScreenBox& a, const ScreenBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
