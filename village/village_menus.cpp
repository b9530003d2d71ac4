/*
 * Decides what each menu choice in the village costs, whether it is allowed and what it changes.
 * Purchases share one pattern: check the slot, option or purse, subtract the price, then grant the
 * goods, so a refusal leaves the state untouched. Nearly all of it works on the player's souls and
 * the village inventory, which quests, trades, forging and the chest draw on together. The label
 * functions only read state and can be called on every redraw.
 */
#include "village/village_menus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/tables.h"
#include "game/world.h"
#include "village/village_events.h"
#include "village/village_quests.h"
#include "village/village_tables.h"

// The row number is the menu type, so rows must keep their places. The two rows without a title
// hold the places of types 4 and 5, and folk_npc turns them into null.
const std::array<FolkNpc, MENU_TYPE_COUNT> FOLK_NPCS{{
    {"ELDER BRAMBLEBEARD", "\"The Hollow press closer every night. Dadaziriv needs a strong arm, stranger.\"", {}},
    {"GRUNDLE'S FORGE", "\"Bring iron from the deep and I'll make you something worth swinging.\"", {}},
    {"MOTHER HAZEL'S OVEN", "\"Nobody fights the dark on an empty belly. And mind you bring wood for my fire.\"", {}},
    {"PIP'S POST", "\"Letters, parcels, gossip. Everything in Dadaziriv passes through my paws.\"", {}},
    {"", "", {}},
    {"", "", {}},
    {"THISTLE THE BARD",
     "\"A song for the road? It mends more than the heart, friend.\"",
     {"\"Every hero needs a song. Every song needs a hero.\"",
      "\"I wrote a ballad about the Elder's beard. Eleven verses.\"", "\"Sit, rest, listen.\""}},
    {"COGSWORTH THE TINKERER",
     "\"Careful! That one's live. Probably. Mostly.\"",
     {"\"Steam! Gears! Very small explosions!\"", "\"My firebombs go boom about nine times in ten.\"",
      "\"The windmill? Mine. The wobble? Also mine.\""}},
    {"CAPTAIN THORNWICK",
     "\"Every archer on that wall is a gnome who'd rather be gardening.\"",
     {"\"More archers on the wall, fewer Hollow in the plaza.\"",
      "\"Sound the Elder's horn when you're ready to defend us.\"", "\"Stand where my archers can see you.\""}},
    {"FENNICK THE FISHER",
     "\"The pond gives what it likes. Once a day, mind.\"",
     {"\"Shh. You'll scare the eels.\"", "\"Once pulled a whole ember shard out of here.\"",
      "\"The frogs know things.\""}},
    {"MOSSY THE FARMER",
     "\"Logs for my fences, stew for your belly. Fair's fair.\"",
     {"\"Pumpkins this year are the size of goblins!\"", "\"Chop me some logs and I'll feed you proper.\"",
      "\"The scarecrow's name is Gerald.\""}},
    {"GRIZZLEGUT'S BREWS", "\"You got souls? I got brews. Don't ask what's in 'em.\"", {}},
    {"SNAGTOOTH",
     "\"I seen the Hollow King once. Owes me three silver.\"",
     {"\"The portal hums louder at night. Don't like it.\"", "\"Swamp Grog. Trust me. Swamp Grog.\"",
      "\"Gnomes bake better than goblins. Don't tell Grizzlegut.\""}},
    {"WART",
     "\"Grizzlegut's grog took my eyebrows. Best night of me life.\"",
     {"\"Lucky Stout found me a shard once. Then I drank it.\"", "\"The Bell Warden rings when it's hungry.\"",
      "\"Wart's my name, warts are my game.\""}},
    {"OLD NOGGIN",
     "\"Goblins and gnomes, drinkin' together. The dark's got us all scared, see.\"",
     {"\"Fifty years I've drunk here. The stew's never changed.\"",
      "\"Iron comes from the elites. The big shiny ones.\"", "\"Mystery Mug? Brave. Or daft.\""}},
}};

