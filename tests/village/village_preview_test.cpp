/*
 * Builds the named preview scenes from fixed seeds and checks the world each one leaves behind,
 * without advancing the game. preview() is the single way in: it installs the village services,
 * makes a new game state and then applies the scene. One table covers what the scenes have in
 * common, such as camera, stock, quest and texts. The later tests look into the build, raid,
 * tavern, goblin and firework scenes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/world.h"
#include "village/village_preview.h"
#include "village/village_services.h"
#include "village/village_tables.h"

namespace {

// Installs the services on every call, so each test can run alone or in any order. The world is
// returned by value, so scenes share no state through it.
WorldState preview(std::string_view name, uint64_t seed = 7) {
    install_village_services();
    WorldState world = new_game_state(seed);
    setup_village_preview(world, name);
    return world;
}

// The reference points into the given world, so that world must outlive it; a temporary would
// leave it dangling. Column and row are not checked against the grid.
const BuildCell& cell(const WorldState& world, int32_t column, int32_t row) {
    return world.village.cells[size_t(column) + size_t(BUILD_GRID_WIDTH) * size_t(row)];
}

}  // namespace

// Every name gets the stock, the greataxe in hand and the quest accepted;
// the camera of each named scene, and the texts cleared except where kept.
TEST(VillagePreview, CameraStockAndTextsOfEveryName) {
    struct Case {
        const char* name;
        float x, z, yaw;  // NAN: where the homecoming leaves it
        bool texts_kept;  // the banner and the toast (the raid keeps only its toast)
        bool tavern;
    };
    // Names are matched with their case: "village" keeps its texts, while "Village" is treated
    // like the empty name and gets the common setup with the texts cleared. An unknown name is
    // therefore no error.
    const Case cases[] = {
        {"village", NAN, NAN, NAN, true, false},
        {"build", 83.5f, 54.6f, -2.1f, true, false},
        {"raid", 60.5f, 56.5f, -1.2f, true, false},
        {"plaza", 60.5f, 58.0f, -1.6064954f, false, false},
        {"gnomes", 58.2f, 52.6f, -2.1730843f, false, false},
        {"portal", 60.5f, 72.3f, 1.5707964f, false, false},
        {"wood", 26.6f, 62.6f, 2.4887459f, false, false},
        {"mill", 84.0f, 40.0f, -0.98279375f, false, false},
        {"tavernout", 28.8f, 65.4f, 2.992033f, false, false},
        {"brews", 49.5f, 50.5f, -1.5707964f, false, true},
        {"tavern", 49.5f, 50.5f, -1.5707964f, false, true},
        {"tavern2", 55.5f, 46.5f, -3.0535853f, false, true},
        {"tavern3", 52.5f, 47.5f, -0.49394137f, false, true},
        {"goblins", 30.5f, 60.2f, 2.5308669f, false, false},
        {"fireworks", 30.5f, 60.2f, 2.3808668f, false, false},
        {"pack", NAN, NAN, NAN, false, false},
        {"", NAN, NAN, NAN, false, false},
        {"Village", NAN, NAN, NAN, false, false},
    };
    for (const Case& c : cases) {
        WorldState world = preview(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.in_village, 1);
        EXPECT_EQ(world.player.owned[1], 1);
        EXPECT_EQ(world.player.weapon, 1);
        // Counts in item order, compared as a whole array so that an unexpected item fails too.
        const std::array<uint32_t, VILLAGE_ITEM_COUNT> stock{14, 6, 5, 2, 1, 1, 3};
        if (std::string(c.name) != "build") {
            EXPECT_EQ(world.village.inv, stock);
        }
        EXPECT_EQ(world.village.q_active, 1);
        EXPECT_EQ(world.village.in_tavern, c.tavern ? 1 : 0);
        // NAN compares unequal even to itself, so isnan is the only way to recognise these rows.
        if (std::isnan(c.x)) {
            EXPECT_EQ(world.player.player_pos, world.map.start);
        } else {
            // Vec2 holds the position on the ground, so the world's z is its second member, y.
            EXPECT_EQ(world.player.player_pos, (Vec2{c.x, c.z}));
            EXPECT_FLOAT_EQ(world.player.yaw, c.yaw);
        }
        // Together with the visible cell below, this shows that sight was worked out for the place
        // the scene moved the player to and not left over from the start.
        EXPECT_EQ(world.fov_pos, world.player.player_pos);
        EXPECT_EQ(world.map.visible[cell_index(int32_t(world.player.player_pos.x), int32_t(world.player.player_pos.y))], 1);
        if (std::string(c.name) == "raid") {
            EXPECT_EQ(world.banner, 0.0f);
            EXPECT_GT(world.toast_time, 0.0f);
        } else if (c.texts_kept) {
            EXPECT_GT(world.banner, 0.0f);
            EXPECT_GT(world.toast_time, 0.0f);
        } else {
            EXPECT_EQ(world.banner, 0.0f);
            EXPECT_EQ(world.toast_time, 0.0f);
        }
    }
}

TEST(VillagePreview, BuildHasTheHouseAndBuildingMode) {
    WorldState world = preview("build");
    EXPECT_EQ(world.village.build_mode, 1);
    EXPECT_EQ(world.village.build_piece, PIECE_LOG_WALL);
    struct Case { int32_t column, row; uint8_t kind, progress, roof; };
    // The rows mix finished and unfinished work: the bed at 79,48 is complete at 5 while the one
    // at 85,47 has reached 1, and the wall at 84,47 has 2 of the 4 that the standing walls have.
    // The empty cell at 80,48 checks that furnishing the house did not spill into its neighbours.
    const Case cases[] = {
        {78, 47, PIECE_LOG_WALL, 4, 4},   {80, 47, PIECE_LOG_WALL, 4, 4}, {81, 47, PIECE_LOG_WALL, 4, 2},
        {82, 47, PIECE_LOG_WALL, 4, 2},   {78, 51, PIECE_LOG_WALL, 4, 0}, {82, 49, PIECE_STONE_WALL, 4, 0},
        {80, 51, PIECE_DOORWAY, 3, 0},    {79, 48, PIECE_BED, 5, 0},      {81, 48, PIECE_STORAGE_CHEST, 5, 0},
        {80, 49, PIECE_PLANK_FLOOR, 2, 0}, {85, 50, PIECE_CAMPFIRE, 5, 0}, {84, 47, PIECE_LOG_WALL, 2, 0},
        {85, 47, PIECE_BED, 1, 0},        {80, 48, PIECE_NONE, 0, 0},
    };
    for (const Case& c : cases) {
        const BuildCell& b = cell(world, c.column, c.row);
        EXPECT_EQ(b.kind, c.kind) << c.column << "," << c.row;
        EXPECT_EQ(b.progress, c.progress) << c.column << "," << c.row;
        EXPECT_EQ(b.roof, c.roof) << c.column << "," << c.row;
    }
    // Finished solid pieces stand in the map; the half-built wall does not.
    EXPECT_NE(world.map.blocked[cell_index(78, 48)], 0);
    EXPECT_EQ(world.map.blocked[cell_index(84, 47)], 0);
}

TEST(VillagePreview, RaidWithTheFourthQuestAndTheFirstWaveDue) {
    WorldState world = preview("raid");
    // Quests are numbered from 0, so the fourth is quest 3.
    EXPECT_EQ(world.village.quest, 3u);
    EXPECT_EQ(world.village.q_active, 1);
    EXPECT_GT(world.village.raid_wave, 0u);
    EXPECT_EQ(world.village.raid_timer, 0.0f);
    EXPECT_GT(world.toast_time, 0.0f);
    EXPECT_FALSE(world.toast.empty());
}

// The two scenes have the same camera in the table above; tipsiness is what tells them apart here.
TEST(VillagePreview, TavernAndBrewsDifferInTipsiness) {
    EXPECT_FLOAT_EQ(preview("tavern").village.tipsiness, 0.6f);
    EXPECT_FLOAT_EQ(preview("brews").village.tipsiness, 0.0f);
}

TEST(VillagePreview, GoblinsLinedUpAndTipsy) {
    WorldState world = preview("goblins", 5);
    // The first eight goblins of the tavern green take the effects in order.
    const uint8_t effects[8] = {1, 3, 6, 5, 9, 2, 8, 4};
    // given follows the order of the villagers list, which is also the order the effects are
    // handed out in. Changing how villagers are created can therefore shift the expected effects.
    size_t given = 0, lined_up = 0;
    for (const Villager& v : world.village.villagers) {
        if (!v.goblin) continue;
        if (given < 8 && std::hypot(v.home_x - 25.0f, v.home_z - 64.0f) < 1.0f) {
            // A goblin of the green is recognised by its home, within 1 of (25, 64), and not by
            // where it stands now, since the scene moves goblins in front of the camera.
            EXPECT_EQ(v.effect, effects[given]) << given;
            EXPECT_EQ(v.effect_time, 99.0f) << given;
            ++given;
        }
        // Placed ones stand on open ground facing the camera.
        if (v.wait == 5.0f && std::hypot(v.x - 30.5f, v.z - 60.2f) < 6.0f) {
            ++lined_up;
            EXPECT_TRUE(box_is_free(world.map, v.x, v.z, 0.3f));
            // atan2 of the z and x differences is the angle from the goblin to the camera at
            // (30.5, 60.2). The tolerance allows for float rounding.
            EXPECT_NEAR(std::atan2(60.2f - v.z, 30.5f - v.x), v.yaw, 1e-4f);
        }
    }
    EXPECT_EQ(given, 8u);
    // Without a minimum, the checks on placed goblins could pass simply because none matched the
    // condition.
    EXPECT_GE(lined_up, 4u);
    EXPECT_EQ(world.player.player_pos, (Vec2{30.5f, 60.2f}));
    ASSERT_EQ(world.floating_texts.size(), 1u);
    EXPECT_EQ(world.floating_texts[0].text, "I'M ENORMOUS!");
}

TEST(VillagePreview, FireworksInTheAir) {
    WorldState world = preview("fireworks");
    size_t rockets = 0, sparks = 0;
    // The conditional picks which counter grows: kind 0 is a rocket, and any other kind counts as
    // a spark.
    for (const VillageParticle& p : world.village.village_particles) (p.kind == 0 ? rockets : sparks) += 1;
    EXPECT_GE(rockets, 3u);  // the second three at least
    EXPECT_GT(world.village.village_particles.size(), 3u);
}
