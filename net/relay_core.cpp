// The relay's way in: one datagram at a time, the lobbies and their
// members' lines, and the periodic sweep. Who becomes a member is
// relay_admission.cpp, what strangers may spend relay_counts.cpp, the logs
// relay_logs.cpp.
#include "net/relay_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sodium.h>
#include <tuple>
#include <utility>

#include "net/name_rules.h"
#include "net/protocol_lines.h"
#include "net/relay_parts.h"
#include "platform/text.h"

namespace relay_parts {

std::pair<std::string_view, std::string_view> split_first(std::string_view line) {
    const size_t space = line.find(' ');
    return {line.substr(0, space), space == std::string_view::npos ? std::string_view() : line.substr(space + 1)};
}

void send_line(std::vector<RelaySend>& out, const UdpAddress& to, std::string text) {
    out.push_back(RelaySend{to, std::move(text)});
}

std::string_view key_text(const RelayMember& m) { return std::string_view(m.key.data(), m.key.size()); }

// Its session acts on no relay line without the key, so one forged with the
// relay's address and port changes nothing there.
void send_to_member(std::vector<RelaySend>& out, const RelayMember& m, std::string_view line) {
    send_line(out, m.address, write_member_line(key_text(m), line));
}

RelayMember* find_member(RelayLobby& lobby, const UdpAddress& address) {
    for (RelayMember& m : lobby.members)
        if (m.address == address) return &m;
    return nullptr;
}

}  // namespace relay_parts

using namespace relay_parts;

namespace {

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
                append_log(state, "names.log", names_log_line(true, name, code));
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
        append_log(state, "names.log", names_log_line(false, member.name, code));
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
        // Rejoining gives a member a fresh count; its host's log budget stays.
        if (take_log_line(state, now, from))
            append_log(state, "reports.log", reports_log_line(code, member->name, target, reason));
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

}  // namespace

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
    const auto [key, text] = split_first(rest);
    const auto [tag, inner] = split_first(text);
    const auto peer = state.peers.find(from);
    auto lobby_it = peer == state.peers.end() ? state.lobbies.end() : state.lobbies.find(peer->second);
    RelayMember* member = lobby_it == state.lobbies.end() ? nullptr : find_member(lobby_it->second, from);
    if (!member) {
        if ((tag == "KA" || tag == "D") && is_member_key_text(key)) answer_stranger(state, now, sender, write_who_line(key), out);
        return;
    }
    if (!same_member_key(key_text(*member), key)) return;
    member->last_seen = now;
    if (tag == "KA") answer_member(state, now, *member, "KA", out);
    else if (tag == "LV") drop_relay_peer(state, from, out);
    else if (tag == "RP" || tag == "D")
        handle_member_line(state, now, lobby_it->first, lobby_it->second, member, tag, inner, text, out);
}

}  // namespace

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
    auto [tag, rest] = split_first(text);
    Sender sender{from, false, bytes.size()};
    bool wrapped = false;  // it came as "PF <proof> <line>"
    if (tag == PROOF_TAG) {
        // "PF <proof> <line>": the line from a proven address when the proof
        // is right. A hello learns a fresh proof with its attempt (or an old
        // game's hello its notice); any other line a plain "PF" when the
        // proof is wrong. "PF" alone or nested: nothing.
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos) return;
        const bool valid = relay_proof_valid(state, from, rest.substr(0, space), now);
        text = rest.substr(space + 1);
        std::tie(tag, rest) = split_first(text);
        if (tag == PROOF_TAG) return;
        const bool hello = tag == HELLO_TAG || tag == "MK" || tag == "JN";
        if (!valid && !hello) return ask_proof(state, now, sender, nullptr, out);
        sender.proven = valid;
        wrapped = true;
    }

    if (tag == HELLO_TAG) {
        handle_hello(state, now, sender, rest, out);
    } else if (tag == "MK" || tag == "JN") {
        answer_old_hello(state, now, sender, out);
    } else if (tag == MEMBER_TAG) {
        if (!wrapped) handle_keyed_line(state, now, sender, rest, out);
    } else if (tag == "KA" || tag == "D") {
        // Without a key: a stranger's line, answered "WHO". From a member's
        // address it changes nothing and gets no answer ("LV" and "RP"
        // without a key get none from anyone).
        if (!state.peers.count(from)) answer_stranger(state, now, sender, "WHO", out);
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

