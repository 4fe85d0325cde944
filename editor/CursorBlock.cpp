/*
 * Maintains the block that the place tool puts down, and its ghost, in EditorState.
 * makeDefaultCursorBlock fills only the template, so resetCursorBlock has to follow before there
 * is a ghost of it. Copy and cut make the selection the template and then run that same reset.
 */
#include "editor/CursorBlock.h"

#include "editor/EditorEdits.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/LibraryPiece.h"
#include "platform/InputState.h"

#include <vector>

void makeDefaultCursorBlock(EditorState& state) {
    std::unique_ptr<LevelElement> block(new LevelElement());
    block->type = 1;
    block->material = 1;
    block->nx = block->ny = block->nz = 1;
    block->extent = {1.0f, 1.0f, 1.0f};
    block->brickSize = {1.0f, 1.0f, 1.0f};
    block->setHeading(0.0f);
    state.cursorBlock = std::move(block);
    state.cursorIsSingleBrick = true;
}

void resetCursorBlock(EditorState& state, InputState* input) {
    // Clearing the bit keeps code that runs later from acting on the same click.
    if (input)
        input->pressed &= ~kButtonLeft;
    deselectElements(state);
    if (!state.cursorBlock)
        return;
    // Zeroed before cloning, so template and ghost both start at the origin.
    state.cursorBlock->relativePosition = {};
    state.cursorBlock->position = {};
    std::unique_ptr<LevelElement> ghost = clonePiece(*state.cursorBlock);
    if (ghost->isGroup())
        static_cast<ElementGroup&>(*ghost).updateBounds();
    state.placingGhost = std::move(ghost);
}

bool copySelectionToCursor(EditorState& state, InputState* input) {
    const LevelElement* const source =
        state.selectionGroup ? state.selectionGroup : state.selectedPreview.get();
    if (!source)
        return false;
    // Cloned before deselecting, which drops the selection that source points at.
    std::unique_ptr<LevelElement> copy = clonePiece(*source);
    // Only one element of one brick may be drag-filled; a group of any shape is placed whole.
    state.cursorIsSingleBrick = !copy->isGroup() && copy->nx == 1 && copy->ny == 1 && copy->nz == 1;
    copy->relativePosition = {};
    state.cursorBlock = std::move(copy);
    state.tool = kToolPlace;
    deselectElements(state);
    resetCursorBlock(state, input);
    return true;
}

bool cutSelectionToCursor(EditorState& state, InputState* input) {
    // Listed first, because copying clears the selection and selectedItems would then return
    // nothing.
    const std::vector<LevelElement*> doomed = selectedItems(state);
    if (!copySelectionToCursor(state, input))
        return false;
    deleteItems(state, doomed);
    return true;
}
