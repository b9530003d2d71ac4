// Following the host, the lobby-code file and facing the party.
#include "shell/party_step.h"
#include <cmath>
#include <cstdio>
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

bool follow_host_down(WorldState& world, const NetSession& session) {
    if (world.player.dead || session.is_host) return false;
    const SessionMember* host = nullptr;
    for (const SessionMember& m : session.members)
        if (m.shown.member_id == 0) host = &m;
    if (!host || host->shown.in_village) return false;
    const std::optional<uint32_t> depth = host_depth_to_follow(session);
    if (!depth || *depth == 0) return false;
    if (!world.in_village && world.depth >= *depth) return false;

    if (world.village.in_tavern) leave_tavern_for_party(world);
    if (world.in_village) leave_village(world);
    if (world.depth < *depth) {
        world.depth = *depth - 1;
        enter_next_depth(world);
        place_joiner_beside_host(world, world.map.start, session.own_id);  // the host came in at the start too
    }
    world.toast = TEXT_FOLLOW_HOST;
    world.toast_time = FOLLOW_TOAST_SECONDS;
    return true;
}

Vec2 joiner_start_point(const DepthMap& map, Vec2 host_point, uint8_t own_id) {
    constexpr float EIGHTH_TURN = 0.785398163f;  // radians
    const int first = 2 * (own_id == 1 ? 1 : own_id == 2 ? 2 : 3);  // in eighths of a turn from +x
    for (int k = 0; k < 8; ++k) {
        const float a = EIGHTH_TURN * float(first + k);
        const Vec2 p{host_point.x + JOINER_SPACING * std::cos(a), host_point.y + JOINER_SPACING * std::sin(a)};
        if (circle_is_free(map, p.x, p.y, PLAYER_RADIUS)) return p;
    }
    return host_point;
}

void place_joiner_beside_host(WorldState& world, Vec2 host_point, uint8_t own_id) {
    PlayerState& p = world.player;
    p.player_pos = joiner_start_point(world.map, host_point, own_id);
    p.smooth_pos = p.player_pos;
    build_distance_field(world.map, p.player_pos.x, p.player_pos.y);
    update_field_of_view(world.map, p.player_pos.x, p.player_pos.y);
    world.fov_pos = p.player_pos;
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
