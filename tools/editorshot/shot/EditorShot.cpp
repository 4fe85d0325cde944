/*
 * Sets up the global state the editor screen needs around a renderer, plays the input script in
 * it, and writes frames and level sets on request. A stage object does the setup in its
 * constructor and undoes it in its destructor, and its ready flag tells whether the script may
 * run. The script runner calls back into the stage for shot and save steps, so both work on the
 * editor as the last step left it. The renderer has to outlive the stage, which is why the stage
 * lives in a block of its own.
 */
#include "tools/editorshot/shot/EditorShot.h"

#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "game/PlayField.h"
#include "game/Sky.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "level/draw/HutDrawing.h"
#include "os/files/Files.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "platform/WorkerThread.h"
#include "render/GLRenderer.h"
#include "scene/Lights.h"
#include "scene/RenderQueue.h"
#include "shell/EditorEntry.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/LoaderTask.h"
#include "shell/MessageBox.h"
#include "shell/PlayBuild.h"
#include "tools/editorshot/script/EditorScript.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/GameLights.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

#include <memory>
#include <utility>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr ColorRGBA kClear = 0xFF000000u;
// Steps after the editor was opened, so that its panels have come in.
constexpr int kSettleSteps = 40;

// The parts of the game's build after loading that the editor draws with.
class EditorStage {
public:
    // A failure sets error and returns early with m_ready still false. The object still counts as
    // constructed, so the destructor runs after a partial setup and has to cope with one.
    EditorStage(GLRenderer& glRenderer, const EditorShotOptions& options, std::string& error)
        : m_renderer(glRenderer) {
        // Has to come before the loader runs, which looks for the assets from this folder.
        os::setStartDirectory(options.programDir);
        LoaderTask loader;
        loader.run();
        // run() has already returned on this thread, so nothing is waited for: a flag that is
        // still false means that loading failed.
        if (!gLoaderDone.load(std::memory_order_acquire)) {
            error = "the assets did not load: " + loaderFailure();
            return;
        }
        // Set as soon as loading succeeded, so that the resources are unloaded even if a later
        // step fails.
        m_loaded = true;
        startUiRoot(kWidth, kHeight);
        gInput = std::make_unique<InputState>();
        m_context.resources = gUiResources;
        m_context.scheduler = &m_scheduler;
        // These two globals point into this object; the destructor sets them back to null.
        gUiContext = &m_context;
        gUiAnimations = &m_scheduler;
        // Everything play needs, as the build makes it: the play field, the backdrop, the huts'
        // models, the catalogue's drawing.
        buildPlay();

        m_lights.install();

        clearUndoHistory();
        installUndoHistory();
        // Comes before createEditorScreen, which makes the screen through the hook installed here.
        installEditorScreen();
        m_screen.reset(createEditorScreen());
        if (!m_screen) {
            error = "no editor screen";
            return;
        }
        m_context.setHandler(m_screen.get());

        if (!options.levelFile.empty() && !m_set.loadFile(options.levelFile.c_str())) {
            error = "cannot read the level set " + options.levelFile;
            return;
        }
        if (options.slot < 0 || options.slot >= LevelSet::kSlotCount) {
            error = "no slot " + std::to_string(options.slot) + " in a level set";
            return;
        }
        m_slot = options.slot;
        Level* slotLevel = m_set.levelAt(options.slot);
        // The editor works on a copy, so the loaded set keeps its own level until a save step
        // replaces it. An empty slot gives a new level.
        m_level = slotLevel ? slotLevel->clone() : std::make_unique<Level>();
        openEditor(m_level.get());
        m_screen->activate(0);
        m_ready = true;
    }

    ~EditorStage() {
        // An undo or a redo replaces the edited level by a copy and deletes the one it had, so
        // the stage owns whichever level the editor has now.
        if (gEditor.editedLevel && gEditor.editedLevel != m_level.get()) {
            (void)m_level.release();
            // The old pointer was let go with release() because the editor has already deleted
            // that level; reset() alone would delete it a second time.
            m_level.reset(gEditor.editedLevel);
        }
        // The screen is deactivated and destroyed while its level and the UI still exist, and the
        // current level is cleared before m_level is deleted. A setup that failed early has no
        // screen, hence the test.
        if (m_screen)
            m_screen->deactivate(0);
        m_scheduler.clear();
        freeMessageAnswer();
        m_screen.reset();
        setCurrentLevel(nullptr);
        m_level.reset();
        freeUndoHistory();
        gUiAnimations = nullptr;
        gUiContext = nullptr;
        releasePlay();
        stopUiRoot();
        gInput.reset();
        resetLights();
        releaseBackdrop();
        clearHutResources();
        if (m_loaded)
            unloadResources();
    }

    bool ready() const { return m_ready; }
    // Call it only when ready() is true: before that m_screen may be null, and the cast is not
    // checked.
    EditorScreen& screen() { return static_cast<EditorScreen&>(*m_screen); }

