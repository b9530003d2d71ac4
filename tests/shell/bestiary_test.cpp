// The bestiary: its rules, and the screen driven frame by frame with no window.
#include <gtest/gtest.h>
#include <cmath>
#include "game/creature.h"
#include "game/creature_zoo.h"
#include "shell/bestiary_rules.h"
#include "shell/bestiary_screen.h"
#include "tests/shell/loop_fixture.h"

namespace {

// Tests the bestiary at two levels: its rule functions are called with plain numbers, and the
// whole screen is run through frames of scripted input. Both levels rest on one 5 s routine in
// which the creature steps in, winds up, strikes or recovers, and slides home. The fixture
// prepares a world and a creature, and each press runs one frame of 1/60 s, so a frame count is
// also a time. The tests then read the results from the shared loop: the entry, the clock, the
// camera and the world. A test that sets the entry by hand must also prepare its creature, since
// the frame is not asked to change entry.
Vec2 hall_centre(const WorldState& w) {
    const Room& r = w.map.rooms[w.map.exit_room];
    return {float(r.x) + 0.5f * float(r.w), float(r.y) + 0.5f * float(r.h)};
}

// Starts on entry 4, the Brute, whose strike the routine tests time. The entry number and the
// prepared creature are set separately and have to agree before the screen is shown.
struct Bestiary : LoopFixture {
    void SetUp() override {
        LoopFixture::SetUp();
        loop.world = std::make_unique<WorldState>(new_game_state(1307));
        loop.bestiary_index = 4;
        setup_creature_preview(*loop.world, 4);
        show(Screen::Bestiary);
    }
    // One frame with these keys pressed in it.
    void press(std::initializer_list<uint16_t> keys, float wheel = 0.0f) {
        // The input frame has to begin before the keys go down, so that they count as pressed in
        // the frame that runs next.
        input.next_frame(1.0f / 60);
        for (uint16_t k : keys) input.key(k);
        if (wheel != 0.0f) input.scroll(wheel);
        run_frame(loop);
        // Letting go here makes the same key a fresh press the next time, as when F opens the book
        // and later shuts it.
        for (uint16_t k : keys) input.unkey(k);
    }
    // Refers to the live creature and needs a non-empty list. After a change of entry it reads the
    // new creature, so a test that compares across frames copies what it needs first.
    const Creature& creature() const { return loop.world->creatures.front(); }
};

}  // namespace

TEST(BestiaryRules, EntriesWrapAndBothKeysKeep) {
    struct Case { uint64_t entry; bool left, right; uint64_t want; const char* name; };
    // The twelve entries run from 0 to 11 and form a ring: left of 0 is 11, right of 11 is 0. Left
    // and right together cancel out, so 5 stays 5.
    const Case cases[] = {
        {0, true, false, 11, "Hollow King"}, {11, false, true, 0, "Hollow"}, {5, true, true, 5, "Cultist"},
        {5, false, false, 5, "Cultist"},     {3, true, false, 2, "Crawler"}, {9, false, true, 10, "Bell Warden"},
    };
    for (const Case& c : cases) {
        uint64_t got = step_bestiary_entry(c.entry, c.left, c.right);
        EXPECT_EQ(got, c.want) << c.entry;
        EXPECT_EQ(bestiary_name(got), c.name);
    }
}

