/*
 * Builds, prunes and reads out a tree of colour sums. Pixels go in from the root through addColor,
 * reduce trims one leaf per call while the shared leaf count is above the target, and buildPalette
 * then turns the remaining leaves into averaged entries. Nodes are recycled through a shared free
 * list, and the leaf count must stay in step with each leaf made or removed.
 */
#include "core/Octree.h"

#include <algorithm>
#include <limits>

int gOctreeChildCount = 8;
bool gOctreeUseAlpha = false;
int gOctreeLeafCount = 0;
OctreeNode* gOctreeFreeList = nullptr;

OctreeNode* newOctreeNode(OctreeNode* parent, int depth, bool isLeaf) {
    OctreeNode* node = gOctreeFreeList;
    if (node) {
        // Unlink before the reset, which clears nextFree.
        gOctreeFreeList = node->nextFree;
        *node = OctreeNode();  // a freed node's child slots are already clear
    } else {
        node = new OctreeNode();
    }
    node->parent = parent;
    node->depth = depth;
    node->isLeaf = isLeaf;
    if (isLeaf)
        ++gOctreeLeafCount;
    return node;
}

void freeOctreeNode(OctreeNode* node) {
    // Children are released first, each becoming the list head in turn, so this node ends up at
    // the head and is the next one reused.
    for (OctreeNode*& child : node->children) {
        if (child) {
            freeOctreeNode(child);
            child = nullptr;
        }
    }
    node->childCount = 0;
    node->nextFree = gOctreeFreeList;
    gOctreeFreeList = node;
}

// A non-leaf without children, such as a root before its first pixel, counts as 0.
int OctreeNode::countLeaves() const {
    if (isLeaf)
        return 1;
    int leaves = 0;
    for (const OctreeNode* child : children) {
        if (child)
            leaves += child->countLeaves();
    }
    return leaves;
}

void OctreeNode::addColor(std::uint32_t pixel, int leafDepth) {
    // Past depth 8 there is no bit left to split on, so the shift below never goes negative.
    const int lastDepth = std::min(leafDepth, kOctreeMaxDepth);
    OctreeNode* node = this;
    for (;;) {
        // Summing at inner nodes too lets reduce turn one into a leaf with its totals ready.
        node->sumByte0 += pixel & 0xFF;
        node->sumByte1 += (pixel >> 8) & 0xFF;
        node->sumByte2 += (pixel >> 16) & 0xFF;
        node->sumByte3 += pixel >> 24;
        ++node->pixelCount;
        // A node that reduce made a leaf stops the descent here, so later pixels do not grow its
        // children back.
        if (node->isLeaf || node->depth >= lastDepth)
            return;
        // The root splits on bit 7 of each byte. For pixel 0x00FF8000 the top bits of bytes 2, 1
        // and 0 are 1, 1 and 0, giving index 1 + 2 = 3.
        const int s = 7 - node->depth;
        int index = int((pixel >> (16 + s)) & 1) | int(((pixel >> (8 + s)) & 1) << 1) |
                    int(((pixel >> s) & 1) << 2);
        if (gOctreeUseAlpha)
            index |= int(((pixel >> (24 + s)) & 1) << 3);
        OctreeNode*& child = node->children[index];
        if (!child) {
            child = newOctreeNode(node, node->depth + 1, node->depth + 1 == lastDepth);
            ++node->childCount;
        }
        node = child;
    }
}

void OctreeNode::buildPalette(std::uint32_t* palette, int& count, int capacity) {
    // Tested on entry to each node because count grows during the recursion.
    if (count >= capacity)
        return;
    if (isLeaf) {
        // The index test keeps a repeated call from adding a leaf twice; the pixel test avoids
        // dividing by zero.
        if (paletteIndex < 0 && pixelCount > 0) {
            const std::int64_t n = pixelCount;
            palette[count] = std::uint32_t(sumByte2 / n) << 16 | std::uint32_t(sumByte1 / n) << 8 |
                             std::uint32_t(sumByte0 / n) | std::uint32_t(sumByte3 / n) << 24;
            paletteIndex = count;
            ++count;
        }
        return;
    }
    for (OctreeNode* child : children) {
        if (child)
            child->buildPalette(palette, count, capacity);
    }
}

// The weight favours removing deep leaves: one pixel at depth 7 weighs 8, as much as eight pixels
// at depth 8.
void OctreeNode::findReducible(std::uint64_t& best, OctreeNode*& out) {
    if (isLeaf) {
        // At most 2^31 pixels times 8^8 = 2^24: the weight needs 64 bits.
        const std::uint64_t weight = std::uint64_t(pixelCount) << (3 * (kOctreeMaxDepth - depth));
        if (weight < best) {
            best = weight;
            out = this;
        }
        return;
    }
    for (OctreeNode* child : children) {
        if (child)
            child->findReducible(best, out);
    }
}

void OctreeNode::reduce(int target) {
    if (gOctreeLeafCount <= target)
        return;
    // Starting at the maximum lets the first leaf visited become the candidate.
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    OctreeNode* leaf = nullptr;
    findReducible(best, leaf);
    if (!leaf || !leaf->parent)
        return;
    OctreeNode* holder = leaf->parent;
    --gOctreeLeafCount;
    // The slot is cleared before the leaf is freed, so the tree keeps no pointer into the free
    // list.
    for (OctreeNode*& slot : holder->children) {
        if (slot == leaf)
            slot = nullptr;
    }
    freeOctreeNode(leaf);
    --holder->childCount;
    // Removing the last child makes the parent a leaf, so the count goes down and up again: 10, 9,
    // 10. One call may therefore leave the total unchanged.
    if (holder->childCount == 0 && !holder->isLeaf) {
        holder->isLeaf = true;
        ++gOctreeLeafCount;
    }
}
