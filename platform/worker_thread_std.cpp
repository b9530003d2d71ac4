/*
 * Runs each job on a std::thread kept behind WorkerThread's pointer, where a null pointer means no
 * worker. The pointer is filled only once the thread exists, and joining or releasing empties it
 * again, so a second call does nothing. WorkerStop is independent of this: a flag under a mutex,
 * with a condition variable to wake sleepers.
 */
#include "platform/worker_thread.h"
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include "platform/thread_name.h"

struct WorkerThreadState {
    std::thread thread;
};

WorkerThread::WorkerThread() = default;
WorkerThread::WorkerThread(WorkerThread&& other) noexcept = default;

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        // Destroying a std::thread that is still joinable ends the program, so the old one is
        // detached before its state is replaced.
        release_worker_thread(*this);
        state = std::move(other.state);
    }
    return *this;
}

WorkerThread::~WorkerThread() { release_worker_thread(*this); }

WorkerThread start_worker_thread(const char* name, std::function<void()> job) {
    WorkerThread worker;
    auto state = std::make_unique<WorkerThreadState>();
    try {
        // The name is copied because the caller's pointer may be gone by the time the thread reads
        // it.
        state->thread = std::thread([label = std::string(name), job = std::move(job)] {
            set_current_thread_name(label.c_str());
            job();
        });
    } catch (const std::system_error&) {
        return worker;  // no thread to be had: the job never runs
    }
    worker.state = std::move(state);
    return worker;
}

bool worker_thread_started(const WorkerThread& worker) { return worker.state && worker.state->thread.joinable(); }

void join_worker_thread(WorkerThread& worker) {
    if (worker_thread_started(worker)) worker.state->thread.join();
    worker.state.reset();
}

void release_worker_thread(WorkerThread& worker) {
    if (worker_thread_started(worker)) worker.state->thread.detach();
    worker.state.reset();
}

void ask_worker_stop(WorkerStop& stop) {
    {
        std::lock_guard<std::mutex> hold(stop.lock);
        stop.asked = true;
    }
    stop.wake.notify_all();
}

bool wait_worker_stop(WorkerStop& stop, double seconds) {
    std::unique_lock<std::mutex> hold(stop.lock);
    // The predicate ignores spurious wake-ups and returns at once when the stop was asked before
    // the wait.
    return stop.wake.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return stop.asked; });
}
