#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "os/d3d8/Types.h"

// The resources of a device: textures, image surfaces, vertex buffers and index buffers.
//
// Every resource keeps its data in memory. Creating, locking, unlocking and releasing never call
// OpenGL, so they may run on any thread (the asset loader fills textures and buffers on its
// worker thread while the main thread draws); the device uploads what changed on its own thread
// when a draw uses it. One mutex per device guards the resource lists, lock states and dirty
// flags. A resource locked on one thread must be unlocked on the same thread before a draw uses
// it; a draw that meets a locked resource is refused.
//
// Resources are reference counted: a new one has one reference; `release` drops one and frees
// the resource at zero. The device holds a reference to each resource that is set on it
// (texture stage, stream, indices). A resource may outlive its device: its calls then keep
// working on the data in memory, and it has nothing to upload.
namespace os::d3d8 {

class Device;
namespace detail {
struct Registry;
}

class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Adds a reference; returns the new count.
    std::uint32_t addRef();
    // Drops a reference and frees the resource when it was the last; returns the new count.
    // Any thread; the device deletes the OpenGL copy later, on its own thread.
    std::uint32_t release();
    Pool pool() const { return m_pool; }

protected:
    // What kind of OpenGL object holds the uploaded copy.
    enum class GLObject : std::uint8_t { None, Texture, Buffer };

    Resource(std::shared_ptr<detail::Registry> registry, Pool pool, GLObject glObject);
    virtual ~Resource();
    // Counts a refused call on the device (its invalid-call counter); returns InvalidCall.
    Result refuse() const;
    // Hands the OpenGL object to the registry's deletion list and forgets it. The caller holds
    // the registry's mutex.
    void forgetGLName();

    const std::shared_ptr<detail::Registry> m_registry;
    const Pool m_pool;
    const GLObject m_glObject;
    // The OpenGL object holding the uploaded copy, 0 while none exists; guarded by the
    // registry's mutex. Only the device's thread gives it a name.
    std::uint32_t m_glName = 0;

private:
    friend struct detail::Registry;
    friend class Device;
    // Forgets the uploaded copy, so the next draw that uses the resource uploads it again. The
    // caller holds the registry's mutex.
    virtual void dropUploadedCopy() = 0;
    // Adds a reference unless the count has reached 0 (the resource is on its way out: its last
    // release waits for the registry's mutex to unlink it); whether it did.
    bool addRefUnlessReleased();

    std::atomic<std::uint32_t> m_references{1};
    Resource* m_prev = nullptr; // the registry's list of live resources
    Resource* m_next = nullptr;
};

// A texture of A8R8G8B8 (bytes B, G, R, A) or A4R4G4B4 (16-bit little-endian A4 R4 G4 B4) texels
// with a chain of levels, each half the size of the one above. Only level 0 is drawn; the other
// levels exist for locking only. Managed pool only.
//
// With kUsageNoSystemCopy level 0 is held in memory only from a lock until the next draw that
// uploads it; from then on its texels are only in the uploaded copy, and they are lost when that
// copy goes (reset, discard, a new context): the owner fills the texture again. While level 0 is
// not held the texture draws untextured and a lock of it must be a write of the whole level, whose
// texels start at 0; any other lock would need the texels back and is refused.
class Texture final : public Resource {
public:
    std::uint32_t levelCount() const { return m_levelCount; }
    // InvalidCall for a level past the chain.
    Result levelDesc(std::uint32_t level, SurfaceDesc& out) const;
    // Locks the whole level (rect null) or rect of it; rows are pitch bytes apart. Flags 0 or
    // kLockReadOnly. InvalidCall for a level past the chain, a rect not inside the level (or
    // empty), other flags, a level that is locked already, or (kUsageNoSystemCopy) a lock of
    // level 0 while it is not held that is read-only or covers less than the whole level.
    Result lockRect(std::uint32_t level, LockedRect& out, const Rect* rect, std::uint32_t flags);
    // Whether level 0 is in memory (always, without kUsageNoSystemCopy).
    bool holdsLevelZero() const;
    // InvalidCall when the level is not locked. A written level 0 is uploaded by the next draw
    // that uses the texture.
    Result unlockRect(std::uint32_t level);

private:
    friend class Device;
    Texture(std::shared_ptr<detail::Registry> registry, std::uint32_t width, std::uint32_t height,
            std::uint32_t levels, std::uint32_t usage, Format format);
    void dropUploadedCopy() override;
    std::uint32_t levelWidth(std::uint32_t level) const;
    std::uint32_t levelHeight(std::uint32_t level) const;

