/*
 * Scripts the bestiary's looping display, in which a creature steps in, winds up, attacks and
 * returns while the player's weapon and spell answer. bestiary_routine_time wraps a running clock
 * into the loop, and the pose and weapon functions derive everything from that time without stored
 * state, so equal inputs give equal frames. The remaining functions handle entry names, stepping,
 * field of view and book pages.
 */
#include "shell/bestiary_rules.h"
#include <algorithm>
#include <cmath>
#include "game/creature.h"

const std::array<std::string_view, BESTIARY_ENTRY_COUNT> BESTIARY_NAMES = {
    "Hollow",      "Skeletal Archer", "Crawler",     "Wraith",          "Brute",       "Cultist",
    "Gnome Witch", "Bone Spider",     "Spirit Wolf", "Skeleton Knight", "Bell Warden", "Hollow King",
};

namespace {

// smoothstep of x clamped to 0..1.
float ease(float x) {
    const float u = std::clamp(x, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// The routine's beats, seconds into the loop.
constexpr float STEP_IN_END = 1.25f;     // chase ends, wind-up starts
constexpr float WINDUP_END = 2.05f;      // the strike (or the shot's recovery) starts
constexpr float STRIKE_END = 2.62f;      // a melee strike turns into recovery
constexpr float RECOVER_END = 3.45f;     // back to the chase pose
constexpr float STEP_DISTANCE = 0.75f;   // units the creature steps towards the player

}  // namespace

std::string_view bestiary_name(uint64_t entry) {
    return BESTIARY_NAMES[std::min<uint64_t>(entry, BESTIARY_ENTRY_COUNT - 1)];
}

uint64_t step_bestiary_entry(uint64_t entry, bool left, bool right) {
    // Both keys or neither leave the entry as it is.
    if (left == right) return entry;
    const uint64_t e = entry % BESTIARY_ENTRY_COUNT;
    // Adding the count less one steps back without unsigned wraparound: entry 0 goes to 11.
    return left ? (e + BESTIARY_ENTRY_COUNT - 1) % BESTIARY_ENTRY_COUNT : (e + 1) % BESTIARY_ENTRY_COUNT;
}

float bestiary_routine_time(float clock) {
    float t = std::fmod(clock, BESTIARY_ROUTINE_LENGTH);
    // fmod keeps the sign of the clock, so -1 becomes 4 in the 5-second loop.
    if (t < 0.0f) t += BESTIARY_ROUTINE_LENGTH;
    if (!(t < BESTIARY_ROUTINE_LENGTH) || !(t >= 0.0f)) t = 0.0f;  // rounding up to 5, or not a number
    return t;
}

bool is_ranged_kind(uint8_t kind) {
    return kind == CREATURE_SKELETAL_ARCHER || kind == CREATURE_CULTIST || kind == CREATURE_GNOME_WITCH;
}

BestiaryPose bestiary_pose(float t, float clock, Vec2 centre, uint8_t kind) {
    BestiaryPose p;
    const float stride = ease(t / 0.2f) * (1.0f - ease((t - 0.95f) / 0.4f));
    // The step back finishes at 5 seconds, exactly where the loop restarts, so the creature does
    // not jump.
    p.position = {centre.x - STEP_DISTANCE * ease(t / STEP_IN_END) * (1.0f - ease((t - 3.65f) / 1.35f)), centre.y};
    p.velocity = {-stride, 0.0f};
    p.idle_phase = clock;
    p.walk_phase = 5.5f * t;
    p.walk_amount = stride;
    p.windup_blend = ease((t - STEP_IN_END) / 0.75f) * (1.0f - ease((t - WINDUP_END) / 0.3f));
    // The swing starts 0.05 s before the strike state and fades out by 2.79, during a melee
    // creature's recovery.
    p.swing_blend = ease((t - 2.0f) / 0.18f) * (1.0f - ease((t - 2.32f) / 0.47f));
    const bool ranged = is_ranged_kind(kind);
    float start = 0.0f;
    if (t < STEP_IN_END) {
        p.ai_state = CREATURE_CHASE;
    } else if (t < WINDUP_END) {
        p.ai_state = CREATURE_WINDUP;
        start = STEP_IN_END;
    } else if (!ranged && t < STRIKE_END) {
        p.ai_state = CREATURE_STRIKE;
        start = WINDUP_END;
    } else if (t < RECOVER_END) {
        p.ai_state = CREATURE_RECOVER;
        // Ranged kinds have no strike state: at t = 2.3 they are 0.25 s into recovery, while a
        // melee kind is 0.25 s into its strike.
        start = ranged ? WINDUP_END : STRIKE_END;
    } else {
        p.ai_state = CREATURE_CHASE;
    }
    p.state_time = t - start;
    return p;
}

BestiaryWeapon bestiary_weapon(float t, bool book_view) {
    BestiaryWeapon w;
    if (t >= 2.55f && t < 3.33f && !book_view) w.swing_timer = 3.33f - t;
    // Stretches the cast's 0.48 s cooldown over 0.7 s of the loop; at t = 4.05 it reads 0.24.
    if (t >= 3.7f && t < 4.4f) w.spell_cooldown = (4.4f - t) * 0.48f / 0.7f;
    return w;
}

float bestiary_fov(uint64_t entry) {
    if (entry == 2 || entry == 7) return 52.0f;   // Crawler, Bone Spider
    if (entry == 10 || entry == 11) return 69.0f;  // Bell Warden, Hollow King
    return 61.0f;
}

uint8_t next_book_page(uint8_t page) { return uint8_t((page + 1u) % BESTIARY_BOOK_PAGES); }
