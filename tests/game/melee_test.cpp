// Weapons and the melee: stamina to swing, the combo's timing, reach and arc,
// walls, imbues, waves, weapon keys and bad slots.
#include <gtest/gtest.h>

#include <cmath>

#include "game/boons.h"
#include "game/melee.h"
#include "game/tables.h"
#include "game/village_services.h"
#include "player_fixture.h"

namespace {

// Frames until the current swing has resolved its hit.
void swing_once(WorldState& w) {
    // Attack is pressed for one frame and the frames after it carry an empty command, so the loop
    // follows a single swing and not a combo.
    PlayerCommand attack;
    attack.attack = true;
    player_frame(w, attack);
    // The bound of 30 frames ends the helper even when no hit is ever resolved; the caller's own
    // expectations then fail instead of the test hanging.
    for (int i = 0; i < 30 && !w.player.hit_done; ++i) {
        w.hitstop = 0.0f;
        player_frame(w, PlayerCommand{});
    }
}

TEST(MeleeSwing, StaminaThreshold) {
    struct Case {
        float stamina;
        bool starts;
    } cases[] = {{4.4f, false}, {4.5f, true}, {9.0f, true}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.stamina = c.stamina;
        // The delay of 1 s is far longer than the frame, so no stamina comes back and the refused
        // swing can be compared exactly.
        w.player.stamina_delay = 1.0f;
        PlayerCommand attack;
        attack.attack = true;
        player_frame(w, attack);
        EXPECT_EQ(w.player.swing_timer > 0.0f, c.starts) << c.stamina;
        EXPECT_EQ(has_sound(w, 0), c.starts);
        if (c.starts) {
            EXPECT_NEAR(w.player.stamina, std::max(c.stamina - 9.0f, 0.0f), 1e-5f);
        } else {
            EXPECT_EQ(w.player.stamina, c.stamina);
        }
    }
}

TEST(MeleeSwing, SwordTimingAndTheCombo) {
    ScriptedInput s;
    WorldState w = open_room_world();
    PlayerCommand attack;
    attack.attack = true;
    player_frame(w, attack);
    EXPECT_EQ(w.player.swing_time, 0.2f);
    // Set after this frame's countdown: 0.23 s until the next swing, 0.7 s of combo window.
    EXPECT_NEAR(w.player.combo_lock, 0.23f, 1e-6f);
    EXPECT_NEAR(w.player.combo_window, 0.7f, 1e-6f);
    // Holding Attack: the second and the third swings follow as the combo.
    uint8_t steps[3] = {0, 0, 0};
    // The first swing has started above as step 0, so the search fills steps[1] and steps[2] and
    // then stops.
    int found = 1;
    for (int i = 0; i < 200 && found < 3; ++i) {
        // The timer counts down during a swing, so a rise of more than 0.05 from one frame to the
        // next marks the start of a new one.
        float before = w.player.swing_timer;
        w.hitstop = 0.0f;
        w.player.stamina = 100.0f;
        player_frame(w, attack);
        if (w.player.swing_timer > before + 0.05f) steps[found++] = w.player.combo_step;
    }
    EXPECT_EQ(steps[1], 1);
    EXPECT_EQ(steps[2], 2);
    EXPECT_NEAR(w.player.swing_time, 0.3f, 1e-6f);
}

// The reach cases sit on both sides of 1.6 + 0.34 = 1.94: at 1.99 the blow misses, at 1.93 it
// lands. The diagonal case is sqrt(0.16 + 0.09) = 0.5 away, under the 0.55 within which direction
// does not count, so it is hit although it stands behind.
TEST(MeleeHit, ReachArcAndWalls) {
    struct Case {
        const char* what;
        uint8_t kind;
        float x, y;  // relative to the player facing +x
        bool wall;   // rock column between
        bool hit;
    } cases[] = {
        {"in front", CREATURE_HOLLOW, 1.2f, 0.0f, false, true},
        {"0.5 behind", CREATURE_HOLLOW, -0.5f, 0.0f, false, true},
        {"1.0 behind", CREATURE_HOLLOW, -1.0f, 0.0f, false, false},
        {"beyond reach", CREATURE_HOLLOW, 1.6f + 0.34f + 0.05f, 0.0f, false, false},
        {"at reach edge", CREATURE_HOLLOW, 1.6f + 0.34f - 0.01f, 0.0f, false, true},
        {"Wraith behind a wall", CREATURE_WRAITH, 1.5f, 0.0f, true, true},
        {"Hollow behind a wall", CREATURE_HOLLOW, 1.5f, 0.0f, true, false},
        // Past 0.55 the arc counts again: 1 + min(0.34 / 0.56, 0.6) = 1.6 < π.
        {"0.56 behind", CREATURE_HOLLOW, -0.56f, 0.0f, false, false},
        {"0.5 behind and aside", CREATURE_HOLLOW, -0.4f, 0.3f, false, true},
        {"Spirit Wolf behind a wall", CREATURE_SPIRIT_WOLF, 1.5f, 0.0f, true, true},
        {"Hollow King behind a wall", CREATURE_HOLLOW_KING, 1.5f, 0.0f, true, true},
        {"Skeleton Knight behind a wall", CREATURE_SKELETON_KNIGHT, 1.5f, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.player_pos = Vec2{20.5f, 20.5f};
        if (c.wall) {
            // A one-cell pillar of rock between the player and the creature.
            w.map.floor[cell_index(21, 20)] = 0;
            // The pillar covers x from 21 to 22. From 20.5 a creature 1.5 ahead would stand on its
            // far edge at 22.0; from 20.6 it stands at 22.1, clear of the rock.
            w.player.player_pos = Vec2{20.6f, 20.5f};
        }
        Vec2 p = w.player.player_pos;
        w.creatures.push_back(test_creature(w, c.kind, p.x + c.x, p.y + c.y));
        // The hit of a first swing, at the player's place (the lunge is left out).
        w.player.combo_step = 0;
        resolve_melee_hit(w);
        // Test creatures start at 1000 health, so a lower value shows a landed blow, and sound 2
        // must agree with it.
        EXPECT_EQ(w.creatures[0].health < 1000.0f, c.hit) << c.what;
        EXPECT_EQ(has_sound(w, 2), c.hit) << c.what;
    }
}

// The factors of weapon, metal and strength multiply. The fourth case gives 1.1 × 1.7 × 1.12 =
// 2.0944, so 22 becomes about 46.08.
TEST(MeleeHit, DamageFollowsWeaponMetalAndStrength) {
    struct Case {
        uint8_t weapon, forge, strength;
        float factor;  // over 22
    } cases[] = {{0, 0, 0, 1.0f}, {1, 0, 0, 1.75f}, {0, 2, 0, 1.42f}, {3, 3, 1, 1.1f * 1.7f * 1.12f}, {2, 1, 0, 0.6f * 1.2f}};
    for (const Case& c : cases) {
        WorldState w = open_room_world();
        w.player.weapon = c.weapon;
        w.player.owned[c.weapon] = 1;
        w.player.forge[c.weapon] = c.forge;
        w.player.strength = c.strength;
        EXPECT_NEAR(melee_base_damage(w), 22.0f * c.factor, 1e-3f);
    }
    EXPECT_EQ(metal_factor(0), 1.0f);
    EXPECT_EQ(metal_factor(1), 1.2f);
    EXPECT_EQ(metal_factor(2), 1.42f);
    EXPECT_EQ(metal_factor(3), 1.7f);
    EXPECT_EQ(metal_factor(250), 1.7f);
}

TEST(MeleeHit, FinisherArcExceedsTheCap) {
    WorldState w = open_room_world();
    w.player.boons[7] = 9;  // Long Reach, as a loaded run may hold it
    w.player.weapon = 1;    // Reaver Greataxe, arc 1.25
    w.player.owned[1] = 1;
    // Nine stacks bring the arc to its cap of 5.5. The finisher's factor of 1.25 comes after the
    // cap, so 5.5 × 1.25 = 6.875 is more than a full turn of about 6.283.
    EXPECT_NEAR(melee_arc(w), 5.5f, 1e-6f);
    w.player.combo_step = 2;
    EXPECT_NEAR(melee_arc(w), 6.875f, 1e-5f);
}

// Attack held through a whole combo on a creature just ahead: the first two
// hits deal the weapon's base damage, the third, the finisher, 1.75 times
// it; each hit within its spread of 0.92 to 1.08. For every weapon.
TEST(MeleeHit, TheFinisherDealsOneAndThreeQuartersTheBaseWithEveryWeapon) {
    struct Weapon {
        const char* name;
        float damage;  // factor of the base 22
    };
    const Weapon weapons[] = {{"Knight's Sword", 1.0f}, {"Reaver Greataxe", 1.75f}, {"Twin Fangs", 0.6f},
                              {"Pilgrim's Spear", 1.1f}, {"Moonblade", 0.9f}};
    // A weapon added to the game without a row in this table stops the build here.
    static_assert(std::size(weapons) == WEAPON_COUNT);
    const float step_multiple[3] = {1.0f, 1.0f, 1.75f};
    for (uint8_t slot = 0; slot < WEAPON_COUNT; ++slot) {
        SCOPED_TRACE(weapons[slot].name);
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.owned[slot] = 1;
        w.player.weapon = slot;
        w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.5f, 20.5f));
        PlayerCommand attack;
        attack.attack = true;
        int hits = 0;
        for (int i = 0; i < 400 && hits < 3; ++i) {
            w.hitstop = 0.0f;
            w.player.stamina = 100.0f;
            w.player.player_pos = w.map.start;  // the lunges would carry the player past the creature
            const float before = w.creatures[0].health;
            player_frame(w, attack);
            const float dealt = before - w.creatures[0].health;
            if (dealt == 0.0f) continue;
            // The number of hits so far must equal the combo step: 0, 1, then 2. A swing that hit
            // twice or a combo that fell back to its start breaks this.
            ASSERT_EQ(w.player.combo_step, hits) << "hit " << hits + 1 << " is a step of its own";
            // The greataxe's finisher, for example, has the base 22 × 1.75 × 1.75 = 67.375 and may
            // deal between about 61.99 and 72.77.
            const float base = 22.0f * weapons[slot].damage * step_multiple[hits];
            EXPECT_GE(dealt, 0.92f * base - 1e-3f) << "hit " << hits + 1;
            EXPECT_LE(dealt, 1.08f * base + 1e-3f) << "hit " << hits + 1;
            ++hits;
        }
        EXPECT_EQ(hits, 3);
    }
}

