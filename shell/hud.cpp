/*
 * Draws the in-game HUD from the world's state and works out the strengths, texts and boxes it
 * needs. draw_hud derives one UI scale from the window size and paints from back to front: screen
 * tints, panels, map, boss bar, then the passing texts. The box functions serve both the drawing
 * and add_hud_panel_boxes, so the reported areas match what is painted. Most texts are built in
 * one shared buffer, so each must be drawn before the next is written.
 */
#include "shell/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include "game/area_name.h"
#include "game/creature.h"
#include "game/level_object.h"
#include "game/scalar.h"
#include "game/tables.h"
#include "platform/draw.h"
#include "shell/roman_numeral.h"
#include "shell/settings.h"
#include "village/village_home.h"
#include "shell/screen_colours.h"

namespace {

UiColor with_alpha(UiColor c, float alpha) {
    c.a = alpha;
    return c;
}

// The spells' HUD colours, by spell index.
constexpr std::array<std::array<uint8_t, 3>, SPELL_COUNT> SPELL_UI_COLOURS{{
    {117, 156, 255}, {104, 247, 160}, {255, 150, 79},  {251, 211, 125}, {180, 144, 255}, {255, 107, 85},
    {175, 226, 255}, {201, 172, 248}, {150, 220, 255}, {160, 240, 255}, {255, 236, 150}, {220, 40, 60},
}};

// The focus bar's fixed maximum.
constexpr float FOCUS_MAX = 100.0f;

// The arrival banner's title baseline, a share of the screen's height; its
// line and subtitle hang under it, the subtitle's baseline 40 UI units lower.
constexpr float BANNER_LINE = 0.26f;

// Texts built each frame; the buffers keep their room, so steady frames allocate nothing.
struct HudText {
    // The text being built for the next draw call; its content lasts until the next writer reuses
    // it.
    std::string line;
    // Holds the interact key's name while line is built from it; one buffer could not do both,
    // since write_prompt_text clears its output first.
    std::string label;
};
HudText& hud_text() {
    static HudText text;
    return text;
}

// Size and weight must be the same for measuring and drawing, or the text would miss its right
// edge.
void draw_right_text(const UiFonts& ui, std::string_view text, float right, float y, float size, UiColor c,
                     bool bold) {
    draw_ui_text(ui, text, right - measure_ui_text(ui, text, size, bold), y, size, c, bold);
}

void draw_full_window_tint(const UiFonts& ui, float w, float h, Color tint) {
    TextureDrawParams full;
    full.dest_w = w;
    full.dest_h = h;
    draw_texture_ex(ui.vignette, 0, 0, tint, full);
}

// The panels' boxes at UI scale s, as drawn.
ScreenBox vitals_box(float h, float s) { return {16 * s, h - 137 * s, 225 * s, 121 * s}; }
// Anchored to the bottom right with a margin of 16 units: at scale 1 in a 1920x1080 window the box
// starts at 1634, 962 and ends at 1904, 1064.
ScreenBox equipment_box(float w, float h, float s) { return {w - 286 * s, h - 118 * s, 270 * s, 102 * s}; }

// The map's cell size and its top-left corner; its backing reaches 4 pixels past it.
struct MapPlace {
    float cell = 0, x0 = 0, y0 = 0;
};
MapPlace map_place(const DepthMap& map, float w, float h, float s) {
    const float mw = float(map.width), mh = float(map.height);
    // A cell is 2.6 units, or less if the map would then be taller than 30% of the screen. At
    // scale 1 and height 1080, 100 rows keep 2.6, while 200 rows shrink a cell to 1.62.
    float c = std::min(2.6f * s, 0.3f * h / mh);
    if (std::isnan(c)) c = 2.6f * s;
    return {c, w - mw * c - 18 * s, 18 * s};
}
ScreenBox map_box(const DepthMap& map, float w, float h, float s) {
    const MapPlace m = map_place(map, w, h, s);
    return {m.x0 - 4, m.y0 - 4, float(map.width) * m.cell + 8, float(map.height) * m.cell + 8};
}

// The boss the bar shows: the first boss in the list, once it has seen the player.
const Creature* shown_boss(const WorldState& world) {
    // The first boss entry settles the answer: while it is not alerted, a later boss is not
    // considered. The pointer refers into world.creatures, so it must not be kept past a change to
    // that list.
    for (const Creature& m : world.creatures)
        if (m.kind == CREATURE_BELL_WARDEN || m.kind == CREATURE_HOLLOW_KING) return m.alerted ? &m : nullptr;
    return nullptr;
}
// The bar's frame; the fill sits 3 pixels inside it.
ScreenBox boss_bar_box(float w, float s) {
    const float bw = 390 * s, bh = 14 * s;
    return {(w - bw) / 2 - 3, 59 * s - 3, bw + 6, bh + 6};
}

void append_label(std::string& out, const BindingSet& bindings, BindingAction action) {
    out += binding_to_label(bindings[action]);
}

void draw_vitals(const PlayerState& p, const UiFonts& ui, const BindingSet& bindings, float h, float s) {
    std::string& text = hud_text().line;
    const ScreenBox box = vitals_box(h, s);
    const float top = box.y;
    panel(box.x, box.y, box.w, box.h, s);
    // The trail is a second, paler bar under the value. Stamina and focus pass their value as the
    // trail too, so theirs stays hidden under the fill.
    struct Row {
        const char* name;
        float value, trail, maximum;
        Color colour;
    };
    const Row rows[3] = {
        {"Health", p.health, p.health_shown, p.max_health, rgba(168, 48, 59)},
        {"Stamina", p.stamina, p.stamina, p.max_stamina, p.guard_up ? rgba(193, 159, 82) : rgba(82, 145, 98)},
        {"Focus", p.focus, p.focus, FOCUS_MAX, rgba(76, 125, 194)},
    };
    const UiColor label = ui_rgb(225, 206, 178);
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        const float y = top + float(27 * i + 20) * s;
        draw_ui_text(ui, r.name, 31 * s, y, 13 * s, label, false);
        write_vital_text(text, r.value, r.maximum);
        draw_right_text(ui, text, 226 * s, y, 13 * s, label, false);
        const float bar = 195 * s;
        // Backing, trail and value are painted over one another in this order. With health 40,
        // health_shown 70 and a maximum of 100, the fill covers 40% and the trail shows from 40%
        // to 70%.
        draw_rectangle(31 * s, y + 5 * s, bar, 5 * s, rgba(37, 31, 38));
        draw_rectangle(31 * s, y + 5 * s, bar * clamp01(r.trail / r.maximum), 5 * s, rgba(190, 142, 92));
        draw_rectangle(31 * s, y + 5 * s, bar * clamp01(r.value / r.maximum), 5 * s, r.colour);
    }
    const float base = top + 105 * s;
    text = "[";
    append_label(text, bindings, ACTION_FLASK);
    char count[48];
    std::snprintf(count, sizeof count, "] Flask  %u/%u", p.flasks, p.max_flasks);
    text += count;
    draw_ui_text(ui, text, 31 * s, base, 14 * s, ui_rgb(243, 182, 103), false);
    text = "[";
    append_label(text, bindings, ACTION_GUARD);
    text += "] Shield";
    draw_right_text(ui, text, 226 * s, base, 14 * s, p.guard_up ? ui_rgb(252, 215, 139) : ui_rgb(180, 164, 146),
                    false);
}

