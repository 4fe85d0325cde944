// Micro-scenes drawn through the device and compared with the same scenes drawn directly in
// OpenGL, where the reference works out on the CPU what the device's rules say (camera-space
// points, lit colours, transformed and generated texture coordinates).

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "tests/d3dlayer/DeviceTestSupport.h"
#include "tests/d3dlayer/SceneMath.h"

namespace d3dtest {
namespace {

constexpr float kFov = 0.9f;
constexpr float kAspect = 800.0f / 600.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 20.0f;

const Mat4 kWorld = translation(0.5f, 0.2f, 0.0f);
const Mat4 kView = times(rotationY(0.2f), translation(0.0f, 0.0f, 1.0f));

// 8 x 8 texels, each its own colour.
std::vector<std::uint32_t> checkerTexels() {
    std::vector<std::uint32_t> texels(64);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool light = ((x + y) & 1) != 0;
            texels[y * 8 + x] = 0xFF000000u | std::uint32_t(light ? 255 : 60 + x * 20) << 16 |
                                std::uint32_t(light ? 200 : y * 30) << 8 |
                                std::uint32_t(light ? 100 : 255 - x * 25);
        }
    }
    return texels;
}

// 64 x 64 texels: red grows with u, green with v, so a wrong coordinate shows as a wrong colour.
std::vector<std::uint32_t> gradientTexels() {
    std::vector<std::uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            texels[y * 64 + x] =
                0xFF000000u | std::uint32_t(x * 4 + 2) << 16 | std::uint32_t(y * 4 + 2) << 8 | 0x40;
        }
    }
    return texels;
}

struct ScenePoint {
    Vec3 world;
    Vec3 normal;
    std::uint32_t diffuse;
    float u, v;
};

// A quad leaning away from the camera, seen through kWorld and kView.
const ScenePoint kQuad[4] = {
    {{-2.0f, 1.5f, 4.0f}, {-0.4f, 0.3f, -1.0f}, 0xFFFF4020, 0.0f, 0.0f},
    {{2.0f, 1.5f, 4.0f}, {0.4f, 0.3f, -1.0f}, 0xFF20FF40, 1.0f, 0.0f},
    {{-2.0f, -1.5f, 5.0f}, {-0.4f, -0.3f, -1.0f}, 0xFF4020FF, 0.0f, 1.0f},
    {{2.0f, -1.5f, 5.0f}, {0.4f, -0.3f, -1.0f}, 0xFFFFFF80, 1.0f, 1.0f},
};

class Scenes : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(device->clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0), Result::Ok);
        device->setRenderState(RenderState::CullMode, kCullNone);
        device->setTransform(TransformSlot::World, kWorld);
        device->setTransform(TransformSlot::View, kView);
        device->setTransform(TransformSlot::Projection, perspective(kFov, kAspect, kNear, kFar));
    }

    std::vector<Vertex> quadVertices() const {
        std::vector<Vertex> out;
        for (const ScenePoint& p : kQuad) {
            out.push_back(
                {p.world.x, p.world.y, p.world.z, 1.0f, unit(p.normal), p.diffuse, p.u, p.v});
        }
        return out;
    }

    // Draws the quad in the reference, each corner with its colour and texture coordinates.
    static void referenceQuad(const ColorValue colours[4], const float uv[4][2]) {
        const Mat4 worldView = times(kWorld, kView);
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < 4; ++i) {
            const Vec3 c = transformPoint(worldView, kQuad[i].world);
            referenceColour(colours[i]);
            glTexCoord2f(uv[i][0], uv[i][1]);
            glVertex3f(c.x, c.y, -c.z);
        }
        glEnd();
    }

    static os::d3d8::Light light() {
        os::d3d8::Light l;
        l.diffuse = ColorValue{0.9f, 0.8f, 0.7f, 1.0f};
        l.direction = Vec3{0.3f, -0.5f, 1.0f};
        return l;
    }

    static Material material() {
        Material m;
        m.diffuse = ColorValue{0.8f, 0.7f, 0.6f, 1.0f};
        m.ambient = ColorValue{0.5f, 0.4f, 0.3f, 1.0f};
        return m;
    }
};

