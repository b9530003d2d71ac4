// The world state: the one record of the current place and the current run,
// owned by the game loop and passed by reference to everything that plays.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/creature.h"
#include "game/depth_map.h"
#include "game/effects.h"
#include "game/level_object.h"
#include "game/loot.h"
#include "game/party_member.h"
#include "game/sound_event.h"
#include "game/vec2.h"
#include "game/player_state.h"
#include "game/village_state.h"

// Requests from the world to the game loop (the action byte); the playing
// screen acts on one and clears it.
enum WorldRequest : uint8_t {
    REQUEST_NONE = 0,
    REQUEST_DESCEND = 1,        // the way down: bonfire screen
    REQUEST_RELIC_CHOICE = 2,   // a reliquary was opened
    REQUEST_DEATH = 3,
    REQUEST_VICTORY = 4,        // the Hollow King has fallen
    REQUEST_GNOME_TRADER = 5,
    REQUEST_VILLAGE_FOLK = 6,   // with action_npc
    REQUEST_PORTAL = 7,         // into depth 1
    REQUEST_STORAGE_CHEST = 8,
};

// The map view draws two pixels per map cell.
inline constexpr uint32_t MAP_VIEW_WIDTH = 384;   // pixels
inline constexpr uint32_t MAP_VIEW_HEIGHT = 336;  // pixels
inline constexpr uint32_t MAP_VIEW_PIXELS = MAP_VIEW_WIDTH * MAP_VIEW_HEIGHT;

// An RGBA8 picture kept as plain bytes; the drawing side makes textures of it.
struct RgbaImage {
    uint32_t width = 0;            // pixels
    uint32_t height = 0;           // pixels
    std::vector<uint8_t> pixels;   // 4 bytes a pixel, rows top to bottom
};

struct WorldState {
    // Place and run.
    DepthMap map;
    std::optional<uint64_t> run_seed;  // present in a seeded run

    // The village fields; their rules are the village code's.
    VillageState village;

    // Lists of the place.
    std::vector<Creature> creatures;
    std::vector<Corpse> corpses;
    std::vector<Projectile> projectiles;
    std::vector<Particle> particles;
    std::vector<GroundDecal> decals;
    std::vector<FloatingText> floating_texts;
    std::vector<LootDrop> loot;
    std::vector<LevelObject> objects;
    std::vector<SlamZone> slam_zones;
    std::vector<EffectRing> rings;
    std::vector<PendingBlast> pending_blasts;  // kept across the descent
    std::vector<SoundEvent> sounds;            // kept across the descent

    // Messages.
    std::string toast;       // the world's one-line message
    float toast_time = 0.0f;  // seconds it stays
    // A message that waits for the line: it takes the line when the shown
    // one runs out (two messages of one moment are both read, in order).
    std::string toast_next;
    float toast_next_time = 0.0f;  // seconds it stays once shown

    // Map view pixels; the drawing side makes its textures from the images.
    std::vector<uint32_t> map_pixels_a;
    std::vector<uint32_t> map_pixels_b;
    RgbaImage map_image_a;  // opaque black at creation
    RgbaImage map_image_b;  // transparent orange at creation
    std::array<uint8_t, 3> map_view_bytes{4, 4, 10};

    // Party.
    std::vector<PartyMember> party;

    // The player.
    PlayerState player;

    // Place and run. Times are seconds, points in the map plane.
    uint64_t rng = 0;              // the random generator state
    std::optional<std::string_view> prompt;  // interaction prompt of this frame
    uint64_t creatures_at_start = 0;
    Vec2 fov_pos;                  // where the field of view was last computed
    uint32_t depth = 1;            // 0 in the village
    float shake = 0.0f;            // decays 1.6 per second
    float hitstop = 0.0f;
    float clock = 0.0f;            // world clock
    float run_time = 0.0f;         // seconds alive since the expedition began
    // The arrival banner's seconds left, set on arrival; a player reads it,
    // so the shell counts it down on the clock, not by the world's step.
    float banner = 4.0f;
    float victory_timer = 0.0f;
    uint32_t kills = 0;
    uint32_t next_serial = 1;      // serial of the next creature
    float field_timer = 0.0f;      // distance-field refresh timer
    uint8_t action = REQUEST_NONE;  // request to the game loop
    uint8_t action_npc = 0;        // village folk index of request 6
    uint8_t in_village = 0;
    uint8_t exit_open = 1;
    uint8_t boss_depth = 0;
    uint8_t boss_awake = 0;
    uint8_t won = 0;
    uint8_t map_shown = 1;
};

// A fresh world at depth 1: the generator seeded from `seed`, the first cave
// built and populated, the player at its start.
WorldState new_game_state(uint64_t seed);

// Empties the lists that belong to the current place (creatures, corpses,
// projectiles, particles, decals, floating texts, loot, objects, slam zones,
// rings); pending blasts and the sound queue stay.
void clear_place_lists(WorldState& world);

// Appends one sound request (an effect id of GameSound, volume nominally
// 0..1) to the world's queue; the loop plays the queue after the frame.
void queue_sound(WorldState& world, uint8_t id, float volume);

// Puts the player at the map's start and computes the first distance field
// and field of view from there (the part of populating a depth that places
// the player).
void place_player_at_start(WorldState& world);
