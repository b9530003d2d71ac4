// Figures the GPU gives back about the work it was handed: waiting until it
// is done (so a pass can be timed on the CPU clock) and counting the samples
// that passed the depth test (the overdraw of a pass). Used by benchmarks and
// the renderer's timed frames; never in an ordinary frame.
#pragma once
#include <cstdint>

// Sends every queued draw and blocks until the GPU has finished them.
void wait_for_gpu();

// An occlusion query counting the samples that pass the depth test between
// its begin and end. Id 0 when the layer is closed or queries are missing.
struct SamplesQuery {
    uint32_t id = 0;
    bool ran = false;  // begun at least once
};
SamplesQuery create_samples_query();
void release_samples_query(SamplesQuery& query);
// One query may run at a time; the drawing layer's pending shapes are sent
// first, so they do not count.
void begin_samples_query(SamplesQuery& query);
void end_samples_query(const SamplesQuery& query);
// Blocks until the count is known; 0 for a query that never ran.
uint64_t samples_query_result(const SamplesQuery& query);
