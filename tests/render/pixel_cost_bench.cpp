// Two versions of a fragment program side by side on the harness scenes:
// what a change to the world program (or the composite) costs and what it
// changes in the picture. Each scene is drawn into two caches, one built with
// each source, and the frames alternate between them in blocks, so both see
// the same load. Per scene: mean fps, the world pass and the post passes
// (timed to the GPU's end on separate frames), the post passes alone on the
// scene image each cache drew last (alternating, to the GPU's end, the
// median: the steadier figure for a change to the post programs), and the
// two pictures compared pixel by pixel as savings_compare_bench does (the largest difference of a
// channel, 0..255, and the share of pixels beyond 12 levels) in eight
// headings.
//
// Usage: pixel_cost_bench A.frag B.frag [frames per block, default 10]
// A or B may be "-" for the game's own source; without arguments "- -".
// PIXEL_COST_PROGRAM=composite swaps the composite program instead of the
// world's, PIXEL_COST_PROGRAM=sky the sky's; with
// PIXEL_COST_PROGRAM=both the arguments are A.world A.composite B.world
// B.composite [frames] and both programs are swapped. RENDER_BENCH_SCALE and
// RENDER_BENCH_SCENES as for render_bench; PIXEL_COST_STYLE picks the colour
// look (0 without it). PIXEL_COST_SHOTS=<dir> keeps A's picture of each
// heading there (raw RGBA, <scene>_<heading>.rgba, and B's as
// <scene>_<heading>.rgba.B), to compare two builds. PIXEL_COST_A_NO_CULLING=1
// draws A without culling the level's back faces (with "- -": what culling
// saves and changes).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/depth_map.h"
#include "platform/draw.h"
#include "platform/gpu_queries.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/post_process.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_worlds.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string read_source(const char* path) {
    if (std::strcmp(path, "-") == 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double frame(WorldState& world, RenderCaches& caches, const SceneLook& look, std::vector<uint8_t>* pixels) {
    const auto start = Clock::now();
    pump_window_events();
    begin_draw_frame();
    render_frame(world, caches, look);
    end_draw_frame();
    if (pixels) {
        int w = 0, h = 0;
        *pixels = read_screen_rgba(w, h);
    }
    present_frame();
    world.clock += 1.0f / 60.0f;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The post passes alone on the scene image a cache holds, timed to the
// GPU's end, milliseconds.
double post_alone(RenderCache& rc, bool open_sky, float clock, uint64_t style) {
    pump_window_events();
    begin_draw_frame();
    wait_for_gpu();
    const auto start = Clock::now();
    run_post_passes(rc, open_sky, clock, style);
    wait_for_gpu();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    end_draw_frame();
    present_frame();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments (as `./dev bench` runs it) the game's own program
    // against itself: the frame figures, and pictures that must not differ.
    char own[] = "-";
    char* own_args[] = {argv[0], own, own, nullptr};
    if (argc == 1) {
        argc = 3;
        argv = own_args;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: pixel_cost_bench A.frag B.frag [frames per block]\n");
        return 2;
    }
    WindowConfig config;
    config.title = "pixel cost bench";
    config.swap_interval = 0;
    config.resizable = false;
    if (!open_window(config)) return 1;
    const char* which = std::getenv("PIXEL_COST_PROGRAM");
    const bool both = which && std::strcmp(which, "both") == 0;
    if (both && argc < 5) {
        std::fprintf(stderr, "usage: PIXEL_COST_PROGRAM=both pixel_cost_bench A.world A.composite B.world B.composite\n");
        return 2;
    }
    TestProgram program = TEST_PROGRAM_WORLD;
    if (which && std::strcmp(which, "composite") == 0) program = TEST_PROGRAM_COMPOSITE;
    if (which && std::strcmp(which, "sky") == 0) program = TEST_PROGRAM_SKY;
    // sources[version][0] the world's (or the one program's), [1] the composite's
    std::string sources[2][2];
    for (int v = 0; v < 2; ++v)
        for (int p = 0; p < (both ? 2 : 1); ++p) sources[v][p] = read_source(argv[1 + v * (both ? 2 : 1) + p]);
    const int frames_arg = both ? 5 : 3;
    const int frames = argc > frames_arg ? std::max(2, std::atoi(argv[frames_arg])) : 10;
    auto use_source = [&](int s) {
        auto set = [](TestProgram which_program, const std::string& source) {
            set_fragment_source_for_test(which_program, source.empty() ? nullptr : source.c_str());
        };
        if (both) {
            set(TEST_PROGRAM_WORLD, sources[s][0]);
            set(TEST_PROGRAM_COMPOSITE, sources[s][1]);
        } else {
            set(program, sources[s][0]);
        }

    };
    SceneLook look;
    if (const char* s = std::getenv("RENDER_BENCH_SCALE")) look.scene_scale = std::clamp(float(std::atof(s)), 0.25f, 1.0f);
    if (const char* s = std::getenv("PIXEL_COST_STYLE")) look.style = uint64_t(std::max(0, std::atoi(s)));
    std::vector<std::string> scenes = {"village", "dungeon", "boss", "crypt", "king", "snow", "frostveil", "wastes", "ember"};
    if (const char* only = std::getenv("RENDER_BENCH_SCENES")) {
        scenes.clear();
        std::string word;
        for (const char* c = only;; ++c) {
            if (*c && *c != ' ' && *c != ',') { word += *c; continue; }
            if (!word.empty()) scenes.push_back(word);
            word.clear();
            if (!*c) break;
        }
    }
    std::printf("%-9s %8s %8s %9s %9s %8s %8s %8s %8s %8s %9s\n", "scene", "A fps", "B fps", "A world", "B world",
                "A post", "B post", "A alone", "B alone", "largest", "over12 %");
    for (const std::string& scene : scenes) {
        WorldState world = make_scene_world(scene);
        RenderCaches caches[2];
        // Each cache builds its programs (and the variants of this view) from its own source.
        for (int s = 0; s < 2; ++s) {
            use_source(s);
            for (int i = 0; i < 4; ++i) frame(world, caches[s], look, nullptr);
        }
        if (std::getenv("PIXEL_COST_A_NO_CULLING")) caches[0].render_cache->back_face_culling = false;
        std::vector<double> ms[2];
        double world_ms[2] = {0, 0}, post_ms[2] = {0, 0};
        const int blocks = 4, timed = 4;
        for (int b = 0; b < blocks; ++b)
            for (int order = 0; order < 2; ++order) {
                const int s = b % 2 == 0 ? order : 1 - order;  // A first, then B first: neither always follows the other
                use_source(s);
                for (int i = 0; i < frames; ++i) ms[s].push_back(frame(world, caches[s], look, nullptr));
                RenderCache& rc = *caches[s].render_cache;
                rc.time_passes = true;
                for (int i = 0; i < timed; ++i) {
                    frame(world, caches[s], look, nullptr);
                    world_ms[s] += rc.figures.world_ms / (blocks * timed);
                    post_ms[s] += rc.figures.post_ms / (blocks * timed);
                }
                rc.time_passes = false;
            }
        // The post passes alone, alternating, on each cache's last scene image.
        // The median of each, which a spike of the shared machine's load does not move.
        std::vector<double> alone[2];
        const int alone_rounds = 40;
        for (int r = 0; r < alone_rounds; ++r)
            for (int order = 0; order < 2; ++order) {
                const int s = r % 2 == 0 ? order : 1 - order;
                alone[s].push_back(post_alone(*caches[s].render_cache, is_outdoor(world.map), world.clock, look.style));
            }
        double alone_ms[2];
        for (int s = 0; s < 2; ++s) {
            std::sort(alone[s].begin(), alone[s].end());
            alone_ms[s] = alone[s][alone[s].size() / 2];
        }
        // The two pictures in eight headings, the same clock for both.
        int largest = 0;
        double worst_share = 0.0;
        const float yaw0 = world.player.yaw, clock0 = world.clock;
        for (int k = 0; k < 8; ++k) {
            world.player.yaw = yaw0 + 0.785398f * float(k);
            std::vector<uint8_t> px[2];
            for (int s = 0; s < 2; ++s) {
                use_source(s);
                world.clock = clock0;
                frame(world, caches[s], look, nullptr);  // any variant this heading adds is built first
                world.clock = clock0;
                frame(world, caches[s], look, &px[s]);
            }
            if (const char* dir = std::getenv("PIXEL_COST_SHOTS")) {
                // A's picture of this heading, to compare with another build's.
                const std::string path = std::string(dir) + "/" + scene + "_" + std::to_string(k) + ".rgba";
                if (FILE* f = std::fopen(path.c_str(), "wb")) {
                    std::fwrite(px[0].data(), 1, px[0].size(), f);
                    std::fclose(f);
                }
                if (FILE* f = std::fopen((path + ".B").c_str(), "wb")) {
                    std::fwrite(px[1].data(), 1, px[1].size(), f);
                    std::fclose(f);
                }
            }
            size_t over = 0;
            for (size_t i = 0; i + 3 < px[0].size() && i + 3 < px[1].size(); i += 4) {
                int most = 0;
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(px[0][i + c]) - int(px[1][i + c])));
                largest = std::max(largest, most);
                over += most > 12;
            }
            worst_share = std::max(worst_share, double(over) / double(std::max<size_t>(1, px[0].size() / 4)));
        }
        world.player.yaw = yaw0;
        auto fps = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v) sum += x;
            return v.empty() ? 0.0 : 1000.0 * double(v.size()) / sum;
        };
        std::printf("%-9s %8.2f %8.2f %9.2f %9.2f %8.2f %8.2f %8.2f %8.2f %8d %9.3f\n", scene.c_str(), fps(ms[0]),
                    fps(ms[1]), world_ms[0], world_ms[1], post_ms[0], post_ms[1], alone_ms[0], alone_ms[1], largest,
                    100.0 * worst_share);
        std::fflush(stdout);
        use_source(0);
        caches[0] = RenderCaches{};
        caches[1] = RenderCaches{};
        forget_scene_caches();
    }
    set_fragment_source_for_test(TEST_PROGRAM_WORLD, nullptr);
    set_fragment_source_for_test(TEST_PROGRAM_COMPOSITE, nullptr);
    set_fragment_source_for_test(TEST_PROGRAM_SKY, nullptr);
    close_window();
    return 0;
}
