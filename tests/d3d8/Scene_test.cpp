// The scene library's Direct3D 8 paths: buffers placed in the static pools, strips drawn from
// their slots, the camera's device set-up and the queue's flush.

#include <cstring>
#include <vector>

#include "core/Stream.h"
#include "render/D3D8BufferPool.h"
#include "render/D3D8Texture.h"
#include "scene/Camera.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"
#include "tests/d3d8/D3D8TestSupport.h"

namespace {

using namespace os::d3d8;
using d3d8test::testAdapter;

// Fixture whose tests start inside an open frame, so a test can draw at once and look at the
// captured draws afterwards.
class D3D8Scene : public d3d8test::RendererTest {
protected:
    void SetUp() override {
        // The renderer has to exist before beginFrame can open a frame on it.
        makeRenderer(testAdapter());
        beginFrame();
    }
};

// Ten vertices along x with normal (0, 1, 0), colour and texture coordinates.
Ref<::VertexBuffer> modelVertices() {
    Ref<VertexArray> array(new VertexArray);
    array->allocate(10, kVertexPosition3, kVertexColourPacked, true, true);
    // Each vertex carries its own index in x and in the low bits of its colour, so a captured
    // vertex tells which one was drawn: vertex 7 has x 7 and colour 0xFF000007.
    for (int i = 0; i < 10; ++i) {
        array->setPosition(i, Vec3{float(i), float(i % 2), 5.0f});
        array->setNormal(i, Vec3{0.0f, 1.0f, 0.0f});
        array->setColour(i, 0xFF000000u | std::uint32_t(i));
        array->setTexCoord(i, float(i) / 10.0f, 0.5f);
    }
    return Ref<::VertexBuffer>(array->toBackendBuffer());
}

TEST_F(D3D8Scene, ModelVerticesKeepTheirNormalsAndArePlacedAtOnce) {
    const Ref<::VertexBuffer> converted = modelVertices();
    auto* const d3d = dynamic_cast<D3D8VertexBuffer*>(converted.get());
    ASSERT_NE(d3d, nullptr);
    // 0x152 is position 0x002, normal 0x010, diffuse 0x040 and one texture coordinate set 0x100.
    // The stride follows from it: 12 + 12 + 4 + 8 = 36 bytes.
    EXPECT_EQ(d3d->vertexFormat, 0x152u);
    EXPECT_EQ(d3d->stride, 36);
    const Vec3 n = d3d->normal(4);
    EXPECT_EQ(n.y, 1.0f) << "normals are not turned around";
    // Conversion alone has to give the buffer a pool and a slot; nothing has been drawn yet at
    // this point.
    ASSERT_NE(d3d->pool, nullptr);
    EXPECT_GE(d3d->firstVertex, 0);
    EXPECT_EQ(d3d->pool->fvf, 0x152u);
    // A clone is not placed until it is drawn or committed.
    const Ref<::VertexBuffer> copy(d3d->clone());
    // A firstVertex of -1 marks a buffer without a slot, which is why the placed original was
    // checked for 0 or more.
    EXPECT_EQ(static_cast<D3D8VertexBuffer*>(copy.get())->firstVertex, -1);
}

TEST_F(D3D8Scene, AStripDrawsItsIndexRangeFromTheSlot) {
    const Ref<::VertexBuffer> vertices = modelVertices();
    const std::uint8_t bytes[] = {3, 0, 7, 0, 3, 0, 9, 0}; // count 3: indices 7, 3, 9
    MemoryStream stream(bytes, 0, sizeof bytes);
    Ref<::IndexBuffer> indices(new ::IndexBuffer);
    ASSERT_TRUE(indices->read(stream));
    // The range comes from the index values 7, 3 and 9, not from their positions in the strip.
    EXPECT_EQ(indices->smallest, 3);
    EXPECT_EQ(indices->largest, 9);
    EXPECT_NE(indices->pool, nullptr) << "uploaded as read";
    Ref<TriangleList> strip(new TriangleList(vertices.get(), indices.get()));
    strip->drawD3D8();
    ASSERT_EQ(draws.size(), 1u);
    const CapturedDraw& d = draws[0];
    EXPECT_EQ(d.type, PrimitiveType::TriangleStrip);
    // A strip of n indices makes n - 2 triangles, so three indices give one.
    EXPECT_EQ(d.primitiveCount, 1u);
    ASSERT_EQ(d.vertices.size(), 3u);
    // The captured vertices must come in index order. Sorted or consecutive vertices would pass
    // the count check but fail here.
    const int expected[3] = {7, 3, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.vertices[i].x, float(expected[i]));
        EXPECT_EQ(d.vertices[i].normal.y, 1.0f);
        EXPECT_EQ(d.vertices[i].diffuse, 0xFF000000u | std::uint32_t(expected[i]));
    }

