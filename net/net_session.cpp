#include "net/net_session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <span>

#include "platform/text.h"
#include "platform/worker_thread.h"
#include "game/tables.h"
#include "game/world.h"
#include "net/protocol_lines.h"
#include "net/relay_server.h"

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
constexpr float SNAP_DISTANCE = 4.0f;      // world units; a longer jump is drawn at once
constexpr float WALK_PHASE_PER_UNIT = 7.0f;
constexpr float WALK_PACE = 2.8f;          // units per second that count as full pace
constexpr float CAST_SECONDS = 0.48f;      // a shown cast lasts this long
constexpr float WARD_SHOWN_MAX = 2.0f;     // seconds of Silver Ward sent at most

void add_event(NetSession& s, NetEventKind kind, std::string text) { s.events.push_back(NetEvent{kind, std::move(text)}); }

void send_line(NetSession& s, std::string_view line) { udp_send(s.socket, s.server, line); }  // errors ignored

// The key from an admitting answer's field (none when the field is missing or
// not a key: a relay that keys no lines), published to the keep-alive worker.
void take_member_key(NetSession& s, std::span<const std::string_view> tokens, size_t at) {
    s.key = tokens.size() > at && is_member_key_text(tokens[at]) ? std::string(tokens[at]) : std::string();
    if (!s.keepalive) return;
    std::string line = s.key.empty() ? std::string("KA") : write_member_line(s.key, "KA");
    std::lock_guard<std::mutex> hold(s.keepalive->line_lock);
    s.keepalive->line = std::move(line);
}

// The tokens after the first, joined by single spaces, as shown to the player.
std::string shown_rest(std::span<const std::string_view> tokens) {
    std::string text;
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (i > 1) text += ' ';
        text += tokens[i];
    }
    return sanitize_text(text, SHOWN_TEXT_MAX);
}

std::optional<uint64_t> parse_unsigned(std::string_view t) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || t.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = uint64_t(c - '0');
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// A new attempt: its hello has a number of its own, and only the answers
// to it are taken.
void enter_reconnecting(NetSession& s, double now) {
    if (s.attempt < UINT32_MAX) ++s.attempt;
    s.joined = false;
    s.reconnecting = true;
    s.join_started = now;
    s.hello_timer = 0;
    s.refusals = 0;
    s.proven_hellos = 0;
}

// The wait before the next hello: half a second, doubled for each refusal
// while reconnecting, up to HELLO_BACKOFF_MAX (the relay allows a sender only
// so many refused joins a minute, shared with everyone behind its address).
// Once the relay has answered with a proof it is reachable and its answer
// to the proven hello is on the way, however long the link takes: the wait
// after each proven hello doubles too (0.5, 1, 2 s), up to
// PROVEN_HELLO_WAIT_MAX, so a slow link carries few repeats of it.
float hello_wait(const NetSession& s) {
    float refused = HELLO_PERIOD;
    for (uint8_t k = 0; k < s.refusals && refused < HELLO_BACKOFF_MAX; ++k) refused *= 2.0f;
    float proven = HELLO_PERIOD;
    for (uint8_t k = 1; k < s.proven_hellos && proven < PROVEN_HELLO_WAIT_MAX; ++k) proven *= 2.0f;
    return std::max(std::min(refused, HELLO_BACKOFF_MAX), std::min(proven, PROVEN_HELLO_WAIT_MAX));
}

void end_with_members_gone(NetSession& s, std::string status) {
    s.joined = false;
    s.ended = true;
    s.members.clear();
    s.status = std::move(status);
}

// One received line with what its handler needs.
struct Received {
    NetSession& s;
    double now;
    std::string_view text;
    std::span<const std::string_view> tokens;
};

void on_ok(Received& r) {
    NetSession& s = r.s;
    if (s.is_host || s.joined || s.ended) return;
    const auto id = parse_unsigned(r.tokens[1]);
    const uint64_t token = parse_unsigned(r.tokens[2]).value_or(0);
    if (s.reconnecting && token != s.token) {
        // Our lobby is gone and the relay put us into another one: leave it
        // rather than join strangers.
        take_member_key(s, r.tokens, 3);
        send_member_line(s, "LV");
        end_with_members_gone(s, std::string(TEXT_LOBBY_REPLACED));
        add_event(s, NET_WARNING, s.status);
        return;
    }
    s.own_id = id && *id <= 255 ? uint8_t(*id) : 1;
    s.token = token;
    take_member_key(s, r.tokens, 3);
    s.joined = true;
    s.settle_left = JOIN_SETTLE_SECONDS;
    s.proof.clear();
    s.proven_hellos = 0;
    s.status = TEXT_JOINED;
}

