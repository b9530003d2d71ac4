// The party and voice panel of the pause menu and the pause menu's party block.
#include "shell/party_panel.h"
#include <algorithm>
#include <cmath>
#include "net/net_session.h"
#include "voice/voice_chat.h"
#include "net/protocol_lines.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/hud.h"
#include "shell/roman_numeral.h"
#include "shell/save_files.h"

namespace {

// Party colours by member id modulo 4, RGB bytes.

struct VoiceModeRow {
    // The row's position in the table is the voice_chat value it describes, so the order of the
    // rows must stay matched to those values.
    const char* name;  // on the Mode button
    const char* hint;  // under the buttons; {} is the voice key's label
};
// By the settings' voice_chat value; 4 and above read as Off.
constexpr VoiceModeRow VOICE_MODES[4] = {
    {"Hold", "Hold {} while you talk."},
    {"Always on", "Your mic opens by itself when you speak."},
    {"Off", "Voice chat is off."},
    {"Toggle", "Press {} once to open your mic, press again to close it."},
};

Color color_of(UiColor c) { return color_from_floats(c.r, c.g, c.b, c.a); }
// The channels are bytes 0..255, while the alpha is a fraction 0..1.
Color party_rgba(int r, int g, int b, float a = 1.0f) { return color_of(ui_rgb(r, g, b, a)); }

// The range check comes before the lookup, so a mode of 7 lands on the Off row instead of reading
// past the fourth.
const VoiceModeRow& voice_mode_row(uint8_t mode) { return VOICE_MODES[mode < 4 ? mode : uint8_t(VOICE_OFF)]; }

// Whether a row speaks now: only while voice chat runs.
bool row_is_speaking(const LoopState& loop, const PartyPanelRow& row, double now) {
    if (!loop.voice_chat) return false;
    // The local player's own state comes from the talking flag; the others count as speaking for
    // SPEAKING_SECONDS after they were last heard, which bridges short gaps. The member id is the
    // index into last_heard, and `now` must run on the same clock as its entries.
    if (row.is_self) return loop.voice_chat->talking;
    return now - loop.voice_chat->last_heard[row.member_id] < SPEAKING_SECONDS;
}

// Draws one row and handles its clicks in the same call. The caller must have checked that a
// session exists, since the Report button dereferences it.
void draw_member_row(LoopState& loop, float s, const PartyPanelRow& row, float y, double now) {
    const UiFonts& ui = loop.ui;
    // The layout is 878 units wide and centred, and the row fills the 476 units between cx and rx.
    // With a 1280 wide screen and s = 1, x0 is 201, cx 221 and rx 697.
    const float x0 = loop.screen_w / 2 - 439 * s, cx = x0 + 20 * s, rx = x0 + 496 * s;
    keep_clear(ui, cx, y, 476 * s, 40 * s);
    draw_rectangle(cx, y, 476 * s, 40 * s, party_rgba(21, 18, 25, 0.92f));
    draw_rectangle_lines(cx, y, 476 * s, 40 * s, std::max(1.0f, s), party_rgba(78, 65, 61));
    const UiColor colour = party_colour(row.member_id);
    draw_poly(cx + 20 * s, y + 20 * s, 20, 6.5f * s, 0, color_of(colour));
    const bool speaking = row_is_speaking(loop, row, now);
    if (speaking) {
        UiColor ring = colour;
        // The ring's opacity swings between 0.2 and 1.0, about once every 0.63 seconds.
        ring.a = std::clamp(0.6f + 0.4f * std::sin(10.0f * float(now)), 0.0f, 1.0f);
        draw_poly_lines(cx + 20 * s, y + 20 * s, 30, 11 * s, 0, 2 * s, color_of(ring));
    }
    std::string& text = loop.screen_text;
    text = row.name;
    // Tested before the host's id, so a host sees "(you)" on their own row and the others see
    // "(host)".
    if (row.is_self) text += " (you)";
    else if (row.member_id == 0) text += " (host)";
    draw_ui_text(ui, text, cx + 38 * s, y + 19 * s, 17 * s, ui_rgb(236, 226, 210), true);
    if (row.is_self) {
        const bool muted = loop.settings.mic_muted;
        // A missing microphone or speaker is said here: the party goes on without it.
        const std::string_view problem = loop.voice_chat ? voice_device_problem(*loop.voice_chat) : "";
        // The first match wins: muting hides a device problem, and a problem hides "Talking".
        const std::string_view line = muted              ? "Microphone muted"
                                      : !problem.empty() ? problem
                                      : speaking         ? "Talking"
                                                         : "In the party";
        const bool warn = muted || !problem.empty();
        draw_ui_text(ui, line, cx + 38 * s, y + 34 * s, 12 * s, warn ? ui_rgb(240, 120, 100) : ui_rgb(166, 152, 134),
                     false);
        // The own row ends here, so it never gets the Mute and Report buttons.
        return;
    }
    draw_ui_text(ui, row.place, cx + 38 * s, y + 34 * s, 12 * s, ui_rgb(166, 152, 134), false);
    // Muting goes by name, not by member id, so two members with the same name are muted and
    // unmuted together.
    const bool muted = loop.muted_names.count(row.name) != 0;
    // The position is the button's centre: this one spans rx - 182 to rx - 98 and Report spans rx
    // - 93 to rx - 3, which leaves 5 units between them.
    if (draw_centered_button(ui, muted ? "Unmute" : "Mute", rx - 140 * s, y + 20 * s, 84 * s, 30 * s, true)) {
        click_sound(loop);
        toggle_muted_name(loop.muted_names, row.name, loop.muted_path);
    }
    const bool reported = loop.reported_names.count(row.name) != 0;
    if (draw_centered_button(ui, reported ? "Reported" : "Report", rx - 48 * s, y + 20 * s, 90 * s, 30 * s,
                             !reported)) {
        click_sound(loop);
        report_party_member(*loop.net_session, loop.reported_names, row);
    }
}

void draw_voice_controls(LoopState& loop, float s) {
    const UiFonts& ui = loop.ui;
    Settings& settings = loop.settings;
    const float x0 = loop.screen_w / 2 - 439 * s, y0 = 0.22f * loop.screen_h, cx = x0 + 20 * s;
    const float vy = y0 + 262 * s, bw = 233 * s;
    const bool off = settings.voice_chat == VOICE_OFF || settings.voice_chat >= 4;
    // Off is tested first, so a stored mute does not show while voice chat is off, but it is kept
    // and shows again in the other modes.
    const char* mic_value = off ? "Off" : settings.mic_muted ? "Muted" : "On";
    if (draw_ui_button(ui, "Microphone", mic_value, cx, vy, bw, 34 * s, !off)) {
        settings.mic_muted = !settings.mic_muted;
        save_changed_settings(loop);
        click_sound(loop);
    }
    if (draw_ui_button(ui, "Mode", voice_mode_name(settings.voice_chat), cx + bw + 10 * s, vy, bw, 34 * s, true)) {
        settings.voice_chat = next_voice_chat_mode(settings.voice_chat);
        // An open microphone is not carried over from the old mode into the new one.
        loop.mic_open = false;
        save_changed_settings(loop);
        click_sound(loop);
    }
    // Built after the Mode button is handled, so a click already shows the new mode's hint in this
    // frame.
    const std::string hint =
        voice_mode_hint(settings.voice_chat, binding_to_label(settings.bindings[ACTION_VOICE]));
    draw_ui_text(ui, hint, cx, vy + 50 * s, 13 * s, ui_rgb(160, 148, 130), false);
    settings.voice_vol = draw_level_slider(ui, "Voice volume", cx, vy + 76 * s, 476 * s, settings.voice_vol);
    settings.mic_sens =
        draw_level_slider(ui, "Mic sensitivity (always-on mode)", cx, vy + 124 * s, 476 * s, settings.mic_sens);
    if (is_mouse_released(MOUSE_LEFT)) save_changed_settings(loop);  // a slider's change, when the button comes up
}

}  // namespace

