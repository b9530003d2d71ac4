/*
 * Pins the text lines that parties exchange, both the exact text the writers give and how the
 * readers treat missing, malformed or out-of-range fields. State lines get the most cases: a base
 * of 13 fields, then an optional extension, then an optional cast group, built up from three
 * shared strings. Announcement, voice, bye and request lines follow, along with the text cleaning,
 * UTF-8 decoding and field splitting for raw bytes. Most tests walk a table of cases and name the
 * failing one. No test depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/text.h"
#include "net/protocol_lines.h"

namespace {

// Fields count from 0 with D and P included: id is 2, name 3, x 4, z 5, height 6, yaw 7, depth 8,
// the village and tavern flags 9 and 10, attack 11 and health 12. The other tests use the same
// numbers.
const std::string BASE13 = "D P 1 Rowan 1.500 -2.250 0.50 1.000 3 0 1 0.25 80.0";
// Eight more fields, 21 in total: the marker A, weapon, max health, guard, crouch, dodge, flask
// and ward. The leading space lets the strings be joined directly.
const std::string EXT = " A 2 120 0.50 0.25 0.100 0.200 1.000";
// Seven more fields, 28 in total: spell, cast clock, origin x and z, angle, target x and z.
const std::string CAST = " 6 0.200 1.000 2.000 0.785 3.000 4.000";

}  // namespace

TEST(StateLine, WrittenLineReadsBackTheSameValues) {
    StateLine s;
    s.id = 2;
    s.name = "Ash_7";
    // Has a fourth decimal on purpose, to show the rounding to three: the line holds -12.346.
    s.x = -12.3456f;
    s.z = 7.5f;
    s.height = 0.37f;
    s.yaw = 6.0f;
    s.depth = 12;
    s.in_village = false;
    s.in_tavern = true;
    s.attack = 0.33f;
    s.health = 55.5f;
    s.weapon = 3;
    s.max_health = 137.5f;
    s.guard = 0.5f;
    s.crouch = 1.0f;
    s.dodge = 0.125f;
    s.flask = 0.5f;
    s.ward = 1.5f;
    // Written before a spell is set, so the line stops after the extension's ward and has no cast
    // group. The exact text also pins the decimals of each field, such as two for height and one
    // for health.
    const std::string line = write_state_line(s);
    EXPECT_EQ(line, "D P 2 Ash_7 -12.346 7.500 0.37 6.000 12 0 1 0.33 55.5 A 3 137.5 0.50 1.00 0.125 0.500 1.500");
    s.spell = 6;
    s.cast_clock = 0.25f;
    s.origin_x = 1;
    s.origin_z = -2;
    s.angle = 0.5f;
    s.target_x = 3;
    s.target_z = 4;
    // The reader's own id is 0 here, since a line carrying the reader's own id is refused and this
    // one carries 2.
    const auto r = read_state_line(write_state_line(s), 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, 2);
    EXPECT_EQ(r->name, "Ash_7");
    // Compared with the rounded value, not the original. The two differ by 0.0004, more than the
    // tolerance, so this fails if the line carried more decimals.
    EXPECT_NEAR(r->x, -12.346f, 1e-4);
    EXPECT_EQ(r->depth, 12u);
    EXPECT_TRUE(r->in_tavern);
    EXPECT_FALSE(r->in_village);
    EXPECT_EQ(r->weapon, 3);
    EXPECT_FLOAT_EQ(r->max_health, 137.5f);
    EXPECT_EQ(r->spell, 6);
    EXPECT_NEAR(r->cast_clock, 0.25f, 1e-6);
    EXPECT_NEAR(r->target_z, 4.0f, 1e-6);
}

// An optional group counts only when it is complete. A short or unusable group falls back to its
// defaults (weapon 0, max health 100, spell 255 for none) without costing the groups before it,
// while a bad id or a short base refuses the whole line.
TEST(StateLine, FieldCountsOwnIdAndExtensionGroups) {
    struct Case {
        const char* what;
        std::string line;
        uint8_t own_id;
        bool read;
        uint8_t weapon;
        float max_health;
        uint8_t spell;
    };
    // A bad value inside the extension is mended on its own: weapon 5 becomes 0 while max health
    // stays 120, and max health is held to 1..100000. A bad value in the cast group drops the cast
    // instead: a clock of 0.500 is past 0.48, so spell reads 255 although 6 was sent. In refused
    // rows the last three values are fillers that are not compared.
    const Case cases[] = {
        {"12 fields", "D P 1 Rowan 1.500 -2.250 0.50 1.000 3 0 1 0.25", 0, false, 0, 0, 255},
        {"13 fields: extension defaults", BASE13, 0, true, 0, 100, 255},
        {"the extension", BASE13 + EXT, 0, true, 2, 120, 255},
        {"extension and cast", BASE13 + EXT + CAST, 0, true, 2, 120, 6},
        {"field 13 not A", "D P 1 Rowan 1.500 -2.250 0.50 1.000 3 0 1 0.25 80.0 B 2 120 0.50 0.25 0.100 0.200 1.000",
         0, true, 0, 100, 255},
        {"extension one field short", BASE13 + " A 2 120 0.50 0.25 0.100 0.200", 0, true, 0, 100, 255},
        {"cast group one field short", BASE13 + EXT + " 6 0.200 1.000 2.000 0.785 3.000", 0, true, 2, 120, 255},
        {"spell 12 is not a spell", BASE13 + EXT + " 12 0.200 1.000 2.000 0.785 3.000 4.000", 0, true, 2, 120, 255},
        {"cast clock past 0.48", BASE13 + EXT + " 6 0.500 1.000 2.000 0.785 3.000 4.000", 0, true, 2, 120, 255},
        {"negative cast clock", BASE13 + EXT + " 6 -0.010 1.000 2.000 0.785 3.000 4.000", 0, true, 2, 120, 255},
        {"infinite target", BASE13 + EXT + " 6 0.200 1.000 2.000 0.785 inf 4.000", 0, true, 2, 120, 255},
        {"weapon 5 reads as 0", BASE13 + " A 5 120 0.50 0.25 0.100 0.200 1.000", 0, true, 0, 120, 255},
        {"bad max health gives 100", BASE13 + " A 2 lots 0.50 0.25 0.100 0.200 1.000", 0, true, 2, 100, 255},
        {"max health clamped high", BASE13 + " A 2 900000 0.50 0.25 0.100 0.200 1.000", 0, true, 2, 100000, 255},
        {"max health clamped low", BASE13 + " A 2 0 0.50 0.25 0.100 0.200 1.000", 0, true, 2, 1, 255},
        {"own id", BASE13, 1, false, 0, 0, 255},
        {"id 4", "D P 4 Rowan 1 2 0 0 0 0 0 0 50", 0, false, 0, 0, 255},
        {"id not a number", "D P x Rowan 1 2 0 0 0 0 0 0 50", 0, false, 0, 0, 255},
        {"not a state line", "D V 1 Rowan 1 2 0 0 0 0 0 0 50", 0, false, 0, 0, 255},
    };
    for (const Case& c : cases) {
        const auto r = read_state_line(c.line, c.own_id);
        // Stops the test on a mismatch, so the lines below don't read an empty result.
        ASSERT_EQ(r.has_value(), c.read) << c.what;
        if (!r) continue;
        EXPECT_EQ(r->weapon, c.weapon) << c.what;
        EXPECT_FLOAT_EQ(r->max_health, c.max_health) << c.what;
        EXPECT_EQ(r->spell, c.spell) << c.what;
    }
}

TEST(StateLine, ThirteenFieldsResetTheExtensionButKeepTheBase) {
    const auto r = read_state_line(BASE13, 0);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->x, 1.5f);
    EXPECT_FLOAT_EQ(r->z, -2.25f);
    EXPECT_FLOAT_EQ(r->height, 0.5f);
    EXPECT_EQ(r->depth, 3u);
    EXPECT_FALSE(r->in_village);
    EXPECT_TRUE(r->in_tavern);
    EXPECT_FLOAT_EQ(r->attack, 0.25f);
    // Health is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(r->health);
    EXPECT_FLOAT_EQ(*r->health, 80.0f);
    EXPECT_EQ(r->guard + r->crouch + r->dodge + r->flask + r->ward, 0.0f);
}

// Characters outside ASCII letters, digits and underscore are dropped, not replaced, so "Ünï"
// leaves just "n". A name with nothing left still makes a readable line, with an empty name.
TEST(StateLine, NamesKeepLettersDigitsUnderscoreUpTo16) {
    const struct {
        const char* field;
        const char* name;
    } cases[] = {
        {"Wren-the!Bold_2", "WrentheBold_2"},
        {"Abcdefghijklmnopqrst", "Abcdefghijklmnop"},
        {"Ünï", "n"},
        {"--!!", ""},
    };
    for (const auto& c : cases) {
        const auto r = read_state_line(std::string("D P 1 ") + c.field + " 0 0 0 0 0 0 0 0 1", 0);
        ASSERT_TRUE(r) << c.field;
        EXPECT_EQ(r->name, c.name) << c.field;
    }
}

TEST(StateLine, NumberFieldRules) {
    // Puts one value into an otherwise good line of 13 fields and reads it back. The result is
    // dereferenced unchecked, so use it for fields whose bad values don't refuse the line, not for
    // the first three.
    auto with = [](int index, const std::string& value) {
        std::vector<std::string> f = {"D", "P", "1", "Rowan", "1", "2", "0.5", "1", "3", "1", "0", "0.5", "80"};
        f[index] = value;
        std::string line;
        for (const auto& s : f) line += (line.empty() ? "" : " ") + s;
        return *read_state_line(line, 0);
    };
    constexpr float TAU = 2 * std::numbers::pi_v<float>;
    // Depth is an unsigned whole number: negatives and words give 0, fractions are cut off, and
    // 1e12 stops at the 32-bit maximum instead of wrapping.
    EXPECT_EQ(with(8, "-1").depth, 0u);
    EXPECT_EQ(with(8, "12.9").depth, 12u);
    EXPECT_EQ(with(8, "1e12").depth, 4294967295u);
    EXPECT_EQ(with(8, "deep").depth, 0u);
    // Yaw is wrapped into one turn, not clamped. -7 needs two turns added: 12.566 - 7 is about
    // 5.566. A yaw that is no number becomes 0.
    EXPECT_NEAR(with(7, "-1").yaw, TAU - 1, 1e-5);
    EXPECT_NEAR(with(7, "7").yaw, 7 - TAU, 1e-5);
    EXPECT_NEAR(with(7, "-7").yaw, 2 * TAU - 7, 1e-5);
    EXPECT_FLOAT_EQ(with(7, "nan").yaw, 0);
    // Height is clamped to -1..8, and attack is capped at 1.
    EXPECT_FLOAT_EQ(with(6, "20").height, 8);
    EXPECT_FLOAT_EQ(with(6, "-3").height, -1);
    EXPECT_FLOAT_EQ(with(11, "1.5").attack, 1);
    EXPECT_FLOAT_EQ(with(4, "bad").x, 0);
    EXPECT_FLOAT_EQ(with(4, "+2.5").x, 2.5f);
    // Bad health gives no value instead of 0, so a reader can tell an unreadable field from a
    // party at zero health.
    EXPECT_FALSE(with(12, "bad").health.has_value());
    EXPECT_FALSE(with(12, "inf").health.has_value());
    // Flags are compared as text: "1" sets one, while "1.0" and "01" don't, though they are equal
    // as numbers.
    EXPECT_TRUE(with(9, "1").in_village);
    EXPECT_FALSE(with(9, "1.0").in_village);
    EXPECT_FALSE(with(9, "01").in_village);
}

// The first bar parts title from body; without one the whole text is the body and the title falls
// back to "Announcement". Seconds are held to 3..600, and a value that can't be read gives 8.
TEST(AnnouncementLine, TitleBodySecondsAndClamps) {
    const std::string sixty(60, 'T');
    // The control character row splits its literal after \x01, because a hex escape runs on
    // through hex digits and would take the "a" of "ast". After \x7f no split is needed, as "n" is
    // not a hex digit.
    const struct {
        const char* what;
        std::string line;
        bool read;
        std::string title;
        std::string body;
        float seconds;
    } cases[] = {
        {"title and body", "D AN 30 Feast|The tavern is open all night", true, "Feast", "The tavern is open all night", 30},
        {"no bar", "D AN 30 The tavern is open", true, "Announcement", "The tavern is open", 30},
        {"bad seconds", "D AN soon Feast|Tonight", true, "Feast", "Tonight", 8},
        {"seconds of 1", "D AN 1 Feast|Tonight", true, "Feast", "Tonight", 3},
        {"seconds of 5000", "D AN 5000 Feast|Tonight", true, "Feast", "Tonight", 600},
        {"a long title", "D AN 30 " + sixty + "|b", true, std::string(48, 'T'), "b", 30},
        {"control characters dropped", "D AN 30 Fe\x01" "ast|To\x7fnight", true, "Feast", "Tonight", 30},
        {"only the first bar splits", "D AN 30 a|b|c", true, "a", "b|c", 30},
        {"three fields", "D AN 30", false, "", "", 0},
    };
    for (const auto& c : cases) {
        const auto a = read_announcement_line(c.line);
        ASSERT_EQ(a.has_value(), c.read) << c.what;
        if (!a) continue;
        EXPECT_EQ(a->title, c.title) << c.what;
        EXPECT_EQ(a->body, c.body) << c.what;
        EXPECT_FLOAT_EQ(a->seconds, c.seconds) << c.what;
    }
    // The body has its own limit: of 300 characters 220 are kept, against 48 for a title.
    const auto long_body = read_announcement_line("D AN 30 t|" + std::string(300, 'b'));
    ASSERT_TRUE(long_body);
    EXPECT_EQ(long_body->body.size(), 220u);
}

// The format characters dropped from another party's text: the first and last of each
// run of category Cf, and the code points either side of each run, as
// Python's unicodedata (Unicode 14.0) gives them.
TEST(ProtocolLines, FormatCharactersAreUnicodesCategoryCf) {
    // A run appears by its two ends, such as 0600 and 0605, and a single character once. Failures
    // print the code point in hex.
    for (uint32_t cp : {0x00ADu, 0x0600u, 0x0605u, 0x061Cu, 0x06DDu, 0x070Fu, 0x0890u, 0x0891u, 0x08E2u, 0x180Eu,
                        0x200Bu, 0x200Fu, 0x202Au, 0x202Eu, 0x2060u, 0x2064u, 0x2066u, 0x206Fu, 0xFEFFu, 0xFFF9u,
                        0xFFFBu, 0x110BDu, 0x110CDu, 0x13430u, 0x13438u, 0x1BCA0u, 0x1BCA3u, 0x1D173u, 0x1D17Au,
                        0xE0001u, 0xE0020u, 0xE007Fu})
        EXPECT_TRUE(is_format_character(cp)) << std::hex << cp;
    // The neighbours catch a range that is one too wide. U+2065 lies between two runs, 2060..2064
    // and 2066..206F, so merging them would fail here. The lowest and highest code points are
    // included too.
    for (uint32_t cp : {0x0000u,  0x00ACu,  0x00AEu,  0x05FFu,  0x0606u,  0x061Bu,  0x061Du,  0x06DCu,  0x06DEu,
                        0x070Eu,  0x0710u,  0x088Fu,  0x0892u,  0x08E1u,  0x08E3u,  0x180Du,  0x180Fu,  0x200Au,
                        0x2010u,  0x2029u,  0x202Fu,  0x205Fu,  0x2065u,  0x2070u,  0xFEFEu,  0xFF00u,  0xFFF8u,
                        0xFFFCu,  0x110BCu, 0x110BEu, 0x110CCu, 0x110CEu, 0x1342Fu, 0x1BC9Fu, 0x1BCA4u, 0x1D172u,
                        0x1D17Bu, 0xE0000u, 0xE0002u, 0xE001Fu, 0xE0080u, 0x10FFFFu})
        EXPECT_FALSE(is_format_character(cp)) << std::hex << cp;
    // The text cleaner (another party's text, on screen or in a log) drops
    // them, and counts only what it keeps against its limit.
    EXPECT_EQ(sanitize_text("a\u202Eb", 10), "ab");
    // With a limit of 3, the two direction overrides and the zero-width space take up no room, so
    // a, b and c all fit.
    EXPECT_EQ(sanitize_text("\u202E\u202Eab\u200Bc\x01d", 3), "abc");
}

// The text cleaner on raw bytes: a UTF-8-encoded surrogate (U+D800..U+DFFF,
// lead byte ED with a second byte A0..BF) is no character, so it comes out
// as replacement characters, never as the bytes that came in. ED's second
// byte is 80..9F in a character, so ED alone is the broken sequence's valid
// prefix; each byte after it is a lone continuation byte: three U+FFFD a
// surrogate. U+D7FF and U+E000 either side of the range are characters.
TEST(ProtocolLines, CleanedTextHasNoSurrogates) {
    // Three bytes but one character, which is how the limit counts it.
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    // The row with limit 2 shows the counting: the surrogate alone gives three replacements, so
    // the text is full after two of them and "abc" is not reached. The encoded pair is not joined
    // into U+1F600; its two halves give three replacements each.
    const struct {
        const char* what;
        std::string bytes;
        size_t limit;
        std::string cleaned;
    } cases[] = {
        {"the first high surrogate", "\xED\xA0\x80", 160, R + R + R},
        {"the last high surrogate", "\xED\xAF\xBF", 160, R + R + R},
        {"the first low surrogate, between letters", "a\xED\xB0\x80" "b", 160, "a" + R + R + R + "b"},
        {"the last low surrogate", "\xED\xBF\xBF", 160, R + R + R},
        {"a pair encoded one half at a time (U+1F600)", "\xED\xA0\xBD\xED\xB8\x80", 160, R + R + R + R + R + R},
        {"each replacement counts one character", "\xED\xA0\x80" "abc", 2, R + R},
        {"U+D7FF and U+E000 are kept", "\xED\x9F\xBF\xEE\x80\x80", 160, "\xED\x9F\xBF\xEE\x80\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sanitize_text(c.bytes, c.limit), c.cleaned);
        // The same as the text the session and the relay clean: the datagram
        // decoded first.
        EXPECT_EQ(sanitize_text(decode_utf8_lossy(c.bytes), c.limit), c.cleaned);
    }
    // An announcement read from a line as it came: the reader cleans its title and body.
    const auto a = read_announcement_line("D AN 30 Fe\xED\xA0\x80" "ast|To\xED\xBF\xBFnight");
    ASSERT_TRUE(a);
    // The damage stays where it was: the letters on both sides of the surrogate survive, and the
    // bar still splits title from body.
    EXPECT_EQ(a->title, "Fe" + R + R + R + "ast");
    EXPECT_EQ(a->body, "To" + R + R + R + "night");
}

TEST(ProtocolLines, VoiceByeAndRequests) {
    EXPECT_EQ(write_voice_line(2, "AAAA9w=="), "D V 2 AAAA9w==");
    const auto v = read_voice_line("D V 2 AAAA9w==", 0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->id, 2);
    EXPECT_EQ(v->payload, "AAAA9w==");
    // Three refusals: no payload field, an id equal to the reader's own 0, and id 4, which is past
    // the highest id of 3.
    EXPECT_FALSE(read_voice_line("D V 2", 0));
    EXPECT_FALSE(read_voice_line("D V 0 AAAA", 0));
    EXPECT_FALSE(read_voice_line("D V 4 AAAA", 0));

    EXPECT_EQ(write_bye_line(3), "D BYE 3");
    ASSERT_TRUE(read_bye_line("D BYE 3"));
    EXPECT_EQ(read_bye_line("D BYE 3")->id, std::optional<uint8_t>(3));
    // A bye with an unreadable id is still a bye, just without an id. One with no id field at all
    // is not read as a bye.
    ASSERT_TRUE(read_bye_line("D BYE x"));
    EXPECT_FALSE(read_bye_line("D BYE x")->id);
    EXPECT_FALSE(read_bye_line("D BYE"));

    // The largest 64-bit value, so a writer that went through a signed or floating type would
    // print something else.
    EXPECT_EQ(write_make_line(18446744073709551615ull), "MK 18446744073709551615");
    // The second argument is optional; left out, as above, the line ends after the number with no
    // trailing space.
    EXPECT_EQ(write_make_line(7, "ABCDEF"), "MK 7 ABCDEF");
    EXPECT_EQ(write_join_line("ABCDEF"), "JN ABCDEF");
    EXPECT_EQ(write_report_line(2, "reported from the pause menu"), "RP 2 reported from the pause menu");
    EXPECT_EQ(write_ok_line(1, 99), "OK 1 99");
    EXPECT_EQ(write_announcement_line(30, "T", "B"), "D AN 30 T|B");
}

TEST(ProtocolLines, LossyUtf8AndFieldSplitting) {
    EXPECT_EQ(decode_utf8_lossy("KA"), "KA");
    // FF can't occur in UTF-8, so it becomes one replacement and decoding goes on with the next
    // byte. The literal is split to keep "b" out of the hex escape.
    EXPECT_EQ(decode_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decode_utf8_lossy("\xC3\xA9"), "\xC3\xA9");
    // E2 82 is the valid start of a three-byte character, so the broken piece counts as one. C0
    // below can't start a character, so there each byte gets its own replacement.
    EXPECT_EQ(decode_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");            // truncated: one replacement
    EXPECT_EQ(decode_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
    EXPECT_EQ(decode_utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    // Separators include Unicode spaces: C2 A0 is the no-break space and E3 80 80 the ideographic
    // space. A run of separators counts as one, and those at either end make no empty fields.
    const auto f = split_fields("  a\t b\xC2\xA0" "c\xE3\x80\x80 d \n");
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], "a");
    EXPECT_EQ(f[1], "b");
    EXPECT_EQ(f[2], "c");
    EXPECT_EQ(f[3], "d");

    // The array's size sets how many fields are taken, so "more fields" is left unread. The
    // entries are views that need their text to stay alive, which a literal does.
    std::string_view first[3];
    EXPECT_EQ(split_leading_fields("  P 1\u3000Wren  more fields", first), 3u);
    EXPECT_EQ(first[0], "P");
    EXPECT_EQ(first[1], "1");
    EXPECT_EQ(first[2], "Wren");
    // The return value says how many entries were filled; with fewer fields than slots, don't read
    // past that count.
    EXPECT_EQ(split_leading_fields("V 1", first), 2u);
    EXPECT_EQ(split_leading_fields(" \t ", first), 0u);
}