void on_no(Received& r) {
    if (r.s.reconnecting) {
        // Still no lobby: ask again later, and never give up.
        if (r.s.refusals < UINT8_MAX) ++r.s.refusals;
        r.s.hello_timer = hello_wait(r.s);
        return;
    }
    end_with_members_gone(r.s, shown_rest(r.tokens));
}

// A keyed session gets here only for "WHO <its key>" (admit_line): the relay
// echoes the key of the keyed line it no longer knows the sender for.
void on_who(Received& r) {
    if (!r.s.joined) return;
    enter_reconnecting(r.s, r.now);
    r.s.status = TEXT_RECONNECTING;
}

void on_kick(Received& r) {
    end_with_members_gone(r.s, shown_rest(r.tokens));
    add_event(r.s, NET_REFUSED, r.s.status);
}

void on_report_ok(Received& r) { add_event(r.s, NET_GOOD_NEWS, std::string(TEXT_REPORT_SENT)); }

void on_code(Received& r) {
    NetSession& s = r.s;
    if (!s.is_host || s.joined || s.ended) return;
    take_member_key(s, r.tokens, 2);
    if (!s.self_hosted) {
        s.code = sanitize_text(r.tokens[1], SHOWN_CODE_MAX);
        s.hello = write_make_line(s.token, s.code);
    }
    if (!s.joined) {
        s.joined = true;
        s.proof.clear();
        s.proven_hellos = 0;
        s.status = TEXT_LOBBY_OPEN;
    }
}

// "PF <proof>" (its attempt already taken out): the relay wants this
// address proven before it answers the hello. The hello goes again at once
// (in this poll) with the proof in place of PROOF_STAND_IN, and so does
// every hello until one is answered; a fresh proof replaces the one before.
// The proof held already is the answer to an earlier hello without it (sent
// again before the first answer came back): its proven hello is on the way,
// and nothing goes at once. Joined or ended, nothing is sent.
void on_proof(Received& r) {
    NetSession& s = r.s;
    if (s.joined || s.ended || !is_proof_text(r.tokens[1]) || r.tokens[1] == s.proof) return;
    s.proof.assign(r.tokens[1]);
    s.proven_hellos = 0;
    s.hello_timer = 0;
}

void on_gone(Received& r) {
    end_with_members_gone(r.s, std::string(TEXT_HOST_CLOSED));
    add_event(r.s, NET_WARNING, r.s.status);
}

void on_keepalive(Received&) {}

void on_bye(Received& r) {
    const auto bye = read_bye_line(r.text);
    if (!bye || !bye->id) return;
    auto& m = r.s.members;
    auto it = std::find_if(m.begin(), m.end(), [&](const SessionMember& x) { return x.shown.member_id == *bye->id; });
    if (it == m.end()) return;
    add_event(r.s, NET_MEMBER_LEFT, it->shown.name + " left the party");
    std::erase_if(m, [&](const SessionMember& x) { return x.shown.member_id == *bye->id; });
}

void on_voice(Received& r) {
    if (r.s.voice_queue.size() >= VOICE_QUEUE_MAX) return;
    const auto v = read_voice_line(r.text, r.s.own_id);
    if (!v) return;
    r.s.voice_queue.push_back(VoicePacket{v->id, std::string(v->payload)});
}

void on_announcement(Received& r) {
    const auto a = read_announcement_line(r.text);
    if (!a) return;
    r.s.announcement = SessionAnnouncement{a->title, a->body, a->seconds};
}

