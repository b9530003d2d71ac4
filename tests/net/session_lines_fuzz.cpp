// Fuzz entry for the party session's reader: every line a relay (or whoever
// answers on its address) can send a member — the relay's own answers ("OK",
// "NO", "WHO", "KICK", "RPOK", "CODE", "GONE", "KA", "PF") and the forwarded "D P",
// "D V", "D AN" and "D BYE", plain or keyed as "M <key> <line>" — as the
// session receives and applies them, over 127.0.0.1 to the session's own
// socket.
//
// Input: byte 0 sets the session up (bit 0: host, bit 1: hosting on this PC,
// bit 2: the joiner already joined as member 2 and is reconnecting; bit 3:
// already joined with the key KEY, a host under the code QQQQQQ); then
// records in the relay fuzzer's layout: a sender byte (bit 7: from another
// address than the relay's, which the session must ignore), a time step byte
// (tenths of a second), a 2-byte little-endian length and the datagram. A
// datagram that begins "M ? " or "WHO ?" has the "?" replaced by the key the
// session holds (KEY while it holds none), so keyed lines are reached; one
// that begins "OK ? ", "NO ? ", "CODE ? " or "PF ? " has it replaced by the
// session's attempt value and number, so the answers to its hello are
// reached. Each record moves the clock and polls, then sends the datagram
// and polls again at the same time, as the game loop polls. A session is
// left as it was by an answer to a hello ("OK", "NO", "CODE", "PF") that
// does not echo its attempt's value and number or comes once it is joined,
// by any other line without its key once it holds one, and by every other
// line before it is joined; a joined host's code never changes. Every hello
// it sends is "PF <proof or stand-in> HI <its value> <its number> <hello>".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "platform/text.h"
#include "platform/udp_socket.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::string_view KEY = "ABCDEFGHJKLMN";

// What a line from the relay can change in a session, beyond its timers.
struct Seen {
    std::string status, code, hello, key, proof;
    std::vector<std::string> members;  // id, name, reported position and health of each
    bool joined, ended, reconnecting, announced;
    uint8_t own_id, refusals;
    uint64_t token;
    double last_receive;
    size_t events, voice;
    bool operator==(const Seen&) const = default;
};

Seen seen(const NetSession& s) {
    Seen out{s.status, s.code, s.hello, s.key, s.proof, {}, s.joined, s.ended, s.reconnecting,
             s.announcement.has_value(), s.own_id, s.refusals, s.token, s.last_receive, s.events.size(),
             s.voice_queue.size()};
    for (const SessionMember& m : s.members)
        out.members.push_back(std::to_string(m.shown.member_id) + m.shown.name + std::to_string(m.received_x) +
                              std::to_string(m.received_z) + std::to_string(m.shown.health));
    return out;
}

// Whether a session may act on the datagram: an answer to its hello while
// it waits for one, with its attempt's value and number; any other line with
// its key, or without one from a relay that gave none once joined.
bool may_act(const NetSession& s, std::string_view bytes) {
    const std::string text = decode_utf8_lossy(bytes.substr(0, SESSION_RECEIVE_BYTES));
    const auto fields = split_fields(text);
    if (fields.empty()) return false;
    if (fields[0] == "OK" || fields[0] == "NO" || fields[0] == "CODE" || fields[0] == "PF")
        return !s.joined && fields.size() >= 3 && fields[1] == s.attempt_value &&
               parse_u64(fields[2]) == uint64_t(s.attempt);
    if (s.key.empty()) return s.joined;
    return bytes.find(s.key) != std::string_view::npos;
}

