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
    uint8_t kind = TOAST_INFO;
};

constexpr size_t MAX_TOASTS_SHOWN = 5;
