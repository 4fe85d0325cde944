// The cursor block: what a copy of the selection makes of it, cut, and the ghost that a paste
// puts into the level, with links that follow the copies.
#include "editor/CursorBlock.h"

#include "editor/EditorSelection.h"
#include "editor/LibraryFile.h"
#include "editor/UndoHistory.h"
#include "platform/InputState.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Starts each test from a level with one undo entry and a one-cube cursor block; the undo counts
// below are measured from that single entry.
class CursorBlockTest : public EditorTest {
protected:
    // The base SetUp must run first, because the two later calls work on `state` and its edited
    // level. The undo reset comes last, so nothing done during setup counts as a step of the test.
    void SetUp() override {
        EditorTest::SetUp();
        makeDefaultCursorBlock(state);
        resetUndo(state.editedLevel);
    }
};

} // namespace

TEST_F(CursorBlockTest, TheDefaultCursorIsOneCube) {
    const LevelElement& cursor = *state.cursorBlock;
    EXPECT_EQ(cursor.type, 1);
    EXPECT_EQ(cursor.material, 1);
    EXPECT_EQ(cursor.brickCount(), 1);
    EXPECT_EQ(cursor.extent.y, 1.0f);
    EXPECT_EQ(cursor.brickSize.x, 1.0f);
    EXPECT_EQ(cursor.heading, 0.0f);
    EXPECT_TRUE(state.cursorIsSingleBrick);
}

