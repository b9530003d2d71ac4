// The sixteen boons with their stack caps, and the draw of the offers a
// reliquary makes.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

struct WorldState;

inline constexpr size_t BOON_KINDS = 16;

struct BoonRow {
    std::string_view name;
    std::string_view description;
};

inline constexpr std::array<BoonRow, BOON_KINDS> BOONS{{
    {"Emberbrand", "Sword strikes set foes ablaze."},
    {"Leech Sigil", "Every kill restores 4 health."},
    {"Twin Sorrow", "Soul bolts split into a fan of three."},
    {"Piercing Grief", "Soul bolts pass through foes and hit 25% harder."},
    {"Wraithstep", "Your roll erupts in wounding shadow."},
    {"Iron Vow", "Take 18% less damage."},
    {"Executioner", "20% chance to strike for double damage."},
    {"Long Reach", "+25% sword reach and a wider arc."},
    {"Swift Hands", "+22% attack speed."},
    {"Grave Greed", "+40% souls gathered."},
    {"Retribution", "When struck, a nova scorches nearby foes."},
    {"Second Wind", "Once per depth, cheat death."},
    {"Stormcall", "Combo finishers unleash a shockwave."},
    {"Dawn Lantern", "+30% light radius, +8% movement speed."},
    {"Glass Blade", "+35% sword damage, -15 max health."},
    {"Deep Flask", "+1 flask, and flasks heal 25% more."},
}};

// Stacks at which a boon is no longer offered; they sum to 55.
inline constexpr std::array<uint8_t, BOON_KINDS> BOON_CAPS{4, 4, 4, 3, 4, 3, 4, 3, 4, 4, 4, 1, 4, 3, 2, 4};

// Up to three different boons below their caps, in the order drawn. Fewer
// than three are offered only when fewer are still eligible; none when every
// boon is at its cap.
struct BoonOffers {
    std::array<uint64_t, 3> boons{};
    uint8_t count = 0;
};

// Draws without replacement from the eligible boons in index order: an
// integer draw modulo the list's length picks each one, no draw when a single
// entry is left.
BoonOffers roll_boon_offers(WorldState& world);
