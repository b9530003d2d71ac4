/*
 * Carries UdpAddress records to and from the system's socket calls. Outgoing addresses pass
 * through one converter before bind, connect and sendto, and addresses from the resolver,
 * getsockname and recvfrom come back through its counterpart, so callers see no system types. A
 * socket is opened first, then optionally configured or connected, and closed by its owner: the
 * record is a bare descriptor number that nothing closes automatically, and copies of it share one
 * descriptor.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

socklen_t to_sockaddr(const UdpAddress& a, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (a.family == 6) {
        auto* s = reinterpret_cast<sockaddr_in6*>(&out);
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(a.port);
        std::memcpy(&s->sin6_addr, a.bytes, 16);
        s->sin6_scope_id = a.scope;
        return sizeof(sockaddr_in6);
    }
    auto* s = reinterpret_cast<sockaddr_in*>(&out);
    s->sin_family = AF_INET;
    s->sin_port = htons(a.port);
    std::memcpy(&s->sin_addr, a.bytes, 4);
    return sizeof(sockaddr_in);
}

// A family other than IPv4 or IPv6 gives an address with family 0. Bytes an IPv4 address does not
// use stay zero, which the field-by-field equality relies on.
UdpAddress from_sockaddr(const sockaddr* sa) {
    UdpAddress a;
    if (sa->sa_family == AF_INET6) {
        auto* s = reinterpret_cast<const sockaddr_in6*>(sa);
        a.family = 6;
        a.port = ntohs(s->sin6_port);
        std::memcpy(a.bytes, &s->sin6_addr, 16);
        a.scope = s->sin6_scope_id;
    } else if (sa->sa_family == AF_INET) {
        auto* s = reinterpret_cast<const sockaddr_in*>(sa);
        a.family = 4;
        a.port = ntohs(s->sin_port);
        std::memcpy(a.bytes, &s->sin_addr, 4);
    }
    return a;
}

}  // namespace

// Scope is not mixed in: equal addresses still hash alike, and those differing only in scope
// collide and are told apart by equality.
size_t UdpAddressHash::operator()(const UdpAddress& a) const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    mix(a.family);
    mix(uint8_t(a.port));
    mix(uint8_t(a.port >> 8));
    const int n = a.family == 6 ? 16 : 4;
    for (int i = 0; i < n; ++i) mix(a.bytes[i]);
    return size_t(h);
}

UdpAddress udp_ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    UdpAddress r;
    r.family = 4;
    r.port = port;
    r.bytes[0] = a;
    r.bytes[1] = b;
    r.bytes[2] = c;
    r.bytes[3] = d;
    return r;
}

bool udp_is_loopback(const UdpAddress& a) {
    if (a.family == 4) return a.bytes[0] == 127;
    if (a.family != 6) return false;
    static const uint8_t loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(a.bytes, loop6, 16) == 0) return true;
    // An IPv4 address carried in IPv6 form, ::ffff:a.b.c.d, counts as loopback when a is 127, as
    // in ::ffff:127.0.0.1.
    static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(a.bytes, mapped, 12) == 0 && a.bytes[12] == 127;
}

std::string format_udp_address(const UdpAddress& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.family == 6) {
        inet_ntop(AF_INET6, a.bytes, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(a.port);
    }
    inet_ntop(AF_INET, a.bytes, text, sizeof text);
    return std::string(text) + ":" + std::to_string(a.port);
}

std::optional<UdpAddress> resolve_udp_address(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) return std::nullopt;
    std::optional<UdpAddress> best;
    for (addrinfo* p = list; p; p = p->ai_next) {
        if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
        UdpAddress a = from_sockaddr(p->ai_addr);
        // The first usable address is held until an IPv4 one replaces it. A list of IPv6 A, IPv6
        // B, IPv4 C gives C; without C it gives A.
        if (!best || (a.family == 4 && best->family != 4)) best = a;
        if (best->family == 4) break;
    }
    freeaddrinfo(list);
    return best;
}

std::optional<UdpSocket> udp_open(const UdpAddress& local, std::string& error) {
    // The family choice must match to_sockaddr, or bind would get an address of the wrong kind.
    const int fd = ::socket(local.family == 6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    sockaddr_storage sa;
    const socklen_t len = to_sockaddr(local, sa);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
        // The error text is taken before close, which may overwrite errno.
        error = std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    return UdpSocket{fd};
}

void udp_close(UdpSocket& socket) {
    if (socket.handle >= 0) ::close(int(socket.handle));
    // Clearing the handle makes a second close harmless; the system may already have given the old
    // number to another file.
    socket.handle = -1;
}

std::optional<UdpAddress> udp_local_address(const UdpSocket& socket) {
    sockaddr_storage sa{};
    // In: the room available; out: the length written.
    socklen_t len = sizeof sa;
    if (::getsockname(int(socket.handle), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return std::nullopt;
    return from_sockaddr(reinterpret_cast<sockaddr*>(&sa));
}

bool udp_set_nonblocking(UdpSocket& socket, std::string& error) {
    const int fd = int(socket.handle);
    // The present flags are read first so that adding O_NONBLOCK leaves the others as they were.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool udp_connect(UdpSocket& socket, const UdpAddress& to) {
    sockaddr_storage sa;
    const socklen_t len = to_sockaddr(to, sa);
    return ::connect(int(socket.handle), reinterpret_cast<sockaddr*>(&sa), len) == 0;
}

bool udp_set_receive_timeout(UdpSocket& socket, int milliseconds) {
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 µs; tv_usec has to stay below a million.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    if (milliseconds <= 0) tv.tv_usec = 1;  // a zero time-out would mean "wait forever"
    return ::setsockopt(int(socket.handle), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void udp_set_buffer_sizes(UdpSocket& socket, int bytes) {
    ::setsockopt(int(socket.handle), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    ::setsockopt(int(socket.handle), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool udp_send(UdpSocket& socket, const UdpAddress& to, const void* data, size_t size) {
    sockaddr_storage sa;
    const socklen_t len = to_sockaddr(to, sa);
    // A failed call returns -1 and so differs from the size; an empty datagram returns 0 and
    // counts as sent.
    return ::sendto(int(socket.handle), data, size, 0, reinterpret_cast<sockaddr*>(&sa), len) == ssize_t(size);
}

std::optional<UdpReceived> udp_receive(UdpSocket& socket, void* buffer, size_t capacity) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    // MSG_TRUNC makes the call report the datagram's full length.
    const ssize_t n = ::recvfrom(int(socket.handle), buffer, capacity, MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &len);
    // Time-outs and errors both end here. An empty datagram does not: it gives a result with size
    // 0.
    if (n < 0) return std::nullopt;
    UdpReceived r;
    // With a 1200-byte buffer, a 1500-byte datagram gives n = 1500, so truncated is true and size
    // is 1200. Size never exceeds the buffer, so callers can read that many bytes.
    r.truncated = size_t(n) > capacity;
    r.size = r.truncated ? capacity : size_t(n);
    r.from = from_sockaddr(reinterpret_cast<sockaddr*>(&sa));
    return r;
}
