/*
 * Films a tour of scenes as numbered pictures, each standing for the same slice of game time
 * however long it took to draw. A frame sets up the next scene if the last has run out, then steps
 * the world, draws it and saves the picture. Village scenes carry the player along an eased path
 * measured from where the set-up put them; depth scenes leave the moving to the autopilot. FilmRun
 * holds the place in the tour and the current scene's path frame.
 */
#include "shell/film.h"
#include <cmath>
#include <cstdio>
#include "game/boons.h"
#include "game/descent.h"
#include "game/world_update.h"
#include "platform/screenshot.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/run_file.h"
#include "shell/hud.h"
#include "village/village_preview.h"

namespace {

constexpr uint32_t FILM_SOULS = 240;
constexpr float FILM_TARGET_DISTANCE = 12.0f;  // world units ahead of the base point
constexpr float FILM_CLEARANCE = 0.2f;         // half-size of the square the camera needs free

// Durations are matched to these rows by position, so moving a row changes which duration it gets.
// Rows with a depth leave the path at 0 because it is not used for them.
constexpr FilmScene FILM_SCENES[] = {
    {3, nullptr, 0, 0, 0, 0, true},
    {0, "plaza", -4.0f, 3.0f, 0.0f, 0.0f, false},
    {0, "gnomes", -1.5f, 0.6f, -1.0f, 1.0f, false},
    {0, "wood", -1.0f, 2.5f, 0.0f, 0.0f, false},
    {0, "goblins", -1.0f, 0.5f, 0.8f, -0.8f, false},
    {0, "build", -0.5f, 0.5f, 0.0f, 0.0f, true},
    {0, "raid", 0.0f, 0.0f, -1.0f, 1.0f, false},
    {11, nullptr, 0, 0, 0, 0, true},
    {0, "tavern", 0.0f, 0.0f, -1.5f, 1.5f, false},
};
constexpr size_t FILM_SCENE_COUNT = sizeof FILM_SCENES / sizeof FILM_SCENES[0];

float lerp(float a, float b, float s) { return a + (b - a) * s; }

// The player at the camera point of this frame, facing the target, when the
// point is free.
void place_camera(WorldState& world, const FilmRun& film, Vec2 point) {
    PlayerState& p = world.player;
    // At a blocked point the player stays at the last place taken, and the yaw is worked out from
    // there, so the target stays in the middle of the view.
    if (box_is_free(world.map, point.x, point.y, FILM_CLEARANCE)) p.player_pos = point;
    p.yaw = std::atan2(film.target.y - p.player_pos.y, film.target.x - p.player_pos.x);
}

// The next scene with frames to film set up in a fresh world; false after the last.
bool start_next_scene(LoopState& loop, FilmRun& film) {
    while (film.next_scene < film.durations.size()) {
        // The index moves on before the length is looked at, so a scene without frames is passed
        // over: durations 2, 0, 3 film scenes 0 and 2.
        const size_t index = film.next_scene++;
        const uint32_t frames = film_scene_frames(film.durations[index]);
        if (frames == 0) continue;
        const FilmScene& scene = film_scene(index);
        replace_world(loop, std::make_unique<WorldState>(new_game_state(loop.world_seed + FILM_SEED_OFFSET)));
        WorldState& world = *loop.world;
        if (scene.depth > 0) {
            // enter_next_depth goes one deeper, so a scene at depth 3 starts from 2.
            world.depth = scene.depth - 1;
            enter_next_depth(world);
            world.player.autopilot = true;
        } else {
            setup_village_preview(world, scene.village_view);
        }
        world.player.souls = FILM_SOULS;
        // Read after the set-up, which decides where the player stands and looks. At yaw 0,
        // forward is (1, 0), side is (0, 1) and the target lies 12 units along x.
        const float yaw = world.player.yaw;
        film.scene = index;
        film.frame_in_scene = 0;
        film.scene_frames = frames;
        film.forward = {std::cos(yaw), std::sin(yaw)};
        film.side = {-std::sin(yaw), std::cos(yaw)};
        film.base = world.player.player_pos;
        film.target = {film.base.x + FILM_TARGET_DISTANCE * film.forward.x,
                       film.base.y + FILM_TARGET_DISTANCE * film.forward.y};
        return true;
    }
    return false;
}

}  // namespace

