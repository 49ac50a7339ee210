/*
 * Tests the job queue of `MainThread`. Any thread may post a job, but jobs run only when
 * `runPending` is called; it runs them in order and returns how many ran. Each test first drains
 * the queue, so jobs left over from another test don't change its counts. The tests also cover
 * tracing of failing jobs, which thread counts as main, and posting by class name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"

using namespace rt;

TEST(MainThread, RunsPostedJobsInOrderOnThePollingThread) {
    MainThread::runPending();  // starts from an empty queue
    std::vector<int> ran;
    std::thread poster([&ran] {
        for (int i = 0; i < 5; ++i) MainThread::post([&ran, i] { ran.push_back(i); });
    });
    poster.join();
    // The poster thread has ended, yet nothing ran: posting only queues.
    EXPECT_TRUE(ran.empty()) << "nothing runs before the poll step";
    EXPECT_EQ(MainThread::pendingCount(), 5u);
    EXPECT_EQ(MainThread::runPending(), 5u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(MainThread::runPending(), 0u);
}

TEST(MainThread, JobsPostedByJobsWaitForTheNextPoll) {
    MainThread::runPending();
    int runs = 0;
    std::function<void()> job = [&] {
        // The job posts itself again on runs 1 and 2 and stops on run 3. Each poll runs exactly
        // one job, because a job posted during `runPending` waits for the next call.
        if (++runs < 3) MainThread::post(job);
    };
    MainThread::post(job);
    for (int poll = 1; poll <= 3; ++poll) {
        EXPECT_EQ(MainThread::runPending(), 1u) << "poll " << poll;
        EXPECT_EQ(runs, poll);
    }
    EXPECT_EQ(MainThread::pendingCount(), 0u);
}

TEST(MainThread, AFailingJobIsTracedAndTheOthersRun) {
    MainThread::runPending();
    std::vector<std::string> traced;
    TraceFunction previous = setTrace([&](const Dynamic& v, const PosInfos*) { traced.push_back(toString(v).str()); });
    bool after = false;
    // The thrown error reaches the trace function and doesn't stop the next job; both jobs still
    // count towards the 2.
    MainThread::post([] { throwError(String("job failed")); });
    MainThread::post([&] { after = true; });
    EXPECT_EQ(MainThread::runPending(), 2u);
    // The trace function is restored before any check because it captures the local `traced`.
    setTrace(previous);
    EXPECT_TRUE(after);
    EXPECT_EQ(traced, (std::vector<std::string>{"job failed"}));
}

TEST(MainThread, KnowsWhichThreadIsMain) {
    EXPECT_TRUE(MainThread::isMainThread()) << "the thread that loaded the runtime";
    bool elsewhere = true;
    std::thread([&] { elsewhere = MainThread::isMainThread(); }).join();
    EXPECT_FALSE(elsewhere);

    // Marking from another thread moves the main role away; marking again restores it, so later
    // tests run on the main thread.
    std::thread([] { MainThread::markMainThread(); }).join();
    EXPECT_FALSE(MainThread::isMainThread());
    MainThread::markMainThread();
    EXPECT_TRUE(MainThread::isMainThread());
}

TEST(MainThread, WakesTheLoopAndTakesScriptFunctions) {
    MainThread::runPending();
    std::atomic<int> wakes{0};
    MainThread::setWakeHandler([&] { ++wakes; });
    int called = 0;
    const Dynamic fn[] = {Dynamic(makeFunction(0, [&](Args) {
        ++called;
        return Dynamic();
    }))};
    // Posting through the class resolved by name with a script function calls the wake handler
    // once, but the function runs only at the next `runPending`.
    rt::callMethod(Dynamic(Class::resolve("MainThread")), String("post"), Args(fn));
    // The handler captures the local `wakes`, so it must be cleared before that local goes out of
    // scope.
    MainThread::setWakeHandler(nullptr);
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(called, 0);
    MainThread::runPending();
    EXPECT_EQ(called, 1);
}
