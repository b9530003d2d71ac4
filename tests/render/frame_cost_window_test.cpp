// The frame-cost savings (SceneLook::lean) change nothing the eye sees near
// it: the harness scenes drawn with them on and off match within 20 units of
// the eye, and on an indoor depth, seen from many spots and headings, the
// whole picture matches (a chunk in sight that the visibility rule skipped
// would leave a hole). Pictures in shots/ (lean_<scene>_on/off).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/arena.h"
#include "game/creature.h"
#include "game/depth_map.h"
#include "platform/draw.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_worlds.h"

namespace {

// A world material that paints what lies within 20 units of the eye white,
// the rest black; the sky black; the composite a plain copy of the scene.
const char* const NEAR_MASK_WORLD = R"(#version 100
#ifdef GL_ES
precision highp float;
#endif
varying highp vec3 v_pos;
uniform vec4 Cam;
void main() { gl_FragColor = vec4(length(v_pos - Cam.xyz) < 20.0 ? 1.0 : 0.0, 0.0, 0.0, 1.0); }
)";
const char* const BLACK_SKY = R"(#version 100
#ifdef GL_ES
precision highp float;
#endif
void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
)";
const char* const PLAIN_COMPOSITE = R"(#version 100
#ifdef GL_ES
precision highp float;
#endif
varying highp vec2 v_uv;
uniform sampler2D Texture;
void main() { gl_FragColor = vec4(texture2D(Texture, v_uv).rgb, 1.0); }
)";

class FrameCostWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.title = "frame cost test";
        config.swap_interval = 0;
        config.resizable = false;
        ASSERT_TRUE(open_window(config));
    }
    static void TearDownTestSuite() { close_window(); }
    void TearDown() override { forget_scene_caches(); }

    // One frame of the world at its current clock, with the given caches.
    static std::vector<uint8_t> draw(WorldState& world, RenderCaches& caches, bool lean, int& w, int& h) {
        SceneLook look;
        look.lean = lean;
        pump_window_events();
        begin_draw_frame();
        render_frame(world, caches, look);
        end_draw_frame();
        std::vector<uint8_t> pixels = read_screen_rgba(w, h);
        present_frame();
        return pixels;
    }

    // Draws each scene in eight headings with a saving on (`on(rc, true)`)
    // and off; at most 1 / `bound_share` of the pixels may differ by more
    // than 12 levels (the pictures of a heading over it go to shots/).
    static void expect_saving_hides_nothing(const std::vector<const char*>& scenes, const char* name,
                                            void (*on)(RenderCache&, bool), size_t bound_share);
};

struct Difference {
    size_t compared = 0;
    size_t off_by_more = 0;  // pixels where a channel differs by more than the tolerance
    int largest = 0;
};

// Compares two pictures where `mask` (if given) is white.
Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<uint8_t>* mask,
                   int tolerance) {
    Difference d;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        if (mask && (*mask)[i] < 128) continue;
        ++d.compared;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
        d.largest = std::max(d.largest, most);
        if (most > tolerance) ++d.off_by_more;
    }
    return d;
}

void save(const std::string& name, int w, int h, const std::vector<uint8_t>& pixels) {
    std::filesystem::create_directories(ORVEK_RENDER_SHOTS);
    write_png_file(std::string(ORVEK_RENDER_SHOTS) + "/" + name + ".png", w, h, pixels);
}

}  // namespace

// Within 20 units of the eye the picture is the one drawn without the
// savings: at most 0.5 % of those pixels differ by more than 12 levels (the
// nearest-first order may settle a tie between coplanar faces the other way,
// and the bloom carries a little of the far change inwards).
class FrameCostScene : public FrameCostWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(FrameCostScene, PictureNearTheEyeIsUnchanged) {
    {
        const char* scene = GetParam();
        WorldState world = make_scene_world(scene);
        RenderCaches& caches = caches_of(world);
        int w = 0, h = 0;
        for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);  // builds the level and variants
        const std::vector<uint8_t> on = draw(world, caches, true, w, h);
        const std::vector<uint8_t> off = draw(world, caches, false, w, h);
        save(std::string("lean_") + scene + "_on", w, h, on);
        save(std::string("lean_") + scene + "_off", w, h, off);

        set_fragment_source_for_test(TEST_PROGRAM_WORLD, NEAR_MASK_WORLD);
        set_fragment_source_for_test(TEST_PROGRAM_SKY, BLACK_SKY);
        set_fragment_source_for_test(TEST_PROGRAM_COMPOSITE, PLAIN_COMPOSITE);
        std::vector<uint8_t> mask;
        {
            RenderCaches mask_caches;
            mask_caches.level_meshes = caches.level_meshes;
            mask = draw(world, mask_caches, false, w, h);
        }
        for (int p = 0; p < TEST_PROGRAM_COUNT; ++p) set_fragment_source_for_test(TestProgram(p), nullptr);
        save(std::string("lean_") + scene + "_near", w, h, mask);

