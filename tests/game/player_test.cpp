// The player's frame: mouse look, the jump and its landing, the roll, the
// flask, firebombs, movement and the push-out, driven by commands and by
// scripted key presses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/player.h"
#include "game/scalar.h"
#include "player_fixture.h"

namespace {

float apart(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Each row sits on one side of the 0.6 limit on its own axis: 383 pixels across is 0.598 and
// turns, 384 is exactly 0.6 and is dropped. Down the 720 pixels, 215 is 0.597 and 216 is 0.6.
TEST(PlayerPrologue, MouseLookTurnsOnlyBelowTheJumpLimit) {
    // 1280 x 720: one pixel across is 2/1280 normalised, so 384 pixels is 0.6.
    struct Case {
        float dx, dy;
        bool turns;
    } cases[] = {{383.0f, 0.0f, true}, {384.0f, 0.0f, false}, {0.0f, 215.0f, true}, {0.0f, 216.0f, false},
                 {-200.0f, -100.0f, true}};
    for (const Case& c : cases) {
        ScriptedInput s;
        // The expected angles below divide by 1280 and 720, so the window must have this size
        // before the prologue runs.
        s.resize(1280, 720);
        WorldState w = open_room_world();
        w.player.look_speed = 1.6f;
        PlayerCommand cmd;
        cmd.cursor_grabbed = true;
        cmd.look_dx = c.dx;
        cmd.look_dy = c.dy;
        run_player_prologue(w, cmd, TEST_DT);
        float k = 1.15f * 1.6f;
        // Normalised movement times the gain 1.15 * 1.6 = 1.84, then times the aspect ratio. For
        // 383 pixels that is 0.598 * 1.84 * 1.778, about 1.96 radians.
        float want_yaw = c.turns ? c.dx * 2.0f / 1280.0f * k * 1280.0f / 720.0f : 0.0f;
        // Moving the mouse down (positive dy) lowers the pitch, and no aspect factor applies. One
        // accepted movement stays under 0.6 * 1.84 = 1.104, so the clamp is not reached here;
        // PitchStopsAtItsLimit covers it.
        float want_pitch = c.turns ? std::clamp(-c.dy * 2.0f / 720.0f * k, -1.35f, 1.35f) : 0.0f;
        EXPECT_NEAR(w.player.yaw, want_yaw, 1e-5f) << c.dx << "," << c.dy;
        EXPECT_NEAR(w.player.pitch, want_pitch, 1e-5f) << c.dx << "," << c.dy;
    }
}

// Each variant breaks one condition and keeps the others: 0 has no cursor grab, 1 has the
// autopilot on, 2 has a dead player. A turn therefore points to the one check that failed, and the
// variant number is printed with it.
TEST(PlayerPrologue, NoLookWithoutTheGrabUnderTheAutopilotOrWhenDead) {
    ScriptedInput s;
    for (int variant = 0; variant < 3; ++variant) {
        WorldState w = open_room_world();
        PlayerCommand cmd;
        cmd.cursor_grabbed = variant != 0;
        cmd.look_dx = 50.0f;
        w.player.autopilot = variant == 1;
        w.player.dead = variant == 2;
        run_player_prologue(w, cmd, TEST_DT);
        EXPECT_EQ(w.player.yaw, 0.0f) << variant;
    }
}

TEST(PlayerPrologue, PitchStopsAtItsLimit) {
    ScriptedInput s;
    WorldState w = open_room_world();
    PlayerCommand cmd;
    cmd.cursor_grabbed = true;
    cmd.look_dy = -200.0f;  // upward
    // The same upward movement is repeated so that the pitch adds up past the limit. Clamping
    // yields the limit itself, which is why the comparison below can be exact.
    for (int i = 0; i < 20; ++i) run_player_prologue(w, cmd, TEST_DT);
    EXPECT_EQ(w.player.pitch, 1.35f);
}

// The limit itself is silent: -2.75 becomes exactly -3.0 and makes no sound, while -2.76 becomes
// -3.01 and does. The first result is exact because both 2.75 and the 1/64 s step are exact in
// binary.
TEST(PlayerPrologue, LandingSoundNeedsMoreThanThreeUnitsASecondDown) {
    // After one step of 1/64 s the speed is the start − 0.25.
    struct Case {
        float start_speed;
        bool sound;
    } cases[] = {{-2.75f, false}, {-2.76f, true}, {-1.0f, false}, {-6.0f, true}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        // Low enough to land within the single step even in the slowest case, where the speed is
        // -1.25 and the fall is about 0.0195.
        w.player.jump_height = 0.01f;
        w.player.jump_speed = c.start_speed;
        run_player_prologue(w, PlayerCommand{}, TEST_DT);
        EXPECT_EQ(w.player.jump_height, 0.0f);
        EXPECT_EQ(w.player.jump_speed, 0.0f);
        EXPECT_EQ(has_sound(w, 17), c.sound) << c.start_speed;
        // A hard landing leaves the dip timer at its full 0.2. A soft one does not set it, so it
        // just shows one frame of countdown below zero.
        EXPECT_EQ(w.player.landing_dip, c.sound ? 0.2f : -TEST_DT) << c.start_speed;
    }
}

// A held frame returns false, which makes player_frame skip update_player, and the run time must
// stand still with it. The pause of 0.03 s is longer than one step of 1/64 s, so it cannot run out
// within the first call.
TEST(PlayerPrologue, HitstopHoldsTheFrameAndDeathAsksForTheScreen) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.hitstop = 0.03f;
    EXPECT_FALSE(run_player_prologue(w, PlayerCommand{}, TEST_DT));
    EXPECT_EQ(w.run_time, 0.0f);
    w.hitstop = 0.0f;
    EXPECT_TRUE(run_player_prologue(w, PlayerCommand{}, TEST_DT));
    EXPECT_EQ(w.run_time, TEST_DT);
    w.player.dead = true;
    // Shorter than one step, so a single prologue call is enough to raise the request.
    w.player.death_timer = 0.01f;
    run_player_prologue(w, PlayerCommand{}, TEST_DT);
    EXPECT_EQ(w.action, REQUEST_DEATH);
}

TEST(PlayerRoll, StaminaThreshold) {
    struct Case {
        float stamina;
        bool rolls;
        float left;
    } cases[] = {{13.1f, false, 13.1f}, {13.2f, true, 0.0f}, {40.0f, true, 18.0f}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.stamina = c.stamina;
        w.player.stamina_delay = 1.0f;  // no regeneration this frame
        PlayerCommand cmd;
        cmd.roll = true;
        player_frame(w, cmd);
        EXPECT_EQ(w.player.roll_timer > 0.0f, c.rolls) << c.stamina;
        EXPECT_EQ(has_sound(w, 16), !c.rolls) << c.stamina;
        EXPECT_EQ(has_sound(w, 4), c.rolls) << c.stamina;
        EXPECT_NEAR(w.player.stamina, c.left, 1e-5f) << c.stamina;
    }
}

// The second press comes while the first roll is still running and must be remembered until that
// roll ends. The button is not held: the frames after it get empty commands, so a new roll can
// come from the stored press alone.
TEST(PlayerRoll, APressJustBeforeTheRollEndsStillRolls) {
    ScriptedInput s;
    WorldState w = open_room_world();
    PlayerCommand press;
    press.roll = true;
    player_frame(w, press);
    ASSERT_GT(w.player.roll_timer, 0.0f);
    // Frames until 0.1 s of the roll are left, then the second press.
    while (w.player.roll_timer > 0.1f) player_frame(w, PlayerCommand{});
    player_frame(w, press);
    int frames = 0;
    float last_timer = w.player.roll_timer;
    bool rolled_again = false;
    // A running roll only counts down, so a timer higher than on the previous frame means that a
    // new roll began. Twenty frames are about 0.31 s, well past the 0.1 s or less that was left.
    while (frames++ < 20) {
        player_frame(w, PlayerCommand{});
        if (w.player.roll_timer > last_timer) rolled_again = true;
        last_timer = w.player.roll_timer;
    }
    EXPECT_TRUE(rolled_again);
}

TEST(PlayerRoll, RollingWhileDrinkingLosesTheFlask) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.health = 50.0f;
    PlayerCommand drink;
    drink.flask = true;
    player_frame(w, drink);
    // The flask is taken when the drink starts, not when it heals, so cancelling the drink gives
    // nothing back.
    ASSERT_EQ(w.player.flasks, 2u);
    ASSERT_GT(w.player.drink_timer, 0.0f);
    PlayerCommand roll;
    roll.roll = true;
    player_frame(w, roll);
    // 80 frames are 1.25 s, longer than the 60 frames within which an undisturbed drink heals in
    // the flask test. Health still at 50 therefore means cancelled, not late.
    for (int i = 0; i < 80; ++i) player_frame(w, PlayerCommand{});
    EXPECT_EQ(w.player.flasks, 2u);
    EXPECT_EQ(w.player.health, 50.0f);
}

