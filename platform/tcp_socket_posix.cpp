/*
 * Opens IPv4 and IPv6 stream connections and moves bytes over them. tcp_connect and tcp_connect_to
 * each build a system address and hand it to connect_sockaddr, which applies the time limit and
 * stores the handle only once the connection stands. Sending and receiving then use that blocking
 * handle until tcp_close sets it back to -1.
 */
#include "platform/tcp_socket.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
void set_error(std::string* error, int code) {
    if (error) *error = std::strerror(code);
}
}  // namespace

std::optional<uint32_t> resolve_ipv4(const std::string& host) {
    if (host.empty()) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

std::string format_ipv4(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

namespace {
bool connect_sockaddr(TcpSocket& s, const sockaddr* to, socklen_t length, int timeout_ms, std::string* error) {
    // A connection still open is closed first, or its handle would be lost when the new one is
    // stored.
    tcp_close(s);
    int fd = ::socket(to->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_error(error, errno);
        return false;
    }
    int flags = fcntl(fd, F_GETFL, 0);
    // Non-blocking mode lets connect return at once with EINPROGRESS, so that poll can keep the
    // time limit.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, to, length);
    if (rc != 0 && errno != EINPROGRESS) {
        // errno is read before close, which may change it.
        set_error(error, errno);
        ::close(fd);
        return false;
    }
    if (rc != 0) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do ready = ::poll(&p, 1, timeout_ms);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            set_error(error, ready == 0 ? ETIMEDOUT : errno);
            ::close(fd);
            return false;
        }
        // poll also reports a refused connection as ready, so SO_ERROR decides whether the attempt
        // succeeded.
        int so_error = 0;
        socklen_t len = sizeof so_error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
        if (so_error != 0) {
            set_error(error, so_error);
            ::close(fd);
            return false;
        }
    }
    // Back to blocking mode, because tcp_send_all and tcp_receive treat EAGAIN as a failure.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    s.handle = fd;
    return true;
}
}  // namespace

bool tcp_connect(TcpSocket& s, uint32_t address, uint16_t port, int timeout_ms, std::string* error) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    return connect_sockaddr(s, reinterpret_cast<sockaddr*>(&to), sizeof to, timeout_ms, error);
}

bool tcp_connect_to(TcpSocket& s, const UdpAddress& a, int timeout_ms, std::string* error) {
    sockaddr_storage to{};
    socklen_t length = 0;
    if (a.family == 6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(a.port);
        // The address bytes are already in network order and are copied as they stand, unlike the
        // port.
        std::memcpy(&v6->sin6_addr, a.bytes, 16);
        v6->sin6_scope_id = a.scope;
        length = sizeof(sockaddr_in6);
    } else if (a.family == 4) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(a.port);
        std::memcpy(&v4->sin_addr, a.bytes, 4);
        length = sizeof(sockaddr_in);
    } else {
        set_error(error, EAFNOSUPPORT);
        return false;
    }
    return connect_sockaddr(s, reinterpret_cast<sockaddr*>(&to), length, timeout_ms, error);
}

bool tcp_set_receive_timeout(TcpSocket& s, int timeout_ms) {
    if (s.handle < 0) return false;
    timeval tv{};
    tv.tv_sec = timeout_ms / 1000;
    // tv_usec holds only the part below a second: 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = (timeout_ms % 1000) * 1000;
    return setsockopt(static_cast<int>(s.handle), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool tcp_send_all(TcpSocket& s, std::string_view data, std::string* error) {
    if (s.handle < 0) {
        set_error(error, EBADF);
        return false;
    }
    size_t sent = 0;
    while (sent < data.size()) {
        // The system may take only part of the data: if 4000 of 10000 bytes go, the next call
        // starts at byte 4000. MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a
        // SIGPIPE.
        ssize_t n = ::send(static_cast<int>(s.handle), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            set_error(error, errno);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

TcpReceive tcp_receive(TcpSocket& s, char* buffer, size_t capacity, size_t& received) {
    received = 0;
    if (s.handle < 0) return TcpReceive::Failed;
    for (;;) {
        ssize_t n = ::recv(static_cast<int>(s.handle), buffer, capacity, 0);
        if (n > 0) {
            received = static_cast<size_t>(n);
            return TcpReceive::Data;
        }
        // With no room in the buffer, 0 says nothing about the peer, so it does not count as a
        // close.
        if (n == 0) return capacity == 0 ? TcpReceive::Data : TcpReceive::Closed;
        if (errno == EINTR) continue;
        return TcpReceive::Failed;
    }
}

void tcp_close(TcpSocket& s) {
    if (s.handle >= 0) ::close(static_cast<int>(s.handle));
    // Makes a second close harmless: the old number may by then belong to another open file.
    s.handle = -1;
}
