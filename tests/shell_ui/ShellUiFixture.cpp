/*
 * Builds a headless user interface for tests and takes it down again. The constructor publishes
 * one resource set, context and scheduler through globals, steps() moves time on, and the
 * destructor withdraws them. A resource set comes either from compiled UI sources, passed through
 * a memory stream, or from a test's own function, which can use the simple font made here.
 */
#include "tests/shell_ui/ShellUiFixture.h"

#include <gtest/gtest.h>

#include "core/Stream.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "tools/uic/compiler/UicCompiler.h"
#include "ui/BitmapFont.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

// The member renderer is declared before resources, so it already exists when makeResources runs
// and creates textures.
ShellUi::ShellUi(const std::function<std::unique_ptr<UiResources>()>& makeResources)
    : resources(makeResources()) {
    startUiRoot(800, 600);
    gInput = std::make_unique<InputState>();
    context.resources = resources.get();
    context.scheduler = &scheduler;
    gUiResources = resources.get();
    gUiContext = &context;
    gUiAnimations = &scheduler;
}

// Pending animations and the global pointers go while the UI still stands. The resources are freed
// here, before the renderer, which as the first member is destroyed last.
ShellUi::~ShellUi() {
    scheduler.clear();
    gUiAnimations = nullptr;
    gUiContext = nullptr;
    stopUiRoot();
    gUiResources = nullptr;
    resources.reset();
    gInput.reset();
}

void ShellUi::steps(int n) {
    for (int i = 0; i < n; ++i) {
        scheduler.advance(16);
        gUiRoot->update(16);
    }
}

std::unique_ptr<UiResources> compileGameUi(const std::vector<std::string>& sources) {
    std::vector<std::string> paths;
    for (const std::string& name : sources) {
        paths.push_back(std::string(TW_SOURCE_DIR) + "/assets/ui/" + name);
    }
    const UicResult result = compileUisFiles(paths);
    // Each diagnostic fails the test, even one that leaves result.ok true.
    for (const UicDiagnostic& d : result.diagnostics) {
        ADD_FAILURE() << d.format();
    }
    if (!result.ok) {
        return nullptr;
    }
    auto resources = std::make_unique<UiResources>();
    MemoryStream stream(result.bytes.data(), 0, static_cast<int>(result.bytes.size()));
    stream.useLittleEndian();
    if (!resources->read(stream)) {
        ADD_FAILURE() << "the compiled definition does not read";
        return nullptr;
    }
    return resources;
}

BitmapFont* makeTestFont(int lineHeight, Texture*& page) {
    page = createTexture(256, 256, nullptr);
    auto* font = new BitmapFont;
    font->lineHeight = lineHeight;
    font->setPageCount(1);
    font->setPage(0, page);
    BitmapGlyph letter;
    letter.page = 0;
    letter.advance = 10;
    letter.width = 10;
    letter.height = 10;
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        font->setGlyph(c, letter);
        // Upper case lies 32 below lower case: 97 - 32 = 65 turns 'a' into 'A'.
        font->setGlyph(char16_t(c - 32), letter);
    }
    BitmapGlyph space;
    space.advance = 5;
    font->setGlyph(u' ', space);
    return font;
}
