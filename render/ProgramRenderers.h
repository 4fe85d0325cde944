#pragma once

#include <memory>

#include "platform/AppMain.h"

// The program's two renderers for the application main, as the program makes them: the Direct3D
// 8 and the OpenGL backend, each told its device window (the Direct3D one also the display mode
// in use, gFullScreen), and the Direct3D detail level the layer found. The program's main and the
// shell probes derive from it and add their game application and the loader's outcome.
class ProgramRenderers : public ShellFactories {
public:
    std::unique_ptr<Renderer> createD3D8Renderer(int width, int height) override;
    std::unique_ptr<Renderer> createGLRenderer(int width, int height) override;
    void setDeviceWindow(Renderer& renderer, os::NativeWindow* window) override;
    int direct3DDetailLevel() override;
};
