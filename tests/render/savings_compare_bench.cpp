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
// Then, creature by creature: each kind alone just beyond the distance where
// it turns into its stand-in (found by moving it along a ray), in the middle
// of the view and near its side (where a Brute shows the most of sixteen
// headings), in eight facings; its own screen box with the savings and
// without, and the share of the box's pixels that differ by more than the
// bound where its ground alone, drawn without it, does not (at most 1 %; the
// whole box's share and the ground's beside it). And a walk: a row of every
// kind that may stand in comes toward the eye half a unit a frame, from
// beyond the farthest switch to 16 units; the largest frame-to-frame change
// in each creature's box (pixels off by more than the bound, as a share of
// the box) with the savings must not be larger than without.
//
// Usage: savings_compare_bench [bound in levels, default 12]
// SAVINGS_SHOTS=<dir> writes the on, off and difference pictures of each
// scene's worst view there; RENDER_BENCH_SCENES ("crypt snow") picks scenes;
// SAVINGS_PARTS ("views creatures walk", the default all three) picks parts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "game/creature.h"
#include "game/depth_map.h"
#include "game/terrain.h"
#include "platform/draw.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "render/frame_camera.h"
#include "render/render_frame.h"
#include "render/scene_labels.h"
#include "tests/render/scene_worlds.h"

namespace {

struct Picture {
    std::vector<uint8_t> pixels;
    uint32_t figures = 0;  // creatures and corpses the frame drew
    uint32_t stand_ins = 0;  // of those, drawn as stand-ins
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
    p.stand_ins = caches.render_cache ? caches.render_cache->figures.stand_ins_drawn : 0;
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

// A creature's screen box in pixels (x0, y0 inclusive, x1, y1 exclusive),
// from its ground point up past its model's top and out past its reach;
// empty when it lies behind the eye or off the screen.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    size_t area() const { return x1 > x0 && y1 > y0 ? size_t(x1 - x0) * size_t(y1 - y0) : 0; }
};

constexpr float BOX_REACH = 0.6f;    // world units beyond the creature's radius
constexpr float BOX_HEIGHT = 3.2f;   // world units above its ground (the tallest that may stand in, elite, with its glows)

Box creature_box(const WorldState& world, const Creature& c, int w, int h) {
    const FrameCamera cam = build_frame_camera(world, CameraSettings{}, float(w) / float(std::max(1, h)));
    const float ground = ground_height(world.map, c.pos.x, c.pos.y);
    const float r = c.radius + BOX_REACH;
    float lo_x = 1e30f, lo_y = 1e30f, hi_x = -1e30f, hi_y = -1e30f;
    for (int k = 0; k < 8; ++k) {
        const Vec3 p{c.pos.x + ((k & 1) ? r : -r), ground + ((k & 2) ? BOX_HEIGHT : -0.2f),
                     c.pos.y + ((k & 4) ? r : -r)};
        const std::optional<ScreenPoint> s = project_label_point(cam.view_proj, p, float(w), float(h));
        if (!s) return {};
        lo_x = std::min(lo_x, s->x), hi_x = std::max(hi_x, s->x);
        lo_y = std::min(lo_y, s->y), hi_y = std::max(hi_y, s->y);
    }
    Box b;
    b.x0 = std::clamp(int(std::floor(lo_x)), 0, w), b.x1 = std::clamp(int(std::ceil(hi_x)) + 1, 0, w);
    b.y0 = std::clamp(int(std::floor(lo_y)), 0, h), b.y1 = std::clamp(int(std::ceil(hi_y)) + 1, 0, h);
    return b;
}

int pixel_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t i) {
    if (i + 3 >= a.size() || i + 3 >= b.size()) return 0;
    int most = 0;
    for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(int(a[i + ch]) - int(b[i + ch])));
    return most;
}

// Pixels of the box (rows from the top) where two pictures differ by more
// than the bound; with `unless_a` and `unless_b`, only those where these two
// do not (the creature's own: not where its ground differs by itself).
size_t over_in_box(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Box& box, int w, int bound,
                   const std::vector<uint8_t>* unless_a = nullptr, const std::vector<uint8_t>* unless_b = nullptr) {
    size_t over = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (pixel_difference(a, b, i) <= bound) continue;
            over += !unless_a || pixel_difference(*unless_a, *unless_b, i) <= bound;
        }
    return over;
}

