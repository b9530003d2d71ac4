// Screens, the screen state the loop switches between, and toasts.
#pragma once
#include <array>
#include <cstdint>
#include <string>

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

// One screen: everything the loop needs to know of it, in one row.
struct ScreenRow {
    Screen id;
    const char* title;       // the big title of a screen still being built; "" for the others
    ScreenMusic music;
    SubPageRule sub_pages;
    void (*run)(LoopState& loop, float s);  // the frame's code, with the UI scale s
};

// The rows in Screen order.
extern const std::array<ScreenRow, SCREEN_COUNT> SCREEN_TABLE;
const ScreenRow& screen_row(Screen id);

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
    float time_left = 0;  // seconds, counts down
    float duration = 0;   // seconds time_left started with
    ToastKind kind = TOAST_INFO;
};

constexpr size_t MAX_TOASTS_SHOWN = 5;
