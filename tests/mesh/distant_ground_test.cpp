// The distant meshes' ground laid in blocks: on the terrain, covering each
// cell once, meeting finer neighbours along the chunk's edge without a crack,
// with the ground's own colours, and far lighter than a sheet of single cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/terrain.h"
#include "mesh/level_geometry.h"
#include "mesh/outdoor_cells.h"
#include "tests/mesh/level_fixtures.h"

namespace {

std::vector<Vertex> vertices_in_order(const MeshBatch& batch) {
    std::vector<Vertex> out;
    for (const FinishedMesh& m : batch.meshes)
        for (uint16_t i : m.indices) out.push_back(m.vertices[i]);
    return out;
}

bool is_ground(const Vertex& v) {
    return v.nw == float(SURFACE_EARTH) || v.nw == float(SURFACE_GLOWING_VEINS);
}

using Point = std::pair<int32_t, int32_t>;
using Edge = std::pair<Point, Point>;

}  // namespace

// Every chunk of three valleys (each biome but the snow's, which the others
// share the rules with) and the village: each triangle's corners are lattice
// points on the terrain, its plan area positive (the fine sheet's turn), the
// areas add up to one a cell, and every unit step of the chunk's edge is a
// triangle's side, so a chunk of single cells beside it meets it point for
// point. An inner chunk of one kind is 16 blocks in 48 triangles; the whole
// map comes to well under two a cell.
TEST(DistantGround, BlocksOnTheTerrainWithoutCracks) {
    struct Case {
        const char* name;
        WorldState world;
    } cases[] = {{"valley depth 4", depth_world(4106, 4)},
                 {"valley depth 10", depth_world(4106, 10)},
                 {"valley depth 7", depth_world(4106, 7)},
                 {"village", village_world()}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuild build = make_level_build(c.world.map, {}, c.world.depth);
        const int32_t columns = int32_t(std::min<uint64_t>(c.world.map.width, MAP_WIDTH));
        const int32_t rows = int32_t(std::min<uint64_t>(c.world.map.height, MAP_HEIGHT));
        size_t triangles = 0, cells = 0, inner_chunks = 0;
        for (int32_t y0 = 0; y0 < rows; y0 += LEVEL_CHUNK)
            for (int32_t x0 = 0; x0 < columns; x0 += LEVEL_CHUNK) {
                const int32_t xe = std::min(x0 + LEVEL_CHUNK, columns), ye = std::min(y0 + LEVEL_CHUNK, rows);
                MeshBatch batch = make_mesh_batch(10);
                build_distant_ground(build, x0, y0, xe, ye, batch);
                finish_batch(batch);
                const std::vector<Vertex> v = vertices_in_order(batch);
                ASSERT_EQ(v.size() % 3, 0u);
                double plan_area = 0;
                std::map<Edge, int> edges;
                for (size_t i = 0; i < v.size(); i += 3) {
                    Point p[3];
                    for (int k = 0; k < 3; ++k) {
                        const Vertex& q = v[i + size_t(k)];
                        ASSERT_EQ(q.x, std::floor(q.x));
                        ASSERT_EQ(q.z, std::floor(q.z));
                        ASSERT_NEAR(q.y, ground_height(c.world.map, q.x, q.z), 1e-4f) << q.x << "," << q.z;
                        ASSERT_TRUE(q.x >= float(x0) && q.x <= float(xe) && q.z >= float(y0) && q.z <= float(ye));
                        p[k] = {int32_t(q.x), int32_t(q.z)};
                    }
                    const double twice = double(p[1].first - p[0].first) * double(p[2].second - p[0].second) -
                                         double(p[2].first - p[0].first) * double(p[1].second - p[0].second);
                    EXPECT_GT(twice, 0.0) << "a flat or turned triangle at " << p[0].first << "," << p[0].second;
                    plan_area += 0.5 * twice;
                    for (int k = 0; k < 3; ++k) {
                        Point a = p[k], b = p[(k + 1) % 3];
                        if (b < a) std::swap(a, b);
                        ++edges[{a, b}];
                    }
                }
                const size_t chunk_cells = size_t(xe - x0) * size_t(ye - y0);
                EXPECT_NEAR(plan_area, double(chunk_cells), 1e-6) << "chunk " << x0 << "," << y0;
                // Each unit step along the chunk's edge is one triangle's side.
                for (int32_t x = x0; x < xe; ++x)
                    for (int32_t y : {int32_t(y0), int32_t(ye)}) EXPECT_EQ((edges[{{x, y}, {x + 1, y}}]), 1) << x << "," << y;
                for (int32_t y = y0; y < ye; ++y)
                    for (int32_t x : {int32_t(x0), int32_t(xe)}) EXPECT_EQ((edges[{{x, y}, {x, y + 1}}]), 1) << x << "," << y;
                const size_t n = v.size() / 3;
                triangles += n;
                cells += chunk_cells;
                // A full chunk away from the rim in the crypt's valley is all earth.
                if (std::string(c.name) == "valley depth 4" && x0 >= 24 && y0 >= 24 && xe <= 168 && ye <= 144 &&
                    chunk_cells == 64) {
                    EXPECT_EQ(n, 48u) << "chunk " << x0 << "," << y0;
                    ++inner_chunks;
                }
            }
        EXPECT_LT(triangles, cells * 3 / 2);
        if (std::string(c.name) == "valley depth 4") {
            EXPECT_GT(inner_chunks, 50u);
        }
    }
}

