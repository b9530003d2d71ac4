// Particles, effect rings, torch embers and projectiles in flight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "game/boons.h"
#include "game/damage.h"
#include "game/particles.h"
#include "game/projectiles.h"
#include "tests/game/combat_fixture.h"
#include "tests/game/not_a_number.h"

namespace {

void expect_colour(const Colour& c, uint8_t r, uint8_t g, uint8_t b) {
    EXPECT_FLOAT_EQ(c.r, r / 255.0f);
    EXPECT_FLOAT_EQ(c.g, g / 255.0f);
    EXPECT_FLOAT_EQ(c.b, b / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(Particles, SpawnDrawsDirectionSpeedLifeAndSizeInThatOrder) {
    WorldState w = combat_hall(11);
    // This copy of the generator's state is advanced by the test itself, so the expected values
    // come from the same draws that the spawn used.
    uint64_t replay = w.rng;
    spawn_particles(w, 3.0f, 4.0f, 3, colour_from_bytes(1, 2, 3), 5.0f, 1);
    ASSERT_EQ(w.particles.size(), 3u);
    for (const Particle& p : w.particles) {
        // Declarators in one declaration are evaluated from left to right, which fixes u1 before
        // u2. Draws written as arguments of one call would have no such order.
        const float u1 = draw_random_unit(replay), u2 = draw_random_unit(replay);
        const float u3 = draw_random_unit(replay), u4 = draw_random_unit(replay);
        // The speed runs from 0.2 up to the requested 5.0, hence the factor 5.0 - 0.2 = 4.8.
        const float speed = 0.2f + 4.8f * u2;
        EXPECT_FLOAT_EQ(p.vx, std::cos(TAU * u1) * speed);
        EXPECT_FLOAT_EQ(p.vy, std::sin(TAU * u1) * speed);
        EXPECT_FLOAT_EQ(p.life, 0.3f + 0.5f * u3);
        EXPECT_FLOAT_EQ(p.size, 0.04f + 0.07f * u4);
        EXPECT_EQ(p.x, 3.0f);
        EXPECT_EQ(p.y, 4.0f);
        // The full life is fixed at the longest possible life, 0.3 + 0.5 = 0.8, and does not
        // follow the life drawn for this particle.
        EXPECT_EQ(p.full_life, 0.8f);
        EXPECT_EQ(p.drag, 3.5f);
        EXPECT_EQ(p.glow, 1);
    }
    // Equal states mean four draws for each particle, twelve in all, and none besides. An extra
    // draw would shift the random numbers that follow it.
    EXPECT_EQ(w.rng, replay);
}

TEST(Particles, StepMovesWithTheOldVelocityThenDamps) {
    std::vector<Particle> list(2);
    list[0].vx = 2.0f;
    list[0].vy = -1.0f;
    list[0].drag = 3.5f;
    list[0].life = 0.5f;
    list[1].life = 0.1f;  // spent this frame
    step_particles(list, 0.1f);
    ASSERT_EQ(list.size(), 1u);
    // The move is 2.0 × 0.1 = 0.2 with the velocity from before the damping. Damping first would
    // give about 0.141, since exp(-3.5 × 0.1) is about 0.705.
    EXPECT_FLOAT_EQ(list[0].x, 0.2f);
    EXPECT_FLOAT_EQ(list[0].y, -0.1f);
    EXPECT_FLOAT_EQ(list[0].vx, 2.0f * std::exp(-0.35f));
    EXPECT_FLOAT_EQ(list[0].life, 0.4f);
}

TEST(Particles, TheOldestGoAboveTheLimit) {
    std::vector<Particle> list(1500);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].life = 1.0f;
        list[i].size = static_cast<float>(i);  // marks its age
    }
    list[3].life = 0.0f;  // dies on its own first
    step_particles(list, 0.016f);
    // The particles left are numbers 100 to 1499, which makes the limit 1400. One has died, so 99
    // of the 1499 living ones are taken from the front, and the rest must keep their order for the
    // front to stay the oldest.
    ASSERT_EQ(list.size(), PARTICLE_LIMIT);
    EXPECT_EQ(list.front().size, 100.0f);  // 1499 alive: 0..2 and 4..99 dropped
    EXPECT_EQ(list.back().size, 1499.0f);
}

TEST(EffectRings, PlainAndSpellRings) {
    WorldState w = combat_hall();
    push_effect_ring(w, 1.0f, 2.0f, colour_from_bytes(9, 8, 7));
    push_spell_effect(w, 3.0f, 4.0f, 5.5f, 0.7f, 6);
    push_spell_effect(w, 3.0f, 4.0f, 5.5f, 0.7f, 11);
    ASSERT_EQ(w.rings.size(), 3u);
    EXPECT_EQ(w.rings[0].start_radius, 0.2f);
    EXPECT_EQ(w.rings[0].end_radius, 2.0f);
    EXPECT_EQ(w.rings[0].duration, 0.3f);
    EXPECT_EQ(w.rings[0].style, RING_STYLE_PLAIN);
    expect_colour(w.rings[0].color, 9, 8, 7);
    EXPECT_EQ(w.rings[1].end_radius, 5.5f);
    EXPECT_EQ(w.rings[1].duration, 0.7f);
    EXPECT_EQ(w.rings[1].style, 6);
    expect_colour(w.rings[1].color, 175, 226, 255);
    expect_colour(w.rings[2].color, 220, 40, 60);
    expect_colour(spell_ring_colour(8), 150, 220, 255);
    expect_colour(spell_ring_colour(10), 255, 236, 150);

    // No duration, or numbers that are not finite: no ring.
    for (float duration : {0.0f, -1.0f, NaN, std::numeric_limits<float>::infinity()})
        push_spell_effect(w, 0.0f, 0.0f, 2.0f, duration, 7);
    push_spell_effect(w, NaN, 0.0f, 2.0f, 1.0f, 7);
    push_spell_effect(w, 0.0f, 0.0f, NaN, 1.0f, 7);
    push_effect_ring(w, 0.0f, NaN, colour_from_bytes(1, 1, 1));
    // The seven bad calls above must leave the list at its three good rings.
    EXPECT_EQ(w.rings.size(), 3u);
}

TEST(EffectRings, ARingGoesInTheFrameItsAgeReachesItsDuration) {
    std::vector<EffectRing> rings(2);
    // Two steps of 0.15 add up to exactly the float 0.3, so this ring goes when its age equals its
    // duration. The other, longer by 0.00001, must outlast the same two steps.
    rings[0].duration = 0.3f;
    rings[1].duration = 0.30001f;
    age_effect_rings(rings, 0.15f);
    remove_finished_rings(rings);
    EXPECT_EQ(rings.size(), 2u);
    age_effect_rings(rings, 0.15f);
    remove_finished_rings(rings);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].duration, 0.30001f);
}

