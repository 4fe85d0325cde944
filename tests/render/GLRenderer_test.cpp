// The OpenGL backend against a real (software) context: state is read back from GL, pictures
// from the frame the os/ layer keeps.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/PixelImage.h"
#include "os/gl/GLContext.h"
#include "render/GLRenderer.h"
#include "render/GLTexture.h"
#include "render/Texture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

std::uint32_t texel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return a << 24 | b << 16 | g << 8 | r;
}

GLint glInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

bool enabled(GLenum what) {
    return glIsEnabled(what) == GL_TRUE;
}

// A texture with one opaque colour, made from pixels (blend mode 0).
std::unique_ptr<Texture> solidTexture(std::uint32_t w, std::uint32_t h, std::uint32_t pixel) {
    std::unique_ptr<Texture> texture(createTexture(w, h, nullptr));
    for (std::uint32_t i = 0; i < w * h; ++i) {
        texture->pixels[i] = pixel;
    }
    return texture;
}

} // namespace

// Sequences of setBlendMode calls: the stored word and what GL blends with afterwards.
TEST_F(GLFrameTest, BlendLockTable) {
    struct Case {
        std::vector<int> modes;
        int word;
        bool blending;
        GLint destination;
    };
    const Case cases[] = {
        {{0x12, 1}, 0x12, true, GL_ONE},                 // locked additive stays
        {{0x12, 8, 1}, 1, true, GL_ONE_MINUS_SRC_ALPHA}, // unlocked, then alpha
        {{1, 8}, 1, true, GL_ONE_MINUS_SRC_ALPHA},       // 8 while unlocked: nothing
        {{1, 0}, 0, false, 0},                           // off
        {{2}, 2, true, GL_ONE},                          // additive
        {{0x11, 2, 0x12}, 0x12, true, GL_ONE},           // a locked mode replaces a lock
        {{0x11, 0}, 0x11, true, GL_ONE_MINUS_SRC_ALPHA}, // locked alpha refuses off
    };
    for (const Case& c : cases) {
        resetBlendWord();
        renderer->setBlendMode(0);
        std::string sequence;
        for (int mode : c.modes) {
            renderer->setBlendMode(mode);
            sequence += std::to_string(mode) + " ";
        }
        SCOPED_TRACE(sequence);
        EXPECT_EQ(Renderer::blendModeWord(), c.word);
        EXPECT_EQ(enabled(GL_BLEND), c.blending);
        if (c.blending) {
            EXPECT_EQ(glInt(GL_BLEND_DST), c.destination);
            EXPECT_EQ(glInt(GL_BLEND_SRC), GL_SRC_ALPHA);
        }
    }
}

