// The lines of the relay protocol: one UTF-8 line per UDP datagram, fields
// separated by single spaces. Writers build the exact text; readers apply the
// field rules (defaults, clamps, validity) that every party member shares.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t RELAY_RECEIVE_BYTES = 1500;    // the relay reads at most this much of a datagram
constexpr size_t SESSION_RECEIVE_BYTES = 1024;  // a party session reads at most this much
constexpr size_t VOICE_PAYLOAD_MAX_TEXT = 1100; // longer voice payloads are dropped by the relay
constexpr int MAX_PARTY = 4;
constexpr int NAME_MAX_LETTERS = 16;            // a state line's name keeps at most this many

// The relay's fixed answers.
inline constexpr std::string_view LINE_NO_LOBBY = "NO No lobby with that code.";
inline constexpr std::string_view LINE_LOBBY_FULL = "NO That lobby is full (4 players).";
inline constexpr std::string_view LINE_RELAY_FULL = "NO The relay is full. Try again later.";
// To a hello of a game from before the hello's attempt ("MK ..." or "JN ..."
// alone): the longest of these that is no longer than the hello, longest first.
inline constexpr std::string_view LINE_UPDATE_GAME[] = {
    "NO This server needs a newer version of the game. Please update it.",
    "NO Please update the game.",
    "NO Update the game.",
    "NO Update.",
};
inline constexpr std::string_view LINE_NETWORK_FULL = "NO Too many lobbies from your network. Try again later.";


// Splits at runs of Unicode white space; no empty pieces.
std::vector<std::string_view> split_fields(std::string_view text);
// The same split into `fields`, which keeps its storage.
void split_fields_into(std::string_view text, std::vector<std::string_view>& fields);
bool is_unicode_space(uint32_t code_point);
// The same split, stopping once `into` is full: gives the number of fields
// stored (`into.size()` means "that many or more"). Allocates nothing.
size_t split_leading_fields(std::string_view text, std::span<std::string_view> into);

// Text from another party (a relay's message, a player's words) as it is
// shown on screen or written in a log: control characters (U+0000..U+001F,
// U+007F..U+009F) and format characters (is_format_character) dropped, at
// most `limit` characters kept.
std::string sanitize_text(std::string_view text, size_t limit);

// Unicode's format characters (category Cf): invisible, yet they change how
// the text around them reads: U+202E turns the rest of a line around, U+200B
// hides where a word ends, U+2066..U+2069 isolate a stretch of it.
bool is_format_character(uint32_t code_point);

// One player's state as a "D P" line carries it.
struct StateLine {
    uint8_t id = 0;
    std::string name;
    float x = 0, z = 0;        // map plane position
    float height = 0;          // jump height above the ground, -1..8
    float yaw = 0;             // radians, 0..2π
    uint32_t depth = 0;        // 0 in the village
    bool in_village = false;
    bool in_tavern = false;
    float attack = 0;          // swing progress 0..1
    std::optional<float> health;  // none: a bad value, keep the reader's copy
    // The "A" extension; defaults when absent.
    uint8_t weapon = 0;        // slot 0..4
    float max_health = 100;    // 1..100000
    float guard = 0;           // 0..1
    float crouch = 0;          // 0..1
    float dodge = 0;           // seconds left, 0..0.34
    float flask = 0;           // seconds left, 0..0.75
    float ward = 0;            // seconds left, 0..2
    // The cast group; spell 255 means none.
    uint8_t spell = 255;       // 0..11
    float cast_clock = 0;      // seconds since the cast began, 0..0.48
    float origin_x = 0, origin_z = 0;
    float angle = 0;           // radians, atan2 of the cast direction
    float target_x = 0, target_z = 0;
};

std::string write_state_line(const StateLine& s);
// The same line into `line`, which keeps its storage from one line to the next.
void write_state_line_into(const StateLine& s, std::string& line);
// None when the line is not a state line, has fewer than 13 fields, or its id
// is not 0..3 or equals `own_id`.
std::optional<StateLine> read_state_line(std::string_view line, uint8_t own_id);
// The same reading into `out`, whose name keeps its storage; false when the
// line is not one (`out` is then left in an unspecified state).
bool read_state_line_into(std::string_view line, uint8_t own_id, StateLine& out);

struct VoiceLine {
    uint8_t id = 0;
    std::string_view payload;
};
std::string write_voice_line(uint8_t id, std::string_view payload);
std::optional<VoiceLine> read_voice_line(std::string_view line, uint8_t own_id);

struct Announcement {
    std::string title;
    std::string body;
    float seconds = 8;  // display time, 3..600
};
constexpr size_t ANNOUNCEMENT_TITLE_MAX = 48;   // characters
constexpr size_t ANNOUNCEMENT_BODY_MAX = 220;   // characters
std::string write_announcement_line(uint32_t seconds_left, std::string_view title, std::string_view body);
std::optional<Announcement> read_announcement_line(std::string_view line);

// "D BYE {}": the id is none when it does not parse (it then matches no member).
struct ByeLine {
    std::optional<uint8_t> id;
};
std::string write_bye_line(uint8_t id);
std::optional<ByeLine> read_bye_line(std::string_view line);

