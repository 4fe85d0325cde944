/*
 * Drives the level editor on the global gEditor state, which outlives the screen, so the mode and
 * the view flags carry over between visits. Each step takes at most one key, rebuilds the camera
 * from the stored angles, runs the mouse tool unless something blocks it, then refreshes hover,
 * buttons, markers and huts. Leaving and test play both drop the selections first, and a car still
 * being placed goes before its rail is deselected. The shell reaches the screen through the hooks
 * installed at the end.
 */
#include "editor/EditorScreen.h"

#include "editor/BlockEditorPanel.h"
#include "editor/CursorBlock.h"
#include "editor/EditorEdits.h"
#include "editor/EditorHandles.h"
#include "editor/EditorParts.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorTools.h"
#include "editor/UndoHistory.h"
#include "game/Particles.h"
#include "game/PlayField.h"
#include "game/PlayState.h"
#include "game/Sky.h"
#include "game/Water.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "level/draw/EditorDrawing.h"
#include "level/draw/LevelPicking.h"
#include "level/draw/RailDrawing.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/EditorEntry.h"
#include "shell/EditorProfile.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/MessageBox.h"
#include "shell/PlayStats.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <cmath>
#include <iterator>

namespace {

constexpr float kFieldOfViewDegrees = 30.0f;
constexpr float kNearPlane = 8.0f;
constexpr float kMarkerSize = 36.0f;
constexpr float kMarkerOffset = -2.0f;
constexpr float kCameraStep = 0.5f; // units per key press
constexpr float kCameraTurn = 1.0f; // degrees per key press
constexpr std::int32_t kTestPlayLives = 4;
constexpr int kFirstViewCommand = 55; // '7'
constexpr int kLastViewCommand = 63;  // '?'

float radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// The fixed views by command (55 to 63).
struct FixedView {
    Vec3 position;
    float pitch;
    float yaw;
};
// Indexed by command minus 55, so the order is part of the data: command 62 takes entry 7, which
// stands at (0, 16, -23) with pitch 34 and yaw 0.
constexpr FixedView kFixedViews[9] = {
    {{-18.5f, 18.0f, 17.5f}, 33.0f, 135.0f}, {{0.0f, 23.0f, 21.0f}, 48.0f, 180.0f},
    {{18.5f, 18.0f, 17.5f}, 33.0f, 225.0f},  {{-21.0f, 23.0f, 0.0f}, 48.0f, 90.0f},
    {{0.0f, 35.0f, 1.0f}, 90.0f, 0.0f},      {{21.0f, 23.0f, 0.0f}, 48.0f, -90.0f},
    {{-18.5f, 18.0f, -17.5f}, 33.0f, 45.0f}, {{0.0f, 16.0f, -23.0f}, 34.0f, 0.0f},
    {{18.5f, 18.0f, -17.5f}, 33.0f, -45.0f},
};
constexpr int kFrontView = 62; // '>'

// The rows of the camera's rotation are its own axes in the world: handleKey moves along row 0 for
// sideways, row 1 for up and row 2 for ahead.
Vec3 row(const Mat3& m, int r) {
    return {m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2]};
}

// A move by hand makes the view free, so cameraView does not go on naming a fixed view that the
// camera has left.
void moveCamera(EditorState& s, const Vec3& direction, float amount) {
    s.cameraPosition = vec3Add(s.cameraPosition, vec3Scaled(direction, amount));
    s.cameraView = kFreeCameraView;
}

// The mode's tools, which the screen runs while the mouse is over no panel or a drag runs.
bool isToolOfMode(EditorMode mode, int tool) {
    switch (mode) {
    case EditorMode::Blocks:
        return tool >= kToolPlace && tool <= kToolLink;
    case EditorMode::Huts:
        return tool == kToolNewHut || tool == kToolMoveHut || tool == kToolEditHutPoint ||
               tool == kToolHutSettings || tool == kToolLinkTargets;
    case EditorMode::Rails:
        return tool == kToolNewRail || tool == kToolMoveRail || tool == kToolMoveRailPoint ||
               tool == kToolAddCar || tool == kToolMoveCar || tool == kToolCarry;
    }
    return false;
}

