// The per-creature step on small scripted worlds: the group tables, the
// shared collision and steering, the finish values and the separation pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/creature_behaviour.h"
#include "game/player_command.h"
#include "game/sound_event.h"
#include "game/world.h"
#include "game/world_update.h"
#include "tests/game/combat_worlds.h"

namespace {

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A Hollow at distance d east of the player (west of it stands the player).
struct HollowCase {
    float d;
    float cooldown;
    bool moves;        // steers toward the player this frame
    uint8_t state;     // AI state after the frame
};

TEST(CreatureBehaviour, HollowStandsWithinItsReachAndLungesWithinItsLungeRange) {
    const HollowCase cases[] = {
        {0.85f, 1.0f, false, CREATURE_CHASE},   // within 0.9: stands
        {0.85f, 0.0f, false, CREATURE_WINDUP},  // and lunges when ready
        {1.0f, 1.0f, true, CREATURE_CHASE},     // beyond 0.9: walks in, not ready
        {1.3f, 0.0f, true, CREATURE_WINDUP},    // inside 1.35 and ready: winds up
        {1.4f, 0.0f, true, CREATURE_CHASE},     // outside 1.35: no lunge
    };
    for (const HollowCase& k : cases) {
        SCOPED_TRACE(k.d);
        WorldState w = open_room_world(30, 20, Vec2{10.0f, 10.0f});
        Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{10.0f + k.d, 10.0f});
        c.cooldown = k.cooldown;
        const Vec2 before = c.pos;
        step_creature(w, c, DT);
        EXPECT_EQ(c.state, k.state);
        if (k.moves) EXPECT_LT(c.pos.x, before.x);
        else EXPECT_EQ(c.pos.x, before.x);
        if (k.state == CREATURE_WINDUP) {
            EXPECT_FLOAT_EQ(c.state_timer, 0.42f);
            EXPECT_FLOAT_EQ(c.aim.x, -1.0f);
        }
    }
}

TEST(CreatureBehaviour, LungeHitsOnceAndOnlyInReachAfterItsMove) {
    // Lunging toward the player from 1.15 away: the 7.5 u/s move brings it
    // within 1.05 and it hits; a second frame in the same lunge does not.
    WorldState w = open_room_world(30, 20, Vec2{10.0f, 10.0f});
    w.player.health = 1000.0f;
    w.player.max_health = 1000.0f;
    Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{11.15f, 10.0f});
    c.state = CREATURE_STRIKE;
    c.state_timer = 0.16f;
    c.aim = Vec2{-1.0f, 0.0f};
    step_creature(w, c, DT);
    EXPECT_EQ(c.hit_done, 1);
    const float after_first = w.player.health;
    EXPECT_FLOAT_EQ(after_first, 1000.0f - c.damage);
    w.player.invuln_timer = 0.0f;
    step_creature(w, c, DT);
    EXPECT_EQ(w.player.health, after_first);

    // A lunge away from the player that starts in reach ends out of it: no hit.
    WorldState away = open_room_world(30, 20, Vec2{10.0f, 10.0f});
    Creature& a = add_creature(away, CREATURE_HOLLOW, Vec2{11.0f, 10.0f});
    a.state = CREATURE_STRIKE;
    a.state_timer = 0.16f;
    a.aim = Vec2{1.0f, 0.0f};
    step_creature(away, a, 0.02f);  // 1.0 + 0.15 > 1.05
    EXPECT_EQ(a.hit_done, 0);
    EXPECT_EQ(away.player.health, 100.0f);
}

