// The level geometry builder on real places (village, tavern, generated
// depths) and on small hand-made maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "game/terrain.h"
#include "level_fixtures.h"
#include "mesh/arena_structures.h"
#include "mesh/arena_terrain.h"
#include "mesh/indoor_cells.h"
#include "mesh/level_geometry.h"
#include "mesh/outdoor_cells.h"

namespace {

bool has_surface(const Vertex& v, SurfaceKind kind) { return v.nw == static_cast<float>(kind); }

LevelMeshCache build(const WorldState& world) {
    return build_level_geometry(world, world.objects, world.depth, world.village.in_tavern != 0);
}

bool same_bytes(const LevelMeshCache& a, const LevelMeshCache& b) {
    if (a.meshes.size() != b.meshes.size() || a.lights.size() != b.lights.size() ||
        a.flame_points.size() != b.flame_points.size() || a.seed != b.seed || a.revision != b.revision)
        return false;
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        const FinishedMesh& x = a.meshes[i].mesh;
        const FinishedMesh& y = b.meshes[i].mesh;
        if (x.vertices.size() != y.vertices.size() || x.indices.size() != y.indices.size()) return false;
        if (std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(Vertex)) != 0) return false;
        if (std::memcmp(x.indices.data(), y.indices.data(), x.indices.size() * sizeof(uint16_t)) != 0) return false;
        if (std::memcmp(&a.meshes[i].centre, &b.meshes[i].centre, sizeof(Vec3)) != 0) return false;
        if (std::memcmp(&a.meshes[i].half_extents, &b.meshes[i].half_extents, sizeof(Vec3)) != 0) return false;
    }
    bool lights_same = a.lights.empty() ||
                       std::memcmp(a.lights.data(), b.lights.data(), a.lights.size() * sizeof(PointLight)) == 0;
    bool flames_same = a.flame_points.empty() || std::memcmp(a.flame_points.data(), b.flame_points.data(),
                                                             a.flame_points.size() * sizeof(FlamePoint)) == 0;
    return lights_same && flames_same;
}

// Every mesh within the batch limits, every index inside its mesh, and the
// stamp of the map.
void expect_sound(const LevelMeshCache& cache, const DepthMap& map) {
    EXPECT_EQ(cache.seed, map.seed);
    EXPECT_EQ(cache.revision, map.revision);
    size_t bad_meshes = 0, bad_indices = 0, bad_vertices = 0;
    for (const StaticMesh& m : cache.meshes) {
        size_t n = m.mesh.vertices.size();
        if (n == 0 || n > MESH_VERTEX_LIMIT || m.mesh.indices.size() > MESH_INDEX_LIMIT ||
            m.mesh.indices.size() % 3 != 0)
            ++bad_meshes;
        for (uint16_t i : m.mesh.indices) bad_indices += i >= n;
        for (const Vertex& v : m.mesh.vertices)
            bad_vertices += !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u));
    }
    EXPECT_EQ(bad_meshes, 0u);  // empty, or past the 9000 / 4400 limits
    EXPECT_EQ(bad_indices, 0u);
    EXPECT_EQ(bad_vertices, 0u);
}

// Vertices of a batch (current and finished meshes) that pass a test.
template <class Test>
size_t count_vertices(const MeshBatch& batch, Test test) {
    size_t n = 0;
    for (const FinishedMesh& m : batch.meshes)
        for (const Vertex& v : m.vertices) n += test(v) ? 1 : 0;
    for (const Vertex& v : batch.vertices) n += test(v) ? 1 : 0;
    return n;
}

size_t all_vertices(const MeshBatch& batch) {
    return count_vertices(batch, [](const Vertex&) { return true; });
}

// A cell of the map whose hash passes `want`, searched from (x0, y0) along a row.
template <class Want>
int32_t find_column(int32_t seed, int32_t x0, int32_t y, Want want) {
    for (int32_t x = x0; x < x0 + 100; ++x)
        if (want(x, cell_hash(x, y, seed))) return x;
    ADD_FAILURE() << "no cell found";
    return x0;
}

LevelCell cell_at(LevelBuild& build, int32_t x, int32_t y) {
    LevelCell cell;
    cell.x = x;
    cell.y = y;
    const float cx[4] = {float(x), float(x + 1), float(x + 1), float(x)};
    const float cz[4] = {float(y), float(y), float(y + 1), float(y + 1)};
    for (int k = 0; k < 4; ++k) cell.corner[k] = {cx[k], level_height(build, cx[k], cz[k]), cz[k]};
    cell.hash = cell_hash(x, y, build.map.seed);
    return cell;
}

}  // namespace

TEST(LevelGeometry, CellHashMatchesWorkedValues) {
    EXPECT_EQ(cell_hash(0, 0, 0), 0u);
    EXPECT_EQ(cell_hash(5, 7, 6951294), 0x741821E9u);
    EXPECT_EQ(cell_hash(-3, 2, -12345), 0x51AF67B9u);
    EXPECT_EQ(cell_hash(191, 167, 6952665), 0x5D1A4AE4u);
}