void draw_equipment(const PlayerState& p, const UiFonts& ui, float w, float h, float s) {
    std::string& text = hud_text().line;
    const ScreenBox box = equipment_box(w, h, s);
    const float x2 = box.x, y2 = box.y;
    panel(box.x, box.y, box.w, box.h, s);
    text = weapon_display_name(p, p.weapon);
    draw_ui_text(ui, text, x2 + 14 * s, y2 + 23 * s, 18 * s, ui_rgb(238, 219, 187), true);
    // An index past the table falls back to spell 0, and the name, cost and colour below all use
    // this corrected index.
    const uint8_t spell = p.spell < SPELL_COUNT ? p.spell : 0;
    text = "[F] Grimoire  \u00b7  ";
    text += SPELLS[spell].name;
    const bool affordable = p.focus >= SPELLS[spell].cost;
    draw_ui_text(ui, text, x2 + 14 * s, y2 + 45 * s, 14 * s, affordable ? spell_ui_colour(spell) : ui_rgb(132, 136, 148),
                 false);
    char line[96];
    // This small buffer is reused for the lines below, so each is drawn before the next is
    // formatted.
    std::snprintf(line, sizeof line, "[G] Firebomb  %u     [H] Elixir  %u", p.bombs, p.elixirs);
    draw_ui_text(ui, line, x2 + 14 * s, y2 + 67 * s, 14 * s, ui_rgb(210, 200, 180), false);
    draw_rectangle(x2 + 14 * s, y2 + 74 * s, 242 * s, s, rgba(78, 65, 61));
    std::snprintf(line, sizeof line, "Souls  %u", p.souls);
    draw_ui_text(ui, line, x2 + 14 * s, y2 + 92 * s, 14 * s, ui_rgb(188, 221, 244), false);
    std::snprintf(line, sizeof line, "Bulbs  %u", p.bulbs);
    draw_ui_text(ui, line, x2 + 139 * s, y2 + 92 * s, 14 * s, ui_rgb(186, 221, 151), false);
}

