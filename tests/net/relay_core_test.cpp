// The relay core driven directly: addresses no test socket can have (other
// hosts), the limits, and the order of what it sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <unordered_map>

#include "hello_attempt.h"
#include "net/lobby_codes.h"
#include "net/name_rules.h"
#include "net/relay_core.h"

namespace {

UdpAddress addr(uint8_t last, uint16_t port) { return udp_ipv4(203, 0, 113, last, port); }

// The relay core, and players that speak to it as the game's session does:
// each address a session with an attempt of its own (a random value and the
// number 1; `new_attempt` numbers the next), its hellos sent as "PF
// <stand-in> HI <value> <number> <hello>" and proven whenever the relay asks
// with "PF <value> <number> <proof>" (a forger cannot: it never sees the
// answer), the member key taken from "CODE" and "OK", and member lines
// ("KA", "LV", "RP", "D ...") sent as "M <key> <line>". `send_raw` sends a
// line as it is, as a forger would.
struct Core {
    using Attempt = HelloAttempt;
    RelayState state;
    double now = 100;
    std::vector<RelaySend> out;
    std::unordered_map<UdpAddress, std::string, UdpAddressHash> keys;  // the key last given to each address
    std::unordered_map<UdpAddress, Attempt, UdpAddressHash> attempts;  // each address's session
    std::string last_sent;  // the datagram `send` sent last, as it went
    explicit Core(RelayConfig config = {}) : state(new_relay_state(100, std::move(config))) {}
    std::vector<RelaySend> send_raw(const UdpAddress& from, std::string_view line) {
        out.clear();
        last_sent = std::string(line);
        relay_receive(state, now, from, line, out);
        return out;
    }
    static bool starts_with_tag(std::string_view line, std::string_view tag) {
        return line.substr(0, tag.size()) == tag && (line.size() == tag.size() || line[tag.size()] == ' ');
    }
    static bool is_member_line(std::string_view line) {
        for (std::string_view tag : {"KA", "LV", "RP", "D"})
            if (starts_with_tag(line, tag)) return true;
        return false;
    }
    static bool is_hello(std::string_view line) { return starts_with_tag(line, "MK") || starts_with_tag(line, "JN"); }
    // The session at `from` starts a new attempt (it reconnects).
    void new_attempt(const UdpAddress& from) { ++attempts[from].number; }
    // The hello as the session at `from` sends it, with `proof` (or the stand-in).
    std::string hello_line(const UdpAddress& from, std::string_view request, std::string_view proof = PROOF_STAND_IN) {
        return attempts[from].hello(request, proof);
    }
    // A member's line keyed when its address was given a key, a hello in
    // the session's form ("PF <proof> <hello>" keeps its proof); the answers
    // as they were before keys and attempts: "PF", "CODE", "OK" and "NO" to
    // the address's attempt without its value and number, "CODE" and "OK"
    // without the key (taken), "M <key> <line>" with the recipient's key as
    // <line>, "WHO <key>" with the key the address was given as "WHO". A
    // line with any other key or attempt stays as it came, so a test
    // expecting the plain line sees it.
    std::vector<RelaySend> send(const UdpAddress& from, std::string_view line) {
        const auto key = keys.find(from);
        if (key != keys.end() && is_member_line(line)) return take_keys(send_raw(from, "M " + key->second + " " + std::string(line)));
        if (is_hello(line)) return take_keys(send_raw(from, hello_line(from, line)));
        if (starts_with_tag(line, "PF")) {
            const size_t space = line.find(' ', 3);
            if (space != std::string_view::npos && is_hello(line.substr(space + 1)))
                return take_keys(send_raw(from, hello_line(from, line.substr(space + 1), line.substr(3, space - 3))));
        }
        return take_keys(send_raw(from, line));
    }
    std::vector<RelaySend> take_keys(std::vector<RelaySend> sent) {
        for (RelaySend& s : sent) {
            const auto held = keys.find(s.to);
            if (held != keys.end()) {
                const std::string keyed = "M " + held->second + " ", who = "WHO " + held->second;
                if (s.text.rfind(keyed, 0) == 0) s.text.erase(0, keyed.size());
                else if (s.text == who) s.text = "WHO";
            }
            const auto attempt = attempts.find(s.to);
            const bool answer = attempt != attempts.end() && attempt->second.strip(s.text);
            const bool code = s.text.rfind("CODE ", 0) == 0, ok = s.text.rfind("OK ", 0) == 0;
            const auto fields = std::count(s.text.begin(), s.text.end(), ' ') + 1;
            if (answer && ((code && fields == 3) || (ok && fields == 4))) {
                const size_t space = s.text.rfind(' ');
                keys[s.to] = s.text.substr(space + 1);
                s.text.resize(space);
            }
        }
        return sent;
    }
    // What a player gets for a request: the relay's answers, the address
    // proven whenever the relay asks with "PF <proof>".
    std::vector<RelaySend> ask(const UdpAddress& from, std::string_view line) {
        auto sent = send(from, line);
        for (int i = 0; i < 3 && sent.size() == 1 && sent[0].to == from && sent[0].text.rfind("PF ", 0) == 0; ++i)
            sent = send(from, sent[0].text + " " + std::string(line));
        return sent;
    }
    std::string reply(const UdpAddress& from, std::string_view line) {
        const auto sent = ask(from, line);
        return sent.size() == 1 && sent[0].to == from ? sent[0].text : "(" + std::to_string(sent.size()) + " lines)";
    }
};

// A line from a sender that is no member, which the relay answers "WHO" (a
// plain "KA" is too short for that answer: it gets none).
const std::string STRANGER_LINE = "D P 1 Sneak";

std::string state_line(int id, const std::string& name) { return "D P " + std::to_string(id) + " " + name + " 0 0 0 0 0 1 0 0 100"; }

}  // namespace

TEST(RelayCore, ForwardsInMemberOrder) {
    Core core;
    const std::string code = core.reply(addr(1, 1), "MK 4").substr(5);
    for (uint8_t i = 2; i <= 4; ++i) core.reply(addr(i, 1), "JN " + code);
    const auto sent = core.send(addr(3, 1), state_line(2, "Wren"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].to, addr(1, 1));
    EXPECT_EQ(sent[1].to, addr(2, 1));
    EXPECT_EQ(sent[2].to, addr(4, 1));
    for (const auto& s : sent) EXPECT_EQ(s.text, state_line(2, "Wren"));
    // Addresses compare with their ports: another port of the same host is a stranger.
    EXPECT_EQ(core.reply(addr(3, 2), STRANGER_LINE), "WHO");
}

TEST(RelayCore, InGameRelayOpensLobbiesOnlyForItsOwnMachine) {
    RelayConfig config;
    config.limits.make_from_loopback_only = true;
    Core core(config);
    EXPECT_TRUE(core.send(addr(1, 1), "MK 5").empty());
    EXPECT_EQ(core.reply(addr(1, 1), "JN *"), "NO No lobby with that code.");
    const auto host = udp_ipv4(127, 0, 0, 1, 50000);
    EXPECT_EQ(core.reply(host, "MK 5").substr(0, 5), "CODE ");
    EXPECT_EQ(core.reply(addr(1, 1), "JN *"), "OK 1 5");
    // The standalone relay takes "MK" from anyone.
    Core open;
    EXPECT_EQ(open.reply(addr(1, 1), "MK 5").substr(0, 5), "CODE ");
}

TEST(RelayCore, LobbyCapAndHelloLimitPerHost) {
    RelayConfig config;
    config.limits.max_lobbies = 3;
    config.limits.hellos_per_minute = 4;
    Core core(config);
    for (uint8_t i = 1; i <= 3; ++i) EXPECT_EQ(core.reply(addr(i, 1), "MK 1").substr(0, 5), "CODE ");
    EXPECT_EQ(core.reply(addr(9, 1), "MK 1"), LINE_RELAY_FULL);
    core.send(addr(1, 1), "LV");
    EXPECT_EQ(core.reply(addr(9, 1), "MK 1").substr(0, 5), "CODE ");

    // One host (many ports): four hellos that add a member a minute, no more.
    Core limited(config);
    const std::string code = limited.reply(addr(50, 1), "MK 1").substr(5);
    EXPECT_EQ(limited.reply(addr(60, 1), "JN " + code), "OK 1 1");
    EXPECT_EQ(limited.reply(addr(60, 2), "JN " + code), "OK 2 1");
    limited.send(addr(60, 1), "LV");
    EXPECT_EQ(limited.reply(addr(60, 3), "JN " + code), "OK 1 1");
    EXPECT_EQ(limited.reply(addr(60, 2), "JN " + code), "OK 2 1");  // a repeat adds nothing and is answered
    limited.send(addr(60, 3), "LV");
    EXPECT_EQ(limited.reply(addr(60, 4), "JN " + code), "OK 1 1");
    limited.send(addr(60, 4), "LV");
    EXPECT_TRUE(limited.ask(addr(60, 5), "JN " + code).empty());
    limited.now += 61;
    limited.send(addr(50, 1), "KA");
    EXPECT_EQ(limited.reply(addr(60, 5), "JN " + code), "OK 1 1");
}

TEST(RelayCore, StateLinesAreCappedPerMember) {
    Core core;
    const std::string code = core.reply(addr(1, 1), "MK 4").substr(5);
    core.reply(addr(2, 1), "JN " + code);
    int forwarded = 0;
    for (int i = 0; i < 80; ++i) forwarded += int(core.send(addr(2, 1), state_line(1, "Wren")).size());
    EXPECT_EQ(forwarded, 60);
    core.now += 1.01;
    EXPECT_EQ(core.send(addr(2, 1), state_line(1, "Wren")).size(), 1u);
}

TEST(RelayCore, LobbyCodesAreFreshAndFromTheAlphabet) {
    Core core;
    std::set<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        const std::string c = new_lobby_code(core.state);
        ASSERT_EQ(c.size(), 6u);
        for (char ch : c) ASSERT_NE(std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(ch), std::string::npos);
        codes.insert(c);
    }
    EXPECT_GT(codes.size(), 195u);  // 32^6 codes: repeats among 200 are all but impossible
}

