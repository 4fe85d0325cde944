#pragma once

class InputState;
struct EditorState;

// The cursor block: the template that the place tool puts down, and the ghost copy of it that
// follows the mouse. The place tool itself (which moves the ghost and puts copies into the level)
// runs after these; each of them leaves the ghost at the origin until it does.

// The cursor block of a fresh visit of the editor: one 1 x 1 x 1 brick of block type 1 and
// material 1 with extent and brick size 1 on every axis, heading 0.
void makeDefaultCursorBlock(EditorState& state);
// Consumes a pending left press (input may be null), deselects, puts the cursor block at the
// origin and makes the placing ghost a new copy of it (clonePiece, so that links inside a pasted
// group follow the copies; a group ghost gets its bounds updated).
void resetCursorBlock(EditorState& state, InputState* input);
// Makes the cursor block a copy of the selection group or of selectedPreview (clonePiece: hut
// links cleared, only links inside the copy kept), with its relative placement stored and its
// relative position zeroed; it counts as a single brick only when it is one element of 1 x 1 x 1
// bricks. Then the place tool is chosen, the selection cleared and resetCursorBlock run. False,
// with nothing changed, when nothing is selected.
bool copySelectionToCursor(EditorState& state, InputState* input);
// copySelectionToCursor, then the items that were selected are deleted as deleteSelection
// deletes them, with one commit.
bool cutSelectionToCursor(EditorState& state, InputState* input);
