// Who becomes a member, and with which key: the address proofs, the
// hello's attempt and the member keys, opening a lobby ("MK") and joining
// one ("JN"). The whole rule of admission is here (docs/net.md, "Members
// and their keys").
#include <algorithm>
#include <cmath>
#include <sodium.h>

#include "net/lobby_codes.h"
#include "net/protocol_lines.h"
#include "net/relay_parts.h"
#include "platform/text.h"

namespace relay_parts {

namespace {

// What a proven hello from a member's own address and port is, beside the
// hello that admitted it.
enum class AttemptIs {
    same,   // that hello again: a copy, or its session's repeat while the answer was on its way
    older,  // a copy of an attempt before it
    newer,  // the session reconnects, or another session took the address and port
};

AttemptIs compare_attempt(const RelayMember& m, const Attempt& a) {
    const bool same_value =
        sodium_memcmp(m.attempt_value.data(), a.value.data(), ATTEMPT_VALUE_CHARS) == 0;
    if (!same_value || a.number > m.attempt) return AttemptIs::newer;
    return a.number == m.attempt ? AttemptIs::same : AttemptIs::older;
}

// An answer to the hello of `attempt`: its value and number after the tag.
std::string answer_to(const Attempt& attempt, std::string_view line) {
    return write_hello_answer(line, attempt.value, attempt.number);
}

void keep_attempt(RelayMember& m, const Attempt& a) {
    std::copy_n(a.value.data(), ATTEMPT_VALUE_CHARS, m.attempt_value.begin());
    m.attempt = a.number;
}

RelayMember new_member(uint8_t id, const UdpAddress& address, const Attempt& attempt, double now) {
    RelayMember m;
    m.id = id;
    m.address = address;
    m.key = new_member_key();
    keep_attempt(m, attempt);
    m.last_seen = now;
    m.voice_window_start = now;
    m.state_window_start = now;
    return m;
}

// The answer that admitted a member, as it went: "CODE" to the host, "OK" to a joiner.
std::string admission_line(const RelayMember& m, const std::string& code, const RelayLobby& lobby) {
    const std::string line =
        m.id == 0 ? write_code_line(code, key_text(m)) : write_ok_line(m.id, lobby.token, key_text(m));
    return write_hello_answer(line, std::string_view(m.attempt_value.data(), ATTEMPT_VALUE_CHARS), m.attempt);
}

// A member's new attempt: a new key, which voids the old, and the answer
// that gives it, within the member's answer budget.
void readmit_member(RelayState& state, double now, RelayMember& member, const Attempt& attempt,
                    const std::string& code, const RelayLobby& lobby, std::vector<RelaySend>& out) {
    if (!take_member_answer(state, now, member)) return;
    member.key = new_member_key();
    keep_attempt(member, attempt);
    member.last_seen = now;
    send_line(out, member.address, admission_line(member, code, lobby));
}

void send_announcement_to_member(const RelayState& state, double now, const RelayMember& to,
                                 std::vector<RelaySend>& out) {
    if (!state.announcement) return;
    const double left = std::floor(state.announcement->deadline - now);
    if (!(left >= 2)) return;
    const uint32_t seconds = left > 4294967295.0 ? 4294967295u : uint32_t(left);
    send_to_member(out, to, write_announcement_line(seconds, state.announcement->title, state.announcement->body));
}

uint64_t random_u64() {
    uint64_t v = 0;
    randombytes_buf(&v, sizeof v);
    return v;
}

// The "MK" wanted code: ASCII letters upper-cased, only alphabet characters kept.
std::string wanted_code(std::string_view field) {
    std::string out;
    for (char c : field) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (code_value(c) >= 0) out += c;
    }
    return out;
}

// The member at an address, with its lobby's code; none when it is no member.
struct MemberAt {
    RelayMember* member = nullptr;
    std::unordered_map<std::string, RelayLobby>::iterator lobby;
};

MemberAt member_at(RelayState& state, const UdpAddress& address) {
    MemberAt at{nullptr, state.lobbies.end()};
    const auto peer = state.peers.find(address);
    if (peer == state.peers.end()) return at;
    at.lobby = state.lobbies.find(peer->second);
    if (at.lobby != state.lobbies.end()) at.member = find_member(at.lobby->second, address);
    return at;
}

void handle_make(RelayState& state, double now, const Sender& sender, const Attempt& attempt, const MemberAt& held,
                 std::string_view rest, std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    // Its host's new attempt keeps the lobby. A joiner of another lobby that
    // now opens its own leaves that lobby first, so no member record is left
    // behind there.
    if (held.member && held.member->id == 0)
        return readmit_member(state, now, *held.member, attempt, held.lobby->first, held.lobby->second, out);
    // A full relay, block or network says so (from the stranger budget).
    if (state.lobbies.size() >= state.limits.max_lobbies ||
        lobbies_held(state.lobbies_by_block, relay_sender_prefix(from)) >= state.limits.lobbies_per_block)
        return answer_stranger(state, now, sender, answer_to(attempt, LINE_RELAY_FULL), out);
    if (lobbies_held(state.lobbies_by_network, relay_sender_network(from)) >= state.limits.lobbies_per_network)
        return answer_stranger(state, now, sender, answer_to(attempt, LINE_NETWORK_FULL), out);
    RelayHostCounts& counts = counts_for(state, from, now);
    if (counts.hellos >= state.limits.hellos_per_minute) return;
    ++counts.hellos;
    drop_relay_peer(state, from, out);

    const auto fields = split_fields(rest);
    uint64_t token = 0;
    if (auto t = fields.size() >= 1 ? parse_u64(fields[0]) : std::nullopt) token = *t;
    else token = random_u64();
    std::string code = fields.size() >= 2 ? wanted_code(fields[1]) : std::string();
    if (code.size() != ONLINE_CODE_LENGTH || state.lobbies.count(code)) code = new_lobby_code(state);

    RelayLobby lobby;
    lobby.members.push_back(new_member(0, from, attempt, now));
    lobby.created = now;
    lobby.token = token;
    const auto made = state.lobbies.emplace(code, std::move(lobby)).first;
    const RelayMember& host = made->second.members[0];
    state.peers[from] = code;
    count_lobby(state, from, +1);
    send_line(out, from, admission_line(host, code, made->second));
    if (state.log_lobbies && state.console)
        state.console("lobby " + code + " opened (" + format_count(state.lobbies.size(), "lobby") + ")\n");
    send_announcement_to_member(state, now, host, out);
}

bool code_tried(const RelayHostCounts& c, uint32_t number) {
    return std::find(c.refused_codes.begin(), c.refused_codes.end(), number) != c.refused_codes.end();
}

void handle_join(RelayState& state, double now, const Sender& sender, const Attempt& attempt, const MemberAt& held,
                 std::string_view rest, std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    const std::string_view wanted = trim_space(rest);
    auto lobby_it = state.lobbies.end();
    std::optional<uint32_t> number;  // the code tried, when it could be a lobby's
    if (wanted == "*") {
        // Only the in-game relay's lobbies all belong to its host.
        if (state.limits.make_from_loopback_only)
            for (auto it = state.lobbies.begin(); it != state.lobbies.end(); ++it)
                if (lobby_it == state.lobbies.end() || it->second.created < lobby_it->second.created ||
                    (it->second.created == lobby_it->second.created && it->first < lobby_it->first))
                    lobby_it = it;
    } else {
        const std::string code = normalize_join_code(wanted);
        number = relay_code_number(code);
        if (number) lobby_it = state.lobbies.find(code);
    }
    // A joiner of this lobby with a new attempt is readmitted with a new
    // key; its host (which never joins its own lobby) changes nothing.
    if (held.member && lobby_it != state.lobbies.end() && held.lobby == lobby_it) {
        if (held.member->id != 0)
            readmit_member(state, now, *held.member, attempt, lobby_it->first, lobby_it->second, out);
        return;
    }

    // Each different code a network tries without joining costs one of its
    // tries this minute, and one of its prefix's; a code it tried already
    // teaches it nothing new.
    // A block gets its count with its first tried code (none when its table
    // is full of guessers: the network's count alone then).
    RelayHostCounts& counts = counts_for(state, from, now);
    const UdpAddress block = relay_sender_prefix(from);
    RelayHostCounts* wide = number ? existing_counts(state.prefixes, block, now) : nullptr;
    auto tried = [&](const RelayHostCounts& c) { return code_tried(c, *number); };
    const bool tried_before = number && tried(counts);
    if (number && !tried_before) {
        if (counts.refused_codes.size() >= state.limits.failed_joins_per_minute) return;
        if (wide && !tried(*wide) && wide->refused_codes.size() >= state.limits.prefix_failed_joins_per_minute) return;
    }
    auto refuse = [&](std::string_view line) {
        if (number && !tried_before) {
            counts.refused_codes.push_back(*number);
            if (!wide) wide = find_counts(state.prefixes, state.limits.counted_networks, block, now);
            if (wide && !tried(*wide)) wide->refused_codes.push_back(*number);
            send_line(out, from, answer_to(attempt, line));
        } else {
            answer_stranger(state, now, sender, answer_to(attempt, line), out);
        }
    };
    if (lobby_it == state.lobbies.end()) return refuse(LINE_NO_LOBBY);
    const std::string code = lobby_it->first;
    RelayLobby& lobby = lobby_it->second;
    if (lobby.members.size() >= size_t(MAX_PARTY)) return refuse(LINE_LOBBY_FULL);
    if (counts.hellos >= state.limits.hellos_per_minute) return;
    ++counts.hellos;

    // A member of another lobby leaves it first (erasing another lobby keeps
    // `lobby` valid: the map's elements do not move).
    drop_relay_peer(state, from, out);

    uint8_t id = 1;
    for (uint8_t candidate = 1; candidate <= 3; ++candidate) {
        bool taken = false;
        for (const RelayMember& m : lobby.members) taken = taken || m.id == candidate;
        if (!taken) {
            id = candidate;
            break;
        }
    }
    lobby.members.push_back(new_member(id, from, attempt, now));
    state.peers[from] = code;
    send_line(out, from, admission_line(lobby.members.back(), code, lobby));
    send_announcement_to_member(state, now, lobby.members.back(), out);
}

// The non-ASCII characters whose full upper-case form holds ASCII letters.
struct UpperSpecial {
    uint32_t code_point;
    const char* ascii;  // the ASCII letters of its upper-case form
};
constexpr UpperSpecial UPPER_SPECIALS[] = {
    {0x00DF, "SS"}, {0x0131, "I"},  {0x017F, "S"},   {0x0149, "N"},   {0x01F0, "J"},  {0x1E96, "H"},
    {0x1E97, "T"},  {0x1E98, "W"},  {0x1E99, "Y"},   {0x1E9A, "A"},   {0xFB00, "FF"}, {0xFB01, "FI"},
    {0xFB02, "FL"}, {0xFB03, "FFI"}, {0xFB04, "FFL"}, {0xFB05, "ST"}, {0xFB06, "ST"},
};

}  // namespace

