/*
 * Turns nearness to objects and exits into a prompt and, on a press, into an effect, and handles
 * the village's build mode. The scan tests unused objects against their radius; the exit is tested
 * afterwards and may replace the prompt. Some effects happen at once, such as praying or leaving
 * the tavern, while others only leave a request in world.action. In build mode the player's
 * position and heading choose the plot cell that demolition works on.
 */
#include "game/interaction.h"

#include <algorithm>
#include <cmath>

#include "game/depth_map.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/reliquaries.h"
#include "game/village_services.h"
#include "game/world.h"
#include "platform/input.h"
#include "game/fixed_keys.h"
#include "platform/keys.h"

namespace {

constexpr uint8_t TAVERN_DOOR_VARIANT = 6;
constexpr uint8_t BUILD_PIECE_COUNT = 8;
constexpr float BUILD_REACH = 1.7f;  // the plot cell worked on lies this far ahead

// Where the player stands on leaving the tavern, and the heading.
constexpr Vec2 TAVERN_DOOR_OUTSIDE{25.0f, 64.6f};
constexpr float TAVERN_DOOR_YAW = -0.49f;

// Indexed by the object's variant, so the order of the entries is fixed; variant 6 is the first
// with a text.
constexpr std::string_view FOLK_PROMPTS[] = {
    "", "", "", "", "", "",
    "[E]  Listen to Thistle",
    "[E]  Talk to Cogsworth",
    "[E]  Report to Captain Thornwick",
    "[E]  Chat with Fennick",
    "[E]  Talk to Mossy",
    "[E]  Order from Grizzlegut",
    "[E]  Talk to Snagtooth",
    "[E]  Talk to Wart",
    "[E]  Talk to Old Noggin",
};


// Letter recipient of a station kind 4..8 (the trader is 4, the Elder 0).
uint8_t recipient_of(uint8_t kind) { return kind == OBJECT_GNOME_TRADER ? 4 : static_cast<uint8_t>(kind - OBJECT_ELDER); }

// The range test has to come before recipient_of, which subtracts and narrows to eight bits: a
// kind outside the stations could yield a meaningless recipient.
bool letter_for(const WorldState& world, uint8_t kind) {
    return kind >= OBJECT_GNOME_TRADER && kind <= OBJECT_POST && world.village.letter_held == 1 &&
           world.village.letter == recipient_of(kind);
}

void pray(WorldState& world, LevelObject& saint) {
    PlayerState& p = world.player;
    // Marks the saint as spent: run_interaction_step skips used objects, so a saint answers one
    // prayer.
    saint.used = 1;
    // Heals half of the maximum, capped: with a maximum of 100, 30 becomes 80 and 70 becomes 100.
    p.health = std::min(p.health + 0.5f * p.max_health, p.max_health);
    p.flasks = p.max_flasks;
    p.focus = 100.0f;
    queue_sound(world, SOUND_CHIME, 0.8f);
    Colour tears = colour_from_bytes(140, 200, 255);
    spawn_particles(world, saint.x, saint.y, 30, tears, 3.5f, 1);
    push_plain_ring(world, saint.x, saint.y, 3.0f, 0.8f, tears);
    world.toast = "The saint's tears mend you. Flasks refilled.";
    world.toast_time = 3.5f;
}

// Carries out Interact on object i; false when the loop goes on (the prayer).
bool interact_with(WorldState& world, size_t i) {
    LevelObject& o = world.objects[i];
    switch (o.kind) {
        case OBJECT_RELIQUARY: open_reliquary(world, i); return true;
        case OBJECT_WEEPING_SAINT: pray(world, o); return false;
        case OBJECT_GNOME_TRADER:
        case OBJECT_ELDER:
        case OBJECT_FORGE:
        case OBJECT_OVEN:
        case OBJECT_POST: {
            uint8_t who = recipient_of(o.kind);
            // A held letter for this station takes precedence over its usual business; if the
            // delivery returns false, the same press falls through to the ordinary request.
            if (letter_for(world, o.kind) && call_deliver_letter(world, who)) return true;
            if (o.kind == OBJECT_GNOME_TRADER) {
                queue_sound(world, SOUND_REWARD, 0.6f);
                world.action = REQUEST_GNOME_TRADER;
            } else {
                queue_sound(world, SOUND_CLICK, 0.6f);
                world.action = REQUEST_VILLAGE_FOLK;
                world.action_npc = who;
            }
            return true;
        }
        case OBJECT_VILLAGE_FOLK:
            queue_sound(world, SOUND_CLICK, 0.6f);
            world.action = REQUEST_VILLAGE_FOLK;
            world.action_npc = o.variant;
            return true;
        case OBJECT_FIXTURE: call_enter_tavern(world); return true;
        default: return true;
    }
}

void leave_tavern(WorldState& world) {
    PlayerState& p = world.player;
    queue_sound(world, SOUND_REWARD, 0.5f);
    // The village has to be laid out first: the distance field and the field of view below are
    // computed on world.map and would otherwise describe the old place.
    call_layout_village(world);
    p.player_pos = TAVERN_DOOR_OUTSIDE;
    p.knock_vel = Vec2{};
    // Set to the same point as the position, so the smoothed value has no distance to catch up
    // after the jump.
    p.smooth_pos = TAVERN_DOOR_OUTSIDE;
    p.yaw = TAVERN_DOOR_YAW;
    build_distance_field(world.map, TAVERN_DOOR_OUTSIDE.x, TAVERN_DOOR_OUTSIDE.y);
    update_field_of_view(world.map, TAVERN_DOOR_OUTSIDE.x, TAVERN_DOOR_OUTSIDE.y);
    world.fov_pos = TAVERN_DOOR_OUTSIDE;
}

}  // namespace

