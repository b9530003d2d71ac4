// One object of the current place: reliquaries, containers, saints, braziers,
// traders, and the village's stations, folk, buildings and fixtures.
#pragma once
#include <cstdint>
#include <optional>

enum LevelObjectKind : uint8_t {
    OBJECT_RELIQUARY = 0,
    OBJECT_CONTAINER = 1,      // breaks when hit
    OBJECT_WEEPING_SAINT = 2,  // prayed at once
    OBJECT_BRAZIER = 3,
    OBJECT_GNOME_TRADER = 4,
    OBJECT_ELDER = 5,
    OBJECT_FORGE = 6,          // Grundle's forge
    OBJECT_OVEN = 7,           // Mother Hazel's oven
    OBJECT_POST = 8,           // Pip's post
    OBJECT_YARD_PIECE = 9,
    OBJECT_VILLAGE_FOLK = 10,  // variant = folk type
    OBJECT_FIXTURE = 11,       // building or fixture; variant = fixture type
};

struct LevelObject {
    std::optional<double> opened;  // world clock (seconds) when a reliquary was opened
    float x = 0.0f;                // map plane
    float y = 0.0f;
    uint8_t kind = OBJECT_RELIQUARY;
    uint8_t variant = 0;           // kinds 10 and 11 only
    uint8_t used = 0;              // 1 once opened, broken or prayed at
};
