// With no sound device the game runs silently and says so once.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include "audio/audio.h"

namespace {
// Names an SDL driver that does not exist, then runs the loader to its end, one audio update and
// one effect, with standard error captured from before the loader starts. The missing-device
// message must appear exactly once, although the device is asked for again at the end.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" in
    // "aaa" gives 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(NoSoundDevice, SilentAndSaidOnce) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    SoundLoader loader = start_sound_loader(0.0, 1, 1, 1, nullptr, [](int) { return std::vector<uint8_t>{1, 2}; });
    AudioState audio;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a loader that never finishes into a failure instead of a hang.
    while (!step_sound_loader(loader, audio)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    update_audio(audio, 0.5f);
    play_sfx(audio, SFX_SWING, 1.0f);
    SoundOutput& again = sound_device();
    EXPECT_EQ(again.load(nullptr, 0), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "no sound device"), 1u) << err;
    EXPECT_NE(err.find("runs silently"), std::string::npos) << err;
    // The record is still complete: the game plays on without sound.
    EXPECT_EQ(audio.effects.size(), 23u);
    EXPECT_TRUE(audio.music_slots[21]);
}
