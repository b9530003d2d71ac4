// The real sound device, recorded: with SDL's disk driver the mixed output
// goes to a file. A short scripted fight in a window plays a weapon swing and
// then a hit through play_sfx; the file must hold each effect, at its volume,
// where it was played, and silence everywhere else.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include "audio/audio.h"
#include "audio/wav.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FRAME_BYTES = 4;  // 16-bit stereo

size_t frames_written(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    return ec ? 0 : size_t(size) / FRAME_BYTES;
}

std::vector<int16_t> read_left_channel(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> all;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) all.push_back(frame[0]);
    return all;
}

struct Found {
    size_t at = 0;
    double correlation = 0;
    double gain = 0;  // output over the stored effect
};

// Where in [from, to) the effect's stored samples line up best with the output.
Found find_effect(const std::vector<int16_t>& out, const MonoBuffer& effect, size_t from, size_t to) {
    std::vector<double> ref;
    double ref_energy = 0;
    for (float x : effect) {
        ref.push_back(wav_sample(x));
        ref_energy += ref.back() * ref.back();
    }
    Found best;
    for (size_t at = from; at < to && at + ref.size() <= out.size(); ++at) {
        double dot = 0, energy = 0;
        for (size_t k = 0; k < ref.size(); ++k) {
            dot += ref[k] * out[at + k];
            energy += double(out[at + k]) * out[at + k];
        }
        if (energy == 0) continue;
        double c = dot / std::sqrt(energy * ref_energy);
        if (c > best.correlation) best = Found{at, c, dot / ref_energy};
    }
    return best;
}

// The music of this test: a short silent WAV a track, made at once.
std::vector<uint8_t> quiet_track(int) {
    std::vector<float> zeros(441, 0.0f);
    return encode_wav(zeros, zeros);
}

bool silent(const std::vector<int16_t>& out, size_t from, size_t to) {
    for (size_t i = from; i < std::min(to, out.size()); ++i)
        if (out[i] != 0) return false;
    return true;
}

}  // namespace

TEST(SoundDevice, ScriptedFightIsHeardWhereItPlays) {
    fs::path file = fs::temp_directory_path() / ("orvek_disk_audio_" + std::to_string(::getpid()) + ".raw");
    fs::remove(file);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.hidden = true;

    AudioState audio;
    size_t swing_from = 0, hit_from = 0;
    int step = 0;
    Clock::time_point start;
    // Whatever happens the test ends: 45 s covers a window that is slow to
    // open on a busy machine; the script itself takes 1.5 s.
    const auto deadline = Clock::now() + std::chrono::seconds(45);
    bool ran = run_window(config, [&] {
        if (Clock::now() > deadline) return false;
        double since = std::chrono::duration<double>(Clock::now() - start).count();
        switch (step) {
            case 0: {  // start-up: the effects go into the device
                SoundLoader loader = start_sound_loader(0.0, 1.0f, 1.0f, 1.0f, nullptr, quiet_track);
                while (!step_sound_loader(loader, audio)) std::this_thread::yield();
                start = Clock::now();
                ++step;
                break;
            }
            case 1:  // the player swings...
                if (since < 0.4) break;
                swing_from = frames_written(file);
                play_sfx(audio, SFX_SWING, sfx_volume::SWING);
                ++step;
                break;
            case 2:  // ...and hits the creature half a second later
                if (since < 0.9) break;
                hit_from = frames_written(file);
                play_sfx(audio, SFX_HIT, sfx_volume::HIT_PLAYER);
                ++step;
                break;
            default:
                if (since > 1.5) return false;
        }
        present_frame();
        return true;
    });
    ASSERT_TRUE(ran) << "no window";
    audio = AudioState{};
    ASSERT_EQ(step, 3) << "the script did not finish in time";

    std::vector<int16_t> out = read_left_channel(file);
    fs::remove(file);
    ASSERT_GT(out.size(), hit_from + 8820) << "the disk driver wrote too little";
    ASSERT_GT(swing_from, 0u) << "the device had not started when the swing played";

    const size_t latency = 16384;  // frames: a few mixer buffers at most
    Found swing = find_effect(out, synth_effect(SFX_SWING), swing_from, swing_from + latency);
    Found hit = find_effect(out, synth_effect(SFX_HIT), hit_from, hit_from + latency);
    std::printf("swing played at frame %zu, heard at %zu (correlation %.4f, gain %.4f)\n", swing_from, swing.at,
                swing.correlation, swing.gain);
    std::printf("hit played at frame %zu, heard at %zu (correlation %.4f, gain %.4f)\n", hit_from, hit.at,
                hit.correlation, hit.gain);
    EXPECT_GT(swing.correlation, 0.99);
    EXPECT_GT(hit.correlation, 0.99);
    // Volumes: x * master * sfx * 1.2 with both levels at 1.
    EXPECT_NEAR(swing.gain, 0.5 * 1.2, 0.01);
    EXPECT_NEAR(hit.gain, 0.8 * 1.2, 0.01);

    EXPECT_TRUE(silent(out, 0, swing.at)) << "sound before the swing";
    EXPECT_TRUE(silent(out, swing.at + 8820, hit.at)) << "sound between the swing and the hit";
    EXPECT_TRUE(silent(out, hit.at + 8820, out.size())) << "sound after the hit";
}

TEST(SoundDevice, EmbeddedSongsDecode) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundOutput& device = sound_device();
    for (int song : {21, 22}) {
        std::vector<uint8_t> bytes = music_track_bytes(song);
        SoundId id = device.load(bytes.data(), bytes.size());
        EXPECT_NE(id, 0u) << "song " << song << " did not decode";
        device.release(id);
    }
    // Bytes that are neither WAV nor Ogg load as nothing.
    const uint8_t junk[64] = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'};
    EXPECT_EQ(device.load(junk, sizeof junk), 0u);
    close_sound_device();
}
