// The vertices each drawing operation of the Direct3D 8 renderer hands the device, as the
// device's capture hook sees them.

#include <functional>
#include <memory>

#include "render/D3D8Texture.h"
#include "tests/d3d8/D3D8TestSupport.h"

namespace {

using namespace os::d3d8;
using d3d8test::testAdapter;

// Opens a frame with a plain 64 x 64 texture ready. The size matters to the tests: texture
// coordinates given in texels are divided by 64.
class D3D8Draws : public d3d8test::RendererTest {
protected:
    void SetUp() override {
        makeRenderer(testAdapter());
        texture.reset(createTexture(64, 64, nullptr));
        beginFrame();
    }
    void TearDown() override {
        // The texture goes first, while the device that holds its copy still exists.
        texture.reset();
        RendererTest::TearDown();
    }
    // The only draw since the last call.
    CapturedDraw onlyDraw() {
        EXPECT_EQ(draws.size(), 1u);
        // With no draw recorded the result is an empty CapturedDraw, so the failure is reported
        // without reading past the end of the list.
        CapturedDraw d = draws.empty() ? CapturedDraw{} : draws.back();
        draws.clear();
        return d;
    }

    std::unique_ptr<::Texture> texture;
};

struct Corner {
    float x, y, u, v;
};

// The corners come in strip order: top left, top right, bottom left, bottom right. Texture
// coordinates are compared for untextured quads too, where they must be 0.
void expectQuad(const CapturedDraw& d, std::uint32_t fvf, const Corner (&c)[4]) {
    EXPECT_EQ(d.fvf, fvf);
    EXPECT_EQ(d.type, PrimitiveType::TriangleStrip);
    EXPECT_EQ(d.primitiveCount, 2u);
    // Fatal, because the loop below indexes four vertices.
    ASSERT_EQ(d.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.vertices[i].x, c[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(d.vertices[i].y, c[i].y) << "corner " << i;
        EXPECT_FLOAT_EQ(d.vertices[i].u, c[i].u) << "corner " << i;
        EXPECT_FLOAT_EQ(d.vertices[i].v, c[i].v) << "corner " << i;
    }
}

TEST_F(D3D8Draws, TwoDimensionalQuadsArePlacedByTheirRules) {
    struct Case {
        const char* name;
        std::function<void(Renderer&, ::Texture*)> draw;
        std::uint32_t fvf;
        Corner corners[4];
    };
    const float full = 1.0f;
    // A rectangle image loses half a pixel of size as well as moving: x 10 with width 64 starts at
    // 9.5 and ends at 9.5 + 63.5 = 73. A sprite just moves, so 132 becomes 131.5. Fills stay where
    // they are: 10 + 30 = 40. Vertex format 0x144 goes with textured quads and 0x44 with fills.
    const std::vector<Case> cases = {
        {"a rectangle image is half a pixel up, left, narrower and shorter",
         [](Renderer& r, ::Texture* t) { r.drawImageRect(t, RectF{10.0f, 10.0f, 64.0f, 64.0f}); },
         0x144,
         {{9.5f, 9.5f, 0, 0}, {73.0f, 9.5f, full, 0}, {9.5f, 73.0f, 0, full},
          {73.0f, 73.0f, full, full}}},
        {"a region is scaled by the texture's size",
         [](Renderer& r, ::Texture* t) {
             // The second rectangle is in texels: 16 / 64 = 0.25 to 32 / 64 = 0.5 across, and 0 to
             // 32 / 64 = 0.5 down.
             r.drawImageRectRegionTinted(t, 0xFF808080, RectF{0, 0, 32, 32},
                                         RectF{16.0f, 0.0f, 16.0f, 32.0f});
         },
         0x144,
         {{-0.5f, -0.5f, 0.25f, 0}, {31.0f, -0.5f, 0.5f, 0}, {-0.5f, 31.0f, 0.25f, 0.5f},
          {31.0f, 31.0f, 0.5f, 0.5f}}},
        {"a sprite is half a pixel up and left",
         [](Renderer& r, ::Texture* t) {
             // Two opposite corners on the screen, then two in texels: 32 / 64 = 0.5 and 16 / 64 =
             // 0.25.
             r.drawSprite(t, 100.0f, 50.0f, 132.0f, 66.0f, 0.0f, 0.0f, 32.0f, 16.0f);
         },
         0x144,
         {{99.5f, 49.5f, 0, 0}, {131.5f, 49.5f, 0.5f, 0}, {99.5f, 65.5f, 0, 0.25f},
          {131.5f, 65.5f, 0.5f, 0.25f}}},
        {"corner images shift each corner",
         [](Renderer& r, ::Texture* t) {
             r.drawImageCorners(t, {10, 10}, {50, 12}, {8, 40}, {52, 44});
         },
         0x144,
         {{9.5f, 9.5f, 0, 0}, {49.5f, 11.5f, full, 0}, {7.5f, 39.5f, 0, full},
          {51.5f, 43.5f, full, full}}},
        {"fills are not shifted",
         [](Renderer& r, ::Texture*) { r.fillRectColor(0xFF00FF00, 10.0f, 20.0f, 30.0f, 40.0f); },
         0x44,
         {{10, 20, 0, 0}, {40, 20, 0, 0}, {10, 60, 0, 0}, {40, 60, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw(*renderer, texture.get());
        expectQuad(onlyDraw(), c.fvf, c.corners);
    }
    // The origin moves every 2D vertex.
    renderer->moveOrigin(5.0f, -3.0f);
    renderer->fillRect(0.0f, 0.0f, 2.0f, 2.0f);
    const Corner moved[4] = {{5, -3, 0, 0}, {7, -3, 0, 0}, {5, -1, 0, 0}, {7, -1, 0, 0}};
    expectQuad(onlyDraw(), 0x44, moved);
    renderer->moveOrigin(-5.0f, 3.0f);
}

TEST_F(D3D8Draws, TwoDimensionalVerticesTakeTheDepthAndItsRhw) {
    // Depth 3 fits rhw 1 / (1 + 3) = 0.25 and z 1 - 0.25 = 0.75.
    renderer->setDepth(3.0f);
    renderer->fillRectColor(0xFFFFFFFF, 0, 0, 4, 4);
    const CapturedDraw d = onlyDraw();
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(d.vertices[0].rhw, 0.25f);
    EXPECT_FLOAT_EQ(d.vertices[0].z, 0.75f);
    renderer->setDepth(0.0f);
}

// Thin lines go to the device as lines and wide ones as a strip of two triangles. Both are shifted
// up by half a pixel and not sideways.
TEST_F(D3D8Draws, LinesAreHalfAPixelUpAndWideOnesAreStrips) {
    renderer->drawLineColor(0xFFFF0000, 10.0f, 20.0f, 110.0f, 20.0f);
    CapturedDraw d = onlyDraw();
    EXPECT_EQ(d.type, PrimitiveType::LineList);
    ASSERT_EQ(d.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(d.vertices[0].x, 10.0f);
    EXPECT_FLOAT_EQ(d.vertices[0].y, 19.5f);
    EXPECT_FLOAT_EQ(d.vertices[1].x, 110.0f);
    EXPECT_FLOAT_EQ(d.vertices[1].y, 19.5f);

    renderer->drawLineColorWidth(0xFFFF0000, 10.0f, 20.0f, 110.0f, 20.0f, 4.0f);
    d = onlyDraw();
    EXPECT_EQ(d.type, PrimitiveType::TriangleStrip);
    ASSERT_EQ(d.vertices.size(), 4u);
    // The line's centre is at 20 - 0.5 = 19.5 and half of width 4 lies on each side, giving 21.5
    // and 17.5. The strip takes both sides at the start, then both at the end.
    const float ys[4] = {21.5f, 17.5f, 21.5f, 17.5f};
    const float xs[4] = {10.0f, 10.0f, 110.0f, 110.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.vertices[i].x, xs[i]);
        EXPECT_FLOAT_EQ(d.vertices[i].y, ys[i]);
    }

    // A zero-length wide line has no area.
    renderer->drawLineColorWidth(0xFFFF0000, 30.0f, 30.0f, 30.0f, 30.0f, 4.0f);
    d = onlyDraw();
    for (const CapturedVertex& v : d.vertices) {
        EXPECT_FLOAT_EQ(v.x, 30.0f);
        EXPECT_FLOAT_EQ(v.y, 29.5f);
    }

    // 3D lines are one pixel wide whatever the width.
    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    renderer->drawLine3D(0xFF00FF00, a, b);
    const CapturedDraw thin = onlyDraw();
    renderer->drawLine3DWidth(0xFF00FF00, a, b, 4.0f);
    const CapturedDraw wide = onlyDraw();
    EXPECT_EQ(thin.fvf, 0x42u);
    EXPECT_EQ(wide.type, PrimitiveType::LineList);
    ASSERT_EQ(wide.vertices.size(), thin.vertices.size());
    for (std::size_t i = 0; i < thin.vertices.size(); ++i) {
        EXPECT_EQ(wide.vertices[i].x, thin.vertices[i].x);
        EXPECT_EQ(wide.vertices[i].z, thin.vertices[i].z);
        EXPECT_EQ(wide.vertices[i].diffuse, thin.vertices[i].diffuse);
    }
    EXPECT_EQ(gD3DDevice->renderState(RenderState::Lighting), 0u) << "3D primitives are unlit";
}

TEST_F(D3D8Draws, BlendModesFollowTheColourAndTheTexture) {
    // A plain sprite at renderer alpha 200 blends its opaque texture for this draw only.
    ASSERT_EQ(texture->blendMode, 0);
    // Starts from no blending, so the mode seen afterwards must come from the sprite's alpha of
    // 200, which is 0xC8 in its vertices. The texture's own blendMode must stay 0, or later opaque
    // draws of it would blend too.
    renderer->setBlendMode(0);
    renderer->alpha = 200;
    renderer->drawSprite(texture.get(), 0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(Renderer::blendModeWord(), kBlendAlpha);
    EXPECT_EQ(texture->blendMode, 0);
    EXPECT_EQ(onlyDraw().vertices[0].diffuse, 0xC8FFFFFFu);
    renderer->alpha = 255;

    struct Case {
        ColorRGBA colour;
        int before, after;
    };
    // The colour's alpha decides around 0xF5: 0xF4 turns blending on and 0xF6 turns it off. At
    // exactly 0xF5 the mode already in force is kept, which is why that value appears with both
    // starting modes.
    for (const Case& c : {Case{0xF4FFFFFF, 0, kBlendAlpha}, Case{0xF5FFFFFF, 0, 0},
                          Case{0xF5000000, kBlendAlpha, kBlendAlpha}, Case{0xF6000000, 1, 0}}) {
        renderer->setBlendMode(c.before);
        renderer->fillRectColor(c.colour, 0, 0, 4, 4);
        EXPECT_EQ(Renderer::blendModeWord(), c.after) << std::hex << c.colour;
    }
    // A locked mode wins over the drawing operations.
    renderer->setBlendMode(0x12);
    // An opaque fill would otherwise set the mode to 0, as the cases above show.
    renderer->fillRectColor(0xFFFFFFFF, 0, 0, 4, 4);
    EXPECT_EQ(Renderer::blendModeWord(), 0x12);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::DestBlend), kFactorOne);
    // The lock has to be lifted before the ordinary mode is set; the device's destination factor
    // then shows that the new mode arrived.
    renderer->setBlendMode(kBlendUnlock);
    renderer->setBlendMode(kBlendAlpha);
    EXPECT_EQ(gD3DDevice->renderState(RenderState::DestBlend), kFactorInvSrcAlpha);
}

TEST_F(D3D8Draws, TriangleBatchesDrawWhatWasAddedAndDropTheRest) {
    renderer->setColor(0xFF102030);
    // Room for two triangles, which is six vertices; the third one added below is left out of the
    // draw.
    renderer->beginTriangles(2, nullptr);
    renderer->addTriangle(0, 0, 10, 0, 0, 10);
    renderer->addTriangle(10, 10, 20, 10, 10, 20);
    renderer->addTriangle(50, 50, 60, 50, 50, 60); // beyond the count
    EXPECT_TRUE(draws.empty()) << "nothing before endTriangles";
    renderer->endTriangles();
    CapturedDraw d = onlyDraw();
    EXPECT_EQ(d.type, PrimitiveType::TriangleList);
    EXPECT_EQ(d.primitiveCount, 2u);
    ASSERT_EQ(d.vertices.size(), 6u);
    // Vertex 3 is the first of the second triangle, at x 10. Vertex 5, the last, shows that the
    // colour set before the batch reaches its end.
    EXPECT_FLOAT_EQ(d.vertices[3].x, 10.0f);
    EXPECT_EQ(d.vertices[5].diffuse, 0xFF102030u);

    renderer->beginTriangles(1, texture.get());
    // Coordinates run to 2.0 on purpose: divided by the texture size they would come out as 2 /
    // 64.
    renderer->addTexturedTriangle(0, 0, 8, 0, 0, 8, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 2.0f);
    renderer->endTriangles();
    d = onlyDraw();
    EXPECT_EQ(d.fvf, 0x144u);
    ASSERT_EQ(d.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(d.vertices[1].u, 2.0f) << "coordinates are not scaled";
    EXPECT_FLOAT_EQ(d.vertices[0].x, 0.0f) << "no half-pixel shift";

    // Adding with no batch open does nothing.
    renderer->addTriangle(0, 0, 1, 0, 0, 1);
    renderer->endTriangles();
    EXPECT_TRUE(draws.empty());
}

TEST_F(D3D8Draws, TexturedThreeDimensionalQuadsTakeTheirCoordinatesAsGiven) {
    // The rectangle reaches u 2.0, past the texture's edge, and must get to the vertices
    // unchanged. The texture transform has to be off as well, or the device would alter the
    // coordinates after they were handed over.
    renderer->drawTexturedQuad3D(0xFFFFFFFF, texture.get(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                 {1, 1, 0}, UvRect{0.0f, 0.0f, 2.0f, 1.0f});
    const CapturedDraw d = onlyDraw();
    EXPECT_EQ(d.fvf, 0x142u);
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(d.vertices[1].u, 2.0f);
    EXPECT_FLOAT_EQ(d.vertices[3].v, 1.0f);
    EXPECT_EQ(gD3DDevice->textureStageState(TextureStageState::TextureTransformFlags),
              kTextureTransformDisable);
    EXPECT_EQ(renderer->currentTexture, texture.get());
}

} // namespace