TEST(LevelGeometry, PaletteAndWallHeightByPlace) {
    struct Case {
        const char* what;
        PlaceKind place;
        uint8_t variant;  // on an arena
        uint32_t depth;
        uint8_t floor_r, wall_r, ceiling_r;
        float wall_height;
    };
    const Case cases[] = {
        {"arena 0", PlaceKind::Arena, 0, 3, 91, 119, 0, 4.35f},
        {"arena 1", PlaceKind::Arena, 1, 6, 105, 139, 0, 4.35f},
        {"arena 2", PlaceKind::Arena, 2, 9, 151, 114, 0, 4.35f},
        {"tavern", PlaceKind::Tavern, 0, 0, 160, 170, 90, 4.35f},
        {"village", PlaceKind::Village, 0, 0, 84, 72, 0, 2.3f},
        {"rooms biome 0", PlaceKind::Rooms, 0, 2, 144, 151, 88, 2.3f},
        {"rooms biome 1", PlaceKind::Rooms, 0, 5, 105, 118, 57, 2.3f},
        {"rooms biome 2", PlaceKind::Rooms, 0, 8, 151, 169, 98, 2.3f},
        {"rooms biome 3 = row 0", PlaceKind::Rooms, 0, 11, 144, 151, 88, 2.3f},
        {"valley biome 2", PlaceKind::Valley, 0, 7, 192, 85, 0, 2.3f},
        {"valley biome 3", PlaceKind::Valley, 0, 10, 143, 49, 0, 2.3f},
        {"valley biome 4 = row 0", PlaceKind::Valley, 0, 13, 78, 86, 0, 2.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DepthMap map = new_map_grid(1);
        map.place = c.place;
        map.arena_variant = c.variant;
        LevelPalette p = level_palette(map, c.depth);
        EXPECT_EQ(colour_byte(p.floor.r), c.floor_r);
        EXPECT_EQ(colour_byte(p.wall.r), c.wall_r);
        EXPECT_EQ(colour_byte(p.ceiling.r), c.ceiling_r);
        EXPECT_EQ(p.floor.a, 1.0f);
        EXPECT_EQ(level_wall_height(map), c.wall_height);
    }
}

TEST(LevelGeometry, FixedLightsInOrderWithTheirKinds) {
    DepthMap map = new_map_grid(3);
    map.torches = {{4.0f, 5.0f}};
    std::vector<LevelObject> objects;
    for (uint8_t kind = 0; kind <= 11; ++kind) {
        LevelObject o;
        o.kind = kind;
        o.x = 10.0f + kind;
        o.y = 20.0f;
        objects.push_back(o);
    }
    std::vector<PointLight> lights = level_fixed_lights(map, objects, true);
    struct Want {
        float x, y, radius, intensity;
    };
    const Want want[] = {
        {4.0f, 5.0f, 7.0f, 0.95f},  {39.6f, 45.5f, 6.6f, 1.05f}, {49.5f, 40.7f, 5.0f, 0.5f},
        {12.0f, 20.0f, 3.5f, 0.35f}, {13.0f, 20.0f, 7.0f, 1.0f},  {14.0f, 20.0f, 5.0f, 0.8f},
        {15.0f, 21.6f, 8.0f, 1.0f},  // the Elder lights from 1.6 south of itself
        {16.0f, 20.0f, 5.5f, 0.85f}, {17.0f, 20.0f, 5.5f, 0.85f}, {18.0f, 20.0f, 5.5f, 0.85f},
        {19.0f, 20.0f, 5.5f, 0.85f},
    };
    ASSERT_EQ(lights.size(), std::size(want));
    for (size_t i = 0; i < lights.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(lights[i].x, want[i].x);
        EXPECT_FLOAT_EQ(lights[i].y, want[i].y);
        EXPECT_FLOAT_EQ(lights[i].radius, want[i].radius);
        EXPECT_FLOAT_EQ(lights[i].intensity, want[i].intensity);
    }
    EXPECT_TRUE(level_fixed_lights(new_map_grid(3), {}, false).empty());
}

TEST(LevelGeometry, VillageAndTavernLightsAndFlames) {
    WorldState village = village_world();
    LevelMeshCache v = build(village);
    EXPECT_EQ(v.lights.size(), 33u);
    EXPECT_TRUE(v.flame_points.empty());
    expect_sound(v, village.map);

    WorldState tavern = tavern_world();
    LevelMeshCache t = build(tavern);
    EXPECT_EQ(t.lights.size(), 7u);
    EXPECT_EQ(t.flame_points.size(), TAVERN_FLAME_COUNT);
    expect_sound(t, tavern.map);
}

TEST(LevelGeometry, SamePlaceBuildsByteIdentical) {
    std::vector<WorldState> places;
    places.push_back(village_world());
    places.push_back(tavern_world());
    for (uint32_t depth : {1u, 2u, 3u}) places.push_back(depth_world(11, depth));
    for (const WorldState& world : places) {
        SCOPED_TRACE(world.map.seed);
        LevelMeshCache a = build(world);
        LevelMeshCache b = build(world);
        ASSERT_FALSE(a.meshes.empty());
        EXPECT_TRUE(same_bytes(a, b));
    }
}

TEST(LevelGeometry, EveryDepthOfSeveralSeedsBuildsSoundly) {
    for (uint64_t seed : {3ull, 77ull, 90210ull}) {
        for (uint32_t depth = 1; depth <= 13; ++depth) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " depth " << depth);
            WorldState world = depth_world(seed, depth);
            LevelMeshCache cache = build(world);
            EXPECT_GT(cache.meshes.size(), 10u);
            EXPECT_GE(cache.lights.size(), world.map.torches.size());
            expect_sound(cache, world.map);
        }
    }
}

