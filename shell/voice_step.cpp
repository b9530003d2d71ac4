/*
 * Joins the frame loop to the voice code. Each step either stops voice chat or makes sure it is
 * started, then hands it a snapshot of the frame's settings, keys and clock. The notice is a
 * separate drawing pass that reads the voice chat and microphone state kept in the loop between
 * frames.
 */
#include "shell/voice_step.h"

#include "platform/input.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "voice/voice_chat.h"

namespace {

VoiceChatInput voice_input(const LoopState& loop) {
    const Settings& set = loop.settings;
    const KeyBinding& talk = set.bindings[ACTION_VOICE];
    VoiceChatInput in;
    in.mode = uint8_t(set.voice_chat);
    in.on_playing = loop.screen.id == Screen::Playing;
    in.on_pause = loop.screen.id == Screen::Pause;
    in.bind_held = is_binding_down(talk);
    in.bind_pressed = is_binding_pressed(talk);
    in.foreground = is_window_foreground();
    in.tone = loop.harness.voice_tone;
    in.mic_muted = set.mic_muted;
    in.mic_sens = set.mic_sens;
    in.voice_vol = set.voice_vol;
    in.master = set.master;
    in.dt = loop.dt;
    in.now = time_since_start();
    // A pointer, not a copy: the snapshot must not outlive the loop state it was taken from.
    in.muted_names = &loop.muted_names;
    return in;
}

}  // namespace

void run_voice_chat_step(LoopState& loop) {
    NetSession& session = *loop.net_session;
    if (!voice_chat_should_run(session, uint8_t(loop.settings.voice_chat), loop.harness.active,
                               loop.harness.voice_test)) {
        stop_voice_chat(loop.voice_chat);
        // Emptied on each frame without voice chat, so nothing queued meanwhile is left for a
        // later start.
        session.voice_queue.clear();
        return;
    }
    VoiceThreadOptions options;
    options.tone = loop.harness.voice_tone;
    // Reached on every running frame, and it must come before the update, which dereferences
    // voice_chat.
    start_voice_chat(loop.voice_chat, options);
    const VoiceChatInput in = voice_input(loop);
    if (update_voice_chat(*loop.voice_chat, loop.mic_open, session, *loop.world, in))
        play_effect(loop, TOGGLE_SOUND, TOGGLE_SOUND_VOLUME);
}

void draw_voice_chat_notice(LoopState& loop, float s) {
    if (!loop.voice_chat) return;
    const Settings& set = loop.settings;
    // Push-to-talk goes by the held key, toggle mode by the open microphone; in other modes this
    // stays false.
    const bool trying = (set.voice_chat == VOICE_PUSH_TO_TALK && is_binding_down(set.bindings[ACTION_VOICE])) ||
                        (set.voice_chat == VOICE_TOGGLE && loop.mic_open);
    std::string_view text = voice_chat_notice(*loop.voice_chat, trying, time_since_start());
    if (text.empty()) return;
    const UiColor color = text == TEXT_TALKING ? ui_rgb(150, 230, 150) : ui_rgb(240, 120, 100);
    draw_shadow_text(loop.ui, text, loop.screen_w / 2, loop.screen_h - 48 * s, 16 * s, color, true);
}