// Every vertex format the layer draws: position (or pre-transformed position), normal, diffuse
// colour and texture coordinates, each read from its place and used. Lit when there is a normal
// (diffuse from the vertex colour when there is one), else unlit: the vertex colour or white.
TEST_F(Scenes, EveryVertexFormatDrawsLikeTheReference) {
    const std::uint32_t formats[] = {0x002, 0x004, 0x012, 0x042, 0x044, 0x052,
                                     0x102, 0x104, 0x112, 0x142, 0x144, 0x152};
    const std::vector<std::uint32_t> checker = checkerTexels();
    Texture* texture = makeTexture(8, 8, Format::A8R8G8B8, checker.data());
    const os::d3d8::Light sun = light();
    const Material mat = material();
    const std::uint32_t globalAmbient = 0xFF303030;
    ASSERT_EQ(device->setLight(0, sun), Result::Ok);
    ASSERT_EQ(device->lightEnable(0, true), Result::Ok);
    device->setMaterial(mat);
    device->setRenderState(RenderState::Ambient, globalAmbient);

    for (const std::uint32_t fvf : formats) {
        SCOPED_TRACE(fvf);
        const bool pretransformed = (fvf & kFvfXyzRhw) != 0;
        const bool lit = (fvf & kFvfNormal) != 0;
        const bool hasDiffuse = (fvf & kFvfDiffuse) != 0;
        const bool textured = (fvf & kFvfTex1) != 0;
        device->clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        device->setRenderState(RenderState::Lighting, lit ? 1 : 0);
        device->setTexture(0, textured ? texture : nullptr);
        std::vector<Vertex> vertices = quadVertices();
        if (pretransformed) {
            // Texel edges fall between pixel centres, so point sampling has no ties.
            const float corners[4][2] = {
                {200.5f, 150.5f}, {600.5f, 150.5f}, {200.5f, 470.5f}, {600.5f, 470.5f}};
            for (int i = 0; i < 4; ++i) {
                vertices[i].x = corners[i][0];
                vertices[i].y = corners[i][1];
                vertices[i].z = 0.5f;
            }
        }
        drawVertices(fvf, vertices);

        const golden::Image expected = referenceFrame([&] {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            if (textured) {
                referenceTexture(8, 8, checker.data(), false);
            }
            ColorValue colours[4];
            float uv[4][2];
            for (int i = 0; i < 4; ++i) {
                uv[i][0] = kQuad[i].u;
                uv[i][1] = kQuad[i].v;
                if (lit) {
                    const ColorValue diffuse =
                        hasDiffuse ? fromWord(kQuad[i].diffuse) : mat.diffuse;
                    colours[i] =
                        litColour(unit(transformDirection(kWorld, unit(kQuad[i].normal))), diffuse,
                                  mat.ambient, ColorValue{}, fromWord(globalAmbient), {sun});
                } else {
                    colours[i] = hasDiffuse ? fromWord(kQuad[i].diffuse) : ColorValue{1, 1, 1, 1};
                }
            }
            if (pretransformed) {
                referencePixels();
                glBegin(GL_TRIANGLE_STRIP);
                for (int i = 0; i < 4; ++i) {
                    referenceColour(colours[i]);
                    glTexCoord2f(uv[i][0], uv[i][1]);
                    // Pixel centres at whole numbers there, at halves here.
                    glVertex3f(vertices[i].x + 0.5f, vertices[i].y + 0.5f, 0.5f);
                }
                glEnd();
            } else {
                referencePerspective(kFov, kAspect, kNear, kFar);
                referenceQuad(colours, uv);
            }
        });
        EXPECT_TRUE(sameImage("format_" + std::to_string(fvf), frame(), expected));
    }
    device->setTexture(0, nullptr);
    texture->release();
}

