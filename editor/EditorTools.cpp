/*
 * Runs the editor's mouse tools: each call packs the screen, input, state, level and mouse ray
 * into a ToolStep and hands it to the block, hut or rail tools by the current mode. The step
 * refers to the shared input and does not copy it, so a press one tool takes is gone for later
 * readers. No tool or command runs while there is no edited level. The remaining functions are
 * helpers for the tools: ground hits, drags, clamping and the final commit of an edit.
 */
#include "editor/EditorTools.h"

#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorTools_local.h"
#include "level/Level.h"
#include "level/draw/LevelPicking.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "scene/Camera.h"

#include <cmath>

namespace {

// Rays flatter than this meet the ground too far away to drag anything on it.
constexpr float kFlattestRay = -1e-4f;
constexpr float kFieldHalf = 8.0f;
// The vertical drag: the surface's height in pixels and the world units it stands for.
constexpr float kSurfaceHeight = 600.0f;
constexpr float kVerticalDragUnits = 32.0f;

class MouseToolSet final : public EditorTools {
public:
    void runTool(EditorScreen& screen, InputState& input) override {
        std::optional<ToolStep> step = toolStep(screen, input);
        if (!step)
            return;
        switch (step->state.mode) {
        case EditorMode::Blocks:
            runBlockTool(*step);
            break;
        case EditorMode::Huts:
            runHutTool(*step);
            break;
        case EditorMode::Rails:
            runRailTool(*step);
            break;
        }
    }

    void onHutCommand(EditorScreen& screen, int commandId) override {
        if (gEditor.editedLevel)
            hutCommand(screen, commandId);
    }

    void onRailCommand(EditorScreen& screen, int commandId) override {
        if (gEditor.editedLevel)
            railCommand(screen, commandId);
    }

    // Calls placeGhostUnderMouse directly instead of going through runTool, so the ghost moves
    // without a placement and whatever the mode is.
    void runPlaceToolOnce(EditorScreen& screen) override {
        if (!gInput)
            return;
        // A new ghost: it goes under the mouse even where the mouse has not moved.
        gEditor.lastGroundPoint.x = kNoGroundPoint;
        if (std::optional<ToolStep> step = toolStep(screen, *gInput))
            placeGhostUnderMouse(*step);
    }

    void startNewHut(EditorScreen& screen) override {
        if (gEditor.editedLevel)
            startHut(screen);
    }

    void startNewRail(EditorScreen& screen) override {
        if (gEditor.editedLevel)
            startRail(screen);
    }
};

} // namespace

// Built on the first call and kept until the program exits; the object has no fields of its own.
EditorTools& editorMouseTools() {
    static MouseToolSet tools;
    return tools;
}

// The two limits are tested in negated form so that a NaN in the ray is refused as well.
bool groundUnderMouse(const MouseRay& ray, Vec3& out) {
    // The hit lies in front of the camera only for a ray going down from above the ground.
    if (!(ray.direction.y < kFlattestRay) || !(ray.point.y >= 0.0f))
        return false;
    // A local takes the hit, so a failed or infinite result never reaches out.
    Vec3 hit;
    if (!mouseRayToGround(ray, hit) || !std::isfinite(hit.x) || !std::isfinite(hit.z))
        return false;
    out = hit;
    out.y = 0.0f;
    return true;
}

bool ToolStep::pressed(std::uint32_t button) const {
    return (input.pressed & button) != 0;
}

// Clears the bits in the shared input: with pressed 5, taking button 1 leaves 4, and a second take
// in the same step fails.
bool ToolStep::takePress(std::uint32_t button) {
    if (!(input.pressed & button))
        return false;
    input.pressed &= ~button;
    return true;
}

bool ToolStep::released(std::uint32_t button) const {
    return (input.released & button) != 0;
}
bool ToolStep::ended(std::uint32_t button) const {
    return released(button) || !(input.buttons & button);
}

bool ToolStep::shift() const {
    return (input.heldKeys & kHeldShift) != 0;
}
bool ToolStep::ctrl() const {
    return (input.heldKeys & kHeldCtrl) != 0;
}
int ToolStep::mouseX() const {
    return input.mouseX;
}
int ToolStep::mouseY() const {
    return input.mouseY;
}
bool ToolStep::ground(Vec3& out) const {
    return groundUnderMouse(ray, out);
}

// The ray is worked out once here, so moving the camera later in the step does not change it. The
// step holds references and must not outlive the level.
std::optional<ToolStep> toolStep(EditorScreen& screen, InputState& input) {
    EditorState& s = gEditor;
    if (!s.editedLevel)
        return std::nullopt;
    return ToolStep{screen, input, s, *s.editedLevel,
                    mouseRayFromCamera(screen.camera(), float(input.mouseX), float(input.mouseY))};
}

// Does not record where the mouse was; a drag measured in pixels also needs keepDragStartMouse.
void beginDrag(EditorState& state, int kind) {
    state.dragState = kind;
    requestMouseCapture(true);
}

void endDrag(EditorState& state) {
    state.dragState = kDragIdle;
    requestMouseCapture(false);
}

void keepDragStartMouse(EditorState& state, const InputState& input) {
    state.dragStartMouseX = input.mouseX;
    state.dragStartMouseY = input.mouseY;
}

// Comparisons with NaN are false, so the negated test sends it to the lower bound; 9.5 becomes 8.
float clampToField(float v) {
    if (!(v >= -kFieldHalf))
        return -kFieldHalf;
    return v > kFieldHalf ? kFieldHalf : v;
}

// The remainder keeps the sign of its left side, so -90 stays -90 and becomes 270, while 725 gives
// 5.
int wrapHeading(int degrees) {
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Moving up from y 400 to 250 gives 150 * 2 / 600 = 0.5, which is 16 units when halfHeight and
// cosPitch are both 1.
float verticalDrag(const EditorScreen& screen, int startY, int mouseY) {
    const Camera& camera = screen.camera();
    const float cosPitch = camera.transform.rotation.m[4]; // y of the up row
    return float(startY - mouseY) * (2.0f / kSurfaceHeight) * camera.halfHeight * cosPitch *
           kVerticalDragUnits;
}

// The fresh clones become the baseline the next drag is compared with. A selected rail needs
// editedLevel to be set, since it is dereferenced for the clone.
void commitEdit(EditorState& state) {
    commitSelection(state);
    if (state.selectedHut)
        state.hutCopy = state.selectedHut->clone();
    if (state.selectedRail)
        state.railCopy = state.selectedRail->clone(*state.editedLevel, *state.editedLevel);
}
