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
#include "game/render_caches.h"
#include "game/sound_event.h"
#include "game/vec2.h"
#include "shell/key_binding.h"
#include "village/village_state.h"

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

inline constexpr int BOON_COUNT = 16;
inline constexpr float FRESH_YAW = -1.57079637f;  // −π/2, float bits 0xBFC90FDB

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

    // Map view pixels; the drawing side makes its textures from the images.
    std::vector<uint32_t> map_pixels_a;
    std::vector<uint32_t> map_pixels_b;
    RgbaImage map_image_a;  // opaque black at creation
    RgbaImage map_image_b;  // transparent orange at creation
    std::array<uint8_t, 3> map_view_bytes{4, 4, 10};

    // Party and the drawing side's caches (empty until first built).
    std::vector<PartyMember> party;
    std::shared_ptr<LevelMeshCache> level_meshes;
    std::shared_ptr<RenderCache> render_cache;

    // Player. Times are seconds, angles radians, points in the map plane.
    // The key bindings in action order; the game loop copies the settings'
    // bindings here every frame.
    std::array<KeyBinding, BINDING_COUNT> bindings = DEFAULT_BINDINGS;
    std::array<uint8_t, BOON_COUNT> boons{};  // stack count of each boon
    Vec2 player_pos;
    Vec2 knock_vel;                // push velocity, units per second
    Vec2 roll_dir{1.0f, 0.0f};     // unit direction of the current roll
    Vec2 cast_origin;
    Vec2 cast_dir{1.0f, 0.0f};     // unit direction of the last cast
    Vec2 cast_target;
    uint64_t weapon = 0;           // wielded weapon slot 0..4
    float health = 100.0f;
    float max_health = 100.0f;
    float health_shown = 100.0f;   // eased for the bar
    float stamina = 100.0f;
    float max_stamina = 100.0f;
    float stamina_delay = 0.0f;    // seconds before stamina regenerates
    float focus = 60.0f;           // spell resource 0..100
    uint32_t flasks = 3;
    uint32_t max_flasks = 3;
    float facing = 0.0f;           // casting and rolling angle
    float swing_timer = 0.0f;
    float swing_time = 0.2f;       // duration of the current swing
    float combo_lock = 0.0f;
    float combo_window = 0.0f;
    float swing_facing = 0.0f;
    float roll_timer = 0.0f;
    float invuln_timer = 0.0f;
    float pact_flash = 0.0f;
    float drink_timer = 0.0f;
    float spell_cooldown = 0.0f;
    float wisp_time = 0.0f;
    float wisp_shot = 0.0f;
    uint32_t souls = 0;            // the one purse, village prices included
    float stride = 0.0f;           // footstep phase, grows with distance walked
    uint32_t bulbs = 0;
    uint32_t bombs = 1;
    uint32_t elixirs = 0;
    uint8_t combo_step = 0;        // 0..2; 2 is the finisher
    uint8_t vigor = 0;
    uint8_t strength = 0;
    uint8_t endurance = 0;
    uint8_t attunement = 0;
    uint8_t vessel = 0;
    std::array<uint8_t, 5> forge{};  // forge level per weapon slot, 0..3
    std::array<uint8_t, 5> imbue{};  // imbue level per weapon slot, 0..3
    uint8_t brew = 0;              // bit i: brew i in effect this expedition
    uint8_t spell = 0;             // selected spell 0..11
    uint8_t last_spell = 0;        // spell of the last successful cast
    std::array<uint8_t, 5> owned{1, 0, 0, 0, 0};  // 1 for each weapon slot owned
    uint8_t hit_done = 1;          // the current swing has resolved its hit
    uint8_t second_wind_used = 0;  // the once-per-depth rescue is spent
    uint8_t moving = 0;
    uint8_t dead = 0;
    uint64_t book_page = 0;        // open spell-book page 0..2
    Vec2 slide_vel;
    Vec2 move_vel;
    float roll_buffer = 0.0f;      // seconds left of a buffered press
    float cast_buffer = 0.0f;
    float flask_buffer = 0.0f;
    float interact_buffer = 0.0f;
    uint64_t rng = 0;              // the random generator state
    Vec2 smooth_pos;               // eased towards player_pos for the camera
    std::optional<std::string_view> prompt;  // interaction prompt of this frame
    uint64_t creatures_at_start = 0;
    Vec2 fov_pos;                  // where the field of view was last computed
    uint8_t book_quads_valid = 0;
    std::array<std::array<Vec2, 4>, 4> book_quads{};  // screen corners, written by the renderer
    float book_ease = 0.0f;        // spell-book opening 0..1
    float page_turn = 0.0f;
    float guard_ease = 0.0f;       // shield raise 0..1
    float block_flash = 0.0f;
    float guard_time = 0.0f;       // seconds raised
    float guard_lock = 0.0f;       // seconds locked after a guard break
    float yaw = FRESH_YAW;         // forward is (cos yaw, sin yaw)
    float pitch = 0.0f;            // within ±1.35
    float jump_height = 0.0f;      // world units
    float jump_speed = 0.0f;       // units per second; gravity −16
    float landing_dip = 0.0f;
    std::array<float, 3> camera_fx{};  // eased head bob and tilt
    float crouch_amount = 0.0f;    // 0..1
    float slide_timer = 0.0f;
    float fov_degrees = 82.0f;     // degrees
    float look_speed = 1.0f;       // mouse-look factor
    float jump_buffer = 0.0f;
    uint32_t depth = 1;            // 0 in the village
    float shake = 0.0f;            // decays 1.6 per second
    float hitstop = 0.0f;
    float clock = 0.0f;            // world clock
    float run_time = 0.0f;         // seconds alive since the expedition began
    float banner = 4.0f;           // area-title banner timer
    float death_timer = 0.0f;
    float victory_timer = 0.0f;
    uint32_t kills = 0;
    uint32_t next_serial = 1;      // serial of the next creature
    float field_timer = 0.0f;      // distance-field refresh timer
    uint8_t action = REQUEST_NONE;  // request to the game loop
    uint8_t action_npc = 0;        // village folk index of request 6
    uint8_t book_open = 0;
    uint8_t guard_up = 0;
    uint8_t autopilot = 0;
    uint8_t in_village = 0;
    uint8_t shake_on = 1;
    uint8_t sprinting = 0;
    uint8_t camfx_on = 1;
    uint8_t cursor_grabbed = 0;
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

// Puts the player at the map's start and computes the first distance field
// and field of view from there (the part of populating a depth that places
// the player).
void place_player_at_start(WorldState& world);
