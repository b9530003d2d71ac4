// The marker at the exit point of the place: the tavern's front door from
// within, the village's portal of standing stones around a swirling violet
// disc, or a depth's stone doorway whose veil glows red while the exit is
// closed and pale blue once it is open.
#pragma once
#include <cstdint>

#include "mesh/mesh_batch.h"
#include "render/creature_pass.h"

struct WorldState;

enum ExitLook : uint8_t {
    EXIT_HIDDEN = 0,   // beyond the draw distance, or the arena's entrance hall
    EXIT_DOORWAY = 1,
    EXIT_PORTAL = 2,
    EXIT_TAVERN_DOOR = 3,
};

// Which look the marker takes from the eye's position this frame.
ExitLook exit_marker_look(const WorldState& world, Vec3 eye, float reach);

// The z of the tavern door's plane: floor(ez) + 1 − 0.04.
float tavern_door_plane(float exit_z);

// The portal's swirl: where sprite m (0..17) of arm k (0..3) sits, relative
// to the ring's centre, at the world clock t.
Vec3 portal_swirl_offset(int arm, int m, float t);

// An inflowing mote m (0..13) of the portal: its offset from the centre and its alpha.
struct PortalMote {
    Vec3 offset;
    float alpha = 0.0f;
};
PortalMote portal_mote(int m, float t);

// The village portal's centre lies PORTAL_LIFT above its foot; all of it
// (the 5-unit glow's corners) within PORTAL_CULL_RADIUS of the centre, its
// stones within PORTAL_SOLID_RADIUS (the base's corners 3.7) and within
// PORTAL_REACH of its foot horizontally. Out of view it is left out, its
// stones alone out of view they are; wholly beyond the view's far detail
// distance the stones are plain.
inline constexpr float PORTAL_LIFT = 2.3f;          // world units above the ground
inline constexpr float PORTAL_CULL_RADIUS = 7.2f;   // world units
inline constexpr float PORTAL_SOLID_RADIUS = 3.9f;  // world units
inline constexpr float PORTAL_REACH = 3.2f;         // world units

void draw_exit_marker(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow);