// The blocks take the ground's colours at their corners from the same rule
// as the single cells of the far meshes: where both have a ground point, the
// colours are the same.
TEST(DistantGround, ColoursOfTheFineSheet) {
    const WorldState world = depth_world(4106, 10);
    const LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    std::map<Point, std::array<uint8_t, 3>> fine;
    for (const StaticMesh& m : cache.far_meshes)
        for (const Vertex& v : m.mesh.vertices)
            if (is_ground(v) && v.ny == 1.0f && v.x == std::floor(v.x) &&
                v.z == std::floor(v.z))
                fine[{int32_t(v.x), int32_t(v.z)}] = {v.r, v.g, v.b};
    size_t compared = 0;
    for (const StaticMesh& m : cache.distant_meshes)
        for (const Vertex& v : m.mesh.vertices) {
            if (!is_ground(v) || v.ny != 1.0f) continue;
            const auto it = fine.find({int32_t(v.x), int32_t(v.z)});
            if (it == fine.end()) continue;
            EXPECT_EQ(v.r, it->second[0]);
            EXPECT_EQ(v.g, it->second[1]);
            EXPECT_EQ(v.b, it->second[2]);
            ++compared;
        }
    EXPECT_GT(compared, 10000u);
}

// The full, middle and far meshes of a chunk know where each of its cells begins:
// the starts climb to the mesh's end, and the triangles between two starts
// lie on that cell (their mean centre, for nearly every cell: a tree may
// lean over its neighbours; cells one off would put almost none there).
TEST(ChunkCells, EachCellIsOneRunOfIndices) {
    const WorldState world = depth_world(4106, 4);
    const LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    ASSERT_EQ(cache.mesh_cells.size(), cache.meshes.size());
    ASSERT_EQ(cache.far_cells.size(), cache.far_meshes.size());
    ASSERT_EQ(cache.mid_cells.size(), cache.mid_meshes.size());
    ASSERT_FALSE(cache.mid_meshes.empty());
    size_t cells_checked = 0, cells_in_place = 0;
    struct Tier {
        const std::vector<StaticMesh>& meshes;
        const std::vector<ChunkCellStarts>& cells;
        const std::vector<int32_t>& chunk;
    };
    const Tier tiers[] = {{cache.meshes, cache.mesh_cells, cache.mesh_chunk},
                          {cache.mid_meshes, cache.mid_cells, cache.mid_chunk},
                          {cache.far_meshes, cache.far_cells, cache.far_chunk}};
    for (const Tier& tier : tiers) {
        const std::vector<StaticMesh>& meshes = tier.meshes;
        const std::vector<ChunkCellStarts>& cells = tier.cells;
        const std::vector<int32_t>& chunk = tier.chunk;
        for (size_t i = 0; i < meshes.size(); ++i) {
            const std::vector<uint16_t>& index = meshes[i].mesh.indices;
            const std::vector<Vertex>& vertex = meshes[i].mesh.vertices;
            ASSERT_EQ(cells[i][CHUNK_CELLS], index.size());
            ASSERT_GE(chunk[i], 0);
            const int32_t x0 = (chunk[i] % cache.chunk_columns) * LEVEL_CHUNK;
            const int32_t y0 = (chunk[i] / cache.chunk_columns) * LEVEL_CHUNK;
            for (int32_t c = 0; c < CHUNK_CELLS; ++c) {
                ASSERT_LE(cells[i][size_t(c)], cells[i][size_t(c) + 1]);
                ASSERT_EQ(cells[i][size_t(c)] % 3, 0u);
                double x = 0, z = 0;
                size_t n = 0;
                for (uint32_t k = cells[i][size_t(c)]; k < cells[i][size_t(c) + 1]; k += 3, ++n) {
                    x += (vertex[index[k]].x + vertex[index[k + 1]].x + vertex[index[k + 2]].x) / 3.0;
                    z += (vertex[index[k]].z + vertex[index[k + 1]].z + vertex[index[k + 2]].z) / 3.0;
                }
                if (n < 6) continue;
                const double cx = double(x0 + c % LEVEL_CHUNK) + 0.5, cz = double(y0 + c / LEVEL_CHUNK) + 0.5;
                cells_in_place += std::fabs(x / double(n) - cx) < 0.5 && std::fabs(z / double(n) - cz) < 0.5;
                ++cells_checked;
            }
        }
    }
    EXPECT_GT(cells_checked, 10000u);
    EXPECT_GT(cells_in_place, cells_checked * 19 / 20);
}

