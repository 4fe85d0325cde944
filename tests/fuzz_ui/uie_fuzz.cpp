// Feeds arbitrary bytes to the UI definition reader. Whatever it accepts is used as the game
// uses it: every tree is attached under a root, updated and drawn, every action list runs and the
// animations it starts play to their end; then everything is freed.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Stream.h"
#include "platform/InputState.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

namespace {

struct NoHandler {
    void onCommand(int) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1000000) {
        return 0;
    }
    static RecordingRenderer renderer(800, 600);
    auto resources = std::make_unique<UiResources>();
    MemoryStream stream(data, 0, int(size));
    if (!resources->read(stream)) {
        return 0;
    }
    gInput = std::make_unique<InputState>();
    gInput->mouseX = 400;
    gInput->mouseY = 300;
    startUiRoot(800, 600);
    NoHandler handler;
    UiContext context;
    UiAnimationScheduler scheduler(&context);
    context.resources = resources.get();
    context.scheduler = &scheduler;
    context.setHandler(&handler);

    for (int i = 0; i < resources->trees.count() && i < 64; ++i) {
        if (UiElement* tree = resources->trees.get(i)) {
            gUiRoot->addChild(tree);
        }
    }
    for (int i = 0; i < resources->actionLists.count() && i < 64; ++i) {
        context.runActionList(i);
    }
    for (int step = 0; step < 300; ++step) {
        scheduler.advance(100);
        gUiRoot->update(100);
        gUiRoot->render(&renderer);
    }
    renderer.clearCalls();
    scheduler.clear();
    stopUiRoot();
    // Every element belongs to its tree still (animations hide elements inside a tree, never
    // take them out of it), so freeing the trees frees everything.
    resources.reset();
    gInput.reset();
    return 0;
}
