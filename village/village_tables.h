// Constant tables of the village: items, build pieces, brews, forge metals,
// imbue suffixes, the Elder's quest rows and the village folk.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "game/village_state.h"

// Item rows, the order of every inventory array and of the save lists.
enum VillageItemKind : uint8_t {
    ITEM_WOOD = 0,
    ITEM_STONE = 1,
    ITEM_IRON_ORE = 2,
    ITEM_BREAD = 3,
    ITEM_HONEY_CAKE = 4,
    ITEM_HEARTY_STEW = 5,
    ITEM_EMBER_SHARD = 6,
};

struct VillageItem {
    std::string_view name;
    std::string_view plural;  // beside a count of more than one; empty: the regular plural
    std::string_view description;
    uint8_t red, green, blue;  // 0..255
};

inline constexpr std::array<VillageItem, VILLAGE_ITEM_COUNT> VILLAGE_ITEMS{{
    {"Wood", "Wood", "Felled from Dadaziriv's trees with the greataxe. Builds walls; the baker buys it.", 150, 104, 62},
    {"Stone", "Stone", "Split from mossy boulders. Stone walls, hearths and chests.", 150, 150, 158},
    {"Iron Ore", "Iron Ore", "Torn from the deep. The smith forges with it.", 178, 120, 96},
    {"Bread", "Bread", "A warm loaf. Heals 35 health.", 214, 168, 98},
    {"Honey Cake", "", "Heals 70 health and fills your stamina.", 240, 196, 80},
    {"Hearty Stew", "", "Heals fully and refills a flask.", 176, 96, 60},
    {"Ember Shard", "", "A coal that never cools. Found past Depth III. Imbues weapons.", 255, 120, 50},
}};

// Build piece rows; the kind byte of a BuildCell is one of these (never the roof).
enum BuildPieceKind : uint8_t {
    PIECE_NONE = 0,
    PIECE_LOG_WALL = 1,
    PIECE_DOORWAY = 2,
    PIECE_PLANK_FLOOR = 3,
    PIECE_ROOF = 4,
    PIECE_BED = 5,
    PIECE_STORAGE_CHEST = 6,
    PIECE_CAMPFIRE = 7,
    PIECE_STONE_WALL = 8,
};

struct BuildPiece {
    std::string_view name;
    uint8_t logs;    // paid in Wood, added first
    uint8_t stones;  // paid in Stone, added after the logs
    bool solid;      // blocks movement once finished
};

inline constexpr std::array<BuildPiece, 9> BUILD_PIECES{{
    {"", 0, 0, false},
    {"Log Wall", 4, 0, true},
    {"Doorway", 3, 0, false},
    {"Plank Floor", 2, 0, false},
    {"Roof", 3, 0, false},
    {"Bed", 5, 0, true},
    {"Storage Chest", 4, 1, true},
    {"Campfire", 2, 3, false},
    {"Stone Wall", 0, 4, true},
}};

// Materials a piece of this row needs in all (row 0, no piece, needs none).
constexpr uint32_t build_piece_cost(uint8_t kind) {
    return kind < BUILD_PIECES.size() ? uint32_t(BUILD_PIECES[kind].logs) + BUILD_PIECES[kind].stones : 0;
}

// The roof byte at which a roof is finished.
inline constexpr uint8_t ROOF_FINISHED = 4;

struct Brew {
    std::string_view name;
    std::string_view description;
    uint32_t price;  // souls
};

inline constexpr std::array<Brew, 5> BREWS{{
    {"Swamp Grog", "+25% weapon damage on your next expedition.", 45},
    {"Troll-Blood Tonic", "+40 max health on your next expedition.", 50},
    {"Quickfoot Fizz", "+15% speed, faster stamina on your next expedition.", 40},
    {"Lucky Stout", "Twice the iron and ember shards on your next expedition.", 55},
    {"Mystery Mug", "A random brew, poured strong. Grizzlegut grins.", 25},
}};

// Forge metals by forge level; the costs are those of forging up to the level.
struct Metal {
    std::string_view name;
    float damage_factor;
    uint32_t souls;
    uint32_t iron_ore;
    uint32_t ember_shards;
};

