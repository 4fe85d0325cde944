/*
 * Answers the Direct3D layer's questions about its one display adapter from either of two sources:
 * a configuration built from os/window at the time of the query, or a test configuration that
 * replaces it. The detail functions take one mutex, let current() pick the source, and copy their
 * answer out before unlocking. A full-screen mode, set by the device, lies over the desktop mode
 * of both sources. Injected failures exist only in the test configuration, where the take
 * functions count them down.
 */
#include "os/d3d8/Adapter.h"

#include <algorithm>
#include <mutex>

#include "os/d3d8/Adapter_local.h"
#include "os/window/DisplayMode.h"

namespace os::d3d8 {

namespace {

// Guards the three variables below. It is not recursive, so code holding it calls current() and
// takeFailure() but none of the locking functions; displayAdapter() takes no lock for this reason.
std::mutex sMutex;
bool sOverridden = false;
AdapterConfig sTest;
// Setting or clearing the test adapter leaves this alone, so a full-screen device's mode outlasts
// a change of adapter.
std::optional<DisplayMode> sFullScreen;

// Negative values become 0 before the cast to unsigned; a width of -1 would otherwise turn into
// 4294967295. addMode then drops a mode whose width or height is 0.
DisplayMode fromOs(const os::DisplayMode& mode) {
    DisplayMode out;
    out.width = static_cast<std::uint32_t>(std::max(mode.width, 0));
    out.height = static_cast<std::uint32_t>(std::max(mode.height, 0));
    out.refreshRate = static_cast<std::uint32_t>(std::max(mode.refreshHz, 0));
    out.format = formatForDisplayBits(mode.bitsPerPixel);
    return out;
}

// The refresh rate is left out: 800 x 600 at 75 Hz is the same mode as 800 x 600 at 60 Hz in the
// same format, and the one listed first stays.
bool sameMode(const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.format == b.format;
}

void addMode(std::vector<DisplayMode>& modes, const DisplayMode& mode) {
    if (mode.format == Format::Unknown || mode.width == 0 || mode.height == 0) {
        return;
    }
    for (const DisplayMode& m : modes) {
        if (sameMode(m, mode)) {
            return;
        }
    }
    modes.push_back(mode);
}

Caps hardwareCaps() {
    Caps caps;
    caps.devCaps = kDevCapsHwTransformAndLight;
    caps.vertexShaderMajor = 1;
    caps.pixelShaderMajor = 1;
    return caps;
}

// The adapter in force; the caller holds sMutex. The display's adapter is read again on every
// use (main thread: it asks the window system), so a test's os/window modes show through it.
AdapterConfig& current() {
    if (!sOverridden) {
        // Static so that a reference can be returned. The next call overwrites it, so the
        // reference must not be used after sMutex is released.
        static AdapterConfig sDisplay;
        sDisplay = displayAdapter();
        return sDisplay;
    }
    return sTest;
}

// A count of 2 fails two calls and then stays at 0; a negative count is not changed, so it fails
// every call.
bool takeFailure(int& count) {
    if (count == 0) {
        return false;
    }
    if (count > 0) {
        --count;
    }
    return true;
}

} // namespace

AdapterConfig displayAdapter() {
    AdapterConfig config;
    os::DisplayMode desktop;
    if (os::desktopDisplayMode(desktop)) {
        config.desktop = fromOs(desktop);
    }
    os::DisplayMode listed;
    // Ends at the first index os/window refuses. These modes go in before the virtual ones, so a
    // listed mode keeps its own refresh rate and the virtual one of the same size and format is
    // dropped.
    for (int i = 0; os::displayModeAt(i, listed); ++i) {
        addMode(config.modes, fromOs(listed));
    }
    constexpr std::uint32_t kVirtualSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const Format format : {Format::R5G6B5, Format::X8R8G8B8}) {
        for (const auto& size : kVirtualSizes) {
            addMode(config.modes, DisplayMode{size[0], size[1], 60, format});
        }
        // Without a readable desktop size this adds nothing, as addMode refuses a zero size.
        addMode(config.modes,
                DisplayMode{config.desktop.width, config.desktop.height,
                            config.desktop.refreshRate ? config.desktop.refreshRate : 60, format});
    }
    config.caps = hardwareCaps();
    return config;
}