void update_member(NetSession& s, const StateLine& line, double now) {
    auto it = std::find_if(s.members.begin(), s.members.end(),
                           [&](const SessionMember& x) { return x.shown.member_id == line.id; });
    if (it == s.members.end()) {
        // A member is announced to those already in the party. A joiner
        // finds the host there before it (the lobby is the host's), and the
        // others it hears in its first second: it is the one who joined.
        if (!s.is_host && line.id == 0) add_event(s, NET_GOOD_NEWS, "You joined " + line.name + "'s party");
        else if (s.is_host || s.settle_left <= 0) add_event(s, NET_GOOD_NEWS, line.name + " joined the party");
        SessionMember fresh;
        fresh.shown.member_id = line.id;
        fresh.shown.max_health = 100;
        fresh.shown.casting_spell = 0xFF;
        fresh.shown.shown_position = Vec2{line.x, line.z};
        fresh.received_x = line.x;
        fresh.received_z = line.z;
        s.members.push_back(std::move(fresh));
        it = s.members.end() - 1;
    }
    SessionMember& m = *it;
    PartyMember& p = m.shown;
    p.name = line.name;
    m.received_x = line.x;
    m.received_z = line.z;
    m.received_height = line.height;
    m.received_yaw = line.yaw;
    const float jump = std::hypot(line.x - p.shown_position.x, line.z - p.shown_position.y);
    const bool moved_place =
        line.depth != p.depth || uint8_t(line.in_village) != p.in_village || uint8_t(line.in_tavern) != p.in_tavern;
    if (m.last_update == 0 || moved_place || !(jump <= SNAP_DISTANCE)) {
        p.shown_position = Vec2{line.x, line.z};
        p.shown_height = line.height;
        p.shown_yaw = line.yaw;
        p.walk_blend = 0;
    }
    p.depth = line.depth;
    p.in_village = line.in_village;
    p.in_tavern = line.in_tavern;
    p.swing_left = line.attack;
    if (line.health && std::isfinite(*line.health)) p.health = *line.health;
    // The reader gives the extension's defaults when the group is absent.
    p.held_weapon = line.weapon;
    p.max_health = line.max_health;
    p.guard_raise = line.guard;
    p.crouch_amount = line.crouch;
    p.dodge_timer = line.dodge;
    p.drink_timer = line.flask;
    p.ward_timer = line.ward;
    p.casting_spell = line.spell < SPELL_COUNT ? line.spell : 0xFF;
    if (p.casting_spell != 0xFF) {
        p.cast_clock = line.cast_clock;
        p.cast_origin = Vec2{line.origin_x, line.origin_z};
        p.cast_aim = Vec2{std::cos(line.angle), std::sin(line.angle)};
        p.cast_target = Vec2{line.target_x, line.target_z};
    }
    m.last_update = now;
}

void on_state(Received& r) {
    StateLine& line = r.s.scratch.member;
    if (read_state_line_into(r.text, r.s.own_id, line)) update_member(r.s, line, r.now);
}

using LineHandler = void (*)(Received&);
struct LineRule {
    std::string_view tag;   // first token
    std::string_view kind;  // second token for "D" lines, else empty
    size_t min_tokens;      // the line needs at least this many tokens
    LineHandler handle;
};
constexpr LineRule LINE_RULES[] = {
    {"OK", "", 3, on_ok},
    {"NO", "", 2, on_no},
    {"WHO", "", 1, on_who},
    {"KICK", "", 2, on_kick},
    {"RPOK", "", 1, on_report_ok},
    {"CODE", "", 2, on_code},
    {"GONE", "", 1, on_gone},
    {"KA", "", 1, on_keepalive},
    {"PF", "", 2, on_proof},
    {"D", "BYE", 3, on_bye},
    {"D", "V", 4, on_voice},
    {"D", "AN", 4, on_announcement},
    {"D", "P", 13, on_state},
};

// The answers to a hello, which come without a key: they admit the session
// ("OK", "CODE": the key comes with them), refuse it or ask for a proof.
constexpr std::string_view HELLO_ANSWER_TAGS[] = {"OK", "NO", "CODE", "PF"};