        const Difference near = compare(on, off, &mask, 12);
        const Difference all = compare(on, off, nullptr, 12);
        std::printf("%-8s near pixels %zu, off by more than 12: %zu (largest %d); whole picture: %zu\n", scene,
                    near.compared, near.off_by_more, near.largest, all.off_by_more);
        EXPECT_GT(near.compared, size_t(w) * size_t(h) / 20);  // the mask found the near ground
        EXPECT_LE(near.off_by_more, near.compared / 200);
    }
}
INSTANTIATE_TEST_SUITE_P(Scenes, FrameCostScene, ::testing::Values("village", "dungeon", "boss", "crypt", "snow", "wastes"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The village looked at in eight headings from its start and four from the
// plaza's edge: within 20 units of the eye each picture with the savings (the models,
// walkers, torch posts and portal far off built simply, each model culled by
// its own sphere) is the one without them, as at the start view above. The
// whole pictures differ only a little (the far models are plain in the fog).
TEST_F(FrameCostWindow, VillageLookingRoundNearTheEyeIsUnchanged) {
    WorldState world = make_scene_world("village");
    RenderCaches& caches = caches_of(world);
    int w = 0, h = 0;
    for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);
    const Vec2 start = world.player.player_pos;
    const float yaw0 = world.player.yaw;
    struct View {
        Vec2 at;
        float yaw;
        std::vector<uint8_t> on, off, mask;
    };
    std::vector<View> views;
    for (Vec2 at : {start, Vec2{60.0f, 58.0f}})
        for (int k = 0; k < 8; k += at.y == start.y ? 1 : 2) {
            View v{at, yaw0 + 0.785398f * float(k), {}, {}, {}};
            world.player.player_pos = v.at;
            world.player.yaw = v.yaw;
            v.on = draw(world, caches, true, w, h);
            v.off = draw(world, caches, false, w, h);
            views.push_back(std::move(v));
        }
    set_fragment_source_for_test(TEST_PROGRAM_WORLD, NEAR_MASK_WORLD);
    set_fragment_source_for_test(TEST_PROGRAM_SKY, BLACK_SKY);
    set_fragment_source_for_test(TEST_PROGRAM_COMPOSITE, PLAIN_COMPOSITE);
    {
        RenderCaches mask_caches;
        mask_caches.level_meshes = caches.level_meshes;
        for (View& v : views) {
            world.player.player_pos = v.at;
            world.player.yaw = v.yaw;
            v.mask = draw(world, mask_caches, false, w, h);
        }
    }
    for (int p = 0; p < TEST_PROGRAM_COUNT; ++p) set_fragment_source_for_test(TestProgram(p), nullptr);
    for (size_t i = 0; i < views.size(); ++i) {
        const View& v = views[i];
        SCOPED_TRACE(testing::Message() << "view " << i);
        const Difference near = compare(v.on, v.off, &v.mask, 12);
        const Difference all = compare(v.on, v.off, nullptr, 12);
        std::printf("village view %2zu: near pixels %zu, off by more than 12: %zu (largest %d); whole picture: %zu\n",
                    i, near.compared, near.off_by_more, near.largest, all.off_by_more);
        EXPECT_GT(near.compared, size_t(w) * size_t(h) / 50);
        EXPECT_LE(near.off_by_more, near.compared / 200);
        EXPECT_LE(all.off_by_more, size_t(w) * size_t(h) / 50);
        if (near.off_by_more > near.compared / 200 || all.off_by_more > size_t(w) * size_t(h) / 50) {
            save("lean_village_view_on_" + std::to_string(i), w, h, v.on);
            save("lean_village_view_off_" + std::to_string(i), w, h, v.off);
        }
    }
}

void FrameCostWindow::expect_saving_hides_nothing(const std::vector<const char*>& scenes, const char* name,
                                                  void (*on)(RenderCache&, bool), size_t bound_share) {
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        WorldState world = make_scene_world(scene);
        RenderCaches& caches = caches_of(world);
        int w = 0, h = 0;
        for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);
        RenderCache& rc = *caches.render_cache;
        const float yaw0 = world.player.yaw;
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(testing::Message() << "heading " << k);
            world.player.yaw = yaw0 + 0.785398f * float(k);
            on(rc, true);
            const std::vector<uint8_t> with = draw(world, caches, true, w, h);
            on(rc, false);
            const std::vector<uint8_t> without = draw(world, caches, true, w, h);
            const Difference d = compare(with, without, nullptr, 12);
            std::printf("%-8s heading %d: %s, off by more than 12: %zu of %zu (largest %d)\n", scene, k, name,
                        d.off_by_more, d.compared, d.largest);
            EXPECT_EQ(d.compared, size_t(w) * size_t(h));
            EXPECT_LE(d.off_by_more, d.compared / bound_share);
            if (d.off_by_more > d.compared / bound_share) {
                save(std::string(name) + "_on_" + scene + "_" + std::to_string(k), w, h, with);
                save(std::string(name) + "_off_" + scene + "_" + std::to_string(k), w, h, without);
            }
        }
        on(rc, true);
    }
}

