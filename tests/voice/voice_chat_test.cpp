// The voice-chat step with no threads running: frames are put on the channel
// by the test, the session is a record with no socket traffic.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world.h"
#include "net/net_session.h"
#include "net/voice_line.h"
#include "voice/voice_chat.h"

namespace {

// Both thread flags are off, so a test is the only writer of captured frames and the only reader
// of the mixer, and each step gives the same result on every run.
VoiceThreadOptions no_threads() {
    VoiceThreadOptions o;
    o.capture = o.playback = false;
    return o;
}

VoiceFrame loud_frame() {
    VoiceFrame f;
    // The loudness fits a root mean square on a scale where 32768 is 1: a sine of peak 8000 gives
    // 8000 / 1.414 / 32768 = 0.17. That is above 0.054, the threshold at sensitivity 0, so the
    // gate opens at every sensitivity from 0 to 1.
    for (size_t k = 0; k < f.size(); ++k) f[k] = voice_tone_sample(k);  // loudness 0.17
    return f;
}

VoiceFrame quiet_frame() {
    VoiceFrame f;
    // 40 / 32768 = 0.0012, while the threshold at full sensitivity is still 0.004. When this frame
    // is sent, something other than its own loudness opened the gate.
    f.fill(40);  // loudness 0.0012, under every threshold
    return f;
}

SessionMember member(uint8_t id, const std::string& name, float x, float z) {
    SessionMember m;
    m.shown.member_id = id;
    m.shown.name = name;
    m.shown.shown_position = Vec2{x, z};
    // Matches the world depth of 1 set in the gain test, so a member counts as being on the same
    // level unless a test changes it.
    m.shown.depth = 1;
    return m;
}

// A joined session record without a server address: nothing leaves it.
NetSession joined_session() {
    NetSession s;
    s.joined = true;
    s.own_id = 0;
    return s;
}

// Reads under the mixer's lock, as the playback side does. The -1 means that the peer has no
// stream, which differs from 0, a stream that exists but is silenced. Real targets are clamped to
// 0..2, so the two cannot be confused.
float target_gain(VoiceChatState& st, uint8_t peer) {
    std::lock_guard<std::mutex> guard(st.threads.shared->mixer.lock);
    for (const PeerVoiceStream& s : st.threads.shared->mixer.streams)
        if (s.peer == peer) return s.target_gain;
    return -1;
}

// Each case gets a fresh state, puts its frames on the channel and runs a single step, so neither
// an open-mic hold nor a talking flag can leak from one case into the next.
TEST(VoiceChatStep, GateByModeKeyLoudnessAndMute) {
    struct Case {
        const char* what;
        uint8_t mode;
        bool playing, pause, held, foreground, muted, tone, mic_ok;
        // The order matters: in "LQ" the loud frame starts the hold that carries the quiet one
        // through, while "QQ" in the same mode sends nothing.
        std::string frames;  // L loud, Q quiet
        size_t sent;
        bool talking;
    };
    // Hold mode needs the key, the window in front and the playing screen, and ignores loudness.
    // Always mode goes by loudness or a held key, also works on the pause menu, and sends there
    // with the window in the background. The test tone needs no key, screen or foreground. Muting
    // beats all of these, the tone included.
    const Case cases[] = {
        {"hold: key held", VOICE_MODE_HOLD, true, false, true, true, false, false, true, "QQ", 2, true},
        {"hold: window in the background", VOICE_MODE_HOLD, true, false, true, false, false, false, true, "QQ", 0, false},
        {"hold: key up", VOICE_MODE_HOLD, true, false, false, true, false, false, true, "LL", 0, false},
        {"hold: key held on the pause menu", VOICE_MODE_HOLD, false, true, true, true, false, false, true, "L", 0, false},
        {"hold: microphone muted", VOICE_MODE_HOLD, true, false, true, true, true, false, true, "L", 0, false},
        {"hold: no microphone", VOICE_MODE_HOLD, true, false, true, true, false, false, false, "", 0, false},
        {"always: loud then quiet in the hold", VOICE_MODE_ALWAYS, true, false, false, true, false, false, true, "LQ", 2, true},
        {"always: quiet only", VOICE_MODE_ALWAYS, true, false, false, true, false, false, true, "QQ", 0, false},
        {"always: quiet, key held", VOICE_MODE_ALWAYS, true, false, true, true, false, false, true, "Q", 1, true},
        {"always: muted", VOICE_MODE_ALWAYS, true, false, false, true, true, false, true, "LL", 0, false},
        {"always: on the pause menu", VOICE_MODE_ALWAYS, false, true, false, false, false, false, true, "L", 1, true},
        {"always: off the play screens", VOICE_MODE_ALWAYS, false, false, false, true, false, false, true, "L", 0, false},
        {"test tone on the title", VOICE_MODE_HOLD, false, false, false, false, false, true, true, "LQ", 2, true},
        {"test tone muted", VOICE_MODE_HOLD, false, false, false, false, true, true, true, "L", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceChatState st(no_threads());
        st.threads.shared->mic_ok.store(c.mic_ok);
        // All frames are queued before the step, and one step must take them all: "QQ" with the
        // key held expects 2 payloads from a single call.
        for (char f : c.frames) send_voice_frame(st.threads.shared->frames, f == 'L' ? loud_frame() : quiet_frame());
        NetSession session = joined_session();
        WorldState world;
        bool mic_open = false;
        VoiceChatInput in;
        in.mode = c.mode;
        in.on_playing = c.playing;
        in.on_pause = c.pause;
        in.bind_held = c.held;
        in.foreground = c.foreground;
        in.mic_muted = c.muted;
        in.tone = c.tone;
        // Far shorter than the 0.6 s hold, so the quiet frame in "LQ" cannot fall outside it.
        in.dt = 0.016f;
        update_voice_chat(st, mic_open, session, world, in);
        EXPECT_EQ(st.payloads.size(), c.sent);
        EXPECT_EQ(st.talking, c.talking);
    }
}

TEST(VoiceChatStep, OpenMicHoldLastsSixTenthsOfASecond) {
    VoiceChatState st(no_threads());
    NetSession session = joined_session();
    WorldState world;
    bool mic_open = false;
    VoiceChatInput in;
    in.mode = VOICE_MODE_ALWAYS;
    in.on_playing = true;
    // A coarse step lets the hold run out within a few calls. As 0.6 is no multiple of 0.25, no
    // check lands exactly on zero, where float rounding would decide the result.
    in.dt = 0.25f;
    // Queues one frame and steps once. The count returned covers that step alone, because the step
    // starts its payload list afresh: the second call gives 1, not 2.
    auto frame = [&](const VoiceFrame& f) {
        send_voice_frame(st.threads.shared->frames, f);
        update_voice_chat(st, mic_open, session, world, in);
        return st.payloads.size();
    };
    EXPECT_EQ(frame(loud_frame()), 1u);   // hold 0.6
    EXPECT_EQ(frame(quiet_frame()), 1u);  // 0.35 left
    EXPECT_EQ(frame(quiet_frame()), 1u);  // 0.10 left
    EXPECT_TRUE(st.talking);
    // 0.10 - 0.25 is below zero, so this frame is judged by its own loudness and dropped, and the
    // talking flag falls with it.
    EXPECT_EQ(frame(quiet_frame()), 0u);  // run out
    EXPECT_FALSE(st.talking);
    // A frame with no capture keeps the shown state.
    EXPECT_EQ(frame(loud_frame()), 1u);
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_TRUE(st.talking);
}

TEST(VoiceChatStep, ThresholdFollowsSensitivity) {
    // The threshold falls in a straight line as sensitivity rises, 0.054 - 0.05 · sensitivity, so
    // 0.5 gives 0.029. It stays above zero even at full sensitivity, so pure silence does not open
    // the gate.
    for (auto [sens, want] : {std::pair{0.0f, 0.054f}, std::pair{0.5f, 0.029f}, std::pair{1.0f, 0.004f}})
        EXPECT_NEAR(voice_gate_threshold(sens), want, 1e-6f) << sens;
    VoiceFrame f;
    f.fill(16384);
    EXPECT_NEAR(frame_loudness(f), 0.5f, 1e-6f);
    // The samples alternate in sign and average to zero. A plain mean would call this frame
    // silent, though it is as loud as the constant one above.
    for (size_t k = 0; k < f.size(); ++k) f[k] = k % 2 ? 16384 : -16384;
    EXPECT_NEAR(frame_loudness(f), 0.5f, 1e-6f);  // the sign does not matter
}

TEST(VoiceChatStep, ToggleOpensOnPlayingStaysOnPauseClosesElsewhere) {
    VoiceChatState st(no_threads());
    NetSession session = joined_session();
    WorldState world;
    bool mic_open = false;
    VoiceChatInput in;
    in.mode = VOICE_MODE_TOGGLE;
    in.on_playing = true;
    in.foreground = true;
    in.bind_pressed = true;
    send_voice_frame(st.threads.shared->frames, quiet_frame());
    // The result is true on the step where the press flips the microphone, and false below where
    // nothing changes. The caller owns mic_open and passes it by reference, so it lasts between
    // steps.
    EXPECT_TRUE(update_voice_chat(st, mic_open, session, world, in));
    EXPECT_TRUE(mic_open);
    // The quiet frame goes out in the same step as the key press, so the flip is applied before
    // the gate is judged, and loudness plays no part in this mode.
    EXPECT_EQ(st.payloads.size(), 1u);

    // The press counts for one step only. It is cleared so that the next step shows the microphone
    // staying open by itself when the game is paused.
    in.bind_pressed = false;
    in.on_playing = false;
    in.on_pause = true;
    send_voice_frame(st.threads.shared->frames, quiet_frame());
    EXPECT_FALSE(update_voice_chat(st, mic_open, session, world, in));
    EXPECT_TRUE(mic_open);
    EXPECT_EQ(st.payloads.size(), 1u);

    in.bind_pressed = true;  // pressing on the pause menu does not flip it
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_TRUE(mic_open);

    // The press is still set here, yet the microphone must end up closed: off both play screens
    // the closing wins over the key.
    in.on_pause = false;  // the title
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_FALSE(mic_open);

    // Another mode closes it too.
    mic_open = true;
    in.mode = VOICE_MODE_HOLD;
    in.on_playing = true;
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_FALSE(mic_open);
}

TEST(VoiceChatStep, ReceivedVoiceOnlyFromListedMembersAndForgottenWhenTheyLeave) {
    VoiceChatState st(no_threads());
    NetSession session = joined_session();
    session.members = {member(1, "Alder", 0, 0), member(2, "Brin", 0, 0)};
    std::vector<int16_t> frame(640, 1000);
    int32_t index = 0;
    std::string payload = encode_voice_packet(frame, index);
    // Covers an accepted sender twice, a sender who is not in the member list, and a listed member
    // whose text holds characters outside the base64 alphabet.
    session.voice_queue = {{1, payload}, {3, payload}, {2, "not base64!"}, {1, payload}};
    WorldState world;
    bool mic_open = false;
    VoiceChatInput in;
    in.now = 50.0;
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_TRUE(session.voice_queue.empty());
    {
        // The inner braces release the lock before target_gain takes it again further down. A
        // std::mutex must not be locked twice by the same thread.
        std::lock_guard<std::mutex> guard(st.threads.shared->mixer.lock);
        for (const PeerVoiceStream& s : st.threads.shared->mixer.streams) {
            EXPECT_NE(s.peer, 3) << "an unlisted sender got a stream";
            // Two accepted packets of 640 samples make 1280. Brin still has a stream, as listed
            // members get one for their target gain, but it stays empty because the payload failed
            // to decode.
            EXPECT_EQ(queued_samples(s), s.peer == 1 ? 1280u : 0u) << int(s.peer);
        }
    }
    EXPECT_TRUE(member_speaking(st, 1, 50.2));
    // Voice heard at 50.0 marks the member as speaking at 50.2, and no longer at exactly 0.25 s.
    EXPECT_FALSE(member_speaking(st, 1, 50.25));
    EXPECT_FALSE(member_speaking(st, 2, 50.0));  // its payload was rejected
    EXPECT_FALSE(member_speaking(st, 3, 50.0));

    session.members.erase(session.members.begin());  // Alder leaves
    // Only 0.1 s after the last packet, so the speaking mark would still hold by time. The checks
    // below therefore prove that leaving erases it, along with the stream.
    in.now = 50.1;
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_FALSE(member_speaking(st, 1, 50.1));
    EXPECT_EQ(target_gain(st, 1), -1.0f);
    EXPECT_NE(target_gain(st, 2), -1.0f);
}

TEST(VoiceChatStep, ProximityGainByDistance) {
    struct Case {
        float distance, voice_vol, master, gain;
    };
    // Full gain holds up to distance 3 and reaches zero at 25. At 14, (25 - 14) / 22 = 0.5, and
    // 0.5^1.5 = 0.3536 of 1.5616 is 0.5521. A master volume of 0 still leaves half, 1.6 · 1 · 0.5
    // = 0.8, while a voice volume of 0 silences everything.
    const Case cases[] = {
        {3, 0.8f, 0.8f, 1.5616f},   // 1.6 · 0.8 · 1.22
        {0, 0.8f, 0.8f, 1.5616f},
        {14, 0.8f, 0.8f, 0.552109f},  // halfway: (1/2)^1.5
        {25, 0.8f, 0.8f, 0.0f},
        {40, 1.0f, 1.0f, 0.0f},
        {3, 1.0f, 0.0f, 0.8f},
        {3, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(proximity_gain(c.distance, c.voice_vol, c.master), c.gain, 1e-5f) << c.distance;
}

TEST(VoiceChatStep, TargetGainsByPlaceMuteAndScreen) {
    VoiceChatState st(no_threads());
    NetSession session = joined_session();
    // Only the first member should be heard. Each of the others fails one test alone: Alder is at
    // the cut-off distance of 25, Brin is in another place, and Corwen is muted by name, the last
    // two at the full-gain distance of 3.
    session.members = {member(0, "Hostess", 3, 0), member(1, "Alder", 0, 25), member(2, "Brin", 0, 3),
                       member(3, "Corwen", 3, 0)};
    session.members[2].shown.in_tavern = 1;  // in the tavern while this player stands outside
    WorldState world;
    world.depth = 1;
    world.player.player_pos = Vec2{0, 0};
    std::set<std::string> muted = {"Corwen"};
    bool mic_open = false;
    VoiceChatInput in;
    in.on_playing = true;
    in.muted_names = &muted;
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_NEAR(target_gain(st, 0), 1.5616f, 1e-5f);
    EXPECT_EQ(target_gain(st, 1), 0.0f);
    EXPECT_EQ(target_gain(st, 2), 0.0f);
    EXPECT_EQ(target_gain(st, 3), 0.0f);

    session.members[0].shown.depth = 2;  // another depth
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_EQ(target_gain(st, 0), 0.0f);

    // The depth is put back first, so the zero that follows can come only from leaving the play
    // screens.
    session.members[0].shown.depth = 1;
    in.on_playing = false;  // off the play screens nobody is heard
    update_voice_chat(st, mic_open, session, world, in);
    EXPECT_EQ(target_gain(st, 0), 0.0f);
}

TEST(VoiceChatStep, RunsOnlyWhileJoinedWithVoiceOn) {
    struct Case {
        bool joined, ended;
        uint8_t mode;
        bool harness, voice_test, run;
    };
    // Voice needs a joined session that has not ended and a mode other than off. The harness flag
    // blocks it even then, unless voice_test is set as well.
    const Case cases[] = {
        {true, false, VOICE_MODE_HOLD, false, false, true},   {true, false, VOICE_MODE_ALWAYS, false, false, true},
        {true, false, VOICE_MODE_TOGGLE, false, false, true}, {true, false, VOICE_MODE_OFF, false, false, false},
        {false, false, VOICE_MODE_HOLD, false, false, false}, {true, true, VOICE_MODE_HOLD, false, false, false},
        {true, false, VOICE_MODE_HOLD, true, false, false},   {true, false, VOICE_MODE_HOLD, true, true, true},
    };
    for (const Case& c : cases) {
        NetSession s;
        s.joined = c.joined;
        s.ended = c.ended;
        EXPECT_EQ(voice_chat_should_run(s, c.mode, c.harness, c.voice_test), c.run)
            << c.joined << c.ended << int(c.mode) << c.harness << c.voice_test;
    }
}

TEST(VoiceChatStep, NoticeSaysWhyVoiceIsMissing) {
    VoiceChatState st(no_threads());
    // An empty notice from a fresh state also shows that both device flags start out true, before
    // any thread has reported.
    EXPECT_EQ(voice_chat_notice(st, true, 10.0), "");
    st.threads.shared->mic_ok.store(false);
    EXPECT_EQ(voice_chat_notice(st, true, 10.0), "No microphone found (check Windows mic access).");
    EXPECT_EQ(voice_chat_notice(st, false, 10.0), "");
    st.threads.shared->speaker_ok.store(false);
    EXPECT_EQ(voice_chat_notice(st, false, 10.0), "");  // nobody speaks
    // Heard 0.1 s before the time asked about, so a missing speaker now matters and the notice
    // appears.
    st.last_heard[2] = 9.9;
    EXPECT_EQ(voice_chat_notice(st, false, 10.0), TEXT_NO_SPEAKER);
    // The speaker is still missing and a peer was still heard just now, so this shows that talking
    // takes precedence over the speaker notice.
    st.talking = true;
    EXPECT_EQ(voice_chat_notice(st, false, 10.0), "Talking\u2026");
}

TEST(VoiceChatStep, PanelSaysWhichDeviceIsMissing) {
    struct Case {
        bool mic_ok, speaker_ok;
        std::string_view problem;
    };
    // With both devices missing, only the microphone is reported. Unlike the notice, this text
    // does not wait for anyone to speak.
    const Case cases[] = {
        {true, true, ""},
        {false, true, "No microphone found: the party can't hear you."},
        {true, false, "No sound output found: party voices can't be heard."},
        {false, false, "No microphone found: the party can't hear you."},
    };
    for (const Case& c : cases) {
        VoiceChatState st(no_threads());
        st.threads.shared->mic_ok.store(c.mic_ok);
        st.threads.shared->speaker_ok.store(c.speaker_ok);
        EXPECT_EQ(voice_device_problem(st), c.problem) << c.mic_ok << c.speaker_ok;
    }
}

}  // namespace
