// The front screens and the settings screen driven frame by frame through the
// scripted input, no window; what they draw is read from the draw trace.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/menu_backdrop.h"
#include "shell/roman_numeral.h"
#include "shell/run_file.h"
#include "shell/settings_screen.h"
#include "presence/ipc_frame.h"
#include "tests/presence/fake_discord.h"
#include "tests/shell/loop_fixture.h"
#include "tests/shell/settings_writes.h"

namespace fs = std::filesystem;

namespace {

constexpr float W = LOOP_WINDOW_W, H = LOOP_WINDOW_H;
constexpr float TOP = 0.19f * H;    // the settings screen's first row line
constexpr float LEFT_X = W / 2 - 490, RIGHT_X = W / 2 + 30;

struct Trace {
    std::vector<DrawTraceEntry> entries;
    Trace() { set_draw_trace(&entries); }
    ~Trace() { set_draw_trace(nullptr); }
    // The last text entry with this text that is not a black shadow copy.
    const DrawTraceEntry* text(const std::string& t) const {
        const DrawTraceEntry* found = nullptr;
        for (const DrawTraceEntry& e : entries)
            if (e.kind == TRACE_TEXT && e.text == t && (e.color.r | e.color.g | e.color.b) != 0) found = &e;
        return found;
    }
};

struct FrontFixture : LoopFixture {
    // One frame with a left click at (x, y), then the button comes up.
    void click_at(float x, float y, int button = MOUSE_LEFT) {
        input.next_frame(1.0f / 60);
        input.move_mouse(x, y);
        input.click(button);
        run_frame(loop);
        input.next_frame(1.0f / 60);
        input.unclick(button);
        run_frame(loop);
    }
    void press(uint16_t key) {
        input.next_frame(1.0f / 60);
        input.key(key);
        run_frame(loop);
        input.next_frame(1.0f / 60);
        input.unkey(key);
        run_frame(loop);
    }
    Settings saved_settings() const {
        auto text = read_file(build_settings_path());
        EXPECT_TRUE(text.has_value()) << "settings.txt was not written";
        return parse_settings(text.value_or(""));
    }
    void remove_saved_settings() { fs::remove(build_settings_path()); }
    float binding_row_y(int action) const { return TOP + 16 + 25.0f * float(action); }
};

// ---- motes ----

TEST(MenuMotes, SameFromTheSeedEveryTimeAndWithinTheirRanges) {
    std::vector<MenuMote> a = make_menu_motes(), b = make_menu_motes();
    ASSERT_EQ(a.size(), 90u);
    float sum_x = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].phase, b[i].phase);
        EXPECT_TRUE(a[i].x >= 0 && a[i].x < 1 && a[i].y >= 0 && a[i].y < 1) << i;
        EXPECT_TRUE(a[i].drift_x >= -0.01f && a[i].drift_x <= 0.02f) << i;
        EXPECT_TRUE(a[i].drift_y >= -0.09f && a[i].drift_y < -0.02f) << i;  // every mote rises
        EXPECT_TRUE(a[i].size >= 1 && a[i].size <= 3.2f) << i;
        EXPECT_TRUE(a[i].phase >= 0 && a[i].phase < 6) << i;
        sum_x += a[i].x;
    }
    EXPECT_NEAR(sum_x / 90, 0.5f, 0.1f);           // spread across the width
    EXPECT_NE(a[0].x, a[1].x);
    EXPECT_NE(a[0].x, a[0].y);                       // six different draws per mote
}

TEST(MenuMotes, OnlyAMotePastTheTopComesBackAtTheBottom) {
    uint64_t rng = BACKDROP_RNG_SEED;
    std::vector<MenuMote> motes(2);
    motes[0] = MenuMote{0.25f, -0.049f, 0, 0, 1, 0};
    motes[1] = MenuMote{0.25f, -0.051f, 0, 0, 1, 0};
    move_menu_motes(motes, rng, 0, 0);  // no drift, no sway at t = 0 with phase 0
    EXPECT_FLOAT_EQ(motes[0].y, -0.049f);
    EXPECT_FLOAT_EQ(motes[0].x, 0.25f);
    EXPECT_FLOAT_EQ(motes[1].y, 1.05f);
    uint64_t fresh = BACKDROP_RNG_SEED;
    EXPECT_EQ(motes[1].x, next_backdrop_float(fresh));  // the re-spawn generator's first draw
    EXPECT_EQ(rng, fresh);                              // stepped once, only for the re-spawn
    EXPECT_NE(motes[1].x, 0.25f);
}

