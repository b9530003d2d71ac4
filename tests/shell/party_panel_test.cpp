// The pause menu's party block and the party and voice panel: the rows and
// their rules, mute written to mp_muted.txt, the report line as the relay
// gets it, and the voice controls, driven with no window.
#include <gtest/gtest.h>
#include "net/protocol_lines.h"
#include "shell/hud.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "shell/party_panel.h"
#include "shell/save_files.h"
#include "tests/shell/loop_fixture.h"
#include "tests/shell/settings_writes.h"

namespace {

SessionMember member(const std::string& name, uint8_t id, uint32_t depth, bool village = false, bool tavern = false) {
    SessionMember m;
    m.shown.name = name;
    m.shown.member_id = id;
    m.shown.depth = depth;
    m.shown.in_village = village;
    m.shown.in_tavern = tavern;
    return m;
}

// A session whose "relay" is a plain socket of the test, so what the panel
// sends can be read back.
struct PartyPanelTest : LoopFixture {
    UdpSocket relay;
    void SetUp() override {
        LoopFixture::SetUp();
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        ASSERT_TRUE(s) << error;
        relay = *s;
        NetOpenResult r = new_net_session("Me", false, "JN ABCDEF", *udp_local_address(relay));
        ASSERT_TRUE(r.session) << r.error;
        r.session->own_id = 2;
        r.session->joined = true;
        r.session->members.push_back(member("Brann", 1, 3));
        loop.net_session = std::move(r.session);
        loop.muted_path = build_save_file_path("mp_muted.txt");
        loop.party_panel = true;
        show(Screen::Pause);
    }
    void TearDown() override {
        udp_close(relay);
        LoopFixture::TearDown();
    }
    // Lines the relay socket got, "RP" lines only (hellos come too).
    std::vector<std::string> reports() {
        std::vector<std::string> got;
        udp_set_receive_timeout(relay, 100);
        char buffer[2048];
        while (auto r = udp_receive(relay, buffer, sizeof buffer)) {
            std::string line(buffer, r->size);
            if (line.rfind("RP ", 0) == 0) got.push_back(line);
        }
        return got;
    }
    // Geometry at 1280 x 720 (UI scale 1).
    static constexpr float X0 = 640 - 439, Y0 = 0.22f * 720, CX = X0 + 20, RX = X0 + 496;
    static float row_centre(int k) { return Y0 + 64 + 46 * float(k) + 20; }
};

}  // namespace

TEST(PartyPanelRules, RowsPlacesAndColours) {
    NetSession session;
    session.name = "Me";
    session.own_id = UNKNOWN_MEMBER_ID;  // a joiner before "OK": shown as id 3
    session.members.push_back(member("Cato", 2, 14));
    session.members.push_back(member("Hosta", 0, 0, true, true));
    session.members.push_back(member("Dree", 2, 0, true));
    session.members.push_back(member("Ebb", 5, 1));
    std::vector<PartyPanelRow> rows;
    build_party_rows(session, rows);
    ASSERT_EQ(rows.size(), 5u);
    const char* names[] = {"Hosta", "Cato", "Dree", "Me", "Ebb"};  // by id, equal ids keep their order
    const char* places[] = {"Goblin Tavern", "Depth XIV", "Dadaziriv", "", "Depth I"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].place, places[i]);
    }
    EXPECT_TRUE(rows[3].is_self);
    EXPECT_EQ(rows[3].member_id, 3);
    EXPECT_FALSE(rows[0].is_self);

    const UiColor five = party_colour(5), one = party_colour(1);
    EXPECT_EQ(five.r, one.r);
    EXPECT_EQ(five.b, one.b);
    EXPECT_FLOAT_EQ(party_colour(0).r, 214 / 255.0f);
    EXPECT_FLOAT_EQ(party_colour(3).g, 190 / 255.0f);

    EXPECT_EQ(shown_lobby_code("ABCDEF", true), "ABC-DEF");
    EXPECT_EQ(shown_lobby_code("ABCDEFG", true), "ABC-DEFG");
    EXPECT_EQ(shown_lobby_code("ABCDE", true), "ABCDE");
    EXPECT_EQ(shown_lobby_code("ABCDEF", false), "\u2022\u2022\u2022\u2022\u2022\u2022");
}

