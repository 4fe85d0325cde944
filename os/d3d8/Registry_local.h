#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "os/d3d8/Resources.h"

// The resource side of a device, shared by the device and every resource it made, so that a
// resource released after its device is gone still finds somewhere to go. Private to os/d3d8.
namespace os::d3d8::detail {

struct Registry {
    std::mutex mutex;
    // Everything below is guarded by mutex, but the counters.
    Resource* first = nullptr; // live resources, newest first
    // OpenGL objects of released or discarded resources, deleted by the device on its thread.
    std::vector<std::uint32_t> texturesToDelete;
    std::vector<std::uint32_t> buffersToDelete;
    bool deviceAlive = true; // false once the device is gone: nothing is uploaded or deleted
    // The thread that owns the device and its OpenGL context.
    const std::thread::id deviceThread = std::this_thread::get_id();

    std::atomic<std::uint64_t> invalidCalls{0};
    // Calls that would have reached OpenGL from another thread than the device's (refused).
    std::atomic<std::uint64_t> glCallsOffDeviceThread{0};

    // The caller holds mutex. A resource is linked once it is fully made and unlinked before
    // any of it is destroyed.
    void link(Resource* resource);
    void unlink(Resource* resource);
    bool hasLiveResourceIn(Pool pool) const;
    // Drops the uploaded copy of every resource of pool.
    void dropUploadedCopies(Pool pool);
    // Forgets every OpenGL name without deleting any (the context that held them is gone or
    // about to go), and keeps no deletions pending.
    void forgetAllGLNames();
};

// Widens the byte range [begin, end) to hold [addBegin, addEnd); an empty range becomes it.
inline void widenRange(std::uint32_t& begin, std::uint32_t& end, std::uint32_t addBegin,
                       std::uint32_t addEnd) {
    if (begin == end) {
        begin = addBegin;
        end = addEnd;
    } else {
        begin = begin < addBegin ? begin : addBegin;
        end = end > addEnd ? end : addEnd;
    }
}

} // namespace os::d3d8::detail
