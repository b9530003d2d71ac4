// Local IPC over named pipes. Built on Windows only.
#include "platform/local_ipc.h"
#include <windows.h>
#include <algorithm>

namespace {

// Handles are stored as int64_t, which lets the shared header do without windows.h.
// INVALID_HANDLE_VALUE converts to -1, the same value that marks a closed stream.
HANDLE as_handle(int64_t h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
int64_t from_handle(HANDLE h) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(h)); }

// Converts UTF-8 to UTF-16 in two passes, first asking for the length and then filling the string.
// Invalid UTF-8 gives an empty result, which open_local_ipc treats as a failure.
std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), w.data(), n);
    return w;
}

}  // namespace

std::vector<std::string> local_ipc_endpoints(std::string_view name, const std::vector<std::string>&) {
    return {std::string("\\\\?\\pipe\\") + std::string(name)};
}

bool open_local_ipc(const std::string& path, LocalIpcStream& out) {
    std::wstring wide = widen(path);
    if (wide.empty()) return false;
    // OPEN_EXISTING fails when no such pipe exists. Without the overlapped flag, ReadFile and
    // WriteFile on this handle are synchronous, which the loops below rely on.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    out.handle = from_handle(h);
    return true;
}

bool write_local_ipc(LocalIpcStream& stream, const void* data, size_t size) {
    if (stream.handle == -1) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so a large buffer goes out in chunks of at most 1 MiB;
        // 2.5 MiB needs at least three calls.
        DWORD chunk = DWORD(std::min<size_t>(size, 1u << 20)), written = 0;
        if (!WriteFile(as_handle(stream.handle), p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

bool read_local_ipc(LocalIpcStream& stream, void* data, size_t size, int timeout_ms) {
    if (stream.handle == -1) return false;
    char* p = static_cast<char*>(data);
    while (size > 0) {
        // Waits for bytes by peeking, so a silent peer cannot block the read
        // past the time-out.
        ULONGLONG deadline = GetTickCount64() + ULONGLONG(std::max(timeout_ms, 0));
        DWORD available = 0;
        for (;;) {
            // With no buffer given, the peek only reports how many bytes are waiting and leaves
            // them in the pipe. It fails once the pipe is broken, which ends the read.
            if (!PeekNamedPipe(as_handle(stream.handle), nullptr, 0, nullptr, &available, nullptr)) return false;
            if (available > 0) break;
            // The clock is checked after the peek, so a time-out of 0 still gets one look at the
            // pipe.
            if (GetTickCount64() >= deadline) return false;
            Sleep(5);
        }
        // Asking for no more than has arrived lets ReadFile return at once: with 100 bytes wanted
        // and 30 there, it takes 30 and the loop waits again for the other 70.
        DWORD chunk = DWORD(std::min<size_t>(size, available)), got = 0;
        if (!ReadFile(as_handle(stream.handle), p, chunk, &got, nullptr) || got == 0) return false;
        p += got;
        size -= got;
    }
    return true;
}

bool wait_local_ipc_readable(LocalIpcStream& stream, int timeout_ms) {
    if (stream.handle == -1) return false;
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(std::max(timeout_ms, 0));
    for (;;) {
        DWORD available = 0;
        // A broken pipe fails the peek: the read that follows reports it.
        if (!PeekNamedPipe(as_handle(stream.handle), nullptr, 0, nullptr, &available, nullptr)) return true;
        if (available > 0) return true;
        if (GetTickCount64() >= deadline) return false;
        // The pause keeps the wait from spinning, at the price of noticing new bytes a few
        // milliseconds late.
        Sleep(5);
    }
}

void close_local_ipc(LocalIpcStream& stream) {
    if (stream.handle != -1) CloseHandle(as_handle(stream.handle));
    stream.handle = -1;
}

// The listening side serves the tests' fake peer, which runs on POSIX systems
// only; the game itself never listens.
bool listen_local_ipc(const std::string&, LocalIpcListener&) { return false; }
bool accept_local_ipc(LocalIpcListener&, LocalIpcStream&, int) { return false; }
void close_local_ipc_listener(LocalIpcListener& listener) {
    listener.handle = -1;
    listener.path.clear();
}

int64_t current_process_id() { return int64_t(GetCurrentProcessId()); }
