// A mesh batch that has grown to its size once rebuilds the same scene
// without touching the heap (this binary counts every operator new).
#include <gtest/gtest.h>

#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "mesh/scenery_prop.h"
#include "mesh/tavern_interior.h"
#include "tests/support/allocation_counter.h"

namespace {

TEST(MeshBatchAllocations, SteadyRebuildsOfTavernAndTreesAllocateNothing) {
    auto light = [](float x, float z) { return 0.3f + 0.01f * (x - z); };
    MeshBatch batch = make_mesh_batch(10);
    auto rebuild = [&](int trees) {
        reset_batch(batch);
        draw_tavern_interior(batch, floor_light_of(light));
        for (int i = 0; i < trees; ++i)
            draw_scenery_prop(batch, {float(i), 0, 70}, 1.0f, uint32_t(i), uint64_t(i % 4),
                              colour_from_bytes(68, 59, 63), 0.41f, true);
        finish_batch(batch);
    };
    const size_t before_growth = heap_allocations();
    rebuild(50);  // grows to size once
    EXPECT_GT(heap_allocations(), before_growth) << "the counter sees the batch grow";
    ASSERT_GT(batch.meshes.size(), 2u);

    const size_t before = heap_allocations();
    for (int r = 0; r < 20; ++r) rebuild(50);
    EXPECT_EQ(heap_allocations() - before, 0u) << "steady rebuilds of " << batch.meshes.size() << " meshes";

    // Fewer trees fit in what is there; more need room once, then no more.
    const size_t smaller = heap_allocations();
    rebuild(10);
    EXPECT_EQ(heap_allocations() - smaller, 0u);
    rebuild(80);
    const size_t grown = heap_allocations();
    for (int r = 0; r < 5; ++r) rebuild(80);
    EXPECT_EQ(heap_allocations() - grown, 0u);
}

}  // namespace