TEST(TorchEmbers, OneDrawDecidesThenATorchNearThePlayer) {
    // No torches: the one draw and nothing else.
    WorldState w = combat_hall(3);
    uint64_t before = w.rng;
    spawn_torch_embers(w, 1.0f);
    EXPECT_EQ(w.rng, step_random(before));
    EXPECT_TRUE(w.particles.empty());

    // One torch within range: no index draw, then two for the velocity.
    w.map.torches = {Vec2{12.0f, 8.0f}};
    before = w.rng;
    spawn_torch_embers(w, 1.0f);  // 20·dt ≥ 1: always
    ASSERT_EQ(w.particles.size(), 1u);
    // The replay begins one draw later because the first draw decided whether an ember appears at
    // all.
    uint64_t replay = step_random(before);
    const float u1 = draw_random_unit(replay), u2 = draw_random_unit(replay);
    EXPECT_EQ(w.rng, replay);
    const Particle& e = w.particles[0];
    EXPECT_EQ(e.x, 12.0f);
    // The ember starts 0.55 above the torch: 8.0 - 0.55 = 7.45.
    EXPECT_FLOAT_EQ(e.y, 7.45f);
    EXPECT_FLOAT_EQ(e.vx, 0.6f * u1 - 0.3f);
    // The vertical speed lies between -1.4 and -0.5, so the ember rises whatever is drawn, while
    // the sideways speed may go either way by up to 0.3.
    EXPECT_FLOAT_EQ(e.vy, 0.9f * u2 - 1.4f);
    EXPECT_EQ(e.life, 0.7f);
    expect_colour(e.color, 255, 170, 70);

    // Two torches, both too far: the pick is drawn, no ember.
    w.particles.clear();
    // Taken from the ember's start, 0.55 above the torch, the first is 20 across from (10, 10) and
    // the second 16.01 down. Each is too far along one axis while level on the other.
    w.map.torches = {Vec2{30.0f, 10.55f}, Vec2{10.0f, 26.56f}};
    before = w.rng;
    spawn_torch_embers(w, 1.0f);
    EXPECT_TRUE(w.particles.empty());
    // Two draws are used, one for the chance and one to pick between the torches. The distance is
    // checked after the pick, so a torch out of range still costs both.
    EXPECT_EQ(w.rng, step_random(step_random(before)));

    // A tiny frame: the chance fails.
    w.map.torches = {Vec2{12.0f, 8.0f}};
    // The torch is in range again, so with a frame of 0 s it is the chance, 20 × 0 = 0, that keeps
    // the ember away.
    spawn_torch_embers(w, 0.0f);
    EXPECT_TRUE(w.particles.empty());
}

