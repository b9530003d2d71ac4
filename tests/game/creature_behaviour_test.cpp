// The per-creature step on small scripted worlds: the group tables, the
// shared collision and steering, the finish values and the separation pass.
#include <gtest/gtest.h>

#include <cmath>

#include "game/creature_behaviour.h"
#include "game/sound_event.h"
#include "game/world.h"
#include "tests/game/combat_worlds.h"

namespace {

constexpr float DT = 1.0f / 60.0f;

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool has_sound(const WorldState& w, uint8_t id, float volume) {
    for (const SoundEvent& s : w.sounds)
        if (s.id == id && s.volume == volume) return true;
    return false;
}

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

TEST(CreatureBehaviour, CasterBlinksAwayIntoTheOpenAndDoesNotFireThatFrame) {
    WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
    Creature& c = add_creature(w, CREATURE_CULTIST, Vec2{21.5f, 15.0f});
    step_creature(w, c, DT);
    const float d = dist(c.pos, w.player.player_pos);
    EXPECT_GE(d, 5.0f);
    EXPECT_LT(d, 7.5f);
    EXPECT_TRUE(box_is_free(w.map, c.pos.x, c.pos.y, 0.4f));
    EXPECT_FLOAT_EQ(c.special_cooldown, 5.0f);
    EXPECT_EQ(c.state, CREATURE_CHASE);
    EXPECT_GE(c.cooldown, 0.5f);
    EXPECT_EQ(w.particles.size(), 28u);
    EXPECT_TRUE(has_sound(w, SOUND_PORTAL, 0.5f));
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

}  // namespace
