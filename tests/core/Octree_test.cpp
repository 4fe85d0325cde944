#include "core/Octree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

std::uint32_t nextXorshift(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

int countNodes(const OctreeNode* node) {
    int nodes = 1;
    for (const OctreeNode* child : node->children) {
        if (child)
            nodes += countNodes(child);
    }
    return nodes;
}

int freeListLength() {
    int nodes = 0;
    for (const OctreeNode* node = gOctreeFreeList; node; node = node->nextFree)
        ++nodes;
    return nodes;
}

void deleteTree(OctreeNode* node) {
    for (OctreeNode* child : node->children) {
        if (child)
            deleteTree(child);
    }
    delete node;
}

// Resets the quantiser globals the way a picture's quantising starts, and returns every node of
// the tree and of the free list to the heap afterwards.
class OctreeTest : public testing::Test {
protected:
    void SetUp() override {
        gOctreeFreeList = nullptr;
        gOctreeLeafCount = 0;
        gOctreeUseAlpha = false;
        gOctreeChildCount = 16;
        m_root = newOctreeNode(nullptr, 0, false);
    }
    void TearDown() override {
        deleteTree(m_root);
        while (OctreeNode* node = gOctreeFreeList) {
            gOctreeFreeList = node->nextFree;
            delete node;
        }
        gOctreeUseAlpha = false;
    }

    // The picture loop of the thumbnail capture: after every pixel, reduce to 256 leaves.
    void addPixel(std::uint32_t pixel) {
        m_root->addColor(pixel, 8);
        m_largestTree = std::max(m_largestTree, countNodes(m_root));
        while (gOctreeLeafCount > 256)
            m_root->reduce(256);
    }

    OctreeNode* m_root = nullptr;
    int m_largestTree = 0;
};

TEST_F(OctreeTest, OneColourMakesOneChainDownToItsLeaf) {
    struct Case {
        std::uint32_t colour;
        int leafDepth;
        bool useAlpha;
        int leafAt;
        int firstIndex;  // the root's child slot the colour takes
    } const cases[] = {
        {0x80A1B2C3, 8, false, 8, 7},  // top bits of bytes 2, 1, 0 all set
        {0x80A1B2C3, 12, false, 8, 7}, // no bit is left below depth 8
        {0x80A1B2C3, 8, true, 8, 15},  // alpha's top bit joins as bit 3
        {0x00402010, 3, false, 3, 0},
        {0x00800000, 8, false, 8, 1},
        {0x00000080, 8, false, 8, 4},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        gOctreeUseAlpha = c.useAlpha;
        for (int i = 0; i < 1000; ++i)
            m_root->addColor(c.colour, c.leafDepth);
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " depth " << c.leafDepth);
        ASSERT_NE(m_root->children[c.firstIndex], nullptr);
        const OctreeNode* node = m_root;
        for (int depth = 1; depth <= c.leafAt; ++depth) {
            ASSERT_FALSE(node->isLeaf);
            ASSERT_EQ(node->childCount, 1);
            const OctreeNode* const* slot =
                std::find_if(std::begin(node->children), std::end(node->children),
                             [](const OctreeNode* n) { return n != nullptr; });
            node = *slot;
            EXPECT_EQ(node->depth, depth);
            EXPECT_EQ(node->parent->depth, depth - 1);
            EXPECT_EQ(node->pixelCount, 1000);
        }
        EXPECT_TRUE(node->isLeaf);
        EXPECT_EQ(node->childCount, 0);
        EXPECT_EQ(gOctreeLeafCount, 1);
        EXPECT_EQ(m_root->countLeaves(), 1);
        EXPECT_EQ(countNodes(m_root), c.leafAt + 1);

        std::uint32_t palette[4] = {};
        int count = 0;
        m_root->buildPalette(palette, count, 4);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(palette[0], c.colour);
        EXPECT_EQ(node->paletteIndex, 0);
    }
}