// The show animation of a mode's tool panel.
int panelInAnimation(EditorMode mode) {
    switch (mode) {
    case EditorMode::Huts:
        return uiid::anim::kHutToolsIn;
    case EditorMode::Rails:
        return uiid::anim::kRailToolsIn;
    case EditorMode::Blocks:
        break;
    }
    return uiid::anim::kBlockToolsIn;
}

int panelOutAnimation(EditorMode mode) {
    switch (mode) {
    case EditorMode::Huts:
        return uiid::anim::kHutToolsOut;
    case EditorMode::Rails:
        return uiid::anim::kRailToolsOut;
    case EditorMode::Blocks:
        break;
    }
    return uiid::anim::kBlockToolsOut;
}

// A rect of the UI definition in texture coordinates of its image.
UvRect uvOf(int rect, const Texture& image) {
    const RectF* r = gUiResources ? gUiResources->rects.get(rect) : nullptr;
    if (!r || image.width == 0 || image.height == 0)
        return UvRect{};
    const float w = float(image.width);
    const float h = float(image.height);
    return UvRect{r->x / w, r->y / h, (r->x + r->w) / w, (r->y + r->h) / h};
}

// The pictures of the handles and of the rail points and cars, from the handle atlas.
void installEditorSprites() {
    Texture* atlas = gUiResources ? gUiResources->images.get(uiid::image::kHandleAtlas) : nullptr;
    HandleSprites handles;
    RailSprites rails;
    if (atlas) {
        handles.texture = atlas;
        handles.centre = uvOf(uiid::rect::kCentreHandle, *atlas);
        handles.rotate = uvOf(uiid::rect::kRotateHandle, *atlas);
        rails.texture = atlas;
        rails.point = uvOf(uiid::rect::kRailPoint, *atlas);
        rails.car = uvOf(uiid::rect::kRailCar, *atlas);
    }
    // Set even without an atlas: the default sprites then replace whatever an earlier screen
    // installed.
    setHandleSprites(handles);
    setRailSprites(rails);
}

void forgetHovered(EditorState& s) {
    s.hovered = nullptr;
    s.hoveredHut = nullptr;
    s.hoveredHutPoint = -1;
    s.hoveredRail = nullptr;
    s.hoveredRailPoint = -1;
    s.hoveredCar = -1;
}

// The car being placed leaves its rail.
void dropPlacingCar(EditorState& s) {
    if (s.placingCar >= 0 && s.selectedRail)
        s.selectedRail->removeCar(s.placingCar);
    s.placingCar = -1;
}

} // namespace

EditorScreen::EditorScreen() {
    EditorState& s = gEditor;
    s.screen = this;
    if (gEditorProfile.batSpeed != gBatSensitivity)
        gEditorProfile.batSpeed = gBatSensitivity;
    Camera& c = camera();
    c.fov = radians(kFieldOfViewDegrees);
    c.updateProjection();
    c.nearClip = kNearPlane;
    c.updateProjection();
    Texture* markerImage =
        gUiResources ? gUiResources->images.get(uiid::image::kMarkerRing) : nullptr;
    const RectF* markerRect = gUiResources ? gUiResources->rects.get(uiid::rect::kMarker) : nullptr;
    s.markers[0] = std::make_unique<UiImage>(kMarkerOffset, kMarkerOffset, kMarkerSize, kMarkerSize,
                                             markerImage, markerRect ? *markerRect : RectF{});
    // The other markers are clones of the first and share its size and picture. The cast relies on
    // a UiImage cloning itself as a UiImage, and reset takes ownership of the clone.
    for (int i = 1; i < kMarkerCount; ++i)
        s.markers[std::size_t(i)].reset(static_cast<UiImage*>(s.markers[0]->clone()));
    m_ui.lookUp();
    installEditorSprites();
}

EditorScreen::~EditorScreen() {
    EditorState& s = gEditor;
    s.selectedPreview.reset();
    s.hutCopy.reset();
    s.railCopy.reset();
    s.placingHut.reset();
    s.placingRail.reset();
    s.placingGhost.reset();
    for (std::unique_ptr<UiImage>& marker : s.markers) {
        // A marker may hang on a button that outlives this screen; deleting it while attached
        // would leave the button with a dangling child.
        if (marker && marker->parent())
            marker->parent()->removeChild(marker.get());
        marker.reset();
    }
    s.cursorBlock.reset();
    s.selected = nullptr;
    s.selectionGroup = nullptr;
    s.selectedHut = nullptr;
    s.selectedRail = nullptr;
    forgetHovered(s);
    if (gHandleElement)
        setHandleElement(nullptr);
    s.editedLevel = nullptr;
    // The pictures belong to the UI definition, which may go before the drawing code next runs.
    setHandleSprites(HandleSprites{});
    setRailSprites(RailSprites{});
    // The constructor registers the new screen at once, so a successor may already stand here; its
    // pointer must survive the deletion of this one.
    if (s.screen == this)
        s.screen = nullptr;
}

