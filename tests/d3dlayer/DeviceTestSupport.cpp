/*
 * Builds the device that the layer's tests run on, fills its buffers and textures, and produces
 * the pictures they compare. A test's fixture creates the API object and device on a made-up
 * adapter, and its helpers lock, fill and draw resources through that device. The expected picture
 * comes from plain OpenGL calls in a separate context shared by the whole run, and sameImage sets
 * the two frames against each other. The caller owns what the make functions return and must
 * release it before the fixture destroys the device.
 */
#include "tests/d3dlayer/DeviceTestSupport.h"

#include <GL/gl.h>

#include <cstring>

#include "os/gl/GLContext.h"

namespace d3dtest {

AdapterConfig testAdapter() {
    AdapterConfig config;
    config.desktop = DisplayMode{1280, 1024, 60, Format::X8R8G8B8};
    config.modes = {
        DisplayMode{640, 480, 60, Format::R5G6B5},     DisplayMode{800, 600, 60, Format::R5G6B5},
        DisplayMode{800, 600, 60, Format::X8R8G8B8},   DisplayMode{1024, 768, 60, Format::X8R8G8B8},
        DisplayMode{1280, 1024, 60, Format::X8R8G8B8},
    };
    // The fixture creates its device with hardware vertex processing, which needs an adapter that
    // reports hardware transform and lighting.
    config.caps.devCaps = kDevCapsHwTransformAndLight;
    config.caps.vertexShaderMajor = 1;
    config.caps.pixelShaderMajor = 1;
    return config;
}

PresentParameters windowedParams(os::NativeWindow* window) {
    PresentParameters p;
    p.backBufferWidth = 800;
    p.backBufferHeight = 600;
    // A windowed Direct3D 8 device shares the desktop's format, so this has to stay equal to the
    // format in testAdapter.
    p.backBufferFormat = Format::X8R8G8B8;
    p.deviceWindow = window;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = Format::D16;
    return p;
}

// Writes the parts in the order a flexible vertex format lays them out: position, rhw, normal,
// diffuse, texture coordinates. The position is always written, and a part whose bit is not set
// takes no room. With kFvfXyzRhw and kFvfDiffuse a vertex takes 12 + 4 + 4 = 20 bytes.
std::vector<std::uint8_t> pack(std::uint32_t fvf, const std::vector<Vertex>& vertices) {
    std::vector<std::uint8_t> out;
    const auto put = [&out](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (const Vertex& v : vertices) {
        put(&v.x, 4);
        put(&v.y, 4);
        put(&v.z, 4);
        if (fvf & kFvfXyzRhw) {
            put(&v.rhw, 4);
        }
        if (fvf & kFvfNormal) {
            put(&v.normal, 12);
        }
        if (fvf & kFvfDiffuse) {
            put(&v.diffuse, 4);
        }
        if (fvf & kFvfTex1) {
            put(&v.u, 4);
            put(&v.v, 4);
        }
    }
    return out;
}

void DeviceTest::SetUp() {
    // The adapter is set before the API object is created, so that the object is made with the
    // test adapter in place.
    setAdapterForTest(testAdapter());
    d3d = direct3DCreate8(kSdkVersion);
    ASSERT_TRUE(d3d);
    ASSERT_EQ(d3d->createDevice(0, DeviceType::Hardware, nullptr,
                                kCreateHardwareVertexProcessing | kCreateMultithreaded,
                                windowedParams(), device),
              Result::Ok);
    ASSERT_TRUE(device);
}

void DeviceTest::TearDown() {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the device may be null
    // here.
    if (device) {
        // The counters live in the device and must be read before it is reset. A test that breaks
        // a rule on purpose raises the expected number beforehand. After that the order undoes
        // SetUp: device, API object, adapter.
        const DeviceCounters counters = device->counters();
        EXPECT_EQ(counters.sceneRuleViolations, expectedSceneRuleViolations);
        EXPECT_EQ(counters.glCallsOffDeviceThread, expectedCallsOffDeviceThread);
    }
    device.reset();
    d3d.reset();
    clearAdapterForTest();
}

VertexBuffer* DeviceTest::makeVertices(std::uint32_t fvf, const std::vector<Vertex>& vertices,
                                       Pool pool) {
    const std::vector<std::uint8_t> bytes = pack(fvf, vertices);
    VertexBuffer* buffer = nullptr;
    // Dynamic usage goes with the default pool only; Direct3D 8 refuses it for managed resources.
    const std::uint32_t usage = kUsageWriteOnly | (pool == Pool::Default ? kUsageDynamic : 0);
    EXPECT_EQ(device->createVertexBuffer(static_cast<std::uint32_t>(bytes.size()), usage, fvf, pool,
                                         buffer),
              Result::Ok);
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    EXPECT_EQ(buffer->lock(0, 0, data, 0), Result::Ok);
    std::memcpy(data, bytes.data(), bytes.size());
    EXPECT_EQ(buffer->unlock(), Result::Ok);
    return buffer;
}

IndexBuffer* DeviceTest::makeIndices(const std::vector<std::uint16_t>& indices, Pool pool) {
    IndexBuffer* buffer = nullptr;
    const auto bytes = static_cast<std::uint32_t>(indices.size() * 2);
    EXPECT_EQ(device->createIndexBuffer(bytes, kUsageWriteOnly, Format::Index16, pool, buffer),
              Result::Ok);
    void* data = nullptr;
    EXPECT_EQ(buffer->lock(0, 0, data, 0), Result::Ok);
    std::memcpy(data, indices.data(), bytes);
    EXPECT_EQ(buffer->unlock(), Result::Ok);
    return buffer;
}

Texture* DeviceTest::makeTexture(std::uint32_t width, std::uint32_t height, Format format,
                                 const void* texels, std::uint32_t usage) {
    Texture* texture = nullptr;
    EXPECT_EQ(device->createTexture(width, height, 1, usage, format, Pool::Managed, texture),
              Result::Ok);
    LockedRect rect;
    EXPECT_EQ(texture->lockRect(0, rect, nullptr, 0), Result::Ok);
    // The source rows are packed without gaps, while the locked level advances by its pitch, which
    // may be larger. Copying row by row keeps the two apart: a row of 4 texels at 4 bytes each
    // copies 16 bytes, whatever the pitch.
    const std::size_t row = std::size_t{width} * textureTexelBytes(format);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(rect.bits) + y * std::size_t(rect.pitch),
                    static_cast<const std::uint8_t*>(texels) + y * row, row);
    }
    EXPECT_EQ(texture->unlockRect(0), Result::Ok);
    return texture;
}