TEST(CreatureBehaviour, ArcherAimFreezesJustBeforeRelease) {
    // The player sidesteps while the archer aims: before the last 0.18 s the
    // aim follows, after it the arrow flies where the aim was frozen.
    for (float sidestep_at : {0.40f, 0.60f}) {  // seconds into the 0.7 s aim
        SCOPED_TRACE(sidestep_at);
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        Creature& c = add_creature(w, CREATURE_SKELETAL_ARCHER, Vec2{12.0f, 15.0f});
        step_creature(w, c, DT);
        ASSERT_EQ(c.state, CREATURE_WINDUP);
        ASSERT_FLOAT_EQ(c.state_timer, 0.7f);
        float t = 0.0f;
        bool moved = false;
        while (w.projectiles.empty() && t < 1.0f) {
            if (!moved && t >= sidestep_at) {
                w.player.player_pos = Vec2{20.0f, 19.0f};
                moved = true;
            }
            step_creature(w, c, DT);
            t += DT;
        }
        ASSERT_EQ(w.projectiles.size(), 1u);
        const Projectile& arrow = w.projectiles[0];
        EXPECT_NEAR(t, 0.7f, 0.02f);
        EXPECT_FLOAT_EQ(std::hypot(arrow.vx, arrow.vy), 12.5f);
        const float toward_new = std::atan2(4.0f, 8.0f);
        const float angle = std::atan2(arrow.vy, arrow.vx);
        if (sidestep_at < 0.7f - 0.18f) EXPECT_NEAR(angle, toward_new, 0.08f);  // followed
        else EXPECT_NEAR(angle, 0.0f, 1e-5f);                                    // frozen
        EXPECT_EQ(arrow.friendly, 0);
        EXPECT_EQ(arrow.look, LOOK_ARROW);
        EXPECT_TRUE(has_sound(w, SOUND_ARROW, 0.6f));
        EXPECT_EQ(c.state, CREATURE_RECOVER);
        EXPECT_FLOAT_EQ(c.cooldown, 1.7f);
    }
}

TEST(CreatureBehaviour, BruteChargeEndsInStunAtAWallAndInRecoveryInTheOpen) {
    struct ChargeCase {
        bool wall;
        uint8_t end_state;
        float end_timer;
    };
    for (const ChargeCase& k : {ChargeCase{true, CREATURE_STUNNED, 1.1f}, ChargeCase{false, CREATURE_RECOVER, 0.5f}}) {
        SCOPED_TRACE(k.wall);
        WorldState w = open_room_world(40, 30, Vec2{5.0f, 25.0f});
        if (k.wall) fill_rock(w, 16, 1, 16, 28);
        Creature& c = add_creature(w, CREATURE_BRUTE, Vec2{10.0f, 10.0f});
        c.state = CREATURE_STRIKE;
        c.state_timer = 0.85f;
        c.aim = Vec2{1.0f, 0.0f};
        int frames = 0;
        while (c.state == CREATURE_STRIKE && frames < 100) {
            step_creature(w, c, DT);
            ++frames;
        }
        EXPECT_EQ(c.state, k.end_state);
        EXPECT_FLOAT_EQ(c.state_timer, k.end_timer);
        EXPECT_FLOAT_EQ(c.special_cooldown, 4.0f);
        EXPECT_EQ(has_sound(w, SOUND_THUD, 0.7f), k.wall);
        EXPECT_EQ(w.shake >= 0.3f, k.wall);
        if (k.wall) {
            EXPECT_LT(frames, 40);
            EXPECT_LE(c.pos.x + std::min(c.radius, 0.45f), 16.0f);
        } else {
            EXPECT_NEAR(frames, 51, 1);  // 0.85 s at 60 steps a second
        }
        // Stun and recovery both end in the chase.
        while (c.state != CREATURE_CHASE && frames < 300) {
            step_creature(w, c, DT);
            ++frames;
        }
        EXPECT_EQ(c.state, CREATURE_CHASE);
    }
}

TEST(CreatureBehaviour, WraithClosesInWithADriftAndCirclesNearby) {
    // Far: dir + 0.24 perp(dir); near: 0.8 perp(dir) − 0.2 dir; the side by serial parity.
    for (float d : {8.0f, 3.0f}) {
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        Creature& c = add_creature(w, CREATURE_WRAITH, Vec2{20.0f - d, 15.0f});
        c.cooldown = 10.0f;
        const float side = (c.serial & 1u) ? -0.8f : 0.8f;
        const Vec2 before = c.pos;
        step_creature(w, c, DT);
        const Vec2 want = d > 4.5f ? Vec2{1.0f, 0.3f * side} : Vec2{-0.2f, side};
        const float moved_angle = std::atan2(c.pos.y - before.y, c.pos.x - before.x);
        EXPECT_NEAR(moved_angle, std::atan2(want.y, want.x), 2e-3f) << d;
    }
}

