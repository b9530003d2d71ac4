/*
 * Runs the game-side frame of voice chat between the audio threads, the network session and the
 * mixer. update_voice_chat decides from the key and the loudness which microphone frames to encode
 * and send, then decodes what members sent and sets each one's volume by distance. The audio
 * threads are reached through threads.shared, which holds the captured frames, the mixer and the
 * device flags. A VoiceChatState starts those threads when it is built and stops them when it is
 * destroyed, so the optional around it switches voice chat on and off.
 */
#include "voice/voice_chat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "net/voice_line.h"

namespace {

// Subtracting this from any finite time gives infinity, so a member never heard does not count as
// speaking. A zero would count as speech just after the clock starts.
constexpr double NEVER_HEARD = -std::numeric_limits<double>::infinity();

// The talk key's part of the frame: whether a frame may be sent because of it.
bool key_sends(bool& mic_open, const VoiceChatInput& in, bool on_screen, bool& toggled) {
    bool key_active = false;
    if (in.mode == VOICE_MODE_TOGGLE) {
        if (in.on_playing && in.bind_pressed && in.foreground) {
            mic_open = !mic_open;
            toggled = true;
        }
        // The pause screen keeps an open microphone open, though the key can't flip it there.
        // Leaving both screens closes it, so it isn't still open on return.
        if (on_screen) key_active = mic_open;
        else mic_open = false;
    } else {
        // Reset here so that a later change to toggle mode starts with the microphone closed.
        mic_open = false;
        key_active = in.on_playing && in.bind_held && in.foreground;
    }
    // Muting stops the sending but leaves mic_open alone, so unmuting in toggle mode resumes where
    // it was.
    return key_active && !in.mic_muted;
}

// Members in the same place as this player: same village and tavern flags, and
// outside the village the same depth.
bool same_place(const PartyMember& m, const WorldState& w) {
    // Both sides are reduced to true or false first, so differing non-zero flag values still
    // match.
    if ((m.in_village != 0) != (w.in_village != 0)) return false;
    if ((m.in_tavern != 0) != (w.village.in_tavern != 0)) return false;
    return w.in_village != 0 || m.depth == w.depth;
}

bool is_listed(const NetSession& session, uint8_t id) {
    for (const SessionMember& m : session.members)
        if (m.shown.member_id == id) return true;
    return false;
}

// Chooses which captured frames to send. With the voice gate on, a loud frame refills `hold` and
// quieter ones still pass until it runs out, so soft word endings are not cut off. With the gate
// off only the key counts, and time left in `hold` sends nothing.
void send_and_gate(VoiceChatState& state, bool key_send, bool path_on, float threshold, const VoiceChatInput& in) {
    take_voice_frames(state.threads.shared->frames, state.taken);
    state.payloads.clear();
    for (const VoiceFrame& frame : state.taken) {
        bool send = key_send;
        if (path_on) {
            if (frame_loudness(frame) > threshold) {
                state.hold = VOICE_HOLD_SECONDS;
                send = true;
            } else {
                send = key_send || state.hold > 0;
            }
        }
        if (send) state.payloads.push_back(encode_voice_packet(frame, state.adpcm_index));
    }
    if (!path_on) state.talking = key_send && state.threads.shared->mic_ok.load();
    else if (!state.taken.empty()) state.talking = key_send || state.hold > 0;
    (void)in;
}

void receive_payloads(VoiceChatState& state, NetSession& session, double now) {
    for (const VoicePacket& p : session.voice_queue) {
        if (!is_listed(session, p.sender)) continue;  // not a member (left, or never was)
        std::optional<std::vector<float>> samples = decode_voice_packet(p.payload);
        if (!samples) continue;
        // Set only after decoding succeeds, so a damaged packet does not show its sender as
        // speaking.
        state.last_heard[p.sender] = now;
        append_voice_samples(state.threads.shared->mixer, p.sender, *samples);
    }
    // Skipped packets are dropped here too; none is tried again on the next frame.
    session.voice_queue.clear();
}

}  // namespace

VoiceChatState::VoiceChatState(const VoiceThreadOptions& options) : threads(start_voice_threads(options)) {
    last_heard.fill(NEVER_HEARD);
}

VoiceChatState::~VoiceChatState() { stop_voice_threads(threads); }

bool voice_chat_should_run(const NetSession& session, uint8_t mode, bool harness, bool voice_test) {
    return session.joined && !session.ended && mode != VOICE_MODE_OFF && (!harness || voice_test);
}

// A call while voice chat is running changes nothing, and its new options are ignored.
void start_voice_chat(std::optional<VoiceChatState>& state, const VoiceThreadOptions& options) {
    if (!state) state.emplace(options);
}

void stop_voice_chat(std::optional<VoiceChatState>& state) { state.reset(); }