TEST(BestiaryRules, StatesOfMeleeAndRangedKinds) {
    struct Case { uint8_t kind; float t; uint8_t state; float in_state; };
    // The wind-up starts at 1.25 s, so 1.5 s is 0.25 s into it. It ends at 2.05 s: the Brute then
    // strikes until 2.62 s and recovers, giving 3.0 - 2.62 = 0.38, while the archer and the witch
    // go straight to recovering, giving 3.0 - 2.05 = 0.95. In the chase state the time is the
    // routine's own, as 4.0 for the Cultist shows.
    const Case cases[] = {
        {CREATURE_BRUTE, 2.3f, CREATURE_STRIKE, 0.25f},
        {CREATURE_SKELETAL_ARCHER, 2.3f, CREATURE_RECOVER, 0.25f},
        {CREATURE_BRUTE, 3.0f, CREATURE_RECOVER, 0.38f},
        {CREATURE_SKELETAL_ARCHER, 3.0f, CREATURE_RECOVER, 0.95f},
        {CREATURE_GNOME_WITCH, 2.1f, CREATURE_RECOVER, 0.05f},
        {CREATURE_HOLLOW, 0.5f, CREATURE_CHASE, 0.5f},
        {CREATURE_HOLLOW, 1.5f, CREATURE_WINDUP, 0.25f},
        {CREATURE_CULTIST, 4.0f, CREATURE_CHASE, 4.0f},
    };
    for (const Case& c : cases) {
        BestiaryPose p = bestiary_pose(c.t, c.t, {10, 20}, c.kind);
        EXPECT_EQ(p.ai_state, c.state) << int(c.kind) << " at " << c.t;
        EXPECT_NEAR(p.state_time, c.in_state, 1e-5f) << int(c.kind) << " at " << c.t;
    }
}

TEST(BestiaryRules, StepsInAndSlidesBack) {
    const Vec2 c{10, 20};
    // Half way through the step, smoothstep is one half: 0.375 units in.
    EXPECT_NEAR(bestiary_pose(0.625f, 0.625f, c, 0).position.x, 10 - 0.375f, 1e-5f);
    // The full step is 0.75 toward -x, and it is held through the wind-up.
    EXPECT_NEAR(bestiary_pose(2.0f, 2.0f, c, 0).position.x, 10 - 0.75f, 1e-5f);
    // Sliding back: at 4.325 s half of the way home.
    EXPECT_NEAR(bestiary_pose(4.325f, 4.325f, c, 0).position.x, 10 - 0.375f, 1e-5f);
    EXPECT_FLOAT_EQ(bestiary_pose(0.0f, 0.0f, c, 0).position.x, 10);
    EXPECT_FLOAT_EQ(bestiary_pose(1.0f, 1.0f, c, 0).position.y, 20);
    // Walking only while stepping in; the wind-up peaks before the strike.
    BestiaryPose walking = bestiary_pose(0.5f, 7.5f, c, 0);
    // The two times differ here to tell them apart: the idle phase follows the second, 7.5, while
    // the walk phase of 2.75 belongs to 0.5 s of the routine.
    EXPECT_FLOAT_EQ(walking.velocity.x, -1.0f);
    EXPECT_FLOAT_EQ(walking.walk_amount, 1.0f);
    EXPECT_FLOAT_EQ(walking.walk_phase, 2.75f);
    EXPECT_FLOAT_EQ(walking.idle_phase, 7.5f);
    EXPECT_FLOAT_EQ(bestiary_pose(1.8f, 1.8f, c, 0).walk_amount, 0.0f);
    EXPECT_FLOAT_EQ(bestiary_pose(2.0f, 2.0f, c, 0).windup_blend, 1.0f);
    EXPECT_FLOAT_EQ(bestiary_pose(2.2f, 2.2f, c, 0).swing_blend, 1.0f);
    EXPECT_FLOAT_EQ(bestiary_pose(1.9f, 1.9f, c, 0).swing_blend, 0.0f);
}