// Every ordinary kind 1.5 from the player, inside the blink range of 2.4,
// with its special move ready: only the Cultist and the Gnome Witch blink,
// to 5..7.5 from the player and into the open, and neither fires that
// frame. The Skeletal Archer shares their ranged step but stands its ground.
TEST(CreatureBehaviour, OnlyCastersBlinkAwayIntoTheOpenAndDoNotFireThatFrame) {
    struct Case {
        uint8_t kind;
        bool blinks;
    };
    const Case cases[] = {
        {CREATURE_HOLLOW, false},       {CREATURE_CRAWLER, false},     {CREATURE_SKELETAL_ARCHER, false},
        {CREATURE_WRAITH, false},       {CREATURE_BRUTE, false},       {CREATURE_CULTIST, true},
        {CREATURE_GNOME_WITCH, true},   {CREATURE_BONE_SPIDER, false}, {CREATURE_SPIRIT_WOLF, false},
        {CREATURE_SKELETON_KNIGHT, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(creature_kind_row(k.kind).name);
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        Creature& c = add_creature(w, k.kind, Vec2{21.5f, 15.0f});
        ASSERT_EQ(c.special_cooldown, 0.0f);
        step_creature(w, c, DT);
        const float d = dist(c.pos, w.player.player_pos);
        if (!k.blinks) {
            EXPECT_LT(d, 2.0f) << "moved no further than a frame's step";
            EXPECT_FALSE(has_sound(w, SOUND_PORTAL, 0.5f));
            EXPECT_NE(c.special_cooldown, 5.0f);
            continue;
        }
        EXPECT_GE(d, 5.0f);
        EXPECT_LT(d, 7.5f);
        EXPECT_TRUE(box_is_free(w.map, c.pos.x, c.pos.y, 0.4f));
        EXPECT_FLOAT_EQ(c.special_cooldown, 5.0f);
        EXPECT_EQ(c.state, CREATURE_CHASE);
        EXPECT_GE(c.cooldown, 0.5f);
        EXPECT_EQ(w.particles.size(), 28u);
        EXPECT_TRUE(has_sound(w, SOUND_PORTAL, 0.5f));
    }
}

TEST(CreatureBehaviour, MoveWithCollisionStopsAtWallsAndWallPassersStayInsideTheMap) {
    WorldState w = open_room_world(20, 20, Vec2{5.0f, 5.0f});
    fill_rock(w, 12, 1, 12, 18);
    Creature& hollow = add_creature(w, CREATURE_HOLLOW, Vec2{10.0f, 10.0f});
    EXPECT_FALSE(move_with_collision(w, hollow, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(hollow.pos.x, 11.0f);
    EXPECT_FLOAT_EQ(hollow.pos.y, 10.5f);
    // Six sub-steps of 1/6: x stops at 11.5 (one more would reach past the
    // rock at 12 with the radius 0.34), y goes on.
    EXPECT_TRUE(move_with_collision(w, hollow, 1.0f, 0.5f));
    EXPECT_NEAR(hollow.pos.x, 11.5f, 1e-5f);
    EXPECT_FLOAT_EQ(hollow.pos.y, 11.0f);

    Creature& wraith = add_creature(w, CREATURE_WRAITH, Vec2{11.5f, 10.0f});
    EXPECT_FALSE(move_with_collision(w, wraith, 1.0f, 0.0f));  // through the rock
    EXPECT_FLOAT_EQ(wraith.pos.x, 12.5f);
    EXPECT_FALSE(move_with_collision(w, wraith, 6.6f, 0.0f));  // 19.1 is past 19: stays
    EXPECT_FLOAT_EQ(wraith.pos.x, 12.5f);
    EXPECT_FALSE(move_with_collision(w, wraith, 6.4f, 0.0f));  // 18.9 is inside
    EXPECT_FLOAT_EQ(wraith.pos.x, 18.9f);
}

TEST(CreatureBehaviour, FinishTurnsTheFacingAtItsRateAndRunsTheWalkCycle) {
    WorldState w = open_room_world(30, 20, Vec2{10.0f, 10.0f});
    Creature& c = add_creature(w, CREATURE_SKELETAL_ARCHER, Vec2{10.0f, 5.0f});
    c.cooldown = 10.0f;  // no shot
    c.look = Vec2{-1.0f, 0.0f};  // facing away; the player is at +y
    step_creature(w, c, DT);
    // From π toward π/2 by at most 7.3·dt.
    EXPECT_NEAR(std::atan2(c.look.y, c.look.x), 3.14159265f - 7.3f * DT, 1e-4f);
    EXPECT_GT(c.walk_phase, 0.0f);
    EXPECT_GT(c.walk_blend, 0.0f);
    EXPECT_FLOAT_EQ(c.state_time, DT);
}

TEST(CreatureBehaviour, SeparationPushesEquallyButBossesStayAndLungersAreNotPushed) {
    struct PairCase {
        uint8_t first, second;
        uint8_t second_state;
        float first_share, second_share;  // of the overlap each moves
    };
    const PairCase cases[] = {
        {CREATURE_HOLLOW, CREATURE_HOLLOW, CREATURE_CHASE, 0.5f, 0.5f},
        {CREATURE_BELL_WARDEN, CREATURE_HOLLOW, CREATURE_CHASE, 0.0f, 1.0f},
        {CREATURE_HOLLOW, CREATURE_BELL_WARDEN, CREATURE_CHASE, 1.0f, 0.0f},
        {CREATURE_HOLLOW, CREATURE_HOLLOW, CREATURE_STRIKE, 0.5f, 0.0f},
    };
    for (const PairCase& k : cases) {
        WorldState w = open_room_world(30, 20, Vec2{3.0f, 3.0f});
        add_creature(w, k.first, Vec2{10.0f, 10.0f});
        add_creature(w, k.second, Vec2{10.2f, 10.0f});
        w.creatures[1].state = k.second_state;
        const float overlap = 0.85f * (w.creatures[0].radius + w.creatures[1].radius) - 0.2f;
        separate_creatures(w);
        EXPECT_NEAR(10.0f - w.creatures[0].pos.x, overlap * k.first_share, 1e-4f);
        EXPECT_NEAR(w.creatures[1].pos.x - 10.2f, overlap * k.second_share, 1e-4f);
    }
}

TEST(CreatureBehaviour, CreaturesStandWhileThePlayerIsDeadButTheirTimersRun) {
    WorldState w = open_room_world(30, 20, Vec2{10.0f, 10.0f});
    w.player.dead = true;
    Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{13.0f, 10.0f});
    c.cooldown = 1.0f;
    c.burn = 1.0f;
    c.knock = Vec2{3.0f, 0.0f};
    const float health = c.health;
    step_creature(w, c, DT);
    EXPECT_FLOAT_EQ(c.cooldown, 1.0f - DT);
    EXPECT_LT(c.health, health);                     // burning goes on
    EXPECT_NEAR(c.pos.x, 13.0f + 3.0f * DT, 1e-5f);  // only the knockback moved it
    EXPECT_EQ(c.state, CREATURE_CHASE);
}

TEST(CreatureBehaviour, AnIdleCreatureNoticesASeenPlayerWithinRange) {
    struct NoticeCase {
        float d;
        bool wall_between;
        bool notices;
    };
    const NoticeCase cases[] = {{9.4f, false, true}, {9.6f, false, false}, {4.0f, true, false}, {2.4f, true, true}};
    for (const NoticeCase& k : cases) {
        WorldState w = open_room_world(40, 20, Vec2{5.0f, 10.0f});
        if (k.wall_between) fill_rock(w, 6, 5, 6, 15);
        Creature& c = add_creature(w, CREATURE_HOLLOW, Vec2{5.0f + k.d, 10.0f}, false);
        const float cooldown = c.cooldown;
        step_creature(w, c, DT);
        EXPECT_EQ(c.alerted, k.notices ? 1 : 0) << k.d;
        EXPECT_EQ(c.state, k.notices ? CREATURE_CHASE : CREATURE_IDLE);
        EXPECT_FLOAT_EQ(c.pos.x, 5.0f + k.d);  // nothing else that frame
        if (k.notices) {
            EXPECT_FLOAT_EQ(c.cooldown, std::max(cooldown - DT, 0.35f));
            ASSERT_EQ(w.floating_texts.size(), 1u);
            EXPECT_EQ(w.floating_texts[0].text, "!");
        }
    }
}

// A creature that has idled for seconds (its attack cooldown long run down)
// notices the player who steps close, and waits the notice time, 0.35 s,
// before its attack can begin; then its wind-up runs, and the blow lands
// with its lunge (a bite, a dash) or, for the Brute's slam, when the zone
// lands as the wind-up ends. Whole world frames at 60 a second from the
// noticing frame: the first damage may come no sooner than 0.35 + wind-up
// (one frame's slack for the slam zone, stepped in the frame it is made),
// and must come within the strike's time after that. Without the notice
// time every blow comes 0.35 s (21 frames) early. Seen: the first blows
// 48, 41, 63 and 66 frames after the noticing frame, against the bounds
// 46..57, 37..57, 50..78 and 65..68.
TEST(CreatureBehaviour, ANoticingCreatureWaitsItsNoticeTimeBeforeItsFirstBlow) {
    struct Case {
        uint8_t kind;
        float d;       // from the player when it notices
        float windup;  // seconds, its group's wind-up
        float strike;  // seconds of the lunge or dash the blow lands in
    };
    const Case cases[] = {
        {CREATURE_HOLLOW, 1.2f, 0.42f, 0.16f},
        {CREATURE_CRAWLER, 2.0f, 0.28f, 0.3f},
        {CREATURE_WRAITH, 3.0f, 0.5f, 0.42f},
        {CREATURE_BRUTE, 1.5f, 0.75f, 0.0f},
    };
    constexpr float NOTICE_TIME = 0.35f;
    constexpr uint8_t NO_VOICE_SPELL = 255;  // no spell heard by voice
    for (const Case& k : cases) {
        SCOPED_TRACE(creature_kind_row(k.kind).name);
        // The player starts out of sight range; the creature idles 3 s.
        WorldState w = open_room_world(40, 20, Vec2{5.0f, 10.0f});
        add_creature(w, k.kind, Vec2{20.0f, 10.0f}, false);
        for (int i = 0; i < 180; ++i) update_world(w, PlayerCommand{}, DT, NO_VOICE_SPELL);
        ASSERT_EQ(w.creatures[0].alerted, 0);
        ASSERT_LT(w.creatures[0].cooldown, 0.0f);
        ASSERT_EQ(w.player.health, w.player.max_health);

        w.player.player_pos = Vec2{20.0f - k.d, 10.0f};
        update_world(w, PlayerCommand{}, DT, NO_VOICE_SPELL);
        ASSERT_EQ(w.creatures[0].alerted, 1);
        int first_blow = -1;  // frames after the noticing frame
        for (int frame = 1; frame <= 120 && first_blow < 0; ++frame) {
            const float before = w.player.health;
            update_world(w, PlayerCommand{}, DT, NO_VOICE_SPELL);
            if (w.player.health < before) first_blow = frame;
        }
        ASSERT_GE(first_blow, 0) << "no blow in two seconds";
        const float t = float(first_blow) * DT;
        EXPECT_GE(t, NOTICE_TIME + k.windup - DT) << first_blow << " frames";
        EXPECT_LE(t, NOTICE_TIME + k.windup + k.strike + 2.0f * DT) << first_blow << " frames";
    }
}

// A ranged creature's footwork by distance, with nothing to shoot or blink
// (both cooldowns long) and its speed set to 2. One 1/60 s frame of steering
// from rest at rate 8.7 reaches (1 − e^(−8.7/60)) = 0.134978 of the wanted
// velocity, so a full-speed step is 2 × 0.134978 / 60 = 0.0044993 units and
// a strafe at 0.6 of the speed 0.0026996. The player stands to the west:
// closer than 4 the creature backs off east; from 4 to 7.5 it strafes along
// perp(west) = south (−y) for an even serial, north for an odd one; beyond
// 7.5 it closes in.
TEST(CreatureBehaviour, RangedCreaturesBackAwayStrafeAndCloseInByDistance) {
    struct Case {
        float d;
        uint32_t serial;
        float dx, dy;
    };
    const Case cases[] = {
        {3.0f, 4, 0.0044993f, 0.0f},  {3.9f, 5, 0.0044993f, 0.0f},  {4.1f, 4, 0.0f, -0.0026996f},
        {6.0f, 5, 0.0f, 0.0026996f},  {7.4f, 4, 0.0f, -0.0026996f}, {7.6f, 4, -0.0044993f, 0.0f},
    };
    for (uint8_t kind : {CREATURE_SKELETAL_ARCHER, CREATURE_CULTIST, CREATURE_GNOME_WITCH}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " d " << k.d << " serial " << k.serial);
            WorldState w = open_room_world(40, 30, Vec2{15.0f, 15.0f});
            Creature& c = add_creature(w, kind, Vec2{15.0f + k.d, 15.0f});
            c.serial = k.serial;
            c.speed = 2.0f;
            c.cooldown = 10.0f;
            c.special_cooldown = 10.0f;
            const Vec2 before = c.pos;
            step_creature(w, c, DT);
            EXPECT_NEAR(c.pos.x - before.x, k.dx, 5e-6f);
            EXPECT_NEAR(c.pos.y - before.y, k.dy, 5e-6f);
            EXPECT_EQ(c.state, CREATURE_CHASE);
            EXPECT_TRUE(w.projectiles.empty());
        }
    }
}

