// The descent from one depth to the next.
#include "game/descent.h"
#include "game/scalar.h"

#include <algorithm>
#include <cmath>

#include "game/arena.h"
#include "game/cave.h"
#include "game/population.h"
#include "game/rng.h"
#include "game/rooms.h"
#include "game/world.h"

namespace {

constexpr float BANNER_SECONDS = 4.0f;  // area title after a descent
constexpr float ARENA_PITCH = 0.08f;    // radians, looking slightly up the road

// The per-place values of the world go; pending blasts, the sound queue, the
// toast, the party and every run and player value stay.
void clear_place(WorldState& world) {
    clear_place_lists(world);
    world.player.knock_vel = Vec2{};
    world.player.slide_vel = Vec2{};
    world.player.move_vel = Vec2{};
    world.player.jump_height = 0.0f;
    world.player.jump_speed = 0.0f;
    world.player.landing_dip = 0.0f;
    world.player.camera_fx = {};
    world.player.crouch_amount = 0.0f;
    world.player.slide_timer = 0.0f;
    world.player.jump_buffer = 0.0f;
    world.player.sprinting = 0;
    world.player.second_wind_used = 0;
    world.banner = BANNER_SECONDS;
}

// In an arena the player starts facing up the road towards the boss hall.
void face_up_the_road(WorldState& world, uint64_t variant) {
    const Vec2 start = world.map.start;
    const float ahead_y = start.y - 5.0f;
    float px = arena_road_centre(variant, ahead_y) - start.x;
    float py = ahead_y - start.y;
    const float length = std::sqrt(px * px + py * py);
    float nx = 0.0f;
    float ny = 0.0f;
    if (length > 0.0f) {
        nx = px / length;
        ny = py / length;
    }
    world.player.yaw = std::atan2(0.38f * ny - 0.62f, 0.38f * nx);
    world.player.pitch = ARENA_PITCH;
}

// The Elder's two depth quests (rows 2 and 8) count the deepest depth reached.
void advance_depth_quest(WorldState& world, uint32_t depth) {
    VillageState& v = world.village;
    const uint64_t row = v.quest % 10;
    if (v.q_active != 0 && (row == 2 || row == 8)) v.q_prog = std::max(v.q_prog, depth);
}

}  // namespace

DepthKind depth_kind(uint32_t depth) {
    switch (depth % 3) {
        case 1: return DEPTH_CAVES;
        case 2: return DEPTH_ROOMS;
        default: return DEPTH_ARENA;
    }
}

Biome cave_biome_of(uint32_t depth) { return Biome(depth_band(depth) % BIOME_COUNT); }  // caves are never depth 0

uint64_t arena_variant_of(uint32_t depth) { return static_cast<uint64_t>((depth / 3u - 1u) % 3u); }

DepthMap generate_depth_map(uint64_t& rng, uint32_t depth) {
    switch (depth_kind(depth)) {
        case DEPTH_CAVES: return generate_cave_layout(rng, cave_biome_of(depth));
        case DEPTH_ROOMS: return generate_room_layout(rng, depth);
        case DEPTH_ARENA: break;
    }
    return generate_arena_layout(rng, arena_variant_of(depth));
}

void enter_next_depth(WorldState& world) {
    world.depth += 1u;  // wraps like the 32-bit counter it is
    const uint32_t d = world.depth;
    if (world.run_seed) world.rng = seed_depth_random_state(*world.run_seed, d);

    world.map = generate_depth_map(world.rng, d);
    clear_place(world);
    populate_depth(world);

    if (is_arena(world.map)) face_up_the_road(world, world.map.arena_variant);
    advance_depth_quest(world, d);
}
