#include <memory>

#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "shell/BuildAfterLoading.h"
#include "shell/FrontEndEditor.h"
#include "shell/Game.h"
#include "shell/GameParts.h"
#include "ui/UiElement.h"

namespace {

// The program's parts for the application main: the OpenGL renderer (this build has no
// Direct3D 8 backend, so the choice falls back to OpenGL), the game's application object and its
// loader's outcome.
class ProgramFactories final : public ShellFactories {
public:
    std::unique_ptr<Renderer> createD3D8Renderer(int width, int height) override {
        (void)width;
        (void)height;
        return nullptr;
    }
    std::unique_ptr<Renderer> createGLRenderer(int width, int height) override {
        return std::make_unique<GLRenderer>(static_cast<std::uint32_t>(width),
                                            static_cast<std::uint32_t>(height));
    }
    void setDeviceWindow(Renderer& renderer, os::NativeWindow* window) override {
        if (renderer.kind() == kRendererKindOpenGL) {
            static_cast<GLRenderer&>(renderer).setDeviceWindow(window);
        }
    }
    std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) override {
        return ::createGameApp(&renderer);
    }
    bool loaderFailed() override { return ::loaderFailed(); }
};

// The editor as the front end reaches it: the level handed over and the undo history.
FrontEndEditor editorParts() {
    FrontEndEditor editor;
    editor.editedLevel = [] { return gEditor.editedLevel; };
    editor.setEditedLevel = [](Level* level) { gEditor.editedLevel = level; };
    editor.resetUndo = resetUndo;
    editor.clearUndo = clearUndoHistory;
    editor.freeUndo = freeUndoHistory;
    return editor;
}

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
    setFrontEndEditor(editorParts());

    ProgramFactories factories;
    return runMain(factories, argc, argv);
}