// The renderer culls the level's faces turned from the eye: every triangle of
// every tier faces the side its normals point to, but the thin sheets (grass
// blades, the conifers' hanging sheets), which come as pairs laid both ways.
TEST(LevelGeometry, EveryTriangleFacesItsNormalsButTheSheetsLaidBothWays) {
    struct Place {
        const char* name;
        WorldState world;
        bool sheets;  // grass or full conifers: some triangles laid both ways
    };
    std::vector<Place> places;
    places.push_back({"village", village_world(), true});
    places.push_back({"tavern", tavern_world(), false});
    places.push_back({"snow valley", depth_world(4106, 7), true});
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const LevelMeshCache cache = build(place.world);
        size_t against = 0, pairs = 0, triangles = 0;
        for (const auto* list : {&cache.meshes, &cache.far_meshes, &cache.distant_meshes})
            for (const StaticMesh& m : *list) {
                const auto& v = m.mesh.vertices;
                const auto& ix = m.mesh.indices;
                for (size_t t = 0; t + 2 < ix.size(); t += 3) {
                    ++triangles;
                    if (t + 5 < ix.size() && ix[t] == ix[t + 3] && ix[t + 1] == ix[t + 5] && ix[t + 2] == ix[t + 4]) {
                        ++pairs;
                        t += 3;
                        continue;
                    }
                    const Vertex &a = v[ix[t]], &b = v[ix[t + 1]], &c = v[ix[t + 2]];
                    const Vec3 facing = cross(Vec3{b.x - a.x, b.y - a.y, b.z - a.z}, Vec3{c.x - a.x, c.y - a.y, c.z - a.z});
                    const Vec3 normal{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
                    against += dot(facing, normal) < 0.0f;
                }
            }
        EXPECT_GT(triangles, 1000u);
        EXPECT_EQ(against, 0u);
        if (place.sheets) EXPECT_GT(pairs, 100u);
        else EXPECT_EQ(pairs, 0u);
    }
}

TEST(LevelGeometry, CacheIsKeyedBySeedAndRevision) {
    WorldState world = village_world();
    std::shared_ptr<LevelMeshCache> cache;
    EXPECT_FALSE(level_meshes_current(cache.get(), world.map));
    EXPECT_TRUE(refresh_level_meshes(cache, world));
    ASSERT_TRUE(cache);
    const LevelMeshCache* first = cache.get();
    EXPECT_FALSE(refresh_level_meshes(cache, world));  // nothing changed
    EXPECT_EQ(cache.get(), first);
    world.map.revision += 1;  // a felled tree
    EXPECT_TRUE(refresh_level_meshes(cache, world));
    EXPECT_EQ(cache->revision, world.map.revision);
    world.map.seed += 1;
    EXPECT_TRUE(refresh_level_meshes(cache, world));
    EXPECT_EQ(cache->seed, world.map.seed);
}

TEST(IndoorCells, SolidRockEmitsNothingAndEmptyAreaGivesNoMeshes) {
    WorldState rock = rock_world(5, 40, 30);
    EXPECT_TRUE(build(rock).meshes.empty());
    WorldState none = rock_world(5, 0, 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) open_cell(none, x, y);
    EXPECT_TRUE(build(none).meshes.empty());
}

TEST(IndoorCells, ChunksOfEightCoverAnUnevenArea) {
    // 20 by 12 open cells: chunk columns of 8, 8, 4 and rows of 8, 4.
    WorldState world = rock_world(9, 20, 12);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) open_cell(world, x, y);
    LevelMeshCache cache = build(world);
    expect_sound(cache, world.map);
    std::set<std::pair<int, int>> chunks;
    for (const StaticMesh& m : cache.meshes) {
        float lo_x = m.centre.x - m.half_extents.x, hi_x = m.centre.x + m.half_extents.x;
        float lo_z = m.centre.z - m.half_extents.z, hi_z = m.centre.z + m.half_extents.z;
        int cx = int(std::floor((lo_x + 0.5f) / 8.0f));
        int cz = int(std::floor((lo_z + 0.5f) / 8.0f));
        // Each mesh stays inside one chunk (walls sit on its border cells).
        EXPECT_LE(hi_x, cx * 8 + 8 + 0.01f);
        EXPECT_LE(hi_z, cz * 8 + 8 + 0.01f);
        chunks.insert({cx, cz});
    }
    EXPECT_EQ(chunks.size(), 6u);
}

