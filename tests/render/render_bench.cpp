// Frame time of the scene renderer at 1280x720, scale 1.0, shadows and
// post-processing on, on the scenes "village", "dungeon", "crypt" and
// "snow": mean frames per second, the 95th percentile frame time, the time of
// the three post passes (bright-pass blur, blur, composite), and the
// triangles and static meshes drawn per frame.
//
// The post passes are timed on their own: the passes followed by a read-back
// of the screen (which waits for the GPU), less the read-back alone. For
// scale, copy_ms is a plain full-screen copy of the scene target timed the
// same way: the least any full-screen pass costs on this rasteriser.
// Usage: render_bench [frames per scene, default 40]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/material.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "game/depth_map.h"
#include "render/post_process.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "render/shader_sources.h"
#include "tests/render/scene_worlds.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / double(v.size());
}

double percentile_95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[size_t(double(v.size() - 1) * 0.95)];
}

enum TimedPass { PASS_NONE, PASS_POST, PASS_COPY };

// Mean time of `rounds` frames that run the post passes (or a plain copy,
// or nothing) and read the screen back, milliseconds.
double timed_read_backs(RenderCache& rc, bool open_sky, float clock, TimedPass pass, Material copy, int rounds) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        pump_window_events();
        begin_draw_frame();
        auto start = Clock::now();
        if (pass == PASS_POST) run_post_passes(rc, open_sky, clock, 0);
        if (pass == PASS_COPY) {
            set_default_camera();
            use_material(copy);
            TextureDrawParams p;
            p.dest_w = draw_screen_width();
            p.dest_h = draw_screen_height();
            p.flip_y = true;
            draw_texture_ex(rc.scene_target->texture, 0, 0, Color{255, 255, 255, 255}, p);
            use_default_material();
        }
        int w = 0, h = 0;
        std::vector<uint8_t> pixels = read_screen_rgba(w, h);
        ms.push_back(ms_since(start));
        end_draw_frame();
        present_frame();
    }
    return mean(ms);
}

}  // namespace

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
        if (fp) std::fclose(fp);
        override_source.assign(buf, n);
        set_world_fragment_source_for_test(override_source.c_str());
    }
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 40;
    const int warm_up = 3;        // the first frames build the variants and the level
    const int post_rounds = 12;
    MaterialDesc copy_desc;
    copy_desc.vertex_source = POST_VERTEX_SOURCE;
    copy_desc.fragment_source =
        "#version 100\nprecision highp float;\nvarying highp vec2 v_uv;\nuniform sampler2D Texture;\n"
        "void main() { gl_FragColor = texture2D(Texture, v_uv); }\n";
    const Material copy = create_material(copy_desc).material;
    for (const char* scene : {"village", "dungeon", "crypt", "snow"}) {
        WorldState world = make_scene_world(scene);
        SceneLook look;
        std::vector<double> ms;
        for (int i = 0; i < frames + warm_up; ++i) {
            auto start = Clock::now();
            pump_window_events();
            begin_draw_frame();
            render_frame(world, caches_of(world), look);
            end_draw_frame();
            present_frame();
            double t = ms_since(start);
            if (i == 0)
                std::printf("%-8s first frame %.0f ms (%s)\n", scene, t,
                            std::string(scene) == "village" ? "materials, images and level" : "level");
            if (i >= warm_up) ms.push_back(t);
            world.clock += 1.0f / 60.0f;
        }
        RenderCache& rc = *caches_of(world).render_cache;
        double post_ms = 0, copy_ms = 0;
        if (rc.scene_target) {
            const bool open_sky = is_outdoor(world.map);
            const double read_only = timed_read_backs(rc, open_sky, world.clock, PASS_NONE, copy, post_rounds);
            post_ms = timed_read_backs(rc, open_sky, world.clock, PASS_POST, copy, post_rounds) - read_only;
            copy_ms = timed_read_backs(rc, open_sky, world.clock, PASS_COPY, copy, post_rounds) - read_only;
        }
        const RenderFigures& f = rc.figures;
        std::printf("%-8s 1280x720 mean_fps=%.1f p95_ms=%.2f post_ms=%.2f copy_ms=%.2f shadow_passes=%u triangles=%llu "
                    "static_meshes=%u/%u\n",
                    scene, 1000.0 / mean(ms), percentile_95(ms), post_ms, copy_ms, f.shadow_passes,
                    (unsigned long long)f.triangles, f.static_meshes_drawn, f.static_meshes_total);
        std::fflush(stdout);
        forget_scene_caches();  // each scene builds its own, as a fresh start of the game would
    }
    Material spent = copy;
    release_material(spent);
    close_window();
    return 0;
}
