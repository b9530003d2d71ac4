// The creature zoo and the bestiary preview.
#include "game/creature_zoo.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "game/descent.h"
#include "game/population.h"
#include "game/world.h"
#include "platform/env.h"

namespace {

constexpr float ZOO_CENTRE_ANGLE = 0.9f;  // radians: the arc's middle and the player's yaw
constexpr float ZOO_COOLDOWN = 9.0f;      // seconds before a zoo creature may attack
constexpr float ZOO_POSE = 0.8f;          // wind-up of the posed creature
constexpr uint32_t ZOO_BULBS = 31;
// Six creatures at this spacing close a full circle: 6 · π/3 = 2π.
constexpr float THIRD_TURN = 1.0471976f;  // π/3

// ZOO_GROUPS uses this group whole as its last entry and borrows its kinds for the full ring of
// group 0, so a change here shows in both.
constexpr ZooGroup EARLY_KINDS{{CREATURE_HOLLOW, CREATURE_SKELETAL_ARCHER, CREATURE_CRAWLER, CREATURE_CULTIST,
                                CREATURE_BRUTE, CREATURE_WRAITH},
                               6, 0.55f, 3.6f, true};

// Groups 0 to 6; every value above 6 takes the last.
constexpr std::array<ZooGroup, 7> ZOO_GROUPS{{
    {EARLY_KINDS.kinds, 6, THIRD_TURN, 4.4f, false},
    {{CREATURE_HOLLOW, CREATURE_SKELETAL_ARCHER, CREATURE_CULTIST}, 3, 0.5f, 2.3f, true},
    {{CREATURE_CRAWLER, CREATURE_BRUTE, CREATURE_WRAITH}, 3, 0.5f, 2.3f, true},
    {{CREATURE_BELL_WARDEN, CREATURE_HOLLOW_KING}, 2, 0.55f, 3.6f, true},
    {{CREATURE_HOLLOW_KING, CREATURE_CULTIST}, 2, 0.55f, 3.6f, true},
    {{CREATURE_GNOME_WITCH, CREATURE_BONE_SPIDER, CREATURE_SPIRIT_WOLF, CREATURE_SKELETON_KNIGHT}, 4, 0.55f, 3.6f, true},
    EARLY_KINDS,
}};

// Indexed by bestiary entry, so moving a row changes which entry it answers to. Fewer rows than
// PREVIEW_ENTRY_COUNT would still compile and leave zero-filled entries at the end.
constexpr std::array<PreviewEntry, PREVIEW_ENTRY_COUNT> PREVIEW_ENTRIES{{
    {CREATURE_HOLLOW, 0, 0.01f, 2.95f},
    {CREATURE_SKELETAL_ARCHER, 3, 0.01f, 2.95f},
    {CREATURE_CRAWLER, 2, -0.22f, 2.95f},
    {CREATURE_WRAITH, 4, 0.01f, 2.95f},
    {CREATURE_BRUTE, 1, 0.01f, 2.95f},
    {CREATURE_CULTIST, 4, 0.01f, 2.95f},
    {CREATURE_GNOME_WITCH, 0, 0.01f, 2.95f},
    {CREATURE_BONE_SPIDER, 2, -0.22f, 2.95f},
    {CREATURE_SPIRIT_WOLF, 3, 0.01f, 2.95f},
    {CREATURE_SKELETON_KNIGHT, 1, 0.01f, 2.95f},
    {CREATURE_BELL_WARDEN, 1, 0.15f, 4.45f},
    {CREATURE_HOLLOW_KING, 4, 0.15f, 4.45f},
}};

constexpr uint32_t PREVIEW_DEPTH = 3;  // the first boss arena
constexpr float PREVIEW_EXIT_BEYOND = 6.0f;  // cells past the hall's centre

}  // namespace

// Falls back to group 0 unless the whole text is a number: "3" and "+3" give group 3, while "-1",
// "++3", "3x" and "4294967296" give group 0. Numbers past the table take its last group, so "12"
// gives group 6.
ZooGroup zoo_group(std::optional<std::string_view> value) {
    uint32_t n = 0;
    if (value) {
        std::string_view text = *value;
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        uint32_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // from_chars stops without an error at the first character it cannot use, so the
        // comparison with the end of the text is what refuses "3x".
        if (!text.empty() && error == std::errc{} && end == text.data() + text.size()) n = parsed;
    }
    return ZOO_GROUPS[n < ZOO_GROUPS.size() ? n : ZOO_GROUPS.size() - 1];
}

