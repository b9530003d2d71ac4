/*
 * Turns book input into a spell choice and a cast request, and a request into one cast. The
 * controls write the choice to the player's spell and the request to both the cast intent and
 * cast_buffer. The cast step accepts either, so a press made while the player is busy or cooling
 * down can still count later. The controls must run first for their intent to reach the cast step
 * in the same update.
 */
#include "game/spell_book.h"

#include <algorithm>
#include <cmath>

#include "game/player.h"
#include "game/spells.h"
#include "game/world.h"
#include "platform/input.h"
#include "game/fixed_keys.h"
#include "platform/keys.h"

namespace {


float cross(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

}  // namespace

// A point is inside when it lies on one side of all four edges, so corners may run either way
// round but each quad must be convex. Where quads overlap, the lowest index wins.
int book_quad_at(const std::array<std::array<Vec2, 4>, 4>& quads, Vec2 point) {
    for (size_t q = 0; q < quads.size(); ++q) {
        bool all_pos = true, all_neg = true;
        for (size_t i = 0; i < 4; ++i) {
            float c = cross(quads[q][i], quads[q][(i + 1) % 4], point);
            all_pos &= c >= 0.0f;
            all_neg &= c <= 0.0f;
        }
        if (all_pos || all_neg) return static_cast<int>(q);
    }
    return -1;
}

void run_book_controls(WorldState& world, MoveIntents& in, float dt) {
    PlayerState& p = world.player;
    if (is_key_pressed(SPELL_BOOK_KEY)) {
        p.book_open = !p.book_open;
        if (!p.book_open) {
            p.cast_buffer = 0.0f;
            in.cast = false;
        }
    }
    p.page_turn = std::max(p.page_turn - dt, 0.0f);
    // Stands before the closed-book return so that closing is eased as well as opening.
    p.book_ease += ((p.book_open ? 1.0f : 0.0f) - p.book_ease) * (1.0f - std::exp(-16.0f * dt));
    if (p.book_page >= BOOK_PAGES) p.book_page = 0;
    if (!p.book_open) return;

    float wheel = mouse_wheel();
    if (wheel != 0.0f) {
        // Adding BOOK_PAGES - 1 steps back without going negative: page 0 gives (0 + 3 - 1) % 3 =
        // 2.
        p.book_page = static_cast<uint8_t>(wheel > 0.0f ? (p.book_page + BOOK_PAGES - 1) % BOOK_PAGES
                                                        : (p.book_page + 1) % BOOK_PAGES);
        p.page_turn = 0.25f;
        queue_sound(world, SOUND_CLICK, 0.45f);
    }

    bool alt = is_key_down(FREE_CURSOR_KEY);
    if (!alt && in.attack_pressed) {
        p.cast_buffer = BOOK_CAST_BUFFER;
        in.cast = true;
    }

    int quad = -1;
    if (alt && is_mouse_pressed(MOUSE_LEFT) && p.book_quads_valid)
        quad = book_quad_at(p.book_quads, Vec2{mouse_x(), mouse_y()});
    int slot = -1;
    for (int s = 0; s < BOOK_SLOTS && slot < 0; ++s)
        if (is_key_pressed(static_cast<uint16_t>(KEY_1 + s)) || quad == s) slot = s;
    if (slot >= 0) {
        // Page 2, slot 3 gives 4 * 2 + 3 = 11, the last spell.
        p.spell = static_cast<uint8_t>(BOOK_SLOTS * p.book_page + slot);
        p.cast_buffer = BOOK_CAST_BUFFER;
        in.cast = true;
    }
    // While the book is open Attack turns its pages' spells, never the weapon.
    in.attack = false;
}

void run_cast_step(WorldState& world, const MoveIntents& in, uint8_t voice_spell) {
    PlayerState& p = world.player;
    bool has_voice = voice_spell < SPELL_COUNT;
    bool free = player_is_free(world);
    bool requested = in.cast || p.cast_buffer > 0.0f;
    if (requested) {
        // The buffer is left as it is, so a later call can still cast.
        if (!free || p.spell_cooldown > 0.0f) return;
    } else if (!(has_voice && free && p.spell_cooldown <= 0.0f)) {
        return;
    }
    if (has_voice) p.spell = voice_spell;
    // Cleared before the cast, so a cast refused for lack of focus is not tried again on the next
    // step.
    p.cast_buffer = 0.0f;
    cast_spell(world, in.aim_point);
}
