// The lobby relay as a pure state machine: it takes (time, sender, datagram)
// and gives the datagrams to send, plus a periodic sweep. It touches no
// socket and reads no clock, so the in-game relay thread, the standalone
// relay program, the tests and the fuzzer drive the same code.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/protocol_lines.h"  // MEMBER_KEY_CHARS
#include "platform/udp_socket.h"

constexpr double RELAY_SILENCE_SECONDS = 10.0;     // a member this quiet is dropped
constexpr double RELAY_SWEEP_SECONDS = 1.0;        // the periodic step runs at most this often
constexpr double RELAY_BLOCK_LIST_SECONDS = 30.0;  // blocked.txt is re-read this often
constexpr double RELAY_RATE_WINDOW_SECONDS = 60.0; // window of the per-host request counts
constexpr size_t RELAY_REPORT_REASON_MAX = 120;    // characters kept of a report reason
constexpr size_t RELAY_LOGGED_NAME_MAX = 24;       // characters kept of a refused name in names.log
constexpr uint32_t RELAY_REPORTS_ANSWERED = 5;     // a member's reports beyond this get no answer
constexpr const char* RELAY_OLD_LOG_SUFFIX = ".1"; // a full log is moved to this name (the one before is lost)
constexpr uint32_t RELAY_EVICTION_PROBES = 8;      // entries looked at for one to give up when the counts are full
constexpr size_t RELAY_SHARED_COUNTS = 65536;      // counts shared by IPv4 /16 (IPv6 /32) beside a full table
constexpr double RELAY_PROOF_MINUTE = 60.0;        // seconds: a proof is made for one minute and holds for that one and the next

// Limits that bound what one sender can make the relay do. A peer that keeps
// to the protocol never reaches them.
struct RelayLimits {
    // The in-game relay: only the host's own session opens lobbies, so every
    // lobby is the host's and "JN *" joins the oldest. A public relay holds
    // strangers' lobbies and answers "JN *" as a code that names none.
    bool make_from_loopback_only = false;
    size_t max_lobbies = 4096;
    // Lobbies open at once from one sender network (an IPv4 address or an
    // IPv6 /64) and from one block (IPv4 /24, IPv6 /48): filling the relay
    // takes max_lobbies / lobbies_per_block blocks that answer their proofs.
    uint32_t lobbies_per_network = 4;
    uint32_t lobbies_per_block = 32;
    uint32_t voice_lines_per_second = 40;  // per member
    uint32_t state_lines_per_second = 60;  // per member; the game sends 20
    uint32_t hellos_per_minute = 30;       // "MK"/"JN" that open a lobby or add a member, per sender host
    // Different lobby codes a sender host may try in a minute without
    // joining ("NO" or "full"); a code tried again costs nothing, so a
    // joiner that keeps asking for its closed lobby leaves the rest of its
    // household free to join. Once spent, no new code is answered, right or wrong.
    uint32_t failed_joins_per_minute = 10;
    // The same, shared by the networks of one IPv4 /24 or IPv6 /48 (a block
    // one attacker may hold whole): the codes that its networks tried.
    uint32_t prefix_failed_joins_per_minute = 60;
    // Answers to a sender that is no member ("WHO", and "NO" to a code it
    // tried already or that cannot be a lobby's), per sender network.
    uint32_t stranger_answers_per_minute = 30;
    // Answers to a member's own requests ("KA", and "MK" or "JN" repeated
    // once it is in), per member and second. The game sends a keep-alive
    // every 2 s and a hello only until it is answered; a forged flood of them
    // would otherwise make the relay a reflector. Counted per second, not per
    // minute: the answers go to the member's address whoever asked, so
    // forged requests with its address cannot leave it unanswered for longer
    // than the second they spend.
    uint32_t member_answers_per_second = 4;
    uint32_t name_changes_per_minute = 6;  // per member; a state line with a further new name is dropped
    uint32_t log_lines_per_minute = 20;    // names.log and reports.log together, per sender network
    uint64_t log_file_bytes = 8u << 20;    // bytes; a log that would grow past this is moved to its ".1" name
    // Sender networks counted at once (and blocks, in a table of their own).
    // A network that must be counted when the table is full takes the place
    // of one that has tried no code this minute; when every entry looked at
    // holds a guesser's codes, it shares one of RELAY_SHARED_COUNTS instead.
    // A sender whose address is not proven gets a new entry only while its
    // table is less than half full (see relay_receive).
    size_t counted_networks = 65536;
};

