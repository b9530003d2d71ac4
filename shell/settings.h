// The player's preferences and key bindings, kept in settings.txt.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "game/camera_settings.h"
#include "game/player_command.h"
#include "shell/key_binding.h"

struct BindingRow {
    const char* label;  // shown on the settings screen
    const char* id;     // key in settings.txt
};
extern const std::array<BindingRow, BINDING_COUNT> BINDING_ROWS;

struct KeyName {
    uint16_t code;
    const char* name;   // as written in settings.txt, matched case-sensitively
};
constexpr int KEY_NAME_COUNT = 96;
extern const std::array<KeyName, KEY_NAME_COUNT> KEY_NAMES;

// How co-op voice chat opens the microphone; the number is kept in settings.txt.
enum VoiceChatMode : uint8_t {
    VOICE_PUSH_TO_TALK = 0,
    VOICE_ALWAYS_ON = 1,
    VOICE_OFF = 2,
    VOICE_TOGGLE = 3,  // a press opens, the next closes
};

// The 3D resolution scale of each render_quality: Performance, Balanced, Native.
inline constexpr std::array<float, 3> RESOLUTION_SCALES = {0.65f, 0.8f, 1.0f};
// The render_quality after those three: Auto, where the game picks the scale
// (auto_resolution_scale). A new player starts with it.
inline constexpr uint64_t RENDER_QUALITY_AUTO = RESOLUTION_SCALES.size();
inline constexpr uint64_t RENDER_QUALITY_COUNT = RENDER_QUALITY_AUTO + 1;

// The scale of a fixed render_quality; an unknown one is Native.
constexpr float resolution_scale_of(uint64_t quality) {
    return RESOLUTION_SCALES[quality < RESOLUTION_SCALES.size() ? quality : RESOLUTION_SCALES.size() - 1];
}

// The scale Auto picks for a 3D view of width x height logical pixels.
// Balanced's, except on a software rasteriser, where every 3D pixel costs
// the CPU: there the largest scale up to Balanced's whose scene target holds
// no more pixels than Balanced's in the 1280 x 720 window (1024 x 576). So
// a fullscreen start on a 1920 x 1080 display draws at 0.53, the same
// 1024 x 576 pixels as the windowed default.
float auto_resolution_scale(bool software_renderer, float width, float height);

// The scale the frame draws at: a fixed quality's, or Auto's for this view.
float scene_scale_of(uint64_t quality, bool software_renderer, float width, float height);

struct Settings {
    std::array<KeyBinding, BINDING_COUNT> bindings = DEFAULT_BINDINGS;
    uint64_t render_quality = RENDER_QUALITY_AUTO;  // 3D resolution scale: 0 = 0.65, 1 = 0.8, 2 = 1.0, 3 = Auto
    uint64_t shader_style = 0;    // colour look of the composite, 0..4
    uint64_t song = 0;            // 0 = music follows the place; n = track n-1 always (0..23)
    float master = 0.8f;          // volumes and levels, 0..1
    float music = 0.7f;
    float sfx = 0.8f;
    float voice_vol = 0.8f;
    float mic_sens = 0.5f;
    float sens = 0.3f;            // look speed = 0.2 + 2.8 * sens
    float fov = 0.45f;            // degrees = 60 + 50 * fov
    bool shake = true;
    bool camfx = true;
    bool fullscreen = true;
    bool voice_cast = false;
    bool mic_muted = false;
    VoiceChatMode voice_chat = VOICE_PUSH_TO_TALK;
    bool discord_presence = true; // show the game in the player's Discord profile
};

bool operator==(const Settings& a, const Settings& b);

// The field of view in degrees and the mouse-look factor of the 0..1 levels.
float fov_degrees_of(float fov_level);
float look_speed_of(float sens_level);

// The camera record a frame hands to the renderer and the player.
CameraSettings camera_settings_of(const Settings& settings);

// What the player asks for this frame through `bindings`; the mouse motion
// counts only while the cursor is captured for looking.
PlayerCommand read_player_command(const std::array<KeyBinding, BINDING_COUNT>& bindings, bool cursor_grabbed);

std::string build_settings_path();
// With `notices` given, a settings.txt that can't be used is kept aside (see
// read_save_file); without, it only reads as the defaults.
Settings load_settings(std::vector<std::string>* notices = nullptr);

// A key that settings.txt may hold.
bool is_settings_key(std::string_view key);
bool save_settings(const Settings& settings);

// The file's text and its reading, apart from the disk.
std::string format_settings(const Settings& settings);
Settings parse_settings(std::string_view text);

std::string binding_to_config_name(const KeyBinding& binding);
std::string binding_to_label(const KeyBinding& binding);
bool is_binding_down(const KeyBinding& binding);
bool is_binding_pressed(const KeyBinding& binding);

// Gives `action` the binding `binding`; an action that already had that
// control takes the action's old binding (a swap). Returns the old binding.
KeyBinding find_binding_conflict(std::array<KeyBinding, BINDING_COUNT>& bindings, int action,
                                 const KeyBinding& binding);

VoiceChatMode next_voice_chat_mode(VoiceChatMode mode);
