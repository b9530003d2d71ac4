// How far each village model reaches from its foot, so that the object pass
// can tell from its foot alone whether any of it lies in view or near the
// eye (the view test and the least-detail rule of far models).
#pragma once
#include <cstdint>

// Every vertex of the model, in any facing, pose and time, lies within
// `ground` of its foot horizontally and inside the sphere of `radius` about
// the point `lift` above its foot (world units).
struct VillageModelReach {
    float ground = 0.0f;
    float lift = 0.0f;
    float radius = 0.0f;
};

// By level-object kind (5 to 11) and, for kind 11, its fixture variant.
// Kinds and variants that draw nothing get the reach that holds any model.
VillageModelReach village_model_reach(uint8_t kind, uint8_t variant);
