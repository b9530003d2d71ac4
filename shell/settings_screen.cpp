// The settings screen: volumes, view, switches, choices, the sixteen key
// bindings, voice and the Discord presence switch, each change written to settings.txt at once. A click on a binding
// row starts a capture (the loop's `rebinding`) that takes the next bindable
// key or mouse button, swapping with the action that held it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/settings_screen.h"

// Entry n-1 is the name of song n, because song 0 means that the music follows the game. The order
// must match the track numbers that settings.txt stores.
const std::array<const char*, MUSIC_TRACK_COUNT> TRACK_NAMES = {
    "Gilded Ash",        "Hollow Vigil",      "Drowned Stars",         "Cinder Hymn",
    "War Drums",         "Gnome Market",      "Pines at Dusk",         "Mire Procession",
    "Crown of Cinders",  "Ravenwood",         "Blackwater Lament",     "Winter Reliquary",
    "Orvek March",       "Ossuary Bells",     "Chapel of Moths",       "Under the Black Sun",
    "The Bell Below",    "Throne Without Dawn", "Lanterns of Dadaziriv", "Last Candle",
    "The Hollow Crown",  "Hide",              "Space II",
};

// A number past the last track reads like 0, so the index below stays in range.
std::string_view song_value_text(uint64_t song) {
    if (song == 0 || song > MUSIC_TRACK_COUNT) return "Follows the game";
    return TRACK_NAMES[song - 1];
}

// For Auto the returned view points into `scratch`, so it holds only until the caller changes or
// destroys that string; the fixed names are static. The percentages in the names are written by
// hand and must follow RESOLUTION_SCALES. A scale added there without a name here would leave a
// null entry.
std::string_view render_quality_text(uint64_t quality, float auto_scale, std::string& scratch) {
    static const char* const NAMES[RESOLUTION_SCALES.size()] = {"Performance (65%)", "Balanced (80%)",
                                                                 "Native (100%)"};
    if (quality < RESOLUTION_SCALES.size()) return NAMES[quality];
    char text[32];
    // Rounded to a whole percent: a scale of 0.533 reads "Auto (53%)".
    std::snprintf(text, sizeof text, "Auto (%ld%%)", std::lround(100.0f * auto_scale));
    scratch = text;
    return scratch;
}

// An unknown style shows the name of style 0, the same fallback that reading the file uses.
std::string_view shader_style_text(uint64_t style) {
    static const char* const NAMES[5] = {"Orvek Vorne", "Moonlit Steel", "Emberlight", "Dreamveil", "Natural"};
    return NAMES[style < 5 ? style : 0];
}

// The two modes that need the key name it, for example "Hold V to talk" or "Press V to talk /
// stop", so the text follows a rebinding at once. That text lives in `scratch`; the other modes
// return literals.
std::string_view voice_chat_text(VoiceChatMode mode, const KeyBinding& push_to_talk, std::string& scratch) {
    switch (mode) {
        case VOICE_PUSH_TO_TALK:
        case VOICE_TOGGLE:
            scratch = mode == VOICE_PUSH_TO_TALK ? "Hold " : "Press ";
            scratch += binding_to_label(push_to_talk);
            scratch += mode == VOICE_PUSH_TO_TALK ? " to talk" : " to talk / stop";
            return scratch;
        case VOICE_ALWAYS_ON: return "Always on";
        default: return "Off";
    }
}

