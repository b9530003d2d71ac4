// The 21 synthesised tracks: loop lengths, the normalisation's peak and
// loudness, determinism, and the shared echo and fold steps.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include "audio/music_render.h"
#include "audio/music_tracks.h"

namespace {

// Loop lengths in samples. Tracks 0..5 are fixed lengths; 6..8 are
// 44100 * x * 8 * 4 truncated in single precision; 9..20 are 6 * B * m * 44100
// rounded in single precision (worked out separately).
const int64_t LOOPS[RENDERED_TRACK_COUNT] = {
    1693440, 2116800, 1693440, 1411200, 705600, 705600, 1481759, 1749888, 818496, 1254204, 1079568,
    1151010, 645624,  730296,  1084860, 1222452, 687960, 936684,  587412,  1195992, 1412964,
};
const float TARGETS[RENDERED_TRACK_COUNT] = {0.085f, 0.08f,  0.085f, 0.085f, 0.11f,  0.08f,  0.082f,
                                             0.078f, 0.103f, 0.083f, 0.08f,  0.082f, 0.094f, 0.081f,
                                             0.08f,  0.095f, 0.101f, 0.106f, 0.081f, 0.076f, 0.088f};

double rms_of(const StereoBuffer& b) {
    double sum = 0;
    for (float x : b.left) sum += double(x) * x;
    for (float x : b.right) sum += double(x) * x;
    return std::sqrt(sum / double(b.left.size() + b.right.size()));
}

// Renders every track once, spread over the cores.
std::vector<StereoBuffer> all_tracks() {
    return [] {
        std::vector<StereoBuffer> out(RENDERED_TRACK_COUNT);
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            workers.emplace_back([&] {
                for (int t; (t = next.fetch_add(1)) < RENDERED_TRACK_COUNT;) out[size_t(t)] = render_music_track(t);
            });
        for (auto& w : workers) w.join();
        return out;
    }();
}

}  // namespace

TEST(MusicTracks, LoopLengths) {
    for (int t = 0; t < RENDERED_TRACK_COUNT; ++t) EXPECT_EQ(music_loop_samples(t), LOOPS[t]) << "track " << t;
    // Every score track lasts between 13 and 33 s.
    for (int t = 9; t <= 20; ++t) {
        EXPECT_GT(LOOPS[t], 13 * 44100);
        EXPECT_LT(LOOPS[t], 33 * 44100);
    }
    EXPECT_EQ(music_loop_samples(21), 0);
    EXPECT_EQ(music_loop_samples(-1), 0);
    EXPECT_TRUE(render_music_track(21).left.empty());
    EXPECT_TRUE(render_music_track(22).left.empty());
}

TEST(MusicTracks, TrackTable) {
    struct Case {
        int track;
        const char* file;
        const char* display;
    };
    const Case cases[] = {{0, "waltz", "Gilded Ash"},           {5, "market", "Gnome Market"},
                          {8, "crown", "Crown of Cinders"},     {9, "ravenwood", "Ravenwood"},
                          {18, "lanterns-of-dadaziriv", "Lanterns of Dadaziriv"},
                          {20, "the-hollow-crown", "The Hollow Crown"},
                          {21, "", "Hide"},                     {22, "", "Space II"}};
    for (const Case& c : cases) {
        EXPECT_EQ(music_track_info(c.track).file_name, c.file);
        EXPECT_EQ(music_track_info(c.track).display_name, c.display);
    }
    for (int t = 0; t < RENDERED_TRACK_COUNT; ++t) EXPECT_EQ(music_track_info(t).target_rms, TARGETS[t]);
}

