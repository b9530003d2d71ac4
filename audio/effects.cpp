#include "audio/effects.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>
#include "audio/voices.h"
#include "platform/worker_thread.h"

namespace {

constexpr double PI = std::numbers::pi;

// Duration of each effect in seconds, by id.
constexpr std::array<float, SOUND_EFFECT_COUNT> DURATIONS = {
    0.2f,   // 0 swing whoosh
    0.34f,  // 1 chop
    0.2f,   // 2 hit thump
    0.34f,  // 3 hurt growl
    0.26f,  // 4 soft whoosh
    0.45f,  // 5 spell zap
    0.13f,  // 6 rising chirp
    0.5f,   // 7 low swell
    2.2f,   // 8 bell chime
    0.55f,  // 9 gulps
    1.4f,   // 10 descent rumble
    1.5f,   // 11 horn
    0.16f,  // 12 noise tick
    0.3f,   // 13 crackle
    0.4f,   // 14 snarl
    0.06f,  // 15 click
    0.16f,  // 16 refusal buzz
    0.45f,  // 17 boom
    1.3f,   // 18 reward arpeggio
    3.0f,   // 19 death toll
    0.5f,   // 20 portal sweep
    0.38f,  // 21 shield clang
    0.16f,  // 22 footstep
};

// One partial of the bell chime: frequency (Hz), amplitude, decay (1/s).
struct BellPartial {
    double freq, amp, decay;
};
// A bell on D3, partial ratios 1, 2, 2.38, 3, 4, 5.48 and 8.14.
constexpr std::array<BellPartial, 7> BELL_PARTIALS = {{
    {146.83, 0.5, 1.2},
    {293.66, 1.0, 1.8},
    {349.455, 0.55, 2.4},
    {440.49, 0.3, 3.0},
    {587.32, 0.45, 3.4},
    {804.628, 0.25, 5.0},
    {1195.196, 0.15, 7.0},
}};

// One note of the reward arpeggio: onset (s), frequency (Hz).
struct ArpeggioNote {
    float onset;
    double freq;
};
constexpr std::array<ArpeggioNote, 4> ARPEGGIO = {{
    {0.0f, 293.66},
    {0.11f, 349.23},
    {0.22f, 440.0},
    {0.33f, 587.33},
}};

// A phase accumulator: each sample first adds f / 44100, then is read.
struct Phase {
    double cycles = 0;
    double advance(double f) {
        cycles += f / SAMPLE_RATE;
        return cycles;
    }
};

// Per-effect state carried from sample to sample.
struct EffectState {
    uint64_t noise;
    Phase phase;
    Smoother lp1, lp2;
};

// The recipe of effect `id` at time t (u = t / d, v = 1 - u), before the envelope.
double effect_value(uint32_t id, float t_f, float d, EffectState& s) {
    double t = t_f;
    double u = double(t_f / d);
    double v = 1.0 - u;
    uint64_t& noise = s.noise;
    switch (id) {
        case 0: {  // swing whoosh
            double w = draw_noise(noise);
            double sn = std::sin(PI * u);
            s.lp1.step(w, 0.5 * sn + 0.1);
            s.lp2.step(s.lp1.y, 0.05);
            return 0.9 * sn * sn * (s.lp1.y - s.lp2.y);
        }
        case 1: {  // chop
            double w = draw_noise(noise);
            double sn = std::sin(PI * u);
            double ph = s.phase.advance(95.0 - 50.0 * u);
            s.lp1.step(w, 0.35 * sn + 0.05);
            s.lp2.step(s.lp1.y, 0.03);
            return 0.35 * v * v * std::sin(TWO_PI * ph) + sn * sn * (s.lp1.y - s.lp2.y);
        }
        case 2: {  // hit thump
            double w = draw_noise(noise);
            double ph = s.phase.advance(55.0 + 190.0 * std::exp(-14.0 * t));
            s.lp1.step(w, 0.4);
            return 0.9 * std::exp(-16.0 * t) * std::sin(TWO_PI * ph) + 0.7 * std::exp(-45.0 * t) * s.lp1.y;
        }
        case 3: {  // hurt growl
            double w = draw_noise(noise);
            double ph = s.phase.advance(230.0 - 120.0 * u);
            s.lp1.step(0.5 * w + 0.7 * saw(ph), 0.18);
            return 1.1 * std::pow(v, 1.5) * s.lp1.y;
        }
        case 4: {  // soft whoosh
            double w = draw_noise(noise);
            double sn = std::sin(PI * u);
            s.lp1.step(w, 0.1 * sn + 0.04);
            return 1.3 * sn * s.lp1.y;
        }
        case 5: {  // spell zap
            double w = draw_noise(noise);
            double ph = s.phase.advance(260.0 + 950.0 * std::exp(-5.0 * t) + 30.0 * std::sin(TWO_PI * 28.0 * t));
            double theta = TWO_PI * ph;
            s.lp1.step(w, 0.3);
            return std::pow(v, 1.3) * (0.55 * std::sin(theta) + 0.2 * std::sin(1.5 * theta) + 0.15 * s.lp1.y);
        }
        case 6: {  // rising chirp
            double ph = s.phase.advance(1150.0 + 700.0 * u);
            return 0.35 * v * std::sin(TWO_PI * ph);
        }
        case 7: {  // low swell
            double w = draw_noise(noise);
            double a = 1.0 - 2.0 * t;
            double ph = s.phase.advance(38.0 + 150.0 * std::exp(-5.0 * t));
            s.lp1.step(w, 0.35 * a + 0.02);
            return a * a * (0.9 * s.lp1.y + 0.6 * std::sin(TWO_PI * ph));
        }
        case 8: {  // bell chime
            double sum = 0;
            for (const BellPartial& p : BELL_PARTIALS)
                sum += p.amp * std::exp(-p.decay * t) * std::sin(TWO_PI * p.freq * t);
            return 0.3 * sum;
        }
        case 9: {  // gulps: a new gulp every 0.17 s, each rising by up to 380 Hz
            double k = std::floor(t / 0.17);
            double l = (t - 0.17 * k) / 0.17;
            double ph = s.phase.advance(260.0 + 90.0 * k + 380.0 * l * l);
            return 0.5 * std::sin(TWO_PI * ph) * std::sin(PI * l);
        }
        case 10: {  // descent rumble
            double w = draw_noise(noise);
            s.lp1.step(w, 0.02);
            s.lp2.step(s.lp1.y, 0.05);
            return 0.8 * std::pow(std::sin(PI * u), 0.7) * (0.4 * std::sin(TWO_PI * 49.0 * t) + 9.0 * s.lp2.y);
        }
        case 11: {  // horn: the second sawtooth reads the same phase times 1.51
            double w = draw_noise(noise);
            double ph = s.phase.advance(82.0 - 30.0 * u + 5.0 * std::sin(TWO_PI * 6.0 * t));
            double x = 0.5 * w + 0.6 * saw(ph) + 0.3 * saw(1.51 * ph);
            s.lp1.step(x, 0.12 * std::sin(PI * u) + 0.05);
            return 2.2 * std::sin(PI * std::pow(u, 0.6)) * (0.7 + 0.3 * std::sin(TWO_PI * 19.0 * t)) * s.lp1.y;
        }
        case 12: {  // noise tick
            double w = draw_noise(noise);
            s.lp1.step(w, 0.6);
            s.lp2.step(s.lp1.y, 0.15);
            return 0.9 * v * v * (s.lp1.y - s.lp2.y);
        }
        case 13: {  // crackle: a second draw only where it fires
            double r1 = draw_noise_unit(noise);
            double x = 0;
            if (r1 < 0.3 * v + 0.06) x = draw_noise(noise);
            s.lp1.step(x, 0.7);
            s.lp2.step(s.lp1.y, 0.2);
            return v * (0.1 * std::exp(-30.0 * t) * std::sin(TWO_PI * 1900.0 * t) + 1.6 * (s.lp1.y - s.lp2.y));
        }
        case 14: {  // snarl
            double w = draw_noise(noise);
            s.lp1.step(w, 0.25 * v + 0.03);
            double ph = s.phase.advance(210.0 - 130.0 * u);
            return 0.9 * v * s.lp1.y + 0.3 * v * v * std::sin(TWO_PI * ph);
        }
        case 15:  // click
            return 0.35 * v * std::sin(TWO_PI * 640.0 * t);
        case 16: {  // refusal buzz: a 110 Hz square from t directly, smoothed
            double p = 110.0 * t;
            double q = p - std::trunc(p) < 0.5 ? 1.0 : -1.0;
            s.lp1.step(q, 0.1);
            return 0.4 * v * s.lp1.y;
        }
        case 17: {  // boom
            double w = draw_noise(noise);
            double ph = s.phase.advance(34.0 + 120.0 * std::exp(-9.0 * t));
            s.lp1.step(w, 0.08);
            return 1.1 * v * v * std::sin(TWO_PI * ph) + 1.5 * std::exp(-12.0 * t) * s.lp1.y;
        }
        case 18: {  // reward arpeggio: a note sounds once t is past its onset
            double sum = 0;
            for (const ArpeggioNote& n : ARPEGGIO) {
                if (!(t_f > n.onset)) continue;
                double tau = t - double(n.onset);
                double f = n.freq;
                sum += (std::sin(TWO_PI * f * tau) + 0.4 * std::sin(TWO_PI * 2.0 * f * tau) +
                        0.2 * std::sin(TWO_PI * 3.01 * f * tau)) *
                       std::exp(-4.0 * tau);
            }
            return 0.22 * sum;
        }
        case 19: {  // death toll
            double w = draw_noise(noise);
            double ph = s.phase.advance(110.0 - 50.0 * u);
            s.lp1.step(0.3 * w + saw(ph), 0.03);
            double bells = std::exp(-1.2 * t) * std::sin(TWO_PI * 146.83 * t) +
                           0.5 * std::exp(-2.0 * t) * std::sin(TWO_PI * 352.392 * t);
            return std::sqrt(std::max(v, 0.0)) * (0.45 * bells + 1.6 * v * s.lp1.y);
        }
        case 20: {  // portal sweep, gated by one half sine over its 0.5 s
            double w = draw_noise(noise);
            double ph = s.phase.advance(180.0 + 900.0 * (2.0 * t) * (2.0 * t));
            s.lp1.step(w, 0.2);
            return std::sin(TWO_PI * t) * (0.4 * std::sin(TWO_PI * ph) + 0.3 * s.lp1.y);
        }
        case 21:  // shield clang, from the wavetable
            return 0.27 * (1.0 - std::exp(-560.0 * t)) * std::exp(-13.0 * t) *
                   (sine_lookup(677.0 * t) + 0.52 * sine_lookup(1221.0 * t) + 0.21 * sine_lookup(1924.0 * t));
        case 22: {  // footstep: the low sine's phase is f1 * t with f1 falling 84 -> 68 Hz
            double f1 = 68.0 + 16.0 * v;
            return (1.0 - std::exp(-240.0 * t)) * std::exp(-34.0 * t) *
                   (0.31 * sine_lookup(f1 * t) + 0.11 * sine_lookup(971.0 * t) * sine_lookup(1619.0 * t));
        }
        default:
            return 0;
    }
}

}  // namespace

