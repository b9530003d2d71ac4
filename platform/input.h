// Input and time as the game sees them: one record per frame.
//
// The window backend fills the record from its events before each frame; a
// test fills it by hand (see ScriptedInput) and steps the same game code. Game
// code only reads through the queries below, never from the backend.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/keys.h"

enum MouseButton : uint8_t { MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2 };
constexpr int MOUSE_BUTTON_COUNT = 3;

struct InputState {
    std::array<uint8_t, KEY_SLOT_COUNT> key_down{};     // 1 while held
    std::array<uint8_t, KEY_SLOT_COUNT> key_pressed{};  // 1 on the frame it went down (repeats excluded)
    std::array<uint8_t, MOUSE_BUTTON_COUNT> mouse_down{};
    std::array<uint8_t, MOUSE_BUTTON_COUNT> mouse_pressed{};
    std::array<uint8_t, MOUSE_BUTTON_COUNT> mouse_released{};
    float mouse_x = 0, mouse_y = 0;      // logical pixels from the window's top left
    float mouse_dx = 0, mouse_dy = 0;    // this frame's motion, logical pixels (also while grabbed)
    float wheel = 0;                     // this frame's vertical wheel, notches, + away from the user
    std::u32string typed;                // characters typed this frame, in order
    uint16_t last_key = KEY_NONE;        // the last key pressed this frame, KEY_NONE when none
    double time = 0;                     // seconds since the shell started
    float frame_time = 0;                // seconds the last frame took
    int window_w = 1280, window_h = 720; // logical window size in pixels
    float dpi_scale = 1;                 // physical pixels per logical pixel
    bool focused = true;                 // the game window has keyboard focus
};

// The record of the frame being run. The backend (or a test) writes it.
const InputState& current_input();
InputState& mutable_input();

// Called by the backend between frames: clears the per-frame edges (pressed,
// released, wheel, typed, last key, motion) and keeps the held state.
void begin_input_frame(InputState& in);

// Event helpers used by the backend and by scripted tests alike.
void press_key(InputState& in, uint16_t code);
void release_key(InputState& in, uint16_t code);
void press_mouse(InputState& in, int button);
void release_mouse(InputState& in, int button);

bool is_key_down(uint16_t code);
bool is_key_pressed(uint16_t code);
bool is_mouse_down(int button);
bool is_mouse_pressed(int button);
bool is_mouse_released(int button);
float mouse_x();
float mouse_y();
float mouse_wheel();
const std::u32string& typed_chars();
uint16_t last_key_pressed();
double time_since_start();
float frame_time();
int screen_width();
int screen_height();
float dpi_scale();

// A scripted sequence of frames for tests: each step edits the record the way
// the backend would for one frame, then the caller runs its frame function.
//
//   ScriptedInput s;
//   s.next_frame(1.0f / 60);  s.key(KEY_E);   run_frame();
//   s.next_frame(1.0f / 60);  s.unkey(KEY_E); run_frame();
struct ScriptedInput {
    ScriptedInput();                     // resets the current record
    void next_frame(float dt);           // clears edges, advances the clock by dt
    void key(uint16_t code) { press_key(mutable_input(), code); }
    void unkey(uint16_t code) { release_key(mutable_input(), code); }
    void click(int button) { press_mouse(mutable_input(), button); }
    void unclick(int button) { release_mouse(mutable_input(), button); }
    void move_mouse(float x, float y);
    void scroll(float notches) { mutable_input().wheel += notches; }
    void type(const std::u32string& text) { mutable_input().typed += text; }
    void resize(int w, int h) { mutable_input().window_w = w; mutable_input().window_h = h; }
};
