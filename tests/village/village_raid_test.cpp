#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/world.h"
#include "village_fixture.h"
#include "village/village_raid.h"
#include "village/village_tables.h"
#include "village/village_tavern.h"
#include "village/village_tick.h"

namespace {

size_t count_kind(const WorldState& world, uint8_t kind) {
    return size_t(std::count_if(world.creatures.begin(), world.creatures.end(),
                                [kind](const Creature& c) { return c.kind == kind; }));
}

// A world in the raid with the player on the plaza, every figure gone.
WorldState raid_world(uint64_t quest) {
    WorldState world = village_world();
    world.village.villagers.clear();
    world.village.quest = quest;
    stand_at(world, 60.0f, 46.0f, 0.0f);
    return world;
}

}  // namespace

TEST(Raid, WaveCountFollowsTheQuest) {
    EXPECT_EQ(raid_wave_count(4), 30u);   // Thin the Dark
    EXPECT_EQ(raid_wave_count(1), 3u);    // A Bed of Your Own
    EXPECT_EQ(raid_wave_count(3), 3u);    // The Hollow Raid
    EXPECT_EQ(raid_wave_count(13), 4u);   // its second cycle
}

TEST(Raid, WaveMakeUp) {
    struct Case {
        uint32_t wave;
        size_t hollow, crawler, archer, brute;
    };
    const Case cases[] = {
        {1, 4, 1, 0, 0},  // the first wave sends no archers
        {2, 4, 1, 2, 0},
        {3, 6, 2, 1, 0},
        {4, 6, 2, 2, 1},  // the last creature of wave 4 is a Brute
        {9, 12, 4, 4, 1},
        {14, 18, 6, 6, 1},
    };
    for (const Case& c : cases) {
        size_t counts[5] = {};
        for (uint32_t i = 0; i < 2 * c.wave + 3; ++i) counts[raid_creature_kind(c.wave, i)] += 1;
        EXPECT_EQ(counts[CREATURE_HOLLOW], c.hollow) << c.wave;
        EXPECT_EQ(counts[CREATURE_CRAWLER], c.crawler) << c.wave;
        EXPECT_EQ(counts[CREATURE_SKELETAL_ARCHER], c.archer) << c.wave;
        EXPECT_EQ(counts[CREATURE_BRUTE], c.brute) << c.wave;
        EXPECT_EQ(raid_creature_kind(c.wave, 2 * c.wave + 2) == CREATURE_BRUTE, c.brute == 1) << c.wave;
    }
}

TEST(Raid, WavesComeOneAfterAnotherUntilTheVillageHolds) {
    WorldState world = raid_world(3);
    world.village.q_active = 1;
    start_raid(world);
    EXPECT_EQ(world.toast, "The horn sounds. The Hollow are coming out of the trees!");
    EXPECT_EQ(world.village.raid_wave, 1u);

    // Wave 1 after 3 s: five creatures, all in the ring and away from the player.
    for (int i = 0; i < 179; ++i) village_tick(world, 1.0f / 60.0f, false);
    EXPECT_TRUE(world.creatures.empty());
    village_tick(world, 2.0f / 60.0f, false);
    ASSERT_EQ(world.creatures.size(), 5u);
    EXPECT_EQ(count_kind(world, CREATURE_CRAWLER), 1u);
    EXPECT_EQ(count_kind(world, CREATURE_HOLLOW), 4u);
    for (const Creature& c : world.creatures) {
        const float d = std::hypot(c.pos.x - 60.0f, c.pos.y - 46.0f);
        EXPECT_GT(d, 22.0f);
        EXPECT_LT(d, 34.0f);
        EXPECT_TRUE(box_is_free(world.map, c.pos.x, c.pos.y, 0.35f));
        EXPECT_EQ(c.state, CREATURE_CHASE);
    }
    EXPECT_EQ(world.toast, "Wave 1 of 3");
    EXPECT_EQ(world.village.raid_wave, 2u);
    EXPECT_EQ(world.village.q_prog, 0u);

    // The timer holds at 4 while one lives; the next wave comes 4 s after.
    world.creatures.resize(1);
    village_tick(world, 1.0f, false);
    EXPECT_EQ(world.village.raid_timer, 4.0f);
    world.creatures.clear();
    for (int i = 0; i < 3; ++i) village_tick(world, 1.0f, false);
    EXPECT_TRUE(world.creatures.empty());
    village_tick(world, 1.0f, false);
    ASSERT_EQ(world.creatures.size(), 7u);
    EXPECT_EQ(count_kind(world, CREATURE_SKELETAL_ARCHER), 2u);
    EXPECT_EQ(world.toast, "Wave 2 of 3");
    EXPECT_EQ(world.village.q_prog, 1u);

    for (uint32_t wave = 3; wave <= 4; ++wave) {
        world.creatures.clear();
        for (int i = 0; i < 4; ++i) village_tick(world, 1.0f, false);
    }
    EXPECT_EQ(world.village.raid_wave, 0u);
    EXPECT_EQ(world.toast, "Dadaziriv holds! Speak with the Elder.");
    EXPECT_EQ(world.village.q_prog, 3u);
}