TEST(MenuMotes, DriftAndSwayMoveAMoteUpward) {
    uint64_t rng = BACKDROP_RNG_SEED;
    std::vector<MenuMote> motes{MenuMote{0.5f, 0.5f, 0.01f, -0.05f, 2, 1.0f}};
    move_menu_motes(motes, rng, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(motes[0].y, 0.5f - 0.025f);
    EXPECT_FLOAT_EQ(motes[0].x, 0.5f + 0.005f + 0.0006f * std::sin(0.7f * 2.0f + 1.0f));
    EXPECT_EQ(rng, BACKDROP_RNG_SEED);
}

TEST_F(FrontFixture, TheBackdropMovesTheLoopsMotesEachFrame) {
    show(Screen::TitleHelp);
    float y0 = loop.menu_motes[0].y;
    frame(0.02f);
    EXPECT_FLOAT_EQ(loop.menu_motes[0].y, y0 + loop.menu_motes[0].drift_y * 0.02f);
}

TEST(MoteBackdrop, WarmBandsOnTheIntroDarkRedElsewhere) {
    ScriptedInput input;
    input.resize(1050, 720);
    UiFonts ui;
    for (bool warm : {true, false}) {
        std::vector<MenuMote> motes = make_menu_motes();
        uint64_t rng = BACKDROP_RNG_SEED;
        Trace trace;
        draw_mote_backdrop(motes, rng, 0.016f, 1.0f, ui, warm);
        int bands = 0, motes_drawn = 0;
        for (const DrawTraceEntry& e : trace.entries) {
            if (e.kind == TRACE_RECTANGLE && e.w == 1050 && e.h == 0.45f * 720) {
                ++bands;
                EXPECT_EQ(e.color.r, warm ? 200 : 120);
                EXPECT_EQ(e.color.g, warm ? 70 : 40);
            }
            if (e.kind == TRACE_POLY && e.sides == 20) ++motes_drawn;
        }
        EXPECT_EQ(bands, 24);
        EXPECT_EQ(motes_drawn, 2 * 90);  // a halo and a core per mote
        EXPECT_EQ(trace.entries.back().kind, TRACE_TEXTURE);  // the vignette over everything
    }
}

TEST(MenuButton, ShrinksWithTheWindowAndNeedsThePressInside) {
    ScriptedInput input;
    input.resize(525, 360);  // u = 0.5
    UiFonts ui;
    const float cx = 262, top = 100;  // the rectangle is 228 wide, 32 high
    struct Case { float mx, my; bool pressed; bool want; };
    const Case cases[] = {
        {cx, top + 16, true, true},
        {cx + 114, top + 32, true, true},     // the bottom-right corner counts
        {cx + 115, top + 16, true, false},    // just right of it
        {cx, top + 33, true, false},          // just below
        {cx, top + 16, false, false},         // hovered without a press
    };
    for (const Case& c : cases) {
        input.next_frame(1.0f / 60);
        input.move_mouse(c.mx, c.my);
        ui.clicked = c.pressed;
        Trace trace;
        EXPECT_EQ(draw_menu_button(ui, cx, top, "Host online", "Open a lobby"), c.want) << c.mx << "," << c.my;
        const DrawTraceEntry* title = trace.text("Host online");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->size, 11);  // 22 u
    }
}

// ---- intro art ----

TEST(TitleBackdrop, TitleAndTaglineAppearOnTheirSchedule) {
    ScriptedInput input;
    input.resize(1050, 720);
    UiFonts ui;
    struct Case { float t; bool title; };
    for (Case c : {Case{0.0f, false}, Case{1.4f, false}, Case{1.6f, true}, Case{2.6f, true}}) {
        Trace trace;
        draw_title_backdrop(ui, c.t);
        EXPECT_EQ(trace.text("ORVEK VORNE") != nullptr, c.title) << c.t;
        EXPECT_EQ(trace.text(std::string(INTRO_TAGLINE)) != nullptr, c.title) << c.t;
        if (c.t >= 2.52f) {
            EXPECT_EQ(trace.text(std::string(INTRO_TAGLINE))->color.a, 255) << "fully shown";
        }
    }
    EXPECT_EQ(INTRO_TAGLINE.size(), 37u);
}

TEST(TitleBackdrop, TheFlashRingIsBrightestAt175Seconds) {
    ScriptedInput input;
    input.resize(1050, 720);
    UiFonts ui;
    auto flash_alpha = [&](float t) {
        Trace trace;
        draw_title_backdrop(ui, t);
        int best = 0;  // the ring of radius 82 + 18 g drawn with the emblem
        for (const DrawTraceEntry& e : trace.entries)
            if (e.kind == TRACE_POLY_LINES && e.color.r == 255 && e.color.g == 209) best = std::max(best, int(e.color.a));
        return best;
    };
    EXPECT_EQ(flash_alpha(1.75f), int(std::lround(0.78f * 255)));
    EXPECT_LT(flash_alpha(1.5f), flash_alpha(1.75f));
    EXPECT_EQ(flash_alpha(2.3f), 0);
}

// ---- intro screen ----

TEST_F(FrontFixture, IntroShowsTheSkipPromptOnlyAfterAWhile) {
    show(Screen::Intro);
    {
        Trace trace;
        frame(0.3f / 10);
        EXPECT_EQ(trace.text("Press any key to skip"), nullptr);
    }
    while (loop.game_clock < 0.56f) frame(0.03f);
    Trace trace;
    frame(0.01f);
    const DrawTraceEntry* prompt = trace.text("Press any key to skip");
    ASSERT_NE(prompt, nullptr);
    EXPECT_NEAR(prompt->y, H - 28, 1);
}

// ---- title screen ----

