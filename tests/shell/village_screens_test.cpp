// The village menu and stash screens driven frame by frame with no window:
// what opens them, what closes them, the keys each menu answers and when the
// profile is written; and the brews of a tavern visit, on to a run continued
// from the title.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/draw.h"
#include "platform/files.h"
#include "shell/ui.h"
#include "tests/audio/recording_output.h"
#include "shell/run_file.h"
#include "shell/save_files.h"
#include "tests/shell/loop_fixture.h"
#include "village/kv_text.h"
#include "village/village_home.h"
#include "village/village_menus.h"
#include "village/village_services.h"
#include "village/village_tables.h"

namespace {

struct VillageScreens : LoopFixture {
    void SetUp() override {
        LoopFixture::SetUp();
        install_village_services();
        return_home(*loop.world, true);
    }
    void open(Screen id, uint8_t sub) {
        loop.screen = ScreenState{id, sub, {}};
        loop.next_screen = loop.screen;
    }
    // One frame with a left click at (x, y).
    void click_at(float x, float y) {
        input.next_frame(1.0f / 60);
        input.move_mouse(x, y);
        input.click(MOUSE_LEFT);
        run_frame(loop);
        input.unclick(MOUSE_LEFT);
    }
    bool profile_written() { return file_exists(build_profile_path()); }

    // The player put at `at` on the playing screen, a frame to see what is
    // offered there, then E pressed; the prompt seen before the press.
    std::string interact_at(Vec2 at) {
        WorldState& w = *loop.world;
        w.player.player_pos = w.player.smooth_pos = at;
        frame();
        const std::string prompt(w.prompt.value_or(""));
        press(KEY_E);
        return prompt;
    }
    // Through the tavern's door, to the bar, and Grizzlegut's menu open.
    void order_at_the_bar() {
        open(Screen::Playing, 0);
        EXPECT_EQ(interact_at(Vec2{24.0f, 65.2f}), "[E]  Enter the Grinning Goblin");  // 2.8 from the door
        ASSERT_EQ(loop.world->village.in_tavern, 1);
        EXPECT_EQ(interact_at(Vec2{49.5f, 41.4f}), "[E]  Order from Grizzlegut");  // 1.7 before him
        ASSERT_EQ(loop.screen.id, Screen::VillageMenu);
        ASSERT_EQ(loop.screen.sub, MENU_BREWS);
    }
    // The brews the menu's rows show "in your belly", drawn in one frame.
    std::vector<std::string> brews_shown_drunk() {
        std::vector<DrawTraceEntry> trace;
        set_draw_trace(&trace);
        frame();
        set_draw_trace(nullptr);
        std::vector<std::string> drunk;
        const std::string belly = "   (in your belly)";
        for (const DrawTraceEntry& e : trace)
            if (e.kind == TRACE_TEXT && (e.color.r | e.color.g | e.color.b) != 0 && e.text.ends_with(belly))
                drunk.push_back(e.text.substr(0, e.text.size() - belly.size()));
        return drunk;
    }
};

}  // namespace

// Escape closes every menu type, the empty ones too, back to playing, and
// the profile is saved on closing.
TEST_F(VillageScreens, EscapeClosesEveryMenuAndSaves) {
    for (uint8_t type = 0; type <= 15; ++type) {
        std::filesystem::remove_all(root);
        open(Screen::VillageMenu, type);
        loop.world->action = REQUEST_VILLAGE_FOLK;
        frame();
        EXPECT_EQ(loop.screen.id, Screen::VillageMenu) << int(type);
        EXPECT_FALSE(profile_written()) << int(type);
        press(KEY_ESCAPE);
        EXPECT_EQ(loop.screen.id, Screen::Playing) << int(type);
        EXPECT_EQ(loop.world->action, REQUEST_NONE) << int(type);
        EXPECT_TRUE(profile_written()) << int(type);
    }
}