namespace {

// Ceiling for the chest transfers, which move only what fits under it.
constexpr uint32_t COUNT_MAX = std::numeric_limits<uint32_t>::max();

// Thornwick's archer and Mossy's stew.
constexpr uint32_t ARCHER_SOULS = 60;
// The costs in this group are also written out as plain text in folk_option_label, so a changed
// number has to be changed there too.
constexpr uint32_t ARCHER_WOOD = 4;
constexpr uint32_t STEW_WOOD = 3;
constexpr uint32_t FIREBOMB_SOULS = 25;
constexpr uint32_t ELIXIR_SOULS = 45;
constexpr float FOLK_TOAST_SECONDS = 6.0f;  // seconds

// The range check comes first, so an invalid slot counts as not owned and never indexes the array.
bool owns(const WorldState& world, uint32_t slot) {
    return slot < uint32_t(WEAPON_COUNT) && world.player.owned[slot] != 0;
}

// Subtracts without checking. The counts are unsigned and would wrap to huge values, so callers
// must have had true from can_pay for the same price.
void pay(WorldState& world, const ForgePrice& price) {
    world.player.souls -= price.souls;
    world.village.inv[ITEM_IRON_ORE] -= price.iron_ore;
    world.village.inv[ITEM_EMBER_SHARD] -= price.ember_shards;
}

// Iron is written even when it is 0; shards appear only when the caller asks for them.
std::string price_text(const ForgePrice& p, bool with_shards) {
    std::string out = std::to_string(p.souls) + "s " + std::to_string(p.iron_ore) + "i";
    if (with_shards) out += " " + std::to_string(p.ember_shards) + "e";
    return out;
}

}  // namespace

const FolkNpc* folk_npc(uint8_t type) {
    // The bounds test must stay first, since the title is read from the row.
    if (type >= MENU_TYPE_COUNT || FOLK_NPCS[type].title.empty()) return nullptr;
    return &FOLK_NPCS[type];
}

uint32_t gossip_index(uint8_t type, double seconds) {
    // Each line lasts six seconds. At 13 seconds type 6 gives (2 + 6) mod 3 = 2, while type 7
    // gives 0, so neighbouring types show different lines.
    const double steps = std::floor(std::max(seconds, 0.0) / 6.0);
    // Very large values and NaN fail the comparison and become 0, because converting them to an
    // integer would be undefined.
    const uint64_t n = steps < 1e18 ? uint64_t(steps) : 0;
    return uint32_t((n + type) % 3);
}

ForgePrice reforge_price(uint8_t level) {
    // The price stands in the row of the metal being reached, so level 0 reads row 1. The clamp
    // keeps higher levels on the last row, which means a price from here does not show that a
    // reforge is possible; reforge_weapon checks that itself.
    const size_t row = std::min<size_t>(size_t(level) + 1, METALS.size() - 1);
    return ForgePrice{METALS[row].souls, METALS[row].iron_ore, METALS[row].ember_shards};
}

bool can_pay(const WorldState& world, const ForgePrice& price) {
    // All three amounts must be covered, and having exactly the price is enough.
    return world.player.souls >= price.souls && world.village.inv[ITEM_IRON_ORE] >= price.iron_ore &&
           world.village.inv[ITEM_EMBER_SHARD] >= price.ember_shards;
}

std::string forge_buy_label(uint32_t slot) {
    const ForgePrice& p = WEAPON_PURCHASES[std::min<size_t>(slot, WEAPON_PURCHASES.size() - 1)];
    // Slot 4 is the one weapon in WEAPON_PURCHASES that costs shards. Giving another slot a shard
    // price means changing this test as well.
    return "Forge " + price_text(p, slot == 4);
}

std::string reforge_label(uint8_t level) {
    // The same row choice as in reforge_price, so the name and the price belong to the same metal.
    const size_t row = std::min<size_t>(size_t(level) + 1, METALS.size() - 1);
    const ForgePrice p = reforge_price(level);
    return std::string(METALS[row].name) + ": " + price_text(p, p.ember_shards != 0);
}

std::string imbue_label(uint8_t level) {
    std::string_view suffix = IMBUE_SUFFIXES[std::min<size_t>(level, MAX_WEAPON_LEVEL)];
    std::string label = "Imbue";
    // Cuts off " of" but keeps the space after it: " of Embers" becomes "Imbue:" followed by "
    // Embers". Any other suffix is appended whole.
    if (suffix.substr(0, 3) == " of") return label + ":" + std::string(suffix.substr(3));
    return label + std::string(suffix);
}

uint8_t next_imbue_level(const WorldState& world, uint32_t slot) {
    const uint8_t now = slot < uint32_t(WEAPON_COUNT) ? world.player.imbue[slot] : 0;
    // Runs 0, 1, 2, 3 and then back to 1, so an imbued weapon changes its imbue but does not
    // return to none.
    return uint8_t(now % 3 + 1);
}

