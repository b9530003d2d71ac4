// A control bound to an action: a key or a mouse button, and the keys no
// binding may take. Header-only, so the simulation can keep the player's
// bindings without linking the shell.
#pragma once
#include <array>
#include <cstdint>
#include "game/fixed_keys.h"
#include "platform/keys.h"

// What kind of control a binding names (the values settings code relies on).
enum ControlKind : uint8_t { CONTROL_KEY = 0, CONTROL_MOUSE = 1 };

struct KeyBinding {
    ControlKind kind = CONTROL_KEY;
    uint8_t button = 0;  // mouse button of CONTROL_MOUSE: 0 left, 1 middle, 2 right; 0 for keys
    uint16_t key = 0;    // window-shell key code of CONTROL_KEY; 0 for mouse buttons
};

// Same control: same kind, and the same button (mouse) or key (keyboard).
constexpr bool same_control(const KeyBinding& a, const KeyBinding& b) {
    if (a.kind != b.kind) return false;
    return a.kind == CONTROL_MOUSE ? a.button == b.button : a.key == b.key;
}

constexpr bool operator==(const KeyBinding& a, const KeyBinding& b) {
    return a.kind == b.kind && a.button == b.button && a.key == b.key;
}

constexpr int BINDING_COUNT = 16;

// Actions in binding order.
enum BindingAction : uint8_t {
    ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT, ACTION_ATTACK, ACTION_BOLT,
    ACTION_ROLL, ACTION_FLASK, ACTION_INTERACT, ACTION_MAP, ACTION_SPRINT, ACTION_JUMP,
    ACTION_CROUCH, ACTION_GUARD, ACTION_VOICE, ACTION_INCANT,
};

constexpr KeyBinding key_binding(uint16_t code) { return KeyBinding{CONTROL_KEY, 0, code}; }
constexpr KeyBinding mouse_binding(uint8_t button) { return KeyBinding{CONTROL_MOUSE, button, 0}; }

// The bindings of a new player, in action order.
inline constexpr std::array<KeyBinding, BINDING_COUNT> DEFAULT_BINDINGS = {{
    key_binding(KEY_W), key_binding(KEY_S), key_binding(KEY_A), key_binding(KEY_D),
    mouse_binding(0), mouse_binding(2),  // attack: left button, cast: right button
    key_binding(KEY_LEFT_CONTROL), key_binding(KEY_Q), key_binding(KEY_E), key_binding(KEY_TAB),
    key_binding(KEY_LEFT_SHIFT), key_binding(KEY_SPACE), key_binding(KEY_C), key_binding(KEY_V),
    key_binding(KEY_T), key_binding(KEY_Y),
}};

// Keys read outside the sixteen bindings: the simulation's (game/fixed_keys.h)
// and the shell's own. A binding may not take one of them.
constexpr uint16_t FULLSCREEN_KEY = KEY_F11;
constexpr uint16_t PACK_KEY = KEY_I;  // the playing screen opens the pack

struct FixedKey {
    uint16_t key;
    const char* use;  // what the key does, as the settings screen names it
};

inline constexpr std::array<FixedKey, 17> FIXED_KEYS = {{
    {FULLSCREEN_KEY, "fullscreen"},
    {FIREBOMB_KEY, "throw a firebomb"},
    {ELIXIR_KEY, "drink an elixir"},
    {NEXT_WEAPON_KEY, "switch weapon"},
    {SPELL_BOOK_KEY, "spell book"},
    {FREE_CURSOR_KEY, "click a spell book entry"},
    {BUILD_MODE_KEY, "build mode"},
    {DEMOLISH_KEY, "demolish"},
    {PACK_KEY, "open the pack"},
    {KEY_1, "weapon 1, spell 1, build piece 1"},
    {KEY_2, "weapon 2, spell 2, build piece 2"},
    {KEY_3, "weapon 3, spell 3, build piece 3"},
    {KEY_4, "weapon 4, spell 4, build piece 4"},
    {KEY_5, "weapon 5, build piece 5"},
    {KEY_6, "build piece 6"},
    {KEY_7, "build piece 7"},
    {KEY_8, "build piece 8"},
}};

// The fixed key's row, or null when the key is free to bind.
constexpr const FixedKey* fixed_key_of(uint16_t key) {
    for (const FixedKey& row : FIXED_KEYS)
        if (row.key == key) return &row;
    return nullptr;
}