TEST(PartyPanelRules, VoiceModes) {
    struct Case { uint8_t mode; const char* name; const char* hint; };
    const Case cases[] = {
        {0, "Hold", "Hold V while you talk."},
        {1, "Always on", "Your mic opens by itself when you speak."},
        {2, "Off", "Voice chat is off."},
        {3, "Toggle", "Press V once to open your mic, press again to close it."},
        {9, "Off", "Voice chat is off."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voice_mode_name(c.mode), c.name);
        EXPECT_EQ(voice_mode_hint(c.mode, "V"), c.hint);
    }
}

TEST_F(PartyPanelTest, MuteWritesTheNameAndUnmuteAnEmptyFile) {
    const std::string path = build_save_file_path("mp_muted.txt");
    frame();
    click(RX - 140, row_centre(0));  // Brann (id 1) sorts before this player (id 2)
    EXPECT_EQ(loop.muted_names.count("Brann"), 1u);
    EXPECT_EQ(read_file(path, 1024).value_or("?"), "Brann");
    click(RX - 140, row_centre(0));
    EXPECT_TRUE(loop.muted_names.empty());
    EXPECT_EQ(read_file(path, 1024).value_or("?"), "");
    // This player's own row (the second) has no buttons.
    click(RX - 140, row_centre(1));
    EXPECT_TRUE(loop.muted_names.empty());
}

TEST_F(PartyPanelTest, ReportSendsOneLineOnce) {
    reports();  // the hello
    click(RX - 48, row_centre(0));
    EXPECT_EQ(loop.reported_names.count("Brann"), 1u);
    click(RX - 48, row_centre(0));  // "Reported" is disabled
    const std::vector<std::string> got = reports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "RP 1 reported from the pause menu");
}

TEST_F(PartyPanelTest, ModeCyclesAndOffDisablesTheMicrophone) {
    loop.settings.voice_chat = VOICE_PUSH_TO_TALK;
    loop.mic_open = true;
    const float vy = Y0 + 262, bw = 233;
    const VoiceChatMode expected[] = {VOICE_TOGGLE, VOICE_ALWAYS_ON, VOICE_OFF, VOICE_PUSH_TO_TALK};
    for (VoiceChatMode mode : expected) {
        click(CX + bw + 10 + bw / 2, vy + 17);
        EXPECT_EQ(loop.settings.voice_chat, mode);
        EXPECT_FALSE(loop.mic_open);
    }
    click(CX + bw / 2, vy + 17);
    EXPECT_TRUE(loop.settings.mic_muted);
    EXPECT_EQ(load_settings().mic_muted, true);
    loop.settings.voice_chat = VOICE_OFF;
    click(CX + bw / 2, vy + 17);
    EXPECT_TRUE(loop.settings.mic_muted);  // Off ignores the Microphone button
}

// The voice controls' changes each write settings.txt once, and the panel's
// other clicks (a mute, the panel's button) write none: with a folder named
// settings.txt in its place, one failed write and one notice a change, none
// for the rest. Before, every release of the button on the panel wrote it.
TEST_F(PartyPanelTest, EachVoiceChangeWritesSettingsOnceAndOtherClicksNone) {
    const float vy = Y0 + 262, bw = 233;
    struct Case {
        const char* name;
        void (*act)(PartyPanelTest&, float vy, float bw);
        bool changes;
    };
    const Case cases[] = {
        {"Mute", [](PartyPanelTest& f, float, float) { f.click(RX - 140, row_centre(0)); }, false},
        {"Show character, then Party & voice",
         [](PartyPanelTest& f, float, float) {
             f.click(X0 + 710, Y0 + 352);
             f.click(X0 + 710, Y0 + 352);
         },
         false},
        {"Microphone", [](PartyPanelTest& f, float vy, float bw) { f.click(CX + bw / 2, vy + 17); }, true},
        {"Mode", [](PartyPanelTest& f, float vy, float bw) { f.click(CX + bw + 10 + bw / 2, vy + 17); }, true},
        {"Voice volume dragged",
         [](PartyPanelTest& f, float vy, float) {
             const float to = f.loop.settings.voice_vol < 0.5f ? 0.75f : 0.25f, from = 1.0f - to;
             f.drag(CX + from * 476, CX + to * 476, vy + 76 + 7);
             EXPECT_NEAR(f.loop.settings.voice_vol, to, 1e-4f);
         },
         true},
    };
    for (const bool blocked : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (blocked ? ", settings.txt a folder" : ""));
            loop.toasts.clear();
            if (blocked) {
                ASSERT_TRUE(create_folders(build_settings_path()));
            }
            ASSERT_EQ(loop.screen.id, Screen::Pause);
            ASSERT_TRUE(loop.party_panel);
            const Settings before = loop.settings;
            SettingsWrites writes;
            c.act(*this, vy, bw);
            for (int i = 0; i < 60; ++i) frame();
            const SettingsWrites::Counts counts = writes.stop();
            ASSERT_EQ(!(loop.settings == before), c.changes);
            const int wanted = c.changes ? 1 : 0;
            if (blocked) {
                EXPECT_EQ(counts.failed, wanted) << counts.said;
                EXPECT_EQ(settings_notices(loop.toasts), wanted);
                ASSERT_TRUE(std::filesystem::remove(build_settings_path()));
            } else {
                EXPECT_EQ(counts.started, wanted);
                EXPECT_EQ(counts.failed, 0) << counts.said;
            }
        }
    }
    EXPECT_TRUE(load_settings() == loop.settings);
}

