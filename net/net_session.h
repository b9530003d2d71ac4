// The party session as the game loop sees it: opening, polling and leaving a
// lobby, the session's fields and its events.
//
// The relay protocol is not built yet: opening a session fails with a status
// text, so nothing is sent or received.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "game/party_member.h"
#include "net/lobby_codes.h"  // RELAY_PORT

struct WorldState;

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
    std::string title;
    std::string body;
    float seconds = 0;  // display time
};

struct NetSession {
    std::string name;                 // this player's name
    uint8_t member_id = 0;            // 0..3; 0 is the host
    bool host = false;                // this player hosts
    bool hosting_on_pc = false;       // the relay runs inside this game
    std::string host_status;          // port-mapping outcome when hosting on this PC
    uint64_t token = 0;               // lobby token, the seed of a joined run
    std::string code;                 // lobby code, empty until known
    std::string status;               // status text
    bool joined = false;              // the relay has accepted the session
    bool ended = false;               // given up or refused
    bool reconnecting = false;
    std::vector<PartyMember> members;
    std::vector<VoicePacket> voice;   // received, at most 64
    std::vector<NetEvent> events;
    std::optional<SessionAnnouncement> announcement;
};

// Either a session or the sentence that says why there is none.
struct NetOpenResult {
    std::optional<NetSession> session;
    std::string error;
};

NetOpenResult host_on_pc(const std::string& name, uint64_t seed);
NetOpenResult host_online_lobby(const std::string& name, uint64_t token);
NetOpenResult join_by_code(const std::string& name, const std::string& code);

// The text without a leading "join:".
std::string_view strip_join_prefix(std::string_view text);

void poll_net_session(NetSession& session, float dt, WorldState& world);
void send_lobby_leave(NetSession& session);
