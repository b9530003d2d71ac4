// The scene renderer's GPU resources, kept beside the world state for the
// whole session (a new world keeps them): the materials (shadow, blur, bloom sum, composite, world, glow, book, sky), the nine surface textures, the render targets,
// the level geometry uploaded to the GPU and the frame's mesh batches.
#pragma once
#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mesh/mesh_batch.h"
#include "platform/draw.h"
#include "platform/material.h"
#include "platform/mesh_draw.h"
#include "mesh/chunk_sight.h"
#include "mesh/level_geometry.h"
#include "platform/gpu_queries.h"
#include "render/terrain_horizon.h"
#include "render/creature_pass.h"
#include "render/place_warm_up.h"
#include "render/scene_labels.h"
#include "models/party_knight.h"
#include "render/world_variants.h"

// What `state` says.
enum RenderCacheState : int32_t {
    RENDER_NOT_BUILT = -1,    // the screen is only cleared
    RENDER_BUILT = 0,         // shadow map not rendered yet
    RENDER_SHADOW_VALID = 1,  // shadow map valid for `shadow_key`
    RENDER_NO_SHADOWS = 2,    // the shadow material failed to build
};

inline constexpr int SURFACE_TEXTURE_COUNT = 9;  // C0..C5, P0..P2
inline constexpr int SHADOW_MAP_SIDE = 2048;     // texels
inline constexpr int BOOK_TARGET_WIDTH = 640;    // pixels
inline constexpr int BOOK_TARGET_HEIGHT = 320;   // pixels

// The forms a chunk of the level is drawn in: its full meshes, its simple
// far and distant meshes, and between full and far its middle meshes.
enum LevelTier : uint8_t { TIER_FULL = 0, TIER_FAR = 1, TIER_DISTANT = 2, TIER_MID = 3 };
inline constexpr int LEVEL_TIERS = 4;

// Counts of the last frame drawn.
struct RenderFigures {
    uint32_t static_meshes_drawn = 0;
    uint32_t static_meshes_total = 0;
    uint32_t static_meshes_unseen = 0;  // skipped as out of sight (indoor chunks, behind the arena's ground)
    uint32_t mid_meshes_drawn = 0;   // middle meshes drawn for a chunk's cells beyond the middle distance
    uint32_t far_meshes_drawn = 0;   // simple far meshes drawn in place of far chunks
    uint32_t distant_meshes_drawn = 0;  // distant meshes drawn in place of the farthest chunks
    uint64_t tier_triangles[LEVEL_TIERS] = {};  // the level's triangles drawn from each tier's meshes
    uint64_t triangles = 0;          // static meshes and batches together
    uint64_t object_triangles = 0;   // the opaque and glow batches (objects, village, creatures, effects)
    uint64_t view_triangles = 0;     // the first-person view model, its glow and the book
    uint32_t draw_calls = 0;         // GL draw calls of the 3D frame and its post passes
    uint32_t figures_drawn = 0;      // creatures and corpses built into the frame
    uint32_t stand_ins_drawn = 0;    // of those, drawn as their box stand-ins
    // With `RenderCache::time_passes` (a benchmark): each pass timed to the
    // GPU's end, milliseconds, and the samples that passed the depth test in
    // the world and object passes (overdraw = samples / scene pixels).
    double shadow_ms = 0;            // shadow map (0 when not redrawn)
    double world_ms = 0;             // clear, sky and the level's static meshes
    double objects_ms = 0;           // creatures, objects, village models and the view model
    double post_ms = 0;              // bright pass, blur and composite
    double sight_ms = 0;             // the CPU's visibility and ordering work
    uint64_t samples = 0;            // depth-test passes of the world and object passes
    uint32_t shadow_passes = 0;      // since the cache was made
    uint32_t level_builds = 0;       // since the cache was made
    uint32_t scenes_drawn = 0;       // full 3D frames since the cache was made
    // Where the building time went since the cache was made, milliseconds
    // on the CPU (the programs' time is the drawing layer's program_figures).
    double level_ms = 0;             // level geometry built
    double upload_ms = 0;            // level meshes split by surface variant and uploaded
    double textures_ms = 0;          // surface images decoded and uploaded
};

