// The world update's own steps on scripted worlds: hit-stop, slam zones,
// deaths and drops, the decal cap, boss death, pickups, corpses, victory;
// and whole frames of it for an area burst cast among rock and a prayer at
// a weeping saint.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "game/boons.h"
#include "game/bosses.h"
#include "game/creature_behaviour.h"
#include "game/descent.h"
#include "game/player.h"
#include "game/rng.h"
#include "game/sound_event.h"
#include "game/tables.h"
#include "game/world.h"
#include "game/village_services.h"
#include "game/world_update.h"
#include "village/village_services.h"
#include "village/village_tavern.h"
#include "tests/game/combat_worlds.h"

namespace {

size_t count_sound(const WorldState& w, uint8_t id, float volume) {
    size_t n = 0;
    for (const SoundEvent& s : w.sounds) n += (s.id == id && s.volume == volume) ? 1 : 0;
    return n;
}

TEST(WorldUpdate, HitStopFreezesEverythingButThePrologue) {
    WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
    add_creature(w, CREATURE_HOLLOW, Vec2{22.0f, 15.0f});
    fire_hostile_shot(w, 10.0f, 10.0f, 0.0f, 5.0f, 0.2f, 5.0f, 3.0f, LOOK_BOLT);
    Particle p;
    p.x = 5.0f;
    p.vx = 3.0f;
    p.life = 1.0f;
    w.particles.push_back(p);
    w.slam_zones.push_back(SlamZone{20.0f, 15.0f, 2.0f, 0.99f, 1.0f, 10.0f});
    w.victory_timer = 0.001f;  // would ask for the victory screen
    w.hitstop = 0.1f;
    const Vec2 creature = w.creatures[0].pos;
    update_world(w, PlayerCommand{}, DT, 255);
    EXPECT_NEAR(w.hitstop, 0.1f - DT, 1e-6f);
    EXPECT_EQ(w.creatures[0].pos, creature);
    EXPECT_EQ(w.projectiles[0].x, 10.0f);
    EXPECT_EQ(w.particles[0].x, 5.0f);
    EXPECT_EQ(w.slam_zones[0].elapsed, 0.99f);
    EXPECT_EQ(w.action, REQUEST_NONE);
    EXPECT_EQ(w.player.health, 100.0f);
    // Once the hit-stop is over, the same frame moves everything.
    w.hitstop = 0.0f;
    update_world(w, PlayerCommand{}, DT, 255);
    EXPECT_NE(w.projectiles.empty() ? 0.0f : w.projectiles[0].x, 10.0f);
    EXPECT_NE(w.particles[0].x, 5.0f);
    EXPECT_TRUE(w.slam_zones.empty());
    EXPECT_EQ(w.action, REQUEST_VICTORY);
}

TEST(WorldUpdate, SlamZoneLandsOnThoseWithinItsRadiusOnTheGround) {
    struct ZoneCase {
        float offset;  // player from the centre
        float jump;
        bool hit;
    };
    const ZoneCase cases[] = {{1.0f, 0.0f, true}, {2.19f, 0.0f, true}, {2.2f, 0.0f, false},
                              {1.0f, 0.44f, true}, {1.0f, 0.46f, false}};
    for (const ZoneCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.offset << " jump " << k.jump);
        WorldState w = open_room_world(40, 30, Vec2{20.0f + k.offset, 15.0f});
        w.player.jump_height = k.jump;
        w.slam_zones.push_back(SlamZone{20.0f, 15.0f, 2.0f, 0.0f, 0.5f, 10.0f});
        land_slam_zones(w, 0.49f);
        EXPECT_EQ(w.slam_zones.size(), 1u);  // not yet
        land_slam_zones(w, 0.02f);
        EXPECT_TRUE(w.slam_zones.empty());
        EXPECT_EQ(w.player.health, k.hit ? 90.0f : 100.0f);
        EXPECT_EQ(count_sound(w, SOUND_THUD, 0.9f), 1u);
        ASSERT_FALSE(w.rings.empty());
        EXPECT_EQ(w.rings[0].end_radius, 2.0f);
        EXPECT_GE(w.shake, 0.4f);
    }
}

TEST(WorldUpdate, TheDeathThatMakesTheTwoHundredSixtyFirstDecalDropsTheOldest) {
    WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
    for (int i = 0; i < 260; ++i) w.decals.push_back(GroundDecal{Colour{}, static_cast<float>(i), 0.0f, 0.3f});
    Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{5.0f, 5.0f});
    c.health = 0.0f;
    const float r = c.radius;
    run_death_step(w);
    ASSERT_EQ(w.decals.size(), 260u);
    EXPECT_EQ(w.decals.front().x, 1.0f);  // the oldest went
    EXPECT_EQ(w.decals.back().x, 5.0f);
    EXPECT_EQ(w.decals.back().color.a, 0.6f);
    EXPECT_GE(w.decals.back().size, r);
    EXPECT_LT(w.decals.back().size, 1.5f * r);
}

