// Frames of Discord's local IPC protocol: an 8-byte header of two unsigned
// 32-bit little-endian numbers, the opcode and the payload length in bytes,
// then the payload (UTF-8 JSON).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "platform/local_ipc.h"

enum IpcOpcode : uint32_t {
    IPC_HANDSHAKE = 0,
    IPC_COMMAND = 1,
    IPC_CLOSE = 2,
};

constexpr size_t IPC_HEADER_BYTES = 8;
// Largest reply payload accepted, bytes. The length comes from the peer: a
// larger one is a failed read, never an allocation or a long read.
constexpr uint32_t MAX_REPLY_BYTES = 64 * 1024;

struct IpcHeader {
    uint32_t opcode = 0;
    uint32_t length = 0;  // payload bytes
};

// The header followed by the payload.
std::string encode_ipc_frame(uint32_t opcode, std::string_view payload);

// Reads the header from its 8 bytes.
IpcHeader decode_ipc_header(const unsigned char* bytes);

// True when a reply with this header may be read.
bool is_acceptable_reply(const IpcHeader& header);

bool send_ipc_frame(LocalIpcStream& stream, uint32_t opcode, std::string_view payload);

// Reads one whole frame and discards its payload, with no allocation. False on
// a failed read, a time-out (`timeout_ms` for each piece) or a payload longer
// than MAX_REPLY_BYTES, which is left unread.
bool skip_ipc_frame(LocalIpcStream& stream, int timeout_ms);

// Reads one whole frame into `payload` (tests play the other side with it).
// Same failures as skip_ipc_frame.
bool read_ipc_frame(LocalIpcStream& stream, IpcHeader& header, std::string& payload, int timeout_ms);