// The volleys, released from a held aim toward the player at (20, 15) from
// (12, 9): the aim is (0.8, 0.6), angle a = atan2(0.6, 0.8) = 0.643501, and
// every shot starts 0.4 along it, at (12.32, 9.24). The creature's damage is
// set to 10. Cultist: 3 shots 0.3 apart (5 when elite) at 5.6 with damage
// 10, sound 14 at 0.6, 2.4 s to the next; Gnome Witch: two at a ± 0.12 at
// 4.6 with damage 12, sound 20 at 0.45, 2.0 s to the next. Each volley then
// recovers for 0.35 s.
TEST(CreatureBehaviour, CasterVolleysFollowTheirFiringTables) {
    struct Case {
        uint8_t kind;
        bool elite;
        std::vector<float> angles;
        float speed, damage, cooldown;
        uint8_t sound;
        float volume;
    };
    const Case cases[] = {
        {CREATURE_CULTIST, false, {0.343501f, 0.643501f, 0.943501f}, 5.6f, 10.0f, 2.4f, 14, 0.6f},
        {CREATURE_CULTIST, true, {0.043501f, 0.343501f, 0.643501f, 0.943501f, 1.243501f}, 5.6f, 10.0f, 2.4f,
         14, 0.6f},
        {CREATURE_GNOME_WITCH, false, {0.523501f, 0.763501f}, 4.6f, 12.0f, 2.0f, 20, 0.45f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << " elite " << k.elite);
        WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
        Creature& c = add_creature(w, k.kind, Vec2{12.0f, 9.0f});
        c.elite = k.elite ? 1 : 0;
        c.damage = 10.0f;
        c.state = CREATURE_WINDUP;
        c.state_timer = 0.01f;  // held: the last moment of the aim
        c.aim = Vec2{0.8f, 0.6f};
        c.special_cooldown = 10.0f;
        step_creature(w, c, DT);
        ASSERT_EQ(w.projectiles.size(), k.angles.size());
        for (size_t i = 0; i < k.angles.size(); ++i) {
            const Projectile& p = w.projectiles[i];
            SCOPED_TRACE(i);
            EXPECT_NEAR(std::atan2(p.vy, p.vx), k.angles[i], 1e-5f);
            EXPECT_NEAR(std::hypot(p.vx, p.vy), k.speed, 1e-4f);
            EXPECT_NEAR(p.x, 12.32f, 1e-5f);
            EXPECT_NEAR(p.y, 9.24f, 1e-5f);
            EXPECT_FLOAT_EQ(p.radius, 0.24f);
            EXPECT_FLOAT_EQ(p.damage, k.damage);
            EXPECT_FLOAT_EQ(p.life, 4.0f);
            EXPECT_EQ(p.look, LOOK_BOLT);
            EXPECT_EQ(p.friendly, 0);
            EXPECT_EQ(p.pierce, 0);
        }
        EXPECT_TRUE(has_sound(w, k.sound, k.volume));
        EXPECT_EQ(c.state, CREATURE_RECOVER);
        EXPECT_FLOAT_EQ(c.state_timer, 0.35f);
        EXPECT_FLOAT_EQ(c.cooldown, k.cooldown);
    }
}

