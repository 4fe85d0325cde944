/*
 * Builds a headless editor screen for each test and takes it apart again. The UI is compiled once
 * per program and kept as bytes, from which SetUp reads fresh resources before pointing the global
 * input, resource, context and animation pointers at the fixture's own objects. It then creates
 * the screen with recording tools and a fake panel and activates it through reopen. Tests send
 * commands or keys and call steps to let time pass, while requested screen switches collect in one
 * shared list. TearDown deactivates the screen while those globals still stand and frees the
 * resources only after nothing global points to them.
 */
#include "tests/editor/EditorScreenFixture.h"

#include "core/Stream.h"
#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "level/LevelEditing.h"
#include "platform/InputState.h"
#include "scene/Screen.h"
#include "shell/EditorEntry.h"
#include "shell/GameResources.h"
#include "shell/MessageBox.h"
#include "tools/editorshot/script/EditorScript.h"
#include "tools/uic/compiler/UicCompiler.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

// The editor's UI as the game's data step compiles it, once per test program.
const std::vector<std::uint8_t>& editorUiBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::string> paths;
        for (const char* name : {"toolkit.uis", "messages.uis", "levels.uis", "editor.uis"})
            paths.push_back(std::string(TW_SOURCE_DIR) + "/assets/ui/" + name);
        const UicResult result = compileUisFiles(paths);
        for (const UicDiagnostic& d : result.diagnostics)
            ADD_FAILURE() << d.format();
        // A failed compile gives an empty vector, which stops SetUp. The static is filled only
        // once, so later tests stop there too, without the diagnostics being repeated.
        return result.ok ? result.bytes : std::vector<std::uint8_t>{};
    }();
    return bytes;
}

// The fields that outlive a visit, back to a first visit's.
void resetEditorState() {
    gEditor.mode = EditorMode::Blocks;
    gEditor.tool = kToolNone;
    gEditor.dragState = kDragIdle;
    gEditor.gridUnit = 0.5f;
    gEditor.alignX = GridAlignment::Low;
    gEditor.alignZ = GridAlignment::Low;
    gEditor.viewFlags = kViewAll;
    gEditor.waterAnimated = true;
    gEditor.handlePhase = 0.0f;
}

void recordSwitch(int screen) {
    recordedSwitches().push_back(screen);
}

} // namespace

std::vector<int>& recordedSwitches() {
    static std::vector<int> switches;
    return switches;
}

FakeBlockPanel::FakeBlockPanel() : library(u"Library") {
    auto blank = std::make_unique<LibraryPiece>(u"Standard", std::make_unique<LevelElement>());
    library.append(std::move(blank));
}

void EditorScreenTest::SetUp() {
    EditorTest::SetUp();
    resetEditorState();
    recordedSwitches().clear();
    setScreenSwitchHandler(recordSwitch);
    resources = std::make_unique<UiResources>();
    const std::vector<std::uint8_t>& bytes = editorUiBytes();
    ASSERT_FALSE(bytes.empty());
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    stream.useLittleEndian();
    ASSERT_TRUE(resources->read(stream));
    startUiRoot(800, 600);
    gInput = std::make_unique<InputState>();
    gUiResources = resources.get();
    context.resources = resources.get();
    context.scheduler = &scheduler;
    gUiContext = &context;
    gUiAnimations = &scheduler;
    // The loader's theme and backdrop names.
    const int themeTexts[kThemeCount] = {137, 138, 139, 140, 145, 141, 142, 143, 144, 146};
    // Theme 4 takes text 145 and theme 5 goes back to 141, so the ids need a table, while the
    // backdrops simply count up from 147.
    for (int t = 0; t < kThemeCount; ++t)
        gThemeNames[t] = resources->strings.get(themeTexts[t]);
    for (int b = 0; b < kBackdropNameCount; ++b)
        gBackdropNames[b] = resources->strings.get(147 + b);

    installEditorScreen();
    // The screen's own cases see what it asks of its tools.
    setEditorTools(&tools);
    setEditorBlockPanel(&panel);
    screen.reset(static_cast<EditorScreen*>(createEditorScreen()));
    ASSERT_TRUE(screen);
    context.setHandler(screen.get());
    // This has to precede reopen, which starts the undo history from the edited level.
    gEditor.editedLevel = state.editedLevel;
    reopen();
}

void EditorScreenTest::reopen() {
    resetUndo(gEditor.editedLevel);
    screen->activate(0);
    // The toolbars come in over 300 ms and are armed as they land.
    steps(25);
    // Drops whatever the tools noted while the toolbars came in (25 steps of 16 ms are 400 ms), so
    // a test sees only its own calls.
    tools.calls.clear();
}

void EditorScreenTest::TearDown() {
    // A failed assertion in SetUp can end it before the screen exists, and TearDown still runs
    // then.
    if (screen)
        screen->deactivate(0);
    scheduler.clear();
    freeMessageAnswer();
    // The screen forgets the edited level; the model fixture deletes it.
    state.editedLevel = gEditor.editedLevel;
    screen.reset();
    setEditorTools(nullptr);
    setEditorBlockPanel(nullptr);
    setEditorHooks(EditorHooks{});
    setScreenSwitchHandler(nullptr);
    gUiAnimations = nullptr;
    gUiContext = nullptr;
    stopUiRoot();
    gUiResources = nullptr;
    // The names come from the resources' strings, so they are cleared before the resources are
    // freed.
    for (const char16_t*& name : gThemeNames)
        name = nullptr;
    for (const char16_t*& name : gBackdropNames)
        name = nullptr;
    resources.reset();
    gInput.reset();
    resetEditorState();
    EditorTest::TearDown();
}

void EditorScreenTest::steps(int n) {
    for (int i = 0; i < n; ++i) {
        stepEditor(*screen, kScriptStepMs);
        // Presses and releases last for one step. Held keys are left alone, so a test that sets
        // them must clear them itself.
        gInput->pressed = 0;
        gInput->released = 0;
    }
}

bool EditorScreenTest::enabled(int elementId) const {
    const UiElement* e = screen->ui().element(elementId);
    return e && (e->flags & kUiEnabled) != 0;
}

int EditorScreenTest::markerParent(int marker) const {
    const UiImage* m = gEditor.markers[std::size_t(marker)].get();
    return m && m->parent() ? m->parent()->nameId : 0;
}

bool EditorScreenTest::playing(int n) const {
    return scheduler.isPlaying(resources->animations.get(n));
}
