// The two bosses on small scripted arenas: each pattern's wind-up and
// release, enrage, the summon limits, first sight and the two helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bosses.h"
#include "game/creature_behaviour.h"
#include "game/sound_event.h"
#include "game/world.h"
#include "tests/game/combat_worlds.h"

namespace {

size_t hostile_shots(const WorldState& w) {
    size_t n = 0;
    for (const Projectile& p : w.projectiles) n += (!p.friendly && !p.dying) ? 1 : 0;
    return n;
}

// A 40 by 30 arena with the player at its middle and the boss `d` west of it.
WorldState arena_with(uint8_t kind, float d, bool enraged) {
    WorldState w = open_room_world(40, 30, Vec2{20.0f, 15.0f});
    Creature& b = add_creature(w, kind, Vec2{20.0f - d, 15.0f});
    b.special_cooldown = 10.0f;  // no Warden slam unless a case asks
    if (enraged) {
        b.health = 0.4f * b.max_health;
        b.enraged = 1;
    }
    return w;
}

TEST(Bosses, EachWardenPatternStartsItsWindUpAtItsTimer) {
    struct Pattern {
        float counter_before;
        bool enraged;
        uint8_t variant;
        float timer;
        int32_t count;
        size_t zones;
    };
    const Pattern cases[] = {
        {2.0f, false, 1, 0.95f, 2, 0},  // charges
        {2.0f, true, 1, 0.95f * 0.94f, 3, 0},
        {0.0f, false, 2, 1.1f, 1, 1},   // bell volleys, with a zone on itself
        {0.0f, true, 2, 1.1f * 0.94f, 2, 1},
        {1.0f, false, 3, 0.9f, 0, 0},   // summon (its timer does not scale)
        {1.0f, true, 3, 0.9f, 0, 0},
    };
    for (const Pattern& k : cases) {
        SCOPED_TRACE(testing::Message() << k.counter_before << " enraged " << k.enraged);
        WorldState w = arena_with(CREATURE_BELL_WARDEN, 5.0f, k.enraged);
        Creature& b = w.creatures.back();
        b.pattern = k.counter_before;
        step_creature(w, b, DT);
        EXPECT_EQ(b.state, CREATURE_WINDUP);
        EXPECT_EQ(b.variant, k.variant);
        EXPECT_FLOAT_EQ(b.state_timer, k.timer);
        EXPECT_EQ(b.count, k.count);
        ASSERT_EQ(w.slam_zones.size(), k.zones);
        if (k.zones) {
            EXPECT_FLOAT_EQ(w.slam_zones[0].radius, 2.55f);
            EXPECT_FLOAT_EQ(w.slam_zones[0].delay, k.timer);
            EXPECT_FLOAT_EQ(w.slam_zones[0].x, b.pos.x);
        }
    }
    // Close with the special cooldown ready: the slam, with its zone ahead.
    WorldState w = arena_with(CREATURE_BELL_WARDEN, 2.0f, false);
    Creature& b = w.creatures.back();
    b.special_cooldown = 0.0f;
    step_creature(w, b, DT);
    EXPECT_EQ(b.variant, 0);
    EXPECT_FLOAT_EQ(b.state_timer, 0.98f);
    ASSERT_EQ(w.slam_zones.size(), 1u);
    EXPECT_NEAR(w.slam_zones[0].x, b.pos.x + 1.4f, 1e-5f);
    EXPECT_FLOAT_EQ(w.slam_zones[0].radius, 2.15f);
}

TEST(Bosses, EachKingPatternStartsItsWindUpAtItsTimer) {
    struct Pattern {
        float counter_before;
        bool enraged;
        uint8_t variant;
        float timer;
        int32_t count;
    };
    const Pattern cases[] = {
        {3.0f, false, 1, 0.85f, 0},  // wraps to spiral before enrage
        {0.0f, false, 2, 0.85f, 2},  // rings
        {0.0f, true, 2, 0.85f, 3},
        {1.0f, false, 3, 0.72f, 0},  // blink
        {2.0f, false, 4, 0.7f, 2},   // fans
        {2.0f, true, 4, 0.7f, 3},
        {3.0f, true, 5, 0.9f, 0},    // summon, only when enraged
    };
    for (const Pattern& k : cases) {
        SCOPED_TRACE(testing::Message() << k.counter_before << " enraged " << k.enraged);
        WorldState w = arena_with(CREATURE_HOLLOW_KING, 5.0f, k.enraged);
        Creature& b = w.creatures.back();
        b.pattern = k.counter_before;
        b.count = 0;
        step_creature(w, b, DT);
        EXPECT_EQ(b.state, CREATURE_WINDUP);
        EXPECT_EQ(b.variant, k.variant);
        EXPECT_FLOAT_EQ(b.state_timer, k.timer);
        EXPECT_EQ(b.count, k.count);
    }
}

TEST(Bosses, KingPatternsReleaseWhenTheirTimersRunOut) {
    struct Release {
        uint8_t variant;
        bool enraged;
        size_t first_volley;  // hostile shots when the wind-up ends
    };
    const Release cases[] = {{2, false, 11}, {2, true, 14}, {4, false, 5}, {4, true, 7}};
    for (const Release& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.variant) << " enraged " << k.enraged);
        WorldState w = arena_with(CREATURE_HOLLOW_KING, 5.0f, k.enraged);
        Creature& b = w.creatures.back();
        b.pattern = static_cast<float>(k.variant - 2);
        step_creature(w, b, DT);
        ASSERT_EQ(b.variant, k.variant);
        const float timer = b.state_timer;
        int frames = 0;
        while (w.projectiles.empty() && frames < 200) {
            step_creature(w, b, DT);
            ++frames;
        }
        EXPECT_NEAR(frames * DT, timer, 1.5f * DT);
        EXPECT_EQ(hostile_shots(w), k.first_volley);
        EXPECT_EQ(b.count, (k.enraged ? 3 : 2) - 1);  // another volley follows
        EXPECT_EQ(b.state, CREATURE_WINDUP);
    }
}