    const std::uint32_t m_width;
    const std::uint32_t m_height;
    const std::uint32_t m_levelCount;
    const std::uint32_t m_usage;
    const Format m_format;
    // Level data, made on first lock; level 0 at once without kUsageNoSystemCopy, with it empty
    // while not held.
    std::vector<std::vector<std::uint8_t>> m_levels;
    std::uint32_t m_lockedLevels = 0;      // bit per locked level
    std::uint32_t m_writeLockedLevels = 0; // bit per level locked for writing
    bool m_dirty = true;                   // level 0 changed since its upload
    // Filters of the uploaded copy (OpenGL keeps them per texture object); 0 until set. The
    // device's thread only.
    std::uint32_t m_glMinFilter = 0;
    std::uint32_t m_glMagFilter = 0;
};

// A system-memory image of A8R8G8B8 pixels (bytes B, G, R, A), the destination of
// Device::getFrontBuffer.
class Surface final : public Resource {
public:
    void desc(SurfaceDesc& out) const;
    // As Texture::lockRect of a texture level; flags 0 or kLockReadOnly.
    Result lockRect(LockedRect& out, const Rect* rect, std::uint32_t flags);
    Result unlockRect();

private:
    friend class Device;
    Surface(std::shared_ptr<detail::Registry> registry, std::uint32_t width, std::uint32_t height,
            Format format);
    void dropUploadedCopy() override {}

    const std::uint32_t m_width;
    const std::uint32_t m_height;
    const Format m_format;
    std::vector<std::uint8_t> m_data;
    bool m_locked = false;
};

// The part vertex and index buffers share: bytes in memory, one lock at a time, and (for managed
// buffers) the range changed since the upload.
//
// A buffer holds in memory only the bytes from its start to the furthest one a lock or a draw
// has reached so far; the rest reads as zero, as a new buffer's bytes do. A pool made large and
// filled little therefore costs what it holds, in memory and in its uploaded copy.
//
// A buffer made with kUsageNoSystemCopy (managed vertex buffers that are not dynamic) holds
// only the ranges written since the last draw that uploaded it; from then on its bytes are only
// in the uploaded copy. A lock of it gives bytes that read as zero where nothing was written
// since the upload, and every byte locked is uploaded, so a lock must write every byte it locks;
// read-only locks are refused. When the uploaded copy goes
// (reset, discard, a new context) what it held is lost and contentsLost counts up: the owner
// writes the buffer again. Bytes never written draw undefined values.
class Buffer : public Resource {
public:
    std::uint32_t length() const { return m_length; }
    std::uint32_t usage() const { return m_usage; }
    // The bytes held in memory: from the start to the furthest byte locked or drawn so far (with
    // kUsageNoSystemCopy: the ranges written and not yet uploaded).
    std::uint32_t heldBytes() const;
    // How many times the uploaded copy was dropped while it held bytes that memory does not
    // (kUsageNoSystemCopy only; always 0 otherwise). Any thread.
    std::uint32_t contentsLost() const { return m_contentsLost.load(std::memory_order_acquire); }
    // InvalidCall when not locked.
    Result unlock();

protected:
    Buffer(std::shared_ptr<detail::Registry> registry, std::uint32_t length, std::uint32_t usage,
           Pool pool);
    // Locks size bytes from offset (size 0: to the end) and sets data to the first of them.
    // Refused (InvalidCall) when: flags has a bit outside allowedFlags; the range reaches past
    // the buffer or is empty; kLockReadOnly on a write-only buffer; the buffer is locked
    // already; admitLock says no.
    Result lockBytes(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags,
                     std::uint32_t allowedFlags);

