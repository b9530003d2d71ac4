// The bestiary's rules, apart from its drawing: stepping through the entries,
// the five-second attack routine each creature plays in the preview, the
// first-person weapon's answers to it, the field of view of each entry and
// the spell book's page turn.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include "game/vec2.h"

inline constexpr uint64_t BESTIARY_ENTRY_COUNT = 12;
inline constexpr float BESTIARY_ROUTINE_LENGTH = 5.0f;  // seconds, the routine loops
inline constexpr float BESTIARY_PAGE_TURN = 0.25f;      // seconds of a page turning
inline constexpr uint8_t BESTIARY_BOOK_PAGES = 3;

// The names shown, in display order (the kind placed is the preview's).
extern const std::array<std::string_view, BESTIARY_ENTRY_COUNT> BESTIARY_NAMES;
std::string_view bestiary_name(uint64_t entry);  // entries past the last show the last

// Left steps back, Right forwards, both wrap; both or neither keep the entry.
uint64_t step_bestiary_entry(uint64_t entry, bool left, bool right);

// The routine's time within its loop: T mod 5 in [0, 5).
float bestiary_routine_time(float clock);

// The creature's pose at routine time t (0..5) and clock T (seconds on the
// entry), for a creature of `kind` standing at the hall's centre.
struct BestiaryPose {
    Vec2 position;
    Vec2 velocity;       // units per second
    float idle_phase = 0;   // seconds
    float walk_phase = 0;
    float walk_amount = 0;  // 0..1
    float windup_blend = 0;
    float swing_blend = 0;
    uint8_t ai_state = 1;   // 1 chase, 2 wind-up, 3 strike, 4 recover
    float state_time = 0;   // seconds in that state
};
BestiaryPose bestiary_pose(float t, float clock, Vec2 centre, uint8_t kind);

// The archer, the cultist and the gnome witch attack from afar: no strike.
bool is_ranged_kind(uint8_t kind);

// The held weapon's answer at routine time t: one swing, then one cast.
struct BestiaryWeapon {
    float swing_time = 0.78f;  // seconds a swing lasts
    float swing_timer = 0;     // seconds left of the swing
    float spell_cooldown = 0;  // seconds
};
BestiaryWeapon bestiary_weapon(float t, bool book_view);

// Vertical field of view (degrees) for an entry outside the book view:
// closer for the small crawlers, wider for the bosses.
float bestiary_fov(uint64_t entry);

// The wheel turns one page forwards whichever way it moved.
uint8_t next_book_page(uint8_t page);
