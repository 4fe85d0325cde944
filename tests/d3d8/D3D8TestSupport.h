#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/d3d8/Adapter.h"
#include "os/d3d8/Device.h"
#include "render/D3D8Renderer.h"

namespace d3d8test {

// A desktop of 1280 x 1024 in X8R8G8B8 at 60 Hz, the virtual modes at both depths and a
// hardware device with transform and lighting and version 1 shaders.
os::d3d8::AdapterConfig testAdapter();

// A Direct3D 8 renderer on a configured adapter, windowless, with a frame open and every draw
// the device accepts captured. Ends with no scene-rule violation and no call from another thread.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sets the adapter (before the renderer is made); the fixture's default is testAdapter().
    void makeRenderer(const os::d3d8::AdapterConfig& adapter);
    // Opens a frame (presenting the last one) with a clear to opaque black.
    void beginFrame();

    std::unique_ptr<D3D8Renderer> renderer;
    std::vector<os::d3d8::CapturedDraw> draws;
};

} // namespace d3d8test