void EditorScreen::activate(int flag) {
    (void)flag;
    EditorState& s = gEditor;
    if (gInput)
        gInput->clearKeys();
    if (m_ui.pieceNameEntry)
        m_ui.pieceNameEntry->onSubmit = [this](UiTextEntry&) { savePiece(); };
    // Enter in the level name takes the same path as the dialog's OK command, so both ways of
    // confirming stay alike.
    if (m_ui.levelNameEntry)
        m_ui.levelNameEntry->onSubmit = [this](UiTextEntry&) {
            onCommand(uiid::command::kLevelSettingsOk);
        };
    resetWaterSurface();
    // update() skips keys, camera and tools while switching() is true, so the switch that led here
    // has to be cleared on entry.
    clearSwitching();
    requestMouseCapture(false);
    // A test play may come back with the mouse held at the window centre.
    setMouseCapture(false);
    if (gPlayField)
        gPlayField->clear();
    // The dialogs went with the UI of the last visit.
    m_openDialogs = 0;
    // An entry still focused from the last visit would make handleKey ignore the whole keyboard.
    // Focus held by some other entry is left alone.
    if (gUiFocusedEntry &&
        (gUiFocusedEntry == m_ui.pieceNameEntry || gUiFocusedEntry == m_ui.levelNameEntry))
        gUiFocusedEntry = nullptr;

    // deactivate deletes the cursor block, so each visit makes a new one before resetCursorBlock
    // runs below.
    makeDefaultCursorBlock(s);
    setCurrentLevel(s.editedLevel);
    s.selectedPreview.reset();
    s.hovered = nullptr;
    if (s.editedLevel)
        resetCursorBlock();

    // Set after resetCursorBlock, which runs the place tool once: whatever tool or drag state that
    // run leaves behind is replaced here.
    s.tool = kToolNone;
    s.dragState = kDragIdle;
    setEditorCameraView(s, kFrontView);
    s.grabbedHandle = -1;
    clearHutSelection(s);
    clearRailSelection(s);
    forgetHovered(s);
    s.placingCar = -1;
    // update() applies the camera only when no switch is running and there is input, so the view
    // chosen above is put into the camera right away.
    applyCamera();

    playUiAnimation(uiid::anim::kEditorIn);
    playUiAnimation(panelInAnimation(s.mode));
    updateViewToggleButtons();
    requestMusic(gTitleSong);
}

void EditorScreen::deactivate(int arg) {
    (void)arg;
    gEditor.cursorBlock.reset();
}

void EditorScreen::update(int elapsedMs) {
    EditorState& s = gEditor;
    const float seconds = float(elapsedMs) * 0.001f;
    animateBackdrop(seconds);
    // The order matters: a key may move the camera or change the selection, and the tool then
    // works with the camera of this same step.
    if (!switching() && gInput) {
        if (!handleKey(*gInput))
            return; // test play asked for
        applyCamera();
        runTool(*gInput);
    }
    if (s.waterAnimated)
        stepWaterSurface(elapsedMs);
    // Follows the tool, so the hover sees a tool or drag change made in this step. It also runs
    // during a screen switch, when the tool does not.
    if (gInput)
        updateHandleHover(s, seconds, mouseRay(camera()), s.tool);
    updateButtonStates();
    placeMarkers();
    updateWorld(seconds);
}

