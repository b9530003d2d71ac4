// With no sound device the game runs silently and says so once.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "audio/audio.h"

namespace {
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(NoSoundDevice, SilentAndSaidOnce) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    SoundLoader loader = start_sound_loader(0.0, 1, 1, 1);
    AudioState audio;
    ASSERT_TRUE(step_sound_loader(loader, audio));
    play_sfx(audio, SFX_SWING, 1.0f);
    SoundOutput& again = sound_device();
    EXPECT_EQ(again.load(nullptr, 0), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "no sound device"), 1u) << err;
    EXPECT_NE(err.find("runs silently"), std::string::npos) << err;
    // The record is still complete: the game plays on without sound.
    EXPECT_EQ(audio.effects.size(), 23u);
}
