// Key codes of the window shell. Printable keys carry their ASCII code; the
// others live in the 0xFF00 page (the same numbers as X11 keysyms, so a code
// seen in a log can be looked up). Game code and settings.txt speak only these
// codes; the SDL backend maps its own key codes onto them.
#pragma once
#include <cstdint>

enum Key : uint16_t {
    KEY_NONE = 0,
    KEY_SPACE = 0x20, KEY_APOSTROPHE = 0x27, KEY_COMMA = 0x2C, KEY_MINUS = 0x2D,
    KEY_PERIOD = 0x2E, KEY_SLASH = 0x2F,
    KEY_0 = 0x30, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
    KEY_SEMICOLON = 0x3B, KEY_EQUAL = 0x3D,
    KEY_A = 0x41, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J,
    KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U,
    KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_LEFT_BRACKET = 0x5B, KEY_BACKSLASH = 0x5C, KEY_RIGHT_BRACKET = 0x5D,
    KEY_GRAVE_ACCENT = 0x60,

    KEY_BACKSPACE = 0xFF08, KEY_TAB = 0xFF09, KEY_ENTER = 0xFF0D, KEY_ESCAPE = 0xFF1B,
    KEY_HOME = 0xFF50, KEY_LEFT = 0xFF51, KEY_UP = 0xFF52, KEY_RIGHT = 0xFF53,
    KEY_DOWN = 0xFF54, KEY_PAGE_UP = 0xFF55, KEY_PAGE_DOWN = 0xFF56, KEY_END = 0xFF57,
    KEY_INSERT = 0xFF63, KEY_MENU = 0xFF67,
    KEY_KP_ENTER = 0xFF8D, KEY_KP_MULTIPLY = 0xFFAA, KEY_KP_ADD = 0xFFAB,
    KEY_KP_SUBTRACT = 0xFFAD, KEY_KP_DECIMAL = 0xFFAE, KEY_KP_DIVIDE = 0xFFAF,
    KEY_KP_0 = 0xFFB0, KEY_KP_1, KEY_KP_2, KEY_KP_3, KEY_KP_4, KEY_KP_5, KEY_KP_6,
    KEY_KP_7, KEY_KP_8, KEY_KP_9,
    KEY_F1 = 0xFFBE, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9,
    KEY_F10, KEY_F11, KEY_F12,
    KEY_LEFT_SHIFT = 0xFFE1, KEY_RIGHT_SHIFT = 0xFFE2, KEY_LEFT_CONTROL = 0xFFE3,
    KEY_RIGHT_CONTROL = 0xFFE4, KEY_CAPS_LOCK = 0xFFE5, KEY_LEFT_ALT = 0xFFE9,
    KEY_RIGHT_ALT = 0xFFEA,
    KEY_DELETE = 0xFFFF,
};

// Keys are tracked in a flat table: codes below 0x100 keep their number, the
// 0xFF00 page lands at 0x100 + the low byte. Anything else has no slot.
constexpr int KEY_SLOT_COUNT = 0x200;
constexpr int key_slot(uint16_t code) {
    if (code < 0x100) return code;
    if (code >= 0xFF00) return 0x100 + (code & 0xFF);
    return -1;
}