// Culling the level's faces turned from the eye leaves out only what the
// near faces hide: in the village's grass and the snow valley's conifers
// (blades and hanging sheets are laid both ways), eight headings each, at most
// 0.2 % of the pixels differ from the picture drawn with every face by more
// than 12 levels (where the order of two coplanar faces settles a tie the
// other way). A sheet laid one way shows as holes in the grass or the trees.
TEST_F(FrameCostWindow, CullingTheFacesTurnedAwayHidesNothingThatShows) {
    expect_saving_hides_nothing({"village", "snow"}, "culled",
                                [](RenderCache& rc, bool on) { rc.back_face_culling = on; }, 500);
}

// The scene's closed shapes (the village's walkers, folk and houses, the
// creatures) drawn with their far faces culled leave out only what their
// near faces hide: in the village and a crypt fight, eight headings each, the
// picture matches the one drawn with every face of them but for a few edge
// pixels (at most 0.005 %). A shape wound inward, or one culled with the eye
// in it, would show the far side through its front or a hole.
TEST_F(FrameCostWindow, ClosedShapesCulledHideNothingThatShows) {
    expect_saving_hides_nothing({"village", "crypt"}, "closed_shapes_culled",
                                [](RenderCache& rc, bool on) { rc.closed_shapes_culled = on; }, 20000);
}

// On an indoor depth, from the start, the exit and the first rooms' centres,
// in four headings each, the picture with the savings (chunks out of sight
// skipped) is the whole picture drawn without them: a skipped chunk in sight
// would show as a patch of fog or of the wrong wall.
TEST_F(FrameCostWindow, NoChunkInSightIsSkipped) {
    WorldState world = make_scene_world("dungeon");
    RenderCaches& caches = caches_of(world);
    std::vector<Vec2> spots{world.map.start, world.map.exit};
    for (const Room& r : world.map.rooms) spots.push_back(room_centre(r));
    if (spots.size() > 4) spots.resize(4);
    int w = 0, h = 0;
    draw(world, caches, true, w, h);
    uint32_t skipped_chunks = 0, views = 0;
    for (size_t s = 0; s < spots.size(); ++s) {
        world.player.player_pos = spots[s];
        for (int k = 0; k < 4; ++k) {
            world.player.yaw = 0.3f + 1.5707963f * float(k);
            SCOPED_TRACE(testing::Message() << "spot " << s << " heading " << k);
            const std::vector<uint8_t> on = draw(world, caches, true, w, h);
            skipped_chunks += caches.render_cache->figures.static_meshes_unseen;
            const std::vector<uint8_t> off = draw(world, caches, false, w, h);
            const Difference d = compare(on, off, nullptr, 12);
            ++views;
            // A chunk's sliver in sight is tens of pixels at least; ties
            // between coplanar faces are single pixels here and there.
            EXPECT_LE(d.off_by_more, size_t(w) * size_t(h) / 5000) << "largest " << d.largest;
            if (d.off_by_more > size_t(w) * size_t(h) / 5000) {
                save("lean_skipped_on_" + std::to_string(s) + "_" + std::to_string(k), w, h, on);
                save("lean_skipped_off_" + std::to_string(s) + "_" + std::to_string(k), w, h, off);
            }
        }
    }
    std::printf("%u views, %u meshes skipped as out of sight\n", views, skipped_chunks);
    EXPECT_GT(skipped_chunks, 0u);  // the rule did skip something
}