bool cell_explored(const DepthMap& map, int32_t cx, int32_t cy) {
    if (!cell_in_range(cx, cy)) return false;
    const size_t i = cell_index(cx, cy);
    // The size check covers an explored layer that is empty or shorter than the grid.
    return i < map.explored.size() && map.explored[i] != 0;
}

// The cell of a point, each coordinate truncated towards zero.
bool truncated_cell_explored(const DepthMap& map, float x, float y) {
    // Truncation sends -0.5 to cell 0, so the lower bound is -1 and not 0. The test comes before
    // the casts because converting an out-of-range float to an integer is undefined; its negated
    // form also turns away not-a-number.
    if (!(x > -1.0f && y > -1.0f && x < float(MAP_WIDTH) && y < float(MAP_HEIGHT))) return false;
    return cell_explored(map, int32_t(x), int32_t(y));
}

void draw_map(const WorldState& world, float w, float h, float s) {
    const DepthMap& map = world.map;
    const MapPlace place = map_place(map, w, h, s);
    const float c = place.cell, x0 = place.x0, y0 = place.y0;
    const ScreenBox box = map_box(map, w, h, s);
    draw_rectangle(box.x, box.y, box.w, box.h, rgba(6, 6, 10, 0.6f));
    draw_rectangle_lines(box.x, box.y, box.w, box.h, 1.5f, rgba(120, 100, 74, 0.7f));

    // The map's own size is limited to the grid's constants, so the loops below stay within the
    // grid whatever size the map states.
    const int32_t rows = int32_t(std::min<uint64_t>(map.height, MAP_HEIGHT));
    const int32_t cols = int32_t(std::min<uint64_t>(map.width, MAP_WIDTH));
    // The shortest of the three layers sets the limit, so one comparison guards the reads from all
    // of them.
    const size_t cells = std::min({map.floor.size(), map.explored.size(), map.visible.size()});
    for (int32_t y = 0; y < rows; ++y) {
        int32_t x = 0;
        // Neighbouring explored floor cells with the same visibility are merged into one rectangle
        // to save draw calls: if cells 3 to 7 match, x is 3, end is 8 and one rectangle five cells
        // wide is drawn.
        while (x < cols) {
            const size_t i = cell_index(x, y);
            if (i >= cells || !map.explored[i] || !map.floor[i]) {
                ++x;
                continue;
            }
            const uint8_t vis = map.visible[i];
            int32_t end = x + 1;
            while (end < cols) {
                const size_t j = cell_index(end, y);
                if (j >= cells || !map.explored[j] || !map.floor[j] || map.visible[j] != vis) break;
                ++end;
            }
            draw_rectangle(x0 + float(x) * c, y0 + float(y) * c, float(end - x) * c, c,
                           vis ? rgba(170, 160, 150, 0.8f) : rgba(96, 92, 100, 0.65f));
            // The cell that ended the run is looked at again as a possible start, so a change of
            // visibility begins a new rectangle without a gap.
            x = end;
        }
    }
    for (const LevelObject& o : world.objects) {
        // Used objects and those on unexplored ground are left out, so the map does not give away
        // what the player has yet to find.
        if (o.used || !truncated_cell_explored(map, o.x, o.y)) continue;
        Color colour;
        if (o.kind == OBJECT_RELIQUARY) colour = rgba(255, 200, 80);
        else if (o.kind == OBJECT_WEEPING_SAINT) colour = rgba(120, 190, 255);
        else if (o.kind == OBJECT_GNOME_TRADER) colour = rgba(120, 255, 120);
        else continue;
        draw_rectangle(x0 + o.x * c - c, y0 + o.y * c - c, 2 * c, 2 * c, colour);
    }
    // The exit also waits until its cell is explored; its opacity then pulses between 0.2 and 1.0.
    if (truncated_cell_explored(map, map.exit.x, map.exit.y))
        draw_rectangle(x0 + map.exit.x * c - 1.2f * c, y0 + map.exit.y * c - 1.2f * c, 2.4f * c, 2.4f * c,
                       rgba(150, 255, 190, 0.6f + 0.4f * std::sin(4 * world.clock)));
    for (const Creature& m : world.creatures) {
        if (!m.alerted) continue;
        // Floor, unlike truncation, sends -0.5 to -1, so a creature just off the map's edge is
        // rejected instead of being counted in cell 0.
        const float fx = std::floor(m.pos.x), fy = std::floor(m.pos.y);
        if (!(fx >= 0 && fy >= 0 && fx <= float(MAP_WIDTH - 1) && fy <= float(MAP_HEIGHT - 1))) continue;
        const size_t i = cell_index(int32_t(fx), int32_t(fy));
        // Being alerted is not enough: the creature's cell must also be marked visible with
        // exactly 1.
        if (i >= map.visible.size() || map.visible[i] != 1) continue;
        draw_rectangle(x0 + m.pos.x * c - 0.6f * c, y0 + m.pos.y * c - 0.6f * c, 1.2f * c, 1.2f * c, rgba(230, 60, 50));
    }
    // A member whose position lies off the map is not drawn (and never looks up the explored layer).
    for (const PartyMember& m : world.party) {
        if (!(m.health > 0)) continue;
        const Vec2 at = m.shown_position;
        if (!truncated_cell_explored(map, at.x, at.y)) continue;
        draw_poly(x0 + at.x * c, y0 + at.y * c, 4, 1.35f * c, 0, to_color(party_colour(m.member_id)));
    }
    // The player's marker is drawn last so that it stays on top of the others, and it needs no
    // explored cell.
    const Vec2 me = world.player.player_pos;
    draw_poly(x0 + me.x * c, y0 + me.y * c, 20, 1.1f * c, 0, rgba(255, 255, 255));
}

