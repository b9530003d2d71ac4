// Building a fresh world for a new run.
#include "game/world.h"

#include "game/cave.h"
#include "game/population.h"
#include "game/rng.h"

namespace {

RgbaImage make_filled_image(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaImage image;
    image.width = MAP_VIEW_WIDTH;
    image.height = MAP_VIEW_HEIGHT;
    image.pixels.resize(static_cast<size_t>(MAP_VIEW_PIXELS) * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

}  // namespace

void clear_place_lists(WorldState& world) {
    world.creatures.clear();
    world.corpses.clear();
    world.projectiles.clear();  // each projectile's hit list goes with it
    world.particles.clear();
    world.decals.clear();
    world.floating_texts.clear();
    world.loot.clear();
    world.objects.clear();
    world.slam_zones.clear();
    world.rings.clear();
}

void place_player_at_start(WorldState& world) {
    world.player.player_pos = world.map.start;
    world.player.smooth_pos = world.map.start;
    world.boss_awake = 0;
    build_distance_field(world.map, world.player.player_pos.x, world.player.player_pos.y);
    update_field_of_view(world.map, world.player.player_pos.x, world.player.player_pos.y);
    world.fov_pos = world.player.player_pos;
}

WorldState new_game_state(uint64_t seed) {
    WorldState world;
    world.rng = seed_random_state(seed);
    world.map = generate_cave_layout(world.rng, BIOME_FOREST);

    world.map_pixels_a.assign(MAP_VIEW_PIXELS, 0);
    world.map_pixels_b.assign(MAP_VIEW_PIXELS, 0);
    world.map_image_a = make_filled_image(0, 0, 0, 255);
    world.map_image_b = make_filled_image(255, 140, 51, 0);

    // Every other field starts at its fresh value (the record's initialisers):
    // depth 1, banner 4 s, the exit open, no run seed, no caches built.
    // Population puts the player at the start, fills the first depth and
    // computes the first distance field and field of view.
    populate_depth(world);
    return world;
}

void queue_sound(WorldState& world, uint8_t id, float volume) { world.sounds.push_back(SoundEvent{id, volume}); }