// The Crawler and the Bone Spider weave: the wanted way is the way to the
// player (west, the line clear) plus perp(west) = (0, −1) times
// 0.5·sin(serial + 5·clock), with the clock already moved on by this frame's
// 1/60 s. From clock 0: serial 1 gives sin(1.083333) = 0.883524, the way
// (−1, −0.441762) normalised, angle −2.725611; serial 4 gives
// sin(4.083333) = −0.808584, angle 2.757392. Steering at rate 14 from rest
// reaches 1 − e^(−14/60) = 0.208159 of the speed (3 here), so the step is
// 3 × 0.208159 / 60 = 0.0104080 long.
TEST(CreatureBehaviour, WeaversWeaveBySerialAndClock) {
    struct Case {
        uint32_t serial;
        float angle;
    };
    for (uint8_t kind : {CREATURE_CRAWLER, CREATURE_BONE_SPIDER}) {
        for (const Case& k : {Case{1, -2.725611f}, Case{4, 2.757392f}}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " serial " << k.serial);
            WorldState w = open_room_world(40, 30, Vec2{15.0f, 15.0f});
            Creature& c = add_creature(w, kind, Vec2{20.0f, 15.0f});
            c.serial = k.serial;
            c.clock = 0.0f;
            c.speed = 3.0f;
            const Vec2 before = c.pos;
            step_creature(w, c, DT);
            const Vec2 moved{c.pos.x - before.x, c.pos.y - before.y};
            EXPECT_NEAR(std::atan2(moved.y, moved.x), k.angle, 1e-4f);
            EXPECT_NEAR(std::hypot(moved.x, moved.y), 0.0104080f, 5e-6f);  // positions near 20 hold ~2e-6
            EXPECT_EQ(c.state, CREATURE_CHASE);  // 5 away: too far to lunge
        }
    }
}

