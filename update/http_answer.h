// Reading an HTTP/1.0 answer to a GET: the status line, the header and the
// body, with the size limits and the failure sentences the update uses.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Room for the status line and header lines, in bytes.
inline constexpr size_t HTTP_HEADER_ALLOWANCE = 4096;

inline constexpr const char* UPDATE_UNREACHABLE_TEXT = "Can't reach the update server.";
inline constexpr const char* UPDATE_INTERRUPTED_TEXT = "The download was interrupted.";
inline constexpr const char* UPDATE_BAD_ANSWER_TEXT = "Bad answer from the update server.";
inline constexpr const char* UPDATE_MISSING_TEXT = "The update isn't on the server.";

struct HttpBody {
    std::optional<std::string> body;  // the file's bytes; none on failure
    std::string message;              // the failure sentence
};

// Bytes to read at most for a file of at most `limit` bytes: the limit, the
// header allowance and one byte more, which tells a body over the limit.
size_t http_read_cap(size_t limit);

// Reads what the server sent. `closed` tells whether the server ended the
// answer itself (false when reading stopped at the cap).
//  - no blank line after the header: "Bad answer from the update server."
//  - a status code other than exactly 200: "The update isn't on the server."
//  - a body over `limit`, shorter than the Content-Length the server sent,
//    or an answer cut at the read cap: "The download was interrupted."
// A body longer than its Content-Length is cut to it.
HttpBody read_http_answer(std::string_view received, bool closed, size_t limit);

// The status code of a status line "HTTP/<version> <3 digits>[ <reason>]";
// none when the line has another shape.
std::optional<int> http_status_code(std::string_view status_line);
