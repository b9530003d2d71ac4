// The sixteen boons with their stack caps, and the draw of the offers a
// reliquary makes.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

struct PlayerState;
struct WorldState;

inline constexpr size_t BOON_KINDS = 16;

// Boon indices, as in BOONS.
enum BoonIndex : uint8_t {
    BOON_EMBERBRAND = 0,
    BOON_LEECH_SIGIL = 1,
    BOON_TWIN_SORROW = 2,
    BOON_PIERCING_GRIEF = 3,
    BOON_WRAITHSTEP = 4,
    BOON_IRON_VOW = 5,
    BOON_EXECUTIONER = 6,
    BOON_LONG_REACH = 7,
    BOON_SWIFT_HANDS = 8,
    BOON_GRAVE_GREED = 9,
    BOON_RETRIBUTION = 10,
    BOON_SECOND_WIND = 11,
    BOON_STORMCALL = 12,
    BOON_DAWN_LANTERN = 13,
    BOON_GLASS_BLADE = 14,
    BOON_DEEP_FLASK = 15,
};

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

// The brew bit of Troll-Blood, which adds 40 maximum health.
inline constexpr uint8_t BREW_TROLL_BLOOD_BIT = 1u << 1;

// The values derived from the stats, boons and brews: maximum health (100 +
// 18 a Vigor level − 15 a Glass Blade stack, + 40 with Troll-Blood, at least
// 30), maximum stamina (100 + 18 an Endurance level) and flask capacity (3 +
// Vessel + Deep Flask stacks). A higher maximum health or flask capacity
// adds the difference to health or flasks; health is held to its maximum,
// flasks are never taken away.
void recompute_player_stats(PlayerState& player);

// One more stack of boon i (0..15; larger indices do nothing), the stats
// recomputed, a chime and the boon's name and description as the toast.
void grant_boon(WorldState& world, size_t i);