TEST_F(PartyPanelTest, ButtonSwapsPanelsAndNoSessionClearsTheFlag) {
    const float bx = X0 + 710;
    click(bx, Y0 + 352);
    EXPECT_FALSE(loop.party_panel);
    click(bx, Y0 + 352);
    EXPECT_TRUE(loop.party_panel);
    loop.net_session.reset();
    frame();
    EXPECT_FALSE(loop.party_panel);
}

namespace {
// Index of the first traced text equal to `text`, or -1.
int text_index(const std::vector<DrawTraceEntry>& trace, std::string_view text) {
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i].kind == TRACE_TEXT && trace[i].text == text) return int(i);
    return -1;
}
}  // namespace

// The microphone warning belongs to the playing screen's picture: over its
// party list, under its crosshair, and never on a pause menu's frame, not
// even the one whose Escape resumes play.
TEST_F(PartyPanelTest, TheMicrophoneWarningIsDrawnBetweenThePartyListAndTheCrosshair) {
    VoiceThreadOptions quiet;
    quiet.capture = quiet.playback = false;
    loop.voice_chat.emplace(quiet);
    loop.voice_chat->threads.shared->mic_ok.store(false);
    loop.settings.voice_chat = VOICE_PUSH_TO_TALK;
    const uint16_t talk = loop.settings.bindings[ACTION_VOICE].key;
    std::vector<DrawTraceEntry> trace;
    auto traced_frame = [&](uint16_t pressed) {
        trace.clear();
        set_draw_trace(&trace);
        if (pressed) press(pressed);
        else frame();
        set_draw_trace(nullptr);
    };

    show(Screen::Playing);
    input.key(talk);
    traced_frame(0);
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    const int warning = text_index(trace, TEXT_NO_MICROPHONE);
    const int party_row = text_index(trace, "Brann");
    int crosshair = -1;
    for (size_t i = 0; i < trace.size() && crosshair < 0; ++i)
        if (trace[i].kind == TRACE_POLY_LINES && trace[i].sides == 30) crosshair = int(i);
    ASSERT_GE(warning, 0);
    ASSERT_GE(party_row, 0);
    ASSERT_GE(crosshair, 0);
    EXPECT_LT(party_row, warning);
    EXPECT_LT(warning, crosshair);

    traced_frame(KEY_ESCAPE);  // the playing screen's last frame still shows it
    ASSERT_EQ(loop.screen.id, Screen::Pause);
    traced_frame(0);
    EXPECT_EQ(text_index(trace, TEXT_NO_MICROPHONE), -1);
    traced_frame(KEY_ESCAPE);  // resume: this frame is still the pause menu's
    ASSERT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(text_index(trace, TEXT_NO_MICROPHONE), -1);
    traced_frame(0);
    EXPECT_GE(text_index(trace, TEXT_NO_MICROPHONE), 0);
    input.unkey(talk);
}
