// Prints the time to build each primitive at detail 10, the trees and the
// whole tavern interior, and checks that rebuilding a batch that has already
// grown to size allocates nothing (this binary counts every operator new).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "mesh/scenery_prop.h"
#include "mesh/tavern_interior.h"
#include "tests/support/allocation_counter.h"


namespace {

using Clock = std::chrono::steady_clock;

const Colour COLOUR{0.6f, 0.5f, 0.4f, 1.0f};
const Vec3 UP{0, 1, 0};
// Radius and height pairs from the foot up; the last radius of 0 closes the top to a point.
const LathePoint PROFILE[4] = {{0.3f, 0}, {0.5f, 0.4f}, {0.2f, 0.8f}, {0.0f, 1.0f}};

// The clock is steady, so a change of the system time during a run cannot distort the span.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds `draw` repeatedly in rounds of `per_round` calls into a batch reset
// between rounds; returns nanoseconds a call and the vertices one call writes.
void time_primitive(const char* name, const std::function<void(MeshBatch&, int)>& draw) {
    MeshBatch batch = make_mesh_batch(10);
    draw(batch, 0);
    // Counts only the current list, so one call must not fill a mesh: vertices already moved to
    // `meshes` would be missed. It must also write at least one vertex, since the last figure
    // printed divides by this count.
    size_t vertices_per_call = batch.vertices.size();
    const int per_round = 200;
    const int rounds = 250;
    reset_batch(batch);
    // This round is untimed, to keep the growth of the lists out of the figure.
    for (int i = 0; i < per_round; ++i) draw(batch, i);  // grow once
    reset_batch(batch);
    Clock::time_point start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < per_round; ++i) draw(batch, i);
        // Finishing and resetting are inside the timed span, so their cost is shared among the
        // round's 200 calls.
        finish_batch(batch);
        reset_batch(batch);
    }
    // 250 rounds of 200 make 50,000 calls, so 5 ms in all comes out as 100 ns a call.
    double ns = seconds_since(start) * 1e9 / (double(rounds) * per_round);
    std::printf("%-28s %4zu vertices  %8.1f ns a call  %6.2f ns a vertex\n", name, vertices_per_call, ns,
                ns / double(vertices_per_call));
}

}  // namespace