std::string member_place(const PartyMember& member) {
    // The tavern is tested first because a member in it can have the village flag set as well.
    if (member.in_tavern) return "Goblin Tavern";
    if (member.in_village) return "Dadaziriv";
    return "Depth " + format_roman_numeral(member.depth);
}

void build_party_rows(const NetSession& session, std::vector<PartyPanelRow>& rows) {
    rows.clear();
    // The session's member list leaves out the local player, so that row is added here. An own id
    // of 7 becomes 3.
    rows.push_back(PartyPanelRow{session.name, {}, std::min<uint8_t>(session.own_id, 3), true});
    for (const SessionMember& m : session.members)
        rows.push_back(PartyPanelRow{m.shown.name, member_place(m.shown), m.shown.member_id, false});
    // With own id 2 and members 3 and 0 the order becomes 0, 2, 3. On equal ids the own row stays
    // ahead, because it was pushed first and the sort is stable.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PartyPanelRow& a, const PartyPanelRow& b) { return a.member_id < b.member_id; });
}

std::string_view voice_mode_name(uint8_t mode) { return voice_mode_row(mode).name; }

std::string voice_mode_hint(uint8_t mode, std::string_view voice_key_label) {
    std::string hint = voice_mode_row(mode).hint;
    // With the label "V" the first mode reads "Hold V while you talk." Only the first {} is
    // replaced, and hints without one stay as they are.
    if (size_t at = hint.find("{}"); at != std::string::npos) hint.replace(at, 2, voice_key_label);
    return hint;
}

