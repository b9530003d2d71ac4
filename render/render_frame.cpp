// The frame renderer: lazy set-up of the render cache, the level geometry,
// the shadow pass, the camera, the world uniforms, the culled static meshes,
// the frame's batches and the post-processing.
#include "render/render_frame.h"

#include <algorithm>
#include <cmath>

#include "assets/embedded_images.h"
#include "game/terrain.h"
#include "game/world.h"
#include "mesh/primitives.h"
#include "mesh/chunk_sight.h"
#include "mesh/arena_pieces.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu_queries.h"
#include "platform/texture.h"
#include "render/creature_pass.h"
#include "render/detail_distances.h"
#include "render/scene_passes.h"
#include "render/embedded_textures.h"
#include "render/frame_camera.h"
#include "game/depth_map.h"
#include "render/post_process.h"
#include "game/scalar.h"
#include "render/render_cache.h"
#include "render/render_frame_parts.h"
#include "render/scene_lighting.h"
#include "render/scene_targets.h"
#include "render/shader_sources.h"
#include "render/shadow_pass.h"
#include "render/village_pass.h"
#include "render/book_pages.h"
#include "render/view_model.h"
#include "render/world_variants.h"
#include "render/material_values.h"

namespace {

// Test seam: fragment programs built from other sources (null = the game's own).
const char* g_fragment_override[TEST_PROGRAM_COUNT] = {};

const char* fragment_source(TestProgram program, const char* own) {
    const char* other = g_fragment_override[program];
    return other ? other : own;
}

constexpr int DAWN_LANTERN_BOON = 13;

// ---- Lazy set-up ----------------------------------------------------------

MaterialDesc world_material_desc() {
    MaterialDesc d;
    d.vertex_source = WORLD_VERTEX_SOURCE;
    d.fragment_source = fragment_source(TEST_PROGRAM_WORLD, WORLD_FRAGMENT_SOURCE);
    d.uniforms = {{"ViewModel", UNIFORM_FLOAT, 1}, {"Fog", UNIFORM_VEC4, 1},     {"Amb", UNIFORM_VEC4, 1},
                  {"ValleyMist", UNIFORM_VEC4, 1}, {"Cam", UNIFORM_VEC4, 1},     {"Lantern", UNIFORM_VEC4, 1},
                  {"Sun", UNIFORM_VEC4, 1},        {"SunCol", UNIFORM_VEC4, 1},  {"LPos", UNIFORM_VEC4, 8},
                  {"LCol", UNIFORM_VEC4, 8},       {"LCount", UNIFORM_FLOAT, 1},  {"DPos", UNIFORM_VEC4, 4},    {"DCol", UNIFORM_VEC4, 4},
                  {"LightVP", UNIFORM_MAT4, 1},    {"ShadowP", UNIFORM_VEC4, 1}};
    d.textures = {"Shadow", "C0", "C1", "C2", "C3", "C4", "C5", "P0", "P1", "P2"};
    d.pipeline = {DEPTH_LESS_EQUAL, true, false};
    return d;
}

MaterialDesc plain_desc(const char* vertex, const char* fragment, std::vector<UniformDecl> uniforms,
                        std::vector<std::string> textures, PipelineState pipeline) {
    MaterialDesc d;
    d.vertex_source = vertex;
    d.fragment_source = fragment;
    d.uniforms = std::move(uniforms);
    d.textures = std::move(textures);
    d.pipeline = pipeline;
    return d;
}

// The set-up's programs besides the world's.
MaterialDesc glow_desc() {
    return plain_desc(WORLD_VERTEX_SOURCE, GLOW_FRAGMENT_SOURCE,
                      {{"Fog", UNIFORM_VEC4, 1}, {"ViewModel", UNIFORM_FLOAT, 1}}, {}, {DEPTH_LESS_EQUAL, false, true});
}
MaterialDesc book_desc() {
    return plain_desc(WORLD_VERTEX_SOURCE, BOOK_FRAGMENT_SOURCE, {{"ViewModel", UNIFORM_FLOAT, 1}}, {},
                      {DEPTH_LESS_EQUAL, true, false});
}
MaterialDesc sky_desc() {
    return plain_desc(WORLD_VERTEX_SOURCE, fragment_source(TEST_PROGRAM_SKY, SKY_FRAGMENT_SOURCE),
                      {{"EyeTheme", UNIFORM_VEC4, 1}}, {}, {DEPTH_LESS_EQUAL, false, false});
}
MaterialDesc shadow_desc() {
    return plain_desc(SHADOW_VERTEX_SOURCE, fragment_source(TEST_PROGRAM_SHADOW, SHADOW_FRAGMENT_SOURCE),
                      {{"LightVP", UNIFORM_MAT4, 1}}, {}, {DEPTH_LESS_EQUAL, true, false});
}
MaterialDesc blur_desc() {
    return plain_desc(POST_VERTEX_SOURCE, BLUR_FRAGMENT_SOURCE, {{"Px", UNIFORM_VEC4, 1}}, {},
                      {DEPTH_NONE, false, false});
}
MaterialDesc bloom_sum_desc() {
    return plain_desc(POST_VERTEX_SOURCE, BLOOM_SUM_FRAGMENT_SOURCE, {{"Share", UNIFORM_VEC4, 1}}, {"Bloom2"},
                      {DEPTH_NONE, false, false});
}
MaterialDesc composite_desc() {
    return plain_desc(POST_VERTEX_SOURCE, fragment_source(TEST_PROGRAM_COMPOSITE, COMPOSITE_FRAGMENT_SOURCE),
                      {{"Px", UNIFORM_VEC4, 1}, {"Params", UNIFORM_VEC4, 1}, {"Style", UNIFORM_FLOAT, 1},
                       {"BloomGain", UNIFORM_FLOAT, 1}},
                      {"BloomSum"}, {DEPTH_NONE, false, false});
}

// Logs a failed build once: the same failure again does not rewrite the file.
void log_failure(RenderCache& rc, std::string_view label, const std::string& error) {
    std::string text = std::string(label) + ": " + error;
    if (text == rc.logged_error) return;
    rc.logged_error = text;
    write_shader_error_log(label, error);
}

// The whole world material and every variant built of it, of every set of
// place features.
template <typename F>
void for_each_world_material(RenderCache& rc, F&& apply) {
    apply(rc.world_material);
    for (const RenderCache::WorldVariants& set : rc.world_variants)
        for (Material m : set)
            if (m.id != 0) apply(m);
}

// The whole world material and the variants of the place being drawn: the
// programs a frame's uniforms are for. Another set's programs are given
// theirs by the first frame of a place with that set, before it draws.
template <typename F>
void for_each_frame_material(RenderCache& rc, F&& apply) {
    apply(rc.world_material);
    for (Material m : rc.world_variants[rc.world_features])
        if (m.id != 0) apply(m);
}

void apply_world_uniforms(Material wm, const RenderCache& rc) {
    const RenderCache::WorldUniforms& u = rc.world_uniforms;
    set_material_vec4(wm, "Fog", u.fog);
    set_material_vec4(wm, "ValleyMist", u.mist);
    set_material_vec4(wm, "Amb", u.amb);
    set_material_vec4(wm, "Cam", u.cam);
    set_material_vec4(wm, "Lantern", u.lantern);
    set_material_vec4(wm, "Sun", u.sun);
    if (u.shadow_valid) {
        set_material_texture(wm, "Shadow", rc.shadow_target.texture);
        set_material_mat4(wm, "LightVP", rc.light_vp);
    }
    set_material_vec4(wm, "ShadowP", u.shadow_p);
    set_material_vec4(wm, "SunCol", u.sun_col);
    set_material_vec4_array(wm, "LPos", u.lpos.data(), FIXED_LIGHT_SLOTS);
    set_material_vec4_array(wm, "LCol", u.lcol.data(), FIXED_LIGHT_SLOTS);
    set_material_float(wm, "LCount", float(FIXED_LIGHT_SLOTS));  // unused slots have no reach
    set_material_vec4_array(wm, "DPos", u.dpos.data(), MOVING_LIGHT_SLOTS);
    set_material_vec4_array(wm, "DCol", u.dcol.data(), MOVING_LIGHT_SLOTS);
    set_material_float(wm, "ViewModel", u.view_model);
}

// A world program of the given source given the textures (those loaded so
// far) and this frame's uniforms.
MaterialBuild build_world_program(RenderCache& rc, MaterialDesc desc) {
    MaterialBuild build = create_material(desc);
    Material m = build.material;
    if (m.id != 0) {
        for (int i = 0; i < SURFACE_TEXTURE_COUNT; ++i)
            if (rc.textures[size_t(i)].id) set_material_texture(m, EMBEDDED_IMAGES[i].name, rc.textures[size_t(i)]);
        if (rc.shadow_target.texture.id) set_material_texture(m, "Shadow", rc.shadow_target.texture);
        apply_world_uniforms(m, rc);
    }
    return build;
}

Material whole_world_material(RenderCache& rc) {
    if (!rc.world_material_tried) {
        rc.world_material_tried = true;
        rc.world_material = build_world_program(rc, world_material_desc()).material;
    }
    return rc.world_material;
}

MaterialDesc world_variant_desc(int variant, uint8_t features) {
    MaterialDesc desc = world_material_desc();
    desc.fragment_source = world_variant_source(desc.fragment_source.c_str(), variant, features);
    if (variant >= WORLD_FIRST_PHOTO_VARIANT) {
        desc.uniforms.push_back({"PhotoKind", UNIFORM_FLOAT, 1});
        desc.uniforms.push_back({"PhotoP", UNIFORM_VEC4, 1});
        desc.textures.push_back("PhotoC");
        desc.textures.push_back("PhotoN");
    }
    return desc;
}

// A shared photo program given the kind of the variant about to be drawn
// with it (nothing to do when it has it already).
void select_photo_kind(RenderCache& rc, Material m, int variant) {
    int8_t& shown = rc.photo_kind_shown[rc.world_features][size_t(world_program_of(variant))];
    if (shown == variant) return;
    shown = int8_t(variant);
    const PhotoKindLook& look = photo_kind_look(variant);
    set_material_float(m, "PhotoKind", look.kind);
    const float p[4] = {look.pair, look.has_normal, look.scale_u, look.scale_v};
    set_material_vec4(m, "PhotoP", p);
    set_material_texture(m, "PhotoC", rc.textures[size_t(look.colour_image)]);
    set_material_texture(m, "PhotoN", rc.textures[size_t(look.normal_image)]);
}

// The variant of a surface treatment for the place's features, built (with
// the textures and this frame's uniforms) the first time it is asked for.
// The whole material is built only when a variant fails: it is never drawn
// otherwise, and its compile costs more than any variant's.
Material world_variant_material(RenderCache& rc, int variant) {
    const size_t v = size_t(variant), f = rc.world_features;
    RenderCache::VariantFlags& tried = rc.world_variant_tried[f];
    if (!tried[v] && rc.warm_up.deferring) {
        rc.warm_up.wanted[v] = 1;  // an unseen warm-up frame: built by the warm-up's next step
        return Material{};
    }
    if (!tried[v]) {
        // Built once for every variant drawn with the same program.
        const Material m = build_world_program(rc, world_variant_desc(variant, rc.world_features)).material;
        const int program = world_program_of(variant);
        for (int u = 0; u < WORLD_VARIANT_COUNT; ++u)
            if (world_program_of(u) == program) {
                tried[size_t(u)] = 1;
                rc.world_variants[f][size_t(u)] = m;
            }
        rc.photo_kind_shown[f][size_t(program)] = -1;
    }
    Material m = rc.world_variants[f][v];
    if (m.id != 0) {
        if (variant >= WORLD_FIRST_PHOTO_VARIANT) select_photo_kind(rc, m, variant);
        return m;
    }
    return whole_world_material(rc);
}

void create_scene_targets(RenderCache& rc, TargetSize size) {
    if (rc.scene_target) release_render_target(*rc.scene_target);
    release_render_target(rc.bloom_target);
    release_render_target(rc.bloom2_target);
    release_render_target(rc.bloom_sum_target);
    rc.scene_target = create_render_target(size.width, size.height, true, FILTER_LINEAR);
    TargetSize b1 = bloom_size(size, 4), b2 = bloom_size(size, 10);
    rc.bloom_target = create_render_target(b1.width, b1.height, false, FILTER_LINEAR);
    rc.bloom2_target = create_render_target(b2.width, b2.height, false, FILTER_LINEAR);
    rc.bloom_sum_target = create_render_target(b1.width, b1.height, false, FILTER_LINEAR);
    rc.scene_width = size.width;
    rc.scene_height = size.height;
}

// The surface images, decoded and uploaded once a process.
void load_surface_images(RenderCache& rc) {
    const double start = monotonic_seconds();
    bool loaded = false;
    for (int i = 0; i < SURFACE_TEXTURE_COUNT; ++i) {
        if (rc.textures[size_t(i)].id) continue;
        const EmbeddedImage& image = EMBEDDED_IMAGES[i];
        rc.textures[size_t(i)] = load_embedded_texture(image.bytes, image.size);
        loaded = true;
    }
    if (loaded) rc.figures.textures_ms += 1000.0 * (monotonic_seconds() - start);
}

void lazy_set_up(RenderCache& rc) {
    // The plain variant (every moving surface) of the place's features stands
    // for the world material here: when it fails to build, so does the
    // whole, and nothing is drawn.
    MaterialBuild world = build_world_program(rc, world_variant_desc(WORLD_PLAIN_VARIANT, rc.world_features));
    if (!world.ok()) return log_failure(rc, "world", world.error);

    MaterialBuild glow = create_material(glow_desc());
    if (!glow.ok()) {
        release_material(world.material);
        return log_failure(rc, "glow", glow.error);
    }
    MaterialBuild book = create_material(book_desc());
    if (!book.ok()) {
        release_material(world.material);
        release_material(glow.material);
        return log_failure(rc, "book", book.error);
    }
    set_material_float(book.material, "ViewModel", 1.0f);
    rc.world_variants[rc.world_features][size_t(WORLD_PLAIN_VARIANT)] = world.material;
    rc.world_variant_tried[rc.world_features][size_t(WORLD_PLAIN_VARIANT)] = 1;
    rc.glow_material = glow.material;
    rc.book_material = book.material;
    rc.book_target = create_render_target(BOOK_TARGET_WIDTH, BOOK_TARGET_HEIGHT, false, FILTER_LINEAR);

    MaterialBuild sky = create_material(sky_desc());
    if (sky.ok()) rc.sky_material = sky.material;
    else log_failure(rc, "summit sky", sky.error);

    MaterialBuild shadow = create_material(shadow_desc());
    bool shadows = shadow.ok();
    if (shadows) {
        rc.shadow_material = shadow.material;
        rc.shadow_target = create_render_target(SHADOW_MAP_SIDE, SHADOW_MAP_SIDE, true, FILTER_NEAREST);
    }

    load_surface_images(rc);
    for (int i = 0; i < SURFACE_TEXTURE_COUNT; ++i)
        for_each_world_material(rc, [&](Material m) {
            set_material_texture(m, EMBEDDED_IMAGES[i].name, rc.textures[size_t(i)]);
        });
    if (shadows)
        for_each_world_material(rc, [&](Material m) { set_material_texture(m, "Shadow", rc.shadow_target.texture); });

    MaterialBuild blur = create_material(blur_desc());
    MaterialBuild bloom_sum = create_material(bloom_sum_desc());
    MaterialBuild composite = create_material(composite_desc());
    if (blur.ok() && bloom_sum.ok() && composite.ok()) {
        rc.blur_material = blur.material;
        rc.bloom_sum_material = bloom_sum.material;
        rc.composite_material = composite.material;
        TargetSize size{std::max(1, int32_t(draw_screen_width())), std::max(1, int32_t(draw_screen_height()))};
        create_scene_targets(rc, size);
    } else {
        release_material(blur.material);
        release_material(bloom_sum.material);
        release_material(composite.material);
    }

    rc.state = shadows ? RENDER_BUILT : RENDER_NO_SHADOWS;
    rc.light_vp = Mat4{};
}

// ---- Level geometry -------------------------------------------------------

void release_level_gpu(RenderCache& rc) {
    for (auto* all : {&rc.level_parts, &rc.mid_parts, &rc.far_parts, &rc.distant_parts})
        for (auto& parts : *all) {
            for (RenderCache::LevelPart& p : parts) release_mesh(p.gpu);
            parts.clear();
        }
}

// Each static mesh goes to the GPU as one part per surface variant it holds:
// its triangles seen from one side, then its sheets seen from both sides,
// laid once (the mesh lays them both ways round, for a frame that culls
// nothing; the part's sheets are drawn without culling instead). A mesh's
// chunk cell starts (`cells`, when given one a mesh) carry over to each part:
// where each cell begins among the part's one-sided indices and among its
// sheets. Cells that do not run over the mesh's indices in order hold it all
// in cell 0.
size_t upload_parts(RenderCache& rc, const std::vector<StaticMesh>& meshes,
                    std::array<std::vector<RenderCache::LevelPart>, WORLD_VARIANT_COUNT>& out,
                    const std::vector<ChunkCellStarts>* cells = nullptr,
                    const std::vector<uint32_t>* ground = nullptr) {
    size_t count = 0;
    VariantIndices& one_side = rc.split_scratch;
    VariantIndices& both_sides = rc.sheet_scratch;
    std::array<ChunkCellStarts, WORLD_VARIANT_COUNT> one_cells{}, both_cells{};
    for (size_t i = 0; i < meshes.size(); ++i) {
        const FinishedMesh& m = meshes[i].mesh;
        const uint32_t size = uint32_t(m.indices.size());
        for (auto& group : one_side) group.clear();
        for (auto& group : both_sides) group.clear();
        ChunkCellStarts runs{};
        runs.fill(size);
        runs[0] = 0;
        if (cells && cells->size() == meshes.size()) {
            const ChunkCellStarts& c = (*cells)[i];
            bool in_order = c[0] == 0 && c.back() == size;
            for (size_t k = 0; in_order && k + 1 < c.size(); ++k) in_order = c[k] <= c[k + 1];
            if (in_order) runs = c;
        }
        const bool has_ground = ground && ground->size() == meshes.size() && (*ground)[i] <= size;
        bool ground_found = false;
        std::array<uint32_t, WORLD_VARIANT_COUNT> ground_start{};
        auto split_run = [&](uint32_t from, uint32_t to) {
            if (to > from)
                split_by_variant_and_sides(m.vertices.data(), m.indices.data() + from, to - from, one_side, both_sides);
        };
        for (size_t k = 0; k + 1 < runs.size(); ++k) {
            for (size_t v = 0; v < WORLD_VARIANT_COUNT; ++v) {
                one_cells[v][k] = uint32_t(one_side[v].size());
                both_cells[v][k] = uint32_t(both_sides[v].size());
            }
            const uint32_t from = runs[k], to = runs[k + 1];
            if (has_ground && !ground_found && (*ground)[i] >= from && (*ground)[i] <= to) {
                split_run(from, (*ground)[i]);
                for (size_t v = 0; v < WORLD_VARIANT_COUNT; ++v) ground_start[v] = uint32_t(one_side[v].size());
                ground_found = true;
                split_run((*ground)[i], to);
            } else {
                split_run(from, to);
            }
        }
        for (size_t v = 0; v < WORLD_VARIANT_COUNT; ++v) {
            std::vector<uint16_t>& group = one_side[v];
            const std::vector<uint16_t>& sheets = both_sides[v];
            if (group.empty() && sheets.empty()) continue;
            const uint32_t sheets_start = uint32_t(group.size());
            group.insert(group.end(), sheets.begin(), sheets.end());
            compact_group(m.vertices.data(), group, rc.vertex_scratch, rc.index_scratch, rc.compact_slots);
            RenderCache::LevelPart part;
            part.mesh = uint32_t(i);
            part.gpu = upload_mesh(rc.vertex_scratch.data(), int(rc.vertex_scratch.size()), rc.index_scratch.data(),
                                   int(rc.index_scratch.size()));
            part.triangles = uint32_t(group.size() / 3);
            part.cells = one_cells[v];
            part.cells.back() = sheets_start;
            part.sheets_start = sheets_start;
            for (size_t k = 0; k < part.sheet_cells.size(); ++k)
                part.sheet_cells[k] = sheets_start + (k + 1 < part.sheet_cells.size() ? both_cells[v][k]
                                                                                       : uint32_t(sheets.size()));
            part.ground_start = std::min(ground_start[v], sheets_start);
            out[v].push_back(part);
            ++count;
        }
    }
    return count;
}

void rebuild_level_if_needed(const WorldState& world, std::shared_ptr<LevelMeshCache>& level, RenderCache& rc) {
    const double build_start = monotonic_seconds();
    if (refresh_level_meshes(level, world)) {
        ++rc.figures.level_builds;
        rc.figures.level_ms += 1000.0 * (monotonic_seconds() - build_start);
    }
    if (rc.level == level) return;
    const double upload_start = monotonic_seconds();
    release_level_gpu(rc);
    rc.level = level;
    const size_t parts = upload_parts(rc, rc.level->meshes, rc.level_parts, &rc.level->mesh_cells) +
                         upload_parts(rc, rc.level->mid_meshes, rc.mid_parts, &rc.level->mid_cells) +
                         upload_parts(rc, rc.level->far_meshes, rc.far_parts, &rc.level->far_cells) +
                         upload_parts(rc, rc.level->distant_meshes, rc.distant_parts, nullptr, &rc.level->distant_ground);
    rc.drawn_parts.reserve(2 * parts);  // a part's sheets are drawn apart
    rc.mesh_visible.reserve(rc.level->meshes.size());
    rc.mesh_stood_in.reserve(rc.level->meshes.size());
    rc.far_visible.reserve(rc.level->far_meshes.size());
    rc.mid_visible.reserve(rc.level->mid_meshes.size());
    rc.chunk_has_mid.assign(size_t(rc.level->chunk_columns) * size_t(rc.level->chunk_rows), 0);
    if (rc.level->mid_chunk.size() == rc.level->mid_meshes.size())
        for (const int32_t c : rc.level->mid_chunk)
            if (c >= 0 && size_t(c) < rc.chunk_has_mid.size()) rc.chunk_has_mid[size_t(c)] = 1;
    rc.distant_visible.reserve(rc.level->distant_meshes.size());
    rc.chunk_far.reserve(size_t(rc.level->chunk_columns) * size_t(rc.level->chunk_rows));
    rc.figures.upload_ms += 1000.0 * (monotonic_seconds() - upload_start);
}

// Times the passes of a benchmark frame: each mark waits for the GPU and
// stores the milliseconds since the previous mark.
struct PassClock {
    bool on = false;
    double last = 0;
    void start() {
        if (!on) return;
        wait_for_gpu();
        last = monotonic_seconds();
    }
    void mark(double& slot) {
        if (!on) return;
        wait_for_gpu();
        const double now = monotonic_seconds();
        slot = 1000.0 * (now - last);
        last = now;
    }
};

// Horizontal distance from (x, z) to chunk (cx, cy)'s square of cells.
float chunk_gap(float x, float z, int32_t cx, int32_t cy) {
    const float x0 = float(cx * LEVEL_CHUNK), z0 = float(cy * LEVEL_CHUNK);
    const float dx = std::max({x0 - x, 0.0f, x - (x0 + float(LEVEL_CHUNK))});
    const float dz = std::max({z0 - z, 0.0f, z - (z0 + float(LEVEL_CHUNK))});
    return std::sqrt(dx * dx + dz * dz);
}

// Horizontal distance from (x, z) to cell (x0, z0)'s square.
float cell_gap(float x, float z, int32_t x0, int32_t z0) {
    const float dx = std::max({float(x0) - x, 0.0f, x - float(x0 + 1)});
    const float dz = std::max({float(z0) - z, 0.0f, z - float(z0 + 1)});
    return std::sqrt(dx * dx + dz * dz);
}

// Marks the static meshes to draw this frame: within reach, inside the
// frustum and, on a lean frame, indoors only in a chunk the eye can see and
// under open sky the far mesh in place of a chunk beyond `far_distance`.
void select_static_meshes(const WorldState& world, RenderCache& rc, const FrameCamera& cam, float reach,
                          float far_distance, float distant_distance, const FrustumPlanes& planes, bool lean,
                          float bare_distance = 1e30f, float mid_distance = 1e30f) {
    RenderFigures& fig = rc.figures;
    const LevelMeshCache& level = *rc.level;
    const bool sight = lean && place_has_chunk_sight(world.map) && level.mesh_chunk.size() == level.meshes.size();
    if (sight)
        find_seen_chunks(world.map, cam.eye.x, cam.eye.z, cam.near_reach, reach + CHUNK_SIGHT_MARGIN,
                         level.chunk_columns, level.chunk_rows, rc.chunk_sight);
    const bool far = lean && !level.far_meshes.empty() && level.mesh_chunk.size() == level.meshes.size() &&
                     level.far_chunk.size() == level.far_meshes.size();
    const bool distant = far && !level.distant_meshes.empty() &&
                         level.distant_chunk.size() == level.distant_meshes.size();
    rc.chunk_far.assign(size_t(level.chunk_columns) * size_t(level.chunk_rows), 0);
    rc.chunk_bare.assign(rc.chunk_far.size(), 0);
    if (far)
        for (int32_t cy = 0; cy < level.chunk_rows; ++cy)
            for (int32_t cx = 0; cx < level.chunk_columns; ++cx) {
                const float gap = chunk_gap(cam.eye.x, cam.eye.z, cx, cy);
                rc.chunk_far[size_t(cx + cy * level.chunk_columns)] =
                    distant && gap > distant_distance ? 2 : gap > far_distance ? 1 : 0;
                rc.chunk_bare[size_t(cx + cy * level.chunk_columns)] = distant && gap > bare_distance;
            }
    // A chunk drawn full keeps only its cells within the far distance full;
    // the far mesh draws the others. In each row they are one run of cells.
    // Of those near cells, a chunk with middle meshes draws its detailed
    // things (the trees beside the paths, the rounded stones) beyond the
    // middle distance from them: their full meshes keep a shorter run within
    // the near run.
    // (In the arena the full meshes' stand-ins do this mesh by mesh instead.)
    mid_distance = std::min(mid_distance, far_distance);
    rc.chunk_near_cells.resize(rc.chunk_far.size());
    rc.chunk_full_cells.resize(rc.chunk_far.size());
    rc.chunk_partly_far.assign(rc.chunk_far.size(), 0);
    rc.chunk_partly_mid.assign(rc.chunk_far.size(), 0);
    rc.chunk_has_mid.resize(rc.chunk_far.size(), 0);
    auto run_within = [&](int32_t cx, int32_t cy, int32_t r, float distance) {
        int32_t first = LEVEL_CHUNK, last = -1;
        for (int32_t k = 0; k < LEVEL_CHUNK; ++k)
            if (cell_gap(cam.eye.x, cam.eye.z, cx * LEVEL_CHUNK + k, cy * LEVEL_CHUNK + r) <= distance)
                first = std::min(first, k), last = k;
        if (last < first) first = 0, last = -1;  // none: an empty run
        return std::pair<uint8_t, uint8_t>{uint8_t(first), uint8_t(last + 1)};
    };
    if (far && !is_arena(world.map))
        for (int32_t cy = 0; cy < level.chunk_rows; ++cy)
            for (int32_t cx = 0; cx < level.chunk_columns; ++cx) {
                const size_t c = size_t(cx + cy * level.chunk_columns);
                if (rc.chunk_far[c] != 0) continue;
                bool any_full = false;
                for (int32_t r = 0; r < LEVEL_CHUNK; ++r) {
                    const auto near = run_within(cx, cy, r, far_distance);
                    const auto full = rc.chunk_has_mid[c] ? run_within(cx, cy, r, mid_distance) : near;
                    rc.chunk_near_cells[c][size_t(r)] = near;
                    rc.chunk_full_cells[c][size_t(r)] = full;
                    if (near.first > 0 || near.second < LEVEL_CHUNK) rc.chunk_partly_far[c] = 1;
                    if (full != near) rc.chunk_partly_mid[c] = 1;
                    any_full = any_full || full.second > full.first;
                }
                // 2: every near cell drawn middle, the full mesh not at all.
                if (rc.chunk_partly_mid[c] && !any_full) rc.chunk_partly_mid[c] = 2;
            }
    auto chunk_tier = [&](int32_t c) { return c >= 0 && size_t(c) < rc.chunk_far.size() ? rc.chunk_far[size_t(c)] : 0; };
    auto partly_far = [&](int32_t c) {
        return c >= 0 && size_t(c) < rc.chunk_partly_far.size() && rc.chunk_partly_far[size_t(c)];
    };
    auto chunk_is_far = [&](int32_t c) { return chunk_tier(c) != 0; };
    auto partly_mid = [&](int32_t c) {
        return c >= 0 && size_t(c) < rc.chunk_partly_mid.size() ? rc.chunk_partly_mid[size_t(c)] : uint8_t(0);
    };
    // The arena's pieces (road, gate and keep, hall ring): drawn from their
    // far copies when every mesh of the piece lies beyond the far distance,
    // from their distant copies when beyond the distant distance.
    const bool pieces = far && level.mesh_piece.size() == level.meshes.size() &&
                        level.far_piece.size() == level.far_meshes.size();
    const bool distant_pieces = pieces && distant && level.distant_piece.size() == level.distant_meshes.size();
    rc.piece_gap.assign(size_t(ARENA_PIECES), 1e30f);
    if (pieces)
        for (size_t i = 0; i < level.meshes.size(); ++i) {
            const int32_t p = level.mesh_piece[i];
            if (p < 0 || size_t(p) >= rc.piece_gap.size()) continue;
            const StaticMesh& s = level.meshes[i];
            const float dx = std::max(std::fabs(s.centre.x - cam.eye.x) - s.half_extents.x, 0.0f);
            const float dz = std::max(std::fabs(s.centre.z - cam.eye.z) - s.half_extents.z, 0.0f);
            const float gap = std::sqrt(dx * dx + dz * dz);
            rc.piece_gap[size_t(p)] = std::min(rc.piece_gap[size_t(p)], std::isfinite(gap) ? gap : 0.0f);
        }
    // 0 full, 1 far, 2 distant; 0 for a mesh of no piece.
    auto piece_tier = [&](const std::vector<int32_t>& piece_of, size_t i) {
        if (!pieces) return 0;
        const int32_t p = piece_of[i];
        if (p < 0 || size_t(p) >= rc.piece_gap.size()) return 0;
        const float gap = rc.piece_gap[size_t(p)];
        return distant_pieces && gap > distant_distance ? 2 : gap > far_distance ? 1 : 0;
    };

    // In the arena a full mesh of a chunk within the far distance that lies
    // wholly beyond it is drawn from its stand-in (mesh/stand_ins.h).
    rc.mesh_stood_in.assign(level.meshes.size(), 0);
    if (far && level.far_stand_in.size() == level.far_meshes.size())
        for (const int32_t i : level.far_stand_in) {
            if (i < 0 || size_t(i) >= level.meshes.size() || chunk_is_far(level.mesh_chunk[size_t(i)])) continue;
            const StaticMesh& s = level.meshes[size_t(i)];
            const float dx = std::max(std::fabs(s.centre.x - cam.eye.x) - s.half_extents.x, 0.0f);
            const float dz = std::max(std::fabs(s.centre.z - cam.eye.z) - s.half_extents.z, 0.0f);
            rc.mesh_stood_in[size_t(i)] = dx * dx + dz * dz > far_distance * far_distance;  // a NaN box stays full
        }

    // In the arena the meshes wholly behind the ground are left out.
    const bool horizon = far && rc.horizon_culling && is_arena(world.map);
    if (horizon) {
        refresh_ground_floor(rc.horizon, world.map);
        find_horizon(rc.horizon, cam.eye, reach);
    }
    auto behind_ground = [&](const StaticMesh& s) {
        if (!horizon || !box_behind_ground(rc.horizon, s.centre, s.half_extents)) return false;
        ++fig.static_meshes_unseen;
        return true;
    };

    rc.mesh_visible.assign(level.meshes.size(), 0);
    for (size_t i = 0; i < level.meshes.size(); ++i) {
        const StaticMesh& s = level.meshes[i];
        const bool detailed = i < level.mesh_detailed.size() && level.mesh_detailed[i];
        if (far && (chunk_is_far(level.mesh_chunk[i]) || (detailed && partly_mid(level.mesh_chunk[i]) == 2) ||
                    piece_tier(level.mesh_piece, i) != 0 || rc.mesh_stood_in[i]))
            continue;
        if (!box_is_drawn(s.centre, s.half_extents, cam.eye, reach, planes) || behind_ground(s)) continue;
        if (sight) {
            const int32_t c = level.mesh_chunk[i];
            if (c >= 0 && size_t(c) < rc.chunk_sight.seen.size() && !rc.chunk_sight.seen[size_t(c)]) {
                ++fig.static_meshes_unseen;
                continue;
            }
        }
        rc.mesh_visible[i] = 1;
        ++fig.static_meshes_drawn;
    }
    rc.far_visible.assign(level.far_meshes.size(), 0);
    rc.distant_visible.assign(level.distant_meshes.size(), 0);
    rc.mid_visible.assign(level.mid_meshes.size(), 0);
    if (!far) return;
    if (level.mid_chunk.size() == level.mid_meshes.size())
        for (size_t i = 0; i < level.mid_meshes.size(); ++i) {
            const StaticMesh& s = level.mid_meshes[i];
            const int32_t c = level.mid_chunk[i];
            if (chunk_is_far(c) || !partly_mid(c)) continue;
            if (!box_is_drawn(s.centre, s.half_extents, cam.eye, reach, planes)) continue;
            rc.mid_visible[i] = 1;
            ++fig.mid_meshes_drawn;
        }
    for (size_t i = 0; i < level.far_meshes.size(); ++i) {
        const StaticMesh& s = level.far_meshes[i];
        const int32_t c = level.far_chunk[i];
        const int32_t stands_for = i < level.far_stand_in.size() ? level.far_stand_in[i] : -1;
        if (stands_for >= 0) {
            if (size_t(stands_for) >= rc.mesh_stood_in.size() || !rc.mesh_stood_in[size_t(stands_for)]) continue;
        } else if (c >= 0 ? chunk_tier(c) != 1 && !partly_far(c) : piece_tier(level.far_piece, i) != 1) {
            continue;
        }
        if (!box_is_drawn(s.centre, s.half_extents, cam.eye, reach, planes) || behind_ground(s)) continue;
        rc.far_visible[i] = 1;
        ++fig.far_meshes_drawn;
    }
    if (!distant) return;
    for (size_t i = 0; i < level.distant_meshes.size(); ++i) {
        const StaticMesh& s = level.distant_meshes[i];
        const int32_t c = level.distant_chunk[i];
        if (c >= 0 ? chunk_tier(c) != 2 : !distant_pieces || piece_tier(level.distant_piece, i) != 2) continue;
        if (!box_is_drawn(s.centre, s.half_extents, cam.eye, reach, planes) || behind_ground(s)) continue;
        rc.distant_visible[i] = 1;
        ++fig.distant_meshes_drawn;
    }
}

// The GPU parts, the meshes, the meshes' chunks and the frame's visible
// meshes of a detail tier.
const std::array<std::vector<RenderCache::LevelPart>, WORLD_VARIANT_COUNT>& tier_parts(const RenderCache& rc,
                                                                                      uint8_t tier) {
    switch (tier) {
        case TIER_FAR: return rc.far_parts;
        case TIER_DISTANT: return rc.distant_parts;
        case TIER_MID: return rc.mid_parts;
        default: return rc.level_parts;
    }
}
const std::vector<StaticMesh>& tier_meshes(const RenderCache& rc, uint8_t tier) {
    switch (tier) {
        case TIER_FAR: return rc.level->far_meshes;
        case TIER_DISTANT: return rc.level->distant_meshes;
        case TIER_MID: return rc.level->mid_meshes;
        default: return rc.level->meshes;
    }
}
const std::vector<int32_t>& tier_chunks(const RenderCache& rc, uint8_t tier) {
    switch (tier) {
        case TIER_FAR: return rc.level->far_chunk;
        case TIER_DISTANT: return rc.level->distant_chunk;
        case TIER_MID: return rc.level->mid_chunk;
        default: return rc.level->mesh_chunk;
    }
}
const std::vector<uint8_t>& tier_visible(const RenderCache& rc, uint8_t tier) {
    switch (tier) {
        case TIER_FAR: return rc.far_visible;
        case TIER_DISTANT: return rc.distant_visible;
        case TIER_MID: return rc.mid_visible;
        default: return rc.mesh_visible;
    }
}

// Whether the mesh's box, grown by the near plane's reach, holds the eye.
bool box_holds_eye(const StaticMesh& mesh, const FrameCamera& cam) {
    const float r = cam.near_reach;
    return std::fabs(cam.eye.x - mesh.centre.x) <= mesh.half_extents.x + r &&
           std::fabs(cam.eye.y - mesh.centre.y) <= mesh.half_extents.y + r &&
           std::fabs(cam.eye.z - mesh.centre.z) <= mesh.half_extents.z + r;
}

// Every fixed-light slot, as a mask of fixed_lights_touching.
constexpr uint32_t EVERY_FIXED_LIGHT = (1u << FIXED_LIGHT_SLOTS) - 1;

// The frame's fixed lights whose reach touches a box, a bit per slot: the
// others add exactly nothing to the pixels inside it. A NaN box keeps every
// light in use; with the lights per mesh turned off every slot is given.
uint32_t fixed_lights_touching(const RenderCache& rc, Vec3 centre, Vec3 half_extents) {
    if (!rc.lights_per_mesh) return EVERY_FIXED_LIGHT;
    const RenderCache::WorldUniforms& u = rc.world_uniforms;
    uint32_t lights = 0;
    for (int i = 0; i < FIXED_LIGHT_SLOTS; ++i) {
        const float* l = &u.lpos[size_t(i) * 4];
        const float dx = std::max(std::fabs(l[0] - centre.x) - half_extents.x, 0.0f);
        const float dy = std::max(std::fabs(l[1] - centre.y) - half_extents.y, 0.0f);
        const float dz = std::max(std::fabs(l[2] - centre.z) - half_extents.z, 0.0f);
        const float gap = dx * dx + dy * dy + dz * dz;
        if (l[3] > 0.0f && !(gap > l[3] * l[3])) lights |= 1u << i;
    }
    return lights;
}

// Gives a world program the fixed lights of a mask, first and in their
// order, and their count: its loop of lights takes only those.
void set_fixed_lights(Material m, const RenderCache::WorldUniforms& u, uint32_t lights) {
    std::array<float, 4 * FIXED_LIGHT_SLOTS> pos{}, col{};
    int n = 0;
    for (int i = 0; i < FIXED_LIGHT_SLOTS; ++i) {
        if (!(lights & (1u << i))) continue;
        std::copy_n(&u.lpos[size_t(i) * 4], 4, &pos[size_t(n) * 4]);
        std::copy_n(&u.lcol[size_t(i) * 4], 4, &col[size_t(n) * 4]);
        ++n;
    }
    set_material_vec4_array(m, "LPos", pos.data(), FIXED_LIGHT_SLOTS);
    set_material_vec4_array(m, "LCol", col.data(), FIXED_LIGHT_SLOTS);
    set_material_float(m, "LCount", float(n));
}

// The level's triangles handed to the GPU at a time: a software rasteriser
// shades what it has while the next of them are set up.
constexpr uint32_t TRIANGLES_PER_HAND_OVER = 32768;

// The level's visible parts. Lean: nearest first over every variant, so the
// depth test turns away hidden pixels before they are shaded; otherwise
// variant by variant in building order.
void draw_static_meshes(RenderCache& rc, const FrameCamera& cam, bool lean) {
    RenderFigures& fig = rc.figures;
    if (!lean) {
        for (int v = 0; v < WORLD_VARIANT_COUNT; ++v) {
            bool selected = false;
            for (const RenderCache::LevelPart& p : rc.level_parts[size_t(v)]) {
                if (!rc.mesh_visible[p.mesh]) continue;
                if (!selected) {
                    // Every light: the draws before (the view model) leave their own.
                    const Material m = world_variant_material(rc, v);
                    set_fixed_lights(m, rc.world_uniforms, EVERY_FIXED_LIGHT);
                    use_material(m);
                }
                selected = true;
                draw_gpu_mesh(p.gpu, nullptr);
                fig.triangles += p.triangles;
                fig.tier_triangles[0] += p.triangles;
            }
        }
        return;
    }
    rc.drawn_parts.clear();
    const LevelMeshCache& level = *rc.level;
    // Under open sky and in the arena (the places with far meshes) the faces
    // turned from the eye are culled, but not in a mesh whose box holds the
    // eye or the near plane: there the eye can stand inside a closed shape
    // (under a conifer's lowest layer) and sees its inner faces. Indoors,
    // where a shaken eye at a wall's face sees past the near plane into the
    // rock and the backs of the walls beyond, nothing is culled (the walls
    // leave little to save there).
    const bool cull = rc.back_face_culling && !level.far_meshes.empty();
    bool culling = false;
    for (uint8_t far = 0; far < LEVEL_TIERS; ++far) {
        const auto& all = tier_parts(rc, far);
        const auto& visible = tier_visible(rc, far);
        const auto& meshes = tier_meshes(rc, far);
        const std::vector<int32_t>* chunk_of = &tier_chunks(rc, far);
        for (int v = 0; v < WORLD_VARIANT_COUNT; ++v) {
            const auto& parts = all[size_t(v)];
            for (size_t k = 0; k < parts.size(); ++k) {
                const RenderCache::LevelPart& p = parts[k];
                if (!visible[p.mesh]) continue;
                const Vec3 d = meshes[p.mesh].centre - cam.eye;
                float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
                if (!std::isfinite(d2)) d2 = 0.0f;
                // In a chunk drawn full, the full meshes' cells within the
                // far distance (the detailed things: within the middle
                // distance), the middle meshes' other near cells and the far
                // mesh's other cells, each in runs as long as they go.
                const int32_t c = chunk_of && p.mesh < chunk_of->size() ? (*chunk_of)[p.mesh] : -1;
                auto push = [&](uint32_t from, uint32_t to, bool both_sides) {
                    if (to > from)
                        rc.drawn_parts.push_back({d2, uint8_t(v), far, uint32_t(k), from, to - from, both_sides});
                };
                const uint32_t end = p.triangles * 3;
                const bool detailed =
                    far == TIER_FULL && p.mesh < level.mesh_detailed.size() && level.mesh_detailed[p.mesh];
                if (far == TIER_DISTANT) {
                    // Where the fog all but hides them, the distant chunk's props are left out.
                    const bool bare = c >= 0 && size_t(c) < rc.chunk_bare.size() && rc.chunk_bare[size_t(c)];
                    push(bare ? p.ground_start : 0, p.sheets_start, false);
                    if (!bare) push(p.sheets_start, end, true);
                    continue;
                }
                if (!(c >= 0 && size_t(c) < rc.chunk_partly_far.size() && rc.chunk_far[size_t(c)] == 0 &&
                      (rc.chunk_partly_far[size_t(c)] || rc.chunk_partly_mid[size_t(c)]))) {
                    push(0, p.sheets_start, false);
                    push(p.sheets_start, end, true);
                    continue;
                }
                for (const bool both_sides : {false, true}) {
                    const ChunkCellStarts& cells = both_sides ? p.sheet_cells : p.cells;
                    rc.index_ranges.clear();
                    auto add_run = [&](int32_t from_cell, int32_t to_cell) {
                        const uint32_t from = cells[size_t(from_cell)], to = cells[size_t(to_cell)];
                        if (to <= from) return;
                        if (!rc.index_ranges.empty() && rc.index_ranges.back().second == from)
                            rc.index_ranges.back().second = to;
                        else
                            rc.index_ranges.push_back({from, to});
                    };
                    for (int32_t r = 0; r < LEVEL_CHUNK; ++r) {
                        const auto [first, last] = rc.chunk_near_cells[size_t(c)][size_t(r)];
                        const auto [full_first, full_last] = rc.chunk_full_cells[size_t(c)][size_t(r)];
                        const int32_t row = LEVEL_CHUNK * r;
                        if (far == TIER_FULL && detailed) {
                            add_run(row + full_first, row + full_last);
                        } else if (far == TIER_FULL) {
                            add_run(row + first, row + last);
                        } else if (far == TIER_MID) {
                            if (full_last > full_first) {
                                add_run(row + first, row + full_first);
                                add_run(row + full_last, row + last);
                            } else {
                                add_run(row + first, row + last);
                            }
                        } else if (last > first) {
                            add_run(row, row + first);
                            add_run(row + last, row + LEVEL_CHUNK);
                        } else {
                            add_run(row, row + LEVEL_CHUNK);
                        }
                    }
                    for (const auto& [from, to] : rc.index_ranges) push(from, to, both_sides);
                }
            }
        }
    }
    std::sort(rc.drawn_parts.begin(), rc.drawn_parts.end(),
              [](const RenderCache::DrawnPart& a, const RenderCache::DrawnPart& b) {
                  return a.distance != b.distance ? a.distance < b.distance : a.variant < b.variant;
              });
    int current = -1;
    uint32_t current_lights = ~0u;
    uint32_t since_start = 0;  // triangles drawn since the GPU was last handed its queue
    const RenderCache::WorldUniforms& u = rc.world_uniforms;
    for (const RenderCache::DrawnPart& dp : rc.drawn_parts) {
        if (since_start >= TRIANGLES_PER_HAND_OVER) {
            start_queued_draws();
            since_start = 0;
        }
        const RenderCache::LevelPart& p = tier_parts(rc, dp.far)[dp.variant][dp.part];
        const StaticMesh& mesh = tier_meshes(rc, dp.far)[p.mesh];
        const uint32_t lights = fixed_lights_touching(rc, mesh.centre, mesh.half_extents);
        Material m = world_variant_material(rc, dp.variant);
        if (dp.variant != current || lights != current_lights) {
            set_fixed_lights(m, u, lights);
            if (dp.variant != current) use_material(m);
            current = dp.variant;
            current_lights = lights;
        }
        const bool cull_this = cull && !dp.both_sides && !box_holds_eye(mesh, cam);
        if (cull_this != culling) set_back_face_culling(cull_this);
        culling = cull_this;
        draw_gpu_mesh_range(p.gpu, int(dp.first_index), int(dp.index_count), nullptr);
        since_start += dp.index_count / 3;
        fig.triangles += dp.index_count / 3;
        fig.tier_triangles[dp.far] += dp.index_count / 3;
    }
    if (culling) set_back_face_culling(false);
}

// ---- Sky ------------------------------------------------------------------

// The sky theme of the place, or a negative value when it has no sky.
float sky_theme(const WorldState& world) {
    if (is_arena(world.map)) return float(world.map.arena_variant);
    if (is_valley(world.map)) {
        static constexpr float THEMES[4] = {0, 2, 2, 1};
        uint32_t b = depth_band(world.depth);
        return THEMES[b % 4];
    }
    return -1.0f;
}

void draw_sky(const WorldState& world, RenderCache& rc, const FrameCamera& cam) {
    float theme = sky_theme(world);
    if (theme < 0.0f || !rc.sky_material) return;
    MeshBatch& batch = rc.sky;
    reset_batch(batch);
    // Just inside the far plane, behind everything the frame draws: drawn
    // after the world with the depth test, the sky program runs only on the
    // pixels the world leaves open. It spreads 200 / 95 units to either side
    // and 155 / 95 up and down per unit ahead; its pixels depend only on the
    // direction from the eye.
    const float ahead = CAMERA_FAR - 1.0f;  // world units
    Vec3 c = cam.eye + ahead * cam.forward;
    Vec3 r = (ahead * 200.0f / 95.0f) * cam.right, u = (ahead * 155.0f / 95.0f) * cam.up;
    const float lights[4] = {1, 1, 1, 1};
    add_quad(batch, c - r - u, c + r - u, c + r + u, c - r + u, Colour{1, 1, 1, 1}, lights, 0.0f, -cam.forward,
             0.0f);
    finish_batch(batch);
    set_vec4(*rc.sky_material, "EyeTheme", cam.eye.x, cam.eye.y, cam.eye.z, theme);
    use_material(*rc.sky_material);
    for (const FinishedMesh& m : batch.meshes)
        draw_mesh(m.vertices.data(), int(m.vertices.size()), m.indices.data(), int(m.indices.size()), nullptr);
    use_default_material();
}

// ---- World uniforms -------------------------------------------------------

void set_world_uniforms(const WorldState& world, RenderCache& rc, const FrameCamera& cam, const Atmosphere& atm,
                        const SceneLook& look, bool shadow_valid) {
    const float t = cam.world_time;
    const float fog[4] = {atm.fog[0], atm.fog[1], atm.fog[2], atm.density};
    set_material_vec4(rc.glow_material, "Fog", fog);

    float mist[4] = {0, 0, 0, 0};
    if (rc.world_features & WORLD_FEATURE_MIST) {  // the arenas
        static constexpr float MISTS[3][4] = {
            {0.29f, 0.20f, 0.48f, 0.73f}, {0.42f, 0.30f, 0.32f, 0.68f}, {0.42f, 0.56f, 0.66f, 0.78f}};
        uint64_t v = std::min<uint64_t>(world.map.arena_variant, 2);
        std::copy(MISTS[v], MISTS[v] + 4, mist);
    }
    const float lantern_strength =
        world.player.dead ? 0.3f
                   : 1.15f * (1.0f + 0.3f * float(world.player.boons[DAWN_LANTERN_BOON])) * (1.0f + 0.03f * std::sin(3.0f * t));
    const float amb[4] = {atm.ambient[0], atm.ambient[1], atm.ambient[2], lantern_strength};
    const float eye[4] = {cam.eye.x, cam.eye.y, cam.eye.z, cam.ground};
    const float yaw = world.player.yaw;
    const Vec3 lp = cam.eye + 0.37f * Vec3{std::sin(yaw), 0.0f, -std::cos(yaw)} + 0.27f * cam.up + 0.12f * cam.forward;
    const float lantern[4] = {lp.x, lp.y, lp.z, 0.0f};
    const float sun[4] = {MOON_DIRECTION[0], MOON_DIRECTION[1], MOON_DIRECTION[2],
                          is_outdoor(world.map) ? 0.85f : 0.0f};
    float shadow_p[4] = {0, 0, 0, 0};
    if (shadow_valid) {
        shadow_p[0] = 1.0f;
        shadow_p[1] = 1.0f / float(SHADOW_MAP_SIDE);
        shadow_p[2] = 0.0006f;
        shadow_p[3] = look.scene_scale > 0.7f ? 1.0f : 0.0f;
    }
    const float sun_col[4] = {1.6f * atm.ambient[0], 1.6f * atm.ambient[1], 1.6f * atm.ambient[2], 0.0f};
    std::span<const PointLight> lights;
    if (rc.level) lights = rc.level->lights;
    const LightUniforms lu = gather_light_uniforms(world, lights, cam.eye, t);

    RenderCache::WorldUniforms& u = rc.world_uniforms;
    std::copy(fog, fog + 4, u.fog);
    std::copy(mist, mist + 4, u.mist);
    std::copy(amb, amb + 4, u.amb);
    std::copy(eye, eye + 4, u.cam);
    std::copy(lantern, lantern + 4, u.lantern);
    std::copy(sun, sun + 4, u.sun);
    std::copy(shadow_p, shadow_p + 4, u.shadow_p);
    std::copy(sun_col, sun_col + 4, u.sun_col);
    u.shadow_valid = shadow_valid;
    u.view_model = 0.0f;
    u.lpos = lu.fixed_pos;
    u.lcol = lu.fixed_col;
    u.dpos = lu.moving_pos;
    u.dcol = lu.moving_col;
    for_each_frame_material(rc, [&](Material wm) { apply_world_uniforms(wm, rc); });
}

// Draw distance of the static meshes, world units.
float draw_distance(const DepthMap& map) {
    if (is_arena(map) || is_valley(map)) return 105.0f;
    return is_outdoor(map) ? 56.0f : 34.0f;
}

// A batch of the world material: each mesh's triangles drawn with the
// variant of their surface kind and the fixed lights that reach the mesh.
uint64_t draw_world_batch(RenderCache& rc, MeshBatch& batch) {
    finish_batch(batch);
    uint64_t triangles = 0;
    if (rc.warm_up.noting) {
        // An unseen frame that only notes what is missing.
        for (const FinishedMesh& m : batch.meshes) {
            split_by_variant(m.vertices.data(), m.indices.data(), m.indices.size(), rc.split_scratch);
            for (int v = 0; v < WORLD_VARIANT_COUNT; ++v)
                if (!rc.split_scratch[size_t(v)].empty()) world_variant_material(rc, v);
        }
        return 0;
    }
    for (const FinishedMesh& m : batch.meshes) {
        const MeshBox box = box_of_mesh(m);
        const uint32_t lights = fixed_lights_touching(rc, box.centre, box.half_extents);
        split_by_variant(m.vertices.data(), m.indices.data(), m.indices.size(), rc.split_scratch);
        // The groups one after another, each with its own vertices in a run
        // of their own: a software rasteriser shades every vertex between a
        // draw's least and greatest index, so a group drawn from the mesh's
        // vertices as they lie would have the whole mesh shaded again for it.
        rc.index_scratch.clear();
        rc.batch_vertices.clear();
        for (const std::vector<uint16_t>& group : rc.split_scratch) {
            if (group.empty()) continue;
            compact_group(m.vertices.data(), group, rc.group_vertices, rc.group_indices, rc.compact_slots);
            const size_t base = rc.batch_vertices.size();
            rc.batch_vertices.insert(rc.batch_vertices.end(), rc.group_vertices.begin(), rc.group_vertices.end());
            for (const uint16_t index : rc.group_indices) rc.index_scratch.push_back(uint16_t(base + index));
        }
        if (rc.batch_vertices.size() > BATCH_VERTEX_LIMIT) {
            // Vertices shared by so many groups that they no longer fit: the
            // mesh's own vertices for every group.
            rc.index_scratch.clear();
            for (const std::vector<uint16_t>& group : rc.split_scratch)
                rc.index_scratch.insert(rc.index_scratch.end(), group.begin(), group.end());
            stream_mesh(m.vertices.data(), int(m.vertices.size()), rc.index_scratch.data(),
                        int(rc.index_scratch.size()));
        } else {
            stream_mesh(rc.batch_vertices.data(), int(rc.batch_vertices.size()), rc.index_scratch.data(),
                        int(rc.index_scratch.size()));
        }
        int first = 0;
        for (int v = 0; v < WORLD_VARIANT_COUNT; ++v) {
            const std::vector<uint16_t>& group = rc.split_scratch[size_t(v)];
            if (group.empty()) continue;
            const Material wm = world_variant_material(rc, v);
            set_fixed_lights(wm, rc.world_uniforms, lights);
            use_material(wm);
            draw_streamed_range(first, int(group.size()), m.texture);
            first += int(group.size());
        }
        triangles += m.indices.size() / 3;
    }
    return triangles;
}

uint64_t draw_batch(MeshBatch& batch) {
    finish_batch(batch);
    uint64_t triangles = 0;
    for (const FinishedMesh& m : batch.meshes) {
        draw_mesh(m.vertices.data(), int(m.vertices.size()), m.indices.data(), int(m.indices.size()), m.texture);
        triangles += m.indices.size() / 3;
    }
    return triangles;
}

}  // namespace

