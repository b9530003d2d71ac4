#include "shell/playing_screen.h"

#include <algorithm>
#include <cmath>
#include "game/boons.h"
#include "game/descent.h"
#include "game/particles.h"
#include "game/tables.h"
#include "game/world_update.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/bot_run.h"
#include "shell/frame.h"
#include "shell/hud.h"
#include "shell/panels.h"
#include "shell/place_loading.h"
#include "shell/relic_offers.h"
#include "shell/voice_step.h"
#include "shell/run_file.h"
#include "shell/run_screen_rules.h"
#include "village/village_home.h"
#include "shell/screen_colours.h"

namespace {

// Particles the list holds without growing: the limit and one frame's bursts above it.
constexpr size_t PARTICLE_ROOM = PARTICLE_LIMIT + 512;

void draw_crosshair(const LoopState& loop, float s) {
    const PlayerState& p = loop.world->player;
    const float cx = loop.screen_w / 2, cy = loop.screen_h / 2;
    const uint8_t spell = p.spell < SPELL_COUNT ? p.spell : 0;
    int r = 230, g = 220, b = 200;
    if (p.guard_up) r = 246, g = 198, b = 112;
    else if (p.focus >= SPELLS[spell].cost) r = 170, g = 220, b = 255;
    draw_poly_lines(cx, cy, 30, 7 * s, 0, 1.4f * s, rgba(r, g, b, 0.55f));
    draw_poly(cx, cy, 20, 1.8f * s, 0, rgba(r, g, b));
    const Color arm = rgba(r, g, b, 0.5f);
    draw_line(cx + 10 * s, cy, cx + 14 * s, cy, 1.4f * s, arm);
    draw_line(cx, cy + 10 * s, cx, cy + 14 * s, 1.4f * s, arm);
    draw_line(cx - 10 * s, cy, cx - 14 * s, cy, 1.4f * s, arm);
    draw_line(cx, cy - 10 * s, cx, cy - 14 * s, 1.4f * s, arm);
}

void draw_voice_casting_line(const LoopState& loop, float s) {
    if (!loop.voice_casting) return;
    const PlayerState& p = loop.world->player;
    if (!p.book_open && !is_binding_down(loop.settings.bindings[ACTION_INCANT])) return;
    const std::string_view status = loop.voice_casting->status;
    if (status.empty()) return;
    draw_shadow_text(loop.ui, status, loop.screen_w / 2, loop.screen_h - 23 * s, 16 * s, ui_rgb(236, 207, 154), true);
}

// The scene, the HUD and what the playing screen draws over them.
void draw_playing_view(LoopState& loop, float s) {
    WorldState& world = *loop.world;
    const PlayerState& p = world.player;
    // The panels drawn over the scene below: no name plate is drawn under one.
    list_panel_boxes(loop.panel_boxes, world, loop.net_session ? &*loop.net_session : nullptr, loop.screen_w,
                     loop.screen_h);
    SceneLook look = scene_look(loop);
    look.panels = loop.panel_boxes;
    render_frame(world, loop.render_caches, look);
    draw_hud(world, loop.ui, loop.settings.bindings, loop.screen_w, loop.screen_h);
    loop.banner_drawn = world.banner > 0;
    if (!p.dead) draw_village_panels(world, loop.ui, loop.screen_w, loop.screen_h);
    if (loop.net_session)
        draw_session_panels(*loop.net_session, world, loop.voice_chat ? &*loop.voice_chat : nullptr, loop.ui,
                            loop.screen_w, loop.screen_h);
    draw_voice_chat_notice(loop, s);
    const bool released = p.book_open && is_key_down(FREE_CURSOR_KEY);
    if (!released) draw_crosshair(loop, s);
    draw_voice_casting_line(loop, s);
    const float w = loop.screen_w, h = loop.screen_h;
    if (p.dead) draw_rectangle(0, 0, w, h, rgba(4, 3, 8, 0.6f * std::clamp(1 - p.death_timer / 2.4f, 0.0f, 1.0f)));
    if (world.victory_timer > 0)
        draw_rectangle(0, 0, w, h, rgba(255, 240, 210, 0.5f * std::clamp(1 - world.victory_timer / 3, 0.0f, 1.0f)));
}

}  // namespace

