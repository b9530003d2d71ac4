/*
 * Pins down the edges of the text helpers: which strings the number parsers take, what trimming
 * strips, which byte runs pass as UTF-8, and how decimals and counted nouns are written. A parser
 * answers a refused string with an empty optional, so refusals are compared with std::nullopt. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "platform/text.h"

TEST(TextParse, SignedIntegersAcceptOnlyASignAndDigits) {
    struct Case { const char* text; std::optional<int32_t> want; };
    // The range is checked at both ends: 2147483647 parses and one more is refused, not wrapped.
    // The negative end reaches one further, so reading the digits into an int32_t and negating
    // afterwards would lose -2147483648.
    const Case cases[] = {
        {"800", 800}, {"+800", 800}, {"-12", -12}, {"0", 0},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"99999999999", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {" 800", std::nullopt},
        {"800 ", std::nullopt}, {"800px", std::nullopt}, {"++8", std::nullopt}, {"8.0", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_i32(c.text), c.want) << '"' << c.text << '"';
}

TEST(TextParse, UnsignedFormsRejectMinusAndOverflow) {
    EXPECT_EQ(parse_u8("255"), uint8_t(255));
    // 256 cut to eight bits would be 0, so the range has to be checked before the value is
    // narrowed.
    EXPECT_EQ(parse_u8("256"), std::nullopt);
    EXPECT_EQ(parse_u8("-1"), std::nullopt);
    EXPECT_EQ(parse_u8("+2"), uint8_t(2));
    EXPECT_EQ(parse_u64("18446744073709551615"), UINT64_MAX);
    // One past the top wraps to 0 in 64-bit arithmetic, so the overflow must be caught while the
    // digits are being added up.
    EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
}

TEST(TextParse, FloatsAreStrictDecimals) {
    EXPECT_FLOAT_EQ(*parse_f32("0.5"), 0.5f);
    EXPECT_FLOAT_EQ(*parse_f32("-3"), -3.0f);
    EXPECT_FLOAT_EQ(*parse_f32("+1.7"), 1.7f);
    EXPECT_FLOAT_EQ(*parse_f32(".25"), 0.25f);
    EXPECT_FLOAT_EQ(*parse_f32("2."), 2.0f);
    EXPECT_FLOAT_EQ(*parse_f32("1e-1"), 0.1f);
    // Too large is not malformed: 1e99 is past float's largest value, about 3.4e38, and becomes
    // infinity with its sign kept, while the spelled-out infinities below are refused.
    EXPECT_TRUE(std::isinf(*parse_f32("1e99")));
    EXPECT_TRUE(std::isinf(*parse_f32("-1e99")));
    for (const char* bad : {"", ".", "e5", "1e", "1,5", "0x1p3", "word", "1.5f", " 1", "inf", "-inf",
                            "+Infinity", "INF", "nan", "NaN", "-nan", "nan(1)", "infx"})
        EXPECT_EQ(parse_f32(bad), std::nullopt) << bad;
}

TEST(TextParse, TrimRemovesUnicodeSpaceOnly) {
    EXPECT_EQ(trim_space("  a b \t\r\n"), "a b");
    EXPECT_EQ(trim_space("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break space, ideographic space
    // Em space U+2003 in front and line separator U+2028 behind, three bytes each: trimming has to
    // take whole characters, not bytes.
    EXPECT_EQ(trim_space("\xE2\x80\x83y\xE2\x80\xA8"), "y");
    EXPECT_EQ(trim_space("\xC3\xA9"), "\xC3\xA9");          // é is not space
    EXPECT_EQ(trim_space("   "), "");
}

TEST(TextParse, Utf8Validation) {
    EXPECT_TRUE(is_valid_utf8("plain"));
    EXPECT_TRUE(is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("\xFF"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));            // cut short
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));        // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));    // surrogate
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80")); // past U+10FFFF
}

TEST(TextFormat, FixedDecimals) {
    EXPECT_EQ(format_fixed(0.8f, 2), "0.80");
    // As a float 0.45 is about 0.44999999, so cutting off after two decimals would give 0.44; the
    // result has to be rounded.
    EXPECT_EQ(format_fixed(0.45f, 2), "0.45");
    EXPECT_EQ(format_fixed(1.0f, 2), "1.00");
    EXPECT_EQ(format_fixed(0.0f, 2), "0.00");
}

// A count beside its noun: the singular for exactly one, the plural for
// none and for many, given or made by the regular rule on the last word.
TEST(TextFormat, CountsWithTheirNouns) {
    struct Case {
        uint64_t count;
        const char* singular;
        const char* plural;  // "" for the regular rule
        const char* text;
    };
    const Case cases[] = {
        {1, "firebomb", "", "1 firebomb"},
        {2, "firebomb", "", "2 firebombs"},
        {0, "soul", "", "0 souls"},
        {21, "soul", "", "21 souls"},
        {1, "Ember Shard", "", "1 Ember Shard"},
        {2, "Ember Shard", "", "2 Ember Shards"},     // the last word takes it
        {2, "log line", "", "2 log lines"},
        {1, "lobby", "", "1 lobby"},
        {3, "lobby", "", "3 lobbies"},                // a y after a consonant
        {3, "day", "", "3 days"},                     // after a vowel it stays
        {2, "box", "", "2 boxes"},
        {2, "wish", "", "2 wishes"},
        {2, "match", "", "2 matches"},
        {2, "kiss", "", "2 kisses"},
        {2, "loaf", "loaves", "2 loaves"},             // an irregular one, given
        {1, "loaf", "loaves", "1 loaf"},
        {7, "wood", "wood", "7 wood"},                 // a noun without a plural
        {UINT64_MAX, "elixir", "", "18446744073709551615 elixirs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_count(c.count, c.singular, c.plural), c.text) << c.count << " " << c.singular;
        // Starts with text in the string, so an append that overwrote it would show.
        std::string out = "Pack: ";
        append_count(out, c.count, c.singular, c.plural);
        EXPECT_EQ(out, std::string("Pack: ") + c.text) << c.count << " " << c.singular;
    }
}
