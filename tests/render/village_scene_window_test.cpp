// The village scene's models in a real GL window: views of the village
// ("plaza", "gnomes", "build", "goblins", "village", "tavernout", "mill") and
// of the tavern's room ("tavern", "tavern2"), each drawn with its models and
// as bare terrain (the same view without the village pass); the pictures go to
// shots/ and must show relief and differ from the bare view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/files.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/mesh/level_fixtures.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"
#include "village/village_tables.h"

namespace {

constexpr float FACING_NORTH = -1.5707963f;  // yaw looking toward −z

class VillageWindow : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // 640 by 360: a quarter of the software rasteriser's work.
        ASSERT_TRUE(open_window(scene_window_config("village scene test", 640, 360)));
    }
    static void TearDownTestSuite() { close_window(); }

    static std::vector<uint8_t> render(WorldState& world, int frames, int& w, int& h) {
        return draw_scene_frames(world, frames, w, h, 0.0f);
    }
};

void place_camera(WorldState& world, float x, float z, float yaw, float pitch) {
    world.player.player_pos = {x, z};
    world.player.smooth_pos = {x, z};
    world.player.yaw = yaw;
    world.player.pitch = pitch;
    world.clock = 2.0f;
}

BuildCell& cell(WorldState& w, int column, int row) {
    return w.village.cells[size_t(row) * BUILD_GRID_WIDTH + size_t(column)];
}

Villager walker_at(float x, float z, uint32_t seed, float walk_phase) {
    Villager v;
    v.x = x;
    v.z = z;
    v.id = seed;
    v.walk_phase = walk_phase;
    v.yaw = 1.5707963f;  // toward +z, the camera
    return v;
}

// A camera `distance` in front of a kind 11 building (on the line toward the
// plaza point), looking back at it.
void face_building(WorldState& world, float x, float z, float distance, float pitch) {
    const float fx = 60.0f - x, fz = 46.0f - z, len = std::sqrt(fx * fx + fz * fz);
    place_camera(world, x + distance * fx / len, z + distance * fz / len, std::atan2(-fz, -fx), pitch);
}

WorldState make_village_view(const std::string& view) {
    if (view == "tavern" || view == "tavern2") {
        WorldState world = tavern_world();
        if (view == "tavern") place_camera(world, 49.5f, 50.8f, FACING_NORTH, -0.1f);  // toward the bar
        else place_camera(world, 56.0f, 46.0f, 3.1415927f, -0.12f);                      // toward the hearth
        return world;
    }
    WorldState world = make_scene_world("village");
    if (view == "village") {
        world.clock = 2.0f;  // the player's own start
    } else if (view == "tavernout") {
        face_building(world, 21.5f, 66.5f, 11.0f, 0.05f);
    } else if (view == "mill") {
        face_building(world, 94.5f, 27.5f, 10.0f, 0.1f);
    } else if (view == "plaza") {
        place_camera(world, 60.0f, 57.0f, FACING_NORTH, -0.12f);
    } else if (view == "gnomes") {
        place_camera(world, 60.0f, 58.0f, FACING_NORTH, -0.15f);
        world.village.villagers.clear();
        for (uint32_t k = 0; k < 8; ++k)
            world.village.villagers.push_back(
                walker_at(57.2f + 0.8f * float(k), 54.0f - 0.4f * float(k % 3), k * 0x9E3779B9u, 0.4f * float(k)));
        world.village.villagers.back().guard = 1;
    } else if (view == "build") {
        place_camera(world, 83.0f, 59.5f, FACING_NORTH, -0.25f);
        for (int c = 79; c <= 84; ++c) {
            cell(world, c, 53).kind = PIECE_LOG_WALL;
            cell(world, c, 53).progress = uint8_t(c <= 81 ? 4 : 2);
        }
        cell(world, 85, 53).kind = PIECE_DOORWAY;
        cell(world, 85, 53).progress = 3;
        cell(world, 86, 53).kind = PIECE_STONE_WALL;
        cell(world, 86, 53).progress = 2;
        cell(world, 80, 55).kind = PIECE_CAMPFIRE;
        cell(world, 80, 55).progress = 5;
        cell(world, 82, 55).kind = PIECE_STORAGE_CHEST;
        cell(world, 82, 55).progress = 5;
        cell(world, 84, 55).kind = PIECE_BED;
        cell(world, 84, 55).progress = 3;
        for (int c = 79; c <= 81; ++c) cell(world, c, 53).roof = uint8_t(c - 77);
        world.village.build_mode = 1;
        world.village.build_piece = PIECE_PLANK_FLOOR;
        // The target tile (83, 57) lies just outside the plot: a red ring.
    } else if (view == "goblins") {
        place_camera(world, 60.0f, 58.0f, FACING_NORTH, -0.15f);
        world.village.villagers.clear();
        for (uint8_t e = 1; e <= 9; ++e) {
            Villager v = walker_at(56.0f + 0.9f * float(e), 53.5f, uint32_t(e) * 0x51ED27u, 0.0f);
            v.goblin = 1;
            v.effect = e;
            v.wait = e % 2 ? 1.0f : 0.0f;
            world.village.villagers.push_back(v);
        }
    }
    return world;
}

