// The HUD's and the panels' rules: numerals, names, fades and the texts the
// player reads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "game/creature.h"
#include "platform/draw.h"
#include "game/area_name.h"
#include "net/net_session.h"
#include "shell/hud.h"
#include "shell/settings.h"
#include "shell/panels.h"
#include "shell/place_loading.h"
#include "village/village_menus.h"
#include "shell/roman_numeral.h"
#include "village/village_tables.h"

namespace {

// Zero has no numeral and gives an empty text. Subtractive pairs apply at each decimal place, so
// 444 is CD, XL, IV, and past 3999 the M simply repeats.
TEST(Hud, RomanNumerals) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, ""}, {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"}, {444, "CDXLIV"}, {1999, "MCMXCIX"}, {4000, "MMMM"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(format_roman_numeral(n), text) << n;
}

// The remainder of the depth by 3 picks the kind of place, and each kind then steps through its
// own list. The lists differ in length: keeps repeat after three names, so 12 is named like 3,
// while the outdoor places have four, so 13 is named like 1. Depth 0 is the village and stands
// outside the cycle.
TEST(Hud, AreaNamesCycleByKindOfDepth) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "Dadaziriv"},
        {3, "Stormbell Keep"},       {6, "Crownspine Citadel"},  {9, "Frostveil Fortress"}, {12, "Stormbell Keep"},
        {1, "The Forgotten Forest"}, {4, "The Weeping Marsh"},   {7, "Frostfall Pass"},     {10, "The Ember Wastes"},
        {13, "The Forgotten Forest"}, {2, "The Hollow Catacombs"}, {5, "The Drowned Crypt"}, {8, "The Ember Deep"},
        {11, "The Hollow Catacombs"},
    };
    for (const auto& [d, name] : cases) EXPECT_EQ(depth_area_name(d), name) << d;
}

// The loading frame's two lines: the place's name over its depth, or the
// village's name over what the place is (the green or the tavern's room).
TEST(PlaceLoading, TitleNamesThePlace) {
    // Depth 14 leaves remainder 2 and is the fifth of its kind, which wraps round a list of three
    // to the second name, the one depth 5 has.
    WorldState world;
    world.depth = 14;
    PlaceTitle t = place_title_of(world);
    EXPECT_EQ(t.name, "The Drowned Crypt");
    EXPECT_EQ(t.line, "Depth XIV");
    world.depth = 9;
    t = place_title_of(world);
    EXPECT_EQ(t.name, "Frostveil Fortress");
    EXPECT_EQ(t.line, "Depth IX");
    world.depth = 0;
    world.in_village = 1;
    t = place_title_of(world);
    EXPECT_EQ(t.name, "DADAZIRIV");
    EXPECT_EQ(t.line, "Home of the gnomes");
    // The tavern is told here by the kind of map that is loaded, whereas the HUD's area title goes
    // by the village's own flag.
    world.map.place = PlaceKind::Tavern;
    EXPECT_EQ(place_title_of(world).line, "The tavern");
}

TEST(Hud, AreaTitleNamesThePlace) {
    WorldState world;
    std::string out;
    world.depth = 14;
    write_area_title(out, world);
    EXPECT_EQ(out, "Depth XIV  \u00b7  The Drowned Crypt");
    // The depth is still 14 here, so this also shows that being in the village outranks the depth.
    // The string is reused between calls, and each call must replace its contents, not append.
    world.in_village = 1;
    write_area_title(out, world);
    EXPECT_EQ(out, "Dadaziriv");
    world.village.in_tavern = 1;
    write_area_title(out, world);
    EXPECT_EQ(out, "Goblin Tavern");
}

