// Stages for looking at creatures: the zoo, a group of creatures frozen in an
// arc in front of the player (the "play" picture scene, group chosen by
// ORVEK_ZOO), and the bestiary preview, one creature in the emptied boss hall
// of depth 3.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct WorldState;

// One zoo group: its kinds in arc order, the angle between neighbours
// (radians), the arc's radius (world units) and whether the first creature
// is posed winding up.
struct ZooGroup {
    std::array<uint8_t, 6> kinds{};
    uint8_t count = 0;
    float spacing = 0.0f;
    float radius = 0.0f;
    bool first_posed = false;
};

// The group a value of ORVEK_ZOO chooses: an unsigned 32-bit decimal with an
// optional leading plus; unset, empty, signed, non-digit or too large is 0.
ZooGroup zoo_group(std::optional<std::string_view> value);

// Adds the zoo of the group ORVEK_ZOO chooses around the player: the arc of
// creatures, a reliquary, a weeping saint and a gnome trader; owns every
// weapon, wields the Moonblade, 31 bulbs; every creature still and calm for 9 s.
void run_zoo(WorldState& world);
void run_zoo(WorldState& world, const ZooGroup& group);

inline constexpr uint64_t PREVIEW_ENTRY_COUNT = 12;

// One bestiary entry of the preview: the kind shown, the weapon wielded for
// it, the view pitch (radians) and the player's distance (world units).
struct PreviewEntry {
    uint8_t kind;
    uint64_t weapon;
    float pitch;
    float distance;
};
const PreviewEntry& preview_entry(uint64_t entry);

// Prepares the boss hall of depth 3 for one bestiary entry (0..11; larger
// entries show the last): builds depth 3 unless already there, empties it
// and puts the entry's creature at the hall's centre facing the player.
void setup_creature_preview(WorldState& world, uint64_t entry);