    // A change reaches the slot through commit.
    vertices->setPosition(9, Vec3{42.0f, 0.0f, 5.0f});
    vertices->commit(9, 10);
    draws.clear();
    strip->drawD3D8();
    ASSERT_EQ(draws.size(), 1u);
    // Vertex 9 is the third index of the strip, so the new x shows up at position 2 of the draw.
    EXPECT_EQ(draws[0].vertices[2].x, 42.0f);

    // Indices past the vertices draw nothing.
    Ref<::IndexBuffer> outside(new ::IndexBuffer(3));
    // The buffer holds vertices 0 to 9, so 10 is the first index outside it. The one bad index is
    // enough to drop the whole draw, although 0 and 1 are valid.
    outside->indices = {0, 1, 10};
    Ref<TriangleList> bad(new TriangleList(vertices.get(), outside.get()));
    draws.clear();
    bad->drawD3D8();
    EXPECT_TRUE(draws.empty());
}

// The static pools keep no copy of the vertices: when the device loses what it held (a discard
// at a screen switch, a reset after a loss) every mesh writes its vertices again at its next draw,
// and a mesh changed through commit draws its change.
TEST_F(D3D8Scene, MeshesWriteTheirVerticesAgainWhenThePoolLosesThem) {
    const Ref<::VertexBuffer> vertices = modelVertices();
    auto* const d3d = static_cast<D3D8VertexBuffer*>(vertices.get());
    Ref<::IndexBuffer> indices(new ::IndexBuffer(3));
    indices->indices = {7, 3, 9};
    Ref<TriangleList> strip(new TriangleList(vertices.get(), indices.get()));
    // Draws the strip afresh and returns the x of each captured vertex. The check inside is an
    // EXPECT because a fatal ASSERT cannot be used in a lambda that returns a value; for the same
    // reason an empty capture falls back to an empty list instead of reading draws[0].
    const auto drawnX = [&] {
        draws.clear();
        strip->drawD3D8();
        EXPECT_EQ(draws.size(), 1u);
        std::vector<float> x;
        for (const CapturedVertex& v :
             draws.empty() ? std::vector<CapturedVertex>{} : draws[0].vertices) {
            x.push_back(v.x);
        }
        return x;
    };
    ASSERT_EQ(drawnX(), (std::vector<float>{7, 3, 9}));
    ASSERT_NE(d3d->pool, nullptr);
    // Kept as a plain pointer so that the later comparison can tell whether the pool still uses
    // the same buffer object after the reset.
    os::d3d8::VertexBuffer* const poolBuffer = d3d->pool->buffer;
    EXPECT_EQ(poolBuffer->heldBytes(), 0u) << "nothing held once drawn";
    // The loss count is compared with this starting value, so losses counted before this point do
    // not matter.
    const std::uint32_t lost = poolBuffer->contentsLost();

    releaseD3D8Textures(false); // what a screen switch does: the device drops managed copies
    EXPECT_EQ(poolBuffer->contentsLost(), lost + 1);
    // The pool's contents are gone and the buffer holds no bytes of its own, so the right
    // positions can only come from the mesh writing its vertices again.
    EXPECT_EQ(drawnX(), (std::vector<float>{7, 3, 9}));

    // The change is made between the two losses: it must first reach the slot through commit and
    // then survive the reset below, which shows that the rewrite uses the current vertices and not
    // the first ones.
    vertices->setPosition(9, Vec3{42.0f, 0.0f, 5.0f});
    vertices->commit(9, 10);
    EXPECT_EQ(drawnX(), (std::vector<float>{7, 3, 42}));

    // The frame is closed before the loss is simulated, so that the next beginFrame is the call
    // that brings the device back: the level is DeviceLost before it and Ok after it.
    renderer->endFrame();
    gD3DDevice->simulateDeviceLoss(1);
    EXPECT_EQ(gD3DDevice->testCooperativeLevel(), Result::DeviceLost);
    ASSERT_TRUE(renderer->beginFrame(nullptr, 0xFF000000, kClearDepth));
    ASSERT_EQ(gD3DDevice->testCooperativeLevel(), Result::Ok);
    EXPECT_EQ(d3d->pool->buffer, poolBuffer) << "a static pool survives the reset";
    EXPECT_EQ(drawnX(), (std::vector<float>{7, 3, 42}));
    EXPECT_EQ(poolBuffer->heldBytes(), 0u);
}

