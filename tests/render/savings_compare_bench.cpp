// What the frame-cost savings (SceneLook::lean) change in the whole picture,
// not only near the eye: every harness depth scene and the village, drawn
// with the savings on and off (what ORVEK_FULLDRAW gives) in eight headings
// from the start and at three points of a walk from it (four units a step,
// each where the player can stand; from the middle of the start's cell where
// no heading from the start itself has room). For each view: the largest difference of a pixel (the most of its
// three channels, 0..255), how many pixels differ by more than the bound,
// and the creatures and corpses drawn without the savings that are not
// drawn with them. A table row per view; the worst of each scene last.
//
// Usage: savings_compare_bench [bound in levels, default 12]
// SAVINGS_SHOTS=<dir> writes the on, off and difference pictures of each
// scene's worst view there; RENDER_BENCH_SCENES ("crypt snow") picks scenes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/depth_map.h"
#include "platform/draw.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_worlds.h"

namespace {

struct Picture {
    std::vector<uint8_t> pixels;
    uint32_t figures = 0;  // creatures and corpses the frame drew
};

Picture draw(WorldState& world, RenderCaches& caches, bool lean, int& w, int& h) {
    SceneLook look;
    look.lean = lean;
    pump_window_events();
    begin_draw_frame();
    render_frame(world, caches, look);
    end_draw_frame();
    Picture p;
    p.pixels = read_screen_rgba(w, h);
    p.figures = caches.render_cache ? caches.render_cache->figures.figures_drawn : 0;
    present_frame();
    return p;
}

struct Difference {
    int largest = 0;
    size_t over = 0;                // pixels off by more than the bound
    size_t over_twice = 0;          // pixels off by more than twice the bound
    std::vector<uint8_t> picture;   // the difference, four times brighter
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int bound) {
    Difference d;
    d.picture.assign(a.size(), 255);
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
        d.largest = std::max(d.largest, most);
        d.over += most > bound;
        d.over_twice += most > 2 * bound;
        for (int c = 0; c < 3; ++c) d.picture[i + c] = uint8_t(std::min(255, 4 * most));
    }
    return d;
}

constexpr float WALK_STEP = 4.0f;       // world units
constexpr float STANDING_ROOM = 0.45f;  // world units kept free round each step

struct Walk {
    bool found = false;
    Vec2 from;
    float yaw = 0.0f;
};

// Three steps in the first of eight headings (the start's first) where the
// player can stand at each, else in the first of the eight half-way between
// them (the arenas' road runs between two of the eight): from the start,
// else from the middle of the start's cell (a start on a cell's corner
// stands half a cell from a corridor's walls, so no step up the corridor is
// free from there). A walk that went on where nobody can stand would put the
// eye in a wall and see through it.
Walk find_walk(const DepthMap& map, Vec2 start, float yaw0) {
    const Vec2 middle{std::floor(start.x) + 0.5f, std::floor(start.y) + 0.5f};
    for (const Vec2 from : {start, middle})
        for (int k = 0; k < 16; ++k) {
            const float yaw = yaw0 + 0.785398f * (float(k % 8) + (k < 8 ? 0.0f : 0.5f));
            bool free = true;
            for (int s = 1; s <= 3 && free; ++s)
                free = box_is_free(map, from.x + WALK_STEP * float(s) * std::cos(yaw),
                                   from.y + WALK_STEP * float(s) * std::sin(yaw), STANDING_ROOM);
            if (free) return {true, from, yaw};
        }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    WindowConfig config;
    config.title = "savings compare bench";
    config.swap_interval = 0;
    config.resizable = false;
    if (!open_window(config)) return 1;
    const int bound = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    const char* shots = std::getenv("SAVINGS_SHOTS");
    const std::vector<std::string> scenes = bench_scenes();
    std::printf("bound: %d levels of 255\n", bound);
    std::printf("%-9s %-10s %8s %10s %10s %9s %9s\n", "scene", "view", "largest", "over %", "over2x %", "figures",
                "lost");
    for (const std::string& scene : scenes) {
        WorldState world = make_scene_world(scene);
        RenderCaches& caches = caches_of(world);
        int w = 0, h = 0;
        for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);  // builds the level and variants
        draw(world, caches, false, w, h);
        const Vec2 start = world.player.player_pos;
        const float yaw0 = world.player.yaw;
        const Walk walk = find_walk(world.map, start, yaw0);
        if (walk.found)
            std::printf("%-9s walk from %.2f, %.2f heading %.3f rad\n", scene.c_str(), walk.from.x, walk.from.y,
                        walk.yaw);
        else
            std::printf("%-9s no walk: nowhere to stand three steps on in any heading\n", scene.c_str());
        const Vec2 ahead{std::cos(walk.yaw), std::sin(walk.yaw)};  // the camera's forward on the ground
        struct View {
            std::string name;
            Vec2 at;
            float yaw;
        };
        std::vector<View> views;
        for (int k = 0; k < 8; ++k) views.push_back({"heading " + std::to_string(k), start, yaw0 + 0.785398f * float(k)});
        for (int s = 1; s <= 3 && walk.found; ++s)
            views.push_back({"walk " + std::to_string(s), {walk.from.x + WALK_STEP * float(s) * ahead.x,
                                                           walk.from.y + WALK_STEP * float(s) * ahead.y}, walk.yaw});
        double worst_share = -1.0;
        int worst_largest = 0;
        uint32_t lost_total = 0;
        Picture worst_on, worst_off;
        Difference worst_d;
        std::string worst_name;
        for (const View& v : views) {
            world.player.player_pos = v.at;
            world.player.yaw = v.yaw;
            Picture on = draw(world, caches, true, w, h);
            Picture off = draw(world, caches, false, w, h);
            Difference d = compare(on.pixels, off.pixels, bound);
            const double pixels = double(std::max(1, w * h));
            const uint32_t lost = off.figures > on.figures ? off.figures - on.figures : 0;
            lost_total += lost;
            std::printf("%-9s %-10s %8d %10.3f %10.3f %9u %9u\n", scene.c_str(), v.name.c_str(), d.largest,
                        100.0 * double(d.over) / pixels, 100.0 * double(d.over_twice) / pixels, off.figures, lost);
            std::fflush(stdout);
            worst_largest = std::max(worst_largest, d.largest);
            if (double(d.over) / pixels > worst_share) {
                worst_share = double(d.over) / pixels;
                worst_name = v.name;
                worst_on = std::move(on);
                worst_off = std::move(off);
                worst_d = std::move(d);
            }
        }
        std::printf("%-9s worst: %s, %.3f %% of pixels over %d levels; largest anywhere %d; figures lost %u\n",
                    scene.c_str(), worst_name.c_str(), 100.0 * worst_share, bound, worst_largest, lost_total);
        if (shots) {
            std::filesystem::create_directories(shots);
            const std::string base = std::string(shots) + "/" + scene + "_";
            write_png_file(base + "on.png", w, h, worst_on.pixels);
            write_png_file(base + "off.png", w, h, worst_off.pixels);
            write_png_file(base + "difference.png", w, h, worst_d.picture);
        }
        forget_scene_caches();
    }
    close_window();
    return 0;
}
