// The capture and playback threads on SDL's silent driver (the tests run with
// SDL_AUDIODRIVER=dummy) and with no sound system at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "voice/voice_chat.h"

namespace {

using namespace std::chrono_literals;

// Waits up to two seconds for `done`.
template <class F>
bool wait_for(F done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

TEST(VoiceThreads, MicrophoneAndSpeakerStartAndStopOnTheSilentDriver) {
    ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
    for (int round = 0; round < 2; ++round) {  // and start again after a stop
        std::optional<VoiceChatState> voice;
        start_voice_chat(voice, VoiceThreadOptions{});
        ASSERT_TRUE(voice);
        VoiceShared& shared = *voice->threads.shared;
        // The playback thread mixes the queued voice away once it is open.
        append_voice_samples(shared.mixer, 1, std::vector<float>(640, 0.1f));
        append_voice_samples(shared.mixer, 1, std::vector<float>(640, 0.1f));
        append_voice_samples(shared.mixer, 1, std::vector<float>(640, 0.1f));
        EXPECT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> guard(shared.mixer.lock);
            return queued_samples(find_or_add_stream(shared.mixer, 1)) == 0;
        }));
        EXPECT_TRUE(shared.mic_ok.load());
        EXPECT_TRUE(shared.speaker_ok.load());
        std::weak_ptr<VoiceShared> watch = voice->threads.shared;
        stop_voice_chat(voice);
        EXPECT_FALSE(voice);
        EXPECT_TRUE(watch.expired());  // both threads ended and let go of the shared record
    }
}

TEST(VoiceThreads, NoSoundSystemClearsBothFlagsAndTheToneStillFlows) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    VoiceChatState voice{VoiceThreadOptions{}};
    VoiceShared& shared = *voice.threads.shared;
    EXPECT_TRUE(wait_for([&] { return !shared.mic_ok.load() && !shared.speaker_ok.load(); }));
    EXPECT_EQ(voice_chat_notice(voice, true, 0.0), TEXT_NO_MICROPHONE);

    // The test tone needs no microphone: its frames continue the sine across frames.
    VoiceThreadOptions tone;
    tone.tone = true;
    tone.playback = false;
    VoiceChatState toned{tone};
    std::vector<VoiceFrame> frames, got;
    EXPECT_TRUE(wait_for([&] {
        take_voice_frames(toned.threads.shared->frames, got);
        frames.insert(frames.end(), got.begin(), got.end());
        return frames.size() >= 3;
    }));
    EXPECT_TRUE(toned.threads.shared->mic_ok.load());
    for (size_t f = 0; f < frames.size(); ++f)
        for (size_t k = 0; k < VOICE_FRAME_SAMPLES; k += 37)
            ASSERT_EQ(frames[f][k], voice_tone_sample(f * VOICE_FRAME_SAMPLES + k)) << f << " " << k;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(VoiceThreads, CaptureEndsWhenTheReceiverIsGone) {
    VoiceThreadOptions tone;
    tone.tone = true;
    tone.playback = false;
    VoiceThreads threads = start_voice_threads(tone);
    {
        std::lock_guard<std::mutex> guard(threads.shared->frames.lock);
        threads.shared->frames.receiver_gone = true;
    }
    // The tone loop ends by itself at its next send, run flag still set.
    join_worker_thread(threads.capture);
    EXPECT_TRUE(threads.shared->run.load());
    stop_voice_threads(threads);
    EXPECT_FALSE(send_voice_frame(threads.shared->frames, VoiceFrame{}));
}

}  // namespace