// The tests below count on these values: damage 10 takes the player from 100 to 90 and a Hollow
// from 43 to 33. Fields not set here, such as pierce, keep the defaults of Projectile.
Projectile bolt(float x, float y, float vx, float vy, uint8_t friendly, uint8_t look = LOOK_BOLT) {
    Projectile p;
    p.x = x;
    p.y = y;
    p.vx = vx;
    p.vy = vy;
    p.radius = 0.2f;
    p.damage = 10.0f;
    p.life = 2.0f;
    p.friendly = friendly;
    p.look = look;
    return p;
}

TEST(Projectiles, ABoltIntoAWallSparksWhereItCameFrom) {
    for (uint8_t friendly : {0, 1}) {
        WorldState w = combat_hall();
        w.projectiles.push_back(bolt(29.9f, 10.5f, 10.0f, 0.0f, friendly, LOOK_ARROW));
        step_projectiles(w, 0.05f);  // to 30.4, inside the rock column
        EXPECT_TRUE(w.projectiles.empty());
        ASSERT_EQ(w.particles.size(), 5u);
        for (const Particle& s : w.particles) {
            // The sparks start where the bolt was before the move, since its new place is inside
            // the rock.
            EXPECT_FLOAT_EQ(s.x, 29.9f);
            EXPECT_FLOAT_EQ(s.y, 10.5f);
            EXPECT_EQ(s.life, 0.3f);
            EXPECT_EQ(s.glow, 1);
            if (friendly)
                expect_colour(s.color, 140, 220, 255);
            else
                expect_colour(s.color, 255, 170, 90);
        }
    }
}

TEST(Projectiles, CutOutOfTheAirWhenItsLifeRunsOut) {
    WorldState w = combat_hall();
    // The life of 0.05 ends in this one step, which would also carry the arrow to 5.05, right onto
    // the Hollow. The end of life comes first, so there is no hit, no spark and no random draw.
    Projectile p = bolt(5.0f, 5.0f, 1.0f, 0.0f, 1, LOOK_ARROW);
    p.life = 0.05f;
    w.projectiles.push_back(p);
    w.creatures.push_back(test_creature(CREATURE_HOLLOW, 5.05f, 5.0f, 1));
    const uint64_t before = w.rng;
    step_projectiles(w, 0.05f);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_TRUE(w.particles.empty());
    EXPECT_EQ(w.creatures[0].health, w.creatures[0].max_health);
    EXPECT_EQ(w.rng, before);
}

TEST(Projectiles, PierceDecidesHowManyCreaturesABoltHits) {
    struct Case {
        uint8_t piercing_grief;
        size_t hit;  // creatures of the line that are struck
    };
    for (Case c : {Case{0, 1}, Case{1, 3}}) {
        WorldState w = combat_hall();
        w.player.boons[BOON_PIERCING_GRIEF] = c.piercing_grief;
        spawn_soul_bolt(w, 5.0f, 15.0f, 20.0f, 0.0f, 12.0f);
        ASSERT_EQ(w.projectiles.size(), 1u);
        EXPECT_EQ(w.projectiles[0].pierce, c.piercing_grief ? 99 : 0);
        EXPECT_EQ(w.projectiles[0].look, LOOK_SOUL_BOLT);
        // The Hollows stand at 7, 9 and 11 on the bolt's line. At speed 20 the last is 6 units or
        // about 18 frames away, well within the 60 allowed.
        for (uint32_t i = 0; i < 3; ++i) w.creatures.push_back(test_creature(CREATURE_HOLLOW, 7.0f + 2.0f * i, 15.0f, 10 + i));
        for (int frame = 0; frame < 60 && !w.projectiles.empty(); ++frame) step_projectiles(w, 1.0f / 60.0f);
        size_t struck = 0;
        for (const Creature& cr : w.creatures) {
            if (cr.health < cr.max_health) {
                ++struck;
                // The bolt moves a third of a unit a frame and overlaps a creature for more than
                // one of them. A loss of exactly 12 shows that a piercing bolt does not strike the
                // same creature again.
                EXPECT_FLOAT_EQ(cr.health, cr.max_health - 12.0f);  // once each
                EXPECT_GT(cr.knock.x, 0.0f);
            }
        }
        EXPECT_EQ(struck, c.hit);
        // Without piercing the single creature struck must be the nearest one, not just one of the
        // three.
        EXPECT_EQ(w.creatures[0].health < w.creatures[0].max_health, true);
    }
}

