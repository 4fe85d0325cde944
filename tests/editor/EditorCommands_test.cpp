// The editor's command dispatch: tools and their re-arming after undo and redo, what goes to the
// tools and the block panel, the hut ending, and the flows of saving and deleting library pieces
// with their messages.
#include "editor/EditorEdits.h"
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/LibraryFile.h"
#include "editor/UndoHistory.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "shell/MessageBox.h"
#include "tests/editor/EditorScreenFixture.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace uiid;

// The cast relies on this id belonging to a label. The result is null when the id is not in the
// tree, and a std::u16string cannot be built from null, so callers need the message box's elements
// to be loaded.
const char16_t* messageText() {
    const UiElement* e = gUiResources->trees.findElement(element::kMessageText);
    return e ? static_cast<const UiLabel*>(e)->text() : nullptr;
}

// Follows the same rules as messageText, for the label that holds the box's title.
const char16_t* messageTitle() {
    const UiElement* e = gUiResources->trees.findElement(element::kMessageTitle);
    return e ? static_cast<const UiLabel*>(e)->text() : nullptr;
}

using EditorCommandTest = EditorScreenTest;

TEST_F(EditorCommandTest, ChoosingToolsDropsThePlaceToolsGhostAndRefusesRepeatForGroups) {
    LevelElement* a = addElement(-2.0f, 0.0f);
    LevelElement* b = addElement(2.0f, 0.0f);
    ElementGroup* group = addGroup({a, b});
    screen->onCommand(command::kPlaceTool);
    EXPECT_EQ(gEditor.tool, kToolPlace);
    EXPECT_TRUE(gEditor.placingGhost);
    // The fixture's tools note what they are asked as text, so the last note shows that choosing
    // the tool also armed it for one placement.
    EXPECT_EQ(tools.calls.back(), "place once");
    screen->onCommand(command::kStretchTool);
    EXPECT_EQ(gEditor.tool, kToolStretch);
    EXPECT_FALSE(gEditor.placingGhost);
    // With a group selected the repeat command is refused, and a refusal keeps the tool that was
    // active, here stretch, instead of falling back to none.
    selectElement(gEditor, group, false, false);
    screen->onCommand(command::kRepeatTool);
    EXPECT_EQ(gEditor.tool, kToolStretch);
    selectElement(gEditor, nullptr, false, false);
    screen->onCommand(command::kRepeatTool);
    EXPECT_EQ(gEditor.tool, kToolRepeat);
    // A new block means the place tool plus the block panel opened with a null block, which tells
    // it apart from editing an existing one, where the panel gets a block.
    screen->onCommand(command::kNewBlock);
    EXPECT_EQ(gEditor.tool, kToolPlace);
    EXPECT_EQ(panel.editedBlockCalls, 1);
    EXPECT_FALSE(panel.editedBlock);
    EXPECT_TRUE(playing(anim::kBlockPanelIn));
}

