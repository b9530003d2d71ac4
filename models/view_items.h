// What the first-person hands hold: the five weapons by forge level, the
// casting wand, the second of the Twin Fangs and the flask being drunk,
// built from close-up primitives and the curved blade.
#pragma once
#include <cstdint>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

inline constexpr int CURVED_BLADE_STATIONS = 9;
inline constexpr int CURVED_BLADE_QUADS = 4 * (CURVED_BLADE_STATIONS - 1);  // 32

// The blade metal of a forge level: Iron, Steel, Gnomesteel, and Starmetal
// for level 3 and above.
Colour forge_colour(uint64_t level);
// The right-hand Twin Fang's own steel, whatever its forge level.
Colour fang_steel_colour();

// A diamond-sectioned blade from `base` along D, its edges along ±W and its
// flats along ±T, bending by β·ℓ·t² toward +W; nine stations, 32 quads of
// metal, light 0.35.
void add_curved_blade(MeshBatch& batch, Vec3 base, Vec3 D, Vec3 W, Vec3 T, float length, float half_width,
                      float half_thickness, float bend, Colour colour, float emissive);

// The weapon of slot 0..4 (others draw the Knight's Sword) in the right hand
// at H, along D, with its width axis W and thickness axis T. The Moonblade's
// glow sprite goes into `glow`, facing the camera axes.
void draw_view_weapon(MeshBatch& batch, MeshBatch& glow, uint64_t weapon, Colour forge, Vec3 H, Vec3 D, Vec3 W,
                      Vec3 T, Vec3 camera_right, Vec3 camera_up);

// The casting wand, its crystal in `tip`.
void draw_view_wand(MeshBatch& batch, Vec3 H, Vec3 D, Colour tip);

// The second fang in the left hand; `camera_right` gives its width axis.
void draw_view_left_fang(MeshBatch& batch, Vec3 H, Vec3 D, Colour forge, Vec3 camera_right, Vec3 camera_up);

// The amber flask in the left hand.
void draw_view_flask(MeshBatch& batch, Vec3 H, Vec3 D);

// The shield, the spell sigil and the spell colours of the held-item models,
// for the view model (which also reads the game's tables).
void draw_view_shield(MeshBatch& batch, Vec3 centre, Vec3 forward, Vec3 side, Vec3 up, float glint);
void draw_view_sigil(MeshBatch& glow, Vec3 centre, Vec3 axis_u, Vec3 axis_v, uint8_t spell, float size, float spin,
                     float fade);
Colour view_spell_colour(uint8_t spell);

// The width axis of a hand along D: the part of −R across D, or U × D when
// that has no length.
Vec3 view_width_axis(Vec3 D, Vec3 camera_right, Vec3 camera_up);
