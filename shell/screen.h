// Screens, the screen state the loop switches between, and toasts.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Screen : uint8_t {
    Intro = 0,
    GnomeShop = 1,
    Title = 2,
    TitleHelp = 3,
    Credits = 4,
    SettingsMenu = 5,
    Playing = 6,
    Bestiary = 7,
    Pause = 8,
    RelicChoice = 9,      // payload: the three offered boons
    Bonfire = 10,
    Dead = 11,
    Victory = 12,
    VillageMenu = 13,     // sub-page: which folk's menu
    Stash = 14,           // sub-page: 0 the pack, 1 the storage chest
    MultiplayerMenu = 15, // sub-page: 0 menu, 1 host online, 2 join, 3 host on this PC, 4 connecting
    Transition = 16,
};

inline constexpr size_t SCREEN_COUNT = 17;

struct LoopState;

// How a screen picks the music track each frame.
enum class ScreenMusic : uint8_t {
    Keep,           // leaves the last choice
    Menu,           // the title song
    VillageOrShop,  // the village song in the hub, else the gnome market
    MenuFromTitle,  // the title song when opened from the title, else keeps
    Playing,        // the raid, the boss or the depth's music
    Bestiary,       // the war drums
    Bonfire,
    Depth,          // the depth's music
    Victory,
};

// What, besides the id, makes the next screen a different one.
enum class SubPageRule : uint8_t {
    None,     // the sub-page is ignored
    SubPage,  // another sub-page is another screen
    Offers,   // other offered boons are another screen
};

// What a harness scene does to the world before its screen opens.
enum class SceneSetup : uint8_t {
    None,             // the start-up world as it is
    Depth,            // depth `value`, built by the descent from the one above it
    DepthPlaced,      // depth `value` with the player set at the summit court
    VillagePreview,   // the village laid out, the player at its start
    VillageMenu,      // the village preview behind a folk menu or the stash
    BestiaryPreview,  // creature ORVEK_PREVIEW_MOB; `value` 1 opens the book
    Zoo,              // the creature zoo around the player
    BoonOffers,       // three boon offers rolled for the world
    Party,            // the tavern's preview, the player where the party meets; the party from ORVEK_NET
    AutopilotRun,     // the "bot" run: the start-up world played by a script over many frames
    Film,             // the film's scenes, one picture a frame (ORVEK_DURS)
};

inline constexpr size_t SCENE_SETUP_COUNT = 11;

// A scene the harness opens by name (ORVEK_TEST=name) on the screen of the
// row that lists it.
struct HarnessScene {
    const char* name;
    uint8_t sub;       // the screen's sub-page
    SceneSetup setup;
    uint32_t value;    // the set-up's number: the depth, or 1 for the bestiary's book
};

// One screen: everything the loop and the harness need to know of it, in one row.
struct ScreenRow {
    Screen id;
    ScreenMusic music;
    SubPageRule sub_pages;
    void (*run)(LoopState& loop, float s);  // the frame's code, with the UI scale s
    std::span<const HarnessScene> scenes;   // the harness scenes that open this screen
};

// The rows in Screen order.
extern const std::array<ScreenRow, SCREEN_COUNT> SCREEN_TABLE;
const ScreenRow& screen_row(Screen id);

// The harness scene of that name and the screen it opens; null scene when
// no row lists the name.
struct FoundScene {
    const HarnessScene* scene = nullptr;
    Screen screen = Screen::Playing;
};
FoundScene find_harness_scene(std::string_view name);

struct ScreenState {
    Screen id = Screen::Title;
    uint8_t sub = 0;                     // sub-page, 0 for screens without one
    std::array<uint64_t, 3> offers{};    // boon indices offered by the relic choice
};

constexpr bool operator==(const ScreenState& a, const ScreenState& b) {
    return a.id == b.id && a.sub == b.sub && a.offers == b.offers;
}

enum ToastKind : uint8_t { TOAST_INFO = 0, TOAST_GOOD = 1, TOAST_WARNING = 2, TOAST_ERROR = 3 };

struct Toast {
    std::string text;
    float time_left = 0;  // seconds on the clock, counting down once it is on the screen
    float duration = 0;   // seconds from its first showing to its end: time_left at the start, more when pushed again
    ToastKind kind = TOAST_INFO;
    bool party = false;   // told by the party session: it goes when the player leaves the party
    bool drawn = false;   // drawn in an earlier frame, not a place's loading frame: its time runs
    // The folder the text names, in bytes of it (none when folder_size is
    // 0): the one part a toast too long for its lines shortens.
    size_t folder_at = 0;
    size_t folder_size = 0;
    // The text as last laid out (lay_out_toast_text), for a text room of
    // lines_width logical pixels (the room's widest); laid out again when
    // the room changes. A save notice standing where only a narrower panel
    // fits shows narrowed_lines, laid out for a text room of narrowed_width.
    std::vector<std::string> lines;
    float lines_width = -1;
    std::vector<std::string> narrowed_lines;
    float narrowed_width = -1;
    // The narrower text rooms tried since lines_width was laid out: the
    // narrowest known to show the text whole, the widest known to cut it
    // (0 for none), so that a steady frame lays out nothing.
    float whole_down_to = 0;
    float cut_up_to = 0;
};

constexpr size_t MAX_TOASTS_SHOWN = 5;
