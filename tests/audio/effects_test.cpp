// The 23 effects: their lengths, their envelope ends, the noise-free ones
// against references computed here from their formulas, and determinism.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include "audio/effects.h"
#include "audio/wav.h"
#include "tests/audio/wave_turn.h"

namespace {

constexpr double PI = std::numbers::pi;

const int64_t EXPECTED_SAMPLES[SOUND_EFFECT_COUNT] = {
    8820,  14994, 8820,  14994, 11466, 19845, 5733,  22050, 97020,  24255, 61740, 66150,
    7056,  13230, 17640, 2646,  7056,  19845, 57329, 132300, 22050, 16758, 7056,
};

double envelope(double t, double d) { return std::min(1.0, 400.0 * t) * std::clamp(200.0 * (d - t), 0.0, 1.0); }

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
    return h;
}

std::vector<uint64_t> wav_hashes(const std::vector<MonoBuffer>& buffers) {
    std::vector<uint64_t> out;
    for (const MonoBuffer& b : buffers) out.push_back(fnv1a(encode_wav(b, b)));
    return out;
}

// Reference recipes of the effects without noise, written from their
// formulas with library sines in double precision. `t` is the single-precision
// sample time, `d` the duration; `state` is the reference's own accumulator.
struct Reference {
    uint32_t id;
    double d;
    std::function<double(double t, double u, double& phase)> value;
};

double advance(double& phase, double f) { return phase += f / 44100.0; }

const Reference REFERENCES[] = {
    {6, 0.13, [](double, double u, double& ph) { return 0.35 * (1 - u) * std::sin(TAU * advance(ph, 1150 + 700 * u)); }},
    {8, 2.2,
     [](double t, double, double&) {
         const double f[] = {146.83, 293.66, 349.455, 440.49, 587.32, 804.628, 1195.196};
         const double a[] = {0.5, 1.0, 0.55, 0.3, 0.45, 0.25, 0.15};
         const double k[] = {1.2, 1.8, 2.4, 3.0, 3.4, 5.0, 7.0};
         double s = 0;
         for (int i = 0; i < 7; ++i) s += a[i] * std::exp(-k[i] * t) * std::sin(TAU * f[i] * t);
         return 0.3 * s;
     }},
    {9, 0.55,
     [](double t, double, double& ph) {
         int gulp = int(t / 0.17);
         double l = (t - 0.17 * gulp) / 0.17;
         return 0.5 * std::sin(TAU * advance(ph, 260 + 90 * gulp + 380 * l * l)) * std::sin(PI * l);
     }},
    {15, 0.06, [](double t, double u, double&) { return 0.35 * (1 - u) * std::sin(TAU * 640 * t); }},
    {16, 0.16,
     [](double t, double u, double& lp) {
         double cycles = 110 * t;
         double square = cycles - std::floor(cycles) < 0.5 ? 1 : -1;
         lp += (square - lp) * 0.1;
         return 0.4 * (1 - u) * lp;
     }},
    {18, 1.3,
     [](double t, double, double&) {
         const double onset[] = {0, 0.11, 0.22, 0.33};
         const double freq[] = {293.66, 349.23, 440, 587.33};
         double s = 0;
         for (int i = 0; i < 4; ++i) {
             if (!(float(t) > float(onset[i]))) continue;
             double tau = t - double(float(onset[i]));
             double f = freq[i];
             s += (std::sin(TAU * f * tau) + 0.4 * std::sin(TAU * 2 * f * tau) + 0.2 * std::sin(TAU * 3.01 * f * tau)) *
                  std::exp(-4 * tau);
         }
         return 0.22 * s;
     }},
    {21, 0.38,
     [](double t, double, double&) {
         return 0.27 * (1 - std::exp(-560 * t)) * std::exp(-13 * t) *
                (std::sin(TAU * 677 * t) + 0.52 * std::sin(TAU * 1221 * t) + 0.21 * std::sin(TAU * 1924 * t));
     }},
    {22, 0.16,
     [](double t, double u, double&) {
         double f1 = 68 + 16 * (1 - u);
         return (1 - std::exp(-240 * t)) * std::exp(-34 * t) *
                (0.31 * std::sin(TAU * f1 * t) + 0.11 * std::sin(TAU * 971 * t) * std::sin(TAU * 1619 * t));
     }},
};

}  // namespace