void draw_boss_bar(const WorldState& world, const UiFonts& ui, float w, float s) {
    const Creature* boss = shown_boss(world);
    if (!boss) return;
    const ScreenBox box = boss_bar_box(w, s);
    // Takes the 3-pixel frame off again to get back to the bar itself; these numbers must change
    // together with boss_bar_box.
    const float x = box.x + 3, top = box.y + 3, bw = box.w - 6, bh = box.h - 6;
    draw_shadow_text(ui, boss_title(boss->kind), w / 2, 49 * s, 24 * s, ui_rgb(232, 210, 170), true);
    draw_rectangle(box.x, box.y, box.w, box.h, rgba(0, 0, 0, 0.8f));
    draw_rectangle(x, top, bw, bh, rgba(30, 20, 24));
    const float fill = bw * clamp01(boss->health / boss->max_health);
    // The fill turns from dark red to orange below half health, the point marked by the divider
    // drawn further down.
    draw_rectangle(x, top, fill, bh, boss->health < 0.5f * boss->max_health ? rgba(220, 90, 30) : rgba(150, 24, 34));
    draw_rectangle(x, top, fill, 4 * s, rgba(255, 255, 255, 0.15f));
    // The bar is 390 units wide, so 195 is its middle; taking off 1 centres the 2-pixel line
    // there.
    draw_rectangle(x + 195 * s - 1, top, 2, bh, rgba(0, 0, 0, 0.6f));
    draw_rectangle_lines(box.x, box.y, box.w, box.h, 2, rgba(150, 120, 70));
}