void ask_proof(const RelayState& state, double now, const Sender& sender, const Attempt* attempt,
               std::vector<RelaySend>& out) {
    std::string line = attempt ? answer_to(*attempt, PROOF_TAG) : std::string(PROOF_TAG);
    line += ' ';
    if (sender.size < line.size() + PROOF_MIN_CHARS) return;
    const std::string proof = relay_address_proof(state, sender.address, int64_t(std::floor(now / RELAY_PROOF_MINUTE)));
    line += std::string_view(proof).substr(0, std::min(PROOF_MAX_CHARS, sender.size - line.size()));
    send_line(out, sender.address, std::move(line));
}

void handle_hello(RelayState& state, double now, const Sender& sender, std::string_view rest,
                  std::vector<RelaySend>& out) {
    const auto [value, after_value] = split_first(rest);
    const auto [number_text, request] = split_first(after_value);
    const std::optional<uint64_t> number = parse_u64(number_text);
    if (!is_attempt_value_text(value) || !number) return;
    const Attempt attempt{value, *number};
    const auto [tag, request_rest] = split_first(request);
    if (tag != "MK" && tag != "JN") return;
    // The in-game relay's lobbies are its host's: nobody else opens one.
    if (tag == "MK" && state.limits.make_from_loopback_only && !udp_is_loopback(sender.address)) return;
    // Only a proven address opens a lobby, joins one or has a code looked
    // up; the proof is asked before anything is looked at, so "PF" says
    // nothing about a code.
    if (!sender.proven) return ask_proof(state, now, sender, &attempt, out);
    const MemberAt held = member_at(state, sender.address);
    if (held.member) switch (compare_attempt(*held.member, attempt)) {
            case AttemptIs::same:
                if (take_member_answer(state, now, *held.member))
                    send_line(out, sender.address, admission_line(*held.member, held.lobby->first, held.lobby->second));
                return;
            case AttemptIs::older:
                return;
            case AttemptIs::newer:
                break;
        }
    if (tag == "MK") handle_make(state, now, sender, attempt, held, request_rest, out);
    else handle_join(state, now, sender, attempt, held, request_rest, out);
}

