// What each harness scene builds before its screen opens, checked on the
// world with no window: the run screens over the start-up world as it is,
// the relic choice with offers rolled for that world, the party scene in the
// tavern, a name of no scene playing the start-up world; ORVEK_STAGE's
// richer worlds for the screenshot checks; and the result file of the timed
// exit with ORVEK_DBG.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/boons.h"
#include "game/player.h"
#include "platform/files.h"
#include "shell/party_step.h"
#include "shell/relic_offers.h"
#include "shell/run_screen_rules.h"
#include "tests/shell/loop_fixture.h"

namespace {

constexpr uint64_t START_SEED = 5;  // the fixture's start-up world

struct HarnessSceneWorlds : LoopFixture {
    void open_scene(const char* name) {
        loop.world = std::make_unique<WorldState>(new_game_state(START_SEED));
        loop.harness.test_name = name;
        setup_harness_scene(loop);
    }
};

// The start-up world as start-up left it: depth 1 of its seed, nothing held,
// nothing counted; only the souls every scene sets.
void expect_start_up_world(const LoopState& loop) {
    const WorldState fresh = new_game_state(START_SEED);
    const WorldState& w = *loop.world;
    EXPECT_EQ(w.depth, fresh.depth);
    EXPECT_EQ(w.map.seed, fresh.map.seed);
    EXPECT_EQ(w.player.player_pos, fresh.player.player_pos);
    EXPECT_EQ(w.in_village, fresh.in_village);
    for (int b = 0; b < BOON_COUNT; ++b) EXPECT_EQ(w.player.boons[size_t(b)], 0) << "boon " << b;
    EXPECT_EQ(w.player.vigor, 0u);
    EXPECT_EQ(w.player.vessel, 0u);
    EXPECT_EQ(w.kills, 0u);
    EXPECT_EQ(w.run_time, fresh.run_time);
    EXPECT_EQ(w.player.souls, 240u);
    EXPECT_FALSE(loop.new_best);
    EXPECT_LE(w.toast_time, 0.0f);
}

}  // namespace

TEST_F(HarnessSceneWorlds, TheRunScreensOpenOverTheStartUpWorld) {
    const struct {
        const char* name;
        Screen screen;
    } rows[] = {{"pause", Screen::Pause}, {"bonfire", Screen::Bonfire}, {"dead", Screen::Dead}, {"victory", Screen::Victory}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open_scene(row.name);
        EXPECT_EQ(loop.screen.id, row.screen);
        EXPECT_EQ(loop.next_screen, loop.screen);
        expect_start_up_world(loop);
    }
}

TEST_F(HarnessSceneWorlds, TheRelicChoiceOffersThreeBoonsRolledForTheWorld) {
    open_scene("boon");
    WorldState rolled = new_game_state(START_SEED);
    const ScreenState expected = relic_choice_with_rolled_offers(rolled);
    EXPECT_EQ(loop.screen.id, Screen::RelicChoice);
    EXPECT_EQ(loop.screen.offers, expected.offers);
    for (uint64_t offer : loop.screen.offers) EXPECT_NE(offer, NO_OFFER);
    EXPECT_EQ(loop.world->rng, rolled.rng);  // drawn from the world's own generator
    for (int b = 0; b < BOON_COUNT; ++b) EXPECT_EQ(loop.world->player.boons[size_t(b)], 0) << "boon " << b;
    EXPECT_LE(loop.world->toast_time, 0.0f);
    EXPECT_EQ(loop.world->depth, rolled.depth);
}

// Names no row lists play the start-up world, however near a scene's.
TEST_F(HarnessSceneWorlds, OtherNamesPlayTheStartUpWorld) {
    for (const char* name : {"boon1", "boon2", "Pause", "party2", ""}) {
        SCOPED_TRACE(name);
        open_scene(name);
        EXPECT_EQ(loop.screen.id, Screen::Playing);
        expect_start_up_world(loop);
    }
}

TEST_F(HarnessSceneWorlds, ThePartySceneIsTheTavernPreviewWithThePlayerPlaced) {
    loop.world = std::make_unique<WorldState>(new_game_state(START_SEED));
    loop.world->player.spell_cooldown = 3.0f;
    loop.harness.test_name = "party";
    setup_harness_scene(loop);
    const WorldState& w = *loop.world;
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(w.in_village, 1);
    EXPECT_EQ(w.village.in_tavern, 1);
    EXPECT_EQ(w.map.place, PlaceKind::Tavern);
    EXPECT_EQ(w.village.tipsiness, 0.6f);  // the "tavern" preview's own touch
    EXPECT_EQ(w.player.player_pos, PARTY_SCENE_PLAYER);
    EXPECT_EQ(w.player.smooth_pos, PARTY_SCENE_PLAYER);
    EXPECT_EQ(w.fov_pos, PARTY_SCENE_PLAYER);
    EXPECT_EQ(w.player.spell_cooldown, 0.0f);
    EXPECT_EQ(w.player.yaw, -1.5707964f);  // the preview's camera heading
}

