/*
 * Exercises the scene tree from reference counts up to queued drawing. Nodes start with no
 * references, a parent takes one on each child it is given, and a release that reaches zero
 * deletes the node, so most tests follow exact counts through handles, items, clones and queue
 * entries. Transform tests check composed results against a longer route or worked numbers. Draw
 * tests go through static queue and render state shared by the whole program, so they reset it
 * first and flush at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "tests/scene/SceneTestSupport.h"
#include "tools/meshlib/ByteWriter.h"

namespace {

// A plain node that counts the live instances of its kind and the draws it received.
class CountedNode : public SceneNode {
public:
    CountedNode() { ++live; }
    ~CountedNode() override { --live; }
    // Records the call, then hands the same flags to the base draw, so counting does not cut the
    // node out of normal traversal.
    void draw(std::uint32_t drawFlags) override {
        ++draws;
        lastFlags = drawFlags;
        SceneNode::draw(drawFlags);
    }
    SceneNode* clone() const override { return new CountedNode; }
    // Shared by every test in the process, so tests that compare it with absolute numbers set it
    // to zero first.
    static int live;
    int draws = 0;
    // Starts at a value no test passes to draw, so reading 0 later proves that a draw really
    // stored it.
    std::uint32_t lastFlags = 0xFFFFFFFF;
};
int CountedNode::live = 0;

// Follows firstChild and then the nextSibling links. The pointers are borrowed: no reference is
// taken, so the list is valid only while the tree keeps those children.
std::vector<SceneNode*> children(const SceneNode& node) {
    std::vector<SceneNode*> out;
    for (SceneNode* c = node.firstChild; c; c = c->nextSibling) {
        out.push_back(c);
    }
    return out;
}

} // namespace

TEST(RefCountedTest, CountsStartAtZeroAndTheLastReleaseDeletes) {
    CountedNode::live = 0;
    CountedNode* node = new CountedNode;
    EXPECT_EQ(node->refCount(), 0);
    EXPECT_EQ(node->retain(), 1);
    EXPECT_EQ(node->retain(), 2);
    EXPECT_EQ(node->release(), 1);
    EXPECT_EQ(CountedNode::live, 1);
    // The node is gone after this call, so the next check reads the static counter and not the
    // node.
    EXPECT_EQ(node->release(), 0);
    EXPECT_EQ(CountedNode::live, 0);
}

TEST(RefCountedTest, RefHandleHoldsOneReference) {
    CountedNode::live = 0;
    {
        Ref<SceneNode> a(new CountedNode);
        EXPECT_EQ(a->refCount(), 1);
        Ref<SceneNode> b = a;
        EXPECT_EQ(a->refCount(), 2);
        b.reset();
        EXPECT_EQ(a->refCount(), 1);
        const Ref<SceneNode>& same = a;
        // Goes through a reference to the same handle. Releasing the old pointer before retaining
        // the new one would drop the only reference and delete the node.
        a = same; // self-assignment keeps the object
        EXPECT_EQ(CountedNode::live, 1);
    }
    EXPECT_EQ(CountedNode::live, 0);
}

TEST(SceneTreeTest, ReleasingAParentDeletesOnlyChildrenNobodyElseHolds) {
    CountedNode::live = 0;
    CountedNode* parent = new CountedNode;
    // The parent needs a reference of its own, because the release below must take it from 1 to 0
    // to start the deletion.
    parent->retain();
    CountedNode* owned = new CountedNode;
    CountedNode* shared = new CountedNode;
    shared->retain(); // held elsewhere too
    CountedNode* grandchild = new CountedNode;
    owned->appendChild(grandchild);
    parent->appendChild(owned);
    parent->appendChild(shared);
    EXPECT_EQ(shared->refCount(), 2);
    EXPECT_EQ(CountedNode::live, 4);

    // The parent goes, which drops owned from 1 to 0, which in turn drops grandchild. The shared
    // node only falls from 2 to 1, so 4 live nodes become 1.
    parent->release();
    EXPECT_EQ(CountedNode::live, 1); // only the shared child is left
    EXPECT_EQ(shared->refCount(), 1);
    shared->release();
    EXPECT_EQ(CountedNode::live, 0);
}

TEST(SceneTreeTest, AppendAddFrontAndRemoveKeepTheListInOrder) {
    Ref<SceneNode> root(new SceneNode);
    SceneNode* a = new SceneNode;
    SceneNode* b = new SceneNode;
    SceneNode* c = new SceneNode;
    // Keeps b alive once it leaves the list. Without this handle removeChild would drop the last
    // reference, and the later uses of b would touch a deleted node.
    Ref<SceneNode> keepB(b);
    root->appendChild(a); // first child of an empty node
    EXPECT_EQ(root->firstChild, a);
    root->appendChild(b);
    root->addChildFront(c); // before the existing children
    EXPECT_EQ(children(*root), (std::vector<SceneNode*>{c, a, b}));
    EXPECT_EQ(a->parent, root.get());
    EXPECT_EQ(c->parent, root.get());
    EXPECT_EQ(b->refCount(), 2);

    root->removeChild(b); // the last child
    EXPECT_EQ(children(*root), (std::vector<SceneNode*>{c, a}));
    EXPECT_EQ(b->refCount(), 1);
    // Only the list held c, so the pointer must not be used after this call.
    root->removeChild(c); // the first child: firstChild moves on
    EXPECT_EQ(root->firstChild, a);
    root->removeChild(b); // not a child any more: nothing happens
    EXPECT_EQ(b->refCount(), 1);
    EXPECT_EQ(children(*root), (std::vector<SceneNode*>{a}));
}

TEST(SceneTreeTest, CloneTreeKeepsOrderAndKindsButNoNamesOrFlags) {
    Ref<SceneNode> root(new SceneNode);
    root->setName("Root");
    TransformNode* t = new TransformNode;
    t->transform.translation = Vec3{1.0f, 2.0f, 3.0f};
    t->setName("Arm");
    // A non-zero flag on the source makes the zero seen on the copy meaningful.
    t->flags = kNodeHidden;
    LocalTransformNode* l = new LocalTransformNode;
    l->transform.scale = Vec3{2.0f, 2.0f, 2.0f};
    l->setName("Hand");
    SceneNode* leaf = new SceneNode;
    root->appendChild(t);
    root->appendChild(l);
    l->appendChild(leaf);

    EXPECT_EQ(root->findByName("hand"), l); // case-insensitive, depth first
    EXPECT_EQ(root->findByName("ARM"), t);
    EXPECT_EQ(root->findByName("root"), root.get());
    EXPECT_EQ(root->findByName("foot"), nullptr);

    Ref<SceneNode> copy(root->cloneTree());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->refCount(), 1); // a clone starts at 0; the handle took the one reference
    const std::vector<SceneNode*> kids = children(*copy);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0]->typeId(), kNodeTransform);
    EXPECT_EQ(kids[1]->typeId(), kNodeLocalTransform);
    EXPECT_EQ(kids[0]->flags, 0u);
    EXPECT_FLOAT_EQ(static_cast<TransformNode*>(kids[0])->transform.translation.y, 2.0f);
    EXPECT_FLOAT_EQ(static_cast<LocalTransformNode*>(kids[1])->transform.scale.x, 2.0f);
    ASSERT_EQ(children(*kids[1]).size(), 1u);
    EXPECT_EQ(kids[1]->parent, copy.get());
    EXPECT_EQ(copy->name(), nullptr);
    EXPECT_EQ(copy->findByName("hand"), nullptr);
    EXPECT_EQ(copy->findByName("Root"), nullptr);
}

TEST(SceneTreeTest, GeometryCloneSharesItemsAndSpecularPowerReachesTheWholeTree) {
    Ref<RenderMaterial> m1(new RenderMaterial);
    Ref<RenderMaterial> m2(new RenderMaterial);
    // The null arguments are enough here, since the primitive is only counted and never drawn.
    Ref<Primitive> p(new TriangleList(nullptr, nullptr));
    Ref<TransformNode> root(new TransformNode);
    GeometryNode* g1 = new GeometryNode;
    g1->addItem(m1.get(), p.get());
    GeometryNode* g2 = new GeometryNode;
    g2->addItem(m2.get(), p.get());
    root->appendChild(g1);
    g1->appendChild(g2);
    // One reference from the handle and one from the item in g1. The primitive has its handle plus
    // an item in each geometry node, which makes 3.
    EXPECT_EQ(m1->refCount(), 2);
    EXPECT_EQ(p->refCount(), 3);

    {
        // Plain clone copies this node alone, with its item list but without g2 below it. The
        // copied item takes its own reference on m1, raising it from 2 to 3 until the scope ends.
        Ref<SceneNode> copy(g1->clone());
        EXPECT_EQ(copy->typeId(), kNodeGeometry);
        EXPECT_EQ(static_cast<GeometryNode*>(copy.get())->item(0).material, m1.get());
        EXPECT_EQ(m1->refCount(), 3);
        EXPECT_EQ(copy->firstChild, nullptr);
    }
    EXPECT_EQ(m1->refCount(), 2);

    // Starts at a transform node without items and still reaches both materials, one and two
    // levels down. The value is written into the material itself, so whatever shares that material
    // sees it.
    setTreeSpecularPower(root.get(), 0.0f);
    EXPECT_FLOAT_EQ(m1->specularPower, 0.0f);
    EXPECT_FLOAT_EQ(m2->specularPower, 0.0f);

    // The count goes from 1 to 2, yet the old item is not carried over: m1 falls back to its
    // handle alone and both slots are empty.
    g1->setItemCount(2); // releases the old items
    EXPECT_EQ(m1->refCount(), 1);
    EXPECT_EQ(g1->itemCount(), 2);
    EXPECT_EQ(g1->item(1).material, nullptr);
}

TEST(SceneTreeTest, TransformNodesReuseTheirPooledBlocks) {
    TransformNode* first = new TransformNode;
    // Only the address is kept for the comparison; the node behind it is deleted on the next line.
    void* const block = first;
    delete first;
    TransformNode* again = new TransformNode; // the block just returned is on top of the list
    EXPECT_EQ(static_cast<void*>(again), block);
    delete again;
    std::vector<LocalTransformNode*> many;
    // All 70 nodes stay alive until the second loop, so 2 x 32 = 64 blocks cannot serve them.
    for (int i = 0; i < 70; ++i) { // beyond two refills of 32
        many.push_back(new LocalTransformNode);
    }
    for (LocalTransformNode* n : many) {
        EXPECT_EQ(n->typeId(), kNodeLocalTransform);
        delete n;
    }
    // A larger derived kind does not fit a block: it takes the global allocator.
    struct Bigger : TransformNode {
        float extra[64] = {};
    };
    Ref<SceneNode> bigger(new Bigger);
    // Writes the very last element, which lies well past the end of a block sized for a plain
    // TransformNode.
    static_cast<Bigger*>(bigger.get())->extra[63] = 1.0f;
    EXPECT_EQ(bigger->typeId(), kNodeTransform);
}

namespace {

// A lookup over fixed materials and primitives.
class FixedLookup : public ModelObjectLookup {
public:
    TexCoordAnimator* findAnimator(std::uint16_t) override { return nullptr; }
    ModelTexture* findTexture(std::uint16_t) override { return nullptr; }
    // Returns a borrowed pointer. The lookup's own handle accounts for one reference, so any count
    // above 1 comes from nodes that stored the material.
    RenderMaterial* findMaterial(std::uint16_t id) override {
        return id == 7 ? material.get() : nullptr;
    }
    Primitive* findPrimitive(std::uint16_t id) override {
        return id == 9 ? primitive.get() : nullptr;
    }
    Ref<RenderMaterial> material{new RenderMaterial};
    Ref<Primitive> primitive{new TriangleList(nullptr, nullptr)};
};


} // namespace

TEST(SceneTreeTest, NodeBodiesReadTransformsAndResolveItems) {
    FixedLookup lookup;
    {
        ByteWriter b;
        // Each float equals its index: 0 to 8 fill the rotation, 9 to 11 the translation and 12 to
        // 14 the scale. That is why translation.z reads 11 and scale.z reads 14.
        for (int i = 0; i < 15; ++i) {
            b.f32(float(i));
        }
        MemoryStream stream(b.data().data(), 0, int(b.data().size()));
        Ref<TransformNode> t(new TransformNode);
        ASSERT_TRUE(t->readBody(stream, &lookup));
        EXPECT_FLOAT_EQ(t->transform.rotation.m[4], 4.0f);
        EXPECT_FLOAT_EQ(t->transform.translation.z, 11.0f);
        EXPECT_FLOAT_EQ(t->transform.scale.z, 14.0f);
        // Fourteen floats are 56 of the 60 bytes needed, so the body ends just before the last
        // scale component and the read must fail.
        MemoryStream shortStream(b.data().data(), 0, 14 * 4);
        Ref<LocalTransformNode> l(new LocalTransformNode);
        EXPECT_FALSE(l->readBody(shortStream, &lookup));
    }
    {
        ByteWriter b;
        // The body is an item count followed by pairs of material id and primitive id, here (7, 9)
        // and (7, 8).
        b.u16(2);
        b.u16(7);
        b.u16(9);
        b.u16(7);
        b.u16(8); // no primitive 8
        MemoryStream stream(b.data().data(), 0, int(b.data().size()));
        Ref<GeometryNode> g(new GeometryNode);
        EXPECT_FALSE(g->readBody(stream, &lookup));
        // The count was applied before the items were read, so it stays 2 although the second pair
        // failed.
        ASSERT_EQ(g->itemCount(), 2);
        EXPECT_EQ(g->item(0).material, lookup.material.get()); // the item read so far stays
        EXPECT_EQ(g->item(0).primitive, lookup.primitive.get());
        // The handle and item 0. Material 7 was also found for the second pair, but the failed
        // item holds no reference to it.
        EXPECT_EQ(lookup.material->refCount(), 2);
    }
    ByteWriter empty;
    empty.u16(0);
    MemoryStream stream(empty.data().data(), 0, 2);
    Ref<SceneNode> plain(new SceneNode);
    EXPECT_FALSE(plain->readBody(stream, &lookup));
    Ref<Camera> camera(new Camera);
    EXPECT_FALSE(camera->readBody(stream, &lookup));
}

// ---- transforms ---------------------------------------------------------------------------

namespace {

// p through t as a row vector: p S R + position.
Vec3 applyTransform(const Transform& t, const Vec3& p) {
    // Scale comes first, along the node's own axes. With a non-uniform scale, rotating first would
    // give a different point.
    const Vec3 s{p.x * t.scale.x, p.y * t.scale.y, p.z * t.scale.z};
    return vec3Add(mat3MulVec(t.rotation, s), t.translation);
}

// The angles are applied in the order x, y, z; rotations do not commute, so changing the order
// changes the matrix.
Transform makeTransform(float ax, float ay, float az, Vec3 position, Vec3 scale) {
    Transform t;
    mat3RotationX(t.rotation, ax);
    mat3RotateY(t.rotation, ay);
    mat3RotateZ(t.rotation, az);
    t.translation = position;
    t.scale = scale;
    return t;
}

} // namespace

TEST(SceneTransformTest, CameraRelativeTransformMatchesWorldToCameraComposition) {
    struct Case {
        Transform camera;
        Transform node;
    };
    // From simple to general: a camera at the origin, then both sides rotated and moved, then a
    // node with unequal scales. The camera scale is 1 throughout.
    const Case cases[] = {
        {makeTransform(0, 0, 0, {0, 0, 0}, {1, 1, 1}), makeTransform(0, 0, 0, {1, 2, 3}, {1, 1, 1})},
        {makeTransform(0.3f, -0.7f, 0.2f, {4, -1, 2}, {1, 1, 1}),
         makeTransform(1.1f, 0.4f, -0.5f, {-3, 5, 9}, {1, 1, 1})},
        {makeTransform(0.0f, 1.2f, 0.0f, {0, 3, -8}, {1, 1, 1}),
         makeTransform(0.5f, 0.0f, 0.9f, {2, 0, 1}, {2.0f, 0.5f, 3.0f})}, // non-uniform node
    };
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -2.0f, 1.5f}};
    for (const Case& c : cases) {
        // The composed transform must take a local point to the camera frame in one step, where
        // the expected value goes through world space in two.
        const Transform r = cameraRelativeTransform(c.camera, c.node);
        for (const Vec3& p : points) {
            // Local point -> world through the node -> camera frame through the camera.
            const Vec3 world = applyTransform(c.node, p);
            const Vec3 expected = transformPointToLocal(c.camera, world);
            const Vec3 actual = applyTransform(r, p);
            EXPECT_NEAR(actual.x, expected.x, 1e-4f);
            EXPECT_NEAR(actual.y, expected.y, 1e-4f);
            EXPECT_NEAR(actual.z, expected.z, 1e-4f);
        }
    }
}

TEST(SceneTransformTest, PointToLocalDividesByScale) {
    Transform t;
    mat3RotationY(t.rotation, kPi / 2.0f); // rows: right = -z... forward = +x
    t.translation = Vec3{10.0f, 0.0f, 0.0f};
    t.scale = Vec3{2.0f, 1.0f, 4.0f};
    // The checks allow a small error because the cosine of a float half pi is not exactly zero.
    const Vec3 local = transformPointToLocal(t, Vec3{18.0f, 3.0f, 0.0f});
    // d = (8, 3, 0): row 0 = (0, 0, -1) -> 0; row 1 = (0, 1, 0) -> 3; row 2 = (1, 0, 0) -> 8 / 4.
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.y, 3.0f, 1e-5f);
    EXPECT_NEAR(local.z, 2.0f, 1e-5f);
}

// ---- drawing ------------------------------------------------------------------------------

TEST(SceneDrawTest, HiddenTransformPushesNothingAndGeometryWithoutQueueFlagStillDrawsChildren) {
    // Live states and queued entries are static counts, so anything left by an earlier test would
    // upset the absolute numbers below.
    resetSceneGlobals();
    RecordingRenderer renderer; // kind 4: flushes drop what was queued
    Ref<RenderMaterial> m(new RenderMaterial);
    Ref<Primitive> p(new TriangleList(nullptr, nullptr));

    Ref<TransformNode> hidden(new TransformNode);
    hidden->flags = kNodeHidden;
    GeometryNode* g = new GeometryNode;
    g->addItem(m.get(), p.get());
    hidden->appendChild(g);
    // The queue flag is set, so the hidden flag alone keeps out both the state and the item of the
    // child.
    hidden->draw(kDrawQueue);
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);

    Ref<TransformNode> root(new TransformNode);
    GeometryNode* g2 = new GeometryNode;
    g2->addItem(m.get(), p.get());
    CountedNode* child = new CountedNode;
    g2->appendChild(child);
    root->appendChild(g2);
    // Without the queue flag the geometry node adds no entry, but it still passes the flags on to
    // its child.
    root->draw(0);
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(child->lastFlags, 0u);
    EXPECT_EQ(RenderQueue::liveStates(), 1); // the transform's state stays until the flush

    root->draw(kDrawQueue);
    EXPECT_EQ(RenderQueue::queuedEntries(), 1);
    EXPECT_EQ(p->refCount(), 4); // two items and the queue entry hold it, plus the handle
    // Drops the queue's reference on the primitive, from 4 to 3, along with the states that the
    // draws left alive.
    RenderQueue::flushFrame();
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    EXPECT_EQ(p->refCount(), 3);
    EXPECT_EQ(gCurrentRenderState, nullptr);
}

TEST(SceneDrawTest, TransformKindsSetTheWorldOfTheirState) {
    resetSceneGlobals();
    RecordingRenderer renderer;
    Ref<TransformNode> root(new TransformNode);
    root->transform.translation = Vec3{1.0f, 0.0f, 0.0f};
    root->transform.scale = Vec3{2.0f, 2.0f, 2.0f};
    LocalTransformNode* local = new LocalTransformNode;
    local->transform.translation = Vec3{0.0f, 3.0f, 0.0f};
    TransformNode* absolute = new TransformNode;
    absolute->transform.translation = Vec3{5.0f, 5.0f, 5.0f};
    root->appendChild(local);

    // Records the state each node drew its children in.
    struct Spy : SceneNode {
        std::vector<Transform>* seen;
        // Copies the world by value, because the current state is popped once the parent has
        // finished drawing. It does not call the base draw, which is enough for a leaf.
        void draw(std::uint32_t) override { seen->push_back(gCurrentRenderState->world); }
    };
    std::vector<Transform> seen;
    Spy* s1 = new Spy;
    s1->seen = &seen;
    Spy* s2 = new Spy;
    s2->seen = &seen;
    // Children draw in list order, so s1 under the local node fills seen[0] and s2 under the
    // absolute node fills seen[1].
    local->appendChild(s1);
    local->appendChild(absolute);
    absolute->appendChild(s2);
    root->draw(kDrawQueue);
    ASSERT_EQ(seen.size(), 2u);
    // The local node composes with its parent: (0, 3, 0) scaled by 2 plus (1, 0, 0).
    EXPECT_FLOAT_EQ(seen[0].translation.x, 1.0f);
    EXPECT_FLOAT_EQ(seen[0].translation.y, 6.0f);
    // The parent's 2 times the local node's default scale of 1.
    EXPECT_FLOAT_EQ(seen[0].scale.x, 2.0f);
    // The transform node replaces what it inherited.
    EXPECT_FLOAT_EQ(seen[1].translation.x, 5.0f);
    // Its own default scale, not the 2 that the nodes above it had built up.
    EXPECT_FLOAT_EQ(seen[1].scale.x, 1.0f);
    EXPECT_EQ(gCurrentRenderState, nullptr); // every push was popped
    // States outlive the draw that pushed them, so the flush releases them before the test ends.
    RenderQueue::flushFrame();
}