TEST(WorldUpdate, DeathLeavesCorpseRingParticlesAndSplitsTheSouls) {
    struct DeathCase {
        uint8_t kind;
        bool elite;
        uint32_t souls;
        uint8_t greed;
        bool corpse;
        size_t soul_drops;
        uint32_t first_amount;
        size_t bulbs_at_least, bulbs_at_most;
    };
    const DeathCase cases[] = {
        {CREATURE_HOLLOW, false, 6, 0, true, 1, 6, 1, 1},          // 6 div 4 = 1 drop
        {CREATURE_HOLLOW, false, 23, 0, true, 5, 4 + 3, 1, 1},     // 5 drops of 4, the first 4 + 3
        {CREATURE_HOLLOW, false, 10, 2, true, 4, 4 + 2, 1, 1},     // 18 souls with Grave Greed 2
        {CREATURE_WRAITH, false, 10, 0, false, 2, 5, 1, 1},
        {CREATURE_CRAWLER, false, 3, 0, true, 1, 3, 0, 1},         // the Crawler's bulb is a coin toss
        {CREATURE_HOLLOW, false, 0, 0, true, 0, 0, 0, 0},          // no souls: nothing
        {CREATURE_HOLLOW, true, 0, 0, true, 0, 0, 3, 3},           // an elite gives bulbs anyway
    };
    for (const DeathCase& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " souls " << k.souls);
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        w.player.boons[BOON_GRAVE_GREED] = k.greed;
        Creature& c = add_creature(w, k.kind, Vec2{5.0f, 5.0f});
        c.elite = k.elite ? 1 : 0;
        c.souls = k.souls;
        c.health = -3.0f;
        const float radius = c.radius;
        run_death_step(w);
        EXPECT_TRUE(w.creatures.empty());
        EXPECT_EQ(w.kills, 1u);
        EXPECT_EQ(w.corpses.size(), k.corpse ? 1u : 0u);
        if (k.corpse) {
            EXPECT_EQ(w.corpses[0].body.state, CREATURE_RECOVER);
            EXPECT_EQ(w.corpses[0].clock, 0.0f);
        }
        EXPECT_EQ(count_sound(w, SOUND_DEATH, 0.6f), 1u);
        ASSERT_EQ(w.rings.size(), 1u);
        EXPECT_FLOAT_EQ(w.rings[0].end_radius, 2.6f * radius);
        EXPECT_EQ(w.particles.size(), 18u);
        size_t soul_drops = 0, bulbs = 0;
        uint32_t total = 0;
        for (const LootDrop& d : w.loot) {
            if (d.bulb_flag) {
                ++bulbs;
                continue;
            }
            if (soul_drops == 0) {
                EXPECT_EQ(d.amount, k.first_amount);
            }
            ++soul_drops;
            total += d.amount;
        }
        EXPECT_EQ(soul_drops, k.soul_drops);
        EXPECT_EQ(total, static_cast<uint32_t>((1.0f + 0.4f * k.greed) * static_cast<float>(k.souls)));
        EXPECT_GE(bulbs, k.bulbs_at_least);
        EXPECT_LE(bulbs, k.bulbs_at_most);
    }
}

