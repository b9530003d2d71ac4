#include "render/place_warm_up.h"

#include <algorithm>
#include <memory>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/material.h"
#include "platform/mesh_draw.h"
#include "render/render_cache.h"
#include "render/render_frame_parts.h"
#include "render/shadow_pass.h"

namespace {

constexpr float QUARTER_TURN = 1.5707964f;  // radians

const WarmUpVariantCalls* g_variant_calls = nullptr;  // the test seam's, or none

// A variant the place needs: one the level's parts use in any detail tier,
// or one an unseen frame asked for (the objects, creatures and view model).
bool variant_needed(const RenderCache& rc, size_t v) {
    for (const auto* tier : {&rc.level_parts, &rc.mid_parts, &rc.far_parts, &rc.distant_parts})
        if (!(*tier)[v].empty()) return true;
    return rc.warm_up.wanted[v] != 0;
}

// Whether the variant of the place's features is built and drawn with.
bool variant_ready(const RenderCache& rc, size_t v) {
    const size_t f = rc.world_features;
    return rc.world_variant_tried[f][v] && rc.warm_up.drawn[f][v];
}

// The first needed variant not built or not drawn with yet, or -1.
int missing_variant(const RenderCache& rc) {
    for (size_t v = 0; v < size_t(WORLD_VARIANT_COUNT); ++v)
        if (!variant_ready(rc, v) && variant_needed(rc, v)) return int(v);
    return -1;
}

// One small triangle drawn with the program where the frame draws the level
// (the scene target, or the screen without post-processing) with the same
// pipeline state and textures, so that the driver compiles its code for them
// now. The next frame clears what it leaves.
void draw_once_unseen(const RenderCache& rc, Material material) {
    Camera3D camera;
    camera.render_target = rc.scene_target ? &*rc.scene_target : nullptr;
    set_camera_3d(camera);
    Vertex v[3];
    v[0].x = -0.01f, v[0].y = -0.01f, v[0].z = -1.0f;
    v[1].x = 0.01f, v[1].y = -0.01f, v[1].z = -1.0f;
    v[2].x = 0.0f, v[2].y = 0.01f, v[2].z = -1.0f;
    for (Vertex& p : v) {
        p.r = p.g = p.b = p.a = 255;
        p.nz = 1.0f;
    }
    static constexpr uint16_t INDICES[3] = {0, 1, 2};
    use_material(material);
    draw_mesh(v, 3, INDICES, 3, nullptr);
    use_default_material();
    set_default_camera();
}

Material build_variant(RenderCache& rc, int variant) {
    return g_variant_calls ? g_variant_calls->build(rc, variant) : world_variant_for(rc, variant);
}

void draw_with_once(const RenderCache& rc, Material material) {
    if (g_variant_calls) g_variant_calls->draw_once(rc, material);
    else draw_once_unseen(rc, material);
}

bool all_variants_built(const RenderCache& rc) {
    for (size_t v = 0; v < size_t(WORLD_VARIANT_COUNT); ++v)
        if (!variant_ready(rc, v)) return false;
    return true;
}

void finish(WarmUpState& w) {
    w.active = false;
    w.deferring = false;
    w.noting = false;
    w.next = WARM_UP_DONE;
}

// The variants the level's triangles use (by each triangle's first vertex,
// as the upload splits them).
void note_level_variants(const LevelMeshCache& level, std::array<uint8_t, WORLD_VARIANT_COUNT>& variants) {
    for (const auto* tier : {&level.meshes, &level.mid_meshes, &level.far_meshes, &level.distant_meshes})
        for (const StaticMesh& m : *tier)
            for (size_t i = 0; i + 2 < m.mesh.indices.size(); i += 3)
                variants[size_t(world_variant_of(m.mesh.vertices[m.mesh.indices[i]].nw))] = 1;
}

// Starts building the place's level on a worker thread, from copies, unless
// the caches hold it already. Without a thread the level step builds it.
void start_level_build(const WorldState& world, const RenderCaches& caches, WarmUpState& w) {
    w.level_built.reset();
    if (level_meshes_current(caches.level_meshes.get(), world.map)) return;
    auto output = std::make_shared<LevelBuildOutput>();
    w.level_worker = start_worker_thread(
        "level-build", [output, map = world.map, objects = world.objects, depth = world.depth,
                        tavern = world.village.in_tavern != 0] {
            const double start = monotonic_seconds();
            output->level = std::make_shared<LevelMeshCache>(build_level_geometry(map, objects, depth, tavern));
            output->ms = 1000.0 * (monotonic_seconds() - start);
            note_level_variants(*output->level, output->variants);
        });
    if (worker_thread_started(w.level_worker)) w.level_built = std::move(output);
}

// The level step: the worker's level once it is done, when it is still the
// world's (same seed and revision); else built here.
void take_level(const WorldState& world, RenderCaches& caches, RenderCache& rc, WarmUpState& w) {
    join_worker_thread(w.level_worker);
    std::shared_ptr<LevelBuildOutput> built = std::move(w.level_built);
    if (built && built->level && level_meshes_current(built->level.get(), world.map) &&
        !level_meshes_current(caches.level_meshes.get(), world.map)) {
        caches.level_meshes = built->level;
        ++rc.figures.level_builds;
        rc.figures.level_ms += built->ms;
        prebuild_world_variants(rc, built->variants.data());
        return;
    }
    const double start = monotonic_seconds();
    if (refresh_level_meshes(caches.level_meshes, world)) {
        ++rc.figures.level_builds;
        rc.figures.level_ms += 1000.0 * (monotonic_seconds() - start);
    }
}

bool shadow_due(const WorldState& world, const RenderCache& rc) {
    if (!rc.level) return false;
    return shadow_pass_due(rc.state, is_outdoor(world.map), true, rc.shadow_key,
                           shadow_key_of(rc.level->revision, rc.level->seed));
}

}  // namespace

