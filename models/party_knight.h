// The other players of a party in the scene: each an armoured knight in its
// party colours, posed from its mirrored state (walking, crouching, rolling,
// swinging, guarding, drinking, casting, lying down when out of health),
// with its cast effects, shadow, ward ring, Moonblade glow and the point its
// name plate goes to.
#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "game/party_member.h"
#include "game/terrain.h"
#include "mesh/colour.h"
#include "mesh/frustum.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

struct WorldState;

// Where a member's name plate goes this frame: the world point above its head.
// The name refers to the member's own text, valid until the party list
// changes (the next poll).
struct NamePlateAnchor {
    Vec3 point;                  // world units
    std::string_view name;
    uint8_t member_id = 0;       // colour index: member_id & 3
};

// What the frame hands the party pass.
struct PartyPassView {
    Vec3 eye;                  // world units; only x and z are used
    Vec3 right;                // camera right, for sprites
    Vec3 up;                   // camera up, for sprites
    float reach = 0.0f;        // draw distance, world units (x–z)
    double time = 0.0;         // platform clock, seconds
    const FrustumPlanes* planes = nullptr;
    std::span<const PointLight> lights;
};

constexpr float KNIGHT_NEAR_DISTANCE = 9.0f;    // closer: full detail and the small parts
constexpr float PLATE_MIN_DISTANCE = 1.0f;      // no plate this close to the eye
constexpr float PLATE_MAX_DISTANCE = 18.0f;
constexpr float CAST_EFFECT_DISTANCE = 30.0f;   // cast effects farther from the eye are skipped
constexpr float CAST_SECONDS_SHOWN = 0.48f;
// The farthest any part of a knight reaches across the ground from its feet:
// standing, swinging or guarding with any weapon, casting, rolling or lying down.
constexpr float KNIGHT_FIGURE_REACH = 1.6f;  // world units

// The party colour of a member id (its two low bits), RGB 0..1.
Colour member_colour(uint8_t member_id);
// A spell's colour, 0..11; black for any other index.
Colour party_spell_colour(uint8_t spell);

// The pose of one member this frame.
struct KnightPose {
    Vec3 feet;            // (x, Y0, z): shown position at the ground plus the shown height
    Vec3 forward, side;   // F and S, horizontal unit vectors
    float swing_a = 0;    // A = walk blend × sin(walk phase)
    float bob = 0;
    float roll = 0;       // m, 0..1 through the dodge roll
    float body = 0;       // B = bob − dip
    float knee = 0;       // L, the knees' forward bend
    bool down = false;    // health 0 or less: lying on its back
};

KnightPose knight_pose(const PartyMember& m, float ground_y, double time);
// A body point at height k above the feet and forward offset e.
Vec3 knight_pose_point(const KnightPose& pose, float k, float e);
// Height of the name plate above the feet: 0.57 when down, else B + 1.77.
float knight_plate_height(const KnightPose& pose);

// Every member of the world's party list in list order; `plates` is emptied
// first and gets one anchor per member whose plate may show.
void draw_party_members(const WorldState& world, const PartyPassView& view, MeshBatch& opaque, MeshBatch& glow,
                        std::vector<NamePlateAnchor>& plates);
