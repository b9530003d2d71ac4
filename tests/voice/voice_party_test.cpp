// Two party sessions through a relay on 127.0.0.1 (ephemeral port, real
// clock): the host talks with the test tone, the joiner's mixer is pulled by
// the test as its playback thread would, and the tone is measured at 440 Hz.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "net/relay_server.h"
#include "platform/voice_audio.h"
#include "voice/voice_chat.h"

namespace {

using namespace std::chrono_literals;

class LoopbackRelay {
public:
    LoopbackRelay() {
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        if (!s) throw std::runtime_error(error);
        socket_ = *s;
        address_ = *udp_local_address(socket_);
        state_ = std::make_unique<RelayState>(new_relay_state(relay_monotonic_seconds(), RelayConfig{}));
        RelayLoopOptions options;
        options.receive_timeout_ms = 10;
        thread_ = std::thread([this, options] { run_relay_loop(socket_, *state_, stop_, options); });
    }
    ~LoopbackRelay() {
        stop_.store(true);
        thread_.join();
        udp_close(socket_);
    }
    UdpAddress address() const { return address_; }

private:
    UdpSocket socket_;
    UdpAddress address_;
    std::unique_ptr<RelayState> state_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Power of `samples` at `hz` (Goertzel), per sample.
double tone_power(const std::vector<int16_t>& samples, double hz) {
    const double w = 2.0 * M_PI * hz / VOICE_SAMPLE_RATE, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
        double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(samples.size() * samples.size());
}

struct Player {
    NetSession session;
    std::unique_ptr<WorldState> world = std::make_unique<WorldState>();
    bool mic_open = false;
};

Player open_player(const std::string& name, bool host, const std::string& hello, const UdpAddress& relay) {
    NetOpenResult r = new_net_session(name, host, hello, relay, net_clock_seconds());
    if (!r.session) throw std::runtime_error(r.error);
    if (host) r.session->token = 4242;
    Player p;
    p.session = std::move(*r.session);
    return p;
}

void poll(Player& p, float dt) { poll_net_session_at(p.session, net_clock_seconds(), dt, *p.world); }

class VoiceParty : public testing::Test {
protected:
    void SetUp() override {
        host = open_player("Hostess", true, write_make_line(4242), relay.address());
        ASSERT_TRUE(run_until([&] { return host.session.joined; }));
        joiner = open_player("Alder", false, write_join_line(host.session.code), relay.address());
        joiner.session.code = host.session.code;
        ASSERT_TRUE(run_until([&] { return joiner.session.members.size() == 1 && host.session.members.size() == 1; }));
    }
    bool run_until(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            poll(host, 0.01f);
            poll(joiner, 0.01f);
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    LoopbackRelay relay;
    Player host, joiner;
};

struct Heard {
    size_t packets = 0;          // voice packets that reached the listener
    double first = 0, last = 0;  // clock seconds of the first and last arrival
    std::vector<int16_t> mixed;  // what the listener's mixer gave
};

// Both players step voice chat for `seconds`, and on until `packets` have
// reached the listener (a loaded machine may step the loop only a few times
// in `seconds`; 30 s at the most); the listener's mixer is pulled 320 samples
// per 20 ms of clock.
Heard talk(Player& speaker, Player& listener, bool speaker_muted, const std::set<std::string>& listener_mutes,
           double seconds, size_t packets = 0) {
    constexpr double LONGEST = 30.0;  // seconds
    VoiceThreadOptions tone;
    tone.tone = true;
    tone.playback = false;
    VoiceThreadOptions none;
    none.capture = none.playback = false;
    VoiceChatState say(tone), hear(none);
    const std::set<std::string> no_mutes;

    Heard h;
    const double start = net_clock_seconds();
    size_t pulled = 0;
    int16_t buffer[MIX_PULL_SAMPLES];
    for (double now = start; (now - start < seconds || h.packets < packets) && now - start < LONGEST;
         now = net_clock_seconds()) {
        poll(speaker, 0.01f);
        poll(listener, 0.01f);
        VoiceChatInput in;
        in.mode = VOICE_MODE_HOLD;
        in.on_playing = true;
        in.foreground = true;
        in.tone = true;
        in.dt = 0.01f;
        in.now = now;
        in.mic_muted = speaker_muted;
        in.muted_names = &no_mutes;
        update_voice_chat(say, speaker.mic_open, speaker.session, *speaker.world, in);

        if (!listener.session.voice_queue.empty()) {
            if (h.packets == 0) h.first = now;
            h.last = now;
            h.packets += listener.session.voice_queue.size();
        }
        in.tone = false;
        in.mic_muted = false;
        in.muted_names = &listener_mutes;
        update_voice_chat(hear, listener.mic_open, listener.session, *listener.world, in);
        for (; (pulled + MIX_PULL_SAMPLES) <= size_t((now - start) * VOICE_SAMPLE_RATE); pulled += MIX_PULL_SAMPLES) {
            mix_voice_playback(hear.threads.shared->mixer, buffer, MIX_PULL_SAMPLES);
            h.mixed.insert(h.mixed.end(), buffer, buffer + MIX_PULL_SAMPLES);
        }
        std::this_thread::sleep_for(5ms);
    }
    return h;
}

TEST_F(VoiceParty, ListenerHearsTheToneAFrameEvery40ms) {
    Heard h = talk(host, joiner, false, {}, 1.2, 11);
    ASSERT_GT(h.packets, 10u);
    // 25 frames a second; the count over the span between first and last arrival.
    const double rate = double(h.packets - 1) / (h.last - h.first);
    EXPECT_GT(rate, 20.0);
    EXPECT_LT(rate, 30.0);
    std::vector<int16_t> tail(h.mixed.end() - std::min<size_t>(h.mixed.size(), 8000), h.mixed.end());
    const double at440 = tone_power(tail, 440), at1000 = tone_power(tail, 1000), at250 = tone_power(tail, 250);
    // A 440 Hz sine of 8000 at gain 1.56 through tanh: about 12,000 peak at 440 Hz.
    EXPECT_GT(std::sqrt(at440) * 2, 8000.0);
    EXPECT_GT(at440, 100 * at1000);
    EXPECT_GT(at440, 100 * at250);
}

TEST_F(VoiceParty, NothingWhenTheSpeakerIsMutedOrMutedByName) {
    {
        SCOPED_TRACE("the speaker's microphone muted");
        Heard h = talk(joiner, host, true, {}, 0.6);
        EXPECT_EQ(h.packets, 0u);
        ASSERT_FALSE(h.mixed.empty());
        for (int16_t s : h.mixed) ASSERT_EQ(s, 0);
    }
    {
        SCOPED_TRACE("the listener mutes the speaker's name");
        Heard h = talk(joiner, host, false, {"Alder"}, 0.6, 6);
        EXPECT_GT(h.packets, 5u);  // the voice arrives...
        for (int16_t s : h.mixed) ASSERT_EQ(s, 0);  // ...and is not heard
    }
}

TEST_F(VoiceParty, RealThreadsOnTheSilentDriverStartAndStopWithTheParty) {
    ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
    // The speaker's capture thread reads the silent driver's microphone and
    // the listener's playback thread feeds its speaker. (The silent driver
    // opens one microphone and one speaker a process, and both players live
    // in this one.)
    VoiceThreadOptions capture_only, playback_only;
    capture_only.playback = false;
    playback_only.capture = false;
    std::optional<VoiceChatState> say, hear;
    start_voice_chat(say, capture_only);
    start_voice_chat(hear, playback_only);
    const std::set<std::string> no_mutes;
    size_t packets = 0;
    bool played = false;
    const double start = net_clock_seconds();
    for (double now = start; now - start < 1.5 && !(packets >= 8 && played); now = net_clock_seconds()) {
        poll(joiner, 0.01f);
        poll(host, 0.01f);
        VoiceChatInput in;
        in.mode = VOICE_MODE_HOLD;
        in.on_playing = true;
        in.foreground = true;
        in.bind_held = true;  // the joiner holds the talk key: its silence is sent
        in.dt = 0.01f;
        in.now = now;
        in.muted_names = &no_mutes;
        update_voice_chat(*say, joiner.mic_open, joiner.session, *joiner.world, in);
        packets += host.session.voice_queue.size();
        in.bind_held = false;
        update_voice_chat(*hear, host.mic_open, host.session, *host.world, in);
        // The host's playback thread starts the stream once 1,920 samples wait.
        if (packets >= 3) {
            std::lock_guard<std::mutex> guard(hear->threads.shared->mixer.lock);
            for (const PeerVoiceStream& s : hear->threads.shared->mixer.streams)
                if (s.peer == joiner.session.own_id && s.started) played = true;
        }
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(say->threads.shared->mic_ok.load());
    EXPECT_TRUE(hear->threads.shared->speaker_ok.load());
    EXPECT_GE(packets, 8u) << "the silent driver's microphone frames reach the other player";
    EXPECT_TRUE(played) << "the playback thread started the speaker's stream";
    EXPECT_TRUE(say->talking);

    std::weak_ptr<VoiceShared> said = say->threads.shared, heard = hear->threads.shared;
    stop_voice_chat(say);
    stop_voice_chat(hear);
    EXPECT_FALSE(say);
    EXPECT_FALSE(hear);
    EXPECT_TRUE(said.expired());   // both threads of each player ended and let go
    EXPECT_TRUE(heard.expired());
}

}  // namespace