// The strength is the smaller of the value and 4 minus the value, held at 1: 3.5 gives 0.5 on one
// ramp and 0.25 gives 0.25 on the other, with a full plateau from 3 to 1.
TEST(Hud, BannerFadesInAndOut) {
    const std::pair<float, float> cases[] = {
        {4.0f, 0.0f}, {3.5f, 0.5f}, {3.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {0.0f, 0.0f},
    };
    for (const auto& [b, a] : cases) EXPECT_NEAR(banner_alpha(b), a, 1e-6f) << b;
}

TEST(Hud, LowHealthVignetteStartsBelowAThird) {
    PlayerState p;
    p.max_health = 100;
    // The effect begins at 35% of the maximum, and the edge itself still gives nothing. Half of
    // that, 17.5 of 100, gives half strength.
    p.health = 35;
    EXPECT_EQ(low_health_strength(p), 0.0f);
    p.health = 17.5f;
    EXPECT_NEAR(low_health_strength(p), 0.5f, 1e-6f);
    p.health = 0;
    EXPECT_EQ(low_health_strength(p), 1.0f);
    // Death switches the effect off even though health is at 0, where it would otherwise be
    // strongest.
    p.dead = true;
    EXPECT_EQ(low_health_strength(p), 0.0f);
}

// Rounding up keeps a sliver of health from reading as 0, and a whole number must not gain one:
// 42.1 shows 43 but 60.0 stays 60. Values below zero are held at 0.
TEST(Hud, VitalValuesRoundUpAndNeverShowNegatives) {
    std::string out;
    write_vital_text(out, 42.1f, 100.0f);
    EXPECT_EQ(out, "43 / 100");
    write_vital_text(out, -12.0f, 118.0f);
    EXPECT_EQ(out, "0 / 118");
    write_vital_text(out, 60.0f, 100.0f);
    EXPECT_EQ(out, "60 / 100");
}

// The prompts carry a literal "[E]" as a placeholder. Each occurrence is replaced by the bound
// key's label, which may be longer than one letter, and a text without it passes through
// unchanged.
TEST(Hud, PromptNamesTheInteractKey) {
    std::string out;
    write_prompt_text(out, "[E]  Open the reliquary", "F");
    EXPECT_EQ(out, "[F]  Open the reliquary");
    write_prompt_text(out, "[E] take, [E] again", "Mouse 4");
    EXPECT_EQ(out, "[Mouse 4] take, [Mouse 4] again");
    write_prompt_text(out, "Nothing to press", "E");
    EXPECT_EQ(out, "Nothing to press");
}

TEST(Hud, ControlHintsOnlyEarlyOnTheFirstDepthWithTheBookShut) {
    WorldState world;
    world.depth = 1;
    world.run_time = 5;
    EXPECT_EQ(control_hints_alpha(world), 1.0f);
    // The hints fade over the second from 13 to 14, so a quarter of the way in leaves 0.75.
    world.run_time = 13.25f;
    EXPECT_NEAR(control_hints_alpha(world), 0.75f, 1e-6f);
    world.run_time = 14;
    EXPECT_EQ(control_hints_alpha(world), 0.0f);
    world.run_time = 5;
    // The run time is back at 5, where the hints would be full, so each zero from here on comes
    // from the one condition just changed. A book only slightly open is enough to hide them.
    world.player.book_ease = 0.05f;
    EXPECT_EQ(control_hints_alpha(world), 0.0f);
    world.player.book_ease = 0;
    world.depth = 2;
    EXPECT_EQ(control_hints_alpha(world), 0.0f);
    world.depth = 1;
    world.in_village = 1;
    EXPECT_EQ(control_hints_alpha(world), 0.0f);
}

TEST(Hud, ControlHintLinesNameTheBoundKeys) {
    BindingSet bindings = DEFAULT_BINDINGS;
    bindings[ACTION_JUMP] = key_binding(KEY_J);  // a rebound key shows its own label
    // Expected labels come from the same binding table the function is given, so the test holds if
    // the defaults change. Only the jump key is checked against a fixed key, which proves that a
    // rebinding is followed.
    auto label = [&](BindingAction a) { return binding_to_label(bindings[a]); };
    const std::string dot = "   \u00b7   ";
    // Starts with leftover text to show that the line is overwritten.
    std::string line = "stale text";
    write_control_hint_line(line, bindings, 1);
    EXPECT_EQ(line, label(ACTION_UP) + " " + label(ACTION_LEFT) + " " + label(ACTION_DOWN) + " " + label(ACTION_RIGHT) +
                        " Move" + dot + label(ACTION_SPRINT) + " Sprint" + dot + binding_to_label(key_binding(KEY_J)) +
                        " Jump");
    write_control_hint_line(line, bindings, 2);
    EXPECT_EQ(line, label(ACTION_ATTACK) + " Attack" + dot + label(ACTION_BOLT) + " Cast" + dot + label(ACTION_ROLL) +
                        " Dodge" + dot + label(ACTION_INTERACT) + " Interact");
}

TEST(Hud, SpellFlashAndBossNames) {
    EXPECT_EQ(spell_flash_strength(0.0f), 0.0f);
    EXPECT_EQ(spell_flash_strength(0.48f), 1.0f);
    // The sample lies at 0.67 of the full value 0.48 and must give half strength. A plain ratio
    // would give 0.67 there, so this pins the curve's shape and not only its ends.
    EXPECT_NEAR(spell_flash_strength(0.48f * (0.38f + 0.29f)), 0.5f, 1e-5f);
    EXPECT_EQ(boss_title(6), "The Bell Warden");
    EXPECT_EQ(boss_title(7), "The Hollow King");
    EXPECT_EQ(boss_title(0), "");
}

// Numbers outside the list give an empty name instead of reading past it, up to the largest a byte
// can hold.
TEST(Panels, LetterRecipients) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "Elder Bramblebeard"}, {1, "Grundle the smith"}, {2, "Mother Hazel the baker"},
        {3, "Pip"}, {4, "Fizzwick the trader"}, {5, ""}, {255, ""},
    };
    for (const auto& [r, name] : cases) EXPECT_EQ(letter_recipient_name(r), name) << int(r);
}