TEST_F(GLFrameTest, ResetKeepsALockedBlendMode) {
    renderer->setBlendMode(0x12);
    renderer->alpha = 7;
    renderer->moveOrigin(5.0f, 6.0f);
    renderer->setClipRect(1, 2, 3, 4);
    renderer->reset(800, 600);
    EXPECT_EQ(Renderer::blendModeWord(), 0x12);
    EXPECT_EQ(renderer->alpha, 255);
    EXPECT_EQ(renderer->originX, 0.0f);
    EXPECT_EQ(renderer->color, 0xFFFFFFFFu);
    EXPECT_EQ(renderer->alphaTestState, (2u << 16) | 1u);
    EXPECT_EQ(renderer->cullMode, 0);
    EXPECT_EQ(renderer->clip.w, 800);
    EXPECT_FALSE(enabled(GL_CLIP_PLANE0));
    EXPECT_TRUE(enabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(gGLRescaleNormalSupported); // Mesa knows GL_RESCALE_NORMAL
    // Unlocked, reset ends with alpha blending on.
    renderer->setBlendMode(kBlendUnlock);
    renderer->reset(800, 600);
    EXPECT_EQ(Renderer::blendModeWord(), 1);
    EXPECT_TRUE(enabled(GL_BLEND));
}

// clear(colour, flags) on a green frame whose depth holds the nearest value: what the colour
// buffer shows, and whether the depth was cleared (a far probe fill then passes the test).
TEST_F(GLFrameTest, ClearTable) {
    struct Case {
        ColorRGBA colour;
        std::uint32_t flags;
        std::uint32_t rgb;
        bool depthCleared;
    };
    const Case cases[] = {
        {0xF5000000, 3, 0x000000, true},  // opaque enough: a real clear of both
        {0x80FF0000, 2, 0x00FF00, false}, // translucent without the colour flag: nothing
        {0x80FF0000, 3, 0x807F00, true},  // depth cleared, then a translucent red wash
        {0x05FF0000, 1, 0x00FF00, false}, // alpha below 6: the old frame stays
        {0xFFFF0000, 1, 0xFF0000, false}, // colour only
        {0xFF0000FF, 2, 0x00FF00, true},  // depth only
        {0xFFFF0000, 0, 0x00FF00, false}, // no flags: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " flags " << c.flags);
        renderer->setDepth(0.0f);
        renderer->clear(0xFF00FF00, kClearColor | kClearDepth);
        renderer->fillRectColor(0xFF00FF00, 0.0f, 0.0f, 800.0f, 600.0f); // nearest depth
        // A wash lands behind the probe below, so the probe shows whenever depth was cleared.
        renderer->setDepth(2000.0f);
        renderer->clear(c.colour, c.flags);
        EXPECT_TRUE(nearRgb(rgbAt(400, 300), c.rgb)) << std::hex << rgbAt(400, 300);
        renderer->setDepth(1000.0f);
        renderer->fillRectColor(0xFF0000FF, 0.0f, 0.0f, 800.0f, 600.0f);
        EXPECT_EQ(rgbAt(400, 300) == 0x0000FF, c.depthCleared);
    }
}

TEST_F(GLFrameTest, ClipRectPlanes) {
    renderer->setClipRect(0, 0, 800, 600);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(enabled(GL_CLIP_PLANE0 + i));
    }
    renderer->setClipRect(-10, 0, 800, 600); // stored as given, planes on
    ClipRect stored;
    Renderer::clipRect(stored);
    EXPECT_EQ(stored.x, -10);
    EXPECT_EQ(stored.w, 800);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(enabled(GL_CLIP_PLANE0 + i));
    }

    // The planes clip exactly at the rect's edges, in the frame current when they were set.
    struct Case {
        float originX;
        int left;
    };
    for (const Case c : {Case{0.0f, 100}, Case{50.0f, 150}}) {
        SCOPED_TRACE(c.originX);
        renderer->begin2D();
        renderer->clear(0xFF000000, kClearColor | kClearDepth);
        renderer->moveOrigin(c.originX, 0.0f);
        renderer->setClipRect(100, 100, 200, 100);
        renderer->fillRectColor(0xFFFF0000, -100.0f, -100.0f, 1000.0f, 800.0f);
        const int l = c.left;
        EXPECT_EQ(rgbAt(l - 1, 150), 0x000000u);
        EXPECT_EQ(rgbAt(l, 150), 0xFF0000u);
        EXPECT_EQ(rgbAt(l + 199, 150), 0xFF0000u);
        EXPECT_EQ(rgbAt(l + 200, 150), 0x000000u);
        EXPECT_EQ(rgbAt(l + 50, 99), 0x000000u);
        EXPECT_EQ(rgbAt(l + 50, 100), 0xFF0000u);
        EXPECT_EQ(rgbAt(l + 50, 199), 0xFF0000u);
        EXPECT_EQ(rgbAt(l + 50, 200), 0x000000u);
    }
    renderer->begin2D();
    EXPECT_FALSE(enabled(GL_CLIP_PLANE0)); // begin2D restores the full clip rect
    EXPECT_EQ(renderer->originX, 50.0f);   // and does not touch the stored origin
}