TEST_F(EditorCommandTest, UndoAndRedoSwapTheLevelAndReArmTheTool) {
    addElement(0.0f, 0.0f);
    commitSelection(gEditor);
    addElement(3.0f, 0.0f);
    commitSelection(gEditor);
    struct Case {
        EditorMode mode;
        int tool;
        int toolAfter;
        const char* call; // asked of the tools, or null
        bool ghost;
    };
    // Tools that hold something prepared are armed again on the new level: place gets a fresh
    // ghost, new hut and new rail are asked anew. The move tools stay chosen without a call.
    // Adding a car does not survive the swap and ends in no tool.
    const Case cases[] = {
        {EditorMode::Blocks, kToolPlace, kToolPlace, "place once", true},
        {EditorMode::Blocks, kToolMove, kToolMove, nullptr, false},
        {EditorMode::Huts, kToolNewHut, kToolNewHut, "new hut", false},
        {EditorMode::Huts, kToolMoveHut, kToolMoveHut, nullptr, false},
        {EditorMode::Rails, kToolNewRail, kToolNewRail, "new rail", false},
        {EditorMode::Rails, kToolAddCar, kToolNone, nullptr, false},
    };
    for (const Case& c : cases) {
        // Undo runs first and redo second, so a row takes the level from two elements to one and
        // back, and the next row starts where this one did.
        for (bool redo : {false, true}) {
            gEditor.mode = c.mode;
            // Set again for the redo pass as well, because the undo before it may have changed the
            // tool, as it does for adding a car.
            gEditor.tool = c.tool;
            gEditor.placingGhost.reset();
            tools.calls.clear();
            const Level* before = gEditor.editedLevel;
            // The count is taken before the command, since the old level may be gone afterwards;
            // from then on its pointer serves for comparing addresses and is not followed.
            const int count = before->elementCount;
            screen->onCommand(redo ? command::kRedo : command::kUndo);
            EXPECT_NE(gEditor.editedLevel, before);
            EXPECT_EQ(currentLevel(), gEditor.editedLevel);
            EXPECT_EQ(gEditor.editedLevel->elementCount, count + (redo ? 1 : -1));
            EXPECT_EQ(gEditor.tool, c.toolAfter);
            EXPECT_EQ(bool(gEditor.placingGhost), c.ghost);
            if (c.call)
                EXPECT_EQ(tools.calls, std::vector<std::string>{c.call});
            else
                EXPECT_TRUE(tools.calls.empty());
        }
    }
    gEditor.mode = EditorMode::Blocks;
    // Nothing to redo: nothing changes.
    const Level* last = gEditor.editedLevel;
    screen->onCommand(command::kRedo);
    EXPECT_EQ(gEditor.editedLevel, last);
}

TEST_F(EditorCommandTest, HutRailAndPanelCommandsGoWhereTheyBelong) {
    const int hutIds[] = {command::kNewHut, command::kHutPointBefore, command::kLinkTargets};
    for (int id : hutIds)
        screen->onCommand(id);
    const int railIds[] = {command::kNewRail, command::kDeleteRailItem, command::kCarry};
    for (int id : railIds)
        screen->onCommand(id);
    // The ids must arrive unchanged and in the order they were sent, with the hut and rail ids
    // reaching different functions of the tools.
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"hut 104", "hut 107", "hut 112", "rail 136",
                                                     "rail 142", "rail 146"}));
    for (int id : {25, 26, 27, 29, 31, 0x7000, 0x7020, 0x7100, 0x7120})
        screen->onCommand(id);
    EXPECT_EQ(panel.commands,
              (std::vector<int>{25, 26, 27, 29, 31, 0x7000, 0x7020, 0x7100, 0x7120}));
    // Ids outside every range change nothing.
    const std::uint32_t flags = gEditor.viewFlags;
    // 24 and 0x7021 lie right beside ids the panel has just accepted, 25 and 0x7020, so a range
    // that is one too wide shows here.
    for (int id : {0, 24, 86, 0x7021, 0x720A, 0x7307, 0x7FFF})
        screen->onCommand(id);
    EXPECT_EQ(gEditor.viewFlags, flags);
    EXPECT_EQ(panel.commands.size(), 9u);
    EXPECT_EQ(tools.calls.size(), 6u);

    LevelElement* a = addElement(0.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    screen->onCommand(command::kEditBlock);
    ASSERT_TRUE(panel.editedBlock);
    // The panel works on a copy: a different object of the same type, so what is changed there
    // does not reach the level's element by itself.
    EXPECT_NE(panel.editedBlock.get(), a);
    EXPECT_EQ(panel.editedBlock->type, a->type);
}