// Enter accepts and claims the Elder's task and takes a letter, never sounds
// the horn and does nothing at the other menus.
TEST_F(VillageScreens, EnterAtTheElderThePostAndElsewhere) {
    WorldState& w = *loop.world;
    VillageState& v = w.village;
    open(Screen::VillageMenu, MENU_ELDER);
    press(KEY_ENTER);
    EXPECT_EQ(v.q_active, 1);
    EXPECT_EQ(loop.screen.id, Screen::VillageMenu);
    v.inv[ITEM_WOOD] = 8;
    const uint32_t souls = w.player.souls;
    press(KEY_ENTER);
    EXPECT_EQ(v.quest, 1u);
    EXPECT_GT(w.player.souls, souls);

    v.quest = 3;
    v.q_active = 1;
    press(KEY_ENTER);
    EXPECT_EQ(v.raid_wave, 0u) << "Enter never sounds the horn";
    EXPECT_EQ(loop.screen.id, Screen::VillageMenu);
    // The horn's button: a click starts the raid and closes the menu.
    click_at(640, 0.3f * 720 + 280);
    EXPECT_GT(v.raid_wave, 0u);
    EXPECT_EQ(loop.screen.id, Screen::Playing);

    for (uint8_t type : {MENU_FORGE, MENU_OVEN, MENU_BREWS, MENU_BARD, MENU_WART}) {
        open(Screen::VillageMenu, type);
        const WorldState before = w;
        press(KEY_ENTER);
        EXPECT_EQ(loop.screen.id, Screen::VillageMenu) << int(type);
        EXPECT_EQ(w.player.souls, before.player.souls) << int(type);
        EXPECT_EQ(v.inv, before.village.inv) << int(type);
    }

    open(Screen::VillageMenu, MENU_POST);
    press(KEY_ENTER);
    EXPECT_EQ(v.letter_held, 1);
    EXPECT_EQ(loop.screen.id, Screen::Playing) << "taking a letter closes the post";
    open(Screen::VillageMenu, MENU_POST);
    const uint8_t letter = v.letter;
    press(KEY_ENTER);
    EXPECT_EQ(v.letter, letter);
    EXPECT_EQ(loop.screen.id, Screen::VillageMenu) << "no button while a letter is held";
}

// The oven's and the tavern's digit keys buy wherever the pointer is, and a
// refused key buys nothing.
TEST_F(VillageScreens, DigitKeysAtTheOvenAndTheBar) {
    WorldState& w = *loop.world;
    open(Screen::VillageMenu, MENU_OVEN);
    input.move_mouse(5, 5);
    w.player.souls = 29;
    const uint32_t cakes = w.village.inv[ITEM_HONEY_CAKE];
    press(KEY_2);
    EXPECT_EQ(w.village.inv[ITEM_HONEY_CAKE], cakes);
    EXPECT_EQ(w.player.souls, 29u);
    w.player.souls = 30;
    press(KEY_2);
    EXPECT_EQ(w.village.inv[ITEM_HONEY_CAKE], cakes + 1);
    EXPECT_EQ(w.player.souls, 0u);

    open(Screen::VillageMenu, MENU_BREWS);
    w.player.souls = 60;
    press(KEY_2);
    EXPECT_NE(w.player.brew & 2, 0);
    EXPECT_EQ(w.player.souls, 10u);
}

// The pack opens with I on the playing screen and closes with it; the chest
// does not answer I. Store and Take by click.
TEST_F(VillageScreens, PackAndChest) {
    WorldState& w = *loop.world;
    open(Screen::Playing, 0);
    press(KEY_I);
    ASSERT_EQ(loop.screen.id, Screen::Stash);
    EXPECT_EQ(loop.screen.sub, 0);
    press(KEY_I);
    EXPECT_EQ(loop.screen.id, Screen::Playing);

    open(Screen::Playing, 0);
    w.action = REQUEST_STORAGE_CHEST;
    frame();
    ASSERT_EQ(loop.screen.id, Screen::Stash);
    EXPECT_EQ(loop.screen.sub, 1);
    press(KEY_I);
    EXPECT_EQ(loop.screen.id, Screen::Stash);

    // 5 wood in the pack, 3 in the chest: Store moves five, Take all eight back.
    w.village.inv[ITEM_WOOD] = 5;
    w.village.stash[ITEM_WOOD] = 3;
    const float L = (1280 - 704) / 2.0f, R = L + 704, row_y = 0.25f * 720 + 19;
    click_at(R - 257, row_y);
    EXPECT_EQ(w.village.inv[ITEM_WOOD], 0u);
    EXPECT_EQ(w.village.stash[ITEM_WOOD], 8u);
    click_at(R - 112, row_y);
    EXPECT_EQ(w.village.inv[ITEM_WOOD], 8u);
    EXPECT_EQ(w.village.stash[ITEM_WOOD], 0u);

    // Eating bread from the pack at 90 of 100.
    open(Screen::Stash, 0);
    w.player.max_health = 100;
    w.player.health = 90;
    w.village.inv[ITEM_BREAD] = 1;
    click_at(R - 56, 0.25f * 720 + 41 * ITEM_BREAD + 19);
    EXPECT_EQ(w.player.health, 100.0f);
    EXPECT_EQ(w.village.inv[ITEM_BREAD], 0u);
}

