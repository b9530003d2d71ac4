/*
 * Turns the player's preferences into the lines of settings.txt and back, and turns key bindings
 * into file names, screen labels and per-frame commands. Loading starts from a default Settings
 * and lets each key=value line overwrite one field, so a missing or unknown key does no harm.
 * Saving formats the whole record again. A new setting needs a place in operator==,
 * format_settings, apply_line and is_settings_key, because the four lists are kept in step by
 * hand. Bindings pass through KEY_NAMES in both directions.
 */
#include "shell/settings.h"
#include <cmath>
#include "audio/audio.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "render/scene_targets.h"
#include "shell/key_value.h"
#include "shell/save_files.h"
#include "shell/window_setup.h"


// Indexed by action number: row i names the control in bindings[i], so the order must follow
// BindingAction. The second column is the key in settings.txt; renaming one makes the binding in
// an existing file an unknown key, and that action falls back to its default.
const std::array<BindingRow, BINDING_COUNT> BINDING_ROWS = {{
    {"Move forward", "up"},
    {"Move back", "down"},
    {"Move left", "left"},
    {"Move right", "right"},
    {"Attack", "attack"},
    {"Cast spell", "bolt"},
    {"Dodge roll", "roll"},
    {"Drink flask", "flask"},
    {"Interact", "interact"},
    {"Toggle map", "map"},
    {"Sprint", "sprint"},
    {"Jump", "jump"},
    {"Crouch / slide", "crouch"},
    {"Raise shield", "guard"},
    {"Push to talk", "voice_bind"},
    {"Hold to voice cast", "incant_bind"},
}};


