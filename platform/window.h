// The window shell: one window with an OpenGL 3.3 core context, the message
// loop, and the few window controls the game needs. One backend file
// (sdl_window.cpp) implements it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IconImage {
    int size = 0;                  // edge length, pixels
    std::vector<uint8_t> rgba;     // size*size*4 bytes, rows from the top
};

enum TextureFilter : uint8_t { FILTER_NEAREST = 0, FILTER_LINEAR = 1 };

struct WindowConfig {
    std::string title = "Orvek Vorne";
    int width = 1280;                   // pixels
    int height = 720;                   // pixels
    bool high_dpi = false;              // ask for a high-DPI back buffer
    bool fullscreen = false;
    int sample_count = 1;               // 1 = no multisampling
    bool resizable = true;
    std::vector<IconImage> icons;       // the backend uses the largest one
    int swap_interval = 1;              // 1 = wait for the display
    bool continuous_redraw = true;      // run a frame every frame, not only on input
    TextureFilter default_filter = FILTER_LINEAR;  // 2D layer's default texture filter
    int batch_vertices = 10000;         // 2D layer: vertices a draw call
    int batch_indices = 5000;           // 2D layer: indices a draw call
    bool hidden = false;                // tests: create the window without showing it
};

// Runs the shell: opens the window, then once a frame fills the input record,
// calls `frame` and presents, until `frame` returns false. Returns after the
// window is closed. A failure to open the window or its GL context prints the
// reason to standard error and returns false.
bool run_window(const WindowConfig& config, const std::function<bool()>& frame);

// Lower-level pieces of run_window, for tests that want a GL context and drive
// frames themselves.
bool open_window(const WindowConfig& config);
void close_window();
bool window_is_open();
void pump_window_events();   // reads pending events into the input record
void present_frame();        // shows the frame drawn: swaps, or hands it to the presenting thread

// Whether frames go to the window from a thread of their own (see
// frame_presenter.h); the picture is the same either way but for one level
// of rounding on a few pixels in ten thousand.
bool presents_from_thread();
// The GL renderer string of the window's context ("" without a window).
std::string renderer_name();
// Tests: keep a copy of what each present puts on the window, and read the
// last one (waiting for frames still on their way). Rows from the top, RGBA.
void capture_presented_frames(bool on);
std::vector<uint8_t> read_presented_rgba(int& width, int& height);
// Tests: the window's picture as the display itself holds it (on X11 read
// back from the server, once every frame handed over is on the window), at
// the window's real size; rows from the top, RGBA. Empty (0 x 0) where the
// window system cannot be read back.
std::vector<uint8_t> read_window_from_display(int& width, int& height);

// True once the user asked to close the window (close button, Alt+F4).
bool window_close_requested();

void show_cursor();
void hide_cursor();
bool is_cursor_shown();          // what the last show_cursor / hide_cursor asked for
void grab_cursor(bool grabbed);  // relative mouse mode: hidden, confined, motion only
bool is_cursor_grabbed();
// Fullscreen on or off. Where no window manager runs to grant it, the
// window covers its display itself, and goes back to its windowed size.
void set_fullscreen(bool on);
void set_window_size(int width, int height);  // pixels; tests resize the window with it
bool is_fullscreen();
bool is_window_foreground();     // the game window has keyboard focus

// Physical size of the drawable in pixels (what glViewport wants): the
// window's real size, read as the frame's input is (pump_window_events),
// which is not always the size SDL believes (a fullscreen that no window
// manager granted).
int drawable_width();
int drawable_height();
