#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "os/d3d8/Types.h"

// The Direct3D-8-like API object: the adapter's modes and capabilities, and device creation.
// Main thread (the device it makes belongs to the thread that creates it).
namespace os::d3d8 {

class Device;

// One createDevice call as the adapter saw it.
struct CreateAttempt {
    std::uint32_t behaviourFlags = 0;
    Format depthFormat = Format::Unknown;
    Result result = Result::Ok;
};

class Direct3D {
public:
    Direct3D(const Direct3D&) = delete;
    Direct3D& operator=(const Direct3D&) = delete;

    // 1: one adapter, number 0.
    std::uint32_t adapterCount() const;
    // The display mode of the adapter now (see os/d3d8/Adapter.h). InvalidCall for another
    // adapter; NotAvailable when the mode cannot be read.
    Result adapterDisplayMode(std::uint32_t adapter, DisplayMode& out) const;
    // InvalidCall for another adapter.
    Result deviceCaps(std::uint32_t adapter, DeviceType type, Caps& out) const;
    // Modes of the adapter's list; 0 for another adapter.
    std::uint32_t adapterModeCount(std::uint32_t adapter) const;
    // Mode index of the list. InvalidCall past the end, for another adapter, or for a mode that
    // cannot be read.
    Result enumAdapterModes(std::uint32_t adapter, std::uint32_t index, DisplayMode& out) const;

    // Creates the device of adapter 0 on params.deviceWindow (focusWindow when that is null;
    // both null: the windowless frame, nothing shown), drawing into the os/gl frame of
    // kFrameWidth x kFrameHeight pixels, which is the back buffer.
    // Refused with InvalidCall when: the adapter is not 0; the behaviour flags name no or more
    // than one kind of vertex processing, or other bits; params are malformed (back-buffer count
    // above 1, flags, no depth format of D16, D32, D24S8 with the automatic depth buffer);
    // windowed with a back-buffer format other than the desktop's; full screen in a mode that
    // is not in the list.
    // NotAvailable when: hardware or mixed vertex processing without the transform-and-lighting
    // capability; a back buffer other than the frame's size; no OpenGL context can be made.
    // OutOfVideoMemory for an injected failure (os/d3d8/Adapter.h).
    // On success out holds the device; on failure out is empty.
    Result createDevice(std::uint32_t adapter, DeviceType type, NativeWindow* focusWindow,
                        std::uint32_t behaviourFlags, const PresentParameters& params,
                        std::unique_ptr<Device>& out);

    // Test hook: every createDevice call so far, in order.
    const std::vector<CreateAttempt>& createAttempts() const { return m_attempts; }

private:
    friend std::unique_ptr<Direct3D> direct3DCreate8(std::uint32_t sdkVersion);
    Direct3D() = default;

    std::vector<CreateAttempt> m_attempts;
};

// The API object for interface version sdkVersion; null for any version but kSdkVersion or
// when there is no display to draw on.
std::unique_ptr<Direct3D> direct3DCreate8(std::uint32_t sdkVersion);

} // namespace os::d3d8
