// The relay core driven directly: addresses no test socket can have (other
// hosts), the limits, and the order of what it sends.
#include <gtest/gtest.h>

#include <set>

#include "net/relay_core.h"

namespace {

UdpAddress addr(uint8_t last, uint16_t port) { return udp_ipv4(203, 0, 113, last, port); }

struct Core {
    RelayState state;
    double now = 100;
    std::vector<RelaySend> out;
    explicit Core(RelayConfig config = {}) : state(new_relay_state(100, std::move(config))) {}
    std::vector<RelaySend> send(const UdpAddress& from, std::string_view line) {
        out.clear();
        relay_receive(state, now, from, line, out);
        return out;
    }
    std::string reply(const UdpAddress& from, std::string_view line) {
        const auto sent = send(from, line);
        return sent.size() == 1 && sent[0].to == from ? sent[0].text : "(" + std::to_string(sent.size()) + " lines)";
    }
};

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
    EXPECT_EQ(core.reply(addr(3, 2), "KA"), "WHO");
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
    EXPECT_TRUE(core.send(addr(9, 1), "MK 1").empty());  // the relay is full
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
    EXPECT_TRUE(limited.send(addr(60, 5), "JN " + code).empty());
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