// Every wave of a raid arrives, in turn, whatever the raid's length: wave w
// brings 2w + 3 creatures (5, 7, 9, 11) with its "Wave w of N" toast and the
// quest's progress at w − 1, and the village holds only once the last wave
// is dead and four more seconds have passed. Wave 4's last creature is its
// Brute ((10 + 4) mod 5 = 4).
TEST(Raid, EveryWaveOfThreeAndFourArrivesBeforeTheVillageHolds) {
    struct Case {
        uint64_t quest;
        uint32_t waves;
    };
    const Case cases[] = {{3, 3}, {13, 4}};  // The Hollow Raid, first and second cycle
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quest);
        WorldState world = raid_world(c.quest);
        world.village.q_active = 1;
        start_raid(world);
        world.sounds.clear();
        for (int i = 0; i < 2; ++i) village_tick(world, 1.0f, false);  // 3 s to the first wave
        ASSERT_TRUE(world.creatures.empty());
        for (uint32_t w = 1; w <= c.waves; ++w) {
            SCOPED_TRACE(w);
            village_tick(world, 1.0f, false);
            ASSERT_EQ(world.creatures.size(), size_t(2 * w + 3));
            EXPECT_EQ(world.toast, "Wave " + std::to_string(w) + " of " + std::to_string(c.waves));
            EXPECT_FLOAT_EQ(world.toast_time, 3.0f);
            EXPECT_EQ(world.village.raid_wave, w + 1);
            EXPECT_EQ(world.village.q_prog, w - 1);
            EXPECT_EQ(count_kind(world, CREATURE_BRUTE), w == 4 ? 1u : 0u);
            EXPECT_TRUE(world.sounds.empty());
            // The wave holds the raid while any of it lives.
            world.creatures.resize(1);
            village_tick(world, 1.0f, false);
            EXPECT_EQ(world.village.raid_wave, w + 1);
            world.creatures.clear();
            for (int i = 0; i < 3; ++i) village_tick(world, 1.0f, false);
            EXPECT_TRUE(world.creatures.empty());
            EXPECT_NE(world.village.raid_wave, 0u);
            EXPECT_NE(world.toast, "Dadaziriv holds! Speak with the Elder.");
        }
        village_tick(world, 1.0f, false);
        EXPECT_TRUE(world.creatures.empty());
        EXPECT_EQ(world.village.raid_wave, 0u);
        EXPECT_EQ(world.toast, "Dadaziriv holds! Speak with the Elder.");
        EXPECT_FLOAT_EQ(world.toast_time, 6.0f);
        EXPECT_EQ(world.village.q_prog, c.waves);
        ASSERT_EQ(world.sounds.size(), 1u);
        EXPECT_EQ(world.sounds[0].id, 8);
        EXPECT_FLOAT_EQ(world.sounds[0].volume, 1.0f);
    }
}

