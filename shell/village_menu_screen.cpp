// The village folk's menus: the Elder's quests, Grundle's forge, Mother
// Hazel's oven, Pip's post, Grizzlegut's brews and the folk, drawn over the
// last scene. Every choice goes through the village's rules.
#include <algorithm>
#include <cmath>
#include <string>

#include "audio/audio.h"
#include "game/tables.h"
#include "game/world.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/roman_numeral.h"
#include "shell/ui.h"
#include "shell/village_screens.h"
#include "village/village_home.h"
#include "village/village_menus.h"
#include "village/village_quests.h"
#include "village/village_raid.h"
#include "village/village_tables.h"
#include "village/village_tavern.h"
#include "shell/screen_colours.h"

namespace {

const UiColor TITLE_FILL = ui_rgb(240, 224, 196);
const UiColor TITLE_OUTLINE = ui_rgb(120, 255, 120);
const UiColor DIM = ui_rgb(150, 140, 124);
const UiColor FADED = ui_rgb(110, 104, 100);

// The menus' scale: min(h / 720, w / 1050), h / 720 when w / 1050 is not a number.
float menu_scale() { return ui_scale(); }

// "{}" in a template replaced by a value.
std::string fill(std::string_view text, std::string_view value) {
    // Replaces the first "{}" only, and a template without one comes back unchanged.
    std::string out(text);
    const size_t at = out.find("{}");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

void draw_left(const UiFonts& ui, std::string_view text, float x, float y, float size, UiColor color, bool bold) {
    draw_ui_text(ui, text, x, y, size, color, bold);
}

void draw_right(const UiFonts& ui, std::string_view text, float right, float y, float size, UiColor color, bool bold) {
    // The measured width is taken off the right edge, so size and weight must be the same in both
    // calls.
    draw_ui_text(ui, text, right - measure_ui_text(ui, text, size, bold), y, size, color, bold);
}

bool enter_pressed() { return is_key_pressed(KEY_ENTER); }

// Shows one quest in one of its states and offers at most one action for it. Returns true when the
// menu should close, which happens only after the horn is sounded; accepting or claiming keeps it
// open.
bool run_elder(WorldState& world, const UiFonts& ui, AudioState& audio, float w, float h, float s) {
    VillageState& v = world.village;
    // The lookup is used without a test, so the table must hold a row for this menu. The other
    // menus with a fixed type rely on the same rule.
    const FolkNpc& row = *folk_npc(MENU_ELDER);
    draw_menu_backdrop(ui, row.title, row.greeting);
    const VillageQuest quest = village_quest(v.quest);
    const float top = 0.3f * h;
    draw_panel(ui, w / 2 - 380 * s, top, 760 * s, 230 * s, false);
    // v.quest counts from zero, so the first quest reads "Task 1" here while the line at the
    // bottom says "Tasks done: 0".
    draw_shadow_text(ui, "Task " + std::to_string(v.quest + 1) + ":  " + std::string(quest.title), w / 2, top + 44 * s,
                     28 * s, ui_rgb(240, 214, 150), true);
    const QuestGoalText& objective = quest_goal_text(quest.kind);
    // A depth goal is written as a Roman numeral; other goals become a count with its noun in the
    // singular or plural.
    const std::string goal = quest.kind == OBJECTIVE_DEPTH
                                 ? format_roman_numeral(quest.goal)
                                 : format_count(quest.goal, objective.noun, objective.noun_plural);
    draw_wrapped_text(ui, fill(objective.text, goal), w / 2, top + 86 * s, 700 * s, 20 * s,
                      ui_rgb(210, 200, 180));
    // Read once, before any button acts, so that the status text and the button below agree within
    // a frame.
    const bool met = quest_goal_met(world.village);
    if (!v.q_active)
        draw_shadow_text(ui, "Not yet taken", w / 2, top + 160 * s, 20 * s, ui_rgb(180, 170, 150), false);
    else if (met)
        draw_shadow_text(ui, "Complete!", w / 2, top + 160 * s, 20 * s, ui_rgb(160, 255, 140), false);
    else
        draw_shadow_text(ui, quest_progress_text(v), w / 2, top + 160 * s, 20 * s, ui_rgb(180, 170, 150), false);
    draw_shadow_text(ui, "Reward: " + format_count(quest.reward, "soul") + " and fresh bread", w / 2, top + 196 * s,
                     18 * s, ui_rgb(200, 255, 160), false);

    const float by = top + 280 * s, bw = 320 * s, bh = 50 * s;
    bool done = false;
    // One chain, so a single press of Enter can't accept a task and claim it in the same frame. An
    // active task that is neither complete nor a raid waiting to start gets no button.
    if (!v.q_active) {
        // The button comes before the key test so that it is still drawn on the frame Enter is
        // pressed.
        if (draw_centered_button(ui, "Accept the task", w / 2, by, bw, bh, true) || enter_pressed()) {
            accept_quest(world);
            play_sfx(audio, SFX_CHIME, 0.7f);
        }
    } else if (met) {
        if (draw_centered_button(ui, "Claim the reward", w / 2, by, bw, bh, true) || enter_pressed()) {
            claim_village_quest(world);
            play_sfx(audio, SFX_REWARD, 0.8f);
        }
    } else if (quest.kind == OBJECTIVE_RAID_WAVES && v.raid_wave == 0) {
        // Enter never sounds the horn: only a click does.
        if (draw_centered_button(ui, "Sound the horn", w / 2, by, bw, bh, true)) {
            start_raid(world);
            // Closes the menu at once; village_menu then skips the Leave button.
            done = true;
        }
    }
    if (!done)
        draw_shadow_text(ui, "Tasks done: " + std::to_string(v.quest), w / 2, top + 332 * s, 16 * s, DIM, false);
    return done;
}

// Draws a row for each weapon with up to two actions: buy, or reforge and imbue. A button's
// enabled state comes from can_pay, and the village's own function then decides whether the deal
// goes through; the sound follows its answer.
void run_forge(WorldState& world, const UiFonts& ui, AudioState& audio, float w, float h, float s) {
    const FolkNpc& row = *folk_npc(MENU_FORGE);
    draw_menu_backdrop(ui, row.title, row.greeting);
    draw_resource_line(ui, world, 0.13f * h + 74 * s);
    PlayerState& p = world.player;
    for (uint32_t i = 0; i < uint32_t(WEAPON_COUNT); ++i) {
        // Panels are 74 s tall on an 82 s pitch, so five rows end at 4 x 82 + 74 = 402 s, above
        // the footnote at 432 s. A longer list needs the footnote moved.
        const float y = 0.27f * h + 82 * s * float(i);
        const float x = w / 2 - 530 * s, right = x + 1060 * s;
        // The highlighted panel is the one whose number equals p.weapon.
        draw_panel(ui, x, y, 1060 * s, 74 * s, i == p.weapon);
        const bool owned = p.owned[i] != 0;
        draw_left(ui, weapon_display_name(p, i), w / 2 - 512 * s, y + 30 * s, 21 * s,
                  owned ? ui_rgb(240, 214, 160) : DIM, true);
        std::string line(WEAPONS[i].description);
        // Levels outside 1..3 add no text, and the test also keeps the table index in range.
        if (p.imbue[i] >= 1 && p.imbue[i] <= 3) line += "  \xC2\xB7  " + std::string(IMBUE_TEXTS[p.imbue[i]]);
        draw_left(ui, line, w / 2 - 512 * s, y + 56 * s, 15 * s, ui_rgb(170, 160, 144), false);
        // Button positions are centres. This one spans 455 to 245 s from the right edge and the
        // imbue button 230 to 70 s, which leaves 15 s between them.
        const float bx = right - 350 * s, by = y + 37 * s;
        if (!owned) {
            // The button call draws as well as tests, so it must come before buy_weapon, which
            // then runs only after a click.
            if (draw_centered_button(ui, forge_buy_label(i), bx, by, 210 * s, 44 * s, can_pay(world, WEAPON_PURCHASES[i])) &&
                buy_weapon(world, i))
                play_sfx(audio, SFX_REWARD, 0.8f);
            // A weapon not owned can't be reforged or imbued, so the rest of the row is skipped,
            // even on the frame it is bought.
            continue;
        }
        // At the top level the reforge button gives way to a plain text, while the imbue button
        // below remains.
        if (p.forge[i] >= MAX_WEAPON_LEVEL) {
            draw_shadow_text(ui, "Masterwork", bx, y + 44 * s, 18 * s, ui_rgb(200, 180, 255), true);
        } else if (draw_centered_button(ui, reforge_label(p.forge[i]), bx, by, 210 * s, 44 * s,
                                        can_pay(world, reforge_price(p.forge[i]))) &&
                   reforge_weapon(world, i)) {
            play_sfx(audio, SFX_FINISHER, 0.8f);
        }
        const bool can_imbue = can_pay(world, ForgePrice{IMBUE_SOULS, 0, IMBUE_SHARDS});
        // The label names the level that would come next, not the current one.
        if (draw_centered_button(ui, imbue_label(next_imbue_level(world, i)), right - 150 * s, by, 160 * s, 44 * s,
                                 can_imbue) &&
            imbue_weapon(world, i))
            play_sfx(audio, SFX_BLAST, 0.8f);
    }
    // The imbuing price is spelled out in this text, so it must be edited along with IMBUE_SOULS
    // and IMBUE_SHARDS.
    draw_shadow_text(ui, "Reforging costs souls (s), iron (i) and ember shards (e). Imbuing costs 30 souls and 2 shards.",
                     w / 2, 0.27f * h + 432 * s, 16 * s, DIM, false);
}

void run_oven(WorldState& world, const UiFonts& ui, AudioState& audio, float w, float h, float s) {
    const FolkNpc& row = *folk_npc(MENU_OVEN);
    draw_menu_backdrop(ui, row.title, row.greeting);
    draw_resource_line(ui, world, 0.13f * h + 74 * s);
    // The button under the list starts at 250 - 24 = 226 s and three rows end at 2 x 70 + 60 = 200
    // s, so a fourth offer would need it moved.
    for (uint32_t k = 0; k < OVEN_OFFERS.size(); ++k) {
        const OvenOffer& offer = OVEN_OFFERS[k];
        const VillageItem& item = VILLAGE_ITEMS[offer.item];
        const float y = 0.3f * h + 70 * s * float(k);
        const bool under = is_mouse_over(w / 2 - 360 * s, y, 720 * s, 60 * s);
        // Affects only the highlight and the price colour. A click on a row too dear still goes to
        // buy_from_oven, so that a refusal can be heard.
        const bool affordable = world.player.souls >= offer.price;
        draw_panel(ui, w / 2 - 360 * s, y, 720 * s, 60 * s, under && affordable);
        draw_left(ui, std::string(item.name) + "  (have " + std::to_string(world.village.inv[offer.item]) + ")",
                  w / 2 - 340 * s, y + 28 * s, 22 * s, ui_rgb(240, 214, 160), true);
        draw_left(ui, item.description, w / 2 - 340 * s, y + 50 * s, 15 * s, ui_rgb(180, 170, 150), false);
        draw_right(ui, format_count(offer.price, "soul"), w / 2 + 340 * s, y + 36 * s, 20 * s,
                   affordable ? ui_rgb(200, 255, 140) : FADED, true);
        // The whole row acts as the button, and the number keys pick rows without the pointer: row
        // 0 is KEY_1, row 1 the code after it. A click and a key in the same frame still make one
        // purchase.
        if ((under && ui.clicked) || is_key_pressed(uint16_t(KEY_1 + k))) {
            if (buy_from_oven(world, k)) play_sfx(audio, SFX_REWARD, 0.6f);
            else play_sfx(audio, SFX_REFUSE, 0.6f);
        }
    }
    // The amounts are written into the label, so they have to be kept in step with WOOD_SOLD and
    // with what sell_wood pays.
    if (draw_centered_button(ui, "Sell 4 wood for 10 souls", w / 2, 0.3f * h + 250 * s, 360 * s, 48 * s,
                             world.village.inv[ITEM_WOOD] >= WOOD_SOLD) &&
        sell_wood(world))
        play_sfx(audio, SFX_REWARD, 0.6f);
}

// Offers a letter or names the recipient of the one being carried. Returns true only when a letter
// has just been taken, which closes the menu; delivery is not handled here.
bool run_post(WorldState& world, const UiFonts& ui, AudioState& audio, float w, float h, float s) {
    const FolkNpc& row = *folk_npc(MENU_POST);
    draw_menu_backdrop(ui, row.title, row.greeting);
    const float y0 = 0.34f * h;
    VillageState& v = world.village;
    bool done = false;
    // With a letter in hand there is no button to take another, and Enter does nothing.
    if (!v.letter_held) {
        draw_shadow_text(ui, "Pip has a satchel of letters that need delivering.", w / 2, y0, 24 * s,
                         ui_rgb(220, 210, 190), false);
        if (draw_centered_button(ui, "Take a letter", w / 2, y0 + 70 * s, 300 * s, 50 * s, true) || enter_pressed()) {
            take_letter(world);
            play_sfx(audio, SFX_CLICK, 0.8f);
            done = true;
        }
    } else {
        draw_shadow_text(ui, "You are carrying a letter for " + std::string(letter_recipient_name(v.letter)) + ".",
                         w / 2, y0, 24 * s, ui_rgb(160, 200, 255), false);
        draw_shadow_text(ui, "Hand it over in person for your pay.", w / 2, y0 + 36 * s, 18 * s,
                         ui_rgb(180, 170, 150), false);
    }
    draw_shadow_text(ui, "Letters delivered: " + std::to_string(v.letters), w / 2, y0 + 150 * s, 18 * s, DIM, false);
    return done;
}

void run_brews(WorldState& world, const UiFonts& ui, AudioState& audio, float w, float h, float s) {
    const FolkNpc& row = *folk_npc(MENU_BREWS);
    draw_menu_backdrop(ui, row.title, row.greeting);
    draw_shadow_text(ui, "Souls " + std::to_string(world.player.souls), w / 2, 0.13f * h + 74 * s, 20 * s,
                     ui_rgb(150, 210, 255), true);
    // Five rows end at 4 x 70 + 60 = 340 s, above the note drawn at 370 s.
    for (uint32_t j = 0; j < BREWS.size(); ++j) {
        const Brew& brew = BREWS[j];
        const float y = 0.28f * h + 70 * s * float(j);
        // One bit per brew, for the first four rows: a value of 5 (binary 101) marks rows 0 and 2.
        // Later rows are never marked.
        const bool in_belly = j < 4 && (world.player.brew >> j & 1u) != 0;
        const bool under = is_mouse_over(w / 2 - 380 * s, y, 760 * s, 60 * s);
        const bool affordable = world.player.souls >= brew.price;
        // A brew already drunk stays lit without the pointer; the others light up only when
        // hovered and affordable.
        draw_panel(ui, w / 2 - 380 * s, y, 760 * s, 60 * s, in_belly || (under && affordable));
        draw_left(ui, std::string(brew.name) + (in_belly ? "   (in your belly)" : ""), w / 2 - 360 * s, y + 28 * s,
                  22 * s, ui_rgb(170, 255, 140), true);
        draw_left(ui, brew.description, w / 2 - 360 * s, y + 50 * s, 15 * s, ui_rgb(190, 180, 160), false);
        draw_right(ui, format_count(brew.price, "soul"), w / 2 + 360 * s, y + 36 * s, 20 * s,
                   affordable ? ui_rgb(150, 210, 255) : FADED, true);
        if ((under && ui.clicked) || is_key_pressed(uint16_t(KEY_1 + j))) {
            // Price and belly are not tested before the call. buy_brew's answer picks between the
            // drinking and the refusal sound.
            if (buy_brew(world, uint8_t(j))) play_sfx(audio, SFX_DRINK, 0.8f);
            else play_sfx(audio, SFX_REFUSE, 0.6f);
        }
    }
    draw_shadow_text(ui, "Brews last until you come home from your next expedition.", w / 2, 0.28f * h + 370 * s,
                     16 * s, DIM, false);
}

// Serves the folk without a menu of their own. `type` must have a row in the folk table;
// village_menu checks that before calling.
void run_folk(WorldState& world, const UiFonts& ui, AudioState& audio, uint8_t type, float w, float h, float s) {
    const FolkNpc& row = *folk_npc(type);
    draw_menu_backdrop(ui, row.title, row.greeting);
    // The line is picked again each frame from the type and the clock, so nothing has to be stored
    // about it.
    draw_shadow_text(ui, row.gossip[gossip_index(type, time_since_start())], w / 2, 0.36f * h, 21 * s,
                     ui_rgb(220, 210, 190), false);
    for (uint32_t k = 0; k < folk_option_count(type); ++k) {
        // Label, enabled state and effect are all looked up by the same pair of type and option
        // number, so the three functions must agree on the numbering.
        if (draw_centered_button(ui, folk_option_label(world, type, k), w / 2, 0.36f * h + 80 * s + 62 * s * float(k),
                                 520 * s, 50 * s, folk_option_enabled(world, type, k)) &&
            take_folk_option(world, type, k))
            play_sfx(audio, SFX_REWARD, 0.7f);
    }
    if (world.toast_time > 0)
        draw_wrapped_text(ui, world.toast, w / 2, 0.36f * h + 230 * s, 760 * s, 18 * s, ui_rgb(255, 226, 160));
    // These three types also show the supplies. The line sits at 110 s from the bottom, above the
    // Leave button, whose top edge is at 56 + 24 = 80 s.
    if (type == MENU_TINKERER || type == MENU_CAPTAIN || type == MENU_FARMER)
        draw_resource_line(ui, world, h - 110 * s);
}

}  // namespace

// Dims the full screen before writing the titles, so it has to be called after the scene and
// before a menu's own widgets. The stash screen uses it too.
void draw_menu_backdrop(const UiFonts& ui, std::string_view title, std::string_view subtitle) {
    const float w = screen_width(), h = screen_height(), s = menu_scale();
    // Drawn directly and not marked, since a box over the whole screen would leave no room for a
    // notice.
    draw_rectangle(0, 0, w, h, byte_rgba(8, 6, 12, 0.76f));
    draw_outlined_text(ui, title, w / 2, 0.13f * h, 48 * s, TITLE_FILL, TITLE_OUTLINE);
    draw_shadow_text(ui, subtitle, w / 2, 0.13f * h + 40 * s, 19 * s, ui_rgb(196, 184, 160), false);
}

// `y` is the text's baseline; the line is centred on the screen whatever menu calls it.
void draw_resource_line(const UiFonts& ui, const WorldState& world, float y) {
    const auto& inv = world.village.inv;
    const std::string line = "Souls " + std::to_string(world.player.souls) + "    Wood " +
                             std::to_string(inv[ITEM_WOOD]) + "    Stone " + std::to_string(inv[ITEM_STONE]) +
                             "    Iron " + std::to_string(inv[ITEM_IRON_ORE]) + "    Ember Shards " +
                             std::to_string(inv[ITEM_EMBER_SHARD]);
    draw_shadow_text(ui, line, screen_width() / 2, y, 19 * menu_scale(), ui_rgb(200, 255, 160), false);
}

// Runs one frame of the menu for `type` and returns true when it should close. It doesn't switch
// screens itself; that is left to the caller.
bool village_menu(WorldState& world, const UiFonts& ui, AudioState& audio, uint8_t type) {
    const float w = screen_width(), h = screen_height(), s = menu_scale();
    bool done = false;
    switch (type) {
        case MENU_ELDER: done = run_elder(world, ui, audio, w, h, s); break;
        case MENU_FORGE: run_forge(world, ui, audio, w, h, s); break;
        case MENU_OVEN: run_oven(world, ui, audio, w, h, s); break;
        case MENU_POST: done = run_post(world, ui, audio, w, h, s); break;
        case MENU_BREWS: run_brews(world, ui, audio, w, h, s); break;
        default:
            // A type without a folk row draws no menu, but the Leave button below still appears
            // and gives a way out.
            if (folk_npc(type)) run_folk(world, ui, audio, type, w, h, s);
            break;
    }
    // The menu closed itself, so Leave is not drawn and Escape is not read on this frame.
    if (done) return true;
    const bool leave = draw_centered_button(ui, "Leave", w / 2, h - 56 * s, 240 * s, 48 * s, true);
    return leave || is_key_pressed(KEY_ESCAPE);
}

void run_village_menu_screen(LoopState& loop, float) {
    WorldState& world = *loop.world;
    show_cursor();
    redraw_last_scene(world, loop.render_caches, scene_look(loop));
    // A copy, taken before the menu runs, so the test below compares with the screen this frame
    // started on.
    const ScreenState here = loop.screen;
    // village_menu stands first because it draws the menu and must run every frame. If an action
    // has already asked for another screen, the second test keeps that request from being
    // overwritten.
    if (village_menu(world, loop.ui, loop.audio, here.sub) && loop.next_screen == here) {
        world.action = REQUEST_NONE;
        // Saved once as the menu closes, which covers everything bought or accepted while it was
        // open.
        save_profile(world);
        loop.next_screen = ScreenState{Screen::Playing, 0, {}};
    }
}
