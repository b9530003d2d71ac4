// Which indoor chunks the eye can see: small hand-made maps (a wall between
// two rooms hides the far room, an open door shows it, a bend hides what lies
// round it), and generated depths checked against the map's own sight query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/depth_map.h"
#include "level_fixtures.h"
#include "mesh/chunk_sight.h"
#include "mesh/arena_pieces.h"
#include "mesh/level_geometry.h"

namespace {

void open_rect(WorldState& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) open_cell(world, x, y);
}

// About how far the game camera's near plane reaches from the eye (cells).
constexpr float NEAR_REACH = 0.1f;

bool chunk_seen(const ChunkSight& s, int32_t cx, int32_t cy) {
    return s.seen.at(size_t(cx) + size_t(s.columns) * size_t(cy)) != 0;
}

// 32 by 32 cells, 4 by 4 chunks: room A in chunk (0, 0), room B in chunk
// (2, 0), room C in chunk (1, 2); what joins them varies by case.
enum Joint { JOINT_WALL, JOINT_DOOR, JOINT_BEND };
WorldState three_rooms(Joint joint) {
    WorldState world = rock_world(7, 32, 32);
    open_rect(world, 1, 1, 6, 6);     // A
    open_rect(world, 17, 1, 22, 6);   // B
    open_rect(world, 9, 18, 14, 22);  // C
    if (joint == JOINT_DOOR) open_rect(world, 7, 3, 16, 3);
    if (joint == JOINT_BEND) {
        open_rect(world, 7, 3, 12, 3);    // east out of A
        open_rect(world, 12, 4, 12, 17);  // then south into C
    }
    return world;
}

}  // namespace

