#pragma once

#include <atomic>
#include <memory>

#include "os/system/Thread.h"

// Set by the application main when it shuts down; every worker loop ends at its next check.
// Cleared before start-up.
extern std::atomic<bool> gQuitThreads;
// The asset loader's results, written by the worker thread and read by the main thread. A task
// stores its results before it stores true here (release), and a reader that sees true
// (acquire) sees everything the task stored before.
extern std::atomic<bool> gLoaderDone;
extern std::atomic<bool> gLoaderFailed;

// A task that runs on a thread of its own: the thread waits 100 ms, then calls step() until it
// returns false or gQuitThreads is set, then deletes the task. The program uses one, the
// start-up asset loader.
class WorkerThread {
public:
    // A task for start(); context is an opaque pointer for the derived task, never used here.
    explicit WorkerThread(void* taskContext) : context(taskContext) {}
    virtual ~WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // One unit of work; true to be called again. The base has no work and returns false.
    virtual bool step() { return false; }

    // Starts task on a new thread (default stack size), which owns it from then on. The task is
    // handed over only once it is fully constructed, so the thread never sees a half-built
    // object. Throws RCException when no thread can be started; the task is then deleted here.
    static void start(std::unique_ptr<WorkerThread> task);

    void* context;
};

// The thread body of start(): sleeps 100 ms, steps the task while gQuitThreads is clear and
// step() returns true, then deletes the task.
void workerThreadMain(std::unique_ptr<WorkerThread> task);

// A counting semaphore whose count starts at and never exceeds its maximum. The program has one,
// the pause semaphore of the game loop.
class Semaphore {
public:
    // Initial and maximum count are count, or 1 when count is 0 or less. Throws RCException
    // when the semaphore cannot be created.
    explicit Semaphore(int count);
    // Takes one count: waits in 10 ms waits until one is free. Nothing once closed.
    void wait();
    // Gives one count back; a release beyond the maximum changes nothing.
    void release();
    // Frees the semaphore; wait and release do nothing afterwards.
    void close();

    std::unique_ptr<os::CountingSemaphore> handle; // null once closed
};

// The pause semaphore (count 1), created once by the application main and deleted at shut-down;
// null outside that span.
extern Semaphore* gPauseSemaphore;
