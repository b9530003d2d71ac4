/*
 * Runs the waits and sample counts on OpenGL, flushing the drawing layer's batch before a wait, a
 * begin or an end, so that shapes batched earlier land on the correct side of that point.
 */
#include "platform/gpu_queries.h"

#include <epoxy/gl.h>

#include "platform/draw_internal.h"

void wait_for_gpu() {
    if (!draw_internal::layer_is_open()) return;
    draw_internal::flush_batch();
    glFinish();
}

SamplesQuery create_samples_query() {
    SamplesQuery q;
    if (!draw_internal::layer_is_open()) return q;
    GLuint id = 0;
    glGenQueries(1, &id);
    q.id = id;
    return q;
}

void release_samples_query(SamplesQuery& query) {
    if (query.id != 0 && draw_internal::layer_is_open()) {
        GLuint id = query.id;
        glDeleteQueries(1, &id);
    }
    query.id = 0;
    query.ran = false;
}

void begin_samples_query(SamplesQuery& query) {
    if (query.id == 0) return;
    query.ran = true;
    draw_internal::flush_batch();
    glBeginQuery(GL_SAMPLES_PASSED, query.id);
}

void end_samples_query(const SamplesQuery& query) {
    if (query.id == 0) return;
    draw_internal::flush_batch();
    glEndQuery(GL_SAMPLES_PASSED);
}

uint64_t samples_query_result(const SamplesQuery& query) {
    // GL refuses to give a result for a query name that was never begun, so `ran` guards the
    // blocking read.
    if (query.id == 0 || !query.ran) return 0;
    GLuint64 n = 0;
    glGetQueryObjectui64v(query.id, GL_QUERY_RESULT, &n);
    return uint64_t(n);
}