TEST(Effects, SampleCountsOfAllTwentyThree) {
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
        EXPECT_EQ(int64_t(synth_effect(id).size()), EXPECTED_SAMPLES[id]) << "effect " << id;
        EXPECT_EQ(sample_count_of(effect_duration(id)), EXPECTED_SAMPLES[id]) << "effect " << id;
    }
    EXPECT_TRUE(synth_effect(23).empty());
    EXPECT_TRUE(synth_effect(255).empty());
}

TEST(Effects, StartSilentAndFadeToZeroOverTheLastFiveMilliseconds) {
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
        MonoBuffer b = synth_effect(id);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b[0], 0.0f) << "effect " << id;
        float peak = 0;
        for (float x : b) {
            ASSERT_TRUE(std::isfinite(x)) << "effect " << id;
            peak = std::max(peak, std::abs(x));
        }
        EXPECT_GT(peak, 0.05f) << "effect " << id << " is nearly silent";
        // The horn and the death toll drive their sawtooths past full scale
        // (peaks near 2); WAV packing clips them. Nothing goes further.
        EXPECT_LT(peak, 2.5f) << "effect " << id;
        // The fall: the last sample is within one step (1/220 of full) of
        // zero, and the last 5 ms are quieter than the body of the sound.
        double d = effect_duration(id);
        size_t tail = 220;
        EXPECT_LT(std::abs(b.back()), 0.02f) << "effect " << id;
        for (size_t i = b.size() - tail; i < b.size(); ++i) {
            double env = envelope(double(float(i) / 44100.0f), d);
            EXPECT_LE(std::abs(b[i]), env * 3.2 + 1e-6) << "effect " << id << " sample " << i;
        }
    }
}

TEST(Effects, NoiseFreeEffectsMatchTheirFormulas) {
    for (const Reference& r : REFERENCES) {
        MonoBuffer b = synth_effect(r.id);
        ASSERT_EQ(int64_t(b.size()), EXPECTED_SAMPLES[r.id]);
        double state = 0, worst = 0;
        size_t worst_at = 0;
        for (size_t n = 0; n < b.size(); ++n) {
            float tf = float(n) / 44100.0f;
            double t = tf;
            double u = double(tf / float(r.d));
            double want = r.value(t, u, state) * envelope(t, double(float(r.d)));
            double err = std::abs(double(b[n]) - want);
            if (err > worst) worst = err, worst_at = n;
        }
        EXPECT_LT(worst, 2e-5) << "effect " << r.id << " differs most at sample " << worst_at;
    }
}

TEST(Effects, SameBytesOnEveryRunAndThread) {
    std::vector<MonoBuffer> first;
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) first.push_back(synth_effect(id));
    std::vector<uint64_t> want = wav_hashes(first);
    EXPECT_EQ(wav_hashes(synth_all_effects(1)), want);
    EXPECT_EQ(wav_hashes(synth_all_effects(8)), want);

    // Four threads each making every effect at the same time.
    std::vector<std::vector<uint64_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&g] {
            std::vector<MonoBuffer> all;
            for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) all.push_back(synth_effect(id));
            g = wav_hashes(all);
        });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, want);

    // Distinct effects give distinct files (no effect is a copy of another).
    for (size_t i = 0; i < want.size(); ++i)
        for (size_t j = i + 1; j < want.size(); ++j) EXPECT_NE(want[i], want[j]) << i << " " << j;
}

