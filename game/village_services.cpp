/*
 * Forwards the player's village actions through one shared table of function pointers, testing the
 * pointer before each call so that an empty entry becomes a no-op or returns false.
 */
#include "game/village_services.h"

namespace {
VillageServices installed;  // written once at start-up on the loop's thread
}

const VillageServices& village_services() { return installed; }
// Replaces the whole table, so an entry left null in the new one switches that service off.
// References from village_services() stay valid and show the new contents.
void set_village_services(const VillageServices& services) { installed = services; }

void call_fell_or_split(WorldState& world, float x, float y, float yaw, float reach, float arc) {
    if (installed.fell_or_split) installed.fell_or_split(world, x, y, yaw, reach, arc);
}

bool call_deliver_letter(WorldState& world, uint8_t recipient) {
    return installed.deliver_letter ? installed.deliver_letter(world, recipient) : false;
}

void call_enter_tavern(WorldState& world) {
    if (installed.enter_tavern) installed.enter_tavern(world);
}

void call_layout_village(WorldState& world) {
    if (installed.layout_village) installed.layout_village(world);
}

void call_village_tick(WorldState& world, float dt, bool interact) {
    if (installed.village_tick) installed.village_tick(world, dt, interact);
}

void call_check_build_placement(WorldState& world) {
    if (installed.check_build_placement) installed.check_build_placement(world);
}

// With no service installed, logs and stones keep the caller's values, so test the result before
// reading them; call_quest_goal treats its outputs the same way.
bool call_build_piece_materials(uint8_t kind, uint8_t& logs, uint8_t& stones) {
    return installed.build_piece_materials ? installed.build_piece_materials(kind, logs, stones) : false;
}

bool call_quest_goal(uint64_t quest, uint8_t& goal_kind, uint32_t& base_target) {
    return installed.quest_goal ? installed.quest_goal(quest, goal_kind, base_target) : false;
}