float effect_duration(uint32_t id) { return id < DURATIONS.size() ? DURATIONS[id] : 0.0f; }

namespace {

// Effects whose samples depend on t alone (no noise, accumulator or
// smoother): any stretch of them can be computed on its own.
bool depends_on_time_alone(uint32_t id) { return id == 8 || id == 15 || id == 18 || id == 21 || id == 22; }

// Samples [from, to) of effect `id` into out[from..to). From a fresh state,
// so only a whole effect or an effect that depends on t alone may be split.
void synth_effect_range(uint32_t id, int64_t from, int64_t to, float* out) {
    float d = DURATIONS[id];
    EffectState state{effect_noise_seed(id), {}, {}, {}};
    for (int64_t n = from; n < to; ++n) {
        float t = sample_time(n);
        double value = effect_value(id, t, d, state);
        out[n] = float(value * effect_envelope(t, d));
    }
}

}  // namespace

MonoBuffer synth_effect(uint32_t id) {
    if (id >= DURATIONS.size()) return {};
    MonoBuffer out(size_t(sample_count_of(DURATIONS[id])));
    synth_effect_range(id, 0, int64_t(out.size()), out.data());
    return out;
}

std::vector<MonoBuffer> synth_all_effects(unsigned threads) {
    std::vector<MonoBuffer> out(SOUND_EFFECT_COUNT);
    init_sine_table();
    threads = std::max(threads, 1u);
    if (threads == 1) {
        for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) out[id] = synth_effect(id);
        return out;
    }
    // Work items: each effect whole, except that the ones depending on t
    // alone are cut into stretches. A sample is computed the same way
    // whichever item holds it, so the result never depends on the threads.
    struct Item {
        uint32_t id;
        int64_t from, to;
    };
    constexpr int64_t STRETCH = 8192;  // samples
    std::vector<Item> items;
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
        int64_t count = sample_count_of(DURATIONS[id]);
        out[id].resize(size_t(count));
        int64_t step = depends_on_time_alone(id) ? STRETCH : count;
        for (int64_t from = 0; from < count; from += step) items.push_back({id, from, std::min(count, from + step)});
    }
    // Longest first, each thread taking the next item as it becomes free.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.to - a.from > b.to - b.from; });
    // A thread the system refuses is made up for on this one, which then
    // takes every item left.
    std::atomic<size_t> next{0};
    auto take_items = [&] {
        for (size_t k; (k = next.fetch_add(1)) < items.size();)
            synth_effect_range(items[k].id, items[k].from, items[k].to, out[items[k].id].data());
    };
    std::vector<WorkerThread> workers;
    unsigned n_workers = unsigned(std::min<size_t>(threads, items.size()));
    for (unsigned i = 0; i < n_workers; ++i) {
        workers.push_back(start_worker_thread("effect-synth", take_items));
        if (!worker_thread_started(workers.back())) take_items();
    }
    for (WorkerThread& w : workers) join_worker_thread(w);
    return out;
}