// The detailed things (the trees beside the paths, the rounded stones) lie
// apart from the rest of a chunk's full meshes, and the middle meshes hold
// the same things, cell by cell, in a lighter form: wherever a chunk's cell
// has the one it has the other, with fewer triangles.
TEST(ChunkCells, TheDetailedThingsHaveALighterFormInTheSameCells) {
    const WorldState world = depth_world(4106, 4);
    const LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    ASSERT_EQ(cache.mesh_detailed.size(), cache.meshes.size());
    const size_t chunks = size_t(cache.chunk_columns) * size_t(cache.chunk_rows);
    // Triangles per chunk and cell: the full form, the lighter form.
    std::vector<std::array<uint32_t, CHUNK_CELLS>> full(chunks), light(chunks);
    size_t detailed_meshes = 0;
    for (size_t i = 0; i < cache.meshes.size(); ++i) {
        if (!cache.mesh_detailed[i]) continue;
        ++detailed_meshes;
        for (int c = 0; c < CHUNK_CELLS; ++c)
            full[size_t(cache.mesh_chunk[i])][size_t(c)] += (cache.mesh_cells[i][size_t(c) + 1] - cache.mesh_cells[i][size_t(c)]) / 3;
    }
    for (size_t i = 0; i < cache.mid_meshes.size(); ++i)
        for (int c = 0; c < CHUNK_CELLS; ++c)
            light[size_t(cache.mid_chunk[i])][size_t(c)] += (cache.mid_cells[i][size_t(c) + 1] - cache.mid_cells[i][size_t(c)]) / 3;
    ASSERT_GT(detailed_meshes, 0u);
    size_t cells_with_trees = 0;
    for (size_t k = 0; k < chunks; ++k)
        for (int c = 0; c < CHUNK_CELLS; ++c) {
            const uint32_t f = full[k][size_t(c)], l = light[k][size_t(c)];
            EXPECT_EQ(f > 0, l > 0) << "chunk " << k << " cell " << c;
            if (f == 0) continue;
            ++cells_with_trees;
            EXPECT_LT(l, f) << "chunk " << k << " cell " << c;
        }
    EXPECT_GT(cells_with_trees, 100u);
}

