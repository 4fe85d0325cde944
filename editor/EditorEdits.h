#pragma once

#include "editor/LibraryPiece.h"

#include <string_view>
#include <vector>

class ElementGroup;
class LevelElement;
struct EditorState;

// The editor's edits of the selection, each ending in one commit (commitSelection) when it
// changed the level. All work on an EditorState whose editedLevel is set, and do nothing
// (returning false) without what they need.

// Group or ungroup: a selection group becomes a permanent group of the level and stays selected;
// otherwise a selected group is dissolved (its members stay) and nothing is selected. Commits.
bool groupOrUngroup(EditorState& state);

// Deletes the selection (the selection group with its members, or the selected item with what a
// group holds), deselects, settles the level and commits. A member of a group (selected with the
// link tool) leaves its group before it is deleted, so that no group keeps it. The Delete key,
// the delete button and cut all delete this way.
bool deleteSelection(EditorState& state);
// The items deleteSelection would delete: the selection group's members, or the selected item;
// empty with no selection.
std::vector<LevelElement*> selectedItems(const EditorState& state);
// Deletes items of the edited level (each leaving its group first), settles the level and
// commits. Nothing in the state may point at them (deselect first).
void deleteItems(EditorState& state, const std::vector<LevelElement*>& items);

// Splits every element of more than one brick in item (an element, or every element a group
// holds) into single-brick elements, placed by height. The bricks of an element in a group join
// that group; those of a free element join the selection. The split element is deleted.
// Does not commit.
void explodeBrickGrids(EditorState& state, LevelElement& item);
// explodeBrickGrids on the selection group or the selected element, then one commit.
bool explodeSelection(EditorState& state);

// Undo and redo of the edited level: with a snapshot to go to, everything pointing into the
// edited level is dropped (the selection, the hovered element, hut and rail with their copies
// and the objects being placed), the edited level is deleted, and a copy of the snapshot becomes
// the edited and current level. The caller then re-arms the current tool. False (nothing
// changed) when there is nothing to undo or redo.
bool undoEdit(EditorState& state);
bool redoEdit(EditorState& state);

// Saving the selection as a block-library piece.
enum class PieceSaveResult {
    Saved,          // the piece's file is written and the piece is in the category
    EmptyName,      // nothing but blanks was typed
    NameExists,     // the category or the library folder already has the name (any letter case)
    NothingSelected,
    WriteFailed,    // the name makes no file name, or the file could not be written
};
// Makes a piece of the typed name (leading blanks removed, at most 32 units) from a copy of the
// selection group or of selectedPreview (clonePiece), saves it to "<name>.twl" in the library
// folder and appends it to library. The level is not changed.
PieceSaveResult saveSelectionAsPiece(EditorState& state, LibraryCategory& library,
                                     std::u16string_view typedName);