// A weaver winds up within 3 (0.28 s), lunges at 11 a second for 0.3 s
// and bites within 0.62 after its move: a 1/60 s frame carries it 0.183333,
// so a lunge begun 0.80 away bites and one begun 0.82 away misses.
TEST(CreatureBehaviour, WeaversWindUpWithinThreeAndBiteWithinTheirReach) {
    for (uint8_t kind : {CREATURE_CRAWLER, CREATURE_BONE_SPIDER}) {
        SCOPED_TRACE(int(kind));
        for (float d : {2.9f, 3.1f}) {
            WorldState w = open_room_world(40, 30, Vec2{15.0f, 15.0f});
            Creature& c = add_creature(w, kind, Vec2{15.0f + d, 15.0f});
            step_creature(w, c, DT);
            EXPECT_EQ(c.state, d < 3.0f ? CREATURE_WINDUP : CREATURE_CHASE) << d;
            if (d < 3.0f) {
                EXPECT_FLOAT_EQ(c.state_timer, 0.28f);
                EXPECT_FLOAT_EQ(c.aim.x, -1.0f);
            }
        }
        for (float d : {0.80f, 0.82f}) {
            WorldState w = open_room_world(40, 30, Vec2{15.0f, 15.0f});
            w.player.health = w.player.max_health = 1000.0f;
            Creature& c = add_creature(w, kind, Vec2{15.0f + d, 15.0f});
            c.damage = 6.0f;
            c.state = CREATURE_STRIKE;
            c.state_timer = 0.3f;
            c.aim = Vec2{-1.0f, 0.0f};
            step_creature(w, c, DT);
            EXPECT_NEAR(c.pos.x, 15.0f + d - 0.183333f, 1e-5f) << d;
            EXPECT_EQ(c.hit_done, d < 0.81f ? 1 : 0) << d;
            EXPECT_FLOAT_EQ(w.player.health, d < 0.81f ? 994.0f : 1000.0f) << d;
        }
    }
}