// The raid waits outside while the player drinks: the wave that was out is
// there again on leaving, as it was, and the raid goes on from it.
TEST(Raid, ATavernVisitPausesTheRaidWithItsWave) {
    WorldState world = raid_world(3);
    world.village.q_active = 1;
    start_raid(world);
    world.village.raid_timer = 0.0f;
    village_tick(world, 1.0f / 60.0f, false);
    ASSERT_EQ(world.creatures.size(), 5u);
    world.creatures[0].health = 1.5f;  // one wounded
    world.creatures[1].pos = Vec2{45.0f, 30.0f};
    const std::vector<Creature> wave = world.creatures;

    enter_tavern(world);
    EXPECT_TRUE(world.creatures.empty());  // none of them inside
    for (int i = 0; i < 600; ++i) village_tick(world, 1.0f / 60.0f, false);
    EXPECT_EQ(world.village.raid_wave, 2u);
    EXPECT_EQ(world.village.q_prog, 0u);

    leave_tavern(world);
    ASSERT_EQ(world.creatures.size(), wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world.creatures[i].kind, wave[i].kind);
        EXPECT_EQ(world.creatures[i].health, wave[i].health);
        EXPECT_EQ(world.creatures[i].pos.x, wave[i].pos.x);
        EXPECT_EQ(world.creatures[i].pos.y, wave[i].pos.y);
        EXPECT_EQ(world.creatures[i].state, wave[i].state);
    }
    EXPECT_EQ(world.village.raid_wave, 2u);
    EXPECT_TRUE(world.village.raid_held.empty());

    // The wave still stands between the village and its holding: no next
    // wave and no end while it lives; once it is dead the raid goes on.
    world.village.villagers.clear();  // no archer shoots it meanwhile
    for (int i = 0; i < 10; ++i) village_tick(world, 1.0f, false);
    EXPECT_EQ(world.village.raid_wave, 2u);
    EXPECT_NE(world.toast, "Dadaziriv holds! Speak with the Elder.");
    world.creatures.clear();
    for (int i = 0; i < 4; ++i) village_tick(world, 1.0f, false);
    EXPECT_EQ(world.creatures.size(), 7u);
    EXPECT_EQ(world.village.raid_wave, 3u);
    EXPECT_EQ(world.toast, "Wave 2 of 3");
}

// A homecoming ends the raid: a wave kept while in the tavern does not come back.
TEST(Raid, AHomecomingDropsAKeptWave) {
    WorldState world = raid_world(3);
    start_raid(world);
    world.village.raid_timer = 0.0f;
    village_tick(world, 1.0f / 60.0f, false);
    ASSERT_FALSE(world.creatures.empty());
    enter_tavern(world);
    world.village.raid_wave = 0;
    leave_tavern(world);
    EXPECT_TRUE(world.creatures.empty());
    EXPECT_TRUE(world.village.raid_held.empty());
}

TEST(Raid, WithNowhereToStandTheNextWaveComesAtOnce) {
    WorldState world = raid_world(1);
    std::fill(world.map.floor.begin(), world.map.floor.end(), 0);
    start_raid(world);
    world.village.raid_timer = 0.0f;
    village_tick(world, 0.01f, false);
    EXPECT_TRUE(world.creatures.empty());
    EXPECT_EQ(world.village.raid_wave, 2u);
    village_tick(world, 0.01f, false);
    EXPECT_EQ(world.village.raid_wave, 3u);
}

TEST(Fireworks, OutdoorsARocketBurstsIntoEightyOneParticles) {
    WorldState world = village_world();
    stand_at(world, 60.0f, 46.0f, 0.0f);
    spawn_firework(world, 60.0f, 40.0f);
    auto& list = world.village.village_particles;
    ASSERT_EQ(list.size(), 1u);
    const VillageParticle rocket = list[0];
    EXPECT_EQ(rocket.kind, 0);
    EXPECT_FLOAT_EQ(rocket.y, 0.6f);
    EXPECT_GE(rocket.vy, 8.0f);
    EXPECT_LT(rocket.vy, 9.5f);
    EXPECT_GE(rocket.life, 0.95f);
    EXPECT_LT(rocket.life, 1.15f);

    int frames = 0;
    while (std::any_of(list.begin(), list.end(), [](const VillageParticle& p) { return p.kind == 0; })) {
        step_village_particles(world, 1.0f / 60.0f);
        ASSERT_LT(++frames, 120);
    }
    EXPECT_GE(frames, 57);
    const size_t burst = size_t(std::count_if(list.begin(), list.end(), [](const VillageParticle& p) {
        return p.size == 0.16f || p.size == 4.5f;
    }));
    EXPECT_EQ(burst, 81u);
    const size_t pale = size_t(std::count_if(list.begin(), list.end(), [&](const VillageParticle& p) {
        return p.size == 0.16f && p.red == (rocket.red + 1.0f) / 2.0f && p.green == (rocket.green + 1.0f) / 2.0f;
    }));
    EXPECT_GE(pale, 27u);  // every third spark is paler
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const VillageParticle& p) { return p.y > 0.02f; }));
    const auto crash = std::find_if(world.sounds.begin(), world.sounds.end(), [](const SoundEvent& s) { return s.id == 17; });
    EXPECT_NE(crash, world.sounds.end());

    // Sparks fall; everything is gone in a few seconds.
    for (int i = 0; i < 300; ++i) step_village_particles(world, 1.0f / 60.0f);
    EXPECT_TRUE(list.empty());
}

