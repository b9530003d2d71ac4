/*
 * Decides what the shop's rows cost, when they can be bought and what they do to the player.
 * buy_shop_good relies on shop_available, which in turn asks shop_sold_out, so the screen's
 * colours and the purchase itself follow the same test. Nothing is remembered here: the results go
 * into the player and the world's toast.
 */
#include "shell/gnome_shop_rules.h"
#include <algorithm>
#include "game/tables.h"
#include "game/world.h"

// Indexed by ShopRow, so the order must match that enum.
const std::array<ShopGood, SHOP_ROW_COUNT> SHOP_GOODS = {{
    {"Firebomb", "Throw with G: a blast of flame ahead of you", 6},
    {"Elixir", "Drink with H: full health and focus", 10},
    {"Gnome Tonic", "Refill your flasks and mend 40% health", 7},
    {"Blessing", "Choose one of three boons", 20},
    {"Armament", "A weapon you do not yet own", 26},
}};

namespace {

// The first weapon slot not owned, or WEAPON_SLOT_COUNT when all are.
size_t first_unowned_weapon(const PlayerState& player) {
    size_t slot = 0;
    while (slot < WEAPON_SLOT_COUNT && player.owned[slot] != 0) ++slot;
    return slot;
}

}  // namespace

bool shop_sold_out(const PlayerState& player, size_t row) {
    return row == SHOP_ARMAMENT && first_unowned_weapon(player) == WEAPON_SLOT_COUNT;
}

bool shop_available(const PlayerState& player, size_t row) {
    // The row is checked first because it indexes the price table.
    return row < SHOP_ROW_COUNT && !shop_sold_out(player, row) && player.bulbs >= SHOP_GOODS[row].price;
}

ShopPurchase buy_shop_good(WorldState& world, size_t row) {
    PlayerState& p = world.player;
    // From here on the purse covers the price and, for the armament, a free slot exists, so
    // neither needs another test.
    if (!shop_available(p, row)) return ShopPurchase::Refused;
    p.bulbs -= SHOP_GOODS[row].price;
    switch (row) {
        case SHOP_FIREBOMB: p.bombs += 1; break;
        case SHOP_ELIXIR: p.elixirs += 1; break;
        case SHOP_TONIC:
            // With a maximum of 100, health 30 becomes 70 and health 80 stops at 100.
            p.health = std::min(p.health + TONIC_HEAL * p.max_health, p.max_health);
            p.flasks = p.max_flasks;
            p.stamina = p.max_stamina;
            break;
        case SHOP_BLESSING: return ShopPurchase::Blessing;
        case SHOP_ARMAMENT: {
            const size_t slot = first_unowned_weapon(p);
            p.owned[slot] = 1;
            // Slots count from 0 and keys from 1: slot 2 tells the player to press 3.
            world.toast = "The gnome hands you the " + std::string(WEAPONS[slot].name) + " - press " +
                          std::to_string(slot + 1) + " to wield it";
            world.toast_time = ARMAMENT_TOAST_TIME;
            break;
        }
        default: break;
    }
    return ShopPurchase::Bought;
}

void format_owned_arms(std::string& line, const PlayerState& player) {
    line = "Your arms: ";
    bool first = true;
    for (size_t slot = 0; slot < WEAPON_SLOT_COUNT; ++slot) {
        if (player.owned[slot] == 0) continue;
        if (!first) line += ", ";
        line += WEAPONS[slot].name;
        first = false;
    }
}
