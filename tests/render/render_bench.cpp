// Frame time of the scene renderer at 1280x720 on the scenes "village",
// "dungeon", "crypt" and "snow": mean frames per second, the 95th percentile
// frame time and the triangles and static meshes drawn per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <string>

#include "platform/draw.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_worlds.h"

int main(int argc, char** argv) {
    WindowConfig config;
    config.title = "render bench";
    config.swap_interval = 0;
    if (!open_window(config)) return 1;
    static std::string override_source;
    if (const char* f = std::getenv("RENDER_BENCH_FRAGMENT")) {
        FILE* fp = std::fopen(f, "rb");
        char buf[65536];
        size_t n = fp ? std::fread(buf, 1, sizeof buf, fp) : 0;
        override_source.assign(buf, n);
        set_world_fragment_source_for_test(override_source.c_str());
    }
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
    for (const char* scene : {"village", "dungeon", "crypt", "snow"}) {
        WorldState world = make_scene_world(scene);
        SceneLook look;
        std::vector<double> ms;
        for (int i = 0; i < frames + 5; ++i) {
            auto start = std::chrono::steady_clock::now();
            pump_window_events();
            begin_draw_frame();
            render_frame(world, look);
            end_draw_frame();
            present_frame();
            double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (i == 0)
                std::printf("%-8s first frame %.0f ms (%s)\n", scene, t,
                            std::string(scene) == "village" ? "materials, images and level" : "level");
            if (i >= 5) ms.push_back(t);  // the first frames decode the images and build the level
            world.clock += 1.0f / 60.0f;
        }
        double sum = 0;
        for (double t : ms) sum += t;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double p95 = sorted[size_t(double(sorted.size() - 1) * 0.95)];
        const RenderFigures& f = world.render_cache->figures;
        std::printf("%-8s 1280x720 mean_fps=%.1f p95_ms=%.2f triangles=%llu static_meshes=%u/%u\n", scene,
                    1000.0 * double(ms.size()) / sum, p95, (unsigned long long)f.triangles, f.static_meshes_drawn,
                    f.static_meshes_total);
        std::fflush(stdout);
    }
    close_window();
    return 0;
}
