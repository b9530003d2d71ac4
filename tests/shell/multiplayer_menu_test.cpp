// The multiplayer menu driven frame by frame with no window: the field rules,
// the pages' keys and buttons, and the connecting page against a relay on
// 127.0.0.1 at an ephemeral port.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <thread>
#include "game/player.h"
#include "net/protocol_lines.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "shell/multiplayer_menu.h"
#include "shell/party_step.h"
#include "shell/save_files.h"
#include "tests/net/relay_fixture.h"
#include "tests/shell/loop_fixture.h"

namespace {

struct Trace {
    std::vector<DrawTraceEntry> entries;
    Trace() { set_draw_trace(&entries); }
    ~Trace() { set_draw_trace(nullptr); }
    bool has_text(const std::string& t) const {
        for (const DrawTraceEntry& e : entries)
            if (e.kind == TRACE_TEXT && e.text == t) return true;
        return false;
    }
};

struct MultiplayerMenuTest : LoopFixture {
    void open(uint8_t page) {
        loop.screen = ScreenState{Screen::MultiplayerMenu, page, {}};
        loop.next_screen = loop.screen;
    }
    void type(const std::u32string& text) {
        input.next_frame(1.0f / 60);
        input.type(text);
        run_frame(loop);
    }
    // The form's action button and its centre (page 2 has two fields).
    float action_y(uint8_t page) const { return 0.36f * 720 + 110 * (page == MP_PAGE_JOIN ? 2 : 1) + 4 + 50; }
    // Frames with short real pauses until `done` (the relay thread answers).
    template <class F>
    bool frames_until(F done, int count = 200) {
        for (int i = 0; i < count; ++i) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

}  // namespace

TEST(MultiplayerFields, TypedCharacters) {
    struct Case { const char32_t* typed; const char* name; const char* code; };
    const Case cases[] = {
        {U"ab_9!", "ab_9", "AB9"},
        {U"abc-def", "abcdef", "ABC-DEF"},
        {U"\u00e9x y\u00df-", "xy", "XY-"},
        {U"abcdefghijklmnopq", "abcdefghijklmnop", "ABCDEFGH"},  // a 17th (9th) character is dropped
    };
    for (const Case& c : cases) {
        std::string name, code;
        type_into_name_field(name, c.typed);
        type_into_code_field(code, c.typed);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(code, c.code);
    }
    std::string full = "abcdefghijklmnop";
    type_into_name_field(full, U"z");
    EXPECT_EQ(full, "abcdefghijklmnop");
    // The 64-bit product, not a 32-bit one, is mixed in.
    EXPECT_EQ(party_seed(3, 0), 7963307283ull);
    EXPECT_EQ(party_seed(3, 7963307283ull), 0u);
    EXPECT_EQ(party_seed(0, 99), 99u);
}

TEST_F(MultiplayerMenuTest, NameAndCodeFieldsTakeTypingByFocus) {
    open(MP_PAGE_HOST_ONLINE);
    type(U"ab_9!");
    EXPECT_EQ(loop.party_name, "ab_9");
    press(KEY_TAB);  // pages 1 and 3 keep the focus on the name
    EXPECT_EQ(loop.mp.focus, MP_FOCUS_NAME);
    type(U"x");
    EXPECT_EQ(loop.party_name, "ab_9x");
    press(KEY_BACKSPACE);
    EXPECT_EQ(loop.party_name, "ab_9");

    open(MP_PAGE_JOIN);
    press(KEY_TAB);
    EXPECT_EQ(loop.mp.focus, MP_FOCUS_CODE);
    type(U"abc-def");
    EXPECT_EQ(loop.mp.code, "ABC-DEF");
    EXPECT_EQ(loop.party_name, "ab_9");
    press(KEY_TAB);
    EXPECT_EQ(loop.mp.focus, MP_FOCUS_NAME);
    Trace trace;
    frame();
    EXPECT_TRUE(trace.has_text("ABC-DEF"));  // unfocused: no cursor

    // A press inside the code box focuses it.
    click(1280 / 2.0f, 0.36f * 720 + 122 + 28);
    EXPECT_EQ(loop.mp.focus, MP_FOCUS_CODE);
}

TEST_F(MultiplayerMenuTest, MenuButtonsOpenPagesAndDropTyping) {
    open(MP_PAGE_MENU);
    loop.mp.message = "old";
    loop.mp.focus = MP_FOCUS_CODE;
    // The third button, "Join a party", with a character typed in the same frame.
    const float y = 0.31f * 720 + 148 + 30;
    input.move_mouse(640, y);
    input.next_frame(1.0f / 60);
    input.click(MOUSE_LEFT);
    input.type(U"q");
    run_frame(loop);
    input.unclick(MOUSE_LEFT);
    EXPECT_EQ(loop.screen.id, Screen::MultiplayerMenu);
    EXPECT_EQ(loop.screen.sub, MP_PAGE_JOIN);
    EXPECT_TRUE(loop.mp.message.empty());
    EXPECT_EQ(loop.mp.focus, MP_FOCUS_NAME);
    frame();
    EXPECT_TRUE(loop.party_name.empty());

    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.sub, MP_PAGE_MENU);
    press(KEY_ESCAPE);
    EXPECT_EQ(loop.screen.id, Screen::Title);
}

TEST_F(MultiplayerMenuTest, EmptyNameDisablesTheActionAndBadNamesAreRefused) {
    open(MP_PAGE_HOST_ONLINE);
    press(KEY_ENTER);
    EXPECT_EQ(loop.screen.sub, MP_PAGE_HOST_ONLINE);
    EXPECT_FALSE(loop.net_session);
    EXPECT_TRUE(loop.mp.message.empty());
    click(640, action_y(MP_PAGE_HOST_ONLINE));
    EXPECT_TRUE(loop.mp.message.empty());

    type(U"ab");
    press(KEY_ENTER);
    EXPECT_EQ(loop.mp.message, "Names need 3 to 16 characters.");
    EXPECT_FALSE(loop.net_session);
    loop.party_name = "9lives";
    click(640, action_y(MP_PAGE_HOST_ONLINE));
    EXPECT_EQ(loop.mp.message, "Use letters, numbers and _ only, starting with a letter.");

    // Join needs a code too; a code of the wrong length is the join's error.
    open(MP_PAGE_JOIN);
    loop.party_name = "Ayla";
    press(KEY_ENTER);
    EXPECT_EQ(loop.screen.sub, MP_PAGE_JOIN);
    loop.mp.code = "AB-C";
    press(KEY_ENTER);
    EXPECT_EQ(loop.mp.message, "Codes have 6 characters (online) or 7 (self-hosted).");
    EXPECT_FALSE(loop.net_session);
    EXPECT_FALSE(read_file(build_save_file_path("mp_name.txt"), 64));
}

TEST_F(MultiplayerMenuTest, JoinDropsTheHyphenAndWaitsOnTheConnectingPage) {
    open(MP_PAGE_JOIN);
    loop.party_name = "Ayla";
    loop.mp.code = "ABC-DEF";
    loop.party_end_shown = true;
    loop.mp.message = "earlier";
    press(KEY_ENTER);
    ASSERT_TRUE(loop.net_session);
    EXPECT_EQ(loop.net_session->code, "ABCDEF");
    EXPECT_EQ(loop.net_session->hello, write_join_line("ABCDEF"));
    EXPECT_EQ(loop.screen.sub, MP_PAGE_CONNECTING);
    EXPECT_FALSE(loop.party_end_shown);
    EXPECT_TRUE(loop.mp.message.empty());
    EXPECT_EQ(read_file(build_save_file_path("mp_name.txt"), 64).value_or("?"), "Ayla");

    Trace trace;
    frame();
    EXPECT_TRUE(trace.has_text("Connecting.") || trace.has_text("Connecting..") || trace.has_text("Connecting..."));
    // Cancel takes the session away and goes back to the form.
    press(KEY_ESCAPE);
    EXPECT_FALSE(loop.net_session);
    EXPECT_EQ(loop.screen.sub, MP_PAGE_JOIN);
    // The connecting page with no session goes back too.
    open(MP_PAGE_CONNECTING);
    frame();
    EXPECT_EQ(loop.screen.sub, MP_PAGE_JOIN);
}

TEST_F(MultiplayerMenuTest, ConnectingPageEntersPlayOrShowsTheRefusal) {
    RelayServerFixture relay;
    NetOpenResult host = new_net_session("Hosta", true, write_make_line(77), relay.relay());
    ASSERT_TRUE(host.session);
    WorldState host_world = new_game_state(1);
    for (int i = 0; i < 200 && host.session->code.empty(); ++i) {
        poll_net_session(*host.session, 0.02f, host_world);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(host.session->code.empty());

    // A code nobody hosts: the relay's refusal becomes the form's message.
    NetOpenResult stranger = new_net_session("Ayla", false, write_join_line("ZZZZZZ"), relay.relay());
    ASSERT_TRUE(stranger.session);
    loop.net_session = std::move(stranger.session);
    open(MP_PAGE_CONNECTING);
    ASSERT_TRUE(frames_until([&] { return loop.screen.sub == MP_PAGE_JOIN; }));
    EXPECT_FALSE(loop.net_session);
    EXPECT_FALSE(loop.mp.message.empty());

    NetOpenResult joiner = new_net_session("Ayla", false, write_join_line(host.session->code), relay.relay());
    ASSERT_TRUE(joiner.session);
    loop.net_session = std::move(joiner.session);
    loop.new_best = true;
    open(MP_PAGE_CONNECTING);
    ASSERT_TRUE(frames_until([&] { return loop.screen.id == Screen::Playing; }));
    ASSERT_TRUE(loop.net_session);
    EXPECT_TRUE(loop.net_session->joined);
    EXPECT_FALSE(loop.new_best);
    EXPECT_GT(loop.fade, 0.9f);
    // The host comes home at the village's start: the joiner stands beside
    // that point, clear of the host's figure, not in it.
    const WorldState& w = *loop.world;
    ASSERT_EQ(w.in_village, 1);
    const Vec2 at = w.player.player_pos;
    EXPECT_GT(std::hypot(at.x - w.map.start.x, at.y - w.map.start.y), KNIGHT_FIGURE_REACH + PLAYER_RADIUS);
    EXPECT_TRUE(circle_is_free(w.map, at.x, at.y, PLAYER_RADIUS));
    EXPECT_EQ(w.player.smooth_pos, at);
}