// The texts go from off, through ready, to starting or failing. No casting state, or one with an
// empty status, shows how to cast; a status that begins with "Starting" shows as such, and any
// other status is reduced to a short pointer to Windows speech.
std::string_view voice_cast_text(bool on, const std::optional<VoiceCastingState>& casting, const KeyBinding& hold,
                                 std::string& scratch) {
    if (!on) return "Off";
    if (!casting || casting->status.empty()) {
        scratch = "Open the book or hold ";
        scratch += binding_to_label(hold);
        return scratch;
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (casting->status.rfind("Starting", 0) == 0) return "Starting\u2026";
    return "Check Windows speech";
}

// Builds the line that replaces the hint beside the Controls heading while the capture goes on.
void write_fixed_key_refusal(std::string& out, const FixedKey& fixed) {
    out = binding_to_label(key_binding(fixed.key));
    out += " is fixed: ";
    out += fixed.use;
}

// The control chosen this frame, or nothing. A key wins over a mouse button pressed in the same
// frame, and only keys in KEY_NAMES count, so that whatever is bound can also be written to
// settings.txt. Fixed keys are not filtered here; run_settings_screen refuses them.
std::optional<KeyBinding> captured_binding() {
    uint16_t key = last_key_pressed();
    if (key != KEY_NONE) {
        for (const KeyName& row : KEY_NAMES)
            if (row.code == key) return key_binding(key);
    }
    // No key, or one that can't be bound (F11): the mouse buttons, left first.
    for (uint8_t button : {uint8_t(MOUSE_LEFT), uint8_t(MOUSE_RIGHT), uint8_t(MOUSE_MIDDLE)})
        if (is_mouse_pressed(button)) return mouse_binding(button);
    return std::nullopt;
}

namespace {

const UiColor HEADING = ui_rgb(232, 190, 110);
const Color HOVER_FILL = Color{64, 46, 37, 245};
const Color HOVER_EDGE = Color{207, 159, 87, 255};
const Color NORMAL_FILL = Color{21, 18, 25, 235};
const Color NORMAL_EDGE = Color{78, 65, 61, 255};

// Called after a control has altered loop.settings, never before, since the save compares the
// current values with those last tried.
void changed(LoopState& loop) {
    save_changed_settings(loop);  // a failed write is told in a toast; the change waits for a save that works
    play_effect(loop, SFX_CLICK, 1.0f);
}

// `label` followed by the value as printf's `format` writes it, in `out`.
std::string_view label_with_value(std::string& out, const char* label, const char* format, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    out = label;
    out += buf;
    return out;
}

// One binding row: lit while hovered (no capture) or while captured.
void draw_binding_row(LoopState& loop, int action, float x, float y, float w, float h, float s, bool lit,
                      bool captured) {
    const UiFonts& ui = loop.ui;
    keep_clear(ui, x, y, w, h);
    draw_rectangle(x, y, w, h, lit ? HOVER_FILL : NORMAL_FILL);
    draw_rectangle_lines(x, y, w, h, ui_outline(s), lit ? HOVER_EDGE : NORMAL_EDGE);
    if (captured) {
        // The sine moves the opacity between 0.02 and 0.18, so the glow never goes out fully
        // during a capture.
        float pulse = 0.1f + 0.08f * std::sin(6.0f * loop.game_clock);
        draw_rectangle(x, y, w, h, color_from_floats(232 / 255.0f, 170 / 255.0f, 80 / 255.0f, pulse));
    }
    draw_ui_text(ui, BINDING_ROWS[size_t(action)].label, x + 16 * s, y + 17 * s, 17 * s, ui_rgb(214, 200, 176), true);
    std::string value = captured ? "press a key...  (Esc cancels)" : binding_to_label(loop.settings.bindings[size_t(action)]);
    UiColor color = captured ? ui_rgb(255, 232, 180) : HEADING;
    // Measured first so that the value can end 16 units before the right edge, whatever its
    // length.
    float vw = measure_ui_text(ui, value, 17 * s, true);
    draw_ui_text(ui, value, x + w - 16 * s - vw, y + 17 * s, 17 * s, color, true);
}

// Writes settings.txt from the loop's settings, and keeps what it tried.
bool write_settings(LoopState& loop) {
    // Recorded before the write, so that a failure still counts as tried and save_changed_settings
    // doesn't repeat it for the same values. settings_written moves only on success and so still
    // shows that the file is behind.
    loop.settings_tried = loop.settings;
    if (!save_settings(loop.settings)) return false;
    loop.settings_written = loop.settings;
    return true;
}

}  // namespace

// Writes only when the settings differ from the last attempt. Otherwise it reports whether that
// attempt reached the file: after a failed write it returns false without touching the disk.
bool save_changed_settings(LoopState& loop) {
    if (loop.settings == loop.settings_tried) return loop.settings == loop.settings_written;
    return write_settings(loop);
}

// Unlike save_changed_settings, this tries again after a failed write, because it compares with
// what was written and not with what was tried.
bool save_unsaved_settings(LoopState& loop) {
    return loop.settings == loop.settings_written || write_settings(loop);
}

// Draws the screen and handles its input in one pass, top to bottom. The capture comes first, so
// that the key or click that ends it is used up before any control looks at the input. While a
// capture lasts, the switches, buttons and binding rows don't respond.
void run_settings_screen(LoopState& loop, float s) {
    float w = loop.screen_w, h = loop.screen_h;
    // A reference, so each control below edits the live settings directly and saving only has to
    // compare them.
    Settings& set = loop.settings;
    show_cursor();

    // 1. Backdrop: the game picture under a veil when opened from the pause menu.
    if (loop.settings_return.id == Screen::Pause) {
        // Coming from the pause menu there must be a world, as it is dereferenced here.
        redraw_last_scene(*loop.world, loop.render_caches, scene_look(loop));
        draw_rectangle(0, 0, w, h, Color{4, 3, 8, 219});
    } else {
        draw_menu_backdrop(loop, false);
    }

    // 2. Capture of a new binding.
    bool escape_request = false;
    bool right_used = false;  // the right button chose a binding this frame
    if (!loop.settings_screen.rebinding) {
        // Escape leaves the screen only when no capture is running; during one it goes to the
        // branch below and just cancels the capture.
        escape_request = is_key_pressed(KEY_ESCAPE);
    } else if (is_key_pressed(KEY_ESCAPE)) {
        loop.settings_screen.rebinding.reset();
        loop.settings_screen.refusal.clear();
    } else if (std::optional<KeyBinding> chosen = captured_binding();
               chosen && chosen->kind == CONTROL_KEY && fixed_key_of(chosen->key)) {
        // A key the game already reads for something else: the capture waits on.
        write_fixed_key_refusal(loop.settings_screen.refusal, *fixed_key_of(chosen->key));
        // `rebinding` is left set, so the next key or button is tried in turn, with the refusal
        // shown meanwhile.
        play_effect(loop, SFX_HIT, 0.6f);
    } else if (chosen) {
        loop.settings_screen.refusal.clear();
        find_binding_conflict(set.bindings, int(*loop.settings_screen.rebinding), *chosen);
        loop.settings_screen.rebinding.reset();
        // The click that chose a mouse button presses nothing else.
        loop.ui.clicked = false;
        // Clearing `clicked` doesn't cover the right button, which the Song row reads straight
        // from the input. Without this flag, binding the right button with the pointer over that
        // row would also step the song back.
        right_used = chosen->kind == CONTROL_MOUSE && chosen->button == MOUSE_RIGHT;
        changed(loop);
    }
    const UiFonts& ui = loop.ui;
    // Asked anew at each use, because the answer can change within the frame: a click on a binding
    // row starts a capture, and the rows and buttons after it must already see that.
    auto capturing = [&] { return loop.settings_screen.rebinding.has_value(); };

    // 3. The title.
    draw_shadow_text(ui, "Settings", w / 2, 0.12f * h, 46 * s, ui_rgb(240, 224, 196), true);

    // 4. Sound.
    float left = w / 2 - 490 * s, left_w = 420 * s;
    float top = 0.19f * h;
    draw_ui_text(ui, "Sound", left, top, 24 * s, HEADING, true);
    // Each slider takes the current level and returns the new one, which is the same if it wasn't
    // moved.
    set.master = draw_level_slider(ui, "Master volume", left, top + 40 * s, left_w, set.master);
    set.music = draw_level_slider(ui, "Music", left, top + 80 * s, left_w, set.music);
    set.sfx = draw_level_slider(ui, "Effects", left, top + 120 * s, left_w, set.sfx);
    // Copied every frame, so a drag is heard at once although the file is written only on release.
    loop.audio.master = set.master;
    loop.audio.music = set.music;
    loop.audio.sfx = set.sfx;
    bool released = is_mouse_released(MOUSE_LEFT);
    float mx = mouse_x(), my = mouse_y();
    // The area is the 420-wide slider column with a margin of 10 on each side.
    if (released && left - 10 * s <= mx && mx <= left + 430 * s && top <= my && my <= top + 190 * s)
        play_effect(loop, SFX_HIT, 0.8f);  // a sample of the new levels

    // 5. View.
    float view = top + 120 * s + 48 * s;
    draw_ui_text(ui, "View", left, view, 24 * s, HEADING, true);
    // One string serves both slider labels: each is drawn before the next overwrites it. The
    // number is formatted before the slider runs, so it shows the level from before this frame's
    // movement.
    std::string& label = loop.settings_screen.slider_scratch;
    set.sens = draw_level_slider(ui, label_with_value(label, "Mouse sensitivity  x", "%.1f", look_speed_of(set.sens)),
                                 left, view + 38 * s, left_w, set.sens);
    // Rounded with lround because printf would round a half to even: the default 82.5 degrees
    // shows as 83 and not 82.
    set.fov = draw_level_slider(ui, label_with_value(label, "Field of view  ", "%.0f", std::lround(fov_degrees_of(set.fov))),
                                left, view + 78 * s, left_w, set.fov);
    // Runs on any release of the left button, wherever the pointer is, and writes nothing if the
    // settings are unchanged.
    if (released) save_changed_settings(loop);  // a slider's change is saved when the button comes up

    // 6. Switches.
    float row = view + 78 * s + 25 * s;
    // The row is drawn by the call itself, so `!capturing()` has to come second; put first, it
    // would make the switches vanish during a capture. The switch shows the window's state in
    // loop.fullscreen, and the setting is then made to follow it.
    if (draw_toggle_row(ui, "Fullscreen", left, row, left_w, loop.fullscreen) && !capturing()) {
        loop.fullscreen = !loop.fullscreen;
        set_fullscreen(loop.fullscreen);
        set.fullscreen = loop.fullscreen;
        changed(loop);
    }
    row += 39 * s;
    if (draw_toggle_row(ui, "Screen shake", left, row, left_w, set.shake) && !capturing()) {
        set.shake = !set.shake;
        changed(loop);
    }
    row += 39 * s;
    if (draw_toggle_row(ui, "Head bob & camera tilt", left, row, left_w, set.camfx) && !capturing()) {
        set.camfx = !set.camfx;
        changed(loop);
    }

    // 7. Choices.
    row += 39 * s;
    // Worked out from this screen's size even when a fixed quality is chosen; only the Auto label
    // uses it.
    const float auto_scale = auto_resolution_scale(loop.software_renderer, w, h);
    if (draw_ui_button(ui, "3D resolution",
                       render_quality_text(set.render_quality, auto_scale, loop.settings_screen.quality_scratch), left,
                       row, left_w, 36 * s, !capturing())) {
        // Performance, Balanced, Native, Auto and round again.
        set.render_quality = (set.render_quality + 1) % RENDER_QUALITY_COUNT;
        changed(loop);
    }
    row += 39 * s;
    bool song_forward = draw_ui_button(ui, "Song  (L/R click)", song_value_text(set.song), left, row, left_w,
                                       36 * s, !capturing());
    // Read from the input directly, so it must check for a capture and for a right click that has
    // just been bound.
    bool song_back = !capturing() && !right_used && is_mouse_pressed(MOUSE_RIGHT) &&
                     is_mouse_over(left, row, left_w, 36 * s);
    if (song_back) {
        // Adding the track count modulo count + 1 is one step back without going below zero in
        // unsigned arithmetic. With 23 tracks: 5 gives 28 % 24 = 4, 1 gives 0, and 0 gives 23.
        set.song = (set.song + MUSIC_TRACK_COUNT) % (MUSIC_TRACK_COUNT + 1);  // one back, through "follows"
        changed(loop);
    } else if (song_forward) {
        set.song = (set.song + 1) % (MUSIC_TRACK_COUNT + 1);
        changed(loop);
    }
    row += 39 * s;
    if (draw_ui_button(ui, "Shader look", shader_style_text(set.shader_style), left, row, left_w, 36 * s,
                       !capturing())) {
        // The 5 is the number of names in shader_style_text and the limit apply_line reads with;
        // all three must change together.
        set.shader_style = (set.shader_style + 1) % 5;
        changed(loop);
    }

    // 8. Controls.
    float right = w / 2 + 30 * s, right_w = 460 * s;
    draw_ui_text(ui, "Controls", right, top, 26 * s, HEADING, true);
    // The hint sits 120 right of the heading, or just past it when the
    // fallback font makes the heading wider than that.
    float hint_x = std::max(right + 120 * s, right + measure_ui_text(ui, "Controls", 26 * s, true) + 12 * s);
    // The refusal takes the place of the hint only while the capture waits.
    if (capturing() && !loop.settings_screen.refusal.empty())
        draw_ui_text(ui, loop.settings_screen.refusal, hint_x, top, 15 * s, ui_rgb(240, 120, 100), false);
    else
        draw_ui_text(ui, "click a row, then press a key or mouse button", hint_x, top, 15 * s,
                     ui_rgb(130, 122, 110), false);
    // Rows are 22 high at a pitch of 25, which leaves a gap of 3 where no row is hovered.
    for (int action = 0; action < BINDING_COUNT; ++action) {
        float y = top + 16 * s + float(action) * 25 * s;
        bool over = is_mouse_over(right, y, right_w, 22 * s);
        bool captured = loop.settings_screen.rebinding && *loop.settings_screen.rebinding == uint64_t(action);
        draw_binding_row(loop, action, right, y, right_w, 22 * s, s, (over && !capturing()) || captured, captured);
        // Once this row has started a capture, the later rows fail the last test, so one click
        // can't start two.
        if (over && ui.clicked && !capturing()) {
            loop.settings_screen.rebinding = uint64_t(action);
            loop.settings_screen.refusal.clear();
            play_effect(loop, SFX_CLICK, 1.0f);
        }
    }

    // 9, 10. Voice.
    float voice = top + 16 * s + 16 * 25 * s;
    if (draw_ui_button(ui, "Voice casting", voice_cast_text(set.voice_cast, loop.voice_casting, set.bindings[ACTION_INCANT],
                                                        loop.settings_screen.voice_cast_scratch),
                       right, voice + 2 * s, right_w, 32 * s, !capturing())) {
        set.voice_cast = !set.voice_cast;
        changed(loop);
    }
    if (draw_ui_button(ui, "Co-op voice chat", voice_chat_text(set.voice_chat, set.bindings[ACTION_VOICE],
                                                           loop.settings_screen.voice_chat_scratch), right,
                       voice + 38 * s, right_w, 32 * s, !capturing())) {
        set.voice_chat = next_voice_chat_mode(set.voice_chat);
        changed(loop);
    }
    if (draw_ui_button(ui, "Discord presence", set.discord_presence ? "On" : "Off", right, voice + 74 * s, right_w,
                       26 * s, !capturing())) {
        set.discord_presence = !set.discord_presence;
        // Applied at once, not at the next start. Presence is stopped before its object is
        // dropped, and started only if none is running and presence_start isn't 0; otherwise just
        // the setting changes.
        if (!set.discord_presence && loop.presence) {
            stop_presence(*loop.presence, 0.5);  // clears the activity
            loop.presence.reset();
        } else if (set.discord_presence && !loop.presence && loop.presence_start != 0) {
            loop.presence = start_presence(loop.presence_start);
        }
        changed(loop);
    }

    // 11. Reset the bindings only.
    if (draw_centered_button(ui, "Reset Controls", w / 2 - 140 * s, h - 44 * s, 250 * s, 46 * s, !capturing())) {
        // Volumes, view and the other choices stay as they are.
        set.bindings = DEFAULT_BINDINGS;
        changed(loop);
    }

    // 12. Back (or Escape outside a capture).
    if (draw_centered_button(ui, "Back", w / 2 + 140 * s, h - 44 * s, 250 * s, 46 * s, !capturing()) ||
        escape_request) {
        // Writes only a change not yet tried: a slider still held when Escape leaves.
        changed(loop);
        // Set last, after the save, so the screen returns to wherever it was opened from, the
        // pause menu included.
        loop.next_screen = loop.settings_return;
    }
}
