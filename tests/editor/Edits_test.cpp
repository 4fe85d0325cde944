// The edits of the selection: grouping, deleting (by button, key or cut, a group member too),
// exploding brick grids, and undo and redo of the edited level.
#include "editor/EditorEdits.h"

#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "level/LevelEditing.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Starts each case with the still empty level as the first undo snapshot, and adds checks on the
// number of commits and on the links between groups and their members.
class EditsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        resetUndo(state.editedLevel);
    }
    // The first snapshot is the starting state, not an edit. Undo keeps the snapshots, so this
    // number does not fall after one.
    int commits() const { return gUndoHistory.count() - 1; }
    // Groups and elements are looked up in separate lists. The item is read to tell which, so it
    // must still exist; a deleted one must not be passed in.
    bool inLevel(const LevelElement* e) const {
        return e->isGroup() ? state.editedLevel->groupIndex(e) > 0
                            : state.editedLevel->elementIndex(e) > 0;
    }
    // Every group's children are elements of the level whose parent is that group.
    void expectSoundGroups() const {
        const Level& level = *state.editedLevel;
        for (const ElementGroup* g = level.groups; g; g = static_cast<const ElementGroup*>(g->next))
            for (const LevelElement* child : g->children) {
                EXPECT_TRUE(inLevel(child));
                EXPECT_EQ(child->parent, g);
            }
    }
};

} // namespace

// Follows one pair of elements through a temporary selection group, a permanent group and back to
// free elements, with a snapshot for each real change and none for a refused call.
TEST_F(EditsTest, GroupingASelectionAndUngroupingIt) {
    LevelElement* const a = addElement(-2.0f, 0.0f);
    LevelElement* const b = addElement(2.0f, 0.0f);
    EXPECT_FALSE(groupOrUngroup(state)) << "nothing to group";
    EXPECT_EQ(commits(), 0);

    selectElement(state, a, false, false);
    // Adding b to the selection of a creates the temporary group that holds both.
    selectElement(state, b, true, true);
    // Kept now because grouping clears selectionGroup, while the same object lives on as the
    // permanent group.
    ElementGroup* const group = state.selectionGroup;
    ASSERT_TRUE(groupOrUngroup(state));
    EXPECT_EQ(state.selectionGroup, nullptr) << "the group is permanent now";
    EXPECT_EQ(state.selected, group);
    EXPECT_EQ(state.editedLevel->groupCount, 1);
    EXPECT_EQ(a->parent, group);
    EXPECT_EQ(commits(), 1);
    // Slot 0 is the starting state, so the first edit is in slot 1.
    EXPECT_EQ(gUndoHistory.slot(1)->groupCount, 1) << "the snapshot holds the new group";

    // Selecting a member now selects the group, and ungrouping dissolves it.
    selectElement(state, b, false, false);
    EXPECT_EQ(state.selected, group);
    ASSERT_TRUE(groupOrUngroup(state));
    EXPECT_EQ(state.selected, nullptr);
    EXPECT_EQ(state.editedLevel->groupCount, 0);
    // Ungrouping removes only the group: its members stay in the level and must no longer point at
    // it.
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(state.editedLevel->elementCount, 2);
    EXPECT_EQ(commits(), 2);

    selectElement(state, a, false, false);
    EXPECT_FALSE(groupOrUngroup(state)) << "a single element is neither";
    EXPECT_EQ(commits(), 2);
}

