/*
 * Starts detached threads and hands out counts: waiters sleep on a condition variable until
 * release raises the count, which one mutex guards.
 */
#include "os/system/Thread.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace os {

bool startThread(void (*entry)(void*), void* argument) {
    try {
        std::thread(entry, argument).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

CountingSemaphore::CountingSemaphore(int initialCount, int maximumCount)
    : m_count(initialCount), m_maximum(maximumCount) {}

bool CountingSemaphore::waitFor(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before sleeping and after each wake-up, so a timeout of 0 takes a
    // free count at once and a spurious wake-up takes nothing.
    const bool taken =
        m_freed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                         [this] { return m_count > 0; });
    if (!taken) {
        return false;
    }
    --m_count;
    return true;
}

bool CountingSemaphore::release() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count >= m_maximum) {
            return false;
        }
        ++m_count;
    }
    // The lock is already released here, so the woken waiter need not block on it.
    m_freed.notify_one();
    return true;
}

int CountingSemaphore::count() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

} // namespace os
