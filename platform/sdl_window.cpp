// SDL2 backend of the window shell.
#define SDL_MAIN_HANDLED  // the program has its own main
#include <SDL.h>
#include <epoxy/gl.h>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include "platform/details.h"
#include "platform/display_loss.h"
#include "platform/display_messages.h"
#include "platform/draw.h"
#include "platform/env.h"
#include "platform/frame_presenter.h"
#include "platform/gl_contexts.h"
#include "platform/present_choice.h"
#include "platform/video_driver.h"
#include "platform/input.h"
#include "platform/window.h"
#include "platform/window_system.h"
#include "platform/sound_output.h"

namespace {

// State of the program's single window, shared by all functions here. A null window means closed,
// and most functions test that before they touch SDL. close_window() puts every field back to its
// default, so nothing carries over into the next open_window().
struct Shell {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool close_requested = false;
    bool grabbed = false;
    bool cursor_shown = true;  // the last show/hide request, kept also without a window
    // Performance counter readings, not milliseconds: the start gives the running time, the last
    // one the length of a frame.
    uint64_t start_ticks = 0;
    uint64_t last_ticks = 0;
    // The window's size as the window system has it, in logical pixels, and
    // its drawable's in physical pixels; read once a frame (and when a test
    // resizes the window), so that a frame is laid out for one size.
    int width = 0, height = 0;
    int drawable_w = 0, drawable_h = 0;
    int windowed_w = 1280, windowed_h = 720;  // the size asked for out of fullscreen
};
Shell g_shell;

// Translates SDL's layout-dependent key codes, not physical positions. Letters keep their distance
// from A, so SDLK_c gives KEY_A + 2. A key without a counterpart gives KEY_NONE, which the event
// loop still hands to press_key() and release_key().
uint16_t key_from_sdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return uint16_t(KEY_A + (k - SDLK_a));
    switch (k) {
        case SDLK_SPACE: case SDLK_QUOTE: case SDLK_COMMA: case SDLK_MINUS: case SDLK_PERIOD:
        case SDLK_SLASH: case SDLK_0: case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4:
        case SDLK_5: case SDLK_6: case SDLK_7: case SDLK_8: case SDLK_9: case SDLK_SEMICOLON:
        case SDLK_EQUALS: case SDLK_LEFTBRACKET: case SDLK_BACKSLASH: case SDLK_RIGHTBRACKET:
        case SDLK_BACKQUOTE:
            // SDL's codes for these keys are their ASCII characters and are passed on unchanged.
            return uint16_t(k);
        case SDLK_RETURN: return KEY_ENTER;
        case SDLK_TAB: return KEY_TAB;
        case SDLK_BACKSPACE: return KEY_BACKSPACE;
        case SDLK_ESCAPE: return KEY_ESCAPE;
        case SDLK_INSERT: return KEY_INSERT;
        case SDLK_DELETE: return KEY_DELETE;
        case SDLK_RIGHT: return KEY_RIGHT;
        case SDLK_LEFT: return KEY_LEFT;
        case SDLK_DOWN: return KEY_DOWN;
        case SDLK_UP: return KEY_UP;
        case SDLK_PAGEUP: return KEY_PAGE_UP;
        case SDLK_PAGEDOWN: return KEY_PAGE_DOWN;
        case SDLK_HOME: return KEY_HOME;
        case SDLK_END: return KEY_END;
        case SDLK_CAPSLOCK: return KEY_CAPS_LOCK;
        case SDLK_F1: return KEY_F1;   case SDLK_F2: return KEY_F2;   case SDLK_F3: return KEY_F3;
        case SDLK_F4: return KEY_F4;   case SDLK_F5: return KEY_F5;   case SDLK_F6: return KEY_F6;
        case SDLK_F7: return KEY_F7;   case SDLK_F8: return KEY_F8;   case SDLK_F9: return KEY_F9;
        case SDLK_F10: return KEY_F10; case SDLK_F11: return KEY_F11; case SDLK_F12: return KEY_F12;
        case SDLK_KP_0: return KEY_KP_0; case SDLK_KP_1: return KEY_KP_1; case SDLK_KP_2: return KEY_KP_2;
        case SDLK_KP_3: return KEY_KP_3; case SDLK_KP_4: return KEY_KP_4; case SDLK_KP_5: return KEY_KP_5;
        case SDLK_KP_6: return KEY_KP_6; case SDLK_KP_7: return KEY_KP_7; case SDLK_KP_8: return KEY_KP_8;
        case SDLK_KP_9: return KEY_KP_9;
        case SDLK_KP_PERIOD: return KEY_KP_DECIMAL;
        case SDLK_KP_DIVIDE: return KEY_KP_DIVIDE;
        case SDLK_KP_MULTIPLY: return KEY_KP_MULTIPLY;
        case SDLK_KP_MINUS: return KEY_KP_SUBTRACT;
        case SDLK_KP_PLUS: return KEY_KP_ADD;
        case SDLK_KP_ENTER: return KEY_KP_ENTER;
        case SDLK_LSHIFT: return KEY_LEFT_SHIFT;
        case SDLK_RSHIFT: return KEY_RIGHT_SHIFT;
        case SDLK_LCTRL: return KEY_LEFT_CONTROL;
        case SDLK_RCTRL: return KEY_RIGHT_CONTROL;
        case SDLK_LALT: return KEY_LEFT_ALT;
        case SDLK_RALT: return KEY_RIGHT_ALT;
        case SDLK_APPLICATION: case SDLK_MENU: return KEY_MENU;
        default: return KEY_NONE;
    }
}

