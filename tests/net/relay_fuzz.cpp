// Fuzz entry for the relay core and the line readers. The input is a run of
// records: a sender byte (its low three bits: which of eight IPv4 addresses,
// half of them loopback; bit 3: the address as IPv6, bit 4 then chooses an
// IPv4 address seen through IPv6 or a /64 of its own, with the top bits as
// the address within that /64), a time step byte (tenths of a second), a 2-byte little-endian length and that
// many datagram bytes. Each datagram goes through the relay and through every
// reader a party member applies; the relay's records are checked after each.
// A datagram that begins "PF ? " has the "?" replaced by the proof the relay
// last gave that sender ("PF <proof>" or "PF <value> <number> <proof>"), so
// proven lines are reached too; a "PF" answer must be no longer than its
// request, and the relay must store and count nothing for a request it
// answers so. In a datagram (after "PF <proof> ") that begins "HI ? ", the
// "?" is replaced by the sender's own attempt value (one per sender), so a
// hello's attempts repeat and follow one another as a session's do; the
// number is the input's. Likewise a datagram that begins "M ? " has the "?"
// replaced by the member key the relay last gave that sender ("CODE" or
// "OK"), so keyed member lines are reached. A datagram that is neither
// proven nor keyed with its sender's key (a line a forger could send) must
// leave every membership as it was, and be answered only to its sender, no
// longer than it came. A member's key changes only with a new attempt: a
// hello with the value and number that admitted it (or an older number)
// leaves its key. Every answer to a hello echoes the hello's value and
// number. Every line to a member (before or after the datagram) carries
// that member's key as "M <key> <line>", but for the answers to a hello
// ("CODE", "OK", "NO", "PF"); a forwarded line is the sender's keyed line
// with the recipient's key in place of the sender's, as long as it came;
// "WHO <key>" goes only to the sender of a keyed line, echoing its key.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text.h"
#include "net/name_rules.h"
#include "net/protocol_lines.h"
#include "net/relay_core.h"
#include "net/voice_line.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The relay's invariants: each lobby has its host first, at most four members
// with unique ids, and every member maps to its lobby and back.
void check_relay(const RelayState& state) {
    size_t members = 0;
    for (const auto& [code, lobby] : state.lobbies) {
        check(!lobby.members.empty() && lobby.members.front().id == 0);
        check(lobby.members.size() <= 4);
        for (size_t i = 0; i < lobby.members.size(); ++i) {
            check(lobby.members[i].id <= 3);
            for (size_t k = i + 1; k < lobby.members.size(); ++k) check(lobby.members[i].id != lobby.members[k].id);
            const auto peer = state.peers.find(lobby.members[i].address);
            check(peer != state.peers.end() && peer->second == code);
        }
        members += lobby.members.size();
    }
    check(members == state.peers.size());
    // The counts: a capped table and an index that agree; members' answers within their budget.
    for (const RelayCountTable* table : {&state.networks, &state.prefixes}) {
        check(table->entries.size() <= state.limits.counted_networks);
        check(table->index.size() == table->entries.size());
        for (size_t i = 0; i < table->entries.size(); ++i) {
            const auto at = table->index.find(table->entries[i].network);
            check(at != table->index.end() && at->second == i);
        }
    }
    check(state.shared_counts.empty() || state.shared_counts.size() == RELAY_SHARED_COUNTS);
    for (const auto& [code, lobby] : state.lobbies)
        for (const RelayMember& m : lobby.members) check(m.answers <= state.limits.member_answers_per_second);
}

// What the count tables hold, added up: entries and every count in them.
size_t counted(const RelayState& state) {
    size_t n = state.lobbies.size() + state.peers.size();
    for (const RelayCountTable* table : {&state.networks, &state.prefixes})
        for (const RelayHostCounts& c : table->entries)
            n += 1 + c.hellos + c.stranger_answers + c.log_lines + c.refused_codes.size();
    return n;
}

