/*
 * Plays a fixed script through the village's rules and writes one name=true|false line for each
 * check. The checks on the first world run as one story: wood, quest number and weapon left by one
 * are what the next starts from, so their order matters. The fireworks get a world of their own,
 * and the two goblin checks share another. Before a check the tamper hook may change its world;
 * afterwards Report adds the result to the text and to the overall verdict.
 */
#include "village/village_selftest.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "game/descent.h"
#include "game/melee.h"
#include "game/world.h"
#include "village/village_building.h"
#include "village/village_home.h"
#include "village/village_menus.h"
#include "village/village_quests.h"
#include "village/village_raid.h"
#include "village/village_save.h"
#include "village/village_services.h"
#include "village/village_tables.h"
#include "village/village_tavern.h"
#include "village/village_tick.h"
#include "game/scalar.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;        // seconds
constexpr int32_t BED_COLUMN = 80, BED_ROW = 48;

// A new player's world: a fresh profile (the greataxe, two loaves) come home.
WorldState fresh_home(uint64_t seed) {
    WorldState world = new_game_state(seed);
    world.player.owned[FELLING_WEAPON] = 1;
    world.village.inv[ITEM_BREAD] = 2;
    return_home(world, true);
    return world;
}

// Row-major lookup without a range check: column must lie in 0 to BUILD_GRID_WIDTH - 1, and a
// negative value would become a huge index.
BuildCell& cell_at(WorldState& world, int32_t column, int32_t row) {
    return world.village.cells[size_t(column) + size_t(BUILD_GRID_WIDTH) * size_t(row)];
}

bool floor_open(const WorldState& world, int32_t column, int32_t row) {
    return world.map.floor[cell_index(column, row)] == 1;
}

bool blocked(const WorldState& world, int32_t column, int32_t row) {
    return world.map.blocked[cell_index(column, row)] != 0;
}

// Moves the smoothed position along with the real one, so the two never differ after the jump. The
// distance field and view are not rebuilt.
void stand(WorldState& world, float x, float z, float yaw) {
    world.player.player_pos = Vec2{x, z};
    world.player.smooth_pos = Vec2{x, z};
    world.player.yaw = yaw;
}

struct TestTree {
    int32_t column, row;
    float stand_x, stand_z;
};

// The first tree, by rows then columns, with room to stand below it and
// within 30 units of the village square.
std::optional<TestTree> find_test_tree(const WorldState& world) {
    for (int32_t y = 4; y <= 163; ++y)
        for (int32_t x = 4; x <= 187; ++x) {
            // Boulders yield stone, so one picked here would fail the wood counts of the felling
            // checks.
            if (pillar_is_boulder(x, y, world.map.seed)) continue;
            const WallPillar pillar = wall_pillar_at(world.map, x, y);
            if (!pillar.present) continue;
            if (!circle_is_free(world.map, pillar.x, pillar.y + 1.0f, 0.3f)) continue;
            if (std::hypot(pillar.x - 60.0f, pillar.y - 46.0f) >= 30.0f) continue;
            return TestTree{x, y, pillar.x, pillar.y + 1.0f};
        }
    return std::nullopt;
}

// True for an empty list too, so the callers also check how many goblins there are.
bool every_villager_free(const WorldState& world, float radius) {
    for (const Villager& v : world.village.villagers)
        if (!circle_is_free(world.map, v.x, v.z, radius)) return false;
    return true;
}

bool has_bed(const WorldState& world) { return village_has_bed(world.village); }

// Collects the lines in call order. One failed check holds all_ok_ at false for good, as add only
// ands into it.
class Report {
public:
    explicit Report(VillageSelftestTamper tamper) : tamper_(tamper) {}
    void before(WorldState& world, std::string_view name) {
        if (tamper_) tamper_(world, name);
    }
    void add(const std::string& name, bool ok) {
        text_ += name + "=" + (ok ? "true" : "false") + "\n";
        all_ok_ = all_ok_ && ok;
    }
    std::string finish() { return text_ + "all_ok=" + (all_ok_ ? "true" : "false") + "\n"; }

private:
    VillageSelftestTamper tamper_;
    std::string text_;
    bool all_ok_ = true;
};

}  // namespace