TEST_F(GLFrameTest, StateAfterMixedDraws) {
    PixelImage image;
    image.width = 8;
    image.height = 8;
    image.flags = PixelImage::kFlagTranslucent;
    image.pixels = std::make_unique<std::uint32_t[]>(64);
    std::unique_ptr<Texture> blended(createTexture());
    blended->setImage(image);
    ASSERT_EQ(blended->blendMode, 1);

    // An opaque fill after a sprite of an alpha-blended texture: texturing and blending off.
    renderer->drawSprite(blended.get(), 0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_TRUE(enabled(GL_BLEND));
    renderer->fillRectColor(0xFF102030, 0, 0, 10, 10);
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_EQ(renderer->currentTexture, nullptr);

    // A translucent fill while additive is locked: alpha blending, the lock still stored.
    renderer->setBlendMode(0x12);
    renderer->fillRectColor(0x80FFFFFF, 0, 0, 10, 10);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(glInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Renderer::blendModeWord(), 0x12);
    renderer->setBlendMode(kBlendUnlock);

    // A wide line puts width and smoothing back.
    renderer->drawLineColorWidth(0xFFFFFFFF, 10, 10, 100, 50, 3.0f);
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 1.0f);
    EXPECT_FALSE(enabled(GL_LINE_SMOOTH));

    // A 3D quad drops the current texture; a sprite with that texture is drawn textured again.
    std::unique_ptr<Texture> red = solidTexture(4, 4, texel(255, 0, 0, 255));
    renderer->drawSprite(red.get(), 0, 0, 4, 4, 0, 0, 4, 4);
    renderer->drawQuad3D(0xFF00FF00, Vec3{100, 100, -5}, Vec3{140, 100, -5}, Vec3{100, 140, -5},
                         Vec3{140, 140, -5});
    EXPECT_EQ(renderer->currentTexture, nullptr);
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    renderer->drawSprite(red.get(), 200, 200, 240, 240, 0, 0, 4, 4);
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(renderer->currentTexture, red.get());
    EXPECT_EQ(rgbAt(220, 220), 0xFF0000u);
    EXPECT_EQ(rgbAt(120, 120), 0x00FF00u);
}

// Textured 3D quads leave texturing on for the next quad of the same texture; every other kind
// of draw still gets the texturing it needs, and a changed image is uploaded again.
TEST_F(GLFrameTest, TexturedQuadsIn3DKeepTheirTextureOnlyWhileItFits) {
    std::unique_ptr<Texture> red = solidTexture(4, 4, texel(255, 0, 0, 255));
    std::unique_ptr<Texture> blue = solidTexture(4, 4, texel(0, 0, 255, 255));
    const auto quad = [&](Texture* texture, float x, float y) {
        const Vec3 p0{x, y, -5}, p1{x + 40, y, -5}, p2{x, y + 40, -5}, p3{x + 40, y + 40, -5};
        if (texture) {
            renderer->drawTexturedQuad3D(0xFFFFFFFF, texture, p0, p1, p2, p3, UvRect{});
        } else {
            renderer->drawQuad3D(0xFF00FF00, p0, p1, p2, p3);
        }
    };
    quad(red.get(), 0, 0);
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(renderer->currentTexture, red.get());
    quad(red.get(), 50, 0);
    quad(nullptr, 100, 0);
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    quad(red.get(), 150, 0);
    quad(blue.get(), 200, 0);
    renderer->fillRectColor(0xFF808080, 250, 0, 40, 40);
    quad(blue.get(), 300, 0);
    // The image changes between two quads of one texture: the second shows the new one.
    for (std::uint32_t i = 0; i < 16; ++i) {
        blue->pixels[i] = texel(255, 255, 0, 255);
    }
    blue->dirty = 1;
    quad(blue.get(), 350, 0);
    // A sprite of the texture the quads left current still applies the texture's blend mode.
    renderer->setBlendMode(kBlendAdditive);
    renderer->drawSprite(blue.get(), 400, 0, 440, 40, 0, 0, 4, 4);
    EXPECT_EQ(Renderer::blendModeWord(), 0);

    const std::uint32_t expected[] = {0xFF0000, 0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF,
                                      0x808080, 0x0000FF, 0xFFFF00, 0xFFFF00};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rgbAt(50 * i + 20, 20), expected[i]);
    }
}

