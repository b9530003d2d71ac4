/*
 * Draws the quest tracker, the village's stock lines and build bar, and the party list with its
 * health bars, and reports the screen boxes these panels take. Each box comes from one small
 * function that both the drawing and list_panel_boxes call, so the reported areas follow the drawn
 * ones when a layout changes. For the party list, session members and the local player are first
 * turned into the same kind of row, sorted by id, and then given a tag, a status line and a bar.
 * Sizes are in UI units multiplied by a scale taken from the screen's width and height. The text
 * buffers are shared and kept between frames, so a text must be drawn before the next one is
 * written.
 */
#include "shell/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "game/scalar.h"
#include "game/tables.h"
#include "net/net_session.h"
#include "platform/input.h"
#include "platform/draw.h"
#include "shell/hud.h"
#include "village/village_menus.h"
#include "shell/roman_numeral.h"
#include "village/village_quests.h"
#include "village/village_tables.h"
#include "voice/voice_chat.h"
#include "shell/screen_colours.h"

namespace {

struct PanelText {
    std::string line;
    std::vector<PartyRow> rows;
};
// One static object, so the string and the row list keep their capacity from frame to frame. Every
// caller gets the same one: a reference kept across another panel's drawing sees its text
// replaced.
PanelText& panel_text() {
    static PanelText text;
    return text;
}

// The quest tracker: up while a quest is taken, and always in the village.
bool quest_tracker_shown(const WorldState& world) { return world.village.q_active || world.in_village; }
ScreenBox quest_tracker_box(const WorldState& world, float s) {
    // The first text line's height. In the village it is lower, to clear the stock and key lines
    // at 60 and 84. At scale 1 there, the box runs from 97 to 158, or to 180 with a letter, whose
    // line stands at 166.
    const float y0 = (world.in_village ? 121 : 79) * s;
    return {16 * s, y0 - 24 * s, 324 * s, (world.village.letter_held ? 83 : 61) * s};
}

// The build bar's eight slots at UI scale s: slot i (1..8) is a panel 112
// units wide, 118 units after the one before, the first from w / 2 - 469.
constexpr float BUILD_SLOT_PITCH = 118, BUILD_SLOT_WIDTH = 112, BUILD_SLOT_HEIGHT = 58;
float build_bar_top(float h, float s) { return h - 210 * s; }
ScreenBox build_bar_box(float w, float h, float s) {
    // Seven pitches and one width make 938 units, twice 469, so the bar is centred: at 1920 wide
    // and scale 1 it runs from 491 to 1429.
    return {w / 2 - 469 * s, build_bar_top(h, s), (7 * BUILD_SLOT_PITCH + BUILD_SLOT_WIDTH) * s, BUILD_SLOT_HEIGHT * s};
}

// The party list of `rows` rows: at the top right, under the map while it is shown.
ScreenBox party_list_box(const WorldState& world, size_t rows, float w, float h, float s) {
    // The map's height is capped at 0.3 of the screen. At scale 1 and 1080 high, a map of 64 rows
    // gives 29 + 166.4 = 195.4, while one of 200 rows would give 520 and is held to 324, so the
    // list starts at 353.
    const float y = world.map_shown ? 29 * s + std::min(2.6f * s * float(world.map.height), 0.3f * h) : 18 * s;
    // A heading of 32 units and 43 for each row: four rows make 204. The list ends 16 units from
    // the right edge.
    return {w - 224 * s, y, 208 * s, 32 * s + 43 * s * float(rows)};
}
// Shared by the drawing and list_panel_boxes, so no box is reported while only the status line is
// shown.
bool party_list_shown(const NetSession& session) { return session.joined && !session.ended; }

void draw_quest_tracker(const WorldState& world, const UiFonts& ui, float s) {
    const VillageState& v = world.village;
    if (!quest_tracker_shown(world)) return;
    const ScreenBox box = quest_tracker_box(world, s);
    // Undoes the 24 units quest_tracker_box took off, giving back the first text line's height.
    const float y0 = box.y + 24 * s;
    panel(box.x, box.y, box.w, box.h, s);
    const UiColor title = ui_rgb(240, 214, 150), body = ui_rgb(200, 190, 170);
    // Without a quest the tracker is up only in the village, so the other branch can point to the
    // Elder there.
    if (v.q_active) {
        draw_ui_text(ui, village_quest(v.quest).title, 29 * s, y0, 19 * s, title, true);
        draw_ui_text(ui, quest_tracker_line(v), 29 * s, y0 + 23 * s, 16 * s, body, false);
    } else {
        draw_ui_text(ui, "Speak with the Elder", 29 * s, y0, 19 * s, title, true);
        draw_ui_text(ui, "The great tree, north of the plaza", 29 * s, y0 + 23 * s, 16 * s, body, false);
    }
    if (v.letter_held) {
        std::string& line = panel_text().line;
        line = "Letter for ";
        line += letter_recipient_name(v.letter);
        draw_ui_text(ui, line, 29 * s, y0 + 45 * s, 15 * s, ui_rgb(160, 200, 255), false);
    }
}

void draw_build_bar(const WorldState& world, const UiFonts& ui, float w, float h, float s) {
    const ScreenBox bar = build_bar_box(w, h, s);
    const float yb = bar.y;
    char line[96];
    for (uint8_t i = 1; i <= 8; ++i) {
        // xi lies 3 units left of the slot's panel; adding 59 to it, 3 plus half of 112, gives the
        // middle, on which the texts are centred.
        const float xi = bar.x - 3 * s + float(i - 1) * BUILD_SLOT_PITCH * s;
        const bool chosen = i == world.village.build_piece;
        draw_panel(ui, xi + 3 * s, yb, BUILD_SLOT_WIDTH * s, BUILD_SLOT_HEIGHT * s, chosen);
        // The name is passed with its length because a string view need not end in a null.
        // snprintf cuts a text too long for the buffer.
        std::snprintf(line, sizeof line, "%u  %.*s", unsigned(i), int(BUILD_PIECES[i].name.size()),
                      BUILD_PIECES[i].name.data());
        draw_shadow_text(ui, line, xi + 59 * s, yb + 24 * s, 14 * s, chosen ? ui_rgb(255, 230, 160) : ui_rgb(190, 180, 160),
                         false);
        const BuildPiece& p = BUILD_PIECES[i];
        // The same three forms and limits as build_slot_cost, written into the local buffer
        // without making a string: change both together.
        if (i <= 5) std::snprintf(line, sizeof line, "%u wood", unsigned(p.logs));
        else if (i <= 7) std::snprintf(line, sizeof line, "%uw %us", unsigned(p.logs), unsigned(p.stones));
        else std::snprintf(line, sizeof line, "%u stone", unsigned(p.stones));
        draw_shadow_text(ui, line, xi + 59 * s, yb + 46 * s, 13 * s, ui_rgb(170, 160, 140), false);
    }
    draw_shadow_text(ui,
                     "BUILDING   \u00b7   wheel / 1-8 choose   \u00b7   click to plan a blueprint   \u00b7   [E] add "
                     "logs   \u00b7   [X] remove   \u00b7   [B] done",
                     w / 2, yb - 14 * s, 15 * s, ui_rgb(160, 210, 255), false);
}

void draw_village_lines(const WorldState& world, const UiFonts& ui, float w, float h, float s) {
    const VillageState& v = world.village;
    char line[96];
    std::snprintf(line, sizeof line, "Wood %u   Stone %u   Iron %u", v.inv[ITEM_WOOD], v.inv[ITEM_STONE],
                  v.inv[ITEM_IRON_ORE]);
    draw_ui_text(ui, line, 26 * s, 60 * s, 17 * s, ui_rgb(230, 210, 170), false);
    draw_ui_text(ui, "[B] Build   [I] Pack", 26 * s, 84 * s, 14 * s, ui_rgb(200, 190, 170, 0.7f), false);
    if (v.raid_wave != 0)
        draw_shadow_text(ui, "THE VILLAGE IS UNDER ATTACK", w / 2, 110 * s, 26 * s, ui_rgb(255, 120, 90), true);
    if (v.build_mode) draw_build_bar(world, ui, w, h, s);
}

// Copies a remote member's shown state into the form local_row also fills, so status, place and
// bar are worked out alike for everyone. `local` is left at its default.
PartyRow member_row(const PartyMember& m) {
    PartyRow r;
    r.name = m.name;
    r.member_id = m.member_id;
    r.casting = m.casting_spell;
    r.weapon = m.held_weapon;
    r.health = m.health;
    r.max_health = m.max_health;
    r.guard = m.guard_raise;
    r.roll = m.dodge_timer;
    r.drink = m.drink_timer;
    r.ward = m.ward_timer;
    r.swing = m.swing_left;
    r.depth = m.depth;
    r.in_village = m.in_village;
    r.in_tavern = m.in_tavern;
    return r;
}

PartyRow local_row(const NetSession& session, const WorldState& world) {
    const PlayerState& p = world.player;
    PartyRow r;
    r.name = session.name;
    r.member_id = session.own_id;
    // 0xFF means no spell, since party_row_status takes only values below SPELL_COUNT. The last
    // spell counts as being cast while its cooldown runs, unless the player is dead.
    r.casting = p.spell_cooldown > 0 && !p.dead ? p.last_spell : 0xFF;
    r.weapon = p.weapon;
    r.health = p.health;
    r.max_health = p.max_health;
    r.guard = p.guard_ease;
    r.roll = p.roll_timer;
    r.drink = p.drink_timer;
    // The invulnerability timer is read as a ward only if the last spell was the Silver Ward, so
    // other invulnerability is not shown as one. It is capped at 2: 3.5 left gives 2.
    r.ward = p.last_spell == SPELL_SILVER_WARD ? std::min(p.invuln_timer, 2.0f) : 0.0f;
    r.swing = p.swing_timer;
    r.depth = world.depth;
    r.in_village = world.in_village;
    r.in_tavern = world.village.in_tavern;
    r.local = true;
    return r;
}

void draw_party_list(const NetSession& session, const WorldState& world, const VoiceChatState* voice,
                     const UiFonts& ui, float w, float h, float s) {
    PanelText& text = panel_text();
    build_party_rows(text.rows, session, world);
    const std::vector<PartyRow>& rows = text.rows;
    // Looked up after the sort, which moves rows about. The pointer holds because the list is not
    // changed again while drawing.
    const PartyRow* me = nullptr;
    for (const PartyRow& r : rows)
        if (r.local) me = &r;
    const size_t n = rows.size();
    const ScreenBox box = party_list_box(world, n, w, h, s);
    const float x = box.x, y = box.y;
    panel(box.x, box.y, box.w, box.h, s);
    draw_ui_text(ui, "Party", x + 12 * s, y + 20 * s, 16 * s, ui_rgb(235, 214, 173), true);
    char count[32];
    std::snprintf(count, sizeof count, "%zu / 4", n);
    // Right-aligned: the text's measured width is taken off the right margin at 196. The tags
    // below do the same.
    draw_ui_text(ui, count, x + 196 * s - measure_ui_text(ui, count, 13 * s, false), y + 20 * s, 13 * s,
                 ui_rgb(179, 164, 144), false);
    const double now = time_since_start();  // the clock voice chat stamps payloads with
    for (size_t i = 0; i < n; ++i) {
        const PartyRow& r = rows[i];
        const float t = y + 27 * s + 43 * s * float(i);
        // Taken from the member id and not the row number, so a member keeps the colour when
        // others come or go.
        const UiColor colour = party_colour(r.member_id);
        draw_rectangle(x + 9 * s, t + 4 * s, 2 * s, 32 * s, to_color(colour));
        draw_ui_text(ui, r.name, x + 18 * s, t + 15 * s, 15 * s, ui_rgb(236, 226, 211), true);
        const std::string_view tag = party_row_tag(r, voice, now);
        if (!tag.empty()) {
            const UiColor tc = tag == "Speaking" ? ui_rgb(162, 224, 165) : ui_rgb(180, 163, 137);
            draw_ui_text(ui, tag, x + 196 * s - measure_ui_text(ui, tag, 12 * s, false), t + 15 * s, 12 * s, tc, false);
        }
        UiColor lc;
        // write_party_row_line sets `lc` on every path. With no local row, r would be compared
        // with itself and count as being in the same place.
        write_party_row_line(text.line, r, me ? *me : r, lc);
        draw_ui_text(ui, text.line, x + 18 * s, t + 30 * s, 13 * s, lc, false);
        draw_rectangle(x + 18 * s, t + 34 * s, 178 * s, 2 * s, rgba(59, 48, 53));
        UiColor fill = colour;
        fill.a = 0.9f;
        // Clamped so that health below zero or above the maximum keeps the bar within its track:
        // 30 of 120 fills 44.5 of the 178 units.
        draw_rectangle(x + 18 * s, t + 34 * s, 178 * s * clamp01(r.health / r.max_health), 2 * s, to_color(fill));
    }
}

}  // namespace

