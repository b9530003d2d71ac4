/*
 * Keeps one process-wide input record that the event helpers change and the query functions read.
 * Between frames begin_input_frame clears the edges and per-frame sums, while held keys, pointer
 * position and clock stay; events are then applied and the game reads the outcome. ScriptedInput
 * drives that same record, so constructing one wipes whatever it held.
 */
#include "platform/input.h"

namespace {
InputState g_input;

bool slot_flag(const std::array<uint8_t, KEY_SLOT_COUNT>& table, uint16_t code) {
    // Codes outside the two tracked ranges get slot -1 and read as not set, so a caller may ask
    // about any code.
    int slot = key_slot(code);
    return slot >= 0 && table[slot] != 0;
}

bool button_flag(const std::array<uint8_t, MOUSE_BUTTON_COUNT>& table, int button) {
    return button >= 0 && button < MOUSE_BUTTON_COUNT && table[button] != 0;
}
}  // namespace

const InputState& current_input() { return g_input; }
InputState& mutable_input() { return g_input; }

void begin_input_frame(InputState& in) {
    in.key_pressed.fill(0);
    in.mouse_pressed.fill(0);
    in.mouse_released.fill(0);
    in.wheel = 0;
    in.mouse_dx = in.mouse_dy = 0;
    in.typed.clear();
    in.last_key = KEY_NONE;
}

void press_key(InputState& in, uint16_t code) {
    int slot = key_slot(code);
    if (slot < 0) return;
    // The edge is set only when the key goes from up to down, so a repeated press event while it
    // is held leaves key_pressed alone. last_key is still updated by the repeat.
    if (!in.key_down[slot]) in.key_pressed[slot] = 1;
    in.key_down[slot] = 1;
    in.last_key = code;
}

void release_key(InputState& in, uint16_t code) {
    int slot = key_slot(code);
    if (slot >= 0) in.key_down[slot] = 0;
}

void press_mouse(InputState& in, int button) {
    if (button < 0 || button >= MOUSE_BUTTON_COUNT) return;
    if (!in.mouse_down[button]) in.mouse_pressed[button] = 1;
    in.mouse_down[button] = 1;
}

void release_mouse(InputState& in, int button) {
    if (button < 0 || button >= MOUSE_BUTTON_COUNT) return;
    // A release counts only if the button was down in this record. A press and release within one
    // frame leave both edges set and mouse_down at 0.
    if (in.mouse_down[button]) in.mouse_released[button] = 1;
    in.mouse_down[button] = 0;
}

bool is_key_down(uint16_t code) { return slot_flag(g_input.key_down, code); }
bool is_key_pressed(uint16_t code) { return slot_flag(g_input.key_pressed, code); }
bool is_mouse_down(int button) { return button_flag(g_input.mouse_down, button); }
bool is_mouse_pressed(int button) { return button_flag(g_input.mouse_pressed, button); }
bool is_mouse_released(int button) { return button_flag(g_input.mouse_released, button); }
float mouse_x() { return g_input.mouse_x; }
float mouse_y() { return g_input.mouse_y; }
float mouse_wheel() { return g_input.wheel; }
const std::u32string& typed_chars() { return g_input.typed; }
uint16_t last_key_pressed() { return g_input.last_key; }
double time_since_start() { return g_input.time; }
float frame_time() { return g_input.frame_time; }
int screen_width() { return g_input.window_w; }
int screen_height() { return g_input.window_h; }
float dpi_scale() { return g_input.dpi_scale; }

ScriptedInput::ScriptedInput() { g_input = InputState{}; }

void ScriptedInput::next_frame(float dt) {
    begin_input_frame(g_input);
    g_input.frame_time = dt;
    g_input.time += dt;
}

void ScriptedInput::move_mouse(float x, float y) {
    // Motion is summed, so several moves in one frame give the total: x going from 10 to 15 and
    // then to 12 yields 5 - 3 = 2.
    g_input.mouse_dx += x - g_input.mouse_x;
    g_input.mouse_dy += y - g_input.mouse_y;
    g_input.mouse_x = x;
    g_input.mouse_y = y;
}