TEST_F(GLFrameTest, CullDepthAndAlphaTestStates) {
    renderer->setCullMode(1);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(glInt(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(glInt(GL_CULL_FACE_MODE), GL_BACK);
    renderer->setCullMode(2);
    EXPECT_EQ(glInt(GL_FRONT_FACE), GL_CW);
    renderer->setCullMode(0);
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_EQ(renderer->cullMode, 0);

    struct DepthCase {
        std::uint32_t flags;
        bool test;
        GLint function;
        bool writes;
    };
    const DepthCase depthCases[] = {
        {4, true, GL_LEQUAL, true}, {2, true, GL_LESS, true},     {6, true, GL_LESS, true},
        {9, false, GL_LESS, false}, {12, true, GL_LEQUAL, false},
    };
    for (const DepthCase& c : depthCases) {
        SCOPED_TRACE(c.flags);
        renderer->setDepthMode(c.flags);
        EXPECT_EQ(enabled(GL_DEPTH_TEST), c.test);
        EXPECT_EQ(glInt(GL_DEPTH_FUNC), c.function); // 6 and 1 keep the previous function
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask == GL_TRUE, c.writes);
    }

    struct AlphaCase {
        int mode, ref;
        GLint function;
    };
    for (const AlphaCase c :
         {AlphaCase{2, 128, GL_GREATER}, AlphaCase{3, 10, GL_LESS}, AlphaCase{7, 0, GL_ALWAYS}}) {
        renderer->setAlphaTest(c.mode, c.ref);
        EXPECT_EQ(glInt(GL_ALPHA_TEST_FUNC), c.function);
        GLfloat ref = -1.0f;
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        EXPECT_NEAR(ref, c.ref / 255.0f, 1e-6f);
        EXPECT_EQ(renderer->alphaTestState, std::uint32_t(c.mode) << 16 | std::uint32_t(c.ref));
    }
    EXPECT_TRUE(enabled(GL_ALPHA_TEST));
}

TEST_F(GLFrameTest, LightingStates) {
    renderer->setAmbient(0xFF808080); // not lit: ignored
    EXPECT_EQ(renderer->ambient, 0u);
    renderer->enableLighting();
    EXPECT_TRUE(enabled(GL_LIGHTING));
    EXPECT_EQ(renderer->lightFlags & 1u, 1u);
    renderer->setAmbient(0xFF336699);
    GLfloat ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_NEAR(ambient[0], 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(ambient[2], 0x99 / 255.0f, 1e-6f);
    EXPECT_EQ(ambient[3], 1.0f);

    DeviceLight light;
    light.type = 3;
    light.diffuse[0] = 0.5f;
    light.diffuse[3] = 1.0f;
    light.direction = Vec3{0.0f, -1.0f, 0.0f};
    renderer->setLight(2, light);
    EXPECT_TRUE(enabled(GL_LIGHT2));
    GLfloat position[4] = {};
    glGetLightfv(GL_LIGHT2, GL_POSITION, position);
    EXPECT_EQ(position[1], -1.0f);
    EXPECT_EQ(position[3], 0.0f); // directional
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 0.5f);
    renderer->disableLight(2);
    EXPECT_FALSE(enabled(GL_LIGHT2));
    renderer->disableLighting();
    EXPECT_FALSE(enabled(GL_LIGHTING));
    EXPECT_EQ(renderer->lightFlags & 1u, 0u);
}

// Colours go in as 0xAARRGGBB; texture pixels are bytes R, G, B, A.
TEST_F(GLFrameTest, ColourByteOrder) {
    renderer->fillRectColor(0xFF123456, 0, 0, 10, 10);
    EXPECT_EQ(rgbAt(5, 5), 0x123456u);
    renderer->setColor(0xFFABCDEF);
    renderer->fillRect(20, 0, 10, 10);
    EXPECT_EQ(rgbAt(25, 5), 0xABCDEFu);
    std::unique_ptr<Texture> texture = solidTexture(4, 4, texel(0xCC, 0x66, 0x33, 0xFF));
    renderer->drawSprite(texture.get(), 40, 0, 50, 10, 0, 0, 4, 4);
    EXPECT_EQ(rgbAt(45, 5), 0xCC6633u);
    renderer->drawSpriteTinted(texture.get(), 0xFF808080, 60, 0, 70, 10, 0, 0, 4, 4);
    EXPECT_TRUE(nearRgb(rgbAt(65, 5), 0x663319, 1)) << std::hex << rgbAt(65, 5);
}

// Whole-image draws of a padded texture show the image only, never its zero padding.
TEST_F(GLFrameTest, PaddedImageFillsItsRectangle) {
    PixelImage image;
    image.width = 100;
    image.height = 60;
    image.pixels = std::make_unique<std::uint32_t[]>(100 * 60);
    for (int i = 0; i < 100 * 60; ++i) {
        image.pixels[i] = texel(0, 0, 255, 255);
    }
    std::unique_ptr<Texture> texture(createTexture());
    texture->setImage(image);
    texture->linearFilter = 0;
    renderer->drawImageRect(texture.get(), RectF{0, 0, 400, 300});
    EXPECT_EQ(rgbAt(2, 2), 0x0000FFu);
    EXPECT_EQ(rgbAt(397, 297), 0x0000FFu);
    EXPECT_EQ(rgbAt(401, 150), 0x000000u);
}

// More textures than one block of names: every one gets a distinct valid name, and after a
// release each takes a name from a new pool.
TEST_F(GLFrameTest, ThreeHundredTexturesGetValidNames) {
    std::vector<std::unique_ptr<Texture>> textures;
    for (int i = 0; i < 300; ++i) {
        textures.push_back(solidTexture(2, 2, texel(i & 0xFF, 1, 2, 255)));
    }
    for (int i = 0; i < 300; ++i) {
        renderer->drawSprite(textures[i].get(), 0, 0, 2, 2, 0, 0, 2, 2);
        EXPECT_EQ(rgbAt(1, 1) >> 16, std::uint32_t(i & 0xFF)) << "texture " << i;
        if (i == 40) {
            break; // reading the frame is slow; the rest are checked by name below
        }
    }
    for (int i = 41; i < 300; ++i) {
        renderer->drawSprite(textures[i].get(), 0, 0, 2, 2, 0, 0, 2, 2);
    }
    std::set<std::int32_t> names;
    for (const auto& texture : textures) {
        const std::int32_t name = static_cast<GLTexture*>(texture.get())->name;
        EXPECT_NE(name, -1);
        EXPECT_TRUE(glIsTexture(static_cast<GLuint>(name)));
        EXPECT_EQ(texture->dirty, 0u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 300u);
    EXPECT_EQ(renderer->textureBlendState, 0);

    const std::vector<std::uint32_t> oldPool = gGLTextureNames.names;
    releaseGLTextures();
    EXPECT_FALSE(gGLTextureNames.made);
    EXPECT_EQ(gGLTextureNames.next, 0u);
    for (const auto& texture : textures) {
        EXPECT_EQ(static_cast<GLTexture*>(texture.get())->name, -1);
    }
    EXPECT_FALSE(glIsTexture(oldPool[0]));
    renderer->drawSprite(textures[299].get(), 0, 0, 2, 2, 0, 0, 2, 2);
    EXPECT_TRUE(gGLTextureNames.made);
    EXPECT_EQ(gGLTextureNames.next, 1u);
    EXPECT_EQ(rgbAt(1, 1) >> 16, std::uint32_t(299 & 0xFF));
}

// Names released between frames, while no context is current, are deleted once one is again
// rather than left behind in the context.
TEST_F(GLFrameTest, NamesReleasedOutsideAFrameAreDeletedAtTheNextFrame) {
    std::unique_ptr<Texture> texture = solidTexture(2, 2, texel(1, 2, 3, 255));
    renderer->drawSprite(texture.get(), 0, 0, 2, 2, 0, 0, 2, 2);
    const GLuint name = static_cast<GLuint>(static_cast<GLTexture*>(texture.get())->name);
    ASSERT_TRUE(glIsTexture(name));
    ASSERT_TRUE(renderer->endFrame());
    ASSERT_EQ(os::currentContext(), nullptr);
    releaseGLTextures();
    EXPECT_EQ(static_cast<GLTexture*>(texture.get())->name, -1);
    ASSERT_TRUE(renderer->beginFrame(nullptr, 0xFF000000, kClearDepth));
    EXPECT_FALSE(glIsTexture(name));
    renderer->begin2D();
    renderer->drawSprite(texture.get(), 0, 0, 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(rgbAt(1, 1), 0x010203u);
}

TEST_F(GLFrameTest, TriangleBatchIgnoresTrianglesBeyondItsCount) {
    renderer->setColor(0xFF00FF00);
    renderer->beginTriangles(1, nullptr);
    renderer->addTriangle(0, 0, 50, 0, 0, 50);
    renderer->addTriangle(100, 0, 150, 0, 100, 50); // beyond the count: dropped
    renderer->endTriangles();
    renderer->addTriangle(200, 0, 250, 0, 200, 50); // no batch open: nothing
    EXPECT_EQ(rgbAt(10, 10), 0x00FF00u);
    EXPECT_EQ(rgbAt(110, 10), 0x000000u);
    EXPECT_EQ(rgbAt(210, 10), 0x000000u);
}

// The grab after the next beginFrame reads the frame just shown: exactly at 1:1, as the 4 x 4
// box means at 200 x 150, rows top-down with alpha 255.
TEST_F(GLFrameTest, GrabOfADrawnFrame) {
    std::unique_ptr<Texture> pattern(createTexture(1024, 1024, nullptr));
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 0; i < 1024 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        pattern->pixels[i] = (seed >> 8) | 0xFF000000u;
    }
    pattern->linearFilter = 0;
    renderer->drawSprite(pattern.get(), 0, 0, 800, 600, 0, 0, 800, 600);
    const std::vector<std::uint8_t> drawn = frame();
    // The texture arrives unchanged: texel (x, y) is pixel (x, y).
    for (const int p : {0, 799, 800 * 300 + 17, 800 * 599 + 799}) {
        const std::uint32_t t = pattern->pixels[(p / 800) * 1024 + p % 800];
        EXPECT_EQ(drawn[p * 4 + 0], t & 0xFF);
        EXPECT_EQ(drawn[p * 4 + 1], (t >> 8) & 0xFF);
        EXPECT_EQ(drawn[p * 4 + 2], (t >> 16) & 0xFF);
    }

    ASSERT_TRUE(renderer->endFrame());
    ASSERT_TRUE(renderer->beginFrame(nullptr, 0xFF000000, kClearDepth));
    std::unique_ptr<Texture> full(createTexture(800, 600, nullptr));
    std::unique_ptr<Texture> small(createTexture(200, 150, nullptr));
    full->dirty = 0;
    ASSERT_EQ(renderer->grabFrame(full.get()), 1);
    ASSERT_EQ(renderer->grabFrame(small.get()), 1);
    EXPECT_EQ(full->dirty, 1u); // its API copy is stale now

    std::size_t wrongFull = 0;
    for (std::size_t i = 0; i < 800 * 600; ++i) {
        const std::uint32_t expected = std::uint32_t(drawn[i * 4]) |
                                       std::uint32_t(drawn[i * 4 + 1]) << 8 |
                                       std::uint32_t(drawn[i * 4 + 2]) << 16 | 0xFF000000u;
        wrongFull += full->pixels[i] != expected;
    }
    EXPECT_EQ(wrongFull, 0u);

    std::size_t wrongSmall = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const std::size_t p = (static_cast<std::size_t>(y * 4 + j) * 800 + x * 4 + i);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += drawn[p * 4 + c];
                    }
                }
            }
            const std::uint32_t expected = texel(sum[0] / 16, sum[1] / 16, sum[2] / 16, 255);
            wrongSmall += small->pixels[y * 200 + x] != expected;
        }
    }
    EXPECT_EQ(wrongSmall, 0u);

    // A padded target gets the image rows at the start of its padded rows.
    PixelImage image;
    image.width = 100;
    image.height = 60;
    image.pixels = std::make_unique<std::uint32_t[]>(100 * 60);
    std::unique_ptr<Texture> padded(createTexture());
    padded->setImage(image);
    ASSERT_EQ(renderer->grabFrame(padded.get()), 1);
    EXPECT_EQ(padded->pixels[1 * 128 + 0] & 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(padded->pixels[1 * 128 + 100], 0u); // padding untouched
    EXPECT_EQ(renderer->grabFrame(nullptr), 0);
}