// The pack's totals line as the pack screen draws it (its frame traced): a
// count of one beside the singular, none and many beside the plural.
TEST_F(VillageScreens, PackCountsReadInTheSingularForOne) {
    struct Case {
        uint32_t souls, bombs, elixirs;
        const char* totals;  // after "Health 90 / 100"
    };
    const std::string dot = "   \xC2\xB7   ";
    const Case cases[] = {
        {1, 1, 1, "1 soul   \xC2\xB7   1 firebomb   \xC2\xB7   1 elixir"},
        {2, 2, 2, "2 souls   \xC2\xB7   2 firebombs   \xC2\xB7   2 elixirs"},
        {0, 0, 0, "0 souls   \xC2\xB7   0 firebombs   \xC2\xB7   0 elixirs"},
        {150, 1, 3, "150 souls   \xC2\xB7   1 firebomb   \xC2\xB7   3 elixirs"},
    };
    PlayerState& p = loop.world->player;
    p.max_health = 100;
    p.health = 90;
    std::vector<DrawTraceEntry> trace;
    for (const Case& c : cases) {
        p.souls = c.souls;
        p.bombs = c.bombs;
        p.elixirs = c.elixirs;
        open(Screen::Stash, 0);
        trace.clear();
        set_draw_trace(&trace);
        frame();
        set_draw_trace(nullptr);
        ASSERT_EQ(loop.screen.id, Screen::Stash);
        std::vector<std::string> lines;
        for (const DrawTraceEntry& e : trace)
            if (e.kind == TRACE_TEXT && e.text.rfind("Health ", 0) == 0) lines.push_back(e.text);
        ASSERT_FALSE(lines.empty()) << "the pack drew no totals line";
        for (const std::string& line : lines) EXPECT_EQ(line, "Health 90 / 100" + dot + c.totals);
    }
}

// The Elder's task as the screen draws it (its frame traced): each goal
// beside the noun it counts, or the depth's numeral, and the reward in souls.
TEST_F(VillageScreens, TheEldersGoalsStandBesideTheirNouns) {
    struct Case {
        uint64_t quest;
        const char* objective;
        const char* reward;
    };
    const Case cases[] = {
        {0, "Fell trees with the greataxe and bring 8 wood to the Elder.", "Reward: 40 souls and fresh bread"},
        {2, "Step through the portal and reach Depth II.", "Reward: 84 souls and fresh bread"},
        {3, "Sound the horn and hold Dadaziriv through 3 waves of the Hollow.", "Reward: 106 souls and fresh bread"},
        {4, "Slay 30 creatures beyond the portal.", "Reward: 128 souls and fresh bread"},
        {5, "Split boulders with the greataxe and bring 6 stone.", "Reward: 150 souls and fresh bread"},
        {7, "Bring 4 iron ore up from the deep.", "Reward: 194 souls and fresh bread"},
        {14, "Slay 60 creatures beyond the portal.", "Reward: 188 souls and fresh bread"},
    };
    std::vector<DrawTraceEntry> trace;
    for (const Case& c : cases) {
        loop.world->village.quest = c.quest;
        loop.world->village.q_active = 0;
        open(Screen::VillageMenu, MENU_ELDER);
        trace.clear();
        set_draw_trace(&trace);
        frame();
        set_draw_trace(nullptr);
        std::string texts;  // every text drawn, one a line
        for (const DrawTraceEntry& e : trace)
            if (e.kind == TRACE_TEXT) texts += e.text + "\n";
        EXPECT_NE(texts.find(std::string(c.objective) + "\n"), std::string::npos) << texts;
        EXPECT_NE(texts.find(std::string(c.reward) + "\n"), std::string::npos) << texts;
    }
}

TEST_F(VillageScreens, FolkRequestOpensItsMenu) {
    open(Screen::Playing, 0);
    loop.world->action = REQUEST_VILLAGE_FOLK;
    loop.world->action_npc = MENU_FISHER;
    frame();
    EXPECT_EQ(loop.screen.id, Screen::VillageMenu);
    EXPECT_EQ(loop.screen.sub, MENU_FISHER);
}