TEST_F(OctreeTest, PictureWithFewColoursKeepsThemExactly) {
    std::vector<std::uint32_t> colours;
    std::uint32_t state = 12345;
    while (colours.size() < 200) {
        const std::uint32_t colour = nextXorshift(state) | 0xFF000000;
        if (std::find(colours.begin(), colours.end(), colour) == colours.end())
            colours.push_back(colour);
    }
    for (int round = 0; round < 5; ++round) {
        for (const std::uint32_t colour : colours)
            addPixel(colour);
    }
    std::uint32_t palette[256];
    int count = 0;
    m_root->buildPalette(palette, count, 256);
    ASSERT_EQ(count, 200);
    const std::set<std::uint32_t> expected(colours.begin(), colours.end());
    const std::set<std::uint32_t> got(palette, palette + count);
    EXPECT_EQ(got, expected);
}

TEST_F(OctreeTest, BusyPictureStaysWithinTheTargetAndRecyclesNodes) {
    std::uint32_t state = 987654321;
    for (int i = 0; i < 20000; ++i) {
        addPixel(nextXorshift(state));
        ASSERT_LE(gOctreeLeafCount, 256);
    }
    EXPECT_EQ(m_root->countLeaves(), gOctreeLeafCount);
    std::uint32_t palette[256];
    int count = 0;
    m_root->buildPalette(palette, count, 256);
    EXPECT_EQ(count, gOctreeLeafCount);
    EXPECT_LE(count, 256);
    EXPECT_GT(count, 200);

    // Every node ever taken from the heap is in the tree or on the free list; freed nodes were
    // reused, so no more were taken than the tree held at its largest.
    const int heapNodes = countNodes(m_root) + freeListLength();
    EXPECT_LE(heapNodes, m_largestTree);
    EXPECT_GT(freeListLength(), 0);
}

TEST_F(OctreeTest, FreedNodeIsTheNextOneHandedOut) {
    m_root->addColor(0x000000, 8);
    m_root->addColor(0xFFFFFF, 8);
    m_root->addColor(0xFFFFFF, 8);
    const OctreeNode* lightest = m_root->children[0];
    while (lightest->childCount)
        lightest = *std::find_if(std::begin(lightest->children), std::end(lightest->children),
                                 [](const OctreeNode* n) { return n != nullptr; });
    m_root->reduce(1);
    ASSERT_EQ(gOctreeFreeList, lightest);
    OctreeNode* again = newOctreeNode(nullptr, 3, true);
    EXPECT_EQ(again, lightest);
    EXPECT_EQ(again->depth, 3);
    EXPECT_EQ(again->pixelCount, 0);
    EXPECT_EQ(again->sumByte0 + again->sumByte1 + again->sumByte2 + again->sumByte3, 0);
    EXPECT_EQ(again->paletteIndex, -1);
    EXPECT_EQ(again->parent, nullptr);
    for (const OctreeNode* child : again->children)
        EXPECT_EQ(child, nullptr);
    freeOctreeNode(again);
}

TEST_F(OctreeTest, EqualWeightsRemoveTheLeafMetFirst) {
    // Siblings below one depth-7 node: slot 4 (bit 0 of byte 0) is added first, slot 0 second.
    m_root->addColor(0x000001, 8);
    m_root->addColor(0x000000, 8);
    const OctreeNode* parent = m_root;
    for (int depth = 0; depth < 7; ++depth)
        parent = parent->children[0];
    ASSERT_NE(parent->children[0], nullptr);
    ASSERT_NE(parent->children[4], nullptr);

    m_root->reduce(1);
    EXPECT_EQ(parent->children[0], nullptr);
    EXPECT_NE(parent->children[4], nullptr);
    EXPECT_EQ(parent->childCount, 1);
    EXPECT_FALSE(parent->isLeaf);
    EXPECT_EQ(gOctreeLeafCount, 1);

    std::uint32_t palette[2] = {};
    int count = 0;
    m_root->buildPalette(palette, count, 2);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(palette[0], 0x000001u);
}

