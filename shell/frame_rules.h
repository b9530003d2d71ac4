// The small rules of a frame that need no window: the time step, the depth
// music, the screen switch, the toast list, a toast's lines and place, and
// the sound-event drain.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "game/sound_event.h"
#include "shell/screen.h"
#include "shell/ui.h"

constexpr float MAX_FRAME_STEP = 1.0f / 30.0f;  // seconds
constexpr float BENCH_FRAME_STEP = 1.0f / 60.0f;

// The time step every update uses this frame: the frame's own time, at most
// MAX_FRAME_STEP, or `fixed` every frame when the run has a fixed step.
float frame_step(float raw_dt, std::optional<float> fixed);
// The seconds the clock moved this frame, uncapped: what the notices (toasts,
// the announcement) and the update re-check count, however slow the frames
// are. `fixed` every frame when the run has a fixed step (the harness's own
// clock, so that its pictures do not depend on the machine's speed).
float clock_step(float raw_dt, std::optional<float> fixed);

// Music tracks the screens choose by name (the rest come by depth).
enum MusicTrack : uint64_t {
    TRACK_WAR_DRUMS = 4,      // the bestiary and a village raid
    TRACK_GNOME_MARKET = 5,
    TRACK_BOSS = 16,
    TRACK_LAST_BOSS = 17,     // the boss of every sixth depth
    TRACK_BONFIRE = 19,
    TRACK_VICTORY = 20,
    TRACK_TITLE_SONG = 21,
    TRACK_VILLAGE_SONG = 22,
};

// The music of a depth: caves (wall pillars) and other depths have their own
// rotations, and every twelve depths the set changes.
uint64_t depth_music_track(uint32_t depth, bool outdoor);

// The switch at the end of a frame. The screen changes when the id differs,
// or, for the screens whose sub-page or offers matter, when those differ.
// Returns true when `screen` changed.
bool switch_screen(ScreenState& screen, const ScreenState& next);

// Puts a notice up for `seconds`, or, when the same notice (its words and
// kind) is in the list already, that one is the notice: it stays where it
// is and shows for `seconds` from now (or the longer time it had left),
// without sliding in again, and goes with the party only when both were
// told by it. The notice, as it is in the list.
Toast& push_toast(std::vector<Toast>& toasts, std::string text, float seconds, ToastKind kind, bool party = false);
// Drops the toasts the party session pushed: the player has left the party
// they were about.
void drop_party_toasts(std::vector<Toast>& toasts);
// Drops finished toasts and keeps the oldest five.
void expire_toasts(std::vector<Toast>& toasts);

// Lines a save notice's toast fills before the folder it names is
// shortened, and the most it ever takes.
constexpr size_t TOAST_FOLDER_LINES = 2;
constexpr size_t TOAST_MOST_LINES = 3;

// A text's width as drawn (logical pixels).
using MeasureText = std::function<float(std::string_view)>;

// The lines a toast's text shows in, each at most `width` wide. A text
// that names a folder (`folder_at`, `folder_size`: bytes of it; none when
// the size is 0), a save notice, is shown whole when it can be: its words
// wrapped (a word wider than a line broken after its last path separator
// that fits, or else where it must); past two lines the folder loses
// characters from its middle, its start and its last part kept
// ("/home/a…/OrvekVorne"), until the text takes two, or else three; nothing
// else of it is shortened. Past three lines, the third ends in "…" where it
// is cut. Any other text takes one line: one of 9 bytes or more that is
// wider ends in "…" where it is cut (or once fewer than 6 bytes are left).
// `cut`, when given, tells whether the text was cut.
std::vector<std::string> lay_out_toast_text(std::string_view text, size_t folder_at, size_t folder_size,
                                            float width, const MeasureText& measure, bool* cut = nullptr);

// Where toasts may stand this frame, logical pixels.
struct ToastRoom {
    float top = 0, bottom = 0;  // a panel's top at the highest, its bottom at the lowest
    float left = 0;             // a panel's left side on the left
    float right = 0;            // a panel's right side on the right, when both_sides
    bool both_sides = false;    // panels stand on the right too, else on the left only
    float widest = 0;           // a panel's width at the most
    float gap = 0;              // kept from every box taken
    float shadow_x = 0, shadow_y = 0;  // how far a panel's shadow reaches right of it and under it
};

// A toast's panel: as wide as its text takes (up to the room's widest) and
// as tall; for a text that wraps, whether a narrower panel keeps it whole,
// and how tall the panel is then at the most. No panel is narrower than
// least_w.
struct ToastSize {
    float w = 0, h = 0;
    float least_w = 0;
    float tallest_h = 0;
    std::function<bool(float w)> shows_whole;  // none: the text does not wrap, the panel never narrower
};

// A toast's place: its panel's top left once slid in, its width, and the
// side it slides in from.
struct ToastSpot {
    float x = 0, y = 0, w = 0;
    bool from_right = false;
};

// The highest place in `room` for a toast of `size` whose panel and shadow
// keep the room's gap from every box in `taken` (what the frame drew) and
// in `toasts` (the panels placed before it), the left side first at each
// height: as wide as the toast takes, or, where only narrower fits, as wide
// as fits when that is no less than size.least_w and keeps the text whole
// (size.shows_whole). The heights tried are the room's top and
// each box's bottom with the gap under it, so toasts stack down each side.
// None when no place is left.
std::optional<ToastSpot> find_toast_spot(const ToastRoom& room, std::span<const UiBox> taken,
                                         std::span<const UiBox> toasts, const ToastSize& size);

// Empties the queue into `scratch`: one entry per effect id, in the order of
// first request, with the loudest volume asked (NaN never wins).
void collect_sound_events(std::vector<SoundEvent>& queue, std::vector<std::pair<uint8_t, float>>& scratch);
