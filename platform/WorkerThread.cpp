/*
 * Runs a task object on its own thread until the task ends itself or the shared quit flag is set,
 * and wraps a counting semaphore that can be closed. The task crosses to the thread as a raw
 * pointer, which threadEntry puts back under a unique_ptr.
 */
#include "platform/WorkerThread.h"

#include <new>

#include "core/Exception.h"
#include "os/system/Clock.h"

std::atomic<bool> gQuitThreads{false};
std::atomic<bool> gLoaderDone{false};
std::atomic<bool> gLoaderFailed{false};
Semaphore* gPauseSemaphore = nullptr;

namespace {

void threadEntry(void* argument) {
    workerThreadMain(std::unique_ptr<WorkerThread>(static_cast<WorkerThread*>(argument)));
}

} // namespace

void WorkerThread::start(std::unique_ptr<WorkerThread> task) {
    WorkerThread* const raw = task.get();
    if (!os::startThread(threadEntry, raw)) {
        throw RCException();
    }
    // The thread owns the task now.
    task.release();
}

void workerThreadMain(std::unique_ptr<WorkerThread> task) {
    os::sleepMs(100);
    // The flag is read only between steps, so a running step finishes before a quit takes effect.
    while (!gQuitThreads.load(std::memory_order_acquire)) {
        if (!task->step()) {
            break;
        }
    }
    task.reset();
}

Semaphore::Semaphore(int count) {
    const int maximum = count <= 0 ? 1 : count;
    handle.reset(new (std::nothrow) os::CountingSemaphore(maximum, maximum));
    if (!handle) {
        throw RCException();
    }
}

void Semaphore::wait() {
    if (!handle) {
        return;
    }
    while (!handle->waitFor(10)) {
    }
}

void Semaphore::release() {
    if (handle) {
        handle->release();
    }
}

void Semaphore::close() {
    handle.reset();
}
