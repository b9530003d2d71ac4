// Fuzz entry for the update's HTTP answer reader and the texts read from what
// it returns (the version line, the shown version, the signature file).
// Input: byte 0 bit 0 = the server closed the connection; bytes 1-2 = the
// body limit (little-endian); the rest = the bytes received.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include "platform/text.h"
#include "update/http_answer.h"
#include "update/signature.h"
#include "update/version.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    bool closed = (data[0] & 1) != 0;
    size_t limit = size_t(data[1]) | (size_t(data[2]) << 8);
    std::string_view received(reinterpret_cast<const char*>(data + 3), size - 3);

    HttpBody answer = read_http_answer(received, closed, limit);
    if (answer.body) {
        // A body only from a complete 200 answer, never over its limit, and
        // always bytes the server sent after the blank line.
        size_t blank = received.find("\r\n\r\n");
        check(blank != std::string_view::npos);
        check(http_status_code(received.substr(0, received.find('\n'))) == 200);
        check(answer.body->size() <= limit);
        check(received.substr(blank + 4, answer.body->size()) == *answer.body);
        check(answer.message.empty());
    } else {
        const std::string& m = answer.message;
        check(m == UPDATE_BAD_ANSWER_TEXT || m == UPDATE_MISSING_TEXT || m == UPDATE_INTERRUPTED_TEXT);
    }

    std::string line = version_file_line(received);
    check(is_valid_utf8(line) && line.find('\n') == std::string::npos);
    std::string shown = clean_server_text(line, VERSION_TEXT_MAX);
    check(is_valid_utf8(shown) && shown.size() <= VERSION_TEXT_MAX * 4);
    for (unsigned char c : shown) check(c >= 0x20 && c != 0x7f);
    parse_version(received);
    auto sig = parse_signature_file(received);
    check(!sig || is_valid_utf8(received));
    return 0;
}