bool toggle_muted_name(std::set<std::string>& muted, const std::string& name, const std::string& path) {
    // erase returns 0 when the name was not in the set, which means this call has to mute it;
    // otherwise the erase has already unmuted it.
    const bool now_muted = muted.erase(name) == 0;
    if (now_muted) muted.insert(name);
    write_save_file(path, format_muted_names(muted));  // a failed write is tried again with the next change
    return now_muted;
}

void report_party_member(NetSession& session, std::set<std::string>& reported, const PartyPanelRow& row) {
    // With a zero address family nothing is sent, yet the name is still remembered and the button
    // reads "Reported".
    if (session.server.family != 0) send_member_line(session, write_report_line(row.member_id, REPORT_REASON));
    reported.insert(row.name);
}

std::string shown_lobby_code(std::string_view code, bool show) {
    // The number of bullets is fixed, so it does not give away the code's length.
    if (!show) return "\u2022\u2022\u2022\u2022\u2022\u2022";
    // The second part takes all that is left: "ABCDEF" gives "ABC-DEF" and "ABCDEFG" gives
    // "ABC-DEFG".
    if (code.size() == 6 || code.size() == 7) return std::string(code.substr(0, 3)) + "-" + std::string(code.substr(3));
    return std::string(code);
}

void run_pause_party_block(LoopState& loop, float s) {
    if (!loop.net_session) {
        // Cleared so that a later session does not start with the panel already open.
        loop.party_panel = false;
        return;
    }
    const UiFonts& ui = loop.ui;
    const NetSession& session = *loop.net_session;
    const float x0 = loop.screen_w / 2 - 439 * s, y0 = 0.22f * loop.screen_h, bx = x0 + 710 * s;
    if (!session.code.empty()) {
        draw_ui_text(ui, "Lobby code", x0 + 542 * s, y0 + 244 * s, 16 * s, ui_rgb(233, 202, 151), true);
        keep_clear(ui, x0 + 542 * s, y0 + 254 * s, 240 * s, 40 * s);
        draw_rectangle(x0 + 542 * s, y0 + 254 * s, 240 * s, 40 * s, party_rgba(21, 18, 25, 0.92f));
        draw_rectangle_lines(x0 + 542 * s, y0 + 254 * s, 240 * s, 40 * s, std::max(1.0f, s), party_rgba(78, 65, 61));
        draw_shadow_text(ui, shown_lobby_code(session.code, loop.show_code), x0 + 662 * s, y0 + 281 * s, 22 * s,
                         ui_rgb(238, 224, 198), true);
        if (draw_centered_button(ui, loop.show_code ? "Hide" : "Show", x0 + 835 * s, y0 + 274 * s, 86 * s, 40 * s,
                                 true)) {
            // The code above is already drawn, so the change shows from the next frame.
            loop.show_code = !loop.show_code;
            click_sound(loop);
        }
    }
    if (session.self_hosted && !session.port_status.empty())
        draw_wrapped_text(ui, session.port_status, bx, y0 + 317 * s, 336 * s, 14 * s, ui_rgb(175, 198, 219));
    if (draw_centered_button(ui, loop.party_panel ? "Show character" : "Party & voice", bx, y0 + 352 * s, 336 * s,
                             42 * s, true)) {
        click_sound(loop);
        loop.party_panel = !loop.party_panel;
    }
}

