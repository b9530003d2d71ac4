// The sine wavetable and the instrument voices.
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <thread>
#include "audio/voices.h"
#include "tests/audio/wave_turn.h"

namespace {

// Index one past the last non-zero sample.
size_t end_of_sound(const MonoBuffer& b) {
    // A buffer of zeros gives 0. The scan runs to the last sample, because a sound may cross zero
    // exactly in its middle.
    size_t end = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] != 0.0f) end = i + 1;
    return end;
}
}  // namespace

// One turn is 8192 steps, so entry 2048 is a quarter turn (1) and entry 6144 three quarters (-1).
TEST(SineTable, EntriesAndLookup) {
    const float* t = sine_table();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[2048], 1.0f);
    EXPECT_EQ(t[6144], -1.0f);
    // There is one entry beyond the full turn, so a lookup in the last step has a right-hand
    // neighbour. The sine of a rounded 2 pi is about -2.4e-16 and not exactly 0, hence the tiny
    // tolerance.
    EXPECT_NEAR(t[8192], 0.0f, 3e-16);
    EXPECT_EQ(t[1000], float(std::sin(TAU * 1000 / 8192)));

    struct Case {
        double phase;
        double value;
    };
    // Phases are in cycles and only the fractional part matters: 3.7 and -2.3 both land on 0.7.
    const Case cases[] = {
        {0.0, 0.0},   {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.25, 1.0}, {-0.25, -1.0},
        {0.1, std::sin(TAU * 0.1)}, {3.7, std::sin(TAU * 0.7)}, {-2.3, std::sin(TAU * 0.7)},
        {0.9999999999, 0.0},  // the last table step, between entries 8191 and 8192
        {1.0 / 16384.0, std::sin(TAU / 16384.0)},  // halfway between entries 0 and 1
        {1e19, 0.0},  {-1e19, 0.0},  // whole numbers of cycles beyond any integer type
        {1234567.25, 1.0}, {-7654321.75, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(sine_lookup(c.phase), c.value, 2e-6) << c.phase;
    EXPECT_TRUE(std::isnan(sine_lookup(NAN)));
}

TEST(SineTable, SameFromManyThreads) {
    float got[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes its own array element, so no lock is needed; the joins come before the
    // results are read.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&got, i] { got[i] = sine_lookup(0.123 * (i + 1)); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], std::sin(TAU * 0.123 * (i + 1)), 2e-6);
}

TEST(PluckNote, LengthIsSixOverDecayCappedAtSixSeconds) {
    struct Case {
        float decay;
        size_t samples;
    };
    // The length is 6 / decay seconds, at most 6: decay 12 gives 0.5 s or 22,050 samples, decay
    // 0.5 would give 12 s and is capped at 264,600. Decay 0 must reach the cap as well.
    const Case cases[] = {{1.0f, 264600}, {0.5f, 264600}, {12.0f, 22050}, {3.0f, 88200}, {0.0f, 264600}};
    for (const Case& c : cases) {
        // The buffer is longer than the 264,600-sample cap, so the note's own length ends the
        // sound and not the buffer.
        MonoBuffer b(300000, 0.0f);
        synth_pluck_note(b, 0.0f, 440.0f, 0.5f, c.decay, 0.6f);
        EXPECT_EQ(end_of_sound(b), c.samples) << "decay " << c.decay;
    }
}

TEST(PluckNote, PartialsAndDecayFollowTheFormula) {
    MonoBuffer b(44100, 0.0f);
    const double f = 220, a = 0.7, d = 4, br = 0.5;
    synth_pluck_note(b, 0.0f, float(f), float(a), float(d), float(br));
    for (size_t k : {0u, 1u, 37u, 146u, 500u, 4410u, 20000u, 44099u}) {
        // The time is rounded to single precision first, as sample_time does, and only then
        // widened for the reference formula.
        double tau = double(float(k) / 44100.0f);
        // The attack reaches full level after 1/300 s, which is 147 samples: sample 146 is still
        // at 0.993, sample 500 is well past it.
        double want = std::min(300 * tau, 1.0) *
                      (std::exp(-d * tau) * std::sin(TAU * f * tau) +
                       br * std::exp(-2.5 * d * tau) * std::sin(TAU * 2 * f * tau) +
                       0.5 * br * std::exp(-3.5 * d * tau) * std::sin(TAU * 3 * f * tau)) *
                      a;
        EXPECT_NEAR(b[k], want, 1e-5) << k;
    }
}

TEST(Voices, NoteBeforeTheBufferStartsAtItsFirstSampleWithItsOwnTime) {
    MonoBuffer early(8000, 0.0f), at_zero(8000, 0.0f);
    // A negative start is moved to sample 0 and the note's clock starts there too. The first 0.3 s
    // are not skipped, so both buffers must match exactly.
    synth_pluck_note(early, -0.3f, 330.0f, 0.5f, 5.0f, 0.4f);
    synth_pluck_note(at_zero, 0.0f, 330.0f, 0.5f, 5.0f, 0.4f);
    EXPECT_EQ(early, at_zero);
    MonoBuffer beyond(8000, 0.0f);
    synth_pad_note(beyond, 1.0f, 0.5f, 220.0f, 0.5f, 0.0f);  // starts past the end
    EXPECT_EQ(end_of_sound(beyond), 0u);
}

TEST(NoisyPluck, PeriodDrawsAndPitch) {
    struct Case {
        float f;
        int period;
    };
    // 44100 / f + 0.5, rounded: 440 Hz gives 100.73 -> 101.
    const Case cases[] = {{440.0f, 101}, {55.0f, 802}, {1000.0f, 45}, {40000.0f, 2}, {100000.0f, 2}};
    // The period never goes below 2: at 100,000 Hz the formula gives only 0.94, yet 2 is expected.
    for (const Case& c : cases) {
        EXPECT_EQ(noisy_pluck_period(c.f), c.period) << c.f;
        // The voice fills its line with exactly one draw a sample of the period.
        uint64_t state = 0x1234567ULL, copy = state;
        MonoBuffer b(4410, 0.0f);
        synth_noisy_pluck_voice(b, 0.0f, c.f, 0.5f, 0.1f, 0.5f, state);
        // The copy is stepped until it equals the state the voice left behind, so the number of
        // steps is the number of draws. The limit of 2000 ends the loop if the states never meet.
        int steps = 0;
        while (copy != state && steps < 2000) copy = step_random(copy), ++steps;
        EXPECT_EQ(steps, c.period) << c.f;
    }

    // Resampled to exactly f: at 440 Hz the output repeats every 100.23
    // samples, so the best match of a stretch of the sound is at a lag of 100
    // samples, not at the line's 101.
    uint64_t state = 99;
    MonoBuffer b(44100, 0.0f);
    synth_noisy_pluck_voice(b, 0.0f, 440.0f, 0.5f, 1.0f, 0.5f, state);
    // Sums the differences between the sound and itself shifted by lag samples; the smaller the
    // sum, the closer the lag is to the true period. The stretch lies after the attack and before
    // the release, so neither distorts the comparison.
    auto mismatch = [&](int lag) {
        double s = 0;
        for (int i = 2000; i < 6000; ++i) s += std::abs(b[i] - b[i + lag]);
        return s;
    };
    EXPECT_LT(mismatch(100), mismatch(101));
    EXPECT_LT(mismatch(100), mismatch(99));
    EXPECT_GT(std::abs(b[3000]) + std::abs(b[3050]), 0.0f);
    // 40-sample attack from silence, 2,646-sample release to the end.
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_LT(std::abs(b[44099]), 0.01f);
}

TEST(PercussiveVoice, CutAtTheEndOfTheBuffer) {
    MonoBuffer full(44100 * 2, 0.0f), cut(44100, 0.0f);
    synth_percussive_voice(full, 0.0f, 0.8f, 0);
    // Starting at sample 35,280 leaves 8,820 of the 44,100 samples. The voice must stop at the
    // buffer's end, and what fits must equal the start of the uncut sound.
    synth_percussive_voice(cut, 0.8f, 0.8f, 0);  // 0.2 s before the end
    EXPECT_EQ(end_of_sound(full), size_t(PERCUSSIVE_SAMPLES));
    EXPECT_EQ(end_of_sound(cut), 44100u);
    size_t i0 = 35280;  // floor(0.8 * 44100)
    EXPECT_EQ(cut[i0 - 1], 0.0f);
    for (size_t k = 0; k < 8820; ++k) ASSERT_EQ(cut[i0 + k], full[k]) << k;

    // The formula at a few samples, left and right channel.
    for (int c = 0; c < 2; ++c) {
        MonoBuffer b(PERCUSSIVE_SAMPLES, 0.0f);
        synth_percussive_voice(b, 0.0f, 0.6f, c);
        // The channels differ only in this ring frequency: 997 Hz on the left, 1026 Hz on the
        // right.
        double fc = 997 + 29 * c;
        for (size_t k : {0u, 3u, 200u, 1500u, 9000u}) {
            double tau = double(float(k) / 44100.0f);
            // The extra time term bends the pitch: its slope starts at 0.017 * 18 = 0.306, so the
            // body begins near 66.6 Hz and settles at 51 Hz.
            double body = std::sin(TAU * 51 * (tau + 0.017 * (1 - std::exp(-18 * tau))));
            double ring = std::sin(TAU * fc * tau) * std::sin(TAU * 1733 * tau);
            double want = (1 - std::exp(-230 * tau)) * (0.19 * std::exp(-44 * tau) * ring + std::exp(-13 * tau) * body) * 0.6;
            EXPECT_NEAR(b[k], want, 1e-5) << c << " " << k;
        }
    }
}

TEST(PadAndTonalVoices, FollowTheirFormulas) {
    const double f = 196, a = 0.4, len = 0.5, det = 0.003;
    MonoBuffer pad(30000, 0.0f);
    synth_pad_note(pad, 0.0f, float(len), float(f), float(a), float(det));
    auto S = [](double p) { return std::sin(TAU * p); };
    for (size_t k : {0u, 10u, 1234u, 11025u, 20000u, 22049u}) {
        double tau = double(float(k) / 44100.0f);
        // Half a turn over the note's length makes the envelope rise from 0 to 1 and fall back.
        // The lower bound of 0 keeps the square root below from getting a negative value.
        double e = std::max(S(0.5 * tau / len), 0.0);
        // The square root lifts the quiet ends: e = 0.25 gives 0.15 + 0.2 = 0.35.
        double g = 0.6 * e + 0.4 * std::sqrt(e);
        // The detune passes through float because the voice receives it as one; the plain double
        // would be a slightly different frequency.
        double F = (1 + double(float(det))) * f;
        double q = 0.09549297 * S(0.21 * tau);
        double tone = S(F * tau) + 0.35 * S(2 * F * tau + q) + 0.12 * S(3 * F * tau);
        // This slow swell keeps the level between 0.6 and 1, and its starting phase depends on the
        // note's frequency.
        double m = 0.8 + 0.2 * S(0.33 * tau + f / TAU);
        EXPECT_NEAR(pad[k], m * tone * g * a, 1e-5) << k;
    }
    EXPECT_EQ(end_of_sound(pad), 22050u);

    for (int form = 0; form < 2; ++form) {
        MonoBuffer b(30000, 0.0f);
        synth_tonal_voice(b, 0.0f, float(len), float(f), float(a), form);
        for (size_t k : {5u, 999u, 11025u, 17000u}) {
            double tau = double(float(k) / 44100.0f);
            double g = std::max(std::sin(std::numbers::pi * tau / len), 0.0);
            double tone;
            if (form == 1) {
                // The vibrato shifts time itself by at most 0.00028 s. All partials use the same
                // shifted time, so they stay exact multiples of each other.
                double n = tau + 0.00028 * S(5.2 * tau);
                tone = S(f * n) + 0.24 * S(2 * f * n) + 0.15 * S(3 * f * n);
            } else {
                double n = tau + 0.00028 * S(3.9 * tau);
                tone = S(f * n) + 0.14 * S(2 * f * n) + 0.26 * S(3 * f * n) + 0.1 * S(5 * f * n);
            }
            EXPECT_NEAR(b[k], tone * g * a, 1e-5) << form << " " << k;
        }
        EXPECT_EQ(end_of_sound(b), 22050u) << form;
    }
}
