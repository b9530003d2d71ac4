/*
 * Converts durations to sample counts, shapes the start and end of an effect and derives its noise
 * seed; the functions share no state and can be called in any order.
 */
#include "audio/synthesis.h"
#include <algorithm>
#include <cmath>

namespace {
constexpr uint64_t NOISE_SEED_OFFSET = 0x96AF9CCB49675251ULL;
constexpr int NOISE_WARM_UP_STEPS = 8;
constexpr float ENVELOPE_RISE = 400.0f;  // 1/s: silent to full in 2.5 ms
constexpr float ENVELOPE_FALL = 200.0f;  // 1/s: full to silent in the last 5 ms
}  // namespace

int64_t sample_count_of(float seconds) {
    float n = seconds * SAMPLE_RATE_F;
    // Written as a negation so that NaN also gives 0.
    if (!(n > 0.0f)) return 0;
    // Checked before the cast, which is undefined for values outside int64_t.
    if (n >= 9.0e18f) return INT64_MAX;
    return int64_t(n);
}

float effect_envelope(float t, float d) {
    float rise = std::min(1.0f, ENVELOPE_RISE * t);
    float fall = std::clamp(ENVELOPE_FALL * (d - t), 0.0f, 1.0f);
    return rise * fall;
}

uint64_t effect_noise_seed(uint32_t id) {
    uint64_t x = uint64_t(id) * RANDOM_SEED_MULTIPLIER + NOISE_SEED_OFFSET;
    // Guarantees that the generator does not start from zero.
    x |= 1;
    for (int i = 0; i < NOISE_WARM_UP_STEPS; ++i) x = step_random(x);
    return x;
}
