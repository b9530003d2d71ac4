// Writes the kept corpus of the ipc_frame fuzz target with the game's own
// frame writer: `ipc_frame_corpus_writer <folder>`. Each file is what the
// local Discord client sends in one session.
#include <cstdio>
#include <string>
#include "platform/files.h"
#include "presence/ipc_frame.h"
#include "presence/payloads.h"

// Builds byte streams out of encoded frames, some whole, some cut short and one over the payload
// cap, and writes each to its own named file in the folder. The exit code is 2 for a wrong
// argument count, 1 when the written count differs from the table's size, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ipc_frame_corpus_writer <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    create_folders(folder);
    const std::string ready = encode_ipc_frame(IPC_COMMAND, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})");
    const std::string activity = encode_ipc_frame(
        IPC_COMMAND, R"({"cmd":"SET_ACTIVITY","evt":null,"nonce":"0f8c2a6e-4b1d-4e7a-9c3b-5d2e8f1a7b60","data":{}})");
    const std::string error = encode_ipc_frame(IPC_COMMAND, R"({"cmd":"SET_ACTIVITY","evt":"ERROR","data":{"code":4000}})");
    const std::string closing = encode_ipc_frame(IPC_CLOSE, R"({"code":4000,"message":"Invalid Client ID"})");
    // The header is encoded for MAX_REPLY_BYTES + 1, then all but 64 bytes are dropped: 8 of
    // header and 56 of payload. The claimed length alone has to make a reader refuse it.
    const std::string oversized = encode_ipc_frame(IPC_COMMAND, std::string(MAX_REPLY_BYTES + 1, 'x')).substr(0, 64);
    // Cutting ready to 5 bytes leaves the 4-byte opcode and one byte of the length.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"ready", ready},
        {"ready_then_activity", ready + activity + activity},
        {"error_then_close", ready + error + closing},
        {"empty_payload", encode_ipc_frame(IPC_COMMAND, "")},
        {"cut_in_payload", ready + activity.substr(0, activity.size() / 2)},
        {"cut_in_header", ready.substr(0, 5)},
        {"length_over_limit", ready + oversized},
    };
    int written = 0;
    for (const auto& f : files) written += write_file_replacing(join_path(folder, f.name), f.bytes);
    std::printf("%d corpus files written to %s\n", written, folder.c_str());
    return written == int(std::size(files)) ? 0 : 1;
}
