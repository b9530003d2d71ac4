/*
 * Exercises the village's menu actions against full worlds, mostly through tables of rows. A row
 * sets up souls, pack counts and levels in a fresh world, calls one action, and compares the
 * returned value with what is left afterwards. Prices draw on two places, souls on the player and
 * materials in village.inv, so both are checked. The forge cycle differs: its steps share one
 * world and must run in the order written. Where an outcome is random, the test first draws from a
 * copy of the world and expects the real action to agree with that draw.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/world.h"
#include "village/village_events.h"
#include "village/village_menus.h"
#include "village/village_quests.h"
#include "village/village_tables.h"
#include "village_fixture.h"

namespace {

// The largest count a uint32_t slot holds; the stash rows sit at or just below it, where one more
// would wrap to 0.
constexpr uint32_t MAX_COUNT = std::numeric_limits<uint32_t>::max();

// Overwrites only the three counts that forge prices draw on. Everything else, forge and imbue
// levels included, keeps the value that village_world gives it, so a test that depends on those
// has to set them itself.
WorldState purse(uint32_t souls, uint32_t iron, uint32_t shards) {
    WorldState world = village_world();
    world.player.souls = souls;
    world.village.inv[ITEM_IRON_ORE] = iron;
    world.village.inv[ITEM_EMBER_SHARD] = shards;
    return world;
}

}  // namespace

TEST(FolkTable, TitlesGreetingsAndGossip) {
    // Types without a folk row give null, so a caller has to test the pointer before reading a
    // title or greeting.
    EXPECT_EQ(folk_npc(4), nullptr);
    EXPECT_EQ(folk_npc(5), nullptr);
    EXPECT_EQ(folk_npc(15), nullptr);
    // ASSERT rather than EXPECT because the next line dereferences the pointer; a missing row then
    // ends this test instead of crashing the run.
    ASSERT_NE(folk_npc(8), nullptr);
    EXPECT_EQ(folk_npc(8)->title, "CAPTAIN THORNWICK");
    EXPECT_EQ(folk_npc(12)->greeting, "\"I seen the Hollow King once. Owes me three silver.\"");
    EXPECT_EQ(folk_npc(14)->gossip[2], "\"Mystery Mug? Brave. Or daft.\"");
    // The folk rows agree with the village's folk titles (Grizzlegut's menu
    // title is the brews').
    for (const VillageFolk& f : VILLAGE_FOLK) {
        ASSERT_NE(folk_npc(f.variant), nullptr);
        if (f.variant != MENU_BREWS) {
            EXPECT_EQ(folk_npc(f.variant)->title, f.title);
        }
        // The quotation marks are part of the stored greeting, so code that displays it must not
        // add a second pair.
        EXPECT_EQ(folk_npc(f.variant)->greeting.front(), '"');
        EXPECT_EQ(folk_npc(f.variant)->greeting.back(), '"');
    }
    // A new line every 6 s; neighbouring types differ at the same moment.
    struct Case { uint8_t type; double t; uint32_t line; };
    const Case cases[] = {{6, 0.0, 0}, {6, 5.99, 0}, {6, 6.0, 1}, {6, 12.5, 2}, {6, 18.0, 0},
                          {7, 0.0, 1}, {8, 0.0, 2}, {13, 30.0, 0}, {12, 6.0, 1}};
    for (const Case& c : cases) EXPECT_EQ(gossip_index(c.type, c.t), c.line) << int(c.type) << " at " << c.t;
}

// In a price s is souls, i iron ore and e ember shards, and a part that costs nothing is left out,
// as with the shards of weapon 1. reforge_label takes the level the weapon has now, so 0 names the
// step to Steel, while imbue_label takes the imbue itself, so 1 is Embers.
TEST(Forge, LabelsOfPricesAndImbues) {
    EXPECT_EQ(forge_buy_label(1), "Forge 40s 1i");
    EXPECT_EQ(forge_buy_label(3), "Forge 150s 3i");
    EXPECT_EQ(forge_buy_label(4), "Forge 300s 5i 2e");
    EXPECT_EQ(reforge_label(0), "Steel: 60s 3i");
    EXPECT_EQ(reforge_label(1), "Gnomesteel: 140s 6i 1e");
    EXPECT_EQ(reforge_label(2), "Starmetal: 260s 10i 3e");
    EXPECT_EQ(imbue_label(1), "Imbue: Embers");
    EXPECT_EQ(imbue_label(2), "Imbue: Hunger");
    EXPECT_EQ(imbue_label(3), "Imbue: Storms");
}

// Buying, then reforging three times to Masterwork, then imbuing round the
// cycle and back to Embers: each step's price and what is left.
TEST(Forge, BuyReforgeImbueCycle) {
    // Enough of everything for the whole cycle, so a refused step fails on its own rule and not
    // for want of funds.
    WorldState world = purse(2000, 40, 20);
    world.player.weapon = 0;
    // The numbers are what remains after the step, not its price. act is a plain function pointer,
    // so buying, reforging and imbuing must keep one signature: the world and the weapon's index.
    struct Step {
        const char* what;
        bool (*act)(WorldState&, uint32_t);
        bool done;
        uint32_t souls, iron, shards;
        uint8_t forge, imbue;
    };
    // Each row starts from the result of the one before, so they cannot be reordered. The price is
    // the difference: buying takes 300 souls, 5 ore and 2 shards (2000 to 1700, 40 to 35, 20 to
    // 18), and each imbue 30 souls and 2 shards. A refused step leaves the totals unchanged. After
    // imbue 3 the cycle returns to 1, not 0, so imbuing again does not make the weapon plain.
    const Step steps[] = {
        {"imbue before owning", imbue_weapon, false, 2000, 40, 20, 0, 0},
        {"reforge before owning", reforge_weapon, false, 2000, 40, 20, 0, 0},
        {"buy", buy_weapon, true, 1700, 35, 18, 0, 0},
        {"buy again", buy_weapon, false, 1700, 35, 18, 0, 0},
        {"steel", reforge_weapon, true, 1640, 32, 18, 1, 0},
        {"gnomesteel", reforge_weapon, true, 1500, 26, 17, 2, 0},
        {"starmetal", reforge_weapon, true, 1240, 16, 14, 3, 0},
        {"past masterwork", reforge_weapon, false, 1240, 16, 14, 3, 0},
        {"embers", imbue_weapon, true, 1210, 16, 12, 3, 1},
        {"hunger", imbue_weapon, true, 1180, 16, 10, 3, 2},
        {"storms", imbue_weapon, true, 1150, 16, 8, 3, 3},
        {"embers again", imbue_weapon, true, 1120, 16, 6, 3, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(world, 4), s.done) << s.what;
        EXPECT_EQ(world.player.souls, s.souls) << s.what;
        EXPECT_EQ(world.village.inv[ITEM_IRON_ORE], s.iron) << s.what;
        EXPECT_EQ(world.village.inv[ITEM_EMBER_SHARD], s.shards) << s.what;
        EXPECT_EQ(world.player.forge[4], s.forge) << s.what;
        EXPECT_EQ(world.player.imbue[4], s.imbue) << s.what;
    }
    EXPECT_EQ(world.player.weapon, 0) << "buying does not wield";
    EXPECT_EQ(world.player.owned[4], 1);
}

// Each price checked one short on every part of it.
TEST(Forge, RefusesWhatThePurseDoesNotCover) {
    // Unlike the steps above, these numbers are the purse before the action, and forge is the
    // level the weapon starts at.
    struct Case {
        const char* what;
        uint32_t souls, iron, shards;
        uint8_t forge;
        bool (*act)(WorldState&, uint32_t);
        uint32_t slot;
        bool done;
    };
    // The exact price must pass and one unit less must fail, which pins every comparison to "at
    // least the price". Reforge rows start one level below the step they name: 1 for gnomesteel, 2
    // for starmetal. Weapon 0 is never bought here, so its rows rely on it counting as owned in a
    // village world. The last row shows that a weapon at the top forge level can still be imbued.
    const Case cases[] = {
        {"moonblade exact", 300, 5, 2, 0, buy_weapon, 4, true},
        {"moonblade a soul short", 299, 5, 2, 0, buy_weapon, 4, false},
        {"moonblade an ore short", 300, 4, 2, 0, buy_weapon, 4, false},
        {"moonblade a shard short", 300, 5, 1, 0, buy_weapon, 4, false},
        {"fangs exact", 120, 2, 0, 0, buy_weapon, 2, true},
        {"gnomesteel exact", 140, 6, 1, 1, reforge_weapon, 0, true},
        {"gnomesteel a shard short", 140, 6, 0, 1, reforge_weapon, 0, false},
        {"starmetal an ore short", 260, 9, 3, 2, reforge_weapon, 0, false},
        {"imbue exact", 30, 0, 2, 0, imbue_weapon, 0, true},
        {"imbue a soul short", 29, 0, 2, 0, imbue_weapon, 0, false},
        {"imbue a shard short", 30, 0, 1, 0, imbue_weapon, 0, false},
        {"masterwork imbued", 30, 0, 2, 3, imbue_weapon, 0, true},
    };
    for (const Case& c : cases) {
        WorldState world = purse(c.souls, c.iron, c.shards);
        world.player.forge[c.slot] = c.forge;
        EXPECT_EQ(c.act(world, c.slot), c.done) << c.what;
        // A refusal has to leave all three counts alone. Souls taken before the shards were
        // checked, for example, would show up here.
        if (!c.done) {
            EXPECT_EQ(world.player.souls, c.souls) << c.what;
            EXPECT_EQ(world.village.inv[ITEM_IRON_ORE], c.iron) << c.what;
            EXPECT_EQ(world.village.inv[ITEM_EMBER_SHARD], c.shards) << c.what;
        } else {
            // Every successful row starts with exactly the price in souls, so nothing may remain.
            EXPECT_EQ(world.player.souls, 0u) << c.what;
        }
    }
}

// The oven's three offers and its refusals, and the wood sale at its limit.
TEST(Oven, OffersRefusalsAndWoodSale) {
    struct Case { uint32_t offer, souls; bool bought; uint32_t souls_after; uint8_t item; };
    // Offers 0, 1 and 2 cost 12, 30 and 55 souls: 100 less 55 leaves 45, and 54 is refused. Offer
    // 3 is past the last one and is refused even with 100 souls; its item only names a slot to
    // watch for an unwanted change.
    const Case cases[] = {
        {0, 12, true, 0, ITEM_BREAD},       {0, 11, false, 11, ITEM_BREAD},
        {1, 30, true, 0, ITEM_HONEY_CAKE},  {1, 29, false, 29, ITEM_HONEY_CAKE},
        {2, 100, true, 45, ITEM_HEARTY_STEW}, {2, 54, false, 54, ITEM_HEARTY_STEW},
        {3, 100, false, 100, ITEM_BREAD},
    };
    for (const Case& c : cases) {
        WorldState world = village_world();
        world.player.souls = c.souls;
        // Read before buying, because the village world may already hold some of the item; the
        // check is on the gain, not on an absolute count.
        const uint32_t before = world.village.inv[c.item];
        EXPECT_EQ(buy_from_oven(world, c.offer), c.bought) << c.offer << " with " << c.souls;
        EXPECT_EQ(world.player.souls, c.souls_after);
        EXPECT_EQ(world.village.inv[c.item], before + (c.bought ? 1 : 0));
    }
    WorldState world = village_world();
    // A sale takes 4 wood and pays 10 souls, so 5 + 10 = 15. A refused sale that paid anyway would
    // raise the last total to 25.
    world.player.souls = 5;
    world.village.inv[ITEM_WOOD] = 3;
    EXPECT_FALSE(sell_wood(world));
    world.village.inv[ITEM_WOOD] = 4;
    EXPECT_TRUE(sell_wood(world));
    EXPECT_EQ(world.village.inv[ITEM_WOOD], 0u);
    EXPECT_EQ(world.player.souls, 15u);
}

// The texts keep {} as the place for the goal's number, and an unknown objective such as 9 gives
// an empty text instead of failing. The second half moves one world from quest to quest by setting
// village.quest directly. That works because quest_goal_met reads the current state each time:
// wood from the pack, beds from the build cells, raid waves from q_prog.
TEST(Elder, ObjectiveTextsAndGoals) {
    EXPECT_EQ(quest_goal_text(OBJECTIVE_WOOD).text, "Fell trees with the greataxe and bring {} to the Elder.");
    EXPECT_EQ(quest_goal_text(OBJECTIVE_WOOD).noun, "wood");
    EXPECT_EQ(quest_goal_text(OBJECTIVE_WOOD).noun_plural, "wood");  // no plural of its own
    EXPECT_EQ(quest_goal_text(OBJECTIVE_KILLS).noun, "creature");
    EXPECT_EQ(quest_goal_text(OBJECTIVE_DEPTH).text, "Step through the portal and reach Depth {}.");
    EXPECT_EQ(quest_goal_text(OBJECTIVE_DEPTH).noun, "");  // a numeral, no count
    EXPECT_EQ(quest_goal_text(9).text, "");

    WorldState world = village_world();
    accept_quest(world);
    EXPECT_EQ(world.village.q_active, 1);
    EXPECT_EQ(world.village.q_prog, 0u);
    world.village.inv[ITEM_WOOD] = 7;
    EXPECT_FALSE(quest_goal_met(world.village));
    world.village.inv[ITEM_WOOD] = 8;
    EXPECT_TRUE(quest_goal_met(world.village));
    // The bed quest is met by any finished bed, even one built before.
    world.village.quest = 1;
    EXPECT_FALSE(quest_goal_met(world.village));
    // Cells are stored row by row, so the row is multiplied by the grid's width and the column
    // added.
    BuildCell& bed = world.village.cells[80 + BUILD_GRID_WIDTH * 48];
    bed.kind = PIECE_BED;
    // A Bed is finished at progress 5; 4 is one step short.
    bed.progress = 4;
    EXPECT_FALSE(quest_goal_met(world.village));
    bed.progress = 5;
    EXPECT_TRUE(quest_goal_met(world.village));
    // The raid quest counts waves held.
    world.village.quest = 3;
    world.village.q_prog = 2;
    EXPECT_FALSE(quest_goal_met(world.village));
    world.village.q_prog = 3;
    EXPECT_TRUE(quest_goal_met(world.village));
}

TEST(Post, TakingALetterDrawsOneRecipient) {
    EXPECT_EQ(letter_recipient_name(3), "Pip");
    EXPECT_EQ(letter_recipient_name(4), "Fizzwick the trader");
    // Over many worlds each of the four recipients turns up, and the toast names it.
    bool seen[5] = {};
    // The seeds are fixed, so the final check gives the same answer on every run.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        WorldState world = village_world(seed);
        // The generator's state lives in the world, so a draw from the copy foretells the number
        // take_letter will get and leaves the real world untouched.
        WorldState copy_rng = world;
        const uint64_t r = next_random_output(copy_rng);
        take_letter(world);
        // Recipient 3, Pip, has a name but is not among those drawn. The shift keeps the upper 31
        // bits of the draw and the remainder picks the entry, so a remainder of 3 means recipient
        // 4.
        const uint8_t expected[4] = {0, 1, 2, 4};
        EXPECT_EQ(world.village.letter, expected[(r >> 33) % 4]);
        EXPECT_EQ(world.village.letter_held, 1);
        // Equal states mean exactly one number was used. A second draw would shift every later
        // random result of the same seed.
        EXPECT_EQ(world.rng, copy_rng.rng) << "one draw";
        EXPECT_EQ(world.toast, "Deliver the letter to " + std::string(letter_recipient_name(world.village.letter)) + ".");
        EXPECT_FLOAT_EQ(world.toast_time, 5.0f);
        seen[world.village.letter] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[4]);
}

TEST(Folk, OptionsPricesAndToasts) {
    // souls, wood and guards are the starting values. An empty toast means a refusal sets no
    // message, which relies on the village world starting without one.
    struct Case {
        const char* what;
        uint8_t type;
        uint32_t option;
        uint32_t souls, wood, guards;
        bool done;
        uint32_t souls_after, wood_after;
        const char* toast;
    };
    // A firebomb costs 25 souls, an elixir 45 (50 leaves 5, 44 is refused), an archer 60 souls and
    // 4 wood, and a stew 3 wood. The watch is capped at 8 guards: a hire at 7 succeeds, while at 8
    // no amount of souls helps. An option past the last, or a type with no options, is refused
    // rather than given for free.
    const Case cases[] = {
        {"song", MENU_BARD, 0, 0, 0, 0, true, 0, 0,
         "Thistle plays the Ballad of the Ninth Toadstool. You feel whole again."},
        {"firebomb", MENU_TINKERER, 0, 25, 0, 0, true, 0, 0,
         "A firebomb, still ticking a little. \"That's normal,\" says Cogsworth."},
        {"firebomb short", MENU_TINKERER, 0, 24, 0, 0, false, 24, 0, ""},
        {"elixir", MENU_TINKERER, 1, 50, 0, 0, true, 5, 0, "An elixir in a brass-capped vial."},
        {"elixir short", MENU_TINKERER, 1, 44, 0, 0, false, 44, 0, ""},
        {"archer", MENU_CAPTAIN, 0, 60, 4, 7, true, 0, 0,
         "A new archer joins the watch. They will be at their post next time you come home."},
        {"archer at 8 guards", MENU_CAPTAIN, 0, 9999, 99, 8, false, 9999, 99, ""},
        {"archer wood short", MENU_CAPTAIN, 0, 60, 3, 0, false, 60, 3, ""},
        {"archer souls short", MENU_CAPTAIN, 0, 59, 4, 0, false, 59, 4, ""},
        {"stew", MENU_FARMER, 0, 0, 3, 0, true, 0, 0, "Three logs for the fence, one stew for you."},
        {"stew wood short", MENU_FARMER, 0, 0, 2, 0, false, 0, 2, ""},
        {"no second option", MENU_BARD, 1, 0, 0, 0, false, 0, 0, ""},
        {"goblins have none", MENU_WART, 0, 100, 10, 0, false, 100, 10, ""},
    };
    for (const Case& c : cases) {
        WorldState world = village_world();
        world.player.souls = c.souls;
        // Health and stamina start low so that the bard's song, which fills both, can be told from
        // the options that must leave them alone.
        world.player.health = 20.0f;
        world.player.stamina = 5.0f;
        world.village.inv[ITEM_WOOD] = c.wood;
        world.village.guards = c.guards;
        const uint32_t bombs = world.player.bombs, elixirs = world.player.elixirs;
        const uint32_t stews = world.village.inv[ITEM_HEARTY_STEW];
        // Asked before the option is taken, since taking it changes what the answer depends on:
        // after 60 souls and 4 wood are spent, a second archer is out of reach.
        EXPECT_EQ(folk_option_enabled(world, c.type, c.option), c.done) << c.what;
        EXPECT_EQ(take_folk_option(world, c.type, c.option), c.done) << c.what;
        EXPECT_EQ(world.player.souls, c.souls_after) << c.what;
        EXPECT_EQ(world.village.inv[ITEM_WOOD], c.wood_after) << c.what;
        EXPECT_EQ(world.toast, c.toast) << c.what;
        if (!c.done) continue;
        EXPECT_FLOAT_EQ(world.toast_time, 6.0f) << c.what;
        const bool bard = c.type == MENU_BARD;
        EXPECT_EQ(world.player.health, bard ? world.player.max_health : 20.0f) << c.what;
        EXPECT_EQ(world.player.stamina, bard ? world.player.max_stamina : 5.0f) << c.what;
        EXPECT_EQ(world.sounds.size(), bard ? 1u : 0u) << c.what;
        // The bracketed condition adds 1 only for the option that gives the item, so the other
        // rows check that this counter stood still. The lines below work the same way.
        EXPECT_EQ(world.player.bombs, bombs + (c.type == MENU_TINKERER && c.option == 0)) << c.what;
        EXPECT_EQ(world.player.elixirs, elixirs + (c.type == MENU_TINKERER && c.option == 1)) << c.what;
        EXPECT_EQ(world.village.guards, c.guards + (c.type == MENU_CAPTAIN)) << c.what;
        EXPECT_EQ(world.village.inv[ITEM_HEARTY_STEW], stews + (c.type == MENU_FARMER)) << c.what;
    }
    WorldState world = village_world();
    world.village.guards = 3;
    // The number in brackets comes from village.guards, so the label depends on the world and not
    // just on type and option.
    EXPECT_EQ(folk_option_label(world, MENU_CAPTAIN, 0), "Hire an archer  60 souls, 4 wood   (3 hired)");
}

// Fennick: each roll's catch, once per trip until the next homecoming from
// an expedition.
TEST(Folk, FennickOncePerTrip) {
    // item is an index into village.inv. 255 lies past the last item and matches no slot in the
    // comparison below, so the boot must leave the pack unchanged.
    struct Catch { uint8_t item; const char* toast; };
    // Indexed by a roll of 0 to 9, so the repeated rows are the odds: four in ten for bread, two
    // for stew, one each for a shard and ore, and two for nothing.
    const Catch by_roll[10] = {
        {ITEM_BREAD, "A fat silver trout. Fennick trades it for a loaf."},
        {ITEM_BREAD, "A fat silver trout. Fennick trades it for a loaf."},
        {ITEM_BREAD, "A fat silver trout. Fennick trades it for a loaf."},
        {ITEM_BREAD, "A fat silver trout. Fennick trades it for a loaf."},
        {ITEM_HEARTY_STEW, "An eel! Fennick's wife makes it into stew."},
        {ITEM_HEARTY_STEW, "An eel! Fennick's wife makes it into stew."},
        {ITEM_EMBER_SHARD, "Something glowing tangled in the weed: an ember shard!"},
        {ITEM_IRON_ORE, "A rusted lump of iron. Grundle will want that."},
        {255, "An old boot. Fennick insists it is lucky."},
        {255, "An old boot. Fennick insists it is lucky."},
    };
    bool rolled[10] = {};
    for (uint64_t seed = 1; seed <= 80; ++seed) {
        WorldState world = village_world(seed);
        // The probe draws the number that the cast will get, leaving the real world's generator
        // where it was.
        WorldState probe = world;
        const uint64_t roll = (next_random_output(probe) >> 33) % 10;
        rolled[roll] = true;
        // A copy, not a reference: a reference would change along with the pack and hide the gain.
        const auto before = world.village.inv;
        EXPECT_EQ(folk_option_label(world, MENU_FISHER, 0), "Cast a line");
        ASSERT_TRUE(take_folk_option(world, MENU_FISHER, 0));
        EXPECT_EQ(world.toast, by_roll[roll].toast) << roll;
        // Goes through every slot, so a catch that also changed some other count would fail.
        for (uint8_t i = 0; i < VILLAGE_ITEM_COUNT; ++i)
            EXPECT_EQ(world.village.inv[i], before[i] + (i == by_roll[roll].item)) << "roll " << roll << " item " << int(i);
        EXPECT_EQ(folk_option_label(world, MENU_FISHER, 0), "Come back after your next expedition");
        EXPECT_FALSE(take_folk_option(world, MENU_FISHER, 0));
        // Coming home without leaving keeps the line closed; back from a depth opens it.
        return_home(world, true);
        EXPECT_FALSE(folk_option_enabled(world, MENU_FISHER, 0));
        // These two fields alone stand for an expedition. return_home judges from the world's
        // state whether the player was away, so they have to be set before the call.
        world.in_village = 0;
        world.depth = 2;
        return_home(world, true);
        EXPECT_TRUE(folk_option_enabled(world, MENU_FISHER, 0));
    }
    for (int c = 0; c < 10; ++c) EXPECT_TRUE(rolled[c]) << "no seed rolled " << c;
}

// Store and Take move the whole count and stop at the largest count.
TEST(Stash, StoreAndTakeAtTheirLimits) {
    struct Case {
        const char* what;
        bool store;
        uint32_t pack, chest;
        uint32_t moved, pack_after, chest_after;
    };
    // What moves is the smaller of the source's count and the room left in the target: with 10 in
    // the pack and MAX_COUNT - 5 in the chest, 5 move and 5 stay behind. In each row pack and
    // chest add up to the same total before and after, so nothing is lost at the limit.
    const Case cases[] = {
        {"store all five", true, 5, 3, 5, 0, 8},
        {"take all eight", false, 0, 8, 8, 8, 0},
        {"store into a nearly full chest", true, 10, MAX_COUNT - 5, 5, 5, MAX_COUNT},
        {"store into a full chest", true, 10, MAX_COUNT, 0, 10, MAX_COUNT},
        {"take into a nearly full pack", false, MAX_COUNT - 1, 7, 1, MAX_COUNT, 6},
        {"store nothing", true, 0, 4, 0, 0, 4},
        {"take the largest count", false, 0, MAX_COUNT, MAX_COUNT, MAX_COUNT, 0},
    };
    for (const Case& c : cases) {
        VillageState village;
        village.inv[ITEM_STONE] = c.pack;
        village.stash[ITEM_STONE] = c.chest;
        const uint32_t moved = c.store ? store_in_chest(village, ITEM_STONE) : take_from_chest(village, ITEM_STONE);
        EXPECT_EQ(moved, c.moved) << c.what;
        EXPECT_EQ(village.inv[ITEM_STONE], c.pack_after) << c.what;
        EXPECT_EQ(village.stash[ITEM_STONE], c.chest_after) << c.what;
    }
    VillageState village;
    // VILLAGE_ITEM_COUNT is one past the last item, and storing it moves nothing.
    EXPECT_EQ(store_in_chest(village, VILLAGE_ITEM_COUNT), 0u);
}

// Food from the pack: healing capped at the maximum, stamina and flasks.
TEST(Stash, EatingFood) {
    struct Case {
        const char* what;
        uint32_t item;
        float health, stamina;
        uint32_t flasks, count;
        bool eaten;
        float health_after, stamina_after;
        uint32_t flasks_after;
    };
    // Bread heals 35, so 40 becomes 75 and 90 stops at 100. Honey cake heals 70 and brings stamina
    // to 100. Stew takes health from 5 to 100 and adds a flask, up to max_flasks. Food is used up
    // even when its effect is wasted, as the cake at full health shows, while items that are not
    // food stay in the pack.
    const Case cases[] = {
        {"bread at 90", ITEM_BREAD, 90, 10, 1, 2, true, 100, 10, 1},
        {"bread at 40", ITEM_BREAD, 40, 10, 1, 2, true, 75, 10, 1},
        {"cake at 20", ITEM_HONEY_CAKE, 20, 10, 1, 1, true, 90, 100, 1},
        {"cake at full health", ITEM_HONEY_CAKE, 100, 0, 1, 1, true, 100, 100, 1},
        {"stew", ITEM_HEARTY_STEW, 5, 10, 1, 1, true, 100, 10, 2},
        {"stew with full flasks", ITEM_HEARTY_STEW, 5, 10, 3, 1, true, 100, 10, 3},
        {"no bread left", ITEM_BREAD, 50, 10, 1, 0, false, 50, 10, 1},
        {"wood is no food", ITEM_WOOD, 50, 10, 1, 5, false, 50, 10, 1},
        {"shards are no food", ITEM_EMBER_SHARD, 50, 10, 1, 5, false, 50, 10, 1},
    };
    for (const Case& c : cases) {
        WorldState world = village_world();
        PlayerState& p = world.player;
        // Set here so that the cap on healing does not depend on the fixture. The stamina maximum
        // is not set, so the cake rows rely on it being 100 in a village world.
        p.max_health = 100;
        p.health = c.health;
        p.stamina = c.stamina;
        p.max_flasks = 3;
        p.flasks = c.flasks;
        world.village.inv[c.item] = c.count;
        EXPECT_EQ(eat_from_pack(world, c.item), c.eaten) << c.what;
        EXPECT_FLOAT_EQ(p.health, c.health_after) << c.what;
        EXPECT_FLOAT_EQ(p.stamina, c.stamina_after) << c.what;
        EXPECT_EQ(p.flasks, c.flasks_after) << c.what;
        // The subtraction is evaluated only for eaten rows, whose count is at least 1, so it
        // cannot wrap below 0.
        EXPECT_EQ(world.village.inv[c.item], c.eaten ? c.count - 1 : c.count) << c.what;
        // ASSERT because sounds[0] is read next. A refused meal makes no sound.
        ASSERT_EQ(world.sounds.size(), c.eaten ? 1u : 0u) << c.what;
        if (c.eaten) {
            EXPECT_EQ(world.sounds[0].id, SOUND_DRINK);
            EXPECT_FLOAT_EQ(world.sounds[0].volume, 0.6f);
        }
    }
}