TEST_F(FrontFixture, ARunFileAddsContinueAndMovesTheColumnDown) {
    const char* labels[] = {"Enter Dadaziriv", "Multiplayer", "Combat Preview", "Controls & Help", "Settings",
                            "Quit"};
    std::vector<float> without;
    {
        Trace trace;
        frame();
        EXPECT_EQ(trace.text("Continue descent"), nullptr);
        for (const char* l : labels) {
            ASSERT_NE(trace.text(l), nullptr) << l;
            without.push_back(trace.text(l)->y);
        }
        EXPECT_NEAR(without[0], 0.32f * H + 0.32f * 24, 1);  // "Enter Dadaziriv" centred on 0.32 H
    }

    // A run file appears; entering the title from its help page notices it.
    create_folders(parent_folder(build_settings_path()));
    ASSERT_TRUE(write_file_replacing(parent_folder(build_settings_path()) + "/run.txt", "depth=3\n"));
    show(Screen::TitleHelp);
    press(KEY_ESCAPE);
    ASSERT_EQ(loop.screen.id, Screen::Title);
    ASSERT_TRUE(loop.run_exists);
    {
        Trace trace;
        frame();
        const DrawTraceEntry* cont = trace.text("Continue descent");
        ASSERT_NE(cont, nullptr);
        EXPECT_NEAR(cont->y, 0.32f * H - 28 + 0.32f * 24, 1);
        for (size_t i = 0; i < without.size(); ++i) {
            ASSERT_NE(trace.text(labels[i]), nullptr) << labels[i];
            EXPECT_FLOAT_EQ(trace.text(labels[i])->y - without[i], 26) << labels[i];
        }
    }

    // A run file that went bad while the title showed can't be continued: the
    // click takes the button away, keeps the file aside and says so.
    ASSERT_TRUE(write_file_replacing(parent_folder(build_settings_path()) + "/run.txt", "souls=3\n"));
    click_at(W / 2 + 278, 0.32f * H - 28);
    EXPECT_EQ(loop.screen.id, Screen::Title);
    EXPECT_FALSE(loop.run_exists);
    EXPECT_EQ(read_file(build_run_path() + ".unreadable").value_or("none"), "souls=3\n");
    ASSERT_EQ(loop.toasts.size(), 1u);
    EXPECT_EQ(loop.toasts[0].text, "Unreadable file kept aside as run.txt.unreadable");
    Trace trace;
    frame();
    EXPECT_EQ(trace.text("Continue descent"), nullptr);
    EXPECT_FLOAT_EQ(trace.text("Enter Dadaziriv")->y, without[0]);
}

// A run file the game can't continue is judged as the title is entered, as
// every save file is: kept aside, named in a notice, and "Continue descent"
// is not offered, then or at the next visit.
TEST_F(FrontFixture, AnUnusableRunFileIsKeptAsideAtTheTitle) {
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"no depth", "souls=3\nkills=2\n"},
        {"negative depth", "depth=-2\nsouls=3\n"},
        {"empty", ""},
        {"CR only", "depth=3\rsouls=5\r"},
        {"NUL byte", std::string("depth=3\n\0souls=5\n", 17)},
        {"not UTF-8", "depth=3\nsouls=\xFF\xFE\n"},
        {"over the size limit", "depth=3\n" + std::string(SAVE_FILE_READ_LIMIT, '#')},
    };
    const std::string run = build_run_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        ASSERT_TRUE(create_folders(save_folder()));
        ASSERT_TRUE(write_file_replacing(run, c.bytes));
        loop.toasts.clear();
        loop.run_exists = true;
        show(Screen::TitleHelp);
        press(KEY_ESCAPE);
        ASSERT_EQ(loop.screen.id, Screen::Title);
        EXPECT_FALSE(loop.run_exists);
        EXPECT_FALSE(path_entry_exists(run));
        EXPECT_TRUE(read_file(run + ".unreadable", 2 * SAVE_FILE_READ_LIMIT) == c.bytes) << "the kept copy differs";
        ASSERT_EQ(loop.toasts.size(), 1u);
        EXPECT_EQ(loop.toasts[0].text, "Unreadable file kept aside as run.txt.unreadable");
        {
            Trace trace;
            frame();
            EXPECT_EQ(trace.text("Continue descent"), nullptr);
        }
        // The next visit finds nothing to say and nothing to continue.
        show(Screen::TitleHelp);
        press(KEY_ESCAPE);
        EXPECT_FALSE(loop.run_exists);
        EXPECT_EQ(loop.toasts.size(), 1u);
        EXPECT_FALSE(path_entry_exists(run + ".unreadable.1"));
    }
}

// A run file that reads continues the descent at its depth, with its values.
TEST_F(FrontFixture, ContinueDescentRestoresTheRun) {
    create_folders(parent_folder(build_settings_path()));
    ASSERT_TRUE(write_file_replacing(parent_folder(build_settings_path()) + "/run.txt",
                                     "depth=3\nsouls=250\nkills=9\nstats=2,0,0,0,0\n"));
    show(Screen::TitleHelp);
    press(KEY_ESCAPE);
    ASSERT_TRUE(loop.run_exists);
    loop.new_best = true;
    click_at(W / 2 + 278, 0.32f * H - 28);
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(loop.world->depth, 3u);
    EXPECT_EQ(loop.world->in_village, 0);
    EXPECT_EQ(loop.world->player.souls, 250u);
    EXPECT_EQ(loop.world->kills, 9u);
    EXPECT_EQ(loop.world->player.max_health, 136.0f);
    EXPECT_FALSE(loop.new_best);
}

