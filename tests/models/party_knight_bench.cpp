// What the party's knights cost a frame: three members (one near, walking
// and casting Witchfire Nova; one near, guarding; one far, swinging the
// Moonblade), built 2000 times into reused batches; vertices and triangles
// a member, and the allocations of a steady frame.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "game/world.h"
#include "models/party_knight.h"
#include "tests/support/allocation_counter.h"

namespace {

size_t triangles(const MeshBatch& b) {
    size_t n = b.indices.size();
    for (const FinishedMesh& m : b.meshes) n += m.indices.size();
    return n / 3;
}

// Health above 0 keeps the figure standing; at 0 it would be drawn lying down.
PartyMember member(float x, float z, uint8_t id) {
    PartyMember m;
    m.name = "Member" + std::to_string(id);
    m.member_id = id;
    m.shown_position = Vec2{x, z};
    m.shown_yaw = 2.0f;
    m.health = 80;
    m.max_health = 100;
    return m;
}

}  // namespace

int main() {
    WorldState world = new_game_state(9);
    // An all-floor, unblocked map, so that neither the ground nor a wall keeps a member from being
    // drawn.
    std::fill(world.map.floor.begin(), world.map.floor.end(), uint8_t(1));
    std::fill(world.map.blocked.begin(), world.map.blocked.end(), uint8_t(0));
    PartyMember walker = member(62, 60.5f, 1);
    walker.walk_blend = 1;
    walker.walk_phase = 1.1f;
    walker.casting_spell = 1;
    // Nothing advances this clock, so each frame draws the same moment of the cast.
    walker.cast_clock = 0.2f;
    walker.cast_origin = walker.shown_position;
    walker.cast_target = walker.shown_position;
    walker.cast_aim = Vec2{1, 0};
    PartyMember guard = member(61, 62, 2);
    guard.guard_raise = 1;
    // The eye below is at x 64.5, z 60.5, so this member is about 12.5 away and the other two 2.5
    // and 3.8: all inside the draw distance of 40, with this one far enough for reduced detail.
    PartyMember far = member(52, 60, 3);
    far.held_weapon = 4;
    far.swing_left = 0.3f;
    const PartyPassView view{Vec3{64.5f, 1.6f, 60.5f}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, 40.0f, 1.0, nullptr, {}};

    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
    // Needs no reset between frames: draw_party_members leaves only the plates of its latest call.
    std::vector<NamePlateAnchor> plates;
    std::printf("member            opaque-tris  glow-tris\n");
    // The explicit std::pair in the first entry sets the element type; the bare braces after it
    // convert to that type.
    for (const auto& [label, m] : {std::pair{"near, walk+cast", walker}, {"near, guarding", guard},
                                   {"far, Moonblade", far}}) {
        // Alone in the party, so the counts are this member's own.
        world.party.assign({m});
        reset_batch(opaque);
        reset_batch(glow);
        draw_party_members(world, view, opaque, glow, plates);
        std::printf("%-17s %11zu  %9zu\n", label, triangles(opaque), triangles(glow));
    }

    world.party.assign({walker, guard, far});
    constexpr int FRAMES = 2000;
    for (int i = 0; i < 50; ++i) {  // warm the batches' storage
        reset_batch(opaque);
        reset_batch(glow);
        draw_party_members(world, view, opaque, glow, plates);
    }
    const size_t before = heap_allocations();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        reset_batch(opaque);
        reset_batch(glow);
        draw_party_members(world, view, opaque, glow, plates);
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / FRAMES;
    const size_t allocations = heap_allocations() - before;
    // The time is for one frame, but the allocations are the total over all 2000.
    std::printf("three members: %.1f us a frame, %zu allocations in %d steady frames\n", us, allocations, FRAMES);
    return 0;
}
