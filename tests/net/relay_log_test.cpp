// orvek-relay's lobby log on an output nobody reads: the relay started with
// --log-lobbies and its standard output a pipe this test stops reading once
// the relay has said where it listens. 2,500 lobbies from 2,500 addresses of
// 127/8 (79 /24s, 32 each: every address proves itself from its own address
// as the game does), then a real host asks for a lobby. Before, the relay
// wrote each line with a blocking write: after about 1,900 lines the pipe was
// full, the relay loop stopped in the write and answered nobody.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "forged_senders.h"
#include "platform/child_process.h"
#include "platform/udp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The relay's answer to `from`, waiting up to `ms`; empty when none came.
std::string answer_to(ForgedSenders& senders, uint32_t from, int ms) {
    std::string answer;
    const auto start = Clock::now();
    while (answer.empty() && seconds_since(start) * 1000 < ms)
        senders.receive_each(10, [&](uint32_t to, std::string_view text) {
            if (to == from) answer.assign(text);
        });
    return answer;
}

// Opens a lobby from `from` as the game's session does (proving its address
// when asked); whether the relay gave a code.
bool open_lobby(ForgedSenders& senders, const UdpAddress& relay, uint32_t from, const std::string& hello) {
    senders.send(from, relay, hello);
    std::string answer = answer_to(senders, from, 500);
    if (answer.rfind("PF ", 0) == 0) {
        senders.send(from, relay, answer + " " + hello);
        answer = answer_to(senders, from, 500);
    }
    return answer.rfind("CODE ", 0) == 0;
}

// Ends the relay when the test leaves, early (a failed assertion) or not:
// a relay left behind would listen on after the test.
struct EndsChild {
    ChildProcess& child;
    ~EndsChild() {
        kill_child_process(child);
        wait_child_process(child);
    }
};

}  // namespace

TEST(RelayLog, AnOutputNobodyReadsStopsNoAnswer) {
    auto child = start_child_process(ORVEK_RELAY_PROGRAM, {"--bind", "127.0.0.1", "--port", "0", "--log-lobbies"});
    ASSERT_TRUE(child);
    const EndsChild ends_relay{*child};
    std::string said;
    const auto started = Clock::now();
    while (said.find('\n') == std::string::npos && seconds_since(started) < 5) read_child_output(*child, said, 100);
    const size_t at = said.find("listening on 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << said;
    const auto relay = resolve_udp_address("127.0.0.1", uint16_t(std::stoi(said.substr(at + 23))));
    ASSERT_TRUE(relay);

    // From here on nobody reads the relay's output.
    ForgedSenders senders;
    constexpr uint32_t LOBBIES = 2500;
    uint32_t opened = 0;
    const auto flood = Clock::now();
    for (uint32_t n = 0; n < LOBBIES; ++n) {
        const uint32_t block = 30 * 256 + n / 32;  // 127.30.0.0/24 onwards
        const uint32_t from = 127u << 24 | block << 8 | (1 + n % 32);
        if (!open_lobby(senders, *relay, from, "MK " + std::to_string(n))) break;
        ++opened;
    }
    std::printf("%u of %u lobbies opened in %.2f s with the output unread\n", opened, LOBBIES, seconds_since(flood));
    EXPECT_EQ(opened, LOBBIES);

    // A real host still gets its code within 2 s.
    std::string error;
    auto host = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    ASSERT_TRUE(host) << error;
    udp_set_receive_timeout(*host, 100);
    const auto asked = Clock::now();
    std::string line = "MK 77", answer;
    char buffer[1500];
    while (answer.rfind("CODE ", 0) != 0 && seconds_since(asked) < 2) {
        udp_send(*host, *relay, line);
        if (auto got = udp_receive(*host, buffer, sizeof buffer)) {
            answer.assign(buffer, got->size);
            if (answer.rfind("PF ", 0) == 0) line = answer + " MK 77";
        }
    }
    EXPECT_EQ(answer.rfind("CODE ", 0), 0u) << "the host got no code within 2 s: " << answer;
    std::printf("then a real host's CODE after %.0f ms\n", seconds_since(asked) * 1000);

    // Read now, the output tells how many lines it lost.
    if (answer.rfind("CODE ", 0) == 0) {
        std::string out;
        for (size_t before = SIZE_MAX; out.size() != before && out.size() < (1u << 20);) {
            before = out.size();
            read_child_output(*child, out, 200);
        }
        ASSERT_TRUE(open_lobby(senders, *relay, 127u << 24 | 31u << 16 | 1, "MK 5"));
        const auto wait = Clock::now();
        while (out.find("opened (2502 lobbies)") == std::string::npos && seconds_since(wait) < 2)
            read_child_output(*child, out, 100);
        size_t logged = 0;  // "lobby ... opened" lines
        for (size_t at = out.find("lobby "); at != std::string::npos; at = out.find("\nlobby ", at + 1)) ++logged;
        const size_t count_at = out.find("\n(");
        const unsigned long long dropped = count_at == std::string::npos ? 0 : std::stoull(out.substr(count_at + 2));
        std::printf("the output then held %zu lobby lines and said %llu were dropped\n", logged, dropped);
        EXPECT_EQ(logged + dropped, size_t(LOBBIES) + 2) << "every lobby line written or counted as dropped";
        EXPECT_GT(dropped, 0u) << "a pipe of 64 KiB and the relay's queue of 16 KiB hold fewer than 2,502 lines";
    }
    udp_close(*host);
}