// A flask heals 45 * (1 + 0.25 * level), capped at 100. From 20 at level 1 it adds 56.25 and gives
// 76.25; from 50 at level 2 it adds 67.5 and stops at 100. Full health or no flasks refuses the
// drink with sound 16 and spends nothing.
TEST(PlayerFlask, HealsAfterTheDrinkOrRefuses) {
    struct Case {
        float health;
        uint32_t flasks;
        uint8_t deep_flask;
        float healed;
    } cases[] = {{50.0f, 3, 0, 95.0f}, {50.0f, 3, 2, 100.0f}, {20.0f, 3, 1, 76.25f}, {100.0f, 3, 0, 100.0f},
                 {50.0f, 0, 0, 50.0f}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.health = c.health;
        w.player.flasks = c.flasks;
        // Slot 15 of the boons holds the level that strengthens the flask.
        w.player.boons[15] = c.deep_flask;
        PlayerCommand cmd;
        cmd.flask = true;
        player_frame(w, cmd);
        bool drinks = c.flasks > 0 && c.health < 100.0f;
        EXPECT_EQ(has_sound(w, 16), !drinks);
        for (int i = 0; i < 60; ++i) player_frame(w, PlayerCommand{});
        EXPECT_NEAR(w.player.health, c.healed, 1e-4f) << c.health << " " << int(c.deep_flask);
        EXPECT_EQ(w.player.flasks, drinks ? c.flasks - 1 : c.flasks);
        // The text shows the full strength of the flask cut to a whole number, not the health
        // gained: level 2 from 50 health reads +67 although just 50 points fit under the cap.
        if (drinks) {
            ASSERT_FALSE(w.floating_texts.empty());
            EXPECT_EQ(w.floating_texts.back().text,
                      "+" + std::to_string(static_cast<int>(45.0f * (1.0f + 0.25f * c.deep_flask))));
        }
    }
}