// A 16-bit display gives an RGB565 frame.
TEST(GLRendererDevice, SixteenBitDisplayGivesRgb565Frame) {
    resetBlendWord();
    os::setDisplayBitsPerPixel(16);
    {
        GLRenderer renderer(800, 600);
        ASSERT_TRUE(renderer.createDevice());
        EXPECT_EQ(os::contextPixelFormat(renderer.renderingContext()), os::kPixelFormatRGB565);
        ASSERT_TRUE(renderer.beginFrame(nullptr, 0, 0));
        renderer.begin2D();
        renderer.fillRectColor(0xFF123456, 0, 0, 800, 600);
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(os::readFrameRGBA(renderer.renderingContext(), rgba));
        const std::uint32_t rgb =
            std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
        EXPECT_NE(rgb, 0x123456u); // quantised to 5-6-5 bits
        EXPECT_TRUE(nearRgb(rgb, 0x123456, 8)) << std::hex << rgb;
        renderer.endFrame();
    }
    os::setDisplayBitsPerPixel(0);
}

TEST(GLRendererDevice, WithoutAContextEverythingIsRefused) {
    resetBlendWord();
    GLRenderer renderer(800, 600);
    EXPECT_TRUE(renderer.init());
    EXPECT_FALSE(renderer.beginFrame(nullptr, 0, 0));
    EXPECT_FALSE(renderer.begin2D());
    EXPECT_FALSE(renderer.endView());
    EXPECT_FALSE(renderer.resetAndClear(0xFF000000, 3));
    EXPECT_TRUE(renderer.endFrame());
    std::unique_ptr<Texture> target(createTexture(8, 8, nullptr));
    EXPECT_EQ(renderer.grabFrame(target.get()), 0);
    renderer.fillRectColor(0xFFFFFFFF, 0, 0, 10, 10); // does nothing, does not crash
    renderer.setCullMode(1);
    EXPECT_EQ(renderer.cullMode, -1);
    renderer.setBlendMode(2); // the shared word is still kept
    EXPECT_EQ(Renderer::blendModeWord(), 2);
    EXPECT_EQ(renderer.releaseDevice(), 1);
    resetBlendWord();
}