// Unlit geometry without a diffuse colour draws white whatever the material says (the OpenGL
// renderer draws the material colour there: a divergence the device keeps).
TEST_F(Scenes, UnlitGeometryWithoutColoursIsWhite) {
    Material red;
    red.diffuse = red.ambient = red.emissive = ColorValue{1.0f, 0.0f, 0.0f, 1.0f};
    device->setMaterial(red);
    device->setRenderState(RenderState::Lighting, 0);
    drawVertices(kFvfXyz | kFvfNormal, quadVertices());
    const golden::Image expected = referenceFrame([&] {
        referencePerspective(kFov, kAspect, kNear, kFar);
        const ColorValue white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
        const float uv[4][2] = {};
        referenceQuad(white, uv);
    });
    EXPECT_TRUE(sameImage("unlit_white", frame(), expected));
}

// Lit colours with and without the vertex colour as the source of the diffuse and ambient
// material colours; a format without colours falls back to the material.
TEST_F(Scenes, LightingTakesVertexColoursOnlyWhenAskedAndPresent) {
    struct Case {
        const char* name;
        std::uint32_t fvf;
        std::uint32_t colourVertex;
        std::uint32_t ambientSource;
        bool diffuseFromVertex;
        bool ambientFromVertex;
    };
    const Case cases[] = {
        {"vertex_diffuse", kFvfXyz | kFvfNormal | kFvfDiffuse, 1, kSourceMaterial, true, false},
        {"vertex_both", kFvfXyz | kFvfNormal | kFvfDiffuse, 1, kSourceColor1, true, true},
        {"colour_vertex_off", kFvfXyz | kFvfNormal | kFvfDiffuse, 0, kSourceColor1, false, false},
        {"no_colours", kFvfXyz | kFvfNormal, 1, kSourceColor1, false, false},
    };
    os::d3d8::Light first = light();
    os::d3d8::Light second;
    second.diffuse = ColorValue{0.2f, 0.3f, 0.9f, 1.0f};
    second.ambient = ColorValue{0.1f, 0.1f, 0.1f, 1.0f};
    second.direction = Vec3{-0.6f, 0.2f, 0.4f};
    device->setLight(0, first);
    device->setLight(3, second);
    device->lightEnable(0, true);
    device->lightEnable(3, true);
    const Material mat = material();
    device->setMaterial(mat);
    const std::uint32_t globalAmbient = 0xFF402010;
    device->setRenderState(RenderState::Ambient, globalAmbient);
    device->setRenderState(RenderState::NormalizeNormals, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        device->setRenderState(RenderState::ColorVertex, c.colourVertex);
        device->setRenderState(RenderState::AmbientMaterialSource, c.ambientSource);
        drawVertices(c.fvf, quadVertices());
        const golden::Image expected = referenceFrame([&] {
            referencePerspective(kFov, kAspect, kNear, kFar);
            ColorValue colours[4];
            for (int i = 0; i < 4; ++i) {
                const ColorValue vertex = fromWord(kQuad[i].diffuse);
                colours[i] = litColour(unit(transformDirection(kWorld, kQuad[i].normal)),
                                       c.diffuseFromVertex ? vertex : mat.diffuse,
                                       c.ambientFromVertex ? vertex : mat.ambient, ColorValue{},
                                       fromWord(globalAmbient), {first, second});
            }
            const float uv[4][2] = {};
            referenceQuad(colours, uv);
        });
        EXPECT_TRUE(sameImage(std::string("lighting_") + c.name, frame(), expected));
    }
}