bool buy_weapon(WorldState& world, uint32_t slot) {
    // The tests run left to right, and the range check has to precede the price lookup, which uses
    // the slot as an index.
    if (slot >= uint32_t(WEAPON_COUNT) || owns(world, slot) || !can_pay(world, WEAPON_PURCHASES[slot])) return false;
    pay(world, WEAPON_PURCHASES[slot]);
    world.player.owned[slot] = 1;
    return true;
}

bool reforge_weapon(WorldState& world, uint32_t slot) {
    if (!owns(world, slot)) return false;
    const uint8_t level = world.player.forge[slot];
    // Needed before the price is asked for, because reforge_price still returns the last metal's
    // price at the top level.
    if (level >= MAX_WEAPON_LEVEL) return false;
    const ForgePrice price = reforge_price(level);
    if (!can_pay(world, price)) return false;
    pay(world, price);
    world.player.forge[slot] = uint8_t(level + 1);
    return true;
}

bool imbue_weapon(WorldState& world, uint32_t slot) {
    // The price is the same at every level, and no level is refused: paying at level 3 moves the
    // weapon on to level 1.
    const ForgePrice price{IMBUE_SOULS, 0, IMBUE_SHARDS};
    if (!owns(world, slot) || !can_pay(world, price)) return false;
    pay(world, price);
    world.player.imbue[slot] = next_imbue_level(world, slot);
    return true;
}

bool buy_from_oven(WorldState& world, uint32_t offer) {
    // Offers count from 0, so keys 1, 2 and 3 arrive here as 0, 1 and 2.
    if (offer >= OVEN_OFFERS.size()) return false;
    const OvenOffer& o = OVEN_OFFERS[offer];
    if (world.player.souls < o.price) return false;
    world.player.souls -= o.price;
    world.village.inv[o.item] = add_saturating(world.village.inv[o.item], 1);
    return true;
}

bool sell_wood(WorldState& world) {
    uint32_t& wood = world.village.inv[ITEM_WOOD];
    // One call sells one lot. With 11 wood two calls succeed and the third is refused with 3 left.
    if (wood < WOOD_SOLD) return false;
    wood -= WOOD_SOLD;
    world.player.souls = add_saturating(world.player.souls, WOOD_SALE_SOULS);
    return true;
}

const QuestGoalText& quest_goal_text(uint8_t kind) {
    // Indexed by quest kind, so the order of the rows matters. The table and the empty row are
    // static, which keeps the returned reference valid after the call.
    static constexpr std::array<QuestGoalText, 9> OBJECTIVES{{
        {"Fell trees with the greataxe and bring {} to the Elder.", "wood", "wood"},
        {"Build a bed on your plot: [B] to plan it, then [E] to fill it with logs.", "", ""},
        {"Step through the portal and reach Depth {}.", "", ""},
        {"Sound the horn and hold Dadaziriv through {} of the Hollow.", "wave", ""},
        {"Slay {} beyond the portal.", "creature", ""},
        {"Split boulders with the greataxe and bring {}.", "stone", "stone"},
        {"Beyond the portal, defeat the Bell Warden on Depth III.", "", ""},
        {"Bring {} up from the deep.", "iron ore", "iron ore"},
        {"Beyond the portal, defeat the Hollow King on Depth VI.", "", ""},
    }};
    static constexpr QuestGoalText NONE{};
    return kind < OBJECTIVES.size() ? OBJECTIVES[kind] : NONE;
}

// Gathering quests look at what the pack holds now: wood that is spent or put in the chest no
// longer counts, and wood gathered before accepting does. The bed is looked up in the village
// itself, and the remaining kinds use the progress counter.
bool quest_goal_met(const VillageState& v) {
    const VillageQuest q = village_quest(v.quest);
    switch (q.kind) {
        case OBJECTIVE_WOOD: return v.inv[ITEM_WOOD] >= q.goal;
        case OBJECTIVE_STONE: return v.inv[ITEM_STONE] >= q.goal;
        case OBJECTIVE_IRON_ORE: return v.inv[ITEM_IRON_ORE] >= q.goal;
        case OBJECTIVE_BED: return village_has_bed(v);
        default: return v.q_prog >= q.goal;
    }
}