TEST_F(D3D8Scene, TheCameraClipsItsViewportToTheSurface) {
    Camera camera;
    // The viewport spans x from -100 to 300. Cutting off the part left of the surface moves x to 0
    // and leaves a width of 400 - 100 = 300, while the height is untouched.
    camera.setViewport(-100, 0, 400, 300);
    camera.applyD3D8();
    const Viewport& v = gD3DDevice->viewport();
    EXPECT_EQ(v.x, 0u);
    EXPECT_EQ(v.y, 0u);
    EXPECT_EQ(v.width, 300u);
    EXPECT_EQ(v.height, 300u);
}

TEST_F(D3D8Scene, TheFlushDrawsQueuedItemsWithTheirWorldTransform) {
    Camera camera;
    camera.setViewport(0, 0, 800, 600);
    Ref<TransformNode> node(new TransformNode);
    node->transform.translation = Vec3{0.0f, 0.0f, 10.0f};
    Ref<GeometryNode> geometry(new GeometryNode);
    const Ref<::VertexBuffer> vertices = modelVertices();
    Ref<::IndexBuffer> indices(new ::IndexBuffer(4));
    indices->indices = {0, 1, 2, 3};
    Ref<TriangleList> strip(new TriangleList(vertices.get(), indices.get()));
    Ref<RenderMaterial> material(new RenderMaterial);
    material->flags = kMaterialColour | kMaterialTwoSided;
    material->colour = 0xFF336699;
    geometry->addItem(material.get(), strip.get());
    node->appendChild(geometry.get());

    begin3DView(nullptr, 0xFF000000, kClearDepth);
    pushCamera(&camera);
    // Drawing with kDrawQueue only fills the queue, so the captured list must stay empty until
    // flush3DView.
    node->draw(kDrawQueue);
    EXPECT_TRUE(draws.empty()) << "nothing reaches the device before the flush";
    flush3DView();
    return2DView();
    ASSERT_EQ(draws.size(), 1u);
    // Four indices in a strip give two triangles.
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    // The material asks for its own colour and for two sides, so the flush must have turned vertex
    // colours and culling off. The states are read after the flush and still show what the item
    // set.
    EXPECT_EQ(gD3DDevice->renderState(os::d3d8::RenderState::ColorVertex), 0u) << "material colour";
    EXPECT_EQ(gD3DDevice->renderState(os::d3d8::RenderState::CullMode), kCullNone) << "two-sided";
    // Both counts must return to zero, or states and entries from this view would be left over in
    // the queue after its flush.
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
}

} // namespace
