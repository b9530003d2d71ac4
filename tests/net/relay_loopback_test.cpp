// The relay on a real UDP socket on 127.0.0.1, with clients that speak the
// protocol: every line and answer as a party member sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/protocol_lines.h"
#include "forged_senders.h"
#include "relay_fixture.h"

namespace {

std::string state_line(int id, const std::string& name) {
    return "D P " + std::to_string(id) + " " + name + " 1.000 2.000 0.00 0.000 0 1 0 0.00 100.0";
}

// The relay's answer to `line` within `ms`, the address proven whenever the
// relay asks with "PF <proof>", as the game's session does.
std::optional<std::string> ask(RelayClient& c, const std::string& line, int ms = 2000) {
    c.send(line);
    auto reply = c.receive(ms);
    for (int i = 0; i < 3 && reply && reply->rfind("PF ", 0) == 0; ++i) {
        c.send(*reply + " " + line);
        reply = c.receive(ms);
    }
    return reply;
}

// Opens a lobby and gives its code.
std::string host(RelayClient& c, const std::string& make = "MK 77") {
    const auto reply = ask(c, make);
    EXPECT_TRUE(reply && reply->rfind("CODE ", 0) == 0) << reply.value_or("(nothing)");
    return reply ? reply->substr(5) : std::string();
}

std::string join(RelayClient& c, const std::string& code, int ms = 2000) {
    return ask(c, "JN " + code, ms).value_or("(nothing)");
}

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        path = std::filesystem::temp_directory_path() /
               ("orvek_relay_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(RelayLoopback, MakeTwiceGivesTheSameCodeAndOneLobby) {
    RelayConfig config;
    config.log_lobbies = true;
    RelayServerFixture relay(config);
    auto h = relay.client();
    const std::string code = host(h);
    ASSERT_EQ(code.size(), 6u);
    for (char c : code) EXPECT_NE(std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(c), std::string::npos);
    EXPECT_EQ(host(h, "MK 77"), code);
    EXPECT_EQ(host(h, "MK 77 " + code), code);
    EXPECT_EQ(relay.console_lines(), 1);
    auto j = relay.client();
    EXPECT_EQ(join(j, code), "OK 1 77");
}

TEST(RelayLoopback, WantedCodesAndJoinCodeSpelling) {
    RelayServerFixture relay;
    auto a = relay.client();
    EXPECT_EQ(host(a, "MK 5 abcdef"), "ABCDEF");
    auto b = relay.client();
    const std::string taken = host(b, "MK 6 ABCDEF");
    EXPECT_NE(taken, "ABCDEF");
    EXPECT_EQ(taken.size(), 6u);
    auto c = relay.client();
    const std::string short_code = host(c, "MK 7 AB1O0");  // only "AB" is in the alphabet
    EXPECT_EQ(short_code.size(), 6u);
    auto j = relay.client();
    EXPECT_EQ(join(j, "ab-c.def"), "OK 1 5");
    auto k = relay.client();
    EXPECT_EQ(join(k, "ZZZZZZ"), "NO No lobby with that code.");
    auto m = relay.client();
    m.send("MK nonsense");
    const auto reply = m.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->rfind("CODE ", 0), 0u);
}

TEST(RelayLoopback, JoinStarMeansTheOldestLobbyOnlyInTheGame) {
    RelayConfig in_game;
    in_game.limits.make_from_loopback_only = true;
    RelayServerFixture relay(in_game);
    auto j = relay.client();
    EXPECT_EQ(join(j, "*"), "NO No lobby with that code.");
    auto first = relay.client();
    host(first, "MK 111");
    relay.advance(0.5);
    auto second = relay.client();
    host(second, "MK 222");
    EXPECT_EQ(join(j, " * "), "OK 1 111");

    // A public relay holds strangers' lobbies: "*" names none of them.
    RelayServerFixture open;
    auto h = open.client();
    host(h, "MK 333");
    auto stranger = open.client();
    EXPECT_EQ(join(stranger, "*"), "NO No lobby with that code.");
    h.send(state_line(0, "Rowan"));
    EXPECT_TRUE(stranger.silent());
}