void read_as_member(std::string_view bytes) {
    const std::string text = decode_utf8_lossy(bytes.substr(0, SESSION_RECEIVE_BYTES));
    if (auto s = read_state_line(text, 1)) {
        check(s->id <= 3 && s->id != 1 && s->name.size() <= 16);
        check(s->height >= -1 && s->height <= 8 && s->yaw >= 0 && s->yaw <= 6.2832f);
        check(s->weapon <= 4 && (s->spell == 255 || s->spell < 12));
        validate_player_name(s->name, {});
    }
    if (auto v = read_voice_line(text, 0)) {
        if (auto samples = decode_voice_packet(v->payload)) check(!samples->empty() && samples->size() <= 640);
    }
    if (auto a = read_announcement_line(text)) check(a->seconds >= 3 && a->seconds <= 600);
    read_bye_line(text);
    validate_player_name(text, {"grimbold"});
}

// Every member's attempt (value and number) and key, by address.
struct Admitted {
    std::string value;
    uint64_t attempt = 0;
    std::string key;
};
std::unordered_map<UdpAddress, Admitted, UdpAddressHash> admitted(const RelayState& state) {
    std::unordered_map<UdpAddress, Admitted, UdpAddressHash> all;
    for (const auto& [code, lobby] : state.lobbies)
        for (const RelayMember& m : lobby.members)
            all[m.address] = Admitted{std::string(m.attempt_value.data(), m.attempt_value.size()), m.attempt,
                                      std::string(m.key.data(), m.key.size())};
    return all;
}

// The value and number of the hello in `bytes` ("[PF <proof> ]HI <value> <number> ..."); none when it is no hello.
std::optional<std::pair<std::string, std::string>> hello_attempt(std::string_view bytes) {
    if (bytes.substr(0, 3) == "PF ") {
        const size_t space = bytes.find(' ', 3);
        if (space == std::string_view::npos) return std::nullopt;
        bytes.remove_prefix(space + 1);
    }
    if (bytes.substr(0, 3) != "HI ") return std::nullopt;
    const size_t value_end = bytes.find(' ', 3);
    if (value_end == std::string_view::npos) return std::nullopt;
    const size_t number_end = bytes.find(' ', value_end + 1);
    if (number_end == std::string_view::npos) return std::nullopt;
    return std::pair(std::string(bytes.substr(3, value_end - 3)),
                     std::string(bytes.substr(value_end + 1, number_end - value_end - 1)));
}

// Every member: its lobby, address, id and key. A forger's line changes none.
std::vector<std::string> memberships(const RelayState& state) {
    std::vector<std::string> all;
    for (const auto& [code, lobby] : state.lobbies)
        for (const RelayMember& m : lobby.members)
            all.push_back(code + format_udp_address(m.address) + char('0' + m.id) + std::string(m.key.data(), m.key.size()));
    std::sort(all.begin(), all.end());
    return all;
}

// Every member's address and keys.
using MemberKeys = std::unordered_multimap<UdpAddress, std::string, UdpAddressHash>;
void add_member_keys(const RelayState& state, MemberKeys& keys) {
    for (const auto& [code, lobby] : state.lobbies)
        for (const RelayMember& m : lobby.members) keys.emplace(m.address, std::string(m.key.data(), m.key.size()));
}
bool holds_key(const MemberKeys& keys, const UdpAddress& to, std::string_view key) {
    const auto [first, last] = keys.equal_range(to);
    return std::any_of(first, last, [&](const auto& k) { return k.second == key; });
}

// The member key of a "CODE <value> <number> <code> <key>" or "OK <value>
// <number> <id> <token> <key>" answer; empty for any other line.
std::string key_of(std::string_view line) {
    const size_t fields = size_t(std::count(line.begin(), line.end(), ' ')) + 1;
    const bool admits = (line.rfind("CODE ", 0) == 0 && fields == 5) || (line.rfind("OK ", 0) == 0 && fields == 6);
    return admits ? std::string(line.substr(line.rfind(' ') + 1)) : std::string();
}

