// SDL and OpenGL backend of the frame presenter.
#define SDL_MAIN_HANDLED
#include "platform/frame_presenter.h"
#include <SDL.h>
#include <epoxy/gl.h>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include "platform/draw_internal.h"
#include "platform/thread_name.h"
#include "platform/window.h"

namespace frame_presenter {
namespace {

constexpr int TARGET_COUNT = 2;
constexpr GLuint64 FENCE_WAIT_STEP = 1000000000;  // ns: a fence is polled once a second

// One off-screen screen: colour texture (shared with the presenting
// context) and depth-stencil, the drawable's size.
struct Target {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    GLuint depth_stencil = 0;
    int width = 0, height = 0;  // pixels
    bool queued = false;        // handed over, not yet copied to the window
};

// A frame handed over and not yet taken by the thread.
struct Handed {
    int target = -1;
    GLsync fence = nullptr;
    GLuint texture = 0;
    int width = 0, height = 0;
    uint64_t generation = 0;  // of the targets when handed
};

struct Presenter {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int swap_interval = 1;
    std::thread thread;
    Target targets[TARGET_COUNT];
    uint64_t generation = 0;  // bumped each time the targets are made anew
    int drawing = -1;         // the target of the frame being drawn
    int next = 0;
    Handed handed;            // target -1: nothing waiting
    int in_flight = 0;        // frames handed over and not yet swapped
    bool started = false;     // the thread took its context
    bool start_failed = false;
    bool stopping = false;
    bool capture = false;
    std::vector<uint8_t> captured;  // rows from the top, RGBA
    int captured_width = 0, captured_height = 0;
    // A fence that could not be waited on: the thread showed nothing of
    // that frame and ended; the drawing thread presents it and every frame
    // after it the usual way.
    bool fence_failed = false;
    Handed failed;
    bool fail_next_fence = false;  // tests
};
Presenter g_presenter;
// Guard the presenter's shared fields (all but the thread's own); kept apart
// so that the record can be reset.
std::mutex g_lock;
std::condition_variable g_changed;

void delete_target(Target& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.texture) glDeleteTextures(1, &t.texture);
    if (t.depth_stencil) glDeleteRenderbuffers(1, &t.depth_stencil);
    t = Target{};
}

bool make_target(Target& t, int w, int h) {
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &t.depth_stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth_stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depth_stencil);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    t.width = w;
    t.height = h;
    if (!complete) delete_target(t);
    return complete;
}

// Waits for a fence of the drawing context; false only if the wait failed.
bool wait_fence(GLsync fence) {
    for (;;) {
        GLenum r = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, FENCE_WAIT_STEP);
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) return true;
        if (r == GL_WAIT_FAILED) return false;
    }
}

