#pragma once

#include "assets/ui/UiIds.h"

#include <cstdint>
#include <unordered_map>

class UiElement;
class UiImage;
class UiLabel;
class UiOptionGroup;
class UiTextEntry;

// The editor's ids of the UI definition (assets/ui/editor.uis) that the code relies on, by what
// they stand for.
namespace editorui {

// The button of each tool, by the tool's command id.
struct ToolButton {
    int tool;
    int button;
};
inline constexpr ToolButton kToolButtons[] = {
    {uiid::command::kPlaceTool, uiid::element::kPlaceToolButton},
    {uiid::command::kMoveTool, uiid::element::kMoveToolButton},
    {uiid::command::kRepeatTool, uiid::element::kRepeatToolButton},
    {uiid::command::kStretchTool, uiid::element::kStretchToolButton},
    {uiid::command::kRotateTool, uiid::element::kRotateToolButton},
    {uiid::command::kHeightTool, uiid::element::kHeightToolButton},
    {uiid::command::kLinkTool, uiid::element::kLinkToolButton},
    {uiid::command::kNewHut, uiid::element::kNewHutButton},
    {uiid::command::kMoveHut, uiid::element::kMoveHutButton},
    {uiid::command::kEditHutPoint, uiid::element::kEditHutPointButton},
    {uiid::command::kHutSettings, uiid::element::kHutSettingsButton},
    {uiid::command::kLinkTargets, uiid::element::kLinkTargetsButton},
    {uiid::command::kNewRail, uiid::element::kNewRailButton},
    {uiid::command::kMoveRail, uiid::element::kMoveRailButton},
    {uiid::command::kMoveRailPoint, uiid::element::kMoveRailPointButton},
    {uiid::command::kAddCar, uiid::element::kAddCarButton},
    {uiid::command::kMoveCar, uiid::element::kMoveCarButton},
    {uiid::command::kCarry, uiid::element::kCarryButton},
};

// The fixed views' buttons (commands 55 to 63 in order) and the view pictures the view button
// shows for them; the free camera's picture.
inline constexpr int kViewButtons[9] = {
    uiid::element::kViewButton0, uiid::element::kViewButton1, uiid::element::kViewButton2,
    uiid::element::kViewButton3, uiid::element::kViewButton4, uiid::element::kViewButton5,
    uiid::element::kViewButton6, uiid::element::kViewButton7, uiid::element::kViewButton8,
};
inline constexpr int kViewPictures[9] = {
    uiid::rect::kViewBackLeft,  uiid::rect::kViewBack,  uiid::rect::kViewBackRight,
    uiid::rect::kViewLeft,      uiid::rect::kViewTop,   uiid::rect::kViewRight,
    uiid::rect::kViewFrontLeft, uiid::rect::kViewFront, uiid::rect::kViewFrontRight,
};
inline constexpr int kFreeCameraPicture = uiid::rect::kViewFree;

// By grid unit (kGridUnits order) and by alignment (Low, Centre, High, None).
inline constexpr int kGridButtons[4] = {uiid::element::kGridButton0, uiid::element::kGridButton1,
                                        uiid::element::kGridButton2, uiid::element::kGridButton3};
inline constexpr int kAlignXButtons[4] = {
    uiid::element::kAlignXButton0, uiid::element::kAlignXButton1, uiid::element::kAlignXButton2,
    uiid::element::kAlignXButton3};
inline constexpr int kAlignZButtons[4] = {
    uiid::element::kAlignZButton0, uiid::element::kAlignZButton1, uiid::element::kAlignZButton2,
    uiid::element::kAlignZButton3};
// By EditorMode.
inline constexpr int kModeButtons[3] = {uiid::element::kBlocksModeButton,
                                        uiid::element::kHutsModeButton,
                                        uiid::element::kRailsModeButton};
// The view toggles and the view flag each one switches (commands 82 to 85 in order).
struct ViewToggle {
    int button;
    std::uint32_t flag;
};
inline constexpr ViewToggle kViewToggles[4] = {
    {uiid::element::kViewToggle0, 0x02},
    {uiid::element::kViewToggle1, 0x04},
    {uiid::element::kViewToggle2, 0x08},
    {uiid::element::kViewToggle3, 0x10},
};

// The button whose label is the tooltip of a command.
struct CommandButton {
    int command;
    int button;
};
inline constexpr CommandButton kCommandButtons[] = {
    {uiid::command::kDeletePiece, uiid::element::kDeletePieceButton},
    {uiid::command::kUndo, uiid::element::kUndoButton},
    {uiid::command::kRedo, uiid::element::kRedoButton},
    {uiid::command::kLeaveEditor, uiid::element::kLeaveButton},
    {uiid::command::kHutMode, uiid::element::kHutsModeButton},
    {uiid::command::kBlockMode, uiid::element::kBlocksModeButton},
    {uiid::command::kCameraView0, uiid::element::kViewButton0},
    {uiid::command::kCameraView1, uiid::element::kViewButton1},
    {uiid::command::kCameraView2, uiid::element::kViewButton2},
    {uiid::command::kCameraView3, uiid::element::kViewButton3},
    {uiid::command::kCameraView4, uiid::element::kViewButton4},
    {uiid::command::kCameraView5, uiid::element::kViewButton5},
    {uiid::command::kCameraView6, uiid::element::kViewButton6},
    {uiid::command::kCameraView7, uiid::element::kViewButton7},
    {uiid::command::kCameraView8, uiid::element::kViewButton8},
    {uiid::command::kGridUnit0, uiid::element::kGridButton0},
    {uiid::command::kGridUnit1, uiid::element::kGridButton1},
    {uiid::command::kGridUnit2, uiid::element::kGridButton2},
    {uiid::command::kGridUnit3, uiid::element::kGridButton3},
    {uiid::command::kAlignX0, uiid::element::kAlignXButton0},
    {uiid::command::kAlignX1, uiid::element::kAlignXButton1},
    {uiid::command::kAlignX2, uiid::element::kAlignXButton2},
    {uiid::command::kAlignX3, uiid::element::kAlignXButton3},
    {uiid::command::kAlignZ0, uiid::element::kAlignZButton0},
    {uiid::command::kAlignZ1, uiid::element::kAlignZButton1},
    {uiid::command::kAlignZ2, uiid::element::kAlignZButton2},
    {uiid::command::kAlignZ3, uiid::element::kAlignZButton3},
    {uiid::command::kViewMenu, uiid::element::kViewMenuButton},
    {uiid::command::kGridMenu, uiid::element::kGridMenuButton},
    {uiid::command::kLevelMenu, uiid::element::kLevelMenuButton},
    {uiid::command::kTestPlay, uiid::element::kTestPlayButton},
    {uiid::command::kLevelSettings, uiid::element::kLevelSettingsButton},
    {uiid::command::kRailMode, uiid::element::kRailsModeButton},
    {uiid::command::kToggleElements, uiid::element::kViewToggle0},
    {uiid::command::kToggleHuts, uiid::element::kViewToggle1},
    {uiid::command::kToggleRails, uiid::element::kViewToggle2},
    {uiid::command::kToggleFloor, uiid::element::kViewToggle3},
    {uiid::command::kNewBlock, uiid::element::kNewBlockButton},
    {uiid::command::kPlaceTool, uiid::element::kPlaceToolButton},
    {uiid::command::kMoveTool, uiid::element::kMoveToolButton},
    {uiid::command::kRepeatTool, uiid::element::kRepeatToolButton},
    {uiid::command::kStretchTool, uiid::element::kStretchToolButton},
    {uiid::command::kRotateTool, uiid::element::kRotateToolButton},
    {uiid::command::kHeightTool, uiid::element::kHeightToolButton},
    {uiid::command::kLinkTool, uiid::element::kLinkToolButton},
    {uiid::command::kExplode, uiid::element::kExplodeButton},
    {uiid::command::kCopyToCursor, uiid::element::kCopyToCursorButton},
    {uiid::command::kPieceNamePopup, uiid::element::kSavePieceButton},
    {uiid::command::kEditBlock, uiid::element::kEditBlockButton},
    {uiid::command::kGroupOrUngroup, uiid::element::kGroupButton},
    {uiid::command::kDeleteSelection, uiid::element::kDeleteButton},
    {uiid::command::kNewHut, uiid::element::kNewHutButton},
    {uiid::command::kMoveHut, uiid::element::kMoveHutButton},
    {uiid::command::kHutPointAfter, uiid::element::kInsertHutPointAfterButton},
    {uiid::command::kHutPointBefore, uiid::element::kInsertHutPointBeforeButton},
    {uiid::command::kEditHutPoint, uiid::element::kEditHutPointButton},
    {uiid::command::kHutSettings, uiid::element::kHutSettingsButton},
    {uiid::command::kDeleteHut, uiid::element::kDeleteHutButton},
    {uiid::command::kDeleteHutPoint, uiid::element::kDeleteHutPointButton},
    {uiid::command::kLinkTargets, uiid::element::kLinkTargetsButton},
    {uiid::command::kNewRail, uiid::element::kNewRailButton},
    {uiid::command::kMoveRail, uiid::element::kMoveRailButton},
    {uiid::command::kRailPointAfter, uiid::element::kInsertRailPointAfterButton},
    {uiid::command::kRailPointBefore, uiid::element::kInsertRailPointBeforeButton},
    {uiid::command::kMoveRailPoint, uiid::element::kMoveRailPointButton},
    {uiid::command::kDeleteRail, uiid::element::kDeleteRailButton},
    {uiid::command::kDeleteRailItem, uiid::element::kDeleteRailPointButton},
    {uiid::command::kLoopRail, uiid::element::kLoopRailButton},
    {uiid::command::kAddCar, uiid::element::kAddCarButton},
    {uiid::command::kMoveCar, uiid::element::kMoveCarButton},
    {uiid::command::kCarry, uiid::element::kCarryButton},
};

// The hosts of the hut's end kinds 0 to 3 in the hut-settings dialog.
inline constexpr int kHutEndItems[4] = {uiid::element::kHutEnd0, uiid::element::kHutEnd1,
                                        uiid::element::kHutEnd2, uiid::element::kHutEnd3};

} // namespace editorui

