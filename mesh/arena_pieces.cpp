/*
 * Runs each structure's builder three times, once per copy, and files the meshes in the matching
 * lists of the cache. build_piece sets the copy flags and gives the builder a fresh batch, then
 * add_meshes moves the result over. The mesh, chunk and piece lists of a copy run in parallel, so
 * they must grow together.
 */
#include "mesh/arena_pieces.h"

namespace {

enum class Copy { Full, Far, Distant };

using PieceBuilder = void (*)(LevelBuild&, MeshBatch&);

// Moves the batch's meshes to the end of the copy's lists. The road's meshes
// (piece -1) belong to the piece their centre lies in; the other structures
// are one piece each.
void add_meshes(LevelMeshCache& level, Copy copy, MeshBatch& batch, int32_t piece) {
    std::vector<StaticMesh>& meshes = copy == Copy::Full ? level.meshes
                                      : copy == Copy::Far ? level.far_meshes
                                                          : level.distant_meshes;
    std::vector<int32_t>& chunk = copy == Copy::Full ? level.mesh_chunk
                                  : copy == Copy::Far ? level.far_chunk
                                                      : level.distant_chunk;
    std::vector<int32_t>& pieces = copy == Copy::Full ? level.mesh_piece
                                   : copy == Copy::Far ? level.far_piece
                                                       : level.distant_piece;
    const size_t first = meshes.size();
    append_static_meshes(meshes, take_meshes(batch));
    chunk.resize(meshes.size(), -1);
    for (size_t i = first; i < meshes.size(); ++i)
        pieces.push_back(piece >= 0 ? piece : arena_road_piece(meshes[i].centre.z));
}

void build_piece(LevelBuild& build, LevelMeshCache& level, PieceBuilder builder, int32_t piece) {
    for (Copy copy : {Copy::Full, Copy::Far, Copy::Distant}) {
        // A distant copy sets both flags, so a builder has to test distant before far.
        build.far = copy != Copy::Full;
        build.distant = copy == Copy::Distant;
        MeshBatch batch = make_mesh_batch(10);
        builder(build, batch);
        add_meshes(level, copy, batch, piece);
    }
    // The flags live in the shared build; left set, they would make whatever is built next come
    // out simplified.
    build.far = build.distant = false;
}

}  // namespace

void build_arena_pieces(LevelBuild& build, LevelMeshCache& level) {
    build_piece(build, level, build_arena_road, -1);
    build_piece(build, level, build_arena_gate_and_keep, GATE_AND_KEEP_PIECE);
    build_piece(build, level, build_hall_ring, HALL_RING_PIECE);
}
