// The interaction step (prompts, Interact, the ways out) and the village's
// build controls with the demolish refund.
#include <gtest/gtest.h>

#include "game/interaction.h"
#include "game/village_services.h"
#include "player_fixture.h"
#include "village/village_services.h"

namespace {

LevelObject object_at(uint8_t kind, float x, float y, uint8_t variant = 0) {
    LevelObject o;
    o.kind = kind;
    o.variant = variant;
    o.x = x;
    o.y = y;
    return o;
}

std::string prompt_of(const WorldState& w) { return w.prompt ? std::string(*w.prompt) : std::string("<none>"); }

TEST(InteractionPrompt, TheLaterObjectShowsTheEarlierOneActs) {
    WorldState w = open_room_world();
    w.player.health = 40.0f;
    w.objects.push_back(object_at(OBJECT_RELIQUARY, 21.0f, 20.5f));
    w.objects.push_back(object_at(OBJECT_WEEPING_SAINT, 20.0f, 20.5f));
    run_interaction_step(w, TEST_DT, false);
    EXPECT_EQ(prompt_of(w), "[E]  Pray at the weeping saint");
    run_interaction_step(w, TEST_DT, true);
    EXPECT_EQ(w.objects[0].used, 1);
    EXPECT_EQ(w.objects[1].used, 0);
    EXPECT_EQ(w.action, REQUEST_RELIC_CHOICE);
    EXPECT_EQ(w.player.health, 40.0f);
    // Now only the saint is unused: its prompt, and its prayer.
    run_interaction_step(w, TEST_DT, false);
    EXPECT_EQ(prompt_of(w), "[E]  Pray at the weeping saint");
    run_interaction_step(w, TEST_DT, true);
    EXPECT_EQ(w.objects[1].used, 1);
    EXPECT_EQ(w.player.health, 90.0f);
    EXPECT_EQ(w.toast, "The saint's tears mend you. Flasks refilled.");
    run_interaction_step(w, TEST_DT, false);
    EXPECT_EQ(prompt_of(w), "<none>");
}

TEST(InteractionPrompt, ThePrayerLetsTheLoopGoOn) {
    WorldState w = open_room_world();
    w.objects.push_back(object_at(OBJECT_WEEPING_SAINT, 20.0f, 20.5f));
    w.objects.push_back(object_at(OBJECT_RELIQUARY, 21.0f, 20.5f));
    run_interaction_step(w, TEST_DT, true);
    EXPECT_EQ(w.objects[0].used, 1);
    EXPECT_EQ(w.objects[1].used, 1);
}

TEST(InteractionPrompt, ReachAndTextsByKind) {
    struct Case {
        uint8_t kind, variant;
        float distance;
        const char* prompt;
    } cases[] = {
        {OBJECT_RELIQUARY, 0, 1.25f, "[E]  Open the reliquary"},
        {OBJECT_RELIQUARY, 0, 1.26f, "<none>"},
        {OBJECT_ELDER, 0, 3.2f, "[E]  Speak with Elder Bramblebeard"},
        {OBJECT_POST, 0, 2.0f, "[E]  Visit Pip's post"},
        {OBJECT_VILLAGE_FOLK, 11, 1.8f, "[E]  Order from Grizzlegut"},
        {OBJECT_VILLAGE_FOLK, 2, 1.8f, ""},
        {OBJECT_FIXTURE, 6, 3.3f, "[E]  Enter the Grinning Goblin"},
        {OBJECT_FIXTURE, 5, 1.0f, "<none>"},
        {OBJECT_CONTAINER, 0, 0.5f, "<none>"},
    };
    for (const Case& c : cases) {
        WorldState w = open_room_world();
        w.player.player_pos = Vec2{};  // at the origin the distance is exact
        w.objects.push_back(object_at(c.kind, c.distance, 0.0f, c.variant));
        run_interaction_step(w, TEST_DT, false);
        EXPECT_EQ(prompt_of(w), c.prompt) << int(c.kind) << "/" << int(c.variant) << " at " << c.distance;
    }
}

TEST(InteractionExit, WaysOutAndTheirDistances) {
    struct Case {
        uint8_t village, tavern, exit_open;
        float victory, distance;
        const char* prompt;
        uint8_t action;
    } cases[] = {
        {0, 0, 1, 0.0f, 0.89f, "[E]  Descend", REQUEST_DESCEND},
        {0, 0, 1, 0.0f, 0.9f, "<none>", REQUEST_NONE},
        {0, 0, 0, 0.0f, 0.5f, "Sealed while its guardian lives", REQUEST_NONE},
        {0, 0, 1, 1.0f, 0.5f, "<none>", REQUEST_NONE},
        {1, 0, 1, 0.0f, 1.39f, "[E]  Step through the portal", REQUEST_PORTAL},
        {1, 0, 1, 0.0f, 1.4f, "<none>", REQUEST_NONE},
        {1, 1, 1, 0.0f, 1.29f, "[E]  Step back outside", REQUEST_NONE},
        {1, 1, 1, 0.0f, 1.3f, "<none>", REQUEST_NONE},
    };
    for (const Case& c : cases) {
        WorldState w = open_room_world();
        w.in_village = c.village;
        w.village.in_tavern = c.tavern;
        w.exit_open = c.exit_open;
        w.victory_timer = c.victory;
        w.player.player_pos = Vec2{};  // at the origin the distance is exact
        w.map.exit = Vec2{c.distance, 0.0f};
        w.objects.push_back(object_at(OBJECT_RELIQUARY, 0.0f, 0.5f));
        run_interaction_step(w, TEST_DT, false);
        std::string want = c.prompt;
        if (want == "<none>") want = "[E]  Open the reliquary";  // the object's prompt stays
        EXPECT_EQ(prompt_of(w), want) << c.distance;
        w.objects.clear();
        run_interaction_step(w, TEST_DT, true);
        EXPECT_EQ(w.action, c.action) << c.distance;
    }
}

// A letter service for the test: hands the letter over when it is for them.
bool test_deliver(WorldState& w, uint8_t recipient) {
    if (w.village.letter_held != 1 || w.village.letter != recipient) return false;
    w.village.letter_held = 0;
    return true;
}

TEST(InteractionLetters, PipsPostTakesItsLetterAndOpensNoMenu) {
    VillageServices saved = village_services();
    VillageServices s;
    s.deliver_letter = test_deliver;
    set_village_services(s);
    WorldState w = open_room_world();
    w.in_village = 1;
    w.village.letter_held = 1;
    w.village.letter = 3;
    w.objects.push_back(object_at(OBJECT_POST, 21.5f, 20.5f));
    run_interaction_step(w, TEST_DT, false);
    EXPECT_EQ(prompt_of(w), "[E]  Deliver the letter");
    run_interaction_step(w, TEST_DT, true);
    EXPECT_EQ(w.village.letter_held, 0);
    EXPECT_EQ(w.action, REQUEST_NONE);
    // The next Interact opens Pip's menu.
    run_interaction_step(w, TEST_DT, true);
    EXPECT_EQ(w.action, REQUEST_VILLAGE_FOLK);
    EXPECT_EQ(w.action_npc, 3);
    set_village_services(saved);
}

TEST(BuildControls, BToggleOutsideTheTavernOnly) {
    for (uint8_t tavern : {0, 1}) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.village.in_tavern = tavern;
        s.next_frame(TEST_DT);
        s.key(KEY_B);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.village.build_mode, tavern ? 0 : 1);
    }
}