// The Skeleton Knight's choices by distance (ready to attack): within 2.1 it
// slams, a zone 1.1 ahead of it (1.0 away from the player to the west:
// at 15 + 1.0 − 1.1 = 14.9) of radius 1.9 landing in 0.75 s; from 3.5 to 9
// with a clear line it winds up a charge; between, and beyond 9, it walks.
// A charge hits within its radius 0.46 + 0.45 = 0.91 after its move of
// 9.5 / 60 = 0.158333, for 0.9 of its damage (20 → 18): begun 1.06 away it
// hits, 1.08 away it misses.
TEST(CreatureBehaviour, KnightSlamsCloseChargesFarAndWalksBetween) {
    struct Case {
        float d;
        uint8_t state;
        uint8_t variant;
        float timer;
        bool walks;
    };
    const Case cases[] = {
        {1.0f, CREATURE_WINDUP, 0, 0.75f, false}, {2.3f, CREATURE_CHASE, 0, 0.0f, true},
        {3.4f, CREATURE_CHASE, 0, 0.0f, true},    {3.6f, CREATURE_WINDUP, 1, 0.6f, true},
        {8.9f, CREATURE_WINDUP, 1, 0.6f, true},   {9.1f, CREATURE_CHASE, 0, 0.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d);
        WorldState w = open_room_world(40, 30, Vec2{15.0f, 15.0f});
        Creature& c = add_creature(w, CREATURE_SKELETON_KNIGHT, Vec2{15.0f + k.d, 15.0f});
        c.damage = 20.0f;
        const float x0 = c.pos.x;
        step_creature(w, c, DT);
        EXPECT_EQ(c.state, k.state);
        if (k.walks) EXPECT_LT(c.pos.x, x0);
        else EXPECT_EQ(c.pos.x, x0);
        if (k.state != CREATURE_WINDUP) continue;
        EXPECT_EQ(c.variant, k.variant);
        EXPECT_FLOAT_EQ(c.state_timer, k.timer);
        EXPECT_FLOAT_EQ(c.aim.x, -1.0f);
        if (k.variant == 0) {
            ASSERT_EQ(w.slam_zones.size(), 1u);
            EXPECT_NEAR(w.slam_zones[0].x, 14.9f, 1e-5f);
            EXPECT_FLOAT_EQ(w.slam_zones[0].y, 15.0f);
            EXPECT_FLOAT_EQ(w.slam_zones[0].radius, 1.9f);
            EXPECT_FLOAT_EQ(w.slam_zones[0].delay, 0.75f);
            EXPECT_FLOAT_EQ(w.slam_zones[0].damage, 20.0f);
            // The slam's wind-up ends in 0.7 s of recovery and 1.2 s to the next attack.
            c.state_timer = 0.001f;
            step_creature(w, c, DT);
            EXPECT_EQ(c.state, CREATURE_RECOVER);
            EXPECT_FLOAT_EQ(c.state_timer, 0.7f);
            EXPECT_FLOAT_EQ(c.cooldown, 1.2f);
        } else {
            EXPECT_TRUE(w.slam_zones.empty());
        }
    }
    for (float d : {1.06f, 1.08f}) {
        WorldState w = open_room_world(40, 30, Vec2{15.0f, 15.0f});
        w.player.health = w.player.max_health = 1000.0f;
        Creature& c = add_creature(w, CREATURE_SKELETON_KNIGHT, Vec2{15.0f + d, 15.0f});
        c.damage = 20.0f;
        c.state = CREATURE_STRIKE;
        c.state_timer = 0.85f;
        c.aim = Vec2{-1.0f, 0.0f};
        step_creature(w, c, DT);
        EXPECT_NEAR(c.pos.x, 15.0f + d - 0.158333f, 1e-5f) << d;
        EXPECT_FLOAT_EQ(w.player.health, d < 1.07f ? 982.0f : 1000.0f) << d;
    }
}

