// Following the host, the lobby-code file and facing the party.
#include "shell/party_step.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>
#include "game/descent.h"
#include "game/player.h"
#include "game/world.h"
#include "net/net_session.h"
#include "platform/files.h"
#include "shell/frame.h"
#include "village/village_home.h"
#include "village/village_layout.h"
#include "village/village_preview.h"

namespace {

// The tavern is left by its door: the village again, the player outside.
void leave_tavern_for_party(WorldState& world) {
    queue_sound(world, SOUND_REWARD, 0.5f);
    world.village.in_tavern = 0;
    layout_village(world);
    PlayerState& p = world.player;
    p.player_pos = TAVERN_DOOR_OUTSIDE;
    p.smooth_pos = TAVERN_DOOR_OUTSIDE;
    p.yaw = TAVERN_DOOR_YAW;
    build_distance_field(world.map, p.player_pos.x, p.player_pos.y);
    update_field_of_view(world.map, p.player_pos.x, p.player_pos.y);
    world.fov_pos = p.player_pos;
}

}  // namespace

const SessionMember* heard_host(const NetSession& session) {
    if (session.is_host) return nullptr;
    for (const SessionMember& m : session.members)
        if (m.shown.member_id == 0 && m.last_update > 0) return &m;
    return nullptr;
}

bool follow_host_down(WorldState& world, const NetSession& session) {
    if (world.player.dead || session.is_host) return false;
    const SessionMember* host = heard_host(session);
    if (!host || host->shown.in_village) return false;
    const std::optional<uint32_t> depth = host_depth_to_follow(session);
    if (!depth || *depth == 0) return false;
    if (!world.in_village && world.depth >= *depth) return false;

    if (world.village.in_tavern) leave_tavern_for_party(world);
    if (world.in_village) leave_village(world);  // into depth 1
    if (world.depth < *depth) {
        world.depth = *depth - 1;
        enter_next_depth(world);
    }
    // Whichever way it came, the joiner is at the depth's start, where the
    // host came in and may still stand: it is put beside the host.
    place_arriving_joiner(world, session);
    world.toast = TEXT_FOLLOW_HOST;
    world.toast_time = FOLLOW_TOAST_SECONDS;
    return true;
}

namespace {

// Whether `p` stands at least `clearance` from every point of `members`.
bool clear_of(Vec2 p, std::span<const Vec2> members, float clearance) {
    for (const Vec2& m : members)
        if (!(std::hypot(p.x - m.x, p.y - m.y) >= clearance)) return false;
    return true;
}

// The player's circle fits at `p`, which the host's point sees (no wall between them).
bool free_beside(const DepthMap& map, Vec2 host_point, Vec2 p) {
    return circle_is_free(map, p.x, p.y, PLAYER_RADIUS) && line_is_clear(map, host_point.x, host_point.y, p.x, p.y);
}

// The eight sides at `spacing` from the host's point, from the id's own side on.
std::optional<Vec2> free_side(const DepthMap& map, Vec2 host_point, uint8_t own_id, float spacing,
                              std::span<const Vec2> members, float clearance) {
    constexpr float EIGHTH_TURN = 0.785398163f;  // radians
    const int first = 2 * (own_id == 1 ? 1 : own_id == 2 ? 2 : 3);  // in eighths of a turn from +x
    for (int k = 0; k < 8; ++k) {
        const float a = EIGHTH_TURN * float(first + k);
        const Vec2 p{host_point.x + spacing * std::cos(a), host_point.y + spacing * std::sin(a)};
        if (free_beside(map, host_point, p) && clear_of(p, members, clearance)) return p;
    }
    return std::nullopt;
}

// The nearest cell centre around the host's point, ring by ring, where the
// player's circle fits two body radii clear of the host's point and every member.
std::optional<Vec2> nearest_free_cell(const DepthMap& map, Vec2 host_point, std::span<const Vec2> members) {
    const int32_t cx = cell_of(host_point.x), cy = cell_of(host_point.y);
    const Vec2 host[] = {host_point};
    for (int32_t ring = 1; ring <= ARRIVAL_SEARCH_CELLS; ++ring) {
        std::optional<Vec2> best;
        float best_distance = 0;
        for (int32_t dy = -ring; dy <= ring; ++dy)
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const Vec2 p{float(int64_t(cx) + dx) + 0.5f, float(int64_t(cy) + dy) + 0.5f};
                if (!circle_is_free(map, p.x, p.y, PLAYER_RADIUS) || !clear_of(p, members, MEMBER_MIN_APART) ||
                    !clear_of(p, host, MEMBER_MIN_APART))
                    continue;
                const float d = std::hypot(p.x - host_point.x, p.y - host_point.y);
                if (!best || d < best_distance) {
                    best = p;
                    best_distance = d;
                }
            }
        if (best) return best;
    }
    return std::nullopt;
}