TEST(MusicTracks, EveryTrackIsItsLoopAtItsLoudness) {
    const std::vector<StereoBuffer> tracks = all_tracks();
    for (int t = 0; t < RENDERED_TRACK_COUNT; ++t) {
        const StereoBuffer& b = tracks[size_t(t)];
        ASSERT_EQ(int64_t(b.left.size()), LOOPS[t]) << "track " << t;
        ASSERT_EQ(int64_t(b.right.size()), LOOPS[t]) << "track " << t;
        for (float x : b.left) ASSERT_TRUE(std::isfinite(x)) << "track " << t;
        for (float x : b.right) ASSERT_TRUE(std::isfinite(x)) << "track " << t;
        float peak = stereo_peak(b);
        double rms = rms_of(b);
        EXPECT_LE(peak, 0.92f * 1.00001f) << "track " << t;
        if (peak < 0.9199f)
            EXPECT_NEAR(rms, TARGETS[t], TARGETS[t] * 1e-3) << "track " << t << " is below its peak limit";
        else
            EXPECT_LE(rms, TARGETS[t] * 1.001) << "track " << t;
        EXPECT_GT(rms, 0.02) << "track " << t;
        // The channels differ (detunes, pans, echoes of their own).
        EXPECT_NE(b.left, b.right) << "track " << t;
    }
}

TEST(MusicTracks, SameSamplesEveryRenderAndTailFoldedOntoTheStart) {
    for (int t : {4, 5, 18}) {  // noise-driven drums and strings, and a score track
        StereoBuffer a = render_music_track(t), b = render_music_track(t);
        EXPECT_EQ(a.left, b.left) << "track " << t;
        EXPECT_EQ(a.right, b.right) << "track " << t;
        // The last notes ring past the loop end and are folded onto its
        // start, where the first notes begin from nothing.
        EXPECT_NE(a.left[0], 0.0f) << "track " << t;
        EXPECT_NE(a.right[0], 0.0f) << "track " << t;
    }
}

TEST(Normalisation, GainIsTheSmallerOfLoudnessAndPeak) {
    struct Case {
        float amplitude;  // of a square wave of +-amplitude (rms = peak = amplitude)
        float target;
        float want;       // sample value after
    };
    const Case cases[] = {
        {0.5f, 0.1f, 0.1f},    // loudness decides
        {0.01f, 0.3f, 0.3f},   // loudness decides, gain 30
        {0.5f, 2.0f, 0.92f},   // the peak ceiling decides
        {0.0f, 0.1f, 0.0f},    // silence stays silence
    };
    for (const Case& c : cases) {
        StereoBuffer b;
        for (int i = 0; i < 100; ++i) {
            b.left.push_back(i % 2 ? c.amplitude : -c.amplitude);
            b.right.push_back(i % 2 ? -c.amplitude : c.amplitude);
        }
        normalise_track(b, c.target);
        EXPECT_NEAR(std::abs(b.left[3]), c.want, 1e-5f) << c.amplitude << " " << c.target;
        EXPECT_NEAR(std::abs(b.right[8]), c.want, 1e-5f) << c.amplitude << " " << c.target;
    }
    // A spike limits the gain: rms target 0.2 would need gain 20, the peak allows 0.92.
    StereoBuffer spike;
    spike.left.assign(1000, 0.0f);
    spike.right.assign(1000, 0.0f);
    spike.left[10] = 1.0f;
    spike.right[20] = NAN;  // ignored by the peak
    normalise_track(spike, 0.2f);
    EXPECT_NEAR(spike.left[10], 0.92f, 1e-6f);
}

TEST(EchoAndFold, FeedbackEchoAndTailOntoTheStart) {
    MonoBuffer b(10, 0.0f);
    b[0] = 1.0f;
    apply_echo(b, 3, 0.3f);
    const float want[10] = {1, 0, 0, 0.3f, 0, 0, 0.09f, 0, 0, 0.027f};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(b[i], want[i], 1e-6f) << i;

    MonoBuffer f = {1, 2, 3, 4, 5, 10, 20};
    fold_tail(f, 5);
    EXPECT_EQ(f, (MonoBuffer{11, 22, 3, 4, 5}));
}

TEST(MidiFrequency, EqualTemperamentFromA440) {
    struct Case {
        int note;
        float hz;
    };
    const Case cases[] = {{69, 440.0f}, {81, 880.0f}, {57, 220.0f}, {60, 261.6256f}, {38, 73.41619f}, {50, 146.8324f}};
    for (const Case& c : cases) EXPECT_NEAR(midi_frequency(c.note), c.hz, c.hz * 1e-6f) << c.note;
}
