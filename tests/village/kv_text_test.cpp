/*
 * Pins how "key=value" text is read back as a string, a number, a list of numbers or a list of
 * pairs, and how a list is written. Bad input raises no error: a missing key reads as "", a bad
 * number as 0, and a bad list item is skipped. The list parsers use up the TextPieces they are
 * given, one good item a call, until they return nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "village/kv_text.h"

// "Souls=5" stands first so that a lookup ignoring case would wrongly give "5" for "souls". A line
// without "=" reads the same as a missing key.
TEST(KvText, FirstMatchingLineGivesTheTrimmedValue) {
    const std::string text =
        "noise line\n"
        "Souls=5\n"
        "  souls \t=  +12 \r\n"
        "souls=99\n"
        "list = a=b \n"
        "last=end";
    EXPECT_EQ(read_kv_value(text, "souls"), "+12");  // key trimmed, case counts, first wins
    EXPECT_EQ(read_kv_value(text, "Souls"), "5");
    EXPECT_EQ(read_kv_value(text, "list"), "a=b");   // split at the first "="
    EXPECT_EQ(read_kv_value(text, "last"), "end");   // last line without "\n"
    EXPECT_EQ(read_kv_value(text, "noise line"), "");
    EXPECT_EQ(read_kv_value(text, "missing"), "");
    EXPECT_EQ(read_kv_value("", "souls"), "");
    // Unicode blanks (NBSP, ideographic space) are trimmed as well.
    EXPECT_EQ(read_kv_value("\xC2\xA0k\xE3\x80\x80=\xC2\xA0v\xC2\xA0\n", "k"), "v");
}

// A written 0, a bad value and a missing key all give 0, so the result alone can't tell them
// apart. The whole trimmed value must be a number: "12a" gives 0, not 12.
TEST(KvText, SingleNumbersReadZeroWhenInvalid) {
    struct Case {
        const char* value;
        uint32_t want;
    };
    const Case cases[] = {
        {"12", 12},         {" +12 ", 12}, {"4294967295", 4294967295u}, {"0", 0},
        {"-1", 0},          {"-0", 0},     {"12a", 0},                  {"4294967296", 0},
        {"", 0},            {"+", 0},      {"1 2", 0},                  {"0x10", 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("n=") + c.value + "\n";
        EXPECT_EQ(read_kv_u32(text, "n"), c.want) << '"' << c.value << '"';
    }
    EXPECT_EQ(read_kv_u32("other=4\n", "n"), 0u);
}

TEST(KvText, ListsDropBadItemsAndLaterOnesMoveUp) {
    EXPECT_EQ(read_kv_u32_list("inv=1,x,3\n", "inv"), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(read_kv_u32_list("inv= 4 , +5 ,,-6,7\n", "inv"), (std::vector<uint32_t>{4, 5, 7}));
    EXPECT_TRUE(read_kv_u32_list("inv=\n", "inv").empty());
    EXPECT_TRUE(read_kv_u32_list("", "inv").empty());

    // The first call passes over "a" to reach 2, the second passes over the empty piece and "b" to
    // reach 3.
    TextPieces pieces{"a,2,,b,3", ','};
    EXPECT_EQ(parse_list_u32(pieces), 2u);
    EXPECT_EQ(parse_list_u32(pieces), 3u);
    EXPECT_EQ(parse_list_u32(pieces), std::nullopt);
    EXPECT_EQ(parse_list_u32(pieces), std::nullopt);  // stays used up
}

TEST(KvText, JoinWritesPlainDecimals) {
    const std::vector<uint32_t> values{0, 7, 4294967295u};
    EXPECT_EQ(join_u32_list(values), "0,7,4294967295");
    EXPECT_EQ(join_u32_list(std::vector<uint32_t>{5}), "5");
}

// A third half spoils a pair, as in "1:2:3", and so does a half outside int32_t: 2147483648 is one
// too many, -2147483648 just fits.
TEST(KvText, PairListKeepsOnlyTwoValidSignedHalves) {
    using Pair = std::pair<int32_t, int32_t>;
    // The loop stops at the first nullopt, so a bad item must be skipped inside the parser: were
    // "5" to return nullopt, the pair {-2, 7} after it would be lost.
    auto pairs_of = [](std::string_view value) {
        std::vector<Pair> out;
        TextPieces pieces{value, ','};
        while (std::optional<Pair> p = parse_pair_list(pieces)) out.push_back(*p);
        return out;
    };
    EXPECT_EQ(pairs_of("3:4,5,-2:+7"), (std::vector<Pair>{{3, 4}, {-2, 7}}));
    EXPECT_EQ(pairs_of(" 1 : 2 ,1:2:3,x:1,1:,:1,2147483648:0,-2147483648:2147483647"),
              (std::vector<Pair>{{1, 2}, {INT32_MIN, INT32_MAX}}));
    EXPECT_TRUE(pairs_of("").empty());
}
