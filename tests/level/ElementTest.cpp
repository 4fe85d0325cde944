/*
 * Builds small element trees by hand and checks the arithmetic that runs over them: brick layout,
 * parent-relative transforms, bounds, overlap tests, cloning and resizing, plus the built-in block
 * tables. Trees are wired with toggleMember, which sets the child's parent pointer and refits the
 * group's box around its members. Heap elements go into groups with ownsChildren set, while stack
 * elements go into groups that leave it unset. Tests that want a particular group transform
 * therefore set it after the last member is in.
 */
#include "LevelTestSupport.h"

#include "level/BlockIds.h"

#include <gtest/gtest.h>

namespace {

// Returns a bare heap pointer, so the caller must hand it to a group that owns its children. The
// heading goes through setHeading because the element also keeps a cosine that has to match it.
LevelElement* box(float x, float z, float ex, float ez, float heading = 0.0f) {
    LevelElement* e = new LevelElement();
    e->position = {x, 0.0f, z};
    e->extent = {ex, 1.0f, ez};
    e->setHeading(heading);
    return e;
}

} // namespace

TEST(LevelElement, NewElementDefaults) {
    // Read before the element exists: constructing one takes this id.
    const std::uint32_t next = gNextElementId;
    LevelElement e;
    EXPECT_EQ(e.id, next);
    EXPECT_EQ(e.nx * e.ny * e.nz, 1);
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.material, 1);
    EXPECT_EQ(e.tint, kElementNoTint);
    EXPECT_FLOAT_EQ(e.cosHeading, 1.0f);
    EXPECT_EQ(e.parent, nullptr);
}

