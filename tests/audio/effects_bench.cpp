// Time to synthesise all 23 effects, on one thread and on every core, and
// the cost of each effect alone. Prints figures; never fails on speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include "audio/effects.h"
#include "audio/voices.h"
#include "audio/wav.h"

namespace {
using Clock = std::chrono::steady_clock;

// Returns the shortest of several runs in milliseconds, since other work on the machine can only
// lengthen a run. With no runs the starting 1e30 comes back.
template <class F>
double best_ms(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}
}  // namespace

int main() {
    // Built before any timing starts, so its cost is in none of the figures.
    init_sine_table();
    // hardware_concurrency may return 0 when the count is unknown; the benchmark then uses one
    // thread.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t samples = 0;
    // An untimed pass that only counts samples; at 44100 per second, 8820 samples make 0.2 s of
    // sound.
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) samples += synth_effect(id).size();

    double one = best_ms(5, [] { synth_all_effects(1); });
    double all = best_ms(5, [&] { synth_all_effects(cores); });
    // Covers synthesis and packing together, so compare it with the one-thread figure to judge the
    // packing.
    double wav = best_ms(5, [] {
        for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
            MonoBuffer b = synth_effect(id);
            encode_wav(b, b);
        }
    });
    std::printf("effects: %zu samples (%.2f s of sound)\n", samples, double(samples) / 44100.0);
    std::printf("all 23 effects, 1 thread: %.2f ms\n", one);
    std::printf("all 23 effects, %u threads: %.2f ms (goal under 50 ms)\n", cores, all);
    std::printf("all 23 effects synthesised and packed as WAV, 1 thread: %.2f ms\n", wav);
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
        double ms = best_ms(3, [id] { synth_effect(id); });
        std::printf("effect %2u: %7.3f ms\n", id, ms);
    }
    return 0;
}