// Both Hollows are 0.3 from the bolt, one on each side, so distance cannot choose between them and
// the order of the list does.
TEST(Projectiles, TwoCreaturesInReachAtOnceOnlyTheFirstIsHit) {
    WorldState w = combat_hall();
    w.projectiles.push_back(bolt(5.0f, 5.0f, 0.0f, 0.0f, 1));
    w.creatures.push_back(test_creature(CREATURE_HOLLOW, 5.3f, 5.0f, 7));
    w.creatures.push_back(test_creature(CREATURE_HOLLOW, 4.7f, 5.0f, 8));
    step_projectiles(w, 0.01f);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_LT(w.creatures[0].health, w.creatures[0].max_health);
    EXPECT_EQ(w.creatures[1].health, w.creatures[1].max_health);
    // A bolt that does not move pushes along +x.
    EXPECT_FLOAT_EQ(w.creatures[0].knock.x, 4.0f);
    EXPECT_EQ(w.creatures[0].knock.y, 0.0f);
    ASSERT_FALSE(w.sounds.empty());
    EXPECT_EQ(w.sounds.back().id, SOUND_HIT);
}

TEST(Projectiles, AFriendlyBoltOpensAnUrnItPassesAndFliesOn) {
    WorldState w = combat_hall();
    LevelObject urn;
    urn.kind = OBJECT_CONTAINER;
    urn.x = 8.0f;
    urn.y = 5.5f;  // 0.5 off the line: within 0.2 + 0.35
    w.objects.push_back(urn);
    LevelObject far_urn = urn;
    far_urn.y = 5.6f;  // 0.6 off: out of reach
    far_urn.x = 12.0f;
    w.objects.push_back(far_urn);
    w.projectiles.push_back(bolt(5.0f, 5.0f, 10.0f, 0.0f, 1));
    // Sixty steps of 0.01 s at speed 10 cover 6 units, from 5 to 11. Reaching 11 shows that
    // opening the urn neither stops nor slows the bolt.
    for (int frame = 0; frame < 60; ++frame) step_projectiles(w, 0.01f);
    EXPECT_EQ(w.objects[0].used, 1);
    EXPECT_EQ(w.objects[1].used, 0);
    ASSERT_EQ(w.projectiles.size(), 1u);
    EXPECT_NEAR(w.projectiles[0].x, 11.0f, 1e-4f);
    EXPECT_FALSE(w.loot.empty());
}

TEST(Projectiles, AHostileBoltPassesAnInvulnerablePlayerAndHitsLater) {
    WorldState w = combat_hall();
    w.player.invuln_timer = 0.5f;
    // The bolt lies on the player and hardly moves, so it is still there in the second step. The
    // timer is then the one thing that differs between the pass and the hit.
    Projectile p = bolt(10.0f, 10.0f, 0.0f, 0.01f, 0, LOOK_ARROW);
    w.projectiles.push_back(p);
    step_projectiles(w, 0.01f);
    ASSERT_EQ(w.projectiles.size(), 1u);
    EXPECT_EQ(w.player.health, 100.0f);
    w.player.invuln_timer = 0.0f;
    step_projectiles(w, 0.01f);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_FLOAT_EQ(w.player.health, 90.0f);
    // The blow itself starts a new spell of 0.75 s in which the player cannot be hit.
    EXPECT_EQ(w.player.invuln_timer, 0.75f);
}