TEST(WorldUpdate, BossDeathKillsTheRestWithoutSoulsAndStartsTheVictoryCountdown) {
    WorldState w = open_room_world(60, 40, Vec2{30.0f, 30.0f});
    w.boss_depth = 1;
    w.exit_open = 0;
    add_creature(w, CREATURE_HOLLOW, Vec2{10.0f, 10.0f});  // before the King: dies next frame
    add_creature(w, CREATURE_HOLLOW_KING, Vec2{20.0f, 10.0f});
    add_creature(w, CREATURE_CRAWLER, Vec2{30.0f, 10.0f});  // after it: dies this frame
    w.creatures[0].elite = 1;
    w.creatures[1].health = 0.0f;
    fire_hostile_shot(w, 5.0f, 5.0f, 0.0f, 1.0f, 0.2f, 5.0f, 3.0f, LOOK_KING_SHOT);
    Projectile friendly;
    friendly.friendly = 1;
    friendly.life = 1.0f;
    w.projectiles.push_back(friendly);
    w.slam_zones.push_back(SlamZone{10.0f, 10.0f, 2.0f, 0.0f, 1.0f, 5.0f});
    run_death_step(w);
    ASSERT_EQ(w.creatures.size(), 1u);
    EXPECT_EQ(w.creatures[0].kind, CREATURE_HOLLOW);
    EXPECT_EQ(w.creatures[0].health, 0.0f);
    EXPECT_EQ(w.kills, 2u);
    EXPECT_EQ(w.exit_open, 1);
    EXPECT_EQ(w.boss_depth, 0);
    EXPECT_EQ(w.won, 1);
    EXPECT_FLOAT_EQ(w.victory_timer, 3.0f);
    EXPECT_FLOAT_EQ(w.hitstop, 0.35f);
    ASSERT_EQ(w.projectiles.size(), 1u);
    EXPECT_EQ(w.projectiles[0].friendly, 1);
    EXPECT_TRUE(w.slam_zones.empty());
    EXPECT_EQ(w.toast, "The Hollow King is slain. The way down is open.");
    ASSERT_EQ(w.objects.size(), 1u);
    EXPECT_EQ(w.objects[0].kind, OBJECT_RELIQUARY);
    EXPECT_EQ(w.objects[0].x, w.map.exit.x);
    EXPECT_EQ(w.objects[0].y, w.map.exit.y + 2.0f);
    EXPECT_GE(w.village.inv[2], 3u);  // Iron Ore (the Crawler may add one)
    EXPECT_LE(w.village.inv[2], 4u);
    EXPECT_EQ(w.village.inv[6], 2u);  // Ember Shard
    // The gains rise over the King as counts beside their nouns.
    const auto risen = [&](const std::string& text) {
        return std::count_if(w.floating_texts.begin(), w.floating_texts.end(),
                             [&](const FloatingText& t) { return t.text == text; });
    };
    EXPECT_EQ(risen("+2 Ember Shards"), 1);
    EXPECT_EQ(risen("+3 Iron Ore"), 1);
    size_t souls = 0, bulbs = 0;
    for (const LootDrop& d : w.loot) (d.bulb_flag ? bulbs : souls) += 1;
    EXPECT_EQ(souls, 24u);  // the King's only: the Crawler had its souls taken
    EXPECT_EQ(bulbs, 15u);
    EXPECT_EQ(w.corpses.size(), 2u);  // the King and the Crawler
    // The elite Hollow dies in the next death step: bulbs but no souls.
    run_death_step(w);
    EXPECT_TRUE(w.creatures.empty());
    EXPECT_EQ(w.kills, 3u);
    size_t bulbs_after = 0, souls_after = 0;
    for (const LootDrop& d : w.loot) (d.bulb_flag ? bulbs_after : souls_after) += 1;
    EXPECT_EQ(souls_after, 24u);
    EXPECT_EQ(bulbs_after, 18u);
}

TEST(WorldUpdate, VillageDeathsCountButGiveNoQuestProgressOrMaterials) {
    for (uint8_t in_village : {0, 1}) {
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        w.in_village = in_village;
        w.village.q_active = 1;
        w.village.quest = 4;  // "Thin the Dark": kills
        Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{5.0f, 5.0f});
        c.elite = 1;  // an elite always gives Iron Ore
        c.health = 0.0f;
        run_death_step(w);
        EXPECT_EQ(w.kills, 1u);
        EXPECT_EQ(w.village.inv[2], in_village ? 0u : 1u);
    }
}

TEST(WorldUpdate, VictoryRequestWaitsForAFreeActionField) {
    WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
    w.victory_timer = 0.01f;
    w.action = REQUEST_RELIC_CHOICE;
    update_world(w, PlayerCommand{}, DT, 255);
    EXPECT_EQ(w.action, REQUEST_RELIC_CHOICE);
    EXPECT_FLOAT_EQ(w.victory_timer, 0.01f);
    w.action = REQUEST_NONE;
    update_world(w, PlayerCommand{}, DT, 255);
    EXPECT_EQ(w.action, REQUEST_VICTORY);
}

TEST(WorldUpdate, DropsFlyToALivingPlayerAndAreCollected) {
    for (bool dead : {false, true}) {
        SCOPED_TRACE(dead);
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        w.player.dead = dead;
        w.player.health = 50.0f;
        w.loot.push_back(LootDrop{22.0f, 15.0f, 0.0f, 0.0f, 7, 0.0f, LOOT_SOULS, 0});
        w.loot.push_back(LootDrop{20.0f, 17.0f, 0.0f, 0.0f, 2, 0.0f, LOOT_SOULS, 1});
        w.loot.push_back(LootDrop{18.0f, 15.0f, 0.0f, 0.0f, 12, 0.0f, LOOT_HEALTH, 0});
        for (int i = 0; i < 120; ++i) run_loot_step(w, DT);
        if (dead) {
            EXPECT_EQ(w.loot.size(), 3u);
            EXPECT_EQ(w.player.souls, 0u);
            continue;
        }
        EXPECT_TRUE(w.loot.empty());
        EXPECT_EQ(w.player.souls, 7u);
        EXPECT_EQ(w.player.bulbs, 2u);
        EXPECT_EQ(w.player.health, 62.0f);
        ASSERT_FALSE(w.floating_texts.empty());
        EXPECT_EQ(w.floating_texts.back().text, "+12");
    }
}

TEST(WorldUpdate, CorpsesSinkAwayAfterTheirTime) {
    WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
    Corpse c;
    c.body.windup_pose = 1.0f;
    w.corpses.push_back(c);
    age_corpses(w, 1.0f);
    ASSERT_EQ(w.corpses.size(), 1u);
    EXPECT_NEAR(w.corpses[0].body.windup_pose, std::exp(-8.0f), 1e-7f);
    age_corpses(w, 1.19f);
    EXPECT_EQ(w.corpses.size(), 1u);
    age_corpses(w, 0.02f);
    EXPECT_TRUE(w.corpses.empty());
}

}  // namespace