    const std::uint32_t m_length;
    const std::uint32_t m_usage;
    // Bytes [0, m_data.size()) of the buffer; every byte past them is zero. Guarded by the
    // registry's mutex. Empty with kUsageNoSystemCopy.
    std::vector<std::uint8_t> m_data;
    // kUsageNoSystemCopy: the ranges written since the upload, by first byte; no two overlap
    // or touch. Guarded by the registry's mutex.
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_pending;

private:
    friend class Device;
    // A last word on a lock of bytes [begin, end), with the registry's mutex held.
    virtual bool admitLock(std::uint32_t begin, std::uint32_t end, std::uint32_t flags) = 0;
    void dropUploadedCopy() override;
    // Makes m_data hold bytes [0, end) (end at most m_length), the new ones zero; nothing with
    // kUsageNoSystemCopy. The caller holds the registry's mutex and no lock of the buffer is
    // open (a lock's pointer stays valid until its unlock).
    void reach(std::uint32_t end);
    // kUsageNoSystemCopy: the pending range holding bytes [begin, end), made by joining the
    // ranges it overlaps or touches (bytes of none of them zero); returns byte begin of it. The
    // caller holds the registry's mutex.
    std::uint8_t* pendingBytes(std::uint32_t begin, std::uint32_t end);
    bool noSystemCopy() const { return (m_usage & kUsageNoSystemCopy) != 0; }

    bool m_locked = false;
    bool m_writeLocked = false;
    std::uint32_t m_lockBegin = 0; // bytes of the open lock
    std::uint32_t m_lockEnd = 0;
    std::uint32_t m_dirtyBegin = 0; // bytes changed since the upload (managed buffers)
    std::uint32_t m_dirtyEnd = 0;
    std::uint32_t m_uploadedBytes = 0; // size of the uploaded copy's store (managed buffers)
    std::atomic<std::uint32_t> m_contentsLost{0};
};

// Vertex data in one of the supported vertex formats (the format is a hint: draws use the
// device's vertex format). Dynamic buffers (kUsageDynamic) live in the default pool and are drawn
// from memory; managed buffers are uploaded where they changed.
class VertexBuffer final : public Buffer {
public:
    std::uint32_t vertexFormat() const { return m_fvf; }
    // As Buffer::lockBytes with the flags kLockReadOnly, kLockDiscard and kLockNoOverwrite; also
    // refused: kLockDiscard or kLockNoOverwrite on a buffer that is not dynamic, both together,
    // or either with kLockReadOnly; kLockNoOverwrite over bytes that a draw used since the last
    // kLockDiscard (a real device could still be reading them). kLockDiscard gives up every
    // earlier draw's claim on the buffer.
    Result lock(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags);

private:
    friend class Device;
    VertexBuffer(std::shared_ptr<detail::Registry> registry, std::uint32_t length,
                 std::uint32_t usage, std::uint32_t fvf, Pool pool);
    bool admitLock(std::uint32_t begin, std::uint32_t end, std::uint32_t flags) override;

    const std::uint32_t m_fvf;
    std::uint32_t m_drawnBegin = 0; // bytes drawn since the last discard (dynamic buffers)
    std::uint32_t m_drawnEnd = 0;
};

// 16-bit indices (Format::Index16). Managed buffers are uploaded where they changed.
class IndexBuffer final : public Buffer {
public:
    // As Buffer::lockBytes with the flag kLockReadOnly.
    Result lock(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags);

private:
    friend class Device;
    IndexBuffer(std::shared_ptr<detail::Registry> registry, std::uint32_t length,
                std::uint32_t usage, Pool pool);
    bool admitLock(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
};

} // namespace os::d3d8
