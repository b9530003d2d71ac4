// What the render window tests share: the test window of a suite and the
// frames drawn into it through the scene caches of tests/render/scene_worlds.h.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/draw.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "tests/render/scene_worlds.h"

// A fixed-size window that does not wait for the display; width and height
// in pixels.
inline WindowConfig scene_window_config(const char* title, int width = 1280, int height = 720) {
    WindowConfig config;
    config.title = title;
    config.swap_interval = 0;
    config.resizable = false;
    config.width = width;
    config.height = height;
    return config;
}

// Draws `frames` frames of the world and returns the last one's pixels (w by
// h, RGBA, rows from the top). After each frame the world's clock moves on by
// `clock_step` seconds; with 0 every frame shows the same moment.
inline std::vector<uint8_t> draw_scene_frames(WorldState& world, int frames, int& w, int& h, float clock_step,
                                              const SceneLook& look = {}) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < frames; ++i) {
        pump_window_events();
        begin_draw_frame();
        render_frame(world, caches_of(world), look);
        end_draw_frame();
        if (i == frames - 1) pixels = read_screen_rgba(w, h);
        present_frame();
        world.clock += clock_step;
    }
    return pixels;
}
