#include <memory>

#include "editor/EditorScreen.h"
#include "editor/UndoHistory.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "render/D3D8Renderer.h"
#include "render/GLRenderer.h"
#include "shell/BuildAfterLoading.h"
#include "shell/Game.h"
#include "shell/GameParts.h"
#include "ui/UiElement.h"

namespace {

// The program's parts for the application main: the two renderers, the game's application
// object and its loader's outcome.
class ProgramFactories final : public ShellFactories {
public:
    std::unique_ptr<Renderer> createD3D8Renderer(int width, int height) override {
        return std::make_unique<D3D8Renderer>(static_cast<std::uint32_t>(width),
                                              static_cast<std::uint32_t>(height));
    }
    std::unique_ptr<Renderer> createGLRenderer(int width, int height) override {
        return std::make_unique<GLRenderer>(static_cast<std::uint32_t>(width),
                                            static_cast<std::uint32_t>(height));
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
    std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) override {
        return ::createGameApp(&renderer);
    }
    bool loaderFailed() override { return ::loaderFailed(); }
};


} // namespace

int main(int argc, char** argv) {
    UiRootHooks uiHooks;
    uiHooks.start = startUiRoot;
    uiHooks.stop = stopUiRoot;
    setUiRootHooks(uiHooks);

    setGameParts(programGameParts());
    // Every level marked modified with a snapshot, and every level a level set writes, goes to
    // the editor's undo history.
    installUndoHistory();
    // The shell makes the editor screen, and the front end opens levels in it, through the
    // editor's hooks.
    installEditorScreen();

    ProgramFactories factories;
    return runMain(factories, argc, argv);
}