// Code points in a valid UTF-8 text.
size_t characters(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// A shown text: valid UTF-8, no control characters, at most `limit` characters.
void check_shown(std::string_view text, size_t limit) {
    check(is_valid_utf8(text) && characters(text) <= limit);
    for (unsigned char c : text) check(c >= 0x20 && c != 0x7F);
}

struct Loopback {
    UdpSocket relay;   // stands in for the relay
    UdpSocket other;   // a stranger on another port
    UdpAddress relay_address;
};

Loopback& loopback() {
    static Loopback* l = [] {
        auto* made = new Loopback;
        std::string error;
        auto a = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        auto b = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        check(a && b);
        made->relay = *a;
        made->other = *b;
        check(udp_set_nonblocking(made->relay, error) && udp_set_nonblocking(made->other, error));
        udp_set_buffer_sizes(made->relay, 1 << 20);
        made->relay_address = *udp_local_address(made->relay);
        return made;
    }();
    return *l;
}

// What the session sent, read and dropped so the buffer never fills. A hello
// is "PF <proof or stand-in> HI <value> <number> <its hello>".
void drain(UdpSocket& socket, const NetSession* s = nullptr) {
    char buffer[2048];
    while (auto got = udp_receive(socket, buffer, sizeof buffer)) {
        const std::string_view line(buffer, got->size);
        if (!s || line.substr(0, 3) != "PF ") continue;
        const size_t space = line.find(' ', 3);
        check(space != std::string_view::npos);
        const std::string_view proof = line.substr(3, space - 3);
        check(is_proof_text(proof) || proof == PROOF_STAND_IN);
        check(line.substr(space + 1) == "HI " + s->attempt_value + " " + std::to_string(s->attempt) + " " + s->hello);
    }
}

void check_session(const NetSession& s, const WorldState& world) {
    check(s.members.size() <= 4 && world.party.size() <= s.members.size());
    std::set<uint8_t> ids;
    for (const SessionMember& m : s.members) {
        const PartyMember& p = m.shown;
        check(p.member_id <= 3 && ids.insert(p.member_id).second);
        check(p.name.size() <= size_t(NAME_MAX_LETTERS));
        check(std::isfinite(p.shown_position.x) && std::isfinite(p.shown_position.y));
        check(std::isfinite(p.shown_height) && std::isfinite(p.shown_yaw));
        check(std::isfinite(p.walk_phase) && std::isfinite(p.walk_blend));
        check(p.max_health >= 1 && p.max_health <= 100000 && p.held_weapon <= 4);
        check(p.casting_spell == 0xFF || p.casting_spell < 12);
    }
    check(s.proof.empty() || is_proof_text(s.proof));
    check(!s.joined || s.proof.empty());  // a proof is held only until the hello is answered
    check(s.key.empty() || is_member_key_text(s.key));
    check(is_attempt_value_text(s.attempt_value) && s.attempt >= 1);
    check_shown(s.status, SHOWN_TEXT_MAX);
    check_shown(s.code, SHOWN_CODE_MAX);
    check(s.voice_queue.size() <= VOICE_QUEUE_MAX);
    for (const VoicePacket& v : s.voice_queue) check(v.sender <= 3 && v.sender != s.own_id && is_valid_utf8(v.payload));
    if (s.announcement) {
        check(s.announcement->seconds >= 3 && s.announcement->seconds <= 600);
        check_shown(s.announcement->title, ANNOUNCEMENT_TITLE_MAX);
        check_shown(s.announcement->body, ANNOUNCEMENT_BODY_MAX);
    }
    for (const NetEvent& e : s.events) check(is_valid_utf8(e.text));
    if (const auto depth = host_depth_to_follow(s)) check(*depth <= FOLLOW_DEPTH_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Loopback& net = loopback();
    const bool host = data[0] & 1;
    double now = 100.0;
    NetOpenResult opened =
        new_net_session("Fuzzer", host, host ? write_make_line(4242) : write_join_line("ABCDEF"), net.relay_address, now);
    if (!opened.session) return 0;  // out of sockets: nothing to test
    NetSession& s = *opened.session;
    if (host) {
        s.token = 4242;
        s.self_hosted = (data[0] & 2) != 0;
        if (s.self_hosted) s.code = "ABCDEFG";
    } else if (data[0] & 4) {
        s.own_id = 2;
        s.token = 4242;
        s.reconnecting = true;
        s.attempt = 2;
    }
    if ((data[0] & 8) && !s.reconnecting) {
        s.key = KEY;
        s.joined = true;
        s.status = host ? "Lobby open" : "Joined";
        if (host && !s.self_hosted) {
            s.code = "QQQQQQ";
            s.hello = write_make_line(4242, s.code);
        }
        if (!host) {
            s.own_id = 2;
            s.token = 4242;
        }
    }
    const UdpAddress session_at = udp_ipv4(127, 0, 0, 1, udp_local_address(s.socket)->port);
    static WorldState* world = new WorldState;  // only its party list is written

    size_t at = 1;
    while (at + 4 <= size) {
        const bool stranger = (data[at] & 0x80) != 0;
        const double step = data[at + 1] * 0.1;
        const size_t length = std::min<size_t>(size_t(data[at + 2]) | size_t(data[at + 3]) << 8, size - at - 4);
        std::string_view bytes(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
        std::string keyed;
        for (std::string_view head : {std::string_view("M ? "), std::string_view("WHO ?")})
            if (bytes.substr(0, head.size()) == head) {
                const size_t mark = head.find('?');
                keyed = std::string(bytes.substr(0, mark)) + std::string(s.key.empty() ? KEY : s.key) +
                        std::string(bytes.substr(mark + 1));
                if (keyed.size() <= SESSION_RECEIVE_BYTES) bytes = keyed;
            }
        std::string answer;
        for (std::string_view head : {"OK ? ", "NO ? ", "CODE ? ", "PF ? "})
            if (bytes.substr(0, head.size()) == head) {
                const size_t mark = head.find('?');
                answer = std::string(bytes.substr(0, mark)) + s.attempt_value + " " + std::to_string(s.attempt) +
                         std::string(bytes.substr(mark + 1));
                if (answer.size() <= SESSION_RECEIVE_BYTES) bytes = answer;
            }

        now += step;
        poll_net_session_at(s, now, float(std::min(step, 0.1)), *world);
        check_session(s, *world);
        s.events.clear();
        s.voice_queue.clear();
        drain(net.relay, &s);
        const Seen before = seen(s);
        const bool joined_host = s.is_host && s.joined;
        const bool forged = stranger || !may_act(s, bytes);
        udp_send(stranger ? net.other : net.relay, session_at, bytes);
        poll_net_session_at(s, now, 0.0f, *world);  // the same time: only the datagram can change anything
        check_session(s, *world);
        if (forged) check(seen(s) == before);
        if (joined_host) check(s.code == before.code && s.hello == before.hello);
        s.events.clear();  // the game loop takes them, and the voice, every frame
        s.voice_queue.clear();
        drain(net.relay, &s);
    }
    drain(net.relay);
    return 0;
}