TEST(Bosses, EnrageClearsHostileBoltsAndSlamZonesAndThrowsThePlayerBack) {
    for (uint8_t kind : {CREATURE_BELL_WARDEN, CREATURE_HOLLOW_KING}) {
        SCOPED_TRACE(int(kind));
        WorldState w = arena_with(kind, 3.0f, false);
        Creature& b = w.creatures.back();
        b.health = 0.49f * b.max_health;
        b.cooldown = 0.0f;  // an attack would be due: enrage takes the frame
        fire_hostile_shot(w, 5.0f, 5.0f, 0.0f, 1.0f, 0.2f, 5.0f, 3.0f, LOOK_BOLT);
        fire_hostile_shot(w, 6.0f, 5.0f, 0.0f, 1.0f, 0.2f, 5.0f, 3.0f, LOOK_KING_SHOT);
        Projectile friendly;
        friendly.friendly = 1;
        friendly.life = 1.0f;
        w.projectiles.push_back(friendly);
        w.slam_zones.push_back(SlamZone{10.0f, 10.0f, 2.0f, 0.0f, 1.0f, 5.0f});
        w.slam_zones.push_back(SlamZone{12.0f, 10.0f, 2.0f, 0.0f, 1.0f, 5.0f});
        step_creature(w, b, DT);
        EXPECT_EQ(b.enraged, 1);
        EXPECT_EQ(b.state, CREATURE_RECOVER);
        EXPECT_FLOAT_EQ(b.state_timer, 1.4f);
        EXPECT_FLOAT_EQ(b.cooldown, 0.8f);
        EXPECT_EQ(w.projectiles[0].dying, 1);
        EXPECT_EQ(w.projectiles[1].dying, 1);
        EXPECT_EQ(w.projectiles[2].dying, 0);
        EXPECT_EQ(w.projectiles.size(), 3u);  // no attack that frame
        EXPECT_TRUE(w.slam_zones.empty());
        EXPECT_FLOAT_EQ(w.player.knock_vel.x, 14.0f);  // away from the boss
        EXPECT_GE(w.shake, 0.8f);
        EXPECT_GE(w.hitstop, 0.12f);
        EXPECT_TRUE(has_sound(w, SOUND_HORN, 1.0f));
        EXPECT_TRUE(has_sound(w, SOUND_CHIME, 0.9f));
        EXPECT_EQ(w.toast, std::string(kind == CREATURE_HOLLOW_KING ? "The Hollow King" : "The Bell Warden") +
                               " is enraged!");
        EXPECT_EQ(w.rings.size(), 2u);
        // Once only.
        w.toast.clear();
        b.state = CREATURE_CHASE;
        step_creature(w, b, DT);
        EXPECT_TRUE(w.toast.empty());
    }
}