void run_thread() {
    Presenter& p = g_presenter;
    set_current_thread_name("orvek-present");
    bool took = SDL_GL_MakeCurrent(p.window, p.context) == 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        p.started = took;
        p.start_failed = !took;
        g_changed.notify_all();
    }
    if (!took) {
        std::fprintf(stderr, "window: the presenting thread cannot take its context: %s\n",
                     SDL_GetError());
        return;
    }
    SDL_GL_SetSwapInterval(p.swap_interval);
    // Framebuffers are not shared between contexts: this one reads each
    // target's colour texture through one of its own.
    GLuint read_framebuffers[TARGET_COUNT] = {};
    GLuint attached[TARGET_COUNT] = {};
    uint64_t attached_generation[TARGET_COUNT] = {};
    glGenFramebuffers(TARGET_COUNT, read_framebuffers);
    std::vector<uint8_t> capture;
    for (;;) {
        Handed h;
        bool capture_on = false, fail = false;
        {
            std::unique_lock<std::mutex> hold(g_lock);
            g_changed.wait(hold, [&] { return p.handed.target >= 0 || p.stopping; });
            if (p.handed.target < 0) break;  // stopping with nothing left
            h = p.handed;
            p.handed = Handed{};
            capture_on = p.capture;
            fail = p.fail_next_fence;
            p.fail_next_fence = false;
            g_changed.notify_all();
        }
        if (fail || !wait_fence(h.fence)) {
            // Whether the frame is finished cannot be known here: show
            // nothing of it (not the stale picture in the window's buffer)
            // and leave it, and the frames after it, to the drawing thread.
            std::lock_guard<std::mutex> hold(g_lock);
            p.fence_failed = true;
            p.failed = h;
            g_changed.notify_all();
            break;
        }
        glDeleteSync(h.fence);
        GLuint fb = read_framebuffers[h.target];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        if (attached[h.target] != h.texture || attached_generation[h.target] != h.generation) {
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, h.texture, 0);
            attached[h.target] = h.texture;
            attached_generation[h.target] = h.generation;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, h.width, h.height, 0, 0, h.width, h.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (capture_on) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            draw_internal::read_pixels_top_down(h.width, h.height, capture);
        }
        // The copy is done before the target is drawn into again.
        glFinish();
        {
            std::lock_guard<std::mutex> hold(g_lock);
            p.targets[h.target].queued = false;
            if (capture_on) {
                p.captured.swap(capture);
                p.captured_width = h.width;
                p.captured_height = h.height;
            }
            g_changed.notify_all();
        }
        SDL_GL_SwapWindow(p.window);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            --p.in_flight;
            g_changed.notify_all();
        }
    }
    glDeleteFramebuffers(TARGET_COUNT, read_framebuffers);
    SDL_GL_MakeCurrent(p.window, nullptr);
}

// The drawable's size in pixels, as the window shell read it for this frame
// (the window's real size, not always SDL's).
void drawable_size(int& w, int& h) {
    w = std::max(::drawable_width(), 1);
    h = std::max(::drawable_height(), 1);
}

// The usual present of a frame drawn into a target, on the drawing thread
// (whose commands come in order, so no fence is needed): copied to the
// window's back buffer, kept when capture is on, swapped.
void present_target_here(const Target& t) {
    Presenter& p = g_presenter;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (p.capture) {
        draw_internal::read_pixels_top_down(t.width, t.height, p.captured);
        p.captured_width = t.width;
        p.captured_height = t.height;
    }
    SDL_GL_SwapWindow(p.window);
}

// After a failed fence: the thread has ended. Presents the frame it left and
// any handed over after it, in order, then `drawn` (the target of a frame
// being handed over, or -1), and stops the presenter: from here on frames
// present the usual way.
void fall_back_to_usual_present(int drawn) {
    Presenter& p = g_presenter;
    p.thread.join();
    std::fprintf(stderr, "window: a frame's fence could not be waited on; frames present on this thread from now on\n");
    present_target_here(p.targets[p.failed.target]);
    glDeleteSync(p.failed.fence);
    if (p.handed.target >= 0) {
        present_target_here(p.targets[p.handed.target]);
        glDeleteSync(p.handed.fence);
    }
    if (drawn >= 0) present_target_here(p.targets[drawn]);
    SDL_GL_DeleteContext(p.context);
    for (Target& t : p.targets) delete_target(t);
    const bool capture = p.capture;
    std::vector<uint8_t> captured = std::move(p.captured);
    const int cw = p.captured_width, ch = p.captured_height;
    p = Presenter{};
    p.capture = capture;
    p.captured = std::move(captured);
    p.captured_width = cw;
    p.captured_height = ch;
}

}  // namespace

bool start(void* window, void* second_context, int swap_interval) {
    Presenter& p = g_presenter;
    if (p.started) return true;
    p.window = static_cast<SDL_Window*>(window);
    p.context = static_cast<SDL_GLContext>(second_context);
    p.swap_interval = swap_interval;
    p.thread = std::thread(run_thread);
    std::unique_lock<std::mutex> hold(g_lock);
    g_changed.wait(hold, [&] { return p.started || p.start_failed; });
    if (p.started) return true;
    hold.unlock();
    p.thread.join();
    SDL_GL_DeleteContext(p.context);
    p = Presenter{};
    return false;
}