namespace {

TEST(WorldUpdate, KillsAdvanceTheEldersKillQuestAndTheBossQuests) {
    install_village_services();
    struct QuestCase {
        uint64_t quest;
        uint8_t kind;
        uint32_t progress_before;
        uint32_t progress_after;
        bool done;
    };
    const QuestCase cases[] = {
        {4, CREATURE_HOLLOW, 28, 29, false},         // "Thin the Dark": 30 kills
        {4, CREATURE_HOLLOW, 29, 30, true},
        {14, CREATURE_HOLLOW, 29, 30, false},        // second cycle: 60
        {6, CREATURE_BELL_WARDEN, 0, 1, true},       // "Silence the Bell"
        {6, CREATURE_HOLLOW_KING, 0, 0, false},
        {9, CREATURE_HOLLOW_KING, 0, 1, true},       // "Unmake the King"
        {0, CREATURE_HOLLOW, 3, 3, false},           // Wood: not counted here
    };
    for (const QuestCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.quest << " kind " << int(k.kind));
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        w.village.quest = k.quest;
        w.village.q_active = 1;
        w.village.q_prog = k.progress_before;
        Creature& c = add_creature(w, k.kind, Vec2{5.0f, 5.0f});
        c.health = 0.0f;
        run_death_step(w);
        EXPECT_EQ(w.village.q_prog, k.progress_after);
        if (k.kind == CREATURE_HOLLOW) {
            EXPECT_EQ(w.toast.find("The Elder's task is done.") == 0, k.done) << w.toast;
            continue;
        }
        // A boss's own message shows first; the quest's follows it once its
        // five seconds are over, for its own six.
        const std::string boss = std::string(k.kind == CREATURE_BELL_WARDEN ? "The Bell Warden" : "The Hollow King") +
                                 " is slain. The way down is open.";
        EXPECT_EQ(w.toast, boss);
        EXPECT_EQ(w.toast_time, 5.0f);
        w.hitstop = 0.0f;
        for (int i = 0; i < 299; ++i) run_player_prologue(w, PlayerCommand{}, DT);
        EXPECT_EQ(w.toast, boss) << "the boss's message is cut short";
        for (int i = 0; i < 2; ++i) run_player_prologue(w, PlayerCommand{}, DT);
        if (k.done) {
            EXPECT_EQ(w.toast, "The Elder's task is done. Rest at a bonfire to return home.");
            EXPECT_GT(w.toast_time, 5.9f);
            EXPECT_TRUE(w.toast_next.empty());
        } else {
            EXPECT_EQ(w.toast, boss);
            EXPECT_LE(w.toast_time, 0.0f);
        }
    }
    set_village_services(VillageServices{});
}

}  // namespace

namespace {

// Whole frames of update_world: what a projectile kills this frame is laid
// out in the same frame's death step.
TEST(WorldUpdate, AProjectileKillLeavesItsCorpseAndDropsInTheSameFrame) {
    WorldState w = open_room_world(40, 30, Vec2{10.0f, 15.0f});
    Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{25.0f, 15.0f}, false);
    c.souls = 8;
    Projectile shot;
    shot.x = 24.9f;
    shot.y = 15.0f;
    shot.vx = 6.0f;
    shot.radius = 0.3f;
    shot.damage = 1000.0f;
    shot.life = 2.0f;
    shot.friendly = 1;
    w.projectiles.push_back(shot);
    update_world(w, PlayerCommand{}, DT, 255);
    EXPECT_TRUE(w.creatures.empty());
    EXPECT_EQ(w.kills, 1u);
    EXPECT_EQ(w.corpses.size(), 1u);
    EXPECT_EQ(count_sound(w, SOUND_DEATH, 0.6f), 1u);
    EXPECT_EQ(w.decals.size(), 1u);
    size_t souls = 0;
    for (const LootDrop& d : w.loot) souls += d.bulb_flag ? 0 : d.amount;
    EXPECT_EQ(souls, 8u);
}

// The King's death: hit-stop 0.35 s, then the 3 s countdown, then the
// victory request; nothing hurts the player meanwhile.
TEST(WorldUpdate, VictoryComesThreeSecondsAfterTheKingsDeathAndItsHitStop) {
    WorldState w = open_room_world(60, 40, Vec2{30.0f, 20.0f});
    w.boss_depth = 1;
    add_creature(w, CREATURE_HOLLOW_KING, Vec2{30.0f, 10.0f}).health = 0.0f;
    update_world(w, PlayerCommand{}, DT, 255);
    ASSERT_EQ(w.won, 1);
    float t = 0.0f;
    bool zone_placed = false;
    while (w.action == REQUEST_NONE && t < 10.0f) {
        if (!zone_placed && t > 1.0f) {  // a strike on the player inside the countdown
            w.slam_zones.push_back(SlamZone{30.0f, 20.0f, 2.0f, 0.0f, 0.1f, 50.0f});
            zone_placed = true;
        }
        update_world(w, PlayerCommand{}, DT, 255);
        t += DT;
    }
    EXPECT_EQ(w.action, REQUEST_VICTORY);
    EXPECT_NEAR(t, 0.35f + 3.0f, 2.0f * DT);
    EXPECT_TRUE(w.slam_zones.empty());  // it landed
    EXPECT_EQ(w.player.health, w.player.max_health);
    EXPECT_FALSE(w.player.dead);
}

}  // namespace