// Other buttons, such as the side ones, give -1. The event loop doesn't filter it, so
// press_mouse() and release_mouse() receive it too.
int button_from_sdl(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MOUSE_LEFT;
        case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
        case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
        default: return -1;
    }
}

// Appends the code points of a UTF-8 text (SDL's text input events).
void append_utf8(std::u32string& out, const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        char32_t c = *p;
        // The lead byte tells how many continuation bytes follow, and the mask below strips its
        // length bits. For the bytes C3 A9, extra is 1 and c becomes 0xC3 & 0x1F = 3; the loop
        // then makes (3 << 6) | 0x29 = 0xE9, which is é.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        ++p;
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // sequence cut short never reads past the end of the text. What was gathered until then is
        // still appended.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
        out.push_back(c);
    }
}

// Reads the window's size as it really is. SDL's own size is what it asked
// for: a fullscreen that no window manager granted leaves the window as it
// was while SDL holds the display's size. Where the window system tells the
// size, that wins, the drawable keeping SDL's ratio to the window.
void refresh_window_size() {
    if (!g_shell.window) return;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(g_shell.window, &w, &h);
    SDL_GL_GetDrawableSize(g_shell.window, &dw, &dh);
    int real_w = 0, real_h = 0;
    if (window_system::window_size(g_shell.window, real_w, real_h) && real_w > 0 && real_h > 0) {
        // If SDL holds a width of 1920 with a drawable of 3840 and the real width is 1280, the
        // drawable becomes 1280 * 3840 / 1920 = 2560. The product is made in 64 bits so that it
        // can't overflow, and a zero SDL size falls back to one pixel per unit. This must run
        // before w and h are overwritten below.
        dw = w > 0 ? int(int64_t(real_w) * dw / w) : real_w;
        dh = h > 0 ? int(int64_t(real_h) * dh / h) : real_h;
        w = real_w;
        h = real_h;
    }
    g_shell.width = w;
    g_shell.height = h;
    g_shell.drawable_w = dw;
    g_shell.drawable_h = dh;
}