TEST(MeleeHit, ArrowsInReachAreCutOutOfTheAir) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.focus = 50.0f;
    Projectile arrow;
    arrow.x = 21.5f;
    arrow.y = 20.5f;
    arrow.life = 1.0f;
    w.projectiles.push_back(arrow);
    Projectile behind = arrow;
    behind.x = 19.5f;
    w.projectiles.push_back(behind);
    swing_once(w);
    // A cut arrow is marked as dying and stays in the list, so index 1 still means the arrow
    // behind the player.
    EXPECT_EQ(w.projectiles[0].dying, 1);
    EXPECT_EQ(w.projectiles[1].dying, 0);
    EXPECT_GE(w.player.focus, 54.0f);
}

TEST(MeleeHit, MoonbladeWaveEvenWhenNothingIsHit) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.owned[4] = 1;
    w.player.weapon = 4;
    float base = melee_base_damage(w);
    swing_once(w);
    ASSERT_EQ(w.projectiles.size(), 1u);
    EXPECT_EQ(w.projectiles[0].look, LOOK_BLADE_WAVE);
    EXPECT_EQ(w.projectiles[0].friendly, 1);
    // For this weapon the base is 22 × 0.9 = 19.8, so the wave carries 5.94.
    EXPECT_NEAR(w.projectiles[0].damage, 0.3f * base, 1e-4f);
    EXPECT_EQ(w.projectiles[0].pierce, 99);
}