struct RelayMember {
    std::string name;                 // empty until its first accepted state line
    double last_seen = 0;             // seconds, relay clock
    double voice_window_start = 0;    // seconds
    double state_window_start = 0;    // seconds
    double name_window_start = 0;     // seconds
    double answer_window_start = 0;   // seconds: the second its answers are counted in
    UdpAddress address;
    std::array<char, MEMBER_KEY_CHARS> key{};  // random, given in "CODE" or "OK"; every line of the member carries it
    // The attempt of the hello that admitted it with `key` (protocol_lines.h):
    // the session's value and the attempt's number.
    std::array<char, ATTEMPT_VALUE_CHARS> attempt_value{};
    uint64_t attempt = 0;
    uint32_t voice_count = 0;         // voice lines in the current window
    uint32_t state_count = 0;         // state lines in the current window
    uint32_t report_count = 0;        // reports made
    uint32_t name_changes = 0;        // new names in the current minute
    uint32_t answers = 0;             // answers to its own requests in the current second
    uint8_t id = 0;                   // 0 host, 1..3 joiners
};

struct RelayLobby {
    std::vector<RelayMember> members;  // join order, the host first; at most 4
    double created = 0;                // seconds
    uint64_t token = 0;                // given by the host, returned in "OK"
};

struct RelayAnnouncement {
    std::string title;
    std::string body;
    double deadline = 0;  // seconds, relay clock
};

// Per sender network (relay_sender_network): requests in the current minute.
struct RelayHostCounts {
    UdpAddress network;  // what is counted: a network or a prefix (unused in a shared count)
    double window_start = 0;
    uint32_t hellos = 0;
    uint32_t stranger_answers = 0;
    uint32_t log_lines = 0;
    std::vector<uint32_t> refused_codes;  // codes (relay_code_number) refused this minute; at most the limit
};

// Counts found by key, at most limits.counted_networks of them; the order
// means nothing (an entry that goes takes the last one's place).
struct RelayCountTable {
    std::vector<RelayHostCounts> entries;
    std::unordered_map<UdpAddress, uint32_t, UdpAddressHash> index;
};

struct RelayConfig {
    std::optional<std::string> data_folder;  // blocked.txt, names.log, reports.log
    bool log_lobbies = false;                // a console line for each lobby opened
    std::optional<RelayAnnouncement> announcement;
    RelayLimits limits;
};

struct RelayState {
    std::unordered_map<std::string, RelayLobby> lobbies;
    std::unordered_map<UdpAddress, std::string, UdpAddressHash> peers;  // registered address -> lobby code
    RelayCountTable networks;  // by relay_sender_network
    RelayCountTable prefixes;  // by relay_sender_prefix: tried codes only
    // Open lobbies by their host's network and block; an entry goes with its last lobby.
    std::unordered_map<UdpAddress, uint32_t, UdpAddressHash> lobbies_by_network;
    std::unordered_map<UdpAddress, uint32_t, UdpAddressHash> lobbies_by_block;
    // Counts shared by the networks of an IPv4 /16 or IPv6 /32
    // (relay_sender_prefix_slot) that find the table full of guessers; made
    // on first need.
    std::vector<RelayHostCounts> shared_counts;
    std::array<uint8_t, 16> prefix_key{};  // random: nobody can aim an IPv6 prefix at another's count
    std::array<uint8_t, 32> proof_key{};   // random, drawn at start: the key of the address proofs
    std::vector<std::string> block_list;  // lower-case extra name terms
    double block_list_loaded = 0;
    std::optional<std::string> data_folder;
    bool log_lobbies = false;
    std::optional<RelayAnnouncement> announcement;
    double last_sweep = 0;
    RelayLimits limits;
    // Seconds since 1970 for log entries; the system clock unless a test sets it.
    std::function<int64_t()> wall_clock;
    // Where lobby log lines go ("lobby ... opened"); none: not written.
    // orvek-relay gives a writer that never blocks (relay_console.h).
    std::function<void(std::string_view)> console;
};

struct RelaySend {
    UdpAddress to;
    std::string text;
};

RelayState new_relay_state(double now, RelayConfig config);