std::string run_village_selftest(VillageSelftestTamper tamper) {
    install_village_services();
    Report report(tamper);
    WorldState a = fresh_home(3);
    // References into a, so they follow each change the calls below make to that world.
    VillageState& v = a.village;
    PlayerState& p = a.player;

    report.before(a, "hub");
    bool elder = false;
    for (const LevelObject& o : a.objects) elder = elder || o.kind == OBJECT_ELDER;
    report.add("hub", a.in_village == 1 && a.depth == 0 && is_outdoor(a.map) && elder);

    report.before(a, "start_free");
    bool reached = true;
    // Three landmark cells must have been reached by the distance field. The second, (25, 64), is
    // the cell where leave_tavern sets the player down.
    for (auto [x, y] : {std::pair{60, 19}, std::pair{25, 64}, std::pair{79, 47}})
        reached = reached && a.map.distance[cell_index(x, y)] != DISTANCE_UNREACHED;
    report.add("start_free", box_is_free(a.map, p.player_pos.x, p.player_pos.y, 0.3f) && reached);

    // Felling: the sword does nothing to a tree, three greataxe blows fell it.
    std::optional<TestTree> tree = find_test_tree(a);
    report.before(a, "sword_cannot_fell");
    // Stays false when no tree was found, so a map without one fails the check instead of skipping
    // it.
    bool sword_ok = false;
    if (tree) {
        p.weapon = 0;
        const WallPillar pillar = wall_pillar_at(a.map, tree->column, tree->row);
        // The stand point has the pillar's x and a z one larger, so this is atan2(-1, 0), a
        // quarter turn towards smaller z.
        const float yaw = std::atan2(pillar.y - tree->stand_z, pillar.x - tree->stand_x);
        stand(a, tree->stand_x, tree->stand_z, yaw);
        fell_or_split(a, tree->stand_x, tree->stand_z, yaw, 1.8f, 2.0f);
        sword_ok = !floor_open(a, tree->column, tree->row) && v.inv[ITEM_WOOD] == 0;
    }
    report.add("sword_cannot_fell", sword_ok);

    report.before(a, "axe_fells");
    bool axe_ok = false;
    if (tree) {
        p.weapon = FELLING_WEAPON;
        // The revision must rise by one over all three blows: the map changes when the tree falls,
        // not at each hit.
        const int32_t revision = a.map.revision;
        const float yaw = p.yaw;
        for (int i = 0; i < 3; ++i) fell_or_split(a, tree->stand_x, tree->stand_z, yaw, 1.8f, 2.0f);
        bool listed = false;
        for (const FelledSpot& f : v.felled) listed = listed || (f.x == tree->column && f.y == tree->row);
        axe_ok = floor_open(a, tree->column, tree->row) && v.inv[ITEM_WOOD] == 3 && a.map.revision == revision + 1 &&
                 listed;
    }
    report.add("axe_fells", axe_ok);

    report.before(a, "quest_wood_claim");
    // Quest 0 asks for 8 wood. The claim takes them from the 20 set here, leaving 12, and moves on
    // to quest 1.
    v.q_active = 1;
    v.inv[ITEM_WOOD] = 20;
    {
        const uint32_t souls = p.souls;
        const bool met = v.quest == 0 && quest_goal_met(a.village);
        const bool claimed = claim_village_quest(a);
        report.add("quest_wood_claim", met && claimed && v.inv[ITEM_WOOD] == 12 && p.souls > souls && v.quest == 1);
    }

    report.before(a, "bed_built");
    {
        v.q_active = 1;
        stand(a, 80.5f, 50.5f, -HALF_TURN / 2);
        v.build_piece = PIECE_BED;
        check_build_placement(a);
        const bool planned = cell_at(a, BED_COLUMN, BED_ROW).kind == PIECE_BED;
        // A bed costs 5 logs and each tick puts in one, so five ticks finish it and the 12 wood
        // drop to 7. The prompt is cleared so none is left from the tick before.
        for (int i = 0; i < 5; ++i) {
            a.prompt.reset();
            village_tick(a, 0.016f, true);
        }
        report.add("bed_built", planned && has_bed(a) && blocked(a, BED_COLUMN, BED_ROW) && v.inv[ITEM_WOOD] == 7);
    }

    report.before(a, "roof_planned");
    // The player has not moved, so the plan falls on the bed's cell. The roof has its own byte
    // beside kind, which lets both share a cell; 1 is a plan, ROOF_FINISHED the end.
    v.build_piece = PIECE_ROOF;
    check_build_placement(a);
    report.add("roof_planned", cell_at(a, BED_COLUMN, BED_ROW).roof == 1);

    report.before(a, "quest_bed_claim");
    {
        const bool claimed = claim_village_quest(a);
        report.add("quest_bed_claim", claimed && v.quest == 2);
    }

    report.before(a, "bed_sleep");
    p.health = 10.0f;
    stand(a, 80.5f, 49.4f, p.yaw);
    a.prompt.reset();
    // Takes the roof plan away, leaving the bed as the one thing on this cell for the tick to act
    // on.
    cell_at(a, BED_COLUMN, BED_ROW).roof = 0;
    village_tick(a, 0.016f, true);
    report.add("bed_sleep", p.health == p.max_health);

    report.before(a, "letter");
    {
        v.letter_held = 1;
        v.letter = LETTER_GRUNDLE;
        const uint32_t souls = p.souls;
        const bool first = deliver_letter(a, LETTER_GRUNDLE);
        // Read between the two calls: the first must use up the held letter, which is why the
        // second, for the same recipient, must return false.
        const bool held_after = v.letter_held != 0;
        const bool paid = p.souls > souls;
        const bool second = deliver_letter(a, LETTER_GRUNDLE);
        report.add("letter", first && !held_after && paid && !second);
    }

    report.before(a, "forge_damage");
    {
        const float old_damage = melee_base_damage(a);
        // Level 2 is Gnomesteel with factor 1.42, so damage must pass 1.3 times the earlier value.
        // The check also needs the greataxe still in hand from axe_fells.
        p.forge[FELLING_WEAPON] = 2;
        const float new_damage = melee_base_damage(a);
        const std::string name = weapon_display_name(p, FELLING_WEAPON);
        report.add("forge_damage", p.weapon == FELLING_WEAPON && new_damage > 1.3f * old_damage &&
                                       name.substr(0, 10) == "Gnomesteel");
    }

    report.before(a, "profile_roundtrip");
    {
        const std::string text = format_village(a);
        // Starts from another seed and takes its progress from the text. return_home runs after
        // the load, so the map then in place must show the loaded bed as blocked and the felled
        // tree as open floor.
        WorldState b = new_game_state(9);
        load_village(b, text, true);
        return_home(b, true);
        bool ok = b.village.inv == v.inv && b.village.quest == v.quest && b.player.souls == p.souls &&
                  b.player.forge == p.forge && has_bed(b) && blocked(b, BED_COLUMN, BED_ROW);
        if (tree) ok = ok && floor_open(b, tree->column, tree->row);
        report.add("profile_roundtrip", ok);
    }

    report.before(a, "expedition");
    v.q_active = 1;
    const auto inv_before = v.inv;
    const uint32_t souls_before = p.souls;
    leave_village(a);
    report.add("expedition", a.in_village == 0 && a.depth == 1 && v.q_prog != 0);

    report.before(a, "death_loses_carry");
    // Ore and souls gained on the trip must vanish when return_home gets false, which puts both
    // back to their values at departure.
    v.inv[ITEM_IRON_ORE] += 4;
    a.player.souls += 100;
    return_home(a, false);
    report.add("death_loses_carry", a.in_village == 1 && v.inv == inv_before && a.player.souls == souls_before);

    report.before(a, "return_keeps_carry");
    // The death put the inventory back to inv_before, so this second trip starts from it and must
    // end with exactly 4 ore more.
    leave_village(a);
    v.inv[ITEM_IRON_ORE] += 4;
    return_home(a, true);
    report.add("return_keeps_carry", v.inv[ITEM_IRON_ORE] == inv_before[ITEM_IRON_ORE] + 4);

    report.before(a, "raid_waves");
    {
        v.quest = 3;
        v.q_active = 1;
        v.q_prog = 0;
        start_raid(a);
        size_t most_alive = 0;
        // At most two minutes of ticks, with health refilled so the player outlives the raid.
        // Creatures are counted before they are cleared, and clearing them each pass stands in for
        // beating the wave, so 5 must be there in a single tick.
        for (int pass = 0; pass < 7200; ++pass) {
            a.player.health = a.player.max_health;
            a.prompt.reset();
            village_tick(a, STEP, false);
            most_alive = std::max(most_alive, a.creatures.size());
            a.creatures.clear();
            if (v.raid_wave == 0) break;
        }
        report.add("raid_waves", most_alive >= 5 && v.raid_wave == 0 && v.q_active == 1 && quest_goal_met(a.village));
    }

    report.before(a, "tavern_layout");
    a.player.souls = 200;
    enter_tavern(a);
    {
        bool ok = true;
        // The brew seller is left out of this box test. The point (49.5, 41.35) tested next lies
        // just in front of the bar's row 40, where a customer needs room.
        for (const LevelObject& o : a.objects)
            if (o.kind == OBJECT_VILLAGE_FOLK && o.variant != MENU_BREWS) ok = ok && box_is_free(a.map, o.x, o.y, 0.3f);
        ok = ok && circle_is_free(a.map, 49.5f, 41.35f, 0.28f) && box_is_free(a.map, a.map.exit.x, a.map.exit.y, 0.3f) &&
             is_tavern_interior(a.map);
        for (const Villager& g : a.village.villagers) ok = ok && box_is_free(a.map, g.x, g.z, 0.2f);
        report.add("tavern_layout", ok);
    }

    report.before(a, "tavern");
    {
        bool grizzlegut = false;
        for (const LevelObject& o : a.objects)
            grizzlegut = grizzlegut || (o.kind == OBJECT_VILLAGE_FOLK && o.variant == MENU_BREWS);
        const bool inside = v.in_tavern == 1 && !is_outdoor(a.map) &&
                            box_is_free(a.map, a.player.player_pos.x, a.player.player_pos.y, 0.3f) && grizzlegut;
        const float max_health = a.player.max_health;
        const bool bought = buy_brew(a, 1);
        // Brew 1 sets bit 1, value 2, raises maximum health by 40 and costs 50, which leaves 150
        // of the 200 souls given before entering.
        const bool drunk = bought && (a.player.brew & 2) != 0 && a.player.max_health == max_health + 40.0f &&
                           a.player.souls == 150;
        leave_tavern(a);
        const bool outside = v.in_tavern == 0 && is_outdoor(a.map) &&
                             box_is_free(a.map, a.player.player_pos.x, a.player.player_pos.y, 0.3f);
        report.add("tavern", inside && drunk && outside && (a.player.brew & 2) != 0);
    }

    report.before(a, "brew_lasts_one_trip");
    leave_village(a);
    {
        // Copied while still in the depths, because return_home clears the brew.
        const uint8_t in_depth = a.player.brew;
        return_home(a, true);
        report.add("brew_lasts_one_trip", (in_depth & 2) != 0 && a.player.brew == 0);
    }

    report.before(a, "folk_services");
    {
        v.inv[ITEM_WOOD] = 10;
        a.player.souls = 100;
        const bool no_guards = v.guards == 0;
        take_folk_option(a, MENU_CAPTAIN, 0);
        const bool not_fished = v.fished == 0;
        take_folk_option(a, MENU_FISHER, 0);
        // Counted after the fisher's turn, so the farmer's one stew is measured alone. The three
        // options together cost 60 of the 100 souls and 7 of the 10 wood.
        const uint32_t stews = v.inv[ITEM_HEARTY_STEW];
        take_folk_option(a, MENU_FARMER, 0);
        report.add("folk_services", no_guards && not_fished && v.guards == 1 && a.player.souls == 40 && v.fished == 1 &&
                                        v.inv[ITEM_WOOD] == 3 && v.inv[ITEM_HEARTY_STEW] == stews + 1);
    }

    report.before(a, "props_on_open_ground");
    {
        // Spots that are not free go into the check's own name, so a failure says where; a pass
        // reads props_on_open_ground[]=true.
        std::string list;
        for (const LevelObject& o : a.objects) {
            if (o.kind == OBJECT_FIXTURE && o.variant == 6) continue;
            if (box_is_free(a.map, o.x, o.y, 0.2f)) continue;
            char spot[64];
            std::snprintf(spot, sizeof spot, "(%.2f, %.2f)", double(o.x), double(o.y));
            list += (list.empty() ? "" : ", ") + std::string(spot);
        }
        report.add("props_on_open_ground[" + list + "]", list.empty());
    }

    WorldState c = fresh_home(11);
    report.before(c, "fireworks");
    {
        spawn_firework(c, 60.5f, 60.5f);
        bool burst = false;
        // The burst counts when more than 40 particles of kind 1 are above height 6 in the same
        // step. After these 6 seconds no particle may be left.
        for (int i = 0; i < 360; ++i) {
            step_village_particles(c, STEP);
            size_t high = 0;
            for (const VillageParticle& s : c.village.village_particles) high += s.kind == 1 && s.y > 6.0f;
            burst = burst || high > 40;
        }
        report.add("fireworks", burst && c.village.village_particles.empty());
    }

    WorldState d = fresh_home(5);
    report.before(d, "goblin_chaos");
    {
        // Start positions in list order. The later loop pairs the nth goblin with the nth entry,
        // so it relies on the ticks keeping that order.
        std::vector<Vec2> start;
        for (const Villager& g : d.village.villagers)
            if (g.goblin) start.push_back(Vec2{g.x, g.z});
        const size_t n = start.size();
        std::set<uint8_t> effects;
        for (int pass = 0; pass < 2400; ++pass) {
            d.player.health = d.player.max_health;
            d.prompt.reset();
            village_tick(d, STEP, false);
            for (const Villager& g : d.village.villagers)
                if (g.goblin && g.effect != 0) effects.insert(g.effect);
            d.floating_texts.clear();
        }
        size_t moved = 0, i = 0;
        for (const Villager& g : d.village.villagers) {
            if (!g.goblin) continue;
            if (i < n && std::hypot(g.x - start[i].x, g.z - start[i].y) > 1.0f) ++moved;
            ++i;
        }
        const uint32_t bonks = d.village.bonks;
        // With the smallest n allowed, 22, at least 11 goblins must end more than one unit from
        // their start. The numbers go into the name, so a failing line shows which limit was
        // missed.
        const bool ok = n >= 22 && bonks >= 3 && effects.size() >= 4 && moved >= n / 2 && every_villager_free(d, 0.15f);
        report.add("goblin_chaos(n=" + std::to_string(n) + ",fx=" + std::to_string(effects.size()) +
                       ",moved=" + std::to_string(moved) + ",bonks=" + std::to_string(bonks) + ")",
                   ok);
    }

    report.before(d, "tavern_goblins");
    // Entering clears the village's goblins and spawns the tavern's own, so the count below is of
    // that crowd alone, after 20 seconds of ticks.
    enter_tavern(d);
    for (int pass = 0; pass < 1200; ++pass) village_tick(d, STEP, false);
    {
        size_t goblins = 0;
        for (const Villager& g : d.village.villagers) goblins += g.goblin;
        report.add("tavern_goblins", goblins >= 8 && every_villager_free(d, 0.15f));
    }
    return report.finish();
}
