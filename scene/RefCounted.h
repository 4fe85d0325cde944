#pragma once

#include <cstdint>
#include <utility>

// Base of every shared 3D object (scene nodes, materials, model textures, animators, vertex and
// index buffers, primitives, animations). An object lives as long as somebody holds a reference:
// whoever stores a pointer to it calls retain, whoever drops that pointer calls release.
// Containers (lists, tables, dictionaries) hold one reference per entry.
//
// Counts are plain integers: an object is used by one thread at a time (built on the loader
// thread, drawn on the main thread afterwards).
class RefCounted {
public:
    // A new object starts with count 0: nobody holds it yet.
    RefCounted() = default;
    // The only virtual operation: release deletes through it.
    virtual ~RefCounted() = default;

    // Adds one reference; returns the new count.
    std::int32_t retain() { return ++m_refCount; }
    // Drops one reference; returns the new count. When the count goes from 1 to 0 the object
    // deletes itself (and must not be touched afterwards).
    std::int32_t release();
    // The current count.
    std::int32_t refCount() const { return m_refCount; }

    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

private:
    std::int32_t m_refCount = 0;
};

// Retains p when it is not null; returns p.
template <class T>
T* retainRef(T* p) {
    if (p) {
        p->retain();
    }
    return p;
}

// Releases p when it is not null and sets it to null.
template <class T>
void releaseRef(T*& p) {
    if (p) {
        T* old = p;
        p = nullptr;
        old->release();
    }
}

// Stores q in p with a reference: q is retained first, then the old p released (so assigning
// an object to itself is safe).
template <class T, class U>
void assignRef(T*& p, U* q) {
    if (q) {
        q->retain();
    }
    T* old = p;
    p = q;
    if (old) {
        old->release();
    }
}

// A small intrusive handle: holds one reference to its object while it points at it. Used by
// owners outside the scene types (tools, tests, the game's resource tables).
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes a new reference to p (null allowed).
    explicit Ref(T* p) : m_p(retainRef(p)) {}
    Ref(const Ref& other) : m_p(retainRef(other.m_p)) {}
    Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Ref& operator=(const Ref& other) {
        assignRef(m_p, other.m_p);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            releaseRef(m_p);
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ~Ref() { releaseRef(m_p); }

    // Points at p with a new reference, dropping the old one.
    void reset(T* p = nullptr) { assignRef(m_p, p); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