// The point moves from the player in steps of 0.3 along the view and stays at the last one that is
// open. From 20.4 the fifth step is 21.9 and the sixth, 22.2, would enter column 22. When the
// first step is already closed, the bomb lands at the player's own position.
TEST(PlayerFirebomb, LandingPoint) {
    struct Case {
        int32_t wall_x;  // rock column, 0 for none
        float start_x;
        float want_x;
        bool blocked = false;  // the column is open floor, blocked by a built piece
    } cases[] = {
        {0, 15.5f, 15.5f + 3.9f},   // open: 13 steps of 0.3
        {22, 20.4f, 20.4f + 5 * 0.3f},  // 21.9 is the last point before column 22
        {21, 20.9f, 20.9f},          // the first step already lands in rock
        {22, 20.4f, 20.4f + 5 * 0.3f, true},  // a blocked cell stops it like rock
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        // The floor stays open here, so the blocked layer alone has to stop the bomb.
        if (c.wall_x && c.blocked) {
            for (int32_t y = 0; y < MAP_HEIGHT; ++y) w.map.blocked[cell_index(c.wall_x, y)] = 1;
        } else if (c.wall_x) {
            wall_column(w, c.wall_x);
        }
        w.player.player_pos = Vec2{c.start_x, 20.5f};
        Vec2 at = firebomb_landing_point(w);
        EXPECT_NEAR(at.x, c.want_x, 1e-4f) << c.wall_x;
        EXPECT_NEAR(at.y, 20.5f, 1e-4f);
        // Thrown with G: one bomb spent, the blast where it lands.
        w.player.bombs = 1;
        // The throw is read from the scripted keys, not from the command, which stays empty. The
        // new input frame is opened first and the press made in it, before player_frame looks for
        // it.
        s.next_frame(TEST_DT);
        s.key(KEY_G);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.player.bombs, 0u);
        // The blast adds at least two rings, and the one with the damage radius of 2.8 must be the
        // last, because the checks below read back().
        ASSERT_GE(w.rings.size(), 2u);
        EXPECT_NEAR(w.rings.back().x, c.want_x, 1e-4f);
        EXPECT_EQ(w.rings.back().end_radius, 2.8f);
        EXPECT_TRUE(has_sound(w, 14));
        // The shake starts at 0.5 or more and may already have faded for one frame at 1.6 a
        // second, so 0.475 is the lowest value accepted.
        EXPECT_EQ(w.shake >= 0.5f - 1.6f * TEST_DT, true);
    }
}

