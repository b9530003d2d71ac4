// How long the 2D layer keeps the CPU busy in a frame of 2,000 glyphs and
// 1,000 rectangles at 1280x720, how many draw calls that takes, and whether
// a repeated frame allocates anything.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/draw.h"
#include "platform/font.h"
#include "platform/window.h"
#include "tests/support/allocation_counter.h"


int main() {
    WindowConfig config;
    config.hidden = true;
    config.swap_interval = 0;
    config.title = "draw benchmark";
    if (!open_window(config)) return 1;

    // 100 lines of 20 glyphs (spaces included: they cost a lookup, not a quad).
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        std::string s = "Depth " + std::to_string(i) + " souls ";
        while (s.size() < 20) s += char('a' + (i + int(s.size())) % 26);
        lines.push_back(s.substr(0, 20));
    }
    const int warm_up = 5, frames = 60;
    double cpu_seconds = 0;     // begin_draw_frame to end_draw_frame, flushes included
    double submit_seconds = 0;  // of which in the GL upload and draw calls
    size_t allocations = 0;
    int draw_calls = 0;
    for (int f = 0; f < warm_up + frames; ++f) {
        pump_window_events();
        size_t allocations_before = heap_allocations();
        auto start = std::chrono::steady_clock::now();
        begin_draw_frame();
        clear_background(Color{12, 10, 16, 255});
        for (int i = 0; i < 1000; ++i) {
            float x = float((i * 37) % 1240), y = float((i * 53) % 700);
            draw_rectangle(x, y, 40, 20, Color{uint8_t(i), uint8_t(i * 3), 90, 200});
        }
        for (int i = 0; i < 100; ++i)
            draw_text(lines[size_t(i)], float(20 + (i % 4) * 300), float(20 + (i / 4) * 28),
                      default_font(), uint16_t(16 + i % 3 * 2), Color{230, 220, 200, 255});
        end_draw_frame();
        auto stop = std::chrono::steady_clock::now();
        if (f >= warm_up) {
            cpu_seconds += std::chrono::duration<double>(stop - start).count();
            allocations += heap_allocations() - allocations_before;
            draw_calls = last_frame_draw_stats().draw_calls;
            submit_seconds += last_frame_draw_stats().submit_seconds;
        }
        present_frame();
    }
    close_window();
    std::printf("draw_2d_frame: 2000 glyphs + 1000 rectangles at 1280x720, %d frames\n", frames);
    std::printf("cpu_ms_per_frame=%.3f (goal under 1)\n", 1000.0 * cpu_seconds / frames);
    std::printf("cpu_ms_batching=%.3f (shapes, glyph lookups, vertex writes)\n",
                1000.0 * (cpu_seconds - submit_seconds) / frames);
    std::printf("cpu_ms_gl_submit=%.3f (buffer uploads and draw calls, driver included)\n",
                1000.0 * submit_seconds / frames);
    std::printf("draw_calls_per_frame=%d\n", draw_calls);
    std::printf("allocations_per_frame=%.1f\n", double(allocations) / frames);
    return 0;
}