// Whether an answer is to the hello as it stands: the hello still waits (not
// joined), and the answer echoes this attempt's value and number. Those two
// tokens are then taken out, so its handler reads "OK <id> <token> <key>",
// "NO <text>", "CODE <code> <key>" or "PF <proof>".
bool answers_this_attempt(Received& r) {
    NetSession& s = r.s;
    if (s.joined || s.ended || r.tokens.size() < 3 || !same_attempt_value(s.attempt_value, r.tokens[1]))
        return false;
    const auto number = parse_unsigned(r.tokens[2]);
    if (!number || *number != s.attempt) return false;
    std::vector<std::string_view>& fields = s.scratch.fields;
    fields.erase(fields.begin() + 1, fields.begin() + 3);
    r.tokens = fields;
    return true;
}

// Whether a line reaches the handlers. Anyone can write the relay's address
// and port on a datagram, and only the relay and this session know the
// attempt's value and the member key: the hello's answers count only with
// the attempt (answers_this_attempt); once the relay has given a key,
// "M <key> <line>" (its <line> part) and "WHO <key>"; with a relay that
// gives none, every line once joined. Nothing else is acted on, nor counts
// as hearing the relay.
bool admit_line(Received& r) {
    if (r.tokens.empty()) return false;
    if (std::find(std::begin(HELLO_ANSWER_TAGS), std::end(HELLO_ANSWER_TAGS), r.tokens[0]) !=
        std::end(HELLO_ANSWER_TAGS))
        return answers_this_attempt(r);
    if (r.s.key.empty()) return r.s.joined;
    if (r.tokens[0] == MEMBER_TAG) {
        if (r.tokens.size() < 3 || !same_member_key(r.s.key, r.tokens[1])) return false;
        const char* inner = r.tokens[2].data();
        r.text = std::string_view(inner, size_t(r.text.data() + r.text.size() - inner));
        r.tokens = r.tokens.subspan(2);
        return true;
    }
    if (r.tokens[0] == WHO_TAG) return r.tokens.size() >= 2 && same_member_key(r.s.key, r.tokens[1]);
    return false;
}

void dispatch(Received& r) {
    if (r.tokens.empty()) return;
    for (const LineRule& rule : LINE_RULES) {
        if (r.tokens[0] != rule.tag) continue;
        if (!rule.kind.empty() && (r.tokens.size() < 2 || r.tokens[1] != rule.kind)) continue;
        if (r.tokens.size() >= rule.min_tokens) rule.handle(r);
        return;
    }
}

// Reads every waiting datagram; whether one came from the server.
bool receive_all(NetSession& s, double now) {
    bool heard = false;
    char buffer[SESSION_RECEIVE_BYTES];
    while (auto got = udp_receive(s.socket, buffer, sizeof buffer)) {
        if (!(got->from == s.server)) continue;
        // A longer datagram gives its first bytes; no peer sends one.
        std::string& text = s.scratch.received;
        text.reserve(SESSION_RECEIVE_BYTES);  // once: lines of every length then fit
        decode_utf8_lossy_into(std::string_view(buffer, std::min(got->size, sizeof buffer)), text);
        std::vector<std::string_view>& tokens = s.scratch.fields;
        split_fields_into(text, tokens);
        Received r{s, now, text, tokens};
        if (!admit_line(r)) continue;
        heard = true;
        s.last_receive = now;
        if (s.reconnecting && s.joined) {
            s.reconnecting = false;
            add_event(s, NET_GOOD_NEWS, std::string(TEXT_RECONNECTED));
        }
        dispatch(r);
    }
    return heard;
}

void take_port_mapping(NetSession& s) {
    if (!s.port_map) return;
    uint32_t address = 0;
    uint8_t outcome = PORT_NOT_READY;
    {
        std::lock_guard<std::mutex> hold(s.port_map->lock);
        address = s.port_map->address;
        outcome = s.port_map->outcome;
        s.port_map->outcome = PORT_NOT_READY;
    }
    if (outcome == PORT_NOT_READY) return;
    s.code = encode_host_code(address);
    s.port_status = port_map_message(outcome, address, local_lan_address());
    add_event(s, outcome == PORT_MAPPED ? NET_GOOD_NEWS : NET_WARNING, s.port_status);
    s.port_map.reset();
}