void answer_world_request(LoopState& loop) {
    WorldState& world = *loop.world;
    const uint8_t request = world.action;
    world.action = REQUEST_NONE;
    switch (request) {
        case REQUEST_DESCEND:
            restore_for_bonfire(world);
            loop.fade = 1.0f;
            go_to(loop, Screen::Bonfire);
            break;
        case REQUEST_RELIC_CHOICE: loop.next_screen = relic_choice_with_rolled_offers(world); break;
        case REQUEST_DEATH:
        case REQUEST_VICTORY: {
            const bool victory = request == REQUEST_VICTORY;
            record_run_end(world, loop.lifetime, loop.new_best, victory);  // deletes run.txt after a death
            loop.fade = 1.0f;
            go_to(loop, victory ? Screen::Victory : Screen::Dead);
            break;
        }
        case REQUEST_GNOME_TRADER: go_to(loop, Screen::GnomeShop); break;
        case REQUEST_VILLAGE_FOLK: go_to(loop, Screen::VillageMenu, world.action_npc); break;
        case REQUEST_PORTAL:
            // The depth's loading picture shows from this frame on; the saves
            // are written once it is on the screen.
            leave_village(world);
            loop.profile_save_due = loop.run_save_due = true;
            loop.fade = 1.0f;
            break;
        case REQUEST_STORAGE_CHEST: go_to(loop, Screen::Stash, 1); break;
        default: break;
    }
}

void run_playing_screen(LoopState& loop, float s) {
    if (loop.bot) {
        run_bot_frame(loop);
        return;
    }
    WorldState& world = *loop.world;
    PlayerState& p = world.player;
    const Settings& settings = loop.settings;
    // Hidden every frame, but for the frames where the frame step freed it
    // (Left Alt over the open grimoire): the player picks the book's entries
    // with it.
    const bool cursor_freed = loop.play_capture && !loop.cursor_grabbed;
    if (!cursor_freed) hide_cursor();

    if (is_binding_pressed(settings.bindings[ACTION_MAP])) world.map_shown = world.map_shown ? 0 : 1;
    uint8_t voice_spell = loop.voice_spell;
    if (loop.party_cast_test && p.spell_cooldown <= 0) {
        p.focus = 100.0f;
        voice_spell = SPELL_WITCHFIRE_NOVA;
    }
    // The particle list gets its full room once, so steady frames allocate nothing.
    if (world.particles.capacity() < PARTICLE_ROOM) world.particles.reserve(PARTICLE_ROOM);
    // The banner counts the clock's step, however slow the frames; one set
    // by this frame's world (a descent) starts whole.
    if (loop.banner_was_drawn) world.banner -= loop.clock_dt;
    update_world(world, loop.command, loop.dt, voice_spell);
    // Through the portal: this frame already stands in the depth, and shows
    // its loading picture rather than the village left behind.
    if (world.action == REQUEST_PORTAL) answer_world_request(loop);

    // A place entered by this frame's world (the tavern's door, the portal)
    // shows its loading picture alone, as its loading frames do from the
    // next frame.
    if (place_is_loading(loop)) draw_place_loading_frame(loop);
    else draw_playing_view(loop, s);

    answer_world_request(loop);
    // The world may have been replaced by a request's screen rules: read it again.
    const bool dead = loop.world->player.dead;
    const bool staying = loop.next_screen.id == Screen::Playing;
    if (staying && !dead && is_key_pressed(PACK_KEY)) go_to(loop, Screen::Stash, 0);
    if (loop.world->in_village && loop.frame_count % VILLAGE_SAVE_FRAMES == 0) save_profile(*loop.world);
    if (loop.next_screen.id == Screen::Playing && !dead && is_key_pressed(KEY_ESCAPE)) go_to(loop, Screen::Pause);
}