TEST(IndoorCells, OneCellPocketGetsFourWallsAndSkirtings) {
    const int32_t seed = 21;
    const int32_t y = 10;
    // A plain cell (no window, beam, stalactite or clutter) and a window cell.
    int32_t plain = find_column(seed, 9, y, [](int32_t x, uint32_t h) {
        return h % 5 != 0 && h % 29 > 3 && x % 4 != 0;
    });
    int32_t windowed = find_column(seed, 9, y, [](int32_t x, uint32_t h) {
        return h % 5 == 0 && h % 29 > 3 && x % 4 != 0;
    });
    for (int32_t x : {plain, windowed}) {
        SCOPED_TRACE(x);
        WorldState world = rock_world(seed, 120, 60);
        open_cell(world, x, y);
        LevelMeshCache cache = build(world);
        ASSERT_FALSE(cache.meshes.empty());  // four windows pass one mesh's index limit
        std::vector<Vertex> vertices;
        for (const StaticMesh& m : cache.meshes)
            vertices.insert(vertices.end(), m.mesh.vertices.begin(), m.mesh.vertices.end());
        size_t masonry = 0, glass = 0;
        std::set<std::tuple<float, float>> wall_normals;
        for (const Vertex& v : vertices) {
            if (has_surface(v, SURFACE_MASONRY)) {
                ++masonry;
                wall_normals.insert({v.nx, v.nz});
            }
            if (v.v == 0.1f) ++glass;  // window glass is slightly emissive
        }
        EXPECT_EQ(masonry, 16u);            // four wall quads
        EXPECT_EQ(wall_normals.size(), 4u);  // facing four ways into the cell
        size_t skirt_front = 0, skirt_top = 0;
        for (const Vertex& v : vertices) {
            if (!has_surface(v, SURFACE_PLAIN) || v.v != 0.0f) continue;
            if (v.ny == 1.0f && v.y > 0.2f && v.y < 0.25f) ++skirt_top;
            if (v.ny == 0.0f && v.y <= 0.2201f && v.u == 0.0f) ++skirt_front;
        }
        EXPECT_EQ(skirt_top, 16u);
        EXPECT_EQ(skirt_front, 16u);
        EXPECT_EQ(glass, x == windowed ? 4u * 4u * 3u : 0u);  // four windows of four panes
    }
}

// A one-cell pocket with a torch inside it, off its centre: every corner
// of the floor takes the light 0.95 s(1 - d / 7) of its own sample point, 30 %
// of the way in from that corner (s(u) = u^2 (3 - 2u), d the distance to the
// torch); the ceiling takes half of it, and a wall face its two ground
// corners' values at the foot and 0.8 of them at the top. The torch near
// the north-west corner makes the four values differ, so a light taken from
// another corner shows.
TEST(IndoorCells, CornersTakeTheLightOfTheirOwnSamplePoint) {
    const int32_t seed = 21;
    const int32_t y = 10;
    const int32_t x = find_column(seed, 9, y, [](int32_t cx, uint32_t h) {
        return h % 5 != 0 && h % 29 > 3 && cx % 4 != 0;
    });
    WorldState world = rock_world(seed, 120, 60);
    open_cell(world, x, y);
    const float tx = float(x) + 0.1f, ty = float(y) + 0.2f;
    world.map.torches = {Vec2{tx, ty}};
    LevelMeshCache cache = build(world);
    ASSERT_EQ(cache.lights.size(), 1u);

    // Corners in the order (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
    const double corner_x[4] = {0, 1, 1, 0}, corner_z[4] = {0, 0, 1, 1};
    double want[4];
    for (int k = 0; k < 4; ++k) {
        const double sx = x + 0.15 + 0.7 * corner_x[k], sz = y + 0.15 + 0.7 * corner_z[k];
        const double d = std::hypot(sx - tx, sz - ty);
        const double u = 1.0 - d / 7.0;
        want[k] = 0.95 * u * u * (3.0 - 2.0 * u);
    }
    // Worked by hand for the nearest and the farthest sample: d = 0.0707 and
    // 0.9925, giving 0.94971 and 0.89812.
    EXPECT_NEAR(want[0], 0.94971, 1e-4);
    EXPECT_NEAR(want[2], 0.89812, 1e-4);

    auto corner_of = [&](const Vertex& v) {
        for (int k = 0; k < 4; ++k)
            if (std::fabs(v.x - float(x + corner_x[k])) < 1e-4f && std::fabs(v.z - float(y + corner_z[k])) < 1e-4f)
                return k;
        return -1;
    };
    int floor_corners = 0, ceiling_corners = 0, wall_feet = 0, wall_tops = 0;
    for (const StaticMesh& m : cache.meshes) {
        for (const Vertex& v : m.mesh.vertices) {
            const int k = corner_of(v);
            if (k < 0) continue;
            SCOPED_TRACE(testing::Message() << "corner " << k << " at height " << v.y);
            if (has_surface(v, SURFACE_FLAGSTONES) && v.ny == 1.0f) {
                EXPECT_NEAR(v.u, want[k], 1e-5);
                ++floor_corners;
            } else if (has_surface(v, SURFACE_FLAGSTONES) && v.ny == -1.0f) {
                EXPECT_NEAR(v.u, 0.5 * want[k], 1e-5);
                ++ceiling_corners;
            } else if (has_surface(v, SURFACE_MASONRY)) {
                const bool top = v.y > 1.0f;
                EXPECT_NEAR(v.u, (top ? 0.8 : 1.0) * want[k], 1e-5);
                ++(top ? wall_tops : wall_feet);
            }
        }
    }
    EXPECT_EQ(floor_corners, 4);
    EXPECT_EQ(ceiling_corners, 4);
    EXPECT_EQ(wall_feet, 8);  // four walls, two feet each
    EXPECT_EQ(wall_tops, 8);
}