// Reach in world units; 0 marks an object that cannot be used, which run_interaction_step skips
// before measuring any distance.
float interaction_radius(uint8_t kind, uint8_t variant) {
    switch (kind) {
        case OBJECT_RELIQUARY:
        case OBJECT_WEEPING_SAINT: return 1.25f;
        case OBJECT_GNOME_TRADER:
        case OBJECT_FORGE:
        case OBJECT_OVEN:
        case OBJECT_POST: return 2.1f;
        case OBJECT_ELDER: return 3.2f;
        case OBJECT_VILLAGE_FOLK: return 1.9f;
        case OBJECT_FIXTURE: return variant == TAVERN_DOOR_VARIANT ? 3.4f : 0.0f;
        default: return 0.0f;
    }
}

std::string_view interaction_prompt(uint8_t kind, uint8_t variant, bool letter_for_it) {
    if (letter_for_it && kind >= OBJECT_GNOME_TRADER && kind <= OBJECT_POST) return "[E]  Deliver the letter";
    switch (kind) {
        case OBJECT_RELIQUARY: return "[E]  Open the reliquary";
        case OBJECT_WEEPING_SAINT: return "[E]  Pray at the weeping saint";
        case OBJECT_GNOME_TRADER: return "[E]  Trade with the gnome";
        case OBJECT_ELDER: return "[E]  Speak with Elder Bramblebeard";
        case OBJECT_FORGE: return "[E]  Visit Grundle's forge";
        case OBJECT_OVEN: return "[E]  Visit Mother Hazel's oven";
        case OBJECT_POST: return "[E]  Visit Pip's post";
        case OBJECT_VILLAGE_FOLK: return variant < std::size(FOLK_PROMPTS) ? FOLK_PROMPTS[variant] : "";
        case OBJECT_FIXTURE: return variant == TAVERN_DOOR_VARIANT ? "[E]  Enter the Grinning Goblin" : "";
        default: return "";
    }
}

void run_interaction_step(WorldState& world, float dt, bool interact) {
    PlayerState& p = world.player;
    world.prompt.reset();
    for (size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& o = world.objects[i];
        if (o.used) continue;
        float r = interaction_radius(o.kind, o.variant);
        if (r <= 0.0f) continue;
        float dx = o.x - p.player_pos.x, dy = o.y - p.player_pos.y;
        // The negated comparison also skips an object whose distance is NaN.
        if (!(std::sqrt(dx * dx + dy * dy) <= r)) continue;
        world.prompt = interaction_prompt(o.kind, o.variant, letter_for(world, o.kind));
        if (interact && interact_with(world, i)) break;
    }

    // Measured after the scan, so it uses whatever map and position an interaction has just left
    // behind.
    float ex = world.map.exit.x - p.player_pos.x, ey = world.map.exit.y - p.player_pos.y;
    float d = std::sqrt(ex * ex + ey * ey);
    if (world.in_village) {
        if (world.village.in_tavern) {
            if (d < 1.3f) {
                world.prompt = "[E]  Step back outside";
                if (interact) leave_tavern(world);
            }
        } else if (d < 1.4f) {
            world.prompt = "[E]  Step through the portal";
            if (interact) {
                queue_sound(world, SOUND_PORTAL, 0.9f);
                world.action = REQUEST_PORTAL;
            }
        }
        // Runs on every step in the village, inside the tavern or out, and receives the same press
        // that the checks above have seen.
        call_village_tick(world, dt, interact);
    } else if (d < 0.9f && world.victory_timer <= 0.0f) {
        if (world.exit_open) {
            world.prompt = "[E]  Descend";
            if (interact) {
                queue_sound(world, SOUND_DESCENT, 0.9f);
                world.action = REQUEST_DESCEND;
            }
        } else {
            // A closed exit only explains itself; a press has no effect here.
            world.prompt = "Sealed while its guardian lives";
        }
    }
}