void accept_quest(WorldState& world) {
    world.village.q_active = 1;
    // Whatever the counter held before is dropped, so counted goals such as kills start afresh
    // with the quest.
    world.village.q_prog = 0;
}

std::string_view letter_recipient_name(uint8_t id) {
    switch (id) {
        case LETTER_ELDER: return "Elder Bramblebeard";
        case LETTER_GRUNDLE: return "Grundle the smith";
        case LETTER_HAZEL: return "Mother Hazel the baker";
        case LETTER_PIP: return "Pip";
        case LETTER_TRADER: return "Fizzwick the trader";
        default: return "";
    }
}

void take_letter(WorldState& world) {
    // Pip has a name in letter_recipient_name but is not among the recipients drawn here.
    static constexpr uint8_t RECIPIENTS[4] = {LETTER_ELDER, LETTER_GRUNDLE, LETTER_HAZEL, LETTER_TRADER};
    const uint64_t r = next_random_output(world);
    // Uses the high bits of the draw; the remainder picks one of the four entries, so the 4 has to
    // match the array's length.
    const uint8_t id = RECIPIENTS[(r >> 33) % 4];
    world.village.letter_held = 1;
    world.village.letter = id;
    show_toast(world, "Deliver the letter to " + std::string(letter_recipient_name(id)) + ".", 5.0f);
}

// folk_option_enabled uses this count as its bounds check, so a new option has to be counted here
// before it can be taken.
uint32_t folk_option_count(uint8_t type) {
    switch (type) {
        case MENU_BARD: case MENU_CAPTAIN: case MENU_FISHER: case MENU_FARMER: return 1;
        case MENU_TINKERER: return 2;
        default: return 0;
    }
}

std::string folk_option_label(const WorldState& world, uint8_t type, uint32_t option) {
    switch (type) {
        case MENU_BARD: return "Request a song";
        case MENU_TINKERER: return option == 0 ? "Firebomb  25 souls" : "Elixir  45 souls";
        case MENU_CAPTAIN:
            return "Hire an archer  60 souls, 4 wood   (" + std::to_string(world.village.guards) + " hired)";
        case MENU_FISHER: return world.village.fished ? "Come back after your next expedition" : "Cast a line";
        case MENU_FARMER: return "Trade 3 wood for a Hearty Stew";
        default: return "";
    }
}

bool folk_option_enabled(const WorldState& world, uint8_t type, uint32_t option) {
    // Past this point option is 0, or 0 and 1 for the tinkerer, which is why the branches below
    // can treat anything other than 0 as the elixir.
    if (option >= folk_option_count(type)) return false;
    const VillageState& v = world.village;
    const uint32_t souls = world.player.souls;
    switch (type) {
        case MENU_BARD: return true;
        case MENU_TINKERER: return souls >= (option == 0 ? FIREBOMB_SOULS : ELIXIR_SOULS);
        case MENU_CAPTAIN: return v.inv[ITEM_WOOD] >= ARCHER_WOOD && souls >= ARCHER_SOULS && v.guards < MAX_GUARDS;
        case MENU_FISHER: return v.fished == 0;
        case MENU_FARMER: return v.inv[ITEM_WOOD] >= STEW_WOOD;
        default: return false;
    }
}

std::string_view fennick_catch(WorldState& world) {
    // Ten equal outcomes: 0 to 3 give bread, 4 and 5 stew, 6 a shard, 7 iron, and 8 and 9 nothing
    // but the boot.
    const uint64_t c = (next_random_output(world) >> 33) % 10;
    auto& inv = world.village.inv;
    if (c <= 3) {
        inv[ITEM_BREAD] = add_saturating(inv[ITEM_BREAD], 1);
        return "A fat silver trout. Fennick trades it for a loaf.";
    }
    if (c <= 5) {
        inv[ITEM_HEARTY_STEW] = add_saturating(inv[ITEM_HEARTY_STEW], 1);
        return "An eel! Fennick's wife makes it into stew.";
    }
    if (c == 6) {
        inv[ITEM_EMBER_SHARD] = add_saturating(inv[ITEM_EMBER_SHARD], 1);
        return "Something glowing tangled in the weed: an ember shard!";
    }
    if (c == 7) {
        inv[ITEM_IRON_ORE] = add_saturating(inv[ITEM_IRON_ORE], 1);
        return "A rusted lump of iron. Grundle will want that.";
    }
    return "An old boot. Fennick insists it is lucky.";
}

