// Entering a place without a stalled first frame. Everything the first
// frame of a new place would do before it draws (the renderer's programs and
// surface images, the level geometry and its upload, the world material's
// variants the level uses, the shadow map) is done ahead, one step a call,
// while the game shows the place's loading frame. Right after the upload,
// frames that draw nothing, one in each of four headings, note the variants
// the place's objects, creatures and view model ask for, so that their
// programs are compiled on the builder threads while the level's variants
// are first drawn here; the variants are built and drawn with like the
// level's, and one unseen frame then draws everything else the frame uses.
// Every program is drawn with once on the way, so that the driver has
// compiled its code for the scene's pipeline state (on the software
// rasteriser that costs about three times the compile and link) before the
// first frame is seen.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "render/render_frame.h"
#include "platform/material.h"
#include "platform/worker_thread.h"
#include "render/world_variants.h"

struct DepthMap;
struct LevelMeshCache;
struct RenderCache;

// The level geometry of the place being entered, built on a worker thread
// from its own copies of the map and the level objects (it touches nothing
// of the world), started with the warm-up so that it runs while the set-up
// compiles the renderer's programs. Read once the worker is joined.
struct LevelBuildOutput {
    std::shared_ptr<LevelMeshCache> level;
    double ms = 0;  // the build's own time, milliseconds
    // The world variants its triangles use, in any tier: their programs are
    // started ahead while the level is uploaded.
    std::array<uint8_t, WORLD_VARIANT_COUNT> variants{};
};

enum WarmUpStep : uint8_t {
    WARM_UP_SET_UP,     // the renderer's programs and surface images (once a process)
    WARM_UP_LEVEL,      // the level geometry built on the CPU
    WARM_UP_UPLOAD,     // its meshes split by surface variant and uploaded
    WARM_UP_VARIANT,    // one world variant the place needs compiled and linked
    WARM_UP_FIRST_DRAW, // one built variant drawn with once, unseen
    WARM_UP_SHADOW,     // the shadow map (open sky)
    WARM_UP_REHEARSAL,  // the headings' frames that note what they need, or the whole frame drawn unseen
    WARM_UP_DONE,       // nothing left: the place's first frame builds nothing
};
inline constexpr int WARM_UP_STEP_COUNT = 8;

// The noting frames look four ways from the player's place (a quarter turn
// apart), so that what comes into view when the player turns round is built
// too; none run once every variant is built and drawn with.
inline constexpr uint32_t WARM_UP_HEADINGS = 4;

// The warm-up of one place, kept in the render cache.
struct WarmUpState {
    bool active = false;       // a place's warm-up is under way
    int32_t seed = 0;          // the map seed of that place
    WarmUpStep next = WARM_UP_SET_UP;
    bool deferring = false;    // an unseen frame is drawing: missing variants are noted, not built
    // A frame that only builds the frame's batches and notes the variants
    // they ask for, drawing nothing (the level's variants are known from its
    // parts).
    bool noting = false;
    std::array<uint8_t, WORLD_VARIANT_COUNT> wanted{};  // asked for by the unseen frames
    bool headings_noted = false;  // the four headings' noting frames have run
    bool unseen_drawn = false;    // the whole frame has been drawn unseen once
    // Variants drawn with once, per set of place features (for every place:
    // programs outlive them).
    std::array<std::array<uint8_t, WORLD_VARIANT_COUNT>, WORLD_FEATURE_SETS> drawn{};
    uint32_t steps_done = 0;   // steps run for this place
    float shown_share = 0.0f;  // the largest share of it reported, 0..1
    WorkerThread level_worker;                     // the level's build, while it runs
    std::shared_ptr<LevelBuildOutput> level_built; // what it built, once joined
};

// Until the level is uploaded the variants it uses are not known: the
// loading bar counts this many (a place's level uses 6-12).
inline constexpr uint32_t WARM_UP_VARIANTS_EXPECTED = 8;

// Whether the caches do not hold the map's place yet, or its warm-up is
// under way. A new revision of the same place (a felled tree) is no new
// place: its frame rebuilds the level as before.
bool warm_up_pending(const DepthMap& map, const RenderCaches& caches);

// The same, and false without a drawing layer (a loop driven without a
// window draws nothing and needs no warm-up).
bool place_needs_warm_up(const WorldState& world, const RenderCaches& caches);

// Runs the next step of the world's place (starting its warm-up when the
// place is new) and returns the step it ran; WARM_UP_DONE when nothing was
// left, after which warm_up_pending is false. Steps may draw into the
// scene target or the screen: the caller draws its loading frame after it.
WarmUpStep warm_up_place(WorldState& world, RenderCaches& caches, const SceneLook& look);

// The share of the world's place warm-up done, 0 to 1, for the loading
// frame's bar: the steps run over those run and those still known to come
// (each missing variant two, a compile and a first draw). A variant found
// late adds steps, but the share shown never goes back. 1 once nothing is
// pending, 0 before the place's first step.
float warm_up_share_done(const WorldState& world, RenderCaches& caches);

// The step's name for the benchmark's lines: "set-up", "level", ...
const char* warm_up_step_name(WarmUpStep step);

// Test seam: while set, warm_up_place runs as though the drawing layer were
// open, and its variant steps build a variant and draw with it once through
// these instead of the layer (null restores the layer's).
struct WarmUpVariantCalls {
    Material (*build)(RenderCache& rc, int variant);             // as world_variant_for
    void (*draw_once)(const RenderCache& rc, Material material);  // one unseen triangle with it
};
void set_warm_up_variant_calls_for_test(const WarmUpVariantCalls* calls);