namespace {

// The camera eases of a standing player: the head bob at min(9·dt, 1) of
// the gap, the sprint blend and the field-of-view boost at 1 − exp(−10·dt);
// a roll aims the boost at 6 degrees.
TEST(WorldUpdate, CameraEasesTowardTheirTargets) {
    struct EaseCase {
        const char* name;
        float roll_timer;
        std::array<float, 3> from;
        std::array<float, 3> target;
    };
    const EaseCase cases[] = {
        {"standing", 0.0f, {1.0f, 1.0f, 5.0f}, {0.0f, 0.0f, 0.0f}},
        {"rolling", 0.3f, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 6.0f}},
    };
    const float e = std::exp(-10.0f * DT);
    for (const EaseCase& k : cases) {
        SCOPED_TRACE(k.name);
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        w.player.roll_timer = k.roll_timer;
        w.player.camera_fx = k.from;
        update_world(w, PlayerCommand{}, DT, 255);
        EXPECT_NEAR(w.player.camera_fx[0], k.from[0] + (k.target[0] - k.from[0]) * 9.0f * DT, 1e-5f);
        EXPECT_NEAR(w.player.camera_fx[1], k.from[1] + (k.target[1] - k.from[1]) * (1.0f - e), 1e-5f);
        EXPECT_NEAR(w.player.camera_fx[2], k.from[2] + (k.target[2] - k.from[2]) * (1.0f - e), 1e-5f);
    }
}

}  // namespace

