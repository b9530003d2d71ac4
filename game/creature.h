// One live creature, the body a dead one leaves behind, and the base values
// of the twelve creature kinds.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "game/vec2.h"

enum CreatureKind : uint8_t {
    CREATURE_HOLLOW = 0,
    CREATURE_CRAWLER = 1,
    CREATURE_SKELETAL_ARCHER = 2,
    CREATURE_WRAITH = 3,
    CREATURE_BRUTE = 4,
    CREATURE_CULTIST = 5,
    CREATURE_BELL_WARDEN = 6,  // boss
    CREATURE_HOLLOW_KING = 7,  // boss
    CREATURE_GNOME_WITCH = 8,
    CREATURE_BONE_SPIDER = 9,
    CREATURE_SPIRIT_WOLF = 10,
    CREATURE_SKELETON_KNIGHT = 11,
};

inline constexpr int CREATURE_KIND_COUNT = 12;

// Base values of a kind before depth scaling and the elite multipliers.
struct CreatureKindRow {
    std::string_view name;
    float health;
    float damage;   // one attack
    uint32_t souls;  // dropped at death
    float radius;   // body radius, world units
    float speed;    // world units per second
};

inline constexpr std::array<CreatureKindRow, CREATURE_KIND_COUNT> CREATURE_KINDS{{
    {"Hollow", 43.0f, 10.0f, 6, 0.34f, 2.35f},
    {"Crawler", 17.0f, 6.0f, 3, 0.24f, 3.75f},
    {"Skeletal Archer", 31.0f, 9.0f, 8, 0.32f, 2.1f},
    {"Wraith", 35.0f, 11.0f, 10, 0.34f, 2.6f},
    {"Brute", 138.0f, 17.0f, 24, 0.58f, 1.7f},
    {"Cultist", 38.0f, 9.0f, 11, 0.32f, 1.95f},
    {"Bell Warden", 390.0f, 13.0f, 300, 0.95f, 1.85f},
    {"Hollow King", 510.0f, 11.0f, 800, 0.8f, 1.55f},
    {"Gnome Witch", 34.0f, 10.0f, 12, 0.3f, 2.05f},
    {"Bone Spider", 24.0f, 7.0f, 5, 0.3f, 4.1f},
    {"Spirit Wolf", 30.0f, 9.0f, 8, 0.36f, 3.7f},
    {"Skeleton Knight", 96.0f, 15.0f, 20, 0.46f, 1.9f},
}};

// The base row of a kind byte; kinds above 11 take the Hollow's values.
constexpr const CreatureKindRow& creature_kind_row(uint8_t kind) {
    return kind < CREATURE_KIND_COUNT ? CREATURE_KINDS[kind] : CREATURE_KINDS[CREATURE_HOLLOW];
}

// AI states of the state byte.
enum CreatureState : uint8_t {
    CREATURE_IDLE = 0,
    CREATURE_CHASE = 1,
    CREATURE_WINDUP = 2,
    CREATURE_STRIKE = 3,  // lunge, dash, charge or spiral
    CREATURE_RECOVER = 4,
    CREATURE_STUNNED = 5,
};

// One live creature; times are seconds, points are in the map plane.
struct Creature {
    Vec2 pos;                     // position
    Vec2 knock;                   // knock-back velocity, units per second
    Vec2 aim{0.0f, 1.0f};         // unit aim and lunge direction
    Vec2 look{0.0f, 1.0f};        // unit facing
    Vec2 walk_vel;                // steered walking velocity, units per second
    uint32_t serial = 0;          // unique within the world
    float health = 0.0f;
    float max_health = 0.0f;
    float radius = 0.0f;          // body radius, world units
    float speed = 0.0f;           // world units per second
    float damage = 0.0f;          // one attack
    uint32_t souls = 0;           // dropped at death
    float state_timer = 0.0f;     // timer of the current AI state
    float cooldown = 0.0f;        // attack cooldown
    float special_cooldown = 2.0f;  // charge, blink, slam or volley cooldown
    float hurt = 0.0f;            // hurt-flash timer
    float burn = 0.0f;            // burning timer
    float clock = 0.0f;           // grows by the frame time; drives weaving
    int32_t count = 0;            // burst or volley count of the bosses
    float pattern = 0.0f;         // attack-pattern counter of the bosses
    float spin = 0.0f;            // spiral angle of the Hollow King, radians
    float walk_phase = 0.0f;      // walk cycle
    float walk_blend = 0.0f;      // walking pose weight 0..1
    float windup_pose = 0.0f;     // wind-up pose weight
    float lunge_pose = 0.0f;      // lunge pose weight
    float state_time = 0.0f;      // time spent in the current state
    uint8_t state = CREATURE_IDLE;
    uint8_t variant = 0;          // attack variant within the state
    uint8_t kind = CREATURE_HOLLOW;
    uint8_t alerted = 0;          // has noticed the player
    uint8_t elite = 0;
    uint8_t hit_done = 0;         // the current attack has landed
    uint8_t enraged = 0;          // a boss past half health
};

// A dead creature kept for its fall: the creature as it died (state 4, hurt
// and burn 0) and the seconds since death; removed at 2.2 s.
struct Corpse {
    Creature body;
    float clock = 0.0f;  // seconds since death
};

inline constexpr float CORPSE_LIFETIME = 2.2f;  // seconds

// Puts a creature into a behaviour state for `timer` seconds.
inline void set_creature_state(Creature& c, uint8_t state, float timer) {
    c.state = state;
    c.state_timer = timer;
}
