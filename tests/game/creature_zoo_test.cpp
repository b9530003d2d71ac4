// The creature zoo's groups and arc, and the bestiary preview's stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "game/creature_zoo.h"
#include "game/player_command.h"
#include "game/world.h"
#include "game/world_update.h"

namespace {

// Copies just the first count entries, so whatever the group holds past its count can't affect a
// comparison.
std::vector<uint8_t> kinds_of(const ZooGroup& g) { return {g.kinds.begin(), g.kinds.begin() + g.count}; }

// Expected in two situations: when the value is rejected, and when it is a valid number with no
// group of its own. The vectors are compared element by element, so the order counts too.
const std::vector<uint8_t> EARLY{CREATURE_HOLLOW, CREATURE_SKELETAL_ARCHER, CREATURE_CRAWLER,
                                 CREATURE_CULTIST, CREATURE_BRUTE,          CREATURE_WRAITH};

// An accepted value is all decimal digits after at most one plus sign, above zero and within 32
// bits. Anything else gives the six early kinds spread wide and unposed. An accepted number
// without its own group, such as 9 or 007, gives the same six kinds but with spacing 0.55, radius
// 3.6 and the first one posed.
TEST(CreatureZoo, GroupsChosenByTheVariable) {
    const struct {
        std::optional<std::string_view> value;
        std::vector<uint8_t> kinds;
        // Spacing is the angle in radians between neighbours, radius their distance from the
        // player. At 1.0471976 (60°) six creatures have five gaps, which makes an arc of 300°.
        float spacing, radius;
        bool posed;
    } cases[] = {
        {std::nullopt, EARLY, 1.0471976f, 4.4f, false},
        {"", EARLY, 1.0471976f, 4.4f, false},
        {"0", EARLY, 1.0471976f, 4.4f, false},
        {"-3", EARLY, 1.0471976f, 4.4f, false},
        {"three", EARLY, 1.0471976f, 4.4f, false},
        {"3x", EARLY, 1.0471976f, 4.4f, false},
        {" 3", EARLY, 1.0471976f, 4.4f, false},
        {"+", EARLY, 1.0471976f, 4.4f, false},
        {"++3", EARLY, 1.0471976f, 4.4f, false},
        {"4294967296", EARLY, 1.0471976f, 4.4f, false},  // above 32 bits
        {"+3", {CREATURE_BELL_WARDEN, CREATURE_HOLLOW_KING}, 0.55f, 3.6f, true},
        {"3", {CREATURE_BELL_WARDEN, CREATURE_HOLLOW_KING}, 0.55f, 3.6f, true},
        {"1", {CREATURE_HOLLOW, CREATURE_SKELETAL_ARCHER, CREATURE_CULTIST}, 0.5f, 2.3f, true},
        {"2", {CREATURE_CRAWLER, CREATURE_BRUTE, CREATURE_WRAITH}, 0.5f, 2.3f, true},
        {"4", {CREATURE_HOLLOW_KING, CREATURE_CULTIST}, 0.55f, 3.6f, true},
        {"5", {CREATURE_GNOME_WITCH, CREATURE_BONE_SPIDER, CREATURE_SPIRIT_WOLF, CREATURE_SKELETON_KNIGHT}, 0.55f, 3.6f,
         true},
        {"9", EARLY, 0.55f, 3.6f, true},
        {"6", EARLY, 0.55f, 3.6f, true},
        {"4294967295", EARLY, 0.55f, 3.6f, true},
        {"007", EARLY, 0.55f, 3.6f, true},
    };
    for (const auto& k : cases) {
        const ZooGroup g = zoo_group(k.value);
        const std::string what(k.value.value_or("unset"));
        EXPECT_EQ(kinds_of(g), k.kinds) << what;
        EXPECT_FLOAT_EQ(g.spacing, k.spacing) << what;
        EXPECT_FLOAT_EQ(g.radius, k.radius) << what;
        EXPECT_EQ(g.first_posed, k.posed) << what;
    }
}

TEST(CreatureZoo, ArcAroundThePlayerFrozenAndFacingIt) {
    const struct {
        const char* value;
        // Each angle is 0.9 + (i - (n - 1) / 2) * spacing, centred on the player's yaw of 0.9. Two
        // creatures at spacing 0.55 stand 0.275 to either side, at 0.625 and 1.175; six start at
        // 0.9 - 2.5 * 0.55 = -0.475.
        std::vector<float> angles;  // of the creatures around the player, in order
        float radius;
        bool posed;
    } cases[] = {
        {nullptr, {0.9f - 2.6179939f, 0.9f - 1.5707964f, 0.9f - 0.5235988f, 0.9f + 0.5235988f, 0.9f + 1.5707964f,
                   0.9f + 2.6179939f}, 4.4f, false},  // 300° around the player
        {"+3", {0.625f, 1.175f}, 3.6f, true},
        {"9", {-0.475f, 0.075f, 0.625f, 1.175f, 1.725f, 2.275f}, 3.6f, true},
    };
    for (const auto& k : cases) {
        // run_zoo without a group depends on the process environment, so the null case must clear
        // the variable: a value inherited from the shell would choose another group.
        if (k.value) setenv("ORVEK_ZOO", k.value, 1);
        else unsetenv("ORVEK_ZOO");
        WorldState w = new_game_state(7);
        const size_t before = w.creatures.size(), objects = w.objects.size();
        w.player.player_pos = {20.0f, 30.0f};
        run_zoo(w);
        // Cleared before the first ASSERT, because a failed one leaves the test at once and the
        // value would leak into later tests of the same process.
        unsetenv("ORVEK_ZOO");
        ASSERT_EQ(w.creatures.size(), before + k.angles.size());
        for (size_t i = 0; i < k.angles.size(); ++i) {
            const Creature& c = w.creatures[before + i];
            const float a = k.angles[i];
            EXPECT_NEAR(c.pos.x, 20.0f + k.radius * std::cos(a), 1e-4f) << i;
            EXPECT_NEAR(c.pos.y, 30.0f + k.radius * std::sin(a), 1e-4f) << i;
            // The creature stands at (cos a, sin a) from the player, so the negated unit vector
            // points back at the player.
            EXPECT_NEAR(c.look.x, -std::cos(a), 1e-5f);
            EXPECT_NEAR(c.look.y, -std::sin(a), 1e-5f);
            EXPECT_EQ(c.windup_pose, i == 0 && k.posed ? 0.8f : 0.0f);
            EXPECT_EQ(c.elite, 0);
        }
        // Runs over the whole list, not just the added ones: creatures that were in the world
        // before run_zoo must be frozen as well.
        for (const Creature& c : w.creatures) {
            EXPECT_EQ(c.speed, 0.0f);
            EXPECT_EQ(c.cooldown, 9.0f);
        }
        // The three objects are appended in a fixed order, and the fatal check keeps the indexing
        // below in range. Their places are offsets from the player at (20, 30), for example +1.5
        // and +1.2 for the reliquary.
        ASSERT_EQ(w.objects.size(), objects + 3);
        const LevelObject& reliquary = w.objects[objects];
        const LevelObject& saint = w.objects[objects + 1];
        const LevelObject& trader = w.objects[objects + 2];
        EXPECT_EQ(reliquary.kind, OBJECT_RELIQUARY);
        EXPECT_FLOAT_EQ(reliquary.x, 21.5f);
        EXPECT_FLOAT_EQ(reliquary.y, 31.2f);
        EXPECT_EQ(saint.kind, OBJECT_WEEPING_SAINT);
        EXPECT_FLOAT_EQ(saint.x, 18.4f);
        EXPECT_FLOAT_EQ(saint.y, 31.3f);
        EXPECT_EQ(trader.kind, OBJECT_GNOME_TRADER);
        EXPECT_FLOAT_EQ(trader.x, 23.2f);
        EXPECT_FLOAT_EQ(trader.y, 32.6f);
        EXPECT_FALSE(trader.opened.has_value());
        EXPECT_EQ(trader.used, 0);
        EXPECT_EQ(w.player.weapon, 4u);
        EXPECT_EQ(w.player.bulbs, 31u);
        for (uint8_t owned : w.player.owned) EXPECT_EQ(owned, 1);
        EXPECT_FLOAT_EQ(w.player.yaw, 0.9f);
    }
}

// The zoo's picture is taken a moment after the start: every creature must
// still stand at its place then, the bosses too, though the forest has no
// boss arena for them.
TEST(CreatureZoo, EveryGroupStaysAtItsPlacesWhileTheWorldRuns) {
    for (const char* value : {"1", "2", "3", "4", "5"}) {
        WorldState w = new_game_state(11);
        const size_t before = w.creatures.size();
        run_zoo(w, zoo_group(std::string_view(value)));
        std::vector<Vec2> places;
        // Copies the positions before any update, so the later comparison measures drift alone and
        // does not depend on the arc's formula.
        for (size_t i = before; i < w.creatures.size(); ++i) places.push_back(w.creatures[i].pos);
        // 45 steps of 1/30 s make 1.5 s of game time with a default player command.
        for (int frame = 0; frame < 45; ++frame) update_world(w, PlayerCommand{}, 1.0f / 30.0f, 0xFF);
        // More creatures may have appeared meanwhile, but the zoo's own must still be there at the
        // same indices.
        ASSERT_GE(w.creatures.size(), before + places.size()) << value;
        for (size_t i = 0; i < places.size(); ++i) {
            const Creature& c = w.creatures[before + i];
            EXPECT_NEAR(c.pos.x, places[i].x, 0.05f) << "group " << value << " kind " << int(c.kind);
            EXPECT_NEAR(c.pos.y, places[i].y, 0.05f) << "group " << value << " kind " << int(c.kind);
        }
    }
}

TEST(CreaturePreview, OneCreatureInTheEmptiedHallFacingThePlayer) {
    WorldState w = new_game_state(11);
    setup_creature_preview(w, 10);
    ASSERT_EQ(w.depth, 3u);
    const DepthMap first_map = w.map;
    ASSERT_LT(w.map.exit_room, w.map.rooms.size());
    const Room hall = w.map.rooms[w.map.exit_room];
    const Vec2 c{float(hall.x) + 0.5f * float(hall.w), float(hall.y) + 0.5f * float(hall.h)};
    // Captures by reference, so each call sees the world as it is then, while c keeps the hall's
    // centre from the first setup. A failed ASSERT in here leaves only the lambda, and the test
    // goes on.
    auto check = [&](uint64_t entry, uint8_t kind, uint64_t weapon, float pitch, float distance) {
        ASSERT_EQ(w.creatures.size(), 1u) << entry;
        EXPECT_EQ(w.creatures[0].kind, kind) << entry;
        EXPECT_EQ(w.creatures[0].elite, 0);
        EXPECT_FLOAT_EQ(w.creatures[0].pos.x, c.x);
        EXPECT_FLOAT_EQ(w.creatures[0].pos.y, c.y);
        EXPECT_EQ(w.creatures[0].look.x, -1.0f);
        EXPECT_EQ(w.creatures[0].aim.x, -1.0f);
        EXPECT_EQ(w.creatures[0].health, w.creatures[0].max_health);
        EXPECT_TRUE(w.objects.empty());
        EXPECT_FLOAT_EQ(w.map.exit.x, c.x);
        EXPECT_FLOAT_EQ(w.map.exit.y, c.y + 6.0f);
        // The player stands on the low x side with yaw 0, looking along +x at a creature whose
        // look is -1 in x. The two bosses are viewed from 4.45, the crawler and the wolf from
        // 2.95.
        EXPECT_FLOAT_EQ(w.player.player_pos.x, c.x - distance) << entry;
        EXPECT_FLOAT_EQ(w.player.player_pos.y, c.y);
        EXPECT_EQ(w.player.weapon, weapon) << entry;
        EXPECT_EQ(w.player.yaw, 0.0f);
        EXPECT_FLOAT_EQ(w.player.pitch, pitch) << entry;
        EXPECT_EQ(w.player.book_ease, 0.0f);
    };
    check(10, CREATURE_BELL_WARDEN, 1, 0.15f, 4.45f);
    // A second call finds depth 3: the same map, only the stage is reset.
    w.player.book_ease = 0.7f;
    setup_creature_preview(w, 2);
    EXPECT_EQ(w.depth, 3u);
    // A map generated anew would show in the seed or the room count; check then also compares
    // places with the first map's hall.
    EXPECT_EQ(w.map.seed, first_map.seed);
    EXPECT_EQ(w.map.rooms.size(), first_map.rooms.size());
    check(2, CREATURE_CRAWLER, 2, -0.22f, 2.95f);
    setup_creature_preview(w, 8);
    check(8, CREATURE_SPIRIT_WOLF, 3, 0.01f, 2.95f);
    setup_creature_preview(w, 11);
    check(11, CREATURE_HOLLOW_KING, 4, 0.15f, 4.45f);
}

}  // namespace
