#pragma once

#include <cstddef>
#include <new>

// Per-type free lists for the level-model records. A pool hands out fixed-size blocks from a
// singly linked list that is refilled from the heap `Batch` blocks at a time; a block given back
// goes to the head of the list. Blocks are never returned to the heap while the program runs.
//
// Under AddressSanitizer every block comes straight from the heap and goes straight back, so use
// after free and leaks stay visible to the sanitizer.
//
// Pools belong to the thread that builds levels at the time (the loader while it runs, then the
// main thread); they take no lock.
#if defined(__SANITIZE_ADDRESS__)
#define TW_POOL_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_POOL_PASSTHROUGH 1
#endif
#endif

template <std::size_t Size, int Batch>
class FreeListPool {
public:
    FreeListPool() = default;
    FreeListPool(const FreeListPool&) = delete;
    FreeListPool& operator=(const FreeListPool&) = delete;

    // A block of at least Size bytes, aligned for any record.
    void* take() {
#ifdef TW_POOL_PASSTHROUGH
        return ::operator new(kSlot);
#else
        if (!m_head)
            refill();
        Node* node = m_head;
        m_head = node->next;
        return node;
#endif
    }

    // Gives a block taken from this pool back (null is ignored).
    void give(void* block) noexcept {
        if (!block)
            return;
#ifdef TW_POOL_PASSTHROUGH
        ::operator delete(block);
#else
        Node* node = static_cast<Node*>(block);
        node->next = m_head;
        m_head = node;
#endif
    }

private:
    struct Node {
        Node* next;
    };
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kSlot =
        ((Size < sizeof(Node) ? sizeof(Node) : Size) + kAlign - 1) / kAlign * kAlign;

    void refill() {
        // The batch is kept for the life of the program: its blocks circulate through the list.
        char* batch = static_cast<char*>(::operator new(kSlot * Batch));
        for (int i = Batch - 1; i >= 0; --i) {
            Node* node = reinterpret_cast<Node*>(batch + std::size_t(i) * kSlot);
            node->next = m_head;
            m_head = node;
        }
    }

    Node* m_head = nullptr;
};

// Declares the pool operations of a record type: poolAlloc/poolFree and the class-specific
// operator new/delete that route every `new T` through them.
#define TW_POOLED_RECORD(Type)                                                                     \
public:                                                                                            \
    static void* poolAlloc();                                                                      \
    static void poolFree(void* block) noexcept;                                                    \
    static void* operator new(std::size_t size);                                                   \
    static void operator delete(void* block) noexcept { poolFree(block); }

// Defines them in one .cpp, with the refill batch size.
#define TW_DEFINE_POOLED_RECORD(Type, BatchSize)                                                   \
    namespace {                                                                                    \
    FreeListPool<sizeof(Type), BatchSize>& pool##Type() {                                          \
        static FreeListPool<sizeof(Type), BatchSize> pool;                                         \
        return pool;                                                                               \
    }                                                                                              \
    }                                                                                              \
    void* Type::poolAlloc() { return pool##Type().take(); }                                        \
    void Type::poolFree(void* block) noexcept { pool##Type().give(block); }                        \
    void* Type::operator new(std::size_t size) {                                                   \
        if (size > sizeof(Type))                                                                   \
            throw std::bad_alloc();                                                                \
        return poolAlloc();                                                                        \
    }