bool warm_up_pending(const DepthMap& map, const RenderCaches& caches) {
    const RenderCache* rc = caches.render_cache.get();
    if (rc && rc->warm_up.active) return true;
    const LevelMeshCache* level = caches.level_meshes.get();
    return !rc || !level || level->seed != map.seed || rc->level != caches.level_meshes;
}

bool place_needs_warm_up(const WorldState& world, const RenderCaches& caches) {
    return draw_layer_is_open() && warm_up_pending(world.map, caches);
}

WarmUpStep warm_up_place(WorldState& world, RenderCaches& caches, const SceneLook& look) {
    if (!draw_layer_is_open() && !g_variant_calls) return WARM_UP_DONE;
    if (!warm_up_pending(world.map, caches)) return WARM_UP_DONE;
    if (!caches.render_cache) caches.render_cache = std::make_shared<RenderCache>();
    RenderCache& rc = *caches.render_cache;
    WarmUpState& w = rc.warm_up;
    // The programs are built for the features of the place entered, as its
    // frames will draw.
    rc.world_features = world_features_of(world.map);
    if (!w.active || w.seed != world.map.seed) {
        // A build for a place left before it was entered is waited for and
        // dropped: a worker is never left running with the next one's.
        join_worker_thread(w.level_worker);
        start_level_build(world, caches, w);
        w.active = true;
        w.seed = world.map.seed;
        w.next = WARM_UP_SET_UP;
        w.wanted.fill(0);
        w.headings_noted = false;
        w.unseen_drawn = false;
        w.steps_done = 0;
        w.shown_share = 0.0f;
    }
    ++w.steps_done;
    for (;;) {
        switch (w.next) {
            case WARM_UP_SET_UP:
                set_up_render_cache(rc);
                w.next = WARM_UP_LEVEL;
                return WARM_UP_SET_UP;
            case WARM_UP_LEVEL:
                take_level(world, caches, rc, w);
                w.next = WARM_UP_UPLOAD;
                return WARM_UP_LEVEL;
            case WARM_UP_UPLOAD:
                prepare_level(world, caches);
                w.next = WARM_UP_REHEARSAL;
                // A failed set-up builds no program: the frames show it as before.
                if (rc.state == RENDER_NOT_BUILT) finish(w);
                return WARM_UP_UPLOAD;
            case WARM_UP_VARIANT:
            case WARM_UP_FIRST_DRAW: {
                // Compile and link in one step, the first draw in the next:
                // each loading frame holds one of the two.
                const int v = missing_variant(rc);
                if (v >= 0) {
                    const size_t f = rc.world_features;
                    const bool built = rc.world_variant_tried[f][size_t(v)] != 0;
                    const Material m = build_variant(rc, v);
                    if (!built) return WARM_UP_VARIANT;
                    draw_with_once(rc, m);
                    for (int u = 0; u < WORLD_VARIANT_COUNT; ++u)
                        if (rc.world_variants[f][size_t(u)].id == m.id) w.drawn[f][size_t(u)] = 1;
                    w.drawn[f][size_t(v)] = 1;
                    if (w.unseen_drawn && missing_variant(rc) < 0) finish(w);
                    return WARM_UP_FIRST_DRAW;
                }
                if (w.unseen_drawn) {
                    finish(w);
                    return WARM_UP_DONE;
                }
                w.next = shadow_due(world, rc) ? WARM_UP_SHADOW : WARM_UP_REHEARSAL;
                break;
            }
            case WARM_UP_SHADOW:
                if (shadow_due(world, rc))
                    render_shadow_map(rc, shadow_light_for(float(world.map.width), float(world.map.height)),
                                      shadow_key_of(rc.level->revision, rc.level->seed));
                w.next = WARM_UP_REHEARSAL;
                return WARM_UP_SHADOW;
            case WARM_UP_REHEARSAL: {
                if (!w.headings_noted) {
                    // With every variant built there is nothing left to find
                    // (but the shadow map, when the place has one).
                    if (all_variants_built(rc)) {
                        if (shadow_due(world, rc)) {
                            w.next = WARM_UP_SHADOW;
                            break;
                        }
                        finish(w);
                        return WARM_UP_DONE;
                    }
                    // What a frame asks for does not depend on which variants
                    // exist, so one frame a heading that draws nothing finds
                    // them all; their programs start on the builder threads
                    // now, while the level's variants are drawn with here.
                    const float yaw = world.player.yaw;
                    w.deferring = w.noting = true;
                    for (uint32_t h = 0; h < WARM_UP_HEADINGS; ++h) {
                        world.player.yaw = yaw + QUARTER_TURN * float(h);
                        render_frame(world, caches, look);
                    }
                    w.deferring = w.noting = false;
                    world.player.yaw = yaw;
                    w.headings_noted = true;
                    prebuild_world_variants(rc, w.wanted.data());
                    w.next = WARM_UP_VARIANT;
                    return WARM_UP_REHEARSAL;
                }
                // The whole frame unseen, in the player's own heading: every
                // program it uses but the level's has its first draw here
                // (the glow, sky, bloom, composite and book programs, and the
                // variants the headings asked for, drawn with already).
                w.deferring = true;
                render_frame(world, caches, look);
                w.deferring = false;
                w.unseen_drawn = true;
                prebuild_world_variants(rc, w.wanted.data());
                if (missing_variant(rc) >= 0) w.next = WARM_UP_VARIANT;
                else finish(w);
                return WARM_UP_REHEARSAL;
            }
            case WARM_UP_DONE:
                finish(w);
                return WARM_UP_DONE;
        }
    }
}