TEST(Projectiles, TrailsByLook) {
    struct Case {
        uint8_t look;
        bool trail;
        uint8_t r, g, b;
    };
    // The last row uses a look number without a name of its own; it falls back to the colour of
    // the warden's shot.
    const Case cases[] = {{LOOK_ARROW, false, 0, 0, 0},          {LOOK_BOLT, true, 255, 140, 50},
                          {LOOK_SOUL_BOLT, true, 120, 210, 255}, {LOOK_BLADE_WAVE, true, 120, 210, 255},
                          {LOOK_KING_SHOT, true, 190, 110, 255}, {LOOK_WARDEN_SHOT, true, 230, 220, 170},
                          {9, true, 230, 220, 170}};
    for (const Case& c : cases) {
        WorldState w = combat_hall();
        w.projectiles.push_back(bolt(5.0f, 20.0f, 1.0f, 0.0f, 1, c.look));
        step_projectiles(w, 0.05f);  // 40·dt = 2: a trail whenever the look has one
        ASSERT_EQ(w.particles.size(), c.trail ? 1u : 0u) << int(c.look);
        if (!c.trail) continue;
        expect_colour(w.particles[0].color, c.r, c.g, c.b);
        // The trail is left at the new place, 5.0 + 1.0 × 0.05 = 5.05, so the bolt moves before
        // the trail is spawned.
        EXPECT_FLOAT_EQ(w.particles[0].x, 5.05f);
        EXPECT_FLOAT_EQ(w.particles[0].size, 0.1f);
    }
}