// Each distant mesh knows where its ground begins: everything after is the
// ground (corners on the terrain's lattice), and the props come before.
TEST(DistantGround, TheGroundComesAfterTheProps) {
    const WorldState world = depth_world(4106, 7);
    const LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    ASSERT_EQ(cache.distant_ground.size(), cache.distant_meshes.size());
    size_t props = 0, ground = 0;
    for (size_t i = 0; i < cache.distant_meshes.size(); ++i) {
        const FinishedMesh& m = cache.distant_meshes[i].mesh;
        const uint32_t start = cache.distant_ground[i];
        ASSERT_LE(start, m.indices.size());
        ASSERT_EQ(start % 3, 0u);
        for (uint32_t k = start; k < m.indices.size(); ++k) {
            const Vertex& v = m.vertices[m.indices[k]];
            ASSERT_EQ(v.x, std::floor(v.x));
            ASSERT_EQ(v.z, std::floor(v.z));
            ASSERT_NEAR(v.y, ground_height(world.map, v.x, v.z), 1e-4f);
        }
        props += start / 3;
        ground += (m.indices.size() - start) / 3;
    }
    EXPECT_GT(props, 10000u);
    EXPECT_GT(ground, 10000u);
}

// The arena's distant cells hold their own ground: each of its distant
// meshes counts wholly as ground, so a chunk drawn bare deep in the fog still
// draws everything it has.
TEST(DistantGround, TheArenaDrawsItsDistantCellsWhole) {
    const WorldState world = depth_world(4106, 3);
    ASSERT_TRUE(is_arena(world.map));
    const LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    ASSERT_EQ(cache.distant_ground.size(), cache.distant_meshes.size());
    ASSERT_FALSE(cache.distant_meshes.empty());
    for (size_t i = 0; i < cache.distant_meshes.size(); ++i) EXPECT_EQ(cache.distant_ground[i], 0u) << i;
}

namespace {

// The village with its walked area cut to `columns` by `rows`: its last
// chunk column and row reach past the area, with trees, paths, grass and
// the detailed things in them.
WorldState cut_village(int32_t columns, int32_t rows) {
    WorldState world = village_world();
    world.map.width = uint64_t(columns);
    world.map.height = uint64_t(rows);
    return world;
}

}  // namespace