// The picture with the box's outline in magenta, for a look.
std::vector<uint8_t> with_box(std::vector<uint8_t> pixels, const Box& box, int w) {
    auto mark = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        if (i + 3 < pixels.size()) pixels[i] = 255, pixels[i + 1] = 0, pixels[i + 2] = 255;
    };
    for (int x = box.x0 - 1; x <= box.x1; ++x) mark(std::max(0, x), std::max(0, box.y0 - 1)), mark(std::max(0, x), box.y1);
    for (int y = box.y0 - 1; y <= box.y1; ++y) mark(std::max(0, box.x0 - 1), std::max(0, y)), mark(box.x1, std::max(0, y));
    return pixels;
}

Creature make_creature(uint8_t kind, Vec2 at, float facing) {
    Creature c;
    c.kind = kind;
    c.serial = 7;
    c.pos = at;
    c.look = {std::cos(facing), std::sin(facing)};
    c.aim = c.look;
    c.radius = creature_kind_row(kind).radius;
    c.health = c.max_health = creature_kind_row(kind).health;
    c.state = CREATURE_CHASE;
    c.clock = 1.0f;
    return c;
}

// Pixels of the box where a creature changes the picture drawn without the savings.
size_t shown_in_box(WorldState& world, RenderCaches& caches, const Creature& c, int& w, int& h, int bound) {
    world.creatures.clear();
    const Picture bare = draw(world, caches, false, w, h);
    world.creatures = {c};
    const Picture with = draw(world, caches, false, w, h);
    world.creatures.clear();
    return over_in_box(with.pixels, bare.pixels, creature_box(world, c, w, h), w, bound);
}

constexpr float CREATURE_SHARE_BOUND = 0.01f;  // of a creature's box
constexpr float SIDE_ANGLE = 0.6f;             // radians off the view's middle (the side of a 16:9 view is 0.8)
constexpr float FIRST_SEARCHED = 15.0f;        // world units: stand-ins begin no nearer than 20
constexpr float SEEN_AT = 35.0f;               // world units: where a Brute is looked for in each heading

// How far out a creature is looked for: within the frame's draw distance.
float searched_reach(const DepthMap& map) {
    if (is_arena(map) || is_valley(map)) return 100.0f;
    return is_outdoor(map) ? 54.0f : 32.0f;
}

// Where a creature is in sight: a heading with a creature in the middle of
// the view, and a heading and offset with one near its side.
struct Sighting {
    float best_yaw[2] = {0, 0};     // radians
    float best_offset[2] = {0, 0};  // radians off the view's middle
};

// The heading and side where a Brute 35 units off shows the most (not
// behind a tree or a wall), in sixteen headings from the start.
Sighting find_sighting(WorldState& world, RenderCaches& caches, int& w, int& h) {
    const Vec2 eye = world.player.player_pos;
    Sighting out;
    float* best_yaw = out.best_yaw;
    float* best_offset = out.best_offset;
    best_yaw[0] = best_yaw[1] = world.player.yaw;
    best_offset[1] = SIDE_ANGLE;
    size_t best_shown[2] = {0, 0};
    const float yaw0 = world.player.yaw;
    for (int k = 0; k < 16; ++k) {
        world.player.yaw = yaw0 + 0.392699f * float(k);
        for (float offset : {0.0f, SIDE_ANGLE, -SIDE_ANGLE}) {
            const float a = world.player.yaw + offset;
            const size_t shown = shown_in_box(
                world, caches, make_creature(CREATURE_BRUTE, {eye.x + SEEN_AT * std::cos(a), eye.y + SEEN_AT * std::sin(a)}, a + 3.14159f),
                w, h, 2);
            const int side = offset != 0.0f;
            if (shown > best_shown[side]) best_shown[side] = shown, best_yaw[side] = world.player.yaw, best_offset[side] = offset;
        }
    }
    world.player.yaw = yaw0;
    return out;
}