void update_window_metrics(InputState& in) {
    if (!g_shell.window) return;
    refresh_window_size();
    const int w = g_shell.width, h = g_shell.height, dw = g_shell.drawable_w;
    in.window_w = w;
    in.window_h = h;
    // Physical pixels per logical pixel, taken from the widths alone: a 2560 drawable in a 1280
    // window gives 2. Without usable sizes it is 1, so that code scaling by it still gets a
    // sensible factor.
    in.dpi_scale = (w > 0 && dw > 0) ? float(dw) / float(w) : 1.0f;
    in.focused = (SDL_GetWindowFlags(g_shell.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Where no window manager runs to grant fullscreen, the window covers its
// display itself, and goes back to its windowed size centred on it.
void place_without_window_manager(bool fullscreen) {
    if (window_system::has_window_manager(g_shell.window)) return;
    SDL_Rect bounds{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(g_shell.window);
    // With no usable display bounds the window stays where it is.
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w < 1 || bounds.h < 1) return;
    if (fullscreen) {
        window_system::place_window(g_shell.window, bounds.x, bounds.y, bounds.w, bounds.h);
    } else {
        // The windowed size is cut to the display, so the centring offsets can't be negative. On a
        // 1920x1080 display, 1280x720 lands 320 pixels from the left edge and 180 from the top.
        const int w = std::min(g_shell.windowed_w, bounds.w), h = std::min(g_shell.windowed_h, bounds.h);
        window_system::place_window(g_shell.window, bounds.x + (bounds.w - w) / 2, bounds.y + (bounds.h - h) / 2,
                                    w, h);
    }
}

// Frames are presented from a thread of their own where that helps (see
// present_choice.h); the choice and its reason are a detail.
void start_presenter(const WindowConfig& config) {
    const std::optional<std::string> wanted = env_text("ORVEK_PRESENT_THREAD");
    const std::string renderer = renderer_name();
    const PresentChoice choice =
        choose_present_way(wanted ? wanted->c_str() : nullptr, renderer.c_str(), config.sample_count);
    print_detail("window: %s", choice.reason.c_str());
    if (!choice.threaded) return;
    // Sharing is with the context current at this moment, so the main one must be current here.
    // The attribute is global to SDL and is cleared again, or later contexts would share as well.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext second = SDL_GL_CreateContext(g_shell.window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating a context also makes it current, so the main one is put back before any more
    // drawing calls on this thread, whether or not creation worked.
    SDL_GL_MakeCurrent(g_shell.window, g_shell.context);
    if (!second) {
        std::fprintf(stderr, "window: no second context, frames present on this thread: %s\n",
                     SDL_GetError());
        return;
    }
    // The presenter gets the swap interval too, because the interval set in open_window() was
    // applied with the main context current, not this second one.
    frame_presenter::start(g_shell.window, second, config.swap_interval);
}

}  // namespace

namespace gl_contexts {

// Makes a context that shares objects with the main one, for use on another thread. Call it on the
// thread where the main context is current, since that context is shared with and made current
// again afterwards. Null means no window or a failed creation; the caller passes the result to
// destroy() when done.
void* create_shared() {
    if (!g_shell.window || !g_shell.context) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(g_shell.window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_MakeCurrent(g_shell.window, g_shell.context);
    return shared;
}

// Binds the context to the calling thread. A context can be current on only one thread at a time,
// so it must be released elsewhere first. False without a window.
bool make_current(void* context) {
    return g_shell.window && SDL_GL_MakeCurrent(g_shell.window, static_cast<SDL_GLContext>(context)) == 0;
}

// Leaves the calling thread with no context, which frees the one it had for use on another thread.
void release_current() {
    if (g_shell.window) SDL_GL_MakeCurrent(g_shell.window, nullptr);
}

void destroy(void* context) {
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

}  // namespace gl_contexts

// Brings up SDL, the window, the main context, the presenter and the drawing layer, in that order,
// as each needs the ones before it. If a window is already open it returns true and ignores the
// new config. Each failure path undoes what was set up and shuts SDL down, so a later call starts
// from nothing.
bool open_window(const WindowConfig& config) {
    if (g_shell.window) return true;
    // Needed before SDL_Init because the program has its own main and SDL's entry point never
    // runs.
    SDL_SetMainReady();
    route_display_system_messages();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "window: SDL start failed: %s\n", SDL_GetError());
        return false;
    }
    // A display SDL cannot reach (gone, never there, a wrong DISPLAY) makes
    // it go on with a driver that draws where nobody sees: the game would
    // run unseen until killed. Such a driver runs only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!env_is_set("SDL_VIDEODRIVER") && !video_driver_shows_windows(driver ? driver : "")) {
        std::optional<std::string> display = env_text("DISPLAY");
        std::fprintf(stderr, "window: no display could be opened (%s%s)\n", display ? "DISPLAY=" : "DISPLAY is not set",
                     display ? display->c_str() : "");
        print_detail("window: SDL found only its \"%s\" video driver, which shows nothing", driver ? driver : "");
        SDL_Quit();
        return false;
    }
    // These attributes must be set before the window is created, since the window's pixel format
    // is chosen from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // A sample count of 0 or 1 turns multisampling off; 4 asks for one multisample buffer with 4
    // samples.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, config.sample_count > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, config.sample_count > 1 ? config.sample_count : 0);

    uint32_t flags = SDL_WINDOW_OPENGL;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // A size of zero or below is not a window: fall back to the defaults.
    int w = config.width > 0 ? config.width : 1280;
    int h = config.height > 0 ? config.height : 720;

    g_shell.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!g_shell.window) {
        std::fprintf(stderr, "window: cannot create the window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    // Remembered even when the window opens fullscreen, so that leaving fullscreen without a
    // window manager has a size to go back to.
    g_shell.windowed_w = w;
    g_shell.windowed_h = h;
    if (config.fullscreen) place_without_window_manager(true);
    end_game_on_display_loss();  // not Xlib's exit() with threads running
    g_shell.context = SDL_GL_CreateContext(g_shell.window);
    if (!g_shell.context) {
        std::fprintf(stderr, "window: cannot create an OpenGL 3.3 core context: %s\n", SDL_GetError());
        SDL_DestroyWindow(g_shell.window);
        g_shell.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(g_shell.window, g_shell.context);
    SDL_GL_SetSwapInterval(config.swap_interval);
    // Gives drawable_width() and drawable_height() their values before the presenter and the
    // drawing layer start.
    refresh_window_size();
    start_presenter(config);

    // The largest well-formed icon wins, and the first one among equals. An icon whose bytes don't
    // match its size is skipped, as SDL would read past its end: size 32 needs exactly 4096 bytes.
    const IconImage* icon = nullptr;
    for (const IconImage& i : config.icons)
        if (i.rgba.size() == size_t(i.size) * i.size * 4 && (!icon || i.size > icon->size)) icon = &i;
    if (icon) {
        // The surface borrows the icon's pixels instead of copying them, so they must outlive it.
        // SDL keeps its own copy for the window, which lets the surface be freed at once. RGBA32
        // means bytes in R, G, B, A order on any machine.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(icon->rgba.data()), icon->size, icon->size, 32, icon->size * 4,
            SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            SDL_SetWindowIcon(g_shell.window, surface);
            SDL_FreeSurface(surface);
        }
    }

    print_detail("window: %dx%d, OpenGL %s (%s)", g_shell.width, g_shell.height,
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    g_shell.close_requested = false;
    // Both marks start equal and after the slow setup above, so the first frame's time leaves most
    // of the start-up out.
    g_shell.start_ticks = g_shell.last_ticks = SDL_GetPerformanceCounter();
    InputState& in = mutable_input();
    in = InputState{};
    // The reset above also cleared the window size and scale; filling them in now makes them valid
    // before the first pump_window_events().
    update_window_metrics(in);
    if (!open_draw_layer(config)) {
        std::fprintf(stderr, "window: the drawing layer did not start\n");
        // The window and context exist by now, so the normal close undoes everything, the
        // presenter included.
        close_window();
        return false;
    }
    return true;
}

// The order matters: the presenter stops first because it works with the window and its own
// context, and the drawing layer closes while the main context still exists. A second call does
// nothing, as the window is null by then.
void close_window() {
    if (!g_shell.window) return;
    frame_presenter::stop();
    close_draw_layer();
    SDL_GL_DeleteContext(g_shell.context);
    SDL_DestroyWindow(g_shell.window);
    // This also clears the close request and the cursor state, so window_close_requested() is
    // false once the window has closed.
    g_shell = Shell{};
    close_sound_device();  // before SDL goes: SDL_mixer still holds the device
    SDL_Quit();
}

bool window_is_open() { return g_shell.window != nullptr; }

// Call once a frame, before the frame's logic: it starts a new input frame, advances the clock,
// drains SDL's event queue into the input state and last takes the window's size.
void pump_window_events() {
    InputState& in = mutable_input();
    begin_input_frame(in);
    uint64_t now = SDL_GetPerformanceCounter();
    double freq = double(SDL_GetPerformanceFrequency());
    // Measured from the start each time instead of summing frame times, so rounding errors don't
    // build up. With a counter of 1,000,000,000 ticks a second, 16,000,000 ticks since the last
    // call make a frame time of 0.016 s.
    in.time = double(now - g_shell.start_ticks) / freq;
    in.frame_time = float(double(now - g_shell.last_ticks) / freq);
    g_shell.last_ticks = now;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // Only a flag: the window stays open and run_window() doesn't look at it. The frame
            // function has to ask window_close_requested() and return false.
            case SDL_QUIT: g_shell.close_requested = true; break;
            case SDL_KEYDOWN:
                // The system's auto-repeat is dropped, so a held key counts as one press.
                if (!e.key.repeat) press_key(in, key_from_sdl(e.key.keysym.sym));
                break;
            case SDL_KEYUP: release_key(in, key_from_sdl(e.key.keysym.sym)); break;
            case SDL_MOUSEBUTTONDOWN: press_mouse(in, button_from_sdl(e.button.button)); break;
            case SDL_MOUSEBUTTONUP: release_mouse(in, button_from_sdl(e.button.button)); break;
            case SDL_MOUSEMOTION:
                // The position keeps the latest event's value, while the movement is summed, as
                // several motion events can arrive within one frame.
                in.mouse_x = float(e.motion.x);
                in.mouse_y = float(e.motion.y);
                in.mouse_dx += float(e.motion.xrel);
                in.mouse_dy += float(e.motion.yrel);
                break;
            case SDL_MOUSEWHEEL: {
                float dy = e.wheel.preciseY;
                // With natural scrolling the system reports the wheel reversed; negating it gives
                // the same sign for the same wheel movement. The precise value may be a fraction
                // of a notch.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                in.wheel += dy;
                break;
            }
            case SDL_TEXTINPUT: append_utf8(in.typed, e.text.text); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Keys released while unfocused never arrive: drop the held state.
                    in.key_down.fill(0);
                    in.mouse_down.fill(0);
                }
                break;
            default: break;
        }
    }
    // Done after the events, so a resize or focus change handled in this call already counts for
    // the coming frame.
    update_window_metrics(in);
}

