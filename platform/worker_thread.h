// Worker threads: a named thread that runs one job, then is joined or let go.
// One backend file (worker_thread_std.cpp, on the standard library's thread).
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct WorkerThreadState;  // the backend's

// A started worker, or none (never started, already joined or let go).
// Dropping a worker whose job still runs lets it go, as release_worker_thread.
struct WorkerThread {
    std::unique_ptr<WorkerThreadState> state;

    WorkerThread();
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    ~WorkerThread();
};

// Starts a thread that names itself `name` (cut to what the system keeps: 15
// bytes on Linux) and runs `job` once. Returns an empty worker when the
// system refuses a thread; the job then never runs.
WorkerThread start_worker_thread(const char* name, std::function<void()> job);

// True while the worker holds a thread that was neither joined nor let go.
bool worker_thread_started(const WorkerThread& worker);

// Waits until the worker's job has returned; nothing for an empty worker.
void join_worker_thread(WorkerThread& worker);

// Lets the worker run on alone; its job must own, or share under a lock,
// everything it touches.
void release_worker_thread(WorkerThread& worker);

// A stop request that a worker's job can sleep on between rounds: asked once,
// it wakes every wait at once and stays asked.
struct WorkerStop {
    std::mutex lock;
    std::condition_variable wake;
    bool asked = false;
};

// Asks the job to stop and wakes it.
void ask_worker_stop(WorkerStop& stop);
// Sleeps up to `seconds` or until a stop is asked; true once it is asked.
bool wait_worker_stop(WorkerStop& stop, double seconds);
