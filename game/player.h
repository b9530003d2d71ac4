// The player's frame: the prologue the world update runs first (clock, mouse
// look, jump arc, buffers, hit-stop, death timer) and update_player, which
// turns the frame's command (or the harness autopilot) into intents and runs
// the book, shield, weapon, roll, melee, cast, flask, movement and
// interaction steps in that order.
#pragma once
#include <cstdint>

#include "game/player_command.h"
#include "game/vec2.h"

struct WorldState;

inline constexpr uint8_t NO_VOICE_SPELL = 255;

// Seconds a press of Dodge roll, Cast spell, Drink flask or Interact keeps counting.
inline constexpr float ACTION_BUFFER_TIME = 0.18f;
inline constexpr float JUMP_BUFFER_TIME = 0.14f;
inline constexpr float PLAYER_RADIUS = 0.28f;      // collision circle, world units
inline constexpr float ROLL_TIME = 0.34f;          // seconds
inline constexpr float ROLL_STAMINA_NEEDED = 13.2f;
inline constexpr float ROLL_STAMINA_COST = 22.0f;
inline constexpr float PITCH_LIMIT = 1.35f;        // radians either way
inline constexpr float MOUSE_JUMP_LIMIT = 0.6f;    // normalised window units a frame
inline constexpr float AIM_DISTANCE = 6.0f;        // aim point ahead of the camera, world units

// The intents of one frame, from the command or from the autopilot.
struct MoveIntents {
    Vec2 move;               // unit length or zero
    Vec2 aim_point;
    bool attack = false;     // held
    bool attack_pressed = false;
    bool cast = false;
    bool roll = false;
    bool flask = false;
    bool interact = false;
    bool sprint = false;
    bool jump = false;
    bool crouch = false;
    bool shield = false;
};

// The prologue of the world update: clock, mouse look (grabbed cursor, no
// autopilot, alive), the jump buffer and arc with the landing, toast and
// shake decay, the action buffers, hit-stop and the death timer. Returns
// false when hit-stop holds this frame (nothing else may move). The arrival
// banner is not the world's to count down: the frames that show it do.
bool run_player_prologue(WorldState& world, const PlayerCommand& command, float dt);

// One frame of the player. `voice_spell` is the spell voice casting heard
// this frame, NO_VOICE_SPELL for none; out-of-range values count as none.
void update_player(WorldState& world, const PlayerCommand& command, float dt, uint8_t voice_spell);

// The player has nothing in hand: not rolling, shield down, not drinking.
bool player_is_free(const WorldState& world);

// Where a firebomb thrown along yaw from the player lands: up to 13 steps of
// 0.3 units, stopping before the first step onto a cell that is not open.
Vec2 firebomb_landing_point(const WorldState& world);

// Solid radius of a level object for the player's push-out, 0 when it is not
// solid (kind 1 only while unopened; kind 11 by variant).
float object_solid_radius(uint8_t kind, uint8_t variant, uint8_t used);
