// The village's operations that the player's update calls: felling and
// splitting, letters, the tavern door, the village tick and build placement.
// The simulation cannot include village code, so the village fills this
// table in once at start-up (install_village_services, village/) and the
// player's update calls through it. Until it is filled in, each service does
// nothing (deliver_letter hands nothing over), so a depth plays without the
// village linked in.
#pragma once
#include <cstdint>

struct WorldState;

struct VillageServices {
    // Chops the tree or splits the boulder in reach and arc of the heading
    // (radians); only the Reaver Greataxe fells.
    void (*fell_or_split)(WorldState& world, float x, float y, float yaw, float reach, float arc) = nullptr;
    // Hands the carried letter to recipient 0 Elder, 1 Grundle, 2 Hazel, 3 Pip,
    // 4 the gnome trader; true when it was for them.
    bool (*deliver_letter)(WorldState& world, uint8_t recipient) = nullptr;
    // Replaces the place with the tavern interior.
    void (*enter_tavern)(WorldState& world) = nullptr;
    // Lays the village out again as the current place (out of the tavern).
    void (*layout_village)(WorldState& world) = nullptr;
    // The village's own per-frame step after the prompt was chosen; may
    // overwrite the prompt and act on the interact request.
    void (*village_tick)(WorldState& world, float dt, bool interact) = nullptr;
    // Places the selected build piece 1.7 units ahead, or refuses.
    void (*check_build_placement)(WorldState& world) = nullptr;
    // The logs and stones build piece `kind` (1..8) takes; false for no piece.
    bool (*build_piece_materials)(uint8_t kind, uint8_t& logs, uint8_t& stones) = nullptr;
    // The goal kind and base target of the Elder's quest number `quest` (its
    // row is quest mod 10); false when there is no quest table.
    bool (*quest_goal)(uint64_t quest, uint8_t& goal_kind, uint32_t& base_target) = nullptr;
};

// The table in use (every entry empty until the village installs its own).
const VillageServices& village_services();
void set_village_services(const VillageServices& services);

// Calls through the table; an empty entry does nothing (delivers no letter,
// knows no build piece). Named apart from the village's own functions, which
// the table points at.
void call_fell_or_split(WorldState& world, float x, float y, float yaw, float reach, float arc);
bool call_deliver_letter(WorldState& world, uint8_t recipient);
void call_enter_tavern(WorldState& world);
void call_layout_village(WorldState& world);
void call_village_tick(WorldState& world, float dt, bool interact);
void call_check_build_placement(WorldState& world);
bool call_build_piece_materials(uint8_t kind, uint8_t& logs, uint8_t& stones);
bool call_quest_goal(uint64_t quest, uint8_t& goal_kind, uint32_t& base_target);