TEST(Fireworks, IndoorsSparklersAndLowParticlesGoAtOnce) {
    WorldState world = village_world();
    world.map.place = PlaceKind::Tavern;  // under a roof
    spawn_firework(world, 50.0f, 46.0f);
    auto& list = world.village.village_particles;
    ASSERT_EQ(list.size(), 36u);
    for (const VillageParticle& p : list) {
        EXPECT_EQ(p.kind, 1);
        EXPECT_FLOAT_EQ(p.y, 1.0f);
        EXPECT_FLOAT_EQ(p.size, 0.045f);
        EXPECT_NEAR(std::hypot(p.vx, p.vz), 1.1f, 1e-5f);
    }
    list[0].y = 0.02f;
    list[0].vy = 0.0f;  // falls from the lowest height at once
    list[1].y = 0.5f;
    list[1].vy = -100.0f;  // below the ground by the end of the step
    step_village_particles(world, 1.0f / 60.0f);
    EXPECT_EQ(list.size(), 34u);
}

// Rockets lit together burst together: every one of them, however many.
TEST(Fireworks, EveryRocketWhoseFuseRunsOutBursts) {
    WorldState world = village_world();
    stand_at(world, 60.0f, 46.0f, 0.0f);
    auto& list = world.village.village_particles;
    constexpr size_t ROCKETS = 70;
    for (size_t i = 0; i < ROCKETS; ++i) {
        VillageParticle rocket;
        rocket.x = 50.0f + 0.2f * float(i);
        rocket.y = 12.0f;
        rocket.z = 40.0f;
        rocket.life = rocket.max_life = 0.01f;
        rocket.red = 1.0f;
        rocket.alpha = 1.0f;
        rocket.size = 0.14f;
        rocket.kind = 0;
        list.push_back(rocket);
    }
    step_village_particles(world, 1.0f / 60.0f);
    // 80 sparks and a flash each; no rocket is left and none left a trail.
    ASSERT_EQ(list.size(), ROCKETS * 81);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const VillageParticle& p) { return p.kind == 0; }));
    // Each burst starts where its rocket stood: the last flash at the last rocket.
    EXPECT_FLOAT_EQ(list.back().size, 4.5f);
    EXPECT_FLOAT_EQ(list.back().x, 50.0f + 0.2f * float(ROCKETS - 1));
    EXPECT_FLOAT_EQ(list.back().y, 12.0f);
}

// The player standing in the ring the creatures come out of: no creature of
// five waves appears within 10 of them, nor on blocked ground.
TEST(Raid, NoCreatureComesOutBesideThePlayer) {
    WorldState world = raid_world(4);  // Thin the Dark: 30 waves
    stand_at(world, 60.5f, 74.5f, 0.0f);  // 28.5 south of the plaza, inside the ring
    start_raid(world);
    size_t seen = 0;
    for (uint32_t wave = 1; wave <= 5; ++wave) {
        world.creatures.clear();
        world.village.raid_timer = 0.0f;
        village_tick(world, 0.01f, false);
        ASSERT_EQ(world.village.raid_wave, wave + 1);
        for (const Creature& c : world.creatures) {
            EXPECT_GT(std::hypot(c.pos.x - 60.5f, c.pos.y - 74.5f), 10.0f) << "wave " << wave;
            EXPECT_TRUE(box_is_free(world.map, c.pos.x, c.pos.y, 0.35f));
        }
        seen += world.creatures.size();
    }
    EXPECT_GE(seen, 40u);  // 5 + 7 + 9 + 11 + 13 sent, a few may find no spot
}