bool EditorScreen::handleKey(InputState& input) {
    EditorState& s = gEditor;
    // A focused text entry (the dialogs' names) owns the keyboard: nothing typed there may move
    // the camera, delete the selection or start a test play.
    if (gUiFocusedEntry)
        return true;
    const int key = input.popKey();
    // The key has already been taken from the queue, so without an edited level it is used up and
    // does not act later.
    if (key == 0 || !s.editedLevel)
        return true;
    if (input.heldKeys & kHeldCtrl) {
        if (key == 'c') {
            if (copySelectionToCursor(s, &input))
                runPlaceToolOnce();
        } else if (key == 'x') {
            if (cutSelectionToCursor(s, &input))
                runPlaceToolOnce();
        }
        // With Ctrl held each key ends here, so Ctrl with 'p' starts no test play and Ctrl with
        // 'a' does not turn the camera.
        return true;
    }
    const Mat3& rotation = camera().transform.rotation;
    if (const int view = editorViewForKey(key)) {
        setEditorCameraView(s, view);
        return true;
    }
    switch (key) {
    case kInputUp:
        moveCamera(s, row(rotation, 2), kCameraStep);
        break;
    case kInputDown:
        moveCamera(s, row(rotation, 2), -kCameraStep);
        break;
    case kInputLeft:
        moveCamera(s, row(rotation, 0), -kCameraStep);
        break;
    case kInputRight:
        moveCamera(s, row(rotation, 0), kCameraStep);
        break;
    case kInputPageUp:
        moveCamera(s, row(rotation, 1), kCameraStep);
        break;
    case kInputPageDown:
        moveCamera(s, row(rotation, 1), -kCameraStep);
        break;
    case kInputDelete:
        if (!s.placingGhost)
            deleteSelection(s);
        break;
    case '!':
        s.waterAnimated = !s.waterAnimated;
        break;
    case 'a':
        // Pitch and yaw are kept in degrees and are neither wrapped nor clamped here; applyCamera
        // converts them to radians.
        s.cameraYaw -= kCameraTurn;
        s.cameraView = kFreeCameraView;
        break;
    case 'd':
        s.cameraYaw += kCameraTurn;
        s.cameraView = kFreeCameraView;
        break;
    case 's':
        s.cameraPitch -= kCameraTurn;
        s.cameraView = kFreeCameraView;
        break;
    case 'w':
        s.cameraPitch += kCameraTurn;
        s.cameraView = kFreeCameraView;
        break;
    case 'p':
        startTestPlay();
        return false;
    default:
        break;
    }
    return true;
}

void EditorScreen::applyCamera() {
    const EditorState& s = gEditor;
    Mat3& m = camera().transform.rotation;
    // Row 2, the viewing direction, becomes (0, -sin, cos), so a positive pitch looks down. For
    // view '>' with pitch 34 and yaw 0 it is about (0, -0.56, 0.83): from (0, 16, -23) the ray
    // meets height 0 near z 0.7, close to the middle of the level.
    const float p = radians(s.cameraPitch);
    const float c = std::cos(p);
    const float sn = std::sin(p);
    m.m[0] = 1.0f;
    m.m[1] = 0.0f;
    m.m[2] = 0.0f;
    m.m[3] = 0.0f;
    m.m[4] = c;
    m.m[5] = sn;
    m.m[6] = 0.0f;
    m.m[7] = -sn;
    m.m[8] = c;
    mat3RotateY(m, radians(s.cameraYaw));
    camera().transform.translation = s.cameraPosition;
}

void EditorScreen::runTool(InputState& input) {
    EditorState& s = gEditor;
    EditorTools* tools = editorTools();
    if (!tools || !s.editedLevel || !isToolOfMode(s.mode, s.tool))
        return;
    const bool dragging = s.dragState != kDragIdle;
    // hitTest gives the root itself when no element above it lies under the mouse. A running drag
    // skips this test, so it can go on and end over a panel.
    const bool overNoPanel = gUiRoot && gUiRoot->hitTest(input.mouseX, input.mouseY) == gUiRoot;
    if (!dragging && !overNoPanel)
        return;
    // The block tools rest while the block panel is up.
    if (s.mode == EditorMode::Blocks && gUiResources) {
        // Having a parent means that the panel is attached to the UI. This test comes after the
        // drag test and therefore holds back a running drag as well.
        const UiElement* blockPanel = gUiResources->trees.get(uiid::tree::kBlockPanel);
        if (blockPanel && blockPanel->parent())
            return;
    }
    tools->runTool(*this, input);
}