void run_not_joined(NetSession& s, double now, float dt) {
    if (s.reconnecting && now - s.join_started > JOIN_GIVE_UP_SECONDS) s.join_started = now;
    if (s.ended) return;
    s.hello_timer -= dt;
    if (s.hello_timer <= 0) {
        if (!s.proof.empty() && s.proven_hellos < UINT8_MAX) ++s.proven_hellos;
        s.hello_timer = hello_wait(s);
        send_line(s, write_hello_line(s.proof.empty() ? PROOF_STAND_IN : std::string_view(s.proof), s.attempt_value,
                                      s.attempt, s.hello));
        // The wait counts from the first hello, not from the opening: a
        // first frame slower than the wait would give up unheard.
        if (s.join_started < 0) s.join_started = now;
    }
    if (!s.reconnecting && s.join_started >= 0 && now - s.join_started > JOIN_GIVE_UP_SECONDS) {
        s.ended = true;
        s.status = decode_host_code(s.code) ? TEXT_NO_HOST_PC : TEXT_NO_SERVER;
    }
}

void run_link(NetSession& s, double now, float dt) {
    if (s.joined && !s.ended) {
        const bool overdue = s.silence > KEEPALIVE_OVERDUE_SECONDS;
        s.keepalive_timer -= dt;
        // The first of the quicker keep-alives goes as the answer becomes overdue.
        if (overdue && s.keepalive_timer > KEEPALIVE_RETRY_PERIOD) s.keepalive_timer = 0;
        if (s.keepalive_timer <= 0) {
            s.keepalive_timer = overdue ? KEEPALIVE_RETRY_PERIOD : KEEPALIVE_PERIOD;
            send_member_line(s, "KA");
        }
    }
    if (s.joined && s.silence > LINK_LOST_SECONDS) {
        enter_reconnecting(s, now);
        s.status = TEXT_LINK_LOST;
        add_event(s, NET_WARNING, s.status);
    }
    if (!s.joined) run_not_joined(s, now, dt);
}

void drop_silent_members(NetSession& s, double now) {
    auto silent = [&](const SessionMember& m) { return now - m.last_update > MEMBER_LOST_SECONDS; };
    auto first = std::find_if(s.members.begin(), s.members.end(), silent);
    if (first == s.members.end()) return;
    add_event(s, NET_WARNING, first->shown.name + " lost connection");
    std::erase_if(s.members, silent);
}

// v modulo 2π, in 0..2π.
float wrap_turn(float v) {
    float r = std::fmod(v, TAU);
    return r < 0 ? r + TAU : r;
}

void smooth_members(NetSession& s, float dt) {
    const float follow = 1.0f - std::exp(-14.0f * dt);
    const float keep = std::exp(-12.0f * dt);
    const float d = std::max(dt, 0.001f);
    const float pi = std::numbers::pi_v<float>;
    for (SessionMember& m : s.members) {
        PartyMember& p = m.shown;
        p.shown_yaw += (wrap_turn(m.received_yaw - p.shown_yaw + pi) - pi) * follow;
        p.shown_height += (m.received_height - p.shown_height) * follow;
        const float dx = (m.received_x - p.shown_position.x) * follow;
        const float dz = (m.received_z - p.shown_position.y) * follow;
        const float step = std::sqrt(dx * dx + dz * dz);
        const float pace = std::min(step / (d * WALK_PACE), 1.0f);
        p.walk_phase += step * WALK_PHASE_PER_UNIT;
        p.walk_blend += (1.0f - keep) * (pace - p.walk_blend);
        p.shown_position.x += dx;
        p.shown_position.y += dz;
        p.dodge_timer = std::max(p.dodge_timer - dt, 0.0f);
        p.drink_timer = std::max(p.drink_timer - dt, 0.0f);
        p.ward_timer = std::max(p.ward_timer - dt, 0.0f);
        if (p.casting_spell != 0xFF) {
            p.cast_clock += dt;
            if (p.cast_clock > CAST_SECONDS) p.casting_spell = 0xFF;
        }
    }
}