// Each case rebuilds the same level: A and B free, B linked to A, and D and E in a group. Deleting
// A with the group leaves only B, while deleting D alone leaves A, B and E.
TEST_F(EditsTest, DeletingTheSelection) {
    struct Case {
        const char* what;
        bool linkTool;
        int select; // 0: A alone, 1: A and the group, 2: member D
        std::vector<int> gone; // of A, B, D, E (0..3) and the group (4)
        int remaining;         // elements
    };
    const Case cases[] = {
        {"one element", false, 0, {0}, 3},
        {"a selection with a group", false, 1, {0, 2, 3, 4}, 1},
        // The link tool selects a member of a group: it leaves the group before it goes.
        {"a group member", true, 2, {2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection points at elements that clear removes, so it is dropped first. The history
        // is reset for each case so that its commits count from 0 again.
        deselectElements(state);
        state.editedLevel->clear();
        resetUndo(state.editedLevel);
        LevelElement* const a = addElement(-3.0f, 0.0f);
        LevelElement* const b = addElement(0.0f, 0.0f);
        LevelElement* const d = addElement(3.0f, 0.0f);
        LevelElement* const e = addElement(3.0f, 2.0f);
        ElementGroup* const g = addGroup({d, e});
        // Links hold the id of their target. Only the first case checks that deleting A sets this
        // back to 0.
        b->link = a->id;
        const LevelElement* const all[] = {a, b, d, e, g};
        // The tool decides what selecting D means: with the link tool it is D itself, without a
        // tool it is the whole group.
        state.tool = c.linkTool ? kToolLink : kToolNone;
        if (c.select == 2) {
            selectElement(state, d, false, false);
        } else {
            selectElement(state, a, false, false);
            if (c.select == 1)
                selectElement(state, d, true, true);
        }
        // Hovering the item about to go shows that deletion clears this pointer too.
        state.hovered = state.selected;
        ASSERT_TRUE(deleteSelection(state));
        // Items expected to be gone may already be freed, so their pointers are only looked up,
        // never followed. That is why this branch picks the list by index instead of calling
        // inLevel, which would read the item.
        for (int i = 0; i < 5; ++i) {
            const bool gone = std::count(c.gone.begin(), c.gone.end(), i) > 0;
            if (!gone)
                EXPECT_TRUE(inLevel(all[i])) << "item " << i << " stays";
            else
                EXPECT_EQ(i == 4 ? state.editedLevel->groupIndex(all[i])
                                 : state.editedLevel->elementIndex(all[i]),
                          -1)
                    << "item " << i << " goes";
        }
        EXPECT_EQ(state.editedLevel->elementCount, c.remaining);
        EXPECT_EQ(state.selected, nullptr);
        EXPECT_EQ(state.selectionGroup, nullptr);
        EXPECT_EQ(state.hovered, nullptr);
        EXPECT_EQ(gHandleElement, nullptr);
        expectSoundGroups();
        if (c.select == 0) {
            EXPECT_EQ(b->link, 0u) << "a link to a deleted element is cleared";
        }
        if (c.select == 2) {
            // A group left with a single member is not dissolved.
            ASSERT_EQ(g->childCount(), 1);
            EXPECT_EQ(g->children[0], e);
        }
        // However many items go, one deletion is one undo step.
        EXPECT_EQ(commits(), 1);
        // The snapshot was copied from a sound level, and copies of it are sound too.
        const std::unique_ptr<Level> back = gUndoHistory.slot(1)->clone();
        EXPECT_EQ(back->elementCount, state.editedLevel->elementCount);
    }
    deselectElements(state);
    EXPECT_FALSE(deleteSelection(state)) << "nothing selected";
}

// Three elements of height 1 are stacked at heights 0, 1 and 2. Without the base, the second drops
// from 1 to 0. The third carries the flag that makes it float, so it keeps its height of 2
// although nothing is under it.
TEST_F(EditsTest, DeletingSettlesWhatStoodOnIt) {
    LevelElement* const base = addElement(0.0f, 0.0f);
    LevelElement* const top = addElement(0.0f, 0.0f, 1.0f);
    LevelElement* const floating = addElement(0.0f, 0.0f, 2.0f);
    floating->flags = 1;
    selectElement(state, base, false, false);
    ASSERT_TRUE(deleteSelection(state));
    EXPECT_EQ(top->position.y, 0.0f);
    EXPECT_EQ(floating->position.y, 2.0f) << "a floating element stays where it is";
}

TEST_F(EditsTest, ExplodingBrickGrids) {
    // A 3 x 1 x 2 grid in a group with a cube: six single bricks join the group.
    LevelElement* const grid = addElement(0.0f, 0.0f, 0.0f, 3, 1, 2);
    LevelElement* const cube = addElement(5.0f, 0.0f);
    ElementGroup* const group = addGroup({grid, cube});
    // With the link tool the grid can be selected on its own; otherwise the selection would be its
    // group.
    state.tool = kToolLink;
    selectElement(state, grid, false, false);
    ASSERT_TRUE(explodeSelection(state));
    // Two elements, less the grid, plus its 3 * 1 * 2 = 6 bricks make 7.
    EXPECT_EQ(state.editedLevel->elementCount, 7);
    EXPECT_EQ(state.editedLevel->elementIndex(grid), -1) << "the grid itself is deleted";
    ASSERT_EQ(group->childCount(), 7);
    // The grid has left the group and its bricks are appended, so the cube moves up to the front
    // and the bricks follow from index 1.
    EXPECT_EQ(group->children[0], cube);
    std::vector<std::pair<float, float>> spots;
    for (int i = 1; i < 7; ++i) {
        const LevelElement& brick = *group->children[std::size_t(i)];
        EXPECT_EQ(brick.brickCount(), 1);
        EXPECT_EQ(brick.extent.x, 1.0f);
        spots.emplace_back(brick.position.x, brick.position.z);
    }
    // The bricks stay centred on the grid's position: three along x at -1, 0 and 1, two along z at
    // -0.5 and 0.5, with x running fastest. Both the places and the order are compared; the halves
    // are exact in a float, so plain equality works.
    const std::vector<std::pair<float, float>> expected = {{-1.0f, -0.5f}, {0.0f, -0.5f},
                                                           {1.0f, -0.5f},  {-1.0f, 0.5f},
                                                           {0.0f, 0.5f},   {1.0f, 0.5f}};
    EXPECT_EQ(spots, expected);
    // Bricks that join a permanent group do not become the selection, unlike those of a free grid
    // below.
    EXPECT_EQ(state.selected, nullptr) << "the selected grid is gone";
    EXPECT_EQ(commits(), 1);
    expectSoundGroups();

    // A free 2 x 1 x 1 grid: its bricks become the selection.
    state.tool = kToolNone;
    LevelElement* const pair = addElement(-4.0f, 0.0f, 0.0f, 2, 1, 1);
    selectElement(state, pair, false, false);
    ASSERT_TRUE(explodeSelection(state));
    ASSERT_NE(state.selectionGroup, nullptr);
    EXPECT_EQ(state.selected, state.selectionGroup);
    ASSERT_EQ(state.selectionGroup->childCount(), 2);
    // Two bricks of size 1 around x = -4 have their centres half a unit to each side.
    EXPECT_EQ(state.selectionGroup->children[0]->position.x, -4.5f);
    EXPECT_EQ(state.selectionGroup->children[1]->position.x, -3.5f);
    EXPECT_EQ(state.editedLevel->elementIndex(pair), -1);
    // The preview spans both bricks, 1 + 1 = 2 along x.
    EXPECT_EQ(state.selectedPreview->extent.x, 2.0f) << "the preview shows the new selection";
    EXPECT_EQ(commits(), 2);
    // The one group counted is the permanent one from the first part.
    EXPECT_EQ(gUndoHistory.slot(2)->groupCount, 1) << "no selection group in the snapshot";

    // Exploding the whole selection (a group among it) splits what it holds and keeps the rest.
    selectElement(state, group, true, true);
    ASSERT_TRUE(explodeSelection(state));
    // Seven elements from the first part and the two bricks of the pair make 9. All are single
    // bricks by now, yet the call still succeeds and commits a snapshot.
    EXPECT_EQ(state.editedLevel->elementCount, 9) << "nothing left to split";
    EXPECT_EQ(commits(), 3);
    expectSoundGroups();
}

// Undo puts another level object in place of the edited one, so whatever the editor state pointed
// to in the old level has to be let go. The case fills those pointers first and then checks them
// one by one.
TEST_F(EditsTest, UndoAndRedoSwapTheEditedLevel) {
    LevelElement* const a = addElement(0.0f, 0.0f);
    // The fixture took its first snapshot before a was added. Taking it again makes the state with
    // a at x = 0 the one that undo returns to.
    resetUndo(state.editedLevel);
    // With only the starting snapshot there is nothing to go back to.
    EXPECT_FALSE(undoEdit(state));
    selectElement(state, a, false, false);
    a->position.x = 4.0f;
    // Stores the moved element as the second snapshot, which redo brings back later.
    commitSelection(state);

    Level* const before = state.editedLevel;
    // The hut and rail are added after the commit, so neither snapshot holds them; they are here
    // only to give the state something in the old level to point at.
    before->addHut(std::unique_ptr<Hut>(new Hut()));
    before->addRail(std::unique_ptr<Rail>(new Rail()));
    state.hoveredHut = before->huts;
    state.selectedHut = before->huts;
    state.selectedHutPoint = 2;
    state.hoveredRail = before->rails;
    state.selectedRail = before->rails;
    // This rail belongs to the state and not to the level, and undo has to drop it as well.
    state.placingRail.reset(new Rail());
    ASSERT_TRUE(undoEdit(state));
    // The old pointer is only compared here; the level behind it may no longer exist.
    EXPECT_NE(state.editedLevel, before);
    EXPECT_EQ(gCurrentLevel, state.editedLevel);
    EXPECT_EQ(state.selected, nullptr);
    EXPECT_EQ(state.selectedPreview, nullptr);
    EXPECT_EQ(state.hoveredHut, nullptr);
    EXPECT_EQ(state.selectedHut, nullptr);
    EXPECT_EQ(state.selectedHutPoint, -1);
    EXPECT_EQ(state.hoveredRail, nullptr);
    EXPECT_EQ(state.selectedRail, nullptr);
    EXPECT_EQ(state.placingRail, nullptr);
    EXPECT_EQ(gHandleElement, nullptr);
    // Read through the new level's list, since a belonged to the level that was replaced.
    EXPECT_EQ(state.editedLevel->elements->position.x, 0.0f);
    EXPECT_EQ(state.editedLevel->elements->id, 1u) << "the current level is renumbered";
    // The oldest snapshot is reached, so a second undo is refused.
    EXPECT_FALSE(undoEdit(state));

    ASSERT_TRUE(redoEdit(state));
    EXPECT_EQ(state.editedLevel->elements->position.x, 4.0f);
    // The newest snapshot is current again, so there is nothing further to redo.
    EXPECT_FALSE(redoEdit(state));
    EXPECT_EQ(gUndoHistory.count(), 2) << "undo and redo keep the snapshots";
}