// The bomb lands at 20.5 + 3.9 = 24.4 and reaches 2.8 further, to 27.2. The first creature is
// centred on that edge and is hurt; the second, at 27.7, is half a unit beyond it and must keep
// its full health.
TEST(PlayerFirebomb, BlastHurtsACreatureInReachOnly) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 20.5f + 3.9f + 2.8f, 20.5f));  // edge + radius
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 20.5f + 3.9f + 3.3f, 20.5f));
    s.next_frame(TEST_DT);
    s.key(KEY_G);
    player_frame(w, PlayerCommand{});
    EXPECT_LT(w.creatures[0].health, 1000.0f);
    EXPECT_EQ(w.creatures[1].health, 1000.0f);
}

// At full health the key does nothing: the elixir stays and focus remains near 10. When hurt, one
// elixir fills both health and focus, even though focus alone being low is no reason to drink.
TEST(PlayerElixir, RestoresHealthAndFocusOnlyWhenHurt) {
    for (float health : {40.0f, 100.0f}) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.health = health;
        w.player.focus = 10.0f;
        w.player.elixirs = 1;
        s.next_frame(TEST_DT);
        s.key(KEY_H);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.player.elixirs, health < 100.0f ? 0u : 1u);
        EXPECT_EQ(w.player.health, 100.0f);
        EXPECT_EQ(w.player.focus >= 99.9f, health < 100.0f);
    }
}