// An eye on a wall's face (no nearer than the player stands in play, but a
// shaken or scripted camera may): the near plane cuts into the rock, and what
// lies beyond the wall shows; the picture with the savings is the whole one.
// The spots: the faces of the open cells nearest the start that have rock on
// their west side and room along the wall, looking along it both ways.
TEST_F(FrameCostWindow, AnEyeOnAWallsFaceSeesWhatTheWholeDrawShows) {
    WorldState world = make_scene_world("dungeon");
    RenderCaches& caches = caches_of(world);
    const DepthMap& map = world.map;
    const Vec2 start = world.map.start;
    struct Spot {
        float gap;
        Vec2 at;
    };
    std::vector<Spot> faces;
    for (int32_t y = 2; y + 2 < int32_t(map.height); ++y)
        for (int32_t x = 1; x < int32_t(map.width); ++x)
            if (!cell_is_open(map, x - 1, y) && cell_is_open(map, x, y) && cell_is_open(map, x, y - 1) &&
                cell_is_open(map, x, y + 1))
                faces.push_back({std::hypot(float(x) - start.x, float(y) + 0.5f - start.y), {float(x), float(y) + 0.5f}});
    std::stable_sort(faces.begin(), faces.end(), [](const Spot& a, const Spot& b) { return a.gap < b.gap; });
    ASSERT_GE(faces.size(), 4u);
    faces.resize(4);
    int w = 0, h = 0;
    draw(world, caches, true, w, h);
    for (size_t s = 0; s < faces.size(); ++s)
        for (const float yaw : {-1.5707963f, 1.5707963f}) {
            world.player.player_pos = faces[s].at;
            world.player.yaw = yaw;
            SCOPED_TRACE(testing::Message() << "face at " << faces[s].at.x << ", " << faces[s].at.y << " yaw " << yaw);
            const std::vector<uint8_t> on = draw(world, caches, true, w, h);
            const std::vector<uint8_t> off = draw(world, caches, false, w, h);
            const Difference d = compare(on, off, nullptr, 12);
            EXPECT_LE(d.off_by_more, size_t(w) * size_t(h) / 5000) << "largest " << d.largest;
            if (d.off_by_more > size_t(w) * size_t(h) / 5000) {
                save("lean_face_on_" + std::to_string(s), w, h, on);
                save("lean_face_off_" + std::to_string(s), w, h, off);
            }
        }
}

// A scripted walk through the snow valley and the boss arena, four units a
// step: at every step the picture with the savings matches the whole one
// within 2 % of its pixels, so a chunk changing to its far or distant mesh
// (or back) as the eye passes can change no more than that between two steps
// beyond what the step itself changes. The walk does cross such switches.
TEST_F(FrameCostWindow, ScriptedWalkHasNoPopping) {
    for (const char* scene : {"snow", "boss"}) {
        SCOPED_TRACE(scene);
        WorldState world = make_scene_world(scene);
        RenderCaches& caches = caches_of(world);
        int w = 0, h = 0;
        draw(world, caches, true, w, h);
        const Vec2 start = world.player.player_pos;
        const float yaw = world.player.yaw;
        const Vec2 ahead{std::cos(yaw), std::sin(yaw)};  // the camera's forward on the ground
        std::vector<uint8_t> tiers_before;
        uint32_t switches = 0;
        size_t worst = 0;
        for (int step = 0; step < 4; ++step) {
            world.player.player_pos = {start.x + 4.0f * float(step) * ahead.x, start.y + 4.0f * float(step) * ahead.y};
            const std::vector<uint8_t> on = draw(world, caches, true, w, h);
            const std::vector<uint8_t>& tiers = caches.render_cache->chunk_far;
            if (!tiers_before.empty())
                for (size_t c = 0; c < tiers.size() && c < tiers_before.size(); ++c) switches += tiers[c] != tiers_before[c];
            tiers_before = tiers;
            const std::vector<uint8_t> off = draw(world, caches, false, w, h);
            const Difference d = compare(on, off, nullptr, 12);
            worst = std::max(worst, d.off_by_more);
            EXPECT_LE(d.off_by_more, size_t(w) * size_t(h) / 50) << "step " << step << ", largest " << d.largest;
            if (d.off_by_more > size_t(w) * size_t(h) / 50) {
                save(std::string("walk_") + scene + "_on_" + std::to_string(step), w, h, on);
                save(std::string("walk_") + scene + "_off_" + std::to_string(step), w, h, off);
            }
        }
        std::printf("%-6s walk: %u chunk detail switches, at most %zu pixels (of %d) off by more than 12\n", scene,
                    switches, worst, w * h);
        EXPECT_GT(switches, 0u);
        forget_scene_caches();
    }
}

