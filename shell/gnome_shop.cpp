// The gnome shop screen: the trader's five wares over the frozen scene,
// bought by a click on a row or its digit key; "Leave" or Escape goes back
// to play. The shop keeps no state: every value lives in the world.
#include <algorithm>
#include <cmath>
#include <string>
#include "game/boons.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/gnome_shop.h"
#include "shell/gnome_shop_rules.h"
#include "shell/relic_offers.h"
#include "shell/run_screen_rules.h"

namespace {

constexpr float ROW_WIDTH = 700, ROW_HEIGHT = 56, ROW_STEP = 66;  // logical pixels (unscaled, as drawn)
const UiColor PRICE_LIT = ui_rgb(200, 255, 140);
const UiColor PRICE_DIM = ui_rgb(110, 104, 100);

}  // namespace

// Draws and handles input in one pass over the rows. A purchase therefore changes the prices'
// colours on the rows below it in the same frame, while the bulb count above, already drawn,
// follows in the next.
void run_gnome_shop_screen(LoopState& loop, float s) {
    WorldState& world = *loop.world;
    PlayerState& p = world.player;
    const UiFonts& ui = loop.ui;
    const float w = loop.screen_w, h = loop.screen_h;
    show_cursor();

    render_frame(world, loop.render_caches, scene_look(loop));
    // Darkens the scene behind the wares: 0.74 of 255 rounds to an alpha of 189.
    draw_rectangle(0, 0, w, h, Color{4, 3, 8, uint8_t(std::lround(0.74f * 255))});
    draw_outlined_text(ui, "THE GNOME'S WARES", w / 2, 0.15f * h, 52 * s, ui_rgb(240, 224, 196),
                       ui_rgb(120, 255, 90));
    std::string& text = loop.screen_text;  // reused every frame
    text = "Bulbs   ";
    text += std::to_string(p.bulbs);
    draw_shadow_text(ui, text, w / 2, 0.15f * h + 46 * s, 28 * s, PRICE_LIT, true);

    for (size_t i = 0; i < SHOP_ROW_COUNT; ++i) {
        const ShopGood& good = SHOP_GOODS[i];
        // The rows are centred as a block: on 1280x720 at scale 1 they start at x 290, with tops
        // at y 216, 282, 348, 414 and 480.
        const float x0 = w / 2 - ROW_WIDTH / 2 * s, y = 0.3f * h + ROW_STEP * s * float(i);
        const bool sold_out = shop_sold_out(p, i);
        const bool available = shop_available(p, i);
        const bool hovered = is_mouse_over(x0, y, ROW_WIDTH * s, ROW_HEIGHT * s);
        draw_panel(ui, x0, y, ROW_WIDTH * s, ROW_HEIGHT * s, hovered && available);
        draw_ui_text(ui, good.name, x0 + 20 * s, y + 35 * s, 25 * s, ui_rgb(240, 214, 160), true);
        draw_ui_text(ui, good.description, x0 + 210 * s, y + 34 * s, 18 * s, ui_rgb(190, 180, 162), false);
        if (sold_out) text = "SOLD";
        else text = std::to_string(good.price);
        // Prices are aligned to this right edge, so the text's measured width is subtracted.
        const float right = x0 + (ROW_WIDTH - 22) * s;
        draw_ui_text(ui, text, right - measure_ui_text(ui, text, 24 * s, true), y + 35 * s, 24 * s,
                     available ? PRICE_LIT : PRICE_DIM, true);

        // Row 0 answers to key 1 and row 4 to key 5. Availability is not tested here, so that
        // trying a row too dear or sold out reaches buy_shop_good and gets the refusal sound.
        const bool attempt = (hovered && is_mouse_pressed(MOUSE_LEFT)) || is_key_pressed(uint16_t(KEY_1 + i));
        if (!attempt) continue;
        switch (buy_shop_good(world, i)) {
            case ShopPurchase::Refused: play_effect(loop, SFX_REFUSE, 0.6f); break;
            case ShopPurchase::Bought: play_effect(loop, SFX_REWARD, 0.7f); break;
            case ShopPurchase::Blessing:
                play_effect(loop, SFX_REWARD, 0.7f);
                world.action = REQUEST_NONE;
                // The price is already taken, so the boon choice has to follow.
                loop.next_screen = relic_choice_with_rolled_offers(world);
                break;
        }
    }

    format_owned_arms(text, p);
    // The 5 stands for the number of rows and must change with SHOP_ROW_COUNT, or this line would
    // run into the wares.
    draw_shadow_text(ui, text, w / 2, 0.3f * h + (5 * ROW_STEP + 18) * s, 17 * s,
                     ui_rgb(150, 140, 124), false);
    const bool leave = draw_centered_button(ui, "Leave", w / 2, h - 60 * s, 260 * s, 50 * s, true) ||
                       is_key_pressed(KEY_ESCAPE);
    // If a blessing was bought in this same frame, next_screen already names the boon choice, and
    // leaving must not replace it.
    if (leave && loop.next_screen.id == Screen::GnomeShop) {
        world.action = REQUEST_NONE;
        loop.next_screen = ScreenState{Screen::Playing, 0, {}};
    }
}