// The quest number holds both row and cycle: the last digit is the row and the tens are the cycles
// already finished. So 14 is row 4 in its second cycle and 23 is row 3 in its third. Each goal is
// tried one short of its target and then exactly at it.
TEST(Panels, QuestGoalsGrowWithTheCycle) {
    VillageState v;
    v.q_active = 1;
    // "Thin the Dark" (row 4) in its second cycle needs 60.
    v.quest = 14;
    v.q_prog = 59;
    EXPECT_FALSE(quest_goal_met(v));
    v.q_prog = 60;
    EXPECT_TRUE(quest_goal_met(v));
    EXPECT_EQ(quest_tracker_line(v), "Done. Return to the Elder.");
    // "The Hollow Raid" (row 3) in its third cycle needs 5.
    v.quest = 23;
    v.q_prog = 4;
    EXPECT_FALSE(quest_goal_met(v));
    v.q_prog = 5;
    EXPECT_TRUE(quest_goal_met(v));
    // Timber: the village's wood, not the progress count.
    v.quest = 10;
    // Far more than the goal needs, so that a check reading the wrong counter would pass too
    // early. The wood alone decides, at 16 in this second cycle.
    v.q_prog = 100;
    v.inv[ITEM_WOOD] = 15;
    EXPECT_FALSE(quest_goal_met(v));
    v.inv[ITEM_WOOD] = 16;
    EXPECT_TRUE(quest_goal_met(v));
}

TEST(Panels, ABedCountsOnlyWhenFinished) {
    VillageState v;
    v.quest = 1;
    // Cells lie row by row in one flat array, so the index is column plus grid width times row.
    // Two cells in from the plot's smallest column and row is a spot counted as the player's plot.
    const size_t cell = size_t(PLOT_MIN_COLUMN + 2) + size_t(BUILD_GRID_WIDTH) * size_t(PLOT_MIN_ROW + 2);
    v.cells[cell].kind = PIECE_BED;
    // The piece already stands at progress 4, but it counts only from 5.
    v.cells[cell].progress = 4;
    EXPECT_FALSE(quest_goal_met(v));
    v.cells[cell].progress = 5;
    EXPECT_TRUE(quest_goal_met(v));
}

// A cost in one material is spelled out, while one in two materials is shortened to letters, as in
// "4w 1s".
TEST(Panels, BuildSlotCosts) {
    EXPECT_EQ(build_slot_cost(1), "4 wood");
    EXPECT_EQ(build_slot_cost(5), "5 wood");
    EXPECT_EQ(build_slot_cost(6), "4w 1s");
    EXPECT_EQ(build_slot_cost(7), "2w 3s");
    EXPECT_EQ(build_slot_cost(8), "4 stone");
}

// Builds another player's entry as the session would hold it, with the id that party rows are
// sorted by.
SessionMember member(const char* name, uint8_t id) {
    SessionMember m;
    m.shown.name = name;
    m.shown.member_id = id;
    m.shown.health = 80;
    m.shown.max_health = 100;
    return m;
}

TEST(Panels, PartyRowsSortedWithTheirTags) {
    NetSession session;
    session.name = "Me";
    session.own_id = 2;
    WorldState world;
    std::vector<PartyRow> rows;
    build_party_rows(rows, session, world);
    ASSERT_EQ(rows.size(), 1u);  // alone: one row, "1 / 4"
    EXPECT_EQ(party_row_tag(rows[0], nullptr, 0), "You");

    // The members are added out of order and the player's own row comes from the session itself,
    // so ids 3, 0 and 2 must come out as 0, 2, 3. The row list is reused, and a size of 3 also
    // shows that the earlier single row was cleared.
    session.members.push_back(member("Cara", 3));
    session.members.push_back(member("Host", 0));
    build_party_rows(rows, session, world);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Host");
    EXPECT_EQ(rows[1].name, "Me");
    EXPECT_EQ(rows[2].name, "Cara");
    EXPECT_EQ(party_row_tag(rows[0], nullptr, 0), "Host");
    EXPECT_EQ(party_row_tag(rows[2], nullptr, 0), "");

    // The host's own row says "You".
    session.own_id = 0;
    // Removes the member with id 0, because the player now has that id and two rows must not share
    // it.
    session.members.erase(session.members.begin() + 1);
    build_party_rows(rows, session, world);
    EXPECT_EQ(party_row_tag(rows[0], nullptr, 0), "You");
}