// Each kind alone just beyond its switch, in the middle of the view and to
// its side, in eight facings: the worst facing's share of its box.
void measure_creatures(const std::string& scene, WorldState& world, RenderCaches& caches, const Sighting& sighting,
                       int bound, int& w, int& h, int& failures) {
    const Vec2 eye = world.player.player_pos;
    const float yaw0 = world.player.yaw;
    const float* best_yaw = sighting.best_yaw;
    const float* best_offset = sighting.best_offset;
    std::printf("%-9s creature kinds, each alone just beyond its switch: middle heading %.3f rad, side %.3f + %.2f rad\n",
                scene.c_str(), best_yaw[0], best_yaw[1], best_offset[1]);
    std::printf("%-9s %-16s %-7s %8s %9s %7s %9s %9s %9s %5s\n", "scene", "kind", "where", "distance", "box px",
                "facing", "own %", "box %", "ground %", "");
    for (uint8_t kind = 0; kind < CREATURE_KIND_COUNT; ++kind)
        for (int side = 0; side < 2; ++side) {
            world.player.yaw = best_yaw[side];
            const float a = best_yaw[side] + best_offset[side];
            const Vec2 dir{std::cos(a), std::sin(a)};
            auto placed = [&](float d, float facing) { return make_creature(kind, {eye.x + d * dir.x, eye.y + d * dir.y}, facing); };
            const float reach = searched_reach(world.map);
            // The nearest distance along the ray where the frame draws it as a stand-in.
            world.creatures = {placed(reach - 0.5f, a + 3.14159f)};
            const bool far_stands_in = draw(world, caches, true, w, h).stand_ins > 0;
            const char* where = side ? "side" : "middle";
            if (!far_stands_in) {
                std::printf("%-9s %-16s %-7s %8s  never a stand-in within %.0f units\n", scene.c_str(),
                            std::string(creature_kind_row(kind).name).c_str(), where, "-", reach);
                continue;
            }
            float lo = FIRST_SEARCHED, hi = reach - 0.5f;
            for (int i = 0; i < 9; ++i) {
                const float mid = 0.5f * (lo + hi);
                world.creatures = {placed(mid, a + 3.14159f)};
                (draw(world, caches, true, w, h).stand_ins > 0 ? hi : lo) = mid;
            }
            const float d = hi + 0.1f;
            world.creatures.clear();
            const Picture bare_on = draw(world, caches, true, w, h), bare_off = draw(world, caches, false, w, h);
            double worst = -1.0, worst_ground = 0.0, worst_box = 0.0;
            int worst_facing = 0;
            size_t worst_area = 0;
            for (int f = 0; f < 8; ++f) {
                world.creatures = {placed(d, a + 3.14159f + 0.785398f * float(f))};
                const Picture on = draw(world, caches, true, w, h), off = draw(world, caches, false, w, h);
                const Box box = creature_box(world, world.creatures[0], w, h);
                if (box.area() == 0) continue;
                const double share = double(over_in_box(on.pixels, off.pixels, box, w, bound, &bare_on.pixels,
                                                        &bare_off.pixels)) / double(box.area());
                if (share > worst) {
                    if (const char* shots = std::getenv("SAVINGS_SHOTS")) {
                        std::filesystem::create_directories(shots);
                        const std::string base = std::string(shots) + "/" + scene + "_kind" + std::to_string(kind) + "_" + where;
                        write_png_file(base + "_on.png", w, h, with_box(on.pixels, box, w));
                        write_png_file(base + "_off.png", w, h, with_box(off.pixels, box, w));
                    }
                    worst = share, worst_facing = f, worst_area = box.area();
                    worst_box = double(over_in_box(on.pixels, off.pixels, box, w, bound)) / double(box.area());
                    worst_ground = double(over_in_box(bare_on.pixels, bare_off.pixels, box, w, bound)) / double(box.area());
                }
            }
            const bool fails = worst > CREATURE_SHARE_BOUND;
            failures += fails;
            std::printf("%-9s %-16s %-7s %8.2f %9zu %7d %9.3f %9.3f %9.3f %5s\n", scene.c_str(),
                        std::string(creature_kind_row(kind).name).c_str(), where, d, worst_area, worst_facing,
                        100.0 * worst, 100.0 * worst_box, 100.0 * worst_ground, fails ? "OVER" : "ok");
            std::fflush(stdout);
        }
    world.creatures.clear();
    world.player.yaw = yaw0;
}

