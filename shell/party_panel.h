// The party and voice panel of the pause menu, and the pause menu's party
// block (lobby code, hosting status, the panel's button): the members with
// their place and speaking ring, mute and report, and the voice controls.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include "game/party_member.h"
#include "shell/settings.h"
#include "shell/ui.h"

struct LoopState;
struct NetSession;

// One row of the member list, rebuilt every frame.
struct PartyPanelRow {
    std::string name;
    std::string place;      // empty for this player
    uint8_t member_id = 0;  // 0 is the host; this player's own id capped at 3
    bool is_self = false;
};

// The reason every report from the pause menu carries.
inline constexpr std::string_view REPORT_REASON = "reported from the pause menu";
inline constexpr std::string_view TEXT_NOBODY_HERE = "Nobody else here yet. Share the lobby code with a friend.";


// Where a member is: "Goblin Tavern", "Dadaziriv", else "Depth {Roman numeral}".
std::string member_place(const PartyMember& member);

// This player's row first, then each member; then stably sorted by member id,
// so the host comes first. `rows` is refilled (its capacity kept).
void build_party_rows(const NetSession& session, std::vector<PartyPanelRow>& rows);

// The Mode button's name and the hint under the buttons; {} in a hint is the voice key's label.
std::string_view voice_mode_name(uint8_t mode);
std::string voice_mode_hint(uint8_t mode, std::string_view voice_key_label);

// Mutes or unmutes `name` and writes the whole set to `path` (a failed write
// leaves the set changed). True when the name is muted afterwards.
bool toggle_muted_name(std::set<std::string>& muted, const std::string& name, const std::string& path);

// Sends "RP {id} reported from the pause menu" to the session's server (a
// failed send is ignored) and remembers the name as reported.
void report_party_member(NetSession& session, std::set<std::string>& reported, const PartyPanelRow& row);

// A lobby code as the pause menu shows it: "ABC-DEF" for 6 or 7 characters,
// whole otherwise; six bullets while hidden.
std::string shown_lobby_code(std::string_view code, bool show);

// The pause menu's party block (while a session exists) and the panel over
// the character panel (while a session exists and `party_panel` is set).
// Without a session `party_panel` is cleared.
void run_pause_party_block(LoopState& loop, float s);
void run_party_panel(LoopState& loop, float s);
