// The player's own record inside the world state: body, resources, weapons,
// spells, timers and the view. The party's network mirror is built from it.
// Times are seconds, angles radians, points in the map plane.
#pragma once
#include <array>
#include <cstdint>

#include "game/vec2.h"

inline constexpr int BOON_COUNT = 16;
inline constexpr int WEAPON_SLOT_COUNT = 5;
inline constexpr float FRESH_YAW = -1.57079637f;  // −π/2, float bits 0xBFC90FDB

struct PlayerState {
    // Where the player is and how it moves.
    Vec2 player_pos;
    Vec2 smooth_pos;               // eased towards player_pos for the camera
    Vec2 knock_vel;                // push velocity, units per second
    Vec2 roll_dir{1.0f, 0.0f};     // unit direction of the current roll
    Vec2 slide_vel;
    Vec2 move_vel;
    float stride = 0.0f;           // footstep phase, grows with distance walked
    float yaw = FRESH_YAW;         // forward is (cos yaw, sin yaw)
    float pitch = 0.0f;            // within ±1.35
    float facing = 0.0f;           // casting and rolling angle
    float jump_height = 0.0f;      // world units
    float jump_speed = 0.0f;       // units per second; gravity −16
    float landing_dip = 0.0f;
    float crouch_amount = 0.0f;    // 0..1
    float slide_timer = 0.0f;
    float roll_timer = 0.0f;
    std::array<float, 3> camera_fx{};  // eased head bob and tilt
    bool moving = false;
    bool sprinting = false;
    bool autopilot = false;
    float look_speed = 1.6f;       // mouse-look factor, set by the game loop each frame from the settings

    // Health, stamina, focus.
    float health = 100.0f;
    float max_health = 100.0f;
    float health_shown = 100.0f;   // eased for the bar
    float stamina = 100.0f;
    float max_stamina = 100.0f;
    float stamina_delay = 0.0f;    // seconds before stamina regenerates
    float focus = 60.0f;           // spell resource 0..100
    float invuln_timer = 0.0f;
    float pact_flash = 0.0f;
    float death_timer = 0.0f;
    bool dead = false;
    bool second_wind_used = false; // the once-per-depth rescue is spent

    // Purse, goods and growth.
    uint32_t souls = 0;            // the one purse, village prices included
    uint32_t bulbs = 0;
    uint32_t bombs = 1;
    uint32_t elixirs = 0;
    uint32_t flasks = 3;
    uint32_t max_flasks = 3;
    float drink_timer = 0.0f;
    uint8_t vigor = 0;
    uint8_t strength = 0;
    uint8_t endurance = 0;
    uint8_t attunement = 0;
    uint8_t vessel = 0;
    uint8_t brew = 0;              // bit i: brew i in effect this expedition
    std::array<uint8_t, BOON_COUNT> boons{};  // stack count of each boon

    // Weapons and the shield.
    uint8_t weapon = 0;            // wielded weapon slot 0..4
    std::array<uint8_t, WEAPON_SLOT_COUNT> owned{1, 0, 0, 0, 0};  // 1 for each weapon slot owned
    std::array<uint8_t, WEAPON_SLOT_COUNT> forge{};  // forge level per weapon slot, 0..3
    std::array<uint8_t, WEAPON_SLOT_COUNT> imbue{};  // imbue level per weapon slot, 0..3
    float swing_timer = 0.0f;
    float swing_time = 0.2f;       // duration of the current swing
    float swing_facing = 0.0f;
    float combo_lock = 0.0f;
    float combo_window = 0.0f;
    uint8_t combo_step = 0;        // 0..2; 2 is the finisher
    bool hit_done = true;          // the current swing has resolved its hit
    bool guard_up = false;
    float guard_ease = 0.0f;       // shield raise 0..1
    float block_flash = 0.0f;
    float guard_time = 0.0f;       // seconds raised
    float guard_lock = 0.0f;       // seconds locked after a guard break

    // Spells and the spell book.
    Vec2 cast_origin;
    Vec2 cast_dir{1.0f, 0.0f};     // unit direction of the last cast
    Vec2 cast_target;
    uint8_t spell = 0;             // selected spell 0..11
    uint8_t last_spell = 0;        // spell of the last successful cast
    float spell_cooldown = 0.0f;
    float wisp_time = 0.0f;
    float wisp_shot = 0.0f;
    bool book_open = false;
    uint8_t book_page = 0;         // open spell-book page 0..2
    float book_ease = 0.0f;        // spell-book opening 0..1
    float page_turn = 0.0f;
    bool book_quads_valid = false;
    std::array<std::array<Vec2, 4>, 4> book_quads{};  // screen corners, written by the renderer

    // Presses kept for a moment so an early press still counts.
    float roll_buffer = 0.0f;      // seconds left of a buffered press
    float cast_buffer = 0.0f;
    float flask_buffer = 0.0f;
    float interact_buffer = 0.0f;
    float jump_buffer = 0.0f;
};