// Under open sky the detailed things (the trees beside the paths, the
// rounded stones) are drawn full near the eye and in their lighter form (the
// middle meshes) farther out: looking round from the snow valley's start,
// the detailed things of every cell in a drawn row run are drawn in exactly
// one of the two forms, never both and never neither, and each form shows
// somewhere.
TEST_F(FrameCostWindow, EachDetailedThingIsDrawnInOneForm) {
    WorldState world = make_scene_world("snow");
    RenderCaches& caches = caches_of(world);
    int w = 0, h = 0;
    draw(world, caches, true, w, h);
    const RenderCache& rc = *caches.render_cache;
    const LevelMeshCache& level = *rc.level;
    ASSERT_FALSE(level.mid_meshes.empty());
    ASSERT_EQ(level.mesh_detailed.size(), level.meshes.size());
    const size_t chunks = size_t(level.chunk_columns) * size_t(level.chunk_rows);
    // Per chunk and cell, bits: the things have a full form there (1), a
    // light one (2); the full form was drawn (4), the light one (8); the
    // cell lies in its chunk's drawn near run (16); the meshes holding its
    // full form (32) and its light form (64) are all in view.
    enum : uint8_t { FULL = 1, LIGHT = 2, FULL_DRAWN = 4, LIGHT_DRAWN = 8, NEAR = 16, FULL_IN_VIEW = 32,
                     LIGHT_IN_VIEW = 64 };
    size_t full_cells = 0, light_cells = 0;
    for (int k = 0; k < 8; ++k) {
        world.player.yaw = 0.785398f * float(k);
        draw(world, caches, true, w, h);
        SCOPED_TRACE(testing::Message() << "heading " << k);
        std::vector<std::array<uint8_t, CHUNK_CELLS>> seen(chunks), hidden(chunks);
        auto mark = [&](uint8_t tier, uint8_t has, uint8_t drawn, uint8_t in_view) {
            const auto& all = tier == TIER_MID ? rc.mid_parts : rc.level_parts;
            const auto& chunk_of = tier == TIER_MID ? level.mid_chunk : level.mesh_chunk;
            const auto& visible = tier == TIER_MID ? rc.mid_visible : rc.mesh_visible;
            auto detailed = [&](const RenderCache::LevelPart& p) {
                return tier == TIER_MID || level.mesh_detailed[p.mesh];
            };
            for (size_t v = 0; v < all.size(); ++v)
                for (const RenderCache::LevelPart& p : all[v]) {
                    if (!detailed(p)) continue;
                    const size_t c = size_t(chunk_of[p.mesh]);
                    for (size_t cell = 0; cell < CHUNK_CELLS; ++cell)
                        if (p.cells[cell + 1] > p.cells[cell]) {
                            seen[c][cell] |= has;
                            if (!visible[p.mesh]) hidden[c][cell] |= in_view;
                        }
                }
            for (const RenderCache::DrawnPart& d : rc.drawn_parts) {
                if (d.far != tier) continue;
                const RenderCache::LevelPart& p = all[d.variant][d.part];
                if (!detailed(p)) continue;
                const size_t c = size_t(chunk_of[p.mesh]);
                const auto& cells = d.both_sides ? p.sheet_cells : p.cells;
                for (size_t cell = 0; cell < CHUNK_CELLS; ++cell)
                    if (cells[cell + 1] > cells[cell] && d.first_index < cells[cell + 1] &&
                        d.first_index + d.index_count > cells[cell])
                        seen[c][cell] |= drawn;
            }
        };
        mark(TIER_FULL, FULL, FULL_DRAWN, FULL_IN_VIEW);
        mark(TIER_MID, LIGHT, LIGHT_DRAWN, LIGHT_IN_VIEW);
        for (size_t c = 0; c < chunks; ++c) {
            if (rc.chunk_far[c] != TIER_FULL) continue;
            for (int r = 0; r < LEVEL_CHUNK; ++r)
                for (int x = rc.chunk_near_cells[c][size_t(r)].first; x < rc.chunk_near_cells[c][size_t(r)].second; ++x)
                    seen[c][size_t(x + LEVEL_CHUNK * r)] |= NEAR;
        }
        size_t both = 0, neither = 0;
        for (size_t c = 0; c < chunks; ++c)
            for (size_t cell = 0; cell < CHUNK_CELLS; ++cell) {
                const uint8_t s = seen[c][cell];
                ASSERT_EQ(bool(s & FULL), bool(s & LIGHT)) << "the two forms hold different cells";
                if (!(s & NEAR) || !(s & FULL)) continue;
                const uint8_t drawn = s & (FULL_DRAWN | LIGHT_DRAWN);
                both += drawn == (FULL_DRAWN | LIGHT_DRAWN);
                // A mesh out of view leaves its cells out: count only cells
                // whose meshes of both forms are in view.
                neither += drawn == 0 && hidden[c][cell] == 0;
                full_cells += drawn == FULL_DRAWN;
                light_cells += drawn == LIGHT_DRAWN;
            }
        EXPECT_EQ(both, 0u);
        EXPECT_EQ(neither, 0u);
    }
    EXPECT_GT(full_cells, 0u);
    EXPECT_GT(light_cells, 0u);
}

