// With ALSA finding no sound device the game says so once, in its own line,
// and ALSA's library prints none of its own. The ALSA configuration is an
// empty file, so that no device is found whatever the machine has. A process
// of its own: the environment is set before SDL's audio first starts.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include "audio/audio.h"

namespace {
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(NoAlsaDevice, OneLineOfTheGameAndNoneOfAlsa) {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvek_empty_alsa_" + std::to_string(::getpid()) + ".conf");
    std::ofstream(config).close();
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    testing::internal::CaptureStderr();
    SoundLoader loader = start_sound_loader(0.0, 1, 1, 1, nullptr, [](int) { return std::vector<uint8_t>{1, 2}; });
    AudioState audio;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!step_sound_loader(loader, audio)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    update_audio(audio, 0.5f);
    play_sfx(audio, SFX_SWING, 1.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    std::filesystem::remove(config);
    EXPECT_EQ(count_of(err, "no sound device"), 1u) << err;
    EXPECT_NE(err.find("ALSA"), std::string::npos) << "not the ALSA driver's failure: " << err;
    EXPECT_EQ(count_of(err, "ALSA lib"), 0u) << err;
    EXPECT_EQ(count_of(err, "\n"), 1u) << "more than the game's one line: " << err;
}