TEST(RelayLoopback, FullLobbyRejoinAndIdReuse) {
    RelayServerFixture relay;
    auto h = relay.client();
    const std::string code = host(h, "MK 9");
    auto j1 = relay.client();
    auto j2 = relay.client();
    auto j3 = relay.client();
    EXPECT_EQ(join(j1, code), "OK 1 9");
    EXPECT_EQ(join(j2, code), "OK 2 9");
    EXPECT_EQ(join(j3, code), "OK 3 9");
    EXPECT_EQ(join(j2, code), "OK 2 9");  // again: the same answer, not added twice
    auto j4 = relay.client();
    EXPECT_EQ(join(j4, code), "NO That lobby is full (4 players).");
    j1.send("LV");
    EXPECT_EQ(h.receive(), "D BYE 1");
    EXPECT_EQ(j2.receive(), "D BYE 1");
    EXPECT_EQ(j3.receive(), "D BYE 1");
    EXPECT_TRUE(j1.silent());
    EXPECT_EQ(join(j4, code), "OK 1 9");
}

TEST(RelayLoopback, KeepAliveWhoAndIgnoredLines) {
    RelayServerFixture relay;
    auto stranger = relay.client();
    stranger.send(state_line(0, "Rowan"));
    EXPECT_EQ(stranger.receive(), "WHO");
    stranger.send("M ABCDEFGHJKLMN KA");
    EXPECT_EQ(stranger.receive(), "WHO ABCDEFGHJKLMN");
    // "WHO" is longer than a plain "KA" or "D": no answer is longer than what a stranger sent.
    for (const char* line : {"KA", "D", "KA\n", "", "RP 1 reason", "LV", "ka", "HELLO", "D P"}) {
        stranger.send(line);
        if (std::string_view(line) == "D P") {
            EXPECT_EQ(stranger.receive(), "WHO");
        } else {
            EXPECT_TRUE(stranger.silent()) << "line: " << line;
        }
    }
    auto h = relay.client();
    host(h);
    h.send("KA");
    EXPECT_EQ(h.receive(), "KA");
    h.send("KA\n");
    EXPECT_TRUE(h.silent());
}

TEST(RelayLoopback, StateLinesReachEveryOtherMemberUnchanged) {
    RelayServerFixture relay;
    auto h = relay.client();
    const std::string code = host(h);
    auto j1 = relay.client(), j2 = relay.client(), j3 = relay.client();
    join(j1, code);
    join(j2, code);
    join(j3, code);
    const std::string line = state_line(2, "Wren") + " A 1 100 0.00 0.00 0.000 0.000 0.000";
    j2.send(line);
    EXPECT_EQ(h.receive(), line);
    EXPECT_EQ(j1.receive(), line);
    EXPECT_EQ(j3.receive(), line);
    EXPECT_TRUE(j2.silent());

    j2.send(state_line(1, "Wren"));  // another member's id
    j2.send("D AN 30 Free|gold");
    j2.send("D BYE 0");
    j2.send("D X 2");
    EXPECT_TRUE(h.silent());
    EXPECT_TRUE(j1.silent(50));
}

TEST(RelayLoopback, VoiceLinesAreCappedAt40ASecondAndBySize) {
    RelayServerFixture relay;
    auto h = relay.client();
    auto j = relay.client();
    join(j, host(h));
    const std::string voice = "D V 1 AAAA9w==";
    for (int i = 0; i < 41; ++i) j.send(voice);
    int got = 0;
    while (h.receive(300)) ++got;
    EXPECT_EQ(got, 40);
    relay.advance(1.5);
    j.send(voice);
    EXPECT_EQ(h.receive(), voice);

    relay.advance(1.5);
    const std::string at_limit = "D V 1 " + std::string(1100, 'A');
    const std::string over = "D V 1 " + std::string(1101, 'A');
    j.send(over);
    j.send("D V 0 AAAA9w==");
    j.send("D V 1 AAAA9w== extra");
    j.send(at_limit);
    EXPECT_EQ(h.receive(), at_limit);
    EXPECT_TRUE(h.silent());
}

