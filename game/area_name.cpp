/*
 * Picks a fixed name from the depth's remainder modulo 3, with one list of names for each
 * remainder.
 */
#include "game/area_name.h"
#include "game/scalar.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> ARENA_NAMES{"Stormbell Keep", "Crownspine Citadel", "Frostveil Fortress"};
constexpr std::array<std::string_view, 4> CAVE_NAMES{"The Forgotten Forest", "The Weeping Marsh", "Frostfall Pass",
                                                     "The Ember Wastes"};
constexpr std::array<std::string_view, 3> ROOM_NAMES{"The Hollow Catacombs", "The Drowned Crypt", "The Ember Deep"};

}  // namespace

std::string_view depth_area_name(uint32_t depth) {
    if (depth == 0) return "Dadaziriv";
    switch (depth % 3) {
        // Depth is at least 3 here, so the subtraction cannot wrap: 3, 6 and 9 give indices 0, 1
        // and 2.
        case 0: return ARENA_NAMES[(depth / 3 - 1) % 3];
        case 1: return CAVE_NAMES[depth_band(depth) % 4];
        default: return ROOM_NAMES[depth_band(depth) % 3];
    }
}
