// The party's rules in the frame's party step that are not the session's own:
// following the host down, the lobby-code file of ORVEK_CODEOUT, and facing
// the party under the harness.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include "game/player.h"  // PLAYER_RADIUS
#include "game/vec2.h"
#include "models/party_knight.h"

struct DepthMap;
struct LoopState;
struct NetSession;
struct SessionMember;
struct WorldState;

inline constexpr std::string_view TEXT_FOLLOW_HOST = "You follow the host down.";
constexpr float FOLLOW_TOAST_SECONDS = 3.0f;
constexpr Vec2 TAVERN_DOOR_OUTSIDE{25.0f, 64.6f};  // where the player stands after leaving the tavern
constexpr float TAVERN_DOOR_YAW = -0.49f;          // radians
constexpr Vec2 NEAR_PARTY_OFFSET{2.2f, 1.2f};      // ORVEK_NEAR: the player's place beside the first member

// A joiner comes into a place beside the host, never in anyone's figure:
// JOINER_SPACING from the host's point, on free ground that the host's point
// sees, each member id on a side of its own (id 1 towards +y, 2 towards −x,
// 3 and an id not yet known towards −y), turning on by eighths of a turn
// past blocked ground and past the `members` there; then twice as far; then
// the same with only MEMBER_MIN_APART (two body radii) kept from each member;
// then the nearest free cell within ARRIVAL_SEARCH_CELLS that keeps two body
// radii from the host's point and every member. The host's point itself only
// when no ground there is free at all.
constexpr float JOINER_SPACING = KNIGHT_FIGURE_REACH + 0.6f;  // world units, the figure's reach and room for the eye
constexpr float MEMBER_MIN_APART = 2 * PLAYER_RADIUS;         // world units: two bodies side by side
constexpr int32_t ARRIVAL_SEARCH_CELLS = 12;
Vec2 joiner_start_point(const DepthMap& map, Vec2 host_point, uint8_t own_id, std::span<const Vec2> members = {});
// Puts the player beside `host_point`; the distance field and the field of
// view follow it (the harness's party scene).
void place_joiner_beside_host(WorldState& world, Vec2 host_point, uint8_t own_id);
// A joiner arriving in the place the world holds now (from the connecting
// page, on following the host down): beside the host where it last said it
// stood when it is in this place, else beside the place's start; clear of
// every member here; facing the way the host faces once it has been heard.
void place_arriving_joiner(WorldState& world, const NetSession& session);

// The host (member 0) once a state line of it has come; none for a host.
const SessionMember* heard_host(const NetSession& session);

// A joiner that is in the village or shallower than the host is brought down
// to the host's depth (only the relay-assigned host is followed, and only to
// depths the session accepts) and arrives beside it. True when the player was
// moved; the caller fades the screen in.
bool follow_host_down(WorldState& world, const NetSession& session);

// The party step's own rules of this frame, after the session was polled:
// the lobby-code file and, on the playing screen, following the host.
void run_party_rules(LoopState& loop);

// Harness: the player turned towards the first party member, first placed
// beside it with ORVEK_NEAR.
void face_first_party_member(WorldState& world, bool place_near);

// Harness: true while a villager stands near the player and in front of it
// (within NEAR_VIEW_RANGE and NEAR_VIEW_HALF_ANGLE of where it faces), so a
// screenshot now would show the villager large beside or over the party.
constexpr float NEAR_VIEW_RANGE = 7.0f;        // world units
constexpr float NEAR_VIEW_HALF_ANGLE = 0.96f;  // radians either side of the facing (55 degrees)
bool villager_close_in_view(const WorldState& world);
constexpr float NEAR_VIEW_WAIT = 8.0f;  // seconds of game clock the harness waits for it
// Harness: how long the party scene's picture waits for a member in its cast
// pose, in a session (real seconds: the other process and the relay run by
// the wall clock, however slowly this one's frames come) and alone (seconds
// of game clock past ORVEK_WAIT).
constexpr float PARTY_SIGHT_WAIT = 100.0f;
constexpr float LONE_PARTY_POSE_WAIT = 2.0f;
constexpr float NEAR_VIEW_REAL_WAIT = 120.0f;  // real seconds, the most the clear-view wait may take

struct HarnessScene;
// The harness scene "party": the tavern's preview with the player at
// (49.5, 46.2), free to cast; a joiner beside that point. The session comes
// from ORVEK_NET.
constexpr Vec2 PARTY_SCENE_PLAYER{49.5f, 46.2f};
void set_up_party_scene(LoopState& loop, const HarnessScene& scene);