void draw_banner(const WorldState& world, const UiFonts& ui, float w, float h, float s) {
    const float a = banner_alpha(world.banner);
    // The timer test also keeps out the negative opacity that banner_alpha gives for a timer below
    // zero.
    if (!(world.banner > 0)) return;
    std::string& text = hud_text().line;
    if (world.in_village) {
        text = "DADAZIRIV";
    } else {
        text = "DEPTH ";
        text += format_depth_numeral(world.depth);
    }
    draw_outlined_text(ui, text, w / 2, BANNER_LINE * h, 62 * s, ui_rgb(236, 220, 190, a), ui_rgb(255, 130, 50, a));
    const std::string_view sub =
        world.in_village ? std::string_view("Home of the gnomes. Their portal leads below.") : depth_area_name(world.depth);
    draw_shadow_text(ui, sub, w / 2, BANNER_LINE * h + 40 * s, 26 * s, ui_rgb(200, 180, 150, a), false);
    draw_rectangle(w / 2 - 170 * s, BANNER_LINE * h + 12 * s, 340 * s, 1.5f, rgba(200, 160, 100, 0.7f * a));
}

void draw_control_hints(const WorldState& world, const UiFonts& ui, const BindingSet& b, float w, float h, float s) {
    const float a = control_hints_alpha(world);
    if (!(a > 0)) return;
    // Both hint lines go through this one buffer, so the first is drawn before the second is
    // written.
    std::string& text = hud_text().line;
    const UiColor colour = ui_rgb(230, 219, 201, a);
    write_control_hint_line(text, b, 1);
    draw_shadow_text(ui, text, w / 2, h - 64 * s, 15 * s, colour, false);
    write_control_hint_line(text, b, 2);
    draw_shadow_text(ui, text, w / 2, h - 43 * s, 15 * s, colour, false);
}

}  // namespace

UiColor spell_ui_colour(uint8_t spell) {
    if (spell >= SPELL_COUNT) return ui_rgb(255, 255, 255);
    const auto& c = SPELL_UI_COLOURS[spell];
    return ui_rgb(c[0], c[1], c[2]);
}

UiColor party_colour(uint8_t member_id) {
    // The mask keeps the index within 0 to 3, so larger ids share colours: member 5 gets the
    // colour of member 1.
    const uint8_t* c = PARTY_COLOUR_BYTES[member_id & 3];
    return ui_rgb(c[0], c[1], c[2]);
}

// Lies 14 units under the baseline of the banner's subtitle. With a height of 1000 and scale 1 the
// result is 314.
float hud_left_room_top(float h, float s) { return BANNER_LINE * h + 54 * s; }

// Appends to the list without clearing it. The map and the boss bar are added under the same
// conditions that draw_hud uses to show them, so a change to one must be made in the other.
void add_hud_panel_boxes(std::vector<ScreenBox>& out, const WorldState& world, float w, float h) {
    const float s = ui_scale_for(w, h);
    out.push_back(vitals_box(h, s));
    out.push_back(equipment_box(w, h, s));
    if (world.map_shown) out.push_back(map_box(world.map, w, h, s));
    if (shown_boss(world)) out.push_back(boss_bar_box(w, s));
}

