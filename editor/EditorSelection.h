#pragma once

#include "level/LevelEditing.h"

class InputState;
class LevelElement;
struct EditorState;

// The selection model of the editor. All of it works on an EditorState whose editedLevel is set.
//
// A selection is nothing, one item (an element or a group; top-level, except that the link tool
// selects members of groups), or two or more top-level items held by the state's temporary
// selection group, which lives in the level's group list while it exists. Every change of the
// selection makes a new selectedPreview and moves the edit handles to the selection.

// The one way the selection changes.
//
// A non-null element drops the hut and rail selections; null clears the hovered element and ends
// any drag (the mouse let go, no handle held). The placing ghost is always deleted. The target is the element itself with the link
// tool, otherwise its top-most container (climbing stops at the selection group).
//
// Without add the selection group (unless it is the target) is dissolved and the target becomes
// the selection (null deselects everything). With add (ignored for null) the target is added to
// the selection, or toggled out of it when it is already a member and keep is false: the second
// item makes the selection group, and a selection group left with one member is dissolved, the
// member's top-most container being selected.
void selectElement(EditorState& state, LevelElement* element, bool add, bool keep);
// selectElement(state, null, false, false).
void deselectElements(EditorState& state);

// Records a completed edit: the level is marked modified and copied into the undo history. The
// selection group is taken out of the level for the copy, so that no snapshot holds it and its
// members are free elements there; the live level keeps the group and its members.
void commitSelection(EditorState& state);

// The click and rubber-band selection of the move, repeat, stretch, height and rotate tools, run
// each step while no handle was hit. Idle: a left press selects the hovered item alone, a right
// press adds it (toggles it with Shift); with Ctrl either press starts a rubber band instead (the
// band's start is the mouse position, mouse capture goes on). On the release of the band's
// button: a left band empties the selection and then adds every top-level item of the band, a
// right band adds them (toggles them with Shift); items count when their box lies wholly inside
// the band while Ctrl is still held, or touches it otherwise. Consumes the presses it uses.
// Returns true when no rubber band is running.
bool selectWithMouse(EditorState& state, InputState& input, const ScreenProjector& project);
// Adds (selectInBand) or toggles (selectInBandToggle) every top-level element and group of the
// level that lies in the band between two corners in screen pixels (any order): wholly inside
// it when whollyInside, touching it otherwise.
void selectInBand(EditorState& state, float x0, float y0, float x1, float y1, bool whollyInside,
                  const ScreenProjector& project);
void selectInBandToggle(EditorState& state, float x0, float y0, float x1, float y1,
                        bool whollyInside, const ScreenProjector& project);

// Remakes selectedPreview from selected and puts the edit handles on it.
void refreshSelectionPreview(EditorState& state);
// Drops the hut selection: the hut being placed and the editing copy are deleted, no hut and no
// hut point are selected.
void clearHutSelection(EditorState& state);
// Drops the rail selection: the rail being placed and the editing copy are deleted, no rail, no
// rail point and no car are selected.
void clearRailSelection(EditorState& state);
