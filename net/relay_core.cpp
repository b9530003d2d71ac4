#include "net/relay_core.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sodium.h>
#include <tuple>
#include <utility>

#include "net/lobby_codes.h"
#include "net/name_rules.h"
#include "platform/clock.h"
#include "net/protocol_lines.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

int64_t system_wall_seconds() { return int64_t(std::min<uint64_t>(wall_clock_seconds(), uint64_t(INT64_MAX))); }

// One line at the end of a log in the data folder. A log that would grow
// past its size limit is first moved to its ".1" name (replacing the one
// before), so each log holds at most twice the limit on disk.
void append_log(const RelayState& state, const char* file, const std::string& text) {
    if (!state.data_folder) return;
    const std::string path = join_path(*state.data_folder, file);
    const int64_t wall = state.wall_clock ? state.wall_clock() : system_wall_seconds();
    const std::string line = std::to_string(wall) + ' ' + text + '\n';
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return;
    out.seekp(0, std::ios::end);
    const auto size = out.tellp();
    if (size > 0 && uint64_t(size) + line.size() > state.limits.log_file_bytes) {
        out.close();
        rename_file(path, path + RELAY_OLD_LOG_SUFFIX);
        out.open(path, std::ios::app | std::ios::binary);
        if (!out) return;
    }
    out << line;
}

void send(std::vector<RelaySend>& out, const UdpAddress& to, std::string text) {
    out.push_back(RelaySend{to, std::move(text)});
}

std::string_view key_text(const RelayMember& m) { return std::string_view(m.key.data(), m.key.size()); }

// A line to an admitted member carries its key ("M <key> <line>"): its
// session acts on no relay line without it, so one forged with the relay's
// address and port changes nothing there.
void send_to_member(std::vector<RelaySend>& out, const RelayMember& m, std::string_view line) {
    send(out, m.address, write_member_line(key_text(m), line));
}

RelayMember* find_member(RelayLobby& lobby, const UdpAddress& address) {
    for (RelayMember& m : lobby.members)
        if (m.address == address) return &m;
    return nullptr;
}

RelayMember new_member(uint8_t id, const UdpAddress& address, double now) {
    RelayMember m;
    m.id = id;
    m.address = address;
    m.key = new_member_key();
    m.key_given = now;
    m.last_seen = now;
    m.voice_window_start = now;
    m.state_window_start = now;
    return m;
}

// Whether a minute's count that began at `start` is over (or began in a
// future the clock has stepped back from).
bool minute_over(double start, double now) { return now - start > RELAY_RATE_WINDOW_SECONDS || start > now; }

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

// Who sent a request, and whether its address is proven.
struct Sender {
    const UdpAddress& address;
    bool proven = false;  // the line came as "PF <valid proof> <line>"
    size_t size = 0;      // bytes of the datagram: a "PF" answer is at most RELAY_PROOF_GROWTH more
};

