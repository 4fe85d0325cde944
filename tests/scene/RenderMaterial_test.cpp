/*
 * Drives materials, texture-coordinate animators and model textures from small hand-made inputs,
 * and compares the results with worked numbers. The first tests need no GL context: they parse
 * byte records, advance a scroller and check matrices and scaling choices. The MaterialGLTest
 * cases then read real GL state through glIsEnabled and glGetFloatv, while the spy records what
 * went through the renderer. They follow the drawing order: bindGL for a bucket, prepareDrawGL for
 * each draw, unbindGL at the end. Camera stack, render states, lights, tint and alpha are globals,
 * so a test that changes them puts them back before its local objects go.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "platform/GameLoop.h"
#include "platform/ManualClock.h"
#include "render/Texture.h"
#include "scene/RenderMaterial.h"
#include "scene/VertexBuffer.h"
#include "tests/scene/SceneTestSupport.h"
#include "tools/meshlib/ByteWriter.h"

namespace {


// Resolves exactly one animator id and one texture id, so a record can name an object that exists
// or one that does not. The Ref members keep both objects alive while materials borrow them
// through the raw pointers returned here.
class TableLookup : public ModelObjectLookup {
public:
    TexCoordAnimator* findAnimator(std::uint16_t id) override {
        return id == 0x8003 ? animator.get() : nullptr;
    }
    ModelTexture* findTexture(std::uint16_t id) override {
        return id == 4 ? texture.get() : nullptr;
    }
    RenderMaterial* findMaterial(std::uint16_t) override { return nullptr; }
    Primitive* findPrimitive(std::uint16_t) override { return nullptr; }
    Ref<TexCoordAnimator> animator{new TexCoordEnvMapper};
    Ref<ModelTexture> texture{new ModelTexture};
};

} // namespace

TEST(RenderMaterialTest, ReadsRecordsWithAndWithoutSpecular) {
    TableLookup lookup;
    struct Case {
        std::uint16_t texture, animator;
        std::uint32_t flags;
        bool specular;
        std::uint8_t power;
        float expectedPower;
        bool hasTexture, hasAnimator;
    };
    // Without the specular part the power stays at 20. With it, the byte is scaled by 255: 255
    // gives 1.0 and 51 gives 0.2. Ids that the lookup cannot resolve (texture 5, animator 7) leave
    // a null pointer, and the read still succeeds.
    const Case cases[] = {
        {4, 0x8003, 0x1, false, 0, 20.0f, true, true},
        {5, 0, kMaterialHasSpecular | 0x2, true, 255, 1.0f, false, false}, // texture 5: none
        {0, 7, kMaterialHasSpecular, true, 51, 0.2f, false, false},
    };
    for (const Case& c : cases) {
        ByteWriter b;
        b.u16(c.texture);
        b.u16(c.animator);
        b.u32(c.flags);
        // This completes the 12 bytes that every record has: two 16-bit ids, the flags and the
        // colour. The specular part adds a 32-bit value and one byte, which makes 17.
        b.u32(0x80FF8040);
        if (c.specular) {
            b.u32(0xFFFFFFFF);
            b.u8(c.power);
        }
        MemoryStream stream(b.data().data(), 0, int(b.data().size()));
        Ref<RenderMaterial> m(new RenderMaterial);
        ASSERT_TRUE(m->read(stream, &lookup));
        EXPECT_EQ(m->flags, c.flags);
        EXPECT_EQ(m->colour, 0x80FF8040u);
        EXPECT_FLOAT_EQ(m->specularPower, c.expectedPower);
        EXPECT_EQ(m->texture != nullptr, c.hasTexture);
        EXPECT_EQ(m->animator != nullptr, c.hasAnimator);
        // Nothing may be left over, since a reader that took the specular part without its flag,
        // or skipped it with the flag, would put whatever follows in the stream out of step.
        EXPECT_EQ(stream.remaining(), 0);
        // Every shorter record fails.
        for (std::size_t n = 0; n < b.data().size(); ++n) {
            MemoryStream cut(b.data().data(), 0, int(n));
            Ref<RenderMaterial> partial(new RenderMaterial);
            EXPECT_FALSE(partial->read(cut, &lookup)) << n;
        }
    }
    EXPECT_EQ(lookup.texture->refCount(), 1); // the materials let go of it
}

TEST(RenderMaterialTest, ReadsEnvironmentMappersOnly) {
    ByteWriter b;
    // Four floats make the 16-byte record. Four different values show that the first lands in
    // scaleU and the last in offsetV.
    b.f32(0.25f);
    b.f32(0.5f);
    b.f32(0.75f);
    b.f32(1.0f);
    MemoryStream stream(b.data().data(), 0, int(b.data().size()));
    Ref<TexCoordAnimator> a(readTexCoordAnimator(kAnimatorEnvMapper, stream));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->typeId(), kAnimatorEnvMapper);
    const TexCoordEnvMapper* mapper = static_cast<const TexCoordEnvMapper*>(a.get());
    EXPECT_FLOAT_EQ(mapper->scaleU, 0.25f);
    EXPECT_FLOAT_EQ(mapper->offsetV, 1.0f);
    MemoryStream again(b.data().data(), 0, int(b.data().size()));
    // The stream holds enough bytes, so it is the scroller's type id that is refused here, not the
    // length.
    EXPECT_EQ(readTexCoordAnimator(kAnimatorScroller, again), nullptr);
    // One byte short of the 16, so the last float cannot be read and no animator is returned.
    MemoryStream cut(b.data().data(), 0, 15);
    EXPECT_EQ(readTexCoordAnimator(kAnimatorEnvMapper, cut), nullptr);
}

TEST(RenderMaterialTest, ScrollerAdvancesByTheClockAndWraps) {
    struct Case {
        float speedU, speedV;
        int ms;
        float u, v;
    };
    // Speeds are per second and times in milliseconds: 0.05 over 400 s is 20. Wrapping keeps the
    // sign, so -20 becomes -4 and not a positive offset.
    const Case cases[] = {
        {0.0f, 0.05f, 400000, 0.0f, 4.0f},     // 20 wraps to 4
        {-0.1f, 0.0f, 200000, -4.0f, 0.0f},    // -20 wraps to -4
        {0.5f, 0.25f, 2000, 1.0f, 0.5f},
        {0.5f, 0.25f, 0, 0.0f, 0.0f},          // the same time: nothing moves
    };
    for (const Case& c : cases) {
        TexCoordScroller s;
        s.speedU = c.speedU;
        s.speedV = c.speedV;
        // A new scroller counts from time 0, so the argument is also the elapsed time.
        s.advanceTo(c.ms);
        EXPECT_NEAR(s.transform.translation.x, c.u, 1e-4f);
        EXPECT_NEAR(s.transform.translation.y, c.v, 1e-4f);
        Mat4 m;
        s.textureMatrix(m);
        // The offset sits in the third row, where it multiplies the third component of the texture
        // coordinate. The fourth row, which moves the mapper's coordinates in the next test, stays
        // zero.
        EXPECT_FLOAT_EQ(m.m[8], s.transform.translation.x);
        EXPECT_FLOAT_EQ(m.m[9], s.transform.translation.y);
        EXPECT_FLOAT_EQ(m.m[0], 1.0f);
        EXPECT_FLOAT_EQ(m.m[12], 0.0f);
    }

    // update reads the game's millisecond clock, here driven by an injected time source.
    ManualClock time{5000000};
    ASSERT_TRUE(initMsClock());
    TexCoordScroller s;
    s.speedU = 0.5f;
    // Starting from the current clock keeps the time before this point out of the first step.
    s.lastTime = msClock();
    // The injected source counts microseconds, so this is 250 ms. Two such steps at 0.5 per second
    // give 0.25, however many update calls they are spread over.
    time.now += 250000;
    s.update(1);
    time.now += 250000;
    s.update(0);
    s.update(1); // no time passed
    EXPECT_NEAR(s.transform.translation.x, 0.25f, 1e-5f);
}

TEST(RenderMaterialTest, EnvironmentMapperMatrices) {
    TexCoordEnvMapper mapper;
    // This call builds the Direct3D form, and update(1) further down rebuilds the same mapper in
    // the OpenGL form.
    mapper.update(0);
    Mat4 m;
    mapper.textureMatrix(m);
    // Direct3D applies the matrix to the camera-space normal (x, y, z, 1).
    const Vec3 normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, -0.8f, 0}};
    for (const Vec3& n : normals) {
        const float u = n.x * m.m[0] + n.y * m.m[4] + n.z * m.m[8] + m.m[12];
        const float v = n.x * m.m[1] + n.y * m.m[5] + n.z * m.m[9] + m.m[13];
        // The factor 0.49 keeps u and v between 0.01 and 0.99 for a unit normal, just inside the
        // texture's edges. v runs against y: the normal (0.6, -0.8, 0) gives u = 0.794 and v =
        // 0.892.
        EXPECT_NEAR(u, 0.5f + 0.49f * n.x, 1e-6f);
        EXPECT_NEAR(v, 0.5f - 0.49f * n.y, 1e-6f);
    }
    EXPECT_FLOAT_EQ(mapper.transform.translation.z, 10.0f);
    EXPECT_FLOAT_EQ(mapper.transform.scale.x, 0.49f);

    // OpenGL: the rotation's first two columns come from camera x transpose(world).
    resetSceneGlobals();
    RecordingRenderer renderer;
    Camera camera;
    mat3RotationX(camera.transform.rotation, 0.3f);
    gCameraStack = &camera;
    RenderState* const state = RenderQueue::push();
    mat3RotationY(state->world.rotation, 0.7f);
    mapper.update(1);
    Mat3 l;
    // This computes world x transpose(camera), the transpose of the product the mapper needs. That
    // is why the indices below are swapped: r[1] is compared with l.m[3], and r[3] with l.m[1].
    mat3MultiplyTransposed(l, state->world.rotation, camera.transform.rotation);
    const float* r = mapper.transform.rotation.m;
    EXPECT_FLOAT_EQ(r[0], l.m[0]);
    EXPECT_FLOAT_EQ(r[1], l.m[3]);
    EXPECT_FLOAT_EQ(r[3], l.m[1]);
    EXPECT_FLOAT_EQ(r[4], l.m[4]);
    EXPECT_FLOAT_EQ(r[6], l.m[2]);
    EXPECT_FLOAT_EQ(r[7], l.m[5]);
    EXPECT_FLOAT_EQ(r[8], 1.0f);
    RenderQueue::pop();
    // The camera is a local, so the global pointer to it is cleared before it is destroyed.
    gCameraStack = nullptr;
    RenderQueue::flushFrame();
}

TEST(RenderMaterialTest, NormalScalingDecision) {
    struct Case {
        Vec3 scale;
        NormalScaling expected;
    };
    // Two measures decide. The sum of the squared scales tells whether normals keep unit length,
    // with 3 as the ideal. The sum of the squared differences between the axes tells whether one
    // factor can correct them: for (1, 1, 1.005) it is 0.005² twice, or 0.00005. The last case
    // sums to 3.0201, inside the unit range, and still needs Normalize because its axes differ too
    // much.
    const Case cases[] = {
        {{1, 1, 1}, NormalScaling::None},
        {{1.008f, 1.008f, 1.008f}, NormalScaling::None},    // squares 3.048: still unit
        {{1.01f, 1.01f, 1.01f}, NormalScaling::Rescale},    // squares 3.0603: outside
        {{0.983f, 0.983f, 0.983f}, NormalScaling::Rescale}, // squares 2.899: outside
        {{2, 2, 2}, NormalScaling::Rescale},
        {{0.5f, 0.5f, 0.5f}, NormalScaling::Rescale},
        {{1, 2, 1}, NormalScaling::Normalize},
        {{1, 1, 1.005f}, NormalScaling::None},              // differences 0.00005: uniform
        {{1, 1, 1.01f}, NormalScaling::Normalize},          // differences 0.0002
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalScalingFor(c.scale), c.expected)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(RenderMaterialTest, ModelTexturesNeedPowerOfTwoSides) {
    RecordingRenderer renderer; // makes MemoryTextures
    ModelTexture t;
    EXPECT_FALSE(t.createBlank(8, 3));
    EXPECT_EQ(t.texture(), nullptr);
    ASSERT_TRUE(t.createBlank(8, 4));
    ASSERT_NE(t.texture(), nullptr);
    EXPECT_EQ(t.texture()->paddedWidth, 8u);
    EXPECT_EQ(t.texture()->dirty, 1u);

    PixelImage odd;
    odd.width = 3;
    odd.height = 4;
    odd.pixels = std::make_unique<std::uint32_t[]>(12);
    // A refused image also drops the 8 by 4 texture made above, so after a failure the object
    // holds no texture and not a stale one.
    EXPECT_FALSE(t.setImage(odd));
    EXPECT_EQ(t.texture(), nullptr);
    PixelImage square;
    square.width = 4;
    square.height = 4;
    square.pixels = std::make_unique<std::uint32_t[]>(16);
    square.pixels[5] = 0xFF00FF00;
    ASSERT_TRUE(t.setImage(square));
    ASSERT_NE(t.texture(), nullptr);
    EXPECT_EQ(t.texture()->width, 4u);
    // Index 5 is row 1, column 1 of a 4-wide image, so the rows arrive unpadded and in order.
    EXPECT_EQ(t.texture()->pixels[5], 0xFF00FF00u);
}

// ---- OpenGL set-up ------------------------------------------------------------------------

class MaterialGLTest : public GLSpyTest {
protected:
    Ref<ModelTexture> blankTexture() {
        Ref<ModelTexture> t(new ModelTexture);
        EXPECT_TRUE(t->createBlank(4, 4));
        return t;
    }
    // A triangle strip over a GL buffer with the given parts, coloured 0xFF0000FF.
    Ref<TriangleList> strip(bool colours, bool normals) {
        Ref<GLVertexBuffer> vb(new GLVertexBuffer);
        vb->allocate(3, kVertexPosition3, colours ? kVertexColourPacked : 0, normals, true);
        for (int i = 0; i < 3; ++i) {
            // The y values 0, 1, 0 zigzag, so the three points form a real triangle and not a
            // line.
            vb->setPosition(i, Vec3{float(i), float(i & 1), 5.0f});
            vb->setColour(i, 0xFF0000FF);
            vb->setNormal(i, Vec3{0, 0, -1});
        }
        Ref<IndexBuffer> ib(new IndexBuffer(3));
        ib->indices = {0, 1, 2};
        // The range is derived from the indices, so it has to be computed after they are filled
        // in.
        ib->computeRange();
        return Ref<TriangleList>(new TriangleList(vb.get(), ib.get()));
    }
    // glIsEnabled answers for client arrays as well as for server capabilities, so one helper
    // serves both.
    static bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static void currentColour(float out[4]) { glGetFloatv(GL_CURRENT_COLOR, out); }
};

TEST_F(MaterialGLTest, BucketSetUpFollowsTheFlags) {
    struct Case {
        std::uint32_t flags;
        int blend, cull, alphaRef;
    };
    // Blended chooses alpha blending, and Additive on top of it chooses additive. AlphaTest raises
    // the alpha reference from 1 to 128, and TwoSided changes the cull mode from 2 to 0.
    const Case cases[] = {
        {0x0, 0, 2, 1},
        {kMaterialBlended | kMaterialAdditive, kBlendAdditive, 2, 1},
        {kMaterialBlended | kMaterialAlphaTest, kBlendAlpha, 2, 128},
        {kMaterialBlended, kBlendAlpha, 2, 1},
        {kMaterialBlended | kMaterialColour | kMaterialTwoSided, kBlendAlpha, 0, 1},
    };
    Ref<ModelTexture> texture = blankTexture();
    for (const Case& c : cases) {
        Ref<RenderMaterial> m = material(c.flags);
        m->setTexture(texture.get());
        // Clearing the record makes entry [0] of each call list below the one made by this bindGL.
        spy->clearCalls();
        m->bindGL();
        EXPECT_TRUE(enabled(GL_TEXTURE_2D));
        EXPECT_TRUE(enabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_TRUE(enabled(GL_VERTEX_ARRAY));
        ASSERT_EQ(spy->countOf("setBlendMode"), 1);
        EXPECT_EQ(spy->callsNamed("setBlendMode")[0].values[0], float(c.blend)) << c.flags;
        EXPECT_EQ(spy->callsNamed("setCullMode")[0].values[0], float(c.cull)) << c.flags;
        EXPECT_EQ(spy->callsNamed("setAlphaTest")[0].values,
                  (std::vector<float>{2.0f, float(c.alphaRef)}));
        m->unbindGL();
        EXPECT_FALSE(enabled(GL_TEXTURE_2D));
        EXPECT_FALSE(enabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(enabled(GL_COLOR_MATERIAL));
    }
    // An untextured bucket turns texturing off, so the renderer's texture is current no more.
    Ref<RenderMaterial> plain = material(0);
    // Seeding a current texture makes the null check below meaningful: bindGL itself has to clear
    // it.
    spy->currentTexture = texture->texture();
    plain->bindGL();
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(spy->currentTexture, nullptr);
    plain->unbindGL();
}

TEST_F(MaterialGLTest, PerDrawColourComesFromTintMaterialOrVertices) {
    Ref<TriangleList> coloured = strip(true, false);
    Ref<TriangleList> uncoloured = strip(false, false);
    float c[4];

    // Vertex colours.
    Ref<RenderMaterial> m = material(0, 0x80FF0000);
    m->bindGL();
    m->prepareDrawGL(*coloured);
    EXPECT_TRUE(enabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(enabled(GL_COLOR_MATERIAL));

    // No vertex colours: the material colour with its alpha.
    m->prepareDrawGL(*uncoloured);
    EXPECT_FALSE(enabled(GL_COLOR_ARRAY));
    currentColour(c);
    // The vertices are blue and the material is red, so red at 1 and blue at 0 show which colour
    // was used, and that the packed value was unpacked in ARGB order.
    EXPECT_NEAR(c[0], 1.0f, 1e-3f);
    EXPECT_NEAR(c[2], 0.0f, 1e-3f);
    EXPECT_NEAR(c[3], 128.0f / 255.0f, 1e-3f);

    // Material colour wins over vertex colours.
    m->flags = kMaterialColour;
    m->prepareDrawGL(*coloured);
    EXPECT_FALSE(enabled(GL_COLOR_ARRAY));

    // A tint with the global alpha: the tint's colour, the state's alpha, blend mode 1.
    setGlobalTint(0xFF336699);
    setGlobalAlpha(0x40);
    RenderState* const state = RenderQueue::push();
    // The state copied tint and alpha at its push. Resetting the globals before the draw proves
    // that the values come from the state.
    setGlobalAlpha(0xFF);
    setGlobalTint(kNoTint);
    spy->clearCalls();
    m->flags = 0;
    m->prepareDrawGL(*coloured);
    EXPECT_FALSE(enabled(GL_COLOR_ARRAY));
    currentColour(c);
    EXPECT_NEAR(c[0], 0x33 / 255.0f, 1e-3f);
    EXPECT_NEAR(c[1], 0x66 / 255.0f, 1e-3f);
    EXPECT_NEAR(c[2], 0x99 / 255.0f, 1e-3f);
    EXPECT_NEAR(c[3], 0x40 / 255.0f, 1e-3f);
    // The bucket was bound as opaque, so the draw has to switch to alpha blending itself for the
    // faded tint to show.
    ASSERT_EQ(spy->countOf("setBlendMode"), 1);
    EXPECT_EQ(spy->callsNamed("setBlendMode")[0].values[0], float(kBlendAlpha));
    EXPECT_EQ(gCurrentRenderState, state);
    RenderQueue::pop();
    m->unbindGL();
}

TEST_F(MaterialGLTest, PerDrawLightingAndNormalScaling) {
    Ref<TriangleList> withNormals = strip(false, true);
    Ref<TriangleList> without = strip(false, false);
    DirectionalLight light;
    light.setDirection(0, -1, 0);
    addLight(&light, 0);
    RenderState* const state = RenderQueue::push();
    takeLights(state->world);
    applyLights(state->lights); // a light is set on the device now
    // The lit cases below depend on a light being set, so the test stops here if none is.
    ASSERT_NE(gLightFlags & kLightFlagSet, 0u);

    Ref<RenderMaterial> lit = material(kMaterialLit);
    lit->bindGL();
    struct Case {
        Vec3 scale;
        bool rescale, normalize;
    };
    // Rescaling depends on the GL context. Where it is not supported, a uniform scale falls back
    // to GL_NORMALIZE, which also corrects uneven scales but costs more.
    const bool rescaleSupported = gGLRescaleNormalSupported;
    const Case cases[] = {
        {{1, 1, 1}, false, false},
        {{2, 2, 2}, rescaleSupported, !rescaleSupported},
        {{1, 3, 1}, false, true},
    };
    for (const Case& c : cases) {
        state->world.scale = c.scale;
        lit->prepareDrawGL(*withNormals);
        EXPECT_EQ(spy->lightFlags & 1u, 1u); // through the renderer
        EXPECT_TRUE(enabled(GL_NORMAL_ARRAY));
        EXPECT_EQ(enabled(GL_NORMALIZE), c.normalize) << c.scale.y;
        // Asking glIsEnabled about a capability the context does not know raises a GL error, so
        // the query is skipped there.
        if (rescaleSupported) {
            EXPECT_EQ(enabled(GL_RESCALE_NORMAL), c.rescale) << c.scale.y;
        }
    }
    // Without normals a lit material is drawn unlit, and nothing rescales.
    state->world.scale = Vec3{2, 2, 2};
    lit->prepareDrawGL(*without);
    EXPECT_EQ(spy->lightFlags & 1u, 0u);
    EXPECT_FALSE(enabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(enabled(GL_NORMALIZE));
    // An unlit material switches lighting off too.
    Ref<RenderMaterial> unlit = material(0);
    unlit->prepareDrawGL(*withNormals);
    EXPECT_EQ(spy->lightFlags & 1u, 0u);
    EXPECT_FALSE(enabled(GL_NORMAL_ARRAY));
    lit->unbindGL();
    RenderQueue::pop();
    // The light is a local too, so it leaves the global list before it is destroyed. lightsOff
    // then clears what applyLights put on the device.
    removeLight(&light);
    lightsOff();
}
