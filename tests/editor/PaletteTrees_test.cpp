// What the block panel does to whole element trees: the deep setters, copying block types leaf
// by leaf, the first block of a tree, and letting go of huts.
#include "editor/PaletteTrees.h"
#include "level/BlockIds.h"
#include "level/LevelElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

LevelElement* leaf(ElementGroup& group, std::uint16_t type, std::uint16_t material) {
    auto* e = new LevelElement();
    e->type = type;
    e->material = material;
    group.toggleMember(e, false);
    return e;
}

// group { a, inner { b, innermost { c } }, d }, owning everything; the elements in tree order.
struct NestedTree {
    NestedTree() : root(std::make_unique<ElementGroup>()) {
        root->ownsChildren = true;
        leaves.push_back(leaf(*root, 1, 3));
        inner = new ElementGroup();
        inner->ownsChildren = true;
        root->toggleMember(inner, false);
        leaves.push_back(leaf(*inner, 5, 4));
        innermost = new ElementGroup();
        innermost->ownsChildren = true;
        inner->toggleMember(innermost, false);
        leaves.push_back(leaf(*innermost, 9, 5));
        leaves.push_back(leaf(*root, 12, 6));
    }
    std::vector<const LevelElement*> everything() const {
        return {root.get(), leaves[0], inner, leaves[1], innermost, leaves[2], leaves[3]};
    }

    std::unique_ptr<ElementGroup> root;
    ElementGroup* inner = nullptr;
    ElementGroup* innermost = nullptr;
    std::vector<LevelElement*> leaves;
};

TEST(PaletteTrees, DeepSettersReachEveryElementAndGroupOfANestedGroup) {
    NestedTree tree;
    setBlockTypeDeep(*tree.root, 0x1071);
    setMaterialDeep(*tree.root, 57);
    setColorDeep(*tree.root, 0xFF201008u);
    for (const LevelElement* e : tree.everything()) {
        EXPECT_EQ(e->type, 0x1071);
        EXPECT_EQ(e->material, 57);
        EXPECT_EQ(e->tint, 0xFF201008u);
    }
    // A single element is a tree of one.
    LevelElement single;
    setMaterialDeep(single, 8);
    EXPECT_EQ(single.material, 8);
}

TEST(PaletteTrees, BlockTypesAreCopiedLeafByLeafBetweenTreesOfOneShape) {
    NestedTree original;
    NestedTree edited;
    setBlockTypeDeep(*edited.root, 5);
    copyBlockTypes(*original.root, *edited.root);
    const std::uint16_t types[] = {1, 5, 9, 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(edited.leaves[std::size_t(i)]->type, types[i]) << i;
    // Groups are not leaves: they keep what they had.
    EXPECT_EQ(edited.root->type, 5);
    EXPECT_EQ(edited.innermost->type, 5);

    // Where the shapes part, what lies beyond is left alone.
    ElementGroup shorter;
    shorter.ownsChildren = true;
    leaf(shorter, 40, 1);
    setBlockTypeDeep(*edited.root, 7);
    copyBlockTypes(shorter, *edited.root);
    EXPECT_EQ(edited.leaves[0]->type, 40);
    EXPECT_EQ(edited.leaves[1]->type, 7);
    EXPECT_EQ(edited.leaves[3]->type, 7);
}

TEST(PaletteTrees, TheFirstBlockIsTheFirstLeafDepthFirst) {
    NestedTree tree;
    EXPECT_EQ(firstBlock(*tree.root), tree.leaves[0]);
    EXPECT_EQ(firstBlock(*tree.inner), tree.leaves[1]);

    // Empty groups ahead of the first leaf are passed over; a tree of groups only has none.
    ElementGroup outer;
    outer.ownsChildren = true;
    auto* empty = new ElementGroup();
    outer.toggleMember(empty, false);
    EXPECT_EQ(firstBlock(outer), nullptr);
    auto* holder = new ElementGroup();
    holder->ownsChildren = true;
    outer.toggleMember(holder, false);
    LevelElement* deep = leaf(*holder, 3, 1);
    EXPECT_EQ(firstBlock(outer), deep);
}

TEST(PaletteTrees, OnlyRailTargetsKeepTheirHuts) {
    NestedTree tree;
    tree.leaves[1]->type = kRailTargetType;
    for (LevelElement* e : tree.leaves)
        e->hutLink = 2;
    clearHutLinksOfNonTargets(*tree.root);
    EXPECT_EQ(tree.leaves[0]->hutLink, 0);
    EXPECT_EQ(tree.leaves[1]->hutLink, 2);
    EXPECT_EQ(tree.leaves[2]->hutLink, 0);
    EXPECT_EQ(tree.leaves[3]->hutLink, 0);
}

} // namespace