float warm_up_share_done(const WorldState& world, RenderCaches& caches) {
    if (!warm_up_pending(world.map, caches)) return 1.0f;
    RenderCache* rc = caches.render_cache.get();
    if (!rc || !rc->warm_up.active || rc->warm_up.seed != world.map.seed) return 0.0f;
    WarmUpState& w = rc->warm_up;
    uint32_t left = 0;
    if (w.next <= WARM_UP_UPLOAD) {
        left += uint32_t(WARM_UP_UPLOAD - w.next) + 1 + 2 * WARM_UP_VARIANTS_EXPECTED + 1;
    } else {
        const size_t f = world_features_of(world.map);
        for (size_t v = 0; v < size_t(WORLD_VARIANT_COUNT); ++v)
            if (variant_needed(*rc, v))
                left += uint32_t(!rc->world_variant_tried[f][v]) + uint32_t(!w.drawn[f][v]);
        if (w.next <= WARM_UP_SHADOW && shadow_due(world, *rc)) ++left;
    }
    left += uint32_t(!w.headings_noted) + uint32_t(!w.unseen_drawn);
    const float share = float(w.steps_done) / float(w.steps_done + left);
    w.shown_share = std::max(w.shown_share, std::min(share, 0.99f));
    return w.shown_share;
}

void set_warm_up_variant_calls_for_test(const WarmUpVariantCalls* calls) { g_variant_calls = calls; }

const char* warm_up_step_name(WarmUpStep step) {
    static constexpr const char* NAMES[WARM_UP_STEP_COUNT] = {"set-up", "level",  "upload",       "variant",
                                                              "first draw", "shadow", "unseen frame", "done"};
    return step < WARM_UP_STEP_COUNT ? NAMES[step] : "?";
}
