// The voice-chat costs on the game loop and the playback thread: one mixer
// pull of 320 samples with three speakers playing, and one voice-chat step
// with three members in which one frame is coded and three payloads decoded
// into the mixer (a busy 40 ms of a four-player party).
#include <chrono>
#include <cstdio>
#include <vector>

#include "game/world.h"
#include "net/net_session.h"
#include "net/voice_line.h"
#include "voice/voice_chat.h"

namespace {

double micros_per(int runs, std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace

int main() {
    constexpr int RUNS = 20000;
    VoiceMixer mixer;
    std::vector<float> speech(640);
    for (size_t k = 0; k < speech.size(); ++k) speech[k] = float(voice_tone_sample(k)) / 32768.0f;
    int16_t out[MIX_PULL_SAMPLES];
    for (uint8_t id = 1; id <= 3; ++id) set_voice_target_gain(mixer, id, 1.2f);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < RUNS; ++i) {
        if (i % 2 == 0)
            for (uint8_t id = 1; id <= 3; ++id) append_voice_samples(mixer, id, speech);
        mix_voice_playback(mixer, out, MIX_PULL_SAMPLES);
    }
    std::printf("mixer pull, 320 samples, 3 speakers (with their appends): %.2f us\n", micros_per(RUNS, start));

    VoiceThreadOptions none;
    none.capture = none.playback = false;
    VoiceChatState state(none);
    NetSession session;
    session.joined = true;  // no server address: nothing is sent
    for (uint8_t id = 1; id <= 3; ++id) {
        SessionMember m;
        m.shown.member_id = id;
        m.shown.name = "Member" + std::to_string(id);
        m.shown.depth = 1;
        session.members.push_back(m);
    }
    WorldState world;
    VoiceFrame frame;
    for (size_t k = 0; k < frame.size(); ++k) frame[k] = voice_tone_sample(k);
    int32_t index = 0;
    const std::string payload = encode_voice_packet(frame, index);
    VoiceChatInput in;
    in.mode = VOICE_MODE_ALWAYS;
    in.on_playing = true;
    in.dt = 0.04f;
    bool mic_open = false;
    constexpr int STEPS = 5000;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < STEPS; ++i) {
        send_voice_frame(state.threads.shared->frames, frame);
        for (uint8_t id = 1; id <= 3; ++id) session.voice_queue.push_back(VoicePacket{id, payload});
        update_voice_chat(state, mic_open, session, world, in);
    }
    std::printf("voice-chat step, 1 frame coded, 3 payloads decoded, 3 members: %.2f us\n", micros_per(STEPS, start));
    return 0;
}