// Requests and answers.
std::string write_make_line(uint64_t token);
std::string write_make_line(uint64_t token, std::string_view code);
std::string write_join_line(std::string_view code);
std::string write_report_line(uint8_t target, std::string_view reason);
std::string write_code_line(std::string_view code);
std::string write_ok_line(uint8_t id, uint64_t token);
// The admitting answers with the member's key: "CODE {code} {key}", "OK {id} {token} {key}".
std::string write_code_line(std::string_view code, std::string_view key);
std::string write_ok_line(uint8_t id, uint64_t token, std::string_view key);
std::string write_kick_line(std::string_view message);

// Proof of the return address. The relay answers a hello (and, under
// pressure, a stranger's request) only "PF <proof>"; the sender sends its
// line again as "PF <proof> <line>", which the relay handles as <line> from a
// sender whose address is proven. A proof is 8 to 16 characters of [A-Z2-9].
// No answer to a sender whose address is not proven is longer than its
// datagram, so a hello goes as "PF <proof> <hello>" from the start, with
// PROOF_STAND_IN where the proof will be: the relay's "PF" then has room for
// a whole proof.
inline constexpr std::string_view PROOF_TAG = "PF";
constexpr size_t PROOF_MIN_CHARS = 8;
constexpr size_t PROOF_MAX_CHARS = 16;
inline constexpr std::string_view PROOF_STAND_IN = "----------------";  // PROOF_MAX_CHARS characters, never a proof
// Whether the text can be a proof: 8 to 16 characters of [A-Z2-9].
bool is_proof_text(std::string_view text);
std::string write_proof_line(std::string_view proof);
// "PF <proof> <line>".
std::string write_proven_line(std::string_view proof, std::string_view line);

// The hello's attempt. A session draws a random value when it opens
// (ATTEMPT_VALUE_CHARS characters of the code alphabet, 65 bits) and numbers its
// attempts to join: 1 for its first hello, one more each time it starts to
// reconnect. Its hello carries both, "HI <value> <number> <request>" with
// the request "MK <token> [<code>]" or "JN <code>", and the relay's answers
// to it echo both after their tag:
//   "PF <value> <number> <proof>"            "NO <value> <number> <text>"
//   "CODE <value> <number> <code> <key>"     "OK <value> <number> <id> <token> <key>"
// Only a reader of the hello knows the value, so a datagram forged with the
// relay's address answers no hello; and the relay answers a hello it has
// admitted again with the same key whenever a copy of it comes (see
// relay_core.h).
inline constexpr std::string_view HELLO_TAG = "HI";
constexpr size_t ATTEMPT_VALUE_CHARS = 13;  // 65 bits
// Whether the text can be an attempt's value: ATTEMPT_VALUE_CHARS characters
// of the code alphabet (no I, O, 0 or 1; a relay drops a hello with any other).
bool is_attempt_value_text(std::string_view text);
// Whether `given` is the attempt's `value`, compared in constant time.
bool same_attempt_value(std::string_view value, std::string_view given);
// A fresh value from the system's secure random source.
std::string new_attempt_value();
// "PF <proof> HI <value> <number> <request>": the hello as a session sends it,
// `proof` being PROOF_STAND_IN until the relay has given one.
std::string write_hello_line(std::string_view proof, std::string_view value, uint64_t number, std::string_view request);
// An answer to a hello: `line` ("CODE QQQQQQ <key>", "NO <text>", "PF <proof>")
// with the attempt's value and number after its tag.
std::string write_hello_answer(std::string_view line, std::string_view value, uint64_t number);
// The characters of the code alphabet's random text (member keys, attempt
// values), `chars` long, from the system's secure random source.
std::string new_random_code_text(size_t chars);

// A member's key: the relay gives it in the answer that admits the member
// ("CODE", "OK"), and every line the member sends from then on carries it as
// "M <key> <line>". The relay acts on a member's line only with its key,
// and forwards <line> alone. Characters of the code alphabet, 5 bits each.
inline constexpr std::string_view MEMBER_TAG = "M";
constexpr size_t MEMBER_KEY_CHARS = 13;  // 65 bits
// Whether the text can be a key: MEMBER_KEY_CHARS characters of [A-Z2-9].
bool is_member_key_text(std::string_view text);
// Whether `given` is `key`, compared in constant time (libsodium's
// sodium_memcmp): a forger who tries keys learns nothing from the time taken.
bool same_member_key(std::string_view key, std::string_view given);
// The relay's lines to an admitted member go the same way, with the
// recipient's key: "M <key> KA", "M <key> GONE", "M <key> D BYE 1", a
// forwarded "M <key> D P ..." (the sender's key replaced by the recipient's,
// so it is as long as what came in). A session that holds a key acts on no
// relay line without it, so a datagram forged with the relay's address and
// port changes nothing. "WHO <key>" answers a keyed line from an address the
// relay holds no member for, echoing the key that line carried.
inline constexpr std::string_view WHO_TAG = "WHO";
std::string write_who_line(std::string_view key);
// "M <key> <line>", into `out` (which keeps its storage).
void write_member_line_into(std::string_view key, std::string_view line, std::string& out);
std::string write_member_line(std::string_view key, std::string_view line);