TEST(GLRendererDevice, FailuresOfTheWindowSystemAreReported) {
    GLRenderer renderer(800, 600);
    struct Case {
        os::GLCall call;
        bool createFails;
    };
    for (const Case c :
         {Case{os::GLCall::GetDC, true}, Case{os::GLCall::ChoosePixelFormat, true},
          Case{os::GLCall::SetPixelFormat, true}, Case{os::GLCall::CreateContext, true},
          Case{os::GLCall::MakeCurrent, true}}) {
        SCOPED_TRACE(static_cast<int>(c.call));
        os::setCallFailsForTest(c.call, true);
        EXPECT_EQ(renderer.createDevice(), !c.createFails);
        EXPECT_EQ(renderer.renderingContext(), nullptr);
        os::setCallFailsForTest(c.call, false);
    }
    ASSERT_TRUE(renderer.createDevice());
    os::setCallFailsForTest(os::GLCall::MakeCurrent, true);
    EXPECT_FALSE(renderer.beginFrame(nullptr, 0, 0));
    EXPECT_FALSE(renderer.inFrame());
    os::setCallFailsForTest(os::GLCall::MakeCurrent, false);
    EXPECT_TRUE(renderer.beginFrame(nullptr, 0, 0)); // the next frame works again
    EXPECT_TRUE(renderer.endFrame());
}