// A walk toward a row of every kind that may stand in, half a unit a frame:
// the row comes toward the eye (the eye stays, so the ground in each box
// stays still and only the creatures change, and the level's own tiers do
// not switch), from beyond the farthest switch to 16 units. Each creature's
// box, frame to frame, with the savings and without: the largest change
// (pixels off by more than the bound, as a share of the box, not counting
// those where the ground alone differs with the savings), and the largest
// amount by which one frame's change with the savings passes the same
// frame's without.
void walk_toward_creatures(const std::string& scene, WorldState& world, RenderCaches& caches, int bound, int& w,
                           int& h, int& failures) {
    const Vec2 eye = world.player.player_pos;
    const float yaw = world.player.yaw;
    const Vec2 ahead{std::cos(yaw), std::sin(yaw)}, across{-ahead.y, ahead.x};
    const float first = std::min(90.0f, searched_reach(world.map) - 2.0f);  // world units from the eye to the row
    constexpr float ROW_SPACING = 2.5f;  // world units between neighbours
    constexpr float STEP = 0.5f;         // world units a frame
    constexpr float LAST_GAP = 16.0f;    // world units left between the eye and the row
    std::vector<Creature> row;
    std::vector<float> aside;
    for (uint8_t kind = 0; kind < CREATURE_KIND_COUNT; ++kind) {
        if (kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING) continue;  // never stand in
        aside.push_back(ROW_SPACING * (float(row.size()) - 4.5f));
        row.push_back(make_creature(kind, {}, yaw + 3.14159f + 0.4f * float(row.size())));
    }
    struct Track {
        double largest[2] = {0, 0};  // largest change, off then on
        float at[2] = {0, 0};        // distance of the row where it happened
        double excess = 0.0;         // most a frame's change with the savings passed the same frame's without
        float excess_at = 0.0f;
    };
    std::vector<Track> tracks(row.size());
    std::vector<uint8_t> previous[2];
    // The ground alone with the savings and without: where it differs by
    // itself, a creature's change is not counted (its ground's lighter form
    // far off is the level's saving, measured with the views above).
    world.creatures.clear();
    const Picture bare_off = draw(world, caches, false, w, h), bare_on = draw(world, caches, true, w, h);
    std::printf("%-9s walk: %zu creatures from %.0f to %.0f units ahead, %.1f units a frame\n", scene.c_str(),
                row.size(), first, LAST_GAP, STEP);
    for (float gap = first; gap >= LAST_GAP; gap -= STEP) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i].pos = {eye.x + gap * ahead.x + aside[i] * across.x, eye.y + gap * ahead.y + aside[i] * across.y};
        world.creatures = row;
        Picture pictures[2] = {draw(world, caches, false, w, h), {}};
        pictures[1] = draw(world, caches, true, w, h);
        for (size_t i = 0; i < row.size() && !previous[0].empty(); ++i) {
            const Box box = creature_box(world, row[i], w, h);
            if (box.area() == 0) continue;
            double change[2];
            for (int lean = 0; lean < 2; ++lean) {
                change[lean] = double(over_in_box(pictures[lean].pixels, previous[lean], box, w, bound,
                                                  &bare_on.pixels, &bare_off.pixels)) /
                               double(box.area());
                if (change[lean] > tracks[i].largest[lean]) {
                    tracks[i].largest[lean] = change[lean];
                    tracks[i].at[lean] = gap;
                }
            }
            if (change[1] - change[0] > tracks[i].excess) {
                tracks[i].excess = change[1] - change[0];
                tracks[i].excess_at = gap;
            }
        }
        for (int lean = 0; lean < 2; ++lean) previous[lean] = std::move(pictures[lean].pixels);
    }
    std::printf("%-9s %-16s %13s %6s %12s %6s %13s %6s %7s\n", "scene", "kind", "largest off %", "at", "largest on %",
                "at", "most over %", "at", "");
    for (size_t i = 0; i < row.size(); ++i) {
        const Track& t = tracks[i];
        const bool fails = t.largest[1] > t.largest[0];
        failures += fails;
        std::printf("%-9s %-16s %13.3f %6.1f %12.3f %6.1f %13.3f %6.1f %7s\n", scene.c_str(),
                    std::string(creature_kind_row(row[i].kind).name).c_str(), 100.0 * t.largest[0], t.at[0],
                    100.0 * t.largest[1], t.at[1], 100.0 * t.excess, t.excess_at, fails ? "LARGER" : "ok");
    }
    std::fflush(stdout);
    world.creatures.clear();
}

bool wanted(const char* parts, const char* part) { return !parts || std::strstr(parts, part) != nullptr; }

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
    const char* parts = std::getenv("SAVINGS_PARTS");
    int creature_failures = 0, walk_failures = 0;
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
        if (wanted(parts, "creatures") || wanted(parts, "walk")) {
            std::vector<Creature> kept = world.creatures;
            std::vector<Corpse> kept_corpses = world.corpses;
            world.corpses.clear();
            const Sighting sighting = find_sighting(world, caches, w, h);
            if (wanted(parts, "creatures"))
                measure_creatures(scene, world, caches, sighting, bound, w, h, creature_failures);
            world.player.yaw = sighting.best_yaw[0];
            if (wanted(parts, "walk")) walk_toward_creatures(scene, world, caches, bound, w, h, walk_failures);
            world.creatures = std::move(kept);
            world.corpses = std::move(kept_corpses);
            world.player.yaw = yaw0;
            world.player.player_pos = start;
        }
        if (!wanted(parts, "views")) {
            forget_scene_caches();
            continue;
        }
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
    if (wanted(parts, "creatures"))
        std::printf("creature boxes over %.0f %% of their pixels: %d\n", 100.0 * CREATURE_SHARE_BOUND, creature_failures);
    if (wanted(parts, "walk")) std::printf("walk: creatures whose largest change is larger with the savings: %d\n", walk_failures);
    close_window();
    return 0;
}
