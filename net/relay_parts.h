// What the relay's own files share, and nothing else includes: the
// relay's answers, the strangers' budgets and count tables
// (relay_counts.cpp), the hellos with their proofs, attempts and keys
// (relay_admission.cpp), the logs (relay_logs.cpp); relay_core.cpp holds
// the datagram's way in, the lobbies and their lines.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/relay_core.h"

namespace relay_parts {

// Who sent a request, and whether its address is proven.
struct Sender {
    const UdpAddress& address;
    bool proven = false;  // the line came as "PF <valid proof> <line>"
    size_t size = 0;      // bytes of the datagram: no answer to an unproven sender is longer
};

// The attempt a hello carries ("HI <value> <number> ...").
struct Attempt {
    std::string_view value;  // ATTEMPT_VALUE_CHARS characters of the code alphabet
    uint64_t number = 0;
};

// A line's text before its first space, and what follows that space.
std::pair<std::string_view, std::string_view> split_first(std::string_view line);

void send_line(std::vector<RelaySend>& out, const UdpAddress& to, std::string text);
std::string_view key_text(const RelayMember& m);
// A line to an admitted member carries its key ("M <key> <line>").
void send_to_member(std::vector<RelaySend>& out, const RelayMember& m, std::string_view line);
RelayMember* find_member(RelayLobby& lobby, const UdpAddress& address);

// relay_counts.cpp
// Whether a minute's count that began at `start` is over (or began in a
// future the clock has stepped back from).
bool minute_over(double start, double now);
RelayHostCounts* existing_counts(RelayCountTable& table, const UdpAddress& key, double now);
RelayHostCounts* find_counts(RelayCountTable& table, size_t cap, const UdpAddress& key, double now);
RelayHostCounts& counts_for(RelayState& state, const UdpAddress& from, double now);
void sweep_counts(RelayCountTable& table, double now);
// An answer to a sender that is no member, within its network's budget; none
// to an unproven sender when it is longer than what that sender sent.
void answer_stranger(RelayState& state, double now, const Sender& sender, std::string_view line,
                     std::vector<RelaySend>& out);
// Whether a member may have one more answer to its own requests this second, and counts it.
bool take_member_answer(RelayState& state, double now, RelayMember& member);
void answer_member(RelayState& state, double now, RelayMember& member, std::string_view line,
                   std::vector<RelaySend>& out);
// Lobbies held by the network and the block of `host`: `step` +1 when one opens, -1 when it closes.
void count_lobby(RelayState& state, const UdpAddress& host, int step);
uint32_t lobbies_held(const std::unordered_map<UdpAddress, uint32_t, UdpAddressHash>& table, const UdpAddress& key);
// Whether the sender's network may add one more log line this minute.
bool take_log_line(RelayState& state, double now, const UdpAddress& from);

// relay_admission.cpp
// Answers "PF <proof>" (with the attempt's value and number after "PF" for
// a hello), never longer than the request; nothing when no proof of
// PROOF_MIN_CHARS fits.
void ask_proof(const RelayState& state, double now, const Sender& sender, const Attempt* attempt,
               std::vector<RelaySend>& out);
// "HI <value> <number> <request>": `rest` is what follows "HI".
void handle_hello(RelayState& state, double now, const Sender& sender, std::string_view rest,
                  std::vector<RelaySend>& out);
// A hello without an attempt: the notice to update, no longer than the hello.
void answer_old_hello(RelayState& state, double now, const Sender& sender, std::vector<RelaySend>& out);

// relay_logs.cpp
// One line at the end of a log in the data folder (names.log, reports.log).
void append_log(const RelayState& state, const char* file, const std::string& text);

}  // namespace relay_parts