// In the arena the lean frames leave out the level meshes wholly behind the
// ground (over the valley's crests): from the start, along the road and in
// the hall, in four headings each, the picture with that on is the one with
// it off. A mesh in sight left out would show as a patch of sky or of the
// wrong slope.
TEST_F(FrameCostWindow, NothingInSightIsLeftBehindTheArenaGround) {
    WorldState world = make_scene_world("boss");
    RenderCaches& caches = caches_of(world);
    int w = 0, h = 0;
    draw(world, caches, true, w, h);
    RenderCache& rc = *caches.render_cache;
    const std::vector<Vec2> spots{world.map.start, {arena_road_centre(world.map.arena_variant, 90.5f), 90.5f},
                                  {arena_road_centre(world.map.arena_variant, 60.5f), 60.5f}, world.map.exit};
    uint32_t hidden = 0;
    for (size_t s = 0; s < spots.size(); ++s) {
        world.player.player_pos = spots[s];
        for (int k = 0; k < 4; ++k) {
            world.player.yaw = 0.4f + 1.5707963f * float(k);
            SCOPED_TRACE(testing::Message() << "spot " << s << " heading " << k);
            rc.horizon_culling = true;
            const std::vector<uint8_t> on = draw(world, caches, true, w, h);
            hidden += rc.figures.static_meshes_unseen;
            rc.horizon_culling = false;
            const std::vector<uint8_t> off = draw(world, caches, true, w, h);
            const Difference d = compare(on, off, nullptr, 12);
            EXPECT_LE(d.off_by_more, size_t(w) * size_t(h) / 5000) << "largest " << d.largest;
            if (d.off_by_more > size_t(w) * size_t(h) / 5000) {
                save("horizon_on_" + std::to_string(s) + "_" + std::to_string(k), w, h, on);
                save("horizon_off_" + std::to_string(s) + "_" + std::to_string(k), w, h, off);
            }
        }
    }
    rc.horizon_culling = true;
    std::printf("%zu spots, 4 headings: %u meshes left out behind the ground\n", spots.size(), hidden);
    EXPECT_GT(hidden, 0u);
}

// A creature the player can see without the savings is drawn with them:
// a burning Hollow (its flames are fogged at most 70 %, so they show far
// into the fog) 30 to 100 units ahead in a valley, in eight headings. Where
// it changes a dozen pixels or more without the savings it changes at least
// half as many with them, and the frame builds the same creatures either
// way.
TEST_F(FrameCostWindow, CreatureSeenWithoutTheSavingsIsDrawnWithThem) {
    WorldState world = make_scene_world("crypt");
    world.creatures.clear();
    world.corpses.clear();
    RenderCaches& caches = caches_of(world);
    int w = 0, h = 0;
    for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);
    const Vec2 eye = world.player.player_pos;
    const float yaw0 = world.player.yaw;
    // Pixels where a channel differs by more than 6 levels.
    auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return compare(a, b, nullptr, 6).off_by_more;
    };
    int seen_far = 0;
    for (int k = 0; k < 8; ++k) {
        world.player.yaw = yaw0 + 0.785398f * float(k);
        world.creatures.clear();
        const std::vector<uint8_t> bare_on = draw(world, caches, true, w, h);
        const std::vector<uint8_t> bare_off = draw(world, caches, false, w, h);
        for (float ahead : {30.0f, 60.0f, 100.0f}) {
            SCOPED_TRACE(testing::Message() << "heading " << k << ", " << ahead << " units ahead");
            Creature c;
            c.kind = CREATURE_HOLLOW;
            c.serial = 7;
            c.pos = {eye.x + ahead * std::cos(world.player.yaw), eye.y + ahead * std::sin(world.player.yaw)};
            c.look = {-std::cos(world.player.yaw), -std::sin(world.player.yaw)};
            c.aim = c.look;
            c.radius = creature_kind_row(c.kind).radius;
            c.health = c.max_health = creature_kind_row(c.kind).health;
            c.state = CREATURE_CHASE;
            c.clock = 1.0f;
            c.burn = 2.0f;
            world.creatures = {c};
            const std::vector<uint8_t> on = draw(world, caches, true, w, h);
            const uint32_t drawn_on = caches.render_cache->figures.figures_drawn;
            const std::vector<uint8_t> off = draw(world, caches, false, w, h);
            const uint32_t drawn_off = caches.render_cache->figures.figures_drawn;
            EXPECT_EQ(drawn_on, drawn_off);
            const size_t shows_off = changed(off, bare_off), shows_on = changed(on, bare_on);
            std::printf("heading %d, %3.0f ahead: %zu pixels changed without the savings, %zu with them\n", k, ahead,
                        shows_off, shows_on);
            if (shows_off < 12) continue;  // hidden (a stray pixel is not a creature seen)
            EXPECT_GE(shows_on * 2, shows_off) << "seen in " << shows_off << " pixels without the savings, "
                                               << shows_on << " with them";
            seen_far += ahead > 50.0f;
        }
    }
    std::printf("the creature far off showed in %d of 16 views\n", seen_far);
    EXPECT_GT(seen_far, 0);
}