void run_zoo(WorldState& world) {
    const std::optional<std::string> value = env_text("ORVEK_ZOO");
    // The view handed on points into value, which has to live until the group is chosen.
    run_zoo(world, zoo_group(value ? std::optional<std::string_view>(*value) : std::nullopt));
}

void run_zoo(WorldState& world, const ZooGroup& group) {
    const Vec2 p = world.player.player_pos;
    for (uint8_t i = 0; i < group.count; ++i) {
        // Centres the arc on ZOO_CENTRE_ANGLE whatever the count: three creatures 0.5 apart stand
        // at 0.4, 0.9 and 1.4 radians.
        const float theta = (float(i) - 0.5f * float(group.count - 1)) * group.spacing + ZOO_CENTRE_ANGLE;
        const float c = std::cos(theta), s = std::sin(theta);
        spawn_creature(world, group.kinds[i], p.x + group.radius * c, p.y + group.radius * s, false);
        // Relies on spawn_creature having appended its creature, since the look and the pose go to
        // whatever is last in the list.
        Creature& added = world.creatures.back();
        added.look = {-c, -s};
        added.windup_pose = i == 0 && group.first_posed ? ZOO_POSE : 0.0f;
    }
    const struct {
        uint8_t kind;
        float dx, dy;
    } beside[] = {{OBJECT_RELIQUARY, 1.5f, 1.2f}, {OBJECT_WEEPING_SAINT, -1.6f, 1.3f}, {OBJECT_GNOME_TRADER, 3.2f, 2.6f}};
    for (const auto& b : beside) {
        LevelObject o;
        o.kind = b.kind;
        o.x = p.x + b.dx;
        o.y = p.y + b.dy;
        world.objects.push_back(o);
    }
    world.player.owned.fill(1);
    world.player.weapon = 4;
    world.player.bulbs = ZOO_BULBS;
    // Runs over the whole list, so creatures that were in the world before the zoo are stilled
    // too.
    for (Creature& c : world.creatures) {
        c.speed = 0.0f;
        c.cooldown = ZOO_COOLDOWN;
    }
    world.player.yaw = ZOO_CENTRE_ANGLE;
}

const PreviewEntry& preview_entry(uint64_t entry) {
    return PREVIEW_ENTRIES[entry < PREVIEW_ENTRY_COUNT ? entry : PREVIEW_ENTRY_COUNT - 1];
}

void setup_creature_preview(WorldState& world, uint64_t entry) {
    const PreviewEntry& e = preview_entry(entry);
    // The depth is set to 2 first so that entering the next one arrives at 3. A world already at
    // depth 3 keeps its map and is only rearranged below.
    if (world.depth != PREVIEW_DEPTH) {
        world.depth = PREVIEW_DEPTH - 1;
        enter_next_depth(world);
    }
    // Stays at the origin when exit_room names no room.
    Vec2 c{};
    if (world.map.exit_room < world.map.rooms.size()) {
        const Room& hall = world.map.rooms[world.map.exit_room];
        c = {float(hall.x) + 0.5f * float(hall.w), float(hall.y) + 0.5f * float(hall.h)};
    }
    world.map.exit = {c.x, c.y + PREVIEW_EXIT_BEYOND};
    // The player stands on the −x side with yaw 0, which looks along +x, so the creature is
    // straight ahead and its look of (−1, 0) meets the player.
    world.player.player_pos = {c.x - e.distance, c.y};
    world.player.weapon = e.weapon;
    world.player.yaw = 0.0f;
    world.player.pitch = e.pitch;
    world.objects.clear();
    // Clearing has to come after the depth is built and before the spawn, or the entry's creature
    // would be removed with the rest.
    world.creatures.clear();
    spawn_creature(world, e.kind, c.x, c.y, false);
    world.creatures.back().look = {-1.0f, 0.0f};
    world.creatures.back().aim = {-1.0f, 0.0f};
    world.player.book_ease = 0.0f;
}
