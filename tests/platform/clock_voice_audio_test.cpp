// The clocks, and the voice microphone and speaker on SDL's dummy sound
// driver (the test environment sets SDL_AUDIODRIVER=dummy).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/voice_audio.h"

namespace {

TEST(Clock, MonotonicClockMeasuresASleepAndWallClockIsThisCentury) {
    double a = monotonic_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double b = monotonic_seconds();
    EXPECT_GE(b - a, 0.029);
    EXPECT_LT(b - a, 10.0);
    uint64_t s = wall_clock_seconds(), ms = wall_clock_milliseconds();
    EXPECT_GT(s, 1'700'000'000u);  // after November 2023
    EXPECT_LT(s, 4'102'444'800u);  // before 2100
    EXPECT_NEAR(double(ms / 1000), double(s), 2.0);  // the same clock in another unit
}

TEST(VoiceAudio, ClosedDevicesDoNothing) {
    VoiceDevice none;
    int16_t samples[16] = {};
    EXPECT_EQ(read_microphone(none, samples, 16), 0u);
    EXPECT_FALSE(queue_speaker(none, samples, 16));
    EXPECT_EQ(speaker_queued_samples(none), 0u);
    close_voice_device(none);
    EXPECT_EQ(none.id, 0u);
}

TEST(VoiceAudio, SpeakerQueuesSamplesAndMicrophoneDeliversWholeSamples) {
    VoiceDevice speaker = open_speaker();
    ASSERT_NE(speaker.id, 0u);
    std::vector<int16_t> tone(VOICE_SAMPLE_RATE * 4, 1000);  // four seconds
    ASSERT_TRUE(queue_speaker(speaker, tone.data(), tone.size()));
    size_t queued = speaker_queued_samples(speaker);
    EXPECT_GT(queued, size_t(VOICE_SAMPLE_RATE));  // not all played at once
    EXPECT_LE(queued, tone.size());
    close_voice_device(speaker);
    EXPECT_EQ(speaker.id, 0u);

    VoiceDevice mic = open_microphone();
    if (mic.id == 0) GTEST_SKIP() << "the sound driver has no capture device";
    std::vector<int16_t> got(64, -7);
    // The driver's capture thread delivers on its own schedule: on two busy
    // cores under the sanitizers its first samples once took more than the
    // second this waited. Polled until they come, for at most 20 s.
    size_t total = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (total == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        total = read_microphone(mic, got.data(), 10);
    }
    EXPECT_GT(total, 0u);
    EXPECT_LE(total, 10u);    // never more than asked
    EXPECT_EQ(got[10], -7);  // nothing written past the count
    close_voice_device(mic);
}

}  // namespace