// The Hunger imbue heals 3 on a hit, never past the player's maximum, which
// is the player's own (raised by Vigor), not the starting 100.
TEST(MeleeHit, HungerImbueHealsOnAHitUpToTheMaximum) {
    struct Case {
        uint8_t vigor;  // each level: maximum health + 18
        float health, healed;
    } cases[] = {
        {0, 50.0f, 53.0f},     // well below the maximum of 100
        {0, 98.5f, 100.0f},    // 3 would pass the maximum
        {0, 100.0f, 100.0f},   // already full
        {2, 99.0f, 102.0f},    // maximum 136: past 100 is fine
        {2, 134.5f, 136.0f},   // but not past 136
        {2, 136.0f, 136.0f},
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.vigor = c.vigor;
        // The maximum is derived from vigor, so it must be recomputed after vigor changes. Health
        // is set after that, so that the case's own value stands when the swing begins.
        recompute_player_stats(w.player);
        ASSERT_EQ(w.player.max_health, 100.0f + 18.0f * c.vigor);
        w.player.imbue[0] = 2;
        w.player.health = c.health;
        w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.5f, 20.5f));
        swing_once(w);
        ASSERT_LT(w.creatures[0].health, 1000.0f) << "the swing hits";
        EXPECT_EQ(w.player.health, c.healed) << "vigor " << int(c.vigor) << ", health " << c.health;
    }
    // A swing that hits nothing heals nothing.
    ScriptedInput s;
    WorldState miss = open_room_world();
    miss.player.imbue[0] = 2;
    miss.player.health = 50.0f;
    swing_once(miss);
    EXPECT_EQ(miss.player.health, 50.0f);
    // Embers set the burn.
    WorldState e = open_room_world();
    e.player.imbue[0] = 1;
    e.creatures.push_back(test_creature(e, CREATURE_HOLLOW, 21.5f, 20.5f));
    swing_once(e);
    EXPECT_GT(e.creatures[0].burn, 2.5f);
}

