// Pre-transformed vertices: pixel centres at whole numbers, clipped (not mapped) by the
// viewport, and the fill rule at edges that fall on pixel centres.

#include <GL/gl.h>

#include <vector>

#include "tests/d3dlayer/DeviceTestSupport.h"

namespace d3dtest {
namespace {

constexpr int kSize = 64;

// A texture whose every texel differs from its neighbours.
std::vector<std::uint32_t> patternTexels() {
    std::vector<std::uint32_t> texels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t r = std::uint32_t(x * 4);
            const std::uint32_t g = std::uint32_t(y * 4);
            const std::uint32_t b = std::uint32_t(((x ^ y) & 7) * 32);
            texels[y * kSize + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return texels;
}

// The texels put on the frame pixel for pixel with their top-left at (x, y), inside the
// scissor rect (left, top, width, height) given from the top.
void drawPixelsAt(const std::vector<std::uint32_t>& texels, int x, int y, int left, int top,
                  int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, 600 - top - height, width, height);
    std::vector<std::uint32_t> bottomUp(texels.size());
    for (int row = 0; row < kSize; ++row) {
        std::copy_n(texels.begin() + row * kSize, kSize,
                    bottomUp.begin() + (kSize - 1 - row) * kSize);
    }
    glRasterPos2i(x, 600 - y - kSize);
    glDrawPixels(kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
}

class PixelCentres : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(device->clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0), Result::Ok);
        device->setRenderState(RenderState::ZEnable, 0);
    }

    // The image quad of the pre-transformed path: corners at the pixel edges minus half a pixel.
    std::vector<Vertex> imageQuad(float x, float y) const {
        const float l = x - 0.5f;
        const float t = y - 0.5f;
        const float r = l + kSize;
        const float b = t + kSize;
        return {{l, t, 0, 1, {}, 0xFFFFFFFF, 0, 0},
                {r, t, 0, 1, {}, 0xFFFFFFFF, 1, 0},
                {l, b, 0, 1, {}, 0xFFFFFFFF, 0, 1},
                {r, b, 0, 1, {}, 0xFFFFFFFF, 1, 1}};
    }
};

TEST_F(PixelCentres, ImageQuadHalfAPixelUpLeftCopiesTexelsExactly) {
    const std::vector<std::uint32_t> texels = patternTexels();
    Texture* texture = makeTexture(kSize, kSize, Format::A8R8G8B8, texels.data());
    ASSERT_EQ(device->setTexture(0, texture), Result::Ok);
    // Point sampling copies exactly. Bilinear sampling shows an offset as a blend of
    // neighbours: half a pixel would blend them half and half, while the layer's shift of one
    // sub-pixel step for the fill rule stays within two steps of a channel.
    for (const std::uint32_t filter : {kFilterPoint, kFilterLinear}) {
        SCOPED_TRACE(filter);
        device->clear(kClearTarget, 0xFF000000, 1.0f, 0);
        device->setTextureStageState(0, TextureStageState::MinFilter, filter);
        device->setTextureStageState(0, TextureStageState::MagFilter, filter);
        drawVertices(kFvfXyzRhw | kFvfDiffuse | kFvfTex1, imageQuad(10, 20));
        const golden::Image expected =
            referenceFrame([&] { drawPixelsAt(texels, 10, 20, 0, 0, 800, 600); });
        const golden::Tolerance tolerance{filter == kFilterPoint ? 0 : 2, 0.0};
        EXPECT_TRUE(sameImage("pixel_centres_image", frame(), expected, tolerance));
    }
    device->setTexture(0, nullptr);
    texture->release();
}

TEST_F(PixelCentres, ViewportClipsPretransformedVerticesWithoutMovingThem) {
    const std::vector<std::uint32_t> texels = patternTexels();
    Texture* texture = makeTexture(kSize, kSize, Format::A8R8G8B8, texels.data());
    device->setTexture(0, texture);
    ASSERT_EQ(device->setViewport(Viewport{30, 40, 25, 20, 0.0f, 1.0f}), Result::Ok);
    drawVertices(kFvfXyzRhw | kFvfDiffuse | kFvfTex1, imageQuad(10, 20));
    const golden::Image expected =
        referenceFrame([&] { drawPixelsAt(texels, 10, 20, 30, 40, 25, 20); });
    EXPECT_TRUE(sameImage("pixel_centres_viewport", frame(), expected, {0, 0.0}));
    device->setTexture(0, nullptr);
    texture->release();
}

// Edges on pixel centres: the left and top edges take the pixels on them, the right and
// bottom ones do not, so a fill from (x, y) of w x h covers exactly w x h pixels.
TEST_F(PixelCentres, FillsWithWholeNumberCornersCoverTheirPixelsOnly) {
    struct Case {
        float x, y, w, h;
    };
    const Case cases[] = {{100, 100, 20, 10}, {0, 0, 1, 1}, {799, 599, 1, 1}, {300, 200, 3, 7}};
    for (const Case& c : cases) {
        device->clear(kClearTarget, 0xFF000000, 1.0f, 0);
        const std::uint32_t red = 0xFFFF0000;
        drawVertices(kFvfXyzRhw | kFvfDiffuse, {{c.x, c.y, 0, 1, {}, red},
                                                {c.x + c.w, c.y, 0, 1, {}, red},
                                                {c.x, c.y + c.h, 0, 1, {}, red},
                                                {c.x + c.w, c.y + c.h, 0, 1, {}, red}});
        const golden::Image expected = referenceFrame([&] {
            glEnable(GL_SCISSOR_TEST);
            glScissor(int(c.x), 600 - int(c.y + c.h), int(c.w), int(c.h));
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        });
        EXPECT_TRUE(sameImage("pixel_centres_fill", frame(), expected, {0, 0.0}))
            << c.x << ", " << c.y << " " << c.w << " x " << c.h;
    }
}

} // namespace
} // namespace d3dtest
