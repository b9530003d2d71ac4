// The models of the village scene's object and walker passes: the elders'
// stations, the mushroom houses, the village folk and the wandering figures.
#pragma once
#include <cstdint>

#include "mesh/mesh_batch.h"
#include "models/village_frame.h"
#include "models/village_villager.h"

struct DepthMap;
struct Villager;

// What the object pass hands every object model.
struct VillageObjectCall {
    const DepthMap& map;
    MeshBatch& opaque;
    MeshBatch& glow;
    ObjectFrame frame;
    uint32_t index = 0;        // the object's place in the level-object list
    uint8_t variant = 0;
    float viewer_angle = 0.0f; // atan2(camera z − z, camera x − x)
    float camera_x = 0.0f, camera_z = 0.0f;
    float time = 0.0f;         // world clock, seconds
    // Wholly beyond the far detail distance: the batch's detail is
    // SIMPLE_MODEL_DETAIL, parts of a fixed detail take it too and the
    // figures are far figures (draw_villager_far).
    bool far = false;
};

// Kinds 5 to 8: the Elder's tree with the Elder, Grundle's forge, Mother
// Hazel's oven and Pip's post.
void draw_elder_tree(const VillageObjectCall& call);
void draw_forge_station(const VillageObjectCall& call);
void draw_oven_station(const VillageObjectCall& call);
void draw_post_station(const VillageObjectCall& call);

// The point of the Elder's tree's bent axis at parameter h, as an offset from
// the tree's foot.
Vec3 elder_tree_axis(float h);

// The look of one mushroom house, from its object index.
struct MushroomLook {
    float stem_height = 0.0f;  // 1.5 to 2.094
    uint32_t cap = 0;          // 0 red, 1 orange, 2 purple, 3 blue
};
MushroomLook mushroom_look(uint32_t index);

// Kind 9 and kind 10.
void draw_mushroom_house(const VillageObjectCall& call);
void draw_village_folk(const VillageObjectCall& call);

// The named folk by variant (6 to 13; 14 and any other value is Old Noggin).
VillagerLook folk_look(uint8_t variant);

// How one wandering figure is drawn.
struct WalkerFigure {
    VillagerLook look;
    float walk_phase = 0.0f;  // for draw_villager
    float lift = 0.0f;        // above the ground, world units
    bool glowing = false;     // effect 5: lit 1.0 whatever the light
};
// `index` is the walker's place in its list, `time` the world clock.
WalkerFigure walker_figure(const Villager& walker, uint32_t index, float time);

// Draws one walker at ground height `ground` with `light` (already plus 0.2),
// with the sprites of a goblin's effect; `far` draws the far figure
// (draw_villager_far) with the same sprites.
void draw_walker(MeshBatch& opaque, MeshBatch& glow, const Villager& walker, uint32_t index, float ground,
                 float light, float time, Vec3 camera_right, Vec3 camera_up, bool far = false);