float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

float luma_stddev(const std::vector<uint8_t>& px) {
    double sum = 0.0, sq = 0.0;
    const size_t n = px.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const double l = luma(&px[i * 4]);
        sum += l;
        sq += l * l;
    }
    const double mean = sum / double(n);
    return float(std::sqrt(std::max(0.0, sq / double(n) - mean * mean)));
}

// Share of pixels whose colour differs by more than 12 in some channel.
float changed_share(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t changed = 0;
    const size_t n = std::min(a.size(), b.size()) / 4;
    for (size_t i = 0; i < n; ++i)
        for (int ch = 0; ch < 3; ++ch)
            if (std::abs(int(a[i * 4 + ch]) - int(b[i * 4 + ch])) > 12) {
                ++changed;
                break;
            }
    return n ? float(changed) / float(n) : 0.0f;
}

// The same share inside the middle third of the picture (both ways), where a
// view's main model stands.
float centre_changed_share(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h) {
    std::vector<uint8_t> ca, cb;
    for (int y = h / 3; y < 2 * h / 3; ++y)
        for (int x = w / 3; x < 2 * w / 3; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            ca.insert(ca.end(), a.begin() + long(i), a.begin() + long(i) + 4);
            cb.insert(cb.end(), b.begin() + long(i), b.begin() + long(i) + 4);
        }
    return changed_share(ca, cb);
}

// `centre_share`: the least share of the picture's middle that the models
// must change (0: no such check).
void check_view(const char* view, float centre_share = 0.0f) {
    const std::string folder = ORVEK_RENDER_SHOTS;
    create_folders(folder);
    {
        WorldState world = make_village_view(view);
        int w = 0, h = 0;
        const std::vector<uint8_t> shown = VillageWindow::render(world, 1, w, h);
        ASSERT_EQ(shown.size(), size_t(w) * size_t(h) * 4);
        const uint64_t triangles = caches_of(world).render_cache->figures.triangles;
        EXPECT_TRUE(write_png_file(join_path(folder, std::string("village_") + view + ".png"), w, h, shown));
        // The bare terrain of the same view: the same world without the village pass.
        world.in_village = 0;
        const std::vector<uint8_t> bare = VillageWindow::render(world, 1, w, h);
        const uint64_t bare_triangles = caches_of(world).render_cache->figures.triangles;
        EXPECT_TRUE(write_png_file(join_path(folder, std::string("village_") + view + "_bare.png"), w, h, bare));
        const float stddev = luma_stddev(shown), share = changed_share(shown, bare);
        std::printf("%s: stddev=%.1f changed=%.3f triangles=%llu bare=%llu\n", view, stddev, share,
                    (unsigned long long)triangles, (unsigned long long)bare_triangles);
        EXPECT_GT(stddev, 10.0f) << "not flat";
        EXPECT_GT(share, 0.02f) << "the models change the picture";
        EXPECT_GT(triangles, bare_triangles + 1000u);
        if (centre_share > 0.0f) {
            const float centre = centre_changed_share(shown, bare, w, h);
            std::printf("%s: changed in the middle=%.3f\n", view, centre);
            EXPECT_GT(centre, centre_share) << "the view's main model stands in the middle";
        }
    }
}

TEST_F(VillageWindow, Plaza) { check_view("plaza"); }
TEST_F(VillageWindow, Gnomes) { check_view("gnomes"); }
TEST_F(VillageWindow, Build) { check_view("build"); }
TEST_F(VillageWindow, Goblins) { check_view("goblins"); }
TEST_F(VillageWindow, Village) { check_view("village"); }
TEST_F(VillageWindow, TavernOutside) { check_view("tavernout", 0.4f); }
TEST_F(VillageWindow, Windmill) { check_view("mill", 0.15f); }
TEST_F(VillageWindow, TavernTowardTheBar) { check_view("tavern", 0.1f); }
TEST_F(VillageWindow, TavernTowardTheHearth) { check_view("tavern2", 0.1f); }

}  // namespace
