// orvek-relay's lobby log on an output nobody reads: the relay started with
// --log-lobbies and its standard output a pipe this test stops reading once
// the relay has said where it listens. 2,500 lobbies from 2,500 addresses of
// 127/8 (79 /24s, 32 each: every address proves itself from its own address
// as the game does), then a real host asks for a lobby. Before, the relay
// wrote each line with a blocking write: after about 1,900 lines the pipe was
// full, the relay loop stopped in the write and answered nobody.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "forged_senders.h"
#include "hello_attempt.h"
#include "tests/support/thread_in_write.h"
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
// when asked); the code the relay gave ("CODE <code> <key>"), empty when none.
std::string open_lobby_code(ForgedSenders& senders, const UdpAddress& relay, uint32_t from, const std::string& hello) {
    const HelloAttempt attempt;
    senders.send(from, relay, attempt.hello(hello));
    std::string answer = answer_to(senders, from, 500);
    attempt.strip(answer);
    if (answer.rfind("PF ", 0) == 0) {
        senders.send(from, relay, attempt.hello(hello, std::string_view(answer).substr(3)));
        answer = answer_to(senders, from, 500);
        attempt.strip(answer);
    }
    if (answer.rfind("CODE ", 0) != 0) return {};
    return answer.substr(5, answer.find(' ', 5) - 5);
}

