/*
 * Implements the reference-counted textures, surfaces and buffers, and the registry list that
 * links them to their device. A lock hands out a pointer into system memory, and unlocking after a
 * write marks what changed in a texture or buffer, for upload. One registry mutex guards the list,
 * the lock state and the data. OpenGL names are not deleted here but queued in the registry,
 * because a last release may happen on any thread.
 */
#include "os/d3d8/Resources.h"

#include <algorithm>

#include "os/d3d8/Registry_local.h"

namespace os::d3d8 {

namespace detail {

void Registry::link(Resource* resource) {
    resource->m_prev = nullptr;
    resource->m_next = first;
    if (first) {
        first->m_prev = resource;
    }
    first = resource;
}

// The resource must be on the list. A null m_prev is taken to mean the head, so unlinking one that
// was never linked would set first to null and lose the whole list.
void Registry::unlink(Resource* resource) {
    if (resource->m_prev) {
        resource->m_prev->m_next = resource->m_next;
    } else {
        first = resource->m_next;
    }
    if (resource->m_next) {
        resource->m_next->m_prev = resource->m_prev;
    }
    resource->m_prev = resource->m_next = nullptr;
}

bool Registry::hasLiveResourceIn(Pool pool) const {
    for (const Resource* r = first; r; r = r->m_next) {
        if (r->m_pool == pool) {
            return true;
        }
    }
    return false;
}

void Registry::dropUploadedCopies(Pool pool) {
    for (Resource* r = first; r; r = r->m_next) {
        if (r->m_pool == pool) {
            r->dropUploadedCopy();
        }
    }
}

void Registry::forgetAllGLNames() {
    for (Resource* r = first; r; r = r->m_next) {
        r->dropUploadedCopy();
    }
    // Cleared after the walk, because dropUploadedCopy itself queues names while the device is
    // alive.
    texturesToDelete.clear();
    buffersToDelete.clear();
}

} // namespace detail

namespace {

// The byte range [begin, end) of a lock of size bytes from offset (size 0: to the end) inside a
// buffer of length bytes; false when it is empty or reaches past the end.
bool lockRange(std::uint32_t length, std::uint32_t offset, std::uint32_t size, std::uint32_t& begin,
               std::uint32_t& end) {
    // An offset equal to the length is refused even with size 0, so an accepted range holds at
    // least one byte.
    if (offset >= length) {
        return false;
    }
    // Added in 64 bits: offset 16 with size 4294967295 would wrap to 15 in 32 bits and look as if
    // it fitted.
    const std::uint64_t stop = size == 0 ? length : std::uint64_t{offset} + size;
    if (stop > length) {
        return false;
    }
    begin = offset;
    end = static_cast<std::uint32_t>(stop);
    return true;
}

// A rect inside a width x height level, or the whole level for null.
bool lockArea(const Rect* rect, std::uint32_t width, std::uint32_t height, Rect& out) {
    if (!rect) {
        out = Rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
        return true;
    }
    // The sign and order tests come first: once left and top are at least 0 and right and bottom
    // lie beyond them, the casts to unsigned cannot turn a negative number into a large one.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<std::uint32_t>(rect->right) > width ||
        static_cast<std::uint32_t>(rect->bottom) > height) {
        return false;
    }
    out = *rect;
    return true;
}

} // namespace

// --- Resource ------------------------------------------------------------------------------

Resource::Resource(std::shared_ptr<detail::Registry> registry, Pool pool, GLObject glObject)
    : m_registry(std::move(registry)), m_pool(pool), m_glObject(glObject) {}

Resource::~Resource() = default;

std::uint32_t Resource::addRef() {
    return m_references.fetch_add(1, std::memory_order_relaxed) + 1;
}