// One row is changed step by step and earlier settings are left in place, so each new text also
// shows what it takes precedence over. With nothing going on, the line falls back to the weapon's
// name.
TEST(Panels, PartyRowLineShowsStatusOrPlace) {
    PartyRow me;
    me.depth = 4;
    me.health = me.max_health = 100;
    PartyRow other = me;
    other.weapon = 3;
    std::string out;
    UiColor colour;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Pilgrim's Spear");
    // A spell being cast comes before drinking.
    other.casting = 9;
    other.drink = 0.5f;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Frost Nova");
    // 0xFF means that no spell is being cast. Zero would not do as the empty value if it were
    // itself a spell's number.
    other.casting = 0xFF;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Drinking flask");
    // The flask is still in use here, so this shows that having fallen outranks drinking.
    other.health = 0;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Fallen");
    // Elsewhere: the place.
    other.in_village = 1;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Dadaziriv");
    other.in_village = 0;
    other.depth = 14;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Depth XIV");
    // The depth stays at 14, so the village and tavern flags must win over it, and the tavern over
    // the village.
    other.in_village = 1;
    other.in_tavern = 1;
    write_party_row_line(out, other, me, colour);
    EXPECT_EQ(out, "Goblin Tavern");
}

// The fields add up and none is reset, so each step shows the new status beating those before it:
// dodging over guarding, guarding over the ward, the ward over attacking. Guarding counts only
// above 0.35, which is why exactly 0.35 still shows the ward.
TEST(Panels, PartyStatusOrder) {
    PartyRow r;
    r.health = r.max_health = 100;
    UiColor c;
    EXPECT_EQ(party_row_status(r, c), "");
    r.swing = 0.1f;
    EXPECT_EQ(party_row_status(r, c), "Attacking");
    r.ward = 1;
    EXPECT_EQ(party_row_status(r, c), "Silver Ward");
    r.guard = 0.35f;
    EXPECT_EQ(party_row_status(r, c), "Silver Ward");
    r.guard = 0.36f;
    EXPECT_EQ(party_row_status(r, c), "Guarding");
    r.roll = 0.2f;
    EXPECT_EQ(party_row_status(r, c), "Dodging");
}

