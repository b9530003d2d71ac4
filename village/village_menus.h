// The village folk's menus as rules: what each station and each of the folk
// sells or does, its prices, its refusals and its texts. The shell draws the
// menus (shell/village_menu_screen.cpp) and calls these when the player
// chooses; every choice checks the price before anything is taken.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct WorldState;
struct VillageState;

// Menu types: the station or folk a menu belongs to (the folk's variant).
enum VillageMenuType : uint8_t {
    MENU_ELDER = 0,
    MENU_FORGE = 1,
    MENU_OVEN = 2,
    MENU_POST = 3,
    MENU_BARD = 6,
    MENU_TINKERER = 7,
    MENU_CAPTAIN = 8,
    MENU_FISHER = 9,
    MENU_FARMER = 10,
    MENU_BREWS = 11,
    MENU_SNAGTOOTH = 12,
    MENU_WART = 13,
    MENU_NOGGIN = 14,
};

// One row per menu type 0..14: the title, the greeting under it (with its
// quotation marks) and up to three gossip lines (empty for the stations and
// Grizzlegut). Types 4 and 5 have no menu: empty title.
struct FolkNpc {
    std::string_view title;
    std::string_view greeting;
    std::array<std::string_view, 3> gossip;
};

inline constexpr uint8_t MENU_TYPE_COUNT = 15;
extern const std::array<FolkNpc, MENU_TYPE_COUNT> FOLK_NPCS;

// The row of a menu type, or null for 4, 5 and values above 14.
const FolkNpc* folk_npc(uint8_t type);

// The gossip line a folk shows t seconds after start-up: line (⌊t / 6⌋ + type) mod 3.
uint32_t gossip_index(uint8_t type, double seconds);

// A price in souls, Iron Ore and Ember Shards.
struct ForgePrice {
    uint32_t souls;
    uint32_t iron_ore;
    uint32_t ember_shards;
};

// The forge's price of a weapon slot not owned yet.
inline constexpr std::array<ForgePrice, 5> WEAPON_PURCHASES{{
    {0, 0, 0},     // Knight's Sword
    {40, 1, 0},    // Reaver Greataxe
    {120, 2, 0},   // Twin Fangs
    {150, 3, 0},   // Pilgrim's Spear
    {300, 5, 2},   // Moonblade
}};

// Imbuing: its price and what each level does to a foe.
inline constexpr uint32_t IMBUE_SOULS = 30;
inline constexpr uint32_t IMBUE_SHARDS = 2;
inline constexpr std::array<std::string_view, 4> IMBUE_TEXTS{{"", "sets foes ablaze", "each hit heals you",
                                                            "blows arc to a second foe"}};

// The price of reforging from forge level `level` to the next (level 0..2).
ForgePrice reforge_price(uint8_t level);
// True when souls and the village inventory cover the price.
bool can_pay(const WorldState& world, const ForgePrice& price);

// "Forge 40s 1i", "Forge 300s 5i 2e".
std::string forge_buy_label(uint32_t slot);
// "Steel: 60s 3i", "Gnomesteel: 140s 6i 1e" for the reforge from `level`.
std::string reforge_label(uint8_t level);
// "Imbue: Embers", "Imbue: Hunger", "Imbue: Storms" for imbue level 1..3.
std::string imbue_label(uint8_t level);
// The imbue level the slot's button sets: (imbue mod 3) + 1.
uint8_t next_imbue_level(const WorldState& world, uint32_t slot);

// The forge's three services; each pays and returns true, or changes
// nothing and returns false when the slot or the purse does not allow it.
bool buy_weapon(WorldState& world, uint32_t slot);      // slot not owned; not wielded
bool reforge_weapon(WorldState& world, uint32_t slot);  // owned, forge below 3
bool imbue_weapon(WorldState& world, uint32_t slot);    // owned; 30 souls, 2 shards

// The oven's offers (keys 1, 2, 3) and the wood sale.
struct OvenOffer {
    uint8_t item;   // VillageItemKind
    uint32_t price;  // souls
};
inline constexpr std::array<OvenOffer, 3> OVEN_OFFERS{{{3, 12}, {4, 30}, {5, 55}}};
inline constexpr uint32_t WOOD_SOLD = 4;
inline constexpr uint32_t WOOD_SALE_SOULS = 10;
bool buy_from_oven(WorldState& world, uint32_t offer);
bool sell_wood(WorldState& world);

// The Elder: the objective of a quest kind, its text with "{}" where the
// goal goes, a Roman numeral for the depth, else the goal's count beside the
// noun it counts ("30 creatures", "3 waves"); and whether the current goal
// is met. A kind without a row has an empty text.
struct QuestGoalText {
    std::string_view text;
    std::string_view noun;         // singular; empty where the goal counts nothing
    std::string_view noun_plural;  // empty: the regular plural
};
const QuestGoalText& quest_goal_text(uint8_t kind);
bool quest_goal_met(const VillageState& village);
// Accepting the current quest: accepted, progress from 0.
void accept_quest(WorldState& world);

// Pip's post: the name of a recipient id ("" for none), and taking a letter
// (one random draw, the toast "Deliver the letter to {}.").
std::string_view letter_recipient_name(uint8_t id);
void take_letter(WorldState& world);

// The option buttons of the folk of types 6 to 10: how many a type has,
// the label of option k (Thornwick's shows the archers hired, Fennick's
// changes once fished), whether the player can take it, and taking it
// (false, nothing changed, when it is not enabled). A taken option sets its
// toast for 6 s.
uint32_t folk_option_count(uint8_t type);
std::string folk_option_label(const WorldState& world, uint8_t type, uint32_t option);
bool folk_option_enabled(const WorldState& world, uint8_t type, uint32_t option);
bool take_folk_option(WorldState& world, uint8_t type, uint32_t option);

// Fennick's catch: one random draw, c = (r >> 33) mod 10; adds the catch to
// the village inventory and returns its toast.
std::string_view fennick_catch(WorldState& world);

// The pack and the chest. Store and Take move the whole count, stopping at
// the largest 32-bit count; they return the number moved.
uint32_t store_in_chest(VillageState& village, uint32_t item);
uint32_t take_from_chest(VillageState& village, uint32_t item);
// True for Bread, Honey Cake and Hearty Stew.
bool is_food(uint32_t item);
// Eats one of the item from the pack: its effect, the count −1 and the
// eating sound queued. False (nothing changed) for no food or none left.
bool eat_from_pack(WorldState& world, uint32_t item);