// Opposite keys cancel to a standstill. Forward and right together give 3.7 * 0.7071 = 2.62 on
// each axis, so a diagonal walk is no faster than a straight one. With yaw 0, left is -y. One
// second covers at most 3.7 units, too short to meet a wall from the middle of the room.
TEST(PlayerMovement, DirectionsAddUpAndNormalise) {
    struct Case {
        bool f, b, l, r;
        float want_x, want_y;  // unit direction with yaw 0
    } cases[] = {
        {true, true, false, false, 0.0f, 0.0f},
        {true, false, false, true, 0.70710677f, 0.70710677f},
        {false, false, true, false, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        PlayerCommand cmd;
        cmd.forward = c.f;
        cmd.back = c.b;
        cmd.left = c.l;
        cmd.right = c.r;
        for (int i = 0; i < 64; ++i) player_frame(w, cmd);  // one second: the velocity has settled
        EXPECT_NEAR(w.player.move_vel.x, 3.7f * c.want_x, 1e-3f);
        EXPECT_NEAR(w.player.move_vel.y, 3.7f * c.want_y, 1e-3f);
    }
}

// Two seconds at 3.7 would cover 7.4 units, and the rock is 1.5 away, so the player is pressing
// against it long before the end. The circle may stop up to 0.21 short of the rock but must not
// overlap it, and the blocked velocity must be exactly zero, not merely small.
TEST(PlayerMovement, WallsStopTheWalkAndItsVelocity) {
    ScriptedInput s;
    WorldState w = open_room_world();
    wall_column(w, 22);
    PlayerCommand cmd;
    cmd.forward = true;
    for (int i = 0; i < 128; ++i) player_frame(w, cmd);
    EXPECT_NEAR(w.player.player_pos.x, 22.0f - PLAYER_RADIUS, 0.21f);
    EXPECT_LE(w.player.player_pos.x + PLAYER_RADIUS, 22.0f);
    EXPECT_EQ(w.player.move_vel.x, 0.0f);
}

TEST(PlayerMovement, SlideJumpKeepsTheSlideSpeed) {
    ScriptedInput s;
    WorldState w = open_room_world();
    // Starting near the left wall leaves a long run-up, so the sprint, slide and jump all happen
    // before the far wall.
    w.player.player_pos = Vec2{11.0f, 20.5f};
    PlayerCommand run;
    run.forward = true;
    run.sprint = true;
    for (int i = 0; i < 40; ++i) player_frame(w, run);
    ASSERT_TRUE(w.player.sprinting);
    // Each later command copies the one before it, so forward and sprint stay held through the
    // slide, and crouch through the jump.
    PlayerCommand slide = run;
    slide.crouch = true;
    player_frame(w, slide);
    ASSERT_GT(w.player.slide_timer, 0.0f);
    // Copied before the jump, which ends the slide, so that the speed carried into the air can be
    // compared with it.
    Vec2 slide_vel = w.player.slide_vel;
    PlayerCommand jump = slide;
    jump.jump = true;
    player_frame(w, jump);
    EXPECT_EQ(w.player.slide_timer, 0.0f);
    EXPECT_GT(w.player.jump_height, 0.0f);
    EXPECT_NEAR(std::hypot(w.player.move_vel.x, w.player.move_vel.y), std::hypot(slide_vel.x, slide_vel.y), 0.5f);
    // 5.55 is one and a half times the walking speed of 3.7, so the jump must not fall back to a
    // walk.
    EXPECT_GT(std::hypot(w.player.move_vel.x, w.player.move_vel.y), 5.55f);
}

// The solid radius is measured to the player's centre: with 0.62 the player ends at x = 20.62, so
// nothing is added for the player's own size. Zero means the object can be walked through, as when
// kind 1 has been used.
TEST(PlayerPushOut, SolidObjectsPushTheCircleOutByKind) {
    struct Case {
        uint8_t kind, variant, used;
        float radius;
    } cases[] = {{0, 0, 0, 0.62f}, {1, 0, 0, 0.5f}, {1, 0, 1, 0.0f}, {5, 0, 0, 1.96f}, {11, 2, 0, 2.86f},
                 {11, 6, 0, 0.0f}, {11, 9, 0, 0.58f}};
    for (const Case& c : cases) {
        EXPECT_EQ(object_solid_radius(c.kind, c.variant, c.used), c.radius);
        ScriptedInput s;
        WorldState w = open_room_world();
        LevelObject o;
        o.kind = c.kind;
        o.variant = c.variant;
        o.used = c.used;
        o.x = 20.0f;
        o.y = 20.5f;
        w.objects.push_back(o);
        // Standing 0.3 to the right of the object on the same y makes the push run along x alone.
        // A radius above 0.3 moves the player out to its edge; a zero one leaves the player at
        // 20.3.
        w.player.player_pos = Vec2{20.3f, 20.5f};
        player_frame(w, PlayerCommand{});
        float want = c.radius > 0.3f ? 20.0f + c.radius : 20.3f;
        EXPECT_NEAR(w.player.player_pos.x, want, 1e-4f) << int(c.kind) << "/" << int(c.variant);
    }
}

TEST(PlayerAutopilot, CirclesACreatureCloseByInsteadOfWalkingIntoIt) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.autopilot = true;
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.5f, 20.5f));
    // The command is empty, so the movement and the facing both come from the autopilot. Calling
    // update_player directly leaves the prologue out.
    update_player(w, PlayerCommand{}, TEST_DT, NO_VOICE_SPELL);
    // Moving along (0, 1), the perpendicular of the direction (1, 0).
    EXPECT_NEAR(w.player.move_vel.x, 0.0f, 1e-4f);
    EXPECT_GT(w.player.move_vel.y, 0.0f);
    EXPECT_NEAR(w.player.yaw, 0.0f, 1e-6f);
}