struct RenderCache {
    int32_t state = RENDER_NOT_BUILT;
    int32_t shadow_key = 0;
    RenderTarget shadow_target;
    Material shadow_material;
    Mat4 light_vp;                   // identity until the first shadow pass
    RenderTarget book_target;
    std::optional<RenderTarget> scene_target;  // absent without post-processing
    RenderTarget bloom_target;
    RenderTarget bloom2_target;
    RenderTarget bloom_sum_target;   // the two blooms as one image, the quarter's size
    Material blur_material;
    Material bloom_sum_material;
    Material composite_material;
    int32_t scene_width = 0;         // pixels
    int32_t scene_height = 0;        // pixels
    Material world_material;         // all treatments in one: built only when a variant fails
    bool world_material_tried = false;
    Material glow_material;
    Material book_material;
    std::optional<Material> sky_material;
    std::array<Texture, SURFACE_TEXTURE_COUNT> textures{};

    // The level geometry (the world's LevelMeshCache) whose GPU copies
    // these are.
    std::shared_ptr<const LevelMeshCache> level;
    struct LevelPart {
        uint32_t mesh = 0;        // index in the level's static meshes
        GpuMesh gpu;              // that mesh's triangles of one variant
        uint32_t triangles = 0;
        // The triangles seen from one side come first, where each cell of
        // the mesh's chunk begins among gpu's indices; the sheets seen from
        // both (laid once, drawn without culling) follow from sheets_start,
        // cell by cell from sheet_cells.
        ChunkCellStarts cells{};
        uint32_t sheets_start = 0;
        ChunkCellStarts sheet_cells{};
        uint32_t ground_start = 0;  // a distant part: where its ground begins in gpu's indices
    };
    std::array<std::vector<LevelPart>, WORLD_VARIANT_COUNT> level_parts;  // by world variant
    // The same for the level's simple far meshes (index in far_meshes).
    std::array<std::vector<LevelPart>, WORLD_VARIANT_COUNT> far_parts;
    // And for the middle meshes (index in mid_meshes).
    std::array<std::vector<LevelPart>, WORLD_VARIANT_COUNT> mid_parts;
    // And for the distant meshes (index in distant_meshes).
    std::array<std::vector<LevelPart>, WORLD_VARIANT_COUNT> distant_parts;