void run_build_controls(WorldState& world, MoveIntents& in) {
    VillageState& v = world.village;
    if (is_key_pressed(BUILD_MODE_KEY) && !v.in_tavern) {
        v.build_mode = v.build_mode ? 0 : 1;
        queue_sound(world, SOUND_CLICK, 0.6f);
    }
    if (!v.build_mode) return;
    float wheel = mouse_wheel();
    if (wheel != 0.0f && !world.player.book_open) {
        // Works on a zero-based index while pieces count from 1, so the previous piece is
        // build_piece - 2 and the next is build_piece itself. The second remainder brings a
        // negative index back into range: scrolling up from piece 1 gives k = -1, m = 7 and piece
        // 8; scrolling down from piece 8 gives k = 8, m = 0 and piece 1.
        int k = static_cast<int>(v.build_piece) - 2 + (wheel < 0.0f ? 2 : 0);
        int m = ((k % BUILD_PIECE_COUNT) + BUILD_PIECE_COUNT) % BUILD_PIECE_COUNT;
        v.build_piece = static_cast<uint8_t>(m + 1);
        queue_sound(world, SOUND_CLICK, 0.35f);
    }
    for (uint8_t k = 1; k <= BUILD_PIECE_COUNT; ++k)
        if (is_key_pressed(static_cast<uint16_t>(KEY_0 + k))) v.build_piece = k;
    if (in.attack_pressed) call_check_build_placement(world);
    if (is_key_pressed(DEMOLISH_KEY)) demolish_ahead(world);
    // Keeps a held attack from also striking while building, so this has to run before the code
    // that acts on the intents.
    in.attack = false;
}

// One press removes one layer: a roof goes first, and the piece under it needs another press.
// Unfinished work returns its materials in full, finished work half of each, rounded down.
void demolish_ahead(WorldState& world) {
    const PlayerState& p = world.player;
    VillageState& v = world.village;
    float tx = p.player_pos.x + BUILD_REACH * std::cos(p.yaw);
    float ty = p.player_pos.y + BUILD_REACH * std::sin(p.yaw);
    int32_t cx = cell_of(tx), cy = cell_of(ty);
    // Cells outside the plot are refused, its edges included as valid, before the coordinates are
    // cast to unsigned for the index.
    if (cx < PLOT_MIN_COLUMN || cx > PLOT_MAX_COLUMN || cy < PLOT_MIN_ROW || cy > PLOT_MAX_ROW) return;
    size_t index = static_cast<size_t>(cx) + static_cast<size_t>(BUILD_GRID_WIDTH) * static_cast<size_t>(cy);
    if (index >= v.cells.size()) return;
    BuildCell& c = v.cells[index];
    uint32_t& wood = v.inv[0];
    uint32_t& stone = v.inv[1];
    if (c.roof != 0) {
        // A roof value is one more than the materials refunded for it, the first three being wood
        // and the rest stone. From 4 up the refund is halved: 3 returns two wood, while 4 stands
        // for three wood and returns one.
        uint32_t n = c.roof - 1u;
        uint32_t h = c.roof >= 4 ? 1 : 0;
        wood += std::min(n, 3u) >> h;
        stone += (n - std::min(n, 3u)) >> h;
        c.roof = 0;
        queue_sound(world, SOUND_THUD, 0.6f);
        return;
    }
    uint8_t logs = 0, stones = 0;
    if (c.kind == 0 || !call_build_piece_materials(c.kind, logs, stones)) return;
    uint32_t progress = c.progress;
    // Progress counts logs before stones. For a piece of 4 logs and 3 stones, progress 5 returns 4
    // wood and 1 stone, while the complete 7 returns 2 wood and 1 stone.
    uint32_t h = progress >= uint32_t(logs) + stones ? 1 : 0;
    wood += std::min<uint32_t>(progress, logs) >> h;
    stone += (progress - std::min<uint32_t>(progress, logs)) >> h;
    c.kind = 0;
    c.progress = 0;
    // The plot index is reused for the map layer, which is right only while BUILD_GRID_WIDTH
    // equals MAP_WIDTH. A piece that never blocked its cell needs no new distance field.
    if (index < world.map.blocked.size() && world.map.blocked[index]) {
        world.map.blocked[index] = 0;
        // The cell is open ground again: the creatures' path guide must know.
        build_distance_field(world.map, p.player_pos.x, p.player_pos.y);
    }
    queue_sound(world, SOUND_THUD, 0.6f);
}