// The autopilot fights the nearest creature, wherever it stands in the list
// (on a tie, the first listed), and only that one: it turns to face it on
// the first frame and, a second later, has struck it and left the others
// untouched. In reach of 9 with a clear line, it is not moved. The player
// stands at (20.5, 20.5) in an open room; every creature is at least 3 away
// from the one fought, beyond a swing's reach of the player circling it.
TEST(PlayerAutopilot, FightsTheNearestCreatureWhereverItIsListed) {
    struct Spot {
        float x, y;
    };
    struct Case {
        const char* name;
        std::vector<Spot> creatures;
        size_t nearest;
        float yaw;  // toward the nearest, radians
    };
    const float half_pi = FULL_TURN / 4.0f;
    // The yaw is the angle from the player to the nearest creature: one at (20.5, 17.5) lies 3
    // units toward -y, which gives minus a quarter turn. In the tie both stand 3 away on opposite
    // sides, so the yaw of half a turn shows that the first was picked.
    const Case cases[] = {
        {"nearest listed first", {{22.5f, 20.5f}, {20.5f, 15.5f}, {14.5f, 20.5f}}, 0, 0.0f},
        {"nearest listed last", {{20.5f, 26.5f}, {25.5f, 20.5f}, {20.5f, 17.5f}}, 2, -half_pi},
        {"nearest in the middle", {{14.5f, 20.5f}, {20.5f, 23.0f}, {26.0f, 20.5f}, {20.5f, 14.0f}}, 1, half_pi},
        {"a tie goes to the first listed", {{17.5f, 20.5f}, {23.5f, 20.5f}, {20.5f, 27.5f}}, 0, 2.0f * half_pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.autopilot = true;
        for (const Spot& at : c.creatures) w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, at.x, at.y));
        update_player(w, PlayerCommand{}, TEST_DT, NO_VOICE_SPELL);
        // The remainder brings the difference into half a turn either way, so angles a whole turn
        // apart count as equal, such as plus and minus half a turn in the tie case.
        EXPECT_NEAR(std::remainder(w.player.yaw - c.yaw, FULL_TURN), 0.0f, 1e-4f);
        // Not moved up to a creature: one frame's walk at most.
        EXPECT_LT(apart(w.player.player_pos, Vec2{20.5f, 20.5f}), 0.2f);
        for (int i = 0; i < 64; ++i) {
            // This loop does not call the prologue, so any pause left by a hit is cleared by hand
            // before the next step.
            w.hitstop = 0.0f;
            update_player(w, PlayerCommand{}, TEST_DT, NO_VOICE_SPELL);
        }
        for (size_t k = 0; k < w.creatures.size(); ++k) {
            if (k == c.nearest)
                EXPECT_LT(w.creatures[k].health, 1000.0f) << "the nearest, " << k << ", was never struck";
            else
                EXPECT_EQ(w.creatures[k].health, 1000.0f) << "creature " << k << " was struck, not the nearest";
        }
    }
}

// Out of reach (farther than 9), the autopilot moves the player beside the
// nearest creature, 1.2 to 3 from it, never beside a farther one.
TEST(PlayerAutopilot, FarCreaturesBringThePlayerBesideTheNearest) {
    struct Case {
        Vec2 first, second;  // in list order
        size_t nearest;
    };
    const Case cases[] = {
        {{27.5f, 27.5f}, {12.0f, 12.0f}, 0},  // 9.9 and 12.0 from the player
        {{12.0f, 12.0f}, {27.5f, 27.5f}, 1},
        {{28.5f, 12.0f}, {11.5f, 27.0f}, 1},  // 11.7 and 11.1
    };
    for (const Case& c : cases) {
        const Vec2 near_one = c.nearest == 0 ? c.first : c.second, far_one = c.nearest == 0 ? c.second : c.first;
        SCOPED_TRACE(testing::Message() << "nearest at " << near_one.x << "," << near_one.y);
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.autopilot = true;
        w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, c.first.x, c.first.y));
        w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, c.second.x, c.second.y));
        // Guards the setup: within 9 units the autopilot could fight from where it stands, and the
        // move would not be tested.
        ASSERT_GT(apart(w.player.player_pos, near_one), 9.0f);
        update_player(w, PlayerCommand{}, TEST_DT, NO_VOICE_SPELL);
        // 3 from the spot, and the frame's step after it.
        EXPECT_LT(apart(w.player.player_pos, near_one), 3.2f);
        // The two creatures stand more than 21 units apart in every case, so a player beside the
        // nearest is far outside 9 of the other. This fails if the wrong one was chosen.
        EXPECT_GT(apart(w.player.player_pos, far_one), 9.0f);
    }
}

// Spell numbers 12 and 200 must change nothing: no cooldown, no change of the selected spell and
// no sound 5. Focus is full, so a lack of it cannot be what prevented the cast.
TEST(PlayerVoice, ABadVoiceSpellIsIgnored) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.focus = 100.0f;
    player_frame(w, PlayerCommand{}, TEST_DT, 12);
    player_frame(w, PlayerCommand{}, TEST_DT, 200);
    EXPECT_EQ(w.player.spell_cooldown <= 0.0f, true);
    EXPECT_EQ(w.player.spell, 0);
    EXPECT_FALSE(has_sound(w, 5));
}

}  // namespace