TEST(BuildControls, WheelAndKeysChooseThePiece) {
    struct Case {
        uint8_t piece;
        float wheel;
        std::vector<uint16_t> keys;
        uint8_t after;
    } cases[] = {
        {1, 1.0f, {}, 8}, {8, -1.0f, {}, 1}, {4, 1.0f, {}, 3}, {4, -1.0f, {}, 5},
        {0, -1.0f, {}, 1},  // a bad piece from a save still lands in 1..8
        {2, 0.0f, {KEY_3, KEY_7}, 7},
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.village.build_mode = 1;
        w.village.build_piece = c.piece;
        s.next_frame(TEST_DT);
        if (c.wheel != 0.0f) s.scroll(c.wheel);
        for (uint16_t k : c.keys) s.key(k);
        PlayerCommand attack;
        attack.attack = true;
        player_frame(w, attack);
        EXPECT_EQ(w.village.build_piece, c.after) << int(c.piece) << " " << c.wheel;
        EXPECT_EQ(w.player.swing_timer, 0.0f);  // no swing while building
        EXPECT_EQ(w.player.weapon, 0);
    }
}

// Fake village services that count their calls.
struct ServiceCalls {
    int placements = 0, tavern_entries = 0, layouts = 0, ticks = 0;
};
ServiceCalls g_calls;

