/*
 * Answers questions about the single adapter and creates devices on it. Adapter data comes from
 * the detail functions, and the adapter number is checked before they are asked. Device creation
 * is a chain of checks in which the first failure decides the result, and each attempt is logged
 * whatever its outcome.
 */
#include "os/d3d8/Direct3D.h"

#include "os/d3d8/Adapter_local.h"
#include "os/d3d8/Device.h"
#include "os/window/Window.h"

namespace os::d3d8 {

namespace {

constexpr std::uint32_t kVertexProcessingFlags = kCreateSoftwareVertexProcessing |
                                                 kCreateHardwareVertexProcessing |
                                                 kCreateMixedVertexProcessing;

// Requires exactly one kind of vertex processing: the equality tests refuse both none and a
// combination of two. Malformed flags give InvalidCall before the capability is looked at, so
// NotAvailable means well-formed flags that this adapter cannot serve.
Result checkBehaviourFlags(std::uint32_t flags) {
    if (flags & ~(kVertexProcessingFlags | kCreateMultithreaded | kCreateDisableDriverManagement)) {
        return Result::InvalidCall;
    }
    const std::uint32_t processing = flags & kVertexProcessingFlags;
    if (processing != kCreateSoftwareVertexProcessing &&
        processing != kCreateHardwareVertexProcessing &&
        processing != kCreateMixedVertexProcessing) {
        return Result::InvalidCall;
    }
    if (processing != kCreateSoftwareVertexProcessing &&
        !(detail::adapterCaps().devCaps & kDevCapsHwTransformAndLight)) {
        return Result::NotAvailable;
    }
    return Result::Ok;
}

} // namespace

std::unique_ptr<Direct3D> direct3DCreate8(std::uint32_t sdkVersion) {
    // The version is tested first, so a wrong one returns without starting the window system.
    if (sdkVersion != kSdkVersion || !os::initWindowSystem()) {
        return nullptr;
    }
    return std::unique_ptr<Direct3D>(new Direct3D());
}

std::uint32_t Direct3D::adapterCount() const {
    return 1;
}

Result Direct3D::adapterDisplayMode(std::uint32_t adapter, DisplayMode& out) const {
    if (adapter != 0) {
        return Result::InvalidCall;
    }
    return detail::adapterDisplayMode(out) ? Result::Ok : Result::NotAvailable;
}

// The device type is ignored: the same capabilities are reported for all of them.
Result Direct3D::deviceCaps(std::uint32_t adapter, DeviceType, Caps& out) const {
    if (adapter != 0) {
        return Result::InvalidCall;
    }
    out = detail::adapterCaps();
    return Result::Ok;
}

std::uint32_t Direct3D::adapterModeCount(std::uint32_t adapter) const {
    return adapter == 0 ? detail::adapterModeCount() : 0;
}

Result Direct3D::enumAdapterModes(std::uint32_t adapter, std::uint32_t index,
                                  DisplayMode& out) const {
    if (adapter != 0 || !detail::adapterModeAt(index, out)) {
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result Direct3D::createDevice(std::uint32_t adapter, DeviceType, NativeWindow* focusWindow,
                              std::uint32_t behaviourFlags, const PresentParameters& params,
                              std::unique_ptr<Device>& out) {
    // Emptied before any check, so a device the caller still held in out is destroyed first, even
    // if this call then fails.
    out.reset();
    PresentParameters resolved = params;
    if (!resolved.deviceWindow) {
        resolved.deviceWindow = focusWindow;
    }
    Result result = adapter == 0 ? checkBehaviourFlags(behaviourFlags) : Result::InvalidCall;
    if (result == Result::Ok) {
        result = Device::checkPresentParameters(resolved);
    }
    // Asked only once the arguments have passed, so an injected failure never hides an
    // InvalidCall.
    if (result == Result::Ok &&
        detail::adapterCreationFails(behaviourFlags, resolved.autoDepthStencilFormat)) {
        result = Result::OutOfVideoMemory;
    }
    if (result == Result::Ok) {
        std::unique_ptr<Device> device(new Device(resolved));
        // When no context can be made, the local pointer destroys the device at the end of this
        // block and out stays empty.
        if (device->createContext(resolved)) {
            out = std::move(device);
        } else {
            result = Result::NotAvailable;
        }
    }
    m_attempts.push_back(CreateAttempt{behaviourFlags, resolved.autoDepthStencilFormat, result});
    return result;
}

} // namespace os::d3d8
