/*
 * Checks the text handling behind the update check without a network: picking the version line out
 * of the file's body, decoding its bytes, limiting what is kept of it and deciding whether it is
 * newer. Each test runs a table of inputs through one function with EXPECT_EQ, so a failing row
 * doesn't hide the rows after it. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include "platform/text.h"
#include "update/version.h"

// A piece that isn't a plain number counts as 0 without spoiling its neighbours, so "1.x.5" still
// gives {1, 0, 5}. Missing pieces are 0 too, and a fourth is ignored.
TEST(UpdateVersion, ParsesPiecesAsNumbers) {
    struct Case {
        const char* text;
        VersionNumbers want;
    } cases[] = {
        {"1.2.4", {1, 2, 4}},
        {"1.2.10", {1, 2, 10}},
        {"1.3", {1, 3, 0}},
        {"1.2.4.9", {1, 2, 4}},
        {"v2.0.0", {0, 0, 0}},
        {" 1 . 7 . 3 ", {1, 7, 3}},
        {"1.x.5", {1, 0, 5}},
        {"4294967295.0.1", {4294967295u, 0, 1}},
        {"4294967296.2.3", {0, 2, 3}},  // over 32 bits counts as 0
        {"", {0, 0, 0}},
        {"...", {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.text;
}

// These rows hold only while GAME_VERSION parses as 1.2.4, since "1.2.5" must be newer and "1.2.4"
// must not; a version bump needs new rows. "1.2.10" wins because 10 > 4 as numbers, though as text
// it would sort lower.
TEST(UpdateVersion, NewerComparesMajorThenMinorThenPatch) {
    struct Case {
        const char* server;
        bool newer;
    } cases[] = {
        {"1.2.10", true},  {"1.2.5", true},   {"1.3", true},     {"2.0.0", true},  {"1.10.0", true},
        {"1.2.4", false},  {"1.2.4.9", false}, {"1.2.3", false}, {"1.1.99", false}, {"0.9.9", false},
        {"v2.0.0", false}, {"", false},        {"1.2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.server, GAME_VERSION), c.newer) << c.server;
}

// An empty first line gives an empty result; the search doesn't move on to the next line.
TEST(UpdateVersion, VersionFileLineIsFirstLineTrimmed) {
    struct Case {
        std::string body;
        std::string want;
    } cases[] = {
        {"1.2.10", "1.2.10"},
        {"1.2.10\n", "1.2.10"},
        {"1.2.10\r\nnotes\r\n", "1.2.10"},
        {"  1.2.10 \t\nnext", "1.2.10"},
        {"\n1.2.10", ""},
        {"1.2.\xff" "10\n", "1.2.\xEF\xBF\xBD" "10"},
        {"1.2.10\r", "1.2.10"},  // no line feed: trimmed as a whole
    };
    for (const auto& c : cases) EXPECT_EQ(version_file_line(c.body), c.want) << c.body;
}

// The literals are split after some escapes because a hex escape takes in every hex digit that
// follows: "\x80b" would be read as one escape.
TEST(UpdateVersion, LossyDecodingReplacesEachBadSequenceOnce) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                    // cut 3-byte sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: not a prefix of anything valid
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.in), c.want);
}

// Only the escape byte itself is removed, so "[31m" stays as ordinary text.
TEST(UpdateVersion, ServerTextLosesControlsAndIsCapped) {
    struct Case {
        std::string in;
        size_t max;
        std::string want;
    } cases[] = {
        {"1.2.10", 24, "1.2.10"},
        {"1.2\x1b[31m.10", 24, "1.2[31m.10"},
        {"1.2.10\x7f\t", 24, "1.2.10"},
        {"1.\xC2\x85" "2", 24, "1.2"},                  // U+0085, a C1 control
        {std::string(100, '9'), 24, std::string(24, '9')},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // counts characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(clean_server_text(c.in, c.max), c.want);
}