// Far off in a dark depth, where the fog hides the bodies but never more
// than 70 % of a glow, the creatures drawn as stand-ins keep their glowing
// eyes, orb glows and auras: a Hollow, a Cultist, a Gnome Witch, a Spirit
// Wolf, a Brute and a Wraith, each alone down a corridor of the dungeon,
// just beyond where it turns into its stand-in (20.5 to 24 units, where the
// fog hides 85 % of a body and under 60 % of its glows). The pixels its
// glows light (brighter by more than 16 levels than the picture without it,
// both drawn without the savings) are read back with the savings: most are
// within 12 levels, and together they are lit about as much. The pictures
// of each, with the savings (left) and without (right), enlarged, are left
// in shots/ (stand_in_glows.png).
TEST_F(FrameCostWindow, StandInsFarOffKeepTheirGlowingEyes) {
    WorldState world = make_scene_world("dungeon");
    world.creatures.clear();
    world.corpses.clear();
    RenderCaches& caches = caches_of(world);
    int w = 0, h = 0;
    for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);
    const Vec2 start = world.player.player_pos;
    const float yaw0 = world.player.yaw;
    constexpr float AHEAD = 28.0f;  // world units: the farthest a creature is put
    // A spot near the start and a heading down a corridor from it: free
    // ground every half unit out past the creature.
    Vec2 eye = start;
    float yaw = yaw0;
    bool found = false;
    for (int spot = 0; spot < 13 * 13 && !found; ++spot) {
        eye = {std::floor(start.x) + 0.5f + float(spot % 13 - 6), std::floor(start.y) + 0.5f + float(spot / 13 - 6)};
        for (int k = 0; k < 32 && !found; ++k) {
            yaw = yaw0 + 0.19635f * float(k);
            found = true;
            for (float d = 0.0f; d <= AHEAD + 1.0f && found; d += 0.5f)
                found = box_is_free(world.map, eye.x + d * std::cos(yaw), eye.y + d * std::sin(yaw), 0.45f);
        }
    }
    ASSERT_TRUE(found) << "no corridor " << AHEAD << " units long near the start";
    world.player.player_pos = eye;
    world.player.yaw = yaw;
    const uint8_t kinds[] = {CREATURE_HOLLOW, CREATURE_CULTIST, CREATURE_GNOME_WITCH, CREATURE_SPIRIT_WOLF,
                             CREATURE_BRUTE, CREATURE_WRAITH};
    // Pixels the glows light: brighter than the bare picture by more than 30 levels.
    auto lit = [](const std::vector<uint8_t>& with, const std::vector<uint8_t>& bare, size_t i) {
        for (int c = 0; c < 3; ++c)
            if (int(with[i + c]) - int(bare[i + c]) > 16) return true;
        return false;
    };
    const std::vector<uint8_t> bare = draw(world, caches, false, w, h);
    constexpr int CROP = 32, SCALE = 8, GAP = 6;  // pixels of the picture; enlargement
    const int pair_w = 2 * CROP * SCALE + GAP, pair_h = CROP * SCALE + GAP;
    std::vector<uint8_t> pairs(size_t(pair_w) * size_t(pair_h) * std::size(kinds) * 4, 255);
    size_t all_glowing = 0, all_kept = 0;
    long all_gain_off = 0, all_gain_on = 0;
    for (size_t n = 0; n < std::size(kinds); ++n) {
        const uint8_t kind = kinds[n];
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        Creature c;
        c.kind = kind;
        c.serial = 3;
        c.look = {-std::cos(yaw), -std::sin(yaw)};
        c.aim = c.look;
        c.radius = creature_kind_row(kind).radius;
        c.health = c.max_health = creature_kind_row(kind).health;
        c.state = CREATURE_CHASE;
        c.clock = 1.0f;
        // The nearest place down the corridor where it is drawn as its stand-in.
        float ahead = 20.0f;
        std::vector<uint8_t> on;
        do {
            ahead += 0.5f;
            c.pos = {eye.x + ahead * std::cos(yaw), eye.y + ahead * std::sin(yaw)};
            world.creatures = {c};
            on = draw(world, caches, true, w, h);
        } while (caches.render_cache->figures.stand_ins_drawn == 0 && ahead < AHEAD);
        ASSERT_EQ(caches.render_cache->figures.stand_ins_drawn, 1u);
        const std::vector<uint8_t> off = draw(world, caches, false, w, h);
        EXPECT_EQ(caches.render_cache->figures.stand_ins_drawn, 0u);
        size_t glowing = 0, kept = 0;
        long sx = 0, sy = 0, gain_off = 0, gain_on = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                if (!lit(off, bare, i)) continue;
                ++glowing;
                sx += x, sy += y;
                for (int ch = 0; ch < 3; ++ch) {
                    gain_off += std::max(0, int(off[i + ch]) - int(bare[i + ch]));
                    gain_on += std::max(0, int(on[i + ch]) - int(bare[i + ch]));
                }
                int most = 0;
                for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(int(on[i + ch]) - int(off[i + ch])));
                kept += most <= 12;
            }
        std::printf("kind %d, %.1f units down the corridor: %zu pixels lit by its glows without the savings, %zu of "
                    "them within 12 levels with the savings; their light above the bare picture %ld without, %ld with\n",
                    int(kind), ahead, glowing, kept, gain_off, gain_on);
        all_glowing += glowing;
        all_kept += kept;
        all_gain_off += gain_off;
        all_gain_on += gain_on;
        if (glowing == 0) continue;
        const int cx = int(sx / long(glowing)), cy = int(sy / long(glowing));
        for (int side = 0; side < 2; ++side) {
            const std::vector<uint8_t>& from = side == 0 ? on : off;
            for (int y = 0; y < CROP * SCALE; ++y)
                for (int x = 0; x < CROP * SCALE; ++x) {
                    const int px = std::clamp(cx - CROP / 2 + x / SCALE, 0, w - 1);
                    const int py = std::clamp(cy - CROP * 2 / 3 + y / SCALE, 0, h - 1);
                    const size_t s = (size_t(py) * size_t(w) + size_t(px)) * 4;
                    const size_t d = ((n * size_t(pair_h) + size_t(y)) * size_t(pair_w) +
                                      size_t(side * (CROP * SCALE + GAP) + x)) * 4;
                    std::copy(from.begin() + long(s), from.begin() + long(s) + 4, pairs.begin() + long(d));
                }
        }
    }
    // The glows show (the eyes are a pixel or two here, the orb glows and
    // auras a few dozen), and with the savings they light the picture as
    // much as without, but for the edge smoothing of the frame's last pass,
    // which treats a pixel-sized light against a lit face otherwise than
    // against a plain box (a stand-in with its shadow disc alone keeps 5 %
    // of their light and 9 % of their pixels).
    EXPECT_GE(all_glowing, 30u);
    EXPECT_GE(10 * all_kept, 6 * all_glowing);
    EXPECT_GE(10 * all_gain_on, 6 * all_gain_off);
    save("stand_in_glows", pair_w, pair_h * int(std::size(kinds)), pairs);
}