TEST_F(FrontFixture, TitleButtonsOpenTheirScreensAndRememberTheWayBack) {
    const float col = W / 2 + 278, y1 = 0.32f * H;
    struct Case { const char* name; float x, y; Screen want; };
    const Case cases[] = {
        {"Multiplayer", col, y1 + 54, Screen::MultiplayerMenu},
        {"Controls & Help", col, y1 + 160, Screen::TitleHelp},
        {"Settings", col - 83, y1 + 210, Screen::SettingsMenu},
        {"Credits", W - 94, H - 58, Screen::Credits},
        {"Combat Preview", col, y1 + 110, Screen::Bestiary},
    };
    for (const Case& c : cases) {
        show(Screen::Title);
        loop.settings_return = loop.credits_return = ScreenState{Screen::Pause, 0, {}};
        click_at(c.x, c.y);
        EXPECT_EQ(loop.screen.id, c.want) << c.name;
        if (c.want == Screen::SettingsMenu) {
            EXPECT_EQ(loop.settings_return.id, Screen::Title);
        }
        if (c.want == Screen::Credits) {
            EXPECT_EQ(loop.credits_return.id, Screen::Title);
        }
        if (c.want == Screen::Bestiary) {  // a fresh world showing the Hollow King
            EXPECT_EQ(loop.bestiary_index, 11u);
            EXPECT_EQ(loop.world->creatures.size(), 1u);
        }
    }
    show(Screen::Title);
    click_at(col + 83, y1 + 210);  // Quit
    EXPECT_TRUE(loop.quit);
}

TEST_F(FrontFixture, LifetimeLineOnlyWithABestDepth) {
    {
        Trace trace;
        frame();
        for (const DrawTraceEntry& e : trace.entries)
            EXPECT_EQ(e.text.find("Deepest descent"), std::string::npos);
    }
    loop.lifetime.best_depth = 14;
    loop.lifetime.kills = 321;
    loop.lifetime.victories = 2;
    Trace trace;
    frame();
    EXPECT_NE(trace.text("Deepest descent: Depth XIV    \u00b7    Foes slain: 321    \u00b7    Kings felled: 2"),
              nullptr);
}

// Whatever save.txt says, the depth is drawn with a handful of letters: the
// numeral up to 3999, plain digits past it.
TEST_F(FrontFixture, TheDeepestDepthIsDrawnBounded) {
    struct Case { uint32_t depth; const char* shown; };
    const Case cases[] = {
        {1, "I"}, {14, "XIV"}, {3888, "MMMDCCCLXXXVIII"}, {3999, "MMMCMXCIX"}, {4000, "4000"},
        {1000000, "1000000"}, {4294967295u, "4294967295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_depth_numeral(c.depth), c.shown) << c.depth;
        loop.lifetime.best_depth = c.depth;
        Trace trace;
        frame();
        EXPECT_NE(trace.text(std::string("Deepest descent: Depth ") + c.shown +
                             "    \u00b7    Foes slain: 0    \u00b7    Kings felled: 0"),
                  nullptr)
            << c.depth;
    }
}

TEST_F(FrontFixture, HelpRowsFollowTheBindings) {
    show(Screen::TitleHelp);
    loop.settings.bindings[ACTION_BOLT] = key_binding(KEY_R);
    loop.settings.bindings[ACTION_ATTACK] = mouse_binding(MOUSE_RIGHT);
    Trace trace;
    frame();
    EXPECT_NE(trace.text("R / F"), nullptr);
    EXPECT_NE(trace.text("Right click"), nullptr);
    EXPECT_NE(trace.text("W A S D"), nullptr);
    EXPECT_NE(trace.text("L Shift / Space"), nullptr);
    const DrawTraceEntry* last = trace.text("Esc");
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->y, 0.23f * H + 11 * 29, 1);
}

// ---- credits and transition ----

TEST_F(FrontFixture, CreditsBackReturnsToItsOpener) {
    for (Screen opener : {Screen::Title, Screen::Pause}) {
        loop.credits_return = ScreenState{opener, 0, {}};
        show(Screen::Credits);
        {
            Trace trace;
            frame();
            EXPECT_NE(trace.text("CREDITS"), nullptr);
            EXPECT_NE(trace.text("Special thanks"), nullptr);
            EXPECT_NE(trace.text("Orvek Vorne v1.2.4  \u00b7  Quenlow Update"), nullptr);
        }
        click_at(W / 2, H - 52);
        EXPECT_EQ(loop.screen.id, opener);
    }
}

TEST_F(FrontFixture, TransitionShowsForOneFrame) {
    show(Screen::Transition);
    loop.transition_backdrop = ScreenState{Screen::Title, 0, {}};
    frame();
    EXPECT_EQ(loop.screen.id, Screen::Title);
}

// ---- settings screen ----

TEST_F(FrontFixture, EverySettingsRowChangesItsValueAndSavesAtOnce) {
    const float view = TOP + 168;
    const float row0 = view + 78 + 25;  // the first switch row
    const float voice = TOP + 16 + 400;
    struct Case {
        const char* name;
        float x, y;
        int button;
        bool (*check)(const Settings&);
    };
    const Case cases[] = {
        {"Screen shake", LEFT_X + 200, row0 + 39 + 20, MOUSE_LEFT, [](const Settings& s) { return !s.shake; }},
        {"Head bob", LEFT_X + 200, row0 + 78 + 20, MOUSE_LEFT, [](const Settings& s) { return !s.camfx; }},
        {"3D resolution", LEFT_X + 200, row0 + 117 + 18, MOUSE_LEFT,
         [](const Settings& s) { return s.render_quality == 0; }},  // Auto steps round to Performance
        {"Song forward", LEFT_X + 200, row0 + 156 + 18, MOUSE_LEFT, [](const Settings& s) { return s.song == 1; }},
        {"Song back", LEFT_X + 200, row0 + 156 + 18, MOUSE_RIGHT, [](const Settings& s) { return s.song == 23; }},
        {"Shader look", LEFT_X + 200, row0 + 195 + 18, MOUSE_LEFT,
         [](const Settings& s) { return s.shader_style == 1; }},
        {"Voice casting", RIGHT_X + 200, voice + 2 + 16, MOUSE_LEFT, [](const Settings& s) { return s.voice_cast; }},
        {"Co-op voice chat", RIGHT_X + 200, voice + 38 + 16, MOUSE_LEFT,
         [](const Settings& s) { return s.voice_chat == 3; }},
        {"Discord presence", RIGHT_X + 200, voice + 74 + 13, MOUSE_LEFT,
         [](const Settings& s) { return !s.discord_presence; }},
    };
    for (const Case& c : cases) {
        loop.settings = Settings{};
        show(Screen::SettingsMenu);
        remove_saved_settings();
        click_at(c.x, c.y, c.button);
        EXPECT_TRUE(c.check(loop.settings)) << c.name;
        EXPECT_TRUE(c.check(saved_settings())) << c.name << ": not in settings.txt";
        EXPECT_EQ(loop.screen.id, Screen::SettingsMenu) << c.name;
    }
}