bool update_voice_chat(VoiceChatState& state, bool& mic_open, NetSession& session, const WorldState& world,
                       const VoiceChatInput& in) {
    const bool on_screen = in.on_playing || in.on_pause;
    bool toggled = false;
    const bool key_send = key_sends(mic_open, in, on_screen, toggled);

    // `tone` turns the gate on in any mode and on any screen; otherwise that takes the always-on
    // mode with the game or pause screen showing.
    const bool activity = in.tone || (on_screen && in.mode == VOICE_MODE_ALWAYS);
    const bool path_on = activity && !in.mic_muted;
    const float threshold = voice_gate_threshold(in.mic_sens);
    // Counted down before the gate runs, so a loud frame in this update leaves the full hold time
    // for the next one.
    state.hold = std::max(state.hold - in.dt, 0.0f);

    send_and_gate(state, key_send, path_on, threshold, in);
    if (session.joined && !session.ended && session.server.family != 0) {
        for (const std::string& payload : state.payloads)
            send_member_line(session, write_voice_line(session.own_id, payload));  // errors ignored
    }

    receive_payloads(state, session, in.now);

    // Departed speakers lose their stream and their speaking time.
    bool keep[256] = {};
    for (const SessionMember& m : session.members) keep[m.shown.member_id] = true;
    for (size_t id = 0; id < state.last_heard.size(); ++id)
        if (!keep[id]) state.last_heard[id] = NEVER_HEARD;
    // A departed member's heard time was cleared above because ids index it directly: a newcomer
    // given the same id would otherwise seem to be speaking.
    VoiceMixer& mixer = state.threads.shared->mixer;
    remove_departed_streams(mixer, keep);

    for (const SessionMember& m : session.members) {
        const PartyMember& p = m.shown;
        // Zero stays the target for members who are muted, in another place, or heard while
        // neither screen shows. Their samples still reach the mixer, so only the gain has to
        // change when they become audible.
        float gain = 0;
        bool muted = in.muted_names && in.muted_names->count(p.name) != 0;
        if (!muted && on_screen && same_place(p, world)) {
            float dx = p.shown_position.x - world.player.player_pos.x;
            // The shown position is two-dimensional, and its y is compared with the world's z.
            float dz = p.shown_position.y - world.player.player_pos.y;
            gain = proximity_gain(std::sqrt(dx * dx + dz * dz), in.voice_vol, in.master);
        }
        set_voice_target_gain(mixer, p.member_id, gain);
    }
    return toggled;
}

// Root mean square on a scale where full amplitude is 1: samples that are all 16384 or -16384 give
// 0.5. An empty frame returns 0 and avoids a division by zero.
float frame_loudness(std::span<const int16_t> frame) {
    if (frame.empty()) return 0;
    double sum = 0;
    for (int16_t s : frame) {
        double v = double(s) / 32768.0;
        sum += v * v;
    }
    return float(std::sqrt(sum / double(frame.size())));
}

// Higher sensitivity lowers the bar: 0 gives 0.054, 0.5 gives 0.029 and 1 gives 0.004, in the
// units of frame_loudness.
float voice_gate_threshold(float mic_sens) { return (1.0f - mic_sens) * 0.05f + 0.004f; }

// Full gain up to PROXIMITY_NEAR, silence from PROXIMITY_NEAR + PROXIMITY_FADE on. Halfway through
// the fade, 0.5 to the power 1.5 leaves about 0.35 of the peak. The master factor runs from 0.5 at
// 0 to 1.4 at 1.
float proximity_gain(float distance, float voice_vol, float master) {
    float t = std::clamp((distance - PROXIMITY_NEAR) / PROXIMITY_FADE, 0.0f, 1.0f);
    return PROXIMITY_PEAK * std::pow(1.0f - t, 1.5f) * voice_vol * (0.5f + 0.9f * master);
}

bool member_speaking(const VoiceChatState& state, uint8_t id, double now) {
    return now - state.last_heard[id] < SPEAKING_SECONDS;
}

// The order is the priority: a missing microphone comes before the talking text, and that hides a
// missing speaker. The speaker notice also needs a member heard within SPEAKING_SECONDS, since
// otherwise there is nothing to miss.
std::string_view voice_chat_notice(const VoiceChatState& state, bool trying_to_talk, double now) {
    const VoiceShared& shared = *state.threads.shared;
    if (trying_to_talk && !shared.mic_ok.load()) return TEXT_NO_MICROPHONE;
    if (state.talking) return TEXT_TALKING;
    if (!shared.speaker_ok.load()) {
        for (size_t id = 0; id < state.last_heard.size(); ++id)
            if (member_speaking(state, uint8_t(id), now)) return TEXT_NO_SPEAKER;
    }
    return {};
}

// Unlike voice_chat_notice, this reports a device problem even when nobody talks, with the
// microphone first if both fail.
std::string_view voice_device_problem(const VoiceChatState& state) {
    const VoiceShared& shared = *state.threads.shared;
    if (!shared.mic_ok.load()) return TEXT_PANEL_NO_MICROPHONE;
    if (!shared.speaker_ok.load()) return TEXT_NO_SPEAKER;
    return {};
}