// Each world draw (the level's meshes, and each mesh of the frame's objects,
// creatures and view model) is given only the fixed lights whose reach
// touches its box: the frame is the same byte for byte as with every draw
// given all eight slots, among the dungeon's torches, the village's lamps
// and windows and the snow's braziers, and with a moving light (a ring at the
// player's feet). A light left out of a mesh it reaches shows here.
TEST_F(FrameCostWindow, EachMeshGetsTheLightsThatReachItAndNoPixelChanges) {
    struct Case {
        const char* scene;
        bool ring;
    };
    for (const Case c : {Case{"dungeon", false}, Case{"village", false}, Case{"snow", true}}) {
        SCOPED_TRACE(std::string(c.scene) + (c.ring ? " with a ring" : ""));
        forget_scene_caches();
        WorldState world = make_scene_world(c.scene);
        if (c.ring) {
            EffectRing ring;
            ring.x = world.player.player_pos.x;
            ring.y = world.player.player_pos.y;
            ring.end_radius = 4.0f;
            ring.age = 0.5f;
            ring.duration = 2.0f;
            ring.color = {1.0f, 0.5f, 0.0f, 1.0f};
            world.rings.push_back(ring);
        }
        RenderCaches& caches = caches_of(world);
        int w = 0, h = 0;
        for (int i = 0; i < 2; ++i) draw(world, caches, true, w, h);  // builds the level and variants
        RenderCache& rc = *caches.render_cache;
        // Lean frames, and whole frames (whose level follows the view
        // model's draws on the same programs).
        for (bool lean : {true, false}) {
            const std::vector<uint8_t> per_mesh = draw(world, caches, lean, w, h);
            rc.lights_per_mesh = false;
            const std::vector<uint8_t> every_slot = draw(world, caches, lean, w, h);
            rc.lights_per_mesh = true;
            ASSERT_EQ(per_mesh.size(), every_slot.size());
            EXPECT_EQ(compare(per_mesh, every_slot, nullptr, 0).largest, 0) << (lean ? "lean" : "whole");
        }
    }
}
