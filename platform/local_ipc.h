// A byte stream to another program on the same machine: a Unix-domain socket
// on Linux, a named pipe on Windows. Used to talk to the local
// Discord client. One backend file per system (local_ipc_posix.cpp,
// local_ipc_windows.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One open end of a stream. `handle` is the system's descriptor (a file
// descriptor, or a HANDLE on Windows); -1 when closed.
struct LocalIpcStream {
    int64_t handle = -1;
};

// A listening endpoint that accepts streams (the other side; tests play it).
struct LocalIpcListener {
    int64_t handle = -1;
    std::string path;  // removed again when the listener closes
};

// Where an endpoint called `name` may be, in the order to try.
// POSIX: a socket `name` in each of $XDG_RUNTIME_DIR, $TMPDIR and /tmp (unset
// or empty variables skipped, the same folder only once); in each folder first
// the folder itself, then each of `sub_folders` inside it.
// Windows: the one named pipe "\\?\pipe\<name>".
std::vector<std::string> local_ipc_endpoints(std::string_view name, const std::vector<std::string>& sub_folders);

// Opens a stream to the endpoint at `path`. False when nothing listens there
// or the path does not fit the system's limit (never truncated).
bool open_local_ipc(const std::string& path, LocalIpcStream& out);

// Writes all `size` bytes. False on any failure, including a peer that went
// away (never a signal that ends the process).
bool write_local_ipc(LocalIpcStream& stream, const void* data, size_t size);

// Reads exactly `size` bytes, waiting at most `timeout_ms` milliseconds for
// each piece. False on end of stream, an error or the time running out.
bool read_local_ipc(LocalIpcStream& stream, void* data, size_t size, int timeout_ms);

// Waits at most `timeout_ms` milliseconds until a read would not wait: bytes
// have arrived, or the stream has ended (the read then fails).
bool wait_local_ipc_readable(LocalIpcStream& stream, int timeout_ms);

// Closes the stream (nothing when already closed).
void close_local_ipc(LocalIpcStream& stream);

// Listens at `path`, replacing a stale endpoint left there. False on failure.
bool listen_local_ipc(const std::string& path, LocalIpcListener& out);

// Accepts one stream, waiting at most `timeout_ms` milliseconds.
bool accept_local_ipc(LocalIpcListener& listener, LocalIpcStream& out, int timeout_ms);

// Stops listening and removes the endpoint.
void close_local_ipc_listener(LocalIpcListener& listener);

// The id of this process as the system and its peers know it.
int64_t current_process_id();
