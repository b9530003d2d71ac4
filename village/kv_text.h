// Key=value text helpers of the village save block: the value of a key in
// "key=value" lines, strict unsigned and signed number lists, and the pieces
// of a value split at a separator.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The value of the first line whose text before its first "=", trimmed, equals
// `key` (case counts); the rest of that line, trimmed. Lines end at "\n" with an
// optional "\r". None when no line matches.
std::optional<std::string_view> find_kv_value(std::string_view text, std::string_view key);

// find_kv_value as a string, empty when no line matches.
std::string read_kv_value(std::string_view text, std::string_view key);

// An unsigned 32-bit number: an optional "+" then ASCII digits, nothing else.
std::optional<uint32_t> parse_save_u32(std::string_view s);

// The value of `key` as an unsigned 32-bit number; 0 when missing or invalid.
uint32_t read_kv_u32(std::string_view text, std::string_view key);

// The value of `key` split at ","; items that are not valid numbers are left out.
std::vector<uint32_t> read_kv_u32_list(std::string_view text, std::string_view key);

// The value of `key` split at ",", each item in its own place: the first
// `max_items` items, none for an item that is not a valid number (so a bad
// item never moves the later ones). A missing key gives one empty item.
std::vector<std::optional<uint32_t>> read_kv_u32_slots(std::string_view text, std::string_view key,
                                                       size_t max_items);

// The values in decimal joined with ",".
std::string join_u32_list(std::span<const uint32_t> values);

// A value split at one separator character, handed out one piece at a time.
// Splitting an empty text gives one empty piece.
struct TextPieces {
    std::string_view rest;
    char separator = ',';
    bool finished = false;
};

// The next piece (untrimmed), or none when the pieces are used up.
std::optional<std::string_view> next_piece(TextPieces& pieces);

// The next piece that parses as an unsigned 32-bit number (trimmed first);
// pieces that do not are skipped. None when the pieces are used up.
std::optional<uint32_t> parse_list_u32(TextPieces& pieces);

// The next piece that splits at its first ":" into two valid signed 32-bit
// numbers (each trimmed); other pieces are skipped. None when used up.
std::optional<std::pair<int32_t, int32_t>> parse_pair_list(TextPieces& pieces);