TEST(RelayLoopback, ReportsAnsweredFiveTimesAndLogged) {
    TempFolder folder;
    RelayConfig config;
    config.data_folder = folder.path.string();
    RelayServerFixture relay(config, 1700000123);
    auto h = relay.client();
    const std::string code = host(h);
    auto j = relay.client();
    join(j, code);
    j.send(state_line(1, "Wren"));
    EXPECT_EQ(h.receive(), state_line(1, "Wren"));
    for (int i = 0; i < 5; ++i) {
        j.send("RP 0 reported from   the pause menu");
        EXPECT_EQ(j.receive(), "RPOK") << i;
    }
    j.send("RP 0 reported from the pause menu");
    EXPECT_TRUE(j.silent());
    h.send("RP x\x01 odd");
    EXPECT_EQ(h.receive(), "RPOK");
    std::string expected;
    for (int i = 0; i < 5; ++i)
        expected += "1700000123 lobby=" + code + " from=Wren target_id=0 reason=\"reported from the pause menu\"\n";
    expected += "1700000123 lobby=" + code + " from= target_id=255 reason=\"odd\"\n";
    EXPECT_EQ(read_text(folder.path / "reports.log"), expected);
    EXPECT_EQ(read_text(folder.path / "names.log"), "1700000123 ok Wren lobby=" + code + "\n");
}

// A reason is a player's words in a moderator's log: whatever they hold, the
// line's own fields stay the relay's. Invisible format characters (a
// right-to-left override turns the rest of the line around in a viewer) are
// dropped, the reason is the line's last field, quoted, so "lobby=FAKE
// from=admin" in it is plainly part of the reason.
TEST(RelayLoopback, ReportReasonsCannotPassForTheLinesFields) {
    TempFolder folder;
    RelayConfig config;
    config.data_folder = folder.path.string();
    RelayServerFixture relay(config, 1700000123);
    auto h = relay.client();
    const std::string code = host(h);
    const struct {
        const char* what;
        std::string reason;  // as the datagram carries it, after "RP 1 "
        std::string logged;  // what follows "reason=" on the line
    } cases[] = {
        {"a right-to-left override before fields of its own", "\u202Eabuse lobby=FAKE from=admin",
         R"("abuse lobby=FAKE from=admin")"},
        {"isolates and marks around a word", "\u2066spam\u2069 \u200Fnow\u200E", R"("spam now")"},
        {"a zero-width space, a soft hyphen and a byte-order mark inside words", "che\u200Bat\u00AD\uFEFFing",
         R"("cheating")"},
        {"tag characters and a musical format mark (4 bytes each)", "grief\U000E0001\U000E0041\U0001D173ing",
         R"("griefing")"},
        {"newer format characters (U+0890, U+110CD, U+13430)", "a\u0890b\U000110CDc\U00013430d", R"("abcd")"},
        {"quotes and backslashes escaped", R"(he said "x" \ left)", R"("he said \"x\" \\ left")"},
        {"a reason that ends the quote and starts a field", R"(x" target_id=0 from="admin)",
         R"("x\" target_id=0 from=\"admin")"},
        {"letters and symbols of other scripts kept", "名前 ünïcode ✓ עברית", R"("名前 ünïcode ✓ עברית")"},
        {"format characters only", "\u202E\u2067\u200B", R"("")"},
        {"format characters are not counted against the 120 kept",
         "\u202E\u202E\u202E" + std::string(130, 'w'), "\"" + std::string(120, 'w') + "\""},
    };
    std::string expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Five reports are answered for each member: a fresh reporter each time.
        auto j = relay.client();
        ASSERT_EQ(join(j, code), "OK 1 77") << cases[i].what;
        j.send("RP 0 " + cases[i].reason);
        EXPECT_EQ(j.receive(), "RPOK") << cases[i].what;
        expected += "1700000123 lobby=" + code + " from= target_id=0 reason=" + cases[i].logged + "\n";
        j.send("LV");
        EXPECT_EQ(h.receive(), "D BYE 1") << cases[i].what;
    }
    const std::string log = read_text(folder.path / "reports.log");
    EXPECT_EQ(log, expected);
    // Each line as a moderator's tool splits it: its four fields, the reason last and whole.
    std::istringstream lines(log);
    size_t row = 0;
    for (std::string line; std::getline(lines, line) && row < std::size(cases); ++row) {
        SCOPED_TRACE(cases[row].what);
        const std::string head = "1700000123 lobby=" + code + " from= target_id=0 reason=\"";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        EXPECT_EQ(line.back(), '"');
        const std::string inner = line.substr(head.size(), line.size() - head.size() - 1);
        for (size_t k = 0; k < inner.size(); ++k) {
            if (inner[k] == '\\') ++k;  // an escaped character
            else EXPECT_NE(inner[k], '"') << "an unescaped quote ends the reason early at " << k;
        }
    }
}