// A context outlives the window it first showed frames in and goes on in a new one.
TEST(GLRendererDevice, ContextOutlivesItsWindow) {
    resetBlendWord();
    os::NativeWindow* first = os::createGLWindow("first", 800, 600, false);
    ASSERT_NE(first, nullptr);
    GLRenderer renderer(800, 600);
    renderer.setDeviceWindow(first);
    ASSERT_TRUE(renderer.createDevice());
    ASSERT_TRUE(renderer.beginFrame(first, 0, 0));
    renderer.begin2D();
    renderer.fillRectColor(0xFFFF0000, 0, 0, 800, 600);
    ASSERT_TRUE(renderer.endFrame()); // shown in the window, kept in the frame
    os::destroyGLWindow(first);

    ASSERT_TRUE(renderer.beginFrame(nullptr, 0, 0));
    std::unique_ptr<Texture> grab(createTexture(4, 4, nullptr));
    ASSERT_EQ(renderer.grabFrame(grab.get()), 1);
    EXPECT_EQ(grab->pixels[5], texel(255, 0, 0, 255));
    renderer.endFrame();

    os::NativeWindow* second = os::createGLWindow("second", 800, 600, false);
    ASSERT_NE(second, nullptr);
    // The new window is given the context's format first (as the renderer's device set-up does);
    // a window keeps the first format it was given.
    os::GLDeviceContext* dc = os::getDC(second);
    os::PixelFormatDescriptor pfd;
    const int format = os::contextPixelFormat(renderer.renderingContext());
    EXPECT_FALSE(renderer.beginFrame(second, 0, 0)); // no format yet: refused
    EXPECT_TRUE(os::setPixelFormat(dc, format, pfd));
    EXPECT_TRUE(os::setPixelFormat(dc, format, pfd));
    EXPECT_FALSE(
        os::setPixelFormat(dc, os::kPixelFormatRGB565 + os::kPixelFormatRGBA8 - format, pfd));
    os::releaseDC(dc);
    ASSERT_TRUE(renderer.beginFrame(second, 0, 0));
    renderer.begin2D();
    renderer.fillRectColor(0xFF00FF00, 0, 0, 800, 600);
    EXPECT_TRUE(renderer.endFrame());
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(os::readFrameRGBA(renderer.renderingContext(), rgba));
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(renderer.releaseDevice(), 1);
    os::destroyGLWindow(second);
}

