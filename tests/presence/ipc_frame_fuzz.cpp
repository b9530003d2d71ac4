// Fuzz entry for the reader of the local Discord client's replies: the input
// is what the client sends, which the game reads over a socket pair (its
// writing end closed after the bytes) with the presence thread's reader, then
// again with the whole-frame reader. Both must stop at the end of the bytes
// without waiting, take a frame only when the whole of it arrived, and never
// accept a payload over MAX_REPLY_BYTES.
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "presence/ipc_frame.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A stream that yields `bytes` and then ends.
LocalIpcStream stream_of(const uint8_t* bytes, size_t size) {
    int ends[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0);
    LocalIpcStream writer{ends[0]}, reader{ends[1]};
    check(size == 0 || write_local_ipc(writer, bytes, size));
    close_local_ipc(writer);
    return reader;
}

// The frames at the start of `bytes` that are whole and acceptable.
size_t whole_frames(const uint8_t* bytes, size_t size) {
    size_t frames = 0;
    for (size_t at = 0; size - at >= IPC_HEADER_BYTES;) {
        const IpcHeader h = decode_ipc_header(bytes + at);
        if (!is_acceptable_reply(h) || size - at - IPC_HEADER_BYTES < h.length) break;
        at += IPC_HEADER_BYTES + h.length;
        ++frames;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bounded by the socket buffer, so that the writer never waits for a reader.
    if (size > 64 * 1024) return 0;
    const size_t expected = whole_frames(data, size);

    LocalIpcStream skipper = stream_of(data, size);
    size_t skipped = 0;
    while (skip_ipc_frame(skipper, 1000)) ++skipped;
    close_local_ipc(skipper);
    check(skipped == expected);

    LocalIpcStream reader = stream_of(data, size);
    size_t read = 0, at = 0;
    IpcHeader header;
    std::string payload;
    while (read_ipc_frame(reader, header, payload, 1000)) {
        check(header.length <= MAX_REPLY_BYTES && payload.size() == header.length);
        check(std::memcmp(payload.data(), data + at + IPC_HEADER_BYTES, payload.size()) == 0);
        at += IPC_HEADER_BYTES + payload.size();
        ++read;
    }
    close_local_ipc(reader);
    check(read == expected);
    return 0;
}