// As b falls from 4 to 0 the banner fades in, holds and fades out: 3.5 gives 0.5, 3 down to 1
// gives 1, and 0.5 gives 0.5.
float banner_alpha(float b) { return std::min(1.0f, clamp01(4.0f - b) * std::min(b, 1.0f)); }

float low_health_strength(const PlayerState& p) {
    if (p.dead) return 0.0f;
    // Starts below 35% of maximum health and grows as health drops: with a maximum of 100, 35
    // gives 0, 17.5 gives 0.5 and 0 gives 1.
    return clamp01(1.0f - p.health / (0.35f * p.max_health));
}

float control_hints_alpha(const WorldState& world) {
    // The negated comparisons hide the hints for a not-a-number time or book_ease as well.
    if (world.in_village || world.depth != 1 || !(world.run_time < 14.0f) || !(world.player.book_ease < 0.04f))
        return 0.0f;
    // Full strength until the last second, then a fade: a run_time of 13.4 gives 0.6.
    return std::min(14.0f - world.run_time, 1.0f);
}

// Follows the cooldown left after a cast: full from about 0.46 upwards, about 0.52 at 0.3264, and
// gone at 0.1824, well before the cooldown ends.
float spell_flash_strength(float spell_cooldown) { return clamp01((spell_cooldown / 0.48f - 0.38f) / 0.58f); }

void write_vital_text(std::string& out, float value, float maximum) {
    // Whole numbers rounded up; a negative (or not-a-number) value shows 0.
    auto whole = [](float v) -> long long {
        if (!(v > 0)) return 0;
        // Capped before the cast, since a float beyond the range of long long has no defined
        // conversion. Rounding up means that 0.2 health reads as 1, so a living player is not
        // shown with 0.
        return v >= 9.0e18f ? 9000000000000000000LL : (long long)std::ceil(v);
    };
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld / %lld", whole(value), whole(maximum));
    out = buf;
}

void write_control_hint_line(std::string& out, const BindingSet& bindings, int line) {
    struct Hint {
        BindingAction action;
        const char* name;
    };
    static constexpr Hint LINE_1[] = {{ACTION_SPRINT, "Sprint"}, {ACTION_JUMP, "Jump"}};
    static constexpr Hint LINE_2[] = {
        {ACTION_ATTACK, "Attack"}, {ACTION_BOLT, "Cast"}, {ACTION_ROLL, "Dodge"}, {ACTION_INTERACT, "Interact"}};
    out.clear();
    if (line == 1) {
        // The four movement keys share one name, "Move", which leads the line.
        for (BindingAction k : {ACTION_UP, ACTION_LEFT, ACTION_DOWN, ACTION_RIGHT}) {
            append_label(out, bindings, k);
            out += ' ';
        }
        out += "Move";
    }
    for (const Hint& hint : line == 1 ? std::span<const Hint>(LINE_1) : std::span<const Hint>(LINE_2)) {
        if (!out.empty()) out += "   \u00b7   ";
        append_label(out, bindings, hint.action);
        out += ' ';
        out += hint.name;
    }
}

// Puts the bound key's name in place of each "[E]": with the label "F", "[E] Open" becomes "[F]
// Open". The prompt and label must not refer to the output string, which is cleared before they
// are read.
void write_prompt_text(std::string& out, std::string_view prompt, std::string_view interact_label) {
    out.clear();
    size_t at = 0;
    while (at < prompt.size()) {
        const size_t found = prompt.find("[E]", at);
        if (found == std::string_view::npos) {
            out += prompt.substr(at);
            break;
        }
        out += prompt.substr(at, found - at);
        out += '[';
        out += interact_label;
        out += ']';
        // Moves on within the prompt, past the marker's three characters, so an inserted label is
        // not searched, even if it contains the marker.
        at = found + 3;
    }
}

