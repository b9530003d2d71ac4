// The player's controls end to end, the way the game loop drives them: the
// frame's input is scripted, the command is read from the default bindings
// and the world steps once. Each table sits on a threshold, so a control
// wired to the wrong binding, a press counted twice or a scaling mistake in
// the mouse look shows up as the wrong side of it.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world_update.h"
#include "platform/input.h"
#include "shell/key_binding.h"
#include "shell/settings.h"
#include "tests/game/player_fixture.h"
#include "village/village_services.h"

namespace {

// One frame as the playing screen runs it: the command from the default
// bindings, then the world's step.
void step(WorldState& w, bool grabbed = false, uint8_t voice = NO_VOICE_SPELL) {
    update_world(w, read_player_command(DEFAULT_BINDINGS, grabbed), TEST_DT, voice);
}

size_t sound_count(const WorldState& w, uint8_t id) {
    size_t n = 0;
    for (const SoundEvent& s : w.sounds) n += s.id == id ? 1 : 0;
    return n;
}

// Dodge roll (Left Control): 13.2 stamina is enough and leaves 0, 13.1 is
// refused with the fail sound and costs nothing.
TEST(ScriptedControls, RollStaminaThresholdThroughItsBinding) {
    struct Case {
        float stamina;
        bool rolls;
        float left;
    } cases[] = {{13.1f, false, 13.1f}, {13.2f, true, 0.0f}, {30.0f, true, 8.0f}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.stamina = c.stamina;
        w.player.stamina_delay = 1.0f;  // no regeneration this frame
        s.next_frame(TEST_DT);
        s.key(KEY_LEFT_CONTROL);
        step(w);
        EXPECT_EQ(w.player.roll_timer > 0.0f, c.rolls) << c.stamina;
        EXPECT_EQ(sound_count(w, 16), c.rolls ? 0u : 1u) << c.stamina;
        EXPECT_NEAR(w.player.stamina, c.left, 1e-5f) << c.stamina;
        // Held on: no second roll and no second refusal from the same press
        // once its buffer has run out.
        for (int i = 0; i < 30; ++i) {
            s.next_frame(TEST_DT);
            w.sounds.clear();
            step(w);
        }
        EXPECT_EQ(sound_count(w, 16), 0u) << c.stamina;
    }
}

// Mouse look with the cursor grabbed, 1280 x 720 window, look speed 1.6: a
// motion of (mx, my) pixels is (2 mx / 1280, 2 my / 720) in window units;
// the frame turns only while that vector is shorter than 0.6, and then yaw
// grows by 1.15 × 1.6 × 2 mx / 720 and pitch falls by 1.15 × 1.6 × 2 my / 720.
TEST(ScriptedControls, MouseLookJumpLimitThroughTheMouse) {
    struct Case {
        float mx, my;
        bool turns;
    } cases[] = {
        {383.0f, 0.0f, true},    {384.0f, 0.0f, false},  // 0.5984 and 0.6 across
        {0.0f, 215.0f, true},    {0.0f, -216.0f, false},  // 0.5972 and 0.6 down
        {300.0f, 150.0f, false},  // 0.469 and 0.417: each under, together 0.627
        {250.0f, -100.0f, true},  // together 0.479
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        s.resize(1280, 720);
        s.next_frame(TEST_DT);
        s.move_mouse(640.0f, 360.0f);
        WorldState w = open_room_world();
        w.player.look_speed = 1.6f;
        s.next_frame(TEST_DT);
        s.move_mouse(640.0f + c.mx, 360.0f + c.my);
        step(w, true);
        const float k = 1.15f * 1.6f;
        const float want_yaw = c.turns ? k * 2.0f * c.mx / 720.0f : 0.0f;
        const float want_pitch = c.turns ? -k * 2.0f * c.my / 720.0f : 0.0f;
        EXPECT_NEAR(w.player.yaw, want_yaw, 1e-4f) << c.mx << "," << c.my;
        EXPECT_NEAR(w.player.pitch, want_pitch, 1e-4f) << c.mx << "," << c.my;
        // The same motion with the cursor free turns nothing.
        WorldState loose = open_room_world();
        step(loose, false);
        EXPECT_EQ(loose.player.yaw, 0.0f);
    }
}

// Attack (left button): the first swing costs 9 and needs half of it.
TEST(ScriptedControls, SwingStaminaThresholdThroughTheLeftButton) {
    struct Case {
        float stamina;
        bool swings;
        float left;
    } cases[] = {{4.4f, false, 4.4f}, {4.5f, true, 0.0f}, {12.0f, true, 3.0f}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.stamina = c.stamina;
        w.player.stamina_delay = 1.0f;
        s.next_frame(TEST_DT);
        s.click(MOUSE_LEFT);
        step(w);
        EXPECT_EQ(w.player.swing_timer > 0.0f, c.swings) << c.stamina;
        EXPECT_EQ(sound_count(w, 0), c.swings ? 1u : 0u) << c.stamina;  // no sound for a swing that does not start
        EXPECT_NEAR(w.player.stamina, c.left, 1e-5f) << c.stamina;
    }
}

// Cast spell (right button) with Soul Bolt: focus regenerates 7 a second
// before the cast, so over one frame of 1/64 s the threshold 20 is met from
// 20 − 7/64 = 19.890625 and missed just below.
TEST(ScriptedControls, SpellCostThresholdThroughTheCastButton) {
    struct Case {
        float focus;
        bool casts;
    } cases[] = {{19.88f, false}, {19.890625f, true}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.focus = c.focus;
        s.next_frame(TEST_DT);
        s.click(MOUSE_RIGHT);
        step(w);
        EXPECT_EQ(sound_count(w, 5), c.casts ? 1u : 0u) << c.focus;
        EXPECT_EQ(sound_count(w, 16), c.casts ? 0u : 1u) << c.focus;
        EXPECT_NEAR(w.player.focus, c.casts ? 0.0f : c.focus + 7.0f * TEST_DT, 1e-4f) << c.focus;
        EXPECT_EQ(w.projectiles.size(), c.casts ? 1u : 0u);
    }
}

// Interact (E) with a reliquary and a saint both in reach: the prompt is the
// later object's, the press opens the earlier one only.
TEST(ScriptedControls, InteractActsOnTheFirstObjectInReach) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.health = 40.0f;
    LevelObject reliquary;
    reliquary.kind = OBJECT_RELIQUARY;
    reliquary.x = 21.3f;
    reliquary.y = 20.5f;
    LevelObject saint = reliquary;
    saint.kind = OBJECT_WEEPING_SAINT;
    saint.x = 19.7f;
    w.objects = {reliquary, saint};
    s.next_frame(TEST_DT);
    step(w);
    ASSERT_TRUE(w.prompt.has_value());
    EXPECT_EQ(*w.prompt, "[E]  Pray at the weeping saint");
    s.next_frame(TEST_DT);
    s.key(KEY_E);
    step(w);
    EXPECT_EQ(w.objects[0].used, 1);
    EXPECT_EQ(w.objects[1].used, 0);
    EXPECT_EQ(w.action, REQUEST_RELIC_CHOICE);
    EXPECT_EQ(w.player.health, 40.0f);
}

// Demolishing with X in build mode: a finished Storage Chest (4 logs and 1
// stone) gives back half of each rounded down, 2 Wood and no Stone; a
// Campfire with 3 of its 5 materials in (2 logs, 3 stones) gives back the 2
// logs and the 1 stone put in.
TEST(ScriptedControls, DemolishRefundThroughX) {
    install_village_services();
    struct Case {
        uint8_t kind, progress;
        uint32_t wood, stone;
    } cases[] = {{6, 5, 2, 0}, {7, 3, 2, 1}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.village.build_mode = 1;
        w.player.player_pos = Vec2{80.5f, 50.5f};  // 1.7 ahead is cell (82, 50)
        BuildCell& cell = w.village.cells[82 + 192 * 50];
        cell.kind = c.kind;
        cell.progress = c.progress;
        s.next_frame(TEST_DT);
        s.key(KEY_X);
        step(w);
        EXPECT_EQ(w.village.inv[0], c.wood) << int(c.kind);
        EXPECT_EQ(w.village.inv[1], c.stone) << int(c.kind);
        EXPECT_EQ(w.village.cells[82 + 192 * 50].kind, 0);
    }
}

}  // namespace