// Opening the settings screen from the title (the click's release comes on
// the screen's first frame), looking, clicking where nothing is and leaving
// by Back changes no setting, and writes nothing: no settings.txt made, and
// with a folder named settings.txt in its place, no failed write and no
// notice. Before, the opening click's release and Back each wrote it.
TEST_F(FrontFixture, OpeningAndLeavingTheSettingsWritesNothing) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "settings.txt a folder" : "no settings.txt");
        loop.toasts.clear();
        remove_saved_settings();
        if (blocked) {
            ASSERT_TRUE(create_folders(build_settings_path()));
        }
        SettingsWrites writes;
        show(Screen::Title);
        click_at(W / 2 + 278 - 83, 0.32f * H + 210);  // "Settings"
        EXPECT_EQ(loop.screen.id, Screen::SettingsMenu);
        for (int i = 0; i < 30; ++i) frame();
        click_at(40, H / 2);  // left of every row
        for (int i = 0; i < 30; ++i) frame();
        click_at(W / 2 + 140, H - 44);  // "Back"
        EXPECT_EQ(loop.screen.id, Screen::Title);
        for (int i = 0; i < 30; ++i) frame();
        const SettingsWrites::Counts counts = writes.stop();
        EXPECT_EQ(counts.started, 0) << "settings.txt written";
        EXPECT_EQ(counts.failed, 0) << counts.said;
        EXPECT_EQ(settings_notices(loop.toasts), 0);
        EXPECT_EQ(path_entry_exists(build_settings_path()), blocked);
        fs::remove(build_settings_path());
    }
}

// Each kind of change, made once through the screen as a player makes it,
// writes settings.txt once, with the change in it; with a folder named
// settings.txt in its place, that one write fails and one notice tells it,
// a second after the change. Each change is made from the settings the case
// before left (each a change of them), so that nothing but the change
// differs from what was last written. Before, a click's press and its
// release each wrote, and with the folder two notices stood one under the
// other.
TEST_F(FrontFixture, OneChangeWritesSettingsOnceAndOneFailureShowsOneNotice) {
    const float row0 = TOP + 168 + 78 + 25;  // the first switch row
    struct Case {
        const char* name;
        std::function<void(FrontFixture&)> change;
    };
    const Case cases[] = {
        {"Screen shake", [=](FrontFixture& f) { f.click_at(LEFT_X + 200, row0 + 39 + 20); }},
        {"Song back", [=](FrontFixture& f) { f.click_at(LEFT_X + 200, row0 + 156 + 18, MOUSE_RIGHT); }},
        {"the Master volume dragged",
         [](FrontFixture& f) {
             const float to = f.loop.settings.master < 0.5f ? 0.9f : 0.1f, from = 1.0f - to;
             f.drag(LEFT_X + from * 420, LEFT_X + to * 420, TOP + 40 + 7);
             EXPECT_NEAR(f.loop.settings.master, to, 1e-4f);
         }},
        {"a new key for Jump",
         [](FrontFixture& f) {
             const bool nine = same_control(f.loop.settings.bindings[ACTION_JUMP], key_binding(KEY_9));
             f.click_at(RIGHT_X + 200, f.binding_row_y(ACTION_JUMP) + 11);
             f.press(nine ? KEY_J : KEY_9);
         }},
        {"F11",
         [](FrontFixture& f) {
             f.loop.fullscreen = f.loop.settings.fullscreen;  // as a start outside the harness has it
             f.press(KEY_F11);
         }},
        {"Head bob, then Back",
         [=](FrontFixture& f) {
             f.click_at(LEFT_X + 200, row0 + 78 + 20);
             f.click_at(W / 2 + 140, H - 44);
             EXPECT_EQ(f.loop.screen.id, Screen::Title);
         }},
    };
    for (const Case& c : cases) {
        for (const bool blocked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (blocked ? ", settings.txt a folder" : ""));
            loop.settings_return = ScreenState{Screen::Title, 0, {}};
            show(Screen::SettingsMenu);
            loop.toasts.clear();
            if (blocked) {
                remove_saved_settings();
                ASSERT_TRUE(create_folders(build_settings_path()));
            }
            const Settings before = loop.settings;
            SettingsWrites writes;
            c.change(*this);
            for (int i = 0; i < 60; ++i) frame();
            const SettingsWrites::Counts counts = writes.stop();
            ASSERT_FALSE(loop.settings == before) << "no change made";
            if (blocked) {
                EXPECT_EQ(counts.failed, 1) << counts.said;
                EXPECT_EQ(settings_notices(loop.toasts), 1);
                ASSERT_TRUE(fs::remove(build_settings_path()));
            } else {
                EXPECT_EQ(counts.started, 1);
                EXPECT_EQ(counts.failed, 0) << counts.said;
                EXPECT_TRUE(saved_settings() == loop.settings) << "the change is not what settings.txt holds";
            }
        }
    }
}

