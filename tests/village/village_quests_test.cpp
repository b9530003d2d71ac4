/*
 * Checks how quests and letters are numbered, measured and paid. village_quest turns a quest
 * number into a title, goal and reward, growing with each cycle of ten. The claim and letter tests
 * each walk one world through several steps, so every total of souls includes the payments before
 * it. Pack, quest number and progress live in VillageState, while the souls go to the player.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/world.h"
#include "village/village_quests.h"
#include "village/village_tables.h"

TEST(VillageQuest, GoalsAndRewardsGrowWithTheCycle) {
    struct Case {
        uint64_t n;
        const char* title;
        uint32_t goal;
        uint32_t reward;
    };
    // Quest n has position n mod 10 in cycle n / 10. The rewards fit 40 + 22 per position + 60 per
    // cycle: quest 14 pays 40 + 88 + 60 = 188. Goals grow at their own pace: wood doubles from 8
    // to 16, the Hollow goes from depth 2 to 5, and a bed stays at 1.
    const Case cases[] = {
        {0, "Timber for the Hearth", 8, 40},
        {1, "A Bed of Your Own", 1, 62},
        {2, "Into the Hollow", 2, 84},
        {4, "Thin the Dark", 30, 128},
        {8, "The Deeper Stair", 5, 216},
        {10, "Timber for the Hearth", 16, 100},
        {11, "A Bed of Your Own", 1, 122},
        {12, "Into the Hollow", 5, 144},
        {13, "The Hollow Raid", 4, 166},
        {14, "Thin the Dark", 60, 188},
        {18, "The Deeper Stair", 8, 276},
        {29, "Unmake the King", 1, 40 + 198 + 120},
    };
    for (const Case& c : cases) {
        const VillageQuest q = village_quest(c.n);
        EXPECT_EQ(q.title, c.title) << c.n;
        EXPECT_EQ(q.goal, c.goal) << c.n;
        EXPECT_EQ(q.reward, c.reward) << c.n;
    }
}

TEST(VillageQuest, HugeQuestNumbersSaturateInsteadOfWrapping) {
    const uint32_t most = std::numeric_limits<uint32_t>::max();
    // Cycle 2^32: 8 × (2^32 + 1) would wrap to 8 in 32 bits.
    const VillageQuest wood = village_quest(10 * (uint64_t(1) << 32));
    EXPECT_EQ(wood.goal, most);
    EXPECT_EQ(wood.reward, most);
    const VillageQuest last = village_quest(std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(last.title, "Stones for the Wall");  // 2^64 − 1 mod 10 = 5
    EXPECT_EQ(last.goal, most);
    // With a cycle of 2^40 the sum would keep only its low 32 bits and wrap to 3, an easy goal,
    // instead of stopping at the largest count.
    EXPECT_EQ(village_quest(10 * (uint64_t(1) << 40) + 3).goal, most);  // raid waves: 3 + cycle
}

TEST(VillageQuest, ClaimsPayWhenTheGoalIsMet) {
    WorldState world;
    VillageState& v = world.village;
    v.q_active = 1;
    v.inv[ITEM_WOOD] = 7;
    EXPECT_EQ(quest_progress_text(v), "7 / 8 wood");
    EXPECT_FALSE(claim_village_quest(world));
    EXPECT_EQ(v.quest, 0u);

    // The text stops at the goal although 11 are held, and the claim takes only the 8 asked for,
    // leaving 3.
    v.inv[ITEM_WOOD] = 11;
    EXPECT_EQ(quest_progress_text(v), "8 / 8 wood");
    ASSERT_TRUE(claim_village_quest(world));
    EXPECT_EQ(v.inv[ITEM_WOOD], 3u);
    EXPECT_EQ(world.player.souls, 40u);
    EXPECT_EQ(v.inv[ITEM_BREAD], 2u);
    EXPECT_EQ(v.inv[ITEM_EMBER_SHARD], 0u);
    EXPECT_EQ(v.quest, 1u);
    // A claim moves on to the next quest but does not accept it, so q_active has to be set again
    // before that one can pay.
    EXPECT_EQ(v.q_active, 0);
    ASSERT_EQ(world.sounds.size(), 1u);
    EXPECT_EQ(world.sounds[0].id, 8);

    // A Bed of Your Own: planned is not enough.
    v.q_active = 1;
    const size_t bed = size_t(80) + size_t(BUILD_GRID_WIDTH) * 50;
    v.cells[bed] = BuildCell{PIECE_BED, 4, 0};
    EXPECT_EQ(quest_progress_text(v), "No bed yet");
    EXPECT_FALSE(claim_village_quest(world));
    v.cells[bed].progress = 5;
    EXPECT_EQ(quest_progress_text(v), "Bed built");
    ASSERT_TRUE(claim_village_quest(world));
    EXPECT_EQ(world.player.souls, 40u + 62u);

    // Quest 2 (2 mod 3 = 2) pays an Ember Shard besides; not while not accepted.
    v.q_prog = 2;
    // Progress is shown even before the quest is accepted; only the claim needs q_active.
    EXPECT_EQ(quest_progress_text(v), "Deepest: 2 / 2");
    EXPECT_FALSE(claim_village_quest(world));
    v.q_active = 1;
    ASSERT_TRUE(claim_village_quest(world));
    EXPECT_EQ(world.player.souls, 40u + 62u + 84u);
    EXPECT_EQ(v.inv[ITEM_EMBER_SHARD], 1u);
    // Cleared because the next quest counts raid waves in the same field and would otherwise start
    // with two already held.
    EXPECT_EQ(v.q_prog, 0u);
    EXPECT_EQ(v.inv[ITEM_BREAD], 6u);
}

TEST(VillageQuest, ProgressTexts) {
    struct Case {
        uint64_t quest;
        uint32_t q_prog;
        const char* text;
    };
    // Kills beyond the goal are not shown, so 40 reads 30 / 30. Stone and iron are counted from
    // the pack, which is empty here. Quests 6 and 19 have a single target and show a state instead
    // of a count.
    const Case cases[] = {
        {3, 1, "Waves held: 1 / 3"}, {4, 40, "30 / 30 slain"}, {5, 0, "0 / 6 stone"},
        {6, 0, "Still stands"},      {6, 1, "Slain"},          {7, 0, "0 / 4 iron"},
        {19, 0, "Still stands"},
    };
    for (const Case& c : cases) {
        VillageState v;
        v.quest = c.quest;
        v.q_prog = c.q_prog;
        EXPECT_EQ(quest_progress_text(v), c.text);
    }
}

// A finished Bed counts wherever on the plot it stands, its last column and
// last row included.
TEST(VillageQuest, ABedInAnyCornerOfThePlotCounts) {
    struct Corner {
        int32_t column, row;
    };
    // One bed at each corner, so a search that stops a column or row early, or starts one late,
    // misses at least one of them.
    for (const Corner c : {Corner{77, 45}, Corner{88, 45}, Corner{77, 55}, Corner{88, 55}}) {
        VillageState v;
        v.quest = 1;  // A Bed of Your Own
        v.cells[size_t(c.column) + size_t(BUILD_GRID_WIDTH) * size_t(c.row)] = BuildCell{PIECE_BED, 5, 0};
        EXPECT_EQ(quest_progress_text(v), "Bed built") << c.column << "," << c.row;
    }
}

TEST(Letters, PayMoreForEachDeliveryUpToTheTenth) {
    WorldState world;
    VillageState& v = world.village;
    v.letter_held = 1;
    v.letter = LETTER_HAZEL;
    // The wrong recipient gets nothing, and the letter stays held for the right one.
    EXPECT_FALSE(deliver_letter(world, LETTER_GRUNDLE));
    EXPECT_EQ(v.letter_held, 1);
    EXPECT_EQ(world.player.souls, 0u);

    ASSERT_TRUE(deliver_letter(world, LETTER_HAZEL));
    EXPECT_EQ(world.player.souls, 21u);
    EXPECT_EQ(v.inv[ITEM_BREAD], 1u);
    EXPECT_EQ(v.letters, 1u);
    // The recipient stays in place after delivery; letter_held alone says whether there is a
    // letter to deliver.
    EXPECT_EQ(v.letter, LETTER_HAZEL);
    EXPECT_EQ(world.toast, "Letter delivered. +21 souls and a loaf for your trouble.");
    EXPECT_FALSE(deliver_letter(world, LETTER_HAZEL));  // nothing held now

    v.letters = 10;
    v.letter_held = 1;
    v.letter = LETTER_TRADER;
    ASSERT_TRUE(deliver_letter(world, LETTER_TRADER));
    // Both payments fit 18 + 3 per delivery, counting this one: 21 for the first and 48 for the
    // tenth. This is the eleventh, which would pay 51 without the limit.
    EXPECT_EQ(world.player.souls, 21u + 48u);
}