// Only the allocation count at the end decides the exit code; the timings are printed and fail
// nothing.
int main() {
    std::printf("Primitives at detail 10\n");
    // The call number goes into a coordinate, so the calls of a round do not all repeat one input.
    time_primitive("add_triangle", [](MeshBatch& b, int i) {
        add_triangle(b, {float(i), 0, 0}, {1, 0, 0}, {0, 0, 1}, COLOUR, 0.5f, 0, UP);
    });
    time_primitive("add_quad", [](MeshBatch& b, int i) {
        const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        add_quad(b, {float(i), 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, COLOUR, lights, 0, UP, 2);
    });
    time_primitive("add_quad_corners", [](MeshBatch& b, int i) {
        const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        const Colour colours[4] = {COLOUR, COLOUR, COLOUR, COLOUR};
        add_quad_corners(b, {float(i), 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, colours, lights, UP, 3);
    });
    time_primitive("add_billboard", [](MeshBatch& b, int i) {
        add_billboard(b, {float(i), 1, 0}, 0.3f, COLOUR, {1, 0, 0}, UP, true);
    });
    // Both ends move together, which keeps the axis at (0, 2, 0.3); a cylinder whose ends coincide
    // would write nothing.
    time_primitive("add_cylinder", [](MeshBatch& b, int i) {
        add_cylinder(b, {float(i), 0, 0}, {float(i), 2, 0.3f}, 0.2f, 0.1f, COLOUR, 0.5f, 0);
    });
    time_primitive("add_ellipsoid", [](MeshBatch& b, int i) {
        add_ellipsoid(b, {float(i), 1, 0}, {0.5f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.4f}, COLOUR, 0.5f, 0);
    });
    // Uses the same axes as the rounded box below, so the two lines compare directly: 24 vertices
    // here against 91 there.
    time_primitive("add_box_plain", [](MeshBatch& b, int i) {
        add_box_plain(b, {float(i), 1, 0}, {0.5f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.4f}, COLOUR, 0.5f, 0);
    });
    time_primitive("add_rounded_box", [](MeshBatch& b, int i) {
        add_rounded_box(b, {float(i), 1, 0}, {0.5f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.4f}, COLOUR, 0.5f, 0);
    });
    // At detail 10 each profile point gives a ring of 11 vertices, so a call writes 44.
    time_primitive("add_lathe (4 points)", [](MeshBatch& b, int i) {
        add_lathe(b, {float(i), 0, 0}, UP, PROFILE, COLOUR, 0.5f, 0);
    });
    // The segment count is passed in and does not come from the detail; at four vertices a segment
    // this writes 64.
    time_primitive("add_ring (16 segments)", [](MeshBatch& b, int i) {
        add_ring(b, {float(i), 0.02f, 0}, 0.5f, 0.7f, COLOUR, 16);
    });

    std::printf("\nScenery props\n");
    // Indexed by the variant number handed to draw_scenery_prop, so the order here must follow
    // that function's variants.
    const char* names[4] = {"conifer", "bare tree", "snowy conifer", "ember snag"};
    for (uint64_t variant = 0; variant < 4; ++variant) {
        for (bool full : {false, true}) {
            char label[64];
            std::snprintf(label, sizeof label, "%s%s", names[variant], full ? " (full)" : "");
            time_primitive(label, [variant, full](MeshBatch& b, int i) {
                // The unsigned product wraps at 2^32, and the odd multiplier gives each call of a
                // round a different value: 1 becomes 2654435761 and 2 becomes 1013904226.
                draw_scenery_prop(b, {float(i), 0, 0}, 1.0f, uint32_t(i * 2654435761u), variant,
                                  colour_from_bytes(68, 59, 63), 0.41f, full);
            });
        }
    }

    std::printf("\nTavern interior\n");
    // Brighter along x and darker along z: (10, 0) gives 0.4 and (0, 10) gives 0.2.
    auto light = [](float x, float z) { return 0.3f + 0.01f * (x - z); };
    MeshBatch batch = make_mesh_batch(10);
    draw_tavern_interior(batch, floor_light_of(light));
    // Must come before the counting below, as it moves the last open mesh into `meshes`. This
    // first build also grows the batch ahead of the timed rounds.
    finish_batch(batch);
    size_t meshes = batch.meshes.size(), vertices = 0, indices = 0;
    for (const FinishedMesh& m : batch.meshes) {
        vertices += m.vertices.size();
        indices += m.indices.size();
    }
    const int tavern_rounds = 200;
    Clock::time_point start = Clock::now();
    for (int r = 0; r < tavern_rounds; ++r) {
        reset_batch(batch);
        draw_tavern_interior(batch, floor_light_of(light));
        finish_batch(batch);
    }
    double ms = seconds_since(start) * 1e3 / tavern_rounds;
    std::printf("draw_tavern_interior: %zu meshes, %zu vertices, %zu indices: %.3f ms a build (goal: under 2 ms)\n",
                meshes, vertices, indices, ms);

    // Steady-state rebuilds: the batch has grown once; further rebuilds must
    // not touch the heap.
    auto rebuild = [&]() {
        reset_batch(batch);
        draw_tavern_interior(batch, floor_light_of(light));
        for (int i = 0; i < 50; ++i) {
            // Every argument depends on i alone, so each rebuild asks for the same room. The 50
            // props are 13 each of variants 0 and 1 and 12 each of 2 and 3.
            draw_scenery_prop(batch, {float(i), 0, 70}, 1.0f, uint32_t(i), uint64_t(i % 4), colour_from_bytes(68, 59, 63),
                              0.41f, true);
        }
        finish_batch(batch);
    };
    // The counter is a running total, so each figure is the difference of two readings. Up to here
    // the batch has held only the tavern, and the trees make it grow once more.
    size_t before_growth = heap_allocations();
    rebuild();  // the batch grows to size once
    size_t growth = heap_allocations() - before_growth;
    size_t before = heap_allocations();
    for (int r = 0; r < 20; ++r) rebuild();
    size_t steady = heap_allocations() - before;
    std::printf("\nHeap allocations while the batch first grows to the new size: %zu\n", growth);
    std::printf("Heap allocations in 20 steady-state rebuilds (tavern + 50 trees, %zu meshes): %zu\n",
                batch.meshes.size(), steady);
    // One allocation anywhere in the 20 rebuilds is enough to fail the run with a non-zero exit
    // code.
    if (steady != 0) {
        std::printf("FAILED: a steady-state rebuild allocated\n");
        return 1;
    }
    return 0;
}
