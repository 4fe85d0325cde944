#pragma once

// The mouse tools' private parts, shared by EditorTools.cpp (the dispatch and what every tool
// uses) and the tools of each mode (EditorTool_block.cpp, EditorTool_hut.cpp,
// EditorTool_rail.cpp).

#include "core/Math.h"
#include "level/MouseRay.h"

#include <cstdint>
#include <optional>

class EditorScreen;
class InputState;
class Level;
class LevelElement;
struct EditorState;

// EditorState::lastGroundPoint.x of a placing ghost that has not been put under the mouse since
// it was made.
constexpr float kNoGroundPoint = -1000.0f;

// What one step of a tool works with: the screen, the input of the step, the editor's state with
// its edited level, and the mouse ray of the screen's camera.
struct ToolStep {
    EditorScreen& screen;
    InputState& input;
    EditorState& state;
    Level& level;
    MouseRay ray;

    // Whether the button went down this step; a press taken is consumed.
    bool pressed(std::uint32_t button) const;
    bool takePress(std::uint32_t button);
    bool released(std::uint32_t button) const;
    // The button came up this step, or is no longer held (a click quicker than a step brings
    // both edges at once): the end of a drag held with it.
    bool ended(std::uint32_t button) const;
    bool shift() const;
    bool ctrl() const;
    int mouseX() const;
    int mouseY() const;
    // groundUnderMouse on the step's ray.
    bool ground(Vec3& out) const;
};

// The step of the screen's camera and the input's mouse; nothing without an edited level.
std::optional<ToolStep> toolStep(EditorScreen& screen, InputState& input);

// Drags: the state's dragState becomes kind and the mouse is captured; ending one goes back to
// idle and lets the mouse go.
void beginDrag(EditorState& state, int kind);
void endDrag(EditorState& state);
// The mouse's start of the drag.
void keepDragStartMouse(EditorState& state, const InputState& input);

// Whether two points differ in any coordinate (exactly: an edit either moved a thing or not).
inline bool differs(const Vec3& a, const Vec3& b) {
    return vec3NotEqual(a, b.x, b.y, b.z);
}

// A coordinate kept within the play field's -8..8 (a value that is not a number becomes -8).
float clampToField(float v);
// A heading in whole degrees brought into 0..359.
int wrapHeading(int degrees);
// The vertical drag in world units since the drag's start: the mouse's rise in pixels on the
// 600-pixel surface at the camera's view height and pitch, 32 units for the whole height.
float verticalDrag(const EditorScreen& screen, int startY, int mouseY);

// Records a completed edit: commitSelection, then the hut and rail copies follow what they copy.
void commitEdit(EditorState& state);

// The block tools (mode 0), tools 89 to 95.
void runBlockTool(ToolStep& step);
// The place tool's ghost follows the mouse at once (nothing is put down).
void placeGhostUnderMouse(ToolStep& step);

// The hut tools (mode 1) and commands.
void runHutTool(ToolStep& step);
void hutCommand(EditorScreen& screen, int id);
void startHut(EditorScreen& screen);

// The rail tools (mode 2) and commands.
void runRailTool(ToolStep& step);
void railCommand(EditorScreen& screen, int id);
void startRail(EditorScreen& screen);
