// Steady frames of the player allocate nothing: walking, swinging through
// creatures, casting and the wisp; counted by this binary's operator new.
#include <gtest/gtest.h>

#include "game/particles.h"
#include "game/projectiles.h"
#include "game/tables.h"
#include "tests/game/player_fixture.h"
#include "tests/support/allocation_counter.h"

namespace {

void player_steady_frame(WorldState& w, int frame) {
    PlayerCommand c;
    c.attack = true;
    c.forward = (frame / 60) % 2 == 0;
    c.back = !c.forward;
    c.cast = frame % 45 == 0;
    w.player.stamina = 100.0f;
    w.player.focus = 100.0f;
    w.player.spell = static_cast<uint8_t>((frame / 45) % 3 == 0 ? SPELL_CHAIN_LIGHTNING : SPELL_SUMMON_WISP);
    for (Creature& cr : w.creatures) cr.health = cr.max_health;
    player_frame(w, c, 1.0f / 60.0f);
    // What the world update does with the lists between frames.
    step_particles(w.particles, 1.0f / 60.0f);
    w.projectiles.clear();  // their flight and hits are the combat step's, counted in its own test
    w.floating_texts.clear();
    w.rings.clear();
    w.sounds.clear();
}

TEST(PlayerFrames, SteadyFramesAllocateNothing) {
    ScriptedInput s;
    WorldState w = open_room_world();
    for (float x : {21.2f, 22.0f, 23.0f}) w.creatures.push_back(test_creature(w, CREATURE_HOLLOW, x, 20.5f));
    w.creatures[0].alerted = 1;
    w.particles.reserve(PARTICLE_LIMIT + 256);
    w.projectiles.reserve(256);
    w.rings.reserve(64);
    w.floating_texts.reserve(64);
    w.sounds.reserve(64);
    for (int frame = 0; frame < 600; ++frame) player_steady_frame(w, frame);
    const size_t before = heap_allocations();
    for (int frame = 600; frame < 1200; ++frame) player_steady_frame(w, frame);
    EXPECT_EQ(heap_allocations() - before, 0u);
    EXPECT_FALSE(w.particles.empty());
}

}  // namespace