// This player's state line fields, into `l` (whose name keeps its storage).
void fill_own_state(const NetSession& s, const WorldState& w, StateLine& l) {
    l.id = s.own_id;
    l.name = s.name;
    l.spell = 255;
    l.x = w.player.player_pos.x;
    l.z = w.player.player_pos.y;
    l.height = w.player.jump_height;
    l.yaw = w.player.yaw;
    l.depth = w.depth;
    l.in_village = w.in_village != 0;
    l.in_tavern = w.village.in_tavern != 0;
    l.attack = w.player.swing_time > 0 ? std::clamp(w.player.swing_timer / w.player.swing_time, 0.0f, 1.0f) : 0.0f;
    l.health = w.player.health;
    l.weapon = uint8_t(std::min<uint64_t>(w.player.weapon, 4));
    l.max_health = w.player.max_health;
    l.guard = w.player.guard_ease;
    l.crouch = w.player.crouch_amount;
    l.dodge = w.player.roll_timer;
    l.flask = w.player.drink_timer;
    l.ward = w.player.last_spell == SPELL_SILVER_WARD ? std::min(w.player.invuln_timer, WARD_SHOWN_MAX) : 0.0f;
    if (w.player.spell_cooldown > 0 && !w.player.dead) {
        l.spell = w.player.last_spell;
        l.cast_clock = CAST_SECONDS - w.player.spell_cooldown;
        l.origin_x = w.player.cast_origin.x;
        l.origin_z = w.player.cast_origin.y;
        l.angle = std::atan2(w.player.cast_dir.y, w.player.cast_dir.x);
        l.target_x = w.player.cast_target.x;
        l.target_z = w.player.cast_target.y;
    }
}

bool in_same_place(const PartyMember& m, const WorldState& w) {
    if (m.in_tavern != w.village.in_tavern) return false;
    if (w.in_village) return m.in_village != 0;
    return m.in_village == 0 && m.depth == w.depth;
}

// The relay inside this game: started by the first hosting and kept until the
// process ends.
struct InGameRelay {
    std::mutex lock;
    bool running = false;
};
InGameRelay& in_game_relay() {
    static InGameRelay* relay = new InGameRelay;  // outlives every thread
    return *relay;
}

std::optional<std::string> start_in_game_relay() {
    InGameRelay& relay = in_game_relay();
    std::lock_guard<std::mutex> hold(relay.lock);
    if (relay.running) return std::nullopt;
    const auto any = resolve_udp_address("0.0.0.0", RELAY_PORT);
    std::string error;
    std::optional<UdpSocket> socket = any ? udp_open(*any, error) : std::nullopt;
    if (!socket) return std::string(TEXT_PORT_BUSY);
    udp_set_receive_timeout(*socket, RELAY_RECEIVE_TIMEOUT_MS);
    auto* served = new UdpSocket(*socket);           // the thread owns it until the process ends
    static std::atomic<bool>* never = new std::atomic<bool>(false);
    WorkerThread worker = start_worker_thread("in-game-relay", [served] { run_relay_server(*served, *never); });
    if (!worker_thread_started(worker)) {
        udp_close(*served);
        delete served;
        return std::string(TEXT_PORT_BUSY);  // no relay to be had: hosting on this PC cannot open
    }
    release_worker_thread(worker);
    relay.running = true;
    return std::nullopt;
}

// The worker's rounds: it notes when it last saw the poll count move, and
// once the count has stood for a period (and a period has passed since its
// own last "KA"), sends one while the link is up.
void run_keepalive(SessionKeepAlive& k) {
    const double look = std::min(KEEPALIVE_WATCH_SECONDS, k.period / 4);
    uint64_t seen = k.polls.load(std::memory_order_relaxed);
    double quiet_since = net_clock_seconds();
    while (!wait_worker_stop(k.stop, look)) {
        const double now = net_clock_seconds();
        const uint64_t polls = k.polls.load(std::memory_order_relaxed);
        if (polls != seen) {
            seen = polls;
            quiet_since = now;
            continue;
        }
        if (!k.linked.load(std::memory_order_relaxed) || now - quiet_since < k.period) continue;
        {
            std::lock_guard<std::mutex> hold(k.line_lock);
            udp_send(k.socket, k.server, k.line);  // errors ignored, as the loop's
        }
        k.sent.fetch_add(1, std::memory_order_relaxed);
        quiet_since = now;
    }
}

}  // namespace

void start_session_keepalive(NetSession& s, double period) {
    if (worker_thread_started(s.keepalive_worker)) return;
    auto k = std::make_shared<SessionKeepAlive>();
    k->socket = s.socket;
    k->server = s.server;
    k->period = period;
    k->linked.store(s.joined && !s.ended, std::memory_order_relaxed);
    s.keepalive_worker = start_worker_thread("party-keepalive", [k] { run_keepalive(*k); });
    if (worker_thread_started(s.keepalive_worker)) s.keepalive = std::move(k);
}

