// The settings as a frame hands them on: the camera record the renderer
// builds its eye from, and the player command read from the bindings.
#include <gtest/gtest.h>

#include <cmath>

#include "game/depth_map.h"
#include "game/player.h"
#include "game/terrain.h"
#include "game/world.h"
#include "platform/input.h"
#include "render/frame_camera.h"
#include "shell/settings.h"

namespace {

// A player walking sideways (to its right) while the screen shakes: each
// camera toggle has something to act on.
WorldState shaken_walker() {
    WorldState world;
    world.map = new_map_grid(1);
    world.player.player_pos = {10.0f, 10.0f};
    world.player.yaw = 0.0f;               // forward +x, right +z
    world.player.move_vel = {0.0f, 4.0f};  // 4 units a second to the right
    world.shake = 1.0f;
    world.clock = 0.3f;
    return world;
}

TEST(CameraToggles, EachToggleChangesWhatTheCameraDoes) {
    const WorldState world = shaken_walker();
    const float t = world.clock;
    const float ground = ground_height(world.map, 10.0f, 10.0f);
    struct Case {
        bool shake, camfx;
        float eye_dx, eye_dy, eye_dz;  // from the still eye (10, ground + 0.95, 10)
        float roll;                    // radians
    };
    const float s = 0.06f;  // shake 1 moves the eye up to 0.06 units
    const Case cases[] = {
        {false, false, 0, 0, 0, 0},
        {true, false, s * std::sin(91 * t), s * std::cos(77 * t), s * std::sin(63 * t), 0},
        {false, true, 0, 0, 0, 0.011f * 4.0f},
        {true, true, s * std::sin(91 * t), s * std::cos(77 * t), s * std::sin(63 * t), 0.011f * 4.0f},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.shake = c.shake;
        settings.camfx = c.camfx;
        const CameraSettings camera = camera_settings_of(settings);
        const FrameCamera cam = build_frame_camera(world, camera, 16.0f / 9.0f);
        SCOPED_TRACE(testing::Message() << "shake " << c.shake << " camfx " << c.camfx);
        EXPECT_NEAR(cam.eye.x - 10.0f, c.eye_dx, 1e-5f);
        EXPECT_NEAR(cam.eye.y - (ground + 0.95f), c.eye_dy, 1e-5f);
        EXPECT_NEAR(cam.eye.z - 10.0f, c.eye_dz, 1e-5f);
        EXPECT_NEAR(cam.roll, c.roll, 1e-6f);
    }
}

TEST(CameraToggles, FieldOfViewAndLookSpeedFollowTheirLevels) {
    struct Case {
        float fov, sens;
        float degrees, look_speed;
    };
    for (Case c : {Case{0.0f, 0.0f, 60.0f, 0.2f}, Case{0.45f, 0.3f, 82.5f, 1.04f}, Case{1.0f, 1.0f, 110.0f, 3.0f}}) {
        Settings settings;
        settings.fov = c.fov;
        settings.sens = c.sens;
        const CameraSettings camera = camera_settings_of(settings);
        EXPECT_FLOAT_EQ(camera.fov_degrees, c.degrees) << c.fov;
        EXPECT_FLOAT_EQ(camera.look_speed, c.look_speed) << c.sens;
        EXPECT_FLOAT_EQ(build_frame_camera(shaken_walker(), camera, 1.0f).fov_degrees, c.degrees);
    }
}

// Crouch held on its default key: the player's frames ease the crouch in at
// 12 a second, and the eye sinks with it, 0.36 at a full crouch; let go, it
// rises back to the standing 0.95. A player standing still (no gait bob).
TEST(CameraEye, CrouchLowersTheEyeAndStandingUpRaisesIt) {
    constexpr float DT = 1.0f / 64.0f;  // seconds, exact in binary
    WorldState world;
    world.map = new_map_grid(1);
    world.player.player_pos = {10.0f, 10.0f};
    const float ground = ground_height(world.map, 10.0f, 10.0f);
    const Settings settings;
    const CameraSettings camera = camera_settings_of(settings);
    ScriptedInput input;
    // Frames with Crouch held or not; the eye's height above the ground after them.
    auto frames = [&](int count, bool crouch) {
        for (int i = 0; i < count; ++i) {
            input.next_frame(DT);
            if (crouch) input.key(settings.bindings[ACTION_CROUCH].key);
            else input.unkey(settings.bindings[ACTION_CROUCH].key);
            const PlayerCommand command = read_player_command(settings.bindings, false);
            if (run_player_prologue(world, command, DT)) update_player(world, command, DT, NO_VOICE_SPELL);
        }
        return build_frame_camera(world, camera, 16.0f / 9.0f).eye.y - ground;
    };
    EXPECT_NEAR(frames(1, false), 0.95f, 1e-5f);
    EXPECT_NEAR(frames(1, true), 0.95f - 0.36f * 0.1875f, 1e-5f);  // 12 × 1/64 of the way down
    EXPECT_NEAR(frames(63, true), 0.95f - 0.36f, 1e-4f);           // a second: all but 2e-6 of it
    EXPECT_NEAR(frames(1, false), 0.95f - 0.36f * 0.8125f, 1e-4f);
    EXPECT_NEAR(frames(63, false), 0.95f, 1e-4f);
}

// Each action's default control sets exactly its own field of the command;
// held actions stay set while held, pressed ones only on the first frame.
TEST(PlayerCommandFromBindings, EachActionSetsItsOwnField) {
    struct Case {
        BindingAction action;
        bool PlayerCommand::*field;
        bool held;  // true: counts while held; false: only on the press
    };
    const Case cases[] = {
        {ACTION_UP, &PlayerCommand::forward, true},     {ACTION_DOWN, &PlayerCommand::back, true},
        {ACTION_LEFT, &PlayerCommand::left, true},      {ACTION_RIGHT, &PlayerCommand::right, true},
        {ACTION_ATTACK, &PlayerCommand::attack, true},  {ACTION_SPRINT, &PlayerCommand::sprint, true},
        {ACTION_CROUCH, &PlayerCommand::crouch, true},  {ACTION_GUARD, &PlayerCommand::guard, true},
        {ACTION_BOLT, &PlayerCommand::cast, false},     {ACTION_ROLL, &PlayerCommand::roll, false},
        {ACTION_FLASK, &PlayerCommand::flask, false},   {ACTION_INTERACT, &PlayerCommand::interact, false},
        {ACTION_MAP, &PlayerCommand::map, false},       {ACTION_JUMP, &PlayerCommand::jump, false},
    };
    const auto& bindings = DEFAULT_BINDINGS;
    for (const Case& c : cases) {
        SCOPED_TRACE(binding_to_config_name(bindings[c.action]));
        ScriptedInput input;
        input.next_frame(1.0f / 60);
        const KeyBinding& b = bindings[c.action];
        if (b.kind == 1) input.click(b.button);
        else input.key(b.key);
        PlayerCommand first = read_player_command(bindings, false);
        EXPECT_TRUE(first.*(c.field));
        int set = 0;
        for (const Case& other : cases) set += first.*(other.field);
        EXPECT_EQ(set, 1) << "only its own field";
        input.next_frame(1.0f / 60);  // still held
        EXPECT_EQ(read_player_command(bindings, false).*(c.field), c.held);
    }
}

TEST(PlayerCommandFromBindings, RebindingMovesTheActionAndMouseLookNeedsTheGrab) {
    std::array<KeyBinding, BINDING_COUNT> bindings = DEFAULT_BINDINGS;
    bindings[ACTION_JUMP] = mouse_binding(MOUSE_MIDDLE);
    ScriptedInput input;
    input.next_frame(1.0f / 60);
    input.key(KEY_SPACE);
    input.move_mouse(30.0f, -12.0f);
    PlayerCommand loose = read_player_command(bindings, false);
    EXPECT_FALSE(loose.jump);
    EXPECT_FALSE(loose.cursor_grabbed);
    EXPECT_EQ(loose.look_dx, 0.0f);
    PlayerCommand grabbed = read_player_command(bindings, true);
    EXPECT_TRUE(grabbed.cursor_grabbed);
    EXPECT_FLOAT_EQ(grabbed.look_dx, current_input().mouse_dx);
    EXPECT_FLOAT_EQ(grabbed.look_dy, current_input().mouse_dy);
    EXPECT_NE(grabbed.look_dx, 0.0f);
    input.click(MOUSE_MIDDLE);
    EXPECT_TRUE(read_player_command(bindings, false).jump);
}

}  // namespace