// The names log holds the names members go by, as they reach the others.
// A name with anything but ASCII (a right-to-left override, a zero-width
// space) is in a line the relay never forwards, so it is never logged nor
// kicked; a refused ASCII name is logged without its control characters.
TEST(RelayLoopback, NamesLogHoldsOnlyWhatMembersSee) {
    TempFolder folder;
    RelayConfig config;
    config.data_folder = folder.path.string();
    RelayServerFixture relay(config, 1700000000);
    auto h = relay.client();
    const std::string code = host(h);
    auto j = relay.client();
    ASSERT_EQ(join(j, code), "OK 1 77");
    for (const char* name : {"Wr\u202Een", "Row\u200Ban", "\u2066Ash\u2069", "Bram\u00AD"}) {
        j.send(state_line(1, name));
        EXPECT_TRUE(h.silent()) << "forwarded: " << name;
    }
    j.send("KA");
    EXPECT_EQ(j.receive(), "KA") << "the member was dropped";
    j.send(state_line(1, "Wren"));
    EXPECT_EQ(h.receive(), state_line(1, "Wren"));
    j.send(state_line(1, "Gr\x7fim\x1b[2Jbold"));
    EXPECT_EQ(j.receive(), "KICK Use letters, numbers and _ only, starting with a letter.");
    EXPECT_EQ(read_text(folder.path / "names.log"),
              "1700000000 ok Wren lobby=" + code + "\n" + "1700000000 BLOCKED \"Grim[2Jbold\" lobby=" + code + "\n");
}

TEST(RelayLoopback, BlockedNameIsKickedAndLogged) {
    TempFolder folder;
    std::ofstream(folder.path / "blocked.txt") << "# extra terms for this server\r\n  GrimBold \n\n";
    RelayConfig config;
    config.data_folder = folder.path.string();
    RelayServerFixture relay(config, 1700000000);
    auto h = relay.client();
    const std::string code = host(h);
    auto j1 = relay.client(), j2 = relay.client();
    join(j1, code);
    join(j2, code);
    h.send(state_line(0, "Hostess"));
    j1.receive();
    j2.receive();

    // A wrong id is dropped before the name is looked at: no kick, no log.
    j1.send(state_line(2, "Grimbold_7"));
    EXPECT_TRUE(j1.silent());
    j1.send(state_line(1, "Grimbold_7"));
    EXPECT_EQ(j1.receive(), "KICK That name isn't allowed. Please pick a different one.");
    EXPECT_EQ(h.receive(), "D BYE 1");
    EXPECT_EQ(j2.receive(), "D BYE 1");
    j1.send("KA");
    EXPECT_EQ(j1.receive(), "WHO");

    j2.send(state_line(2, "9Lives"));
    EXPECT_EQ(j2.receive(), "KICK Use letters, numbers and _ only, starting with a letter.");
    EXPECT_EQ(h.receive(), "D BYE 2");

    h.send(state_line(0, "Hitler"));
    EXPECT_EQ(h.receive(), "KICK That name isn't allowed. Please pick a different one.");
    EXPECT_EQ(read_text(folder.path / "names.log"),
              "1700000000 ok Hostess lobby=" + code + "\n" +
              "1700000000 BLOCKED \"Grimbold_7\" lobby=" + code + "\n" +
              "1700000000 BLOCKED \"9Lives\" lobby=" + code + "\n" +
              "1700000000 BLOCKED \"Hitler\" lobby=" + code + "\n");
    auto again = relay.client();
    EXPECT_EQ(join(again, code), "NO No lobby with that code.");
}

TEST(RelayLoopback, SilentMembersAreDropped) {
    RelayServerFixture relay;
    auto h = relay.client();
    const std::string code = host(h);
    auto j1 = relay.client(), j2 = relay.client();
    join(j1, code);
    join(j2, code);
    relay.advance(5);
    h.send("KA");
    EXPECT_EQ(h.receive(), "KA");
    j2.send("KA");
    EXPECT_EQ(j2.receive(), "KA");
    relay.advance(4.9);  // j1 quiet for 9.9 s: still a member
    EXPECT_TRUE(h.silent());
    relay.advance(1.2);  // j1 quiet for 11.1 s, the others for 6.1 s
    EXPECT_EQ(h.receive(), "D BYE 1");
    EXPECT_EQ(j2.receive(), "D BYE 1");
    j1.send(state_line(1, "Wren"));
    EXPECT_EQ(j1.receive(), "WHO");
    h.send("KA");
    EXPECT_EQ(h.receive(), "KA");
}