void answer_old_hello(RelayState& state, double now, const Sender& sender, std::vector<RelaySend>& out) {
    for (std::string_view line : LINE_UPDATE_GAME)
        if (line.size() <= sender.size) return answer_stranger(state, now, sender, line, out);
}

}  // namespace relay_parts

std::array<char, MEMBER_KEY_CHARS> new_member_key() {
    const std::string text = new_random_code_text(MEMBER_KEY_CHARS);
    std::array<char, MEMBER_KEY_CHARS> key{};
    std::copy_n(text.begin(), MEMBER_KEY_CHARS, key.begin());
    return key;
}

std::string new_lobby_code(const RelayState& state) {
    for (;;) {
        std::string code = new_random_code_text(ONLINE_CODE_LENGTH);
        if (!state.lobbies.count(code)) return code;
    }
}

std::string normalize_join_code(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = uint8_t(text[i]);
        if (b < 0x80) {
            char c = char(b);
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
            ++i;
            continue;
        }
        // Decode one sequence (the text is valid UTF-8 after the lossy decode).
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        uint32_t cp = len == 4 ? b & 0x07 : len == 3 ? b & 0x0F : b & 0x1F;
        for (size_t k = 1; k < len && i + k < text.size(); ++k) cp = cp << 6 | (uint8_t(text[i + k]) & 0x3F);
        for (const relay_parts::UpperSpecial& s : relay_parts::UPPER_SPECIALS)
            if (s.code_point == cp) out += s.ascii;
        i += len;
    }
    return out;
}