TEST(MeleeHit, ExecutionerDoublesAndTheSpreadStaysWithinItsBand) {
    struct Case {
        uint8_t executioner;
        float low, high;  // damage over the base
    } cases[] = {{0, 0.92f, 1.08f}, {5, 1.84f, 2.16f}};  // 5 stacks: 0.2 × 5, always critical
    for (const Case& c : cases) {
        WorldState w = open_room_world();
        w.player.boons[6] = c.executioner;
        w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.5f, 20.5f));
        float base = melee_base_damage(w);
        resolve_melee_hit(w);
        float dealt = 1000.0f - w.creatures[0].health;
        EXPECT_GE(dealt, c.low * base - 1e-3f) << int(c.executioner);
        EXPECT_LE(dealt, c.high * base + 1e-3f) << int(c.executioner);
    }
}

// No creature stands in the room, so the wave comes from the step alone and needs no hit. Two
// stacks give 0.55 × 2 = 1.1 times the base.
TEST(MeleeHit, StormcallWaveOnTheFinisherOnly) {
    for (uint8_t step : {0, 2}) {
        WorldState w = open_room_world();
        w.player.boons[12] = 2;
        w.player.combo_step = step;
        float base = melee_base_damage(w);
        resolve_melee_hit(w);
        ASSERT_EQ(w.projectiles.size(), step == 2 ? 1u : 0u);
        if (step == 2) {
            EXPECT_NEAR(w.projectiles[0].damage, 0.55f * base * 2.0f, 1e-3f);
        }
    }
}

// The Storms imbue: after a hit, with chance 0.4, half the base damage (no
// spread) arcs to a creature between 0.5 × reach and reach + 3. The one hit
// stands at 0.7, closer than 0.8, so the only candidate is the one at 3.0.
TEST(MeleeHit, StormsImbueArcsHalfTheBaseToAFartherCreature) {
    int arced = 0, kept = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        for (bool near_one : {true, false}) {
            WorldState w = open_room_world();
            w.rng = seed;
            w.player.imbue[0] = 3;
            if (near_one) w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.2f, 20.5f));
            // At 3.0 from the player this one is beyond the swing's own 1.94 but inside the arc's
            // 1.6 + 3 = 4.6. It is pushed last, so back() finds it with or without the near one.
            w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 23.5f, 20.5f));
            float base = melee_base_damage(w);
            resolve_melee_hit(w);
            const Creature& far = w.creatures.back();
            if (!near_one) {
                EXPECT_EQ(far.health, 1000.0f) << "no hit, no arc";
                EXPECT_TRUE(w.rings.empty());
                continue;
            }
            if (far.health < 1000.0f) {
                ++arced;
                EXPECT_NEAR(1000.0f - far.health, 0.5f * base, 1e-3f);
                ASSERT_EQ(w.rings.size(), 1u);
                EXPECT_EQ(w.rings[0].end_radius, 1.2f);
                EXPECT_EQ(w.rings[0].x, 23.5f);
            } else {
                ++kept;
                EXPECT_TRUE(w.rings.empty());
            }
        }
    }
    // The bounds are far below the expected 16 and 24, so a change in the order of draws is
    // unlikely to fail the test.
    EXPECT_GT(arced, 4);  // about 16 of 40
    EXPECT_GT(kept, 10);
}

// A fake village that records the felling call.
struct FellCall {
    int calls = 0;
    float x = 0, y = 0, yaw = 0, reach = 0, arc = 0;
};
FellCall g_fell;
void record_fell(WorldState&, float x, float y, float yaw, float reach, float arc) {
    // The old count is read before the record is replaced, so calls add up while the other fields
    // hold the latest call.
    g_fell = FellCall{g_fell.calls + 1, x, y, yaw, reach, arc};
}

