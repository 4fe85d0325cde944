/*
 * Keeps track of what is selected in the editor and turns clicks and bands of the mouse into
 * selections. Changes of the element selection go through selectElement, which also ends a
 * selected hut or rail, drops the ghost and renews the preview. Several selected elements are held
 * by a temporary group that the level owns and the state merely points to. It appears with the
 * second element and is dissolved when fewer than two remain, and commitSelection takes it out of
 * the level while a change is recorded.
 */
#include "editor/EditorSelection.h"

#include "editor/EditorState.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

constexpr int kSelectionGroupCapacity = 32;

// Climbs to the outermost group but stops below the selection group. For a block in a group that
// is itself selected with others, the result is that inner group, not the temporary one around it.
LevelElement* topMostContainer(LevelElement* element, const ElementGroup* selectionGroup) {
    while (element->parent && element->parent != selectionGroup)
        element = element->parent;
    return element;
}

// Deletes the selection group; its members stay in the level as free elements.
void dissolveSelectionGroup(EditorState& state) {
    if (!state.selectionGroup)
        return;
    // Both pointers in the state are cleared before the group goes. The pointer returned by
    // removeGroup is not kept, which deletes the group.
    ElementGroup* const group = state.selectionGroup;
    state.selectionGroup = nullptr;
    if (state.selected == group)
        state.selected = nullptr;
    state.editedLevel->removeGroup(group, true, true);
}

// Needs an element that is already selected, as it becomes the group's first member. With keep a
// target that is already a member stays in; without it the target is taken out.
void addToSelection(EditorState& state, LevelElement* target, bool keep) {
    Level& level = *state.editedLevel;
    if (!state.selectionGroup) {
        std::unique_ptr<ElementGroup> group(new ElementGroup(kSelectionGroupCapacity));
        group->toggleMember(state.selected, false);
        state.selectionGroup = group.get();
        level.addGroup(std::move(group), false, false);
    }
    ElementGroup* const group = state.selectionGroup;
    group->toggleMember(target, keep);
    group->setHeading(0.0f);
    // Happens when the only selected element is toggled: it enters the new group, is taken out
    // again, and the count is 0. It then simply stays selected.
    if (group->childCount() == 0) {
        dissolveSelectionGroup(state);
        state.selected = target;
    } else if (group->childCount() == 1) {
        // Read before the group is dissolved, since its list of children goes with it.
        LevelElement* const member = group->children.front();
        dissolveSelectionGroup(state);
        state.selected = topMostContainer(member, nullptr);
    } else {
        state.selected = group;
    }
}

void selectBand(EditorState& state, float x0, float y0, float x1, float y1, bool whollyInside,
                const ScreenProjector& project, bool keep) {
    // The band may be drawn in any direction: from (300, 200) to (100, 50) gives the corners (100,
    // 50) and (300, 200).
    const Vec3 min{std::min(x0, x1), std::min(y0, y1), 0.0f};
    const Vec3 max{std::max(x0, x1), std::max(y0, y1), 0.0f};
    // The selection group comes and goes while the band is walked; it is never a candidate.
    const ElementCallback callback = [&state, keep](LevelElement* e) {
        if (e != state.selectionGroup)
            selectElement(state, e, true, keep);
    };
    Level& level = *state.editedLevel;
    if (whollyInside)
        forEachElementInsideRect(level, min, max, project, callback, state.selectionGroup);
    else
        forEachElementTouchingRect(level, min, max, project, callback, state.selectionGroup);
}

void startBand(EditorState& state, const InputState& input, std::int32_t kind) {
    state.dragState = kind;
    state.bandStartX = float(input.mouseX);
    state.bandStartY = float(input.mouseY);
    // With the mouse captured, the release that ends the band is noticed outside the window too.
    requestMouseCapture(true);
}

void endBand(EditorState& state) {
    state.dragState = kDragIdle;
    requestMouseCapture(false);
}

} // namespace

void refreshSelectionPreview(EditorState& state) {
    setHandleElement(state.selected);
    // Links inside a group's preview name the preview's own elements, so the copies that the
    // cursor block and the pieces are made from keep them.
    state.selectedPreview = state.selected ? state.selected->clone(true) : nullptr;
}

void clearHutSelection(EditorState& state) {
    state.hutCopy.reset();
    state.placingHut.reset();
    state.selectedHut = nullptr;
    state.selectedHutPoint = -1;
}

void clearRailSelection(EditorState& state) {
    state.railCopy.reset();
    state.placingRail.reset();
    state.selectedRail = nullptr;
    state.selectedRailPoint = -1;
    state.selectedCar = -1;
}

