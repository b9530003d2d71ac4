// Code guesses from many addresses of one network against a running relay
// on a dual-stack socket ([::]), as a sender that owns a whole IPv6 block
// would make them. Run inside a network namespace where 2001:db8:7::/48 is
// local (relay_network_test.sh makes one), so every address of it can send
// and be answered without anything leaving the machine.
// Usage: relay_network_client PORT. Opens a lobby from ::1, then per case
// sends 10 different wrong codes from each sender and counts the "NO"
// answers; exits 0 when each case is answered exactly as far as its budget.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hello_attempt.h"
#include "net/relay_core.h"

#ifndef IPV6_FREEBIND
#define IPV6_FREEBIND 78
#endif

namespace {

// A socket bound to `address` (text, IPv4 or IPv6) at an ephemeral port.
int bound_socket(const std::string& address) {
    sockaddr_in6 a6{};
    sockaddr_in a4{};
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    if (v6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
    int ok = -1;
    if (v6) {
        a6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a6), sizeof a6);
    } else {
        a4.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &a4.sin_addr);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a4), sizeof a4);
    }
    if (ok != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_to_relay(int fd, bool v6, uint16_t port, const std::string& line) {
    if (v6) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        to.sin6_addr = in6addr_loopback;
        return ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
}

// Every sender's hellos are in the game's form, "PF <proof or stand-in> HI
// <value> <number> <hello>", of one attempt (none of them is a member).
const HelloAttempt& attempt() {
    static const HelloAttempt* made = new HelloAttempt;
    return *made;
}

// Every datagram waiting on the sockets within `ms` of quiet, counted. Like
// the game's session, a sender asked "PF <value> <number> <proof>" sends its
// last hello again with the proof (`last` holds each socket's last hello);
// those requests for proof are not counted.
size_t count_answers(const std::vector<int>& fds, int ms, bool v6 = false, uint16_t port = 0,
                     const std::vector<std::string>* last = nullptr) {
    size_t n = 0;
    char buf[1500];
    for (bool any = true; any;) {
        any = false;
        std::vector<pollfd> p;
        for (int fd : fds) p.push_back({fd, POLLIN, 0});
        if (::poll(p.data(), p.size(), ms) <= 0) break;
        for (size_t i = 0; i < p.size(); ++i)
            for (ssize_t got; (p[i].revents & POLLIN) && (got = ::recv(p[i].fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
                any = true;
                std::string answer(buf, size_t(got));
                attempt().strip(answer);
                if (answer.rfind("PF ", 0) == 0 && last)
                    send_to_relay(p[i].fd, v6, port, attempt().hello((*last)[i], std::string_view(answer).substr(3)));
                else ++n;
            }
    }
    return n;
}

std::string code_of(uint32_t n) {
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code(6, 'A');
    for (int i = 5; i >= 0; --i, n /= 32) code[size_t(i)] = alphabet[n % 32];
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: relay_network_client PORT\n");
        return 2;
    }
    const uint16_t port = uint16_t(std::stoul(argv[1]));
    const int host = bound_socket("::1");
    if (host < 0 || !send_to_relay(host, true, port, attempt().hello("MK 7"))) return 2;
    const std::vector<std::string> host_hello = {"MK 7"};
    if (count_answers({host}, 1000, true, port, &host_hello) != 1) {
        std::fprintf(stderr, "relay_network_client: no lobby opened\n");
        return 1;
    }
    struct Case {
        const char* name;
        std::vector<std::string> senders;
        size_t budget;
    };
    std::vector<Case> cases(3);
    cases[0] = {"1,000 addresses of one IPv6 /64", {}, RelayLimits{}.failed_joins_per_minute};
    for (int i = 0; i < 1000; ++i) cases[0].senders.push_back("2001:db8:7:1::" + std::to_string(1000 + i));
    // The /48 holds the /64 above, which spent 10 of its budget already.
    cases[1] = {"100 /64s of one IPv6 /48", {},
                RelayLimits{}.prefix_failed_joins_per_minute - RelayLimits{}.failed_joins_per_minute};
    for (int i = 0; i < 100; ++i) cases[1].senders.push_back("2001:db8:7:" + std::to_string(100 + i) + "::1");
    // IPv4 senders reach the dual-stack socket as ::ffff:a.b.c.d: each is a
    // network of its own (all five within their /24's budget), not one /64.
    cases[2] = {"5 IPv4 addresses through the dual-stack socket", {}, 50};
    for (int i = 0; i < 5; ++i) cases[2].senders.push_back("127.0.0." + std::to_string(2 + i));

    int failures = 0;
    uint32_t guess = 1;
    for (const Case& c : cases) {
        std::vector<int> fds;
        for (const std::string& s : c.senders) {
            const int fd = bound_socket(s);
            if (fd < 0) {
                std::fprintf(stderr, "relay_network_client: cannot send from %s\n", s.c_str());
                return 2;
            }
            fds.push_back(fd);
        }
        const bool v6 = c.senders[0].find(':') != std::string::npos;
        size_t sent = 0, answered = 0;
        std::vector<std::string> last(fds.size());
        for (int k = 0; k < 10; ++k) {
            for (size_t i = 0; i < fds.size(); ++i) {
                last[i] = "JN " + code_of(guess++);
                send_to_relay(fds[i], v6, port, attempt().hello(last[i]));
                if (++sent % 64 == 0) answered += count_answers(fds, 2, v6, port, &last);  // the relay keeps up
            }
            answered += count_answers(fds, 20, v6, port, &last);  // each proof asked for is given before the next line
        }
        answered += count_answers(fds, 300, v6, port, &last);
        const bool ok = answered == c.budget;
        std::printf("%s: %zu guesses, %zu answered (budget %zu)%s\n", c.name, sent, answered, c.budget,
                    ok ? "" : "  <-- wrong");
        failures += !ok;
        for (int fd : fds) ::close(fd);
    }
    ::close(host);
    return failures ? 1 : 0;
}