void setAdapterForTest(const AdapterConfig& config) {
    const std::lock_guard<std::mutex> lock(sMutex);
    sOverridden = true;
    sTest = config;
}

void clearAdapterForTest() {
    const std::lock_guard<std::mutex> lock(sMutex);
    sOverridden = false;
    sTest = AdapterConfig{};
}

namespace detail {

bool adapterDisplayMode(DisplayMode& out) {
    const std::lock_guard<std::mutex> lock(sMutex);
    // An injected failure returns before out is written.
    if (sOverridden && takeFailure(sTest.displayModeReadFailures)) {
        return false;
    }
    // With a full-screen mode set, current() is not evaluated and the window system is not asked.
    out = sFullScreen ? *sFullScreen : current().desktop;
    return out.format != Format::Unknown;
}

bool adapterCurrentMode(DisplayMode& out) {
    const std::lock_guard<std::mutex> lock(sMutex);
    out = sFullScreen ? *sFullScreen : current().desktop;
    return out.format != Format::Unknown;
}

bool adapterDesktopMode(DisplayMode& out) {
    const std::lock_guard<std::mutex> lock(sMutex);
    out = current().desktop;
    return out.format != Format::Unknown;
}

std::uint32_t adapterModeCount() {
    const std::lock_guard<std::mutex> lock(sMutex);
    return static_cast<std::uint32_t>(current().modes.size());
}

bool adapterModeAt(std::uint32_t index, DisplayMode& out) {
    const std::lock_guard<std::mutex> lock(sMutex);
    const AdapterConfig& adapter = current();
    // An unreadable mode still counts in adapterModeCount, so a caller walking the indices must go
    // on after a false inside the range.
    if (index >= adapter.modes.size() ||
        std::find(adapter.unreadableModes.begin(), adapter.unreadableModes.end(), index) !=
            adapter.unreadableModes.end()) {
        return false;
    }
    out = adapter.modes[index];
    return true;
}

bool adapterHasMode(std::uint32_t width, std::uint32_t height, Format format,
                    std::uint32_t refreshRate) {
    const std::lock_guard<std::mutex> lock(sMutex);
    for (const DisplayMode& mode : current().modes) {
        if (mode.width == width && mode.height == height && mode.format == format &&
            (refreshRate == 0 || mode.refreshRate == refreshRate)) {
            return true;
        }
    }
    return false;
}

Caps adapterCaps() {
    const std::lock_guard<std::mutex> lock(sMutex);
    // Avoids current(), so asking for the capabilities never reads the display.
    return sOverridden ? sTest.caps : hardwareCaps();
}

// The display's adapter injects no failures, so the queries below never read the display:
// resources are created on any thread.
bool adapterCreationFails(std::uint32_t behaviourFlags, Format depthFormat) {
    const std::lock_guard<std::mutex> lock(sMutex);
    if (!sOverridden) {
        return false;
    }
    const AdapterConfig& adapter = sTest;
    const auto& flags = adapter.failingBehaviourFlags;
    const auto& depths = adapter.failingDepthFormats;
    // The behaviour flags are compared as a whole word, not bit by bit, and a match is not used
    // up: the same request fails each time.
    return std::find(flags.begin(), flags.end(), behaviourFlags) != flags.end() ||
           std::find(depths.begin(), depths.end(), depthFormat) != depths.end();
}

bool takeBufferCreationFailure() {
    const std::lock_guard<std::mutex> lock(sMutex);
    return sOverridden && takeFailure(sTest.bufferCreationFailures);
}

bool takeTextureCreationFailure() {
    const std::lock_guard<std::mutex> lock(sMutex);
    return sOverridden && takeFailure(sTest.textureCreationFailures);
}

void setFullScreenMode(const std::optional<DisplayMode>& mode) {
    const std::lock_guard<std::mutex> lock(sMutex);
    sFullScreen = mode;
}

} // namespace detail

} // namespace os::d3d8