void DeviceTest::drawVertices(std::uint32_t fvf, const std::vector<Vertex>& vertices,
                              PrimitiveType type) {
    VertexBuffer* buffer = makeVertices(fvf, vertices);
    ASSERT_EQ(device->setStreamSource(0, buffer, vertexStride(fvf)), Result::Ok);
    ASSERT_EQ(device->setVertexFormat(fvf), Result::Ok);
    const auto n = static_cast<std::uint32_t>(vertices.size());
    // Six vertices make 4 triangles as a strip and 2 as a triangle list. Any other type is counted
    // as a line list, two vertices to a line, and the strip count expects at least two vertices
    // because it is unsigned.
    const std::uint32_t primitives = type == PrimitiveType::TriangleStrip  ? n - 2
                                     : type == PrimitiveType::TriangleList ? n / 3
                                                                           : n / 2;
    // The helper opens and closes its own scene, so it must be called outside one.
    ASSERT_EQ(device->beginScene(), Result::Ok);
    EXPECT_EQ(device->drawPrimitive(type, 0, primitives), Result::Ok);
    ASSERT_EQ(device->endScene(), Result::Ok);
    // The stream is unbound first, so the device no longer refers to the buffer when it is
    // released.
    device->setStreamSource(0, nullptr, 0);
    buffer->release();
}

