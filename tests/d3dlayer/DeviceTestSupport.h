#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/d3d8/Adapter.h"
#include "os/d3d8/Device.h"
#include "os/d3d8/Direct3D.h"
#include "tools/golden_support/Golden.h"

namespace d3dtest {

using namespace os::d3d8;

// A desktop of 1280 x 1024 in X8R8G8B8 with a few full-screen modes, and a hardware device.
AdapterConfig testAdapter();
// Windowed 800 x 600 on the desktop's format, with a D16 depth buffer, on window (null: the
// windowless frame).
PresentParameters windowedParams(os::NativeWindow* window = nullptr);

// One vertex in every part a format may have; pack() keeps the parts of a format.
using Vertex = CapturedVertex;
// A vertex at (x, y, z) with every other part at its default.
inline Vertex at(float x, float y, float z = 0.0f) {
    Vertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
std::vector<std::uint8_t> pack(std::uint32_t fvf, const std::vector<Vertex>& vertices);

// The API object and a windowless device on the test adapter, with drawing helpers and the
// frame read back. Every test ends without a scene-rule violation (unless it counts them itself)
// and without a call that would have reached OpenGL from another thread.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A vertex buffer holding vertices in fvf (pool Managed or Default; Default is dynamic).
    VertexBuffer* makeVertices(std::uint32_t fvf, const std::vector<Vertex>& vertices,
                               Pool pool = Pool::Managed);
    IndexBuffer* makeIndices(const std::vector<std::uint16_t>& indices, Pool pool = Pool::Managed);
    // A managed texture of width x height (one level, usage as given) whose level 0 holds
    // texels (A8R8G8B8 words or A4R4G4B4 halves, row after row).
    Texture* makeTexture(std::uint32_t width, std::uint32_t height, Format format,
                         const void* texels, std::uint32_t usage = 0);
    // Draws vertices as a triangle strip (or type) in fvf inside a scene: a buffer is made,
    // set, drawn and released.
    void drawVertices(std::uint32_t fvf, const std::vector<Vertex>& vertices,
                      PrimitiveType type = PrimitiveType::TriangleStrip);
    // The device's frame, rows top-down.
    golden::Image frame() const;

    std::unique_ptr<Direct3D> d3d;
    std::unique_ptr<Device> device;
    std::uint64_t expectedSceneRuleViolations = 0;
    std::uint64_t expectedCallsOffDeviceThread = 0;
};

// Draws with plain OpenGL in a context of its own (an 800 x 600 frame cleared to opaque black,
// viewport over it, every matrix the identity, every other state as OpenGL starts), and returns
// the frame, rows top-down. The device's context is made current again by its next call.
golden::Image referenceFrame(const std::function<void()>& draw);
// A texture made inside a reference's drawing, deleted when that reference is done.
void keepReferenceTexture(std::uint32_t name);

// Compares the device's picture with the reference; on a mismatch writes <name>_actual.png,
// <name>_expected.png and <name>_diff.png into the test's build folder.
::testing::AssertionResult sameImage(const std::string& name, const golden::Image& actual,
                                     const golden::Image& expected,
                                     const golden::Tolerance& tolerance = {});

// R, G, B, A of pixel (x, y) as 0xRRGGBBAA.
std::uint32_t pixelAt(const golden::Image& image, int x, int y);

} // namespace d3dtest
