// The playing screen's panels beside the HUD: the quest tracker, the
// village's resource line, the raid warning and the build bar; and, in a
// party, the session's status line or the party list. They only read.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "game/world.h"
#include "mesh/screen_point.h"
#include "shell/ui.h"

struct NetSession;
struct VoiceChatState;

// Quest tracker, resource line, raid warning and build bar (the caller skips
// them while the player is dead). w and h: the logical window size.
void draw_village_panels(const WorldState& world, const UiFonts& ui, float w, float h);
// The session's status line, or the party list once joined. `voice` may be null.
void draw_session_panels(const NetSession& session, const WorldState& world, const VoiceChatState* voice,
                         const UiFonts& ui, float w, float h);
// The boxes of every panel the playing screen draws over the scene, the
// HUD's (add_hud_panel_boxes) and these (the quest tracker, the build bar
// and the party list, each while drawn), into `out` (emptied first; it keeps
// its room). `session` may be null. The scene's name plates keep clear of them.
void list_panel_boxes(std::vector<ScreenBox>& out, const WorldState& world, const NetSession* session, float w,
                      float h);
// The tracker's second line: "Done. Return to the Elder." or the progress.
std::string quest_tracker_line(const VillageState& village);
// The build bar's cost line of slot 1..8: "4 wood", "4w 1s", "4 stone".
std::string build_slot_cost(uint8_t piece);

// One row of the party list, made afresh every frame.
struct PartyRow {
    std::string_view name;
    uint8_t member_id = 0;
    uint8_t casting = 0xFF;      // spell 0..11, 0xFF none
    uint64_t weapon = 0;
    float health = 0, max_health = 0;
    float guard = 0, roll = 0, drink = 0, ward = 0, swing = 0;  // guard raise 0..1; the rest seconds left
    uint32_t depth = 0;
    uint8_t in_village = 0, in_tavern = 0;
    bool local = false;          // the player at this screen
};
// The rows of the party list: the session's members and the local player,
// sorted by member id (stable).
void build_party_rows(std::vector<PartyRow>& rows, const NetSession& session, const WorldState& world);
// The row's status ("Fallen", a spell, "Drinking flask", ...) and its colour; empty when none applies.
std::string_view party_row_status(const PartyRow& row, UiColor& colour);
// The row's second line seen from `me`: its status or weapon in the same
// place, else its place ("Goblin Tavern", "Dadaziriv", "Depth IV").
void write_party_row_line(std::string& out, const PartyRow& row, const PartyRow& me, UiColor& colour);
// "Speaking", "You", "Host" or "" for the row; `now` in shell seconds.
std::string_view party_row_tag(const PartyRow& row, const VoiceChatState* voice, double now);