bool take_folk_option(WorldState& world, uint8_t type, uint32_t option) {
    // This check is what allows the plain subtractions below: the costs are known to be covered
    // and the guard limit is not yet reached.
    if (!folk_option_enabled(world, type, option)) return false;
    PlayerState& p = world.player;
    VillageState& v = world.village;
    std::string toast;
    switch (type) {
        case MENU_BARD:
            p.health = p.max_health;
            p.stamina = p.max_stamina;
            queue_sound(world, SOUND_CHIME, 0.7f);
            toast = "Thistle plays the Ballad of the Ninth Toadstool. You feel whole again.";
            break;
        case MENU_TINKERER:
            if (option == 0) {
                p.souls -= FIREBOMB_SOULS;
                p.bombs = add_saturating(p.bombs, 1);
                toast = "A firebomb, still ticking a little. \"That's normal,\" says Cogsworth.";
            } else {
                p.souls -= ELIXIR_SOULS;
                p.elixirs = add_saturating(p.elixirs, 1);
                toast = "An elixir in a brass-capped vial.";
            }
            break;
        case MENU_CAPTAIN:
            p.souls -= ARCHER_SOULS;
            v.inv[ITEM_WOOD] -= ARCHER_WOOD;
            // Only the count changes here. The archer's figure appears when layout_village next
            // spawns the watch from this number, as the toast says.
            v.guards += 1;
            toast = "A new archer joins the watch. They will be at their post next time you come home.";
            break;
        case MENU_FISHER:
            v.fished = 1;
            toast = std::string(fennick_catch(world));
            break;
        case MENU_FARMER:
            v.inv[ITEM_WOOD] -= STEW_WOOD;
            v.inv[ITEM_HEARTY_STEW] = add_saturating(v.inv[ITEM_HEARTY_STEW], 1);
            toast = "Three logs for the fence, one stew for you.";
            break;
        default: return false;
    }
    show_toast(world, std::move(toast), FOLK_TOAST_SECONDS);
    return true;
}

uint32_t store_in_chest(VillageState& village, uint32_t item) {
    if (item >= uint32_t(VILLAGE_ITEM_COUNT)) return 0;
    // Moves what is carried or what still fits, whichever is less. With 10 carried and room for 4,
    // it moves 4 and leaves 6, so nothing is lost.
    const uint32_t moved = std::min(village.inv[item], COUNT_MAX - village.stash[item]);
    village.inv[item] -= moved;
    village.stash[item] += moved;
    return moved;
}

uint32_t take_from_chest(VillageState& village, uint32_t item) {
    if (item >= uint32_t(VILLAGE_ITEM_COUNT)) return 0;
    // The same rule in the other direction, limited by the room left in the pack.
    const uint32_t moved = std::min(village.stash[item], COUNT_MAX - village.inv[item]);
    village.stash[item] -= moved;
    village.inv[item] += moved;
    return moved;
}

bool is_food(uint32_t item) { return item == ITEM_BREAD || item == ITEM_HONEY_CAKE || item == ITEM_HEARTY_STEW; }

bool eat_from_pack(WorldState& world, uint32_t item) {
    // is_food also rejects item numbers out of range, so it has to run before the inventory is
    // indexed.
    if (!is_food(item) || world.village.inv[item] == 0) return false;
    PlayerState& p = world.player;
    switch (item) {
        // Healing stops at the maximum: 80 of 100 health plus 35 gives 100.
        case ITEM_BREAD: p.health = std::min(p.health + 35.0f, p.max_health); break;
        case ITEM_HONEY_CAKE:
            p.health = std::min(p.health + 70.0f, p.max_health);
            p.stamina = p.max_stamina;
            break;
        // Only Hearty Stew reaches this branch, because is_food lets three items through and two
        // have their own case. A new food would get the stew's effect unless it is given a case
        // too.
        default:
            p.health = p.max_health;
            // The cap is the larger of the current count and the maximum, so stew never takes
            // flasks away. With a maximum of 3, 2 flasks become 3, while 5 stay 5.
            p.flasks = std::min(add_saturating(p.flasks, 1), std::max(p.flasks, p.max_flasks));
            break;
    }
    world.village.inv[item] -= 1;
    queue_sound(world, SOUND_DRINK, 0.6f);
    return true;
}