std::string quest_tracker_line(const VillageState& v) {
    return quest_goal_met(v) ? std::string("Done. Return to the Elder.") : quest_progress_text(v);
}

std::string build_slot_cost(uint8_t piece) {
    // Piece 0 is not a slot, and a number past the table would index out of bounds: both give an
    // empty text. A piece 6 costing 4 logs and 2 stones reads "4w 2s".
    if (piece < 1 || piece >= BUILD_PIECES.size()) return "";
    const BuildPiece& p = BUILD_PIECES[piece];
    if (piece <= 5) return std::to_string(p.logs) + " wood";
    if (piece <= 7) return std::to_string(p.logs) + "w " + std::to_string(p.stones) + "s";
    return std::to_string(p.stones) + " stone";
}

// The player is not taken from session.members but added from the live world, so the own row does
// not wait for the network. With own id 1 and members 2 and 0, the rows come out as 0, 1, 2: the
// host, id 0, leads.
void build_party_rows(std::vector<PartyRow>& rows, const NetSession& session, const WorldState& world) {
    rows.clear();
    for (const SessionMember& m : session.members) rows.push_back(member_row(m.shown));
    rows.push_back(local_row(session, world));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PartyRow& a, const PartyRow& b) { return a.member_id < b.member_id; });
}

// The first match wins, so the order is the priority: a fallen member reads "Fallen" whatever
// timers still run, and a cast hides a dodge. An empty result leaves `colour` as the caller set
// it.
std::string_view party_row_status(const PartyRow& r, UiColor& colour) {
    if (r.health <= 0) {
        colour = ui_rgb(217, 110, 98);
        return "Fallen";
    }
    // Also the bounds check for SPELLS: 0xFF, no spell, falls through to the timers.
    if (r.casting < SPELL_COUNT) {
        colour = spell_ui_colour(r.casting);
        return SPELLS[r.casting].name;
    }
    if (r.drink > 0) return colour = ui_rgb(226, 173, 107), "Drinking flask";
    if (r.roll > 0) return colour = ui_rgb(197, 180, 218), "Dodging";
    // A guard only slightly raised is not reported: 0.3 falls through to the ward and swing tests.
    if (r.guard > 0.35f) return colour = ui_rgb(227, 193, 124), "Guarding";
    if (r.ward > 0) return colour = ui_rgb(175, 226, 255), "Silver Ward";
    if (r.swing > 0) return colour = ui_rgb(220, 202, 173), "Attacking";
    return "";
}

