#include "update/http_answer.h"
#include <algorithm>
#include "platform/text.h"

size_t http_read_cap(size_t limit) { return limit + HTTP_HEADER_ALLOWANCE + 1; }

std::optional<int> http_status_code(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 5) != "HTTP/") return std::nullopt;
    size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 5) return std::nullopt;
    std::string_view code = line.substr(space + 1, 3);
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

namespace {
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The Content-Length header's value. None when absent; a value that is not
// a plain decimal number counts as absent too (the close ends the body).
std::optional<uint64_t> content_length(std::string_view header) {
    size_t start = header.find('\n');
    while (start != std::string_view::npos) {
        size_t end = header.find('\n', start + 1);
        std::string_view line = header.substr(start + 1, end == std::string_view::npos ? std::string_view::npos
                                                                                        : end - start - 1);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && equal_ignoring_case(trim_space(line.substr(0, colon)), "content-length")) {
            std::string_view value = trim_space(line.substr(colon + 1));
            if (!value.empty() && value[0] != '+') return parse_u64(value);
            return std::nullopt;
        }
        start = end;
    }
    return std::nullopt;
}
}  // namespace

HttpBody read_http_answer(std::string_view received, bool closed, size_t limit) {
    size_t blank = received.find("\r\n\r\n");
    if (blank == std::string_view::npos) {
        // Cut before the header ended: the connection broke, not the server's answer.
        if (!closed) return {std::nullopt, UPDATE_INTERRUPTED_TEXT};
        return {std::nullopt, UPDATE_BAD_ANSWER_TEXT};
    }
    std::string_view header = received.substr(0, blank);
    // The status line is the first line as sent: taken from the header alone it
    // would lose a stray carriage return before the blank line ("200\r\r\n").
    std::string_view status_line = received.substr(0, received.find('\n'));
    if (http_status_code(status_line) != 200) return {std::nullopt, UPDATE_MISSING_TEXT};
    std::string_view body = received.substr(blank + 4);
    if (auto length = content_length(header)) {
        if (body.size() < *length) return {std::nullopt, UPDATE_INTERRUPTED_TEXT};
        body = body.substr(0, static_cast<size_t>(*length));
    } else if (!closed) {
        return {std::nullopt, UPDATE_INTERRUPTED_TEXT};
    }
    if (body.size() > limit) return {std::nullopt, UPDATE_INTERRUPTED_TEXT};
    return {std::string(body), {}};
}
