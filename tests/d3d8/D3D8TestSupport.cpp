/*
 * Installs a fake adapter, builds an 800 x 600 renderer and its device on it, and records the
 * draws the device reports. A derived fixture calls makeRenderer from its SetUp, then beginFrame
 * before it draws. TearDown reads the device counters while the device still exists, then drops
 * the renderer and, last, the adapter.
 */
#include "tests/d3d8/D3D8TestSupport.h"

namespace d3d8test {

using namespace os::d3d8;

AdapterConfig testAdapter() {
    AdapterConfig config;
    config.desktop = DisplayMode{1280, 1024, 60, Format::X8R8G8B8};
    config.modes = {DisplayMode{640, 480, 60, Format::R5G6B5},
                    DisplayMode{800, 600, 60, Format::R5G6B5},
                    DisplayMode{800, 600, 60, Format::X8R8G8B8},
                    DisplayMode{1024, 768, 60, Format::X8R8G8B8}};
    config.caps.devCaps = kDevCapsHwTransformAndLight;
    config.caps.vertexShaderMajor = 1;
    config.caps.pixelShaderMajor = 1;
    return config;
}

void RendererTest::SetUp() {}

void RendererTest::makeRenderer(const AdapterConfig& adapter) {
    // The adapter goes in before the renderer, whose init and createDevice read it.
    setAdapterForTest(adapter);
    renderer = std::make_unique<D3D8Renderer>(800, 600);
    ASSERT_TRUE(renderer->init());
    ASSERT_TRUE(renderer->createDevice());
    ASSERT_NE(gD3DDevice, nullptr);
    gD3DDevice->setDrawCapture([this](const CapturedDraw& d) { draws.push_back(d); });
}

void RendererTest::beginFrame() {
    renderer->endFrame();
    ASSERT_TRUE(renderer->beginFrame(nullptr, 0xFF000000, kClearDepth));
    renderer->clearFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
    renderer->begin2D();
    // Cleared last, so that a test counts just its own draws.
    draws.clear();
}

void RendererTest::TearDown() {
    // Either may be null when makeRenderer stopped at a failed assertion.
    if (renderer && gD3DDevice) {
        renderer->endFrame();
        const DeviceCounters c = gD3DDevice->counters();
        EXPECT_EQ(c.sceneRuleViolations, 0u);
        EXPECT_EQ(c.glCallsOffDeviceThread, 0u);
    }
    renderer.reset();
    clearAdapterForTest();
}

} // namespace d3d8test
