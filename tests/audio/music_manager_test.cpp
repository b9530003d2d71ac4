// The start-up loader and the music step against a recording output and a
// music source the test controls (no track is really rendered here).
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "audio/audio.h"
#include "recording_output.h"

namespace {

std::atomic<bool> g_gate_open{true};   // workers wait while false
std::atomic<int> g_calls{0};           // tracks asked of the source
std::atomic<int> g_fail_track{-1};     // this track's worker ends abnormally

// How long a wait for the workers goes on before it calls them hung. A bound,
// not a measure: under the sanitizers on two busy cores, three tests at a
// time, the start-up workers once took over 10 s.
constexpr int HANG_SECONDS = 60;

// Waits (at most HANG_SECONDS) until the source has been asked `n` times.
void wait_for_calls(int n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HANG_SECONDS);
    while (g_calls.load() < n && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<uint8_t> fake_source(int track) {
    g_calls.fetch_add(1);
    while (!g_gate_open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (track == g_fail_track.load()) throw std::runtime_error("render failed");
    return {uint8_t(track), 0xAB, 0xCD};
}

struct MusicFixture : testing::Test {
    RecordingOutput out;
    AudioState audio;

    void SetUp() override {
        g_gate_open = true;
        g_calls = 0;
        g_fail_track = -1;
    }
    void TearDown() override { g_gate_open = true; }

    void load(float master = 0.5f, float music = 0.8f) {
        SoundLoader loader = start_sound_loader(0.0, master, music, 1.0f, &out, fake_source);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HANG_SECONDS);
        while (!step_sound_loader(loader, audio)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "start-up workers never finished";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        out.calls.clear();
        g_calls = 0;
    }

    // Runs music steps with dt = 0 until no worker is left (at most HANG_SECONDS).
    void until_worker_collected() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HANG_SECONDS);
        while (audio.music_worker) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "worker never finished";
            update_audio(audio, 0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The volume last sent to the sound in slot `track`, or -1.
    float last_volume(size_t track) const {
        float v = -1;
        for (const RecordedCall& c : out.calls)
            if (c.kind == RecordedCall::SET_VOLUME && audio.music_slots[track] && c.sound == audio.music_slots[track]->id())
                v = c.volume;
        return v;
    }
};

}  // namespace

TEST_F(MusicFixture, LoaderForAnOutputNobodyHearsRendersNoMusicAheadButStillPlaysTheSong) {
    out.heard = false;
    SoundLoader loader = start_sound_loader(0.0, 1.0f, 1.0f, 1.0f, &out, fake_source);
    AudioState a;
    EXPECT_TRUE(step_sound_loader(loader, a));  // nothing to wait for
    EXPECT_EQ(g_calls.load(), 0);
    EXPECT_EQ(a.effects.size(), 23u);
    for (size_t t = 0; t < MUSIC_TRACK_COUNT; ++t) EXPECT_EQ(bool(a.music_slots[t]), t == 21) << "slot " << t;
    for (uint8_t f : a.failed) EXPECT_EQ(f, 0);  // a wanted track is still rendered on demand
    EXPECT_EQ(a.current_track, 21u);
}

TEST_F(MusicFixture, LoaderFillsEffectsTracksZeroToEightAndTheFirstSong) {
    SoundLoader loader = start_sound_loader(0.0, 0.3f, 0.4f, 0.5f, &out, fake_source);
    g_gate_open = false;
    AudioState a;
    EXPECT_FALSE(step_sound_loader(loader, a));  // effects done, the nine workers running
    EXPECT_EQ(out.of_kind(RecordedCall::LOAD).size(), 23u);
    EXPECT_FALSE(step_sound_loader(loader, a));
    EXPECT_LT(loader.progress, 1.0f);
    g_gate_open = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HANG_SECONDS);
    while (!step_sound_loader(loader, a)) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    EXPECT_EQ(g_calls.load(), 9);

    EXPECT_EQ(a.effects.size(), 23u);
    for (size_t t = 0; t < MUSIC_TRACK_COUNT; ++t)
        EXPECT_EQ(bool(a.music_slots[t]), t <= 8 || t == 21) << "slot " << t;
    EXPECT_EQ(a.current_track, 21u);
    EXPECT_EQ(a.music_track, 21u);
    for (float f : a.fades) EXPECT_EQ(f, 0.0f);
    for (uint8_t f : a.failed) EXPECT_EQ(f, 0);
    EXPECT_FALSE(a.music_worker);
    EXPECT_EQ(a.master, 0.3f);
    EXPECT_EQ(a.music, 0.4f);
    EXPECT_EQ(a.sfx, 0.5f);

    // The loads: 23 effects, then tracks 0..8 in order, then the song.
    std::vector<RecordedCall> loads = out.of_kind(RecordedCall::LOAD);
    ASSERT_EQ(loads.size(), 23u + 9u + 1u);
    for (int t = 0; t < 9; ++t) EXPECT_EQ(loads[23 + t].bytes, (std::vector<uint8_t>{uint8_t(t), 0xAB, 0xCD}));
    std::span<const uint8_t> song = embedded_song(21);
    EXPECT_EQ(loads.back().bytes, std::vector<uint8_t>(song.begin(), song.end()));
    // Every loaded track plays looped, silently.
    std::vector<RecordedCall> plays = out.of_kind(RecordedCall::PLAY);
    ASSERT_EQ(plays.size(), 10u);
    for (const RecordedCall& p : plays) {
        EXPECT_TRUE(p.looped);
        EXPECT_EQ(p.volume, 0.0f);
    }
}

TEST_F(MusicFixture, AStartUpWorkerThatFailsLeavesItsSlotEmptyAndRetryable) {
    g_fail_track = 4;
    load();
    EXPECT_FALSE(audio.music_slots[4]);
    EXPECT_EQ(audio.failed[4], 0);
    EXPECT_TRUE(audio.music_slots[3]);
    // Wanted later, it is tried again.
    g_fail_track = -1;
    audio.music_track = 4;
    update_audio(audio, 0.0f);
    ASSERT_TRUE(audio.music_worker);
    until_worker_collected();
    EXPECT_TRUE(audio.music_slots[4]);
    EXPECT_EQ(audio.failed[4], 0);
}

TEST_F(MusicFixture, FadeRisesBySevenTenthsOfDtAndVolumesFollowTheLevels) {
    load(0.5f, 0.8f);
    const float level = 0.5f * 0.8f;
    struct Step {
        float dt;
        float fade;  // of track 21 after the step
    };
    const Step steps[] = {{0.1f, 0.07f}, {0.1f, 0.14f}, {0.5f, 0.49f}, {1.0f, 1.0f}, {0.1f, 1.0f}};
    for (const Step& s : steps) {
        out.calls.clear();
        update_audio(audio, s.dt);
        EXPECT_NEAR(audio.fades[21], s.fade, 1e-6f);
        EXPECT_NEAR(last_volume(21), s.fade * level, 1e-6f);
        // Every loaded track gets its volume every frame, 0 for the others.
        EXPECT_EQ(out.of_kind(RecordedCall::SET_VOLUME).size(), 10u);
        EXPECT_EQ(last_volume(3), 0.0f);
    }
}

TEST_F(MusicFixture, WantingAScoreTrackStartsOneWorkerAndCrossfadesWhenItArrives) {
    load();
    for (int i = 0; i < 20; ++i) update_audio(audio, 0.1f);  // 21 fully up
    g_gate_open = false;
    audio.music_track = 9;
    for (int i = 0; i < 5; ++i) update_audio(audio, 0.1f);
    wait_for_calls(1);
    for (int i = 0; i < 5; ++i) update_audio(audio, 0.1f);
    EXPECT_EQ(g_calls.load(), 1);  // one worker, however many frames
    EXPECT_EQ(audio.rendering_track, 9u);
    EXPECT_EQ(audio.current_track, 21u);  // the old track keeps playing meanwhile
    EXPECT_EQ(audio.fades[21], 1.0f);

    g_gate_open = true;
    while (!audio.music_worker->result->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out.calls.clear();
    update_audio(audio, 0.1f);  // collects 9, makes it current and moves both fades
    EXPECT_FALSE(audio.music_worker);
    ASSERT_TRUE(audio.music_slots[9]);
    std::vector<RecordedCall> plays = out.of_kind(RecordedCall::PLAY);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].looped);
    EXPECT_EQ(plays[0].volume, 0.0f);
    EXPECT_EQ(audio.current_track, 9u);
    EXPECT_NEAR(audio.fades[9], 0.07f, 1e-6f);
    EXPECT_NEAR(audio.fades[21], 0.93f, 1e-6f);
}