// The boxes the scene's name plates keep clear of are the panels the
// playing screen draws over the scene, each as drawn (traced, no window):
// every box listed is a panel's backing drawn in that frame, and every
// panel's backing drawn is listed, in the village (quest tracker, build bar)
// and in a depth (map, boss bar, quest), alone and in a party of three, at
// two window sizes.
TEST(Panels, TheListedPanelBoxesAreThePanelsDrawn) {
    // Panels are recognised in the trace by colour alone, with one step of slack per channel for
    // rounding. A panel given a new backing colour must be added here, or its listed box will seem
    // not to be drawn.
    const auto is_backing = [](const Color& c) {
        const auto is = [&](int r, int g, int b, int a) {
            return std::abs(c.r - r) <= 1 && std::abs(c.g - g) <= 1 && std::abs(c.b - b) <= 1 && std::abs(c.a - a) <= 1;
        };
        // The HUD's panels, the build bar's slots, the map's and the boss bar's backings.
        return is(21, 18, 25, 235) || is(12, 10, 16, 235) || is(6, 6, 10, 153) || is(0, 0, 0, 204);
    };
    const auto within = [](const ScreenBox& inner, const ScreenBox& outer) {
        constexpr float E = 0.01f;  // logical pixels, the sums' rounding
        return inner.x >= outer.x - E && inner.y >= outer.y - E && inner.x + inner.w <= outer.x + outer.w + E &&
               inner.y + inner.h <= outer.y + outer.h + E;
    };
    NetSession party;
    party.joined = true;
    party.own_id = 1;
    for (const char* name : {"Brannoc", "Tovi"}) {
        SessionMember m;
        m.shown.name = name;
        // The first member gets id 0 and the second id 2, leaving 1 for the player, so the three
        // ids are distinct.
        m.shown.member_id = uint8_t(party.members.size() == 0 ? 0 : 2);
        party.members.push_back(m);
    }
    NetSession alone;  // not joined: a status line, no list
    const BindingSet bindings = DEFAULT_BINDINGS;
    std::vector<ScreenBox> boxes;
    std::vector<DrawTraceEntry> trace;
    for (const bool village : {true, false})
        for (const NetSession* session : {&alone, &party})
            for (const auto& [w, h] : {std::pair{1280.0f, 720.0f}, std::pair{1920.0f, 1080.0f}}) {
                // A fresh world for each of the eight combinations, so that the boss and the flags
                // set below do not carry over into the next.
                WorldState world = new_game_state(7);
                world.player.health = world.player.max_health;
                world.village.q_active = 1;
                // Together with the active quest, this gives the village panels something to show.
                world.village.letter_held = 1;
                if (village) {
                    world.in_village = 1;
                    world.village.build_mode = 1;
                    world.map_shown = 0;
                } else {
                    world.depth = 3;
                    world.map_shown = 1;
                    Creature boss;
                    boss.kind = CREATURE_BELL_WARDEN;
                    boss.alerted = 1;
                    boss.health = boss.max_health = 400;
                    world.creatures.push_back(boss);
                }
                // The boxes are listed from the same world and window size as the drawing below;
                // nothing may change the world in between, or the two would describe different
                // frames.
                list_panel_boxes(boxes, world, session, w, h);
                trace.clear();
                set_draw_trace(&trace);
                draw_hud(world, UiFonts{}, bindings, w, h);
                draw_village_panels(world, UiFonts{}, w, h);
                draw_session_panels(*session, world, nullptr, UiFonts{}, w, h);
                // Tracing is switched off before the checks, so the entries stay as drawn and the
                // drawing code keeps no pointer to this local list.
                set_draw_trace(nullptr);
                const std::string where = std::string(village ? "village" : "depth") +
                                          (session == &party ? ", party" : "") + " at " + std::to_string(int(w));
                // First direction: each backing drawn must lie inside some listed box. Lying
                // inside is enough, since the eight build slots share one box.
                size_t backings = 0;
                for (const DrawTraceEntry& e : trace) {
                    if (e.kind != TRACE_RECTANGLE || !is_backing(e.color)) continue;
                    ++backings;
                    const ScreenBox drawn{e.x, e.y, e.w, e.h};
                    bool listed = false;
                    for (const ScreenBox& b : boxes) listed = listed || within(drawn, b);
                    EXPECT_TRUE(listed) << where << ": a panel at (" << e.x << ", " << e.y << ") " << e.w << " x "
                                        << e.h << " is not listed";
                }
                // Other direction: each listed box must match a drawn backing in both position and
                // size, which is tested as each lying within the other.
                for (const ScreenBox& b : boxes) {
                    bool drawn = false;
                    for (const DrawTraceEntry& e : trace)
                        drawn = drawn || (e.kind == TRACE_RECTANGLE && is_backing(e.color) &&
                                          within(ScreenBox{e.x, e.y, e.w, e.h}, b) && within(b, ScreenBox{e.x, e.y, e.w, e.h}));
                    // The build bar's box spans its eight slots, 938 x 58 units: each slot within it.
                    const float s = ui_scale_for(w, h);
                    // The bar as a whole is never drawn as one backing, so its box is recognised
                    // by its size at this window's scale and excused from the exact match.
                    const bool build_bar = village && std::abs(b.w - 938 * s) < 0.01f && std::abs(b.h - 58 * s) < 0.01f;
                    EXPECT_TRUE(drawn || build_bar) << where << ": the box at (" << b.x << ", " << b.y << ") " << b.w
                                                    << " x " << b.h << " is no panel drawn";
                }
                // Vitals, equipment, quest tracker, then the build bar or the map and the boss bar; the party list.
                EXPECT_EQ(boxes.size(), size_t((village ? 4 : 5) + (session == &party ? 1 : 0))) << where;
                // Eight slots stand for one listed box, so the village has seven more backings
                // than boxes: in a party, 5 boxes and 12 backings. In a depth the numbers are
                // equal, 6 and 6 in a party. This catches a panel drawn twice, which the two
                // searches above would let through.
                EXPECT_EQ(backings, village ? boxes.size() + 7 : boxes.size()) << where << " (the build bar in 8 slots)";
            }
}

}  // namespace
