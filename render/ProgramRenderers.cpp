/*
 * Creates the concrete renderers behind the Renderer interface and passes a window on to whichever
 * one is in use, chosen by kind().
 */
#include "render/ProgramRenderers.h"

#include "render/D3D8Renderer.h"
#include "render/GLRenderer.h"

std::unique_ptr<Renderer> ProgramRenderers::createD3D8Renderer(int width, int height) {
    return std::make_unique<D3D8Renderer>(std::uint32_t(width), std::uint32_t(height));
}

std::unique_ptr<Renderer> ProgramRenderers::createGLRenderer(int width, int height) {
    return std::make_unique<GLRenderer>(std::uint32_t(width), std::uint32_t(height));
}

// static_cast checks nothing at run time, so kind() must match the concrete class. For a kind
// other than these two the window is ignored.
void ProgramRenderers::setDeviceWindow(Renderer& renderer, os::NativeWindow* window) {
    if (renderer.kind() == kRendererKindOpenGL) {
        static_cast<GLRenderer&>(renderer).setDeviceWindow(window);
    } else if (renderer.kind() == kRendererKindD3D8) {
        auto& d3d = static_cast<D3D8Renderer&>(renderer);
        d3d.setDeviceWindow(window);
        d3d.setFullScreen(gFullScreen);
    }
}

int ProgramRenderers::direct3DDetailLevel() {
    return gD3DCapabilityLevel;
}
