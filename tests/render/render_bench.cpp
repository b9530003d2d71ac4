// Frame time of the scene renderer at 1280x720, scale 1.0, shadows and
// post-processing on, on every harness depth scene and the village
// (RENDER_BENCH_SCENES picks some of them), each drawn with the frame-cost savings off (SceneLook::lean false,
// what ORVEK_FULLDRAW gives) and on, in alternating blocks of frames so that
// both see the same load: mean frames per second, the 95th percentile frame
// time, triangles submitted, draw calls, static meshes drawn (full + far
// stand-ins / all) and skipped as unseen, the overdraw (samples that passed the depth test per scene pixel)
// and the time of each pass (shadow, world, objects, post; each timed to
// the GPU's end on separate frames, so the waits do not slow the fps frames).
//
// The post passes are timed on their own: the passes followed by a read-back
// of the screen (which waits for the GPU), less the read-back alone. For
// scale, copy_ms is a plain full-screen copy of the scene target timed the
// same way: the least any full-screen pass costs on this rasteriser. The
// bright pass alone and all the bloom passes (the bright pass, the blur and
// the bloom sum) are timed the same way, which splits the post passes into
// the bright pass, the blur with the sum, and the composite.
// Entering each place is timed first: without the warm-up (a fresh cache:
// the first frame builds the programs, images, level, upload, variants and
// shadow map, split by kind), with it (a fresh cache again: the loading
// frames, one warm-up step each, timed to the GPU's end, then the first
// frame and what it still built), and entering it again with the programs
// kept, as a descent does.
// Usage: render_bench [frames per scene, default 40]
// RENDER_BENCH_SCALE sets the 3D resolution scale (1.0 without it);
// RENDER_BENCH_NO_ENTRY leaves out the entering times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/material.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "game/depth_map.h"
#include "platform/gpu_queries.h"
#include "render/place_warm_up.h"
#include "render/post_process.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "render/shader_sources.h"
#include "tests/render/scene_worlds.h"
#include "tests/support/allocation_counter.h"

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

enum TimedPass { PASS_NONE, PASS_POST, PASS_COPY, PASS_BRIGHT, PASS_BLURS };

// The post passes' first steps alone: the bright pass into the quarter
// target, or all the bloom passes (what run_post_passes does before the
// composite).
void run_blurs(RenderCache& rc, bool all) {
    if (all) return run_bloom_passes(rc);
    const RenderTarget& scene = *rc.scene_target;
    const float v[4] = {1.0f / float(scene.texture.width), 1.0f / float(scene.texture.height), BLOOM_THRESHOLD, 1.0f};
    set_material_vec4(rc.blur_material, "Px", v);
    draw_target_with_material(scene.texture, rc.bloom_target, rc.blur_material);
}

// Mean time of `rounds` frames that run the post passes (or a plain copy,
// or nothing) and read the screen back, milliseconds.
double timed_read_backs(RenderCache& rc, bool open_sky, float clock, TimedPass pass, Material copy, int rounds) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        pump_window_events();
        begin_draw_frame();
        auto start = Clock::now();
        if (pass == PASS_POST) run_post_passes(rc, open_sky, clock, 0);
        if (pass == PASS_BRIGHT || pass == PASS_BLURS) {
            run_blurs(rc, pass == PASS_BLURS);
            set_default_camera();
        }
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

// Milliseconds of a ProgramFigures difference.
double build_ms(const ProgramFigures& a, const ProgramFigures& b) { return 1000.0 * (b.build_seconds - a.build_seconds); }
double first_draw_ms(const ProgramFigures& a, const ProgramFigures& b) {
    return 1000.0 * (b.first_draw_seconds - a.first_draw_seconds);
}

// One frame of the scene: the events, the renderer, the present.
double scene_frame(WorldState& world, RenderCaches& caches, const SceneLook& look) {
    auto start = Clock::now();
    pump_window_events();
    begin_draw_frame();
    render_frame(world, caches, look);
    end_draw_frame();
    present_frame();
    world.clock += 1.0f / 60.0f;
    return ms_since(start);
}

