#pragma once

#include <memory>

#include "platform/AppMain.h"
#include "platform/Window.h"
#include "render/D3D8Renderer.h"
#include "render/GLRenderer.h"

// The program's two renderers for the application main, as the program makes them: the probes
// of this folder add their game application and the loader's outcome.
class ProgramRenderers : public ShellFactories {
public:
    std::unique_ptr<Renderer> createD3D8Renderer(int width, int height) override {
        return std::make_unique<D3D8Renderer>(std::uint32_t(width), std::uint32_t(height));
    }
    std::unique_ptr<Renderer> createGLRenderer(int width, int height) override {
        return std::make_unique<GLRenderer>(std::uint32_t(width), std::uint32_t(height));
    }
    void setDeviceWindow(Renderer& renderer, os::NativeWindow* window) override {
        if (renderer.kind() == kRendererKindOpenGL) {
            static_cast<GLRenderer&>(renderer).setDeviceWindow(window);
        } else if (renderer.kind() == kRendererKindD3D8) {
            auto& d3d = static_cast<D3D8Renderer&>(renderer);
            d3d.setDeviceWindow(window);
            d3d.setFullScreen(gFullScreen);
        }
    }
    int direct3DDetailLevel() override { return gD3DCapabilityLevel; }
};
