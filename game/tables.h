// Constant tables shared by the game and the village: the five weapons and
// the twelve spells with their focus costs and colours.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int WEAPON_COUNT = 5;

struct WeaponRow {
    std::string_view name;
    float damage;  // factors against the Knight's Sword
    float reach;
    float arc;
    float speed;
    std::string_view description;
};

inline constexpr std::array<WeaponRow, WEAPON_COUNT> WEAPONS{{
    {"Knight's Sword", 1.0f, 1.0f, 1.0f, 1.0f, "Balanced steel."},
    {"Reaver Greataxe", 1.75f, 1.1f, 1.25f, 0.62f, "Slow, wide and brutal."},
    {"Twin Fangs", 0.6f, 0.8f, 0.9f, 1.75f, "Short blades, relentless speed."},
    {"Pilgrim's Spear", 1.1f, 1.6f, 0.45f, 0.95f, "Long reach, narrow thrust."},
    {"Moonblade", 0.9f, 1.05f, 1.0f, 1.1f, "Every swing looses a wave of soul-light."},
}};

inline constexpr int SPELL_COUNT = 12;

enum SpellIndex : uint8_t {
    SPELL_SOUL_BOLT = 0,
    SPELL_WITCHFIRE_NOVA = 1,
    SPELL_CINDER_FAN = 2,
    SPELL_MENDING_LIGHT = 3,
    SPELL_GRAVE_LANCE = 4,
    SPELL_EMBER_SEAL = 5,
    SPELL_SILVER_WARD = 6,
    SPELL_VEIL_STEP = 7,
    SPELL_CHAIN_LIGHTNING = 8,
    SPELL_FROST_NOVA = 9,
    SPELL_SUMMON_WISP = 10,
    SPELL_BLOOD_PACT = 11,  // paid in health, not focus
};

struct SpellRow {
    std::string_view name;  // also the phrase voice casting listens for
    std::string_view description;
    float cost;             // focus
    uint8_t cost_byte;      // the same cost as a byte
};

inline constexpr std::array<SpellRow, SPELL_COUNT> SPELLS{{
    {"Soul Bolt", "Fire a focused bolt.", 20.0f, 20},
    {"Witchfire Nova", "Scorch foes around you.", 35.0f, 35},
    {"Cinder Fan", "Throw five spreading embers.", 29.0f, 29},
    {"Mending Light", "Restore 30% of your health.", 36.0f, 36},
    {"Grave Lance", "Pierce several foes in a line.", 28.0f, 28},
    {"Ember Seal", "Ignite a circle ahead.", 33.0f, 33},
    {"Silver Ward", "Block damage for 2 seconds.", 31.0f, 31},
    {"Veil Step", "Dodge through danger.", 18.0f, 18},
    {"Chain Lightning", "Lightning leaps between four foes.", 32.0f, 32},
    {"Frost Nova", "Freeze foes around you solid.", 38.0f, 38},
    {"Summon Wisp", "A wisp fights beside you for 12s.", 40.0f, 40},
    {"Blood Pact", "Trade 20% health for full focus.", 0.0f, 0},
}};

struct SpellColour {
    uint8_t r, g, b, a;
};

// Colours of the spells' particles, bursts and rings, by spell index. Spell 0
// (Soul Bolt) has none: its row is all zero.
inline constexpr std::array<SpellColour, SPELL_COUNT> SPELL_COLOURS{{
    {0, 0, 0, 0},
    {104, 247, 160, 255},
    {255, 150, 79, 255},
    {251, 211, 125, 255},
    {180, 144, 255, 255},
    {255, 107, 85, 255},
    {175, 226, 255, 255},
    {201, 172, 248, 255},
    {150, 220, 255, 255},
    {160, 240, 255, 255},
    {255, 236, 150, 255},
    {220, 40, 60, 255},
}};