// The place's first frame as it comes without the warm-up, its passes timed
// (it holds the one shadow pass), and where its time went.
void print_entry_without_warm_up(const char* scene, WorldState& world, RenderCaches& caches, const SceneLook& look) {
    if (!caches.render_cache) caches.render_cache = std::make_shared<RenderCache>();
    RenderCache& rc = *caches.render_cache;
    rc.time_passes = true;
    const ProgramFigures before = program_figures();
    const double first = scene_frame(world, caches, look);
    const ProgramFigures after = program_figures();
    rc.time_passes = false;
    const RenderFigures& f = rc.figures;
    // The shadow pass is timed to the GPU's end with its program's first
    // draw inside: it is part of the rest, not taken from it twice.
    const double rest =
        first - build_ms(before, after) - first_draw_ms(before, after) - f.textures_ms - f.level_ms - f.upload_ms;
    std::printf("%-8s entering without warm-up: first frame %.0f ms (programs %llu built %.0f ms, first draws %llu "
                "%.0f ms, images %.0f ms, level %.0f ms, upload %.0f ms, the rest %.0f ms with the shadow pass "
                "%.0f ms)\n",
                scene, first, (unsigned long long)(after.builds - before.builds), build_ms(before, after),
                (unsigned long long)(after.first_draws - before.first_draws), first_draw_ms(before, after),
                f.textures_ms, f.level_ms, f.upload_ms, rest, f.shadow_ms);
}

