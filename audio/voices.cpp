/*
 * Adds notes into a mono float buffer, sample by sample. A voice turns its start time into a
 * buffer index with first_index, lets fitting trim the sample count, then mixes partials under an
 * envelope with +=, so overlapping notes sum. Four voices read sine_lookup, which fills the table
 * on first use; the noisy pluck instead runs a delay line fed from the caller's noise state.
 */
#include "audio/voices.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace sine_detail {
// Set with release order once the table is full; the acquire load in sine_lookup pairs with it, so
// a thread that sees true also sees the finished entries.
std::atomic<bool> ready{false};
float table[SINE_TABLE_SIZE + 1];
}  // namespace sine_detail

namespace {

std::once_flag g_sine_once;

// Index of a note's first sample in the buffer: floor(max(start, 0) * 44100),
// saturating.
size_t first_index(float start) {
    float s = std::max(start, 0.0f) * SAMPLE_RATE_F;
    if (!(s > 0.0f)) return 0;
    // Converting a float beyond the range of size_t is undefined, so huge starts saturate and
    // fitting then finds no room for them. The test above also sends NaN to 0.
    if (s >= 1.8e19f) return SIZE_MAX;
    return size_t(s);
}

// Number of note samples that fit in the buffer from index i0.
size_t fitting(const MonoBuffer& buf, size_t i0, int64_t n) {
    // Checking i0 first keeps the subtraction below from wrapping. A 1000-sample buffer with i0
    // 900 and n 500 gives 100.
    if (i0 >= buf.size() || n <= 0) return 0;
    return std::min<size_t>(buf.size() - i0, size_t(n));
}

double tau_of(size_t k) { return double(sample_time(int64_t(k))); }

}  // namespace

void init_sine_table() {
    std::call_once(g_sine_once, [] {
        for (int i = 0; i <= SINE_TABLE_SIZE; ++i)
            sine_detail::table[i] = float(std::sin(TWO_PI * i / SINE_TABLE_SIZE));
        sine_detail::ready.store(true, std::memory_order_release);
    });
}

const float* sine_table() {
    init_sine_table();
    return sine_detail::table;
}

void synth_pad_note(MonoBuffer& buf, float start, float length, float f, float amp, float detune) {
    size_t i0 = first_index(start);
    size_t n = fitting(buf, i0, sample_count_of(length));
    double big_f = (1.0 + double(detune)) * f;
    double tremolo_offset = double(f) / TWO_PI;
    for (size_t k = 0; k < n; ++k) {
        double tau = tau_of(k);
        // Half a cycle over the note: at tau = length / 2 the phase is 0.25 and e is 1. The floor
        // at 0 keeps the square root below from giving NaN.
        double e = std::max(double(sine_lookup(0.5 * tau / length)), 0.0);
        double g = 0.6 * e + 0.4 * std::sqrt(e);
        double q = 0.09549297 * sine_lookup(0.21 * tau);
        double tone = sine_lookup(big_f * tau) + 0.35 * sine_lookup(2.0 * big_f * tau + q) +
                      0.12 * sine_lookup(3.0 * big_f * tau);
        double m = 0.8 + 0.2 * sine_lookup(0.33 * tau + tremolo_offset);
        buf[i0 + k] += float(m * tone * g * amp);
    }
}

void synth_pluck_note(MonoBuffer& buf, float start, float f, float amp, float decay, float brightness) {
    int64_t count = sample_count_of(std::min(6.0f / decay, 6.0f));
    if (count <= 0) return;
    size_t i0 = first_index(start);
    size_t n = fitting(buf, i0, count);
    double step1 = std::exp(-double(decay) / SAMPLE_RATE);
    double step2 = std::exp(-1.5 * decay / SAMPLE_RATE);
    double step3 = std::exp(-2.5 * decay / SAMPLE_RATE);
    // h2 and h3 are multiplied by g1 as well, so partials 2 and 3 fall at 2.5 and 3.5 times decay.
    double g1 = 1, h2 = 1, h3 = 1;
    for (size_t k = 0; k < n; ++k) {
        double tau = tau_of(k);
        double tone = g1 * (sine_lookup(f * tau) + brightness * h2 * sine_lookup(2.0 * f * tau) +
                            0.5 * brightness * h3 * sine_lookup(3.0 * f * tau));
        double attack = std::min(300.0 * tau, 1.0);
        buf[i0 + k] += float(attack * tone * amp);
        g1 *= step1;
        h2 *= step2;
        h3 *= step3;
    }
}

