/*
 * Turns a backend's short name into an enum value and back, and builds the matching renderer. The
 * window is set before the device is created.
 */
#include "tools/probe_support/ProbeRenderer.h"

#include "render/D3D8Renderer.h"
#include "render/GLRenderer.h"
#include "tools/probe_support/FrameGrab.h"

// The match is exact, so "GL" is refused, and out keeps its old value on failure.
bool parseProbeBackend(const std::string& text, ProbeBackend& out) {
    if (text == "gl") {
        out = ProbeBackend::OpenGL;
        return true;
    }
    if (text == "d3d8") {
        out = ProbeBackend::Direct3D8;
        return true;
    }
    return false;
}

const char* probeBackendName(ProbeBackend backend) {
    return backend == ProbeBackend::OpenGL ? "gl" : "d3d8";
}

std::unique_ptr<Renderer> makeProbeRenderer(ProbeBackend backend, os::NativeWindow* window,
                                            std::string& error) {
    if (backend == ProbeBackend::OpenGL) {
        auto renderer = std::make_unique<GLRenderer>(800, 600);
        renderer->setDeviceWindow(window);
        if (!startHeadlessRenderer(*renderer, error)) {
            return nullptr;
        }
        return renderer;
    }
    // Calls init and createDevice itself, so that each failure gets its own error text. On an
    // early return the unique_ptr destroys the half-started renderer.
    auto renderer = std::make_unique<D3D8Renderer>(800, 600);
    renderer->setDeviceWindow(window);
    if (!renderer->init()) {
        error = "cannot start Direct3D 8";
        return nullptr;
    }
    if (!renderer->createDevice()) {
        error = "cannot create the Direct3D 8 device";
        return nullptr;
    }
    return renderer;
}