TEST_F(EditorCommandTest, HutEndingOkSetsTheChosenKindWithOneSnapshot) {
    auto owned = std::make_unique<Hut>();
    owned->path.insert(0, {0, 0, 0});
    owned->path.insert(1, {2, 0, 0});
    // Taken before the hut is handed over, because the unique pointer is empty after the move. The
    // level owns the hut from then on.
    Hut* hut = owned.get();
    gEditor.editedLevel->addHut(std::move(owned));
    UiOptionGroup* group = screen->ui().hutEndGroup;
    ASSERT_TRUE(group);
    ASSERT_EQ(group->itemCount(), 4);

    // Without a chosen point the choice is not taken.
    gEditor.selectedHut = hut;
    group->selectIndex(2);
    screen->onCommand(command::kHutSettingsOk);
    EXPECT_EQ(hut->endKind, 0);
    EXPECT_FALSE(canUndo());

    screen->openDialog(EditorDialog::HutSettings);
    gEditor.selectedHutPoint = 1;
    group->selectIndex(3);
    screen->onCommand(command::kHutSettingsOk);
    EXPECT_EQ(hut->endKind, 3);
    // One entry is the level as it was at the start and the other the snapshot of this edit; a
    // second snapshot for the same click would make it 3.
    EXPECT_EQ(gUndoHistory.count(), 2);
    EXPECT_FALSE(screen->dialogOpen(EditorDialog::HutSettings));
    EXPECT_TRUE(playing(anim::kHutSettingsOut));
    // The editor's state outlives this test, so the pointer to the hut and the chosen point are
    // put back.
    gEditor.selectedHut = nullptr;
    gEditor.selectedHutPoint = -1;
}

using EditorPieceTest = EditorScreenTest;

TEST_F(EditorPieceTest, APieceIsSavedUnderItsTrimmedNameAndJoinsTheLibrary) {
    LevelElement* a = addElement(0.0f, 0.0f, 0.0f, 2, 1, 1);
    selectElement(gEditor, a, false, false);
    screen->onCommand(command::kPieceNamePopup);
    EXPECT_TRUE(screen->dialogOpen(EditorDialog::PieceName));
    UiTextEntry* entry = screen->ui().pieceNameEntry;
    ASSERT_TRUE(entry);
    EXPECT_EQ(gUiFocusedEntry, entry);
    // The leading spaces must vanish from both the file name and the library entry, while the rest
    // of the name keeps its capitals.
    entry->setText(u"  Arch");
    // Enter in the entry saves, as the button does.
    ASSERT_TRUE(entry->onSubmit);
    entry->onSubmit(*entry);
    EXPECT_TRUE(std::filesystem::exists(libraryFile("Arch.twl")));
    // The library already had one entry, at index 0, so the new piece is found at index 1.
    ASSERT_EQ(panel.library.count(), 2);
    EXPECT_EQ(std::u16string(panel.library.entryAt(1)->name.c_str()), u"Arch");
    EXPECT_FALSE(screen->dialogOpen(EditorDialog::PieceName));
    EXPECT_FALSE(gMessageAnswer);
    EXPECT_FALSE(canUndo()); // the level did not change
}

