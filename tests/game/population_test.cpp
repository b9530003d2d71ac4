#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "game/boons.h"
#include "game/descent.h"
#include "game/population.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

bool inside(const Room& r, Vec2 p) {
    return p.x >= static_cast<float>(r.x) && p.x < static_cast<float>(r.x + r.w) && p.y >= static_cast<float>(r.y) &&
           p.y < static_cast<float>(r.y + r.h);
}

WorldState world_at_depth(uint32_t depth, uint64_t seed) {
    WorldState w = new_game_state(seed);
    w.depth = depth - 1;
    enter_next_depth(w);
    return w;
}

TEST(SpawnCreature, ScalesWithDepthAndElite) {
    struct Case {
        uint32_t depth;
        uint8_t kind;
        bool elite;
        float health, damage, radius, speed;
        uint32_t souls;
    };
    const Case cases[] = {
        // An elite Hollow on depth 5: f = 4.
        {5, CREATURE_HOLLOW, true, 43.0f * 1.48f * 1.7f, 10.0f * 1.22f * 1.3f, 0.34f * 1.25f, 2.35f * 1.1f, 28},
        // The Bell Warden on depth 3 is unscaled; on depth 9 it has 390 × 1.42.
        {3, CREATURE_BELL_WARDEN, false, 390.0f, 13.0f * 1.11f, 0.95f, 1.85f, 390},
        {9, CREATURE_BELL_WARDEN, false, 553.8f, 13.0f * 1.44f, 0.95f, 1.85f, 660},
        {6, CREATURE_HOLLOW_KING, false, 510.0f * 1.21f, 11.0f * 1.275f, 0.8f, 1.55f, 1400},
        // Depth 0 (village raids) counts as f = 0; a kind above 11 is a Hollow.
        {0, CREATURE_CRAWLER, false, 17.0f, 6.0f, 0.24f, 3.75f, 3},
        {1, 200, false, 43.0f, 10.0f, 0.34f, 2.35f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " kind " << int(c.kind));
        WorldState w;
        w.rng = seed_random_state(3);
        w.depth = c.depth;
        w.next_serial = 41;
        spawn_creature(w, c.kind, 5.5f, 6.5f, c.elite);
        ASSERT_EQ(w.creatures.size(), 1u);
        const Creature& m = w.creatures[0];
        EXPECT_NEAR(m.health, c.health, 1e-3f);
        EXPECT_EQ(m.max_health, m.health);
        EXPECT_NEAR(m.damage, c.damage, 1e-4f);
        EXPECT_NEAR(m.radius, c.radius, 1e-6f);
        EXPECT_NEAR(m.speed, c.speed, 1e-6f);
        EXPECT_EQ(m.souls, c.souls);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.elite, c.elite ? 1 : 0);
        EXPECT_EQ(m.pos, (Vec2{5.5f, 6.5f}));
        EXPECT_EQ(m.serial, 41u);
        EXPECT_EQ(w.next_serial, 42u);
        EXPECT_EQ(m.aim, (Vec2{0.0f, 1.0f}));
        EXPECT_EQ(m.look, (Vec2{0.0f, 1.0f}));
        EXPECT_EQ(m.special_cooldown, 2.0f);
    }
}

TEST(SpawnCreature, DrawsTwiceForOrdinaryKindsAndOnceForBosses) {
    WorldState w;
    w.rng = seed_random_state(11);
    uint64_t s = w.rng;
    spawn_creature(w, CREATURE_SKELETAL_ARCHER, 1.0f, 1.0f, false);
    const uint64_t s1 = step_random(s);
    const uint64_t s2 = step_random(s1);
    EXPECT_EQ(w.rng, s2);
    EXPECT_EQ(w.creatures[0].cooldown, 0.3f + 0.9f * random_unit_of(s1));
    EXPECT_EQ(w.creatures[0].clock, 10.0f * random_unit_of(s2));
    EXPECT_EQ(w.creatures[0].state, CREATURE_IDLE);

    s = w.rng;
    spawn_creature(w, CREATURE_HOLLOW_KING, 1.0f, 1.0f, false);
    EXPECT_EQ(w.rng, step_random(s));
    EXPECT_EQ(w.creatures[1].cooldown, 2.5f);
    EXPECT_EQ(w.creatures[1].clock, 10.0f * random_unit_of(step_random(s)));
    EXPECT_EQ(w.creatures[1].state, CREATURE_CHASE);
    EXPECT_EQ(w.creatures[1].serial, w.creatures[0].serial + 1);
}