inline constexpr std::array<Metal, 4> METALS{{
    {"Iron", 1.0f, 0, 0, 0},
    {"Steel", 1.2f, 60, 3, 0},
    {"Gnomesteel", 1.42f, 140, 6, 1},
    {"Starmetal", 1.7f, 260, 10, 3},
}};

// The highest forge and imbue level.
inline constexpr uint8_t MAX_WEAPON_LEVEL = 3;

// Weapon name suffixes by imbue level; each begins with a space.
inline constexpr std::array<std::string_view, 4> IMBUE_SUFFIXES{{"", " of Embers", " of Hunger", " of Storms"}};

// Objective kinds of the quest rows.
enum QuestObjective : uint8_t {
    OBJECTIVE_WOOD = 0,
    OBJECTIVE_BED = 1,
    OBJECTIVE_DEPTH = 2,
    OBJECTIVE_RAID_WAVES = 3,
    OBJECTIVE_KILLS = 4,
    OBJECTIVE_STONE = 5,
    OBJECTIVE_BELL_WARDEN = 6,
    OBJECTIVE_IRON_ORE = 7,
    OBJECTIVE_HOLLOW_KING = 8,
};

// Quest n uses row n mod 10 in cycle n div 10.
struct QuestRow {
    uint32_t base_goal;
    uint8_t kind;  // QuestObjective
    std::string_view title;
};

inline constexpr std::array<QuestRow, 10> QUEST_ROWS{{
    {8, OBJECTIVE_WOOD, "Timber for the Hearth"},
    {1, OBJECTIVE_BED, "A Bed of Your Own"},
    {2, OBJECTIVE_DEPTH, "Into the Hollow"},
    {3, OBJECTIVE_RAID_WAVES, "The Hollow Raid"},
    {30, OBJECTIVE_KILLS, "Thin the Dark"},
    {6, OBJECTIVE_STONE, "Stones for the Wall"},
    {1, OBJECTIVE_BELL_WARDEN, "Silence the Bell"},
    {4, OBJECTIVE_IRON_ORE, "Iron for the Forge"},
    {5, OBJECTIVE_DEPTH, "The Deeper Stair"},
    {1, OBJECTIVE_HOLLOW_KING, "Unmake the King"},
}};

// The highest quest number a save block may set. Goals and rewards grow with
// the cycle (quest div 10) in 32-bit arithmetic; below this cap the largest
// goal (30 x 100000) and reward (238 + 60 x 99999 souls) stay far from wrapping.
inline constexpr uint64_t QUEST_MAX = 999999;

// Village folk: level objects of kind 10, the variant is the menu type.
struct VillageFolk {
    uint8_t variant;
    std::string_view title;
    std::string_view prompt;
};

inline constexpr std::array<VillageFolk, 9> VILLAGE_FOLK{{
    {6, "THISTLE THE BARD", "[E]  Listen to Thistle"},
    {7, "COGSWORTH THE TINKERER", "[E]  Talk to Cogsworth"},
    {8, "CAPTAIN THORNWICK", "[E]  Report to Captain Thornwick"},
    {9, "FENNICK THE FISHER", "[E]  Chat with Fennick"},
    {10, "MOSSY THE FARMER", "[E]  Talk to Mossy"},
    {11, "GRIZZLEGUT", "[E]  Order from Grizzlegut"},
    {12, "SNAGTOOTH", "[E]  Talk to Snagtooth"},
    {13, "WART", "[E]  Talk to Wart"},
    {14, "OLD NOGGIN", "[E]  Talk to Old Noggin"},
}};

// The folk row of a variant, or none for a variant that is not folk.
constexpr const VillageFolk* find_village_folk(uint8_t variant) {
    for (const VillageFolk& folk : VILLAGE_FOLK)
        if (folk.variant == variant) return &folk;
    return nullptr;
}

// Letter recipients (the station menu types) and the saved value for no letter.
inline constexpr uint8_t LETTER_ELDER = 0;
inline constexpr uint8_t LETTER_GRUNDLE = 1;
inline constexpr uint8_t LETTER_HAZEL = 2;
inline constexpr uint8_t LETTER_PIP = 3;  // Pip's post: a letter line names it, the post never draws it
inline constexpr uint8_t LETTER_TRADER = 4;
inline constexpr uint32_t LETTER_NONE_SAVED = 99;

// Most archers Captain Thornwick will hire.
inline constexpr uint32_t MAX_GUARDS = 8;
