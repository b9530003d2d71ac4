// Text helpers shared by every reader of environment switches and save files:
// strict number parsing, trimming and UTF-8 checks; and the count beside its
// noun that every text a player reads shows. No locale is consulted.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

bool is_valid_utf8(std::string_view s);

// Length of the valid UTF-8 sequence at the start of `s` (1 for ASCII), or 0
// when it starts with a bad or cut sequence or is empty.
size_t utf8_sequence_length(std::string_view s);

// Bytes from outside (a server's answer, a datagram) as UTF-8 text: each bad
// sequence, as far as it is a prefix of a valid one, becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);
// The same text into `out`, which keeps its storage from one call to the next.
void decode_utf8_lossy_into(std::string_view bytes, std::string& out);

// Trims Unicode white space (ASCII blanks, NEL, NBSP, the U+2000 block, line
// and paragraph separators, ideographic space...) from both ends.
std::string_view trim_space(std::string_view s);

// Decimal integers: an optional single leading "+" (and "-" for the signed
// forms), then one or more ASCII digits and nothing else. Out of range fails.
std::optional<int32_t> parse_i32(std::string_view s);
std::optional<int64_t> parse_i64(std::string_view s);
std::optional<uint64_t> parse_u64(std::string_view s);
std::optional<uint32_t> parse_u32(std::string_view s);
std::optional<uint8_t> parse_u8(std::string_view s);

// A decimal floating-point number: optional sign, digits with an optional
// decimal point, optional exponent, and nothing else ("inf" and "nan" are not
// numbers). A value beyond the float range reads as an infinity, which callers
// clamp or reject.
std::optional<float> parse_f32(std::string_view s);

// Formats a float with exactly `decimals` decimals, "." as the point.
std::string format_fixed(float value, int decimals);

// A count beside its noun: "1 firebomb", "2 firebombs", "0 souls". Exactly
// one takes the singular, any other count the plural: `plural` when given
// (an irregular one, "loaf" and "loaves", or the noun itself for one that
// has none, "wood"), else the singular made plural by the regular rule on
// its last word: "es" after s, x, z, ch and sh, "ies" for a y after a
// consonant ("lobby", "lobbies"), else "s".
std::string format_count(uint64_t count, std::string_view singular, std::string_view plural = {});
// The same appended to `out`: nothing allocated once `out` has the room.
void append_count(std::string& out, uint64_t count, std::string_view singular, std::string_view plural = {});