TEST_F(MusicFixture, AChangeOfMindDuringARenderLoadsTheFirstThenStartsTheSecond) {
    load();
    g_gate_open = false;
    audio.music_track = 9;
    update_audio(audio, 0.1f);
    audio.music_track = 10;
    update_audio(audio, 0.1f);
    wait_for_calls(1);
    update_audio(audio, 0.1f);
    EXPECT_EQ(audio.rendering_track, 9u);
    EXPECT_EQ(g_calls.load(), 1);
    g_gate_open = true;
    while (!audio.music_worker->result->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    update_audio(audio, 0.1f);
    EXPECT_TRUE(audio.music_slots[9]);      // still loaded
    EXPECT_NE(audio.current_track, 9u);     // never current while 10 is wanted
    ASSERT_TRUE(audio.music_worker);        // 10 started in the same step
    EXPECT_EQ(audio.rendering_track, 10u);
    until_worker_collected();
    EXPECT_EQ(audio.current_track, 10u);
}

TEST_F(MusicFixture, NothingRendersWhileMusicIsSilentOrMuted) {
    load(0.5f, 0.0f);
    audio.music_track = 12;
    for (int i = 0; i < 5; ++i) update_audio(audio, 0.1f);
    EXPECT_FALSE(audio.music_worker);
    EXPECT_EQ(audio.current_track, 21u);
    audio.music = 0.6f;  // raised later: the render starts
    update_audio(audio, 0.1f);
    EXPECT_TRUE(audio.music_worker);
    until_worker_collected();

    audio.muted = true;
    audio.music_track = 13;
    out.calls.clear();
    for (int i = 0; i < 5; ++i) update_audio(audio, 0.1f);
    EXPECT_FALSE(audio.music_worker);
    std::vector<RecordedCall> volumes = out.of_kind(RecordedCall::SET_VOLUME);
    ASSERT_FALSE(volumes.empty());
    for (const RecordedCall& v : volumes) EXPECT_EQ(v.volume, 0.0f);
}

TEST_F(MusicFixture, NothingRendersForAnOutputNobodyHearsUnlessAsked) {
    load();
    out.heard = false;
    audio.music_track = 12;
    for (int i = 0; i < 5; ++i) update_audio(audio, 0.1f);
    EXPECT_FALSE(audio.music_worker);
    EXPECT_EQ(audio.current_track, 21u);
    audio.render_unheard = true;  // the music run renders all the same
    update_audio(audio, 0.1f);
    EXPECT_TRUE(audio.music_worker);
    until_worker_collected();
    EXPECT_EQ(audio.current_track, 12u);
}

TEST_F(MusicFixture, AFailedRenderIsNotTriedAgain) {
    load();
    g_fail_track = 15;
    audio.music_track = 15;
    update_audio(audio, 0.1f);
    until_worker_collected();
    EXPECT_EQ(audio.failed[15], 1);
    EXPECT_FALSE(audio.music_slots[15]);
    EXPECT_EQ(audio.current_track, 21u);
    for (int i = 0; i < 10; ++i) update_audio(audio, 0.1f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a wrongly started retry would have called by now
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_FALSE(audio.music_worker);
}

TEST_F(MusicFixture, AWantedTrackOutOfRangeIsIgnored) {
    load();
    for (uint64_t bad : {23ull, 99ull, ~0ull}) {
        audio.music_track = bad;
        update_audio(audio, 0.1f);
        EXPECT_FALSE(audio.music_worker);
        EXPECT_EQ(audio.current_track, 21u);
    }
}

TEST(MusicTrackBytes, WavForRenderedTracksAndTheSongsAsEmbedded) {
    std::vector<uint8_t> wav = music_track_bytes(18);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav.size(), 44u + 4u * size_t(music_loop_samples(18)));
    for (int song : {21, 22}) {
        std::vector<uint8_t> ogg = music_track_bytes(song);
        ASSERT_GT(ogg.size(), 10000u);
        EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
    }
    EXPECT_NE(music_track_bytes(21), music_track_bytes(22));
    EXPECT_THROW(music_track_bytes(23), std::out_of_range);
    EXPECT_THROW(music_track_bytes(-1), std::out_of_range);
}