void EditorScreen::updateWorld(float seconds) {
    EditorState& s = gEditor;
    if (!s.editedLevel || !gPlayField)
        return;
    // The huts go first, so sparks they add to the play field in this step are advanced by the two
    // calls below.
    for (Hut* hut = s.editedLevel->huts; hut; hut = hut->next)
        hut->update(seconds, *gPlayField);
    // The huts' sparks.
    updateParticles(gPlayField->explosionParticles, ParticleKind::Sprite, seconds);
    updateParticles(gPlayField->fireParticles, ParticleKind::Sprite, seconds);
}

void EditorScreen::startTestPlay() {
    EditorState& s = gEditor;
    resetScore();
    setLives(kTestPlayLives);
    gEditorProfile.extraLives = 0;
    forgetHovered(s);
    if (s.editedLevel)
        deselectElements(s);
    clearHutSelection(s);
    // Done before clearRailSelection, while selectedRail still leads to the car; otherwise the
    // unplaced car could stay in the level being tested.
    dropPlacingCar(s);
    clearRailSelection(s);
    gPlayMode = PlayMode::TestPlay;
    requestSwitch(kScreenPlay);
    requestMusic(nullptr);
}

void EditorScreen::leaveEditor() {
    const Level* level = gEditor.editedLevel;
    if (level && level->modified) {
        const UiResources* ui = gUiResources;
        // The question is answered later, through the callback. Until then no switch is asked for
        // and the selection stays as it is.
        showMessage(ui ? ui->strings.get(uiid::text::kLeaveTitle) : nullptr,
                    ui ? ui->strings.get(uiid::text::kLeaveQuestion) : nullptr,
                    kMessageButton1 | kMessageButton2 | kMessageButton3,
                    [this](int answer) { return answerLeaveEditor(answer); });
        return;
    }
    setFrontEndReturnMode(1);
    finishLeaving();
}

int EditorScreen::answerLeaveEditor(int answer) {
    // Both leaving answers end in finishLeaving and differ in the return mode and the modified
    // mark. Button 2 undoes no edit here; return mode 1 is all that tells the front end. Any other
    // answer closes the message and changes nothing.
    Level* level = gEditor.editedLevel;
    if (answer == kMessageButton1) {
        setFrontEndReturnMode(2);
        if (level)
            level->setModified(false, false);
    } else if (answer == kMessageButton2) {
        setFrontEndReturnMode(1);
    } else {
        return 1;
    }
    finishLeaving();
    return 1;
}

void EditorScreen::finishLeaving() {
    EditorState& s = gEditor;
    requestSwitch(kScreenFrontEnd);
    requestMusic(nullptr);
    if (s.editedLevel)
        deselectElements(s);
    clearHutSelection(s);
    dropPlacingCar(s);
    clearRailSelection(s);
}

void EditorScreen::openLevelSettings() {
    EditorState& s = gEditor;
    Level* level = s.editedLevel;
    if (!level)
        return;
    if (UiTextEntry* entry = m_ui.levelNameEntry) {
        entry->setText(level->name.c_str());
        gUiFocusedEntry = entry;
    }
    // Taken before the dialog opens, so they hold the look from before any change made in it.
    s.savedBackdrop = level->backdrop;
    s.savedTheme = level->theme;
    showLevelLook();
    openDialog(EditorDialog::LevelSettings);
}

void EditorScreen::showLevelLook() {
    const Level* level = gEditor.editedLevel;
    if (!level)
        return;
    // An index at or past the count gives a null text, which avoids reading beyond the name table.
    if (UiLabel* theme = m_ui.label(uiid::element::kThemeName))
        theme->setText(level->theme < kThemeCount ? gThemeNames[level->theme] : nullptr, false);
    if (UiLabel* backdrop = m_ui.label(uiid::element::kBackdropName))
        backdrop->setText(level->backdrop < kBackdropNameCount ? gBackdropNames[level->backdrop]
                                                               : nullptr,
                          false);
}

void EditorScreen::openDialog(EditorDialog dialog) {
    // Each dialog has its own bit, so several can be open together: with dialog values 0 and 2 the
    // mask is 5.
    m_openDialogs |= 1u << int(dialog);
    switch (dialog) {
    case EditorDialog::PieceName:
        playUiAnimation(uiid::anim::kPiecePopupIn);
        break;
    case EditorDialog::LevelSettings:
        playUiAnimation(uiid::anim::kLevelSettingsIn);
        break;
    case EditorDialog::HutSettings:
        playUiAnimation(uiid::anim::kHutSettingsIn);
        break;
    }
}

