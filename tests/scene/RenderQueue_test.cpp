#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "os/gl/GLContext.h"
#include "scene/RenderQueue.h"
#include "scene/VertexBuffer.h"
#include "tests/scene/SceneTestSupport.h"

using Names = std::vector<std::string>;

class RenderQueueTest : public GLSpyTest {
protected:
    // Flushes with the spy's record cleared, so the draws count the flush's own depth modes.
    void flush() {
        spy->clearCalls();
        RenderQueue::flushFrame();
    }
};

TEST_F(RenderQueueTest, OpaqueItemsOfOneMaterialShareABucketAndTheLaterIsDrawnFirst) {
    Ref<RenderMaterial> m = material(0);
    Ref<RenderMaterial> other = material(kMaterialTwoSided);
    Ref<ProbePrimitive> a = probe("a"), b = probe("b"), c = probe("c");
    Ref<SceneNode> root(new SceneNode);
    root->appendChild(placed({0, 0, 5}, m.get(), a.get()));
    root->appendChild(placed({0, 0, 6}, other.get(), c.get()));
    root->appendChild(placed({1, 0, 5}, m.get(), b.get()));
    root->draw(kDrawQueue);
    EXPECT_EQ(RenderQueue::queuedEntries(), 3);
    spy->clearCalls();
    flush();
    // Buckets are made at the list's front: the material seen last is drawn first; inside a
    // bucket the later-queued item comes first.
    EXPECT_EQ(drawnNames(), (Names{"c", "b", "a"}));
    EXPECT_EQ(spy->countOf("setCullMode"), 2); // one bind per bucket
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FLOAT_EQ(log[1].position.x, 1.0f); // each entry is drawn in its own node's state
    EXPECT_FLOAT_EQ(log[2].position.x, 0.0f);
    for (const ProbeDraw& d : log) {
        EXPECT_EQ(d.pass, 1);
    }
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    EXPECT_EQ(m->refCount(), 3); // handle + two items: the bucket's reference is gone
    EXPECT_EQ(m->bucket, nullptr);
}

TEST_F(RenderQueueTest, BlendedItemsAreDrawnFarthestFirstAndTiesInArrivalOrder) {
    Ref<RenderMaterial> m = material(kMaterialBlended, 0x80FFFFFF);
    Ref<ProbePrimitive> a = probe("5a"), b = probe("9"), c = probe("5b");
    Ref<SceneNode> root(new SceneNode);
    root->appendChild(placed({0, 0, 5}, m.get(), a.get()));
    root->appendChild(placed({0, 0, 9}, m.get(), b.get()));
    root->appendChild(placed({3, 0, 5}, m.get(), c.get())); // sideways: same depth
    root->draw(kDrawQueue);
    flush();
    EXPECT_EQ(drawnNames(), (Names{"9", "5a", "5b"}));
    for (const ProbeDraw& d : log) {
        EXPECT_EQ(d.pass, 2);
    }
}

TEST_F(RenderQueueTest, DepthFollowsTheCameraAxis) {
    // A camera turned to look along +x: depth is the x distance from the eye.
    mat3RotationY(camera->transform.rotation, kPi / 2.0f);
    camera->transform.translation = Vec3{-10.0f, 0.0f, 0.0f};
    Ref<RenderMaterial> m = material(kMaterialBlended);
    Ref<ProbePrimitive> near = probe("near"), far = probe("far");
    Ref<SceneNode> root(new SceneNode);
    root->appendChild(placed({-5, 0, 50}, m.get(), near.get()));
    root->appendChild(placed({5, 0, -50}, m.get(), far.get()));
    root->draw(kDrawQueue);
    flush();
    EXPECT_EQ(drawnNames(), (Names{"far", "near"}));
}

TEST_F(RenderQueueTest, GlobalAlphaSendsOpaqueMaterialsToTheSortedList) {
    EXPECT_EQ(setGlobalAlpha(0x80), 0x180);
    EXPECT_EQ(gRenderFlags & 0x1FF, 0x180u);
    Ref<RenderMaterial> opaque = material(0);
    Ref<RenderMaterial> tested = material(kMaterialBlended | kMaterialAlphaTest);
    Ref<ProbePrimitive> a = probe("faded"), b = probe("tested");
    Ref<SceneNode> root(new SceneNode);
    root->appendChild(placed({0, 0, 5}, opaque.get(), a.get()));
    root->appendChild(placed({0, 0, 5}, tested.get(), b.get()));
    root->draw(kDrawQueue);
    EXPECT_EQ(setGlobalAlpha(254), 254);
    EXPECT_EQ(gRenderFlags & kStateGlobalAlpha, 0u);
    flush();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].name, "tested"); // alpha-tested stays in the opaque list
    EXPECT_EQ(log[0].pass, 1);
    EXPECT_EQ(log[1].name, "faded");
    EXPECT_EQ(log[1].pass, 2);
    EXPECT_EQ(log[1].stateFlags & 0x1FF, 0x180u); // the state carries the alpha it was given

    // With the global alpha off again, the same material is opaque.
    log.clear();
    drawTree(placed({0, 0, 5}, opaque.get(), a.get()));
    flush();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].pass, 1);
}

