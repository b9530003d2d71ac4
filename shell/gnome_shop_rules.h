// The gnome trader's wares: the goods table and what buying one does to the
// player. The shop screen draws them and plays the sounds.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct PlayerState;
struct WorldState;

// One row of the wares: its name, its line and its price in bulbs.
struct ShopGood {
    std::string_view name;
    std::string_view description;
    uint32_t price;  // bulbs
};

enum ShopRow : uint8_t {
    SHOP_FIREBOMB = 0,
    SHOP_ELIXIR = 1,
    SHOP_TONIC = 2,
    SHOP_BLESSING = 3,
    SHOP_ARMAMENT = 4,
};
inline constexpr size_t SHOP_ROW_COUNT = 5;
extern const std::array<ShopGood, SHOP_ROW_COUNT> SHOP_GOODS;

inline constexpr float TONIC_HEAL = 0.4f;           // of the maximum health
inline constexpr float ARMAMENT_TOAST_TIME = 6.0f;  // seconds

// The armament row is sold out once every weapon is owned.
bool shop_sold_out(const PlayerState& player, size_t row);
// Not sold out, and the purse holds the price.
bool shop_available(const PlayerState& player, size_t row);

enum class ShopPurchase : uint8_t {
    Refused,   // too few bulbs or sold out: nothing changed
    Bought,    // the good is the player's and paid for
    Blessing,  // paid for: the boon choice opens now
};

// Buys a row when it is available: its effect, the price taken, the
// armament's toast. The blessing is only paid here; the caller opens the choice.
ShopPurchase buy_shop_good(WorldState& world, size_t row);

// "Your arms: " and the owned weapons' names in slot order, written over
// `line` (kept by the caller, so a steady frame allocates nothing).
void format_owned_arms(std::string& line, const PlayerState& player);