// Answers "PF <proof>" (and stores and counts nothing): as many characters of
// the proof as keep the answer within RELAY_PROOF_GROWTH bytes of the
// request, 8 to 16; a request too short for 8 is not answered.
void ask_proof(const RelayState& state, double now, const Sender& sender, std::vector<RelaySend>& out) {
    const size_t room = sender.size + RELAY_PROOF_GROWTH;
    const size_t head = PROOF_TAG.size() + 1;
    if (room < head + PROOF_MIN_CHARS) return;
    const std::string proof = relay_address_proof(state, sender.address, int64_t(std::floor(now / RELAY_PROOF_MINUTE)));
    send(out, sender.address, write_proof_line(std::string_view(proof).substr(0, std::min(PROOF_MAX_CHARS, room - head))));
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

// An answer to a sender that is no member, within its network's budget.
void answer_stranger(RelayState& state, double now, const Sender& sender, std::string_view line,
                     std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    if (!sender.proven && counting_needs_proof(state, now, from)) return ask_proof(state, now, sender, out);
    RelayHostCounts& counts = counts_for(state, from, now);
    if (counts.stranger_answers >= state.limits.stranger_answers_per_minute) return;
    ++counts.stranger_answers;
    send(out, from, std::string(line));
}

// Whether a member may have one more answer to its own requests this
// second, and counts it.
bool take_member_answer(RelayState& state, double now, RelayMember& member) {
    if (now - member.answer_window_start > 1.0 || member.answer_window_start > now) {
        member.answer_window_start = now;
        member.answers = 0;
    }
    if (member.answers >= state.limits.member_answers_per_second) return false;
    ++member.answers;
    return true;
}

// An answer to a member's own request, within its budget.
void answer_member(RelayState& state, double now, RelayMember& member, std::string_view line,
                   std::vector<RelaySend>& out) {
    if (take_member_answer(state, now, member)) send_to_member(out, member, line);
}

// A proven hello from a member, answered within its answer budget. Its
// session sends the hello again every beat until the answer comes, so on a
// link whose round trip is longer than the beat, or that duplicates
// datagrams, the same hello arrives after the member was admitted. Until a
// line with its key has come (and for at most RELAY_KEY_REPEAT_SECONDS) it
// gets the same answer with the same key: a new key would void the one its
// session takes from the first answer, and every line it sends would then be
// dropped. After that the hello is a reconnect (the session lost its link
// or was opened again): a new key, and the old one is void.
void readmit_member(RelayState& state, double now, RelayMember& member, bool host, const std::string& code,
                    uint64_t token, std::vector<RelaySend>& out) {
    if (!take_member_answer(state, now, member)) return;
    const bool repeated = !member.key_used && now - member.key_given <= RELAY_KEY_REPEAT_SECONDS;
    if (!repeated) {
        member.key = new_member_key();
        member.key_given = now;
        member.key_used = false;
    }
    member.last_seen = now;
    send(out, member.address,
         host ? write_code_line(code, key_text(member)) : write_ok_line(member.id, token, key_text(member)));
}

// Lobbies held by the network and the block of `host`: `step` +1 when one
// opens, -1 when it closes.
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

// Whether the sender's network may add one more log line this minute.
bool take_log_line(RelayState& state, double now, const UdpAddress& from) {
    if (!state.data_folder) return false;
    RelayHostCounts& counts = counts_for(state, from, now);
    if (counts.log_lines >= state.limits.log_lines_per_minute) return false;
    ++counts.log_lines;
    return true;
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

void handle_make(RelayState& state, double now, const Sender& sender, std::string_view rest,
                 std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    if (state.limits.make_from_loopback_only && !udp_is_loopback(from)) return;
    // Only a proven address opens a lobby (or takes a wanted code); the
    // proof is asked before anything is looked at.
    if (!sender.proven) return ask_proof(state, now, sender, out);
    if (auto p = state.peers.find(from); p != state.peers.end()) {
        auto lobby = state.lobbies.find(p->second);
        RelayMember* m = lobby == state.lobbies.end() ? nullptr : find_member(lobby->second, from);
        if (m && m->id == 0) return readmit_member(state, now, *m, true, p->second, 0, out);
        // A joiner of another lobby that now opens its own: it leaves that
        // lobby first, so no member record is left behind there.
    }
    // A full relay, block or network says so (from the stranger budget).
    if (state.lobbies.size() >= state.limits.max_lobbies ||
        lobbies_held(state.lobbies_by_block, relay_sender_prefix(from)) >= state.limits.lobbies_per_block)
        return answer_stranger(state, now, sender, LINE_RELAY_FULL, out);
    if (lobbies_held(state.lobbies_by_network, relay_sender_network(from)) >= state.limits.lobbies_per_network)
        return answer_stranger(state, now, sender, LINE_NETWORK_FULL, out);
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
    lobby.members.push_back(new_member(0, from, now));
    lobby.created = now;
    lobby.token = token;
    const RelayMember& host = state.lobbies.emplace(code, std::move(lobby)).first->second.members[0];
    state.peers[from] = code;
    count_lobby(state, from, +1);
    send(out, from, write_code_line(code, key_text(host)));
    if (state.log_lobbies && state.console)
        state.console("lobby " + code + " opened (" + std::to_string(state.lobbies.size()) + " lobbies)\n");
    send_announcement_to_member(state, now, host, out);
}

bool code_tried(const RelayHostCounts& c, uint32_t number) {
    return std::find(c.refused_codes.begin(), c.refused_codes.end(), number) != c.refused_codes.end();
}

void handle_join(RelayState& state, double now, const Sender& sender, std::string_view rest,
                 std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    // Only a proven address joins or has a code looked up; the proof is
    // asked before the code is looked at, so "PF" says nothing about it.
    if (!sender.proven) return ask_proof(state, now, sender, out);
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
    // A member of this lobby asking again: a joiner is readmitted with a new
    // key; its host (which never joins its own lobby) changes nothing.
    if (lobby_it != state.lobbies.end())
        if (RelayMember* m = find_member(lobby_it->second, from)) {
            if (m->id != 0) readmit_member(state, now, *m, false, lobby_it->first, lobby_it->second.token, out);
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
            send(out, from, std::string(line));
        } else {
            answer_stranger(state, now, sender, line, out);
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
        bool held = false;
        for (const RelayMember& m : lobby.members) held = held || m.id == candidate;
        if (!held) {
            id = candidate;
            break;
        }
    }
    lobby.members.push_back(new_member(id, from, now));
    state.peers[from] = code;
    send(out, from, write_ok_line(id, lobby.token, key_text(lobby.members.back())));
    send_announcement_to_member(state, now, lobby.members.back(), out);
}

// A member's line to the others, each with its own key in place of the
// sender's: as long as the keyed line that came in.
void forward(const RelayLobby& lobby, const UdpAddress& from, std::string_view text, std::vector<RelaySend>& out) {
    for (const RelayMember& m : lobby.members)
        if (!(m.address == from)) send_to_member(out, m, text);
}

// The first fields of a data line: "P" or "V", the id, the name or payload,
// and whether more follow.
struct DataFields {
    std::array<std::string_view, 4> items;
    size_t count = 0;  // 4: four or more
    size_t size() const { return count; }
    std::string_view operator[](size_t i) const { return items[i]; }
};

void handle_state_line(RelayState& state, double now, const std::string& code, RelayLobby& lobby,
                       RelayMember& member, const DataFields& fields, std::string_view text,
                       std::vector<RelaySend>& out) {
    // The id comes first: a line that is not the sender's own is dropped
    // before its name is looked at, so the names log keeps every name that
    // forwarded lines carry.
    const auto id = fields.size() >= 2 ? parse_u8(fields[1]) : std::nullopt;
    if (!id || *id != member.id) return;

    if (now - member.state_window_start > 1.0 || member.state_window_start > now) {
        member.state_window_start = now;
        member.state_count = 0;
    }
    if (++member.state_count > state.limits.state_lines_per_second) return;

    const std::string_view name = fields.size() >= 3 ? fields[2] : std::string_view();
    if (name != member.name) {
        if (auto refusal = validate_player_name(name, state.block_list)) {
            if (take_log_line(state, now, member.address))
                append_log(state, "names.log",
                           "BLOCKED " + clip_relay_text(name, RELAY_LOGGED_NAME_MAX) + " lobby=" + code);
            const UdpAddress sender = member.address;
            send_to_member(out, member, write_kick_line(*refusal));
            drop_relay_peer(state, sender, out);
            return;
        }
        // A player names itself once; a member that keeps renaming has its
        // lines dropped until the minute is over, and a name goes out only
        // once it is logged (when there is a log).
        if (minute_over(member.name_window_start, now)) {
            member.name_window_start = now;
            member.name_changes = 0;
        }
        if (member.name_changes >= state.limits.name_changes_per_minute) return;
        if (state.data_folder && !take_log_line(state, now, member.address)) return;
        ++member.name_changes;
        member.name = std::string(name);
        append_log(state, "names.log", "ok " + member.name + " lobby=" + code);
    }
    forward(lobby, member.address, text, out);
}

void handle_voice_line(RelayState& state, double now, RelayLobby& lobby, RelayMember& member,
                       const DataFields& fields, std::string_view text,
                       std::vector<RelaySend>& out) {
    if (now - member.voice_window_start > 1.0 || member.voice_window_start > now) {
        member.voice_window_start = now;
        member.voice_count = 0;
    }
    ++member.voice_count;
    if (member.voice_count > state.limits.voice_lines_per_second) return;
    if (fields.size() != 3) return;
    const auto id = parse_u8(fields[1]);
    if (!id || *id != member.id) return;
    if (fields[2].size() > VOICE_PAYLOAD_MAX_TEXT) return;
    forward(lobby, member.address, text, out);
}

void handle_member_line(RelayState& state, double now, const std::string& code, RelayLobby& lobby,
                        RelayMember* member, std::string_view tag, std::string_view rest, std::string_view text,
                        std::vector<RelaySend>& out) {
    const UdpAddress from = member->address;
    if (tag == "RP") {
        const auto fields = split_fields(rest);
        if (++member->report_count > RELAY_REPORTS_ANSWERED) return;
        uint8_t target = 255;
        if (auto t = fields.size() >= 1 ? parse_u8(fields[0]) : std::nullopt) target = *t;
        std::string reason;
        for (size_t i = 1; i < fields.size(); ++i) {
            if (i > 1) reason += ' ';
            reason += fields[i];
        }
        reason = clip_relay_text(reason, RELAY_REPORT_REASON_MAX);
        // Rejoining gives a member a fresh count; its host's log budget stays.
        if (take_log_line(state, now, from))
            append_log(state, "reports.log",
                       "lobby=" + code + " from=" + member->name + " target_id=" + std::to_string(target) +
                           " reason=" + quote_log_text(reason));
        send_to_member(out, *member, "RPOK");
        return;
    }
    // Every line the game sends is ASCII; anything else is not forwarded.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; })) return;
    DataFields fields;
    fields.count = split_leading_fields(rest, fields.items);
    if (fields.count == 0) return;
    if (fields[0] == "P") handle_state_line(state, now, code, lobby, *member, fields, text, out);
    else if (fields[0] == "V") handle_voice_line(state, now, lobby, *member, fields, text, out);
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
        for (const UpperSpecial& s : UPPER_SPECIALS)
            if (s.code_point == cp) out += s.ascii;
        i += len;
    }
    return out;
}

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

RelayState new_relay_state(double now, RelayConfig config) {
    if (sodium_init() < 0) std::abort();  // no secure random source: codes could be guessed
    RelayState state;
    state.data_folder = std::move(config.data_folder);
    state.log_lobbies = config.log_lobbies;
    state.announcement = std::move(config.announcement);
    state.limits = config.limits;
    state.last_sweep = now;
    randombytes_buf(state.prefix_key.data(), state.prefix_key.size());
    randombytes_buf(state.proof_key.data(), state.proof_key.size());
    load_block_list(state, now);
    return state;
}

std::string new_lobby_code(const RelayState& state) {
    for (;;) {
        std::string code(ONLINE_CODE_LENGTH, 'A');
        for (char& c : code) c = CODE_ALPHABET[randombytes_uniform(uint32_t(CODE_ALPHABET.size()))];
        if (!state.lobbies.count(code)) return code;
    }
}

std::string clip_relay_text(std::string_view text, size_t limit) {
    return std::string(trim_space(sanitize_log_text(text, limit)));
}

std::string quote_log_text(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

void load_block_list(RelayState& state, double now) {
    state.block_list_loaded = now;
    std::string text;
    if (state.data_folder)
        if (auto content = read_file(join_path(*state.data_folder, "blocked.txt"))) text = std::move(*content);
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_space(line);
        if (!line.empty()) {
            std::string term(line);
            for (char& c : term)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (term[0] != '#') list.push_back(std::move(term));
        }
        start = end + 1;
    }
    state.block_list = std::move(list);
}

void drop_relay_peer(RelayState& state, const UdpAddress& address, std::vector<RelaySend>& out) {
    const auto peer = state.peers.find(address);
    if (peer == state.peers.end()) return;
    const std::string code = peer->second;
    state.peers.erase(peer);
    const auto lobby_it = state.lobbies.find(code);
    if (lobby_it == state.lobbies.end()) return;
    auto& members = lobby_it->second.members;
    size_t at = 0;
    while (at < members.size() && !(members[at].address == address)) ++at;
    if (at == members.size()) return;
    const uint8_t id = members[at].id;
    members.erase(members.begin() + long(at));
    if (id != 0) {
        for (const RelayMember& m : members) send_to_member(out, m, write_bye_line(id));
        return;
    }
    for (const RelayMember& m : members) {
        send_to_member(out, m, "GONE");
        state.peers.erase(m.address);
    }
    count_lobby(state, address, -1);
    state.lobbies.erase(lobby_it);
}

namespace {

// "M <key> <line>": a member's line, handled only when it comes from the
// member's address and port with that member's key. From an address the
// relay holds no member for (it dropped or forgot it), a keep-alive or state
// line is a stranger's and learns "WHO <key>" with the key it carried (its
// session acts only on a "WHO" with its own key, so a forger's "KA" from
// another address with the session's port makes it reconnect no more); the
// answer tells nothing the sender did not send, and is no longer than its
// line. A wrong key from a member's address gets nothing.
void handle_keyed_line(RelayState& state, double now, const Sender& sender, std::string_view rest,
                       std::vector<RelaySend>& out) {
    const UdpAddress& from = sender.address;
    const size_t space = rest.find(' ');
    const std::string_view key = rest.substr(0, space);
    const std::string_view text = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    const size_t inner_space = text.find(' ');
    const std::string_view tag = text.substr(0, inner_space);
    const std::string_view inner =
        inner_space == std::string_view::npos ? std::string_view() : text.substr(inner_space + 1);
    const auto peer = state.peers.find(from);
    auto lobby_it = peer == state.peers.end() ? state.lobbies.end() : state.lobbies.find(peer->second);
    RelayMember* member = lobby_it == state.lobbies.end() ? nullptr : find_member(lobby_it->second, from);
    if (!member) {
        if ((tag == "KA" || tag == "D") && is_member_key_text(key)) answer_stranger(state, now, sender, write_who_line(key), out);
        return;
    }
    if (!same_member_key(key_text(*member), key)) return;
    member->last_seen = now;
    member->keyed = true;
    member->key_used = true;
    if (tag == "KA") answer_member(state, now, *member, "KA", out);
    else if (tag == "LV") drop_relay_peer(state, from, out);
    else if (tag == "RP" || tag == "D")
        handle_member_line(state, now, lobby_it->first, lobby_it->second, member, tag, inner, text, out);
}

// An unkeyed line from the address of a member that never sent its key is
// what a game from before the keys sends once admitted: it is told once to
// update (the longest notice within 8 bytes of the line). A game that keys
// its lines ignores a "NO" once joined, so a forger who sends such a line
// first changes nothing for it.
void tell_old_game(RelayState& state, const UdpAddress& from, size_t size, std::vector<RelaySend>& out) {
    const auto peer = state.peers.find(from);
    const auto lobby = peer == state.peers.end() ? state.lobbies.end() : state.lobbies.find(peer->second);
    RelayMember* m = lobby == state.lobbies.end() ? nullptr : find_member(lobby->second, from);
    if (!m || m->keyed || m->told_to_update) return;
    for (std::string_view line : LINE_UPDATE_GAME)
        if (line.size() <= size + RELAY_PROOF_GROWTH) {
            m->told_to_update = true;
            send(out, from, std::string(line));
            return;
        }
}

}  // namespace

std::array<char, MEMBER_KEY_CHARS> new_member_key() {
    std::array<char, MEMBER_KEY_CHARS> key{};
    for (char& c : key) c = CODE_ALPHABET[randombytes_uniform(uint32_t(CODE_ALPHABET.size()))];
    return key;
}

void relay_receive(RelayState& state, double now, const UdpAddress& from, std::string_view bytes,
                   std::vector<RelaySend>& out) {
    if (bytes.size() > RELAY_RECEIVE_BYTES) return;
    // Plain ASCII (nearly every line) is its own text; anything else is
    // decoded, each invalid sequence becoming U+FFFD.
    std::string decoded;
    std::string_view text = bytes;
    for (char c : bytes) {
        if (uint8_t(c) >= 0x80) {
            decoded = decode_utf8_lossy(bytes);
            text = decoded;
            break;
        }
    }
    auto split = [](std::string_view line) {
        const size_t space = line.find(' ');
        return std::pair(line.substr(0, space),
                         space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
    };
    auto [tag, rest] = split(text);
    Sender sender{from, false, bytes.size()};
    if (tag == PROOF_TAG) {
        // "PF <proof> <line>": the line from a proven address. A wrong or
        // stale proof gets a fresh one; "PF" alone or nested, nothing.
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos) return;
        if (!relay_proof_valid(state, from, rest.substr(0, space), now)) return ask_proof(state, now, sender, out);
        text = rest.substr(space + 1);
        std::tie(tag, rest) = split(text);
        if (tag == PROOF_TAG) return;
        sender.proven = true;
    }

    if (tag == MEMBER_TAG) {
        if (!sender.proven) handle_keyed_line(state, now, sender, rest, out);
    } else if (tag == "MK") {
        handle_make(state, now, sender, rest, out);
    } else if (tag == "JN") {
        handle_join(state, now, sender, rest, out);
    } else if (tag == "KA" || tag == "D" || tag == "LV" || tag == "RP") {
        // Without a key: a stranger's line. From a member's address it
        // changes nothing; "LV" and "RP" from a stranger get no answer.
        if (!state.peers.count(from)) {
            if (tag == "KA" || tag == "D") answer_stranger(state, now, sender, "WHO", out);
            return;
        }
        tell_old_game(state, from, bytes.size(), out);
    }
}

bool relay_sweep_due(const RelayState& state, double now) { return now - state.last_sweep > RELAY_SWEEP_SECONDS; }

void relay_sweep(RelayState& state, double now, std::vector<RelaySend>& out) {
    state.last_sweep = now;
    std::vector<UdpAddress> silent;
    for (const auto& [code, lobby] : state.lobbies)
        for (const RelayMember& m : lobby.members)
            if (now - m.last_seen > RELAY_SILENCE_SECONDS) silent.push_back(m.address);
    for (const UdpAddress& a : silent) drop_relay_peer(state, a, out);
    if (now - state.block_list_loaded > RELAY_BLOCK_LIST_SECONDS) load_block_list(state, now);
    if (state.announcement && now > state.announcement->deadline) state.announcement.reset();
    sweep_counts(state.networks, now);
    sweep_counts(state.prefixes, now);
}