// Whether `line` is an answer to a hello: "CODE", "OK", "NO" or "PF".
bool is_hello_answer(std::string_view line) {
    for (std::string_view tag : {"CODE ", "OK ", "NO ", "PF "})
        if (line.substr(0, tag.size()) == tag) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RelayConfig config;
    config.announcement = RelayAnnouncement{"Notice", "Body", 30};
    config.limits.max_lobbies = 8;
    config.limits.counted_networks = 3;  // fewer than the senders: entries are given up and shared
    RelayState state = new_relay_state(0, config);
    state.console = [](std::string_view) {};
    double now = 0;
    std::vector<RelaySend> out;
    std::unordered_map<UdpAddress, std::string, UdpAddressHash> proofs;  // the last proof given to each sender
    std::unordered_map<UdpAddress, std::string, UdpAddressHash> keys;    // the last key given to each sender
    std::unordered_map<UdpAddress, std::string, UdpAddressHash> values;  // each sender's attempt value
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t sender = data[at];
        now += data[at + 1] * 0.1;
        const size_t length = std::min<size_t>(size_t(data[at + 2]) | size_t(data[at + 3]) << 8, size - at - 4);
        std::string_view bytes(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;

        UdpAddress from = (sender & 4) ? udp_ipv4(127, 0, 0, 1, uint16_t(40000 + (sender & 3)))
                                       : udp_ipv4(198, 51, 100, uint8_t(sender & 3), 47000);
        if (sender & 8) {  // the same as IPv6 addresses: a /64 of its own, or an IPv4 address seen through IPv6
            UdpAddress v6;
            v6.family = 6;
            v6.port = from.port;
            if (sender & 16) {
                v6.bytes[10] = v6.bytes[11] = 0xFF;
                std::copy(from.bytes, from.bytes + 4, v6.bytes + 12);
            } else {
                v6.bytes[0] = 0x20;
                v6.bytes[1] = 0x01;
                v6.bytes[7] = uint8_t(sender & 3);
                v6.bytes[15] = uint8_t(sender >> 5);
            }
            from = v6;
        }
        std::string proven;
        if (bytes.substr(0, 5) == "PF ? ") {
            const auto p = proofs.find(from);
            proven = "PF " + (p == proofs.end() ? std::string("AAAAAAAA") : p->second) + std::string(bytes.substr(4));
            if (proven.size() <= RELAY_RECEIVE_BYTES) bytes = proven;
        }
        std::string hello;
        {
            const size_t head = bytes.substr(0, 3) == "PF " ? bytes.find(' ', 3) + 1 : 0;
            if (head != 0 || bytes.substr(0, 3) == "HI ")
                if (head < bytes.size() && bytes.substr(head, 5) == "HI ? ") {
                    auto [v, made] = values.try_emplace(from, std::string());
                    if (made) v->second = new_attempt_value();
                    hello = std::string(bytes.substr(0, head + 3)) + v->second + std::string(bytes.substr(head + 4));
                    if (hello.size() <= RELAY_RECEIVE_BYTES) bytes = hello;
                }
        }
        std::string keyed;
        if (bytes.substr(0, 4) == "M ? ") {
            const auto k = keys.find(from);
            keyed = "M " + (k == keys.end() ? std::string("AAAAAAAAAAAAA") : k->second) + std::string(bytes.substr(3));
            if (keyed.size() <= RELAY_RECEIVE_BYTES) bytes = keyed;
        }
        // Whether the datagram holds what only its sender can have: a valid
        // proof, or the key of the member at its address.
        bool genuine = false;
        if (bytes.substr(0, 3) == "PF ") {
            const std::string_view rest = bytes.substr(3);
            genuine = relay_proof_valid(state, from, rest.substr(0, rest.find(' ')), now);
        }
        const auto peer = state.peers.find(from);
        if (peer != state.peers.end() && bytes.substr(0, 2) == "M ")
            for (const RelayMember& m : state.lobbies.at(peer->second).members)
                if (m.address == from && bytes.substr(2, MEMBER_KEY_CHARS + 1) == std::string(m.key.data(), m.key.size()) + " ")
                    genuine = true;
        const std::vector<std::string> members_before = memberships(state);
        const auto admitted_before = admitted(state);
        const auto attempt = hello_attempt(bytes);
        MemberKeys member_keys;  // before the datagram and after it (and the sweep)
        add_member_keys(state, member_keys);
        out.clear();
        const size_t before = counted(state);
        relay_receive(state, now, from, bytes, out);
        if (!genuine) {
            check(memberships(state) == members_before);
            for (const RelaySend& s : out) check(s.to == from && s.text.size() <= bytes.size());
        }
        // A key changes only with a new attempt of the session at its address.
        for (const auto& [address, now_held] : admitted(state)) {
            const auto was = admitted_before.find(address);
            if (was != admitted_before.end() && was->second.value == now_held.value && now_held.attempt <= was->second.attempt)
                check(now_held.key == was->second.key && now_held.attempt == was->second.attempt);
        }
        // The answers to a hello echo its value and number.
        if (attempt)
            for (const RelaySend& s : out)
                if (s.to == from && is_hello_answer(s.text)) {
                    const auto fields = split_fields(s.text);
                    check(fields.size() >= 3 && fields[1] == attempt->first && fields[2] == std::to_string(*parse_u64(attempt->second)));
                }
        for (const RelaySend& s : out)
            if (std::string key = key_of(s.text); !key.empty()) {
                check(is_member_key_text(key));
                keys[s.to] = key;
            }
        const size_t keyed_head = MEMBER_TAG.size() + MEMBER_KEY_CHARS + 2;  // "M <key> "
        // "WHO <key>": to the sender of a keyed line, with the key it sent.
        for (const RelaySend& s : out)
            if (s.text.rfind("WHO ", 0) == 0)
                check(s.to == from && bytes.substr(0, keyed_head) == "M " + s.text.substr(4) + " " &&
                      is_member_key_text(s.text.substr(4)));
        // "PF <proof>" ("PF <value> <number> <proof>" to a hello): alone, to
        // the sender, no longer than the request, and nothing stored or
        // counted for it.
        for (const RelaySend& s : out)
            if (s.text.rfind("PF ", 0) == 0) {
                check(out.size() == 1 && s.to == from && s.text.size() <= bytes.size());
                const std::string proof = s.text.substr(s.text.rfind(' ') + 1);
                check(is_proof_text(proof));
                check(counted(state) <= before);
                proofs[from] = proof;
            }
        if (relay_sweep_due(state, now)) relay_sweep(state, now, out);
        // And the keys given in this turn: a member admitted by the datagram
        // may be gone again after the sweep (its lobby's host silent), told so.
        add_member_keys(state, member_keys);
        for (const RelaySend& s : out)
            if (std::string key = key_of(s.text); !key.empty()) member_keys.emplace(s.to, key);
        for (const RelaySend& s : out) {
            check(s.text.size() <= RELAY_RECEIVE_BYTES);
            std::string_view line = s.text;
            if (line.rfind("M ", 0) == 0) {
                // To a member, with its own key.
                check(line.size() > keyed_head && line[keyed_head - 1] == ' ');
                check(holds_key(member_keys, s.to, line.substr(2, MEMBER_KEY_CHARS)));
                line.remove_prefix(keyed_head);
                // A forwarded line: the sender's keyed line, the key replaced, as long as it came.
                if (line.rfind("D P ", 0) == 0 || line.rfind("D V ", 0) == 0)
                    check(genuine && bytes.substr(0, 2) == "M " && bytes.size() == s.text.size() &&
                          bytes.substr(keyed_head) == line);
            } else {
                check(line.rfind("D ", 0) != 0);  // nothing forwarded or told to members goes plain
                // Unkeyed to a member's address: only the answers to a hello.
                if (member_keys.count(s.to))
                    check(line.rfind("CODE ", 0) == 0 || line.rfind("OK ", 0) == 0 || line.rfind("NO ", 0) == 0 ||
                          line.rfind("PF ", 0) == 0);
            }
            read_as_member(line);
        }
        check_relay(state);
        read_as_member(bytes);
    }
    return 0;
}