TEST(RandomSpot, FreeCellInsideTheMarginOrTheCentre) {
    DepthMap map = new_map_grid(0);
    const Room room{10, 20, 8, 6};
    for (int32_t y = room.y; y < room.y + room.h; ++y)
        for (int32_t x = room.x; x < room.x + room.w; ++x) map.floor[static_cast<size_t>(x + 192 * y)] = 1;
    uint64_t rng = seed_random_state(9);
    for (int i = 0; i < 50; ++i) {
        const Vec2 p = random_spot_in_room(map, room, rng, 1);
        EXPECT_GE(p.x, 11.5f);
        EXPECT_LE(p.x, 16.5f);
        EXPECT_GE(p.y, 21.5f);
        EXPECT_LE(p.y, 24.5f);
        EXPECT_TRUE(box_is_free(map, p.x, p.y, 0.45f));
    }
    // A room of solid rock: 40 tries of two draws each, then the centre.
    DepthMap rock = new_map_grid(0);
    uint64_t before = rng;
    EXPECT_EQ(random_spot_in_room(rock, room, rng, 1), (Vec2{14.0f, 23.0f}));
    uint64_t expected = before;
    for (int i = 0; i < 80; ++i) expected = step_random(expected);
    EXPECT_EQ(rng, expected);
    // One column and one row left inside the margin: no draws at all.
    const Room slot{10, 20, 5, 5};
    before = rng;
    EXPECT_EQ(random_spot_in_room(map, slot, rng, 2), (Vec2{12.5f, 22.5f}));
    EXPECT_EQ(rng, before);
}

TEST(Population, BossDepthsHoldTheBossAndTheHallFurniture) {
    for (uint32_t depth : {3u, 6u, 9u, 12u}) {
        SCOPED_TRACE(depth);
        WorldState w = world_at_depth(depth, 21);
        EXPECT_EQ(w.exit_open, 0);
        EXPECT_EQ(w.boss_depth, 1);
        ASSERT_EQ(w.creatures.size(), 1u);
        EXPECT_EQ(w.creatures[0].kind, depth % 6 == 3 ? CREATURE_BELL_WARDEN : CREATURE_HOLLOW_KING);
        EXPECT_EQ(w.creatures[0].pos, (Vec2{36.0f, 18.5f}));
        ASSERT_EQ(w.objects.size(), 7u);
        EXPECT_EQ(w.objects[0].kind, OBJECT_WEEPING_SAINT);
        EXPECT_EQ(w.objects[0].x, 33.5f);
        EXPECT_EQ(w.objects[0].y, 108.5f);
        EXPECT_EQ(w.objects[1].kind, OBJECT_CONTAINER);
        EXPECT_EQ(w.objects[2].kind, OBJECT_CONTAINER);
        EXPECT_EQ(w.objects[2].y, 109.2f);
        for (size_t i = 3; i < 7; ++i) EXPECT_EQ(w.objects[i].kind, OBJECT_BRAZIER);
        for (const LevelObject& o : w.objects) {
            EXPECT_EQ(o.used, 0);
            EXPECT_FALSE(o.opened.has_value());
        }
    }
}

