// Whether the display's server keeps a connection that is still in its setup
// when another client leaves as its last one. An X server that resets then
// (Xvfb without -noreset) closes that connection: a game starting while a
// test polls the display (xdotool) loses its display that way. Connection A
// connects and waits; B connects, is set up and leaves; A must still be set
// up. Exits 0 when it is, 1 when the server closed it, 2 without a display.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int WAIT_MS = 20000;       // for an answer of the server, on a loaded machine
constexpr int RESET_LOOK_MS = 2000;  // how long A is watched for its close after B left

// The display's abstract socket, as Xlib reaches it first on Linux.
int connect_display(int number) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool read_exactly(int fd, unsigned char* out, size_t size) {
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, WAIT_MS) <= 0) return false;
        ssize_t n = ::read(fd, out, size);
        if (n <= 0) return false;
        out += n;
        size -= size_t(n);
    }
    return true;
}

// Sends the connection setup (little-endian, protocol 11.0, no
// authorisation) and reads the server's answer; true on Success.
bool set_up(int fd) {
    const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (::write(fd, request, sizeof request) != ssize_t(sizeof request)) return false;
    unsigned char head[8];
    if (!read_exactly(fd, head, sizeof head) || head[0] != 1) return false;
    size_t rest = size_t(head[6] | head[7] << 8) * 4;  // in 4-byte units
    std::string body(rest, '\0');
    return read_exactly(fd, reinterpret_cast<unsigned char*>(body.data()), rest);
}

}  // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return 2;
    int number = std::atoi(display + 1);
    int a = connect_display(number);
    int b = connect_display(number);
    if (a < 0 || b < 0) return 2;
    if (!set_up(b)) {
        std::printf("the second connection was not set up\n");
        return 2;
    }
    ::close(b);  // the last set-up client leaves
    pollfd p{a, POLLIN, 0};
    if (::poll(&p, 1, RESET_LOOK_MS) > 0) {
        std::printf("the server closed the connection in its setup when the last client left\n");
        return 1;
    }
    if (!set_up(a)) {
        std::printf("the connection in its setup was not set up after the last client left\n");
        return 1;
    }
    std::printf("the connection in its setup outlived the last client's leaving\n");
    return 0;
}