TEST_F(RenderQueueTest, BucketsFollowTheMaterialFlags) {
    struct Case {
        std::uint32_t flags;
        int pass;
    };
    const Case cases[] = {
        {0x0, 1},                                     // opaque
        {kMaterialAdditive, 1},                       // additive without blending: opaque
        {kMaterialBlended, 2},                        // sorted
        {kMaterialBlended | kMaterialAdditive, 3},    // 0x102: additive list
        {kMaterialBlended | kMaterialAlphaTest, 1},   // 0x402: opaque list
        {kMaterialBlended | kMaterialColour | kMaterialTwoSided, 2}, // 0x32: sorted
        {0x200, 1},                                   // no meaning for drawing
    };
    for (const Case& c : cases) {
        log.clear();
        Ref<RenderMaterial> m = material(c.flags);
        Ref<ProbePrimitive> p = probe("p");
        drawTree(placed({0, 0, 5}, m.get(), p.get()));
        spy->clearCalls();
        flush();
        ASSERT_EQ(log.size(), 1u) << std::hex << c.flags;
        EXPECT_EQ(log[0].pass, c.pass) << std::hex << c.flags;
    }
}

TEST_F(RenderQueueTest, OverrideMaterialDecidesTheBucketAndIsRestoredByPop) {
    Ref<RenderMaterial> own = material(0);
    Ref<RenderMaterial> glow = material(kMaterialBlended | kMaterialAdditive);
    Ref<ProbePrimitive> a = probe("a"), b = probe("b");
    EXPECT_EQ(RenderQueue::setOverrideMaterial(glow.get()), nullptr);
    drawTree(placed({0, 0, 5}, own.get(), a.get()));
    EXPECT_EQ(RenderQueue::setOverrideMaterial(nullptr), glow.get());
    drawTree(placed({0, 0, 5}, own.get(), b.get()));
    flush();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].name, "b");
    EXPECT_EQ(log[0].pass, 1);
    EXPECT_EQ(log[1].name, "a");
    EXPECT_EQ(log[1].pass, 3);

    // Set inside a node's draw, the override applies to that state and below.
    struct Setter : SceneNode {
        RenderMaterial* m = nullptr;
        void draw(std::uint32_t drawFlags) override {
            RenderQueue::setOverrideMaterial(m);
            drawChildren(drawFlags);
        }
    };
    log.clear();
    Ref<TransformNode> root(new TransformNode);
    Setter* setter = new Setter;
    setter->m = glow.get();
    root->appendChild(setter);
    setter->appendChild(placed({0, 0, 5}, own.get(), a.get()));
    root->draw(kDrawQueue);
    EXPECT_EQ(RenderQueue::overrideMaterial(), glow.get()); // pop restored the parent's
    RenderQueue::setOverrideMaterial(nullptr);
    flush();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].pass, 3);
}

TEST_F(RenderQueueTest, NeverDrawnMaterialsAndItemsWithoutMaterialAreNotQueued) {
    Ref<RenderMaterial> never = material(kMaterialNeverDrawn);
    Ref<RenderMaterial> secondHigh = material(0x90000000u); // a second-pass nibble of 9
    Ref<ProbePrimitive> p = probe("p");
    drawTree(placed({0, 0, 5}, never.get(), p.get()));
    drawTree(placed({0, 0, 5}, secondHigh.get(), p.get()));
    drawTree(placed({0, 0, 5}, nullptr, p.get()));
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    flush();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(p->refCount(), 1);
}

