// Local IPC over Unix-domain stream sockets.
#include "platform/local_ipc.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include "platform/env.h"

namespace {

// Fills `addr` with `path`; false when the path (with its terminating zero)
// does not fit sun_path.
bool make_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too: the last byte must stay zero. The memset
    // above supplies that zero, as memcpy copies the text alone.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    // An embedded zero would make the system see a shorter path than the one asked for.
    if (path.find('\0') != std::string::npos) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Waits until `fd` is ready for `events`; false on time-out or error.
bool wait_ready(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        // poll takes a negative time-out as "wait for ever", so it is raised to 0, which is a
        // single check.
        int n = ::poll(&p, 1, std::max(timeout_ms, 0));
        // poll also returns above 0 for a hang-up or an error on the descriptor. Ready therefore
        // means that the next call will not wait, not that it will succeed.
        if (n > 0) return true;
        if (n == 0) return false;
        // A signal that interrupts the wait starts it again with the full time-out.
        if (errno != EINTR) return false;
    }
}

int new_socket() {
    // Close-on-exec keeps the socket from being inherited by a program this process starts.
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

std::vector<std::string> local_ipc_endpoints(std::string_view name, const std::vector<std::string>& sub_folders) {
    std::vector<std::string> folders;
    // Trailing slashes are cut so that /tmp/ and /tmp count as one folder; a lone / is kept.
    auto add_folder = [&folders](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder.empty()) return;
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
        folders.push_back(std::move(folder));
    };
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (auto value = env_text(variable)) add_folder(*value);
    add_folder("/tmp");

    std::vector<std::string> out;
    // With folders /a and /tmp and one sub-folder s, the order is /a/name, /a/s/name, /tmp/name,
    // /tmp/s/name.
    for (const std::string& folder : folders) {
        // The root folder becomes an empty base, so the joined path is /name and not //name.
        std::string base = folder == "/" ? "" : folder;
        out.push_back(base + "/" + std::string(name));
        for (const std::string& sub : sub_folders) out.push_back(base + "/" + sub + "/" + std::string(name));
    }
    return out;
}

bool open_local_ipc(const std::string& path, LocalIpcStream& out) {
    sockaddr_un addr;
    if (!make_address(path, addr)) return false;
    int fd = new_socket();
    if (fd < 0) return false;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    // The caller now owns the descriptor and gives it back through close_local_ipc. A handle
    // already in `out` is overwritten without being closed, so pass a closed stream.
    out.handle = fd;
    return true;
}

bool write_local_ipc(LocalIpcStream& stream, const void* data, size_t size) {
    if (stream.handle < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that went away fails the write instead of
        // raising SIGPIPE, which would end the game.
        ssize_t n = ::send(int(stream.handle), p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // send may accept only part of the bytes, so the loop goes on from the first one not yet
        // taken.
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool read_local_ipc(LocalIpcStream& stream, void* data, size_t size, int timeout_ms) {
    if (stream.handle < 0) return false;
    char* p = static_cast<char*>(data);
    while (size > 0) {
        // Pieces that arrived before a failure are already consumed from the stream, so the caller
        // cannot simply repeat the same read.
        if (!wait_ready(int(stream.handle), POLLIN, timeout_ms)) return false;
        ssize_t n = ::recv(int(stream.handle), p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // end of stream or error
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool wait_local_ipc_readable(LocalIpcStream& stream, int timeout_ms) {
    return stream.handle >= 0 && wait_ready(int(stream.handle), POLLIN, timeout_ms);
}

void close_local_ipc(LocalIpcStream& stream) {
    if (stream.handle >= 0) ::close(int(stream.handle));
    // The -1 makes a second close do nothing; the system may have given the old number to another
    // file by then.
    stream.handle = -1;
}

bool listen_local_ipc(const std::string& path, LocalIpcListener& out) {
    sockaddr_un addr;
    if (!make_address(path, addr)) return false;
    // Only a socket is replaced, never another kind of file.
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is refused here and not followed to a
    // socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        ::unlink(path.c_str());
    }
    int fd = new_socket();
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    out.handle = fd;
    // bind created a file at this path, and it outlives the descriptor; the path is kept so that
    // closing the listener can remove it.
    out.path = path;
    return true;
}

bool accept_local_ipc(LocalIpcListener& listener, LocalIpcStream& out, int timeout_ms) {
    if (listener.handle < 0) return false;
    if (!wait_ready(int(listener.handle), POLLIN, timeout_ms)) return false;
    // An accepted socket does not inherit close-on-exec from the listener, so the flag is given
    // again.
    int fd = ::accept4(int(listener.handle), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    out.handle = fd;
    return true;
}

void close_local_ipc_listener(LocalIpcListener& listener) {
    if (listener.handle >= 0) {
        ::close(int(listener.handle));
        ::unlink(listener.path.c_str());
    }
    listener.handle = -1;
    listener.path.clear();
}

int64_t current_process_id() { return int64_t(::getpid()); }
