// The scene renderer as the game loop calls it: one 3D frame of the current
// world in first person, drawn through the drawing layer inside its frame.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "game/camera_settings.h"
#include "mesh/screen_point.h"
#include "platform/font.h"

struct WorldState;
struct RenderCache;
struct LevelMeshCache;

// What the renderer takes from the settings every frame.
struct SceneLook {
    uint64_t style = 0;        // colour look of the composite, 0..4
    float scene_scale = 1.0f;  // 3D resolution scale: 0.65, 0.8 or 1.0
    CameraSettings camera;     // field of view, shake, head bob and tilt
    // The frame-cost savings: indoor chunks out of sight skipped, the level
    // drawn nearest first. Off (ORVEK_FULLDRAW) draws every chunk that
    // passes the distance and frustum tests in variant order, as a reference.
    bool lean = true;
    // The UI fonts of the spell-book pages, the name plates and the combat texts
    // (id 0: the layer's own).
    Font regular_font;
    Font bold_font;
    // Where the screen's panels will cover the scene once drawn over it
    // (the HUD's, the party list): a name plate that would meet one is not
    // drawn, so none shows cut. The boxes are the caller's, kept for the call.
    std::span<const ScreenBox> panels;
};

// The renderer's caches, kept by the game loop beside the world: the GPU
// programs, textures and targets are built once and outlive any one world;
// the level geometry is rebuilt when the place changes. Both are empty until
// the first frame is drawn, so a world runs without a window or GL context.
struct RenderCaches {
    std::shared_ptr<LevelMeshCache> level_meshes;
    std::shared_ptr<RenderCache> render_cache;
};

// A different world takes the place of the last one: its level geometry and
// shadow map are built afresh, the programs and textures stay.
void forget_world_geometry(RenderCaches& caches);

// Builds the render cache on first use (and again every frame while a
// world, glow or book material fails), rebuilds the level geometry when the
// place changed, renders the shadow map once per open-sky level, then draws
// the culled static meshes, the sky behind them, the frame's batches and the
// post passes.
void render_frame(WorldState& world, RenderCaches& caches, const SceneLook& look);

// Shows the last scene image again (behind menus), or renders a full frame
// when there is none.
void redraw_last_scene(WorldState& world, RenderCaches& caches, const SceneLook& look);

// Writes "label: error" to shader_error.txt in the save folder, replacing an
// earlier file; failures are ignored.
void write_shader_error_log(std::string_view label, std::string_view error);

// Test seam: a material's fragment program is built from `source` instead
// of the game's own while set (null restores it); it applies to the next
// set-up of a render cache.
enum TestProgram : uint8_t {
    TEST_PROGRAM_WORLD,
    TEST_PROGRAM_SKY,
    TEST_PROGRAM_SHADOW,
    TEST_PROGRAM_COMPOSITE,
    TEST_PROGRAM_COUNT,
};
void set_fragment_source_for_test(TestProgram program, const char* source);
void set_world_fragment_source_for_test(const char* source);
