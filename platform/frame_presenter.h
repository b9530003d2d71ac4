// The frame presenter: draws every frame into one of two off-screen targets
// and puts the finished one on the window from a thread of its own, through a
// second GL context that shares the first one's objects.
//
// Why: a swap waits for everything the context has queued. On a software
// rasteriser that is the whole tail of the frame (the post passes and the
// composite), and the game thread would sit idle through it. Here the game
// thread fences its frame, hands it over and goes on with the next one, while
// the presenting thread waits for the fence, copies the target to the window
// and swaps. A frame is at most one frame later on screen. The copy is
// exact; drawn into a texture rather than the window's own buffer, the
// software rasteriser rounds a few pixels in ten thousand one level of 255
// the other way.
//
// Used by the window shell only (sdl_window.cpp). All calls except the
// thread's own come from the thread that owns the first context.
#pragma once
#include <cstdint>
#include <vector>

namespace frame_presenter {

// Starts the thread with `second_context`, a context sharing the current
// one's objects, for `window` (SDL_Window* and SDL_GLContext, kept opaque
// here). The presenter owns the context from then on and deletes it in
// stop(). False, with the reason on standard error, when the thread cannot
// take the context: the shell then presents the usual way.
bool start(void* window, void* second_context, int swap_interval);
// Presents what is handed over, ends the thread, deletes the second context
// and the targets. Nothing when it was not started.
void stop();
bool running();

// The framebuffer the frame draws the screen into: the target of the frame
// being drawn, made ready (free of the presenter and of the drawable's size)
// on the frame's first call. 0 (the window's own) when not running; when a
// target cannot be made, the presenter stops and frames present the usual
// way from then on.
uint32_t screen_framebuffer();

// Fences the frame drawn so far and hands its target to the thread.
void hand_over_frame();

// Waits until every frame handed over is on the window.
void wait_until_presented();

// A fence that cannot be waited on (a driver's fault) leaves the window as it
// was for that frame: the thread ends, and the drawing thread presents that
// frame, any handed over after it, and every frame from then on the usual
// way (the reason goes to standard error).

// Tests: the thread's next fence wait fails, as a driver's might.
void fail_next_fence_for_test();

// Tests: with capture on, each present keeps a copy of the window's pixels
// as the swap shows them (rows from the top, RGBA).
void set_capture(bool on);
std::vector<uint8_t> captured_rgba(int& width, int& height);
// The usual present's capture: reads the window's back buffer (w x h) when
// capture is on. Call just before the swap.
void capture_window_back_buffer(int w, int h);

}  // namespace frame_presenter
