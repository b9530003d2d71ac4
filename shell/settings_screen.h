// Texts of the settings screen's value rows and its capture of a new binding.
// The screen itself is run_settings_screen (shell/frame.h).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "audio/audio.h"
#include "shell/key_binding.h"
#include "shell/settings.h"
#include "voice/voice_casting.h"

// The music tracks by number 0..22, as the song row names them.
extern const std::array<const char*, MUSIC_TRACK_COUNT> TRACK_NAMES;

// "Follows the game" for song 0, else the name of track song - 1.
std::string_view song_value_text(uint64_t song);
// The 3D resolution row's value; Auto's names the scale it picks now
// (`auto_scale`), written into `scratch`.
std::string_view render_quality_text(uint64_t quality, float auto_scale, std::string& scratch);
std::string_view shader_style_text(uint64_t style);
// The voice rows' texts; a text that names a control is written into
// `scratch` (its storage is kept, so a steady frame allocates nothing) and
// the view points there.
std::string_view voice_chat_text(VoiceChatMode mode, const KeyBinding& push_to_talk, std::string& scratch);
std::string_view voice_cast_text(bool on, const std::optional<VoiceCastingState>& casting, const KeyBinding& hold,
                                 std::string& scratch);

// "R is fixed: switch weapon": why a binding can't take that key, in `out`.
void write_fixed_key_refusal(std::string& out, const FixedKey& fixed);

// The settings screen's own state between frames.
struct SettingsScreenState {
    std::optional<uint64_t> rebinding;  // action waiting for a new key
    std::string refusal;                // why the capture's last key was refused (a fixed key), else empty
    std::string voice_cast_scratch;     // storage of the voice rows' texts
    std::string voice_chat_scratch;
    std::string slider_scratch;         // storage of a slider's label
    std::string quality_scratch;        // storage of the 3D resolution row's Auto text
};

// The binding chosen this frame while a capture waits: the last key pressed
// when it has a key name, else the first mouse button pressed (left, right,
// middle); none otherwise. Escape is the caller's to handle first.
std::optional<KeyBinding> captured_binding();