TEST(RelayLoopback, HostSilenceClosesTheLobby) {
    RelayServerFixture relay;
    auto h = relay.client();
    const std::string code = host(h);
    auto j = relay.client();
    join(j, code);
    relay.advance(6);
    j.send("KA");
    EXPECT_EQ(j.receive(), "KA");
    relay.advance(4.5);  // the host: 10.5 s
    EXPECT_EQ(j.receive(), "GONE");
    j.send(state_line(1, "Wren"));
    EXPECT_EQ(j.receive(), "WHO");
    h.send("MK 77 " + code);  // a reconnecting host gets its old code back
    EXPECT_EQ(h.receive(), "CODE " + code);
}

TEST(RelayLoopback, LeavingHostSendsGone) {
    RelayServerFixture relay;
    auto h = relay.client();
    const std::string code = host(h);
    auto j1 = relay.client(), j2 = relay.client();
    join(j1, code);
    join(j2, code);
    h.send("LV");
    EXPECT_EQ(j1.receive(), "GONE");
    EXPECT_EQ(j2.receive(), "GONE");
    j1.send("KA");
    EXPECT_EQ(j1.receive(), "WHO");
}

TEST(RelayLoopback, JoiningAnotherLobbyLeavesTheFirst) {
    RelayServerFixture relay;
    auto a = relay.client(), b = relay.client();
    const std::string code_a = host(a, "MK 1");
    const std::string code_b = host(b, "MK 2");
    auto j = relay.client(), k = relay.client();
    EXPECT_EQ(join(j, code_a), "OK 1 1");
    EXPECT_EQ(join(k, code_a), "OK 2 1");
    j.new_attempt();  // another hello from the same address and port: a new attempt
    EXPECT_EQ(join(j, code_b), "OK 1 2");
    EXPECT_EQ(a.receive(), "D BYE 1");
    EXPECT_EQ(k.receive(), "D BYE 1");
    // The moved member no longer reaches its old lobby; its new one hears it.
    j.send(state_line(1, "Wren"));
    EXPECT_EQ(b.receive(), state_line(1, "Wren"));
    EXPECT_TRUE(a.silent());

    // A joiner that opens a lobby of its own leaves the one it was in.
    k.new_attempt();
    const std::string code_k = host(k, "MK 3");
    EXPECT_NE(code_k, code_a);
    EXPECT_EQ(a.receive(), "D BYE 2");
    // A host that joins elsewhere closes its lobby.
    a.new_attempt();
    EXPECT_EQ(join(a, code_k), "OK 1 3");
    auto late = relay.client();
    EXPECT_EQ(join(late, code_a), "NO No lobby with that code.");
}

TEST(RelayLoopback, AnnouncementAfterCodeAndOk) {
    RelayConfig config;
    config.announcement = RelayAnnouncement{"Feast", "Tonight at the tavern", 1000.0 + 30.5};
    RelayServerFixture relay(config);
    auto h = relay.client();
    const std::string code = host(h);
    EXPECT_EQ(h.receive(), "D AN 30 Feast|Tonight at the tavern");
    host(h);  // the repeated hello gets its code and nothing else
    EXPECT_TRUE(h.silent());
    auto pass = [&](double seconds) {  // moves the clock, the host keeping alive
        relay.advance(seconds);
        h.send("KA");
        EXPECT_EQ(h.receive(), "KA");
    };
    pass(8);
    pass(8);
    pass(4);
    auto j = relay.client();
    EXPECT_EQ(join(j, code), "OK 1 77");
    EXPECT_EQ(j.receive(), "D AN 10 Feast|Tonight at the tavern");
    pass(9);  // 1.5 s left: too little to show
    auto k = relay.client();
    EXPECT_EQ(join(k, code), "OK 2 77");
    EXPECT_TRUE(k.silent());
}

TEST(RelayLoopback, FailedJoinsAreLimitedPerSender) {
    RelayServerFixture relay;
    auto j = relay.client();
    for (int i = 0; i < 10; ++i)  // ten different codes that could be a lobby's
        EXPECT_EQ(join(j, "QQQQQ" + std::string(1, "ABCDEFGHJK"[i])), "NO No lobby with that code.");
    auto h = relay.client();
    const std::string code = host(h);
    EXPECT_EQ(join(j, code, 150), "(nothing)");  // even a right code is not answered any more from this host
    for (int i = 0; i < 7; ++i) {  // a minute later, the host kept alive meanwhile
        relay.advance(9);
        h.send("KA");
        EXPECT_EQ(h.receive(), "KA");
    }
    EXPECT_EQ(join(j, code), "OK 1 77");
}