TEST(Bosses, SummonsAreRefusedAtTheirLimits) {
    struct Limit {
        uint8_t kind;
        size_t others;  // creatures besides the boss
        size_t after;   // creatures in the place after the summon
    };
    const Limit cases[] = {
        {CREATURE_HOLLOW_KING, 3, 6},   // 4 in the place: two Wraiths
        {CREATURE_HOLLOW_KING, 4, 5},   // 5: refused
        {CREATURE_BELL_WARDEN, 4, 8},   // 5: three summons in the open
        {CREATURE_BELL_WARDEN, 5, 6},   // 6: refused
    };
    for (const Limit& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " with " << k.others);
        WorldState w = open_room_world(60, 40, Vec2{50.0f, 30.0f});
        add_creature(w, k.kind, Vec2{20.0f, 20.0f});
        for (size_t i = 0; i < k.others; ++i)
            add_creature(w, CREATURE_HOLLOW, Vec2{5.0f + 2.0f * static_cast<float>(i), 35.0f}, false);
        Creature& b = w.creatures[0];
        b.state = CREATURE_WINDUP;
        b.variant = k.kind == CREATURE_HOLLOW_KING ? 5 : 3;
        b.state_timer = 0.001f;
        run_creature_step(w, DT);
        EXPECT_EQ(w.creatures.size(), k.after);
        EXPECT_EQ(w.creatures[0].state, CREATURE_RECOVER);
        for (size_t i = 1 + k.others; i < w.creatures.size(); ++i) {
            const Creature& s = w.creatures[i];
            EXPECT_EQ(s.alerted, 1);
            EXPECT_EQ(s.state, CREATURE_CHASE);
            EXPECT_EQ(s.souls, 0u);
            EXPECT_EQ(s.kind, k.kind == CREATURE_HOLLOW_KING ? CREATURE_WRAITH : CREATURE_CRAWLER);
            EXPECT_NEAR(std::hypot(s.pos.x - 20.0f, s.pos.y - 20.0f), k.kind == CREATURE_HOLLOW_KING ? 3.0f : 2.2f,
                        1e-3f);
        }
    }
}

TEST(Bosses, EnragedWardenChargesThriceAndThrowsBoltsAtEachWall) {
    for (bool enraged : {false, true}) {
        SCOPED_TRACE(enraged);
        // A small room, so that every charge ends on a wall.
        WorldState w = open_room_world(9, 9, Vec2{4.5f, 4.5f});
        Creature& b = add_creature(w, CREATURE_BELL_WARDEN, Vec2{2.5f, 4.5f});
        if (enraged) {
            b.health = 0.4f * b.max_health;
            b.enraged = 1;
        }
        b.state = CREATURE_WINDUP;
        b.variant = 1;
        b.count = enraged ? 3 : 2;
        b.state_timer = 0.01f;
        w.player.invuln_timer = 1e9f;  // the charges pass through the player
        int charges = 0;
        size_t bolts = 0;
        for (int frame = 0; frame < 600 && b.state != CREATURE_RECOVER; ++frame) {
            const uint8_t before = b.state;
            const size_t shots = w.projectiles.size();
            step_creature(w, b, DT);
            if (before != CREATURE_STRIKE && b.state == CREATURE_STRIKE) ++charges;
            if (w.projectiles.size() > shots) bolts += w.projectiles.size() - shots;
        }
        EXPECT_EQ(charges, enraged ? 3 : 2);
        EXPECT_EQ(bolts, enraged ? 24u : 0u);
        EXPECT_EQ(b.state, CREATURE_RECOVER);
        EXPECT_FLOAT_EQ(b.cooldown, 1.8f * (enraged ? 0.94f : 1.0f));
    }
}

