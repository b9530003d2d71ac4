// The stand-in of a creature deep in the fog: a stack of plain boxes of the
// creature's own size and colours in place of its model. Each kind's
// stand-in is worked out once from the kind's own model at its least detail
// (standing, neutral): the model is cut into horizontal bands, and each band
// becomes one box as wide and deep as the band's surface spreads (its
// area-weighted spread, so a thin limb does not widen the box to its reach)
// in the band's area-weighted mean colour, emissive and surface.
#pragma once
#include <array>
#include <cstdint>

#include "game/creature.h"
#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

inline constexpr int STAND_IN_BANDS = 5;

// One box in model space: x along the creature's side, y up from its ground
// point, z along its facing; world units at the model's own scale.
struct StandInBox {
    Vec3 centre;
    Vec3 half;  // half sizes along x, y, z
    Colour colour;
    float emissive = 0.0f;
    float surface = 0.0f;  // SurfaceKind
};

struct CreatureStandIn {
    std::array<StandInBox, STAND_IN_BANDS> boxes{};
    int count = 0;         // boxes in use, lowest first (bands without surface are left out)
    float height = 0.0f;   // what the kind's model returns standing (draw_creature's height)
};

// The stand-in of a kind (elite or not), built on first use; an empty one
// for a kind out of range.
const CreatureStandIn& creature_stand_in(uint8_t kind, bool elite);

// Draws the stand-in of the creature at `origin` (its ground point), turned
// to its facing, tilted by the fall as a corpse is, with its light and hurt
// flash; returns the height draw_creature returns. What glows is kept as the
// model draws it with the same clock, camera axes and distance: everything
// the model lays in the glow batch (its shadow disc, eyes, orb glows and
// auras), and its solid parts that glow on their own (emissive 0.5 or more:
// a crystal, an orb). They are few, the fog hides them least, and in a dark
// place they are what is seen of a creature far off. A glow that a box
// would swallow is brought toward `eye` along its line of sight, out of the
// box: the same place on the screen. The model is built into `scratch` for
// this and dropped. Leaves the opaque batch at detail 10, surface 0 and
// moving 0. A creature whose origin is not a number draws nothing and
// returns 0.
float draw_creature_stand_in(MeshBatch& batch, MeshBatch& glow, MeshBatch& scratch, const Creature& creature,
                             Vec3 origin, float light, float time, Vec3 eye, Vec3 cam_right, Vec3 cam_up,
                             float distance, float fall);