TEST(PixelFormat, ChoiceTable) {
    os::GLDeviceContext* dc = os::getDC(nullptr);
    ASSERT_NE(dc, nullptr);
    struct Case {
        std::uint32_t flags;
        std::uint8_t type, colour, depth;
        int format;
    };
    const std::uint32_t gl = os::kPfdSupportOpenGL | os::kPfdDrawToWindow | os::kPfdDoubleBuffer;
    const Case cases[] = {
        {gl, os::kPfdTypeRGBA, 24, 16, os::kPixelFormatRGBA8},
        {gl, os::kPfdTypeRGBA, 32, 16, os::kPixelFormatRGBA8},
        {gl, os::kPfdTypeRGBA, 16, 16, os::kPixelFormatRGB565},
        {gl, os::kPfdTypeRGBA, 8, 16, 0},
        {gl, os::kPfdTypeRGBA, 24, 32, 0},
        {gl, 1, 24, 16, 0},
        {os::kPfdDrawToWindow, os::kPfdTypeRGBA, 24, 16, 0},
    };
    for (const Case& c : cases) {
        os::PixelFormatDescriptor pfd;
        pfd.flags = c.flags;
        pfd.pixelType = c.type;
        pfd.colorBits = c.colour;
        pfd.depthBits = c.depth;
        EXPECT_EQ(os::choosePixelFormat(dc, pfd), c.format)
            << int(c.colour) << " colour bits, " << int(c.depth) << " depth bits";
    }
    os::releaseDC(dc);
}
