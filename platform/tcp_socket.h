// TCP client connections: connect with a time-out, send, receive with a
// time-out. One connection per TcpSocket; the record owns its handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/udp_socket.h"

struct TcpSocket {
    intptr_t handle = -1;  // the system's socket handle; -1 when closed
};

// Looks up a host name or dotted address; the first IPv4 address, as four
// bytes in network order packed into the top-first uint32 (a.b.c.d = a<<24 ...).
std::optional<uint32_t> resolve_ipv4(const std::string& host);

// Dotted text of an address packed as above.
std::string format_ipv4(uint32_t address);

// Connects to address:port, giving up after `timeout_ms` milliseconds.
// On failure the socket stays closed and `error` (when given) gets the
// system's text.
bool tcp_connect(TcpSocket& socket, uint32_t address, uint16_t port, int timeout_ms,
                 std::string* error = nullptr);

// The same for an IPv4 or IPv6 address with its port (the platform's address
// record, shared with the UDP sockets).
bool tcp_connect_to(TcpSocket& socket, const UdpAddress& address, int timeout_ms, std::string* error = nullptr);

// Every later receive waits at most `timeout_ms` milliseconds for data.
bool tcp_set_receive_timeout(TcpSocket& socket, int timeout_ms);

// Sends every byte; false (with the system's text) on the first error.
bool tcp_send_all(TcpSocket& socket, std::string_view data, std::string* error = nullptr);

enum class TcpReceive : uint8_t {
    Data,     // some bytes arrived
    Closed,   // the peer closed the connection in order
    Failed,   // an error, a reset, or the receive time-out ran out
};

// Receives up to `capacity` bytes into `buffer`; `received` gets the count.
TcpReceive tcp_receive(TcpSocket& socket, char* buffer, size_t capacity, size_t& received);

void tcp_close(TcpSocket& socket);