// Closing the pack in a depth writes no profile; in the village it does.
TEST_F(VillageScreens, PackSavesOnlyInTheVillage) {
    loop.world->in_village = 0;
    open(Screen::Stash, 0);
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_FALSE(profile_written());
    loop.world->in_village = 1;
    open(Screen::Stash, 0);
    press(KEY_ESCAPE);
    EXPECT_TRUE(profile_written());
}

// Each folk choice that is carried out plays effect 18 once at level 0.7
// (0.7 × master 1 × effects 1 × 1.2 = 0.84 at the output); a refused one
// plays nothing. Buttons are centred at 0.36 h + 80 s + 62 s k.
TEST_F(VillageScreens, FolkChoicesPlayTheRewardAtSevenTenths) {
    RecordingOutput out;
    loop.audio.output = &out;
    loop.audio.master = loop.audio.sfx = 1.0f;
    loop.audio.muted = false;
    loop.audio.effects.clear();
    for (uint8_t id = 0; id < 23; ++id) {
        const uint8_t bytes[1] = {id};
        loop.audio.effects.push_back(LoadedSound{id, load_shared_sound(out, bytes)});
    }
    const SoundId reward = loop.audio.effects[18].sound->id();
    struct Case {
        uint8_t type;
        uint32_t option;
        uint32_t souls, wood;
        bool taken;
    };
    const Case cases[] = {
        {MENU_BARD, 0, 0, 0, true},      {MENU_TINKERER, 0, 25, 0, true}, {MENU_TINKERER, 1, 45, 0, true},
        {MENU_CAPTAIN, 0, 60, 4, true},  {MENU_FISHER, 0, 0, 0, true},    {MENU_FARMER, 0, 0, 3, true},
        {MENU_TINKERER, 0, 24, 0, false}, {MENU_FARMER, 0, 0, 2, false},
    };
    const float s = ui_scale_for(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " option " << c.option);
        WorldState& w = *loop.world;
        w.player.souls = c.souls;
        w.village.inv[ITEM_WOOD] = c.wood;
        w.village.fished = 0;
        open(Screen::VillageMenu, c.type);
        frame();
        out.calls.clear();
        click_at(640, 0.36f * 720 + 80 * s + 62 * s * float(c.option));
        size_t rewards = 0;
        for (const RecordedCall& call : out.of_kind(RecordedCall::PLAY)) {
            if (call.sound != reward) continue;
            ++rewards;
            EXPECT_FLOAT_EQ(call.volume, 0.84f);
        }
        EXPECT_EQ(rewards, c.taken ? 1u : 0u);
        EXPECT_EQ(w.player.souls, c.taken ? 0u : c.souls);
        input.next_frame(1.0f / 60);
    }
    // Every sound loaded into the recording output goes before it does: the
    // effects, and any music the frames loaded there.
    loop.audio.effects.clear();
    loop.audio.music_slots = {};
    loop.audio.output = nullptr;
}