// Highlights with the viewer far away: the halfway vector lies between the way to the light
// and the way back to the camera (-z in camera space), so a surface turned towards both shines.
// Without a texture the highlight simply adds to the lit colour.
TEST_F(Scenes, HighlightsFaceTheCamera) {
    os::d3d8::Light l = light();
    l.diffuse = ColorValue{0.3f, 0.25f, 0.2f, 1.0f};
    l.specular = ColorValue{0.5f, 0.45f, 0.4f, 1.0f};
    l.direction = Vec3{0.3f, -0.2f, 1.0f};
    device->setLight(0, l);
    device->lightEnable(0, true);
    Material mat;
    mat.diffuse = ColorValue{0.6f, 0.5f, 0.4f, 1.0f};
    mat.specular = ColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    mat.power = 6.0f;
    device->setMaterial(mat);
    device->setRenderState(RenderState::ColorVertex, 0);
    device->setRenderState(RenderState::NormalizeNormals, 1);
    device->setRenderState(RenderState::SpecularEnable, 1);
    device->setRenderState(RenderState::LocalViewer, 0);
    drawVertices(kFvfXyz | kFvfNormal, quadVertices());

    const golden::Image expected = referenceFrame([&] {
        referencePerspective(kFov, kAspect, kNear, kFar);
        const Mat4 worldView = times(kWorld, kView);
        const Vec3 toLight =
            unit(transformDirection(kView, Vec3{-l.direction.x, -l.direction.y, -l.direction.z}));
        const Vec3 half = unit(Vec3{toLight.x, toLight.y, toLight.z - 1.0f});
        glBegin(GL_TRIANGLE_STRIP);
        for (const ScenePoint& p : kQuad) {
            const Vec3 n = unit(transformDirection(worldView, p.normal));
            const float k = std::max(0.0f, dot(n, toLight));
            const float s = k > 0.0f ? std::pow(std::max(0.0f, dot(n, half)), mat.power) : 0.0f;
            glColor4f(std::min(1.0f, mat.diffuse.r * l.diffuse.r * k + l.specular.r * s),
                      std::min(1.0f, mat.diffuse.g * l.diffuse.g * k + l.specular.g * s),
                      std::min(1.0f, mat.diffuse.b * l.diffuse.b * k + l.specular.b * s), 1.0f);
            const Vec3 c = transformPoint(worldView, p.world);
            glVertex3f(c.x, c.y, -c.z);
        }
        glEnd();
    });
    EXPECT_TRUE(sameImage("highlights", frame(), expected));
}

// The texture matrix on the vertex's own two coordinates: they enter as (u, v, 1), so the third
// row translates them and the fourth plays no part.
TEST_F(Scenes, TextureTransformPadsTwoCoordinatesWithOne) {
    const std::vector<std::uint32_t> gradient = gradientTexels();
    Texture* texture = makeTexture(64, 64, Format::A8R8G8B8, gradient.data());
    device->setTexture(0, texture);
    device->setRenderState(RenderState::Lighting, 0);
    device->setTextureStageState(0, TextureStageState::MinFilter, kFilterLinear);
    device->setTextureStageState(0, TextureStageState::MagFilter, kFilterLinear);
    device->setTextureStageState(0, TextureStageState::TextureTransformFlags,
                                 kTextureTransformCount2);
    Mat4 m;
    m.m[0] = 0.5f; // u' = 0.5 u + 0.1 v + 0.25
    m.m[4] = 0.1f;
    m.m[5] = 0.75f; // v' = 0.75 v + 0.125
    m.m[8] = 0.25f;
    m.m[9] = 0.125f;
    m.m[12] = 0.3f; // the fourth row meets the padding 0: no effect
    m.m[13] = 0.4f;
    device->setTransform(TransformSlot::Texture0, m);
    drawVertices(kFvfXyz | kFvfTex1, quadVertices());

    const golden::Image expected = referenceFrame([&] {
        referencePerspective(kFov, kAspect, kNear, kFar);
        referenceTexture(64, 64, gradient.data(), true);
        const ColorValue white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
        float uv[4][2];
        for (int i = 0; i < 4; ++i) {
            uv[i][0] = 0.5f * kQuad[i].u + 0.1f * kQuad[i].v + 0.25f;
            uv[i][1] = 0.75f * kQuad[i].v + 0.125f;
        }
        referenceQuad(white, uv);
    });
    EXPECT_TRUE(sameImage("texture_transform", frame(), expected));
    device->setTexture(0, nullptr);
    texture->release();
}