TEST(IndoorCells, TavernBuildsWallsButNoFurnishings) {
    // The cells alone (the tavern flag adds the furniture, which has glass of
    // its own), with and without the interior flag.
    WorldState tavern = tavern_world();
    tavern.village.in_tavern = 0;
    WorldState plain = tavern_world();
    plain.map.place = PlaceKind::Rooms;  // the same room as an ordinary indoor place
    plain.village.in_tavern = 0;
    plain.depth = 2;
    LevelMeshCache with_flag = build(tavern);
    LevelMeshCache without = build(plain);
    auto count = [](const LevelMeshCache& c, auto test) {
        size_t n = 0;
        for (const StaticMesh& m : c.meshes)
            for (const Vertex& v : m.mesh.vertices) n += test(v);
        return n;
    };
    auto glass = [](const Vertex& v) { return v.v == 0.1f && has_surface(v, SURFACE_PLAIN); };
    auto wall = [](const Vertex& v) { return has_surface(v, SURFACE_MASONRY) && v.y > 4.3f; };
    EXPECT_EQ(count(with_flag, glass), 0u);
    EXPECT_GT(count(without, glass), 0u);
    // The walls reach the high ceiling: the room's perimeter is 2 (22 + 15)
    // cells, the room's last row (52) lying beyond the fresh grid's 52 active
    // rows.
    EXPECT_EQ(count(with_flag, wall), 2u * 74u);
    auto floor_of_row_52 = [](const Vertex& v) {
        return has_surface(v, SURFACE_FLAGSTONES) && v.ny == 1.0f && v.z > 52.0f;
    };
    EXPECT_EQ(count(with_flag, floor_of_row_52), 22u * 2u);  // the far corners of row 52's quads
}

TEST(IndoorCells, StalactitesOnlyInsideRooms) {
    // A room from (10, 10) of 12 by 10 and a corridor along row 15 east of it;
    // the map seed is chosen so that a cell of each kind would grow
    // stalactites by its hash.
    const Room room{10, 10, 12, 10};
    auto strictly_inside = [&](int32_t x, int32_t y) {
        return room.x < x && x < room.x + room.w - 1 && room.y < y && y < room.y + room.h - 1;
    };
    auto chosen = [](int32_t x, int32_t y, int32_t seed) { return cell_hash(x, y, seed) % 37 == 5; };
    int32_t seed = 1;
    for (; seed < 1000; ++seed) {
        bool inside = false, border = false, corridor = false;
        for (int32_t y = 10; y < 20; ++y)
            for (int32_t x = 10; x < 22; ++x)
                if (chosen(x, y, seed)) (strictly_inside(x, y) ? inside : border) = true;
        for (int32_t x = 22; x < 60; ++x) corridor = corridor || chosen(x, 15, seed);
        if (inside && border && corridor) break;
    }
    ASSERT_LT(seed, 1000);
    WorldState world = rock_world(seed, 100, 60);
    world.map.rooms = {room};
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 10; x < 22; ++x) open_cell(world, x, y);
    for (int32_t x = 22; x < 60; ++x) open_cell(world, x, 15);
    LevelBuild build = make_level_build(world.map, {}, 2);
    size_t inside = 0, border = 0, corridor = 0;
    for (int32_t y = 10; y < 20; ++y) {
        for (int32_t x = 10; x < 60; ++x) {
            if (floor_at(world.map, x, y) == 0 || !chosen(x, y, seed)) continue;
            MeshBatch batch = make_mesh_batch(10);
            build_indoor_cell(build, cell_at(build, x, y), batch);
            size_t hanging = count_vertices(batch, [](const Vertex& v) {
                return has_surface(v, SURFACE_STRATIFIED_ROCK) && v.u == 0.49f;
            });
            if (x >= 22) corridor += hanging;
            else if (strictly_inside(x, y)) inside += hanging;
            else border += hanging;
        }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(border, 0u);
    EXPECT_EQ(corridor, 0u);
}

TEST(IndoorCells, StalactitesTakeTheColourOfTheBiomesPaletteRow) {
    // One room and a seed whose hash hangs stalactites in one of its inner
    // cells; the same cell built for every biome. The three palette rows
    // repeat every three biomes: a grey violet, a grey teal and a rust.
    const Room room{10, 10, 12, 10};
    int32_t seed = 1, cx = 0, cy = 0;
    for (; seed < 1000 && cx == 0; ++seed)
        for (int32_t y = 11; y < 19 && cx == 0; ++y)
            for (int32_t x = 11; x < 21 && cx == 0; ++x)
                if (cell_hash(x, y, seed) % 37 == 5) cx = x, cy = y;
    ASSERT_NE(cx, 0);
    WorldState world = rock_world(seed - 1, 40, 30);
    world.map.rooms = {room};
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 10; x < 22; ++x) open_cell(world, x, y);
    const struct {
        uint32_t biome;
        uint8_t r, g, b;
    } cases[] = {{0, 104, 93, 111}, {1, 84, 112, 113}, {2, 139, 84, 64},
                 {3, 104, 93, 111}, {4, 84, 112, 113}, {5, 139, 84, 64}};
    for (const auto& c : cases) {
        LevelBuild build = make_level_build(world.map, {}, 2);
        build.biome = c.biome;
        MeshBatch batch = make_mesh_batch(10);
        build_indoor_cell(build, cell_at(build, cx, cy), batch);
        auto hangs = [](const Vertex& v) { return has_surface(v, SURFACE_STRATIFIED_ROCK) && v.u == 0.49f; };
        const size_t hanging = count_vertices(batch, hangs);
        const size_t coloured = count_vertices(
            batch, [&](const Vertex& v) { return hangs(v) && v.r == c.r && v.g == c.g && v.b == c.b; });
        EXPECT_GT(hanging, 0u) << "biome " << c.biome;
        EXPECT_EQ(coloured, hanging) << "biome " << c.biome;
    }
}

