/*
 * Plays a looping preview of one creature against the first-person weapon without stepping the
 * game itself. Each frame reads the keys, advances one clock, works out the creature's pose and
 * the weapon's timers from it, and writes both straight into the world before drawing. The entry,
 * the clock and the book switch live in the loop between frames; a change of entry sets the clock
 * back to 0. One of the two set-up functions has to have put the preview in place first.
 */
#include "shell/bestiary_screen.h"
#include <algorithm>
#include <cmath>
#include "game/creature_zoo.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/bestiary_rules.h"
#include "shell/frame.h"

namespace {

constexpr uint8_t PREVIEW_SPELL = 1;      // Witchfire Nova, the spell the view model casts
constexpr float PREVIEW_FOCUS = 100.0f;
constexpr float SHIELD_GUARD_EASE = 1.0f;    // the "shield" scene: the shield fully raised
constexpr float SHIELD_BLOCK_FLASH = 0.24f;  // seconds of block flash, held

// The alpha is 0.86 × 255 = 219.3, rounded to 219, so a little of the scene shows through the
// band.
Color band_colour() { return Color{12, 9, 17, uint8_t(std::lround(0.86f * 255))}; }

// The entry's preview prepared anew, its routine from the start.
void restart_entry(LoopState& loop, uint64_t entry) {
    loop.bestiary_index = entry;
    loop.bestiary_clock = 0.0f;
    setup_creature_preview(*loop.world, entry);
}

}  // namespace

void open_combat_preview(LoopState& loop) {
    // The new world goes in first, because restart_entry prepares the creature in whichever world
    // the loop holds at that moment.
    replace_world(loop, std::make_unique<WorldState>(new_game_state(COMBAT_PREVIEW_SEED)));
    loop.book_test = false;
    restart_entry(loop, BESTIARY_ENTRY_COUNT - 1);
    loop.next_screen = ScreenState{Screen::Bestiary, 0, {}};
}

void set_up_bestiary_preview(LoopState& loop, bool book) {
    // The switch reader has already clamped the entry to 11 and the spread to 0..2.
    loop.world->player.book_page = uint8_t(std::min<uint32_t>(loop.harness.book_spread, BESTIARY_BOOK_PAGES - 1));
    restart_entry(loop, std::min<uint64_t>(loop.harness.preview_mob, BESTIARY_ENTRY_COUNT - 1));
    loop.book_test = book;
}

void run_bestiary_screen(LoopState& loop, float s) {
    WorldState& world = *loop.world;
    PlayerState& p = world.player;
    show_cursor();

    const bool left = is_key_pressed(KEY_LEFT), right = is_key_pressed(KEY_RIGHT);
    // Both keys together would step to the same entry, yet restart_entry would still set the clock
    // to 0; the test lets the routine run on instead.
    if (left != right) restart_entry(loop, step_bestiary_entry(loop.bestiary_index, left, right));

    if (is_key_pressed(KEY_F)) loop.book_test = !loop.book_test;
    if (loop.book_test && mouse_wheel() != 0.0f) {
        p.book_page = next_book_page(p.book_page);
        p.page_turn = BESTIARY_PAGE_TURN;
    }

    loop.bestiary_clock += loop.dt;
    // A turn begun this frame loses its first dt here at once: at 1/60 s, 0.25 becomes about
    // 0.233. The floor keeps an idle timer at 0.
    p.page_turn = std::max(p.page_turn - loop.dt, 0.0f);
    // A harness preview time holds the routine at one instant, whatever bestiary_clock has
    // reached: 7.5 shows routine time 2.5 on every frame.
    const float clock = loop.harness.active && loop.harness.preview_time ? *loop.harness.preview_time
                                                                        : loop.bestiary_clock;
    world.clock = clock;
    const float t = bestiary_routine_time(clock);

    p.book_ease = loop.book_test ? 1.0f : 0.0f;
    p.spell = PREVIEW_SPELL;
    p.last_spell = PREVIEW_SPELL;
    p.focus = PREVIEW_FOCUS;

    // front() of an empty list and a room index past the end are both undefined, so without a
    // creature or an exit room the posing is left out and the rest of the frame still runs.
    if (!world.creatures.empty() && world.map.exit_room < world.map.rooms.size()) {
        const Room& hall = world.map.rooms[world.map.exit_room];
        const Vec2 centre{float(hall.x) + 0.5f * float(hall.w), float(hall.y) + 0.5f * float(hall.h)};
        Creature& c = world.creatures.front();
        const BestiaryPose pose = bestiary_pose(t, clock, centre, c.kind);
        c.pos = pose.position;
        c.walk_vel = pose.velocity;
        c.clock = pose.idle_phase;
        c.walk_phase = pose.walk_phase;
        c.walk_blend = pose.walk_amount;
        c.windup_pose = pose.windup_blend;
        c.lunge_pose = pose.swing_blend;
        c.state = pose.ai_state;
        c.state_time = pose.state_time;
    }
    const BestiaryWeapon weapon = bestiary_weapon(t, loop.book_test);
    p.swing_time = weapon.swing_time;
    p.swing_timer = weapon.swing_timer;
    p.swing_facing = p.yaw;
    p.spell_cooldown = weapon.spell_cooldown;

    if (loop.test_name && *loop.test_name == "shield") {
        p.guard_ease = SHIELD_GUARD_EASE;
        p.block_flash = SHIELD_BLOCK_FLASH;
    }
    // In the book view this screen leaves the camera's field of view as it finds it.
    if (!loop.book_test) loop.camera.fov_degrees = bestiary_fov(loop.bestiary_index);

    render_frame(world, loop.render_caches, scene_look(loop));

    const float w = loop.screen_w;
    draw_rectangle(0, 0, w, 72 * s, band_colour());
    keep_clear(loop.ui, 0, 0, w, 72 * s);
    draw_shadow_text(loop.ui, bestiary_name(loop.bestiary_index), w / 2, 29 * s, 25 * s, ui_rgb(245, 224, 186), true);
    draw_shadow_text(loop.ui, "Left / Right  Creature     F  Grimoire     Esc  Back", w / 2, 57 * s, 16 * s,
                     ui_rgb(193, 174, 150), false);
    if (is_key_pressed(KEY_ESCAPE)) loop.next_screen = ScreenState{Screen::Title, 0, {}};
}
