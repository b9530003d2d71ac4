// The party session: the client side of a co-operative party. One session
// per game talks to one relay address over a non-blocking UDP socket; the game
// loop polls it once a frame and takes its events, announcement and voice.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/party_member.h"
#include "net/lobby_codes.h"  // RELAY_PORT
#include "net/port_mapping.h"
#include "net/protocol_lines.h"  // StateLine
#include "platform/udp_socket.h"
#include "platform/worker_thread.h"

struct WorldState;

// Periods and time-outs, seconds.
constexpr float STATE_LINE_PERIOD = 0.05f;
constexpr float HELLO_PERIOD = 0.5f;
constexpr float KEEPALIVE_PERIOD = 2.0f;
// Once an answer is this overdue (counted silence, see `silence`), the
// keep-alive goes at once and then every KEEPALIVE_RETRY_PERIOD: a few
// datagrams lost in a row on a slow, lossy link then cost a second, not the
// link. On a link of 0.75 s each way, 0.5 s of jitter and 10 % loss, a lone
// host read the link as lost in 8 of 20 minutes with the 2-s beat alone, in
// 3 of 500 retrying every 0.5 s after 3 s, and in none of 500 so (a party
// of two: none of 500 lost its link). The relay answers a member at most 4
// times a second: every 0.25 s, one retry in five went unanswered.
constexpr double KEEPALIVE_OVERDUE_SECONDS = 2.5;
constexpr float KEEPALIVE_RETRY_PERIOD = 0.3f;
constexpr double JOIN_GIVE_UP_SECONDS = 10.0;
constexpr double LINK_LOST_SECONDS = 6.0;       // of counted silence (see `silence`)
constexpr float HELLO_BACKOFF_MAX = 8.0f;       // seconds between hellos of a reconnecting joiner refused again and again
constexpr float PROVEN_HELLO_WAIT_MAX = 2.0f;   // seconds between proven hellos still unanswered (see hello_wait)
constexpr double MEMBER_LOST_SECONDS = 8.0;
constexpr double KEEPALIVE_WATCH_SECONDS = 0.25;  // the keep-alive worker looks at the poll count at least this often
constexpr size_t VOICE_QUEUE_MAX = 64;        // packets waiting for the game loop
constexpr size_t SHOWN_TEXT_MAX = 160;        // characters of a status or kick text from the relay
constexpr size_t SHOWN_CODE_MAX = 16;         // characters of a code from the relay
constexpr uint32_t FOLLOW_DEPTH_MAX = 999;    // deepest depth a joiner follows the host to
constexpr uint8_t UNKNOWN_MEMBER_ID = 255;    // a joiner's id before the relay's "OK"
// A joiner's first second after "OK", counted as the silence is (at most one
// state-line period a poll): the members first heard in it were in the party
// before the joiner, and are not announced as joining it.
constexpr double JOIN_SETTLE_SECONDS = 1.0;

inline constexpr std::string_view TEXT_OPENING = "Opening a lobby\u2026";
inline constexpr std::string_view TEXT_JOINING = "Joining\u2026";
inline constexpr std::string_view TEXT_JOINED = "Joined";
inline constexpr std::string_view TEXT_LOBBY_OPEN = "Lobby open";
inline constexpr std::string_view TEXT_RECONNECTING = "Reconnecting\u2026";
inline constexpr std::string_view TEXT_LINK_LOST = "Connection lost. Reconnecting\u2026";
inline constexpr std::string_view TEXT_RECONNECTED = "Reconnected";
inline constexpr std::string_view TEXT_HOST_CLOSED = "The host closed the lobby.";
inline constexpr std::string_view TEXT_REPORT_SENT = "Report sent to the moderators. Thank you.";
inline constexpr std::string_view TEXT_NO_SERVER = "Can't reach the multiplayer server.";
inline constexpr std::string_view TEXT_NO_HOST_PC =
    "Can't reach the host's PC. The host must open UDP port 47778 on their router.";
// A reconnecting joiner answered with another lobby's token: its own lobby is gone.
inline constexpr std::string_view TEXT_LOBBY_REPLACED = "The party's lobby closed while you were reconnecting.";
inline constexpr std::string_view TEXT_PORT_BUSY = "Port 47778 is busy. Is another copy of the game hosting?";
inline constexpr std::string_view TEXT_CODE_LENGTH = "Codes have 6 characters (online) or 7 (self-hosted).";

