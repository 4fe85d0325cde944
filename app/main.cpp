#include <memory>

#include "editor/EditorScreen.h"
#include "editor/UndoHistory.h"
#include "os/system/Memory.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "render/ProgramRenderers.h"
#include "shell/BuildAfterLoading.h"
#include "shell/Game.h"
#include "shell/GameParts.h"
#include "ui/UiElement.h"

namespace {

// The program's parts for the application main: the two renderers, the game's application
// object and its loader's outcome.
class ProgramFactories final : public ProgramRenderers {
public:
    std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) override {
        return ::createGameApp(&renderer);
    }
    bool loaderFailed() override { return ::loaderFailed(); }
};


} // namespace

int main(int argc, char** argv) {
    os::keepLargeBlocksSeparate();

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
