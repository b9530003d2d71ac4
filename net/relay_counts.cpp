// What strangers may spend: per sender network and block, in tables with a
// cap, and a member's answers to its own requests. A UDP source costs a
// forger nothing, so no count here may become a way to shut out others
// (docs/net.md, "Relay behaviour beyond the plain protocol").
#include <algorithm>
#include <cmath>
#include <sodium.h>

#include "net/lobby_codes.h"
#include "net/relay_parts.h"

namespace relay_parts {

namespace {

bool window_over(const RelayHostCounts& c, double now) { return minute_over(c.window_start, now); }

RelayHostCounts& fresh_window(RelayHostCounts& c, double now) {
    if (!window_over(c, now)) return c;
    c.window_start = now;
    c.hellos = 0;
    c.stranger_answers = 0;
    c.log_lines = 0;
    c.refused_codes.clear();
    return c;
}

RelayHostCounts new_counts(const UdpAddress& network, double now) {
    RelayHostCounts c;
    c.network = network;
    c.window_start = now;
    return c;
}

// Pressure on what senders share: a sender whose address is not proven adds
// an entry only to a table less than half full.
bool table_filling(const RelayCountTable& table, size_t cap) { return table.entries.size() * 2 >= cap; }

// Whether an unproven stranger must prove its address before its network is
// counted: it has no entry and the table is half full.
bool counting_needs_proof(RelayState& state, double now, const UdpAddress& from) {
    return !existing_counts(state.networks, relay_sender_network(from), now) &&
           table_filling(state.networks, state.limits.counted_networks);
}

}  // namespace

bool minute_over(double start, double now) { return now - start > RELAY_RATE_WINDOW_SECONDS || start > now; }

// The counts under `key` in a table. Only a request that spends something
// asks for them, so a sender gets an entry only when it must be counted.
// When the table is full, the newcomer takes the place of an entry whose
// minute is over or that holds no tried code (what such an entry counted,
// answers and hellos, is worth little to whoever forged it away); a
// guesser's codes are never given up that way, so forging senders cannot
// renew a guesser's budget. None when every entry looked at is a guesser's.
RelayHostCounts* existing_counts(RelayCountTable& table, const UdpAddress& key, double now) {
    const auto it = table.index.find(key);
    return it == table.index.end() ? nullptr : &fresh_window(table.entries[it->second], now);
}

RelayHostCounts* find_counts(RelayCountTable& table, size_t cap, const UdpAddress& key, double now) {
    if (RelayHostCounts* c = existing_counts(table, key, now)) return c;
    auto& entries = table.entries;
    if (entries.size() < cap) {
        table.index.emplace(key, uint32_t(entries.size()));
        entries.push_back(new_counts(key, now));
        return &entries.back();
    }
    for (uint32_t probe = 0; probe < RELAY_EVICTION_PROBES && !entries.empty(); ++probe) {
        const uint32_t at = randombytes_uniform(uint32_t(entries.size()));
        RelayHostCounts& old = entries[at];
        if (!window_over(old, now) && !old.refused_codes.empty()) continue;
        table.index.erase(old.network);
        table.index.emplace(key, at);
        old = new_counts(key, now);
        return &old;
    }
    return nullptr;
}

// The sender network's counts; when its table is full of guessers, the
// count its IPv4 /16 (IPv6 /32) shares.
RelayHostCounts& counts_for(RelayState& state, const UdpAddress& from, double now) {
    if (RelayHostCounts* c = find_counts(state.networks, state.limits.counted_networks, relay_sender_network(from), now))
        return *c;
    if (state.shared_counts.empty()) state.shared_counts.resize(RELAY_SHARED_COUNTS);
    return fresh_window(state.shared_counts[relay_sender_prefix_slot(state, from)], now);
}

// Drops the counts whose minute is over.
void sweep_counts(RelayCountTable& table, double now) {
    auto& entries = table.entries;
    for (size_t at = 0; at < entries.size();) {
        if (!window_over(entries[at], now)) {
            ++at;
            continue;
        }
        table.index.erase(entries[at].network);
        if (at + 1 != entries.size()) {
            entries[at] = std::move(entries.back());
            table.index[entries[at].network] = uint32_t(at);
        }
        entries.pop_back();
    }
}

void answer_stranger(RelayState& state, double now, const Sender& sender, std::string_view line,
                     std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    // No answer to a sender whose address is not proven is longer than what it sent.
    if (!sender.proven && line.size() > sender.size) return;
    if (!sender.proven && counting_needs_proof(state, now, from)) return ask_proof(state, now, sender, nullptr, out);
    RelayHostCounts& counts = counts_for(state, from, now);
    if (counts.stranger_answers >= state.limits.stranger_answers_per_minute) return;
    ++counts.stranger_answers;
    send_line(out, from, std::string(line));
}

bool take_member_answer(RelayState& state, double now, RelayMember& member) {
    if (now - member.answer_window_start > 1.0 || member.answer_window_start > now) {
        member.answer_window_start = now;
        member.answers = 0;
    }
    if (member.answers >= state.limits.member_answers_per_second) return false;
    ++member.answers;
    return true;
}

void answer_member(RelayState& state, double now, RelayMember& member, std::string_view line,
                   std::vector<RelaySend>& out) {
    if (take_member_answer(state, now, member)) send_to_member(out, member, line);
}

void count_lobby(RelayState& state, const UdpAddress& host, int step) {
    for (auto [table, key] : {std::pair(&state.lobbies_by_network, relay_sender_network(host)),
                              std::pair(&state.lobbies_by_block, relay_sender_prefix(host))}) {
        uint32_t& n = (*table)[key];
        n = uint32_t(int64_t(n) + step);
        if (n == 0) table->erase(key);
    }
}

uint32_t lobbies_held(const std::unordered_map<UdpAddress, uint32_t, UdpAddressHash>& table, const UdpAddress& key) {
    const auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

bool take_log_line(RelayState& state, double now, const UdpAddress& from) {
    if (!state.data_folder) return false;
    RelayHostCounts& counts = counts_for(state, from, now);
    if (counts.log_lines >= state.limits.log_lines_per_minute) return false;
    ++counts.log_lines;
    return true;
}

}  // namespace relay_parts

UdpAddress relay_sender_network(const UdpAddress& from) {
    static constexpr uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (from.family == 6 && std::equal(mapped, mapped + 12, from.bytes))
        return udp_ipv4(from.bytes[12], from.bytes[13], from.bytes[14], from.bytes[15], 0);
    UdpAddress network;
    network.family = from.family;
    const size_t kept = from.family == 6 ? 8 : 4;  // bytes: a /64, or the whole IPv4 address
    std::copy(from.bytes, from.bytes + kept, network.bytes);
    return network;
}

UdpAddress relay_sender_prefix(const UdpAddress& from) {
    UdpAddress prefix = relay_sender_network(from);
    const size_t kept = prefix.family == 6 ? 6 : 3;  // bytes: a /48, or an IPv4 /24
    std::fill(prefix.bytes + kept, prefix.bytes + 16, uint8_t(0));
    return prefix;
}

size_t relay_sender_prefix_slot(const RelayState& state, const UdpAddress& from) {
    const UdpAddress network = relay_sender_network(from);
    if (network.family != 6) return (size_t(network.bytes[0]) << 8 | network.bytes[1]) % RELAY_SHARED_COUNTS;
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, network.bytes, 4, state.prefix_key.data());  // the /32
    uint64_t v = 0;
    for (uint8_t b : hash) v = v << 8 | b;
    return size_t(v % RELAY_SHARED_COUNTS);
}

std::optional<uint32_t> relay_code_number(std::string_view code) {
    if (code.size() != ONLINE_CODE_LENGTH) return std::nullopt;
    uint32_t n = 0;
    for (char c : code) {
        const int v = code_value(c);
        if (v < 0) return std::nullopt;
        n = n << 5 | uint32_t(v);
    }
    return n;
}