void stop_session_keepalive(NetSession& s) {
    if (s.keepalive) ask_worker_stop(s.keepalive->stop);
    join_worker_thread(s.keepalive_worker);
}

uint64_t session_keepalives_sent(const NetSession& s) {
    return s.keepalive ? s.keepalive->sent.load(std::memory_order_relaxed) : 0;
}

NetSession::NetSession(NetSession&& o) noexcept { *this = std::move(o); }

NetSession& NetSession::operator=(NetSession&& o) noexcept {
    if (this == &o) return *this;
    stop_session_keepalive(*this);  // before its socket closes
    keepalive = std::move(o.keepalive);
    keepalive_worker = std::move(o.keepalive_worker);
    udp_close(socket);
    if (port_lease) stop_port_mapping(*port_lease);
    port_lease = std::move(o.port_lease);
    scratch = std::move(o.scratch);
    name = std::move(o.name);
    code = std::move(o.code);
    status = std::move(o.status);
    members = std::move(o.members);
    port_status = std::move(o.port_status);
    voice_queue = std::move(o.voice_queue);
    events = std::move(o.events);
    hello = std::move(o.hello);
    attempt_value = std::move(o.attempt_value);
    attempt = o.attempt;
    proof = std::move(o.proof);
    key = std::move(o.key);
    announcement = std::move(o.announcement);
    server = o.server;
    socket = o.socket;
    o.socket.handle = -1;
    token = o.token;
    port_map = std::move(o.port_map);
    last_receive = o.last_receive;
    last_poll = o.last_poll;
    silence = o.silence;
    refusals = o.refusals;
    proven_hellos = o.proven_hellos;
    join_started = o.join_started;
    settle_left = o.settle_left;
    send_timer = o.send_timer;
    hello_timer = o.hello_timer;
    keepalive_timer = o.keepalive_timer;
    is_host = o.is_host;
    joined = o.joined;
    ended = o.ended;
    self_hosted = o.self_hosted;
    reconnecting = o.reconnecting;
    own_id = o.own_id;
    return *this;
}

NetSession::~NetSession() {
    stop_session_keepalive(*this);  // before its socket closes
    udp_close(socket);
    if (port_lease) stop_port_mapping(*port_lease);
}

double net_clock_seconds() { return relay_monotonic_seconds(); }

NetOpenResult new_net_session(const std::string& name, bool is_host, const std::string& hello,
                              std::optional<UdpAddress> server, double now) {
    NetOpenResult out;
    if (!server) {
        ServerAddress relay = relay_server_address();
        if (!relay.address) {
            out.error = relay.error;
            return out;
        }
        server = relay.address;
    }
    UdpBindResult bound = bind_any_udp();
    if (!bound.socket) {
        out.error = bound.error;
        return out;
    }
    if (!udp_set_nonblocking(*bound.socket, out.error)) {
        udp_close(*bound.socket);
        return out;
    }
    NetSession s;
    s.name = name;
    s.status = is_host ? TEXT_OPENING : TEXT_JOINING;
    s.hello = hello;
    s.attempt_value = new_attempt_value();
    s.server = *server;
    s.socket = *bound.socket;
    s.last_receive = now;
    s.last_poll = now;
    s.join_started = -1.0;  // set by the first hello
    s.is_host = is_host;
    s.own_id = is_host ? 0 : UNKNOWN_MEMBER_ID;
    out.session = std::move(s);
    return out;
}

NetOpenResult new_net_session(const std::string& name, bool is_host, const std::string& hello,
                              std::optional<UdpAddress> server) {
    return new_net_session(name, is_host, hello, server, net_clock_seconds());
}

NetOpenResult host_online_lobby(const std::string& name, uint64_t token) {
    NetOpenResult r = new_net_session(name, true, write_make_line(token), std::nullopt);
    if (!r.session) return r;
    r.session->token = token;
    start_session_keepalive(*r.session);
    return r;
}

