// Another player of the party as mirrored from its state lines. The session
// poll refreshes the world's party list every frame with the members in the
// same place; the multiplayer code owns the rules that fill these fields.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "game/depth_map.h"
#include "game/vec2.h"

// The four party colours, 8-bit RGB, picked by member id & 3: red, blue,
// green, gold. The HUD, the panels, the knights and the name plates share them.
inline constexpr uint8_t PARTY_COLOUR_BYTES[4][3] = {{214, 70, 52}, {70, 140, 230}, {96, 200, 100}, {232, 190, 70}};

struct PartyMember {
    std::string name;            // letters, digits and underscore
    uint8_t member_id = 0;       // 0 is the host; the two low bits pick the party colour
    Vec2 shown_position;         // smoothed position to draw, map plane
    float shown_height = 0.0f;   // smoothed height above the ground (jumps)
    float shown_yaw = 0.0f;      // smoothed facing, radians
    uint32_t depth = 0;          // 0 in the village
    uint8_t in_village = 0;
    uint8_t in_tavern = 0;
    float health = 0.0f;         // 0 or less: the member is down
    float max_health = 0.0f;
    float walk_phase = 0.0f;     // walk cycle angle, radians
    float walk_blend = 0.0f;     // 0..1
    uint64_t held_weapon = 0;    // weapon slot 0..4
    float swing_left = 0.0f;     // 0..1 of the attack swing still to come
    float guard_raise = 0.0f;    // 0..1; above 0.35 while the shield is up
    float crouch_amount = 0.0f;  // 0..1
    float dodge_timer = 0.0f;    // seconds left of the roll
    float drink_timer = 0.0f;    // seconds left of drinking
    float ward_timer = 0.0f;     // seconds left of Silver Ward
    uint8_t casting_spell = 0xFF;  // spell 0..11, 0xFF none
    float cast_clock = 0.0f;     // seconds since the cast began
    Vec2 cast_origin;
    Vec2 cast_aim;               // cosine and sine of the aim angle
    Vec2 cast_target;
};

// The map cell a member stands on, none when its position (from the network)
// lies off the map: a member is drawn on the map view or stood on the ground
// only through this.
inline std::optional<size_t> party_member_cell(const PartyMember& m) {
    const float x = std::floor(m.shown_position.x), y = std::floor(m.shown_position.y);
    if (!(x >= 0 && y >= 0 && x < float(MAP_WIDTH) && y < float(MAP_HEIGHT))) return std::nullopt;
    return size_t(x) + size_t(MAP_WIDTH) * size_t(y);
}
