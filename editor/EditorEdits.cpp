/*
 * Carries out the editor's changes to the selection: grouping, deleting, splitting into bricks,
 * undo and redo, and saving as a library piece. Edits work on raw pointers into editedLevel, so
 * the order is to collect the items, drop the state's pointers to them, and only then delete.
 * Deleting goes through destroyItem, which keeps group member lists in step with the level. Undo
 * and redo replace the whole level instead, so they clear what the state holds of the old one
 * first.
 */
#include "editor/EditorEdits.h"

#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/LibraryFile.h"
#include "editor/UndoHistory.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "os/files/Files.h"

#include <algorithm>
#include <vector>

namespace {

// Takes one item out of the level for good. An element leaves its group first: the level would
// otherwise delete it while the group still lists it.
void destroyItem(Level& level, LevelElement* item) {
    if (item->parent)
        item->parent->toggleMember(item, false);
    level.removeElement(item, true);
}

bool swapEditedLevel(EditorState& state, bool forward) {
    // Tested before anything is dropped, so a failed undo leaves the selection as it was.
    if (!state.editedLevel || !(forward ? canRedo() : canUndo()))
        return false;
    // Deselecting needs the old level alive, so all of this comes before the delete below.
    deselectElements(state);
    clearHutSelection(state);
    clearRailSelection(state);
    state.hoveredHut = nullptr;
    state.hoveredHutPoint = -1;
    state.hoveredRail = nullptr;
    state.hoveredRailPoint = -1;
    state.hoveredCar = -1;
    state.placingCar = -1;
    std::unique_ptr<Level> copy = forward ? stepUndoForward() : stepUndoBack();
    delete state.editedLevel;
    state.editedLevel = copy.release();
    // Until this call the current level is still the one just deleted, so nothing that uses it may
    // come in between.
    setCurrentLevel(state.editedLevel);
    return true;
}

} // namespace

bool groupOrUngroup(EditorState& state) {
    if (!state.editedLevel)
        return false;
    if (ElementGroup* const selection = state.selectionGroup) {
        // Taking the group out of selectionGroup first ends its role as the temporary selection;
        // it is then selected like an ordinary item.
        state.selectionGroup = nullptr;
        selectElement(state, selection, false, false);
    } else if (state.selected && state.selected->isGroup()) {
        // The pointer is saved because deselecting clears state.selected.
        ElementGroup* const group = static_cast<ElementGroup*>(state.selected);
        deselectElements(state);
        state.editedLevel->removeGroup(group, true, true);
    } else {
        return false;
    }
    commitSelection(state);
    return true;
}

std::vector<LevelElement*> selectedItems(const EditorState& state) {
    // The member list is returned as a copy. Deleting takes items out of children, which would
    // upset a loop running over the original.
    if (state.selectionGroup)
        return state.selectionGroup->children;
    if (state.selected)
        return {state.selected};
    return {};
}

void deleteItems(EditorState& state, const std::vector<LevelElement*>& items) {
    Level& level = *state.editedLevel;
    for (LevelElement* item : items)
        destroyItem(level, item);
    // Settles once after the last deletion, so the elements settle against the final level and
    // undo gets a single step.
    settleElements(level);
    commitSelection(state);
}

bool deleteSelection(EditorState& state) {
    if (!state.editedLevel || !state.selected)
        return false;
    const std::vector<LevelElement*> doomed = selectedItems(state);
    deselectElements(state);
    deleteItems(state, doomed);
    return true;
}

void explodeBrickGrids(EditorState& state, LevelElement& item) {
    Level& level = *state.editedLevel;
    if (item.isGroup()) {
        ElementGroup& group = static_cast<ElementGroup&>(item);
        // A member that is split leaves the group, and its bricks join at the end.
        for (int i = 0; i < group.childCount();) {
            LevelElement* const member = group.children[std::size_t(i)];
            explodeBrickGrids(state, *member);
            // The index moves on only if the member is still in place. With members A (two bricks)
            // and B, splitting A gives B, a1, a2; index 0 now holds B, which would otherwise be
            // skipped. The new bricks are visited too but have nothing left to split.
            if (i < group.childCount() && group.children[std::size_t(i)] == member)
                ++i;
        }
        return;
    }
    if (item.brickCount() <= 1)
        return;
    ElementGroup* const group = item.parent;
    expandBrickGrid(item, [&](std::unique_ptr<LevelElement> brick) {
        // The plain pointer is taken first, because the move hands the brick to the level and
        // empties the unique_ptr.
        LevelElement* const placed = brick.get();
        level.insertByHeight(std::move(brick), true);
        if (group)
            group->toggleMember(placed, false);
        else
            selectElement(state, placed, true, false);
    });
    // The first brick may have made the selection group around the split element.
    if (state.selected == &item)
        deselectElements(state);
    // The element is deleted next, so no hover pointer to it may remain. Deletion comes last
    // because the bricks are made from it.
    if (state.hovered == &item)
        state.hovered = nullptr;
    destroyItem(level, &item);
}

bool explodeSelection(EditorState& state) {
    if (!state.editedLevel || !state.selected)
        return false;
    explodeBrickGrids(state, state.selectionGroup ? *state.selectionGroup : *state.selected);
    refreshSelectionPreview(state);
    commitSelection(state);
    return true;
}

bool undoEdit(EditorState& state) { return swapEditedLevel(state, false); }
bool redoEdit(EditorState& state) { return swapEditedLevel(state, true); }

PieceSaveResult saveSelectionAsPiece(EditorState& state, LibraryCategory& library,
                                     std::u16string_view typedName) {
    while (!typedName.empty() && typedName.front() == u' ')
        typedName.remove_prefix(1);
    if (typedName.empty())
        return PieceSaveResult::EmptyName;
    // Shortened before the lookup, so two long names that differ only after the limit count as the
    // same name.
    const std::u16string_view name = typedName.substr(
        0, std::min(typedName.size(), std::size_t(LibraryPiece::kMaxNameLength)));
    if (library.findByName(name) >= 0)
        return PieceSaveResult::NameExists;
    const LevelElement* const source =
        state.selectionGroup ? state.selectionGroup : state.selectedPreview.get();
    if (!source)
        return PieceSaveResult::NothingSelected;
    const std::optional<std::string> fileName = pieceFileName(name);
    if (!fileName)
        return PieceSaveResult::WriteFailed;
    // A file of that name (one that did not load, or one listed under another stored name)
    // would be replaced.
    if (os::resolveNoCase(libraryFolder(), *fileName))
        return PieceSaveResult::NameExists;
    std::unique_ptr<LibraryPiece> piece = std::make_unique<LibraryPiece>(name, clonePiece(*source));
    if (!saveLibraryPiece(*piece, *fileName))
        return PieceSaveResult::WriteFailed;
    // Appended only once the file is written; a failed write leaves the category as it was and
    // frees the piece.
    library.append(std::move(piece));
    return PieceSaveResult::Saved;
}