// The place the world holds is the member's (the same rule as the party list's).
bool member_is_here(const PartyMember& m, const WorldState& world) {
    if (m.in_tavern != world.village.in_tavern) return false;
    if (world.in_village) return m.in_village != 0;
    return m.in_village == 0 && m.depth == world.depth;
}

void put_player_at(WorldState& world, Vec2 point) {
    PlayerState& p = world.player;
    p.player_pos = point;
    p.smooth_pos = point;
    build_distance_field(world.map, point.x, point.y);
    update_field_of_view(world.map, point.x, point.y);
    world.fov_pos = point;
}

}  // namespace

Vec2 joiner_start_point(const DepthMap& map, Vec2 host_point, uint8_t own_id, std::span<const Vec2> members) {
    for (float clearance : {JOINER_SPACING, MEMBER_MIN_APART})
        for (float spacing : {JOINER_SPACING, 2 * JOINER_SPACING})
            if (auto p = free_side(map, host_point, own_id, spacing, members, clearance)) return *p;
    return nearest_free_cell(map, host_point, members).value_or(host_point);
}

void place_joiner_beside_host(WorldState& world, Vec2 host_point, uint8_t own_id) {
    put_player_at(world, joiner_start_point(world.map, host_point, own_id));
}

void place_arriving_joiner(WorldState& world, const NetSession& session) {
    const SessionMember* host = heard_host(session);
    std::vector<Vec2> here;  // the members in this place, where they last said they were
    Vec2 host_point = world.map.start;
    for (const SessionMember& m : session.members) {
        if (m.last_update <= 0 || !member_is_here(m.shown, world)) continue;
        const Vec2 at{m.received_x, m.received_z};
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        here.push_back(at);
        // A host said to stand in rock is taken to stand at the start.
        if (&m == host && cell_is_open(world.map, cell_of(at.x), cell_of(at.y))) host_point = at;
    }
    put_player_at(world, joiner_start_point(world.map, host_point, session.own_id, here));
    if (host && std::isfinite(host->received_yaw)) world.player.yaw = host->received_yaw;
}

void run_party_rules(LoopState& loop) {
    if (!loop.net_session) return;
    const NetSession& session = *loop.net_session;
    // Said once: the file is written again every frame.
    if (loop.harness.code_out && !session.code.empty() && !write_file_replacing(*loop.harness.code_out, session.code) &&
        loop.exit_code == 0) {
        std::fprintf(stderr, "harness: could not write the lobby code to \"%s\"\n", loop.harness.code_out->c_str());
        loop.exit_code = 1;
    }
    if (loop.screen.id == Screen::Playing && follow_host_down(*loop.world, session)) loop.fade = 1.0f;
}

void face_first_party_member(WorldState& world, bool place_near) {
    if (world.party.empty()) return;
    const PartyMember& first = world.party.front();
    PlayerState& p = world.player;
    if (place_near) {
        p.player_pos = Vec2{first.shown_position.x + NEAR_PARTY_OFFSET.x, first.shown_position.y + NEAR_PARTY_OFFSET.y};
        p.smooth_pos = p.player_pos;
    }
    const float dx = first.shown_position.x - p.player_pos.x, dy = first.shown_position.y - p.player_pos.y;
    if (dx != 0 || dy != 0) p.yaw = std::atan2(dy, dx);
}

bool villager_close_in_view(const WorldState& world) {
    const PlayerState& p = world.player;
    const float fx = std::cos(p.yaw), fz = std::sin(p.yaw);
    const float min_cos = std::cos(NEAR_VIEW_HALF_ANGLE);
    for (const Villager& v : world.village.villagers) {
        const float dx = v.x - p.player_pos.x, dz = v.z - p.player_pos.y;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d >= NEAR_VIEW_RANGE) continue;
        if (d < 0.001f || (dx * fx + dz * fz) / d >= min_cos) return true;
    }
    return false;
}

void set_up_party_scene(LoopState& loop, const HarnessScene&) {
    WorldState& world = *loop.world;
    setup_village_preview(world, "tavern");
    PlayerState& p = world.player;
    p.player_pos = PARTY_SCENE_PLAYER;
    p.smooth_pos = PARTY_SCENE_PLAYER;
    p.spell_cooldown = 0.0f;  // free to cast at once
    build_distance_field(world.map, p.player_pos.x, p.player_pos.y);
    update_field_of_view(world.map, p.player_pos.x, p.player_pos.y);
    world.fov_pos = p.player_pos;
    // A copy joining a party run of this scene comes in beside the host.
    if (loop.net_session && !loop.net_session->is_host)
        place_joiner_beside_host(world, PARTY_SCENE_PLAYER, loop.net_session->own_id);
}