// Drawing a cell of a chunk draws its run of indices, from its start to the
// next cell's. Where a chunk reaches past the walked area (the arena's last
// row of chunks, 132 rows being 16.5 chunks; the tavern's, whose room
// reaches row 52; and the village cut to 116 by 116, 14.5 chunks each way,
// so that cells beyond the area lie between built ones), every tier's runs
// still follow each other in order from 0 to the mesh's end, a cell beyond
// the area has an empty run, and everything a cell's run draws lies on that
// cell or reaches over into its neighbours, never further: drawing one cell
// never draws the rest of its chunk.
TEST(ChunkCells, AChunkReachingPastTheAreaDrawsEachCellAlone) {
    struct Case {
        const char* name;
        WorldState world;
        int32_t columns, rows;  // the walked area
    } cases[] = {{"arena depth 3", depth_world(4106, 3), 144, 132},
                 {"tavern", tavern_world(), 72, 53},
                 {"village cut to 116 by 116", cut_village(116, 116), 116, 116}};
    constexpr double REACH = 1.5;  // cells beyond its own a cell's triangle may lie
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelMeshCache cache = build_level_geometry(c.world, c.world.objects, c.world.depth,
                                                          c.world.village.in_tavern != 0);
        ASSERT_EQ(cache.chunk_columns, (c.columns + LEVEL_CHUNK - 1) / LEVEL_CHUNK);
        ASSERT_EQ(cache.chunk_rows, (c.rows + LEVEL_CHUNK - 1) / LEVEL_CHUNK);
        struct Tier {
            const char* name;
            const std::vector<StaticMesh>& meshes;
            const std::vector<ChunkCellStarts>& cells;
            const std::vector<int32_t>& chunk;
        };
        const Tier tiers[] = {{"full", cache.meshes, cache.mesh_cells, cache.mesh_chunk},
                              {"middle", cache.mid_meshes, cache.mid_cells, cache.mid_chunk},
                              {"far", cache.far_meshes, cache.far_cells, cache.far_chunk}};
        size_t edge_triangles = 0, edge_cells_between = 0;
        for (const Tier& tier : tiers) {
            SCOPED_TRACE(tier.name);
            ASSERT_EQ(tier.cells.size(), tier.meshes.size());
            ASSERT_EQ(tier.chunk.size(), tier.meshes.size());
            for (size_t i = 0; i < tier.meshes.size(); ++i) {
                if (tier.chunk[i] < 0) continue;  // the arena's pieces and stand-ins: no chunk
                SCOPED_TRACE(testing::Message() << "mesh " << i << " of chunk " << tier.chunk[i]);
                const std::vector<uint16_t>& index = tier.meshes[i].mesh.indices;
                const std::vector<Vertex>& vertex = tier.meshes[i].mesh.vertices;
                const ChunkCellStarts& starts = tier.cells[i];
                const int32_t x0 = (tier.chunk[i] % cache.chunk_columns) * LEVEL_CHUNK;
                const int32_t y0 = (tier.chunk[i] / cache.chunk_columns) * LEVEL_CHUNK;
                const bool reaches_past = x0 + LEVEL_CHUNK > c.columns || y0 + LEVEL_CHUNK > c.rows;
                ASSERT_EQ(starts[0], 0u);
                ASSERT_EQ(starts[CHUNK_CELLS], index.size());
                for (int32_t k = 0; k < CHUNK_CELLS; ++k) {
                    const int32_t x = x0 + k % LEVEL_CHUNK, y = y0 + k / LEVEL_CHUNK;
                    const uint32_t from = starts[size_t(k)], to = starts[size_t(k) + 1];
                    ASSERT_LE(from, to) << "cell " << x << ", " << y;
                    if (x >= c.columns || y >= c.rows) {
                        EXPECT_EQ(from, to) << "cell " << x << ", " << y << " lies beyond the area";
                        edge_cells_between += reaches_past && to < index.size();
                        continue;
                    }
                    for (uint32_t t = from; t + 2 < to; t += 3) {
                        const Vertex& a = vertex[index[t]];
                        const Vertex& b = vertex[index[t + 1]];
                        const Vertex& d = vertex[index[t + 2]];
                        const double mx = (double(a.x) + b.x + d.x) / 3.0, mz = (double(a.z) + b.z + d.z) / 3.0;
                        const double off = std::max({double(x) - mx, mx - double(x + 1), double(y) - mz,
                                                     mz - double(y + 1), 0.0});
                        ASSERT_LE(off, REACH) << "cell " << x << ", " << y << " draws a triangle at " << mx << ", "
                                              << mz;
                        edge_triangles += reaches_past;
                    }
                }
            }
        }
        EXPECT_GT(edge_triangles, 100u);  // the chunks past the edge are not empty
        if (c.columns % LEVEL_CHUNK != 0) {
            EXPECT_GT(edge_cells_between, 10u);  // cells beyond the area lie between built ones
        }
    }
}
