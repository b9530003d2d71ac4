// UDP sockets and socket addresses as plain records and functions. The
// interface holds no system types, so a Winsock backend can sit behind it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An IPv4 or IPv6 address with its port. IPv4 addresses keep their 4 bytes in
// `bytes[0..3]` and zeros after; two addresses are equal when every field is.
struct UdpAddress {
    uint8_t family = 0;   // 0 none, 4 IPv4, 6 IPv6
    uint16_t port = 0;    // host byte order
    uint8_t bytes[16] = {};
    uint32_t scope = 0;   // IPv6 scope id, 0 otherwise
    friend bool operator==(const UdpAddress&, const UdpAddress&) = default;
};

struct UdpAddressHash {
    size_t operator()(const UdpAddress& a) const;
};

UdpAddress udp_ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port);
bool udp_is_loopback(const UdpAddress& a);
// "1.2.3.4:5" or "[::1]:5".
std::string format_udp_address(const UdpAddress& a);

// Resolves "host" and "port" (a name is looked up) and gives the first
// address, IPv4 preferred; none when nothing resolves.
std::optional<UdpAddress> resolve_udp_address(const std::string& host, uint16_t port);

struct UdpSocket {
    intptr_t handle = -1;  // -1: closed
};

// Opens a UDP socket bound to `local` (port 0: an ephemeral port). On failure
// gives none and fills `error` with the system's text.
std::optional<UdpSocket> udp_open(const UdpAddress& local, std::string& error);
void udp_close(UdpSocket& socket);
// The address the socket is bound to (its port after an ephemeral bind).
std::optional<UdpAddress> udp_local_address(const UdpSocket& socket);

// Makes every receive and send return at once ("would block" counts as an
// error). False with the system's text in `error` on failure.
bool udp_set_nonblocking(UdpSocket& socket, std::string& error);
// Fixes the socket's peer; for UDP this sends nothing and only picks the
// route, so udp_local_address then tells the local address of that route.
bool udp_connect(UdpSocket& socket, const UdpAddress& to);

// Sets how long udp_receive waits, milliseconds; 0 makes it not wait at all.
bool udp_set_receive_timeout(UdpSocket& socket, int milliseconds);
// Grows the kernel's receive and send buffers, bytes (best effort).
void udp_set_buffer_sizes(UdpSocket& socket, int bytes);

// Sends one datagram; false on any error.
bool udp_send(UdpSocket& socket, const UdpAddress& to, const void* data, size_t size);
inline bool udp_send(UdpSocket& socket, const UdpAddress& to, std::string_view text) {
    return udp_send(socket, to, text.data(), text.size());
}

struct UdpReceived {
    size_t size = 0;         // bytes stored in the buffer
    bool truncated = false;  // the datagram was longer than the buffer
    UdpAddress from;
};
// Waits for one datagram (up to the receive time-out). None on time-out or error.
std::optional<UdpReceived> udp_receive(UdpSocket& socket, void* buffer, size_t capacity);