TEST_F(OctreeTest, ChildlessParentBecomesALeafOverAllItsPixels) {
    // Leaves at depth 4; the first two colours are siblings below one depth-3 node, which takes
    // every colour whose bytes are all below 0x20.
    m_root->addColor(0x000000, 4);
    m_root->addColor(0x000000, 4);
    m_root->addColor(0x101010, 4);  // bit 4 of each byte: slot 7
    for (int i = 0; i < 10; ++i)
        m_root->addColor(0xFFFFFF, 4);
    OctreeNode* parent = m_root->children[0]->children[0]->children[0];
    ASSERT_EQ(parent->depth, 3);
    ASSERT_EQ(gOctreeLeafCount, 3);

    m_root->reduce(2);  // the one-pixel leaf goes
    EXPECT_EQ(parent->children[7], nullptr);
    EXPECT_EQ(gOctreeLeafCount, 2);
    EXPECT_FALSE(parent->isLeaf);

    m_root->reduce(1);  // the two-pixel leaf goes, and its parent is left without children
    EXPECT_TRUE(parent->isLeaf);
    EXPECT_EQ(parent->childCount, 0);
    EXPECT_EQ(gOctreeLeafCount, 2);
    EXPECT_EQ(m_root->countLeaves(), 2);
    EXPECT_EQ(parent->pixelCount, 3);
    EXPECT_EQ(parent->sumByte0, 0x10);
    EXPECT_EQ(parent->sumByte1, 0x10);
    EXPECT_EQ(parent->sumByte2, 0x10);

    // New pixels of its range now stop at it.
    m_root->addColor(0x1C1C1C, 4);
    EXPECT_EQ(parent->pixelCount, 4);
    EXPECT_EQ(parent->childCount, 0);
    std::uint32_t palette[4] = {};
    int count = 0;
    m_root->buildPalette(palette, count, 4);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(palette[parent->paletteIndex], 0x0B0B0Bu);  // (0 + 0 + 0x10 + 0x1C) / 4 per byte
}

TEST_F(OctreeTest, ShallowHeavyLeafIsNeverTakenAsLightest) {
    // A depth-1 leaf of 2048 pixels weighs 2048 * 8^7 = 2^32: in 32 bits that would wrap to 0
    // and make it look lighter than a one-pixel leaf at depth 8.
    for (int i = 0; i < 2048; ++i)
        m_root->addColor(0x000000, 1);
    m_root->addColor(0xFFFFFF, 8);
    ASSERT_TRUE(m_root->children[0]->isLeaf);
    ASSERT_EQ(gOctreeLeafCount, 2);

    std::uint64_t best = ~std::uint64_t(0);
    OctreeNode* lightest = nullptr;
    m_root->findReducible(best, lightest);
    ASSERT_NE(lightest, nullptr);
    EXPECT_EQ(lightest->depth, 8);
    EXPECT_EQ(best, 1u);

    m_root->reduce(1);
    ASSERT_NE(m_root->children[0], nullptr);
    EXPECT_EQ(m_root->children[0]->pixelCount, 2048);
}

TEST_F(OctreeTest, PaletteStopsAtItsCapacity) {
    for (std::uint32_t i = 0; i < 10; ++i)
        m_root->addColor(i << 20, 8);  // ten different patterns of the top bits of byte 2
    ASSERT_EQ(gOctreeLeafCount, 10);
    std::uint32_t palette[6] = {0, 0, 0, 0, 0xDEADBEEF, 0xDEADBEEF};
    int count = 0;
    m_root->buildPalette(palette, count, 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(palette[4], 0xDEADBEEFu);
    EXPECT_EQ(palette[5], 0xDEADBEEFu);
}

TEST_F(OctreeTest, RootThatBecameALeafIsNeverRemoved) {
    m_root->addColor(0x123456, 1);
    m_root->reduce(0);  // removes the only leaf; the root becomes the leaf
    EXPECT_TRUE(m_root->isLeaf);
    EXPECT_EQ(gOctreeLeafCount, 1);
    m_root->reduce(0);
    EXPECT_TRUE(m_root->isLeaf);
    EXPECT_EQ(gOctreeLeafCount, 1);
    EXPECT_EQ(m_root->pixelCount, 1);
}

} // namespace
