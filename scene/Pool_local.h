#pragma once

// Private to scene/: free lists of fixed-size blocks for the records that are made and dropped
// every frame (render states, queue buckets and entries) and for the pooled node kinds.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace scenepool {

// Blocks of Size bytes, handed out from a free list that is refilled Refill blocks at a time.
// Blocks go back to the list and stay there while the program runs; the chunks are freed at
// exit. Main thread only (nodes are built on the loader thread only while the main thread does
// not draw).
template <std::size_t Size, int Refill>
class BlockPool {
public:
    void* take() {
        if (!m_free) {
            refill();
        }
        FreeBlock* block = m_free;
        m_free = block->next;
        ++m_inUse;
        return block;
    }
    void give(void* p) {
        if (!p) {
            return;
        }
        FreeBlock* block = static_cast<FreeBlock*>(p);
        block->next = m_free;
        m_free = block;
        --m_inUse;
    }
    // Blocks handed out and not given back.
    int inUse() const { return m_inUse; }
    // Blocks made so far (a multiple of Refill).
    int capacity() const { return int(m_chunks.size()) * Refill; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlock =
        ((Size < sizeof(FreeBlock) ? sizeof(FreeBlock) : Size) + kAlign - 1) / kAlign * kAlign;

    void refill() {
        m_chunks.push_back(std::make_unique<std::max_align_t[]>(kBlock * Refill /
                                                                sizeof(std::max_align_t)));
        unsigned char* base = reinterpret_cast<unsigned char*>(m_chunks.back().get());
        for (int i = Refill - 1; i >= 0; --i) {
            FreeBlock* block = new (base + std::size_t(i) * kBlock) FreeBlock{m_free};
            m_free = block;
        }
    }

    std::vector<std::unique_ptr<std::max_align_t[]>> m_chunks;
    FreeBlock* m_free = nullptr;
    int m_inUse = 0;
};

} // namespace scenepool
