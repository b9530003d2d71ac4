// Datagrams to the relay from many source addresses at once, as an attacker
// that forges its senders would send them: every address of 127/8 is this
// machine's on Linux, so one socket can send from any of them (the source is
// chosen per datagram with IP_PKTINFO) and nothing leaves the machine.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <string_view>

#include "platform/udp_socket.h"

// Sends `text` from socket `fd` to `to` (IPv4) with the source address
// `from` (host order) in place of the one the socket would choose; the
// source port stays the socket's. False when the system refused it.
inline bool send_with_source(int fd, uint32_t from, const UdpAddress& to, std::string_view text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(to.port);
    std::memcpy(&address.sin_addr, to.bytes, 4);
    iovec io{const_cast<char*>(text.data()), text.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &address;
    msg.msg_namelen = sizeof address;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(from);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return ::sendmsg(fd, &msg, 0) >= 0;
}

class ForgedSenders {
public:
    ForgedSenders() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const int size = 4 << 20;  // bytes: a burst waits in the buffer instead of being lost
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);  // answers say which forged sender they went to
    }
    ~ForgedSenders() {
        if (fd_ >= 0) ::close(fd_);
    }
    ForgedSenders(const ForgedSenders&) = delete;
    ForgedSenders& operator=(const ForgedSenders&) = delete;

    // The n-th sender: 127.b.c.d, never 127.0.0.x (where the test's own clients are).
    static uint32_t source(uint32_t n) { return 127u << 24 | (1 + (n >> 16) % 254) << 16 | (n & 0xFFFF); }

    // Sends `text` to the relay (an IPv4 address on 127/8) from the source
    // address `from` (host order). False when the system refused it.
    bool send(uint32_t from, const UdpAddress& relay, std::string_view text) {
        for (;;) {
            if (send_with_source(fd_, from, relay, text)) return true;
            if (errno != ENOBUFS && errno != EAGAIN) return false;
            ::usleep(200);  // the socket's buffer is full: wait for it, as a flood at line rate would
        }
    }

    // Reads every answer waiting for the forged senders (they all come to
    // this socket's port); gives how many were read, and counts them.
    int receive_pending() {
        char buf[1500];
        int n = 0;
        while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) >= 0) ++n;
        answers_ += uint32_t(n);
        return n;
    }
    uint32_t answers() const { return answers_; }

    // Reads every waiting answer, giving each to `seen` with the forged
    // sender (host order) it was sent to; waits up to `ms` for the first.
    // Gives how many were read.
    int receive_each(int ms, const std::function<void(uint32_t to, std::string_view text)>& seen) {
        pollfd p{fd_, POLLIN, 0};
        if (ms > 0 && ::poll(&p, 1, ms) <= 0) return 0;
        int n = 0;
        for (;;) {
            char buf[2048];
            iovec io{buf, sizeof buf};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
            msghdr msg{};
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
            if (got < 0) return n;
            ++n;
            ++answers_;
            uint32_t to = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    to = ntohl(info.ipi_addr.s_addr);
                }
            seen(to, std::string_view(buf, size_t(got)));
        }
    }

private:
    int fd_;
    uint32_t answers_ = 0;
};