TEST_F(EditorPieceTest, RefusedNamesAreToldAndTheDialogComesBackWithTheName) {
    LevelElement* a = addElement(0.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    auto existing = std::make_unique<LibraryPiece>(u"Tower", std::make_unique<LevelElement>());
    // Put into the library in memory alone, without a file. That is why the library folder can be
    // expected to be empty at the end: whatever lay there would come from a refused save.
    panel.library.append(std::move(existing));
    struct Case {
        const char16_t* typed;
        const char16_t* title; // null: UI text of the empty name
        int text;
    };
    // Three spaces trim down to an empty name, and tOWER clashes with Tower because names are
    // compared without regard to capitals. In the second row the title repeats what was typed, not
    // the name of the existing piece.
    const Case cases[] = {{u"   ", nullptr, text::kPieceNoNameText},
                          {u"tOWER", u"tOWER", text::kPieceNameTaken}};
    for (const Case& c : cases) {
        screen->onCommand(command::kPieceNamePopup);
        screen->ui().pieceNameEntry->setText(c.typed);
        screen->onCommand(command::kSavePiece);
        EXPECT_FALSE(screen->dialogOpen(EditorDialog::PieceName));
        ASSERT_TRUE(gMessageAnswer);
        EXPECT_EQ(std::u16string(messageText()), std::u16string(resources->strings.get(c.text)));
        EXPECT_EQ(
            std::u16string(messageTitle()),
            std::u16string(c.title ? c.title : resources->strings.get(text::kPieceNoNameTitle)));
        screen->onCommand(command::kMessageSecond); // the box's one button
        EXPECT_TRUE(screen->dialogOpen(EditorDialog::PieceName));
        // The text comes back as it was typed, spaces included, so that the user can go on editing
        // it.
        EXPECT_EQ(std::u16string(screen->ui().pieceNameEntry->text()), std::u16string(c.typed));
        EXPECT_EQ(panel.library.count(), 2);
        screen->onCommand(command::kClosePiecePopup);
        EXPECT_FALSE(screen->dialogOpen(EditorDialog::PieceName));
        // Without this the answer of the first row would still be set, and the check for a message
        // in the next row could pass without a new box.
        freeMessageAnswer();
    }
    EXPECT_TRUE(std::filesystem::is_empty(startDir + "/levels/library"));
}

TEST_F(EditorPieceTest, DeletingAPieceAsksThenRemovesItsFileAndEntry) {
    LevelElement* a = addElement(0.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    ASSERT_EQ(saveSelectionAsPiece(gEditor, panel.library, u"Gate"), PieceSaveResult::Saved);
    ASSERT_EQ(saveSelectionAsPiece(gEditor, panel.library, u"Wall"), PieceSaveResult::Saved);
    // Only a chosen piece of the library category is asked about.
    panel.libraryShown = false;
    panel.chosen = 1;
    screen->onCommand(command::kDeletePiece);
    EXPECT_FALSE(gMessageAnswer);
    panel.libraryShown = true;
    // Entry 0 is not a saved piece, so it cannot be deleted. Gate and Wall were saved after it and
    // sit at 1 and 2.
    panel.chosen = 0;
    screen->onCommand(command::kDeletePiece);
    EXPECT_FALSE(gMessageAnswer);

    panel.chosen = 2;
    screen->onCommand(command::kDeletePiece);
    ASSERT_TRUE(gMessageAnswer);
    EXPECT_EQ(std::u16string(messageTitle()), u"'Wall'");
    screen->onCommand(command::kMessageSecond); // No
    EXPECT_TRUE(std::filesystem::exists(libraryFile("Wall.twl")));
    EXPECT_EQ(panel.library.count(), 3);

    // Answering No left the choice at 2, so the same command asks about Wall again.
    screen->onCommand(command::kDeletePiece);
    screen->onCommand(command::kMessageFirst); // Yes
    EXPECT_FALSE(std::filesystem::exists(libraryFile("Wall.twl")));
    EXPECT_TRUE(std::filesystem::exists(libraryFile("Gate.twl")));
    ASSERT_EQ(panel.library.count(), 2);
    EXPECT_EQ(std::u16string(panel.library.entryAt(1)->name.c_str()), u"Gate");
    // The entry that was chosen no longer exists, so the choice goes back to 0, which the delete
    // command ignores.
    EXPECT_EQ(panel.chosen, 0);
}

TEST_F(EditorPieceTest, AFailedDeleteIsToldInTheSameBoxAndKeepsTheEntry) {
    LevelElement* a = addElement(0.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    ASSERT_EQ(saveSelectionAsPiece(gEditor, panel.library, u"Gate"), PieceSaveResult::Saved);
    panel.libraryShown = true;
    panel.chosen = 1;
    screen->onCommand(command::kDeletePiece);
    // The file went away behind the editor's back.
    std::filesystem::remove(libraryFile("Gate.twl"));
    // Forgets the animations started so far, so that the checks below see just what the answer
    // itself starts.
    scheduler.clear();
    screen->onCommand(command::kMessageFirst);
    EXPECT_EQ(std::u16string(messageText()),
              std::u16string(resources->strings.get(text::kPieceNotDeleted)));
    EXPECT_EQ(std::u16string(messageTitle()), u"'Gate'");
    // The box stays up: the answer closes nothing, and its button feedback was stopped.
    EXPECT_FALSE(playing(anim::kMessageClose));
    EXPECT_FALSE(playing(anim::kMessageAnswered));
    // The piece stays listed and chosen although its file is gone, since an entry is removed after
    // its file was deleted, not before.
    EXPECT_EQ(panel.library.count(), 2);
    EXPECT_EQ(panel.chosen, 1);
    // The box now shows a notice instead of a question, and it is this button that closes it.
    screen->onCommand(command::kMessageThird);
    EXPECT_TRUE(playing(anim::kMessageClose));
}

} // namespace
