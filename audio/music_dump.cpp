#include "audio/music_dump.h"
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include "audio/music_tracks.h"
#include "audio/wav.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/worker_thread.h"

std::string format_duration(uint64_t ns) {
    struct Unit {
        uint64_t ns;
        const char* name;
    };
    const Unit units[] = {{1000000000ull, "s"}, {1000000ull, "ms"}, {1000ull, "\u00b5s"}, {1ull, "ns"}};
    for (const Unit& u : units) {
        if (ns < u.ns && u.ns != 1) continue;
        std::string text = std::to_string(ns / u.ns);
        uint64_t rest = ns % u.ns;
        if (rest != 0) {
            // The remainder as a fraction of the unit, without trailing zeros.
            int digits = 0;
            for (uint64_t d = u.ns; d > 1; d /= 10) ++digits;
            std::string frac = std::to_string(rest);
            frac.insert(0, size_t(digits) - frac.size(), '0');
            while (!frac.empty() && frac.back() == '0') frac.pop_back();
            text += "." + frac;
        }
        return text + u.name;
    }
    return "0ns";
}

std::string format_peak(float x) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::vector<std::string> dump_all_music(const std::string& folder) {
    std::vector<std::string> failed;
    std::mutex failed_mutex;
    auto write = [&](const std::string& path, std::string_view data) {
        if (write_file_replacing(path, data)) return;
        std::lock_guard<std::mutex> lock(failed_mutex);
        failed.push_back(path);
    };
    // Each track on one thread: timed around its own render, written as soon
    // as it is done (so that at most a few tracks are held at once).
    auto dump_track = [&](int track) {
        const std::string base = join_path(folder, std::string(music_track_info(track).file_name));
        const double t0 = monotonic_seconds();
        StereoBuffer b = render_music_track(track);
        const double elapsed = std::max(monotonic_seconds() - t0, 0.0);  // seconds
        uint64_t ns = uint64_t(elapsed * 1e9);
        write(base + ".time.txt", format_duration(ns));
        float peak = stereo_peak(b);
        std::vector<uint8_t> wav = encode_wav(b.left, b.right);
        write(base + ".wav", std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
        write(base + ".peak.txt", format_peak(peak));
    };
    // A thread the system refuses is made up for on this one, which then
    // takes every track left.
    std::atomic<int> next{0};
    auto take_tracks = [&] {
        for (int t; (t = next.fetch_add(1)) < RENDERED_TRACK_COUNT;) dump_track(t);
    };
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<WorkerThread> workers;
    for (unsigned i = 0; i < n; ++i) {
        workers.push_back(start_worker_thread("music-dump", take_tracks));
        if (!worker_thread_started(workers.back())) take_tracks();
    }
    for (WorkerThread& w : workers) join_worker_thread(w);
    std::sort(failed.begin(), failed.end());
    return failed;
}