golden::Image DeviceTest::frame() const {
    golden::Image image;
    image.width = os::kFrameWidth;
    image.height = os::kFrameHeight;
    EXPECT_TRUE(os::readFrameRGBA(device->renderingContext(), image.rgba));
    return image;
}

namespace {
// Names gathered by keepReferenceTexture while a reference draws; referenceFrame deletes them and
// empties the list while the context that owns them is still current.
std::vector<GLuint> sReferenceTextures;
}

void keepReferenceTexture(std::uint32_t name) {
    sReferenceTextures.push_back(name);
}

golden::Image referenceFrame(const std::function<void()>& draw) {
    // One context for every reference of the run, made on first use: its state is set back
    // to the defaults below and by the pushed attributes.
    static os::GLContext* const sContext = [] {
        os::GLDeviceContext* dc = os::getDC(nullptr);
        os::PixelFormatDescriptor pfd;
        pfd.flags = os::kPfdSupportOpenGL | os::kPfdDoubleBuffer;
        pfd.colorBits = 24;
        pfd.depthBits = 16;
        // A device context needs its pixel format before an OpenGL context can be created on it.
        os::setPixelFormat(dc, os::choosePixelFormat(dc, pfd), pfd);
        os::GLContext* context = os::createContext(dc);
        os::releaseDC(dc);
        return context;
    }();
    golden::Image image;
    EXPECT_NE(sContext, nullptr);
    os::GLDeviceContext* dc = os::getDC(nullptr);
    if (sContext && os::makeCurrent(dc, sContext)) {
        // The pushed attributes do not cover the matrices themselves, so each of the three stacks
        // is pushed separately and popped again below.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glViewport(0, 0, os::kFrameWidth, os::kFrameHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DITHER);
        // Pixel store settings are client state and lie outside glPushAttrib, so this is set for
        // every reference. With an alignment of 1, packed rows of any width upload without
        // padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        draw();
        glFinish();
        image.width = os::kFrameWidth;
        image.height = os::kFrameHeight;
        // The frame is read before any state is put back and while the context is still current.
        EXPECT_TRUE(os::readFrameRGBA(sContext, image.rgba));
        glDeleteTextures(static_cast<GLsizei>(sReferenceTextures.size()),
                         sReferenceTextures.data());
        sReferenceTextures.clear();
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        // Catches an OpenGL error left by the reference's own drawing, which might otherwise show
        // only as an odd picture.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    os::makeCurrent(nullptr, nullptr);
    os::releaseDC(dc);
    return image;
}

::testing::AssertionResult sameImage(const std::string& name, const golden::Image& actual,
                                     const golden::Image& expected,
                                     const golden::Tolerance& tolerance) {
    const golden::Comparison c = golden::compare(actual, expected, tolerance);
    if (c.matches) {
        return ::testing::AssertionSuccess();
    }
    golden::savePng(name + "_actual.png", actual);
    golden::savePng(name + "_expected.png", expected);
    // A difference picture needs pixels in matching places, so it is written only for images of
    // equal size.
    if (c.sameSize) {
        golden::savePng(name + "_diff.png", golden::differenceImage(actual, expected, tolerance));
    }
    return ::testing::AssertionFailure()
           << name << ": " << c.pixelsOver << " of " << c.pixelCount
           << " pixels differ beyond the tolerance (largest difference " << c.maxDifference
           << "); pictures written as " << name << "_*.png";
}

std::uint32_t pixelAt(const golden::Image& image, int x, int y) {
    // Four bytes a pixel, rows from the top: pixel (30, 30) of an 800 wide image starts at (30 *
    // 800 + 30) * 4 = 96120. The position must lie inside the image, as it is not checked.
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return std::uint32_t(image.rgba[i]) << 24 | std::uint32_t(image.rgba[i + 1]) << 16 |
           std::uint32_t(image.rgba[i + 2]) << 8 | image.rgba[i + 3];
}

} // namespace d3dtest
