// The multiplayer menu screen: its four pages and the connecting page.
#include "shell/multiplayer_menu.h"
#include "shell/party_step.h"
#include <string>
#include <vector>
#include "net/name_rules.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/menu_backdrop.h"
#include "shell/save_files.h"

namespace {

// TITLE also colours the typed text and the connecting line, HINT the explanations, LABEL the
// field names and ERROR_TEXT the refusal on a form.
const UiColor TITLE = ui_rgb(240, 224, 196);
const UiColor HINT = ui_rgb(190, 172, 146);
const UiColor LABEL = ui_rgb(232, 190, 110);
const UiColor ERROR_TEXT = ui_rgb(230, 110, 90);
// The field boxes take the button palette: lit while focused.
const UiColor FIELD_FILL = ui_rgb(21, 18, 25, 0.92f);
const UiColor FIELD_EDGE = ui_rgb(78, 65, 61);
const UiColor FIELD_LIT_FILL = ui_rgb(64, 46, 37, 0.96f);
const UiColor FIELD_LIT_EDGE = ui_rgb(207, 159, 87);

// draw_field starts its box 240 units left of the middle, which is half of FIELD_W: a new width
// needs that offset changed with it.
constexpr float FIELD_W = 480, FIELD_H = 56;  // logical pixels times s
constexpr float REFUSE_VOLUME = 0.6f, CHIME_VOLUME = 0.8f;

struct MenuEntry {
    const char* title;
    const char* subtitle;
    MultiplayerPage page;
};
// Drawn top to bottom, 74 units apart, with Back at 262: a fourth entry would stand at 222, only
// 40 units above it.
constexpr MenuEntry MENU_ENTRIES[] = {
    {"Host online", "Create a party on the multiplayer server", MP_PAGE_HOST_ONLINE},
    {"Host on my PC", "Run the party from this computer", MP_PAGE_HOST_PC},
    {"Join a party", "Enter a lobby code from a friend", MP_PAGE_JOIN},
};

Color to_draw_color(UiColor c) { return color_from_floats(c.r, c.g, c.b, c.a); }

// Only asks for the change: the calling function runs on, so a caller with more code after this
// has to return.
void go_to_page(LoopState& loop, uint8_t page) { loop.next_screen = ScreenState{Screen::MultiplayerMenu, page, {}}; }

// Plain range tests keep the answer free of the locale, and whatever passes is ASCII, so the later
// cast to char loses nothing.
bool is_name_char(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One field: its label, its box (a press inside focuses it) and its text
// with the blinking cursor while focused.
void draw_field(LoopState& loop, float s, std::string_view label, const std::string& text, float y,
                uint8_t field) {
    const UiFonts& ui = loop.ui;
    const float x = loop.screen_w / 2 - 240 * s;
    draw_ui_text(ui, label, x, y, 18 * s, LABEL, true);
    const float top = y + 12 * s, w = FIELD_W * s, h = FIELD_H * s;
    // The press is taken before `focused` is read, so the box lights in the same frame. Text typed
    // in that frame has already gone to the field focused before.
    if (is_mouse_pressed(MOUSE_LEFT) && is_mouse_over(x, top, w, h)) loop.mp.focus = field;
    const bool focused = loop.mp.focus == field;
    keep_clear(ui, x, top, w, h);
    draw_rectangle(x, top, w, h, to_draw_color(focused ? FIELD_LIT_FILL : FIELD_FILL));
    draw_rectangle_lines(x, top, w, h, std::max(1.0f, s), to_draw_color(focused ? FIELD_LIT_EDGE : FIELD_EDGE));
    // The cursor goes onto this copy, never into the name or code itself.
    std::string& shown = loop.screen_text;  // reused every frame
    shown = text;
    // Half a second on, half a second off: a clock of 3.2 gives 6, even, and draws "_"; 3.6 gives
    // 7 and draws a space.
    if (focused) shown += (int64_t(loop.game_clock * 2) % 2 == 0) ? "_" : " ";
    draw_ui_text(ui, shown, x + 16 * s, top + 36 * s, 25 * s, TITLE, false);
}

// The form stays up. It draws its message before it acts, so a refusal shows from the next frame.
void refuse(LoopState& loop, std::string message) {
    play_effect(loop, SFX_HIT, REFUSE_VOLUME);
    loop.mp.message = std::move(message);
}

// Into play with a session: the profile's world from a seed of this frame.
void start_party_play(LoopState& loop) {
    play_effect(loop, SFX_CHIME, CHIME_VOLUME);
    // The new world must be in place first, since the joiner is then placed in *loop.world.
    replace_world(loop, load_profile(loop, uint64_t(loop.frame_count) ^ loop.world_seed));
    // A joiner comes into the village beside the host (or, with the host
    // away or not heard yet, beside the village's start), facing its way.
    if (loop.net_session && !loop.net_session->is_host) place_arriving_joiner(*loop.world, *loop.net_session);
    loop.mp.host_wait = 0;
    loop.new_best = false;
    // Play opens fully black, as draw_fade uses this value as the opacity of its cover.
    loop.fade = 1.0f;
    loop.next_screen = ScreenState{Screen::Playing, 0, {}};
}

// The form's action: check the name, open the session, and go on.
void act_on_form(LoopState& loop, uint8_t page) {
    // The name can come from mp_name.txt and not from typing, so the field's own filter is not
    // enough here.
    if (auto refusal = validate_player_name(loop.party_name, {})) {
        refuse(loop, std::string(*refusal));
        return;
    }
    // Used by the two hosting calls; joining takes the code and no seed.
    const uint64_t seed = party_seed(loop.frame_count, loop.world_seed);
    NetOpenResult opened = page == MP_PAGE_HOST_PC ? host_on_pc(loop.party_name, seed)
                           : page == MP_PAGE_JOIN  ? join_by_code(loop.party_name, loop.mp.code)
                                                   : host_online_lobby(loop.party_name, seed);
    // An empty session means failure. Leaving here keeps the old session, the saved name and the
    // page as they were.
    if (!opened.session) {
        refuse(loop, std::move(opened.error));
        return;
    }
    save_party_name(loop.party_name);  // a failed write is told in a toast
    loop.mp.message.clear();
    loop.net_session = std::move(opened.session);  // closes any session before it
    loop.party_end_shown = false;
    // A joiner's session is open but may not be accepted yet, so the connecting page calls
    // start_party_play later. A host goes into play at once.
    if (page == MP_PAGE_JOIN) {
        // An attempt cancelled after 1.5 seconds of waiting leaves 1.5 here, which would shorten
        // the next wait to half a second.
        loop.mp.host_wait = 0;
        go_to_page(loop, MP_PAGE_CONNECTING);
        return;
    }
    start_party_play(loop);
}

void run_menu_page(LoopState& loop, float s) {
    const float w = loop.screen_w, h = loop.screen_h;
    draw_shadow_text(loop.ui, "Up to four players", w / 2, 0.24f * h, 21 * s, HINT, false);
    const float y0 = 0.31f * h;
    for (size_t i = 0; i < std::size(MENU_ENTRIES); ++i) {
        const MenuEntry& e = MENU_ENTRIES[i];
        // The call both draws the button and reports its click. A click returns at once, so the
        // entries below it and Back are skipped for that frame.
        if (!draw_menu_button(loop.ui, w / 2, y0 + 74 * s * float(i), e.title, e.subtitle)) continue;
        click_sound(loop);
        mutable_input().typed.clear();  // nothing typed on the menu reaches a field
        loop.mp.message.clear();
        loop.mp.focus = MP_FOCUS_NAME;
        go_to_page(loop, e.page);
        return;
    }
    if (draw_centered_button(loop.ui, "Back", w / 2, y0 + 262 * s, 230 * s, 44 * s, true) ||
        is_key_pressed(KEY_ESCAPE)) {
        click_sound(loop);
        loop.next_screen = ScreenState{Screen::Title, 0, {}};
    }
}

// Shared by both host forms and the join form. Keys are handled before the fields are drawn, so a
// typed character shows in the same frame, and the action comes after both.
void run_form_page(LoopState& loop, float s, uint8_t page) {
    const float w = loop.screen_w, h = loop.screen_h;
    const bool join = page == MP_PAGE_JOIN;
    const char* explanation =
        page == MP_PAGE_HOST_ONLINE
            ? "Host online: choose your name. You'll get a code to share. Nobody sees anyone's IP."
        : page == MP_PAGE_HOST_PC
            ? "Host on your PC: friends join with your code. The code holds your IP, so share it only with "
              "people you trust."
            : "Join a game: your name and the code your friend gave you.";
    draw_wrapped_text(loop.ui, explanation, w / 2, 0.24f * h, 650 * s, 19 * s, HINT);

    MultiplayerMenuState& mp = loop.mp;
    if (is_key_pressed(KEY_TAB))
        mp.focus = join && mp.focus == MP_FOCUS_NAME ? MP_FOCUS_CODE : MP_FOCUS_NAME;
    // The host forms have no code field: without this, a focus left on the code would send typing
    // into text nobody sees.
    if (!join) mp.focus = MP_FOCUS_NAME;
    // Bound after Tab is handled, so characters typed in the same frame as Tab go to the newly
    // focused field.
    std::string& field = mp.focus == MP_FOCUS_CODE ? mp.code : loop.party_name;
    if (mp.focus == MP_FOCUS_CODE) type_into_code_field(field, typed_chars());
    else type_into_name_field(field, typed_chars());
    // Both filters pass only ASCII, so a typed character is one byte and pop_back removes exactly
    // one. The empty test is needed because pop_back on an empty string is undefined.
    if (is_key_pressed(KEY_BACKSPACE) && !field.empty()) field.pop_back();

    const float fy = 0.36f * h;
    draw_field(loop, s, "Your name", loop.party_name, fy, MP_FOCUS_NAME);
    if (join) draw_field(loop, s, "Lobby code", mp.code, fy + 110 * s, MP_FOCUS_CODE);

    // The number of fields shown. At scale 1 the message stands 114 units under fy on a host form
    // and 224 on the join form, and the buttons move with it.
    const float k = join ? 2.0f : 1.0f;
    const float ye = fy + 110 * s * k + 4 * s;
    if (!mp.message.empty()) draw_shadow_text(loop.ui, mp.message, w / 2, ye, 21 * s, ERROR_TEXT, false);

    // Enter obeys this as well as the button, so act_on_form is not reached with an empty name, or
    // with an empty code when joining.
    const bool enabled = !loop.party_name.empty() && (!join || !mp.code.empty());
    const bool clicked = draw_centered_button(loop.ui, join ? "Join" : "Host", w / 2, ye + 50 * s, 330 * s, 50 * s,
                                              enabled);
    if (enabled && (clicked || is_key_pressed(KEY_ENTER))) {
        act_on_form(loop, page);
        // Once the action has asked for another page or screen, Back or Escape in the same frame
        // must not overwrite that request.
        if (loop.next_screen.id != Screen::MultiplayerMenu || loop.next_screen.sub != page) return;
    }
    if (draw_centered_button(loop.ui, "Back", w / 2, ye + 110 * s, 330 * s, 46 * s, true) ||
        is_key_pressed(KEY_ESCAPE)) {
        click_sound(loop);
        go_to_page(loop, MP_PAGE_MENU);
    }
}

void run_connecting_page(LoopState& loop, float s) {
    const float w = loop.screen_w, h = loop.screen_h;
    std::string& text = loop.screen_text;
    text = "Connecting";
    const int64_t n = int64_t(loop.game_clock * 2);
    // One to three dots, changing each half second: a clock of 2.6 gives n = 5 and three dots.
    text.append(size_t(1 + n % 3), '.');
    draw_shadow_text(loop.ui, text, w / 2, 0.4f * h, 34 * s, TITLE, false);

    // Must come before the session is dereferenced below.
    if (!loop.net_session) {
        go_to_page(loop, MP_PAGE_JOIN);
        return;
    }
    NetSession& session = *loop.net_session;
    // Joined, the page waits for the host's first state line (a frame or
    // two), so that the joiner comes in beside the host, facing its way;
    // never more than JOIN_HOST_WAIT.
    if (session.joined && (heard_host(session) || loop.mp.host_wait >= JOIN_HOST_WAIT)) {
        start_party_play(loop);  // the session stays
        return;
    }
    // Counted only once joined, so time spent waiting for the relay's answer takes nothing from
    // JOIN_HOST_WAIT.
    if (session.joined) loop.mp.host_wait += loop.dt;
    if (session.ended) {
        play_effect(loop, SFX_HIT, REFUSE_VOLUME);
        // Copied before the reset, because `session` refers into loop.net_session and dangles
        // after it.
        loop.mp.message = session.status;
        loop.net_session.reset();
        go_to_page(loop, MP_PAGE_JOIN);
        return;
    }
    if (draw_centered_button(loop.ui, "Cancel", w / 2, 0.55f * h, 330 * s, 48 * s, true) ||
        is_key_pressed(KEY_ESCAPE)) {
        // A moved-from optional still holds a value, so the reset is what makes loop.net_session
        // empty. The leave is sent from the local, which is destroyed at the end of this block.
        std::optional<NetSession> leaving = std::move(loop.net_session);
        loop.net_session.reset();
        send_lobby_leave(*leaving);
        go_to_page(loop, MP_PAGE_JOIN);
    }
}

}  // namespace

void type_into_name_field(std::string& name, std::u32string_view typed) {
    // The length is tested for each character, so a long paste fills the field up to its limit and
    // the rest is dropped.
    for (char32_t c : typed)
        if (is_name_char(c) && name.size() < MP_NAME_FIELD_MAX) name += char(c);
}

void type_into_code_field(std::string& code, std::u32string_view typed) {
    for (char32_t c : typed) {
        // Upper-cased before the test, so "ab-12" becomes "AB-12".
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
        bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (keep && code.size() < MP_CODE_FIELD_MAX) code += char(c);
    }
}

uint64_t party_seed(uint32_t frame_count, uint64_t world_seed) {
    // The largest 32-bit count times this factor still fits in 64 bits, so different frames give
    // different seeds for the same world seed. Frame 0 gives the world seed itself; frame 3 with
    // world seed 5 gives 7963307283 XOR 5 = 7963307286.
    return (uint64_t(frame_count) * 2654435761ull) ^ world_seed;
}

// Backdrop and heading go first because the page is drawn over them. The page is picked from
// loop.screen, while the pages write loop.next_screen, so a request made here does not change
// which page runs in this call.
void run_multiplayer_screen(LoopState& loop, float s) {
    show_cursor();
    loop.audio.music_track = TRACK_TITLE_SONG;
    draw_menu_backdrop(loop, false);
    draw_shadow_text(loop.ui, "Multiplayer", loop.screen_w / 2, 0.17f * loop.screen_h, 54 * s, TITLE, true);
    switch (loop.screen.sub) {
        case MP_PAGE_MENU: run_menu_page(loop, s); break;
        case MP_PAGE_HOST_ONLINE:
        case MP_PAGE_JOIN:
        case MP_PAGE_HOST_PC: run_form_page(loop, s, loop.screen.sub); break;
        case MP_PAGE_CONNECTING: run_connecting_page(loop, s); break;
        // An unknown sub-page falls back to the menu.
        default: go_to_page(loop, MP_PAGE_MENU); break;
    }
}