TEST_F(CursorBlockTest, CopyingTheSelectionToTheCursor) {
    struct Case {
        const char* what;
        int nx;       // of the selected element
        bool grouped; // the element is in a permanent group
        bool second;  // a second element makes a selection group
        bool single;  // cursorIsSingleBrick afterwards
        bool group;   // the cursor is a group
    };
    // `single` needs both one brick and no group: the row of two fails on its brick count, while
    // the last two cases have nx 1 and fail because the cursor is a group.
    const Case cases[] = {
        {"a single cube", 1, false, false, true, false},
        {"a row of two", 2, false, false, false, false},
        {"a group", 1, true, false, false, true},
        {"a selection group", 1, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each copy leaves the place tool active, so the tool is set back here; otherwise the
        // later check for kToolPlace would hold from the second case on even if the copy never
        // switched tools.
        deselectElements(state);
        state.tool = kToolMove;
        LevelElement* const e = addElement(3.0f, 2.0f, 0.0f, c.nx);
        // A heading other than the default 0 lets the check below tell a kept heading from a lost
        // one.
        e->setHeading(90.0f);
        if (c.grouped)
            addGroup({e, addElement(5.0f, 2.0f)});
        selectElement(state, e, false, false);
        if (c.second)
            selectElement(state, addElement(-5.0f, 2.0f), true, true);
        // Two buttons are pressed so that the check can tell clearing the left bit from clearing
        // the whole mask.
        InputState input;
        input.pressed = kButtonLeft | kButtonRight;
        // Taken before the copy, which sets state.selected to null.
        const LevelElement* const selected = state.selected;

        ASSERT_TRUE(copySelectionToCursor(state, &input));
        const LevelElement& cursor = *state.cursorBlock;
        EXPECT_NE(&cursor, selected);
        EXPECT_EQ(cursor.isGroup(), c.group);
        EXPECT_EQ(state.cursorIsSingleBrick, c.single);
        EXPECT_EQ(cursor.relativePosition.x, 0.0f);
        EXPECT_EQ(cursor.relativePosition.z, 0.0f);
        // The 90 degrees were given to the element, not to the group around it, so a group cursor
        // is not expected to carry them.
        if (!c.group) {
            EXPECT_EQ(cursor.relativeHeading, 90.0f) << "the placement is kept but for where";
        }
        EXPECT_EQ(state.tool, kToolPlace);
        EXPECT_EQ(state.selected, nullptr);
        EXPECT_EQ(state.selectionGroup, nullptr);
        EXPECT_EQ(input.pressed, kButtonRight) << "a pending left press is used up";
        ASSERT_NE(state.placingGhost, nullptr);
        EXPECT_NE(state.placingGhost.get(), state.cursorBlock.get());
        EXPECT_EQ(state.placingGhost->isGroup(), c.group);
        EXPECT_EQ(gUndoHistory.count(), 1) << "copying changes no level";
    }
    // The last case left nothing selected. A copy must then return false and leave the earlier
    // block in place, which the unchanged pointer shows.
    const LevelElement* const cursor = state.cursorBlock.get();
    EXPECT_FALSE(copySelectionToCursor(state, nullptr)) << "nothing selected";
    EXPECT_EQ(state.cursorBlock.get(), cursor);
}

TEST_F(CursorBlockTest, CopiesKeepOnlyTheirOwnLinksAndNoHutLinks) {
    LevelElement* const outside = addElement(-4.0f, 0.0f);
    LevelElement* const d = addElement(2.0f, 0.0f);
    LevelElement* const e = addElement(4.0f, 0.0f);
    addGroup({d, e});
    // One link stays inside the group (d to e) and one leaves it (e to outside), so a single copy
    // covers both outcomes.
    d->link = e->id;
    e->link = outside->id;
    d->hutLink = 3;
    // With this tool, selecting one member takes the whole group, hence the two children expected
    // in the cursor.
    selectElement(state, d, false, false);
    ASSERT_TRUE(copySelectionToCursor(state, nullptr));

    const auto& cursor = static_cast<const ElementGroup&>(*state.cursorBlock);
    ASSERT_EQ(cursor.childCount(), 2);
    // Links hold ids, and the copied elements get new ones, so the link has to be rewritten to the
    // copy's id; keeping e's id would point back into the level.
    EXPECT_EQ(cursor.children[0]->link, cursor.children[1]->id);
    EXPECT_NE(cursor.children[1]->id, e->id);
    EXPECT_EQ(cursor.children[1]->link, 0u) << "a link out of the copy is dropped";
    EXPECT_EQ(cursor.children[0]->hutLink, 0);
    EXPECT_EQ(d->hutLink, 3);
    EXPECT_EQ(d->link, e->id) << "the level is not changed";

    // The ghost is the copy that goes into the level: its link names its own element.
    const auto& ghost = static_cast<const ElementGroup&>(*state.placingGhost);
    ASSERT_EQ(ghost.childCount(), 2);
    EXPECT_EQ(ghost.children[0]->link, ghost.children[1]->id);
    // The ghost has ids of its own too, so its link is rewritten once more, apart from the
    // cursor's.
    EXPECT_NE(ghost.children[1]->id, cursor.children[1]->id);
    EXPECT_TRUE(ghost.ownsChildren);
}

TEST_F(CursorBlockTest, APastedPieceLinksToItsOwnElements) {
    // A piece whose cube (id 11) is linked to its wedge (id 12), read from its file.
    std::unique_ptr<ElementGroup> tree(new ElementGroup(32));
    // The children are released into raw pointers below, so the group has to own them for them to
    // be freed with it.
    tree->ownsChildren = true;
    for (std::uint32_t id : {11u, 12u}) {
        std::unique_ptr<LevelElement> child(new LevelElement());
        child->id = id;
        child->position.x = float(id) - 11.0f;
        child->parent = tree.get();
        tree->children.push_back(child.release());
    }
    tree->children[0]->link = 12;
    const LibraryPiece saved(u"Pair", std::move(tree));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(libraryPieceBytes(saved, bytes));
    bool old = false;
    const std::unique_ptr<LibraryPiece> piece = readLibraryPieceBytes(bytes.data(), bytes.size(), old);
    ASSERT_NE(piece, nullptr);

    // The level has elements whose ids are the piece's stored ids.
    Level& level = *state.editedLevel;
    for (int i = 0; i < 12; ++i)
        addElement(-6.0f + float(i), 6.0f);
    setCurrentLevel(&level);
    // Makes sure that the clash of ids exists: a link left at 12 would find this unrelated element
    // instead of the wedge, and the test would prove nothing without it.
    ASSERT_NE(level.findElementById(12), nullptr);

    // The block is set directly, not through a copy of the selection, so the single-brick flag has
    // to be set by hand before the ghost is built from the block.
    state.cursorBlock = clonePiece(*piece->element);
    state.cursorIsSingleBrick = false;
    resetCursorBlock(state, nullptr);
    // Ownership leaves the state here and passes to the level at the insert. The raw pointers to
    // the children are taken first and stay usable, since the level then owns those elements.
    ElementGroup* const ghost = static_cast<ElementGroup*>(state.placingGhost.release());
    LevelElement* const cube = ghost->children[0];
    LevelElement* const wedge = ghost->children[1];
    level.insertByHeight(std::unique_ptr<LevelElement>(ghost), false);
    // 12 elements from the loop plus the 2 pasted children; the group itself is not counted.
    EXPECT_EQ(level.elementCount, 14);
    EXPECT_EQ(cube->link, wedge->id);
    EXPECT_EQ(level.findElementById(cube->link), wedge);
    EXPECT_FALSE(ghost->ownsChildren) << "the level's lists own the pasted elements";
}

TEST_F(CursorBlockTest, CutCopiesThenDeletesWithOneCommit) {
    LevelElement* const a = addElement(-2.0f, 0.0f, 0.0f, 3);
    LevelElement* const d = addElement(2.0f, 0.0f);
    LevelElement* const e = addElement(4.0f, 0.0f);
    ElementGroup* const g = addGroup({d, e});

    selectElement(state, a, false, false);
    ASSERT_TRUE(cutSelectionToCursor(state, nullptr));
    EXPECT_EQ(state.editedLevel->elementIndex(a), -1);
    EXPECT_EQ(state.cursorBlock->nx, 3);
    EXPECT_FALSE(state.cursorIsSingleBrick);
    // The starting entry plus one for the cut: copying and deleting together make a single undo
    // step.
    EXPECT_EQ(gUndoHistory.count(), 2);
    EXPECT_TRUE(state.editedLevel->modified);

    // A member selected with the link tool leaves its group before it goes.
    state.tool = kToolLink;
    selectElement(state, d, false, false);
    ASSERT_TRUE(cutSelectionToCursor(state, nullptr));
    ASSERT_EQ(g->childCount(), 1);
    EXPECT_EQ(g->children[0], e);
    // Of the three elements added, a went with the first cut and d with the second, so only e is
    // left.
    EXPECT_EQ(state.editedLevel->elementCount, 1);
    EXPECT_TRUE(state.cursorIsSingleBrick);
    EXPECT_EQ(state.tool, kToolPlace);
    EXPECT_EQ(gUndoHistory.count(), 3);
    // Slots count from 0, so slot 2 is the third and newest entry; it must hold the group already
    // reduced to one child.
    EXPECT_EQ(gUndoHistory.slot(2)->groupAt(1)->childCount(), 1);

    // The cut before left nothing selected, so this one must fail without adding an empty undo
    // step.
    EXPECT_FALSE(cutSelectionToCursor(state, nullptr)) << "nothing selected";
    EXPECT_EQ(gUndoHistory.count(), 3);
}
