#include "mesh/mesh_batch.h"

#include <utility>

MeshBatch make_mesh_batch(uint64_t detail) {
    MeshBatch batch;
    batch.detail = detail;
    return batch;
}

uint8_t colour_byte(float c) {
    float scaled = c * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // negative, zero or NaN
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);  // truncates toward zero
}

void make_room(MeshBatch& batch, size_t vertex_count, size_t index_count) {
    if (batch.vertices.empty()) return;
    if (batch.vertices.size() + vertex_count > MESH_VERTEX_LIMIT ||
        batch.indices.size() + index_count > MESH_INDEX_LIMIT) {
        close_mesh(batch);
    }
}

void close_mesh(MeshBatch& batch) {
    batch.meshes.push_back(FinishedMesh{std::move(batch.vertices), std::move(batch.indices), nullptr});
    batch.vertices = {};
    batch.indices = {};
    // Room for reset_batch to keep every mesh's storage, grown now while the
    // batch grows anyway rather than in a later rebuild.
    if (batch.spare.capacity() < batch.meshes.size() + batch.spare.size() + 1) {
        batch.spare.reserve(batch.meshes.capacity() + batch.spare.size() + 1);
    }
    if (!batch.spare.empty()) {
        // The next mesh grows in the storage an earlier build left behind.
        batch.vertices = std::move(batch.spare.back().vertices);
        batch.indices = std::move(batch.spare.back().indices);
        batch.spare.pop_back();
    }
}

std::vector<FinishedMesh> take_meshes(MeshBatch& batch) {
    if (!batch.vertices.empty()) close_mesh(batch);
    std::vector<FinishedMesh> taken = std::move(batch.meshes);
    batch.meshes = {};
    batch.vertices = {};
    batch.indices = {};
    batch.spare = {};
    return taken;
}

void finish_batch(MeshBatch& batch) {
    if (!batch.vertices.empty()) close_mesh(batch);
}

void reset_batch(MeshBatch& batch) {
    // The current lists count as the newest mesh, so that their storage is
    // reused in the order it was first grown.
    if (batch.vertices.capacity() > 0 || batch.indices.capacity() > 0) {
        batch.meshes.push_back(FinishedMesh{std::move(batch.vertices), std::move(batch.indices), nullptr});
    }
    batch.vertices = {};
    batch.indices = {};
    // Spare storage is taken from the back: push the newest first so that the
    // first mesh of the next build gets the first mesh's storage.
    for (size_t i = batch.meshes.size(); i-- > 0;) {
        FinishedMesh& mesh = batch.meshes[i];
        mesh.vertices.clear();
        mesh.indices.clear();
        mesh.texture = nullptr;
        batch.spare.push_back(std::move(mesh));
    }
    batch.meshes.clear();
    if (!batch.spare.empty()) {
        batch.vertices = std::move(batch.spare.back().vertices);
        batch.indices = std::move(batch.spare.back().indices);
        batch.spare.pop_back();
    }
}