TEST(MeleeHit, FellsThroughTheVillageOnlyOutsideBuildMode) {
    // The services are shared by the whole test program, so the old set is put back at the end.
    // The checks between are EXPECTs, because a failed ASSERT would return before that.
    VillageServices saved = village_services();
    VillageServices fake;
    fake.fell_or_split = record_fell;
    set_village_services(fake);
    struct Case {
        uint8_t village, build_mode;
        bool fells;
    } cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        g_fell = FellCall{};
        WorldState w = open_room_world();
        w.in_village = c.village;
        w.village.build_mode = c.build_mode;
        w.player.yaw = 0.5f;
        w.player.weapon = 1;  // Reaver Greataxe: reach 1.6 × 1.1, arc 2 × 1.25
        w.player.owned[1] = 1;
        resolve_melee_hit(w);
        EXPECT_EQ(g_fell.calls, c.fells ? 1 : 0) << int(c.village) << int(c.build_mode);
        if (c.fells) {
            EXPECT_EQ(g_fell.x, 20.5f);
            EXPECT_EQ(g_fell.y, 20.5f);
            EXPECT_EQ(g_fell.yaw, 0.5f);
            EXPECT_NEAR(g_fell.reach, 1.76f, 1e-5f);
            EXPECT_NEAR(g_fell.arc, 2.5f, 1e-5f);
        }
    }
    set_village_services(saved);
}

// The boxes stand 1.0 and 0.4 ahead, 1.0 behind and 1.9 ahead. The last stays whole although a
// Hollow at 1.93 is struck, so a box adds less to the reach than a Hollow does.
TEST(MeleeHit, ContainersInTheArcBreak) {
    struct Case {
        float x, y;
        bool breaks;
    } cases[] = {{21.5f, 20.5f, true}, {20.9f, 20.5f, true}, {19.5f, 20.5f, false}, {22.4f, 20.5f, false}};
    for (const Case& c : cases) {
        WorldState w = open_room_world();
        LevelObject box;
        box.kind = OBJECT_CONTAINER;
        box.x = c.x;
        box.y = c.y;
        w.objects.push_back(box);
        resolve_melee_hit(w);
        EXPECT_EQ(w.objects[0].used == 1, c.breaks) << c.x;
    }
}

// R goes to the next owned slot and wraps around: from 0 to 3 over the two missing ones, from 4
// back to 0. A number key picks the slot one below it, so 2 asks for slot 1, which is not owned
// here.
TEST(WeaponKeys, NumbersAndRSwitchOnlyToOwnedSlots) {
    struct Case {
        std::array<uint8_t, 5> owned;
        uint8_t wielded;
        uint16_t key;
        uint8_t after;
    } cases[] = {
        {{1, 0, 0, 0, 0}, 0, KEY_R, 0},
        {{1, 0, 0, 1, 0}, 3, KEY_R, 0},
        {{1, 0, 0, 1, 0}, 0, KEY_R, 3},
        {{1, 0, 0, 1, 0}, 0, KEY_2, 0},
        {{1, 0, 0, 1, 0}, 0, KEY_4, 3},
        {{1, 1, 1, 1, 1}, 4, KEY_R, 0},
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.player.owned = c.owned;
        w.player.weapon = c.wielded;
        // The frame is advanced before the key goes down, so the press belongs to the frame that
        // player_frame reads.
        s.next_frame(TEST_DT);
        s.key(c.key);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.player.weapon, c.after);
        if (c.after != c.wielded) {
            EXPECT_EQ(w.toast, std::string(WEAPONS[c.after].name) + " - " + std::string(WEAPONS[c.after].description));
        } else {
            EXPECT_TRUE(w.toast.empty());
        }
    }
}

// Slot 9 lies past the five weapons. The swing is run in full, so that each lookup on its way to
// the hit has to cope with the bad number, not just wielded_slot.
TEST(WeaponKeys, ABadWieldedSlotCountsAsTheSword) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.weapon = 9;
    EXPECT_EQ(wielded_slot(w), 0);
    EXPECT_EQ(swing_speed_factor(w), 1.0f);
    w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, 21.5f, 20.5f));
    swing_once(w);
    EXPECT_LT(w.creatures[0].health, 1000.0f);
}

TEST(Shield, RaisedOnlyWhenFreeAndItsTimeCounts) {
    ScriptedInput s;
    WorldState w = open_room_world();
    PlayerCommand guard;
    guard.guard = true;
    player_frame(w, guard);
    EXPECT_TRUE(w.player.guard_up);
    EXPECT_EQ(w.player.guard_time, 0.0f);
    player_frame(w, guard);
    EXPECT_EQ(w.player.guard_time, TEST_DT);
    // The command still holds the guard, so it is the lock that lowers the shield. Its time goes
    // back to zero and does not pause.
    w.player.guard_lock = 1.0f;
    player_frame(w, guard);
    EXPECT_FALSE(w.player.guard_up);
    EXPECT_EQ(w.player.guard_time, 0.0f);
}

}  // namespace