RenderCache::~RenderCache() {
    for (auto* all : {&level_parts, &mid_parts, &far_parts, &distant_parts})
        for (auto& parts : *all)
            for (LevelPart& p : parts) release_mesh(p.gpu);
    for (WorldVariants& set : world_variants)
        for (Material& m : set) release_material(m);
    for (Texture& t : textures) release_texture(t);
    if (scene_target) release_render_target(*scene_target);
    release_render_target(bloom_target);
    release_render_target(bloom2_target);
    release_render_target(bloom_sum_target);
    release_render_target(book_target);
    release_render_target(shadow_target);
    for (Material* m : {&world_material, &glow_material, &book_material, &shadow_material, &blur_material,
                        &bloom_sum_material, &composite_material})
        release_material(*m);
    if (sky_material) release_material(*sky_material);
    release_samples_query(samples_query);
}

int32_t shadow_key_of(int32_t revision, int32_t seed) {
    return int32_t(uint32_t(revision) * 0x9E3779B1u ^ uint32_t(seed));
}

void write_shader_error_log(std::string_view label, std::string_view error) {
    std::string folder = save_folder();
    create_folders(folder);
    std::string text = std::string(label) + ": " + std::string(error);
    write_file_replacing(join_path(folder, "shader_error.txt"), text);
}