// Two changes whose writes fail the same way tell the same thing: the one
// notice stays, its time started again by the second, and no copy stands
// under it. Before, a second toast with the same words stacked under the
// first.
TEST_F(FrontFixture, TheSameFailureAgainRefreshesItsNotice) {
    const float shake_y = TOP + 168 + 78 + 25 + 39 + 20;
    show(Screen::SettingsMenu);
    ASSERT_TRUE(create_folders(build_settings_path()));
    SettingsWrites writes;
    click_at(LEFT_X + 200, shake_y);
    for (int i = 0; i < 120; ++i) frame();  // 2 s: its notice has 3 s left
    ASSERT_EQ(settings_notices(loop.toasts), 1);
    const float first_left = loop.toasts.back().time_left;
    click_at(LEFT_X + 200, shake_y);
    frame();
    const SettingsWrites::Counts counts = writes.stop();
    EXPECT_EQ(counts.failed, 2) << counts.said;
    ASSERT_EQ(loop.toasts.size(), 1u);
    EXPECT_GT(loop.toasts[0].time_left, first_left + 1.5f) << "not refreshed";
}

TEST_F(FrontFixture, TurningDiscordPresenceOffClearsTheActivityAndOnAgainStartsNothingUnderTest) {
    TempFolder folder;
    FakeDiscord discord(folder.path / "discord-ipc-0");
    ASSERT_TRUE(discord.listening());
    PresenceSettings presence;
    presence.client_id = "123456789012345678";
    presence.endpoints = {(folder.path / "discord-ipc-0").string()};
    loop.presence = start_presence(1765000000, presence);
    ASSERT_TRUE(loop.presence);
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, 5.0));

    show(Screen::SettingsMenu);
    const float row = TOP + 16 + 400 + 74 + 13;
    click_at(RIGHT_X + 200, row);
    EXPECT_FALSE(loop.settings.discord_presence);
    EXPECT_FALSE(loop.presence);
    ASSERT_TRUE(discord.wait_for_frames(IPC_CLOSE, 1, 1.0)) << "the activity was not cleared";
    EXPECT_EQ(discord.frames_with(IPC_COMMAND).size(), 2u);  // the activity, then its clear

    // The loop of a test has no game start time: turning it on starts no thread.
    click_at(RIGHT_X + 200, row);
    EXPECT_TRUE(loop.settings.discord_presence);
    EXPECT_FALSE(loop.presence);
}

// The 3D resolution row names the scale Auto draws at in this window, to the
// nearest percent. On a software rasteriser Auto keeps the 3D view to the
// 1024 x 576 pixels of Balanced in a 1280 x 720 window, so the scale is
// sqrt(589,824 / (w * h)) at most 0.8, stepped down by 0.0005 while the
// rounded target sides hold more (once at 2256 x 1504: 0.41643); worked out
// apart from the game, with where truncating would show one less.
TEST_F(FrontFixture, TheResolutionRowShowsAutosScaleRounded) {
    struct Case { int w, h; bool software; const char* shown; };
    const Case cases[] = {
        {1366, 768, true, "Auto (75%)"},   // 0.74982: truncated 74
        {1680, 1050, true, "Auto (58%)"},  // 0.57825: truncated 57
        {3840, 2160, true, "Auto (27%)"},  // 0.26667: truncated 26
        {2256, 1504, true, "Auto (42%)"},  // 0.41643: truncated 41
        {3440, 1440, true, "Auto (34%)"},  // 0.34456: rounds down
        {1920, 1080, true, "Auto (53%)"},  // 0.53333
        {1280, 720, true, "Auto (80%)"},   // the windowed start: Balanced's
        {800, 600, true, "Auto (80%)"},    // never above Balanced's
        {1366, 768, false, "Auto (80%)"},  // a GPU: Balanced's at any size
        {3840, 2160, false, "Auto (80%)"},
    };
    // The row's value: the one text on the screen that ends in a percentage.
    auto row_value = [](const Trace& trace) {
        std::string found;
        for (const DrawTraceEntry& e : trace.entries)
            if (e.kind == TRACE_TEXT && e.text.size() > 2 && e.text.compare(e.text.size() - 2, 2, "%)") == 0)
                found = e.text;
        return found;
    };
    show(Screen::SettingsMenu);
    for (const Case& c : cases) {
        input.resize(c.w, c.h);
        loop.software_renderer = c.software;
        loop.settings.render_quality = RENDER_QUALITY_AUTO;
        Trace trace;
        frame();
        EXPECT_EQ(row_value(trace), c.shown) << c.w << "x" << c.h << (c.software ? " software" : " GPU");
    }
    // A chosen quality shows its own scale, whatever Auto would pick.
    const char* const chosen[] = {"Performance (65%)", "Balanced (80%)", "Native (100%)"};
    for (uint64_t quality = 0; quality < 3; ++quality) {
        loop.settings.render_quality = quality;
        Trace trace;
        frame();
        EXPECT_EQ(row_value(trace), chosen[quality]);
    }
}