// The walk cycle by its formulas. The leg angle grows by the distance moved
// × 2π × 0.6 / stride (an elite's stride 1.25 times longer), the blend
// eases toward the moved share of full pace (× 0.32 out of the chase) by
// 1 − e^(−11/60) = 0.167509 a frame, from 0. A recovering Hollow (stride
// 0.36, speed set to 2) knocked at 1.2 a second moves 0.02: angle
// 0.02 × 3.769911 / 0.36 = 0.209440, share 0.02 / (2 / 60) × 0.32 = 0.192,
// blend 0.032162; elite, stride 0.45: angle 0.167552. At speed 0.5 (counted
// as 0.7) knocked at 0.6 it moves 0.01: angle 0.104720, share
// 0.01 / (0.7 / 60) × 0.32 = 0.274286, blend 0.045945. A chasing archer
// (stride 0.312) already walking at its speed 2 moves 1/30: angle 0.402768,
// full share, blend 0.167509.
TEST(CreatureBehaviour, WalkPhaseAndBlendFollowTheDistanceMoved) {
    struct Case {
        const char* name;
        uint8_t kind;
        bool elite;
        float speed, knock;
        float phase, blend;
    };
    const Case cases[] = {
        {"recovering hollow", CREATURE_HOLLOW, false, 2.0f, 1.2f, 0.209440f, 0.032162f},
        {"elite hollow", CREATURE_HOLLOW, true, 2.0f, 1.2f, 0.167552f, 0.032162f},
        {"slow hollow", CREATURE_HOLLOW, false, 0.5f, 0.6f, 0.104720f, 0.045945f},
        {"walking archer", CREATURE_SKELETAL_ARCHER, false, 2.0f, 0.0f, 0.402768f, 0.167509f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorldState w = open_room_world(40, 30, Vec2{5.0f, 15.0f});
        Creature& c = add_creature(w, k.kind, Vec2{20.0f, 15.0f});
        c.elite = k.elite ? 1 : 0;
        c.speed = k.speed;
        c.walk_phase = 0.0f;
        c.walk_blend = 0.0f;
        c.cooldown = 10.0f;
        if (k.knock > 0.0f) {
            c.state = CREATURE_RECOVER;
            c.state_timer = 1.0f;
            c.knock = Vec2{k.knock, 0.0f};
        } else {
            c.walk_vel = Vec2{-k.speed, 0.0f};  // steady: the wanted velocity already
        }
        step_creature(w, c, DT);
        EXPECT_NEAR(c.walk_phase, k.phase, 1e-5f);
        EXPECT_NEAR(c.walk_blend, k.blend, 1e-5f);
    }
}

}  // namespace