VillageServices counting_services() {
    VillageServices s;
    s.check_build_placement = [](WorldState&) { ++g_calls.placements; };
    s.enter_tavern = [](WorldState&) { ++g_calls.tavern_entries; };
    s.layout_village = [](WorldState&) { ++g_calls.layouts; };
    s.village_tick = [](WorldState&, float, bool) { ++g_calls.ticks; };
    return s;
}

// Placement asks the village on Attack's press in build mode only; the held
// button alone places nothing.
TEST(BuildControls, AttackPressPlacesThroughTheVillage) {
    VillageServices saved = village_services();
    set_village_services(counting_services());
    struct Case {
        uint8_t build_mode;
        bool pressed;
        int placements;
    } cases[] = {{1, true, 1}, {1, false, 0}, {0, true, 0}};
    for (const Case& c : cases) {
        g_calls = ServiceCalls{};
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.village.build_mode = c.build_mode;
        PlayerCommand attack;
        attack.attack = true;
        attack.attack_pressed = c.pressed;
        player_frame(w, attack);
        EXPECT_EQ(g_calls.placements, c.placements) << int(c.build_mode) << c.pressed;
        EXPECT_EQ(g_calls.ticks, 1);  // the village's own step runs every frame
        EXPECT_EQ(w.player.swing_timer > 0.0f, c.build_mode == 0);
    }
    set_village_services(saved);
}

// The tavern door asks the village to enter; the way out lays the village
// out again and stands the player outside the door, facing away from it.
TEST(InteractionExit, TavernDoorInAndOut) {
    VillageServices saved = village_services();
    set_village_services(counting_services());
    g_calls = ServiceCalls{};
    WorldState w = open_room_world();
    w.in_village = 1;
    w.objects.push_back(object_at(OBJECT_FIXTURE, 22.0f, 20.5f, 6));
    run_interaction_step(w, TEST_DT, true);
    EXPECT_EQ(g_calls.tavern_entries, 1);

    WorldState t = open_room_world();
    t.in_village = 1;
    t.village.in_tavern = 1;
    t.map.exit = Vec2{21.0f, 20.5f};
    run_interaction_step(t, TEST_DT, true);
    EXPECT_EQ(g_calls.layouts, 1);
    EXPECT_EQ(t.player.player_pos.x, 25.0f);
    EXPECT_EQ(t.player.player_pos.y, 64.6f);
    EXPECT_EQ(t.player.smooth_pos.y, 64.6f);
    EXPECT_EQ(t.fov_pos.x, 25.0f);
    EXPECT_EQ(t.player.yaw, -0.49f);
    EXPECT_TRUE(has_sound(t, 18));
    set_village_services(saved);
}