TEST_F(FrontFixture, SongRowNamesTheTracks) {
    EXPECT_EQ(song_value_text(0), "Follows the game");
    EXPECT_EQ(song_value_text(1), "Gilded Ash");
    EXPECT_EQ(song_value_text(19), "Lanterns of Dadaziriv");
    EXPECT_EQ(song_value_text(23), "Space II");
    show(Screen::SettingsMenu);
    loop.settings.song = 0;
    click_at(LEFT_X + 200, TOP + 168 + 103 + 156 + 18, MOUSE_RIGHT);
    Trace trace;
    frame();
    EXPECT_NE(trace.text("Space II"), nullptr);
}

TEST_F(FrontFixture, DraggingTheMasterSliderIsHeardAtOnceAndSavedOnRelease) {
    show(Screen::SettingsMenu);
    remove_saved_settings();
    input.next_frame(1.0f / 60);
    input.move_mouse(LEFT_X + 0.25f * 420, TOP + 40 + 7);
    input.click(MOUSE_LEFT);
    run_frame(loop);
    EXPECT_FLOAT_EQ(loop.settings.master, 0.25f);
    EXPECT_FLOAT_EQ(loop.audio.master, 0.25f);
    EXPECT_FALSE(file_exists(build_settings_path()));  // not yet: saved when the button comes up
    input.next_frame(1.0f / 60);
    input.unclick(MOUSE_LEFT);
    run_frame(loop);
    EXPECT_FLOAT_EQ(saved_settings().master, 0.25f);
}

// A click whose press and release both fall between two frames (a short click
// at a few frames a second): the button is never seen held at a frame, yet
// the slider takes the click's place and the new level is saved.
TEST_F(FrontFixture, AQuickClickBetweenTwoFramesSetsASlider) {
    struct Case { const char* name; float y; float Settings::*level; float at; };
    const Case cases[] = {{"Master volume", TOP + 40, &Settings::master, 0.25f},
                          {"Mouse sensitivity", TOP + 168 + 38, &Settings::sens, 0.8f},
                          {"Field of view", TOP + 168 + 78, &Settings::fov, 0.1f}};
    show(Screen::SettingsMenu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_saved_settings();
        input.next_frame(1.0f / 5);
        input.move_mouse(LEFT_X + c.at * 420, c.y + 7);
        input.click(MOUSE_LEFT);
        input.unclick(MOUSE_LEFT);
        run_frame(loop);
        EXPECT_FLOAT_EQ(loop.settings.*c.level, c.at);
        EXPECT_FLOAT_EQ(saved_settings().*c.level, c.at);
    }
    // Moving over a slider with the button up changes nothing.
    input.next_frame(1.0f / 5);
    input.move_mouse(LEFT_X + 0.6f * 420, TOP + 168 + 38 + 7);
    run_frame(loop);
    EXPECT_FLOAT_EQ(loop.settings.sens, 0.8f);
}

TEST_F(FrontFixture, CapturingAKeySwapsWithTheActionThatHeldIt) {
    show(Screen::SettingsMenu);
    click_at(RIGHT_X + 200, binding_row_y(ACTION_UP) + 11);
    ASSERT_EQ(loop.settings_screen.rebinding, std::optional<uint64_t>(ACTION_UP));
    {
        Trace trace;
        frame();
        EXPECT_NE(trace.text("press a key...  (Esc cancels)"), nullptr);
    }
    press(KEY_E);
    EXPECT_FALSE(loop.settings_screen.rebinding.has_value());
    EXPECT_EQ(loop.settings.bindings[ACTION_UP], key_binding(KEY_E));
    EXPECT_EQ(loop.settings.bindings[ACTION_INTERACT], key_binding(KEY_W));
    Settings saved = saved_settings();
    EXPECT_EQ(saved.bindings[ACTION_UP], key_binding(KEY_E));
    EXPECT_EQ(saved.bindings[ACTION_INTERACT], key_binding(KEY_W));

    Trace trace;
    frame();
    const DrawTraceEntry* e = trace.text("E");
    const DrawTraceEntry* w = trace.text("W");
    ASSERT_TRUE(e && w);
    EXPECT_NEAR(e->y, binding_row_y(ACTION_UP) + 17, 1);
    EXPECT_NEAR(w->y, binding_row_y(ACTION_INTERACT) + 17, 1);
}

TEST_F(FrontFixture, TheClickThatChoosesAMouseButtonPressesNothingElse) {
    show(Screen::SettingsMenu);
    click_at(RIGHT_X + 200, binding_row_y(ACTION_INTERACT) + 11);
    ASSERT_TRUE(loop.settings_screen.rebinding.has_value());
    click_at(W / 2 + 140, H - 44);  // over "Back"
    EXPECT_EQ(loop.screen.id, Screen::SettingsMenu);
    EXPECT_EQ(loop.settings.bindings[ACTION_INTERACT], mouse_binding(MOUSE_LEFT));
    EXPECT_EQ(loop.settings.bindings[ACTION_ATTACK], key_binding(KEY_E));
    EXPECT_EQ(saved_settings().bindings[ACTION_ATTACK], key_binding(KEY_E));
}

TEST_F(FrontFixture, EscapeEndsACaptureThenLeavesForTheOpener) {
    for (Screen opener : {Screen::Title, Screen::Pause}) {
        loop.settings = Settings{};
        loop.settings_return = ScreenState{opener, 0, {}};
        show(Screen::SettingsMenu);
        click_at(RIGHT_X + 200, binding_row_y(ACTION_JUMP) + 11);
        ASSERT_TRUE(loop.settings_screen.rebinding.has_value());
        press(KEY_F11);  // can't be bound: the capture keeps waiting
        EXPECT_TRUE(loop.settings_screen.rebinding.has_value());
        press(KEY_ESCAPE);
        EXPECT_FALSE(loop.settings_screen.rebinding.has_value());
        EXPECT_EQ(loop.screen.id, Screen::SettingsMenu);
        EXPECT_EQ(loop.settings.bindings, DEFAULT_BINDINGS);
        press(KEY_ESCAPE);
        EXPECT_EQ(loop.screen.id, opener);
    }
}