void write_party_row_line(std::string& out, const PartyRow& r, const PartyRow& me, UiColor& colour) {
    // Depth counts only outside the village, so two members in the village match even if their
    // depth values differ.
    const bool same_place = r.in_village == me.in_village && r.in_tavern == me.in_tavern &&
                            (r.in_village || r.depth == me.depth);
    // Set first, because party_row_status overwrites it only when it has something to report.
    colour = ui_rgb(180, 166, 149);
    if (same_place) {
        const std::string_view status = party_row_status(r, colour);
        if (!status.empty()) out = status;
        else out = r.weapon < WEAPONS.size() ? WEAPONS[r.weapon].name : std::string_view();
        return;
    }
    // The tavern is tested before the village, so a member with both flags set reads as being in
    // the tavern.
    if (r.in_tavern) out = "Goblin Tavern";
    else if (r.in_village) out = "Dadaziriv";
    else {
        out = "Depth ";
        out += format_depth_numeral(r.depth);
    }
}

// Speaking outranks the fixed tags, and "You" outranks "Host", so a hosting player's own row reads
// "You". A null `voice` skips the speaking tests.
std::string_view party_row_tag(const PartyRow& r, const VoiceChatState* voice, double now) {
    if (voice) {
        if (r.local && voice->talking) return "Speaking";
        // `now` must come from the clock that stamped last_heard, or the difference means nothing.
        if (now - voice->last_heard[r.member_id] < SPEAKING_SECONDS) return "Speaking";
    }
    if (r.local) return "You";
    if (r.member_id == 0) return "Host";
    return "";
}

