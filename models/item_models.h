// Models of the things the player holds and casts: the five weapons, the
// shield and the twelve spell sigils, each built from mesh primitives.
#pragma once
#include <cstdint>

#include "game/tables.h"
#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

// Weapon slots; any other slot value draws the Knight's Sword.
enum WeaponSlot : uint64_t {
    WEAPON_KNIGHTS_SWORD = 0,
    WEAPON_REAVER_GREATAXE = 1,
    WEAPON_TWIN_FANGS = 2,
    WEAPON_PILGRIMS_SPEAR = 3,
    WEAPON_MOONBLADE = 4,
};

// A weapon in a hand at `hand`, pointing along the unit `direction`, its blade
// ridge toward the unit `up_reference`; world units, no scale of its own.
// Leaves the batch's material at metal.
void draw_weapon(MeshBatch& batch, Vec3 hand, Vec3 direction, Vec3 up_reference, uint64_t slot, float light);

// The player's heater shield at `centre`; a local point (x, y, z) is
// centre + x·X + y·Y + z·Z, the face looking toward −X, Y across and Z up the
// shield. `gleam` 0..1 lights the rim and the boss cap. Leaves the batch's
// material at metal.
void draw_shield(MeshBatch& batch, Vec3 centre, Vec3 axis_x, Vec3 axis_y, Vec3 axis_z, float gleam);

// One sigil's placement: its centre, its turned axes, their normal and the radius.
struct SigilFrame {
    Vec3 centre;
    Vec3 u;       // turned first axis
    Vec3 v;       // turned second axis
    Vec3 normal;  // u × v of the unturned axes
    float radius = 1.0f;
};

// The world point of sigil coordinates (a, b): centre + radius·(a·u + b·v).
Vec3 sigil_point(const SigilFrame& frame, float a, float b);

// One flat glowing stroke of a sigil between two points in sigil
// coordinates, half as wide as k × the radius.
void add_sigil_stroke(MeshBatch& glow, const SigilFrame& frame, float a0, float b0, float a1, float b1, float k,
                      Colour rgba);

// A spell's sigil in the plane of the axes U and V at `centre`: a ring of
// sixteen strokes and the spell's glyph, turned by 1.8·time radians from U
// toward V, its alphas × fade. Spells of 12 or more draw nothing.
void draw_spell_sigil(MeshBatch& glow, Vec3 centre, Vec3 axis_u, Vec3 axis_v, uint8_t spell, float radius, float time,
                      float fade);

// The ring colour of a spell (RGB, alpha 1); spells of 12 or more give black.
Colour sigil_ring_colour(uint8_t spell);  // not spell_ring_colour: the game has one of that name (the effect rings)