TEST(Demolish, Refunds) {
    install_village_services();
    struct Case {
        uint8_t kind, progress, roof;
        uint32_t wood, stone;
        bool sound;
    } cases[] = {
        {6, 5, 0, 2, 0, true},   // finished Storage Chest: half of 4 logs and 1 stone
        {6, 3, 0, 3, 0, true},   // unfinished: what was put in
        {1, 4, 0, 2, 0, true},   // finished Log Wall
        {7, 5, 0, 1, 1, true},   // finished Campfire (2 logs, 3 stones)
        {8, 2, 0, 0, 2, true},   // half a Stone Wall
        {1, 4, 4, 1, 0, true},   // a finished roof comes off first: half of 3 logs
        {1, 4, 2, 1, 0, true},   // a roof with one log in it
        {0, 0, 0, 0, 0, false},  // nothing there
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.player.player_pos = Vec2{80.5f, 50.5f};  // the cell ahead is (82, 50)
        BuildCell& cell = w.village.cells[82 + 192 * 50];
        cell.kind = c.kind;
        cell.progress = c.progress;
        cell.roof = c.roof;
        w.map.blocked[82 + 192 * 50] = c.kind ? 1 : 0;
        demolish_ahead(w);
        EXPECT_EQ(w.village.inv[0], c.wood) << int(c.kind) << "/" << int(c.progress) << "/" << int(c.roof);
        EXPECT_EQ(w.village.inv[1], c.stone);
        EXPECT_EQ(has_sound(w, 17), c.sound);
        if (c.roof) {
            EXPECT_EQ(cell.roof, 0);
            EXPECT_EQ(cell.kind, c.kind);
        } else {
            EXPECT_EQ(cell.kind, 0);
            EXPECT_EQ(w.map.blocked[82 + 192 * 50], 0);
        }
    }
}

TEST(Demolish, OutsideThePlotNothingHappens) {
    install_village_services();
    for (float x : {74.5f, 87.5f}) {  // cells 76 and 89
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.village.build_mode = 1;
        w.player.player_pos = Vec2{x, 50.5f};
        size_t cell = static_cast<size_t>(cell_of(x + 1.7f)) + 192 * 50;
        w.village.cells[cell].kind = 1;
        w.village.cells[cell].progress = 4;
        s.next_frame(TEST_DT);
        s.key(KEY_X);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.village.cells[cell].kind, 1);
        EXPECT_EQ(w.village.inv[0], 0u);
        EXPECT_FALSE(has_sound(w, 17));
    }
}

// The plot's first and last column and row are on it: X takes down a wall
// standing there. One cell beyond is not (nothing is built there; the cell
// is left alone). The player stands 1.7 short of the cell's centre, facing
// it along +x for a column, along +y for a row.
TEST(Demolish, ThePlotsEdgeColumnsAndRowsAreOnIt) {
    install_village_services();
    struct Case {
        int32_t column, row;
        bool along_row;  // faces +y
        bool on_plot;
    } cases[] = {
        {77, 50, false, true}, {88, 50, false, true}, {82, 45, true, true},  {82, 55, true, true},
        {76, 50, false, false}, {89, 50, false, false}, {82, 44, true, false}, {82, 56, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row);
        ScriptedInput s;
        WorldState w = open_room_world();
        w.in_village = 1;
        w.village.build_mode = 1;
        const float x = float(c.column) + 0.5f, y = float(c.row) + 0.5f;
        w.player.player_pos = c.along_row ? Vec2{x, y - 1.7f} : Vec2{x - 1.7f, y};
        w.player.yaw = c.along_row ? 0.5f * 3.14159265f : 0.0f;
        BuildCell& cell = w.village.cells[size_t(c.column) + 192 * size_t(c.row)];
        cell.kind = 1;  // a finished Log Wall: half of its 4 logs back
        cell.progress = 4;
        s.next_frame(TEST_DT);
        s.key(KEY_X);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(cell.kind, c.on_plot ? 0 : 1);
        EXPECT_EQ(w.village.inv[0], c.on_plot ? 2u : 0u);
        EXPECT_EQ(has_sound(w, 17), c.on_plot);
    }
}

}  // namespace