// Enters the place through the warm-up: one step a loading frame (timed to
// the GPU's end, then the loading frame's black), then the first frame.
void print_entry_with_warm_up(const char* scene, const char* how, WorldState& world, RenderCaches& caches,
                              const SceneLook& look) {
    double step_ms[WARM_UP_STEP_COUNT] = {}, longest = 0, total = 0;
    int step_count[WARM_UP_STEP_COUNT] = {}, frames = 0;
    WarmUpStep longest_step = WARM_UP_DONE;
    while (place_needs_warm_up(world, caches) && frames < 200) {
        auto start = Clock::now();
        pump_window_events();
        begin_draw_frame();
        const WarmUpStep step = warm_up_place(world, caches, look);
        wait_for_gpu();
        const double ms = ms_since(start);
        set_default_camera();
        clear_background(Color{4, 3, 8, 255});
        end_draw_frame();
        present_frame();
        const double frame_ms = ms_since(start);
        step_ms[step] += ms;
        step_count[step] += 1;
        total += frame_ms;
        ++frames;
        if (frame_ms > longest) longest = frame_ms, longest_step = step;
    }
    const ProgramFigures before = program_figures();
    const double first = scene_frame(world, caches, look);
    const ProgramFigures after = program_figures();
    std::string split;
    for (int k = 0; k < WARM_UP_STEP_COUNT; ++k) {
        if (!step_count[k]) continue;
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %d x %.0f ms", split.empty() ? "" : ", ",
                      warm_up_step_name(WarmUpStep(k)), step_count[k], step_ms[k]);
        split += part;
    }
    std::printf("%-8s entering %s: %.0f ms to the first frame, %d loading frames (longest %.0f ms, %s; %s), "
                "first frame %.0f ms building %llu programs and %llu first draws\n",
                scene, how, total + first, frames, longest, warm_up_step_name(longest_step), split.c_str(), first,
                (unsigned long long)(after.builds - before.builds),
                (unsigned long long)(after.first_draws - before.first_draws));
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
    std::printf("%-8s %-4s %8s %6s %16s %6s %7s %7s %7s %7s %7s %8s %7s %7s\n", "scene", "mode", "tris", "draws",
                "meshes", "unseen", "shadow", "world", "objects", "post", "sight", "overdraw", "fps", "p95");
    // Every harness depth scene and the village; RENDER_BENCH_SCENES
    // ("crypt snow") picks some of them.
    const std::vector<std::string> scenes = bench_scenes();
    for (const std::string& name : scenes) {
        const char* scene = name.c_str();
        WorldState world = make_scene_world(scene);
        RenderCaches& caches = caches_of(world);
        auto frame = [&](const SceneLook& look) { return scene_frame(world, caches, look); };
        SceneLook modes[2];
        modes[0].lean = false;
        modes[1].lean = true;
        // RENDER_BENCH_SCALE: the 3D resolution scale (0.65, 0.8, 1.0 for
        // the three render qualities); 1.0 without it.
        if (const char* s = std::getenv("RENDER_BENCH_SCALE"))
            for (SceneLook& m : modes) m.scene_scale = std::clamp(float(std::atof(s)), 0.25f, 1.0f);
        // RENDER_BENCH_NO_ENTRY: leave out the entering times (a shorter run).
        double shadow_ms = 0.0;
        if (std::getenv("RENDER_BENCH_NO_ENTRY")) {
            for (int i = 0; i < 2; ++i) frame(modes[1]);
        } else {
            // Entering the place without the warm-up, with it, and again with
            // the programs kept (each from the same start: the world's clock
            // and the first frames' changes put back).
            const float clock0 = world.clock;
            print_entry_without_warm_up(scene, world, caches, modes[1]);
            shadow_ms = caches.render_cache->figures.shadow_ms;
            caches = RenderCaches{};
            world.clock = clock0;
            print_entry_with_warm_up(scene, "with warm-up", world, caches, modes[1]);
            forget_world_geometry(caches);
            world.clock = clock0;
            print_entry_with_warm_up(scene, "again, programs kept", world, caches, modes[1]);
        }
        const ProgramFigures after_entry = program_figures();
        std::fflush(stdout);
        for (int i = 1; i < warm_up; ++i) frame(modes[1]);
        for (int i = 0; i < warm_up; ++i) frame(modes[0]);
        // Alternating blocks: off, on, off, on, ...
        const int blocks = 4;
        std::vector<double> ms[2];
        for (int b = 0; b < blocks; ++b)
            for (int m = 0; m < 2; ++m)
                for (int i = 0; i < (frames + blocks - 1) / blocks; ++i) ms[m].push_back(frame(modes[m]));
        RenderCache& rc = *caches.render_cache;
        for (int m = 0; m < 2; ++m) {
            RenderFigures sum;
            const int timed = 6;
            rc.time_passes = true;
            for (int i = 0; i < timed; ++i) {
                frame(modes[m]);
                const RenderFigures& f = rc.figures;
                sum.world_ms += f.world_ms / timed;
                sum.objects_ms += f.objects_ms / timed;
                sum.post_ms += f.post_ms / timed;
                sum.sight_ms += f.sight_ms / timed;
                sum.samples += f.samples / timed;
            }
            rc.time_passes = false;
            const RenderFigures& f = rc.figures;
            const double pixels = double(std::max(1, rc.scene_width)) * double(std::max(1, rc.scene_height));
            char meshes[32];
            std::snprintf(meshes, sizeof meshes, "%u+%u+%u+%u/%u", f.static_meshes_drawn, f.mid_meshes_drawn,
                          f.far_meshes_drawn, f.distant_meshes_drawn, f.static_meshes_total);
            std::printf("%-8s %-4s %8llu %6u %16s %6u %7.2f %7.2f %7.2f %7.2f %7.2f %8.2f %7.1f %7.1f\n", scene,
                        m ? "on" : "off", (unsigned long long)f.triangles, f.draw_calls, meshes,
                        f.static_meshes_unseen, shadow_ms, sum.world_ms, sum.objects_ms, sum.post_ms,
                        sum.sight_ms, double(sum.samples) / pixels, 1000.0 / mean(ms[m]), percentile_95(ms[m]));
            std::printf("%-8s %-4s start view: level full %llu, middle %llu, far %llu, distant %llu, objects %llu, "
                        "view %llu\n",
                        scene, m ? "on" : "off", (unsigned long long)f.tier_triangles[TIER_FULL],
                        (unsigned long long)f.tier_triangles[TIER_MID], (unsigned long long)f.tier_triangles[TIER_FAR],
                        (unsigned long long)f.tier_triangles[TIER_DISTANT],
                        (unsigned long long)f.object_triangles, (unsigned long long)f.view_triangles);
        }
        // Allocations of steady frames (the same view again): a frame that
        // draws what the last one drew should allocate nothing.
        {
            size_t allocations[2] = {0, 0};
            for (int m = 0; m < 2; ++m) {
                frame(modes[m]);
                const size_t before = heap_allocations();
                for (int i = 0; i < 10; ++i) frame(modes[m]);
                allocations[m] = heap_allocations() - before;
            }
            std::printf("%-8s allocations in 10 steady frames: off %zu, on %zu\n", scene, allocations[0],
                        allocations[1]);
        }
        // Triangles submitted looking round from the start: eight headings,
        // savings off and on, the mean and the worst.
        {
            const float yaw0 = world.player.yaw;
            uint64_t sum[2] = {0, 0}, worst[2] = {0, 0}, worst_tiers[LEVEL_TIERS] = {}, worst_objects = 0, worst_view = 0;
            for (int m = 0; m < 2; ++m)
                for (int k = 0; k < 8; ++k) {
                    world.player.yaw = yaw0 + 0.785398f * float(k);
                    frame(modes[m]);
                    sum[m] += rc.figures.triangles;
                    if (m == 1 && rc.figures.triangles > worst[m]) {
                        std::copy_n(rc.figures.tier_triangles, LEVEL_TIERS, worst_tiers);
                        worst_objects = rc.figures.object_triangles;
                        worst_view = rc.figures.view_triangles;
                    }
                    worst[m] = std::max<uint64_t>(worst[m], rc.figures.triangles);
                }
            world.player.yaw = yaw0;
            std::printf("%-8s eight headings: triangles off mean %llu worst %llu, on mean %llu worst %llu "
                        "(level full %llu, middle %llu, far %llu, distant %llu, objects %llu, view %llu)\n",
                        scene, (unsigned long long)(sum[0] / 8), (unsigned long long)worst[0],
                        (unsigned long long)(sum[1] / 8), (unsigned long long)worst[1],
                        (unsigned long long)worst_tiers[TIER_FULL], (unsigned long long)worst_tiers[TIER_MID],
                        (unsigned long long)worst_tiers[TIER_FAR], (unsigned long long)worst_tiers[TIER_DISTANT], (unsigned long long)worst_objects,
                        (unsigned long long)worst_view);
        }
        double post_ms = 0, copy_ms = 0, bright_ms = 0, blurs_ms = 0;
        if (rc.scene_target) {
            const bool open_sky = is_outdoor(world.map);
            const double read_only = timed_read_backs(rc, open_sky, world.clock, PASS_NONE, copy, post_rounds);
            post_ms = timed_read_backs(rc, open_sky, world.clock, PASS_POST, copy, post_rounds) - read_only;
            copy_ms = timed_read_backs(rc, open_sky, world.clock, PASS_COPY, copy, post_rounds) - read_only;
            bright_ms = timed_read_backs(rc, open_sky, world.clock, PASS_BRIGHT, copy, post_rounds) - read_only;
            blurs_ms = timed_read_backs(rc, open_sky, world.clock, PASS_BLURS, copy, post_rounds) - read_only;
        }
        // The composite's share: the whole less the two blurs before it.
        std::printf("%-8s post passes %.2f ms (bright pass %.2f, blur and bloom sum %.2f, composite %.2f), plain full-screen copy "
                    "%.2f ms, shadow passes %u\n",
                    scene, post_ms, bright_ms, blurs_ms - bright_ms, post_ms - blurs_ms, copy_ms,
                    rc.figures.shadow_passes);
        std::fflush(stdout);
        // What the warm-up left to later frames: programs built while
        // drawing the frames above, the eight headings and the post passes.
        const ProgramFigures at_end = program_figures();
        std::printf("%-8s after the warm-up: %llu programs built (%.0f ms), %llu first draws (%.0f ms)\n", scene,
                    (unsigned long long)(at_end.builds - after_entry.builds), build_ms(after_entry, at_end),
                    (unsigned long long)(at_end.first_draws - after_entry.first_draws),
                    first_draw_ms(after_entry, at_end));
        forget_scene_caches();  // each scene builds its own, as a fresh start of the game would
    }
    Material spent = copy;
    release_material(spent);
    close_window();
    return 0;
}