// Generated coordinates from the camera-space normal (x, y, z, 1) through the environment
// mapper's matrix: u = 0.5 + 0.49 x, v = 0.5 - 0.49 y.
TEST_F(Scenes, CameraSpaceNormalsGenerateTextureCoordinates) {
    const std::vector<std::uint32_t> gradient = gradientTexels();
    Texture* texture = makeTexture(64, 64, Format::A8R8G8B8, gradient.data());
    device->setTexture(0, texture);
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::NormalizeNormals, 1);
    device->setTextureStageState(0, TextureStageState::MinFilter, kFilterLinear);
    device->setTextureStageState(0, TextureStageState::MagFilter, kFilterLinear);
    device->setTextureStageState(0, TextureStageState::TexCoordIndex, kTexCoordCameraSpaceNormal);
    device->setTextureStageState(0, TextureStageState::TextureTransformFlags,
                                 kTextureTransformCount2);
    const Mat4 world = times(rotationX(0.4f), translation(0.5f, 0.2f, 0.0f));
    device->setTransform(TransformSlot::World, world);
    Mat4 m;
    m.m[0] = 0.49f;
    m.m[5] = -0.49f;
    m.m[10] = 0.0f;
    m.m[12] = 0.5f;
    m.m[13] = 0.5f;
    device->setTransform(TransformSlot::Texture0, m);
    drawVertices(kFvfXyz | kFvfNormal, quadVertices());

    const golden::Image expected = referenceFrame([&] {
        referencePerspective(kFov, kAspect, kNear, kFar);
        referenceTexture(64, 64, gradient.data(), true);
        const Mat4 worldView = times(world, kView);
        glBegin(GL_TRIANGLE_STRIP);
        for (const ScenePoint& p : kQuad) {
            const Vec3 n = unit(transformDirection(worldView, p.normal));
            const Vec3 c = transformPoint(worldView, p.world);
            glColor4f(1, 1, 1, 1);
            glTexCoord2f(0.5f + 0.49f * n.x, 0.5f - 0.49f * n.y);
            glVertex3f(c.x, c.y, -c.z);
        }
        glEnd();
    });
    EXPECT_TRUE(sameImage("camera_space_normals", frame(), expected));
    device->setTexture(0, nullptr);
    texture->release();
}

// Clip-space z runs from 0 at the near plane to w at the far one: geometry nearer than the near
// plane is cut, and the depth written is z / w, so a depth cleared to 0.5 lets through exactly
// what lies in front of z / w = 0.5.
TEST_F(Scenes, ProjectionDepthRunsFromZeroAtTheNearPlane) {
    device->setRenderState(RenderState::Lighting, 0);
    device->setTransform(TransformSlot::World, identity());
    device->setTransform(TransformSlot::View, identity());
    device->setRenderState(RenderState::ZFunc, kCmpLess);
    device->clear(kClearZBuffer, 0, 0.5f, 0);
    // A floor just below the eye from 0.5 (in front of the near plane) to 12, beyond
    // z / w = 0.5, which lies at 1.9: only its part from 1 to 1.9 shows.
    const std::vector<Vertex> floor = {{-3.0f, -0.3f, 0.5f, 1, {}, 0xFFFF8000},
                                       {3.0f, -0.3f, 0.5f, 1, {}, 0xFF00FF80},
                                       {-3.0f, -0.3f, 12.0f, 1, {}, 0xFF8000FF},
                                       {3.0f, -0.3f, 12.0f, 1, {}, 0xFFFFFFFF}};
    drawVertices(kFvfXyz | kFvfDiffuse, floor);

    const golden::Image expected = referenceFrame([&] {
        referencePerspective(kFov, kAspect, kNear, kFar);
        glClearDepth(0.5);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glBegin(GL_TRIANGLE_STRIP);
        for (const Vertex& v : floor) {
            referenceColour(fromWord(v.diffuse));
            glVertex3f(v.x, v.y, -v.z);
        }
        glEnd();
    });
    EXPECT_TRUE(sameImage("projection_depth", frame(), expected));
}