// Whether the relay gave a code.
bool open_lobby(ForgedSenders& senders, const UdpAddress& relay, uint32_t from, const std::string& hello) {
    return !open_lobby_code(senders, relay, from, hello).empty();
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
    while (said.find("opened (1 lobby)\n") == std::string::npos && seconds_since(opened) < 2)
        read_child_output(*child, said, 100);
    ASSERT_NE(said.find("opened (1 lobby)\n"), std::string::npos) << said;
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

// The relay at its stop with its lobby log still queued: started with
// --log-lobbies, its standard output a pipe of the test's shrunk to a page
// and left unread, so that after about 120 lines the log's writer thread is
// stopped in its write and the lines after wait in the queue. How a blocked
// writer is seen: the system lists the process's threads (/proc/PID/task),
// the writer by its name, and for a thread asleep in a system call ('S') the
// call and its arguments; a write to standard output (fd 1) that sleeps
// waits for room in the pipe, which only the test's reads give.
namespace {

// "lobby <code> opened (<n> lobbies)" for the n-th code, n from 1 ("1 lobby").
std::string lobby_lines(const std::vector<std::string>& codes, size_t first, size_t count) {
    std::string text;
    for (size_t n = first; n < first + count && n <= codes.size(); ++n)
        text += "lobby " + codes[n - 1] + " opened (" + (n == 1 ? std::string("1 lobby") : std::to_string(n) + " lobbies") +
                ")\n";
    return text;
}

// "1 log line", "n log lines".
std::string log_lines(size_t n) { return n == 1 ? "1 log line" : std::to_string(n) + " log lines"; }

// Where `got` first differs from `expected`, line by line; empty when it doesn't.
std::string first_difference(const std::string& got, const std::string& expected) {
    std::istringstream g(got), e(expected);
    std::string a, b;
    for (size_t n = 1;; ++n) {
        const bool more_got = bool(std::getline(g, a)), more_expected = bool(std::getline(e, b));
        if (!more_got && !more_expected) return got == expected ? "" : "the last line break";
        if (a != b || more_got != more_expected)
            return "line " + std::to_string(n) + ": \"" + (more_got ? a : "(the end)") + "\" where \"" +
                   (more_expected ? b : "(the end)") + "\" was expected";
    }
}

std::string read_text_file(const std::filesystem::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

struct PipedRelay {
    pid_t pid = -1;
    int out = -1;           // the read end of its standard output
    size_t pipe_bytes = 0;  // what that pipe holds
    std::filesystem::path errors;
    UdpAddress address;
    std::vector<std::string> codes;  // of the lobbies opened, in order

    PipedRelay() = default;
    PipedRelay(const PipedRelay&) = delete;
    PipedRelay& operator=(const PipedRelay&) = delete;
    ~PipedRelay() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
        if (!errors.empty()) std::filesystem::remove(errors);
    }

    // Starts the relay and reads its "listening on" line; empty, or what went wrong.
    std::string start() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
        out = ends[0];
        ::fcntl(out, F_SETPIPE_SZ, 4096);  // a page: the smallest a pipe can be
        pipe_bytes = size_t(std::max(0, ::fcntl(out, F_GETPIPE_SZ)));
        errors = std::filesystem::temp_directory_path() /
                 ("orvek_relay_stop_" + std::to_string(::getpid()) + ".txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* argv[] = {ORVEK_RELAY_PROGRAM, "--bind", "127.0.0.1", "--port", "0", "--log-lobbies", nullptr};
        const int spawned = ::posix_spawn(&pid, ORVEK_RELAY_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            pid = -1;
            return "the relay did not start";
        }
        std::string said;
        for (const auto started = Clock::now(); said.find('\n') == std::string::npos && seconds_since(started) < 5;)
            if (!read_some(said, 4096, 100)) break;
        const size_t at = said.find("listening on 127.0.0.1:");
        if (at == std::string::npos || said.back() != '\n') return "the relay said no address: " + said;
        address = udp_ipv4(127, 0, 0, 1, uint16_t(std::stoi(said.substr(at + 23))));
        return {};
    }

    // Reads at most `most` bytes of its output, waiting up to `ms` for them;
    // false once the output has ended (the relay and its writer are gone).
    bool read_some(std::string& into, size_t most, int ms) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(out, buffer, std::min(most, sizeof buffer));
        if (n > 0) into.append(buffer, size_t(n));
        return n > 0 || (n < 0 && errno == EINTR);
    }

    // Opens `count` lobbies from as many forged hosts (32 in each /24 of
    // 127.40/16 onwards, within the relay's limits for a block); false when
    // one got no code.
    bool open_lobbies(ForgedSenders& senders, size_t count) {
        for (size_t n = 0; n < count; ++n) {
            const uint32_t from = 127u << 24 | uint32_t(40 * 256 + n / 32) << 8 | uint32_t(1 + n % 32);
            const std::string code = open_lobby_code(senders, address, from, "MK " + std::to_string(n + 1));
            if (code.empty()) return false;
            codes.push_back(code);
        }
        return true;
    }

    // The log's writer thread ("relay-console"); -1 when the relay has none.
    pid_t writer_thread() const {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name == "relay-console") return pid_t(std::stoi(task.path().filename().string()));
        }
        return -1;
    }

    // Waits up to 5 s for the writer to block in its write; its thread id, or -1.
    pid_t wait_writer_blocked() const {
        for (const auto started = Clock::now(); seconds_since(started) < 5;) {
            const pid_t thread = writer_thread();
            if (thread > 0 && thread_sleeps_in_stdout_write(pid_t(pid), thread)) return thread;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }

    // Lines of the log in the pipe now (whole lines: each goes in with one
    // write, and a pipe takes a write of a line whole or not at all).
    size_t lines_in_pipe() const {
        int bytes = 0;
        ::ioctl(out, FIONREAD, &bytes);
        size_t lines = 0;
        for (size_t sum = 0; lines < codes.size() && sum < size_t(bytes); ++lines)
            sum += lobby_lines(codes, lines + 1, 1).size();
        return lines;
    }

    // Waits up to 5 s for the relay to leave its loop: it closes its socket
    // first, so the port can then be bound again. Whether it did.
    bool wait_socket_closed() const {
        for (const auto started = Clock::now(); seconds_since(started) < 5;) {
            const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(address.port);
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
            ::close(probe);
            if (bound) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Its exit status, waiting up to 5 s; -1 when a signal ended it, -2 when
    // it had to be killed.
    int wait_exit() {
        int status = 0;
        for (const auto started = Clock::now(); ::waitpid(pid, &status, WNOHANG) == 0;) {
            if (seconds_since(started) > 5) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                pid = -1;
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

// An operator stops the relay while its log's reader lags (a pipe into a
// slow program, a terminal over a slow link): every line queued by then
// reaches the reader, which reads 512 bytes every 10 ms (about 50 KB/s, the
// lines left some 9 KB: 0.2 to 0.3 s measured) from the moment the relay
// leaves its loop, inside the second the relay gives its log. Ctrl+C
// (SIGINT) and the system's stop (SIGTERM) alike; and a stop signal taken by
// the log's writer thread itself while it waits in its write (the system may
// give a signal sent to the process to any thread that does not block it):
// the stop handlers let system calls they interrupt fail (no SA_RESTART), so
// that write, which had written nothing, fails with EINTR; the line is tried
// again, not dropped.
TEST(RelayLog, TheLinesQueuedAtAStopReachASlowReader) {
    struct Case {
        const char* what;
        int signal;
        bool to_writer;  // to the writer thread, blocked in its write; else to the process
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT (Ctrl+C)", SIGINT, false},
        {"SIGTERM taken by the writer in its write", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipedRelay relay;
        const std::string started = relay.start();
        ASSERT_EQ(started, "");
        // The pipe holds about 120 lines; 150 more wait in the queue (5 KB,
        // a third of it: none dropped).
        const size_t lobbies = relay.pipe_bytes / 32 + 150;
        ForgedSenders senders;
        ASSERT_TRUE(relay.open_lobbies(senders, lobbies)) << relay.codes.size() << " lobbies opened";
        const pid_t writer = relay.wait_writer_blocked();
        ASSERT_GT(writer, 0) << "the log's writer never blocked in its write";
        const size_t waiting = lobbies - relay.lines_in_pipe();  // the one being written and the queue's
        ASSERT_GE(waiting, 100u) << "too few lines waiting to show anything";

        if (c.to_writer) ASSERT_EQ(::syscall(SYS_tgkill, relay.pid, writer, c.signal), 0);
        else ASSERT_EQ(::kill(relay.pid, c.signal), 0);
        ASSERT_TRUE(relay.wait_socket_closed()) << "the relay did not leave its loop within 5 s";
        const auto reading = Clock::now();
        std::string out;
        while (relay.read_some(out, 512, 100) && seconds_since(reading) < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double read_for = seconds_since(reading);
        EXPECT_EQ(relay.wait_exit(), 0) << "-1: ended by a signal, -2: did not end within 5 s";

        const std::string all = lobby_lines(relay.codes, 1, lobbies);
        EXPECT_EQ(out.size(), all.size()) << "of " << lobbies << " lines, " << waiting << " waiting at the stop";
        EXPECT_EQ(first_difference(out, all), "");
        EXPECT_EQ(read_text_file(relay.errors), "");
        std::printf("%s: %zu of %zu lines waiting at the stop; the reader had %zu bytes %.0f ms after the relay "
                    "left its loop\n",
                    c.what, waiting, lobbies, out.size(), read_for * 1000);
    }
}

// The reader takes nothing more, and the relay ends a second after its stop
// with the lines it could not write counted on standard error: those still
// queued and the one held in the write. With none dropped before, and with
// some dropped before (the queue full: 16,384 bytes).
TEST(RelayLog, LinesLeftAtTheEndAreCountedOnStandardError) {
    struct Case {
        const char* what;
        size_t beyond_pipe;  // lobbies past what the pipe holds
    };
    const Case cases[] = {
        {"none dropped before", 150},
        {"some dropped before", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipedRelay relay;
        const std::string started = relay.start();
        ASSERT_EQ(started, "");
        const size_t lobbies = relay.pipe_bytes / 32 + c.beyond_pipe;
        ForgedSenders senders;
        ASSERT_TRUE(relay.open_lobbies(senders, lobbies)) << relay.codes.size() << " lobbies opened";
        ASSERT_GT(relay.wait_writer_blocked(), 0) << "the log's writer never blocked in its write";

        const auto asked = Clock::now();
        ASSERT_EQ(::kill(relay.pid, SIGTERM), 0);
        EXPECT_EQ(relay.wait_exit(), 0) << "-1: ended by a signal, -2: did not end within 5 s";
        const double ended_after = seconds_since(asked);
        std::string out;
        while (relay.read_some(out, 4096, 100)) {
        }
        const size_t written = size_t(std::count(out.begin(), out.end(), '\n'));
        ASSERT_EQ(first_difference(out, lobby_lines(relay.codes, 1, written)), "") << "whole lines, in order";

        // Line written + 1 is held in the write; those after it queue until
        // the next would take the queue past 16,384 bytes (lines only grow
        // longer, so every one after is dropped too).
        size_t queued = 0, bytes = 0;
        for (size_t n = written + 2; n <= lobbies; ++n, ++queued) {
            const size_t size = lobby_lines(relay.codes, n, 1).size();
            if (bytes + size > 16384) break;
            bytes += size;
        }
        const size_t unwritten = queued + 1, dropped = lobbies - written - unwritten;
        const std::string expected =
            dropped == 0 ? "orvek-relay: " + log_lines(unwritten) + " left unwritten (the output took no more at the stop)\n"
                         : "orvek-relay: " + log_lines(dropped) + " dropped (the output was full or closed), " +
                               std::to_string(unwritten) + " more left unwritten\n";
        EXPECT_EQ(read_text_file(relay.errors), expected);
        EXPECT_EQ(dropped > 0, c.beyond_pipe > 500) << dropped << " dropped";
        EXPECT_GE(ended_after, 0.9) << "the relay gave its log no second";
        std::printf("%s: %zu lobbies, %zu lines written, %zu left unwritten, %zu dropped; ended %.2f s after SIGTERM\n",
                    c.what, lobbies, written, unwritten, dropped, ended_after);
    }
}
