#pragma once

#include "core/Math.h"
#include "level/Hut.h"
#include "level/LevelElement.h"
#include "level/Rail.h"

#include <array>
#include <cstdint>
#include <memory>

class EditorScreen;
class Level;
class UiImage;

// What the editor edits: blocks (elements and groups), huts, or rails. Kept from one visit of the
// editor to the next.
enum class EditorMode : std::int32_t {
    Blocks = 0,
    Huts = 1,
    Rails = 2,
};

// The editor's mouse tools. A tool's value is the command id of the button that chooses it.
enum EditorTool : std::int32_t {
    kToolNone = 0,
    // Blocks.
    kToolPlace = 89,   // puts copies of the cursor block down
    kToolMove = 90,
    kToolRepeat = 91,  // refused for groups and the selection group
    kToolStretch = 92,
    kToolRotate = 93,
    kToolHeight = 94,
    kToolLink = 95,    // the only tool that selects a member of a group by itself
    // Huts.
    kToolNewHut = 104,
    kToolMoveHut = 105,
    kToolEditHutPoint = 108,
    kToolHutSettings = 109,
    kToolLinkTargets = 112,
    // Rails.
    kToolNewRail = 136,
    kToolMoveRail = 137,
    kToolMoveRailPoint = 140,
    kToolAddCar = 144,
    kToolMoveCar = 145,
    kToolCarry = 146,
};

// EditorState::dragState: idle, the current tool's three drag kinds, or a rubber band held with
// the left (add to an emptied selection) or the right button (add, or toggle with Shift).
enum DragState : std::int32_t {
    kDragIdle = 0,
    kDragFirst = 1,
    kDragSecond = 2,
    kDragThird = 3,
    kDragBandLeft = 257,
    kDragBandRight = 258,
};

// Grid snapping of one axis: the low edge, the centre or the high edge of the footprint lies on
// the grid, or the axis is not snapped.
enum class GridAlignment : std::int32_t {
    Low = 0,
    Centre = 1,
    High = 2,
    None = 3,
};

// The grid units the editor offers; the last is the finest (snapping still runs).
constexpr float kGridUnits[4] = {1.0f, 0.5f, 0.25f, 0.00001f};

// Bits of EditorState::viewFlags: what the editor draws.
constexpr std::uint32_t kViewSky = 0x01;
constexpr std::uint32_t kViewElements = 0x02;
constexpr std::uint32_t kViewHuts = 0x04;
constexpr std::uint32_t kViewRails = 0x08;
constexpr std::uint32_t kViewFloor = 0x10;
constexpr std::uint32_t kViewWater = 0x20;
constexpr std::uint32_t kViewAll = 0x3f;

// EditorState::cameraView of a free camera; fixed views store the character '7' to '?' of their
// command (55 to 63).
constexpr std::int32_t kFreeCameraView = 0;

// The markers of the current choices, in the order of EditorState::markers.
enum EditorMarker : int {
    kMarkerTool = 0,
    kMarkerGridUnit = 1,
    kMarkerAlignX = 2,
    kMarkerAlignZ = 3,
    kMarkerMode = 4,
    kMarkerCameraView = 5,
    kMarkerCount = 6,
};

// The one record of the editor's state (`gEditor`). There is one editor, and everything it works
// with is here. Pointers into the edited level (`selected`, `hovered`, `selectionGroup`, the
// selected and hovered huts and rails) are not owned; the unique_ptr fields are the editor's own
// objects, which are never part of the level.
//
// The edited level is handed in by the front end and handed back when the editor is left; undo
// and redo replace it by a copy (see EditorEdits.h). Any operation that takes an element out of
// the level first drops every pointer to it from this record.
struct EditorState {
    EditorState();
    ~EditorState();
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    Level* editedLevel = nullptr; // also the current level while the editor is active
    EditorMode mode = EditorMode::Blocks;
    std::int32_t tool = kToolNone;  // an EditorTool
    std::int32_t dragState = kDragIdle; // a DragState
    float gridUnit = 0.5f;          // one of kGridUnits
    GridAlignment alignX = GridAlignment::Low;
    GridAlignment alignZ = GridAlignment::Low;
    std::uint32_t viewFlags = kViewAll;
    bool waterAnimated = true; // the water surface steps every update
    std::int32_t cameraView = kFreeCameraView;
    Vec3 cameraPosition{0.0f, 16.0f, -23.0f};
    float cameraPitch = 34.0f; // degrees, the turn about x (applied first)
    float cameraYaw = 0.0f;    // degrees, the turn about y

