// The immediate-mode drawing layer on the window's GL context.
#pragma once
#include <cstdint>

struct WindowConfig;

struct Color { uint8_t r = 0, g = 0, b = 0, a = 255; };

// Called by the window shell once the GL context exists / before it goes.
bool open_draw_layer(const WindowConfig& config);
void close_draw_layer();

// Bracket one frame's drawing; end_draw_frame flushes what is batched.
void begin_draw_frame();
void end_draw_frame();

void clear_background(Color color);