// Selects the element, or nothing for null. With add it joins the present selection; adding null
// leaves the selection alone but still ends a drag and drops the ghost. The level must exist.
void selectElement(EditorState& state, LevelElement* element, bool add, bool keep) {
    assert(state.editedLevel);
    if (element) {
        clearHutSelection(state);
        clearRailSelection(state);
    } else {
        state.hovered = nullptr;
        // A drag or band that loses its selection (deleted, or the level undone under it) ends as
        // any drag does: the mouse let go and no handle held.
        if (state.dragState != kDragIdle) {
            state.dragState = kDragIdle;
            requestMouseCapture(false);
            clearHighlightedHandle();
            state.grabbedHandle = -1;
        }
    }
    state.placingGhost.reset();
    // The link tool takes the very element that was hit, even inside a group; other tools take the
    // group around it.
    LevelElement* const target =
        !element || state.tool == kToolLink ? element
                                            : topMostContainer(element, state.selectionGroup);
    if (add) {
        if (!target)
            return;
        if (!state.selected)
            state.selected = target;
        else
            addToSelection(state, target, keep);
    } else {
        // Clicking one member of a multiple selection dissolves the group and leaves that member
        // selected alone. It remains valid because the members stay in the level.
        if (state.selectionGroup && state.selectionGroup != target)
            dissolveSelectionGroup(state);
        state.selected = target;
    }
    refreshSelectionPreview(state);
}

void deselectElements(EditorState& state) { selectElement(state, nullptr, false, false); }

// Marks the level as modified while the temporary selection group is out of it, then puts the same
// group back, so state.selectionGroup and state.selected stay valid throughout.
void commitSelection(EditorState& state) {
    Level& level = *state.editedLevel;
    ElementGroup* const group = state.selectionGroup;
    std::vector<LevelElement*> members;
    std::unique_ptr<ElementGroup> held;
    if (group) {
        // Copied before the removal, which frees the members from the group.
        members = group->children;
        held = level.removeGroup(group, false, true);
    }
    level.setModified(true, true);
    if (held) {
        level.addGroup(std::move(held), false, false);
        // Taking the group out freed its members; they belong to it again.
        group->children = members;
        for (LevelElement* member : members)
            member->parent = group;
    }
}

// Returns false while a band is being drawn, from the frame that starts it; on the frame that ends
// it the result is true again.
bool selectWithMouse(EditorState& state, InputState& input, const ScreenProjector& project) {
    const bool ctrl = (input.heldKeys & kHeldCtrl) != 0;
    const bool shift = (input.heldKeys & kHeldShift) != 0;
    const float mouseX = float(input.mouseX);
    const float mouseY = float(input.mouseY);
    switch (state.dragState) {
    case kDragIdle:
        if (input.pressed & kButtonLeft) {
            if (ctrl) {
                startBand(state, input, kDragBandLeft);
            } else {
                // Clearing the button marks the click as used, so code that looks at the same
                // input later does not act on it again.
                input.pressed &= ~kButtonLeft;
                selectElement(state, state.hovered, false, false);
            }
        } else if (input.pressed & kButtonRight) {
            if (ctrl) {
                startBand(state, input, kDragBandRight);
            } else {
                input.pressed &= ~kButtonRight;
                // The right button adds to the selection; with Shift held it also takes out an
                // element that is already in it.
                selectElement(state, state.hovered, true, !shift);
            }
        }
        break;
    case kDragBandLeft:
        if (input.released & kButtonLeft) {
            // This already sets the drag to idle and releases the mouse, but leaves the band's
            // start in place, so the band can still be evaluated. endBand then merely repeats the
            // ending.
            deselectElements(state);
            selectInBand(state, state.bandStartX, state.bandStartY, mouseX, mouseY, ctrl, project);
            endBand(state);
        }
        break;
    case kDragBandRight:
        if (input.released & kButtonRight) {
            // The right band does not deselect first, so it builds on the present selection. Ctrl
            // as held at the release decides whether elements must lie wholly inside.
            if (shift)
                selectInBandToggle(state, state.bandStartX, state.bandStartY, mouseX, mouseY,
                                   ctrl, project);
            else
                selectInBand(state, state.bandStartX, state.bandStartY, mouseX, mouseY, ctrl,
                             project);
            endBand(state);
        }
        break;
    default:
        break;
    }
    return state.dragState != kDragBandLeft && state.dragState != kDragBandRight;
}

void selectInBand(EditorState& state, float x0, float y0, float x1, float y1, bool whollyInside,
                  const ScreenProjector& project) {
    selectBand(state, x0, y0, x1, y1, whollyInside, project, true);
}

// Passes keep as false, so elements in the band that are already selected are taken out, while the
// others are added.
void selectInBandToggle(EditorState& state, float x0, float y0, float x1, float y1,
                        bool whollyInside, const ScreenProjector& project) {
    selectBand(state, x0, y0, x1, y1, whollyInside, project, false);
}
