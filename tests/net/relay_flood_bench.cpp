// orvek-relay under a flood of forged senders, measured through its real
// socket on 127.0.0.1: one keep-alive keyed with a made-up key (what a
// forger sends: a plain 2-byte "KA" is too short for any answer) from each of
// 70,000 addresses of 127/8, then
// a new host asks for a lobby and a joiner with its code asks to join, each
// repeating its hello every 0.5 s as the game does. Prints the flood's time,
// how many forged senders were answered, the time to "CODE" and to "OK", and
// the relay's resident memory before and after. The relay program is the
// first argument, else the one built beside this benchmark.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "hello_attempt.h"
#include "forged_senders.h"
#include "platform/child_process.h"
#include "platform/udp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Resident memory of a process, KiB; -1 when the system won't say.
long resident_kib(int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Sends `hello` every 0.5 s until an answer starting with `expect` comes;
// the seconds it took, or -1 after `give_up` seconds. Asked for a proof, it
// sends the hello with it at once and from then on, as the game does.
double ask(UdpSocket& s, const UdpAddress& relay, const std::string& hello, const std::string& expect,
           double give_up, std::string& answer) {
    const auto start = Clock::now();
    udp_set_receive_timeout(s, 50);
    double next = 0;
    const HelloAttempt attempt;
    std::string line = attempt.hello(hello);
    char buf[1500];
    while (seconds_since(start) < give_up) {
        if (seconds_since(start) >= next) {
            udp_send(s, relay, line);
            next += 0.5;
        }
        if (auto got = udp_receive(s, buf, sizeof buf); got && got->from == relay) {
            answer.assign(buf, got->size);
            attempt.strip(answer);
            if (answer.rfind(expect, 0) == 0) return seconds_since(start);
            if (answer.rfind("PF ", 0) == 0) {
                line = attempt.hello(hello, std::string_view(answer).substr(3));
                next = 0;
            }
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : ORVEK_RELAY_PROGRAM;
    auto relay_process = start_child_process(program, {"--bind", "127.0.0.1", "--port", "0"});
    if (!relay_process) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    std::string out;
    uint16_t port = 0;
    for (int i = 0; i < 100 && !port; ++i) {
        read_child_output(*relay_process, out, 100);
        if (auto at = out.find("127.0.0.1:"); at != std::string::npos && out.find('\n', at) != std::string::npos)
            port = uint16_t(std::stoul(out.substr(at + 10)));
    }
    if (!port) {
        std::fprintf(stderr, "the relay did not say where it listens\n");
        kill_child_process(*relay_process);
        return 1;
    }
    const UdpAddress relay = udp_ipv4(127, 0, 0, 1, port);
    const long rss_before = resident_kib(relay_process->id);

    // The flood at a steady 14,000 datagrams a second (70,000 in 5 s), in
    // bursts of 32 that the relay's socket buffer holds; the answers ("WHO",
    // sent back to the forged addresses, which are this machine's) counted.
    constexpr uint32_t SENDERS = 70000;
    constexpr double RATE = 14000;  // datagrams a second
    ForgedSenders flood;
    const auto started = Clock::now();
    for (uint32_t sent = 0; sent < SENDERS; ++sent) {
        flood.send(ForgedSenders::source(sent), relay, "M ABCDEFGHJKLMN KA");
        if (sent % 32 == 31) {
            flood.receive_pending();
            std::this_thread::sleep_until(started + std::chrono::duration<double>((sent + 1) / RATE));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flood.receive_pending();
    const double flood_seconds = seconds_since(started);
    const uint32_t really_answered = flood.answers();  // within 0.2 s of the last
    const long rss_after_flood = resident_kib(relay_process->id);

    std::string error, code_line, ok_line;
    auto host = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    auto joiner = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    if (!host || !joiner) return 1;
    const double to_code = ask(*host, relay, "MK 31", "CODE ", 90, code_line);
    const double to_ok = to_code < 0 ? -1 : ask(*joiner, relay, "JN " + code_line.substr(5, 6), "OK ", 90, ok_line);
    const long rss_after = resident_kib(relay_process->id);

    std::printf("relay: %s\n", program.c_str());
    std::printf("flood: %u forged senders (one keyed KA each) in %.2f s; %u answered (\"WHO <key>\", or \"PF\" once the counts are half full)\n", SENDERS, flood_seconds,
                really_answered);
    std::printf("new host: CODE after %.2f ms; joiner with its code: OK after %.2f ms (-1: nothing in 90 s)\n",
                to_code < 0 ? -1 : to_code * 1000, to_ok < 0 ? -1 : to_ok * 1000);
    std::printf("relay resident memory: %ld KiB before, %ld KiB after the flood, %ld KiB at the end\n", rss_before,
                rss_after_flood, rss_after);
    udp_close(*host);
    udp_close(*joiner);
    kill_child_process(*relay_process);
    wait_child_process(*relay_process);
    return to_code >= 0 && to_ok >= 0 ? 0 : 1;
}