TEST(ChunkSight, HandMadeRooms) {
    struct Case {
        const char* name;
        Joint joint;
        float eye_x, eye_z;
        bool sees_b, sees_c;
    } cases[] = {
        {"a wall between A and B hides B", JOINT_WALL, 3.5f, 3.5f, false, false},
        {"an open door shows B", JOINT_DOOR, 3.5f, 3.5f, true, false},
        {"seen from B's far side through the door", JOINT_DOOR, 21.5f, 3.5f, true, false},
        {"round the bend C is hidden from A", JOINT_BEND, 2.5f, 5.5f, false, false},
        {"at the bend C shows down the corridor", JOINT_BEND, 12.5f, 3.5f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState world = three_rooms(c.joint);
        ChunkSight sight;
        ASSERT_TRUE(find_seen_chunks(world.map, c.eye_x, c.eye_z, NEAR_REACH, 34.0f, 4, 4, sight));
        EXPECT_EQ(sight.columns, 4);
        EXPECT_EQ(sight.rows, 4);
        EXPECT_TRUE(chunk_seen(sight, cell_of(c.eye_x) / 8, cell_of(c.eye_z) / 8));
        EXPECT_EQ(chunk_seen(sight, 2, 0), c.sees_b);
        EXPECT_EQ(chunk_seen(sight, 1, 2), c.sees_c);
        EXPECT_FALSE(chunk_seen(sight, 3, 3));  // solid rock far away
    }
}

TEST(ChunkSight, ReachAndTheEyeInsideRock) {
    // A straight corridor along row 3, 60 cells long: the reach ends the rays.
    WorldState world = rock_world(7, 64, 8);
    open_rect(world, 0, 3, 59, 3);
    ChunkSight sight;
    ASSERT_TRUE(find_seen_chunks(world.map, 0.5f, 3.5f, NEAR_REACH, 20.0f, 8, 1, sight));
    EXPECT_TRUE(chunk_seen(sight, 2, 0));   // cells 16..23: the ray ends at 20.5
    EXPECT_FALSE(chunk_seen(sight, 3, 0));  // 24..31: beyond reach and its neighbour
    ASSERT_TRUE(find_seen_chunks(world.map, 0.5f, 3.5f, NEAR_REACH, 40.0f, 8, 1, sight));
    EXPECT_TRUE(chunk_seen(sight, 4, 0));
    EXPECT_FALSE(chunk_seen(sight, 6, 0));

    // An eye inside rock (or not a number) cannot decide: every chunk is drawn.
    for (float x : {3.5f, NAN}) {
        EXPECT_FALSE(find_seen_chunks(world.map, x, 0.5f, NEAR_REACH, 34.0f, 8, 1, sight));
        for (uint8_t s : sight.seen) EXPECT_EQ(s, 1);
    }
}

// A ray that ends in a chunk's last column or row, short of the next chunk,
// marks the chunk across that edge too: what stands beside that cell may
// belong to it. On an open floor (no rock to stop a ray and mark the chunk it
// lies in), with a reach of one cell, from near each edge of chunk (1, 1).
TEST(ChunkSight, TheLastColumnOrRowMarksTheChunkAcrossItsEdge) {
    WorldState world = rock_world(7, 32, 32);
    open_rect(world, 0, 0, 31, 31);
    struct Case {
        const char* name;
        float eye_x, eye_z;          // the rays reach one cell from the eye
        int32_t across_x, across_z;  // the chunk across the edge
    } cases[] = {
        {"east: column 15", 14.5f, 11.5f, 2, 1},
        {"west: column 8", 9.5f, 11.5f, 0, 1},
        {"south: row 15", 11.5f, 14.5f, 1, 2},
        {"north: row 8", 11.5f, 9.5f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkSight sight;
        ASSERT_TRUE(find_seen_chunks(world.map, c.eye_x, c.eye_z, NEAR_REACH, 1.0f, 4, 4, sight));
        for (int32_t cz = 0; cz < 4; ++cz)
            for (int32_t cx = 0; cx < 4; ++cx) {
                const bool expected = (cx == 1 && cz == 1) || (cx == c.across_x && cz == c.across_z);
                EXPECT_EQ(chunk_seen(sight, cx, cz), expected) << "chunk " << cx << "," << cz;
            }
    }
}

// An eye on a wall's face, or nearer to it than the near plane reaches, sees
// through the wall: the near plane cuts into the rock. Room A lies beyond
// the rock west of room B, whose west wall stands at x = 17.
TEST(ChunkSight, AnEyeWhoseNearPlaneReachesRockDrawsAll) {
    const WorldState world = three_rooms(JOINT_WALL);
    struct Case {
        const char* name;
        float eye_x, eye_z, near_reach;
        bool decided;  // false: every chunk marked
    } cases[] = {
        {"on B's west face", 17.0f, 3.5f, NEAR_REACH, false},
        {"closer to the face than the near plane reaches", 17.06f, 3.5f, NEAR_REACH, false},
        {"in B's north-west corner", 17.0f, 1.0f, NEAR_REACH, false},
        {"as near as the player stands, beyond the near plane's reach", 17.28f, 3.5f, NEAR_REACH, true},
        {"at the cell's middle", 17.5f, 3.5f, NEAR_REACH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkSight sight;
        EXPECT_EQ(find_seen_chunks(world.map, c.eye_x, c.eye_z, c.near_reach, 34.0f, 4, 4, sight), c.decided);
        EXPECT_EQ(chunk_seen(sight, 0, 0), !c.decided);  // room A
        EXPECT_EQ(chunk_seen(sight, 3, 3), !c.decided);  // solid rock far away
        EXPECT_TRUE(chunk_seen(sight, 2, 0));            // room B itself
    }
}

TEST(ChunkSight, OnlyIndoorDepthsUseIt) {
    EXPECT_TRUE(place_has_chunk_sight(depth_world(4106, 2).map));   // rooms
    EXPECT_FALSE(place_has_chunk_sight(village_world().map));       // open sky
    EXPECT_FALSE(place_has_chunk_sight(tavern_world().map));        // one room
}

TEST(ChunkSight, LevelMeshesKnowTheirChunk) {
    WorldState world = rock_world(9, 20, 12);
    open_rect(world, 0, 0, 19, 11);
    LevelMeshCache cache = build_level_geometry(world, world.objects, world.depth, false);
    EXPECT_EQ(cache.chunk_columns, 3);
    EXPECT_EQ(cache.chunk_rows, 2);
    ASSERT_EQ(cache.mesh_chunk.size(), cache.meshes.size());
    for (size_t i = 0; i < cache.meshes.size(); ++i) {
        const StaticMesh& m = cache.meshes[i];
        const int32_t c = cache.mesh_chunk[i];
        ASSERT_GE(c, 0);
        const float x0 = float(c % 3) * 8.0f, z0 = float(c / 3) * 8.0f;
        // Walls stand on the chunk's border cells: the box stays within it,
        // less the skirtings and frames that sink a little into the rock.
        EXPECT_GE(m.centre.x - m.half_extents.x, x0 - 0.5f);
        EXPECT_LE(m.centre.x + m.half_extents.x, x0 + 8.5f);
        EXPECT_GE(m.centre.z - m.half_extents.z, z0 - 0.5f);
        EXPECT_LE(m.centre.z + m.half_extents.z, z0 + 8.5f);
    }
    WorldState tavern = tavern_world();
    LevelMeshCache inn = build_level_geometry(tavern, tavern.objects, tavern.depth, true);
    ASSERT_EQ(inn.mesh_chunk.size(), inn.meshes.size());
    EXPECT_EQ(inn.mesh_chunk.back(), -1);  // the interior belongs to no chunk
}

// On generated indoor depths, every open cell that the map's own sight query
// finds on a clear line from the eye (at its centre or near a corner) lies in
// a chunk marked seen; and the rule does skip chunks.
TEST(ChunkSight, NoChunkInSightIsSkippedOnGeneratedDepths) {
    const float reach = 34.0f;
    size_t skipped = 0, checked_spots = 0;
    for (uint64_t seed : {4106ull, 77ull, 912ull}) {
        for (uint32_t depth : {2u, 5u}) {
            WorldState world = depth_world(seed, depth);
            if (!place_has_chunk_sight(world.map)) continue;
            const DepthMap& map = world.map;
            const int32_t columns = int32_t((map.width + 7) / 8), rows = int32_t((map.height + 7) / 8);
            std::vector<Vec2> eyes{map.start, map.exit};
            for (const Room& r : map.rooms) eyes.push_back(room_centre(r));
            for (size_t e = 0; e < eyes.size() && e < 8; ++e) {
                const Vec2 eye{eyes[e].x + 0.13f, eyes[e].y - 0.21f};
                if (!cell_is_open(map, cell_of(eye.x), cell_of(eye.y))) continue;
                SCOPED_TRACE(testing::Message() << "seed " << seed << " depth " << depth << " eye " << eye.x << ","
                                                << eye.y);
                ChunkSight sight;
                ASSERT_TRUE(find_seen_chunks(map, eye.x, eye.y, NEAR_REACH, reach, columns, rows, sight));
                ++checked_spots;
                for (int32_t y = 0; y < int32_t(map.height); ++y)
                    for (int32_t x = 0; x < int32_t(map.width); ++x) {
                        if (!cell_is_open(map, x, y)) continue;
                        for (auto [ox, oy] : {std::pair{0.5f, 0.5f}, {0.05f, 0.05f}, {0.95f, 0.05f},
                                              {0.05f, 0.95f}, {0.95f, 0.95f}}) {
                            const float px = float(x) + ox, py = float(y) + oy;
                            if (std::hypot(px - eye.x, py - eye.y) > reach) continue;
                            if (!line_is_clear(map, eye.x, eye.y, px, py)) continue;
                            EXPECT_TRUE(chunk_seen(sight, x / 8, y / 8)) << "cell " << x << "," << y;
                        }
                    }
                for (uint8_t s : sight.seen) skipped += s == 0;
            }
        }
    }
    EXPECT_GT(checked_spots, 10u);
    EXPECT_GT(skipped, 0u);
}

// Under open sky every chunk also has a simple far mesh: built in the same
// place (its boxes inside the full chunk's), with fewer triangles; the arena's
// chunks too, and none for the indoor depths.
TEST(FarMeshes, SimplerStandInsForOpenSkyChunks) {
    struct Case {
        const char* name;
        WorldState world;
        bool far;
    } cases[] = {
        {"village", village_world(), true},
        {"valley depth 4", depth_world(4106, 4), true},
        {"valley depth 7", depth_world(4106, 7), true},
        {"rooms depth 2", depth_world(4106, 2), false},
        {"arena depth 3", depth_world(4106, 3), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelMeshCache cache = build_level_geometry(c.world, c.world.objects, c.world.depth, false);
        ASSERT_EQ(cache.far_chunk.size(), cache.far_meshes.size());
        if (!c.far) {
            EXPECT_TRUE(cache.far_meshes.empty());
            EXPECT_TRUE(cache.distant_meshes.empty());
            continue;
        }
        ASSERT_FALSE(cache.far_meshes.empty());
        const size_t chunks = size_t(cache.chunk_columns) * size_t(cache.chunk_rows);
        std::vector<uint64_t> full(chunks, 0), simple(chunks, 0);
        std::vector<Vec3> lo(chunks, Vec3{1e9f, 1e9f, 1e9f}), hi(chunks, Vec3{-1e9f, -1e9f, -1e9f});
        for (size_t i = 0; i < cache.meshes.size(); ++i) {
            const int32_t k = cache.mesh_chunk[i];
            if (k < 0) continue;
            const StaticMesh& m = cache.meshes[i];
            full[size_t(k)] += m.mesh.indices.size() / 3;
            const Vec3 a = m.centre - m.half_extents, b = m.centre + m.half_extents;
            lo[size_t(k)] = {std::min(lo[size_t(k)].x, a.x), std::min(lo[size_t(k)].y, a.y), std::min(lo[size_t(k)].z, a.z)};
            hi[size_t(k)] = {std::max(hi[size_t(k)].x, b.x), std::max(hi[size_t(k)].y, b.y), std::max(hi[size_t(k)].z, b.z)};
        }
        uint64_t full_total = 0, simple_total = 0;
        // The arena's pieces (the road's, the gate and keep, the hall ring):
        // no chunk; a far and a distant copy of each piece and of nothing
        // else, inside the full piece's box, the far lighter than the full
        // piece and the distant no heavier than the far one.
        ASSERT_EQ(cache.mesh_piece.size(), cache.meshes.size());
        ASSERT_EQ(cache.far_piece.size(), cache.far_meshes.size());
        ASSERT_EQ(cache.distant_piece.size(), cache.distant_meshes.size());
        const size_t pieces = size_t(ARENA_PIECES);
        struct PieceTotals {
            uint64_t triangles[3] = {0, 0, 0};  // full, far, distant
            Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        };
        std::vector<PieceTotals> piece(pieces);
        const std::vector<StaticMesh>* copies[3] = {&cache.meshes, &cache.far_meshes, &cache.distant_meshes};
        const std::vector<int32_t>* piece_of[3] = {&cache.mesh_piece, &cache.far_piece, &cache.distant_piece};
        const std::vector<int32_t>* chunk_of[3] = {&cache.mesh_chunk, &cache.far_chunk, &cache.distant_chunk};
        for (int t = 0; t < 3; ++t)
            for (size_t i = 0; i < copies[t]->size(); ++i) {
                const int32_t p = (*piece_of[t])[i];
                if (p < 0) continue;
                SCOPED_TRACE(testing::Message() << "copy " << t << " piece " << p);
                ASSERT_LT(size_t(p), pieces);
                EXPECT_EQ((*chunk_of[t])[i], -1);
                const StaticMesh& m = (*copies[t])[i];
                PieceTotals& q = piece[size_t(p)];
                q.triangles[t] += m.mesh.indices.size() / 3;
                const Vec3 a = m.centre - m.half_extents, b = m.centre + m.half_extents;
                if (t == 0) {
                    q.lo = {std::min(q.lo.x, a.x), std::min(q.lo.y, a.y), std::min(q.lo.z, a.z)};
                    q.hi = {std::max(q.hi.x, b.x), std::max(q.hi.y, b.y), std::max(q.hi.z, b.z)};
                    continue;
                }
                // The full meshes come first. A plain box reaches the corners
                // of a turned rounded one (the towers' battlements, the arch).
                const float slack = p < ROAD_PIECES ? 0.01f : 0.5f;
                EXPECT_GE(a.x, q.lo.x - slack);
                EXPECT_GE(a.y, q.lo.y - slack);
                EXPECT_GE(a.z, q.lo.z - slack);
                EXPECT_LE(b.x, q.hi.x + slack);
                EXPECT_LE(b.y, q.hi.y + slack);
                EXPECT_LE(b.z, q.hi.z + slack);
            }
        for (size_t p = 0; p < pieces; ++p) {
            SCOPED_TRACE(testing::Message() << "piece " << p);
            const uint64_t* n = piece[p].triangles;
            EXPECT_EQ(n[0] > 0, is_arena(c.world.map));  // every piece built in the arena, none elsewhere
            EXPECT_EQ(n[1] == 0, n[0] == 0);
            EXPECT_EQ(n[2] == 0, n[0] == 0);
            if (n[0] == 0) continue;
            EXPECT_LT(n[1], n[0]);
            EXPECT_LE(n[2], n[1]);
            if (p < size_t(ROAD_PIECES)) {  // a cobble's flat top, then four of its corners
                EXPECT_LT(n[1], n[0] / 3 + 1);
                EXPECT_LT(n[2], n[1] / 2);
            }
        }
        if (is_arena(c.world.map)) {
            uint64_t road[3] = {0, 0, 0};
            for (size_t p = 0; p < size_t(ROAD_PIECES); ++p)
                for (int t = 0; t < 3; ++t) road[t] += piece[p].triangles[t];
            const uint64_t* gate = piece[size_t(GATE_AND_KEEP_PIECE)].triangles;
            const uint64_t* ring = piece[size_t(HALL_RING_PIECE)].triangles;
            std::printf("%s pieces (full / far / distant triangles): road %llu / %llu / %llu, gate and keep %llu / "
                        "%llu / %llu, hall ring %llu / %llu / %llu\n",
                        c.name, (unsigned long long)road[0], (unsigned long long)road[1], (unsigned long long)road[2],
                        (unsigned long long)gate[0], (unsigned long long)gate[1], (unsigned long long)gate[2],
                        (unsigned long long)ring[0], (unsigned long long)ring[1], (unsigned long long)ring[2]);
        }
        ASSERT_EQ(cache.far_stand_in.size(), cache.far_meshes.size());
        for (size_t i = 0; i < cache.far_meshes.size(); ++i) {
            const int32_t k = cache.far_chunk[i];
            if (cache.far_piece[i] >= 0 || cache.far_stand_in[i] >= 0) continue;
            ASSERT_GE(k, 0);
            ASSERT_LT(size_t(k), chunks);
            const StaticMesh& m = cache.far_meshes[i];
            simple[size_t(k)] += m.mesh.indices.size() / 3;
            const Vec3 a = m.centre - m.half_extents, b = m.centre + m.half_extents;
            // A plain box reaches its corners where a rounded one does not; a
            // four-point skirt and a straight trunk stray a little from the
            // full tree's outline.
            const float slack = 0.5f;
            EXPECT_GE(a.x, lo[size_t(k)].x - slack);
            EXPECT_GE(a.z, lo[size_t(k)].z - slack);
            EXPECT_LE(b.x, hi[size_t(k)].x + slack);
            EXPECT_LE(b.z, hi[size_t(k)].z + slack);
            EXPECT_LE(b.y, hi[size_t(k)].y + slack);
        }
        // The distant meshes: in the same place again, simpler than the far ones.
        ASSERT_EQ(cache.distant_chunk.size(), cache.distant_meshes.size());
        std::vector<uint64_t> distant(chunks, 0);
        uint64_t distant_total = 0;
        for (size_t i = 0; i < cache.distant_meshes.size(); ++i) {
            const int32_t k = cache.distant_chunk[i];
            if (cache.distant_piece[i] >= 0) continue;
            ASSERT_GE(k, 0);
            ASSERT_LT(size_t(k), chunks);
            const StaticMesh& m = cache.distant_meshes[i];
            distant[size_t(k)] += m.mesh.indices.size() / 3;
            distant_total += m.mesh.indices.size() / 3;
            const Vec3 a = m.centre - m.half_extents, b = m.centre + m.half_extents;
            EXPECT_GE(a.x, lo[size_t(k)].x - 0.5f);
            EXPECT_GE(a.z, lo[size_t(k)].z - 0.5f);
            EXPECT_LE(b.x, hi[size_t(k)].x + 0.5f);
            EXPECT_LE(b.z, hi[size_t(k)].z + 0.5f);
            EXPECT_LE(b.y, hi[size_t(k)].y + 0.5f);
        }
        for (size_t k = 0; k < chunks; ++k) {
            EXPECT_LE(distant[k], simple[k]) << "chunk " << k;
            EXPECT_EQ(distant[k] == 0, full[k] == 0) << "chunk " << k;  // no chunk left out
        }
        for (size_t k = 0; k < chunks; ++k) {
            EXPECT_LE(simple[k], full[k]) << "chunk " << k;
            full_total += full[k];
            simple_total += simple[k];
        }
        EXPECT_LT(double(simple_total), 0.6 * double(full_total));
        // The arena's stand-ins: one for every full chunk mesh and for nothing
        // else, inside the chunk's box; together they hold every cell's far
        // geometry (a cell split between two full meshes in both stand-ins),
        // and weigh no more than the full meshes.
        std::vector<uint64_t> stand_ins(chunks, 0);
        std::vector<uint32_t> stand_ins_of(cache.meshes.size(), 0);
        for (size_t i = 0; i < cache.far_meshes.size(); ++i) {
            const int32_t m = cache.far_stand_in[i];
            if (m < 0) continue;
            ASSERT_LT(size_t(m), cache.meshes.size());
            EXPECT_EQ(cache.far_chunk[i], -1);
            EXPECT_EQ(cache.far_piece[i], -1);
            const int32_t k = cache.mesh_chunk[size_t(m)];
            ASSERT_GE(k, 0);
            ++stand_ins_of[size_t(m)];
            const StaticMesh& f = cache.far_meshes[i];
            stand_ins[size_t(k)] += f.mesh.indices.size() / 3;
            const Vec3 a = f.centre - f.half_extents, b = f.centre + f.half_extents;
            EXPECT_GE(a.x, lo[size_t(k)].x - 0.5f);
            EXPECT_GE(a.z, lo[size_t(k)].z - 0.5f);
            EXPECT_LE(b.x, hi[size_t(k)].x + 0.5f);
            EXPECT_LE(b.z, hi[size_t(k)].z + 0.5f);
            EXPECT_LE(b.y, hi[size_t(k)].y + 0.5f);
        }
        for (size_t m = 0; m < cache.meshes.size(); ++m)
            EXPECT_EQ(stand_ins_of[m], is_arena(c.world.map) && cache.mesh_chunk[m] >= 0 ? 1u : 0u) << "mesh " << m;
        uint64_t stand_in_total = 0;
        for (size_t k = 0; k < chunks; ++k) {
            if (!is_arena(c.world.map)) break;
            EXPECT_GE(stand_ins[k], simple[k]) << "chunk " << k;
            EXPECT_LE(stand_ins[k], full[k]) << "chunk " << k;
            stand_in_total += stand_ins[k];
        }
        if (is_arena(c.world.map)) std::printf("%s stand-ins: %llu triangles\n", c.name, (unsigned long long)stand_in_total);
        EXPECT_LT(double(distant_total), 0.8 * double(simple_total));
        std::printf("%s: full %llu triangles, far %llu, distant %llu\n", c.name, (unsigned long long)full_total,
                    (unsigned long long)simple_total, (unsigned long long)distant_total);
    }
}