TEST(Bosses, KingEndsEveryChaseFrameInsideItsArena) {
    WorldState w = open_room_world(60, 40, Vec2{30.0f, 20.0f});
    w.map.rooms.push_back(Room{20, 10, 20, 20});
    w.map.exit_room = 1;
    w.boss_depth = 1;  // the King's own depth: its exit room is the arena
    Creature& k = add_creature(w, CREATURE_HOLLOW_KING, Vec2{10.0f, 20.0f});  // outside it
    k.cooldown = 100.0f;
    step_creature(w, k, DT);
    EXPECT_FLOAT_EQ(k.pos.x, 21.0f);
    EXPECT_FLOAT_EQ(k.pos.y, 20.0f);
    const Vec2 c = clamp_to_room(Room{20, 10, 20, 20}, 100.0f, -5.0f);
    EXPECT_FLOAT_EQ(c.x, 39.0f);
    EXPECT_FLOAT_EQ(c.y, 11.0f);
}

TEST(Bosses, ProjectileRingSpreadsItsShotsEvenly) {
    WorldState w = open_room_world(30, 20, Vec2{10.0f, 10.0f});
    spawn_projectile_ring(w, 5.0f, 6.0f, 12, 5.0f, 0.3f, 7.0f);
    ASSERT_EQ(w.projectiles.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        const Projectile& p = w.projectiles[i];
        const float a = static_cast<float>(i) / 12.0f * 6.28318531f + 0.3f;
        EXPECT_NEAR(p.x, 5.0f + std::cos(a) * 0.6f, 1e-5f);
        EXPECT_NEAR(p.y, 6.0f + std::sin(a) * 0.6f, 1e-5f);
        EXPECT_NEAR(p.vx, std::cos(a) * 5.0f, 1e-5f);
        EXPECT_NEAR(p.vy, std::sin(a) * 5.0f, 1e-5f);
        EXPECT_EQ(p.radius, 0.22f);
        EXPECT_EQ(p.damage, 7.0f);
        EXPECT_EQ(p.life, 6.0f);
        EXPECT_EQ(p.look, LOOK_KING_SHOT);
        EXPECT_EQ(p.friendly, 0);
        EXPECT_EQ(p.pierce, 0);
    }
}

TEST(Bosses, FirstSightSoundsTheHornOnce) {
    WorldState w = arena_with(CREATURE_BELL_WARDEN, 5.0f, false);
    w.boss_depth = 1;
    w.shake = 0.9f;
    check_boss_first_sight(w);
    EXPECT_EQ(w.boss_awake, 1);
    EXPECT_EQ(w.shake, 0.5f);  // set, not raised
    EXPECT_TRUE(has_sound(w, SOUND_HORN, 1.0f));
    w.sounds.clear();
    check_boss_first_sight(w);
    EXPECT_TRUE(w.sounds.empty());
}

}  // namespace