TEST(RelayCore, JoinCodeNormalisation) {
    EXPECT_EQ(normalize_join_code("ab-c.def"), "ABCDEF");
    EXPECT_EQ(normalize_join_code("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(normalize_join_code("\xEF\xAC\x81x"), "FIX");
    EXPECT_EQ(normalize_join_code("\xC3\xA9t\xC3\xA9"), "T");
    EXPECT_EQ(clip_relay_text("  a\x01" "bc\xC2\x85  ", 120), "abc");
    EXPECT_EQ(clip_relay_text("abcdef", 3), "abc");
}

namespace {

// Everything the core sent to one address.
size_t lines_to(const std::vector<RelaySend>& sent, const UdpAddress& to) {
    size_t n = 0;
    for (const RelaySend& s : sent) n += s.to == to ? 1 : 0;
    return n;
}

std::string voice_line(int id) { return "D V " + std::to_string(id) + " AAAAAAAA"; }

struct LogFolder {
    std::filesystem::path path;
    explicit LogFolder(const char* name) {
        path = std::filesystem::temp_directory_path() /
               (std::string(name) + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
    }
    ~LogFolder() { std::filesystem::remove_all(path); }
    size_t lines(const char* file) const {
        std::ifstream in(path / file);
        size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
};

}  // namespace

TEST(RelayCore, JoinStarOnAPublicRelayJoinsNobody) {
    Core core;
    const std::string code = core.reply(addr(1, 1), "MK 4").substr(5);
    EXPECT_EQ(core.reply(addr(2, 1), "JN " + code), "OK 1 4");
    const UdpAddress stranger = addr(66, 1);
    EXPECT_EQ(core.reply(stranger, "JN *"), "NO No lobby with that code.");
    // Nothing the members send reaches it, and what it sends reaches no member.
    size_t to_stranger = 0;
    to_stranger += lines_to(core.send(addr(1, 1), state_line(0, "Rowan")), stranger);
    to_stranger += lines_to(core.send(addr(2, 1), voice_line(1)), stranger);
    EXPECT_EQ(to_stranger, 0u);
    EXPECT_EQ(core.reply(stranger, state_line(1, "Sneak")), "WHO");
    EXPECT_EQ(core.state.lobbies.at(code).members.size(), 2u);
}

TEST(RelayCore, OneReconnectingJoinerLeavesItsHouseholdFreeToJoin) {
    // Two players behind one router (one address, two ports). The first
    // keeps asking for its closed lobby twice a second for a minute; the
    // other joins an open lobby with its code and is answered at once.
    Core core;
    const std::string open = core.reply(addr(1, 1), "MK 9").substr(5);
    const std::string closed = core.reply(addr(2, 1), "MK 8").substr(5);
    core.send(addr(2, 1), "LV");
    const UdpAddress reconnecting = addr(70, 1000), sibling = addr(70, 2000);
    const double start = core.now;
    bool sibling_joined = false;
    for (int step = 0; step < 120; ++step) {
        core.now = start + step * 0.5;
        core.ask(reconnecting, "JN " + closed);
        core.send(addr(1, 1), "KA");  // the open lobby's host stays
        if (step == 100) {
            EXPECT_EQ(core.reply(sibling, "JN " + open), "OK 1 9");
            sibling_joined = true;
        }
    }
    EXPECT_TRUE(sibling_joined);
    // Guessing stays expensive: ten different codes a minute, then no new
    // code is answered, not even the right one; a code tried before still is.
    Core guess;
    const std::string code = guess.reply(addr(1, 1), "MK 5").substr(5);
    const UdpAddress guesser = addr(80, 1);
    std::vector<std::string> wrong;
    for (char c : std::string_view("ABCDEFGHJKLMN"))
        if (std::string(6, c) != code) wrong.push_back(std::string(6, c));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(guess.reply(guesser, "JN " + wrong[i]), "NO No lobby with that code.") << i;
    EXPECT_TRUE(guess.ask(guesser, "JN " + wrong[10]).empty());
    EXPECT_TRUE(guess.ask(addr(80, 2), "JN " + code).empty());
    EXPECT_EQ(guess.reply(guesser, "JN " + wrong[3]), "NO No lobby with that code.");
    guess.now += 61;
    EXPECT_EQ(guess.reply(addr(80, 2), "JN " + code), "OK 1 5");
}

// What the relay sends a member carries that member's key, so a session can
// tell it from a line forged with the relay's address: a forwarded line with
// the recipient's key in place of the sender's (as long as it came), the
// keep-alive's and report's answers, a leave told to the others. A keyed
// line from an address that is no member learns "WHO" with the key it
// carried, and no more than it sent; one with a key that cannot be a key
// learns nothing.
TEST(RelayCore, EveryLineToAMemberCarriesItsKey) {
    Core core;
    const UdpAddress host = addr(1, 1), first = addr(2, 1), second = addr(3, 1), stranger = addr(9, 1);
    const std::string code = core.reply(host, "MK 4").substr(5);
    core.reply(first, "JN " + code);
    core.reply(second, "JN " + code);
    auto key = [&](const UdpAddress& a) { return core.keys.at(a); };
    auto keyed = [](const std::string& k, const std::string& line) { return "M " + k + " " + line; };

    const std::string line = keyed(key(first), state_line(1, "Wren"));
    auto sent = core.send_raw(first, line);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, host);
    EXPECT_EQ(sent[0].text, keyed(key(host), state_line(1, "Wren")));
    EXPECT_EQ(sent[1].to, second);
    EXPECT_EQ(sent[1].text, keyed(key(second), state_line(1, "Wren")));
    for (const RelaySend& s : sent) EXPECT_EQ(s.text.size(), line.size());

    sent = core.send_raw(first, keyed(key(first), "KA"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, keyed(key(first), "KA"));
    sent = core.send_raw(first, keyed(key(first), "RP 0 reported from the pause menu"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, keyed(key(first), "RPOK"));

    for (const std::string forged : {"M ABCDEFGHJKLMN KA", "M ABCDEFGHJKLMN D P 0 Ghost 0 0 0 0 0 1 0 0 100"}) {
        sent = core.send_raw(stranger, forged);
        ASSERT_EQ(sent.size(), 1u) << forged;
        EXPECT_EQ(sent[0].to, stranger);
        EXPECT_EQ(sent[0].text, "WHO ABCDEFGHJKLMN");
        EXPECT_LE(sent[0].text.size(), forged.size());
    }
    EXPECT_TRUE(core.send_raw(stranger, "M ABCDEFGHJKLM KA").empty()) << "not a key: nothing to echo";
    EXPECT_TRUE(core.send_raw(stranger, "M abcdefghjklmn KA").empty()) << "not a key: nothing to echo";
    EXPECT_EQ(core.send_raw(stranger, STRANGER_LINE).at(0).text, "WHO") << "a game that keys nothing";
    EXPECT_TRUE(core.send_raw(stranger, "KA").empty()) << "\"WHO\" is longer than a plain \"KA\"";

    const std::string first_key = key(first);
    sent = core.send_raw(first, keyed(first_key, "LV"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, keyed(key(host), "D BYE 1"));
    EXPECT_EQ(sent[1].text, keyed(key(second), "D BYE 1"));
    sent = core.send_raw(first, keyed(first_key, "KA"));
    ASSERT_EQ(sent.size(), 1u) << "the relay no longer knows it";
    EXPECT_EQ(sent[0].text, "WHO " + first_key);
    sent = core.send_raw(host, keyed(key(host), "LV"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, second);
    EXPECT_EQ(sent[0].text, keyed(key(second), "GONE"));
}

TEST(RelayCore, NothingForwardedIsLargerThanWhatCameIn) {
    struct Kind {
        const char* name;
        std::string bytes;  // put into the line's name field and into a trailing field
        bool forwarded;
    };
    const Kind kinds[] = {
        {"ASCII letters", "Wren", true},
        {"ASCII punctuation", "a~!#%", true},
        {"two-byte UTF-8", "\xC3\xA9", false},
        {"three-byte UTF-8", "\xE2\x82\xAC", false},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", false},
        {"lone continuation bytes", "\x80\x80\x80", false},
        {"0xFF bytes", "\xFF\xFF\xFF\xFF", false},
        {"overlong slash", "\xC0\xAF", false},
        {"cut sequence", "\xE2\x82", false},
        {"surrogate", "\xED\xA0\x80", false},
    };
    for (const Kind& k : kinds) {
        Core core;
        const std::string code = core.reply(addr(1, 1), "MK 4").substr(5);
        core.reply(addr(2, 1), "JN " + code);
        core.reply(addr(3, 1), "JN " + code);
        core.send(addr(2, 1), state_line(1, "Wren"));  // the name is known before the odd bytes come
        std::string big = state_line(1, "Wren") + " ";
        const size_t key_room = MEMBER_TAG.size() + MEMBER_KEY_CHARS + 2;  // "M <key> " before it
        while (big.size() + k.bytes.size() <= 1500 - key_room) big += k.bytes;
        std::string voice = voice_line(1);  // the odd bytes inside the payload
        while (voice.size() + k.bytes.size() <= 372) voice += k.bytes;
        for (const std::string& line : {big, voice}) {
            const auto sent = core.send(addr(2, 1), line);
            for (const RelaySend& s : sent) EXPECT_LE(s.text.size(), line.size()) << k.name;
            EXPECT_EQ(sent.size(), k.forwarded ? 2u : 0u) << k.name;
            if (k.forwarded && sent.size() == 2) {
                EXPECT_EQ(sent[0].text, line) << k.name;
            }
        }
    }
}

// A refused name is written to names.log as one field: in double quotes,
// '"' and '\\' escaped with '\\', without control or format characters, at most
// 24 characters; so a name that holds "lobby=..." or a quote cannot pass for
// the line's own fields. Each through the relay (a member's state line with
// the name, then the last line of names.log), but for a name with
// characters beyond ASCII, whose state line the relay drops before it looks
// at the name: that one only as the line is written.
TEST(RelayCore, ARefusedNameIsOneQuotedFieldOfNamesLog) {
    struct Case {
        std::string name;    // as the state line carries it
        std::string logged;  // the field after BLOCKED
        bool through_relay = true;
    };
    const Case cases[] = {
        {"lobby=FAKE", "\"lobby=FAKE\""},
        {"Dumb\\ass\"", "\"Dumb\\\\ass\\\"\""},
        {"\"\"", "\"\\\"\\\"\""},
        {"Wr\u202Een=lobby", "\"Wren=lobby\"", false},
        {"Gr\x7fim\x1b[2Jbold", "\"Grim[2Jbold\""},
        {"x=" + std::string(40, 'y'), "\"x=" + std::string(22, 'y') + "\""},
        {"Dumbass", "\"Dumbass\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names_log_line(true, c.name, "QQQQQQ"), "BLOCKED " + c.logged + " lobby=QQQQQQ");
        if (!c.through_relay) continue;
        LogFolder folder("orvek_relay_names_");
        RelayConfig config;
        config.data_folder = folder.path.string();
        Core core(config);
        core.state.wall_clock = [] { return int64_t(1700000000); };
        const std::string code = core.reply(addr(1, 1), "MK 4").substr(5);
        ASSERT_EQ(core.reply(addr(2, 1), "JN " + code), "OK 1 4");
        const auto sent = core.send(addr(2, 1), state_line(1, c.name));
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].text.rfind("KICK ", 0), 0u) << "refused";
        std::ifstream in(folder.path / "names.log");
        std::string line, last;
        while (std::getline(in, line)) last = line;
        EXPECT_EQ(last, "1700000000 BLOCKED " + c.logged + " lobby=" + code);
    }
}

TEST(RelayCore, LogsAreCappedPerMemberPerAddressAndInSize) {
    LogFolder folder("orvek_relay_logs_");
    RelayConfig config;
    config.data_folder = folder.path.string();
    Core core(config);
    const std::string code = core.reply(addr(1, 1), "MK 4").substr(5);
    core.reply(addr(2, 1), "JN " + code);
    // A member renaming 60 times a second for a minute.
    const double start = core.now;
    size_t forwarded = 0;
    for (int i = 0; i < 3600; ++i) {
        core.now = start + i / 60.0;
        std::string name = "Wren";
        for (int n = i; n > 0; n /= 26) name += char('a' + n % 26);
        forwarded += core.send(addr(2, 1), state_line(1, name)).size();
    }
    const size_t renames = folder.lines("names.log");
    EXPECT_GE(renames, 1u);
    EXPECT_LE(renames, 2 * size_t(config.limits.name_changes_per_minute));  // a minute's window may start twice
    EXPECT_EQ(forwarded, renames);  // only logged names go out
    // Reports: rejoining gives a member a fresh count, its address does not.
    for (int round = 0; round < 20; ++round) {
        core.ask(addr(3, uint16_t(round + 1)), "JN " + code);
        for (int i = 0; i < 5; ++i) core.send(addr(3, uint16_t(round + 1)), "RP 0 spam");
        core.send(addr(3, uint16_t(round + 1)), "LV");
    }
    EXPECT_LE(folder.lines("reports.log"), size_t(config.limits.log_lines_per_minute));
    EXPECT_GE(folder.lines("reports.log"), 1u);

    // Many addresses: the file is moved aside at its size limit, two files at most.
    LogFolder small("orvek_relay_roll_");
    RelayConfig tight;
    tight.data_folder = small.path.string();
    tight.limits.log_file_bytes = 2000;
    Core many(tight);
    for (int host = 0; host < 40; ++host) {
        const std::string c = many.reply(udp_ipv4(198, 51, 100, uint8_t(host), 1), "MK 1").substr(5);
        const UdpAddress j = udp_ipv4(192, 0, 2, uint8_t(host), 1);
        many.ask(j, "JN " + c);
        for (int i = 0; i < 5; ++i) many.send(j, "RP 0 " + std::string(60, 'x'));
    }
    const auto size_of = [&](const char* f) { return std::filesystem::file_size(small.path / f); };
    EXPECT_LE(size_of("reports.log"), 2000u);
    EXPECT_GT(size_of("reports.log.1"), 1500u);
    EXPECT_LE(size_of("reports.log.1"), 2000u);
}

TEST(RelayCore, WhoIsAnsweredWithinAPerAddressBudget) {
    RelayConfig config;
    Core core(config);
    size_t answers = 0;
    for (int i = 0; i < 1000; ++i) {
        answers += core.send(addr(90, uint16_t(1 + i % 7)), i % 2 ? STRANGER_LINE : "M ABCDEFGHJKLMN KA").size();
        core.now += 0.05;
    }
    // 50 s of asking: one minute's budget.
    EXPECT_EQ(answers, size_t(config.limits.stranger_answers_per_minute));
    EXPECT_EQ(core.reply(addr(91, 1), STRANGER_LINE), "WHO");  // another address is not held back
    core.now += 61;
    EXPECT_EQ(core.reply(addr(90, 1), STRANGER_LINE), "WHO");
}

namespace {

// The n-th forged sender of a flood: a different address each, all in 127/8
// (on Linux the whole block is this machine's, so a flood through a real
// socket can send from every one of them).
UdpAddress forged(uint32_t n) { return udp_ipv4(127, uint8_t(1 + (n >> 16) % 254), uint8_t(n >> 8), uint8_t(n), 40000); }

// An address in 2001:db8::/32: `site` picks its /48, `subnet` its /64 in that
// /48, `low` the address in that /64.
UdpAddress ipv6(uint16_t site, uint16_t subnet, uint16_t low, uint16_t port) {
    UdpAddress a;
    a.family = 6;
    a.port = port;
    const uint8_t bytes[8] = {0x20, 0x01, 0x0d, 0xb8, uint8_t(site >> 8), uint8_t(site), uint8_t(subnet >> 8),
                              uint8_t(subnet)};
    std::copy(bytes, bytes + 8, a.bytes);
    a.bytes[14] = uint8_t(low >> 8);
    a.bytes[15] = uint8_t(low);
    return a;
}

UdpAddress ipv4_mapped(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    UdpAddress m;
    m.family = 6;
    m.port = port;
    m.bytes[10] = m.bytes[11] = 0xFF;
    m.bytes[12] = a;
    m.bytes[13] = b;
    m.bytes[14] = c;
    m.bytes[15] = d;
    return m;
}

// A wrong code for guess number n: never the same twice, never `avoid`.
std::string guess_code(uint32_t n, const std::string& avoid) {
    static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code(6, 'A');
    for (int i = 5; i >= 0; --i, n /= 32) code[size_t(i)] = alphabet[n % 32];
    return code == avoid ? std::string("999999") : code;
}

}  // namespace

// One datagram from each of 70,000 forged senders, of every kind a stranger
// can send, must not close the relay: a new host then gets its code and a
// joiner with the right code its "OK" at once.
TEST(RelayCore, ForgedSendersDoNotCloseTheRelayToNewPlayers) {
    const char* kinds[] = {"KA", "D P 1 x", "JN ZZZZZZ", "JN *"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        Core core;
        for (uint32_t n = 0; n < 70000; ++n) {
            core.send(forged(n), kind);
            if (n % 7000 == 0) core.now += 0.5;  // a few seconds of flood, swept as the loop would
            if (relay_sweep_due(core.state, core.now)) relay_sweep(core.state, core.now, core.out);
        }
        const UdpAddress host = udp_ipv4(198, 51, 100, 7, 5000), joiner = udp_ipv4(192, 0, 2, 9, 6000);
        const std::string code_line = core.reply(host, "MK 42");
        ASSERT_EQ(code_line.substr(0, 5), "CODE ") << code_line;
        EXPECT_EQ(core.reply(joiner, "JN " + code_line.substr(5)), "OK 1 42");
        // A newcomer from inside the flooded block is answered too.
        EXPECT_EQ(core.reply(udp_ipv4(127, 0, 0, 1, 7000), "MK 43").substr(0, 5), "CODE ");
    }
}

// Counts are per network: an IPv6 sender's /64 is one sender however many of
// its addresses it uses, while IPv4 addresses (and IPv4 addresses that a
// dual-stack socket shows as IPv6) count one by one. Above that, the
// addresses of one IPv4 /24 or one IPv6 /48 share a wider budget of codes.
TEST(RelayCore, GuessesAreCountedPerNetwork) {
    struct Case {
        const char* name;
        std::function<UdpAddress(uint32_t)> sender;  // the i-th sender
        uint32_t senders;                            // each tries 10 codes
        size_t answered;
    };
    const size_t network = RelayLimits{}.failed_joins_per_minute, wide = RelayLimits{}.prefix_failed_joins_per_minute;
    const Case cases[] = {
        {"1,000 addresses of one IPv6 /64", [](uint32_t i) { return ipv6(1, 1, uint16_t(i + 1), 4000); }, 1000, network},
        {"1,000 /64s of one IPv6 /48", [](uint32_t i) { return ipv6(1, uint16_t(i + 1), 1, 4000); }, 1000, wide},
        {"1,000 IPv6 /48s", [](uint32_t i) { return ipv6(uint16_t(i + 1), 1, 1, 4000); }, 1000, 10000},
        {"256 IPv4 addresses of one /24", [](uint32_t i) { return udp_ipv4(198, 18, 7, uint8_t(i), 4000); }, 256, wide},
        {"1,000 IPv4 addresses of 1,000 /24s",
         [](uint32_t i) { return udp_ipv4(100, uint8_t(64 + (i >> 8)), uint8_t(i), 1, 4000); }, 1000, 10000},
        {"1,000 IPv4 addresses of 1,000 /24s seen as IPv6",
         [](uint32_t i) { return ipv4_mapped(100, uint8_t(64 + (i >> 8)), uint8_t(i), 1, 4000); }, 1000, 10000},
        {"256 IPv4 addresses of one /24 seen as IPv6",
         [](uint32_t i) { return ipv4_mapped(198, 18, 7, uint8_t(i), 4000); }, 256, wide},
    };
    for (const Case& c : cases) {
        Core core;
        const std::string code = core.reply(addr(1, 1), "MK 5").substr(5);
        size_t answered = 0;
        uint32_t guess = 0;
        for (uint32_t sender = 0; sender < c.senders; ++sender)
            for (int k = 0; k < 10; ++k) answered += core.ask(c.sender(sender), "JN " + guess_code(guess++, code)).size();
        EXPECT_EQ(answered, c.answered) << c.name;
    }
}

// A member's own requests repeated: "MK" from a host, "JN <its code>" from a
// joiner, "KA" from either. Each is answered within a budget a second (2,000
// in 2 s: three seconds' budgets at most); the game's own pace (a keep-alive
// every 2 s) is always answered.
TEST(RelayCore, RepeatedRequestsFromAMemberAreAnsweredWithinABudget) {
    Core core;
    const UdpAddress host = addr(1, 1), joiner = addr(2, 1);
    const std::string code = core.reply(host, "MK 4").substr(5);
    ASSERT_EQ(core.reply(joiner, "JN " + code), "OK 1 4");
    struct Case {
        UdpAddress from;
        std::string line, answer;
    };
    const Case cases[] = {{host, "MK 4", "CODE " + code}, {host, "MK 4 " + code, "CODE " + code},
                          {joiner, "JN " + code, "OK 1 4"}, {joiner, "KA", "KA"}};
    for (const Case& c : cases) {
        core.now += 61;  // a fresh minute for each
        core.send(host, "KA");
        size_t answers = 0;
        for (int i = 0; i < 2000; ++i) {
            const auto sent = core.ask(c.from, c.line);  // a hello proven, as the member's session does
            for (const RelaySend& s : sent) {
                EXPECT_EQ(s.to, c.from);
                EXPECT_EQ(s.text, c.answer);
            }
            answers += sent.size();
            core.now += 0.001;
        }
        std::printf("2000 x \"%s\" from a member: %zu answers\n", c.line.c_str(), answers);
        EXPECT_GE(answers, 1u) << c.line;
        EXPECT_LE(answers, 3 * size_t(core.state.limits.member_answers_per_second)) << c.line;
    }
    // At the game's own pace a member is answered every time, for ten minutes.
    core.now += 61;
    size_t answered = 0;
    for (int i = 0; i < 300; ++i) {
        core.now += 2.0;
        answered += core.reply(host, "KA") == "KA";
        answered += core.reply(joiner, "KA") == "KA";
    }
    EXPECT_EQ(answered, 600u);
}

// A full table gives up entries that count only answers and hellos; a
// guesser's tried codes stay, so senders cannot renew its budget. Senders
// whose address is not proven fill only half of it; proven ones (real
// addresses, which answer the relay's "PF") fill the rest. When every entry is
// a guesser's, a newcomer shares its prefix's count and is still let in with
// the right code.
TEST(RelayCore, ForgedSendersCannotRenewAGuessersBudget) {
    RelayConfig config;
    config.limits.counted_networks = 64;
    Core core(config);
    const std::string code = core.reply(addr(1, 1), "MK 5").substr(5);
    const UdpAddress guesser = udp_ipv4(198, 51, 100, 50, 1);
    uint32_t guess = 0;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(core.reply(guesser, "JN " + guess_code(guess++, code)), "NO No lobby with that code.");
    EXPECT_TRUE(core.ask(guesser, "JN " + guess_code(guess++, code)).empty());
    for (uint32_t n = 0; n < 10000; ++n) core.send(forged(n), STRANGER_LINE);
    EXPECT_EQ(core.state.networks.entries.size(), 32u) << "unproven senders fill half the table";
    for (uint32_t n = 0; n < 10000; ++n) core.ask(forged(n + 10000), "JN *");  // answered "NO": no code tried
    EXPECT_EQ(core.state.networks.entries.size(), 64u);
    EXPECT_TRUE(core.ask(guesser, "JN " + guess_code(guess++, code)).empty());
    EXPECT_TRUE(core.ask(guesser, "JN " + code).empty()) << "a spent budget tells nothing, the right code included";
    for (uint32_t n = 0; n < 1000; ++n) core.ask(forged(n + 20000), "JN " + guess_code(guess++, code));
    EXPECT_EQ(core.state.networks.entries.size(), 64u);
    EXPECT_EQ(core.reply(udp_ipv4(192, 0, 2, 1, 1), "JN " + code), "OK 1 5");
    EXPECT_EQ(core.reply(udp_ipv4(198, 18, 0, 1, 1), "MK 6").substr(0, 5), "CODE ");
    core.now += 61;
    EXPECT_EQ(core.reply(guesser, "JN " + code), "OK 2 5");
}

namespace {

// What the count tables and lobbies hold, added up: entries and every count
// in them. A request answered "PF" must leave it as it was.
size_t stored(const RelayState& state) {
    size_t n = state.lobbies.size() + state.peers.size() + state.shared_counts.size() +
               state.lobbies_by_network.size() + state.lobbies_by_block.size();
    for (const RelayCountTable* table : {&state.networks, &state.prefixes})
        for (const RelayHostCounts& c : table->entries)
            n += 1 + c.hellos + c.stranger_answers + c.log_lines + c.refused_codes.size();
    return n;
}

bool is_proof_answer(const std::vector<RelaySend>& sent, const UdpAddress& to) {
    return sent.size() == 1 && sent[0].to == to && sent[0].text.rfind("PF ", 0) == 0;
}

}  // namespace

// Every hello is proven first, however idle the relay: a hello in the
// session's form ("PF <stand-in> HI <value> <number> <request>", for "MK",
// "MK" with a code, "JN" and "JN *") gets only "PF <value> <number>
// <proof>", no longer than the hello, and nothing is stored or counted for
// it (so a forged hello makes no lobby and no member); the hello with its
// proof is answered as before, with the member's key.
TEST(RelayCore, EveryHelloIsProvenFirstAndNothingIsStoredForIt) {
    Core core;
    const UdpAddress host = addr(1, 1), joiner = addr(2, 1), guesser = addr(3, 1);
    for (const auto& [from, line] : {std::pair(host, std::string("MK 4")), std::pair(host, std::string("MK 4 ABCDEF")),
                                     std::pair(joiner, std::string("JN ABCDEF")), std::pair(guesser, std::string("JN *"))}) {
        const size_t before = stored(core.state);
        const auto sent = core.send(from, line);
        ASSERT_TRUE(is_proof_answer(sent, from)) << line;
        const Core::Attempt& a = core.attempts[from];
        const std::string raw = write_hello_answer(sent[0].text, a.value, a.number);
        EXPECT_LE(raw.size(), core.last_sent.size()) << line;
        EXPECT_EQ(sent[0].text.size() - 3, PROOF_MAX_CHARS) << "the stand-in leaves room for the whole proof";
        EXPECT_EQ(stored(core.state), before) << line;
    }
    EXPECT_TRUE(core.state.lobbies.empty());
    EXPECT_TRUE(core.send_raw(host, "HI " + core.attempts[host].value + " 1 MK 4").empty())
        << "a hello without the stand-in has no room for a proof";
    const auto made = core.ask(host, "MK 4 ABCDEF");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].text, "CODE ABCDEF");
    EXPECT_TRUE(is_member_key_text(core.keys[host]));
    EXPECT_EQ(core.reply(joiner, "JN ABCDEF"), "OK 1 4");
    EXPECT_NE(core.keys[joiner], core.keys[host]);
    EXPECT_EQ(core.send(host, "KA").at(0).text, "KA");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(core.reply(guesser, "JN " + guess_code(uint32_t(i), "ABCDEF")), LINE_NO_LOBBY);
    EXPECT_EQ(core.send(addr(4, 1), STRANGER_LINE).at(0).text, "WHO");
    // A host's new attempt (its session reconnecting): the same lobby, a new key.
    const std::string first_key = core.keys[host];
    core.new_attempt(host);
    EXPECT_EQ(core.reply(host, "MK 4 ABCDEF"), "CODE ABCDEF");
    EXPECT_NE(core.keys[host], first_key);
    EXPECT_TRUE(core.send_raw(host, "M " + first_key + " KA").empty()) << "the old key is a stranger's";
    EXPECT_EQ(core.send(host, "KA").at(0).text, "KA");
    // A host asking to join its own lobby changes nothing.
    core.new_attempt(host);
    EXPECT_TRUE(core.ask(host, "JN ABCDEF").empty());
    EXPECT_EQ(core.state.lobbies.at("ABCDEF").members.size(), 2u);
    EXPECT_EQ(core.send(host, "KA").at(0).text, "KA");
}

// A hello is answered by its attempt. The same hello again (a copy that
// lingered on the path, or the session's repeat while the answer was on its
// way) gets the same answer with the same key, whenever it comes; a copy of
// an older attempt's hello gets nothing and voids nothing; a newer attempt
// (the session reconnecting) or another session's value from the member's
// address and port gets a new key, and the old one is void.
TEST(RelayCore, AHelloIsAnsweredByItsAttempt) {
    enum class Then { same_key, nothing, new_key };
    struct Case {
        const char* name;
        bool host;
        bool keyed_line;  // a line with the key came before the hello again
        double later;     // seconds from the admission to the hello again
        int attempt_step; // the hello's number beside the admitting one's (-1: an older attempt)
        bool other_value; // another session's value
        Then then;
    };
    const Case cases[] = {
        {"joiner, the same hello at once", false, false, 0.0, 0, false, Then::same_key},
        {"joiner, the same hello after a keyed line", false, true, 0.0, 0, false, Then::same_key},
        {"joiner, the same hello ten minutes on", false, true, 600.0, 0, false, Then::same_key},
        {"joiner, an older attempt's hello", false, true, 3.0, -1, false, Then::nothing},
        {"joiner, a newer attempt", false, true, 7.0, 1, false, Then::new_key},
        {"joiner, another session's value", false, false, 0.0, -1, true, Then::new_key},
        {"host, the same hello after a keyed line", true, true, 30.0, 0, false, Then::same_key},
        {"host, an older attempt's hello", true, true, 3.0, -1, false, Then::nothing},
        {"host, a newer attempt", true, true, 7.0, 1, false, Then::new_key},
        {"host, another session's value", true, false, 0.0, 0, true, Then::new_key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core core;
        const UdpAddress host = addr(1, 1), joiner = addr(2, 1);
        const UdpAddress who = c.host ? host : joiner;
        core.attempts[who].number = 5;  // the session's fifth attempt admits it
        ASSERT_EQ(core.reply(host, "MK 4 ABCDEF"), "CODE ABCDEF");
        ASSERT_EQ(core.reply(joiner, "JN ABCDEF"), "OK 1 4");
        const std::string hello = c.host ? "MK 4 ABCDEF" : "JN ABCDEF";
        const std::string answer = c.host ? "CODE ABCDEF" : "OK 1 4";
        const std::string first = core.keys[who];
        if (c.keyed_line) {
            ASSERT_EQ(core.send(who, "KA").at(0).text, "KA");
        }
        for (double t = 0; t < c.later; t += 2.0) {  // both stay, keeping alive
            core.now += std::min(2.0, c.later - t);
            core.send(host, "KA");
            core.send(joiner, "KA");
        }
        Core::Attempt& attempt = core.attempts[who];
        attempt.number = uint64_t(5 + c.attempt_step);
        if (c.other_value) attempt.value = new_attempt_value();
        const auto sent = core.ask(who, hello);
        if (c.then == Then::nothing) {
            EXPECT_TRUE(sent.empty()) << sent.at(0).text;
            EXPECT_EQ(core.keys[who], first);
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].text, answer);
            EXPECT_EQ(core.keys[who] == first, c.then == Then::same_key);
        }
        EXPECT_EQ(core.send(who, "KA").at(0).text, "KA") << "the key the session holds works";
        if (c.then == Then::new_key) {
            EXPECT_TRUE(core.send_raw(who, "M " + first + " KA").empty()) << "the old key is void";
            const std::string second = core.keys[who];
            core.now += 1.5;  // past the second whose answers the member has spent
            EXPECT_EQ(core.reply(who, hello), answer);  // the new attempt's hello again: its key again
            EXPECT_EQ(core.keys[who], second);
        }
        EXPECT_EQ(core.state.lobbies.at("ABCDEF").members.size(), 2u);
    }
}

// Each kind of pressure: the relay answers an unproven stranger only "PF
// <proof>", 8 to 16 characters of [A-Z2-9] and never longer than the
// request, and stores and counts nothing for it; the same request with the
// proof is handled as before.
TEST(RelayCore, UnderPressureAStrangerIsAskedForProofAndNothingIsStored) {
    struct Case {
        const char* name;
        std::function<void(Core&)> press;  // brings the relay under that pressure
        UdpAddress from;
        std::string line;
        std::string proven_answer;  // the answer's beginning once proven
    };
    RelayConfig small;
    small.limits.counted_networks = 8;
    small.limits.max_lobbies = 8;
    const std::string code = "ABCDEF";
    auto open_lobby = [&](Core& core) { core.reply(addr(1, 1), "MK 4 " + code); };
    const Case cases[] = {
        {"the counts' table half full: a new network's guess",
         [&](Core& core) {
             open_lobby(core);
             for (uint8_t i = 0; i < 3; ++i) core.send(addr(uint8_t(100 + i), 1), STRANGER_LINE);
         },
         udp_ipv4(192, 0, 2, 1, 1), "JN ZZZZZZ", "NO "},
        {"the counts' table half full: a new network's right code", [&](Core& core) {
             open_lobby(core);
             for (uint8_t i = 0; i < 3; ++i) core.send(addr(uint8_t(100 + i), 1), STRANGER_LINE);
         },
         udp_ipv4(192, 0, 2, 1, 1), "JN " + code, "OK 1 4"},
        {"the counts' table half full: a new host", [&](Core& core) {
             for (uint8_t i = 0; i < 4; ++i) core.send(addr(uint8_t(100 + i), 1), STRANGER_LINE);
         },
         udp_ipv4(192, 0, 2, 1, 1), "MK 123456789", "CODE "},
        {"the counts' table half full: \"JN *\" on a public relay", [&](Core& core) {
             for (uint8_t i = 0; i < 4; ++i) core.send(addr(uint8_t(100 + i), 1), STRANGER_LINE);
         },
         udp_ipv4(192, 0, 2, 1, 1), "JN *", "NO "},
        {"half the network's codes tried", [&](Core& core) {
             open_lobby(core);
             for (uint32_t i = 0; i < 5; ++i) core.send(addr(50, 1), "JN " + guess_code(i, code));
         },
         addr(50, 2), "JN " + guess_code(99, code), "NO "},
        {"half the block's codes tried", [&](Core& core) {
             open_lobby(core);
             for (uint32_t i = 0; i < 30; ++i) core.send(addr(uint8_t(50 + i / 5), 1), "JN " + guess_code(i, code));
         },
         addr(60, 1), "JN " + guess_code(99, code), "NO "},
        {"half the network's hellos spent", [&](Core& core) {
             open_lobby(core);
             for (uint16_t i = 0; i < 15; ++i) {
                 core.send(addr(70, uint16_t(100 + i)), "JN " + code);
                 core.send(addr(70, uint16_t(100 + i)), "LV");
             }
         },
         addr(70, 1), "JN " + code, "OK 1 4"},
        {"half the lobbies open", [&](Core& core) {
             for (uint8_t i = 0; i < 4; ++i) core.send(addr(uint8_t(20 + i), 1), "MK 1");
         },
         addr(30, 1), "MK 7", "CODE "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core core(small);
        core.state.limits.counted_networks = std::string_view(c.name).find("table") != std::string_view::npos ? 8 : 65536;
        c.press(core);
        const size_t before = stored(core.state);
        const auto asked = core.send(c.from, c.line);
        ASSERT_TRUE(is_proof_answer(asked, c.from)) << (asked.empty() ? "(nothing)" : asked[0].text);
        const std::string proof = asked[0].text.substr(3);
        EXPECT_TRUE(is_proof_text(proof)) << proof;
        const Core::Attempt& a = core.attempts[c.from];
        EXPECT_LE(write_hello_answer(asked[0].text, a.value, a.number).size(), core.last_sent.size());
        EXPECT_EQ(stored(core.state), before) << "stored or counted for a request answered \"PF\"";
        // Asked again and again, still nothing stored.
        for (int i = 0; i < 100; ++i) core.send(c.from, c.line);
        EXPECT_EQ(stored(core.state), before);
        const auto proven = core.send(c.from, "PF " + proof + " " + c.line);
        ASSERT_EQ(proven.size(), 1u);
        EXPECT_EQ(proven[0].text.substr(0, c.proven_answer.size()), c.proven_answer);
    }
}

// No answer to a sender that has not proven its address is longer than
// what it sent: the proof's length follows the request's. A stranger's
// request under pressure gets "PF " and as many characters as fit, 8 at
// least (a 2-byte "KA" gets nothing); a hello "PF <value> <number>" and
// the proof, which the session's stand-in leaves room for.
TEST(RelayCore, AProofAnswerIsNeverLongerThanItsRequest) {
    RelayConfig config;
    config.limits.counted_networks = 2;
    Core core(config);
    core.send(addr(100, 1), STRANGER_LINE);  // half the table
    const UdpAddress stranger = udp_ipv4(192, 0, 2, 1, 1);
    const std::string value = core.attempts[stranger].value;
    const std::string echo = "PF " + value + " 1 ";
    struct Case {
        std::string line;
        size_t proof_chars;  // 0: no answer
    };
    const Case cases[] = {
        {"KA", 0},
        {"D", 0},
        {"D P 1", 0},
        {"D P 1 Alder", 8},
        {"M ABCDEFGHJKLMN KA", 15},
        {"M ABCDEFGHJKLMN D P 1 Alder 1 2 0 0 3 0 0 0 80", 16},
        {"HI " + value + " 1 JN *", 0},
        {"HI " + value + " 1 MK 18446744073709551615", 16},
        {"PF - HI " + value + " 1 JN *", 9},
        {"PF -- HI " + value + " 1 JN *", 10},
        {write_hello_line(PROOF_STAND_IN, value, 1, "JN *"), 16},
        {write_hello_line(PROOF_STAND_IN, value, 1, "MK 1"), 16},
    };
    for (const Case& c : cases) {
        const auto sent = core.send_raw(stranger, c.line);
        if (c.proof_chars == 0) {
            EXPECT_TRUE(sent.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.line;
        const bool hello = c.line.find(" HI ") != std::string::npos || c.line.rfind("HI ", 0) == 0;
        const std::string head = hello ? echo : "PF ";
        ASSERT_EQ(sent[0].text.rfind(head, 0), 0u) << c.line << " -> " << sent[0].text;
        EXPECT_LE(sent[0].text.size(), c.line.size()) << c.line;
        EXPECT_EQ(sent[0].text.size() - head.size(), c.proof_chars) << c.line;
        EXPECT_TRUE(is_proof_text(sent[0].text.substr(head.size()))) << c.line;
    }
}

// A proof holds for its address and port, this minute and the next; any
// beginning of 8 characters or more of it. A wrong, stale or another
// sender's proof gets a fresh "PF" and the line is not handled.
TEST(RelayCore, AProofHoldsForItsAddressThisMinuteAndTheNext) {
    RelayConfig config;
    config.limits.max_lobbies = 2;
    Core core(config);
    core.now = 120;  // a minute begins
    core.send(addr(1, 1), "MK 1");  // half the lobbies
    const UdpAddress host = addr(2, 1);
    const auto asked = core.send(host, "MK 2 ABCDEF");
    ASSERT_TRUE(is_proof_answer(asked, host));
    const std::string proof = asked[0].text.substr(3);
    ASSERT_EQ(proof.size(), PROOF_MAX_CHARS);
    EXPECT_EQ(proof, relay_address_proof(core.state, host, 2));
    EXPECT_TRUE(relay_proof_valid(core.state, host, proof.substr(0, 8), 179.9));
    EXPECT_TRUE(relay_proof_valid(core.state, host, proof, 239.9));
    EXPECT_FALSE(relay_proof_valid(core.state, host, proof, 240.0));
    EXPECT_FALSE(relay_proof_valid(core.state, host, proof.substr(0, 7), 130));
    EXPECT_FALSE(relay_proof_valid(core.state, addr(2, 2), proof, 130)) << "another port";
    EXPECT_FALSE(relay_proof_valid(core.state, addr(3, 1), proof, 130)) << "another address";
    std::string wrong = proof;
    wrong[5] = wrong[5] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(relay_proof_valid(core.state, host, wrong, 130));
    Core other(config);
    EXPECT_NE(relay_address_proof(other.state, host, 2), proof) << "each relay draws its own key";

    auto expect_fresh = [&](const std::string& line) {
        const size_t before = stored(core.state);
        const auto sent = core.send(host, line);
        ASSERT_TRUE(is_proof_answer(sent, host)) << line;
        EXPECT_TRUE(relay_proof_valid(core.state, host, sent[0].text.substr(3), core.now)) << line;
        EXPECT_EQ(stored(core.state), before) << line;
    };
    core.now = 300;
    expect_fresh("PF " + proof + " MK 2 ABCDEF");  // stale
    expect_fresh("PF " + wrong + " MK 2 ABCDEF");
    expect_fresh("PF ABC MK 2 ABCDEF");
    EXPECT_TRUE(core.send(host, "PF " + proof).empty()) << "nothing to handle";
    const std::string fresh = relay_address_proof(core.state, host, 5);
    EXPECT_TRUE(core.send(host, "PF " + fresh + " PF " + fresh + " MK 2").empty()) << "nested";
    EXPECT_EQ(core.reply(host, "PF " + fresh.substr(0, 10) + " MK 2 ABCDEF"), "CODE ABCDEF");
}

// Forged keep-alives that would spend a member's answers, in the core, for a
// minute of the clock: forged "KA" with a lone host's address and port, 120
// at once and then 50 a second.
// The answers go to the host's address whoever asked, at most a few a
// second, so the host hears the relay every second and is never dropped;
// its own keep-alive, once the forged ones pause, is answered at once.
TEST(RelayCore, ForgedRequestsWithAMembersAddressLeaveItAnswersEverySecond) {
    Core core;
    const UdpAddress host = addr(1, 1);
    const std::string code = core.reply(host, "MK 4").substr(5);
    size_t to_host = 0;
    for (int i = 0; i < 120; ++i) to_host += lines_to(core.send(host, "KA"), host);
    EXPECT_LE(to_host, size_t(core.state.limits.member_answers_per_second));
    const double start = core.now;
    size_t seconds_heard = 0, most = 0;
    for (int second = 0; second < 60; ++second) {
        size_t heard = second == 0 ? to_host : 0;  // the burst came at the start of the first second
        for (int i = 0; i < 50; ++i) {
            core.now = start + second + i * 0.02;
            heard += lines_to(core.send(host, i % 25 == 0 ? "MK 4" : "KA"), host);  // the host's own among them
            if (relay_sweep_due(core.state, core.now)) relay_sweep(core.state, core.now, core.out);
        }
        seconds_heard += heard > 0;
        most = std::max(most, heard);
    }
    EXPECT_EQ(seconds_heard, 60u) << "seconds of 60 in which the host heard the relay";
    EXPECT_LE(most, 2 * size_t(core.state.limits.member_answers_per_second));  // a second may hold two windows
    EXPECT_EQ(core.state.lobbies.count(code), 1u);
    core.now += 1.5;
    EXPECT_EQ(core.reply(host, "KA"), "KA");
}

// Forged guessers that would fill the count table, in the core: 720,896
// forged wrong codes, eleven from different addresses of every /24 of 127/8,
// then 100 new joiners with the right code from addresses all over the
// flooded /16s: every one let in.
TEST(RelayCore, AFloodOfForgedGuessersLetsEveryNewJoinerIn) {
    Core core;
    const UdpAddress host = udp_ipv4(198, 51, 100, 7, 5000);
    const std::string code = core.reply(host, "MK 42").substr(5);
    uint32_t forged_codes = 0;
    for (uint32_t round = 0; round < 11; ++round)
        for (uint32_t block = 0; block < 65536; ++block) {
            core.send(udp_ipv4(127, uint8_t(block >> 8), uint8_t(block), uint8_t(200 + round), 40000),
                      "JN " + guess_code(block * 11 + round, code));
            ++forged_codes;
        }
    core.now += 0.5;
    EXPECT_LE(core.state.networks.entries.size() * 2, RelayLimits{}.counted_networks + 2);
    int let_in = 0;
    for (uint32_t j = 0; j < 100; ++j) {
        const UdpAddress joiner = udp_ipv4(127, uint8_t(j * 2), uint8_t(j * 7), uint8_t(1 + j % 50), 6000);
        const std::string answer = core.reply(joiner, "JN " + code);
        let_in += answer.rfind("OK ", 0) == 0;
        core.send(joiner, "LV");
    }
    std::printf("%u forged wrong codes: %d of 100 new joiners with the right code let in\n", forged_codes, let_in);
    EXPECT_EQ(let_in, 100);
}

// A block's guessing budget: the networks of one block share its budget of
// tried codes, and a code counts once for the block however many of its networks
// try it. Six networks of one /24 try the same ten codes (each its own ten:
// 60 tries, all answered "NO"); the block has spent 10, so 50 codes more
// are answered from other networks of the block, then none. A network may
// still try a code another network of the block tried (answered, as it
// costs the block nothing) once the block is spent.
TEST(RelayCore, ABlockCountsACodeOnceHoweverManyOfItsNetworksTryIt) {
    Core core;
    const std::string code = core.reply(addr(1, 1), "MK 5").substr(5);
    auto net = [](uint8_t n) { return udp_ipv4(198, 18, 7, n, 4000); };
    size_t shared = 0;
    for (uint8_t n = 1; n <= 6; ++n)
        for (uint32_t k = 0; k < 10; ++k) shared += core.reply(net(n), "JN " + guess_code(k, code)) == LINE_NO_LOBBY;
    EXPECT_EQ(shared, 60u) << "each network's own ten";
    const RelayHostCounts& block = core.state.prefixes.entries.at(core.state.prefixes.index.at(relay_sender_prefix(net(1))));
    EXPECT_EQ(block.refused_codes.size(), 10u) << "the block counts the ten codes once";
    size_t more = 0;
    uint32_t next = 100;
    for (uint8_t n = 7; n <= 13; ++n)
        for (uint32_t k = 0; k < 10; ++k) more += core.reply(net(n), "JN " + guess_code(next++, code)) == LINE_NO_LOBBY;
    EXPECT_EQ(more, 50u) << "the block's other 50 codes";
    EXPECT_TRUE(core.ask(net(14), "JN " + guess_code(next++, code)).empty()) << "the block is spent";
    EXPECT_EQ(core.reply(net(14), "JN " + guess_code(3, code)), LINE_NO_LOBBY) << "a code the block tried costs it nothing";
}

// Lobbies a few networks can hold. 150 addresses in five /24s
// (198.18.1-5.x, 30 each), each asking for 30 lobbies from 30 ports at once
// (its hellos of a minute), every proof answered. Before, nothing capped a
// network or a block: they held all 4,096 lobbies and a real host elsewhere
// got no answer at all. Now a network holds at most 4 and a block 32, so
// the five /24s hold 160 (a host of a full block is told the relay is full),
// and a host of another /24 gets its code. The same for IPv6: 100 /64s of
// one /48 hold 32, and one /64 (any of its addresses) 4.
TEST(RelayCore, AFewNetworksHoldAFewLobbies) {
    Core core;
    auto opens = [&](const UdpAddress& from) { return core.reply(from, "MK 7").rfind("CODE ", 0) == 0; };
    size_t held = 0;
    for (uint8_t block = 1; block <= 5; ++block)
        for (uint8_t host = 1; host <= 30; ++host)
            for (uint16_t port = 1; port <= 30; ++port) held += opens(udp_ipv4(198, 18, block, host, port));
    std::printf("150 addresses in five /24s hold %zu lobbies\n", held);
    EXPECT_EQ(held, 5u * 32u);
    EXPECT_EQ(core.reply(udp_ipv4(198, 18, 1, 31, 1), "MK 7"), "NO The relay is full. Try again later.");
    EXPECT_TRUE(opens(udp_ipv4(198, 19, 0, 1, 1))) << "a host of another /24 got no code";

    size_t held6 = 0;
    for (uint16_t subnet = 1; subnet <= 100; ++subnet) held6 += opens(ipv6(9, subnet, 1, 1)) + opens(ipv6(9, subnet, 2, 1));
    EXPECT_EQ(held6, 32u) << "lobbies held by one IPv6 /48";
    size_t one64 = 0;
    for (uint16_t low = 1; low <= 10; ++low) one64 += opens(ipv6(10, 1, low, 1));
    EXPECT_EQ(one64, 4u) << "lobbies held by one IPv6 /64";
    EXPECT_EQ(core.reply(ipv6(10, 1, 11, 1), "MK 7"), "NO Too many lobbies from your network. Try again later.");
    // A lobby that closes makes room for its network again.
    Core small;
    std::string first;
    for (uint16_t port = 1; port <= 4; ++port) first = small.reply(udp_ipv4(198, 18, 9, 1, port), "MK 7");
    ASSERT_EQ(first.rfind("CODE ", 0), 0u);
    EXPECT_EQ(small.reply(udp_ipv4(198, 18, 9, 1, 5), "MK 7").rfind("NO ", 0), 0u);
    small.send(udp_ipv4(198, 18, 9, 1, 4), "LV");  // with its key
    EXPECT_EQ(small.reply(udp_ipv4(198, 18, 9, 1, 5), "MK 7").rfind("CODE ", 0), 0u);
}

// A game from before the hello's attempt sends its hello plain ("MK 41",
// "JN <code>") and proven ("PF <proof> MK 41"): either is answered only
// with a notice to update, the longest that is no longer than the hello,
// and nothing is stored for it. A line without a key from a member's
// address (a forger's, or a game older still) changes nothing and gets no
// answer.
TEST(RelayCore, AGameFromBeforeTheAttemptsIsToldToUpdate) {
    Core core;
    const UdpAddress old_game = addr(1, 1);
    struct Case {
        std::string hello;
        std::string_view notice;  // empty: none fits
    };
    const std::string proof(PROOF_MAX_CHARS, 'A');
    const Case cases[] = {
        {"JN *", ""},
        {"JN ABCDEF", ""},
        {"MK 4242424242", "NO Update."},
        {"MK 18446744073709551615", "NO Update the game."},
        {"PF " + proof + " JN ABCDEF", "NO Please update the game."},
        {"PF " + proof + " MK 18446744073709551615 ABCDEF", "NO Please update the game."},
        {"PF " + proof + " MK 18446744073709551615 ABCDEF" + std::string(30, ' '), LINE_UPDATE_GAME[0]},
    };
    for (const Case& c : cases) {
        const auto sent = core.send_raw(old_game, c.hello);
        if (c.notice.empty()) {
            EXPECT_TRUE(sent.empty()) << c.hello;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.hello;
            EXPECT_EQ(sent[0].text, c.notice) << c.hello;
            EXPECT_LE(sent[0].text.size(), c.hello.size());
        }
        EXPECT_TRUE(core.state.lobbies.empty()) << c.hello;
        EXPECT_TRUE(core.state.peers.empty()) << c.hello;
    }

    const UdpAddress host = addr(3, 1);
    const std::string code = core.reply(host, "MK 5").substr(5);
    EXPECT_EQ(core.send(host, "KA").at(0).text, "KA");
    EXPECT_TRUE(core.send_raw(host, state_line(0, "Forged")).empty());
    EXPECT_TRUE(core.send_raw(host, "KA").empty());
    EXPECT_TRUE(core.send_raw(host, "LV").empty());
    EXPECT_EQ(core.state.lobbies.at(code).members.size(), 1u);
}

namespace {

// Texts that differ from `text` in one character, at every position: another
// character of the code alphabet, the '0' and '1' it leaves out, and a
// letter in lower case; then the text cut short by one character and one
// character longer.
std::vector<std::string> near_misses(const std::string& text) {
    std::vector<std::string> misses;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char next = CODE_ALPHABET[(CODE_ALPHABET.find(c) + 1) % CODE_ALPHABET.size()];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        for (const char w : {next, '0', '1', lower}) {
            if (w == c) continue;
            std::string miss = text;
            miss[at] = w;
            misses.push_back(miss);
        }
    }
    misses.push_back(text.substr(0, text.size() - 1));
    misses.push_back(text + text.substr(0, 1));
    return misses;
}

}  // namespace

// The relay acts on a member's line only with the member's whole key: a key
// one character off anywhere (the last included), cut short or too long
// leaves the member in its lobby, unrefreshed, and gets nothing forwarded or
// answered, whatever the line. With its own key the same lines work.
TEST(RelayCore, AMembersLineCountsOnlyWithItsWholeKey) {
    Core core;
    const UdpAddress host = addr(1, 1), joiner = addr(2, 1);
    const std::string code = core.reply(host, "MK 4").substr(5);
    ASSERT_EQ(core.reply(joiner, "JN " + code), "OK 1 4");
    const std::string key = core.keys.at(joiner);
    ASSERT_TRUE(is_member_key_text(key)) << key;
    const std::vector<RelayMember>& members = core.state.lobbies.at(code).members;
    const double admitted = members.at(1).last_seen;
    core.now += 5;
    const std::string lines[] = {"LV", "KA", state_line(1, "Wren"), "RP 0 reported from the pause menu"};
    const std::vector<std::string> misses = near_misses(key);
    for (const std::string& miss : misses)
        for (const std::string& line : lines) {
            EXPECT_TRUE(core.send_raw(joiner, write_member_line(miss, line)).empty()) << miss << " " << line;
            ASSERT_EQ(members.size(), 2u) << miss << " " << line;
            EXPECT_EQ(members[1].last_seen, admitted) << miss << " " << line;
        }
    EXPECT_EQ(lines_to(core.send(joiner, state_line(1, "Wren")), host), 1u);
    EXPECT_EQ(members[1].last_seen, core.now);
    EXPECT_EQ(lines_to(core.send(joiner, "KA"), joiner), 1u);
    core.send(joiner, "LV");
    EXPECT_EQ(members.size(), 1u);
}

// A proof holds only as the relay wrote it: one character off anywhere in
// it (the sixteenth included), a '0' or '1' (never in the alphabet) or a
// letter in lower case, and the hello gets a fresh "PF" and opens nothing.
TEST(RelayCore, AProofOneCharacterOffOpensNothing) {
    Core core;
    const UdpAddress host = addr(2, 1);
    const std::string hello = "MK 2 ABCDEF";
    const auto asked = core.send(host, hello);
    ASSERT_TRUE(is_proof_answer(asked, host));
    const std::string proof = asked[0].text.substr(3);
    ASSERT_EQ(proof.size(), PROOF_MAX_CHARS);
    for (const std::string& miss : near_misses(proof)) {
        if (miss.size() < PROOF_MAX_CHARS && proof.compare(0, miss.size(), miss) == 0) continue;  // a beginning holds
        const auto sent = core.send(host, "PF " + miss + " " + hello);
        EXPECT_TRUE(is_proof_answer(sent, host)) << miss;
        EXPECT_TRUE(core.state.lobbies.empty()) << miss;
    }
    EXPECT_EQ(core.reply(host, "PF " + proof + " " + hello), "CODE ABCDEF");
}

// A full count table (of one entry here, so that every look at it finds the
// same one) gives up an entry that has tried no code for a newcomer, so
// entries a forger makes by merely being answered cannot hold it; the
// newcomer is then counted on its own, not with its whole /16. A guesser's
// entry stays however many newcomers come, so its spent budget holds.
TEST(RelayCore, AFullCountTableGivesUpAnIdleEntryButNeverAGuessers) {
    RelayConfig config;
    config.limits.counted_networks = 1;
    Core core(config);
    const uint32_t budget = config.limits.failed_joins_per_minute;  // 10
    const UdpAddress guesser = udp_ipv4(198, 51, 100, 50, 1);
    const UdpAddress newcomer = udp_ipv4(192, 0, 2, 1, 1), neighbour = udp_ipv4(192, 0, 2, 2, 1);  // one /16
    uint32_t guess = 0;
    auto guesses_answered = [&](const UdpAddress& from, uint32_t tries) {
        uint32_t answered = 0;
        for (uint32_t i = 0; i < tries; ++i) answered += core.reply(from, "JN " + guess_code(guess++, "")) == LINE_NO_LOBBY;
        return answered;
    };
    const double start = core.now;
    EXPECT_EQ(guesses_answered(guesser, 1), 1u);  // the guesser holds the table
    core.now = start + 5;
    // A newcomer finds only a guesser: it shares its /16's count, and spends it.
    EXPECT_EQ(guesses_answered(newcomer, budget + 1), budget);
    core.now = start + 6;
    EXPECT_EQ(guesses_answered(guesser, budget), budget - 1) << "the guesser's count was given up";

    // A minute on, the guesser's count is over; a forged keep-alive takes the
    // emptied table (it is answered, so it is counted) and tries no code.
    core.now = start + 61;
    relay_sweep(core.state, core.now, core.out);
    ASSERT_TRUE(core.state.networks.entries.empty());
    const UdpAddress forger = udp_ipv4(203, 0, 113, 9, 1);
    const auto forged_answer = core.send_raw(forger, STRANGER_LINE);
    ASSERT_EQ(forged_answer.size(), 1u);
    EXPECT_EQ(forged_answer[0].text, "WHO");
    // The /16's shared count (begun at start + 5) is still spent, but the
    // neighbour takes the forged entry's place and is counted on its own.
    core.now = start + 62;
    EXPECT_EQ(guesses_answered(neighbour, 1), 1u);
    EXPECT_TRUE(core.ask(newcomer, "JN " + guess_code(guess++, "")).empty()) << "the /16's count is spent";
}

// An operator writes blocked.txt as it comes, often in capitals: each term
// is matched whatever its letters, against a name in lower case. One term
// for every letter from A to Z ("QX<letter>W"); a member whose state line
// carries a name holding it is kicked, the others told, and the name logged
// as refused, though the built-in word filter alone takes the name.
TEST(RelayCore, ABlockedTermInCapitalsMatchesWhateverItsLetters) {
    LogFolder folder("orvek_relay_blocked_");
    {
        std::ofstream blocked(folder.path / "blocked.txt");
        for (char letter = 'A'; letter <= 'Z'; ++letter) blocked << "QX" << letter << "W\n";
    }
    RelayConfig config;
    config.data_folder = folder.path.string();
    Core core(config);
    core.state.wall_clock = [] { return int64_t(1700000000); };
    const UdpAddress host = addr(1, 1);
    const std::string code = core.reply(host, "MK 4").substr(5);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string name = std::string("wren_qx") + letter + "w";
        SCOPED_TRACE(name);
        ASSERT_FALSE(validate_player_name(name, {})) << "only the operator's term refuses it";
        const UdpAddress joiner = addr(uint8_t(100 + (letter - 'a')), 1);
        ASSERT_EQ(core.reply(joiner, "JN " + code), "OK 1 4");
        const auto sent = core.send(joiner, state_line(1, name));
        std::string went;  // what the relay sent, for the failure message
        for (const RelaySend& s : sent) went += "\n  " + s.text;
        ASSERT_EQ(sent.size(), 2u) << "the relay sent:" << went;
        EXPECT_EQ(sent[0].to, joiner);
        EXPECT_EQ(sent[0].text, "KICK That name isn't allowed. Please pick a different one.");
        EXPECT_EQ(sent[1].to, host);
        EXPECT_EQ(sent[1].text, "D BYE 1");
        std::ifstream in(folder.path / "names.log");
        std::string line, last;
        while (std::getline(in, line)) last = line;
        EXPECT_EQ(last, "1700000000 BLOCKED \"" + name + "\" lobby=" + code);
    }
}

// A member that falls silent and comes back with a new attempt (its session
// reconnecting) is readmitted with a new key, and counts as heard then: the
// relay's sweep, run as its loop runs it (every 1.25 s with the test's
// quarter-second steps), drops it only once 10 s have passed since the
// readmitting hello with nothing after it, not in the second after the hello
// (before the session's first keep-alive, 2 s on) for a silence counted from
// its last line before. The same hello again changes nothing: the silence
// still counts from the member's admission. The other member keeps alive.
TEST(RelayCore, AMemberReadmittedAfterASilenceIsNotSweptAsGone) {
    struct Case {
        const char* name;
        bool host;
        bool new_attempt;  // else the admitting hello again
    };
    const Case cases[] = {
        {"joiner, a new attempt", false, true},
        {"host, a new attempt", true, true},
        {"joiner, the same hello again", false, false},
        {"host, the same hello again", true, false},
    };
    constexpr double STEP = 0.25;    // seconds between the loop's turns
    constexpr int BACK_STEP = 36;    // the hello comes after 9 s of silence
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core core;
        const UdpAddress host = addr(1, 1), joiner = addr(2, 1);
        const UdpAddress who = c.host ? host : joiner, other = c.host ? joiner : host;
        ASSERT_EQ(core.reply(host, "MK 4 ABCDEF"), "CODE ABCDEF");
        ASSERT_EQ(core.reply(joiner, "JN ABCDEF"), "OK 1 4");
        const std::string hello = c.host ? "MK 4 ABCDEF" : "JN ABCDEF";
        const std::string answer = c.host ? "CODE ABCDEF" : "OK 1 4";
        const std::string gone_line = c.host ? "GONE" : "D BYE 1";
        const double admitted = core.now;
        double gone_at = -1;  // when the other member was told
        for (int step = 1; step <= 160 && gone_at < 0; ++step) {
            core.now = admitted + step * STEP;
            if (step % 8 == 0) core.send(other, "KA");
            if (step == BACK_STEP) {
                if (c.new_attempt) core.new_attempt(who);
                const std::string first_key = core.keys[who];
                ASSERT_EQ(core.reply(who, hello), answer);
                EXPECT_EQ(core.keys[who] != first_key, c.new_attempt);
            }
            if (!relay_sweep_due(core.state, core.now)) continue;
            core.out.clear();
            relay_sweep(core.state, core.now, core.out);
            for (const RelaySend& s : core.take_keys(core.out))
                if (s.to == other && s.text == gone_line) gone_at = core.now;
        }
        const double heard = c.new_attempt ? admitted + BACK_STEP * STEP : admitted;
        const std::string when = "dropped " + std::to_string(gone_at - admitted) +
                                 " s after its admission, its hello at " + std::to_string(BACK_STEP * STEP) + " s";
        EXPECT_GT(gone_at, heard + RELAY_SILENCE_SECONDS) << when;
        EXPECT_LE(gone_at, heard + RELAY_SILENCE_SECONDS + 1.25) << when;
        EXPECT_FALSE(core.state.peers.count(who));
    }
}

// A sender network's log-line budget (20 lines a minute to names.log and
// reports.log together) renews each minute. A household of four on one
// address (the host and three joiners, each its own port) whose players keep
// renaming, one of them each quarter second, for three minutes, with the
// relay's loop sweeping as it does: 20 names logged in each minute, each
// forwarded to the three others, not 20 and then none for good. The log's
// times are the relay's clock.
TEST(RelayCore, ANetworksLogLineBudgetRenewsEachMinute) {
    LogFolder folder("orvek_relay_budget_");
    RelayConfig config;
    config.data_folder = folder.path.string();
    Core core(config);
    core.state.wall_clock = [&core] { return int64_t(std::floor(core.now)); };
    const auto member = [](int id) { return udp_ipv4(198, 51, 100, 7, uint16_t(40000 + id)); };
    const std::string code = core.reply(member(0), "MK 4").substr(5);
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(core.reply(member(id), "JN " + code), "OK " + std::to_string(id) + " 4");
    const double start = core.now;
    constexpr int MINUTES = 3;
    size_t forwarded = 0;
    for (int step = 1; step <= MINUTES * 240; ++step) {
        core.now = start + step * 0.25;
        const int id = step % 4;
        std::string name = "Wren";  // a new name each step, of letters that spell nothing
        for (int n = step; n > 0; n /= 6) name += "bcdfgh"[n % 6];
        ASSERT_FALSE(validate_player_name(name, {})) << name;
        forwarded += core.send(member(id), state_line(id, name)).size();
        core.out.clear();
        if (relay_sweep_due(core.state, core.now)) relay_sweep(core.state, core.now, core.out);
        ASSERT_EQ(core.state.lobbies.at(code).members.size(), 4u);
    }
    std::vector<size_t> logged(MINUTES + 1, 0);  // names logged in each minute since the start
    std::ifstream in(folder.path / "names.log");
    size_t total = 0;
    for (std::string line; std::getline(in, line); ++total) {
        ASSERT_NE(line.find(" ok Wren"), std::string::npos) << line;
        const auto minute = size_t((std::stoll(line) - int64_t(start)) / 60);
        ASSERT_LT(minute, logged.size()) << line;
        ++logged[minute];
    }
    const std::vector<size_t> expected = {20, 20, 20, 0};
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(forwarded, 3 * total);
}

// An attempt's value is 13 characters of the code alphabet. A hello whose
// value holds any other character (each kind in turn, at the first, a middle
// and the last place), or is one character short or long, gets no answer, not
// even "PF", and opens or joins nothing, with the stand-in or with the
// sender's right proof. Values that hold every character of the alphabet are
// answered and join.
TEST(RelayCore, AHelloWhoseValueLeavesTheCodeAlphabetIsRefused) {
    struct Kind {
        const char* name;
        std::string character;
    };
    const Kind kinds[] = {
        {"a letter in lower case", "k"},
        {"the letter I", "I"},
        {"the letter O", "O"},
        {"the digit 0", "0"},
        {"the digit 1", "1"},
        {"a dash", "-"},
        {"an underscore", "_"},
        {"an asterisk", "*"},
        {"a tab", "\t"},
        {"a control character", "\x01"},
        {"DEL", "\x7f"},
        {"a letter beyond ASCII", "\xC3\x89"},  // É
        {"a fullwidth A", "\xEF\xBC\xA1"},
        {"a byte of no UTF-8", "\xFF"},
    };
    Core core;
    const UdpAddress host = addr(1, 1);
    ASSERT_EQ(core.reply(host, "MK 4 ABCDEF"), "CODE ABCDEF");
    uint8_t senders = 0;  // each value from a sender of its own
    const auto refused = [&](const std::string& value) {
        const UdpAddress sender = udp_ipv4(198, 51, 100, ++senders, 1);
        const std::string proof = relay_address_proof(core.state, sender, int64_t(std::floor(core.now / 60)));
        for (const char* request : {"MK 5", "JN ABCDEF"}) {
            SCOPED_TRACE(request);
            EXPECT_TRUE(core.send_raw(sender, write_hello_line(PROOF_STAND_IN, value, 1, request)).empty());
            EXPECT_TRUE(core.send_raw(sender, write_hello_line(proof, value, 1, request)).empty());
            EXPECT_FALSE(core.state.peers.count(sender));
        }
    };
    const std::string good = "QRSTUVWXYZ234";
    for (const Kind& kind : kinds)
        for (const size_t at : {0, 6, 12}) {
            SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(at));
            refused(std::string(good).replace(at, 1, kind.character));
        }
    {
        SCOPED_TRACE("a character short");
        refused(good.substr(0, 12));
    }
    {
        SCOPED_TRACE("a character too many");
        refused(good + "A");
    }
    EXPECT_EQ(core.state.lobbies.size(), 1u);
    EXPECT_EQ(core.state.lobbies.at("ABCDEF").members.size(), 1u);

    const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const std::string values[] = {alphabet.substr(0, 13), alphabet.substr(13, 13), alphabet.substr(26) + "ABCDEFG"};
    for (uint8_t i = 0; i < 3; ++i) {
        const std::string& value = values[i];
        SCOPED_TRACE(value);
        const UdpAddress joiner = addr(uint8_t(10 + i), 1);
        const auto asked = core.send_raw(joiner, write_hello_line(PROOF_STAND_IN, value, 1, "JN ABCDEF"));
        ASSERT_EQ(asked.size(), 1u);
        const std::string head = "PF " + value + " 1 ";
        ASSERT_EQ(asked[0].text.rfind(head, 0), 0u) << asked[0].text;
        const std::string proof = asked[0].text.substr(head.size());
        const auto admitted = core.send_raw(joiner, write_hello_line(proof, value, 1, "JN ABCDEF"));
        ASSERT_EQ(admitted.size(), 1u);
        const std::string ok = "OK " + value + " 1 " + std::to_string(i + 1) + " 4 ";
        EXPECT_EQ(admitted[0].text.rfind(ok, 0), 0u) << admitted[0].text;
    }
    EXPECT_EQ(core.state.lobbies.at("ABCDEF").members.size(), 4u);
}

// A game from before the attempts learns the longest notice to update that
// is no longer than its hello: a hello exactly as long as a notice gets that
// notice, one a byte shorter the next shorter one, and one under the 10
// bytes of "NO Update." nothing. The hellos as such a game sends them:
// plain "MK <token>", and "PF <proof> MK <token>" with a wrong proof or
// with the sender's right one (the notice is then still no longer).
TEST(RelayCore, AnOldHelloExactlyAsLongAsANoticeGetsIt) {
    struct Case {
        size_t bytes;              // of the hello
        std::string_view notice;   // empty: none
    };
    const Case cases[] = {
        {9, ""},
        {10, "NO Update."},
        {18, "NO Update."},
        {19, "NO Update the game."},
        {25, "NO Update the game."},
        {26, "NO Please update the game."},
        {66, "NO Please update the game."},
        {67, "NO This server needs a newer version of the game. Please update it."},
    };
    Core core;
    struct Form {
        const char* name;
        UdpAddress from;
        std::string head;  // the hello before its token's digits
    };
    const UdpAddress plain = addr(1, 1), wrong = addr(2, 1), right = addr(3, 1);
    const std::string right_proof =
        relay_address_proof(core.state, right, int64_t(std::floor(core.now / 60))).substr(0, PROOF_MIN_CHARS);
    const Form forms[] = {
        {"plain", plain, "MK "},
        {"a wrong proof", wrong, "PF " + std::string(PROOF_MIN_CHARS, 'A') + " MK "},
        {"the right proof", right, "PF " + right_proof + " MK "},
    };
    for (const Form& form : forms)
        for (const Case& c : cases) {
            if (form.head.size() >= c.bytes) continue;
            std::string hello = form.head;
            while (hello.size() < c.bytes) hello += char('0' + hello.size() % 10);
            SCOPED_TRACE(std::string(form.name) + ": " + hello);
            const auto sent = core.send_raw(form.from, hello);
            ASSERT_LE(sent.size(), 1u);
            EXPECT_EQ(sent.empty() ? "(nothing)" : sent[0].text, c.notice.empty() ? "(nothing)" : c.notice);
            if (!sent.empty()) {
                EXPECT_EQ(sent[0].to, form.from);
            }
            EXPECT_TRUE(core.state.lobbies.empty());
            EXPECT_TRUE(core.state.peers.empty());
        }
}