// What a session event tells the player about.
enum NetEventKind : uint8_t {
    NET_MEMBER_LEFT = 0,
    NET_GOOD_NEWS = 1,
    NET_WARNING = 2,
    NET_REFUSED = 3,  // kicked or refused
};

struct NetEvent {
    NetEventKind kind = NET_MEMBER_LEFT;
    std::string text;
};

struct VoicePacket {
    uint8_t sender = 0;   // member id 0..3, never this player
    std::string payload;  // the payload text of a "D V" line
};

struct SessionAnnouncement {
    std::string title;  // at most 48 characters
    std::string body;   // at most 220 characters
    float seconds = 0;  // display time, 3..600
};

// Another player: what the world draws (`shown`, copied into the world's
// party list) and what its last state line reported.
struct SessionMember {
    PartyMember shown;
    float received_x = 0, received_z = 0;  // map plane
    float received_height = 0;             // -1..8
    float received_yaw = 0;                // radians, 0..2π
    double last_update = 0;                // clock seconds; 0: never updated
};

// What the session's keep-alive worker shares with the game loop. The socket
// and the server are copies taken at the start and never changed; the loop's
// poll only counts itself and says whether the link is up. The worker sends
// and never receives: the poll stays the only reader of the socket, and the
// session closes the socket only after the worker is joined.
struct SessionKeepAlive {
    UdpSocket socket;
    UdpAddress server;
    double period = KEEPALIVE_PERIOD;   // seconds without a poll before a "KA", and between two
    std::atomic<uint64_t> polls{0};     // polls so far
    std::atomic<bool> linked{false};    // joined and not ended at the last poll
    std::atomic<uint64_t> sent{0};      // "KA" lines the worker sent
    std::mutex line_lock;
    std::string line = "KA";            // the keep-alive as sent: "M <key> KA" once the relay gave a key
    WorkerStop stop;
};

struct NetSession {
    std::string name;                      // this player's name, sent in every state line
    std::string code;                      // lobby code shown; empty until known
    std::string status;                    // one line for the multiplayer menu
    std::vector<SessionMember> members;    // the others, in order of first appearance
    std::string port_status;               // hosting on this PC: the port-mapping outcome
    std::vector<VoicePacket> voice_queue;  // at most VOICE_QUEUE_MAX
    std::vector<NetEvent> events;
    std::string hello;                     // the "MK" or "JN" request, re-sent until answered
    // The hello's attempt (protocol_lines.h): a random value drawn when the
    // session opens, and the attempt's number, 1 at first and one more at
    // each reconnect. The hello goes as "PF <proof> HI <value> <number>
    // <hello>", and only the relay's answers that echo both are taken.
    std::string attempt_value;
    uint32_t attempt = 1;
    // The relay's proof of this session's address once it has given one
    // ("PF <value> <number> <proof>"); before, the hello carries
    // PROOF_STAND_IN in its place. Forgotten once the hello is answered.
    std::string proof;
    // The key the relay gave this member in "CODE" or "OK" (a new one each
    // time it admits it): every line sent once joined carries it as
    // "M <key> <line>". Empty before, and with a relay that gives none.
    std::string key;
    std::optional<SessionAnnouncement> announcement;
    UdpAddress server;                     // the only peer
    UdpSocket socket;                      // non-blocking, ephemeral port
    uint64_t token = 0;                    // lobby token
    std::shared_ptr<PortMapResult> port_map;  // while waiting for the port-mapping thread
    std::shared_ptr<PortMapResult> port_lease;  // hosting on this PC: the mapping, removed with the session
    // While the game loop is stuck in one long step (a shader compiled while
    // a place warms up), the worker sends the keep-alive for it, so that the
    // relay does not drop this player for its silence.
    std::shared_ptr<SessionKeepAlive> keepalive;
    WorkerThread keepalive_worker;
    double last_receive = 0;               // clock seconds
    double last_poll = 0;                  // clock seconds of the poll before; the timers run on the clock
    // Seconds without a datagram from the server, counting at most one
    // keep-alive period for each poll: a long frame or loading step then
    // stands for one unanswered keep-alive, not for its whole length.
    double silence = 0;
    double join_started = 0;               // clock seconds of the first hello; below 0 until it is sent
    double settle_left = 0;                // a joiner's JOIN_SETTLE_SECONDS after "OK", counting down
    float send_timer = 0;                  // seconds to the next state line
    float hello_timer = 0;                 // seconds to the next hello
    float keepalive_timer = 0;             // seconds to the next "KA"
    bool is_host = false;
    bool joined = false;
    bool ended = false;
    bool self_hosted = false;
    bool reconnecting = false;
    uint8_t refusals = 0;                  // "NO" answers while reconnecting: the hello backs off
    uint8_t proven_hellos = 0;             // hellos sent with the proof held: they back off too
    uint8_t own_id = 0;                    // 0 for a host; UNKNOWN_MEMBER_ID for a joiner until "OK"
    // Storage the poll reuses from frame to frame, so that a steady party
    // allocates nothing.
    struct Scratch {
        std::string received;                    // the datagram being read, as text
        std::vector<std::string_view> fields;    // its fields
        StateLine member;                        // a member's state line being read
        StateLine own;                           // this player's state, about to go out
        std::string sent;                        // this player's state line
        std::string keyed;                       // the same with the key, as it goes out
    } scratch;