std::string relay_address_proof(const RelayState& state, const UdpAddress& from, int64_t minute) {
    // The address as the relay compares it (family, bytes, port, scope), then the minute.
    uint8_t message[1 + 16 + 2 + 4 + 8];
    size_t at = 0;
    message[at++] = from.family;
    for (uint8_t b : from.bytes) message[at++] = b;
    message[at++] = uint8_t(from.port >> 8);
    message[at++] = uint8_t(from.port);
    for (int shift = 24; shift >= 0; shift -= 8) message[at++] = uint8_t(from.scope >> shift);
    for (int shift = 56; shift >= 0; shift -= 8) message[at++] = uint8_t(uint64_t(minute) >> shift);
    static_assert(crypto_generichash_BYTES_MIN * 8 >= PROOF_MAX_CHARS * 5);
    uint8_t hash[crypto_generichash_BYTES_MIN];
    crypto_generichash(hash, sizeof hash, message, at, state.proof_key.data(), state.proof_key.size());
    std::string proof(PROOF_MAX_CHARS, 'A');
    for (size_t i = 0; i < PROOF_MAX_CHARS; ++i) {
        uint32_t value = 0;  // bits 5i .. 5i+4 of the hash
        for (size_t bit = 0; bit < 5; ++bit) {
            const size_t n = i * 5 + bit;
            value = value << 1 | uint32_t(hash[n / 8] >> (7 - n % 8) & 1);
        }
        proof[i] = CODE_ALPHABET[value];
    }
    return proof;
}

bool relay_proof_valid(const RelayState& state, const UdpAddress& from, std::string_view proof, double now) {
    if (proof.size() < PROOF_MIN_CHARS || proof.size() > PROOF_MAX_CHARS || !std::isfinite(now)) return false;
    const auto minute = int64_t(std::floor(now / RELAY_PROOF_MINUTE));
    for (const int64_t m : {minute, minute - 1}) {
        const std::string expected = relay_address_proof(state, from, m);
        if (sodium_memcmp(expected.data(), proof.data(), proof.size()) == 0) return true;
    }
    return false;
}
