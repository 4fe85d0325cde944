#pragma once

#include <cstdint>

// Octree colour quantiser. Every pixel of a picture is added to a tree whose levels split the
// colour cube by one bit per channel (from the top bit down), the tree is reduced leaf by leaf
// until few enough leaves remain, and each leaf's average colour becomes a palette entry.
//
// Pixels and palette entries are packed 32-bit values; "byte k" is bits 8k..8k+7 of the value.
// The tree is not thread-safe: it shares the process-wide counters below, and one picture is
// quantised at a time.

// The deepest level a node can reach: below depth 8 no colour bit is left to split on.
constexpr int kOctreeMaxDepth = 8;
// Child slots per node (16 when alpha takes part in the split).
constexpr int kOctreeMaxChildren = 16;

struct OctreeNode {
    int depth = 0;  // root 0
    bool isLeaf = false;
    int pixelCount = 0;  // pixels added through this node
    int childCount = 0;
    OctreeNode* children[kOctreeMaxChildren] = {};  // owned; 8 used without alpha
    OctreeNode* parent = nullptr;                  // not owned; null at the root
    int paletteIndex = -1;                          // -1 until the palette is built
    // Sums over the added pixels of bits 16-23, 8-15, 0-7 and 24-31. 64-bit, so no picture size
    // can overflow them.
    std::int64_t sumByte2 = 0;
    std::int64_t sumByte1 = 0;
    std::int64_t sumByte0 = 0;
    std::int64_t sumByte3 = 0;
    OctreeNode* nextFree = nullptr;  // link of gOctreeFreeList while the node is free

    // Leaves in this subtree (1 when this node is a leaf).
    int countLeaves() const;

    // Adds the pixel's four bytes to the sums of this node and of every node on its way down to
    // a leaf, creating missing nodes; a node at leafDepth is made a leaf. leafDepth above 8 is
    // taken as 8.
    void addColor(std::uint32_t pixel, int leafDepth);

    // Walks the subtree depth-first in child-index order and gives every leaf without a palette
    // index the next entry palette[count] (its average colour), setting its `paletteIndex` and
    // incrementing count. Stops once count reaches capacity: leaves left over keep index -1.
    void buildPalette(std::uint32_t* palette, int& count, int capacity);

    // Among the leaves of this subtree, finds the one of smallest weight
    // pixelCount * 8^(8 - depth) that is below best; the first found wins ties. On return best
    // holds that weight and out the leaf (both unchanged when no lighter leaf exists).
    void findReducible(std::uint64_t& best, OctreeNode*& out);

    // When gOctreeLeafCount exceeds target, removes the lightest leaf of this subtree (one per
    // call) and returns it to the free list; a parent left without children becomes a leaf whose
    // sums cover every pixel that passed through it. A leaf without a parent (a root that has
    // become a leaf) is never removed.
    void reduce(int target);
};

// Child slots in use per node: 8, or 16 when alpha takes part.
extern int gOctreeChildCount;
// When set, bit s of byte 3 is bit 3 of the child index.
extern bool gOctreeUseAlpha;
// Leaves currently in the tree (counted by newOctreeNode and reduce).
extern int gOctreeLeafCount;
// Freed nodes waiting for reuse, linked through nextFree. The user of the quantiser empties the
// list before it starts and returns the tree and the list to the heap when it is done.
extern OctreeNode* gOctreeFreeList;

// A node from the free list, or from the heap when the list is empty, with zero sums and counts
// and palette index -1; a leaf increments gOctreeLeafCount. The caller owns it (through its
// parent's child slot, or directly for a root).
OctreeNode* newOctreeNode(OctreeNode* parent, int depth, bool isLeaf);

// Returns the node and its whole subtree to the free list, clearing their child slots. Counters
// are left to the caller.
void freeOctreeNode(OctreeNode* node);