    // The features of the place being drawn (world_features_of its map):
    // the set of variants its frames draw with.
    uint8_t world_features = 0;
    // The world material's builds for one surface treatment each, per set of
    // place features, made the first time a triangle of that treatment is
    // drawn in a place of that set (id 0 where a build failed: the whole
    // world material stands in); the plain one of the first place's set by
    // the set-up. Variants drawn with a shared photo program hold the same
    // one. The other sets' programs are kept: a place of a set met before
    // builds nothing (at most 4 x 13 programs).
    using WorldVariants = std::array<Material, WORLD_VARIANT_COUNT>;
    using VariantFlags = std::array<uint8_t, WORLD_VARIANT_COUNT>;
    std::array<WorldVariants, WORLD_FEATURE_SETS> world_variants{};
    std::array<VariantFlags, WORLD_FEATURE_SETS> world_variant_tried{};
    // The variant whose kind a shared photo program was last given (-1 none).
    std::array<std::array<int8_t, WORLD_PROGRAM_COUNT>, WORLD_FEATURE_SETS> photo_kind_shown{};
    // The world uniforms of this frame, given to a variant built mid-frame.
    struct WorldUniforms {
        float fog[4] = {}, mist[4] = {}, amb[4] = {}, cam[4] = {}, lantern[4] = {}, sun[4] = {};
        float shadow_p[4] = {}, sun_col[4] = {};
        bool shadow_valid = false;
        float view_model = 0.0f;
        std::array<float, 32> lpos{}, lcol{};
        std::array<float, 16> dpos{}, dcol{};
    } world_uniforms;
    VariantIndices split_scratch;
    VariantIndices sheet_scratch;
    std::vector<Vertex> vertex_scratch;
    std::vector<uint16_t> index_scratch;
    std::vector<uint32_t> compact_slots;  // compact_group's scratch
    // A batch mesh's vertices regrouped by variant, and one group's (draw_world_batch).
    std::vector<Vertex> batch_vertices, group_vertices;
    std::vector<uint16_t> group_indices;
    std::vector<uint8_t> mesh_visible;
    std::vector<uint8_t> far_visible;  // per far mesh
    std::vector<uint8_t> mid_visible;  // per middle mesh
    std::vector<uint8_t> chunk_has_mid;  // per chunk: the level built it middle meshes
    std::vector<uint8_t> distant_visible;  // per distant mesh
    std::vector<uint8_t> mesh_stood_in;  // per level mesh: drawn from its stand-in this frame
    // In the arena: the ground's horizon round the eye; lean frames leave out
    // the level meshes wholly behind it. Tests turn it off to compare.
    TerrainHorizon horizon;
    bool horizon_culling = true;
    // The models of the creatures drawn as stand-ins are built here for
    // their glows and dropped, creature by creature.
    MeshBatch stand_in_scratch = make_mesh_batch(10);
    // On lean frames under open sky and in the arena the level meshes' faces
    // turned from the eye are left out, but in a mesh whose box holds the eye
    // (the level winds every triangle to face the side its normals point to;
    // thin sheets are laid both ways). Tests turn it off to compare.
    bool back_face_culling = true;
    // On lean frames (and with back_face_culling) the closed shapes of the
    // frame's opaque batch that the eye is outside of are drawn with their
    // far faces culled (`closed_shapes`). Tests turn it off to compare.
    bool closed_shapes_culled = true;
    // Each world draw is given only the fixed lights whose reach touches its
    // mesh's box (the others add nothing to its pixels, but a pass of the
    // loop of lights each). Tests turn it off to compare: every draw is then
    // given all eight slots.
    bool lights_per_mesh = true;
    std::vector<float> piece_gap;      // per arena piece: horizontal gap from the eye, world units
    std::vector<uint8_t> chunk_far;    // per chunk: drawn from its full (0), far (1) or distant (2) meshes
    // Per chunk drawn full, per row of its cells: the cells [first, second)
    // of the row lie within the far distance; on a lean frame the others
    // are drawn from the far mesh.
    using NearCells = std::array<std::pair<uint8_t, uint8_t>, LEVEL_CHUNK>;
    std::vector<NearCells> chunk_near_cells;
    std::vector<uint8_t> chunk_partly_far;  // per chunk drawn full: some of its cells are drawn far
    // The same for the middle distance, within the far one: the detailed
    // things (mesh_detailed) in the cells [first, second) of a row are drawn from
    // their full meshes, in the rest of the row's near cells from the chunk's
    // middle meshes. A chunk without middle meshes keeps its near cells full.
    std::vector<NearCells> chunk_full_cells;
    std::vector<uint8_t> chunk_partly_mid;  // per chunk drawn full: some of its near cells are drawn middle
    std::vector<uint8_t> chunk_bare;  // per chunk drawn distant: only its ground (the fog hides the rest)
    std::vector<std::pair<uint32_t, uint32_t>> index_ranges;  // scratch: a part's runs of indices to draw
    ChunkSight chunk_sight;          // this frame's chunks in sight (indoors)
    struct DrawnPart {
        float distance = 0;          // squared, eye to the mesh's box centre
        uint8_t variant = 0;
        uint8_t far = TIER_FULL;     // the tier whose parts hold it
        uint32_t part = 0;           // index in that tier's parts[variant]
        uint32_t first_index = 0;    // the part's indices drawn: from here
        uint32_t index_count = 0;    // this many
        bool both_sides = false;     // the part's sheets: drawn without culling
    };
    std::vector<DrawnPart> drawn_parts;  // this frame's level parts, nearest first
    bool time_passes = false;        // benchmark: time each pass, count samples
    SamplesQuery samples_query;

    // The frame's batches, kept so that their storage is reused.
    MeshBatch opaque = make_mesh_batch(10);
    // On lean frames the opaque batch's closed shapes the eye is outside of,
    // drawn with the faces turned from the eye culled (`back_face_culling`).
    MeshBatch closed_shapes = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    MeshBatch view_model = make_mesh_batch(10);
    MeshBatch view_model_glow = make_mesh_batch(10);
    MeshBatch view_trail = make_mesh_batch(10);  // the swing trail, drawn with the scene's glow
    MeshBatch sky = make_mesh_batch(10);
    // Where this frame's hurt creatures show their health bars.
    std::vector<HealthBarAnchor> health_bars;
    // Where this frame's party members show their name plates.
    std::vector<NamePlateAnchor> name_plates;

    std::string logged_error;        // the last text written to shader_error.txt
    RenderFigures figures;
    WarmUpState warm_up;             // the place being entered, made ready ahead of its first frame

    RenderCache() = default;
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;
    ~RenderCache();
};

// The key of a level in the shadow map: revision * 0x9E3779B1 XOR seed, wrapping.
int32_t shadow_key_of(int32_t revision, int32_t seed);