TEST_F(RenderQueueTest, KeepDepthModeLeavesTheDepthModeAloneForOneFlush) {
    Ref<RenderMaterial> m = material(0);
    Ref<ProbePrimitive> p = probe("p");
    drawTree(placed({0, 0, 5}, m.get(), p.get()));
    gKeepDepthMode = true;
    spy->clearCalls();
    flush();
    EXPECT_EQ(spy->countOf("setDepthMode"), 0);
    EXPECT_FALSE(gKeepDepthMode);
    EXPECT_EQ(log.size(), 1u);

    drawTree(placed({0, 0, 5}, m.get(), p.get()));
    spy->clearCalls();
    flush();
    std::vector<float> modes;
    for (const RecordedCall& call : spy->callsNamed("setDepthMode")) {
        modes.push_back(call.values[0]);
    }
    EXPECT_EQ(modes, (std::vector<float>{16, 8, 8, 16}));
    // The flush ends with the alpha test back at (2, 1).
    const std::vector<RecordedCall> tests = spy->callsNamed("setAlphaTest");
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests.back().values, (std::vector<float>{2, 1}));
}

TEST_F(RenderQueueTest, SecondPassMaterialDrawsEveryEntryAgain) {
    Ref<RenderMaterial> m = material(0x10000000u);
    Ref<RenderMaterial> shine = material(kMaterialBlended | kMaterialAdditive);
    Ref<ProbePrimitive> a = probe("a"), b = probe("b");

    drawTree(placed({0, 0, 5}, m.get(), a.get()));
    flush();
    EXPECT_EQ(drawnNames(), (Names{"a"})); // entry 1 not set: once

    log.clear();
    gSecondPassMaterials[1] = shine.get();
    Ref<SceneNode> root(new SceneNode);
    root->appendChild(placed({0, 0, 5}, m.get(), a.get()));
    root->appendChild(placed({0, 0, 6}, m.get(), b.get()));
    root->draw(kDrawQueue);
    spy->clearCalls();
    flush();
    EXPECT_EQ(drawnNames(), (Names{"b", "a", "b", "a"}));
    EXPECT_EQ(spy->countOf("setCullMode"), 2); // the material, then the second-pass material
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    EXPECT_EQ(a->refCount(), 2); // the handle and the item: the entry let go

    // A material that names itself as its second pass is drawn once and still freed.
    log.clear();
    gSecondPassMaterials[1] = m.get();
    drawTree(placed({0, 0, 5}, m.get(), a.get()));
    flush();
    EXPECT_EQ(drawnNames(), (Names{"a"}));
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    gSecondPassMaterials[1] = nullptr;
}

TEST_F(RenderQueueTest, StatesCopyTheGlobalModifiersAtTheirPush) {
    EXPECT_EQ(setGlobalTint(0xFF336699), kNoTint);
    EXPECT_NE(gRenderFlags & kStateTint, 0u);
    RenderState* const outer = RenderQueue::push();
    EXPECT_EQ(outer->tint, 0xFF336699u);
    EXPECT_NE(outer->flags & kStateTint, 0u);
    EXPECT_EQ(outer->parent, nullptr);
    outer->world.translation = Vec3{1, 2, 3};
    EXPECT_EQ(setGlobalTint(kNoTint), 0xFF336699u);
    EXPECT_EQ(gRenderFlags & kStateTint, 0u);
    RenderState* const inner = RenderQueue::push();
    EXPECT_EQ(inner->parent, outer);
    EXPECT_FLOAT_EQ(inner->world.translation.y, 2.0f); // inherited until the node sets it
    EXPECT_EQ(inner->flags & kStateTint, 0u);
    EXPECT_EQ(RenderQueue::liveStates(), 2);
    RenderQueue::pop();
    EXPECT_EQ(gCurrentRenderState, outer);
    RenderQueue::pop();
    EXPECT_EQ(gCurrentRenderState, nullptr);
    flush();
    EXPECT_EQ(RenderQueue::liveStates(), 0);
}