TEST(BestiaryRules, WeaponAnswersFovAndPages) {
    EXPECT_NEAR(bestiary_weapon(3.0f, false).swing_timer, 0.33f, 1e-5f);
    // With the flag set the swing stays at rest at the very time it would otherwise be under way.
    // The spell cooldown below still runs with it.
    EXPECT_FLOAT_EQ(bestiary_weapon(3.0f, true).swing_timer, 0.0f);
    EXPECT_FLOAT_EQ(bestiary_weapon(2.5f, false).swing_timer, 0.0f);
    EXPECT_NEAR(bestiary_weapon(4.05f, true).spell_cooldown, 0.24f, 1e-5f);
    EXPECT_FLOAT_EQ(bestiary_weapon(4.4f, false).spell_cooldown, 0.0f);
    EXPECT_FLOAT_EQ(bestiary_weapon(1.0f, false).swing_time, 0.78f);
    // Indexed by entry: 52 for entries 2 and 7, 69 for the last two, the Bell Warden and the
    // Hollow King, and 61 for the rest.
    const float fov[12] = {61, 61, 52, 61, 61, 61, 61, 52, 61, 61, 69, 69};
    for (uint64_t e = 0; e < 12; ++e) EXPECT_EQ(bestiary_fov(e), fov[e]) << e;
    EXPECT_EQ(next_book_page(0), 1);
    EXPECT_EQ(next_book_page(2), 0);
    // Time wraps every 5 s: 12.5 - 10 = 2.5. A negative time wraps upwards, -1 + 5 = 4, rather
    // than staying below zero.
    EXPECT_NEAR(bestiary_routine_time(12.5f), 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(bestiary_routine_time(-1.0f), 4.0f);
}

TEST_F(Bestiary, LeftOnTheFirstShowsTheKingAndBothKeysKeepTheEntry) {
    loop.bestiary_index = 0;
    setup_creature_preview(*loop.world, 0);
    press({KEY_LEFT});
    EXPECT_EQ(loop.bestiary_index, 11u);
    ASSERT_EQ(loop.world->creatures.size(), 1u);
    EXPECT_EQ(creature().kind, CREATURE_HOLLOW_KING);
    EXPECT_NEAR(loop.bestiary_clock, 1.0f / 60, 1e-6f);
    press({KEY_RIGHT});
    EXPECT_EQ(loop.bestiary_index, 0u);
    EXPECT_EQ(creature().kind, CREATURE_HOLLOW);

    // Thirty idle frames bring the clock to about half a second, so a restart to 1/60 could not be
    // mistaken for one more frame.
    for (int i = 0; i < 30; ++i) press({});
    const float clock = loop.bestiary_clock;
    const uint32_t serial = creature().serial;
    press({KEY_LEFT, KEY_RIGHT});
    EXPECT_EQ(loop.bestiary_index, 0u);
    EXPECT_EQ(creature().serial, serial);  // not prepared afresh
    EXPECT_NEAR(loop.bestiary_clock, clock + 1.0f / 60, 1e-5f);
}

TEST_F(Bestiary, RoutineDrivesTheCreatureAndTheView) {
    const Vec2 c = hall_centre(*loop.world);
    for (int i = 0; i < 138; ++i) press({});  // 2.3 s
    EXPECT_EQ(creature().state, CREATURE_STRIKE);
    // The strike began at 2.05 s, and 2.3 - 2.05 = 0.25. The tolerance is wider than one frame,
    // because 138 added steps need not sum to exactly 2.3.
    EXPECT_NEAR(creature().state_time, 0.25f, 0.02f);
    EXPECT_NEAR(creature().pos.x, c.x - 0.75f, 1e-3f);
    EXPECT_NEAR(loop.world->clock, 2.3f, 0.01f);
    const PlayerState& p = loop.world->player;
    EXPECT_EQ(p.spell, 1);
    EXPECT_EQ(p.last_spell, 1);
    EXPECT_EQ(p.focus, 100.0f);
    EXPECT_EQ(p.book_ease, 0.0f);
    EXPECT_EQ(loop.camera.fov_degrees, 61.0f);  // the Brute
    EXPECT_EQ(loop.screen.id, Screen::Bestiary);
    // The change to the title takes effect within the frame of the key press, so no further frame
    // is run before the check.
    press({KEY_ESCAPE});
    EXPECT_EQ(loop.screen.id, Screen::Title);
}

TEST_F(Bestiary, PreviewTimeHoldsThePose) {
    loop.harness.active = true;
    loop.harness.preview_time = 2.5f;
    press({});
    // A copy, not a reference: the later frames write to the live creature, and a reference would
    // compare it with itself.
    const Creature first = creature();
    for (int i = 0; i < 20; ++i) press({});
    EXPECT_EQ(creature().pos.x, first.pos.x);
    EXPECT_EQ(creature().state, CREATURE_STRIKE);  // the Brute strikes from 2.05 s to 2.62 s
    // 2.5 - 2.05 = 0.45, still the same after 21 frames because the preview time replaces the
    // running one.
    EXPECT_NEAR(creature().state_time, 0.45f, 1e-5f);
    EXPECT_EQ(creature().windup_pose, first.windup_pose);
    EXPECT_EQ(loop.world->clock, 2.5f);
    EXPECT_GT(loop.bestiary_clock, 0.3f);  // the screen's own clock still runs
}

TEST_F(Bestiary, WheelTurnsPagesForwardsOnlyInTheBook) {
    PlayerState& p = loop.world->player;
    press({}, 1.0f);
    EXPECT_EQ(p.book_page, 0);  // the book is shut
    press({KEY_F});
    EXPECT_TRUE(loop.book_test);
    EXPECT_EQ(p.book_ease, 1.0f);
    // Each wheel movement turns one page forwards, whatever its sign or size: -1 goes from 1 to 2,
    // 0.25 wraps from 2 to 0, and -3 still moves by one.
    const uint8_t want[] = {1, 2, 0, 1};
    const float wheels[] = {1.0f, -1.0f, 0.25f, -3.0f};
    for (int i = 0; i < 4; ++i) {
        press({}, wheels[i]);
        EXPECT_EQ(p.book_page, want[i]) << i;
        // The turn starts at 0.25 s and already loses one step in the frame that starts it,
        // leaving about 0.233.
        EXPECT_NEAR(p.page_turn, 0.25f - 1.0f / 60, 1e-6f);
    }
    press({});
    EXPECT_EQ(p.book_page, 1);
    EXPECT_NEAR(p.page_turn, 0.25f - 2.0f / 60, 1e-6f);
    // The book view keeps the frame step's field of view and survives a change of entry.
    loop.bestiary_index = 2;
    setup_creature_preview(*loop.world, 2);
    press({KEY_RIGHT});
    EXPECT_TRUE(loop.book_test);
    EXPECT_EQ(loop.camera.fov_degrees, camera_settings_of(loop.settings).fov_degrees);
    press({KEY_F});
    EXPECT_EQ(loop.camera.fov_degrees, 61.0f);  // entry 3, the Wraith
    press({KEY_LEFT});
    EXPECT_EQ(loop.camera.fov_degrees, 52.0f);  // entry 2, the Crawler
}

TEST_F(Bestiary, ShieldSceneRaisesTheShield) {
    loop.test_name = "shield";
    press({});
    EXPECT_EQ(loop.world->player.guard_ease, 1.0f);
    EXPECT_EQ(loop.world->player.block_flash, 0.24f);
    loop.test_name = "preview";
    // Cleared by hand, so a flash left from the shield scene cannot pass for one raised in the
    // next frame.
    loop.world->player.block_flash = 0;
    press({});
    EXPECT_EQ(loop.world->player.block_flash, 0.0f);
}

TEST_F(LoopFixture, CombatPreviewOpensTheKingWithTheBookShut) {
    // The open book and the clock at 3 are leftovers that opening the preview has to clear.
    loop.book_test = true;
    loop.bestiary_clock = 3;
    open_combat_preview(loop);
    // Only the request for the screen is checked, since no frame runs here to carry it out.
    EXPECT_EQ(loop.next_screen.id, Screen::Bestiary);
    EXPECT_EQ(loop.bestiary_index, 11u);
    EXPECT_EQ(loop.bestiary_clock, 0.0f);
    EXPECT_FALSE(loop.book_test);
    EXPECT_EQ(loop.world->depth, 3u);
    ASSERT_EQ(loop.world->creatures.size(), 1u);
    EXPECT_EQ(loop.world->creatures[0].kind, CREATURE_HOLLOW_KING);
}

TEST_F(LoopFixture, HarnessPreviewTakesTheEntryAndTheSpread) {
    loop.harness.preview_mob = 6;
    loop.harness.book_spread = 2;
    set_up_bestiary_preview(loop, true);
    EXPECT_EQ(loop.bestiary_index, 6u);
    EXPECT_TRUE(loop.book_test);
    EXPECT_EQ(loop.world->player.book_page, 2);
    ASSERT_EQ(loop.world->creatures.size(), 1u);
    EXPECT_EQ(loop.world->creatures[0].kind, CREATURE_GNOME_WITCH);
}
