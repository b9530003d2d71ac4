// orvek-relay's lobby log on an output nobody reads: the relay started with
// --log-lobbies and its standard output a pipe this test stops reading once
// the relay has said where it listens. 2,500 lobbies from 2,500 addresses of
// 127/8 (79 /24s, 32 each: every address proves itself from its own address
// as the game does), then a real host asks for a lobby. Before, the relay
// wrote each line with a blocking write: after about 1,900 lines the pipe was
// full, the relay loop stopped in the write and answered nobody.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "forged_senders.h"
#include "hello_attempt.h"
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
    const HelloAttempt attempt;
    senders.send(from, relay, attempt.hello(hello));
    std::string answer = answer_to(senders, from, 500);
    attempt.strip(answer);
    if (answer.rfind("PF ", 0) == 0) {
        senders.send(from, relay, attempt.hello(hello, std::string_view(answer).substr(3)));
        answer = answer_to(senders, from, 500);
        attempt.strip(answer);
    }
    return answer.rfind("CODE ", 0) == 0;
}

// The relay's exit status once it has been asked to stop (SIGTERM), waiting
// at most 5 s (it looks at its stop flag every 250 ms); -1 when a signal
// ended it, -2 when it had to be killed.
int stop_relay(int64_t pid) {
    ::kill(pid_t(pid), SIGTERM);
    int status = 0;
    const auto asked = Clock::now();
    while (::waitpid(pid_t(pid), &status, WNOHANG) == 0) {
        if (seconds_since(asked) > 5) {
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

UdpAddress start_and_find(ChildProcess& child, std::string& said) {
    const auto started = Clock::now();
    while (said.find('\n') == std::string::npos && seconds_since(started) < 5) read_child_output(child, said, 100);
    const size_t at = said.find("listening on 127.0.0.1:");
    if (at == std::string::npos) return {};
    return resolve_udp_address("127.0.0.1", uint16_t(std::stoi(said.substr(at + 23)))).value_or(UdpAddress{});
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

// `orvek-relay --log-lobbies | head -n 1`: the log's reader takes the first
// lobby's line and goes away. Before, the relay's next log line ended it
// (SIGPIPE: status 141 in the shell) and every host after it got silence.
// Now those lines are dropped, three more hosts get their codes, and SIGTERM
// still ends the relay with status 0.
TEST(RelayLog, AReaderThatLeavesCostsLinesNotTheRelay) {
    auto child = start_child_process(ORVEK_RELAY_PROGRAM, {"--bind", "127.0.0.1", "--port", "0", "--log-lobbies"});
    ASSERT_TRUE(child);
    const EndsChild ends_relay{*child};
    std::string said;
    const UdpAddress relay = start_and_find(*child, said);
    ASSERT_NE(relay.port, 0) << said;

    ForgedSenders senders;
    const auto host = [](uint32_t n) { return 127u << 24 | 32u << 16 | n; };  // 127.32.0.n
    ASSERT_TRUE(open_lobby(senders, relay, host(1), "MK 1"));
    const auto opened = Clock::now();
    while (said.find("opened (1 lobbies)\n") == std::string::npos && seconds_since(opened) < 2)
        read_child_output(*child, said, 100);
    ASSERT_NE(said.find("opened (1 lobbies)\n"), std::string::npos) << said;
    close_child_output(*child);  // the reader has gone

    for (uint32_t n = 2; n <= 4; ++n)
        EXPECT_TRUE(open_lobby(senders, relay, host(n), "MK " + std::to_string(n))) << "host " << n << ": no code";
    EXPECT_EQ(stop_relay(child->id), 0) << "-1: ended by a signal, -2: did not stop within 5 s";
    child->id = -1;  // waited for
    wait_child_process(*child);  // closes the input pipe
}

// The relay's standard output on a full device (/dev/full: every write fails
// with ENOSPC): hosts get their codes, and at its stop the relay says on
// standard error how many log lines the output refused.
TEST(RelayLog, AFullOutputCostsLinesNotTheRelay) {
    // The relay cannot say where it listens on an output that takes nothing:
    // it gets a port that was free a moment ago.
    std::string error;
    auto probe = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    ASSERT_TRUE(probe) << error;
    const uint16_t port = udp_local_address(*probe)->port;
    udp_close(*probe);
    const auto errors = std::filesystem::temp_directory_path() /
                        ("orvek_relay_full_" + std::to_string(::getpid()) + ".txt");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string port_text = std::to_string(port);
    const char* argv[] = {ORVEK_RELAY_PROGRAM, "--bind", "127.0.0.1", "--port", port_text.c_str(), "--log-lobbies",
                          nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, ORVEK_RELAY_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);

    const UdpAddress relay = udp_ipv4(127, 0, 0, 1, port);
    ForgedSenders senders;
    const auto host = [](uint32_t n) { return 127u << 24 | 33u << 16 | n; };  // 127.33.0.n
    bool first = false;  // the relay may take a moment to bind
    for (const auto started = Clock::now(); !first && seconds_since(started) < 5;)
        first = open_lobby(senders, relay, host(1), "MK 1");
    EXPECT_TRUE(first) << "no code for the first host within 5 s";
    for (uint32_t n = 2; n <= 3; ++n)
        EXPECT_TRUE(open_lobby(senders, relay, host(n), "MK " + std::to_string(n))) << "host " << n << ": no code";
    EXPECT_EQ(stop_relay(pid), 0) << "-1: ended by a signal, -2: did not stop within 5 s";

    std::stringstream said;
    said << std::ifstream(errors).rdbuf();
    std::filesystem::remove(errors);
    EXPECT_NE(said.str().find("orvek-relay: 3 log lines dropped"), std::string::npos) << said.str();
}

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
    const HelloAttempt attempt;
    std::string line = attempt.hello("MK 77"), answer;
    char buffer[1500];
    while (answer.rfind("CODE ", 0) != 0 && seconds_since(asked) < 2) {
        udp_send(*host, *relay, line);
        if (auto got = udp_receive(*host, buffer, sizeof buffer)) {
            answer.assign(buffer, got->size);
            attempt.strip(answer);
            if (answer.rfind("PF ", 0) == 0) line = attempt.hello("MK 77", std::string_view(answer).substr(3));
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