void EditorScreen::closeDialog(EditorDialog dialog) {
    // A dialog that is not open returns here, so a second close does not play the out animation
    // again.
    if (!dialogOpen(dialog))
        return;
    m_openDialogs &= ~(1u << int(dialog));
    const UiTextEntry* entry = dialog == EditorDialog::PieceName       ? m_ui.pieceNameEntry
                               : dialog == EditorDialog::LevelSettings ? m_ui.levelNameEntry
                                                                       : nullptr;
    // The hut settings have no entry, hence the null test. Focus is released only if this dialog's
    // entry holds it, and handleKey then reads keys again.
    if (entry && gUiFocusedEntry == entry)
        gUiFocusedEntry = nullptr;
    switch (dialog) {
    case EditorDialog::PieceName:
        playUiAnimation(uiid::anim::kPiecePopupOut);
        break;
    case EditorDialog::LevelSettings:
        playUiAnimation(uiid::anim::kLevelSettingsOut);
        break;
    case EditorDialog::HutSettings:
        playUiAnimation(uiid::anim::kHutSettingsOut);
        break;
    }
}

bool EditorScreen::dialogOpen(EditorDialog dialog) const {
    return (m_openDialogs & (1u << int(dialog))) != 0;
}

void EditorScreen::resetCursorBlock() {
    ::resetCursorBlock(gEditor, gInput.get());
    runPlaceToolOnce();
}

void EditorScreen::runPlaceToolOnce() {
    if (EditorTools* tools = editorTools())
        tools->runPlaceToolOnce(*this);
}

void EditorScreen::setMode(EditorMode mode) {
    EditorState& s = gEditor;
    // Choosing the current mode again keeps the tool and the selection, and replays no panel
    // animation.
    if (s.mode == mode)
        return;
    if (s.editedLevel)
        deselectElements(s);
    forgetHovered(s);
    s.tool = kToolNone;
    // The out animation is looked up from the old mode, so s.mode must not change before this
    // line.
    playUiAnimation(panelOutAnimation(s.mode));
    playUiAnimation(panelInAnimation(mode));
    s.mode = mode;
}

void setEditedLevel(Level* level) {
    // Stores the pointer and nothing else; making it the current level and clearing the old
    // selection is left to activate.
    gEditor.editedLevel = level;
}

Level* getEditedLevel() {
    return gEditor.editedLevel;
}

void setEditorCameraView(EditorState& state, int id) {
    if (id < kFirstViewCommand || id > kLastViewCommand) {
        state.cameraView = kFreeCameraView;
        return;
    }
    const FixedView& v = kFixedViews[id - kFirstViewCommand];
    state.cameraPosition = v.position;
    state.cameraPitch = v.pitch;
    state.cameraYaw = v.yaw;
    // The command number equals the character code, since '7' is 55: command 62 gives '7' plus 7,
    // which is '>'.
    state.cameraView = '7' + (id - kFirstViewCommand);
}

int editorViewForKey(int key) {
    // The keypad's layout: 7 8 9 the back, 4 5 6 the sides and the top, 1 2 3 the front.
    static constexpr int kViews[9] = {61, 62, 63, 58, 59, 60, 55, 56, 57};
    // Key '5' takes entry 4, command 59, which setEditorCameraView turns into the view straight
    // down with pitch 90. The range test guards the index, and 0 is free to mean no view because
    // the commands start at 55.
    return key >= '1' && key <= '9' ? kViews[key - '1'] : 0;
}

namespace {

Screen* makeEditorScreen() {
    // The constructor looks up the UI elements, so the screen has to exist before its ui() can be
    // bound to the widgets.
    auto* screen = new EditorScreen();
    bindEditorWidgets(screen->ui());
    buildBlockEditorPanel();
    return screen;
}

void resetUndoHistory(const Level* level) {
    resetUndo(level);
}

} // namespace

void installEditorScreen() {
    EditorHooks hooks;
    // Stores just the factory, so no screen is built yet. The level hooks work before one exists,
    // because the edited level lives in gEditor.
    hooks.createScreen = makeEditorScreen;
    hooks.setEditedLevel = ::setEditedLevel;
    hooks.editedLevel = getEditedLevel;
    hooks.resetUndo = resetUndoHistory;
    setEditorHooks(hooks);
    setEditorTools(&editorMouseTools());
}