// Clearing clears the viewport only, colour and depth alike.
TEST_F(Scenes, ClearFillsTheViewportOnly) {
    device->clear(kClearTarget | kClearZBuffer, 0xFFFF0000, 1.0f, 0);
    ASSERT_EQ(device->setViewport(Viewport{100, 50, 200, 120, 0.0f, 1.0f}), Result::Ok);
    ASSERT_EQ(device->clear(kClearTarget | kClearZBuffer, 0xFF00FF00, 0.25f, 0), Result::Ok);
    // A blue quad over the whole target at depth 0.5 loses wherever the depth is 0.25.
    device->setViewport(Viewport{0, 0, 800, 600, 0.0f, 1.0f});
    device->setRenderState(RenderState::ZFunc, kCmpLess);
    const std::uint32_t blue = 0xFF0000FF;
    drawVertices(kFvfXyzRhw | kFvfDiffuse, {{0, 0, 0.5f, 1, {}, blue},
                                            {800, 0, 0.5f, 1, {}, blue},
                                            {0, 600, 0.5f, 1, {}, blue},
                                            {800, 600, 0.5f, 1, {}, blue}});
    const golden::Image expected = referenceFrame([] {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(100, 600 - 50 - 120, 200, 120);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    EXPECT_TRUE(sameImage("clear_viewport", frame(), expected, {0, 0.0}));
}

// A4R4G4B4 texels: each four-bit channel widened to eight bits (n x 17), alpha included, drawn
// pixel for pixel and blended over grey.
TEST_F(Scenes, FourBitChannelTexturesDrawTheirNibbles) {
    constexpr int kSize = 16;
    std::vector<std::uint16_t> texels(kSize * kSize);
    std::vector<std::uint32_t> widened(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t a = std::uint32_t(15 - (y & 7));
            const std::uint32_t r = std::uint32_t(x);
            const std::uint32_t g = std::uint32_t(y);
            const std::uint32_t b = std::uint32_t((x * 5 + y) & 15);
            texels[y * kSize + x] = static_cast<std::uint16_t>(a << 12 | r << 8 | g << 4 | b);
            widened[y * kSize + x] = (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
        }
    }
    Texture* texture = makeTexture(kSize, kSize, Format::A4R4G4B4, texels.data());
    device->clear(kClearTarget, 0xFF808080, 1.0f, 0);
    device->setTexture(0, texture);
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, kFactorSrcAlpha);
    device->setRenderState(RenderState::DestBlend, kFactorInvSrcAlpha);
    const float l = 40 - 0.5f;
    const float t = 30 - 0.5f;
    drawVertices(kFvfXyzRhw | kFvfTex1, {{l, t, 0, 1, {}, 0, 0, 0},
                                         {l + kSize, t, 0, 1, {}, 0, 1, 0},
                                         {l, t + kSize, 0, 1, {}, 0, 0, 1},
                                         {l + kSize, t + kSize, 0, 1, {}, 0, 1, 1}});
    const golden::Image expected = referenceFrame([&] {
        glClearColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 800, 0, 600, -1, 1);
        std::vector<std::uint32_t> bottomUp(widened.size());
        for (int row = 0; row < kSize; ++row) {
            std::copy_n(widened.begin() + row * kSize, kSize,
                        bottomUp.begin() + (kSize - 1 - row) * kSize);
        }
        glRasterPos2i(40, 600 - 30 - kSize);
        glDrawPixels(kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    });
    EXPECT_TRUE(sameImage("texture_4444", frame(), expected, {1, 0.0}));
    device->setTexture(0, nullptr);
    texture->release();
}

} // namespace
} // namespace d3dtest
