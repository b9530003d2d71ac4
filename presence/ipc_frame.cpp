/*
 * Builds and reads length-prefixed frames over a local IPC stream. Both readers start with
 * read_header, which refuses an over-long payload before any of it is read. After a failed read
 * the stream may stand in the middle of a frame, so a further read need not start at a header.
 */
#include "presence/ipc_frame.h"
#include <algorithm>
#include <array>

namespace {

void put_u32_le(std::string& out, uint32_t v) {
    // Lowest byte first on any host: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

uint32_t get_u32_le(const unsigned char* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool read_header(LocalIpcStream& stream, IpcHeader& header, int timeout_ms) {
    unsigned char bytes[IPC_HEADER_BYTES];
    if (!read_local_ipc(stream, bytes, sizeof bytes, timeout_ms)) return false;
    header = decode_ipc_header(bytes);
    return is_acceptable_reply(header);
}

}  // namespace

std::string encode_ipc_frame(uint32_t opcode, std::string_view payload) {
    std::string out;
    out.reserve(IPC_HEADER_BYTES + payload.size());
    put_u32_le(out, opcode);
    put_u32_le(out, uint32_t(payload.size()));
    out.append(payload);
    return out;
}

IpcHeader decode_ipc_header(const unsigned char* bytes) {
    return IpcHeader{get_u32_le(bytes), get_u32_le(bytes + 4)};
}

bool is_acceptable_reply(const IpcHeader& header) { return header.length <= MAX_REPLY_BYTES; }

bool send_ipc_frame(LocalIpcStream& stream, uint32_t opcode, std::string_view payload) {
    // A longer payload would have its size cut by the 32-bit cast in the header.
    if (payload.size() > UINT32_MAX) return false;
    std::string frame = encode_ipc_frame(opcode, payload);
    return write_local_ipc(stream, frame.data(), frame.size());
}

bool skip_ipc_frame(LocalIpcStream& stream, int timeout_ms) {
    IpcHeader header;
    if (!read_header(stream, header, timeout_ms)) return false;
    std::array<char, 4096> scratch;
    for (uint32_t left = header.length; left > 0;) {
        // A payload of 10000 bytes is read as 4096, 4096 and 1808.
        uint32_t n = std::min<uint32_t>(left, uint32_t(scratch.size()));
        if (!read_local_ipc(stream, scratch.data(), n, timeout_ms)) return false;
        left -= n;
    }
    return true;
}

bool read_ipc_frame(LocalIpcStream& stream, IpcHeader& header, std::string& payload, int timeout_ms) {
    if (!read_header(stream, header, timeout_ms)) return false;
    payload.assign(header.length, '\0');
    return header.length == 0 || read_local_ipc(stream, payload.data(), payload.size(), timeout_ms);
}