    // The set with a copy of the edited level in the stage's slot, written to path (the selection
    // is dropped first, so that its temporary group stays out of the file).
    bool save(const std::string& path, std::string& error) {
        Level* edited = gEditor.editedLevel;
        if (!edited) {
            error = "no level is being edited";
            return false;
        }
        // The selection is not restored, so the script steps after a save start with nothing
        // selected.
        deselectElements(gEditor);
        // The set receives a copy and the editor keeps its own level, so editing goes on after a
        // save and a later save replaces the slot again. Only the copy is marked as loaded.
        std::unique_ptr<Level> copy = edited->clone();
        copy->loaded = true;
        m_set.setLevelAt(m_slot, std::move(copy));
        if (!m_set.saveFile(path)) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    }

    // The game's frame: the screen's 3D pass, then its overlay and the cursor; written to path.
    bool shoot(const std::string& path, std::string& error) {
        // Two passes: the first uploads every texture the frame shows.
        for (int pass = 0; pass < 2; ++pass) {
            // Ends the first pass's frame. The second is not ended in this loop, so grabShownFrame
            // gets it as it was just drawn.
            if (pass > 0)
                m_renderer.endFrame();
            if (!m_renderer.beginFrame(nullptr, kClear, kClearColor | kClearDepth)) {
                error = "cannot begin a frame";
                return false;
            }
            m_renderer.clearFrame(nullptr, kClear, kClearColor | kClearDepth);
            m_renderer.begin2D();
            resetDrawState(ClipRect{});
            m_screen->draw();
            // The 2D state is set up again because draw() has run its 3D pass since the first
            // begin2D.
            m_renderer.begin2D();
            m_renderer.reset(kWidth, kHeight);
            m_renderer.setDepth(0.001f);
            m_screen->drawOverlay(m_renderer);
            drawCursor();
        }
        golden::Image image;
        if (!grabShownFrame(m_renderer, kClear, image, error))
            return false;
        if (!golden::savePng(path, image)) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    }

private:
    void drawCursor() {
        // The picture depends on whether the UI has the mouse. If the rectangle or the sheet is
        // missing, the frame is written without a cursor and without an error.
        const RectF* rect = gUiResources->rects.get(gUiHasMouse ? uiid::rect::kCursorOverUi
                                                                : uiid::rect::kCursorPointer);
        Texture* image = gUiResources->images.get(uiid::image::kCursorSheet);
        if (!rect || !image)
            return;
        m_renderer.setDepth(0.0f);
        const float x = float(gInput->mouseX);
        const float y = float(gInput->mouseY);
        // Drawn unscaled with its top left corner at the mouse position. A 32 x 32 rectangle at
        // (64, 0) with the mouse at (100, 50) fills 100 to 132 by 50 to 82 from sheet pixels 64 to
        // 96 by 0 to 32.
        m_renderer.drawSprite(image, x, y, x + rect->w, y + rect->h, rect->x, rect->y,
                              rect->x + rect->w, rect->y + rect->h);
    }

    GLRenderer& m_renderer;
    UiContext m_context;
    // Declared after m_context, whose address it takes, and so destroyed before it.
    UiAnimationScheduler m_scheduler{&m_context};
    GameLights m_lights;
    std::unique_ptr<Screen> m_screen;
    LevelSet m_set;
    // After an undo or redo this may point to a level that is already deleted. Use
    // gEditor.editedLevel while the editor runs; the destructor sorts out the ownership.
    std::unique_ptr<Level> m_level;
    int m_slot = 0;
    bool m_loaded = false;
    bool m_ready = false;
};

} // namespace

bool renderEditorShots(const EditorShotOptions& options, std::string& error) {
    std::vector<ScriptStep> steps;
    // Parsed first, so that a bad script fails before a device is created or assets are loaded.
    if (!parseEditorScript(options.script, steps, error))
        return false;
    GLRenderer renderer(kWidth, kHeight);
    if (!renderer.init() || !renderer.createDevice()) {
        error = "cannot create the OpenGL device";
        return false;
    }
    bool ok = false;
    {
        // The block ends the stage's life before releaseDevice, since its teardown frees things
        // made with the renderer.
        EditorStage stage(renderer, options, error);
        if (stage.ready()) {
            ScriptRunner runner;
            runner.shot = [&stage](const std::string& file, std::string& why) {
                return stage.shoot(file, why);
            };
            runner.save = [&stage](const std::string& file, std::string& why) {
                return stage.save(file, why);
            };
            // Gives 40 steps of 16 ms, 640 ms of editor time, before the script's first step.
            std::string settle = "steps " + std::to_string(kSettleSteps);
            std::vector<ScriptStep> settling;
            parseEditorScript(settle, settling, error);
            // Stops at the first failure, so the final frame is written only after the whole
            // script succeeded.
            ok = runEditorScript(stage.screen(), settling, runner, error) &&
                 runEditorScript(stage.screen(), steps, runner, error) &&
                 (options.out.empty() || stage.shoot(options.out, error));
        }
    }
    renderer.releaseDevice();
    return ok;
}