void draw_village_panels(const WorldState& world, const UiFonts& ui, float w, float h) {
    const float s = ui_scale_for(w, h);
    // Called outside the village too: the tracker tests for itself whether it is shown, as a quest
    // keeps it up anywhere.
    draw_quest_tracker(world, ui, s);
    if (world.in_village) draw_village_lines(world, ui, w, h, s);
}

void draw_session_panels(const NetSession& session, const WorldState& world, const VoiceChatState* voice,
                         const UiFonts& ui, float w, float h) {
    const float s = ui_scale_for(w, h);
    // Before joining and after the end there is no list, and the session's status stands at the
    // top middle instead, reddish once it has ended.
    if (!party_list_shown(session)) {
        draw_shadow_text(ui, session.status, w / 2, 30 * s, 18 * s,
                         session.ended ? ui_rgb(240, 120, 100) : ui_rgb(150, 210, 255), false);
        return;
    }
    draw_party_list(session, world, voice, ui, w, h, s);
}

void list_panel_boxes(std::vector<ScreenBox>& out, const WorldState& world, const NetSession* session, float w,
                      float h) {
    // The list is rebuilt on each call; add_hud_panel_boxes then appends, so the clear has to come
    // before it.
    out.clear();
    add_hud_panel_boxes(out, world, w, h);
    const float s = ui_scale_for(w, h);
    if (!world.player.dead) {  // the village panels are not drawn over a fallen player
        if (quest_tracker_shown(world)) out.push_back(quest_tracker_box(world, s));
        // Needs both flags, as the bar is drawn only from draw_village_lines, which runs only in
        // the village.
        if (world.in_village && world.village.build_mode) out.push_back(build_bar_box(w, h, s));
    }
    // A row for each member and one for the player (build_party_rows).
    if (session && party_list_shown(*session))
        out.push_back(party_list_box(world, session->members.size() + 1, w, h, s));
}
