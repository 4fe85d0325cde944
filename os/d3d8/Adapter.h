#pragma once

#include <cstdint>
#include <vector>

#include "os/d3d8/Types.h"

// The one display adapter behind Direct3D: the desktop mode, the display modes, the hardware's
// capabilities, and failures a test can inject into what the adapter does.
//
// By default it reports the display as os/window reads it: the desktop's mode, then the display's
// own modes, then the virtual modes 640 x 480, 800 x 600, 1024 x 768 and the desktop's size in
// R5G6B5 and X8R8G8B8 at 60 Hz (those not listed yet). Full screen never changes the real
// display (a desktop-sized window shows the frame scaled), so a full-screen mode only has to be
// one of the list. The capabilities are those of a hardware device with transform and lighting
// and version 1 shaders (capability level 2 for the renderer).
//
// While a full-screen device exists, the adapter's display mode is that device's mode, as a
// display switched to it would report.
//
// Safe from any thread.
namespace os::d3d8 {

struct AdapterConfig {
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    std::vector<std::uint32_t> unreadableModes; // indices of modes whose enumeration fails
    Caps caps;
    // The next reads of the display mode that fail (Direct3D::adapterDisplayMode).
    int displayModeReadFailures = 0;
    // Direct3D::createDevice fails with OutOfVideoMemory when the behaviour flags are one of
    // these, or the depth format is one of these.
    std::vector<std::uint32_t> failingBehaviourFlags;
    std::vector<Format> failingDepthFormats;
    // The next vertex and index buffer creations that fail with OutOfVideoMemory; negative:
    // every one until the adapter is set again.
    int bufferCreationFailures = 0;
    // The same for textures.
    int textureCreationFailures = 0;
};

// The adapter the display gives, as described above.
AdapterConfig displayAdapter();

// Test hook: replaces the adapter by config until clearAdapterForTest.
void setAdapterForTest(const AdapterConfig& config);
void clearAdapterForTest();

} // namespace os::d3d8