NetOpenResult host_on_pc(const std::string& name, uint64_t token) {
    if (auto busy = start_in_game_relay()) return NetOpenResult{std::nullopt, *busy};
    NetOpenResult r = new_net_session(name, true, write_make_line(token), udp_ipv4(127, 0, 0, 1, RELAY_PORT));
    if (!r.session) return r;
    auto slot = std::make_shared<PortMapResult>();
    start_port_mapping(slot);
    NetSession& s = *r.session;
    s.port_status = "Opening your router's port\u2026";
    s.token = token;
    s.port_lease = slot;
    s.port_map = std::move(slot);
    s.self_hosted = true;
    start_session_keepalive(s);
    return r;
}

std::string clean_typed_code(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (code.size() == HOST_CODE_LENGTH) break;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code += c;
    }
    return code;
}

NetOpenResult join_by_code(const std::string& name, const std::string& typed_code) {
    const std::string code = clean_typed_code(typed_code);
    NetOpenResult r;
    if (const auto host = decode_host_code(code)) {
        const uint32_t a = *host;
        r = new_net_session(name, false, "JN *",
                            udp_ipv4(uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), RELAY_PORT));
    } else if (code.size() == ONLINE_CODE_LENGTH) {
        r = new_net_session(name, false, write_join_line(code), std::nullopt);
    } else {
        return NetOpenResult{std::nullopt, std::string(TEXT_CODE_LENGTH)};
    }
    if (!r.session) return r;
    r.session->code = code;
    start_session_keepalive(*r.session);
    return r;
}

std::string_view strip_join_prefix(std::string_view text) {
    constexpr std::string_view prefix = "join:";
    while (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
    return text;
}

void poll_net_session_at(NetSession& s, double now, float dt, WorldState& world) {
    // The clock's step since the last poll drives the link; a clock that
    // went back counts as none.
    const float elapsed = float(std::max(now - s.last_poll, 0.0));
    s.last_poll = now;
    if (receive_all(s, now)) s.silence = 0;
    else s.silence += std::min(elapsed, KEEPALIVE_PERIOD);
    s.settle_left = std::max(s.settle_left - std::min(double(elapsed), double(STATE_LINE_PERIOD)), 0.0);
    take_port_mapping(s);
    run_link(s, now, elapsed);
    drop_silent_members(s, now);
    smooth_members(s, dt);
    s.send_timer -= elapsed;
    if (s.send_timer <= 0 && s.joined) {
        s.send_timer = STATE_LINE_PERIOD;
        fill_own_state(s, world, s.scratch.own);
        s.scratch.sent.reserve(SESSION_RECEIVE_BYTES);  // once, as above
        write_state_line_into(s.scratch.own, s.scratch.sent);
        send_member_line(s, s.scratch.sent);
    }
    // Copied over the last frame's entries, so that their names keep their storage.
    size_t shown = 0;
    for (const SessionMember& m : s.members) {
        if (!in_same_place(m.shown, world)) continue;
        if (shown < world.party.size()) world.party[shown] = m.shown;
        else world.party.push_back(m.shown);
        ++shown;
    }
    world.party.resize(shown);
    if (s.keepalive) {
        s.keepalive->linked.store(s.joined && !s.ended, std::memory_order_relaxed);
        s.keepalive->polls.fetch_add(1, std::memory_order_relaxed);
    }
}

void poll_net_session(NetSession& session, float dt, WorldState& world) {
    poll_net_session_at(session, net_clock_seconds(), dt, world);
}

void send_lobby_leave(NetSession& session) { send_member_line(session, "LV"); }

void send_member_line(NetSession& s, std::string_view line) {
    if (s.key.empty()) return send_line(s, line);
    s.scratch.keyed.reserve(SESSION_RECEIVE_BYTES + MEMBER_TAG.size() + MEMBER_KEY_CHARS + 2);  // once
    write_member_line_into(s.key, line, s.scratch.keyed);
    send_line(s, s.scratch.keyed);
}

std::optional<uint32_t> host_depth_to_follow(const NetSession& session) {
    if (session.is_host) return std::nullopt;
    for (const SessionMember& m : session.members)
        if (m.shown.member_id == 0 && m.last_update > 0 && m.shown.depth <= FOLLOW_DEPTH_MAX) return m.shown.depth;
    return std::nullopt;
}