namespace {

// An area burst cast through whole frames of update_world: every creature
// within the burst's reach takes the spell's damage unless rock stands on the
// straight line from the burst's centre to it. The spell power is 30 with no
// Attunement and no boon, so Witchfire Nova deals 0.7·30 + 40 = 61 within 3,
// Ember Seal 0.7·30 + 33 = 54 within 2.25 of where the seal lands, and Frost
// Nova 0.3·30 + 14 = 23 within 3.3.
//
// The player stands at (20.5, 15.5). The novas burst on the player: one
// Hollow 2.8 to the east behind rock cells (22, 13..15), one 2.8 to the
// south in the open. The seal is cast west and lands 3.2 away at (17.3,
// 15.5): one Hollow 1.8 beyond it behind rock cells (16, 14..16), one 1.8
// south of it in the open, and one 1.8 north of it that the seal sees but the
// player does not (rock cell (19, 14) lies between them): the line that
// counts starts at the seal.
TEST(AreaBurst, ACreatureBehindRockInsideTheRadiusIsNotHurt) {
    struct Target {
        Vec2 at;
        bool hurt;
    };
    struct Rock {
        int32_t x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        uint8_t spell;
        float yaw;  // the aim: 0 east, π west
        float damage;
        std::array<Rock, 2> rock;
        std::array<Target, 3> targets;
        size_t target_count;
    };
    const Vec2 player{20.5f, 15.5f};
    const float west = 3.14159265f;
    const Case cases[] = {
        {"Witchfire Nova", SPELL_WITCHFIRE_NOVA, 0.0f, 61.0f, {{{22, 13, 22, 15}, {22, 13, 22, 15}}},
         {{{{23.3f, 15.5f}, false}, {{20.5f, 18.3f}, true}, {}}}, 2},
        {"Frost Nova", SPELL_FROST_NOVA, 0.0f, 23.0f, {{{22, 13, 22, 15}, {22, 13, 22, 15}}},
         {{{{23.3f, 15.5f}, false}, {{20.5f, 18.3f}, true}, {}}}, 2},
        {"Ember Seal", SPELL_EMBER_SEAL, west, 54.0f, {{{16, 14, 16, 16}, {19, 14, 19, 14}}},
         {{{{15.5f, 15.5f}, false}, {{17.3f, 17.3f}, true}, {{17.6f, 13.7f}, true}}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w = open_room_world(40, 30, player);
        for (const Rock& r : c.rock) fill_rock(w, r.x0, r.y0, r.x1, r.y1);
        w.player.yaw = c.yaw;
        w.player.spell = c.spell;
        w.player.focus = 100.0f;
        for (size_t i = 0; i < c.target_count; ++i) {
            Creature& m = add_creature(w, CREATURE_HOLLOW, c.targets[i].at, false);
            m.health = m.max_health = 1000.0f;  // no kill: the damage stays readable
        }
        PlayerCommand cast;
        cast.cast = true;
        update_world(w, cast, DT, 255);
        ASSERT_EQ(w.player.last_spell, c.spell);
        ASSERT_EQ(w.creatures.size(), c.target_count);
        for (size_t i = 0; i < c.target_count; ++i) {
            SCOPED_TRACE(testing::Message() << "creature at " << c.targets[i].at.x << ", " << c.targets[i].at.y);
            EXPECT_NEAR(1000.0f - w.creatures[i].health, c.targets[i].hurt ? c.damage : 0.0f, 1e-3f);
        }
    }
}

// Praying at a weeping saint through whole frames of update_world: Interact
// within reach heals half the maximum health (never past it), sets focus to
// 100 and fills the flasks to the maximum the player has earned: 3, plus one
// per Vessel level, plus one per Deep Flask. A saint answers once: a second
// Interact at it gives nothing.
TEST(WeepingSaint, PrayerRefillsTheFlasksToTheirMaximumWithHealthAndFocus) {
    struct Case {
        const char* name;
        uint8_t vessel;
        bool deep_flask;
        uint32_t flasks_before, flasks_after;
        float health_before, health_after;  // maximum 118 with Vigor 1
    };
    const Case cases[] = {
        {"Vessel 2 and a Deep Flask, one flask left", 2, true, 1, 6, 20.0f, 20.0f + 59.0f},
        {"no Vessel, flasks empty, nearly whole", 0, false, 0, 3, 100.0f, 118.0f},
        {"Vessel 1, flasks empty", 1, false, 0, 4, 50.0f, 109.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w = open_room_world(40, 30, Vec2{20.5f, 15.5f});
        PlayerState& p = w.player;
        p.vigor = 1;
        p.vessel = c.vessel;
        if (c.deep_flask) grant_boon(w, BOON_DEEP_FLASK);
        else recompute_player_stats(p);
        ASSERT_EQ(p.max_health, 118.0f);
        p.health = c.health_before;
        p.flasks = c.flasks_before;
        p.focus = 10.0f;
        LevelObject saint;
        saint.kind = OBJECT_WEEPING_SAINT;
        saint.x = 21.5f;
        saint.y = 15.5f;
        w.objects.push_back(saint);
        PlayerCommand interact;
        interact.interact = true;
        update_world(w, interact, DT, 255);
        EXPECT_EQ(w.objects[0].used, 1);
        EXPECT_EQ(p.flasks, c.flasks_after);
        EXPECT_EQ(p.health, c.health_after);
        EXPECT_EQ(p.focus, 100.0f);
        // Once per place: the second prayer changes nothing.
        p.health = 30.0f;
        p.flasks = 0;
        p.focus = 10.0f;
        update_world(w, PlayerCommand{}, DT, 255);
        update_world(w, interact, DT, 255);
        EXPECT_EQ(p.flasks, 0u);
        EXPECT_EQ(p.health, 30.0f);
        EXPECT_LT(p.focus, 11.0f);
    }
}

}  // namespace

namespace {

// A dodge roll makes the player untouchable for 0.3 s from the frame it
// starts (the roll itself lasts 0.34 s). Played through update_world: the
// player stands with a wall just ahead, so the roll (toward the facing,
// with no move key held) carries the player nowhere and whatever was coming
// still lands where it was aimed; the roll is pressed so many frames before
// the blow lands. Frames of 1/64 s: the roll's own frame sets 0.3 s after
// that frame's count-down, so at a blow k frames later 0.3 − k/64 s are
// left: k = 19 leaves 0.003 s (untouchable), k = 20 none, with the roll
// still on for 0.34 − 21/64 = 0.012 s (the blow lands); k = 22 comes after
// the roll.
// The blows: a Hollow's lunge from behind, its wind-up of 0.8 s over on its
// 52nd frame and the lunge in reach on the next; and a creature bolt from 6
// units behind at 16 units a second (0.25 a frame), in reach (0.2 + 0.26)
// once 6 − 0.25k < 0.46, from frame 23, for three frames before it strikes
// the wall. A roll 17 frames before the bolt covers its whole pass; one 18
// frames before ends while it is still passing, and it lands two frames on.
TEST(WorldUpdate, ADodgeRollLetsABlowOrABoltPassWithoutHarm) {
    constexpr float FRAME = 1.0f / 64.0f;  // exact in binary
    constexpr float WALL_X = 25.0f;
    const Vec2 stand{WALL_X - 0.28f - 0.005f, 15.5f};  // any step forward is refused
    enum class Blow { Lunge, Bolt };
    auto world_with = [&](Blow blow) {
        WorldState w = open_room_world(40, 30, stand);
        fill_rock(w, 25, 1, 25, 28);
        w.player.yaw = 0.0f;  // facing the wall
        if (blow == Blow::Lunge) {
            Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{stand.x - 0.9f, stand.y});
            c.state = CREATURE_WINDUP;
            c.state_timer = 0.8f;
            c.aim = Vec2{1.0f, 0.0f};
        } else {
            fire_hostile_shot(w, stand.x - 6.0f, stand.y, 0.0f, 16.0f, 0.2f, 7.0f, 3.0f, LOOK_BOLT);
        }
        return w;
    };
    // Plays frames 1 to `last`, pressing the roll on frame `roll_at` (0 for
    // none): the first frame that cost health (0 when none did), and whether
    // the player was rolling on it.
    struct Played {
        int hurt_at = 0;
        bool rolling = false;
    };
    auto play = [&](WorldState& w, int last, int roll_at) {
        Played p;
        for (int frame = 1; frame <= last; ++frame) {
            PlayerCommand command;
            command.roll = frame == roll_at;
            update_world(w, command, FRAME, 255);
            if (p.hurt_at == 0 && w.player.health < 100.0f) p = Played{frame, w.player.roll_timer > 0.0f};
        }
        return p;
    };

    struct RollCase {
        Blow blow;
        int frames_before;  // the roll pressed so many frames before the blow lands
        int hurt_after;     // frames after its landing frame that the blow hurts; -1: never
        bool rolling;       // still rolling when it hurts
    };
    const RollCase cases[] = {
        {Blow::Lunge, 0, -1, false}, {Blow::Lunge, 1, -1, false}, {Blow::Lunge, 10, -1, false},
        {Blow::Lunge, 19, -1, false}, {Blow::Lunge, 20, 0, true},  {Blow::Lunge, 22, 0, false},
        {Blow::Bolt, 0, -1, false},  {Blow::Bolt, 1, -1, false},  {Blow::Bolt, 10, -1, false},
        {Blow::Bolt, 17, -1, false}, {Blow::Bolt, 18, 2, true},   {Blow::Bolt, 20, 0, true},
        {Blow::Bolt, 22, 0, false},
    };
    for (const RollCase& r : cases) {
        const char* name = r.blow == Blow::Lunge ? "lunge" : "bolt";
        // Unhindered, the blow lands on its frame.
        WorldState plain = world_with(r.blow);
        const float damage = r.blow == Blow::Lunge ? plain.creatures[0].damage : 7.0f;
        const int lands_at = r.blow == Blow::Lunge ? 53 : 23;
        ASSERT_EQ(play(plain, 80, 0).hurt_at, lands_at) << name;
        ASSERT_FLOAT_EQ(plain.player.health, 100.0f - damage) << name;

        SCOPED_TRACE(testing::Message() << name << ", the roll " << r.frames_before << " frames before");
        WorldState w = world_with(r.blow);
        // Then long enough for the lunge to end and the bolt to reach the wall.
        const Played p = play(w, lands_at + 30, lands_at - r.frames_before);
        if (r.hurt_after < 0) {
            EXPECT_EQ(p.hurt_at, 0);
            EXPECT_EQ(w.player.health, 100.0f);
            EXPECT_EQ(w.player.player_pos, stand);  // the roll went into the wall: the blow passed through
        } else {
            EXPECT_EQ(p.hurt_at, lands_at + r.hurt_after);
            if (p.hurt_at != 0) {
                EXPECT_EQ(p.rolling, r.rolling);
            }
            EXPECT_FLOAT_EQ(w.player.health, 100.0f - damage);
        }
    }
}

}  // namespace

namespace {

// The first state at or after `from` whose next draws fall, one by one, in
// the given ranges [low, high): the world's generator set so that a death's
// material draws come out as a case needs them.
uint64_t state_drawing(uint64_t from, std::initializer_list<std::array<float, 2>> ranges) {
    for (uint64_t state = from;; state = step_random(state)) {
        uint64_t next = state;
        bool fits = true;
        for (const std::array<float, 2>& range : ranges) {
            next = step_random(next);
            const float u = random_unit_of(next);
            fits = fits && u >= range[0] && u < range[1];
        }
        if (fits) return state;
    }
}

// Ember Shards come from creatures from Depth IV on, none before: an elite
// killed on Depth III gives its Iron Ore alone, on Depth IV a shard as well
// when its draw falls under 0.3; a common creature on Depth IV a shard when
// its second draw (the first is the ore's) falls under 0.035. The depth is
// reached as a player reaches it, one descent from the depth above, and the
// generator is set so that the draws themselves would give a shard.
TEST(WorldUpdate, EmberShardsComeFromDepthFourOn) {
    struct ShardCase {
        const char* name;
        uint32_t depth;
        bool elite;
        std::array<float, 2> first, second;  // the ranges of the next two draws
        uint32_t iron, ember;
    };
    const ShardCase cases[] = {
        {"elite, Depth III", 3, true, {0.0f, 0.05f}, {0.0f, 1.0f}, 1, 0},
        {"elite, Depth IV", 4, true, {0.0f, 0.05f}, {0.0f, 1.0f}, 1, 1},
        {"elite, Depth IV, the draw 0.3 or more", 4, true, {0.3f, 0.32f}, {0.0f, 1.0f}, 1, 0},
        {"elite, Depth V", 5, true, {0.0f, 0.05f}, {0.0f, 1.0f}, 1, 1},
        {"common, Depth III", 3, false, {0.5f, 1.0f}, {0.0f, 0.01f}, 0, 0},
        {"common, Depth IV", 4, false, {0.5f, 1.0f}, {0.0f, 0.01f}, 0, 1},
        {"common, Depth IV, the second draw 0.035 or more", 4, false, {0.5f, 1.0f}, {0.035f, 0.04f}, 0, 0},
    };
    for (const ShardCase& k : cases) {
        SCOPED_TRACE(k.name);
        WorldState w = new_game_state(21);
        w.depth = k.depth - 1;
        enter_next_depth(w);
        ASSERT_EQ(w.depth, k.depth);
        ASSERT_EQ(w.in_village, 0);
        Creature& c = add_creature(w, CREATURE_HOLLOW, w.player.player_pos);
        c.elite = k.elite ? 1 : 0;
        c.health = 0.0f;
        const size_t texts = w.floating_texts.size();
        w.rng = state_drawing(w.rng, {k.first, k.second});
        run_death_step(w);
        EXPECT_EQ(w.kills, 1u);
        EXPECT_EQ(w.village.inv[2], k.iron);   // Iron Ore
        EXPECT_EQ(w.village.inv[6], k.ember);  // Ember Shard
        size_t shard_texts = 0;
        for (size_t i = texts; i < w.floating_texts.size(); ++i)
            shard_texts += w.floating_texts[i].text == "+1 Ember Shard" ? 1 : 0;
        EXPECT_EQ(shard_texts, k.ember);
    }
}

// The Lucky Stout (brew bit 3) doubles the chances of the materials creatures
// give: a common creature's Iron Ore from 0.07 to 0.14 and, from depth 4, its
// Ember Shard from 0.035 to 0.07; an elite's shard (from depth 4) from 0.3 to
// 0.6, its Iron Ore being certain either way. Measured over many deaths of
// seeded worlds: the share of deaths that gave each, bound well clear of the
// chance it should be and of the chance a brew left out (or put on the other
// material) would give.
TEST(WorldUpdate, TheLuckyStoutDoublesTheIronAndShardsCreaturesGive) {
    constexpr uint8_t LUCKY_STOUT = 1u << 3;
    struct LuckCase {
        const char* name;
        uint32_t depth;
        bool elite, stout;
        int worlds;  // of 200 deaths each
        double iron, ember;         // the chances
        double iron_by, ember_by;   // the bounds: measured within so much of them
    };
    // Measured (shares of the deaths, in the order of the rows): Iron Ore
    // 0.0688, 0.1363, 0.0696, 0.1388, 1, 1; Ember Shard 0, 0, 0.0357, 0.0709,
    // 0.3005, 0.5975. Without the brew's doubling of the ore, the Lucky Stout
    // rows would measure about 0.07, outside 0.14 ± 0.015.
    const LuckCase cases[] = {
        {"common, depth 1", 1, false, false, 100, 0.07, 0.0, 0.015, 0.0},
        {"common, depth 1, Lucky Stout", 1, false, true, 100, 0.14, 0.0, 0.015, 0.0},
        {"common, depth 5", 5, false, false, 100, 0.07, 0.035, 0.015, 0.01},
        {"common, depth 5, Lucky Stout", 5, false, true, 100, 0.14, 0.07, 0.015, 0.01},
        {"elite, depth 5", 5, true, false, 20, 1.0, 0.3, 0.0, 0.05},
        {"elite, depth 5, Lucky Stout", 5, true, true, 20, 1.0, 0.6, 0.0, 0.05},
    };
    for (const LuckCase& k : cases) {
        SCOPED_TRACE(k.name);
        uint64_t deaths = 0, iron = 0, ember = 0;
        for (int seed = 1; seed <= k.worlds; ++seed) {
            WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f}, static_cast<uint64_t>(seed));
            w.depth = k.depth;
            if (k.stout) {  // bought at the tavern before the expedition
                w.player.souls = 55;
                ASSERT_TRUE(buy_brew(w, 3));
                ASSERT_EQ(w.player.brew, LUCKY_STOUT);
            }
            for (int i = 0; i < 200; ++i) {
                Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{5.0f + 0.1f * static_cast<float>(i % 100), 5.0f});
                c.elite = k.elite ? 1 : 0;
                c.health = 0.0f;
            }
            run_death_step(w);
            ASSERT_TRUE(w.creatures.empty());
            deaths += 200;
            iron += w.village.inv[2];   // Iron Ore
            ember += w.village.inv[6];  // Ember Shard
        }
        const double iron_share = static_cast<double>(iron) / static_cast<double>(deaths);
        const double ember_share = static_cast<double>(ember) / static_cast<double>(deaths);
        std::printf("%s: Iron Ore %.4f, Ember Shard %.4f of %llu deaths\n", k.name, iron_share, ember_share,
                    static_cast<unsigned long long>(deaths));
        EXPECT_NEAR(iron_share, k.iron, k.iron_by);
        EXPECT_NEAR(ember_share, k.ember, k.ember_by);
    }
}

}  // namespace