TEST(Population, RoomRulesHoldOverManySeeds) {
    int elite_first_picks = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        for (uint32_t depth : {1u, 2u, 4u, 5u, 8u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " depth " << depth);
            WorldState w = world_at_depth(depth, seed);
            const std::vector<Room>& rooms = w.map.rooms;
            const Room& start_room = rooms[0];
            const Room& exit_room = rooms[w.map.exit_room];
            EXPECT_EQ(w.exit_open, 1);
            EXPECT_EQ(w.boss_depth, 0);

            bool exit_seen = false;
            uint32_t last_serial = 0;
            std::vector<int> brutes(rooms.size(), 0);
            for (const Creature& c : w.creatures) {
                EXPECT_GT(c.serial, last_serial);
                last_serial = c.serial;
                EXPECT_FALSE(inside(start_room, c.pos));
                if (depth == 1) {
                    EXPECT_EQ(c.elite, 0);
                }
                for (size_t i = 0; i < rooms.size(); ++i)
                    if (inside(rooms[i], c.pos) && c.kind == CREATURE_BRUTE) ++brutes[i];
                if (!exit_seen && inside(exit_room, c.pos) && w.map.exit_room != 0) {
                    exit_seen = true;
                    if (depth >= 2 && c.kind != CREATURE_CRAWLER) {
                        EXPECT_EQ(c.elite, 1);
                        ++elite_first_picks;
                    }
                }
            }
            for (int b : brutes) EXPECT_LE(b, 1);

            int reliquaries_in_start = 0;
            int traders = 0;
            for (const LevelObject& o : w.objects) {
                const Vec2 p{o.x, o.y};
                if (o.kind == OBJECT_GNOME_TRADER) ++traders;
                if (o.kind == OBJECT_RELIQUARY && inside(start_room, p)) ++reliquaries_in_start;
                EXPECT_FALSE(o.kind == OBJECT_BRAZIER && inside(start_room, p));
                if (w.map.exit_room != 0 && inside(exit_room, p)) {
                    EXPECT_EQ(o.kind, OBJECT_CONTAINER);
                }
            }
            EXPECT_EQ(reliquaries_in_start, depth == 1 ? 1 : 0);
            EXPECT_LE(traders, 1);
        }
    }
    EXPECT_GT(elite_first_picks, 0);
}