TEST_F(RenderQueueTest, ViewBracketPopsTheCameraAndLeavesNothingBehind) {
    Camera second;
    second.setViewport(100, 100, 200, 200);
    pushCameraAndClear(&second, 0xFF000000, kClearDepth);
    EXPECT_EQ(gCameraStack, &second);
    EXPECT_EQ(second.next, camera);
    EXPECT_EQ(spy->countOf("resetAndClear"), 1);
    Ref<RenderMaterial> m = material(0);
    Ref<RenderMaterial> blended = material(kMaterialBlended, 0x80FFFFFF);
    Ref<ProbePrimitive> p = probe("p"), held = probe("held");
    drawTree(placed({0, 0, 5}, blended.get(), held.get()));
    RenderQueue::flushOpaque();
    drawTree(placed({0, 0, 5}, m.get(), p.get()));
    // What is queued and what is held back are both drawn in the view they were queued in.
    flush3DView();
    EXPECT_EQ(gCameraStack, camera);
    EXPECT_EQ(second.next, nullptr);
    EXPECT_EQ(spy->countOf("endView"), 1);
    EXPECT_EQ(drawnNames(), (Names{"p", "held"}));
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    spy->clearCalls();
    return2DView();
    EXPECT_EQ(spy->names(), (Names{"setDepthMode", "begin2D"}));
    spy->clearCalls();
    begin3DView(nullptr, 0xFF102030, kClearColor | kClearDepth);
    EXPECT_EQ(spy->names(), (Names{"clear", "setCullMode"}));
}

TEST_F(RenderQueueTest, LitItemsLoadTheirLightsOnceAndTheFlushLetsThemGo) {
    DirectionalLight key, fill;
    key.setDirection(0, -1, 0);
    fill.setDirection(1, 0, 0);
    addLight(&key, 0);
    addLight(&fill, 0);
    setAmbientLight(0xFF202020);
    Ref<RenderMaterial> lit = material(kMaterialLit);
    Ref<RenderMaterial> unlit = material(kMaterialTwoSided);
    Ref<ProbePrimitive> a = probe("a"), b = probe("b"), c = probe("c");
    Ref<SceneNode> root(new SceneNode);
    root->appendChild(placed({0, 0, 5}, lit.get(), a.get()));
    root->appendChild(placed({2, 0, 5}, lit.get(), b.get()));
    root->appendChild(placed({4, 0, 5}, unlit.get(), c.get()));
    root->draw(kDrawQueue);
    EXPECT_EQ(key.record->refCount, 4); // the light and three states
    flush();
    EXPECT_EQ(drawnNames(), (Names{"c", "b", "a"}));
    EXPECT_EQ(spy->countOf("setLight"), 2); // for the first lit draw only
    const std::vector<RecordedCall> ambient = spy->callsNamed("setAmbient");
    ASSERT_FALSE(ambient.empty());
    EXPECT_EQ(ambient.back().colours[0], 0xFFFFFFFFu); // lights off after the flush
    EXPECT_EQ(key.record->refCount, 1);
    EXPECT_EQ(fill.record->refCount, 1);
    for (LightRecord* record : gDeviceLights) {
        EXPECT_EQ(record, nullptr);
    }
}

TEST_F(RenderQueueTest, AMaterialOnTwoListsInOneFrameGetsABucketOnEach) {
    // Additive without blending is opaque, until the global alpha sends it to the additive
    // list: the same material then has one bucket on each list, however many items each gets
    // and in whatever order they come.
    Ref<RenderMaterial> m = material(kMaterialAdditive);
    const char* const names[] = {"o1", "a1", "o2", "a2", "a3", "o3"};
    std::vector<Ref<ProbePrimitive>> probes;
    for (const char* name : names) {
        probes.push_back(probe(name));
        const bool additive = name[0] == 'a';
        setGlobalAlpha(additive ? 0x80 : 0xFF);
        drawTree(placed({0, 0, 5}, m.get(), probes.back().get()));
    }
    setGlobalAlpha(0xFF);
    EXPECT_EQ(RenderQueue::queuedEntries(), 6);
    flush();
    // Each bucket binds its material once: two buckets, two binds.
    EXPECT_EQ(spy->countOf("setCullMode"), 2);
    ASSERT_EQ(log.size(), 6u);
    const char* const order[] = {"o3", "o2", "o1", "a3", "a2", "a1"};
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].name, order[i]) << i;
        EXPECT_EQ(log[i].pass, order[i][0] == 'o' ? 1 : 3) << i;
    }
    EXPECT_EQ(m->bucket, nullptr);
    EXPECT_EQ(m->refCount(), 1); // the trees are gone; the buckets let go too

    // The next frame starts afresh: the additive list first this time.
    log.clear();
    setGlobalAlpha(0x80);
    drawTree(placed({0, 0, 5}, m.get(), probes[1].get()));
    drawTree(placed({0, 0, 5}, m.get(), probes[3].get()));
    setGlobalAlpha(0xFF);
    drawTree(placed({0, 0, 5}, m.get(), probes[0].get()));
    drawTree(placed({0, 0, 5}, m.get(), probes[2].get()));
    flush();
    EXPECT_EQ(spy->countOf("setCullMode"), 2);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].name, "o2");
    EXPECT_EQ(log[1].name, "o1");
    EXPECT_EQ(log[2].name, "a2");
    EXPECT_EQ(log[3].name, "a1");
    EXPECT_EQ(m->bucket, nullptr);
}