void set_world_fragment_source_for_test(const char* source) { set_fragment_source_for_test(TEST_PROGRAM_WORLD, source); }

void set_fragment_source_for_test(TestProgram program, const char* source) {
    if (program < TEST_PROGRAM_COUNT) g_fragment_override[program] = source;
}

void forget_world_geometry(RenderCaches& caches) {
    caches.level_meshes.reset();
    if (caches.render_cache && caches.render_cache->state == RENDER_SHADOW_VALID)
        caches.render_cache->state = RENDER_BUILT;
}

void render_frame(WorldState& world, RenderCaches& caches, const SceneLook& look) {
    // Without a drawing layer (a loop driven without a window) there is
    // nothing to build or draw, and no shader failure to report.
    if (!draw_layer_is_open()) return;
    if (!caches.render_cache) caches.render_cache = std::make_shared<RenderCache>();
    RenderCache& rc = *caches.render_cache;
    RenderFigures& fig = rc.figures;
    fig.static_meshes_drawn = 0;
    fig.static_meshes_unseen = 0;
    fig.far_meshes_drawn = 0;
    fig.mid_meshes_drawn = 0;
    fig.distant_meshes_drawn = 0;
    for (uint64_t& t : fig.tier_triangles) t = 0;
    fig.triangles = 0;
    fig.object_triangles = fig.view_triangles = 0;
    fig.shadow_ms = fig.world_ms = fig.objects_ms = fig.post_ms = fig.sight_ms = 0;
    fig.samples = 0;
    const int draw_calls_before = current_frame_draw_stats().draw_calls;
    PassClock clock{rc.time_passes && draw_layer_is_open()};

    world.player.book_quads_valid = 0;
    rc.world_features = world_features_of(world.map);
    if (rc.state == RENDER_NOT_BUILT) lazy_set_up(rc);

    const float screen_w = draw_screen_width(), screen_h = draw_screen_height();
    if (rc.scene_target) {
        TargetSize size = scaled_scene_size(screen_w, screen_h, look.scene_scale);
        if (size.width != rc.scene_width || size.height != rc.scene_height) create_scene_targets(rc, size);
    }

    rebuild_level_if_needed(world, caches.level_meshes, rc);
    fig.static_meshes_total = uint32_t(rc.level->meshes.size());
    const int32_t key = shadow_key_of(rc.level->revision, rc.level->seed);
    const bool open_sky = is_outdoor(world.map);
    clock.start();
    // A warm-up frame that only notes leaves the shadow map to its own step.
    if (!rc.warm_up.noting && shadow_pass_due(rc.state, open_sky, rc.level != nullptr, rc.shadow_key, key)) {
        render_shadow_map(rc, shadow_light_for(float(world.map.width), float(world.map.height)), key);
        clock.mark(fig.shadow_ms);
    }

    if (rc.state == RENDER_NOT_BUILT) {
        set_default_camera();
        clear_background(OPAQUE_BLACK);
        return;
    }

    const Atmosphere atm = choose_atmosphere(world.map, world.depth);
    // An unseen warm-up frame that only notes the variants its batches ask
    // for builds them and draws nothing.
    const bool drawing = !rc.warm_up.noting;
    if (drawing) draw_book_pages(world, rc.book_target, BookFonts{look.regular_font, look.bold_font});
    const float aspect = screen_h > 0.0f ? screen_w / screen_h : 1.0f;
    const FrameCamera cam = build_frame_camera(world, look.camera, aspect);
    const RenderTarget* target = rc.scene_target ? &*rc.scene_target : nullptr;
    if (drawing) {
        set_camera_3d(camera_3d_of(cam, aspect, target));
        clear_background(color_from_floats(atm.fog[0], atm.fog[1], atm.fog[2], 1.0f));
    }
    if (clock.on) {
        if (rc.samples_query.id == 0) rc.samples_query = create_samples_query();
        clock.start();
        begin_samples_query(rc.samples_query);
    }

    const bool shadow_valid = rc.state == RENDER_SHADOW_VALID && open_sky && rc.shadow_key == key;
    set_world_uniforms(world, rc, cam, atm, look, shadow_valid);

    const float reach = draw_distance(world.map);
    const FrustumPlanes planes = frustum_planes_of(cam.view_proj);
    const double sight_start = clock.on ? monotonic_seconds() : 0.0;
    select_static_meshes(world, rc, cam, reach, far_detail_distance(atm.density),
                         distant_detail_distance(atm.density), planes, look.lean, distant_bare_beyond(atm.density),
                         mid_detail_distance(atm.density));
    if (clock.on) fig.sight_ms = 1000.0 * (monotonic_seconds() - sight_start);
    // The frame's batches: the scene's objects, creatures, effects and the
    // first-person view fill them; each is drawn with its material at once.
    for (MeshBatch* b : {&rc.opaque, &rc.closed_shapes, &rc.glow, &rc.view_model, &rc.view_model_glow, &rc.view_trail})
        reset_batch(*b);
    // A closed shape seen from outside hides its own far faces: on a lean
    // frame those of the scene's batch are culled (the view model, close
    // enough to be cut by the near plane, keeps its own).
    const bool cull_closed = look.lean && rc.back_face_culling && rc.closed_shapes_culled;
    rc.opaque.closed_shapes = cull_closed ? &rc.closed_shapes : nullptr;
    rc.opaque.eye[0] = cam.eye.x, rc.opaque.eye[1] = cam.eye.y, rc.opaque.eye[2] = cam.eye.z;
    rc.opaque.eye_reach = cam.near_reach;
    rc.opaque.material = rc.glow.material = rc.view_model.material = rc.view_model_glow.material =
        rc.view_trail.material = 0.0f;
    rc.opaque.moving = rc.glow.moving = rc.view_model_glow.moving = rc.view_trail.moving = 0.0f;
    rc.view_model.moving = MOVING_SURFACE;

    // The first-person view model; the open book's pages come back as a mesh.
    // Its swing trail lies out in the scene: it is drawn after the scene's
    // glow, as if it were the last of it.
    ViewModelFrame view_frame;
    draw_view_model(world, cam, screen_w, screen_h, rc.view_model, rc.view_model_glow, rc.view_trail, view_frame);

    // The view model's solid parts first: they lie in the nearest sliver of
    // the depth range, in front of everything, so every world pixel they
    // cover fails the depth test and is never shaded. Its glow still comes
    // last, over the scene's glow, as before.
    uint64_t view_triangles = 0;
    if (!world.player.dead) {
        rc.world_uniforms.view_model = 1.0f;
        for_each_frame_material(rc, [](Material m) { set_material_float(m, "ViewModel", 1.0f); });
        view_triangles += draw_world_batch(rc, rc.view_model);
        rc.world_uniforms.view_model = 0.0f;
        for_each_frame_material(rc, [](Material m) { set_material_float(m, "ViewModel", 0.0f); });
        if (view_frame.book && drawing) {
            use_material(rc.book_material);
            draw_mesh(view_frame.pages.vertices.data(), int(view_frame.pages.vertices.size()),
                      view_frame.pages.indices.data(), int(view_frame.pages.indices.size()), &rc.book_target.texture);
            view_triangles += view_frame.pages.indices.size() / 3;
        }
    }
    double objects_before_ms = 0;
    clock.mark(objects_before_ms);

    if (drawing) {
        // An unseen warm-up frame leaves the level out: its variants are
        // known from its parts and each was drawn with once.
        if (!rc.warm_up.deferring) draw_static_meshes(rc, cam, look.lean);
        draw_sky(world, rc, cam);
        // The level starts shading on the GPU while the scene's batches are
        // built below (a software rasteriser's threads would otherwise wait
        // for the whole frame).
        start_queued_draws();
    }
    clock.mark(fig.world_ms);

    CreaturePassView creature_view{cam.eye, cam.right, cam.camera_up, reach, world.clock, &planes,
                                   rc.level->lights};
    if (look.lean) {
        creature_view.stand_in_beyond = creature_stand_in_beyond(atm.density);
        creature_view.fog_density = atm.density;
        creature_view.forward = cam.forward;
        creature_view.eye_ground = cam.ground;
        creature_view.scratch = &rc.stand_in_scratch;
    }
    // On a lean frame the torch posts and the portal far off are built simply.
    CreaturePassView prop_view = creature_view;
    if (look.lean) prop_view.far_detail = far_detail_distance(atm.density);
    draw_scene_before_village(world, prop_view, rc.opaque, rc.glow);
    draw_village_pass(world, rc, cam, planes, look.lean ? atm.density : 0.0f);
    draw_scene_before_creatures(world, prop_view, rc.opaque, rc.glow);

    // The creatures of the place, then the corpses.
    const FiguresBuilt creatures = draw_creature_pass(world, creature_view, rc.opaque, rc.glow, rc.health_bars);
    const PartyPassView party_view{cam.eye, cam.right, cam.camera_up, reach, monotonic_seconds(), &planes,
                                   rc.level->lights};
    draw_party_members(world, party_view, rc.opaque, rc.glow, rc.name_plates);
    const FiguresBuilt corpses = draw_corpse_pass(world, creature_view, rc.opaque, rc.glow);
    fig.figures_drawn = creatures.drawn + corpses.drawn;
    fig.stand_ins_drawn = creatures.stand_ins + corpses.stand_ins;
    draw_scene_after_corpses(world, creature_view, rc.opaque, rc.glow);

    const uint64_t level_triangles = fig.triangles;
    rc.opaque.closed_shapes = nullptr;
    fig.triangles += draw_world_batch(rc, rc.opaque);
    if (cull_closed) set_back_face_culling(true);
    fig.triangles += draw_world_batch(rc, rc.closed_shapes);
    if (cull_closed) set_back_face_culling(false);
    if (!drawing) {
        set_default_camera();
        return;
    }
    use_material(rc.glow_material);
    fig.triangles += draw_batch(rc.glow);
    fig.triangles += draw_batch(rc.view_trail);
    fig.object_triangles = fig.triangles - level_triangles;
    if (!world.player.dead) {
        set_material_float(rc.glow_material, "ViewModel", 1.0f);
        use_material(rc.glow_material);
        view_triangles += draw_batch(rc.view_model_glow);
        set_material_float(rc.glow_material, "ViewModel", 0.0f);
    }
    fig.triangles += view_triangles;
    fig.view_triangles = view_triangles;
    use_default_material();
    clock.mark(fig.objects_ms);
    fig.objects_ms += objects_before_ms;
    if (clock.on) {
        end_samples_query(rc.samples_query);
        fig.samples = samples_query_result(rc.samples_query);
        clock.start();
    }

    if (rc.scene_target) run_post_passes(rc, open_sky, world.clock, look.style);
    else set_default_camera();
    clock.mark(fig.post_ms);
    draw_scene_labels(world, LabelView{cam.view_proj, cam.eye, screen_w, screen_h, look.bold_font, look.panels},
                      rc.name_plates, rc.health_bars);
    fig.draw_calls = uint32_t(current_frame_draw_stats().draw_calls - draw_calls_before);
    ++fig.scenes_drawn;
}

