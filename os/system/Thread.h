#pragma once

#include <condition_variable>
#include <mutex>

// Threads and a counting semaphore.
namespace os {

// Starts a detached thread with the default stack size that runs entry(argument) and then ends.
// False when the system cannot start a thread (entry is then never called).
bool startThread(void (*entry)(void*), void* argument);

// A counting semaphore with a maximum count. Taking it lowers the count, releasing raises it;
// a release that would pass the maximum is refused and changes nothing.
class CountingSemaphore {
public:
    // count starts at initialCount and never exceeds maximumCount (both at least 1 in use).
    CountingSemaphore(int initialCount, int maximumCount);
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Takes one count, waiting at most timeoutMs milliseconds for one to be free; true when
    // taken, false when the time ran out.
    bool waitFor(int timeoutMs);
    // Gives one count back; false (nothing changes) when the count is already at its maximum.
    bool release();
    // The current count (for tests and diagnostics; it may change at once on other threads).
    int count() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_count;
    const int m_maximum;
};

} // namespace os
