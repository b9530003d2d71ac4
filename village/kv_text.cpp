/*
 * Walks key=value text as string views and takes values apart one piece at a time. The read
 * functions look up a value with find_kv_value and copy it into a string; the list and slot
 * readers then wrap that string in TextPieces and pull pieces through next_piece. Views point into
 * the caller's text, so that text has to outlive them.
 */
#include "village/kv_text.h"

#include "platform/text.h"

std::optional<std::string_view> find_kv_value(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moved on before the line is judged, so the continue below cannot loop on the same line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (trim_space(line.substr(0, eq)) == key) return trim_space(line.substr(eq + 1));
    }
    return std::nullopt;
}

std::string read_kv_value(std::string_view text, std::string_view key) {
    return std::string(find_kv_value(text, key).value_or(std::string_view{}));
}

std::optional<uint32_t> parse_save_u32(std::string_view s) {
    // A save number never carries a minus, not even "-0"; parse_u32 refuses
    // every leading "-" too, this check keeps the save rule where it is used.
    if (!s.empty() && s[0] == '-') return std::nullopt;
    return parse_u32(s);
}

uint32_t read_kv_u32(std::string_view text, std::string_view key) {
    return parse_save_u32(read_kv_value(text, key)).value_or(0);
}

std::vector<uint32_t> read_kv_u32_list(std::string_view text, std::string_view key) {
    std::string value = read_kv_value(text, key);
    std::vector<uint32_t> out;
    // pieces only views value, which is why the copy is held in a local for the whole loop.
    TextPieces pieces{value, ','};
    while (std::optional<uint32_t> n = parse_list_u32(pieces)) out.push_back(*n);
    return out;
}

std::vector<std::optional<uint32_t>> read_kv_u32_slots(std::string_view text, std::string_view key,
                                                       size_t max_items) {
    std::string value = read_kv_value(text, key);
    std::vector<std::optional<uint32_t>> out;
    TextPieces pieces{value, ','};
    while (out.size() < max_items) {
        std::optional<std::string_view> piece = next_piece(pieces);
        if (!piece) break;
        // A bad item still takes its place: "5,x,7" gives 5, none, 7, where read_kv_u32_list gives
        // 5, 7.
        out.push_back(parse_save_u32(trim_space(*piece)));
    }
    return out;
}

std::string join_u32_list(std::span<const uint32_t> values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

std::optional<std::string_view> next_piece(TextPieces& pieces) {
    // An empty rest is not the end: "4," leaves rest empty after the first piece, yet one empty
    // piece is still due. Only the flag ends the split.
    if (pieces.finished) return std::nullopt;
    size_t at = pieces.rest.find(pieces.separator);
    std::string_view piece = pieces.rest.substr(0, at);
    if (at == std::string_view::npos) {
        pieces.finished = true;
        pieces.rest = {};
    } else {
        pieces.rest.remove_prefix(at + 1);
    }
    return piece;
}

std::optional<uint32_t> parse_list_u32(TextPieces& pieces) {
    while (std::optional<std::string_view> piece = next_piece(pieces))
        if (std::optional<uint32_t> n = parse_save_u32(trim_space(*piece))) return n;
    return std::nullopt;
}

std::optional<std::pair<int32_t, int32_t>> parse_pair_list(TextPieces& pieces) {
    while (std::optional<std::string_view> piece = next_piece(pieces)) {
        size_t colon = piece->find(':');
        if (colon == std::string_view::npos) continue;
        std::optional<int32_t> x = parse_i32(trim_space(piece->substr(0, colon)));
        std::optional<int32_t> y = parse_i32(trim_space(piece->substr(colon + 1)));
        // Both halves must parse; a piece such as "a:2" is passed over and the search goes on.
        if (x && y) return std::pair{*x, *y};
    }
    return std::nullopt;
}