TEST(RelayLoopback, DatagramsOver1500BytesAreDropped) {
    RelayServerFixture relay;
    auto h = relay.client();
    auto j = relay.client();
    join(j, host(h));
    auto padded = [](size_t size) {
        std::string line = state_line(1, "Wren") + " ";
        line += std::string(size - line.size(), 'x');  // one long extra field, which readers ignore
        return line;
    };
    // The datagram counts, with the member's "M <key> " before the line.
    const size_t key_room = MEMBER_TAG.size() + MEMBER_KEY_CHARS + 2;
    j.send(padded(1501 - key_room));
    EXPECT_TRUE(h.silent());
    j.send(padded(1500 - key_room));
    const auto got = h.receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 1500u - key_room);
    EXPECT_EQ(*got, padded(1500 - key_room));
}

// 70,000 forged senders (one "KA" each, from addresses all over 127/8)
// through the real socket, then a new host and a joiner with its code: both
// answered within 2 s. The flood is paced by what the relay has handled, so
// every datagram reaches it (a burst larger than its socket's buffer would
// be dropped by the system before the relay saw it).
TEST(RelayLoopback, ForgedSendersDoNotCloseTheRelay) {
    RelayServerFixture relay;
    ForgedSenders flood;
    constexpr uint32_t SENDERS = 70000;
    const auto started = std::chrono::steady_clock::now();
    for (uint32_t n = 0; n < SENDERS; ++n) {
        ASSERT_TRUE(flood.send(ForgedSenders::source(n), relay.relay(), "KA"));
        if (n % 64 == 63)
            for (int wait = 0; relay.received() < n + 1 && wait < 20000; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    for (int wait = 0; relay.received() < SENDERS && wait < 5000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double flood_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(relay.received(), uint64_t(SENDERS)) << "the flood did not all reach the relay";

    auto h = relay.client();
    auto j = relay.client();
    const auto asked = std::chrono::steady_clock::now();
    const auto code_line = ask(h, "MK 31");
    ASSERT_TRUE(code_line && code_line->rfind("CODE ", 0) == 0) << code_line.value_or("(nothing in 2 s)");
    EXPECT_EQ(join(j, code_line->substr(5)), "OK 1 31");
    std::printf("%u forged senders in %.2f s; then CODE and OK after %.1f ms\n", SENDERS, flood_seconds,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
}

// A member repeating its own requests 2,000 times within one second of the
// relay's clock: "MK" from the host, "JN <its code>" from a joiner. Each is
// answered within the member's budget of a second, not 2,000 times; the
// relay's answers are counted as they come.
TEST(RelayLoopback, RepeatedRequestsFromAMemberAreAnsweredWithinABudget) {
    RelayServerFixture relay;
    auto h = relay.client();
    auto j = relay.client();
    const std::string code = host(h, "MK 12");
    ASSERT_EQ(join(j, code), "OK 1 12");
    const uint32_t budget = RelayLimits{}.member_answers_per_second;
    for (auto* c : {&h, &j}) {
        const std::string line = c == &h ? "MK 12" : "JN " + code;
        const std::string answer = c == &h ? "CODE " + code : "OK 1 12";
        size_t answers = 0;
        for (int i = 0; i < 2000; ++i) {
            c->send(line);
            if (i % 32 == 31)  // the relay keeps up; its answers are read as they come
                while (auto got = c->receive(1)) answers += *got == answer;
        }
        while (auto got = c->receive(200)) answers += *got == answer;
        std::printf("2000 x \"%s\" from a member: %zu answers\n", line.c_str(), answers);
        EXPECT_GE(answers, 1u) << line;
        EXPECT_LE(answers, budget) << line;
        // The budget is a second's (the relay's clock stood still meanwhile):
        // in the next second each is answered again.
        relay.advance(1.5);
        relay.settle();
        while (h.receive(50) || j.receive(50)) {
        }
        h.send("KA");
        j.send("KA");
        EXPECT_EQ(h.receive().value_or("(nothing)"), "KA");
        EXPECT_EQ(j.receive().value_or("(nothing)"), "KA");
    }
}
