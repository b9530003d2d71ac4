// The multiplayer menu: the choice of how to form a party, the host and join
// forms with their name and code fields, and the page that waits for the
// relay to accept a joiner.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct LoopState;

// The menu's sub-pages (the screen state's `sub`).
enum MultiplayerPage : uint8_t {
    MP_PAGE_MENU = 0,
    MP_PAGE_HOST_ONLINE = 1,
    MP_PAGE_JOIN = 2,
    MP_PAGE_HOST_PC = 3,
    MP_PAGE_CONNECTING = 4,
};

enum MultiplayerFocus : uint8_t { MP_FOCUS_NAME = 0, MP_FOCUS_CODE = 1 };

constexpr size_t MP_NAME_FIELD_MAX = 16;  // characters the name field takes
constexpr size_t MP_CODE_FIELD_MAX = 8;   // characters the code field takes (a hyphen included)

// What the menu keeps between frames and visits (the name field is the
// loop's `party_name`, read from mp_name.txt at start-up).
struct MultiplayerMenuState {
    std::string code;     // the lobby code being typed
    std::string message;  // the refusal or error shown under the fields
    uint8_t focus = MP_FOCUS_NAME;
    float host_wait = 0;  // seconds the connecting page has waited, joined, to hear the host
};

// The most the connecting page waits, once joined, for the host's first state
// line before it goes into play without it (seconds of frame steps).
constexpr float JOIN_HOST_WAIT = 2.0f;

// Typed characters into the name field: ASCII letters, digits and "_" while
// it is shorter than 16; the rest dropped.
void type_into_name_field(std::string& name, std::u32string_view typed);
// Typed characters into the code field: ASCII letters (upper-cased), digits
// and "-" while it is shorter than 8; the rest dropped.
void type_into_code_field(std::string& code, std::u32string_view typed);
// The seed of a party's world: the frame count times 2654435761 (64-bit) XOR the world seed.
uint64_t party_seed(uint32_t frame_count, uint64_t world_seed);

// The screen's frame, every page.
void run_multiplayer_screen(LoopState& loop, float s);