    NetSession() = default;
    NetSession(NetSession&& o) noexcept;
    NetSession& operator=(NetSession&& o) noexcept;
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;
    ~NetSession();  // joins the keep-alive worker, closes the socket, removes this hosting's port mapping
};

// Either a session or the sentence that says why there is none.
struct NetOpenResult {
    std::optional<NetSession> session;
    std::string error;
};

// Seconds on the clock every session time uses (monotonic).
double net_clock_seconds();

// Opens a session towards `server` (none: the multiplayer server address).
// `now` is the clock at opening.
NetOpenResult new_net_session(const std::string& name, bool is_host, const std::string& hello,
                              std::optional<UdpAddress> server, double now);
NetOpenResult new_net_session(const std::string& name, bool is_host, const std::string& hello,
                              std::optional<UdpAddress> server);

NetOpenResult host_on_pc(const std::string& name, uint64_t token);
NetOpenResult host_online_lobby(const std::string& name, uint64_t token);
NetOpenResult join_by_code(const std::string& name, const std::string& typed_code);

// A typed code as it is joined: a..z upper-cased, only ASCII letters and
// digits kept, at most 7 of them.
std::string clean_typed_code(std::string_view typed);
// The text without every leading repetition of "join:".
std::string_view strip_join_prefix(std::string_view text);

// The frame's step: receive and apply, link rules, smoothing, the state line,
// and the world's party list of the members in the same place. The link's
// beats (hello, keep-alive, state line) and its silence run on the clock,
// not on `dt`, which the game caps for a slow frame; `dt` moves the smoothing.
void poll_net_session(NetSession& session, float dt, WorldState& world);
// The same with the clock given.
void poll_net_session_at(NetSession& session, double now, float dt, WorldState& world);

// Starts the keep-alive worker (once; the three openers above start it): it
// sends "KA" every `period` seconds while the session is joined and the game
// loop has not polled for `period`. Without a thread to be had the session
// goes on without it.
void start_session_keepalive(NetSession& session, double period = KEEPALIVE_PERIOD);
// Stops and joins the worker; nothing when none runs. The session's
// destructor does this before it closes the socket.
void stop_session_keepalive(NetSession& session);
// "KA" lines the worker has sent; 0 without one.
uint64_t session_keepalives_sent(const NetSession& session);

// Sends "LV" once.
void send_lobby_leave(NetSession& session);

// Sends a member's line (state, voice, report, leave, keep-alive) to the
// relay, with the session's key when it has one ("M <key> <line>").
void send_member_line(NetSession& session, std::string_view line);

// The depth a joiner may follow the host to: only the relay-assigned host
// (member 0) is trusted, and only down to FOLLOW_DEPTH_MAX; none otherwise.
std::optional<uint32_t> host_depth_to_follow(const NetSession& session);