namespace {

// The noise generator rebuilt here from its definition (xorshift 12/25/27
// seeded from the effect id, eight warm-up steps, top 24 bits of the
// multiplied state), so the noisy recipes below share nothing with the
// synthesiser but the formulas.
struct ReferenceNoise {
    uint64_t x;
    explicit ReferenceNoise(uint32_t id) : x((uint64_t(id) * 0x9E3779B97F4A7C15ULL + 0x96AF9CCB49675251ULL) | 1ULL) {
        for (int i = 0; i < 8; ++i) step();
    }
    void step() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
    }
    double unit() {
        step();
        return double((x * 0x2545F4914F6CDD1DULL) >> 40) / 16777216.0;
    }
    double bipolar() { return 2.0 * unit() - 1.0; }
};

// Hit thump: a falling sine (55 Hz plus 190 Hz decaying at 14/s, from a phase
// accumulator) and noise through a 0.4 smoother, each with its own decay.
std::vector<double> reference_hit_thump() {
    ReferenceNoise noise(2);
    std::vector<double> out;
    double phase = 0, lp = 0;
    for (int n = 0; n < 8820; ++n) {
        const double t = double(float(n) / 44100.0f);
        const double w = noise.bipolar();
        phase += (55.0 + 190.0 * std::exp(-14.0 * t)) / 44100.0;
        lp += (w - lp) * 0.4;
        out.push_back((0.9 * std::exp(-16.0 * t) * std::sin(TAU * phase) + 0.7 * std::exp(-45.0 * t) * lp) *
                      envelope(t, double(0.2f)));
    }
    return out;
}

// Crackle: a first draw decides whether the sample crackles (more often
// early on); only then is a second draw the input. A band of two smoothers
// (0.7 then 0.2) plus a faint decaying 1900 Hz tone, all fading with v.
std::vector<double> reference_crackle() {
    ReferenceNoise noise(13);
    std::vector<double> out;
    double lp1 = 0, lp2 = 0;
    for (int n = 0; n < 13230; ++n) {
        const float tf = float(n) / 44100.0f;
        const double t = tf, v = 1.0 - double(tf / 0.3f);
        const double r1 = noise.unit();
        const double x = r1 < 0.3 * v + 0.06 ? noise.bipolar() : 0.0;
        lp1 += (x - lp1) * 0.7;
        lp2 += (lp1 - lp2) * 0.2;
        out.push_back(v * (0.1 * std::exp(-30.0 * t) * std::sin(TAU * 1900.0 * t) + 1.6 * (lp1 - lp2)) *
                      envelope(t, double(0.3f)));
    }
    return out;
}

}  // namespace

TEST(Effects, NoisyHitThumpAndCrackleMatchTheirRecipes) {
    // A few samples pinned, spread over the sound: the attack, the body and
    // the tail (where the crackle's draws have long run two-per-sample or
    // one-per-sample, so a recipe that always draws twice, or seeds another
    // id, or swaps the smoother coefficients, lands elsewhere).
    const struct {
        uint32_t id;
        std::vector<double> want;
    } cases[] = {{2, reference_hit_thump()}, {13, reference_crackle()}};
    for (const auto& c : cases) {
        const MonoBuffer got = synth_effect(c.id);
        ASSERT_EQ(got.size(), c.want.size()) << "effect " << c.id;
        double loud = 0;
        for (size_t n : {size_t(60), size_t(333), size_t(1000), got.size() / 3, got.size() / 2, got.size() - 400}) {
            EXPECT_NEAR(got[n], c.want[n], 1e-4) << "effect " << c.id << " sample " << n;
            loud = std::max(loud, std::abs(c.want[n]));
        }
        EXPECT_GT(loud, 0.01) << "the pinned samples of effect " << c.id << " are not all near silence";
        // And every sample, within the single-precision drift of a long sum.
        double worst = 0;
        for (size_t n = 0; n < got.size(); ++n) worst = std::max(worst, std::abs(double(got[n]) - c.want[n]));
        EXPECT_LT(worst, 1e-3) << "effect " << c.id;
    }
}