// The dialogs of the editor. Each covers the screen with its wash while it is open.
enum class EditorDialog {
    PieceName,     // the name of a new library piece
    LevelSettings, // the level's name, theme and backdrop
    HutSettings,   // what the hoop at the end of a hut's path does
};

// The editor's elements of the UI definition, looked up once when the screen is made: binding
// the tooltip buttons takes their popups out of the trees, where later lookups would miss them.
// Every element may be missing from a definition (the lookups give null, and whatever uses it is
// skipped). Main thread only.
class EditorUi {
public:
    // Looks up every element the editor uses in gUiResources; everything null without it.
    void lookUp();

    // The element of a name id (or tree index) looked up, or null.
    UiElement* element(int id) const;
    // The same when it is an image or a label, else null.
    UiImage* image(int id) const;
    UiLabel* label(int id) const;

    // The text entries of the piece name and the level name, and the option group of the hut's
    // end kinds (made by bindEditorWidgets; null before or without their elements).
    UiTextEntry* pieceNameEntry = nullptr;
    UiTextEntry* levelNameEntry = nullptr;
    UiOptionGroup* hutEndGroup = nullptr;

private:
    std::unordered_map<int, UiElement*> m_elements;
};

// Makes the editor's widgets on its elements of gUiResources, once after the UI definition is
// loaded: the tooltip buttons of the level, view and grid menus (each showing its popup below
// it), the theme and backdrop popup lists of the level settings (commands 0x7200 + theme and
// 0x7300 + backdrop, named by the loader's theme and backdrop names), the piece-name and
// level-name entries (32 and 30 characters of the allowed name characters), and the option
// group of the hut's end kinds (select by click). The widgets belong to the trees. Call after
// ui.lookUp(); fills ui's entries and group.
void bindEditorWidgets(EditorUi& ui);

// UI animation n of gUiResources, played on gUiAnimations at its next advance, or stopped;
// nothing without either.
void playUiAnimation(int n);
void stopUiAnimation(int n);