namespace {

// A boss already winding up a pattern: the frame its timer runs out is the
// frame the pattern starts, with the state, timer, shots and zones it leaves.
struct PatternStart {
    const char* name;
    uint8_t kind;
    uint8_t variant;
    bool enraged;
    int32_t count;      // burst count during the wind-up
    float windup;       // seconds until it starts
    uint8_t state;      // AI state after
    float timer;        // state timer after
    size_t shots;       // hostile shots it fires at the start
    float shot_speed;
    float shot_radius;
    float shot_damage;  // × the boss's damage
    float shot_life;
    uint8_t shot_look;
    size_t zones;       // slam zones placed at the start
    float zone_radius;
    float zone_damage;  // × the boss's damage
};

constexpr float F = 0.94f;  // the enraged Warden's tempo
constexpr uint8_t W = CREATURE_BELL_WARDEN, K = CREATURE_HOLLOW_KING;

const PatternStart PATTERN_STARTS[] = {
    // The Warden: slam over into recovery; the charge itself; one bell volley
    // (a second one follows with a fresh zone when enraged).
    {"warden slam", W, 0, false, 0, 0.98f, CREATURE_RECOVER, 0.6f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"warden slam enraged", W, 0, true, 0, 0.98f * F, CREATURE_RECOVER, 0.6f * F, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"warden charge", W, 1, false, 2, 0.95f, CREATURE_STRIKE, 0.7f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"warden volley", W, 2, false, 1, 1.1f, CREATURE_RECOVER, 0.8f, 10, 5.2f, 0.18f, 0.6f, 4.5f, LOOK_WARDEN_SHOT, 0,
     0, 0},
    {"warden volley enraged", W, 2, true, 2, 1.1f * F, CREATURE_WINDUP, 0.5f, 14, 5.2f, 0.18f, 0.6f, 4.5f,
     LOOK_WARDEN_SHOT, 1, 2.55f, 1.0f},
    // The King: the spiral's long state; the blink, then the blow that
    // follows it (a ring of 12 when enraged).
    {"king spiral", K, 1, false, 0, 0.85f, CREATURE_STRIKE, 3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"king spiral enraged", K, 1, true, 0, 0.85f, CREATURE_STRIKE, 3.6f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"king blink", K, 3, false, 0, 0.72f, CREATURE_WINDUP, 0.75f, 0, 0, 0, 0, 0, 0, 1, 2.5f, 1.2f},
    {"king blink enraged", K, 3, true, 0, 0.72f, CREATURE_WINDUP, 0.6f, 0, 0, 0, 0, 0, 0, 1, 2.5f, 1.2f},
    {"king after the blink", K, 3, false, 1, 0.75f, CREATURE_RECOVER, 0.8f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"king after the blink enraged", K, 3, true, 1, 0.6f, CREATURE_RECOVER, 0.8f, 12, 5.0f, 0.22f, 0.5f, 6.0f,
     LOOK_KING_SHOT, 0, 0, 0},
};

TEST(Bosses, EachPatternStartsWhenItsWindUpTimerRunsOut) {
    for (const PatternStart& k : PATTERN_STARTS) {
        SCOPED_TRACE(k.name);
        WorldState w = arena_with(k.kind, 5.0f, k.enraged);
        Creature& b = w.creatures.back();
        b.state = CREATURE_WINDUP;
        b.variant = k.variant;
        b.count = k.count;
        b.state_timer = k.windup;
        b.cooldown = 50.0f;
        const Vec2 player = w.player.player_pos;
        int frames = 0;
        while (b.state == CREATURE_WINDUP && b.count == k.count && frames < 200) {
            step_creature(w, b, DT);
            ++frames;
        }
        EXPECT_NEAR(static_cast<float>(frames) * DT, k.windup, 1.5f * DT);  // a frame either way for rounding
        EXPECT_EQ(b.state, k.state);
        EXPECT_NEAR(b.state_timer, k.timer, 1e-6f);
        ASSERT_EQ(w.projectiles.size(), k.shots);
        for (size_t i = 0; i < k.shots; ++i) {
            const Projectile& p = w.projectiles[i];
            EXPECT_NEAR(std::hypot(p.vx, p.vy), k.shot_speed, 1e-4f);
            EXPECT_EQ(p.radius, k.shot_radius);
            EXPECT_NEAR(p.damage, k.shot_damage * b.damage, 1e-4f);
            EXPECT_EQ(p.life, k.shot_life);
            EXPECT_EQ(p.look, k.shot_look);
            EXPECT_EQ(p.friendly, 0);
            // An even ring: each shot a whole turn / n past the first.
            const float step = 6.28318531f / static_cast<float>(k.shots);
            const float a0 = std::atan2(w.projectiles[0].vy, w.projectiles[0].vx);
            const float a = std::atan2(p.vy, p.vx);
            EXPECT_NEAR(std::remainder(a - a0 - step * static_cast<float>(i), 6.28318531f), 0.0f, 1e-4f);
            EXPECT_NEAR(std::hypot(p.x - b.pos.x, p.y - b.pos.y), 0.6f, 1e-4f);  // starts 0.6 out
        }
        ASSERT_EQ(w.slam_zones.size(), k.zones);
        if (k.zones) {
            const SlamZone& z = w.slam_zones[0];
            EXPECT_EQ(z.radius, k.zone_radius);
            EXPECT_NEAR(z.damage, k.zone_damage * b.damage, 1e-4f);
            EXPECT_NEAR(z.delay, k.timer, 1e-6f);  // it lands as the next step comes
            EXPECT_EQ(z.x, b.pos.x);
            EXPECT_EQ(z.y, b.pos.y);
        }
        switch (k.variant + (k.kind == K ? 10 : 0)) {
            case 0: EXPECT_FLOAT_EQ(b.special_cooldown, 2.5f); break;  // the slam's own wait
            case 1: EXPECT_EQ(b.hit_done, 0); break;
            case 2:
                EXPECT_TRUE(has_sound(w, SOUND_CHIME, 1.0f));
                if (!k.enraged) {
                    EXPECT_FLOAT_EQ(b.cooldown, 1.4f);
                }
                break;
            case 11: EXPECT_EQ(b.special_cooldown, 0.0f); break;  // the volley timer starts at once
            case 13:
                if (k.count == 0) {  // the blink: 2.2 from the player, on free ground, marked twice
                    EXPECT_NEAR(std::hypot(b.pos.x - player.x, b.pos.y - player.y), 2.2f, 1e-4f);
                    EXPECT_TRUE(box_is_free(w.map, b.pos.x, b.pos.y, 0.5f));
                    EXPECT_EQ(w.particles.size(), 48u);
                    EXPECT_EQ(b.count, 1);
                } else {
                    EXPECT_FLOAT_EQ(b.cooldown, k.enraged ? 0.8f : 1.3f);
                }
                break;
            default: break;
        }
    }
}

// The spiral: every volley 2 (3 enraged) shots evenly round the spin angle,
// which turns at 2.2 (2.6) rad/s from the player's bearing; it ends after
// its time in recovery.
TEST(Bosses, KingSpiralTurnsItsVolleysAndEndsInRecovery) {
    for (bool enraged : {false, true}) {
        SCOPED_TRACE(enraged);
        WorldState w = arena_with(CREATURE_HOLLOW_KING, 5.0f, enraged);  // the player due east
        Creature& k = w.creatures.back();
        k.state = CREATURE_WINDUP;
        k.variant = 1;
        k.state_timer = 0.001f;
        step_creature(w, k, DT);
        ASSERT_EQ(k.state, CREATURE_STRIKE);
        EXPECT_NEAR(k.spin, 0.0f, 1e-6f);  // atan2 of the bearing
        step_creature(w, k, DT);
        const size_t n = enraged ? 3 : 2;
        ASSERT_EQ(w.projectiles.size(), n);
        const float spin = (enraged ? 2.6f : 2.2f) * DT;
        for (size_t i = 0; i < n; ++i) {
            const Projectile& p = w.projectiles[i];
            const float a = spin + static_cast<float>(i) * 6.28318531f / static_cast<float>(n);
            EXPECT_NEAR(p.vx, std::cos(a) * 5.4f, 1e-4f);
            EXPECT_NEAR(p.vy, std::sin(a) * 5.4f, 1e-4f);
            EXPECT_NEAR(p.damage, 0.55f * k.damage, 1e-4f);
            EXPECT_EQ(p.look, LOOK_KING_SHOT);
        }
        int frames = 1;
        while (k.state == CREATURE_STRIKE && frames < 600) {
            step_creature(w, k, DT);
            ++frames;
        }
        EXPECT_NEAR(static_cast<float>(frames) * DT, enraged ? 3.6f : 3.0f, 1.5f * DT);
        EXPECT_EQ(k.state, CREATURE_RECOVER);
        EXPECT_FLOAT_EQ(k.state_timer, 0.7f);
        EXPECT_FLOAT_EQ(k.cooldown, enraged ? 0.9f : 1.5f);
        EXPECT_EQ(w.projectiles.size() % n, 0u);
        EXPECT_GT(w.projectiles.size(), 20 * n);  // volleys all through it
    }
}

}  // namespace
