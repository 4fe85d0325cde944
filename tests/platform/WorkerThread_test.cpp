/*
 * Runs real threads to check how WorkerThread steps, stops and deletes a task, and how Semaphore
 * counts. A CountingTask reaches its TaskLog through the context pointer, adds to steps on each
 * call and sets deleted from its destructor. The test gives the task away at start, so
 * waitForDeletion polls that flag to learn of its end. Tasks are stopped through the global
 * gQuitThreads, which the fixture clears before and after a case.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/Exception.h"
#include "platform/WorkerThread.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a task reports back to the test, which outlives every task it starts.
struct TaskLog {
    std::atomic<int> steps{0};
    std::atomic<bool> deleted{false};
    // A plain field: it is written before the release store to deleted, so a test may read it only
    // after waitForDeletion has returned true.
    Clock::time_point deletedAt;
};

class CountingTask : public WorkerThread {
public:
    // Steps return true `trueSteps` times, then false; a negative count never returns false.
    CountingTask(TaskLog& taskLog, int trueSteps)
        : WorkerThread(&taskLog), m_trueSteps(trueSteps) {}
    ~CountingTask() override {
        TaskLog& taskLog = *static_cast<TaskLog*>(context);
        taskLog.deletedAt = Clock::now();
        // Must stay the last use of the log: once the test sees true, it may let the log go out of
        // scope.
        taskLog.deleted.store(true, std::memory_order_release);
    }
    bool step() override {
        TaskLog& taskLog = *static_cast<TaskLog*>(context);
        // The number of this call, counted from 1. With m_trueSteps 5, calls 1 to 5 return true
        // and call 6 ends the task, six steps in all.
        const int done = taskLog.steps.fetch_add(1) + 1;
        if (m_trueSteps < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
        return done <= m_trueSteps;
    }

private:
    const int m_trueSteps;
};

bool waitForDeletion(const TaskLog& taskLog) {
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (!taskLog.deleted.load(std::memory_order_acquire)) {
        if (Clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class WorkerThreadTest : public ::testing::Test {
protected:
    void SetUp() override { gQuitThreads.store(false); }
    void TearDown() override { gQuitThreads.store(false); }
};

} // namespace

TEST_F(WorkerThreadTest, ATaskIsSteppedUntilItReturnsFalseThenDeleted) {
    const struct {
        int trueSteps;
        int expectedSteps;
    } rows[] = {{0, 1}, {1, 2}, {5, 6}};
    for (const auto& row : rows) {
        TaskLog taskLog;
        // Taken before start, so the measured span cannot come out shorter than the thread's own
        // wait.
        const auto started = Clock::now();
        WorkerThread::start(std::make_unique<CountingTask>(taskLog, row.trueSteps));
        ASSERT_TRUE(waitForDeletion(taskLog)) << row.trueSteps;
        EXPECT_EQ(taskLog.steps.load(), row.expectedSteps);
        // The thread waits 100 ms before its first step.
        EXPECT_GE(taskLog.deletedAt - started, std::chrono::milliseconds(100));
    }
}

TEST_F(WorkerThreadTest, WithQuitAlreadySetTheTaskIsDeletedUnstepped) {
    gQuitThreads.store(true);
    TaskLog taskLog;
    WorkerThread::start(std::make_unique<CountingTask>(taskLog, 3));
    ASSERT_TRUE(waitForDeletion(taskLog));
    // Three true steps were on offer, so 0 means the flag is looked at before the first step.
    EXPECT_EQ(taskLog.steps.load(), 0);
}

TEST_F(WorkerThreadTest, QuitEndsATaskThatWouldRunForever) {
    TaskLog taskLog;
    WorkerThread::start(std::make_unique<CountingTask>(taskLog, -1));
    const auto limit = Clock::now() + std::chrono::seconds(5);
    // Three steps show that the task is running before quit is set; the limit keeps a thread that
    // never steps from hanging the test.
    while (taskLog.steps.load() < 3 && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(taskLog.steps.load(), 3);
    EXPECT_FALSE(taskLog.deleted.load());
    gQuitThreads.store(true);
    EXPECT_TRUE(waitForDeletion(taskLog));
}

TEST_F(WorkerThreadTest, TheBaseTaskHasNoWork) {
    WorkerThread base(nullptr);
    EXPECT_FALSE(base.step());
}

TEST(Semaphore, CountStartsAtItsMaximumAndZeroMeansOne) {
    const struct {
        int count;
        int maximum;
    } rows[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        Semaphore semaphore(row.count);
        EXPECT_EQ(semaphore.handle->count(), row.maximum);
        semaphore.release(); // beyond the maximum: refused
        EXPECT_EQ(semaphore.handle->count(), row.maximum);
        // Takes exactly as many as there are; one wait more would block this thread for good.
        for (int i = 0; i < row.maximum; ++i) {
            semaphore.wait();
        }
        EXPECT_EQ(semaphore.handle->count(), 0);
        EXPECT_FALSE(semaphore.handle->waitFor(0));
        semaphore.release();
        EXPECT_EQ(semaphore.handle->count(), 1);
    }
}

TEST(Semaphore, AWaitOnAnotherThreadEndsWhenTheCountIsReleased) {
    Semaphore semaphore(1);
    semaphore.wait();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        semaphore.wait();
        taken.store(true);
        semaphore.release();
    });
    // Gives the waiter time to block on the empty semaphore. Should it start late, taken is still
    // false and the check holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken.load());
    semaphore.release();
    waiter.join();
    EXPECT_TRUE(taken.load());
    // The release above made it 1, the waiter took it to 0 and its own release brought it back.
    EXPECT_EQ(semaphore.handle->count(), 1);

    semaphore.close();
    EXPECT_EQ(semaphore.handle, nullptr);
    semaphore.wait(); // nothing once closed
    semaphore.release();
}