// A night at the bar: each brew drunk adds to those before it, whatever the
// order; none replaces another. The player walks in through the door, orders
// from Grizzlegut and drinks with the digit keys. Prices 45, 50, 40 and 55
// souls; Troll-Blood Tonic raises the maximum health from 100 to 140 and it
// stays there while the others are drunk after it.
TEST_F(VillageScreens, BrewsDrunkOneAfterAnotherAllStay) {
    struct Drink {
        uint16_t key;
        uint8_t brews;  // the brew bits after it
        uint32_t souls;  // left
        float max_health;
        std::vector<std::string> shown;  // the rows "in your belly"
    };
    struct Night {
        const char* name;
        std::vector<Drink> drinks;
    };
    const Night nights[] = {
        {"in the menu's order",
         {{KEY_1, 0b0001, 145, 100.0f, {"Swamp Grog"}},
          {KEY_2, 0b0011, 95, 140.0f, {"Swamp Grog", "Troll-Blood Tonic"}},
          {KEY_3, 0b0111, 55, 140.0f, {"Swamp Grog", "Troll-Blood Tonic", "Quickfoot Fizz"}},
          {KEY_4, 0b1111, 0, 140.0f, {"Swamp Grog", "Troll-Blood Tonic", "Quickfoot Fizz", "Lucky Stout"}}}},
        {"the Tonic first, the Stout before the Fizz",
         {{KEY_2, 0b0010, 140, 140.0f, {"Troll-Blood Tonic"}},
          {KEY_4, 0b1010, 85, 140.0f, {"Troll-Blood Tonic", "Lucky Stout"}},
          {KEY_3, 0b1110, 45, 140.0f, {"Troll-Blood Tonic", "Quickfoot Fizz", "Lucky Stout"}},
          {KEY_2, 0b1110, 45, 140.0f, {"Troll-Blood Tonic", "Quickfoot Fizz", "Lucky Stout"}},  // 5 short
          {KEY_1, 0b1111, 0, 140.0f, {"Swamp Grog", "Troll-Blood Tonic", "Quickfoot Fizz", "Lucky Stout"}}}},
    };
    for (const Night& night : nights) {
        SCOPED_TRACE(night.name);
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        return_home(*loop.world, true);
        WorldState& w = *loop.world;
        w.player.souls = 190;
        ASSERT_NO_FATAL_FAILURE(order_at_the_bar());
        for (const Drink& d : night.drinks) {
            SCOPED_TRACE(testing::Message() << "key " << char('1' + (d.key - KEY_1)));
            press(d.key);
            EXPECT_EQ(w.player.brew, d.brews);
            EXPECT_EQ(w.player.souls, d.souls);
            EXPECT_EQ(w.player.max_health, d.max_health);
            EXPECT_EQ(brews_shown_drunk(), d.shown);
        }
        // Leaving the bar writes them all to the profile.
        press(KEY_ESCAPE);
        EXPECT_EQ(loop.screen.id, Screen::Playing);
        EXPECT_EQ(read_kv_value(read_file(build_profile_path()).value_or(""), "brew"), "15");
    }
}

// Every brew lasts the expedition, also when the game is closed on the way
// and the run continued: drunk at the bar, out of the tavern, through the
// portal (run.txt and profile.txt are written as the first depth is
// entered), then "Continue descent" on the title brings back each of the
// four brews and all four together. Troll-Blood Tonic's maximum of 140 comes
// back with it, and the health of 140 the player set out with.
TEST_F(VillageScreens, AContinuedRunKeepsEveryBrew) {
    struct Case {
        std::vector<uint16_t> keys;
        uint8_t brews;
        float max_health;
    };
    const Case cases[] = {
        {{KEY_1}, 0b0001, 100.0f},  // Swamp Grog
        {{KEY_2}, 0b0010, 140.0f},  // Troll-Blood Tonic
        {{KEY_3}, 0b0100, 100.0f},  // Quickfoot Fizz
        {{KEY_4}, 0b1000, 100.0f},  // Lucky Stout
        {{KEY_1, KEY_2, KEY_3, KEY_4}, 0b1111, 140.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "brews " << int(c.brews));
        std::filesystem::remove_all(root);
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        return_home(*loop.world, true);
        loop.world->player.souls = 190;
        ASSERT_NO_FATAL_FAILURE(order_at_the_bar());
        for (uint16_t key : c.keys) press(key);
        press(KEY_ESCAPE);
        ASSERT_EQ(loop.world->player.brew, c.brews);
        EXPECT_EQ(interact_at(Vec2{49.5f, 52.3f}), "[E]  Step back outside");
        ASSERT_EQ(loop.world->village.in_tavern, 0);
        EXPECT_EQ(interact_at(loop.world->map.exit), "[E]  Step through the portal");
        frame();
        ASSERT_EQ(loop.world->in_village, 0);
        ASSERT_TRUE(file_exists(build_run_path()));
        EXPECT_EQ(read_kv_value(read_file(build_profile_path()).value_or(""), "brew"), std::to_string(c.brews));

        // The game closed; the next one's title offers the run.
        loop.world = std::make_unique<WorldState>(new_game_state(9));
        open(Screen::TitleHelp, 0);
        press(KEY_ESCAPE);
        ASSERT_EQ(loop.screen.id, Screen::Title);
        ASSERT_TRUE(loop.run_exists);
        click_at(640 + 278, 0.32f * 720 - 28);  // "Continue descent"
        ASSERT_EQ(loop.screen.id, Screen::Playing);
        const PlayerState& p = loop.world->player;
        EXPECT_EQ(loop.world->depth, 1u);
        EXPECT_EQ(p.brew, c.brews);
        EXPECT_EQ(p.max_health, c.max_health);
        EXPECT_EQ(p.health, c.max_health);
    }
}