int noisy_pluck_period(float f) {
    float p = std::round(SAMPLE_RATE_F / f + 0.5f);
    if (!(p >= 2.0f)) return 2;
    if (p > 1.0e9f) return 1000000000;
    return int(p);
}

void synth_noisy_pluck_voice(MonoBuffer& buf, float start, float f, float amp, float length, float smoothing,
                             uint64_t& noise) {
    int period = noisy_pluck_period(f);
    std::vector<double> line(static_cast<size_t>(period));
    // These draws come before the early returns, so the caller's generator moves on by period
    // draws even when the note writes nothing.
    for (double& v : line) v = draw_noise(noise);
    double y = 0, sum = 0;
    for (double& v : line) {
        y += (v - y) * smoothing;
        v = y;
        sum += v;
    }
    double mean = sum / period;
    for (double& v : line) v -= mean;

    // Averaging two neighbours takes half a sample off the loop delay. For f = 440 the period is
    // 101, the loop sounds at 44100 / 100.5 = 438.8 Hz, and a ratio of 1.0027 reads it faster to
    // reach 440.
    double loop_pitch = SAMPLE_RATE / (period - 0.5);
    double ratio = double(f) / loop_pitch;
    int64_t n = sample_count_of(length);
    if (n <= 0) return;
    size_t i0 = first_index(start);
    size_t written = fitting(buf, i0, n);
    if (written == 0) return;

    // Record the string as it decays, enough to resample the written part.
    size_t m = size_t(double(n) * ratio) + 4;
    std::vector<double> rec;
    rec.reserve(m);
    size_t p = 0;
    while (rec.size() < m) {
        rec.push_back(line[p]);
        size_t next = p + 1 == line.size() ? 0 : p + 1;
        line[p] = 0.5 * (line[p] + line[next]) * 0.9985;
        p = next;
    }
    for (size_t j = 0; j < written; ++j) {
        double x = ratio * double(j);
        size_t i = size_t(x);
        double value = rec[i] + (rec[i + 1] - rec[i]) * (x - double(i));
        // The fades count from the full length n, not from written: 40 samples in, the last 2646
        // (0.06 s) out. A note cut by the buffer end therefore stops without its fade-out.
        double env = std::min(double(j) / 40.0, 1.0) * std::min(double(n - int64_t(j)) / 2646.0, 1.0);
        buf[i0 + j] += float(env * value * amp);
    }
}

void synth_percussive_voice(MonoBuffer& buf, float start, float level, int channel) {
    size_t i0 = first_index(start);
    size_t n = fitting(buf, i0, PERCUSSIVE_SAMPLES);
    double carrier = 997.0 + 29.0 * channel;
    for (size_t k = 0; k < n; ++k) {
        double tau = tau_of(k);
        // The exponential bends the pitch: the body starts near 51 * (1 + 0.017 * 18) = 66.6 Hz
        // and settles at 51 Hz.
        double body = sine_lookup(51.0 * (tau + 0.017 * (1.0 - std::exp(-18.0 * tau))));
        double ring = sine_lookup(carrier * tau) * sine_lookup(1733.0 * tau);
        double y = 0.19 * std::exp(-44.0 * tau) * ring + std::exp(-13.0 * tau) * body;
        buf[i0 + k] += float((1.0 - std::exp(-230.0 * tau)) * y * level);
    }
}

void synth_tonal_voice(MonoBuffer& buf, float start, float length, float f, float amp, int form) {
    int64_t count = sample_count_of(length);
    if (count <= 0) return;
    size_t i0 = first_index(start);
    size_t n = fitting(buf, i0, count);
    for (size_t k = 0; k < n; ++k) {
        double tau = tau_of(k);
        double g = std::max(std::sin(std::numbers::pi * tau / length), 0.0);
        double tone;
        if (form == 1) {
            // Warping time rather than frequency bends the partials by the same ratio, here by at
            // most about 0.9 %.
            double nt = tau + 0.00028 * sine_lookup(5.2 * tau);
            tone = sine_lookup(f * nt) + 0.24 * sine_lookup(2.0 * f * nt) + 0.15 * sine_lookup(3.0 * f * nt);
        } else {
            double nt = tau + 0.00028 * sine_lookup(3.9 * tau);
            tone = sine_lookup(f * nt) + 0.14 * sine_lookup(2.0 * f * nt) + 0.26 * sine_lookup(3.0 * f * nt) +
                   0.1 * sine_lookup(5.0 * f * nt);
        }
        buf[i0 + k] += float(tone * g * amp);
    }
}
