// The worker thread: its job runs once on a thread of its own that carries
// the worker's name; join waits for the job; a worker let go runs on alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/worker_thread.h"

namespace {

// The calling thread's name as the system keeps it ("" where it cannot be read).
std::string current_thread_name() {
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

TEST(WorkerThread, RunsItsJobOnceOnANamedThreadAndJoinWaitsForIt) {
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    std::string name;
    WorkerThread worker = start_worker_thread("a-rather-long-worker-name", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // join must wait for this
        ran_on = std::this_thread::get_id();
        name = current_thread_name();
        ++runs;
    });
    ASSERT_TRUE(worker_thread_started(worker));
    join_worker_thread(worker);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_FALSE(worker_thread_started(worker));
    join_worker_thread(worker);  // joining again does nothing
    std::ifstream probe("/proc/thread-self/comm");
    if (probe) {
        EXPECT_EQ(name, "a-rather-long-w");  // cut to the 15 bytes Linux keeps
    }
}

TEST(WorkerThread, ALetGoOrDroppedWorkerRunsOnAlone) {
    auto flags = std::make_shared<std::atomic<int>>(0);
    WorkerThread released = start_worker_thread("released", [flags] { flags->fetch_add(1); });
    ASSERT_TRUE(worker_thread_started(released));
    release_worker_thread(released);
    EXPECT_FALSE(worker_thread_started(released));
    {
        WorkerThread dropped = start_worker_thread("dropped", [flags] { flags->fetch_add(10); });
        ASSERT_TRUE(worker_thread_started(dropped));
    }  // dropped here without a join: the process must not end
    WorkerThread moved = start_worker_thread("moved", [flags] { flags->fetch_add(100); });
    WorkerThread target = std::move(moved);
    EXPECT_FALSE(worker_thread_started(moved));
    join_worker_thread(target);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flags->load() != 111 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(flags->load(), 111);
}

TEST(WorkerThread, AnEmptyWorkerIsNeitherStartedNorJoinable) {
    WorkerThread none;
    EXPECT_FALSE(worker_thread_started(none));
    join_worker_thread(none);
    release_worker_thread(none);
    EXPECT_FALSE(worker_thread_started(none));
}

TEST(WorkerThread, AStopWaitTimesOutUntilAskedThenWakesAtOnce) {
    WorkerStop stop;
    std::atomic<int> rounds{0};
    WorkerThread ticking = start_worker_thread("ticking", [&] {
        while (!wait_worker_stop(stop, 0.005)) ++rounds;  // each wait ends by its time-out
    });
    ASSERT_TRUE(worker_thread_started(ticking));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rounds.load() < 3 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(rounds.load(), 3);
    ask_worker_stop(stop);
    join_worker_thread(ticking);

    // A long wait ends when the stop is asked, not at its time-out; a wait
    // begun after the ask does not sleep at all.
    WorkerStop second;
    std::atomic<bool> woke{false};
    const auto started = std::chrono::steady_clock::now();
    WorkerThread sleeping = start_worker_thread("sleeping", [&] { woke = wait_worker_stop(second, 30.0); });
    ASSERT_TRUE(worker_thread_started(sleeping));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ask_worker_stop(second);
    join_worker_thread(sleeping);
    EXPECT_TRUE(woke.load());
    EXPECT_TRUE(wait_worker_stop(second, 30.0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}