// The keys a binding can hold. Reading the file, writing it and capturing a key on the settings
// screen all search this table, so a key missing here can be neither bound nor loaded. The names
// are file format: changing one orphans bindings already saved under it.
const std::array<KeyName, KEY_NAME_COUNT> KEY_NAMES = {{
    {KEY_SPACE, "Space"}, {KEY_APOSTROPHE, "Apostrophe"}, {KEY_COMMA, "Comma"},
    {KEY_MINUS, "Minus"}, {KEY_PERIOD, "Period"}, {KEY_SLASH, "Slash"},
    {KEY_0, "Key0"}, {KEY_1, "Key1"}, {KEY_2, "Key2"}, {KEY_3, "Key3"}, {KEY_4, "Key4"},
    {KEY_5, "Key5"}, {KEY_6, "Key6"}, {KEY_7, "Key7"}, {KEY_8, "Key8"}, {KEY_9, "Key9"},
    {KEY_SEMICOLON, "Semicolon"}, {KEY_EQUAL, "Equal"},
    {KEY_A, "A"}, {KEY_B, "B"}, {KEY_C, "C"}, {KEY_D, "D"}, {KEY_E, "E"}, {KEY_F, "F"},
    {KEY_G, "G"}, {KEY_H, "H"}, {KEY_I, "I"}, {KEY_J, "J"}, {KEY_K, "K"}, {KEY_L, "L"},
    {KEY_M, "M"}, {KEY_N, "N"}, {KEY_O, "O"}, {KEY_P, "P"}, {KEY_Q, "Q"}, {KEY_R, "R"},
    {KEY_S, "S"}, {KEY_T, "T"}, {KEY_U, "U"}, {KEY_V, "V"}, {KEY_W, "W"}, {KEY_X, "X"},
    {KEY_Y, "Y"}, {KEY_Z, "Z"},
    {KEY_LEFT_BRACKET, "LeftBracket"}, {KEY_BACKSLASH, "Backslash"},
    {KEY_RIGHT_BRACKET, "RightBracket"}, {KEY_GRAVE_ACCENT, "GraveAccent"},
    {KEY_ENTER, "Enter"}, {KEY_TAB, "Tab"}, {KEY_BACKSPACE, "Backspace"}, {KEY_INSERT, "Insert"},
    {KEY_DELETE, "Delete"}, {KEY_RIGHT, "Right"}, {KEY_LEFT, "Left"}, {KEY_DOWN, "Down"},
    {KEY_UP, "Up"}, {KEY_PAGE_UP, "PageUp"}, {KEY_PAGE_DOWN, "PageDown"}, {KEY_HOME, "Home"},
    {KEY_END, "End"}, {KEY_CAPS_LOCK, "CapsLock"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"},
    {KEY_F6, "F6"}, {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"},
    {KEY_F12, "F12"},
    {KEY_KP_0, "Kp0"}, {KEY_KP_1, "Kp1"}, {KEY_KP_2, "Kp2"}, {KEY_KP_3, "Kp3"},
    {KEY_KP_4, "Kp4"}, {KEY_KP_5, "Kp5"}, {KEY_KP_6, "Kp6"}, {KEY_KP_7, "Kp7"},
    {KEY_KP_8, "Kp8"}, {KEY_KP_9, "Kp9"},
    {KEY_KP_DECIMAL, "KpDecimal"}, {KEY_KP_DIVIDE, "KpDivide"}, {KEY_KP_MULTIPLY, "KpMultiply"},
    {KEY_KP_SUBTRACT, "KpSubtract"}, {KEY_KP_ADD, "KpAdd"}, {KEY_KP_ENTER, "KpEnter"},
    {KEY_LEFT_SHIFT, "LeftShift"}, {KEY_LEFT_CONTROL, "LeftControl"}, {KEY_LEFT_ALT, "LeftAlt"},
    {KEY_RIGHT_SHIFT, "RightShift"}, {KEY_RIGHT_CONTROL, "RightControl"},
    {KEY_RIGHT_ALT, "RightAlt"}, {KEY_MENU, "Menu"},
}};

// Compares field by field, floats exactly. The settings screen uses it to decide whether anything
// needs writing, so a field left out here could change without being saved.
bool operator==(const Settings& a, const Settings& b) {
    return a.bindings == b.bindings && a.render_quality == b.render_quality &&
           a.shader_style == b.shader_style && a.song == b.song && a.master == b.master &&
           a.music == b.music && a.sfx == b.sfx && a.voice_vol == b.voice_vol &&
           a.mic_sens == b.mic_sens && a.sens == b.sens && a.fov == b.fov && a.shake == b.shake &&
           a.camfx == b.camfx && a.fullscreen == b.fullscreen && a.voice_cast == b.voice_cast &&
           a.mic_muted == b.mic_muted && a.voice_chat == b.voice_chat &&
           a.discord_presence == b.discord_presence;
}

namespace {

// Counts the pixels of the rounded target, not of the ideal size. The width is widened first so
// that the product is computed in 64 bits.
int64_t scene_pixels(float width, float height, float scale) {
    const TargetSize size = scaled_scene_size(width, height, scale);
    return int64_t(size.width) * size.height;
}

}  // namespace

float auto_resolution_scale(bool software_renderer, float width, float height) {
    const float balanced = RESOLUTION_SCALES[1];
    // The negated comparisons also catch NaN, which `width <= 0` would let through to the division
    // below.
    if (!software_renderer || !(width > 0.0f) || !(height > 0.0f)) return balanced;
    const int64_t budget = scene_pixels(float(WINDOWED_WIDTH), float(WINDOWED_HEIGHT), balanced);
    // Pixels grow with the square of the scale, hence the root. For 1920 x 1080 and a budget of
    // 1024 x 576: sqrt(589824 / 2073600) = 0.533. For a small 800 x 600 view the root is 1.11, and
    // the cap brings it back to 0.8.
    float scale = std::fmin(balanced, std::sqrt(float(budget) / (width * height)));
    // Each side of the target is rounded: step down until the rounding fits too.
    while (scale > 0.0f && scene_pixels(width, height, scale) > budget) scale -= 0.0005f;
    // The last step down may pass zero, so the result is held at zero or above.
    return std::fmax(scale, 0.0f);
}

// Auto has to be tested first, since resolution_scale_of would take its number for an unknown
// quality and answer Native.
float scene_scale_of(uint64_t quality, bool software_renderer, float width, float height) {
    if (quality == RENDER_QUALITY_AUTO) return auto_resolution_scale(software_renderer, width, height);
    return resolution_scale_of(quality);
}

std::string build_settings_path() { return join_path(save_folder(), "settings.txt"); }

// Writes one key=value line per setting. Levels keep two decimals, so 0.456 comes back as 0.46 on
// the next load, while enums and indexes are written as plain numbers. The keys must be spelled as
// apply_line and BINDING_ROWS spell them.
std::string format_settings(const Settings& s) {
    auto level = [](float v) { return format_fixed(v, 2); };
    auto flag = [](bool b) { return b ? "1" : "0"; };
    std::string out;
    out.reserve(640);
    auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += '\n';
    };
    line("master", level(s.master));
    line("music", level(s.music));
    line("sfx", level(s.sfx));
    line("shake", flag(s.shake));
    line("camfx", flag(s.camfx));
    line("fullscreen", flag(s.fullscreen));
    line("sens", level(s.sens));
    line("fov", level(s.fov));
    line("song", std::to_string(s.song));
    line("render_quality", std::to_string(s.render_quality));
    line("shader_style", std::to_string(s.shader_style));
    line("voice_cast", flag(s.voice_cast));
    line("voice_chat", std::to_string(s.voice_chat));
    line("voice_vol", level(s.voice_vol));
    line("mic_sens", level(s.mic_sens));
    line("mic_muted", flag(s.mic_muted));
    for (int i = 0; i < BINDING_COUNT; ++i) line(BINDING_ROWS[i].id, binding_to_config_name(s.bindings[i]));
    line("discord_presence", flag(s.discord_presence));
    return out;
}

namespace {

// A level in 0..1: unparsable and NaN give the default, the rest is clamped.
float read_level(std::string_view value, float fallback) {
    auto v = parse_f32(value);
    if (!v || std::isnan(*v)) return fallback;
    return std::fmin(std::fmax(*v, 0.0f), 1.0f);
}

// Index values: the number when below `limit`, else `fallback`.
uint64_t read_index(std::string_view value, uint64_t limit, uint64_t fallback) {
    auto v = parse_u64(value);
    return (v && *v < limit) ? *v : fallback;
}

// Mouse names are tested apart because KEY_NAMES holds keyboard keys only. An unknown name returns
// false and leaves `out` as it was.
bool read_binding(std::string_view value, KeyBinding& out) {
    if (value == "MouseLeft") { out = mouse_binding(MOUSE_LEFT); return true; }
    if (value == "MouseRight") { out = mouse_binding(MOUSE_RIGHT); return true; }
    if (value == "MouseMiddle") { out = mouse_binding(MOUSE_MIDDLE); return true; }
    for (const KeyName& k : KEY_NAMES)
        if (value == k.name) { out = key_binding(k.code); return true; }
    return false;
}

// Sets the one field that `key` names and ignores a key it doesn't know; if a key is repeated, the
// later call wins. Switches that are on by default go off only for "0", and those off by default
// go on only for "1", so a garbled value gives the default either way. For song the limit is one
// above the track count because 0 is a choice too: with 23 tracks, 23 is kept and 24 becomes 0.
void apply_line(Settings& s, std::string_view key, std::string_view value, bool& saw_jump) {
    if (key == "master") s.master = read_level(value, 0.8f);
    else if (key == "music") s.music = read_level(value, 0.7f);
    else if (key == "sfx") s.sfx = read_level(value, 0.8f);
    else if (key == "voice_vol") s.voice_vol = read_level(value, 0.8f);
    else if (key == "mic_sens") s.mic_sens = read_level(value, 0.5f);
    else if (key == "sens") s.sens = read_level(value, 0.3f);
    else if (key == "fov") s.fov = read_level(value, 0.45f);
    else if (key == "shake") s.shake = value != "0";
    else if (key == "camfx") s.camfx = value != "0";
    else if (key == "fullscreen") s.fullscreen = value != "0";
    else if (key == "voice_cast") s.voice_cast = value == "1";
    else if (key == "mic_muted") s.mic_muted = value == "1";
    else if (key == "discord_presence") s.discord_presence = value != "0";
    else if (key == "voice_chat") {
        // An unreadable number gives push to talk, and anything from 3 up gives toggle: "2" is
        // off, "7" is toggle.
        auto v = parse_u8(value);
        s.voice_chat = VoiceChatMode(v ? (*v < 3 ? *v : uint8_t(3)) : 0);
    } else if (key == "render_quality") s.render_quality = read_index(value, RENDER_QUALITY_COUNT, RENDER_QUALITY_AUTO);
    else if (key == "shader_style") s.shader_style = read_index(value, 5, 0);
    else if (key == "song") s.song = read_index(value, MUSIC_TRACK_COUNT + 1, 0);  // 0 follows the game
    else {
        for (int i = 0; i < BINDING_COUNT; ++i) {
            if (key != BINDING_ROWS[i].id) continue;
            // Set by the key alone, even when its value can't be read: parse_settings only asks
            // whether the file knew of the jump.
            if (i == ACTION_JUMP) saw_jump = true;
            // The result can be ignored: on an unknown name the action keeps the binding it had,
            // normally the default.
            read_binding(value, s.bindings[i]);
            break;
        }
    }
}

}  // namespace

// Text that isn't valid UTF-8 is rejected whole and gives the defaults. The move of the roll has
// to wait until all lines are read, since a jump line may come after the roll's.
Settings parse_settings(std::string_view text) {
    Settings s;
    if (!is_valid_utf8(text)) return s;
    bool saw_jump = false;
    for_each_key_value(text, [&](std::string_view key, std::string_view value) {
        apply_line(s, key, value, saw_jump);
    });
    // Files from before the jump existed had the roll on Space.
    if (!saw_jump && same_control(s.bindings[ACTION_ROLL], key_binding(KEY_SPACE)))
        s.bindings[ACTION_ROLL] = key_binding(KEY_LEFT_CONTROL);
    return s;
}

// No text from read_save_file means the defaults.
Settings load_settings(std::vector<std::string>* notices) {
    auto text = read_save_file(SETTINGS_FILE, notices);
    if (!text) return Settings{};
    return parse_settings(*text);
}

// Must list the same keys as apply_line; the binding keys come from BINDING_ROWS, so a new action
// needs no change here.
bool is_settings_key(std::string_view key) {
    static constexpr const char* LEVEL_AND_SWITCH_KEYS[] = {
        "master", "music", "sfx", "voice_vol", "mic_sens", "sens", "fov", "shake", "camfx", "fullscreen",
        "voice_cast", "mic_muted", "voice_chat", "render_quality", "shader_style", "song", "discord_presence",
    };
    for (const char* k : LEVEL_AND_SWITCH_KEYS)
        if (key == k) return true;
    for (const BindingRow& row : BINDING_ROWS)
        if (key == row.id) return true;
    return false;
}

bool save_settings(const Settings& settings) {
    return write_save_file(build_settings_path(), format_settings(settings));
}

// The inverse of read_binding. A mouse button other than left or right is written as the middle
// one, and a key that isn't in KEY_NAMES as Space, so the file never gets an empty value.
std::string binding_to_config_name(const KeyBinding& b) {
    if (b.kind == CONTROL_MOUSE) {
        if (b.button == MOUSE_LEFT) return "MouseLeft";
        if (b.button == MOUSE_RIGHT) return "MouseRight";
        return "MouseMiddle";
    }
    for (const KeyName& k : KEY_NAMES)
        if (k.code == b.key) return k.name;
    return "Space";
}

// Starts from the file name and makes it readable: first the table, then the prefixes. "Key7"
// becomes "7", "Kp7" becomes "Num 7", and names such as "F5" or "Tab" pass unchanged.
std::string binding_to_label(const KeyBinding& b) {
    std::string name = binding_to_config_name(b);
    static const struct { const char* name; const char* label; } LABELS[] = {
        {"MouseLeft", "Left click"}, {"MouseRight", "Right click"}, {"MouseMiddle", "Middle click"},
        {"LeftShift", "L Shift"}, {"RightShift", "R Shift"}, {"LeftControl", "L Ctrl"},
        {"RightControl", "R Ctrl"}, {"LeftAlt", "L Alt"}, {"RightAlt", "R Alt"},
        {"PageUp", "Page Up"}, {"PageDown", "Page Down"}, {"CapsLock", "Caps Lock"},
        {"Comma", ","}, {"Minus", "-"}, {"Period", "."}, {"Slash", "/"}, {"Semicolon", ";"},
        {"Equal", "="}, {"Apostrophe", "'"}, {"LeftBracket", "["}, {"Backslash", "\\"},
        {"RightBracket", "]"}, {"GraveAccent", "`"},
    };
    for (const auto& row : LABELS)
        if (name == row.name) return row.label;
    if (name.rfind("Key", 0) == 0) return name.substr(3);
    if (name.rfind("Kp", 0) == 0) return "Num " + name.substr(2);
    return name;
}

bool is_binding_down(const KeyBinding& b) {
    return b.kind == CONTROL_MOUSE ? is_mouse_down(b.button) : is_key_down(b.key);
}

bool is_binding_pressed(const KeyBinding& b) {
    return b.kind == CONTROL_MOUSE ? is_mouse_pressed(b.button) : is_key_pressed(b.key);
}

// Level 0 gives 60 degrees, the default 0.45 gives 82.5 and 1 gives 110.
float fov_degrees_of(float fov_level) { return 60.0f + 50.0f * fov_level; }
// Level 0 still turns the view, at 0.2; the default 0.3 gives 1.04 and 1 gives 3.0.
float look_speed_of(float sens_level) { return 0.2f + 2.8f * sens_level; }

CameraSettings camera_settings_of(const Settings& s) {
    // Filled by position, so the order here must follow the members of CameraSettings.
    return CameraSettings{fov_degrees_of(s.fov), look_speed_of(s.sens), s.shake, s.camfx};
}

// Actions that last while held use `down`; one-shot actions use `pressed`, so that holding the key
// doesn't repeat them each frame. Attack is reported both ways.
PlayerCommand read_player_command(const std::array<KeyBinding, BINDING_COUNT>& bindings, bool cursor_grabbed) {
    auto down = [&](BindingAction a) { return is_binding_down(bindings[a]); };
    auto pressed = [&](BindingAction a) { return is_binding_pressed(bindings[a]); };
    PlayerCommand c;
    c.forward = down(ACTION_UP);
    c.back = down(ACTION_DOWN);
    c.left = down(ACTION_LEFT);
    c.right = down(ACTION_RIGHT);
    c.attack = down(ACTION_ATTACK);
    c.sprint = down(ACTION_SPRINT);
    c.crouch = down(ACTION_CROUCH);
    c.guard = down(ACTION_GUARD);
    c.cast = pressed(ACTION_BOLT);
    c.roll = pressed(ACTION_ROLL);
    c.flask = pressed(ACTION_FLASK);
    c.interact = pressed(ACTION_INTERACT);
    c.map = pressed(ACTION_MAP);
    c.jump = pressed(ACTION_JUMP);
    c.attack_pressed = pressed(ACTION_ATTACK);
    c.cursor_grabbed = cursor_grabbed;
    // With the cursor free, the look fields keep the values of a fresh PlayerCommand, so moving
    // the pointer doesn't turn the view.
    if (cursor_grabbed) {
        c.look_dx = current_input().mouse_dx;
        c.look_dy = current_input().mouse_dy;
    }
    return c;
}

// With roll on Space and jump on J, giving Space to roll's rival jump puts roll on J. Choosing the
// control an action already has changes nothing. An action out of range leaves the bindings alone
// and returns `binding`.
KeyBinding find_binding_conflict(std::array<KeyBinding, BINDING_COUNT>& bindings, int action,
                                 const KeyBinding& binding) {
    if (action < 0 || action >= BINDING_COUNT) return binding;
    // Copied before anything is overwritten, since both the other action and the caller need the
    // old control.
    KeyBinding previous = bindings[action];
    for (int i = 0; i < BINDING_COUNT; ++i) {
        if (i == action || !same_control(bindings[i], binding)) continue;
        bindings[i] = previous;
        break;
    }
    bindings[action] = binding;
    return previous;
}

// The order of the button on the settings screen, not of the stored numbers: 0, 3, 1, 2 and back
// to 0. An unknown mode restarts at push to talk.
VoiceChatMode next_voice_chat_mode(VoiceChatMode mode) {
    switch (mode) {
        case VOICE_PUSH_TO_TALK: return VOICE_TOGGLE;
        case VOICE_TOGGLE: return VOICE_ALWAYS_ON;
        case VOICE_ALWAYS_ON: return VOICE_OFF;
        default: return VOICE_PUSH_TO_TALK;
    }
}