void run_party_panel(LoopState& loop, float s) {
    if (!loop.net_session || !loop.party_panel) return;
    const UiFonts& ui = loop.ui;
    const NetSession& session = *loop.net_session;
    const float x0 = loop.screen_w / 2 - 439 * s, y0 = 0.22f * loop.screen_h;
    const float cx = x0 + 20 * s, rx = x0 + 496 * s;
    keep_clear(ui, x0 - 2 * s, y0 - 2 * s, 520 * s, 418 * s);
    // Opaque, and 2 units larger than the border on every side, so that what lies underneath does
    // not show through.
    draw_rectangle(x0 - 2 * s, y0 - 2 * s, 520 * s, 418 * s, party_rgba(16, 12, 19));
    draw_rectangle_lines(x0, y0, 516 * s, 414 * s, 1.5f, party_rgba(200, 160, 100, 0.5f));

    std::vector<PartyPanelRow>& rows = loop.party_rows;
    build_party_rows(session, rows);
    std::string& text = loop.screen_text;
    // The extra one is the local player, who is not in the member list.
    text = "Party  " + std::to_string(session.members.size() + 1) + "/4";
    draw_ui_text(ui, text, cx, y0 + 32 * s, 22 * s, ui_rgb(240, 222, 187), true);

    const char* status = session.joined ? "Online" : session.reconnecting ? "Reconnecting\u2026" : "Offline";
    const UiColor status_colour = session.joined         ? ui_rgb(130, 220, 140)
                                  : session.reconnecting ? ui_rgb(240, 170, 90)
                                                         : ui_rgb(240, 120, 100);
    // The width is measured first so that the text can end at rx, with the dot 10 units to its
    // left.
    const float sw = measure_ui_text(ui, status, 15 * s, false);
    draw_ui_text(ui, status, rx - sw, y0 + 32 * s, 15 * s, status_colour, false);
    draw_poly(rx - sw - 10 * s, y0 + 27 * s, 20, 4.5f * s, 0, color_of(status_colour));

    // Taken once for all rows, so the speaking rings pulse in step.
    const double now = time_since_start();
    for (size_t k = 0; k < rows.size(); ++k) {
        // Four rows start at 64, 110, 156 and 202, so the last ends at 242, above the voice
        // controls at 262. A fifth row would run into them.
        draw_member_row(loop, s, rows[k], y0 + 64 * s + 46 * s * float(k), now);
        // The row's clicks act on the loop, so the session is checked again before the next row
        // uses it.
        if (!loop.net_session) return;
    }
    // Only the own row exists, so the text takes the space of the second row.
    if (rows.size() == 1)
        draw_ui_text(ui, TEXT_NOBODY_HERE, cx, y0 + 124 * s, 15 * s, ui_rgb(160, 148, 130), false);
    draw_voice_controls(loop, s);
}
