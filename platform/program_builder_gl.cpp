/*
 * Builds GL programs on worker threads that each hold a context sharing objects with the drawing
 * thread's. Starting a program puts one shared job into both a work queue and a list of untaken
 * jobs; a worker pops it, links it and marks it done, and taking it waits for that mark and hands
 * the program over. One mutex and one condition variable cover this exchange. Threads are made at
 * the first start and ended by stop, after which a new start can make them again.
 */
#include "platform/program_builder.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/draw_internal.h"
#include "platform/env.h"
#include "platform/gl_contexts.h"
#include "platform/text.h"
#include "platform/worker_thread.h"

namespace program_builder {
namespace {

// At most this many threads; one fewer than the cores (one on two cores),
// since the drawing thread and the rasteriser's threads go on meanwhile.
constexpr unsigned MAX_BUILDER_THREADS = 2;

// Shared between the lists, the worker and the taker, so it lives on when one of them lets go. The
// texts are fixed before queueing and read without the lock; the results are written under it.
struct Job {
    std::string key;
    std::string vertex_text, fragment_text;
    bool done = false;
    GLuint program = 0;
    std::string error;
};

struct Builder {
    std::mutex lock;
    // Both idle workers and a waiting take sleep on this, so the wakes go to all: waking just one
    // could reach the wrong sleeper.
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> queue;    // not started
    std::vector<std::shared_ptr<Job>> jobs;    // started and not taken
    bool stopping = false;
    // Touched only on the drawing thread, as are the thread and context lists, hence without the
    // lock.
    bool tried = false;                        // threads made, or refused
    int live = 0;                              // threads that hold their context or may yet
    std::vector<WorkerThread> threads;
    std::vector<void*> contexts;
};

Builder g_builder;

unsigned builder_thread_count() {
    // ORVEK_PROGRAM_THREADS=0 builds every program on the drawing thread.
    if (const std::optional<std::string> wanted = env_text("ORVEK_PROGRAM_THREADS")) {
        const std::optional<int64_t> n = parse_i64(*wanted);
        if (n) return unsigned(std::clamp<int64_t>(*n, 0, MAX_BUILDER_THREADS));
    }
    const unsigned cores = std::thread::hardware_concurrency();
    // Eight cores give 2 threads, two give 1; one core, or an unknown count (0), gives none.
    return std::clamp(cores > 1 ? cores - 1 : 0u, 0u, MAX_BUILDER_THREADS);
}

void run_builder(void* context) {
    Builder& b = g_builder;
    if (!gl_contexts::make_current(context)) {
        std::fprintf(stderr, "draw: a program builder cannot take its context\n");
        {
            std::lock_guard<std::mutex> hold(b.lock);
            // A take may be waiting on a job that no thread will build now; the count reaching 0
            // releases it.
            --b.live;
        }
        b.changed.notify_all();
        return;
    }
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> hold(b.lock);
            b.changed.wait(hold, [&] { return b.stopping || !b.queue.empty(); });
            // Stopping wins over queued work, so jobs not begun are never built.
            if (b.stopping) break;
            job = std::move(b.queue.front());
            b.queue.pop_front();
        }
        std::string error;
        // Runs without the lock, so that start and the other worker are not held up by a compile.
        const GLuint program = draw_internal::link_program_text(job->vertex_text, job->fragment_text, error);
        // Done here before the drawing thread's context uses it.
        glFinish();
        {
            std::lock_guard<std::mutex> hold(b.lock);
            job->program = program;
            job->error = std::move(error);
            job->done = true;
        }
        b.changed.notify_all();
    }
    gl_contexts::release_current();
}

bool start_threads() {
    Builder& b = g_builder;
    // One attempt until stop: a refusal is remembered and not retried with each program.
    if (b.tried) return !b.threads.empty();
    b.tried = true;
    b.stopping = false;
    const unsigned count = builder_thread_count();
    for (unsigned i = 0; i < count; ++i) {
        void* context = gl_contexts::create_shared();
        // Threads made before a failure stay in use, so one worker may serve alone.
        if (!context) break;
        {
            // Counted before it runs, so that a take never waits on none.
            std::lock_guard<std::mutex> hold(b.lock);
            ++b.live;
        }
        WorkerThread thread = start_worker_thread("orvek-programs", [context] { run_builder(context); });
        if (!worker_thread_started(thread)) {
            std::lock_guard<std::mutex> hold(b.lock);
            --b.live;
            gl_contexts::destroy(context);
            break;
        }
        b.contexts.push_back(context);
        b.threads.push_back(std::move(thread));
    }
    return !b.threads.empty();
}

}  // namespace

void start(const std::string& key, std::string vertex_text, std::string fragment_text) {
    if (!draw_internal::layer_is_open() || !start_threads()) return;
    Builder& b = g_builder;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        // Counts finished jobs too, as long as nobody has taken them.
        if (int(b.jobs.size()) >= PROGRAMS_AHEAD) return;
        for (const auto& job : b.jobs)
            if (job->key == key) return;
        auto job = std::make_shared<Job>();
        job->key = key;
        job->vertex_text = std::move(vertex_text);
        job->fragment_text = std::move(fragment_text);
        b.jobs.push_back(job);
        b.queue.push_back(std::move(job));
    }
    b.changed.notify_all();
}

bool take(const std::string& key, uint32_t& program, std::string& error) {
    Builder& b = g_builder;
    std::unique_lock<std::mutex> hold(b.lock);
    auto it = std::find_if(b.jobs.begin(), b.jobs.end(), [&](const auto& job) { return job->key == key; });
    if (it == b.jobs.end()) return false;
    std::shared_ptr<Job> job = *it;
    // From here the program belongs to the caller: stop no longer sees it, and the same key can be
    // started afresh.
    b.jobs.erase(it);
    b.changed.wait(hold, [&] { return job->done || b.live == 0; });
    if (!job->done) {
        // No thread could take its context: the caller builds it.
        b.queue.erase(std::remove(b.queue.begin(), b.queue.end(), job), b.queue.end());
        return false;
    }
    program = job->program;
    error = job->error;
    // A failed build also returns true, with program 0 and the error text, so the caller does not
    // build it again.
    return true;
}

void stop() {
    Builder& b = g_builder;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        b.stopping = true;
    }
    b.changed.notify_all();
    // Contexts and leftover programs are touched only after the join, when no worker can be using
    // them or adding results; that is also why the lists need no lock below.
    for (WorkerThread& thread : b.threads) join_worker_thread(thread);
    for (void* context : b.contexts) gl_contexts::destroy(context);
    for (const auto& job : b.jobs)
        if (job->program) glDeleteProgram(job->program);
    b.threads.clear();
    b.contexts.clear();
    b.jobs.clear();
    b.queue.clear();
    b.stopping = false;
    // Lets a later start try for threads again.
    b.tried = false;
    b.live = 0;
}

}  // namespace program_builder
