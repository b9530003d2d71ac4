/*
 * Checks what new_game_state hands back: the starting values of player and world, the first pixels
 * of the two map images, and that equal seeds give equal worlds. The first two tests read one
 * fresh world each. The last builds two worlds from one seed and compares them field by field,
 * then rebuilds the first depth by hand, carrying one generator state through seeding, cave
 * generation and population in that order, and ends with a neighbouring seed that has to differ.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/cave.h"
#include "game/population.h"
#include "game/rng.h"
#include "game/camera_settings.h"
#include "game/world.h"

namespace {

// Index of the cell that holds a position, in a row-major grid 192 cells wide. The casts drop the
// fractions before the row is multiplied, so (10.5, 2.9) gives 10 + 192 · 2 = 394. Coordinates
// must not be negative.
size_t at(float x, float y) {
    return static_cast<size_t>(x) + 192u * static_cast<size_t>(y);
}

TEST(World, FreshWorldHasItsStartingValues) {
    WorldState w = new_game_state(12);
    EXPECT_EQ(w.depth, 1u);
    EXPECT_EQ(w.player.flasks, 3u);
    EXPECT_EQ(w.player.max_flasks, 3u);
    EXPECT_EQ(w.player.bombs, 1u);
    EXPECT_EQ(w.player.weapon, 0u);
    EXPECT_EQ(w.player.owned, (std::array<uint8_t, 5>{1, 0, 0, 0, 0}));
    EXPECT_EQ(w.player.health, 100.0f);
    EXPECT_EQ(w.player.max_health, 100.0f);
    EXPECT_EQ(w.player.focus, 60.0f);
    uint32_t yaw_bits = 0;
    // Comparing the copied bits pins the yaw to one exact float, −π/2 in single precision, where a
    // decimal literal would hide the rounding.
    std::memcpy(&yaw_bits, &w.player.yaw, 4);
    EXPECT_EQ(yaw_bits, 0xBFC90FDBu);
    EXPECT_EQ(w.map_shown, 1);
    EXPECT_EQ(w.exit_open, 1);
    EXPECT_EQ(w.banner, 4.0f);
    EXPECT_EQ(CameraSettings{}.fov_degrees, 82.0f);  // until the settings give theirs
    // Serials start at 1: depth 1's creatures hold 1, 2, 3, ... in spawn order.
    ASSERT_FALSE(w.creatures.empty());
    for (size_t i = 0; i < w.creatures.size(); ++i) ASSERT_EQ(w.creatures[i].serial, i + 1);
    EXPECT_EQ(w.next_serial, w.creatures.size() + 1);
    EXPECT_EQ(w.player.hit_done, 1);
    EXPECT_EQ(w.player.swing_time, 0.2f);
    EXPECT_EQ(w.player.roll_dir, (Vec2{1.0f, 0.0f}));
    EXPECT_FALSE(w.run_seed.has_value());
    EXPECT_FALSE(w.prompt.has_value());
    EXPECT_TRUE(w.toast.empty());
    EXPECT_EQ(w.action, REQUEST_NONE);
    EXPECT_EQ(w.village.cells.size(), 32256u);
    EXPECT_EQ(w.village.build_piece, 1);

    // The first place is a biome-0 cave with the player at its start.
    EXPECT_EQ(w.map.place, PlaceKind::Valley);
    EXPECT_EQ(w.map.biome, 0u);
    EXPECT_EQ(w.player.player_pos, w.map.start);
    EXPECT_EQ(w.player.smooth_pos, w.map.start);
    EXPECT_EQ(w.fov_pos, w.map.start);
    EXPECT_EQ(w.map.distance[at(w.map.start.x, w.map.start.y)], 0);
    EXPECT_EQ(w.map.visible[at(w.map.start.x, w.map.start.y)], 1);
    EXPECT_EQ(w.map.explored[at(w.map.start.x, w.map.start.y)], 1);
}

TEST(World, MapViewStartsBlackAndClearOrange) {
    WorldState w = new_game_state(1);
    // One value per pixel of the images below: 384 · 336 = 129024.
    EXPECT_EQ(w.map_pixels_a.size(), 129024u);
    EXPECT_EQ(w.map_pixels_b.size(), 129024u);
    for (uint32_t v : w.map_pixels_a) ASSERT_EQ(v, 0u);
    ASSERT_EQ(w.map_image_a.width, 384u);
    ASSERT_EQ(w.map_image_a.height, 336u);
    ASSERT_EQ(w.map_image_a.pixels.size(), 384u * 336u * 4u);
    ASSERT_EQ(w.map_image_b.pixels.size(), 384u * 336u * 4u);
    // Steps one pixel at a time, four bytes each with alpha last: image a is opaque, image b
    // carries its colour at alpha 0. The ASSERT forms stop at the first wrong byte instead of
    // reporting thousands.
    for (size_t i = 0; i < w.map_image_a.pixels.size(); i += 4) {
        ASSERT_EQ(w.map_image_a.pixels[i + 0], 0);
        ASSERT_EQ(w.map_image_a.pixels[i + 3], 255);
        ASSERT_EQ(w.map_image_b.pixels[i + 0], 255);
        ASSERT_EQ(w.map_image_b.pixels[i + 1], 140);
        ASSERT_EQ(w.map_image_b.pixels[i + 2], 51);
        ASSERT_EQ(w.map_image_b.pixels[i + 3], 0);
    }
    EXPECT_EQ(w.map_view_bytes, (std::array<uint8_t, 3>{4, 4, 10}));
}

TEST(World, SameSeedGivesAByteIdenticalWorld) {
    WorldState a = new_game_state(2024);
    WorldState b = new_game_state(2024);
    EXPECT_EQ(a.rng, b.rng);
    EXPECT_EQ(a.map.blocked, b.map.blocked);
    EXPECT_EQ(a.map.floor, b.map.floor);
    EXPECT_EQ(a.map.path, b.map.path);
    EXPECT_EQ(a.map.explored, b.map.explored);
    EXPECT_EQ(a.map.visible, b.map.visible);
    EXPECT_EQ(a.map.distance, b.map.distance);
    EXPECT_EQ(a.map.rooms, b.map.rooms);
    EXPECT_EQ(a.map.torches, b.map.torches);
    EXPECT_EQ(a.map.seed, b.map.seed);
    EXPECT_EQ(a.map.exit, b.map.exit);
    EXPECT_EQ(a.player.player_pos, b.player.player_pos);
    EXPECT_EQ(a.creatures.size(), b.creatures.size());
    EXPECT_EQ(a.objects.size(), b.objects.size());
    EXPECT_EQ(a.map_image_a.pixels, b.map_image_a.pixels);
    EXPECT_EQ(a.map_image_b.pixels, b.map_image_b.pixels);

    // The first cave comes from the seeded generator, and the population of
    // depth 1 goes on drawing where the cave generator left it.
    uint64_t state = seed_random_state(2024);
    DepthMap cave = generate_cave_layout(state, BIOME_FOREST);
    EXPECT_EQ(a.map.floor, cave.floor);
    WorldState replay;
    // Taken after the cave is generated, not before: starting from the seed state again would hand
    // population the numbers the cave has already used, and the comparisons below would fail.
    replay.rng = state;
    replay.map = cave;
    populate_depth(replay);
    // Equal end states also catch an extra or missing draw that equal counts would not show.
    EXPECT_EQ(a.rng, replay.rng);
    EXPECT_EQ(a.creatures.size(), replay.creatures.size());
    EXPECT_EQ(a.objects.size(), replay.objects.size());

    WorldState c = new_game_state(2025);
    EXPECT_NE(a.map.seed, c.map.seed);
    EXPECT_NE(a.rng, c.rng);
}

}  // namespace