// A copy that joins the party of this scene stands beside the host's point.
TEST_F(HarnessSceneWorlds, APartySceneJoinerStandsBesideTheHost) {
    NetSession joiner;
    joiner.is_host = false;
    joiner.own_id = UNKNOWN_MEMBER_ID;
    loop.net_session = std::move(joiner);
    open_scene("party");
    const WorldState& w = *loop.world;
    const Vec2 p = w.player.player_pos;
    EXPECT_GT(std::hypot(p.x - PARTY_SCENE_PLAYER.x, p.y - PARTY_SCENE_PLAYER.y), KNIGHT_FIGURE_REACH + PLAYER_RADIUS);
    EXPECT_TRUE(circle_is_free(w.map, p.x, p.y, PLAYER_RADIUS));
    EXPECT_EQ(w.village.in_tavern, 1);
    loop.net_session.reset();
}

TEST_F(HarnessSceneWorlds, StagedWorldsForTheScreenshotChecks) {
    loop.harness.stage = parse_stage_switch("run:5");
    open_scene("pause");
    EXPECT_EQ(loop.screen.id, Screen::Pause);
    EXPECT_EQ(loop.world->depth, 5u);
    EXPECT_EQ(loop.world->player.boons[BOON_IRON_VOW], 3);
    EXPECT_EQ(loop.world->player.vessel, 3u);
    EXPECT_EQ(loop.world->kills, 40u);
    EXPECT_TRUE(loop.new_best);

    loop.new_best = false;
    loop.harness.stage = parse_stage_switch("offers:2");
    open_scene("boon");
    EXPECT_EQ(loop.screen.id, Screen::RelicChoice);
    EXPECT_EQ(loop.screen.offers, (std::array<uint64_t, 3>{BOON_IRON_VOW, BOON_EMBERBRAND, NO_OFFER}));
    EXPECT_EQ(loop.next_screen, loop.screen);
    EXPECT_EQ(loop.world->toast, "Found a Firebomb - throw it with G");
    EXPECT_EQ(loop.world->player.boons[BOON_IRON_VOW], 1);
}

TEST(HarnessStageSwitch, ValuesAndRefusals) {
    const struct {
        const char* text;
        HarnessStage kind;
        uint32_t value;
    } cases[] = {
        {"run:5", HarnessStage::Run, 5},       {"run:99", HarnessStage::Run, 99},
        {"offers:0", HarnessStage::Offers, 0}, {"offers:3", HarnessStage::Offers, 3},
        {"run:0", HarnessStage::None, 0},      {"run:100", HarnessStage::None, 0},
        {"offers:4", HarnessStage::None, 0},   {"offers:", HarnessStage::None, 0},
        {"run:-1", HarnessStage::None, 0},     {"Run:5", HarnessStage::None, 0},
        {"run", HarnessStage::None, 0},        {"", HarnessStage::None, 0},
    };
    for (const auto& k : cases) {
        const StageSwitch s = parse_stage_switch(k.text);
        EXPECT_EQ(s.kind, k.kind) << k.text;
        EXPECT_EQ(s.value, k.value) << k.text;
    }
}

TEST(FireworksLine, CountsHeightsAndPassesOverNotANumber) {
    WorldState w = new_game_state(3);
    w.in_village = 1;
    EXPECT_EQ(format_fireworks_line(w, 2.5f), "rockets=0 maxy=0 hub=1 t=2.5\n");
    for (float y : {-2.5f, std::numeric_limits<float>::quiet_NaN(), -1.25f}) {
        VillageParticle p;
        p.y = y;
        w.village.village_particles.push_back(p);
    }
    // Every height below the ground: the greatest of them, not 0.
    EXPECT_EQ(format_fireworks_line(w, 3.0f), "rockets=3 maxy=-1.25 hub=1 t=3\n");
    w.village.village_particles[1].y = 7.5f;
    w.in_village = 0;
    EXPECT_EQ(format_fireworks_line(w, 3.0f), "rockets=3 maxy=7.5 hub=0 t=3\n");
}

// With the party scene and ORVEK_DBG both on, the fireworks line replaces
// the party's lines; the file never keeps what was in it before.
TEST_F(HarnessSceneWorlds, TheFireworksLineReplacesTheResultFile) {
    std::filesystem::create_directories(root);
    loop.shot_path = (root / "shot.png").string();
    const std::string result_path = loop.shot_path + ".txt";
    ASSERT_TRUE(write_file_replacing(result_path, "an older run's lines\n"));
    loop.party_test = true;
    loop.party_cast_test = true;
    loop.harness.fireworks_debug = true;
    PartyMember host;
    host.name = "Hosta";
    host.health = host.max_health = 100;
    loop.world->party.push_back(host);
    loop.wait_time = 1.0f;
    loop.game_clock = 1.5f;
    run_harness_frame_end(loop);
    EXPECT_TRUE(loop.quit);
    EXPECT_EQ(read_file(result_path).value_or("none"), format_fireworks_line(*loop.world, 1.5f));

    // The party's lines alone without it.
    loop.quit = false;
    loop.harness.fireworks_debug = false;
    run_harness_frame_end(loop);
    EXPECT_EQ(read_file(result_path).value_or("none"), "Hosta weapon=0 hp=100/100 cast=none");
}