// Shows the finished frame in one of two ways: handed to the presenter's thread when that runs,
// otherwise swapped right here.
void present_frame() {
    if (!g_shell.window) return;
    if (frame_presenter::running()) {
        frame_presenter::hand_over_frame();
        return;
    }
    const int w = g_shell.drawable_w, h = g_shell.drawable_h;
    // Must come before the swap, after which the back buffer's contents are undefined.
    if (w > 0 && h > 0) frame_presenter::capture_window_back_buffer(w, h);
    SDL_GL_SwapWindow(g_shell.window);
}

bool presents_from_thread() { return frame_presenter::running(); }

// Asks the driver, so the calling thread needs a current context; without one glGetString gives
// null and the name is empty. start_presenter() bases its choice on this name.
std::string renderer_name() {
    if (!g_shell.window) return {};
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

void capture_presented_frames(bool on) { frame_presenter::set_capture(on); }

std::vector<uint8_t> read_presented_rgba(int& width, int& height) {
    return frame_presenter::captured_rgba(width, height);
}

std::vector<uint8_t> read_window_from_display(int& width, int& height) {
    width = height = 0;
    std::vector<uint8_t> rgba;
    if (!g_shell.window) return rgba;
    // A frame handed to the presenter's thread may not have reached the window yet; reading
    // without this wait could return an older picture.
    frame_presenter::wait_until_presented();
    if (!window_system::read_window_rgba(g_shell.window, rgba, width, height)) {
        // A failed read may leave partial results, so callers get an empty buffer and a size of
        // 0x0.
        rgba.clear();
        width = height = 0;
    }
    return rgba;
}

// Runs the whole life of the window: opens it, repeats input, drawing and presenting until the
// frame function returns false, then closes it. False is returned only when the window could not
// open, in which case the frame function is never called.
bool run_window(const WindowConfig& config, const std::function<bool()>& frame) {
    if (!open_window(config)) return false;
    // SDL sends text input events only while text input is on; the typed characters come from
    // them.
    SDL_StartTextInput();
    for (;;) {
        pump_window_events();
        begin_draw_frame();
        bool go_on = frame();
        end_draw_frame();
        // Checked after end_draw_frame(), so each begun frame is also ended, but the last frame is
        // not presented.
        if (!go_on) break;
        present_frame();
    }
    close_window();
    return true;
}

bool window_close_requested() { return g_shell.close_requested; }

void show_cursor() {
    g_shell.cursor_shown = true;
    SDL_ShowCursor(SDL_ENABLE);
}

void hide_cursor() {
    g_shell.cursor_shown = false;
    SDL_ShowCursor(SDL_DISABLE);
}

// Tells the last request, not SDL's own state: grabbing the cursor hides it without changing this.
bool is_cursor_shown() { return g_shell.cursor_shown; }

// Relative mode hides the cursor and keeps reporting movement even at the screen's edge, so the
// mouse deltas stay usable. Ignored without a window.
void grab_cursor(bool grabbed) {
    if (!g_shell.window) return;
    SDL_SetRelativeMouseMode(grabbed ? SDL_TRUE : SDL_FALSE);
    g_shell.grabbed = grabbed;
}

bool is_cursor_grabbed() { return g_shell.grabbed; }

// The stored sizes are not refreshed here: drawable_width() and drawable_height() keep their old
// values until the next pump_window_events(), so a frame in progress keeps its layout.
void set_fullscreen(bool on) {
    if (!g_shell.window) return;
    SDL_SetWindowFullscreen(g_shell.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    place_without_window_manager(on);
}

// Sizes below 1 are ignored. The new size is also the one that leaving fullscreen goes back to,
// and the stored sizes are read again at once.
void set_window_size(int width, int height) {
    if (!g_shell.window || width < 1 || height < 1) return;
    SDL_SetWindowSize(g_shell.window, width, height);
    g_shell.windowed_w = width;
    g_shell.windowed_h = height;
    refresh_window_size();
}

bool is_fullscreen() {
    // SDL's desktop fullscreen flag contains this bit, so the test covers that mode too. It
    // reflects SDL's state, even where no window manager granted the change.
    return g_shell.window && (SDL_GetWindowFlags(g_shell.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool is_window_foreground() {
    // Asks SDL at the moment of the call, while the input state's focus value is as old as the
    // last metrics update.
    return g_shell.window && (SDL_GetWindowFlags(g_shell.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Gives the width stored by the last refresh, not a fresh query. It is 0 without a window, which
// makes read_screen_rgba() return an empty image.
int drawable_width() { return g_shell.window ? g_shell.drawable_w : 0; }

int drawable_height() { return g_shell.window ? g_shell.drawable_h : 0; }