// For code that finds a resource through the list rather than through a reference: release reaches
// zero before it takes the mutex, so a listed resource may already be on its way out. A failed
// exchange reloads count, and the loop tests it for zero again.
bool Resource::addRefUnlessReleased() {
    std::uint32_t count = m_references.load(std::memory_order_relaxed);
    while (count != 0) {
        if (m_references.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

// The acquire-release order lets the thread that deletes see what other threads wrote before
// giving up their references. The caller must not hold the registry mutex, which the last release
// locks.
std::uint32_t Resource::release() {
    const std::uint32_t left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // Off the list before any part of it is destroyed: the device walks the list on its
        // own thread.
        {
            const std::lock_guard<std::mutex> lock(m_registry->mutex);
            forgetGLName();
            m_registry->unlink(this);
        }
        // Outside the lock's scope, because this may drop the last reference to the registry and
        // destroy the mutex with it. After it only the local count is used.
        delete this;
    }
    return left;
}

// Touches only an atomic counter, so it can be called with or without the mutex held.
Result Resource::refuse() const {
    m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
    return Result::InvalidCall;
}

// The caller holds the mutex. With the device gone the name is simply dropped. Setting it to zero
// keeps a second call from queueing the same name twice.
void Resource::forgetGLName() {
    if (m_glName != 0 && m_registry->deviceAlive) {
        if (m_glObject == GLObject::Texture) {
            m_registry->texturesToDelete.push_back(m_glName);
        } else if (m_glObject == GLObject::Buffer) {
            m_registry->buffersToDelete.push_back(m_glName);
        }
    }
    m_glName = 0;
}

// --- Texture -------------------------------------------------------------------------------

Texture::Texture(std::shared_ptr<detail::Registry> registry, std::uint32_t width,
                 std::uint32_t height, std::uint32_t levels, std::uint32_t usage, Format format)
    : Resource(std::move(registry), Pool::Managed, GLObject::Texture), m_width(width),
      m_height(height), m_levelCount(levels), m_usage(usage), m_format(format), m_levels(levels) {
    // Only level 0 gets memory here, filled with zeros; the other levels stay empty until their
    // first lock.
    if (!(usage & kUsageNoSystemCopy)) {
        m_levels[0].assign(std::size_t{width} * height * textureTexelBytes(format), 0);
    }
}

bool Texture::holdsLevelZero() const {
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    return !m_levels[0].empty();
}

// Halves per level but never below 1: a 64 x 16 texture at level 5 is 2 x 1.
std::uint32_t Texture::levelWidth(std::uint32_t level) const {
    return std::max<std::uint32_t>(1, m_width >> level);
}

std::uint32_t Texture::levelHeight(std::uint32_t level) const {
    return std::max<std::uint32_t>(1, m_height >> level);
}

Result Texture::levelDesc(std::uint32_t level, SurfaceDesc& out) const {
    if (level >= m_levelCount) {
        return refuse();
    }
    out = SurfaceDesc{m_format, m_pool, m_usage, levelWidth(level), levelHeight(level)};
    return Result::Ok;
}

// Each level can be locked once at a time, independently of the others. The pointer goes to the
// corner of the area, but the pitch is that of the full level, so rows must be stepped by pitch
// and not by the area's width.
Result Texture::lockRect(std::uint32_t level, LockedRect& out, const Rect* rect,
                         std::uint32_t flags) {
    Rect area;
    if (level >= m_levelCount || (flags & ~kLockReadOnly) ||
        !lockArea(rect, levelWidth(level), levelHeight(level), area)) {
        return refuse();
    }
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    const std::uint32_t bit = 1u << level;
    if (m_lockedLevels & bit) {
        return refuse();
    }
    std::vector<std::uint8_t>& data = m_levels[level];
    const std::size_t texel = static_cast<std::size_t>(textureTexelBytes(m_format));
    const std::size_t pitch = levelWidth(level) * texel;
    if (data.empty()) {
        // Level 0 of a texture without a system copy: only a write of all of it can do
        // without the texels it had.
        const bool wholeLevel = area.left == 0 && area.top == 0 &&
                                static_cast<std::uint32_t>(area.right) == levelWidth(level) &&
                                static_cast<std::uint32_t>(area.bottom) == levelHeight(level);
        // The other levels have no such limit: a first lock of one, even a partial or read-only
        // one, sees zeros.
        if (level == 0 && ((flags & kLockReadOnly) || !wholeLevel)) {
            return refuse();
        }
        data.assign(pitch * levelHeight(level), 0);
    }
    m_lockedLevels |= bit;
    if (!(flags & kLockReadOnly)) {
        m_writeLockedLevels |= bit;
    }
    out.pitch = static_cast<std::int32_t>(pitch);
    // With 4-byte texels and a width of 64 the pitch is 256, so an area at left 2, top 3 starts at
    // byte 3 * 256 + 2 * 4 = 776.
    out.bits = data.data() + static_cast<std::size_t>(area.top) * pitch +
               static_cast<std::size_t>(area.left) * texel;
    return Result::Ok;
}

Result Texture::unlockRect(std::uint32_t level) {
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    // A level out of range gets no bit, so the test below refuses it and no oversized shift takes
    // place.
    const std::uint32_t bit = level < m_levelCount ? 1u << level : 0;
    if (!(m_lockedLevels & bit)) {
        return refuse();
    }
    // Writes to the other levels stay in system memory without marking the texture dirty.
    if (level == 0 && (m_writeLockedLevels & bit)) {
        m_dirty = true;
    }
    m_lockedLevels &= ~bit;
    m_writeLockedLevels &= ~bit;
    return Result::Ok;
}

// The caller holds the mutex. The remembered filters are reset because they belonged to the old
// OpenGL texture and a new one starts with its own defaults.
void Texture::dropUploadedCopy() {
    forgetGLName();
    m_glMinFilter = m_glMagFilter = 0;
    m_dirty = true;
}

// --- Surface -------------------------------------------------------------------------------

Surface::Surface(std::shared_ptr<detail::Registry> registry, std::uint32_t width,
                 std::uint32_t height, Format format)
    : Resource(std::move(registry), Pool::SystemMemory, GLObject::None), m_width(width),
      m_height(height), m_format(format),
      m_data(std::size_t{width} * height * textureTexelBytes(format), 0) {}

void Surface::desc(SurfaceDesc& out) const {
    out = SurfaceDesc{m_format, m_pool, 0, m_width, m_height};
}

// A surface has no OpenGL object, so nothing is marked dirty on unlock, and a read-only lock
// behaves like any other. The whole surface takes one lock at a time, even for areas that do not
// overlap.
Result Surface::lockRect(LockedRect& out, const Rect* rect, std::uint32_t flags) {
    Rect area;
    if ((flags & ~kLockReadOnly) || !lockArea(rect, m_width, m_height, area)) {
        return refuse();
    }
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    if (m_locked) {
        return refuse();
    }
    m_locked = true;
    const std::size_t texel = static_cast<std::size_t>(textureTexelBytes(m_format));
    const std::size_t pitch = m_width * texel;
    out.pitch = static_cast<std::int32_t>(pitch);
    out.bits = m_data.data() + static_cast<std::size_t>(area.top) * pitch +
               static_cast<std::size_t>(area.left) * texel;
    return Result::Ok;
}

Result Surface::unlockRect() {
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    if (!m_locked) {
        return refuse();
    }
    m_locked = false;
    return Result::Ok;
}

// --- Buffers -------------------------------------------------------------------------------

Buffer::Buffer(std::shared_ptr<detail::Registry> registry, std::uint32_t length,
               std::uint32_t usage, Pool pool)
    : Resource(std::move(registry), pool,
               pool == Pool::Managed ? GLObject::Buffer : GLObject::None),
      m_length(length), m_usage(usage) {}

// Counts memory in use, not the buffer's length: with a system copy, a buffer of 1000 bytes locked
// only over its first 100 holds 100.
std::uint32_t Buffer::heldBytes() const {
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    std::size_t held = m_data.size();
    for (const auto& range : m_pending) {
        held += range.second.size();
    }
    return static_cast<std::uint32_t>(held);
}

// Grows the system copy just far enough for a lock, with zeros in the new part. Growing can move
// the bytes, which is why it must not happen while a lock's pointer is out.
void Buffer::reach(std::uint32_t end) {
    if (end > m_data.size() && !noSystemCopy()) {
        m_data.resize(std::min(end, m_length), 0);
    }
}

// Returns memory for [begin, end) in one piece, merging the pending ranges it meets so that they
// stay apart from each other. With [0, 100) and [200, 300) pending, asking for [100, 200) leaves a
// single [0, 300) and returns its byte 100. Bytes already written are kept and gaps are zero.
std::uint8_t* Buffer::pendingBytes(std::uint32_t begin, std::uint32_t end) {
    // The ranges that overlap or touch [begin, end): from the last one starting at or before
    // begin (when it reaches begin) to the last one starting at or before end.
    auto first = m_pending.upper_bound(begin);
    if (first != m_pending.begin()) {
        const auto before = std::prev(first);
        if (before->first + before->second.size() >= begin) {
            first = before;
        }
    }
    auto last = first;
    std::uint32_t low = begin;
    std::uint32_t high = end;
    while (last != m_pending.end() && last->first <= end) {
        low = std::min(low, last->first);
        high = std::max(high, static_cast<std::uint32_t>(last->first + last->second.size()));
        ++last;
    }
    // Filled front to back, a buffer grows its first range in place.
    std::vector<std::uint8_t> joined;
    auto from = first;
    if (from != last && from->first == low) {
        joined = std::move(from->second);
        ++from;
    }
    joined.resize(high - low, 0);
    for (; from != last; ++from) {
        std::copy(from->second.begin(), from->second.end(), joined.begin() + (from->first - low));
    }
    // Must come before the emplace: if the old range at low were still there, emplace would insert
    // nothing and the joined bytes would be lost.
    m_pending.erase(first, last);
    std::vector<std::uint8_t>& range = m_pending.emplace(low, std::move(joined)).first->second;
    return range.data() + (begin - low);
}

// The common part of vertex and index locks. On any refusal data is null. The tests that need no
// shared state run before the mutex is taken.
Result Buffer::lockBytes(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags,
                         std::uint32_t allowedFlags) {
    data = nullptr;
    const bool readOnly = (flags & kLockReadOnly) != 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    if ((flags & ~allowedFlags) ||
        (readOnly && (m_usage & (kUsageWriteOnly | kUsageNoSystemCopy))) ||
        !lockRange(m_length, offset, size, begin, end)) {
        return refuse();
    }
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    // admitLock comes last because it can reset the drawn range, which a refused second lock must
    // leave alone.
    if (m_locked || !admitLock(begin, end, flags)) {
        return refuse();
    }
    // Without a system copy the write goes into the pending ranges; otherwise straight into the
    // copy, which is first grown to cover it.
    if (noSystemCopy()) {
        data = pendingBytes(begin, end);
    } else {
        reach(end);
        data = m_data.data() + begin;
    }
    m_locked = true;
    m_writeLocked = !readOnly;
    m_lockBegin = begin;
    m_lockEnd = end;
    return Result::Ok;
}

Result Buffer::unlock() {
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    if (!m_locked) {
        return refuse();
    }
    // Only one dirty range is kept, so writes to [0, 16) and then [100, 116) make it [0, 116),
    // including the untouched bytes between. Read-only locks add nothing.
    if (m_writeLocked) {
        detail::widenRange(m_dirtyBegin, m_dirtyEnd, m_lockBegin, m_lockEnd);
    }
    m_locked = m_writeLocked = false;
    return Result::Ok;
}

// The caller holds the mutex. Bytes that were uploaded without a system copy cannot be sent again,
// so the loss is counted, before m_uploadedBytes is cleared. The whole length becomes dirty, and
// pending ranges stay.
void Buffer::dropUploadedCopy() {
    if (noSystemCopy() && m_uploadedBytes != 0) {
        m_contentsLost.fetch_add(1, std::memory_order_acq_rel);
    }
    forgetGLName();
    m_dirtyBegin = 0;
    m_dirtyEnd = m_length;
    m_uploadedBytes = 0;
}

VertexBuffer::VertexBuffer(std::shared_ptr<detail::Registry> registry, std::uint32_t length,
                           std::uint32_t usage, std::uint32_t fvf, Pool pool)
    : Buffer(std::move(registry), length, usage, pool), m_fvf(fvf) {}

Result VertexBuffer::lock(std::uint32_t offset, std::uint32_t size, void*& data,
                          std::uint32_t flags) {
    const bool discard = (flags & kLockDiscard) != 0;
    const bool noOverwrite = (flags & kLockNoOverwrite) != 0;
    // Discard and no-overwrite need a dynamic buffer and exclude each other and read-only.
    if ((discard || noOverwrite) &&
        (!(m_usage & kUsageDynamic) || (discard && noOverwrite) || (flags & kLockReadOnly))) {
        data = nullptr;
        return refuse();
    }
    return lockBytes(offset, size, data, flags, kLockReadOnly | kLockDiscard | kLockNoOverwrite);
}

// Runs under the mutex from lockBytes. No-overwrite is refused where the lock meets drawn bytes:
// with [0, 96) drawn, [96, 128) passes and [90, 100) does not. Discard forgets the drawn range, so
// later no-overwrite locks can start again from offset 0; the bytes in system memory are not
// cleared.
bool VertexBuffer::admitLock(std::uint32_t begin, std::uint32_t end, std::uint32_t flags) {
    if ((flags & kLockNoOverwrite) && begin < m_drawnEnd && m_drawnBegin < end) {
        return false;
    }
    if (flags & kLockDiscard) {
        m_drawnBegin = m_drawnEnd = 0;
    }
    return true;
}

IndexBuffer::IndexBuffer(std::shared_ptr<detail::Registry> registry, std::uint32_t length,
                         std::uint32_t usage, Pool pool)
    : Buffer(std::move(registry), length, usage, pool) {}

// Read-only is the one flag accepted; discard and no-overwrite are refused, even on a dynamic
// buffer.
Result IndexBuffer::lock(std::uint32_t offset, std::uint32_t size, void*& data,
                         std::uint32_t flags) {
    return lockBytes(offset, size, data, flags, kLockReadOnly);
}

} // namespace os::d3d8