const FilmScene& film_scene(size_t index) { return FILM_SCENES[std::min(index, FILM_SCENE_COUNT - 1)]; }

uint32_t film_scene_frames(float duration) {
    const float n = duration / FILM_STEP;
    // Written as a negation so that not-a-number also gives 0. The cap is tested before the
    // conversion, since converting a float too large for uint32_t is undefined. 0.05 s is 1.5
    // frames and gives 1.
    if (!(n >= 1.0f)) return 0;
    if (n >= float(FILM_MAX_SCENE_FRAMES)) return FILM_MAX_SCENE_FRAMES;
    return uint32_t(n);
}

std::string film_frame_path(std::string_view folder, uint32_t frame) {
    // Five digits are the least, not the most: frame 42 gives f00042.png, frame 100000 gives
    // f100000.png. Even ten digits need only 17 bytes with the closing zero.
    char name[24];
    std::snprintf(name, sizeof name, "/f%05u.png", unsigned(frame));
    return std::string(folder) + name;
}

Vec2 film_camera_point(const FilmScene& scene, Vec2 base, Vec2 f, Vec2 r, uint32_t k, uint32_t n) {
    // k stops at n - 1, so the path ends just short of a1 and b1. For the plaza, k = 1 of 4 gives
    // t = 0.25, s = 0.15625 and a = -4 + 7 × 0.15625 = -2.91: a slow start. The max keeps n = 0
    // from dividing by zero.
    const float t = float(k) / float(std::max<uint32_t>(n, 1));
    const float s = t * t * (3.0f - 2.0f * t);
    const float a = lerp(scene.a0, scene.a1, s), b = lerp(scene.b0, scene.b1, s);
    return {base.x + a * f.x + b * r.x, base.y + a * f.y + b * r.y};
}

void start_film(LoopState& loop) {
    // A fresh FilmRun has 0 of 0 frames done, which the first film frame takes as a finished scene
    // and so sets up the first one. With no durations the program ends there.
    loop.film = FilmRun{};
    loop.film->durations = parse_f32_list(loop.harness.durations);
}

void run_film_frame(LoopState& loop, float) {
    FilmRun& film = *loop.film;
    if (film.frame_in_scene >= film.scene_frames && !start_next_scene(loop, film)) {
        loop.quit = true;
        return;
    }
    // Taken only now, because setting up a scene replaces the world.
    WorldState& world = *loop.world;
    const FilmScene& scene = film_scene(film.scene);
    const bool moving = scene.depth == 0;
    const Vec2 point = film_camera_point(scene, film.base, film.forward, film.side, film.frame_in_scene,
                                         film.scene_frames);
    if (moving) place_camera(world, film, point);
    world.player.health = world.player.max_health;
    world.banner -= FILM_STEP;  // the film's own clock (the world does not count the banner down)
    update_world(world, PlayerCommand{}, FILM_STEP, NO_SPELL);
    // Placed again after the step, which may have moved the player, so that the picture is taken
    // from the path's point.
    if (moving) place_camera(world, film, point);
    world.sounds.clear();
    if (world.action == REQUEST_RELIC_CHOICE) {
        const BoonOffers offers = roll_boon_offers(world);
        if (offers.count > 0) grant_boon(world, size_t(offers.boons[0]));
    }
    // Requests other than the relic choice are dropped unanswered, so a depth scene stays in its
    // depth until its frames run out.
    world.action = REQUEST_NONE;

    render_frame(world, loop.render_caches, scene_look(loop));
    if (scene.hud) draw_hud(world, loop.ui, loop.settings.bindings, loop.screen_w, loop.screen_h);
    const std::string path = film_frame_path(loop.shot_path, film.frame_number);
    if (!save_screenshot(path)) {
        std::fprintf(stderr, "film: could not write \"%s\"\n", path.c_str());
        // A failed picture does not stop the film; its number is still used up and the exit code
        // reports it at the end.
        loop.exit_code = 1;
    }
    film.frame_number += 1;
    film.frame_in_scene += 1;
}
