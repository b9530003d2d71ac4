// Kind 11 of the village's level objects: the buildings and fixtures. The
// plaza fountain and benches, the windmill, pond, garden, workshop and
// watchtower, the Grinning Goblin seen from outside and its furniture inside.
// Each is rebuilt every frame from primitives at its ObjectFrame.
#pragma once
#include <cstdint>

#include "game/scalar.h"
#include "mesh/vec3.h"
#include "models/village_models.h"

// The variant of a kind 11 object says which model it is; any other value
// draws nothing.
enum FixtureVariant : uint8_t {
    FIXTURE_FOUNTAIN = 0,
    FIXTURE_WINDMILL = 1,
    FIXTURE_POND = 2,
    FIXTURE_GARDEN = 3,
    FIXTURE_WORKSHOP = 4,
    FIXTURE_WATCHTOWER = 5,
    FIXTURE_TAVERN = 6,        // the tavern seen from the village
    FIXTURE_BAR = 7,           // inside the tavern
    FIXTURE_ROUND_TABLE = 8,   // inside the tavern
    FIXTURE_BARREL = 9,        // inside the tavern
    FIXTURE_BENCH = 10,        // around the fountain
};

// The dispatch on the variant.
void draw_village_fixture(const VillageObjectCall& call);

void draw_plaza_fountain(const VillageObjectCall& call);
void draw_plaza_bench(const VillageObjectCall& call);
void draw_windmill(const VillageObjectCall& call);
void draw_fishing_pond(const VillageObjectCall& call);
void draw_vegetable_garden(const VillageObjectCall& call);
void draw_steam_workshop(const VillageObjectCall& call);
void draw_watchtower(const VillageObjectCall& call);
void draw_tavern_exterior(const VillageObjectCall& call);
void draw_bar_counter(const VillageObjectCall& call);
void draw_round_table(const VillageObjectCall& call);
void draw_tavern_barrel(const VillageObjectCall& call);

// The foot of lantern pole k (0 .. 5) around the fountain, offset from its
// centre in world axes.
Vec3 fountain_pole_foot(uint32_t k);
// Node i (0 .. 6) of the bunting from the mast to pole k, offset from the
// fountain's centre.
Vec3 bunting_node(uint32_t k, uint32_t i);

// Radial direction of windmill arm k (0 .. 3) at `time`, as (along S, along up).
struct ArmDirection {
    float side = 0.0f;
    float up = 0.0f;
};
ArmDirection windmill_arm(uint32_t k, float time);

// Radius of pond rock k (0 .. 13): 0.16 to 0.259.
float pond_rock_radius(uint32_t k);

enum GardenPlant : uint8_t { PLANT_CABBAGE = 0, PLANT_PUMPKIN = 1, PLANT_LEEK = 2 };
// The plant at place i (0 .. 6) of bed b (0 .. 2).
GardenPlant garden_plant(uint32_t bed, uint32_t place);

// Whether the tavern roof carries a shingle at place i (0 .. 8) of row r
// (0 .. 4) on side `side` (−1 the back, 1 the front), and its hash.
uint32_t shingle_hash(int side, uint32_t row, uint32_t place);
bool shingle_drawn(int side, uint32_t row, uint32_t place);

// Whether shelf j (0 .. 2) of the bar holds a bottle at place i (0 .. 18).
uint32_t bar_bottle_hash(uint32_t shelf, uint32_t place);
bool bar_bottle_drawn(uint32_t shelf, uint32_t place);

// A round table's look from its index n in the level-object list: its hash
// and its angle A, radians (0 to 5.4 in steps of 0.6).
uint32_t round_table_hash(uint32_t index);
float round_table_angle(uint32_t index);
