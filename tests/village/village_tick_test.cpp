/*
 * Drives village_tick on small hand-made scenes and checks what one or a few steps leave behind. A
 * scene starts from the fixture village, usually swaps its villagers for one or two figures placed
 * by hand, runs the tick, and reads figures, sounds, texts and projectiles from the same world
 * state. Villagers are updated in list order and chase can hold a list index, so the order in
 * which a scene lists them matters. A wait set before a figure's own countdown has already lost
 * one DT when the tick returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/population.h"
#include "game/world.h"
#include "village_fixture.h"
#include "village/village_events.h"
#include "village/village_tick.h"

namespace {

constexpr float DT = 1.0f / 60.0f;

FloatingText text_at(float x, float z) {
    FloatingText t;
    t.text = "x";
    t.x = x;
    t.y = z;
    t.life = 1.0f;
    return t;
}

// A figure that does nothing by itself: target and home are where it stands, and the decision
// delay of 100 seconds outlasts the scenes. A chase of -1 is nobody, -2 is the player, and 0 or
// more is an index into the villager list.
Villager figure_at(float x, float z) {
    Villager v;
    v.x = v.target_x = v.home_x = x;
    v.z = v.target_z = v.home_z = z;
    v.decide_time = 100.0f;
    v.chase = -1;
    return v;
}

// A world state whose next two draws are u (the goblin's next decision
// delay, 3 + 6u) and then one in [low, high): the draw that picks the
// goblin's choice. Found by trying states in turn.
uint64_t state_drawing(float low, float high, float& u) {
    WorldState probe;
    // Counting starts at 1 and the multiplier is odd, so no tried state is 0; that leaves 0 free
    // to mean that none was found.
    for (uint64_t k = 1; k < 100000; ++k) {
        probe.rng = k * 0x9E3779B97F4A7C15ULL;
        // The two draws must be made in the order the tick makes them: the first becomes the
        // delay, the second the choice.
        const float first = next_random_unit(probe);
        const float r = next_random_unit(probe);
        if (r >= low && r < high) {
            u = first;
            // Hands back the state before the two draws, not probe.rng, which has already moved
            // past them.
            return k * 0x9E3779B97F4A7C15ULL;
        }
    }
    return 0;
}

// Compares in whole steps of 0 to 255, so that a channel stored as 170/255 is not lost to float
// rounding. Alpha is left out.
bool same_colour(const Colour& c, int r, int g, int b) {
    return std::lround(c.r * 255.0f) == r && std::lround(c.g * 255.0f) == g && std::lround(c.b * 255.0f) == b;
}

}  // namespace

// A goblin's choice by its draw r, with a gnome 4 away in plain sight and the
// player 5 away: below 0.38 it drinks (a drunk bark by its effect, green,
// sound 9 at 0.25, a second's wait); below 0.62 it picks the gnome (a chase
// bark in orange); below 0.7 it taunts the player ("Oi, big 'un!", orange,
// chasing the player); below 0.8 it lights a firework (sound 14 at 0.3, the
// firework line in yellow); otherwise it gossips (or says nothing). Each
// threshold is tried from just below and just above.
TEST(Goblins, TheDrawChoosesDrinkChaseTauntFireworkOrGossip) {
    enum Choice { DRINK, CHASE, TAUNT, FIREWORK, GOSSIP };
    struct Case {
        float low, high;
        Choice choice;
    };
    const Case cases[] = {
        {0.0f, 0.02f, DRINK},     {0.36f, 0.38f, DRINK},    {0.38f, 0.40f, CHASE},  {0.60f, 0.62f, CHASE},
        {0.62f, 0.64f, TAUNT},    {0.68f, 0.70f, TAUNT},    {0.70f, 0.72f, FIREWORK}, {0.78f, 0.80f, FIREWORK},
        {0.80f, 0.82f, GOSSIP},   {0.97f, 1.0f, GOSSIP},
    };
    // The order matters here, since effect n must say entry n - 1: effect 6 is the burp. The two
    // lists below are just searched.
    const std::vector<std::string> drunk = {"I'M ENORMOUS!", "why is everyone so big...", "WHEEEEE!",
                                            "make it stoooop!", "I can see me own bones!", "BUURRRRP!",
                                            "GOTTA GO FAST!", "boing! boing! boing!", "ooooh... pretty colours..."};
    const std::vector<std::string> chase = {"OI!", "GET 'EM!", "Hehehe!", "MINE!", "Catch me if ya can!"};
    const std::vector<std::string> gossip = {"*hic*", "Fight! Fight!", "Who stole me mug?!"};
    auto in = [](const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "draw in [" << k.low << ", " << k.high << ")");
        WorldState world = village_world();
        stand_at(world, 60.0f, 51.0f, 0.0f);
        world.village.village_particles.clear();
        world.floating_texts.clear();
        Villager g = figure_at(60.0f, 46.0f);
        g.goblin = 1;
        g.wander_radius = 5.0f;
        g.decide_time = 0.0f;
        Villager gnome = figure_at(64.0f, 46.0f);
        // The goblin comes first, which makes the gnome index 1, the value a chase must hold.
        world.village.villagers = {g, gnome};
        float u = 0.0f;
        // Set last, after the scene is built, so that no setup draw comes before the tick's own
        // two.
        world.rng = state_drawing(k.low, k.high, u);
        ASSERT_NE(world.rng, 0u);
        village_tick(world, DT, false);
        const Villager& after = world.village.villagers[0];
        EXPECT_NEAR(after.decide_time, 3.0f + 6.0f * u, 1e-5f);  // the first draw went to the delay
        const auto sounds = world.sounds;
        auto heard = [&](uint8_t id, float volume) {
            return std::any_of(sounds.begin(), sounds.end(),
                               [&](const SoundEvent& s) { return s.id == id && s.volume == volume; });
        };
        const bool said = !world.floating_texts.empty();
        const std::string text = said ? world.floating_texts[0].text : "";
        switch (k.choice) {
            case DRINK:
                // The bounds come first because effect - 1 indexes the list of nine lines.
                ASSERT_GE(after.effect, 1);
                ASSERT_LE(after.effect, 9);
                ASSERT_TRUE(said);
                EXPECT_EQ(text, drunk[after.effect - 1]);
                EXPECT_TRUE(same_colour(world.floating_texts[0].color, 170, 255, 130));
                EXPECT_TRUE(heard(9, 0.25f));
                EXPECT_GE(after.effect_time, 6.0f - DT);
                EXPECT_FLOAT_EQ(after.wait, 1.0f - DT);  // the wait began this frame
                EXPECT_EQ(after.chase, -1);
                break;
            case CHASE:
                EXPECT_EQ(after.effect, 0);
                EXPECT_EQ(after.chase, 1);
                ASSERT_TRUE(said);
                EXPECT_TRUE(in(chase, text)) << text;
                EXPECT_TRUE(same_colour(world.floating_texts[0].color, 255, 200, 120));
                EXPECT_FALSE(heard(9, 0.25f));
                break;
            case TAUNT:
                EXPECT_EQ(after.chase, -2);
                ASSERT_TRUE(said);
                EXPECT_EQ(text, "Oi, big 'un!");
                EXPECT_TRUE(same_colour(world.floating_texts[0].color, 255, 200, 120));
                break;
            case FIREWORK:
                EXPECT_EQ(after.chase, -1);
                EXPECT_EQ(world.village.village_particles.size(), 1u);  // one rocket, outdoors
                EXPECT_TRUE(heard(14, 0.3f));
                ASSERT_TRUE(said);
                EXPECT_EQ(text, "FIREWORKS! Hehehe!");
                EXPECT_TRUE(same_colour(world.floating_texts[0].color, 255, 220, 120));
                break;
            case GOSSIP:
                EXPECT_EQ(after.chase, -1);
                EXPECT_EQ(after.effect, 0);
                EXPECT_TRUE(world.village.village_particles.empty());
                // Silence is a valid outcome of gossip, so the text is checked just when there is
                // one.
                if (said) {
                    EXPECT_TRUE(in(gossip, text)) << text;
                    EXPECT_TRUE(same_colour(world.floating_texts[0].color, 220, 220, 200));
                }
                break;
        }
        if (k.choice != DRINK) {
            EXPECT_EQ(after.effect, 0);
        }
    }
}

// The three limits are tried one at a time, each from both sides: the number of texts on show, the
// distance from the speaker to another text, and the distance from the speaker to the player. A
// text at exactly 4 still crowds the speaker, while a speaker at exactly 16 is still heard.
TEST(SpeechBubbles, AtMostThreeNoneCrowdedNoneOutOfEarshot) {
    struct Case {
        const char* what;
        int texts_far_away;    // texts already shown, each far from the speaker
        float near_text;       // distance of one more text from the speaker, < 0 for none
        float speaker_offset;  // distance of the speaker from the player
        bool added;
    };
    const Case cases[] = {
        {"nothing shown", 0, -1.0f, 5.0f, true},
        {"two shown", 2, -1.0f, 5.0f, true},
        {"three shown", 3, -1.0f, 5.0f, false},
        {"a text at 4", 0, 4.0f, 5.0f, false},
        {"a text at 3.9", 0, 3.9f, 5.0f, false},
        {"a text at 4.2", 0, 4.2f, 5.0f, true},
        {"speaker at 16", 0, -1.0f, 16.0f, true},
        {"speaker at 16.2", 0, -1.0f, 16.2f, false},
    };
    for (const Case& c : cases) {
        WorldState world = village_world();
        stand_at(world, 60.0f, 46.0f, 0.0f);
        const float sx = 60.0f + c.speaker_offset, sz = 46.0f;
        // These stand at x 40, 45 and 50 on z 20, at least 30 from the speaker, so that their
        // number alone can refuse the bubble.
        for (int i = 0; i < c.texts_far_away; ++i) world.floating_texts.push_back(text_at(40.0f + 5.0f * float(i), 20.0f));
        if (c.near_text >= 0.0f) world.floating_texts.push_back(text_at(sx, sz + c.near_text));
        const size_t before = world.floating_texts.size();
        spawn_speech_bubble(world, sx, sz, "OI!", Colour{1, 0.5f, 0.25f, 1});
        ASSERT_EQ(world.floating_texts.size(), before + (c.added ? 1 : 0)) << c.what;
        if (c.added) {
            const FloatingText& b = world.floating_texts.back();
            EXPECT_EQ(b.text, "OI!");
            EXPECT_EQ(b.x, sx);
            EXPECT_FLOAT_EQ(b.y, sz - 0.3f);
            EXPECT_FLOAT_EQ(b.life, 1.8f);
            EXPECT_EQ(b.emphasis, 0);
            EXPECT_EQ(b.color.g, 0.5f);
        }
    }
}

// Range is tried at 11.5 and 12.5, so the limit lies between. Damage grows by 2 for each quest
// number: quest 0 gives 14, quest 3 gives 20.
TEST(Archers, ShootCreaturesInRangeAtTheirRateAndDamage) {
    struct Case {
        float creature_distance;
        uint64_t quest;
        bool shoots;
    };
    const Case cases[] = {{6.0f, 0, true}, {11.5f, 3, true}, {12.5f, 0, false}};
    for (const Case& c : cases) {
        WorldState world = village_world();
        stand_at(world, 60.5f, 74.5f, 0.0f);
        world.village.quest = c.quest;
        world.village.villagers.clear();
        Villager archer = figure_at(60.0f, 46.0f);
        archer.guard = 1;
        archer.cooldown = 0.0f;
        world.village.villagers.push_back(archer);
        spawn_creature(world, CREATURE_HOLLOW, 60.0f, 46.0f + c.creature_distance, false);

        village_tick(world, DT, false);
        if (!c.shoots) {
            EXPECT_TRUE(world.projectiles.empty()) << c.creature_distance;
            continue;
        }
        ASSERT_EQ(world.projectiles.size(), 1u) << c.creature_distance;
        const Projectile& arrow = world.projectiles[0];
        EXPECT_FLOAT_EQ(arrow.damage, 14.0f + 2.0f * float(c.quest));
        EXPECT_NEAR(arrow.vx, 0.0f, 1e-4f);
        EXPECT_NEAR(arrow.vy, 13.0f, 1e-4f);  // straight at the creature, south
        EXPECT_NEAR(arrow.y, 46.4f, 1e-4f);
        EXPECT_FLOAT_EQ(arrow.life, 2.5f);
        EXPECT_FLOAT_EQ(arrow.radius, 0.12f);
        EXPECT_EQ(arrow.friendly, 1);
        EXPECT_EQ(arrow.look, LOOK_ARROW);
        // Yaw 0 looks along x, so a quarter turn faces south, along z.
        EXPECT_NEAR(world.village.villagers[0].yaw, 1.5707963f, 1e-4f);

        // The next arrow only after 1.4 s.
        for (int i = 0; i < 82; ++i) village_tick(world, DT, false);
        // 82 ticks are 1.37 seconds, still short; three more bring it to 1.42, past the 1.4. The
        // first arrow is still listed then, so the size counts the shots.
        EXPECT_EQ(world.projectiles.size(), 1u);
        for (int i = 0; i < 3; ++i) village_tick(world, DT, false);
        EXPECT_EQ(world.projectiles.size(), 2u);
    }
}

TEST(Archers, DoNotShootThroughTrees) {
    WorldState world = village_world();
    const std::optional<PillarSpot> tree = find_pillar(world, false);
    ASSERT_TRUE(tree);
    world.village.villagers.clear();
    Villager archer = figure_at(tree->stand_x, tree->stand_z);
    archer.guard = 1;
    archer.cooldown = 0.0f;
    world.village.villagers.push_back(archer);
    // The creature stands beyond the trunk, in line with it (out of the trunk's cell).
    const WallPillar p = wall_pillar_at(world.map, tree->column, tree->row);
    // Goes on past the trunk by three times the archer's distance to it: one unit before the trunk
    // gives three behind it and four in all.
    const float fx = p.x + 3.0f * (p.x - tree->stand_x), fz = p.y + 3.0f * (p.y - tree->stand_z);
    spawn_creature(world, CREATURE_HOLLOW, fx, fz, false);
    village_tick(world, DT, false);
    EXPECT_TRUE(world.projectiles.empty());
}

TEST(Gnomes, WalkToTheirTargetAndStopWhenBlocked) {
    WorldState world = village_world();
    stand_at(world, 60.5f, 74.5f, 0.0f);
    world.village.villagers.clear();
    Villager gnome = figure_at(60.0f, 46.0f);
    gnome.target_x = 64.0f;
    world.village.villagers.push_back(gnome);
    village_tick(world, 0.1f, false);
    const Villager& moved = world.village.villagers[0];
    EXPECT_NEAR(moved.x, 60.11f, 1e-4f);  // 1.1 units a second
    // The walk phase follows distance, not time: 6 for each unit walked.
    EXPECT_NEAR(moved.walk_phase, 6.0f * 0.11f, 1e-4f);
    EXPECT_NEAR(moved.yaw, 0.0f, 1e-6f);

    // A raid sends them at 2.6 to the Elder.
    world.village.raid_wave = 1;
    // The wave is set by hand instead of starting a raid, and the long timer keeps the countdown
    // from ending during the scene.
    world.village.raid_timer = 100.0f;
    const float x0 = world.village.villagers[0].x, z0 = world.village.villagers[0].z;
    village_tick(world, 0.1f, false);
    const Villager& fleeing = world.village.villagers[0];
    EXPECT_NEAR(std::hypot(fleeing.x - x0, fleeing.z - z0), 0.26f, 1e-4f);
    EXPECT_LT(fleeing.z, z0);
    EXPECT_FLOAT_EQ(fleeing.target_z, 18.6f);

    // Facing a tree: the gnome stops where it stands, its target its position.
    world.village.raid_wave = 0;
    const std::optional<PillarSpot> tree = find_pillar(world, false);
    ASSERT_TRUE(tree);
    const WallPillar p = wall_pillar_at(world.map, tree->column, tree->row);
    Villager& stuck = world.village.villagers[0];
    stuck.x = tree->stand_x;
    stuck.z = tree->stand_z;
    stuck.target_x = p.x;
    stuck.target_z = p.y;
    // Cleared, so that standing still comes from the trunk and not from a pause.
    stuck.wait = 0.0f;
    village_tick(world, 0.1f, false);
    EXPECT_EQ(world.village.villagers[0].x, tree->stand_x);
    EXPECT_EQ(world.village.villagers[0].target_x, tree->stand_x);
    EXPECT_EQ(world.village.villagers[0].target_z, tree->stand_z);
}

// Half a unit apart, the two are in reach at once, so the bonk lands on the first tick. The
// attacker is first in the list and its chase of 1 points at the victim; afterwards the victim's
// chase of 0 points back.
TEST(Goblins, ABonkedGoblinTurnsOnItsAttacker) {
    WorldState world = village_world();
    stand_at(world, 60.5f, 52.0f, 0.0f);
    world.village.villagers.clear();
    Villager attacker = figure_at(60.0f, 46.0f);
    attacker.goblin = 1;
    attacker.wander_radius = 5.0f;
    attacker.chase = 1;
    Villager victim = figure_at(60.5f, 46.0f);
    victim.goblin = 1;
    victim.wander_radius = 5.0f;
    world.village.villagers = {attacker, victim};

    village_tick(world, DT, false);
    const Villager& a = world.village.villagers[0];
    const Villager& v = world.village.villagers[1];
    EXPECT_EQ(world.village.bonks, 1u);
    EXPECT_EQ(a.chase, -1);
    // Still the full second: it was set after the attacker's countdown for this frame, while the
    // victim, updated later, has already lost a frame of its wait.
    EXPECT_FLOAT_EQ(a.wait, 1.0f);
    EXPECT_EQ(v.chase, 0);
    EXPECT_FLOAT_EQ(v.wait, 0.8f - DT);  // its own update came after the bonk
    EXPECT_EQ(world.particles.size(), 8u);
    // The victim is sent running 3 to 7 units on, away from the attacker.
    EXPECT_GT(v.target_x, 60.5f);
    ASSERT_FALSE(world.floating_texts.empty());
    EXPECT_EQ(world.floating_texts.back().text, "OW! Right, you're dead!");

    // After its 0.8 s the victim comes back for the attacker.
    for (int i = 0; i < 50; ++i) village_tick(world, DT, false);
    // 50 ticks are 0.83 seconds, enough for the victim's remaining 0.78 but not for the attacker's
    // full second, so the second bonk is the victim's.
    EXPECT_GT(world.village.bonks, 1u);
}

TEST(Goblins, TagThePlayerAndStandAsideForThem) {
    WorldState world = village_world();
    stand_at(world, 60.5f, 46.0f, 0.0f);
    world.village.villagers.clear();
    Villager g = figure_at(60.0f, 46.0f);
    g.goblin = 1;
    g.wander_radius = 5.0f;
    g.chase = -2;
    world.village.villagers.push_back(g);
    village_tick(world, DT, false);
    EXPECT_NEAR(world.player.player_pos.x, 60.95f, 1e-4f);  // pushed 0.45 away from the goblin
    EXPECT_EQ(world.village.villagers[0].chase, -1);
    ASSERT_EQ(world.floating_texts.size(), 1u);
    EXPECT_EQ(world.floating_texts[0].text, "Hehehe! Tag, you're it!");

    // A figure within 0.55 of the player is moved to 0.56 from them.
    world.village.villagers[0].x = world.player.player_pos.x - 0.3f;
    world.village.villagers[0].z = world.player.player_pos.y;
    village_tick(world, DT, false);
    // The gap was 0.3, so the tick must open it by 0.26. Landing a little beyond the limit of 0.55
    // keeps the figure from being moved again at once.
    EXPECT_NEAR(world.player.player_pos.x - world.village.villagers[0].x, 0.56f, 1e-4f);
}

TEST(VillageTick, TipsinessFadesAndTheTavernSkipsTheRaidAndPlot) {
    WorldState world = village_world();
    // Less than a tick of 0.1 seconds takes away, so the fade must stop at 0 and not go below.
    world.village.tipsiness = 0.05f;
    village_tick(world, 0.1f, false);
    EXPECT_EQ(world.village.tipsiness, 0.0f);

    // Just the flag is set, without entering, so the map stays the village and the skip is down to
    // in_tavern alone.
    world.village.in_tavern = 1;
    world.village.raid_wave = 1;
    // Shorter than the step of 0.1, so the timer would run out in this very tick if the raid were
    // not paused.
    world.village.raid_timer = 0.01f;
    village_tick(world, 0.1f, false);
    EXPECT_EQ(world.village.raid_wave, 1u);  // paused while the player is inside
    EXPECT_TRUE(world.creatures.empty());
}