void write_area_title(std::string& out, const WorldState& world) {
    // Tested before in_village, so the tavern's title wins when both are set.
    if (world.village.in_tavern) {
        out = "Goblin Tavern";
    } else if (world.in_village) {
        out = "Dadaziriv";
    } else {
        out = "Depth ";
        out += format_depth_numeral(world.depth);
        out += "  \u00b7  ";
        out += depth_area_name(world.depth);
    }
}

std::string_view boss_title(uint8_t kind) {
    if (kind == CREATURE_BELL_WARDEN) return "The Bell Warden";
    if (kind == CREATURE_HOLLOW_KING) return "The Hollow King";
    // An empty title for other kinds; draw_boss_bar does not meet this case, because shown_boss
    // returns just the two kinds above.
    return "";
}

// The digits of the changing counters are put in the glyph cache at once
// for the sizes they are drawn at, so a new figure never grows it mid-play.
static void warm_digit_glyphs(const UiFonts& ui, float s) {
    static float warmed = -1.0f;
    // The same scale returns at once, so the measuring is repeated when the scale changes, not on
    // each frame.
    if (s == warmed) return;
    warmed = s;
    // Measuring is done for its effect on the glyph cache and the width is dropped. The sizes and
    // the regular weight must match those used for the counters in the two panels.
    for (float size : {13.0f, 14.0f}) measure_ui_text(ui, "0123456789 /", size * s, false);
}

void draw_hud(const WorldState& world, const UiFonts& ui, const BindingSet& bindings, float w, float h) {
    const float s = ui_scale_for(w, h);
    warm_digit_glyphs(ui, s);
    const PlayerState& p = world.player;
    HudText& text = hud_text();

    const float low = low_health_strength(p);
    // The sine moves the factor between 0.2 and 0.5, so the red tint pulses and deepens as health
    // falls.
    if (low > 0) draw_full_window_tint(ui, w, h, rgba(160, 0, 0, low * (0.35f + 0.15f * std::sin(5 * world.clock))));
    if (p.pact_flash > 0) draw_full_window_tint(ui, w, h, rgba(200, 0, 0, 2 * p.pact_flash));

    draw_vitals(p, ui, bindings, h, s);
    draw_equipment(p, ui, w, h, s);

    write_area_title(text.line, world);
    draw_ui_text(ui, text.line, 26 * s, 34 * s, 18 * s, ui_rgb(200, 190, 170, 0.7f), false);

    if (world.map_shown) draw_map(world, w, h, s);
    draw_boss_bar(world, ui, w, s);

    // A dead player gets no prompt, even if the world still holds one.
    if (world.prompt && !p.dead) {
        text.label = binding_to_label(bindings[ACTION_INTERACT]);
        write_prompt_text(text.line, *world.prompt, text.label);
        draw_shadow_text(ui, text.line, w / 2, h / 2 + 92 * s, 22 * s, ui_rgb(240, 225, 190), false);
    }

    const float flash = spell_flash_strength(p.spell_cooldown);
    // The range check on last_spell must come before the lookup in SPELLS.
    if (flash > 0 && !p.dead && p.last_spell < SPELL_COUNT)
        draw_shadow_text(ui, SPELLS[p.last_spell].name, w / 2, 0.42f * h, 22 * s,
                         with_alpha(spell_ui_colour(p.last_spell), flash), true);

    // The toast moves down from 150 to 290 units while the banner is up, to keep clear of it, and
    // fades during its last second.
    if (world.toast_time > 0)
        draw_shadow_text(ui, world.toast, w / 2, world.banner > 0 ? 290 * s : 150 * s, 22 * s,
                         ui_rgb(255, 226, 160, std::min(world.toast_time, 1.0f)), false);

    draw_banner(world, ui, w, h, s);
    draw_control_hints(world, ui, bindings, w, h, s);
}