// The packs' kind weights by depth: a kind whose weight is 0 at a depth
// never appears there, over many seeds, and the kinds that may appear do,
// in about their shares of the picks. Depth 1 draws from Hollow 6, Crawler
// 3, Skeletal Archer 1 and Bone Spider 1 (of 11); depth 2 adds Cultist 2,
// Brute 1 and Gnome Witch 1 and raises the Archer to 4 and the Spider to 3
// (of 20), with no Wraith, Spirit Wolf or Skeleton Knight until depth 3 or
// 4 (of 34). A Crawler pick brings three Crawlers and a Spirit Wolf pick two
// wolves; a second Brute in a room becomes a Hollow, so those two kinds'
// shares are left out where Brutes occur.
TEST(Population, PackKindsFollowTheWeightsOfTheirDepth) {
    struct DepthCase {
        uint32_t depth;
        std::vector<uint8_t> absent;
        std::vector<std::pair<uint8_t, double>> shares;  // kind, expected share of the picks
    };
    const DepthCase cases[] = {
        {1,
         {CREATURE_CULTIST, CREATURE_WRAITH, CREATURE_BRUTE, CREATURE_GNOME_WITCH, CREATURE_SPIRIT_WOLF,
          CREATURE_SKELETON_KNIGHT},
         {{CREATURE_HOLLOW, 6.0 / 11}, {CREATURE_CRAWLER, 3.0 / 11}, {CREATURE_SKELETAL_ARCHER, 1.0 / 11},
          {CREATURE_BONE_SPIDER, 1.0 / 11}}},
        {2,
         {CREATURE_WRAITH, CREATURE_SPIRIT_WOLF, CREATURE_SKELETON_KNIGHT},
         {{CREATURE_CRAWLER, 3.0 / 20}, {CREATURE_SKELETAL_ARCHER, 4.0 / 20}, {CREATURE_CULTIST, 2.0 / 20},
          {CREATURE_GNOME_WITCH, 1.0 / 20}, {CREATURE_BONE_SPIDER, 3.0 / 20}}},
        {4,
         {},
         {{CREATURE_CULTIST, 4.0 / 34}, {CREATURE_WRAITH, 4.0 / 34}, {CREATURE_SPIRIT_WOLF, 3.0 / 34},
          {CREATURE_SKELETON_KNIGHT, 3.0 / 34}}},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        std::array<int, CREATURE_KIND_COUNT> seen{};
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            WorldState w = world_at_depth(c.depth, seed);
            for (const Creature& creature : w.creatures) {
                ASSERT_LT(creature.kind, CREATURE_KIND_COUNT);
                ++seen[creature.kind];
            }
        }
        for (uint8_t kind : c.absent) EXPECT_EQ(seen[kind], 0) << "kind " << int(kind);
        EXPECT_EQ(seen[CREATURE_CRAWLER] % 3, 0);
        EXPECT_EQ(seen[CREATURE_SPIRIT_WOLF] % 2, 0);
        std::array<double, CREATURE_KIND_COUNT> picks{};
        double total = 0.0;
        for (int k = 0; k < CREATURE_KIND_COUNT; ++k) {
            const double group = k == CREATURE_CRAWLER ? 3.0 : (k == CREATURE_SPIRIT_WOLF ? 2.0 : 1.0);
            picks[size_t(k)] = seen[size_t(k)] / group;
            total += picks[size_t(k)];
        }
        ASSERT_GT(total, 400.0);
        for (const auto& [kind, share] : c.shares)
            EXPECT_NEAR(picks[kind] / total, share, 0.03) << "kind " << int(kind);
    }
}

TEST(Population, CavesAlwaysGetTheTraderWhenItFits) {
    // Cave depths never skip the trader's draw; over a sample most caves hold
    // one (it is left out only when another object stands within 2.5).
    int caves_with_trader = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        WorldState w = new_game_state(seed);
        for (const LevelObject& o : w.objects) caves_with_trader += o.kind == OBJECT_GNOME_TRADER;
    }
    EXPECT_GE(caves_with_trader, 8);
}

TEST(BoonOffers, ThreeDifferentEligibleBoonsOrWhatIsLeft) {
    WorldState w;
    w.rng = seed_random_state(4);
    w.player.boons[11] = 1;  // Second Wind taken
    w.player.boons[3] = 3;   // Piercing Grief at its cap
    for (int round = 0; round < 200; ++round) {
        const BoonOffers offers = roll_boon_offers(w);
        ASSERT_EQ(offers.count, 3);
        EXPECT_NE(offers.boons[0], offers.boons[1]);
        EXPECT_NE(offers.boons[0], offers.boons[2]);
        EXPECT_NE(offers.boons[1], offers.boons[2]);
        for (uint64_t b : offers.boons) {
            EXPECT_NE(b, 11u);
            EXPECT_NE(b, 3u);
            EXPECT_LT(b, 16u);
        }
    }

    // Every boon capped but two: both are offered, the first by one draw, the
    // last without one; with none left nothing is offered and nothing drawn.
    for (size_t i = 0; i < BOON_KINDS; ++i) w.player.boons[i] = BOON_CAPS[i];
    w.player.boons[2] = 0;
    w.player.boons[9] = 3;
    const uint64_t before = w.rng;
    const BoonOffers two = roll_boon_offers(w);
    ASSERT_EQ(two.count, 2);
    EXPECT_EQ(w.rng, step_random(before));
    EXPECT_EQ(two.boons[0] + two.boons[1], 11u);
    w.player.boons[2] = 4;
    w.player.boons[9] = 4;
    const BoonOffers none = roll_boon_offers(w);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(w.rng, step_random(before));
}

}  // namespace