TEST(OutdoorCells, RimBandIsFixedLitRock) {
    WorldState valley = depth_world(8, 1);
    ASSERT_TRUE(is_valley(valley.map));
    LevelBuild build = make_level_build(valley.map, {}, 1);
    struct Case {
        int32_t x, y;
        bool rim;
    };
    int32_t w = int32_t(valley.map.width), h = int32_t(valley.map.height);
    const Case cases[] = {{0, 0, true}, {19, 80, true}, {20, 80, false}, {w - 20, 80, true},
                          {w - 21, 80, false}, {90, h - 20, true}, {90, 19, true}, {90, 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(outdoor_rim_cell(valley.map, c.x, c.y), c.rim);
        MeshBatch batch = make_mesh_batch(10);
        build_outdoor_cell(build, cell_at(build, c.x, c.y), batch);
        ASSERT_GE(batch.vertices.size(), 4u);
        const Vertex& first = batch.vertices[0];
        if (c.rim) {
            EXPECT_EQ(first.nw, SURFACE_STRATIFIED_ROCK);
            EXPECT_FLOAT_EQ(first.u, 0.55f);
            // Nothing but the sheet and perhaps a ledge of two slabs.
            EXPECT_TRUE(batch.vertices.size() == 4u || batch.vertices.size() == 4u + 2u * 91u);
        } else {
            EXPECT_TRUE(has_surface(first, SURFACE_EARTH) || has_surface(first, SURFACE_GLOWING_VEINS));
        }
    }
    // The village's southern slopes are rock wherever they lie; other maps
    // without the valley flag have no rim.
    WorldState village = village_world();
    EXPECT_TRUE(outdoor_rim_cell(village.map, 60, 89));
    EXPECT_FALSE(outdoor_rim_cell(village.map, 60, 88));
    EXPECT_FALSE(outdoor_rim_cell(village.map, 0, 0));
}

TEST(OutdoorCells, GroundSheetSurfaceAndPathColour) {
    // A flat outdoor map (no valley): a path strip through open ground.
    WorldState world = rock_world(12, 40, 40);
    world.map.place = PlaceKind::Village;
    for (int32_t y = 5; y < 35; ++y)
        for (int32_t x = 5; x < 35; ++x) open_cell(world, x, y);
    for (int32_t y = 5; y < 35; ++y)
        for (int32_t x = 18; x < 22; ++x) world.map.path[x + MAP_WIDTH * y] = 1;
    for (uint32_t depth : {1u, 10u}) {  // biome 0 and biome 3
        SCOPED_TRACE(depth);
        LevelBuild build = make_level_build(world.map, {}, depth);
        MeshBatch on_path = make_mesh_batch(10), off_path = make_mesh_batch(10);
        build_outdoor_cell(build, cell_at(build, 19, 20), on_path);
        build_outdoor_cell(build, cell_at(build, 8, 20), off_path);
        EXPECT_EQ(on_path.vertices[0].nw, SURFACE_EARTH);
        EXPECT_EQ(off_path.vertices[0].nw, depth == 10 ? SURFACE_GLOWING_VEINS : SURFACE_EARTH);
        // A corner inside the strip takes the pure path colour times its tone.
        Colour path = depth == 1 ? colour_from_bytes(111, 90, 65) : colour_from_bytes(89, 54, 48);
        const Vertex& corner = on_path.vertices[0];  // (19, 20): four path cells around it
        float tone = float(cell_hash(19, 20, 12) % 33) / 100.0f + 0.86f;
        EXPECT_NEAR(corner.r, colour_byte(std::min(1.0f, tone * path.r)), 1);
        // Biome 3 grows no grass; biome 0 does on some open cell.
        size_t blades = 0;
        for (int32_t x = 6; x < 17; ++x) {
            MeshBatch b = make_mesh_batch(10);
            build_outdoor_cell(build, cell_at(build, x, 12), b);
            blades += all_vertices(b) - 4;
        }
        if (depth == 10) EXPECT_EQ(blades, 0u);
        else EXPECT_GT(blades, 0u);
    }
}

namespace {

// A blade of grass as the eye sees it: a thin upright triangle, its two foot
// corners 0.09 apart at one height and its tip straight above the middle of
// them, 0.16 to 0.27 higher. Answers the cell the blade stands in, or
// nothing for any other triangle.
std::optional<std::pair<int32_t, int32_t>> blade_cell(const Vertex& a, const Vertex& b, const Vertex& c) {
    const Vertex* v[3] = {&a, &b, &c};
    for (int tip = 0; tip < 3; ++tip) {
        const Vertex& t = *v[tip];
        const Vertex& f0 = *v[(tip + 1) % 3];
        const Vertex& f1 = *v[(tip + 2) % 3];
        const float width = std::hypot(f1.x - f0.x, f1.z - f0.z);
        const float rise = t.y - f0.y;
        if (std::fabs(f0.y - f1.y) < 1e-5f && std::fabs(width - 0.09f) < 1e-3f &&
            std::fabs(t.x - 0.5f * (f0.x + f1.x)) < 1e-4f && std::fabs(t.z - 0.5f * (f0.z + f1.z)) < 1e-4f &&
            rise > 0.155f && rise < 0.275f)
            return std::pair{int32_t(std::floor(t.x)), int32_t(std::floor(t.z))};
    }
    return std::nullopt;
}

// Blade triangles per cell (x + MAP_WIDTH · y) in a list of meshes.
std::vector<uint32_t> blades_by_cell(const std::vector<StaticMesh>& meshes) {
    std::vector<uint32_t> blades(size_t(MAP_CELLS), 0);
    for (const StaticMesh& m : meshes) {
        const std::vector<uint16_t>& index = m.mesh.indices;
        const std::vector<Vertex>& vertex = m.mesh.vertices;
        for (size_t k = 0; k + 2 < index.size(); k += 3) {
            const auto cell = blade_cell(vertex[index[k]], vertex[index[k + 1]], vertex[index[k + 2]]);
            if (cell && cell_in_range(cell->first, cell->second))
                ++blades[size_t(cell->first) + size_t(MAP_WIDTH) * size_t(cell->second)];
        }
    }
    return blades;
}

}  // namespace

// Grass grows on the open ground of the green places (the village and the
// valleys of the first two biomes) but never on a worn path: the whole
// level built as the game builds it, every blade of its near meshes found
// by its shape. Every open cell off the paths and off the rim has blades;
// no path cell has one; the far meshes have none at all.
TEST(OutdoorCells, NoGrassOnThePaths) {
    struct Case {
        const char* name;
        WorldState world;
    };
    Case cases[] = {{"village", village_world()}, {"valley of biome 0", depth_world(31, 1)},
                    {"valley of biome 1", depth_world(4106, 4)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DepthMap& map = c.world.map;
        ASSERT_TRUE(is_outdoor(map));
        ASSERT_LE(level_biome(c.world.depth) % 4, 1u);
        const LevelMeshCache cache = build(c.world);
        const std::vector<uint32_t> near = blades_by_cell(cache.meshes);
        const std::vector<uint32_t> far = blades_by_cell(cache.far_meshes);
        size_t grass_cells = 0, grass_cells_with_blades = 0, path_cells = 0, path_cells_with_blades = 0;
        size_t far_blades = 0;
        std::ostringstream first_bladed_paths;
        for (uint32_t n : far) far_blades += n;
        for (int32_t y = 0; y < int32_t(map.height); ++y)
            for (int32_t x = 0; x < int32_t(map.width); ++x) {
                if (floor_at(map, x, y) == 0 || outdoor_rim_cell(map, x, y)) continue;
                const uint32_t n = near[size_t(x) + size_t(MAP_WIDTH) * size_t(y)];
                if (path_at(map, x, y) != 0) {
                    ++path_cells;
                    if (n > 0 && path_cells_with_blades++ < 3)
                        first_bladed_paths << " (" << x << ", " << y << "): " << n;
                } else {
                    ++grass_cells;
                    grass_cells_with_blades += n > 0;
                }
            }
        EXPECT_GT(path_cells, 100u);
        EXPECT_EQ(path_cells_with_blades, 0u) << "blade triangles on path cells, the first:" << first_bladed_paths.str();
        EXPECT_GT(grass_cells, 1000u);
        EXPECT_EQ(grass_cells_with_blades, grass_cells);
        EXPECT_EQ(far_blades, 0u);
    }
}

TEST(ArenaTerrain, SolidCellsGetTheSheetLitFromBelowAndHallIsFlagged) {
    WorldState world = depth_world(5, 3);
    ASSERT_TRUE(is_arena(world.map));
    LevelBuild build = make_level_build(world.map, {}, 3);
    // A solid slope cell far from the road: its sheet's light is 0 + 0.23.
    int32_t x = 120, y = 100;
    ASSERT_EQ(floor_at(world.map, x, y), 0);
    MeshBatch batch = make_mesh_batch(10);
    build_arena_cell(build, cell_at(build, x, y), batch);
    ASSERT_GE(batch.vertices.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(batch.vertices[k].u, 0.23f);
    EXPECT_EQ(batch.vertices[0].nw, SURFACE_STRATIFIED_ROCK);

    // Every cell of the hall rectangle, open or not, gets one flagstone quad.
    LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    size_t flagstones = 0;
    for (const StaticMesh& m : cache.meshes)
        for (const Vertex& v : m.mesh.vertices) flagstones += has_surface(v, SURFACE_FLAGSTONES);
    Room hall = world.map.rooms[world.map.exit_room];
    EXPECT_EQ(flagstones, size_t(hall.w * hall.h) * 4u);
}

TEST(ArenaTerrain, RoadLineMeetsHallAndEntryAtThirtySix) {
    for (uint64_t v = 0; v < 3; ++v) {
        EXPECT_FLOAT_EQ(arena_road_line(v, 20.0f), 36.0f);
        EXPECT_FLOAT_EQ(arena_road_line(v, 115.0f), 36.0f);
        EXPECT_GT(std::fabs(arena_road_line(v, 70.0f) - 36.0f), 1.0f);
    }
}

TEST(ArenaStructures, GateOpeningWidthAndMissingOpening) {
    WorldState world = depth_world(5, 3);
    GateOpening normal = find_gate_opening(world.map);
    ASSERT_TRUE(normal.present);
    EXPECT_GT(normal.cells, 1);

    // One open cell at x 30 of row 31: w = 1.08, centre 30.5.
    for (int32_t x = 0; x < MAP_WIDTH; ++x) world.map.floor[x + MAP_WIDTH * 31] = 0;
    open_cell(world, 30, 31);
    GateOpening one = find_gate_opening(world.map);
    ASSERT_TRUE(one.present);
    EXPECT_FLOAT_EQ(one.half_width, 1.08f);
    EXPECT_FLOAT_EQ(one.centre, 30.5f);

    // A blocking feature closes the cell; then there is no opening at all and
    // only the keep is built, without failing.
    world.map.blocked[30 + MAP_WIDTH * 31] = 1;
    EXPECT_FALSE(find_gate_opening(world.map).present);
    LevelBuild build = make_level_build(world.map, {}, 3);
    MeshBatch without = make_mesh_batch(10);
    build_arena_gate_and_keep(build, without);
    world.map.blocked[30 + MAP_WIDTH * 31] = 0;
    LevelBuild build2 = make_level_build(world.map, {}, 3);
    MeshBatch with = make_mesh_batch(10);
    build_arena_gate_and_keep(build2, with);
    EXPECT_GT(all_vertices(without), 0u);
    EXPECT_GT(all_vertices(with), all_vertices(without));
    // The towers stand 1.63 either side of the gate centre: banner rods end at
    // x_p ± 0.44 at z 31.51.
    std::set<float> rod_ends;
    for (const FinishedMesh& m : with.meshes)
        for (const Vertex& v : m.vertices)
            if (has_surface(v, SURFACE_METAL)) rod_ends.insert(std::round(v.x * 100.0f) / 100.0f);
    for (const Vertex& v : with.vertices)
        if (has_surface(v, SURFACE_METAL)) rod_ends.insert(std::round(v.x * 100.0f) / 100.0f);
    EXPECT_TRUE(rod_ends.count(std::round((30.5f - 1.63f - 0.44f) * 100.0f) / 100.0f));
    EXPECT_TRUE(rod_ends.count(std::round((30.5f + 1.63f + 0.44f) * 100.0f) / 100.0f));
}

TEST(ArenaStructures, OnlyVariantZeroTowersLackAFinial) {
    WorldState world = depth_world(5, 3);
    size_t counts[3];
    for (uint64_t v = 0; v < 3; ++v) {
        world.map.arena_variant = uint8_t(v);
        LevelBuild build = make_level_build(world.map, {}, 3);
        MeshBatch batch = make_mesh_batch(10);
        build_arena_gate_and_keep(build, batch);
        counts[v] = all_vertices(batch);
    }
    // Two towers, each a cone and its cap of 2 × 13 vertices at detail 12.
    EXPECT_EQ(counts[1], counts[0] + 2u * 2u * 2u * 13u);
    EXPECT_EQ(counts[2], counts[1]);
}

TEST(ArenaStructures, RoadStartsWholeThenMissesAFewCobbles) {
    for (uint32_t depth : {3u, 6u, 9u}) {
        SCOPED_TRACE(depth);
        WorldState world = depth_world(17, depth);
        LevelBuild build = make_level_build(world.map, {}, depth);
        MeshBatch batch = make_mesh_batch(10);
        build_arena_road(build, batch);
        std::vector<FinishedMesh> meshes = take_meshes(batch);
        EXPECT_GE(meshes.size(), size_t(ROAD_ROWS / ROAD_ROWS_PER_PIECE));
        // Each cobble's top is eight triangles around its centre (light 0.54);
        // the centre is every top triangle's third corner.
        std::set<std::tuple<float, float, float>> centres;
        for (const FinishedMesh& m : meshes) {
            ASSERT_LE(m.vertices.size(), MESH_VERTEX_LIMIT);
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                const Vertex& c = m.vertices[m.indices[i + 2]];
                if (c.u == 0.54f && has_surface(c, SURFACE_FRACTURED_ROCK)) centres.insert({c.x, c.y, c.z});
            }
        }
        size_t early = 0;
        for (const auto& c : centres) early += std::get<2>(c) < 32.43f;
        EXPECT_EQ(early, 35u);  // rows 0 to 6, five cobbles each
        EXPECT_LT(centres.size(), 1050u);
        EXPECT_GT(centres.size(), 950u);
    }
}

TEST(ArenaStructures, HallRingAroundTheExitRoomCentre) {
    WorldState world = depth_world(5, 6);  // a Hollow King depth
    LevelBuild build = make_level_build(world.map, {}, 6);
    MeshBatch batch = make_mesh_batch(10);
    build_hall_ring(build, batch);
    Room hall = world.map.rooms[world.map.exit_room];
    float cx = hall.x + hall.w / 2.0f, cz = hall.y + hall.h / 2.0f;
    size_t n = 0;
    for (const Vertex& v : batch.vertices) {
        float r = std::hypot(v.x - cx, v.z - cz);
        EXPECT_GE(r, 3.29f);
        EXPECT_LE(r, 4.56f);
        EXPECT_EQ(v.r, colour_byte(colour_from_bytes(141, 89, 104).r));  // the Hollow King's colour
        ++n;
    }
    EXPECT_EQ(n, 2u * 48u * 4u + 12u * 3u);
}