TEST_F(RenderQueueTest, BlendedListsHeldBackWaitBehindWhatIsQueuedMeanwhile) {
    // One material on the opaque and the additive list, a blended one on the sorted list: the
    // opaque items are drawn at once, the blended ones only at flushHeld, in the states they
    // were queued in, after whatever was queued in between (the same material included).
    Ref<RenderMaterial> m = material(kMaterialAdditive);
    Ref<RenderMaterial> blended = material(kMaterialBlended, 0x80FFFFFF);
    Ref<ProbePrimitive> o1 = probe("o1"), a1 = probe("a1"), s1 = probe("s1");
    Ref<ProbePrimitive> between = probe("between"), betweenOpaque = probe("betweenOpaque");
    drawTree(placed({1, 0, 5}, m.get(), o1.get()));
    setGlobalAlpha(0x80);
    drawTree(placed({2, 0, 5}, m.get(), a1.get()));
    setGlobalAlpha(0xFF);
    drawTree(placed({3, 0, 5}, blended.get(), s1.get()));

    spy->clearCalls();
    RenderQueue::flushOpaque();
    EXPECT_EQ(drawnNames(), (Names{"o1"}));
    EXPECT_EQ(RenderQueue::queuedEntries(), 2);
    EXPECT_GT(RenderQueue::liveStates(), 0);
    EXPECT_EQ(m->bucket, nullptr);

    log.clear();
    setGlobalAlpha(0x80);
    drawTree(placed({4, 0, 5}, m.get(), between.get()));
    setGlobalAlpha(0xFF);
    drawTree(placed({5, 0, 5}, m.get(), betweenOpaque.get()));
    RenderQueue::flushHeld();
    EXPECT_EQ(drawnNames(), (Names{"betweenOpaque", "between", "s1", "a1"}));
    const float xs[] = {5.0f, 4.0f, 3.0f, 2.0f};
    for (std::size_t i = 0; i < log.size() && i < 4; ++i) {
        EXPECT_TRUE(log[i].hadState) << i;
        EXPECT_FLOAT_EQ(log[i].position.x, xs[i]) << i;
    }
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    EXPECT_EQ(m->bucket, nullptr);
    EXPECT_EQ(m->refCount(), 1);
    EXPECT_EQ(blended->refCount(), 1);

    // With nothing held the call draws and sets nothing.
    log.clear();
    spy->clearCalls();
    RenderQueue::flushHeld();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(spy->depthModeCalls(), 0);
}

namespace {

// Centre pixel of the frame so far, 0xRRGGBB.
std::uint32_t centrePixel(GLRenderer& gl) {
    std::vector<std::uint8_t> rgba;
    EXPECT_TRUE(os::readFrameRGBA(gl.renderingContext(), rgba));
    const std::size_t i = (std::size_t(300) * os::kFrameWidth + 400) * 4;
    return std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
}

} // namespace

TEST_F(RenderQueueTest, StripsWhoseIndicesPassTheVerticesAreNotDrawn) {
    // A real draw through the queue: a red triangle over the centre of the view.
    Ref<GLVertexBuffer> vb(new GLVertexBuffer);
    vb->allocate(3, kVertexPosition3, 0, false, false);
    vb->setPosition(0, Vec3{-1, 1, 0});
    vb->setPosition(1, Vec3{1, 1, 0});
    vb->setPosition(2, Vec3{0, -1, 0});
    Ref<RenderMaterial> red = material(kMaterialColour | kMaterialTwoSided, 0xFFFF0000);
    struct Case {
        std::vector<std::uint16_t> indices;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 1, 2}, true},
        {{0, 1, 3}, false}, // index 3 of 3 vertices
        {{0, 1}, false},    // no triangle
    };
    for (const Case& c : cases) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Ref<IndexBuffer> ib(new IndexBuffer);
        ib->indices = c.indices;
        ib->computeRange();
        Ref<TriangleList> strip(new TriangleList(vb.get(), ib.get()));
        drawTree(placed({0, 0, 5}, red.get(), strip.get()));
        flush();
        EXPECT_EQ(centrePixel(*gl), c.drawn ? 0xFF0000u : 0x000000u) << c.indices.size();
    }
}