    // The primary selection: an element, a group, or selectionGroup. Always a top-level item of
    // the level except with the link tool, which selects members of groups too.
    LevelElement* selected = nullptr;
    // A copy of `selected` made whenever the selection changes; tools measure their drags from
    // it and compare with it to decide whether an edit happened. Null with no selection. Links
    // inside a group's copy name the copy's own elements; links out of it are dropped.
    std::unique_ptr<LevelElement> selectedPreview;
    LevelElement* hovered = nullptr; // the element under the mouse
    // The temporary group (capacity 32) that holds a multiple selection while two or more
    // top-level items are selected. It lives in the level's group list, never in a snapshot.
    ElementGroup* selectionGroup = nullptr;
    // The template the place tool puts down; the editor screen makes it when it is activated.
    std::unique_ptr<LevelElement> cursorBlock;
    // The cursor block is one element of 1 x 1 x 1 bricks, so the place tool may drag-fill with it.
    bool cursorIsSingleBrick = true;
    // The copy of the cursor block that follows the mouse while the place tool is on.
    std::unique_ptr<LevelElement> placingGhost;
    // The last ground point under the mouse that the place tools saw; x = -1000 forces a refresh.
    Vec3 lastGroundPoint{-1000.0f, 0.0f, 0.0f};

    std::unique_ptr<Hut> placingHut; // the hut being placed
    Hut* selectedHut = nullptr;
    std::unique_ptr<Hut> hutCopy; // the editing copy of selectedHut
    Hut* hoveredHut = nullptr;
    std::int32_t hoveredHutPoint = -1; // path point indexes, -1 none
    std::int32_t selectedHutPoint = -1;

    std::unique_ptr<Rail> placingRail; // the rail being placed
    Rail* selectedRail = nullptr;
    std::unique_ptr<Rail> railCopy; // the editing copy of selectedRail
    Rail* hoveredRail = nullptr;
    std::int32_t hoveredRailPoint = -1; // indexes, -1 none
    std::int32_t selectedRailPoint = -1;
    std::int32_t hoveredCar = -1;
    std::int32_t selectedCar = -1;
    std::int32_t placingCar = -1; // the car of selectedRail being placed

    std::int32_t grabbedHandle = -1; // the handle the current drag took
    Vec3 dragStartGround;            // the ground point under the mouse when the drag began
    std::int32_t dragStartMouseX = 0; // the mouse on the 800 x 600 surface when the drag began
    std::int32_t dragStartMouseY = 0;
    float bandStartX = 0.0f; // rubber band start, screen pixels
    float bandStartY = 0.0f;
    // Lowest leaf bottom of the dragged tree: a working value of the height, repeat and stretch
    // tools.
    float lowestBottom = 0.0f;
    // Seconds since the highlighted handle last changed, kept in 0..1: the handle under the mouse
    // grows and shrinks with it once per second.
    float handlePhase = 0.0f;
    std::int32_t savedTheme = 0; // theme and backdrop when the level-settings dialog opened
    std::int32_t savedBackdrop = 0;

    // The markers of the current choices (EditorMarker order), made by the editor screen; each
    // is attached to the button of its choice (deleting one detaches it first). The screen
    // deletes them while the UI still stands.
    std::array<std::unique_ptr<UiImage>, kMarkerCount> markers;
    EditorScreen* screen = nullptr; // the editor screen itself, set by its constructor
};

// The editor's state.
extern EditorState gEditor;