bool running() { return g_presenter.started; }

void wait_until_presented() {
    Presenter& p = g_presenter;
    if (!p.started) return;
    std::unique_lock<std::mutex> hold(g_lock);
    g_changed.wait(hold, [&] { return p.in_flight == 0 || p.fence_failed; });
    if (!p.fence_failed) return;
    hold.unlock();
    fall_back_to_usual_present(-1);
}

void stop() {
    Presenter& p = g_presenter;
    if (!p.started) return;
    bool failed = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        failed = p.fence_failed;
    }
    if (failed) {
        fall_back_to_usual_present(-1);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        p.stopping = true;
        g_changed.notify_all();
    }
    p.thread.join();
    SDL_GL_DeleteContext(p.context);
    for (Target& t : p.targets) delete_target(t);
    p = Presenter{};
}

uint32_t screen_framebuffer() {
    Presenter& p = g_presenter;
    if (!p.started) return 0;
    int w = 0, h = 0;
    if (p.drawing >= 0) return p.targets[p.drawing].framebuffer;
    drawable_size(w, h);
    int i = p.next;
    if (p.targets[i].width != w || p.targets[i].height != h || !p.targets[i].framebuffer) {
        // A new size: both targets anew, once the thread holds neither.
        wait_until_presented();
        if (!p.started) return 0;  // it fell back to the usual present
        for (Target& t : p.targets) delete_target(t);
        ++p.generation;
        for (Target& t : p.targets)
            if (!make_target(t, w, h)) {
                // Draw into the window's own buffer and present the usual way.
                std::fprintf(stderr, "window: cannot make a %dx%d screen target; frames present on this thread\n",
                             w, h);
                stop();
                return 0;
            }
    } else {
        std::unique_lock<std::mutex> hold(g_lock);
        g_changed.wait(hold, [&] { return !p.targets[i].queued || p.fence_failed; });
        if (p.fence_failed) {
            hold.unlock();
            fall_back_to_usual_present(-1);
            return 0;
        }
    }
    p.drawing = i;
    return p.targets[i].framebuffer;
}

void hand_over_frame() {
    Presenter& p = g_presenter;
    if (!p.started) return;
    if (p.drawing < 0 && screen_framebuffer() == 0) return;  // no target: nothing to show
    int i = p.drawing;
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    // Nothing after the fence may draw into the target on its way.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::unique_lock<std::mutex> hold(g_lock);
    g_changed.wait(hold, [&] { return p.handed.target < 0 || p.fence_failed; });
    if (p.fence_failed) {
        hold.unlock();
        glDeleteSync(fence);
        fall_back_to_usual_present(i);
        return;
    }
    p.targets[i].queued = true;
    p.handed.target = i;
    p.handed.fence = fence;
    p.handed.texture = p.targets[i].texture;
    p.handed.width = p.targets[i].width;
    p.handed.height = p.targets[i].height;
    p.handed.generation = p.generation;
    ++p.in_flight;
    g_changed.notify_all();
    p.drawing = -1;
    p.next = (i + 1) % TARGET_COUNT;
}

void fail_next_fence_for_test() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_presenter.fail_next_fence = true;
}

void set_capture(bool on) {
    Presenter& p = g_presenter;
    std::lock_guard<std::mutex> hold(g_lock);
    p.capture = on;
    if (!on) {
        p.captured.clear();
        p.captured_width = p.captured_height = 0;
    }
}

std::vector<uint8_t> captured_rgba(int& width, int& height) {
    Presenter& p = g_presenter;
    wait_until_presented();
    std::lock_guard<std::mutex> hold(g_lock);
    width = p.captured_width;
    height = p.captured_height;
    return p.captured;
}

// The usual present keeps its capture here too.
void capture_window_back_buffer(int w, int h) {
    Presenter& p = g_presenter;
    if (!p.capture) return;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    draw_internal::read_pixels_top_down(w, h, p.captured);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    p.captured_width = w;
    p.captured_height = h;
}

}  // namespace frame_presenter
