// A TCP server for tests on 127.0.0.1 or ::1 at an ephemeral port: each
// connection's request head is kept, and a script the test gives answers it.
// Serves until destroyed; every connection is closed then.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// One thread does all the serving: it takes a connection, reads and records its head, runs the
// script and closes it before taking the next, so a lingering script holds up later connections.
// The script runs on that thread, so whatever it shares with the test needs its own
// synchronisation and must outlive the server.
class FakeHttpServer {
public:
    // Writes bytes to the connection; false once the peer is gone.
    using Write = std::function<bool(std::string_view)>;
    // Called with the request head; `stopping` tells a slow script to end.
    using Script = std::function<void(const std::string& request, const Write& write, const std::atomic<bool>& stopping)>;

    FakeHttpServer(bool ipv6, Script script) : script_(std::move(script)) {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        // Zeroed, so the port stays 0 and the system picks a free one at bind.
        sockaddr_storage a{};
        socklen_t len = 0;
        if (ipv6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            len = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *v4;
        }
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0) {
            ::close(fd_);
            throw std::runtime_error("bind");
        }
        // Reads back the port that bind picked.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
        // Started last, when the socket already listens and the members serve uses are set.
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the thread must have ended before the socket closes, or it could poll a
    // closed or reused descriptor. The join also waits for a running script, which is why scripts
    // are handed stopping_.
    ~FakeHttpServer() {
        stopping_.store(true);
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    // Returns a copy, as the serving thread may append meanwhile. A head is recorded before its
    // script runs, so a client that has received an answer finds its request here.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    void serve() {
        while (!stopping_.load()) {
            pollfd p{fd_, POLLIN, 0};
            // Waits at most 20 ms at a time, so that the stop flag is noticed without a
            // connection.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string head;
            char buffer[1024];
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Reading ends at the blank line, after 5 seconds or at 64 KiB, and also when the peer
            // closes. The recorded head can therefore be partial or empty, or carry bytes that
            // followed the blank line.
            while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < give_up &&
                   head.size() < 65536) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0) continue;
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, size_t(n));
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(head);
            }
            const Write write = [c](std::string_view bytes) {
                // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE
                // that would end the test process. A partial send also counts as false.
                return ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
            };
            script_(head, write, stopping_);
            ::close(c);
        }
    }
    Script script_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
