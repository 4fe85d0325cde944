#pragma once

#include <cstdint>
#include <optional>

#include "os/d3d8/Adapter.h"

// What the Direct3D object and the device ask of the adapter; private to os/d3d8.
namespace os::d3d8::detail {

// The display mode now: a full-screen device's mode while one exists, else the desktop's.
// False when a read failure was injected (each failure is used up by one read).
bool adapterDisplayMode(DisplayMode& out);
// The same without using up an injected failure.
bool adapterCurrentMode(DisplayMode& out);
// The desktop's mode, whatever full-screen device exists; false without a display.
bool adapterDesktopMode(DisplayMode& out);
std::uint32_t adapterModeCount();
// False past the end or for an unreadable mode.
bool adapterModeAt(std::uint32_t index, DisplayMode& out);
// Whether width x height in format (and refresh, unless 0) is one of the modes.
bool adapterHasMode(std::uint32_t width, std::uint32_t height, Format format,
                    std::uint32_t refreshRate);
Caps adapterCaps();
// Whether device creation with these flags or this depth format is made to fail.
bool adapterCreationFails(std::uint32_t behaviourFlags, Format depthFormat);
// Takes one injected buffer or texture creation failure, if any is left.
bool takeBufferCreationFailure();
bool takeTextureCreationFailure();
// The mode of the full-screen device, or none when no device is full screen.
void setFullScreenMode(const std::optional<DisplayMode>& mode);

} // namespace os::d3d8::detail
