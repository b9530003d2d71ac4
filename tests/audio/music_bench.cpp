// Render time of each of the 21 synthesised tracks, and of all of them on
// every core; the real-time factor (seconds of music per second of work).
// Prints figures; never fails on speed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include "audio/music_tracks.h"
#include "audio/voices.h"

int main(int argc, char** argv) {
    // With track numbers as arguments, only those are timed.
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) only.push_back(std::atoi(argv[i]));
    using Clock = std::chrono::steady_clock;
    init_sine_table();
    double music_seconds = 0, work_seconds = 0;
    for (int t = 0; t < RENDERED_TRACK_COUNT; ++t) {
        if (!only.empty() && std::find(only.begin(), only.end(), t) == only.end()) continue;
        auto t0 = Clock::now();
        StereoBuffer b = render_music_track(t);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        double len = double(b.left.size()) / 44100.0;
        music_seconds += len;
        work_seconds += s;
        std::printf("track %2d %-22s %6.2f s of music in %7.1f ms (%5.1fx real time)\n", t,
                    std::string(music_track_info(t).file_name).c_str(), len, s * 1000, len / s);
    }
    std::printf("all 21 tracks one after another: %.2f s for %.1f s of music (%.1fx real time)\n", work_seconds,
                music_seconds, music_seconds / work_seconds);

    if (!only.empty()) return 0;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<int> next{0};
    auto t0 = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < cores; ++i)
        workers.emplace_back([&] {
            for (int t; (t = next.fetch_add(1)) < RENDERED_TRACK_COUNT;) render_music_track(t);
        });
    for (auto& w : workers) w.join();
    double all = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("all 21 tracks on %u threads: %.2f s (goal under 10 s)\n", cores, all);
    return 0;
}
