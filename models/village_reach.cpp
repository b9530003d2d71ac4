#include "models/village_reach.h"

#include <array>

#include "game/level_object.h"
#include "models/village_fixtures.h"
#include "models/village_scene.h"

namespace {

constexpr uint8_t FISHER_FOLK = 9;  // Fennick the fisher and his rod

// Measured from the models (the tallest and widest pose over time and every
// facing) with about a tenth to spare.
//                                              ground  lift  radius
constexpr VillageModelReach ELDER_TREE{3.6f, 6.3f, 7.9f};     // roots 3.1, top 12.9
constexpr VillageModelReach STATION{2.1f, 1.2f, 2.6f};        // stall and keeper: 1.8, top 2.4
constexpr VillageModelReach MUSHROOM_HOUSE{2.0f, 1.6f, 2.8f}; // 1.7, top 3.1
constexpr VillageModelReach REACH_FOLK{0.6f, 0.8f, 1.0f};           // the innkeeper 0.43, top 1.3
constexpr VillageModelReach FISHER{1.2f, 0.8f, 1.5f};         // his rod 1.0, top 1.0
constexpr VillageModelReach ANY_MODEL{VILLAGE_MODEL_RADIUS, 5.0f, VILLAGE_MODEL_RADIUS};

// Kind 11 by fixture variant.
constexpr std::array<VillageModelReach, 11> FIXTURES{{
    {7.0f, 1.6f, 7.4f},  // fountain, lantern poles and bunting: 6.7, -0.2 .. 3.4
    {4.0f, 3.8f, 5.8f},  // windmill with its turning arms: 3.4, top 7.5
    {3.6f, 0.4f, 3.8f},  // pond: 3.2, -0.2 .. 0.9
    {3.6f, 1.1f, 3.9f},  // garden: 3.2, top 2.2
    {2.0f, 2.6f, 3.6f},  // workshop and its steam: 1.5, top 5.1
    {1.7f, 3.0f, 3.8f},  // watchtower: 1.3, top 5.8
    {5.9f, 6.1f, 8.9f},  // tavern from outside: 5.4, -0.1 .. 12.2
    {6.8f, 1.2f, 7.0f},  // bar counter and shelves: 6.2, top 2.4
    {1.4f, 0.7f, 1.7f},  // round table and stools: 1.2, top 1.4
    {0.5f, 0.4f, 0.8f},  // barrel: 0.3, top 0.8
    {1.0f, 0.5f, 1.2f},  // bench: 0.8, top 0.9
}};

}  // namespace

VillageModelReach village_model_reach(uint8_t kind, uint8_t variant) {
    switch (kind) {
    case OBJECT_ELDER: return ELDER_TREE;
    case OBJECT_FORGE:
    case OBJECT_OVEN:
    case OBJECT_POST: return STATION;
    case OBJECT_YARD_PIECE: return MUSHROOM_HOUSE;
    case OBJECT_VILLAGE_FOLK: return variant == FISHER_FOLK ? FISHER : REACH_FOLK;
    case OBJECT_FIXTURE: return variant < FIXTURES.size() ? FIXTURES[variant] : ANY_MODEL;
    default: return ANY_MODEL;
    }
}
