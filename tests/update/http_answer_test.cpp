/*
 * Feeds whole HTTP answers as strings to the answer reader, with no network involved, and checks
 * that each gives either the body or the right sentence for the player. The status line parser is
 * tested alone first, because the reader accepts a body only under code 200. The last test fixes
 * how many bytes a caller may read for a given body limit.
 */
#include <gtest/gtest.h>
#include "update/http_answer.h"

// The code is exactly three digits after a single space: 2000 is refused rather than read as 200,
// and a 200 later in the line changes nothing. The reason text may be absent.
TEST(UpdateHttpAnswer, StatusCodeMustBeExactly200) {
    struct Case {
        const char* line;
        std::optional<int> code;
    } cases[] = {
        {"HTTP/1.0 200 OK\r", 200},
        {"HTTP/1.1 200", 200},
        {"HTTP/1.0 404 Not Found", 404},
        {"HTTP/1.0 2000 OK", std::nullopt},
        {"HTTP/1.0 404 Not Found 200", 404},
        {"XTTP/1.0 200 OK", std::nullopt},
        {"HTTP/1.0  200 OK", std::nullopt},
        {"HTTP/1.0 20x OK", std::nullopt},
        {" 200", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(http_status_code(c.line), c.code) << c.line;
}

TEST(UpdateHttpAnswer, AnswersGiveBodyOrTheRightSentence) {
    const std::string ok = "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n";
    struct Case {
        const char* name;
        // A Content-Length, when readable, decides the body: 3 bytes of a promised 10 are an
        // interruption, 3 bytes of a promised 2 are cut to "ab". An unreadable one is ignored.
        std::string received;
        // Without a Content-Length only the server's close proves the body complete, so "abcd"
        // within its limit still fails when this is false. It also tells a malformed header from
        // one cut short.
        bool closed;
        // Counts body bytes only and is inclusive: with limit 4, "abcd" passes and "abcde" fails.
        size_t limit;
        // An empty string is a valid empty body; nullopt means no body at all.
        std::optional<std::string> body;
        std::string message;
    } cases[] = {
        {"plain", ok + "1.2.10\n", true, 4096, "1.2.10\n", ""},
        {"empty body", ok, true, 4096, "", ""},
        {"body at the limit", ok + "abcd", true, 4, "abcd", ""},
        {"body over the limit", ok + "abcde", true, 4, std::nullopt, UPDATE_INTERRUPTED_TEXT},
        {"stopped at the read cap", ok + "abcd", false, 4, std::nullopt, UPDATE_INTERRUPTED_TEXT},
        {"missing file", "HTTP/1.0 404 Not Found\r\n\r\nnope", true, 4096, std::nullopt, UPDATE_MISSING_TEXT},
        {"200 in the reason only", "HTTP/1.0 404 Not 200\r\n\r\n", true, 4096, std::nullopt, UPDATE_MISSING_TEXT},
        {"code 2000", "HTTP/1.0 2000 X\r\n\r\n", true, 4096, std::nullopt, UPDATE_MISSING_TEXT},
        {"200 on a later line", "HTTP/1.0 500 Oops\r\nX: 200\r\n\r\n", true, 4096, std::nullopt, UPDATE_MISSING_TEXT},
        {"no blank line", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\nabcd", true, 4096, std::nullopt, UPDATE_BAD_ANSWER_TEXT},
        {"nothing at all", "", true, 4096, std::nullopt, UPDATE_BAD_ANSWER_TEXT},
        {"header cut at the cap", "HTTP/1.0 200 OK\r\nX: yyyyyy", false, 4096, std::nullopt, UPDATE_INTERRUPTED_TEXT},
        {"short of Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, 4096, std::nullopt,
         UPDATE_INTERRUPTED_TEXT},
        {"Content-Length in any case", "HTTP/1.0 200 OK\r\ncontent-LENGTH:  3 \r\n\r\nabc", true, 4096, "abc", ""},
        {"longer than Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabc", true, 4096, "ab", ""},
        {"Content-Length over the limit", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nabcde", true, 4, std::nullopt,
         UPDATE_INTERRUPTED_TEXT},
        {"unreadable Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: lots\r\n\r\nabc", true, 4096, "abc", ""},
        {"body holds a blank line", ok + "a\r\n\r\nb", true, 4096, "a\r\n\r\nb", ""},
        {"stray carriage return ends the status line", "HTTP/1.0 200\r\r\n\r\nabc", true, 4096, std::nullopt,
         UPDATE_MISSING_TEXT},
    };
    for (const auto& c : cases) {
        HttpBody got = read_http_answer(c.received, c.closed, c.limit);
        EXPECT_EQ(got.body, c.body) << c.name;
        // The sentence matters only where no body is expected.
        if (!c.body) {
            EXPECT_EQ(got.message, c.message) << c.name;
        }
    }
}

// The cap is the body limit plus 4096 bytes for the header plus 1, so 4096 gives 8193. The extra
// byte lets a body one byte over its limit be seen as too long instead of looking complete.
TEST(UpdateHttpAnswer, ReadCapLeavesRoomForHeaderAndOneByteMore) {
    EXPECT_EQ(http_read_cap(4096), 4096u + 4096u + 1u);
    EXPECT_EQ(http_read_cap(67108864), 67108864u + 4096u + 1u);
}