TEST(Projectiles, HowAFlightEnds) {
    // One step of one projectile in the hall, a Hollow standing at (5.5, 15).
    // Draws: 5 wall sparks take two each; a hit on the Hollow 7 blood drops
    // and 5 sparks of five draws and one for the number; a blow on the player
    // 12 particles of four and one for the stain.
    struct Case {
        const char* name;
        Projectile shot;
        uint8_t marked_dying;  // already cut out of the air by the sword
        float dt;
        size_t left;           // projectiles after the step
        size_t particles;
        float hollow_health;
        float player_health;
        // Worked out from the counts above: the wall takes 5 × 2 = 10 draws, the Hollow 12 × 5 + 1
        // = 61 and the player 12 × 4 + 1 = 49. The three other endings draw nothing.
        int draws;
    };
    Projectile short_lived = bolt(10.3f, 10.0f, -10.0f, 0.0f, 0, LOOK_ARROW);
    // The life is shorter than the step of 0.01 s, so the arrow is gone before it can count as a
    // hit, although it would end up at 10.2, over the player.
    short_lived.life = 0.005f;
    const Case cases[] = {
        {"into a wall", bolt(29.9f, 10.5f, 10.0f, 0.0f, 1, LOOK_ARROW), 0, 0.05f, 0, 5, 43.0f, 100.0f, 10},
        {"into a creature", bolt(5.0f, 15.0f, 10.0f, 0.0f, 1, LOOK_ARROW), 0, 0.01f, 0, 12, 33.0f, 100.0f, 61},
        {"into the player", bolt(10.5f, 10.0f, -10.0f, 0.0f, 0, LOOK_ARROW), 0, 0.01f, 0, 12, 43.0f, 90.0f, 49},
        {"cut out of the air", bolt(10.1f, 10.0f, -10.0f, 0.0f, 0, LOOK_ARROW), 1, 0.01f, 0, 0, 43.0f, 100.0f, 0},
        {"its life runs out over the player", short_lived, 0, 0.01f, 0, 0, 43.0f, 100.0f, 0},
        {"flies on", bolt(5.0f, 20.0f, 10.0f, 0.0f, 1, LOOK_ARROW), 0, 0.01f, 1, 0, 43.0f, 100.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState w = combat_hall();
        w.creatures.push_back(test_creature(CREATURE_HOLLOW, 5.5f, 15.0f, 1));
        Projectile shot = c.shot;
        shot.dying = c.marked_dying;
        w.projectiles.push_back(shot);
        uint64_t expected_rng = w.rng;
        // Advancing a copy of the state once for each expected draw checks how many draws were
        // made without having to know what they were used for.
        for (int i = 0; i < c.draws; ++i) expected_rng = step_random(expected_rng);
        step_projectiles(w, c.dt);
        EXPECT_EQ(w.projectiles.size(), c.left);
        EXPECT_EQ(w.particles.size(), c.particles);
        EXPECT_FLOAT_EQ(w.creatures[0].health, c.hollow_health);
        EXPECT_FLOAT_EQ(w.player.health, c.player_health);
        EXPECT_EQ(w.rng, expected_rng);
    }
}

TEST(EffectRings, EverySpellStyleHasItsColour) {
    struct Case {
        uint8_t style;
        uint8_t r, g, b;
    };
    const Case cases[] = {{6, 175, 226, 255}, {7, 201, 172, 248}, {8, 150, 220, 255},
                          {9, 160, 240, 255}, {10, 255, 236, 150}, {11, 220, 40, 60}};
    for (const Case& c : cases) {
        WorldState w = combat_hall();
        push_spell_effect(w, 1.0f, 1.0f, 3.0f, 0.5f, c.style);
        ASSERT_EQ(w.rings.size(), 1u);
        SCOPED_TRACE(int(c.style));
        expect_colour(w.rings[0].color, c.r, c.g, c.b);
        EXPECT_EQ(w.rings[0].style, c.style);
    }
}

TEST(Projectiles, NumbersThatAreNotFiniteNeverReachTheWorld) {
    WorldState w = combat_hall();
    spawn_soul_bolt(w, NaN, 1.0f, 1.0f, 1.0f, 5.0f);
    spawn_soul_bolt(w, 1.0f, 1.0f, 1.0f, 1.0f, NaN);
    spawn_particles(w, NaN, 1.0f, 5, colour_from_bytes(1, 1, 1), 2.0f, 0);
    spawn_particles(w, 1.0f, 1.0f, 5, colour_from_bytes(1, 1, 1), NaN, 0);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_TRUE(w.particles.empty());

    // A projectile that reached the list with a bad velocity dies unseen.
    w.creatures.push_back(test_creature(CREATURE_HOLLOW, 5.0f, 5.0f, 1));
    // These two are pushed straight into the list, past the checks of the spawn functions, so it
    // is the step that has to catch them. One sits on the Hollow and the other on the player.
    w.projectiles.push_back(bolt(5.0f, 5.0f, NaN, 0.0f, 1));
    w.projectiles.push_back(bolt(10.0f, 10.0f, 0.0f, NaN, 0));
    step_projectiles(w, 0.01f);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_EQ(w.creatures[0].health, w.creatures[0].max_health);
    EXPECT_EQ(w.player.health, 100.0f);
    EXPECT_TRUE(w.particles.empty());

    // So does a particle.
    Particle bad;
    bad.life = 1.0f;
    bad.vx = NaN;
    w.particles.push_back(bad);
    step_particles(w.particles, 0.01f);
    EXPECT_TRUE(w.particles.empty());
}

TEST(Projectiles, OneHoldingANumberThatIsNotFiniteDiesWithoutEffect) {
    // Friendly shots sit on a Hollow, hostile ones on the player: each would
    // hit this frame but for the poisoned field.
    enum Field { X, Y, VX, VY, RADIUS, DAMAGE, LIFE };
    const float bad[] = {NaN, std::numeric_limits<float>::infinity()};
    for (uint8_t friendly : {0, 1}) {
        for (Field field : {X, Y, VX, VY, RADIUS, DAMAGE, LIFE}) {
            for (float value : bad) {
                WorldState w = combat_hall();
                w.creatures.push_back(test_creature(CREATURE_HOLLOW, 5.0f, 15.0f, 1));
                Projectile p = friendly ? bolt(5.0f, 15.0f, 0.1f, 0.0f, 1, LOOK_ARROW)
                                        : bolt(10.0f, 10.0f, 0.1f, 0.0f, 0, LOOK_ARROW);
                // The pointers refer to the local p, so the bad value has to be written before
                // push_back copies it into the world.
                float* fields[] = {&p.x, &p.y, &p.vx, &p.vy, &p.radius, &p.damage, &p.life};
                *fields[field] = value;
                w.projectiles.push_back(p);
                const uint64_t before = w.rng;
                step_projectiles(w, 0.01f);
                // A failure prints the field as its number, so field 2 stands for VX.
                SCOPED_TRACE(testing::Message() << "friendly " << int(friendly) << " field " << field << " value "
                                                << value);
                EXPECT_TRUE(w.projectiles.empty());
                EXPECT_EQ(w.creatures[0].health, w.creatures[0].max_health);
                EXPECT_EQ(w.player.health, 100.0f);
                EXPECT_TRUE(w.particles.empty());
                EXPECT_TRUE(w.sounds.empty());
                EXPECT_EQ(w.rng, before);
            }
        }
    }
}

// The lists of a world written out byte for byte.
std::string world_bytes(const WorldState& w) {
    std::string out;
    auto put = [&out](const void* data, size_t n) { out.append(static_cast<const char*>(data), n); };
    put(&w.rng, sizeof w.rng);
    for (const Projectile& p : w.projectiles) {
        // One block runs from x through look, so this depends on the order in which Projectile
        // declares its fields: one placed outside that span is not compared. The serials of
        // creatures already hit are added one by one.
        put(&p.x, offsetof(Projectile, look) + 1 - offsetof(Projectile, x));
        for (uint32_t s : p.hit_serials) put(&s, sizeof s);
    }
    // Each record up to its last byte field, so that no padding is compared.
    for (const Particle& p : w.particles) put(&p, offsetof(Particle, glow) + 1);
    for (const EffectRing& r : w.rings) put(&r, offsetof(EffectRing, style) + 1);
    // A field declared after enraged is not part of the comparison, and neither is one after glow
    // or style in the two lines above.
    for (const Creature& c : w.creatures) put(&c, offsetof(Creature, enraged) + 1);
    for (const FloatingText& t : w.floating_texts) {
        // The text is added by its characters, since the bytes of a string object may hold an
        // address that differs between two equal worlds.
        out += t.text;
        put(&t.x, sizeof t.x);
        put(&t.y, sizeof t.y);
        put(&t.life, sizeof t.life);
    }
    put(&w.player.health, sizeof w.player.health);
    return out;
}

WorldState run_thousand_steps(uint64_t seed) {
    WorldState w = combat_hall(seed);
    w.map.torches = {Vec2{6.0f, 2.2f}, Vec2{20.0f, 2.2f}, Vec2{35.0f, 2.2f}};
    for (uint32_t i = 0; i < 6; ++i) w.creatures.push_back(test_creature(CREATURE_HOLLOW, 14.0f + 2.0f * i, 12.0f, i + 1));
    const float dt = 1.0f / 60.0f;
    for (int step = 0; step < 1000; ++step) {
        // The intervals 7, 11, 13 and 5 share no factor, so the kinds of spawn meet in changing
        // combinations over the thousand steps.
        if (step % 7 == 0) {
            const float a = TAU * draw_random_unit(w.rng);
            // The direction comes from the world's own generator, so the seed decides where the
            // bolts go and which Hollows they strike.
            spawn_soul_bolt(w, 10.0f, 12.0f, 14.0f * std::cos(a), 14.0f * std::sin(a), 8.0f);
        }
        if (step % 11 == 0) {
            Projectile arrow = bolt(25.0f, 10.0f, -9.0f, 0.3f, 0, LOOK_ARROW);
            w.projectiles.push_back(arrow);
        }
        // The style goes through the six spell styles, 6 to 11.
        if (step % 13 == 0) push_spell_effect(w, 10.0f, 10.0f, 3.0f, 0.5f, static_cast<uint8_t>(6 + step % 6));
        if (step % 5 == 0) spawn_particles(w, 12.0f, 14.0f, 40, colour_from_bytes(200, 100, 50), 4.0f, 1);
        // No player frame runs here, so the timer is counted down by hand. Otherwise the first
        // arrow to hit would leave the player out of reach for the rest of the run.
        w.player.invuln_timer -= dt;
        step_projectiles(w, dt);
        step_particles(w.particles, dt);
        step_floating_texts(w.floating_texts, dt);
        age_effect_rings(w.rings, dt);
        remove_finished_rings(w.rings);
        spawn_torch_embers(w, dt);
    }
    return w;
}

TEST(Determinism, TheSameSeedGivesTheSameWorldAfterAThousandSteps) {
    const WorldState a = run_thousand_steps(42);
    const WorldState b = run_thousand_steps(42);
    const WorldState c = run_thousand_steps(43);
    EXPECT_FALSE(a.particles.empty());
    EXPECT_LE(a.particles.size(), PARTICLE_LIMIT);
    // Two worlds in which nothing happened would also be equal, so this makes sure that the run
    // did something worth comparing.
    EXPECT_LT(a.creatures[0].health, a.creatures[0].max_health);  // the bolts did hit
    EXPECT_EQ(world_bytes(a), world_bytes(b));
    // A different seed must give different bytes, which shows that the comparison is able to see a
    // difference at all.
    EXPECT_NE(world_bytes(a), world_bytes(c));
}

}  // namespace