void set_up_render_cache(RenderCache& rc) {
    if (rc.state != RENDER_NOT_BUILT) return;
    // The set-up's programs compile and link on the builder threads while
    // the surface images are decoded here; the set-up then takes them.
    prebuild_material(world_variant_desc(WORLD_PLAIN_VARIANT, rc.world_features));
    for (const MaterialDesc& d : {glow_desc(), book_desc(), sky_desc(), shadow_desc(), blur_desc(), bloom_sum_desc(),
                                  composite_desc()})
        prebuild_material(d);
    load_surface_images(rc);
    lazy_set_up(rc);
}

void prepare_level(const WorldState& world, RenderCaches& caches) {
    if (!caches.render_cache) caches.render_cache = std::make_shared<RenderCache>();
    rebuild_level_if_needed(world, caches.level_meshes, *caches.render_cache);
}

Material world_variant_for(RenderCache& rc, int variant) { return world_variant_material(rc, variant); }

void prebuild_world_variants(const RenderCache& rc, const uint8_t* wanted) {
    const size_t f = rc.world_features;
    for (int v = 0; v < WORLD_VARIANT_COUNT; ++v)
        if (wanted[v] && !rc.world_variant_tried[f][size_t(v)]) prebuild_material(world_variant_desc(v, rc.world_features));
}

Material whole_world_material_for(RenderCache& rc) { return whole_world_material(rc); }

void redraw_last_scene(WorldState& world, RenderCaches& caches, const SceneLook& look) {
    RenderCache* rc = caches.render_cache.get();
    if (!rc || rc->state == RENDER_NOT_BUILT || !rc->scene_target) return render_frame(world, caches, look);
    set_material_float(rc->composite_material, "Style", float(look.style));
    draw_scene_composite(*rc);
}
