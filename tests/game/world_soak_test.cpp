// Whole depths stepped for ten minutes of game time, and the replay check:
// the same seed and the same scripted input give the same world.
// This binary counts the heap bytes in use to see that memory stays flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/creature_behaviour.h"
#include "game/descent.h"
#include "game/world.h"
#include "game/world_update.h"
#include "tests/game/combat_worlds.h"

namespace {

std::atomic<int64_t> g_live_bytes{0};
constexpr size_t HEADER = 16;  // keeps the block aligned for any type

void* tracked(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    g_live_bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    return block + HEADER;
}

void untracked(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - HEADER;
    g_live_bytes.fetch_sub(static_cast<int64_t>(*reinterpret_cast<std::size_t*>(block)), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return tracked(size); }
void* operator new[](std::size_t size) { return tracked(size); }
void operator delete(void* p) noexcept { untracked(p); }
void operator delete[](void* p) noexcept { untracked(p); }
void operator delete(void* p, std::size_t) noexcept { untracked(p); }
void operator delete[](void* p, std::size_t) noexcept { untracked(p); }

namespace {

constexpr int STEPS_PER_MINUTE = 3600;

WorldState depth_world(uint64_t seed, uint32_t depth) {
    WorldState w = new_game_state(seed);
    w.depth = depth - 1;
    enter_next_depth(w);
    return w;
}

// Where a creature may be: walkers with their collision circle free, wall
// passers strictly inside the active area; all within the map.
std::string misplaced(const WorldState& w) {
    for (const Creature& c : w.creatures) {
        const bool on_map = c.pos.x >= 0.0f && c.pos.y >= 0.0f && c.pos.x < static_cast<float>(w.map.width) &&
                            c.pos.y < static_cast<float>(w.map.height);
        bool placed = on_map;
        if (placed && creature_motion(c.kind).passes_walls)
            placed = c.pos.x > 1.0f && c.pos.y > 1.0f && c.pos.x < static_cast<float>(w.map.width) - 1.0f &&
                     c.pos.y < static_cast<float>(w.map.height) - 1.0f;
        else if (placed)  // its collision circle clear of rock and pillars
            placed = circle_is_free(w.map, c.pos.x, c.pos.y, std::min(c.radius, 0.45f));
        if (!placed)
            return std::string(creature_kind_row(c.kind).name) + " at " + std::to_string(c.pos.x) + ", " +
                   std::to_string(c.pos.y);
    }
    return "";
}

// A free spot two units from the middle creature of the list (or the next
// one that has such a spot), in its sight, so that the fight comes to the player.
Vec2 beside_a_creature(const WorldState& w) {
    const size_t n = w.creatures.size();
    for (size_t k = 0; k < n; ++k) {
        const Vec2 c = w.creatures[(n / 2 + k) % n].pos;
        for (Vec2 off : {Vec2{2.0f, 0.0f}, Vec2{-2.0f, 0.0f}, Vec2{0.0f, 2.0f}, Vec2{0.0f, -2.0f}}) {
            const Vec2 p{c.x + off.x, c.y + off.y};
            if (circle_is_free(w.map, p.x, p.y, 0.3f) && line_is_clear(w.map, p.x, p.y, c.x, c.y)) return p;
        }
    }
    return w.map.start;
}

struct SoakCase {
    const char* name;
    uint32_t depth;
    bool into_the_hall;  // on a boss depth, stand six units from the boss
};

void soak_for_ten_minutes(const SoakCase& k) {
    {
        SCOPED_TRACE(k.name);
        WorldState w = depth_world(41, k.depth);
        if (k.into_the_hall) {
            ASSERT_FALSE(w.creatures.empty());
            w.player.player_pos = Vec2{w.creatures[0].pos.x, w.creatures[0].pos.y + 6.0f};
        } else {
            w.player.player_pos = beside_a_creature(w);
        }
        const PlayerCommand still{};
        int64_t at_one_minute = 0, peak_after = 0;
        size_t most_creatures = 0, most_projectiles = 0, most_particles = 0;
        uint32_t hits_taken = 0;
        for (int step = 0; step < 10 * STEPS_PER_MINUTE; ++step) {
            // God mode: health refilled before every step.
            if (w.player.health < w.player.max_health) ++hits_taken;
            w.player.health = w.player.max_health;
            // Halfway, the boss is brought below half health to see its enrage.
            if (step == 5 * STEPS_PER_MINUTE)
                for (Creature& c : w.creatures)
                    if (is_boss_kind(c.kind)) c.health = 0.45f * c.max_health;
            update_world(w, still, DT, 255);
            w.sounds.clear();  // the game loop plays and empties the queue every frame
            ASSERT_EQ(misplaced(w), "") << "step " << step;
            ASSERT_EQ(non_finite_in(w), "") << "step " << step;
            ASSERT_FALSE(w.player.dead) << "step " << step;  // god mode: the fight goes on all ten minutes
            most_creatures = std::max(most_creatures, w.creatures.size());
            most_projectiles = std::max(most_projectiles, w.projectiles.size());
            most_particles = std::max(most_particles, w.particles.size());
            const int64_t live = g_live_bytes.load();
            if (step == STEPS_PER_MINUTE - 1) at_one_minute = live;
            if (step >= STEPS_PER_MINUTE) peak_after = std::max(peak_after, live);
        }
        std::printf("%s: %zu creatures, %zu projectiles, %zu particles at most; %u hits taken; heap %lld bytes at "
                    "one minute, peak %lld after\n",
                    k.name, most_creatures, most_projectiles, most_particles, hits_taken,
                    static_cast<long long>(at_one_minute), static_cast<long long>(peak_after));
        EXPECT_GT(hits_taken, 0u);  // something fought the player
        // Flat: the lists are bounded, so after the first minute the heap may
        // only wobble by what a burst of particles and shots takes.
        EXPECT_LE(peak_after, at_one_minute + 256 * 1024);
    }
}

TEST(WorldSoak, TenMinutesInTheCavesWithThePlayerStandingStill) { soak_for_ten_minutes({"caves", 4, false}); }
TEST(WorldSoak, TenMinutesInTheRoomsWithThePlayerStandingStill) { soak_for_ten_minutes({"rooms", 5, false}); }
TEST(WorldSoak, TenMinutesBeforeTheBellWarden) { soak_for_ten_minutes({"Bell Warden", 3, true}); }
TEST(WorldSoak, TenMinutesBeforeTheHollowKing) { soak_for_ten_minutes({"Hollow King", 6, true}); }

// Walks, turns, attacks, rolls and casts in a fixed pattern.
PlayerCommand scripted_command(int step) {
    PlayerCommand c;
    c.forward = (step / 90) % 3 != 2;
    c.left = (step / 240) % 2 == 1;
    c.attack = (step % 40) < 6;
    c.attack_pressed = step % 40 == 0;
    c.roll = step % 311 == 0;
    c.cast = step % 173 == 0;
    c.jump = step % 257 == 0;
    c.guard = (step / 500) % 4 == 3;
    c.sprint = (step / 700) % 2 == 1;
    return c;
}

uint64_t replay(uint64_t seed, int offset) {
    WorldState w = depth_world(seed, 4);
    for (int step = 0; step < 10000; ++step) {
        w.player.health = w.player.max_health;
        update_world(w, scripted_command(step + offset), DT, 255);
        w.sounds.clear();
    }
    return world_checksum(w);
}

TEST(WorldSoak, SameSeedAndInputGiveTheSameWorldAfterTenThousandSteps) {
    const uint64_t first = replay(77, 0);
    EXPECT_EQ(replay(77, 0), first);
    EXPECT_NE(replay(77, 1), first);  // one frame of input later: another world
    EXPECT_NE(replay(78, 0), first);
}

}  // namespace