// Handles one received datagram (at most 1500 bytes) and appends what to send.
//
// Members: a lobby is opened and a member added only for a hello from a
// proven address, "PF <proof> HI <value> <number> <request>"
// (protocol_lines.h); a hello whose proof is missing, wrong or stale gets
// "PF <value> <number> <proof>". The admitting answer gives the member a
// random key, and the relay acts on a member's line only as "M <key>
// <line>" from the member's address and port, the key compared in constant
// time; <line> alone is forwarded. A line from a member's address without
// its key changes nothing and gets no answer.
//
// The member keeps the value and number of the hello that admitted it. A
// proven hello from its own address and port with the same value and
// number is that hello again (a copy, or the session's repeat while the
// answer was on its way): it gets the same answer with the same key, at any
// time. The same value with a lower number is a copy of an older attempt
// and gets nothing. A higher number, or another value (another session from
// that address and port), is a new attempt: a new key, and the old one is
// void. A hello without "HI" (a game from before the attempts) is answered
// only with a notice to update no longer than itself.
//
// No answer to a sender whose address is not proven is longer than its
// datagram. A stranger's request that would add an entry to a count table
// half full or more is answered only "PF <proof>", and nothing is stored or
// counted for it; "PF <proof> <line>" with a proof valid for the sender is
// handled as <line> from a proven sender, which meets every budget as before.
void relay_receive(RelayState& state, double now, const UdpAddress& from, std::string_view bytes,
                   std::vector<RelaySend>& out);

// The periodic step: drops silent members, reloads the block list, ends the
// announcement. Run when relay_sweep_due says so.
bool relay_sweep_due(const RelayState& state, double now);
void relay_sweep(RelayState& state, double now, std::vector<RelaySend>& out);

// Removes an address from its lobby and tells the others ("D BYE" or "GONE").
void drop_relay_peer(RelayState& state, const UdpAddress& address, std::vector<RelaySend>& out);

// A fresh member key from the system's secure random source.
std::array<char, MEMBER_KEY_CHARS> new_member_key();

// A fresh 6-character code that no lobby uses, from the system's secure random source.
std::string new_lobby_code(const RelayState& state);

// A player's text for a log line: without control or format characters, cut
// to `limit` characters, trimmed.
std::string clip_relay_text(std::string_view text, size_t limit);

// `text` in double quotes, each double quote and backslash in it escaped
// with a backslash: a player's words in a log line then cannot pass for the
// line's own fields.
std::string quote_log_text(std::string_view text);

// The lines after the time in names.log: "ok <name> lobby=<code>" for a name
// a member goes by (letters, digits and "_" only), "BLOCKED "<name>"
// lobby=<code>" for a refused one, cleaned, cut to RELAY_LOGGED_NAME_MAX
// characters and quoted.
std::string names_log_line(bool refused, std::string_view name, std::string_view code);
// The line after the time in reports.log: "lobby=<code> from=<name>
// target_id=<id> reason="<reason>"", the reason cleaned, cut to
// RELAY_REPORT_REASON_MAX characters and quoted.
std::string reports_log_line(std::string_view code, std::string_view from, uint8_t target, std::string_view reason);

void load_block_list(RelayState& state, double now);

// A 6-character code of the alphabet as its number (5 bits a character);
// none for any other text, which no lobby can have.
std::optional<uint32_t> relay_code_number(std::string_view code);

// What the relay counts a sender as: an IPv4 address (also when a dual-stack
// socket shows it as IPv6), or an IPv6 address's /64, which one household
// holds whole. The port is 0.
UdpAddress relay_sender_network(const UdpAddress& from);

// The wider block of a sender's network: its IPv4 /24 or IPv6 /48.
UdpAddress relay_sender_prefix(const UdpAddress& from);

// Which of RELAY_SHARED_COUNTS the sender shares when the table is full: its
// IPv4 /16 as a number, or its IPv6 /32 through a keyed hash.
size_t relay_sender_prefix_slot(const RelayState& state, const UdpAddress& from);

// The proof of `from`'s address and port for a relay-clock minute
// (floor(now / 60)): PROOF_MAX_CHARS characters of the code alphabet from a
// keyed hash (the state's proof_key). A "PF" answer gives its first 8 to 16.
std::string relay_address_proof(const RelayState& state, const UdpAddress& from, int64_t minute);

// Whether `proof` (8 to 16 characters) is the beginning of `from`'s proof for
// the minute of `now` or the one before.
bool relay_proof_valid(const RelayState& state, const UdpAddress& from, std::string_view proof, double now);

// "JN" code normalisation: upper-cased (including the few non-ASCII letters
// whose capitals are ASCII, such as "ß" -> "SS"), ASCII letters and digits only.
std::string normalize_join_code(std::string_view text);
