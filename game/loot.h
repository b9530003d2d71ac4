// A dropped item waiting to be picked up: souls, bulbs or a health orb.
#pragma once
#include <cstdint>

enum LootKind : uint8_t {
    LOOT_SOULS = 0,   // souls, or bulbs when bulb_flag is set
    LOOT_HEALTH = 1,  // health orb
};

struct LootDrop {
    float x = 0.0f, y = 0.0f;    // map plane
    float vx = 0.0f, vy = 0.0f;  // units per second
    uint32_t amount = 0;         // souls, bulbs or health given
    float age = 0.0f;            // seconds since dropped; -1 once collected
    uint8_t kind = LOOT_SOULS;
    uint8_t bulb_flag = 0;       // 1: gives bulbs whatever its kind
};
