// The stash screen: page 0 the pack (what the player carries, food eaten from
// it), page 1 the storage chest (supplies moved between the pack and the
// chest), over the last rendered scene.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "audio/audio.h"
#include "game/world.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/ui.h"
#include "shell/village_screens.h"
#include "village/village_home.h"
#include "village/village_menus.h"
#include "village/village_tables.h"
#include "shell/screen_colours.h"

namespace {

// A float as a signed 32-bit count: saturating, NaN as 0.
int32_t saturating_int(float v) {
    if (std::isnan(v)) return 0;
    // The literal rounds up to 2147483648 as a float, so this test catches every value the cast
    // could not hold; the largest float below it, 2147483520, still fits.
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

// Draws one frame of the page picked by loop.screen.sub and applies its clicks in the same pass.
// Items move through store_in_chest, take_from_chest and eat_from_pack; a change of screen is only
// requested here, through loop.next_screen.
void run_stash_screen(LoopState& loop, float s) {
    WorldState& world = *loop.world;
    const UiFonts& ui = loop.ui;
    const bool chest = loop.screen.sub == 1;
    const float W = loop.screen_w, H = loop.screen_h;
    show_cursor();
    redraw_last_scene(world, loop.render_caches, scene_look(loop));
    if (chest)
        draw_menu_backdrop(ui, "Storage chest", "Supplies in the chest are safe if you fall.");
    else
        draw_menu_backdrop(ui, "Pack", "Eat food to recover. Carried supplies are lost if you fall beyond the portal.");

    const float L = (W - 704 * s) / 2, R = L + 704 * s;
    // Centre of the pack column. The Store button on the chest page and the plain count on the
    // pack page use the same offsets, so header and column must be moved together.
    const float pack_x = chest ? R - 257 * s : R - 151 * s;
    const float header_y = 0.25f * H - 9 * s;
    const UiColor header = ui_rgb(221, 194, 150);
    draw_ui_text(ui, "Item", L + 17 * s, header_y, 15 * s, header, true);
    draw_shadow_text(ui, "Pack", pack_x, header_y, 15 * s, header, true);
    if (chest) draw_shadow_text(ui, "Chest", R - 112 * s, header_y, 15 * s, header, true);

    VillageState& v = world.village;
    const VillageItem* hovered = nullptr;
    // Rows are 38 s tall on a 41 s pitch. The 3 s gap keeps the pointer from hovering two rows at
    // once, although the hover test includes both edges.
    for (uint32_t i = 0; i < uint32_t(VILLAGE_ITEM_COUNT); ++i) {
        const VillageItem& item = VILLAGE_ITEMS[i];
        const float y = 0.25f * H + 41 * s * float(i);
        const bool over = is_mouse_over(L, y, R - L, 38 * s);
        if (over) hovered = &item;
        // The row is painted with raw rectangles, which record no box, so it is marked by hand.
        keep_clear(ui, L, y, R - L, 38 * s);
        draw_rectangle(L, y, R - L, 38 * s, over ? byte_rgba(64, 46, 37, 0.96f) : byte_rgba(21, 18, 25, 0.92f));
        draw_rectangle_lines(L, y, R - L, 38 * s, std::max(1.0f, s), over ? byte_rgba(207, 159, 87) : byte_rgba(78, 65, 61));
        draw_poly(L + 23 * s, y + 19 * s, 4, 6 * s, 0, Color{item.red, item.green, item.blue, 255});
        draw_ui_text(ui, item.name, L + 42 * s, y + 25 * s, 17 * s, ui_rgb(234, 218, 189), true);
        if (chest) {
            // A disabled button returns false, so an empty stack never reaches store_in_chest. The
            // label is built before the click is handled and shows a changed count from the next
            // frame.
            if (draw_centered_button(ui, "Store  " + std::to_string(v.inv[i]), R - 257 * s, y + 19 * s, 124 * s, 30 * s,
                                     v.inv[i] > 0)) {
                store_in_chest(v, i);
                play_sfx(loop.audio, SFX_CLICK, 0.7f);
            }
            if (draw_centered_button(ui, "Take  " + std::to_string(v.stash[i]), R - 112 * s, y + 19 * s, 124 * s,
                                     30 * s, v.stash[i] > 0)) {
                take_from_chest(v, i);
                play_sfx(loop.audio, SFX_CLICK, 0.7f);
            }
        } else {
            draw_shadow_text(ui, std::to_string(v.inv[i]), R - 151 * s, y + 25 * s, 17 * s, ui_rgb(228, 203, 160), true);
            // The order of the tests matters: is_food keeps the button off other rows, the button
            // must be drawn and clicked before anything is eaten, and the sound needs
            // eat_from_pack to succeed.
            if (is_food(i) &&
                draw_centered_button(ui, "Eat", R - 56 * s, y + 19 * s, 86 * s, 30 * s, v.inv[i] > 0) &&
                eat_from_pack(world, i))
                play_sfx(loop.audio, SFX_DRINK, 0.7f);
        }
    }
    const UiColor body = ui_rgb(204, 186, 160);
    if (hovered) draw_wrapped_text(ui, hovered->description, W / 2, 0.25f * H + 313 * s, 680 * s, 16 * s, body);

    if (!chest) {
        std::string names;
        for (uint32_t slot = 0; slot < uint32_t(WEAPON_SLOT_COUNT); ++slot) {
            if (!world.player.owned[slot]) continue;
            if (!names.empty()) names += "  \xC2\xB7  ";
            names += weapon_display_name(world.player, slot);
        }
        const float end = draw_wrapped_text(ui, names, W / 2, 0.25f * H + 345 * s, 704 * s, 15 * s,
                                            ui_rgb(224, 201, 166));
        const PlayerState& p = world.player;
        std::string& line = loop.screen_text;  // reused every frame
        line = "Health ";
        // Rounded up so that 0.3 health reads 1 and not 0.
        line += std::to_string(saturating_int(std::ceil(p.health)));
        line += " / ";
        line += std::to_string(saturating_int(p.max_health));
        line += "   \xC2\xB7   ";
        append_count(line, p.souls, "soul");
        line += "   \xC2\xB7   ";
        append_count(line, p.bombs, "firebomb");
        line += "   \xC2\xB7   ";
        append_count(line, p.elixirs, "elixir");
        draw_shadow_text(ui, line, W / 2, end + 6 * s, 16 * s, body, false);
    }

    // The button stands first so that it is drawn even on the frame a key closes the screen. KEY_I
    // closes the pack page alone.
    const bool leave = draw_centered_button(ui, "Leave", W / 2, H - 56 * s, 240 * s, 48 * s, true) ||
                       is_key_pressed(KEY_ESCAPE) || (!chest && is_key_pressed(KEY_I));
    // When another screen has already been asked for this frame, that request stands and leaving
    // is ignored.
    if (leave && loop.next_screen == loop.screen) {
        world.action = REQUEST_NONE;
        if (world.in_village) save_profile(world);
        loop.next_screen = ScreenState{Screen::Playing, 0, {}};
    }
}