// An element's count is the product of its three axes, 3 * 2 * 4 = 24. A group's is the sum over
// its members, 24 + 1 = 25, so the clone must carry the counts along.
TEST(LevelElement, BrickCountsAndLayout) {
    LevelElement e;
    e.nx = 3;
    e.ny = 2;
    e.nz = 4;
    EXPECT_EQ(e.brickCount(), 24);
    ElementGroup group;
    group.ownsChildren = true;
    group.toggleMember(e.clone(false).release(), false);
    group.toggleMember(new LevelElement(), false);
    EXPECT_EQ(group.brickCount(), 25);

    // Two bricks of width 1 in an extent of 3 leave a gap of 1.
    LevelElement pair;
    pair.nx = 2;
    pair.extent = {3.0f, 1.0f, 1.0f};
    // The outer bricks sit flush with the ends of the extent: -1.5 + 0.5 = -1 and 1.5 - 0.5 = 1.
    // An axis with a single brick that fills it gives offset 0.
    EXPECT_FLOAT_EQ(pair.brickOffsetX(0), -1.0f);
    EXPECT_FLOAT_EQ(pair.brickOffsetX(1), 1.0f);
    EXPECT_FLOAT_EQ(pair.brickOffsetZ(0), 0.0f);
    pair.setHeading(90.0f);
    // Fixes the turning direction: heading 90 takes local +x to world -z. The element stands at
    // the origin, so no translation enters the result.
    const Vec3 w = pair.localToWorld(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(w.x, 0.0f, 1e-6f);
    EXPECT_NEAR(w.z, -1.0f, 1e-6f);
}

// Without a parent, the relative position and heading of the copy equal the world ones. The link
// is copied as a plain number, whether or not an element 99 exists.
TEST(LevelElement, CloneCopiesTheShapeWithANewId) {
    LevelElement e;
    e.type = kRailTargetType;
    e.material = 7;
    e.position = {1.0f, 2.0f, 3.0f};
    e.setHeading(45.0f);
    e.link = 99;
    e.hutLink = 2;
    e.flags = 1;
    const std::unique_ptr<LevelElement> copy = e.clone(false);
    EXPECT_NE(copy->id, e.id);
    EXPECT_EQ(copy->material, 0) << "a Rail Target copy has no block material";
    EXPECT_EQ(copy->link, 99u);
    EXPECT_EQ(copy->hutLink, 2);
    EXPECT_EQ(copy->flags, 1u);
    EXPECT_FLOAT_EQ(copy->relativePosition.z, 3.0f);
    EXPECT_FLOAT_EQ(copy->relativeHeading, 45.0f);
}

TEST(ElementGroup, RelativeTransforms) {
    ElementGroup group;
    group.ownsChildren = true;
    LevelElement* child = box(3.0f, 2.0f, 1.0f, 1.0f, 10.0f);
    group.toggleMember(child, false);
    group.position = {2.0f, 0.0f, 2.0f};
    group.setHeading(0.0f);
    // Stores the child as an offset of (3 - 2, 0, 2 - 2) = (1, 0, 0) with heading 10 - 0. Applying
    // that again must put it back where it was.
    group.storeRelativeTransform();
    group.applyParentTransform();
    EXPECT_NEAR(child->position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(child->position.z, 2.0f, 1e-5f);
    EXPECT_NEAR(child->heading, 10.0f, 1e-5f);

    child->relativePosition = {1.0f, 0.0f, 0.0f};
    child->relativeHeading = 0.0f;
    group.setHeading(90.0f);
    // The quarter turn takes the offset (1, 0, 0) to (0, 0, -1), so the child lands at z 2 - 1 = 1
    // and its heading is 90 + 0.
    child->applyParentTransform();
    EXPECT_NEAR(child->position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(child->position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(child->heading, 90.0f, 1e-5f);
}

// Turned by 90, the 2 x 1 box covers 1 in x and 2 in z. Outer then reaches from -0.5 to 5.5 in x,
// which gives width 6 and centre 2.5. Position y is the bottom of a box, not its middle: the stack
// from 0 to 2 has y 0 and height 2.
TEST(ElementGroup, BoundsCoverRotatedAndNestedChildren) {
    ElementGroup outer;
    outer.ownsChildren = true;
    ElementGroup* inner = new ElementGroup(1);
    inner->ownsChildren = true;
    LevelElement* turned = box(0.0f, 0.0f, 2.0f, 1.0f, 90.0f);
    turned->position.y = 1.0f;
    inner->toggleMember(turned, false);
    outer.toggleMember(inner, false);
    outer.toggleMember(box(5.0f, 0.0f, 1.0f, 1.0f), false);
    EXPECT_NEAR(inner->extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(inner->extent.z, 2.0f, 1e-5f);
    EXPECT_NEAR(outer.extent.x, 6.0f, 1e-5f);
    EXPECT_NEAR(outer.position.x, 2.5f, 1e-5f);
    EXPECT_NEAR(outer.position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(outer.extent.y, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(outer.heading, 0.0f);
}

TEST(ElementGroup, MembershipGrowsAndShrinksSafely) {
    ElementGroup group(0);
    EXPECT_FALSE(group.reserve(-1));
    LevelElement a;
    LevelElement b;
    LevelElement c;
    group.toggleMember(&a, false);
    group.toggleMember(&b, false);
    group.toggleMember(&c, false);
    EXPECT_EQ(group.childCount(), 3);
    EXPECT_GE(group.capacity(), 3);
    // Capacity may not drop below the three children already held.
    EXPECT_FALSE(group.reserve(2));
    group.toggleMember(&c, true);
    EXPECT_EQ(group.childCount(), 3) << "keep leaves a child in";
    group.toggleMember(&c, false);
    EXPECT_EQ(group.childCount(), 2);
    EXPECT_EQ(c.parent, nullptr);
    ElementGroup other;
    other.toggleMember(&a, false);
    EXPECT_EQ(a.parent, &group) << "a member of another group is left alone";
    EXPECT_EQ(other.childCount(), 0);
    group.toggleMember(&group, false);
    EXPECT_EQ(group.childCount(), 2) << "a group never contains itself";
    // Toggling a member again takes it out. The group also ends up without pointers to a and b,
    // which are destroyed before it because they are declared later.
    group.toggleMember(&a, false);
    group.toggleMember(&b, false);
    EXPECT_EQ(group.childCount(), 0);
}

// With true, a link to an element inside the copied tree is redirected to that element's copy, and
// a link leading out of the tree becomes 0. With false, links keep the ids of the originals.
TEST(ElementGroup, CloneRemapsLinksInsideTheTree) {
    ElementGroup group;
    group.ownsChildren = true;
    LevelElement* a = new LevelElement();
    LevelElement* b = new LevelElement();
    LevelElement outside;
    a->link = b->id;
    b->link = outside.id;
    group.toggleMember(a, false);
    group.toggleMember(b, false);
    const std::unique_ptr<LevelElement> copy = group.clone(true);
    const ElementGroup& g = static_cast<const ElementGroup&>(*copy);
    ASSERT_EQ(g.childCount(), 2);
    EXPECT_TRUE(g.ownsChildren);
    EXPECT_EQ(g.children[0]->link, g.children[1]->id);
    EXPECT_EQ(g.children[1]->link, 0u);
    EXPECT_EQ(g.children[0]->parent, &g);
    const std::unique_ptr<LevelElement> plain = group.clone(false);
    EXPECT_EQ(static_cast<const ElementGroup&>(*plain).children[0]->link, b->id);
}

TEST(LevelElement, FootprintOverlap) {
    struct Case {
        float dx, dz, headingB;
        std::uint16_t typeA;
        bool triB;
        bool overlap;
    };
    // Both boxes are 1 x 1, so unturned ones part at distance 1. Turned by 45, the second reaches
    // 0.707 towards the first, which puts the limit at 0.5 + 0.707 = 1.207, between 1.15 and 1.25.
    // At (0.6, -0.6) the full squares would still share 0.4 on both axes, so the triangle shape
    // alone decides that case.
    const Case cases[] = {
        {1.05f, 0.0f, 0.0f, 1, false, false},
        {0.9f, 0.0f, 0.0f, 1, false, true},
        {1.0f, 0.0f, 0.0f, 1, false, false}, // touching is apart
        {0.0f, 1.15f, 45.0f, 1, false, true},
        {0.0f, 1.25f, 45.0f, 1, false, false},
        {0.6f, -0.6f, 0.0f, 4, false, false}, // beside the triangle's empty half
        {-0.6f, 0.6f, 0.0f, 4, false, true},  // over its solid half
        {0.0f, 0.0f, 0.0f, 4, true, true},
    };
    for (const Case& c : cases) {
        LevelElement a;
        a.type = c.typeA;
        a.extent = {1.0f, 1.0f, 1.0f};
        EXPECT_EQ(a.overlapsBox({c.dx, 0.0f, c.dz}, {1.0f, 1.0f, 1.0f}, c.headingB, c.triB),
                  c.overlap)
            << c.dx << "," << c.dz << " type " << c.typeA;
    }
}

TEST(ElementGroup, ResizeScalesTheChildren) {
    ElementGroup group;
    group.ownsChildren = true;
    LevelElement* left = box(-1.0f, 0.0f, 1.0f, 1.0f);
    LevelElement* right = box(1.0f, 0.0f, 1.0f, 1.0f, 90.0f);
    right->position.y = 1.0f;
    right->rowBase = 0.5f;
    group.toggleMember(left, false);
    group.toggleMember(right, false);
    // Resizing compares the group's new extent with this copy of the old one, so the copy must be
    // taken before the extent changes. The group is 3 wide and becomes 6, a factor of 2, which
    // moves children from 1 to 2 off its centre.
    const std::unique_ptr<LevelElement> reference = group.clone(false);
    group.extent.x *= 2.0f;
    group.extent.y *= 2.0f;
    group.resize(0, *reference, 0.0f);
    EXPECT_NEAR(left->position.x, group.position.x - 2.0f, 1e-4f);
    EXPECT_NEAR(right->position.x, group.position.x + 2.0f, 1e-4f);
    EXPECT_NEAR(left->extent.x, 2.0f, 1e-3f);
    EXPECT_NEAR(right->extent.x, 1.0f, 1e-3f) << "turned 90: its x runs along the group's z";
    EXPECT_NEAR(right->extent.z, 2.0f, 1e-3f);
    EXPECT_NEAR(right->position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(right->rowBase, 1.0f, 1e-3f);
    EXPECT_NEAR(left->brickSize.x, 2.0f, 1e-3f);
}

// The flag is set on the leaf elements at any depth; the group in between keeps its own flags at
// 0. A single element can be passed directly as well.
TEST(LevelElement, FloatingFlagReachesEveryElementOfAGroup) {
    ElementGroup outer;
    outer.ownsChildren = true;
    ElementGroup* inner = new ElementGroup();
    inner->ownsChildren = true;
    LevelElement* deep = new LevelElement();
    inner->toggleMember(deep, false);
    outer.toggleMember(inner, false);
    setElementFloating(&outer, true);
    EXPECT_EQ(deep->flags, 1u);
    EXPECT_EQ(inner->flags, 0u);
    setElementFloating(deep, false);
    EXPECT_EQ(deep->flags, 0u);
}

TEST(BlockIds, BuiltInTable) {
    // One character gives its code times 31: 97 * 31 = 3007. Level files store these hashes, so a
    // different formula would no longer match the materials in existing files.
    EXPECT_EQ(blockMaterialNameHash(u"a"), 3007u);
    EXPECT_EQ(blockMaterialNameHash(u""), 0u);
    const BlockCatalogueIds& ids = blockCatalogueIds();
    EXPECT_TRUE(ids.hasBlockType(1));
    EXPECT_TRUE(ids.hasBlockType(0x800A));
    EXPECT_FALSE(ids.hasBlockType(0));
    EXPECT_FALSE(ids.hasBlockType(20));
    EXPECT_EQ(ids.blockTypeSizeClass(4), kSizeClassTriangle);
    EXPECT_EQ(ids.blockTypeSizeClass(5), kSizeClassRound);
    struct Clamp {
        int in, out;
    };
    // Ids 0 to 55 pass unchanged and the others tried here become 1. That includes 60, which an
    // element can still receive when its name hash is looked up.
    for (const Clamp c : {Clamp{56, 1}, Clamp{60, 1}, Clamp{61, 1}, Clamp{-1, 1}, Clamp{0, 0},
                          Clamp{55, 55}})
        EXPECT_EQ(ids.clampMaterial(c.in), c.out) << c.in;
    std::uint32_t hash = 0;
    std::uint16_t print = 7;
    EXPECT_TRUE(ids.materialKeys(4, hash, print));
    EXPECT_EQ(hash, blockMaterialNameHash(u"crate_wood"));
    EXPECT_EQ(print, 0);
    // Material 0 has no keys. The failed call still clears the hash left by the previous one.
    EXPECT_FALSE(ids.materialKeys(0, hash, print));
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(ids.materialName(49), "white");
}
