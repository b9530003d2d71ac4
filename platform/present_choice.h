// Whether the window presents its frames from a thread of its own (the
// frame presenter) or the usual way. The presenter was measured to help
// only on a software rasteriser, whose swap holds the game thread through
// the whole tail of the frame (+8 to +13 % in the heaviest depth on a loaded
// eight-core machine, nothing on two cores); it costs a second context and
// thread and up to a frame of latency. A GPU driver's swap does not hold the
// game thread like that, so there it is left off.
//
// Nor is it used on llvmpipe, although that is the software rasteriser it
// was measured on: llvmpipe's contexts are not safe drawing at once on two
// threads. The presenting thread's swap asks every context of the screen
// whether it still uses the window's buffer, and so walks the drawing
// context's scenes while the drawing thread recycles them and frees their
// lists, without a lock between the two (Mesa 22.3.6: the harness scenes
// crashed inside the presenting thread's swap, a few runs in a hundred under
// load). The same check runs on the drawing thread when it maps a buffer or
// texture, and can walk the presenter's scenes the same way. Keeping the drawing thread out of GL
// through every blit and swap would take back the overlap the presenter is
// for, so on llvmpipe frames present on the drawing thread.
//
// ORVEK_PRESENT_THREAD=1 or 0 forces either way (1 on llvmpipe risks that
// crash; the window tests of the presenter itself use it); a multisampled
// window never uses it (its targets are not multisampled).
#pragma once
#include <string>
#include <string_view>

struct PresentChoice {
    bool threaded = false;
    std::string reason;  // one line for the log, without the "window: " head
};

// `forced` is the value of ORVEK_PRESENT_THREAD (absent: nullptr), `renderer`
// the GL renderer string (absent: nullptr).
PresentChoice choose_present_way(const char* forced, const char* renderer, int sample_count);

// Whether a GL renderer string names a software rasteriser (llvmpipe,
// softpipe, SWR, SwiftShader, a "Software Rasterizer" or "Basic Render
// Driver"), in any case.
bool is_software_rasteriser(std::string_view renderer);
// Whether it names llvmpipe, whose contexts cannot draw on two threads at once.
bool is_llvmpipe(std::string_view renderer);