// A key the game reads on its own can't also be a binding: one press would do
// both. The capture names the key's use and waits for another.
TEST_F(FrontFixture, ABindingRefusesAFixedKeyAndSaysWhatHoldsIt) {
    struct Case { uint16_t key; const char* message; };
    const Case cases[] = {{KEY_R, "R is fixed: switch weapon"},
                          {KEY_G, "G is fixed: throw a firebomb"},
                          {KEY_H, "H is fixed: drink an elixir"},
                          {KEY_F, "F is fixed: spell book"},
                          {KEY_LEFT_ALT, "L Alt is fixed: click a spell book entry"},
                          {KEY_B, "B is fixed: build mode"},
                          {KEY_X, "X is fixed: demolish"},
                          {KEY_I, "I is fixed: open the pack"},
                          {KEY_1, "1 is fixed: weapon 1, spell 1, build piece 1"},
                          {KEY_5, "5 is fixed: weapon 5, build piece 5"},
                          {KEY_8, "8 is fixed: build piece 8"}};
    show(Screen::SettingsMenu);
    click_at(RIGHT_X + 200, binding_row_y(ACTION_FLASK) + 11);
    remove_saved_settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        press(c.key);
        ASSERT_TRUE(loop.settings_screen.rebinding.has_value());
        EXPECT_EQ(loop.settings.bindings, DEFAULT_BINDINGS);
        Trace trace;
        frame();
        EXPECT_NE(trace.text(c.message), nullptr);
        EXPECT_EQ(trace.text("click a row, then press a key or mouse button"), nullptr);
    }
    EXPECT_FALSE(file_exists(build_settings_path()));  // nothing was saved
    press(KEY_9);  // free: taken at once, and the refusal goes
    EXPECT_FALSE(loop.settings_screen.rebinding.has_value());
    EXPECT_EQ(loop.settings.bindings[ACTION_FLASK], key_binding(KEY_9));
    Trace trace;
    frame();
    EXPECT_EQ(trace.text("8 is fixed: build piece 8"), nullptr);
    EXPECT_NE(trace.text("click a row, then press a key or mouse button"), nullptr);
}

// The help page names every key outside the bindings, above its Back button.
TEST_F(FrontFixture, TheHelpPageListsTheFixedKeys) {
    show(Screen::TitleHelp);
    Trace trace;
    frame();
    std::string words = " ";
    float lowest = 0;
    for (const DrawTraceEntry& e : trace.entries) {
        if (e.kind != TRACE_TEXT || e.text == "Back") continue;
        words += e.text + " ";
        lowest = std::max(lowest, e.y);
    }
    for (char& c : words)
        if (c == '(' || c == ')' || c == ',' || c == '/') c = ' ';
    for (const FixedKey& fixed : FIXED_KEYS) {
        if (fixed.key >= KEY_1 && fixed.key <= KEY_9) continue;  // named as ranges: 1-4, 1-5, 1-8
        const std::string label = binding_to_label(key_binding(fixed.key));
        EXPECT_NE(words.find(" " + label + " "), std::string::npos) << label << " (" << fixed.use << ")";
    }
    for (const char* range : {" 1-4 ", " 1-5 ", " 1-8 "}) EXPECT_NE(words.find(range), std::string::npos) << range;
    EXPECT_LT(lowest, H - 64 - 24);  // the Back button's top edge
}

TEST_F(FrontFixture, ResetControlsRestoresOnlyTheBindings) {
    show(Screen::SettingsMenu);
    loop.settings.bindings[ACTION_JUMP] = key_binding(KEY_J);
    loop.settings.master = 0.3f;
    click_at(W / 2 - 140, H - 44);
    EXPECT_EQ(loop.settings.bindings, DEFAULT_BINDINGS);
    EXPECT_FLOAT_EQ(loop.settings.master, 0.3f);
    EXPECT_EQ(saved_settings().bindings, DEFAULT_BINDINGS);
}

TEST(SettingsTexts, VoiceRows) {
    KeyBinding t = key_binding(KEY_T), y = key_binding(KEY_Y);
    std::string scratch;
    EXPECT_EQ(voice_chat_text(VoiceChatMode(0), t, scratch), "Hold T to talk");
    EXPECT_EQ(voice_chat_text(VoiceChatMode(3), t, scratch), "Press T to talk / stop");
    EXPECT_EQ(voice_chat_text(VoiceChatMode(1), t, scratch), "Always on");
    EXPECT_EQ(voice_chat_text(VoiceChatMode(2), t, scratch), "Off");
    EXPECT_EQ(voice_chat_text(VoiceChatMode(9), t, scratch), "Off");
    EXPECT_EQ(voice_cast_text(false, std::nullopt, y, scratch), "Off");
    EXPECT_EQ(voice_cast_text(true, std::nullopt, y, scratch), "Open the book or hold Y");
    EXPECT_EQ(voice_cast_text(true, VoiceCastingState{"Starting...", 0, false}, y, scratch), "Starting\u2026");
    EXPECT_EQ(voice_cast_text(true, VoiceCastingState{"Recogniser failed", 0, false}, y, scratch), "Check Windows speech");
}

}  // namespace
