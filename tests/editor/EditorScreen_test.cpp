// The editor screen: its camera views and keys, the visits, leaving with the save question, the
// level settings, and the buttons, markers and tooltips of its UI.
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "game/PlayState.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "scene/Screen.h"
#include "shell/EditorEntry.h"
#include "shell/EditorProfile.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/MessageBox.h"
#include "shell/PlayStats.h"
#include "tests/editor/EditorScreenFixture.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace uiid;

// The rows of the rotation are the camera's own axes: m[0..2] points right, m[3..5] up and m[6..8]
// forward.
Vec3 forwardRow() {
    const Mat3& m = gEditor.screen->camera().transform.rotation;
    return {m.m[6], m.m[7], m.m[8]};
}

// A missing label or a null text becomes an empty string, so a comparison fails cleanly instead of
// reading through null.
std::u16string textOf(const UiLabel* label) {
    return label && label->text() ? std::u16string(label->text()) : std::u16string();
}

using EditorViewTest = EditorScreenTest;

TEST_F(EditorViewTest, EachFixedViewHasItsPlaceAndTurnAndOtherIdsFreeTheCamera) {
    struct Case {
        int command;
        Vec3 position;
        float pitch;
        float yaw;
        // The view is stored as the character whose code is the command id: 55 is '7', 58 is ':'
        // and 63 is '?'.
        char stored;
    };
    const Case cases[] = {
        {55, {-18.5f, 18, 17.5f}, 33, 135, '7'},
        {56, {0, 23, 21}, 48, 180, '8'},
        {57, {18.5f, 18, 17.5f}, 33, 225, '9'},
        {58, {-21, 23, 0}, 48, 90, ':'},
        {59, {0, 35, 1}, 90, 0, ';'},
        {60, {21, 23, 0}, 48, -90, '<'},
        {61, {-18.5f, 18, -17.5f}, 33, 45, '='},
        {62, {0, 16, -23}, 34, 0, '>'},
        {63, {18.5f, 18, -17.5f}, 33, -45, '?'},
    };
    for (const Case& c : cases) {
        screen->onCommand(c.command);
        EXPECT_EQ(gEditor.cameraView, c.stored) << c.command;
        EXPECT_FLOAT_EQ(gEditor.cameraPosition.x, c.position.x) << c.command;
        EXPECT_FLOAT_EQ(gEditor.cameraPosition.y, c.position.y) << c.command;
        EXPECT_FLOAT_EQ(gEditor.cameraPosition.z, c.position.z) << c.command;
        EXPECT_FLOAT_EQ(gEditor.cameraPitch, c.pitch) << c.command;
        EXPECT_FLOAT_EQ(gEditor.cameraYaw, c.yaw) << c.command;
        // Every fixed view looks down towards the field's middle.
        screen->applyCamera();
        const Vec3 f = forwardRow();
        // The field's middle is the origin, so the negated position is the way from the camera to
        // it.
        const Vec3 toMiddle = vec3Scaled(c.position, -1.0f);
        // The forward row has length one, so the product divided by the distance is the cosine of
        // the angle between them, and 0.9 allows about 26 degrees. View 59 looks straight down
        // from (0, 35, 1): the product is 35 against a distance of about 35.01.
        EXPECT_GT(f.x * toMiddle.x + f.y * toMiddle.y + f.z * toMiddle.z,
                  0.9f * vec3Length(toMiddle))
            << c.command;
    }
    // 54 lies just below the fixed views. It only changes the stored view and leaves the camera
    // where the last case put it.
    setEditorCameraView(gEditor, 54);
    EXPECT_EQ(gEditor.cameraView, kFreeCameraView);
    EXPECT_FLOAT_EQ(gEditor.cameraPosition.x, 18.5f); // where view '?' left it
}

TEST_F(EditorViewTest, NumberKeysPickTheViewsAsTheyLieOnAKeypad) {
    // Keys 1 to 3 are the bottom row of a keypad and give 61 to 63, and keys 7 to 9 are the top
    // row and give 55 to 57.
    const int expected[9] = {61, 62, 63, 58, 59, 60, 55, 56, 57};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(editorViewForKey('1' + k), expected[k]);
        gInput->pushKey('1' + k);
        steps(1);
        // Turns the expected command into its stored character: key 1 gives 61, and '7' + 6 is
        // '='.
        EXPECT_EQ(gEditor.cameraView, '7' + (expected[k] - 55)) << char('1' + k);
    }
    // Keys that pick no view give 0, which is not the id of a view command.
    EXPECT_EQ(editorViewForKey('0'), 0);
    EXPECT_EQ(editorViewForKey('a'), 0);
}

TEST_F(EditorViewTest, KeysMoveAndTurnTheCameraAlongItsOwnAxesAndFreeIt) {
    struct Case {
        int key;
        int axis;     // camera row the move follows, -1 for a turn
        float amount; // along the row, or degrees
        bool pitch;
    };
    const Case cases[] = {
        {kInputUp, 2, 0.5f, false},     {kInputDown, 2, -0.5f, false},
        {kInputLeft, 0, -0.5f, false},  {kInputRight, 0, 0.5f, false},
        {kInputPageUp, 1, 0.5f, false}, {kInputPageDown, 1, -0.5f, false},
        {'a', -1, -1.0f, false},        {'d', -1, 1.0f, false},
        {'s', -1, -1.0f, true},         {'w', -1, 1.0f, true},
    };
    for (const Case& c : cases) {
        // Each case starts again from this view, so moves don't add up. Because it is turned half
        // round, the camera's right points along negative x, and a move along the world's axes
        // instead of the camera's would be caught.
        screen->onCommand(command::kCameraView1); // '8', turned half round
        screen->applyCamera();
        // These are copies, since the step below changes the camera they describe.
        const Mat3 before = screen->camera().transform.rotation;
        const Vec3 at = gEditor.cameraPosition;
        const float pitch = gEditor.cameraPitch;
        const float yaw = gEditor.cameraYaw;
        gInput->pushKey(c.key);
        steps(1);
        EXPECT_EQ(gEditor.cameraView, kFreeCameraView) << c.key;
        if (c.axis >= 0) {
            // Row n starts at element 3 * n, so axis 2 reads m[6] to m[8], the forward row.
            const Vec3 r{before.m[3 * c.axis], before.m[3 * c.axis + 1], before.m[3 * c.axis + 2]};
            EXPECT_NEAR(gEditor.cameraPosition.x, at.x + c.amount * r.x, 1e-5f) << c.key;
            EXPECT_NEAR(gEditor.cameraPosition.y, at.y + c.amount * r.y, 1e-5f) << c.key;
            EXPECT_NEAR(gEditor.cameraPosition.z, at.z + c.amount * r.z, 1e-5f) << c.key;
        } else {
            // Both angles are checked for each turning key, so a key that changed the wrong one
            // would show: 'w' takes the pitch from 48 to 49 and leaves the yaw at 180.
            EXPECT_FLOAT_EQ(gEditor.cameraPitch, pitch + (c.pitch ? c.amount : 0.0f)) << c.key;
            EXPECT_FLOAT_EQ(gEditor.cameraYaw, yaw + (c.pitch ? 0.0f : c.amount)) << c.key;
        }
    }
    // Compared with its value before the key, because '!' flips the setting instead of switching
    // it to a fixed state.
    const bool water = gEditor.waterAnimated;
    gInput->pushKey('!');
    steps(1);
    EXPECT_NE(gEditor.waterAnimated, water);
}

TEST_F(EditorViewTest, AnArrowAfterAFixedViewTakesTheViewMarkerAndShowsTheFreeCamera) {
    screen->onCommand(command::kCameraView4);
    steps(1);
    EXPECT_EQ(markerParent(kMarkerCameraView), element::kViewButton4);
    const UiImage* picture = screen->ui().image(element::kViewPicture);
    ASSERT_TRUE(picture);
    EXPECT_FLOAT_EQ(picture->sourceRect.x, resources->rects.get(rect::kViewTop)->x);
    gInput->pushKey(kInputLeft);
    steps(1);
    // No button stands for the free camera, so the marker is taken off the view buttons and has no
    // parent.
    EXPECT_EQ(markerParent(kMarkerCameraView), 0);
    EXPECT_FLOAT_EQ(picture->sourceRect.x, resources->rects.get(rect::kViewFree)->x);
    EXPECT_FLOAT_EQ(picture->sourceRect.y, resources->rects.get(rect::kViewFree)->y);
}

TEST_F(EditorViewTest, WithCtrlHeldOnlyCopyAndCutAct) {
    LevelElement* a = addElement(-2.0f, 0.0f);
    LevelElement* b = addElement(2.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    const float yaw = gEditor.cameraYaw;
    // steps doesn't clear the held keys, so Ctrl stays down for every key until the end of the
    // test.
    gInput->heldKeys = kHeldCtrl;
    // Without Ctrl these would turn the camera, start test play, delete the selection, move the
    // camera and pick a fixed view.
    for (int key : {int('d'), int('p'), int(kInputDelete), int(kInputUp), int('7')}) {
        gInput->pushKey(key);
        steps(1);
    }
    EXPECT_FLOAT_EQ(gEditor.cameraYaw, yaw);
    // '>' is the front view in which a visit starts, so neither the arrow nor the 7 had an effect.
    EXPECT_EQ(gEditor.cameraView, '>');
    EXPECT_TRUE(recordedSwitches().empty());
    EXPECT_EQ(gEditor.editedLevel->elementCount, 2);
    EXPECT_EQ(gInput->keyCount, 0); // consumed all the same

    gInput->pushKey('c');
    steps(1);
    // Copying puts a block on the cursor and changes to the place tool. The level keeps its two
    // elements, because the copy is not part of it until it is placed.
    EXPECT_EQ(gEditor.tool, kToolPlace);
    ASSERT_TRUE(gEditor.cursorBlock);
    EXPECT_EQ(gEditor.editedLevel->elementCount, 2);
    EXPECT_TRUE(gEditor.placingGhost);
    // The recording tools note this when the screen asks for the place tool to run once outside
    // its normal turn.
    EXPECT_NE(std::find(tools.calls.begin(), tools.calls.end(), "place once"), tools.calls.end());

    // The copy left the place tool active, so the test goes back to the move tool before it picks
    // the element to cut.
    gEditor.tool = kToolMove;
    selectElement(gEditor, b, false, false);
    const int undoCount = gUndoHistory.count();
    gInput->pushKey('x');
    steps(1);
    EXPECT_EQ(gEditor.editedLevel->elementCount, 1);
    // The level's elements form a list, and with b cut its head has to be a.
    EXPECT_EQ(gEditor.editedLevel->elements, a);
    // A cut is one change and adds exactly one snapshot, so a single undo brings the element back.
    EXPECT_EQ(gUndoHistory.count(), undoCount + 1);
    gInput->heldKeys = 0;
}

TEST_F(EditorViewTest, DeleteWaitsWhileThePlacingGhostFollowsTheMouse) {
    LevelElement* a = addElement(0.0f, 0.0f);
    screen->onCommand(command::kPlaceTool);
    ASSERT_TRUE(gEditor.placingGhost);
    // Set directly, so that an element is selected while the ghost is out. Only the ghost can then
    // be what keeps the delete from acting.
    gEditor.selected = a; // as a tool might leave it
    gInput->pushKey(kInputDelete);
    steps(1);
    EXPECT_EQ(gEditor.editedLevel->elementCount, 1);

    // Changing the tool ends the ghost, and from here on the same key deletes.
    screen->onCommand(command::kMoveTool);
    EXPECT_FALSE(gEditor.placingGhost);
    selectElement(gEditor, a, false, false);
    gInput->pushKey(kInputDelete);
    steps(1);
    EXPECT_EQ(gEditor.editedLevel->elementCount, 0);
    EXPECT_EQ(gEditor.selected, nullptr);
    EXPECT_TRUE(canUndo());
}

TEST_F(EditorViewTest, TypingIntoANameEntryReachesNoShortcut) {
    screen->onCommand(command::kLevelSettings);
    // As shortcuts, p would start test play, w and d would turn the camera and ! would flip the
    // water animation.
    for (const char c : std::string("pwd!"))
        gInput->pushKey(c);
    // Six steps are more than one for each of the four keys.
    steps(6);
    EXPECT_TRUE(recordedSwitches().empty());
    EXPECT_EQ(gEditor.cameraView, '>');
    // The entry takes the three letters but not the exclamation mark.
    EXPECT_EQ(textOf(screen->ui().levelNameEntry), u"pwd");
}

TEST_F(EditorViewTest, TestPlayStartsTheEditedLevelWithFourLivesAndNothingSelected) {
    LevelElement* a = addElement(0.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    gEditor.hovered = a;
    // Extra lives, lives and score all start away from the values expected below, so each check
    // proves that starting test play set them.
    gEditorProfile.extraLives = 3;
    setLives(1);
    addScore(500);
    gInput->pushKey('p');
    steps(1);
    EXPECT_EQ(recordedSwitches(), std::vector<int>{kScreenPlay});
    EXPECT_EQ(gPlayMode, PlayMode::TestPlay);
    EXPECT_EQ(currentLives(), 4);
    EXPECT_EQ(gPlayStats.game.score, 0);
    EXPECT_EQ(gEditorProfile.extraLives, 0);
    // The selection and the hovered element are both cleared before play begins on the same level
    // object.
    EXPECT_EQ(gEditor.selected, nullptr);
    EXPECT_EQ(gEditor.hovered, nullptr);
    EXPECT_EQ(currentLevel(), gEditor.editedLevel);
}

using EditorVisitTest = EditorScreenTest;

TEST_F(EditorVisitTest, ASecondVisitKeepsModeGridAndAlignmentsButStartsAtTheFrontWithNoTool) {
    // The commands change each setting away from what resetEditorState gives, so a value found
    // after the second visit was really kept.
    screen->onCommand(command::kRailMode);
    screen->onCommand(command::kGridUnit2);
    screen->onCommand(command::kAlignX2);
    screen->onCommand(command::kAlignZ3);
    screen->onCommand(command::kToggleFloor);
    screen->onCommand(command::kMoveRail);
    // Set by hand so that a tool is certainly active when the visit ends, which gives the
    // kToolNone check below something to prove.
    gEditor.tool = kToolMoveRail;
    screen->onCommand(command::kCameraView0);
    screen->deactivate(0);
    // The cursor block belongs to one visit: leaving drops it, and the next activation makes a new
    // one.
    EXPECT_FALSE(gEditor.cursorBlock);
    stopAllUiAnimations(); // as the game's screen switch does
    reopen();
    EXPECT_EQ(gEditor.mode, EditorMode::Rails);
    EXPECT_FLOAT_EQ(gEditor.gridUnit, 0.25f);
    EXPECT_EQ(gEditor.alignX, GridAlignment::High);
    EXPECT_EQ(gEditor.alignZ, GridAlignment::None);
    // The floor command flipped one flag, and all the others are still set.
    EXPECT_EQ(gEditor.viewFlags, kViewAll & ~kViewFloor);
    EXPECT_EQ(gEditor.tool, kToolNone);
    // The visit ended in view '7', so '>' shows that the camera is not carried over. Its z of -23
    // is the one in the table of fixed views.
    EXPECT_EQ(gEditor.cameraView, '>');
    EXPECT_FLOAT_EQ(gEditor.cameraPosition.z, -23.0f);
    ASSERT_TRUE(gEditor.cursorBlock);
    EXPECT_EQ(gEditor.cursorBlock->type, 1);
    // The rail tools came in, not the block tools.
    EXPECT_EQ(resources->trees.get(tree::kRailTools)->parent(), gUiRoot);
    EXPECT_EQ(resources->trees.get(tree::kBlockTools)->parent(), nullptr);
    EXPECT_EQ(markerParent(kMarkerMode), element::kRailsModeButton);
    EXPECT_EQ(markerParent(kMarkerGridUnit), element::kGridButton2);
}

TEST_F(EditorVisitTest, OpeningALevelHandsItToTheEditorWithAFreshUndoHistory) {
    auto level = std::make_unique<Level>();
    // Marking the level modified this way adds a snapshot, so there is an undo step for openEditor
    // to throw away.
    gEditor.editedLevel->setModified(true, true);
    ASSERT_TRUE(canUndo());
    ASSERT_TRUE(openEditor(level.get()));
    EXPECT_EQ(editorEditedLevel(), level.get());
    EXPECT_EQ(currentLevel(), level.get());
    EXPECT_FALSE(canUndo());
    // The one entry is the level as it was opened. Undo needs an earlier entry as well, which is
    // why canUndo is false with a count of one.
    EXPECT_EQ(gUndoHistory.count(), 1);
    // The local level is freed when the test body ends, before TearDown. TearDown passes the
    // edited level on to be deleted, so the fixture's own level has to be back in place by then.
    setEditorEditedLevel(state.editedLevel);
    setCurrentLevel(state.editedLevel);
}

using EditorLeaveTest = EditorScreenTest;

TEST_F(EditorLeaveTest, AnUnchangedLevelLeavesAtOnce) {
    // Starts at 0 so that the 1 expected below must come from leaving.
    setFrontEndReturnMode(0);
    screen->onCommand(command::kLeaveEditor);
    EXPECT_EQ(recordedSwitches(), std::vector<int>{kScreenFrontEnd});
    EXPECT_EQ(frontEndReturnMode(), 1);
    // With nothing to save, no question is put up.
    EXPECT_FALSE(gMessageAnswer);
}

TEST_F(EditorLeaveTest, AChangedLevelAsksAndEachAnswerLeavesOrStays) {
    struct Case {
        int answer;
        int returnMode; // -1: stays
        bool modifiedAfter;
    };
    // Button 3 stays in the editor, button 2 leaves with the level still marked modified, and
    // button 1 leaves with the mark cleared and return mode 2.
    const Case cases[] = {
        {kMessageButton3, -1, true}, {kMessageButton2, 1, true}, {kMessageButton1, 2, false}};
    for (const Case& c : cases) {
        recordedSwitches().clear();
        setFrontEndReturnMode(0);
        gEditor.editedLevel->setModified(true, true);
        // Counted after the level is marked, because marking adds a snapshot itself. Neither the
        // question nor its answer may add another.
        const int snapshots = gUndoHistory.count();
        screen->onCommand(command::kLeaveEditor);
        // The command only puts up the question and returns, and a switch can't come before an
        // answer is given.
        EXPECT_TRUE(recordedSwitches().empty()) << c.answer;
        ASSERT_TRUE(gMessageAnswer);
        // The buttons' commands reach the answer.
        screen->onCommand(command::kMessageFirst + (c.answer == 1 ? 0 : c.answer == 2 ? 1 : 2));
        EXPECT_EQ(gEditor.editedLevel->modified, c.modifiedAfter) << c.answer;
        EXPECT_EQ(gUndoHistory.count(), snapshots) << c.answer;
        if (c.returnMode < 0) {
            EXPECT_TRUE(recordedSwitches().empty()) << c.answer;
            EXPECT_EQ(frontEndReturnMode(), 0) << c.answer;
        } else {
            EXPECT_EQ(recordedSwitches(), std::vector<int>{kScreenFrontEnd}) << c.answer;
            EXPECT_EQ(frontEndReturnMode(), c.returnMode) << c.answer;
        }
        // Removes the old answer, so the check for one in the next round can't pass on what this
        // round left.
        freeMessageAnswer();
    }
}

using EditorSettingsTest = EditorScreenTest;

TEST_F(EditorSettingsTest, CancelAfterSeveralThemeAndBackdropClicksRestoresBoth) {
    Level& level = *gEditor.editedLevel;
    // Values other than the ones clicked last, so that cancelling has something visible to
    // restore.
    level.setTheme(3);
    level.setBackdrop(2);
    screen->onCommand(command::kLevelSettings);
    EXPECT_TRUE(playing(anim::kLevelSettingsIn));
    const UiLabel* theme = screen->ui().label(element::kThemeName);
    const UiLabel* backdrop = screen->ui().label(element::kBackdropName);
    EXPECT_EQ(textOf(theme), std::u16string(gThemeNames[3]));
    // Several clicks in a row show that cancelling goes back to the theme at opening, 3, and not
    // to 0, the one before the last click.
    for (int t : {5, 0, 9}) {
        screen->onCommand(command::kThemeChoice0 + t);
        EXPECT_EQ(level.theme, t);
        EXPECT_EQ(textOf(theme), std::u16string(gThemeNames[t]));
    }
    for (int b : {6, 0}) {
        screen->onCommand(command::kBackdropChoice0 + b);
        EXPECT_EQ(level.backdrop, b);
        EXPECT_EQ(textOf(backdrop), std::u16string(gBackdropNames[b]));
    }
    // The choices show on the level at once, but they count as a change only when OK is pressed.
    EXPECT_FALSE(level.modified);
    screen->onCommand(command::kLevelSettingsCancel);
    EXPECT_EQ(level.theme, 3);
    EXPECT_EQ(level.backdrop, 2);
    EXPECT_FALSE(level.modified);
    // Cancelling restores the level directly and leaves no undo step behind.
    EXPECT_FALSE(canUndo());
    EXPECT_TRUE(playing(anim::kLevelSettingsOut));
    // Closed, the theme buttons change nothing.
    screen->onCommand(command::kThemeChoice0 + 7);
    EXPECT_EQ(level.theme, 3);
}

TEST_F(EditorSettingsTest, OkKeepsTheLookAndTheTrimmedNameAndMarksTheLevel) {
    Level& level = *gEditor.editedLevel;
    level.setName(u"Old name");
    screen->onCommand(command::kLevelSettings);
    UiTextEntry* entry = screen->ui().levelNameEntry;
    ASSERT_TRUE(entry);
    EXPECT_EQ(textOf(entry), u"Old name");
    // The dialog opens with the name entry focused, which is what sends typed keys there instead
    // of to the shortcuts.
    EXPECT_EQ(gUiFocusedEntry, entry);
    screen->onCommand(command::kThemeChoice0 + 6);
    entry->setText(u"   Sheriff's Tower");
    screen->onCommand(command::kLevelSettingsOk);
    // The spaces in front are dropped, while the one inside the name stays.
    EXPECT_EQ(std::u16string(level.name.c_str()), u"Sheriff's Tower");
    EXPECT_EQ(level.theme, 6);
    EXPECT_TRUE(level.modified);
    EXPECT_TRUE(canUndo());
    // Closing gives up the focus, so that keys can act as shortcuts again.
    EXPECT_EQ(gUiFocusedEntry, nullptr);
}

using EditorButtonTest = EditorScreenTest;

TEST_F(EditorButtonTest, BlockButtonsFollowTheSelectionAndTheTool) {
    LevelElement* a = addElement(-4.0f, 0.0f);
    LevelElement* b = addElement(0.0f, 0.0f);
    LevelElement* c = addElement(4.0f, 0.0f);
    // b and c form a group and a stays single, which gives the cases both kinds of element to
    // select.
    ElementGroup* group = addGroup({b, c});
    enum Selection { None, Element, Group, SelectionGroup };
    struct Case {
        Selection selection;
        int tool;
        // group, edit, delete, copy, save, explode, repeat
        bool expected[7];
        // Only a group selected by itself offers to ungroup. A selection group can still be
        // grouped, so it shows the group picture.
        bool ungroupPicture;
    };
    // With nothing selected, the first five buttons are off but explode and repeat are on, and
    // those two go off once a group is involved. The place tool turns off delete, copy and save,
    // while the link tool turns off only delete.
    const Case cases[] = {
        {None, kToolNone, {false, false, false, false, false, true, true}, false},
        {Element, kToolNone, {false, true, true, true, true, true, true}, false},
        {Element, kToolMove, {false, true, true, true, true, true, true}, false},
        {Element, kToolPlace, {false, true, false, false, false, true, true}, false},
        {Element, kToolLink, {false, true, false, true, true, true, true}, false},
        {Group, kToolNone, {true, true, true, true, true, false, false}, true},
        {SelectionGroup, kToolMove, {true, true, true, true, true, false, false}, false},
    };
    const int buttons[7] = {element::kGroupButton,     element::kEditBlockButton,
                            element::kDeleteButton,    element::kCopyToCursorButton,
                            element::kSavePieceButton, element::kExplodeButton,
                            element::kRepeatToolButton};
    for (const Case& k : cases) {
        // Each case selects with no tool active and sets its tool afterwards, so nothing from the
        // case before has a part in it.
        gEditor.tool = kToolNone;
        deselectElements(gEditor);
        if (k.selection == Element)
            selectElement(gEditor, a, false, false);
        else if (k.selection == Group)
            selectElement(gEditor, group, false, false);
        else if (k.selection == SelectionGroup) {
            selectElement(gEditor, a, false, false);
            // Adding the group to the selected element makes a selection group that holds both.
            selectElement(gEditor, group, true, true);
        }
        gEditor.tool = k.tool;
        // The state above was written straight into gEditor, so the buttons have to be brought up
        // to date by hand.
        screen->updateButtonStates();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(enabled(buttons[i]), k.expected[i])
                << "selection " << k.selection << " tool " << k.tool << " button " << buttons[i];
        // The height tool does not depend on the selection or on the tool.
        EXPECT_TRUE(enabled(element::kHeightToolButton));
        const UiImage* picture = screen->ui().image(element::kGroupPicture);
        ASSERT_TRUE(picture);
        const RectF* expected =
            resources->rects.get(k.ungroupPicture ? rect::kIconUngroup : rect::kIconGroup);
        EXPECT_FLOAT_EQ(picture->sourceRect.x, expected->x) << "selection " << k.selection;
        EXPECT_FLOAT_EQ(picture->sourceRect.y, expected->y) << "selection " << k.selection;
    }
}

TEST_F(EditorButtonTest, UndoRedoHutRailAndAlignmentButtonsFollowWhatTheyActOn) {
    screen->updateButtonStates();
    EXPECT_FALSE(enabled(element::kUndoButton));
    EXPECT_FALSE(enabled(element::kRedoButton));
    // Adds a second snapshot to the one reopen made, and only then is there something to undo.
    gEditor.editedLevel->setModified(true, true);
    screen->updateButtonStates();
    EXPECT_TRUE(enabled(element::kUndoButton));
    screen->onCommand(command::kUndo);
    screen->updateButtonStates();
    EXPECT_FALSE(enabled(element::kUndoButton));
    // Undo steps back without discarding the newer snapshot, so redo becomes possible.
    EXPECT_TRUE(enabled(element::kRedoButton));

    // The hut and rail are not part of the level. The button states depend only on what gEditor
    // says is selected.
    Hut hut;
    hut.path.insert(0, {0, 0, 0});
    hut.path.insert(1, {1, 0, 0});
    Rail rail;
    rail.path.insert(0, {0, 0, 0});
    rail.path.insert(1, {1, 0, 0});
    struct Case {
        bool hut;
        int hutPoint;
        bool rail;
        int railPoint;
        int car;
        // The hut buttons need a selected point, even the one that deletes the whole hut. On a
        // rail, inserting and deleting the rail need a point, deleting an item needs a point or a
        // car, and looping or adding a car needs only the rail.
        bool hutEdits, railPointEdits, railItem, railWhole;
    };
    const Case cases[] = {
        {false, -1, false, -1, -1, false, false, false, false},
        {true, -1, false, -1, -1, false, false, false, false},
        {true, 1, false, -1, -1, true, false, false, false},
        {false, -1, true, -1, -1, false, false, false, true},
        {false, -1, true, -1, 0, false, false, true, true},
        {false, -1, true, 0, -1, false, true, true, true},
    };
    for (const Case& c : cases) {
        gEditor.selectedHut = c.hut ? &hut : nullptr;
        gEditor.selectedHutPoint = c.hutPoint;
        gEditor.selectedRail = c.rail ? &rail : nullptr;
        gEditor.selectedRailPoint = c.railPoint;
        gEditor.selectedCar = c.car;
        screen->updateButtonStates();
        for (int id : {element::kInsertHutPointAfterButton, element::kInsertHutPointBeforeButton,
                       element::kDeleteHutPointButton, element::kDeleteHutButton})
            EXPECT_EQ(enabled(id), c.hutEdits) << id;
        for (int id : {element::kInsertRailPointAfterButton, element::kInsertRailPointBeforeButton,
                       element::kDeleteRailButton})
            EXPECT_EQ(enabled(id), c.railPointEdits) << id;
        EXPECT_EQ(enabled(element::kDeleteRailPointButton), c.railItem);
        EXPECT_EQ(enabled(element::kLoopRailButton), c.railWhole);
        EXPECT_EQ(enabled(element::kAddCarButton), c.railWhole);
    }
    // Both point to locals of this test, so they are cleared before those go out of scope and
    // TearDown deactivates the screen.
    gEditor.selectedHut = nullptr;
    gEditor.selectedRail = nullptr;
    gEditor.selectedHutPoint = gEditor.selectedRailPoint = gEditor.selectedCar = -1;

    for (EditorMode mode : {EditorMode::Blocks, EditorMode::Huts, EditorMode::Rails}) {
        gEditor.mode = mode;
        screen->updateButtonStates();
        EXPECT_EQ(enabled(element::kAlignmentRows), mode == EditorMode::Blocks);
        // The button lies inside the alignment rows, so this shows that disabling the rows reaches
        // what they contain.
        EXPECT_EQ(enabled(element::kAlignXButton1), mode == EditorMode::Blocks);
    }
    gEditor.mode = EditorMode::Blocks;
}

TEST_F(EditorButtonTest, MarkersSitOnTheButtonsOfTheCurrentChoices) {
    for (const editorui::ToolButton& t : editorui::kToolButtons) {
        gEditor.tool = t.tool;
        // The tool was set directly, so the markers are placed by hand instead of waiting for a
        // step.
        screen->placeMarkers();
        EXPECT_EQ(markerParent(kMarkerTool), t.button) << t.tool;
    }
    gEditor.tool = kToolNone;
    screen->placeMarkers();
    // Without a tool the marker is taken off its button instead of staying on the last one.
    EXPECT_EQ(markerParent(kMarkerTool), 0);

    struct Case {
        int command;
        int marker;
        int button;
    };
    // The screen starts in block mode and choosing the current mode does nothing, so the blocks
    // come last among the modes to make each of the three a real change.
    const Case cases[] = {
        {command::kGridUnit0, kMarkerGridUnit, element::kGridButton0},
        {command::kGridUnit1, kMarkerGridUnit, element::kGridButton1},
        {command::kGridUnit2, kMarkerGridUnit, element::kGridButton2},
        {command::kGridUnit3, kMarkerGridUnit, element::kGridButton3},
        {command::kAlignX0, kMarkerAlignX, element::kAlignXButton0},
        {command::kAlignX1, kMarkerAlignX, element::kAlignXButton1},
        {command::kAlignX2, kMarkerAlignX, element::kAlignXButton2},
        {command::kAlignX3, kMarkerAlignX, element::kAlignXButton3},
        {command::kAlignZ0, kMarkerAlignZ, element::kAlignZButton0},
        {command::kAlignZ1, kMarkerAlignZ, element::kAlignZButton1},
        {command::kAlignZ2, kMarkerAlignZ, element::kAlignZButton2},
        {command::kAlignZ3, kMarkerAlignZ, element::kAlignZButton3},
        {command::kHutMode, kMarkerMode, element::kHutsModeButton},
        {command::kRailMode, kMarkerMode, element::kRailsModeButton},
        {command::kBlockMode, kMarkerMode, element::kBlocksModeButton},
        {command::kCameraView0, kMarkerCameraView, element::kViewButton0},
        {command::kCameraView8, kMarkerCameraView, element::kViewButton8},
    };
    for (const Case& c : cases) {
        screen->onCommand(c.command);
        screen->placeMarkers();
        EXPECT_EQ(markerParent(c.marker), c.button) << c.command;
    }
    // Grid unit 3 was the last one chosen, and no later command in the table changes it.
    EXPECT_FLOAT_EQ(gEditor.gridUnit, kGridUnits[3]);
}

TEST_F(EditorButtonTest, ViewTogglesShowTheirFlagsAndModesSwapTheToolPanels) {
    // Everything starts visible, so this turns off one flag, and only its button should show the
    // off picture below.
    screen->onCommand(command::kToggleHuts);
    EXPECT_EQ(gEditor.viewFlags, kViewAll & ~kViewHuts);
    for (const editorui::ViewToggle& t : editorui::kViewToggles) {
        const UiImage* image = screen->ui().image(t.button);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->texture, resources->images.get(t.flag == kViewHuts ? image::kViewToggleOff
                                                                            : image::kViewToggleOn))
            << t.button;
    }
    LevelElement* a = addElement(0.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    gEditor.tool = kToolMove;
    // Forgets the animations started so far, so that a count of zero proves the next command
    // started none.
    scheduler.clear();
    screen->onCommand(command::kBlockMode); // already there: nothing
    EXPECT_EQ(gEditor.selected, a);
    EXPECT_EQ(scheduler.playCount(), 0);
    screen->onCommand(command::kHutMode);
    EXPECT_EQ(gEditor.mode, EditorMode::Huts);
    // Changing mode drops the selection and the tool, as both belong to the mode being left.
    EXPECT_EQ(gEditor.selected, nullptr);
    EXPECT_EQ(gEditor.tool, kToolNone);
    // The old panel goes out while the new one comes in, so both animations are under way at once.
    EXPECT_TRUE(playing(anim::kBlockToolsOut));
    EXPECT_TRUE(playing(anim::kHutToolsIn));
    // 20 steps of 16 ms are 320 ms, enough for the old panel to be detached and the new one to
    // stay under the UI root.
    steps(20);
    EXPECT_EQ(resources->trees.get(tree::kBlockTools)->parent(), nullptr);
    EXPECT_EQ(resources->trees.get(tree::kHutTools)->parent(), gUiRoot);
}

TEST_F(EditorButtonTest, TooltipsAreTheButtonsFirstLabels) {
    // The cast is not checked, so this may be called only for a button whose first child is a
    // label.
    const auto firstLabel = [this](int button) {
        const UiElement* e = screen->ui().element(button);
        return std::u16string(static_cast<const UiLabel*>(e->firstChild())->text());
    };
    for (const editorui::CommandButton& b : editorui::kCommandButtons) {
        // The view button starts with a picture and the group button's tip depends on the
        // selection, so both are checked on their own below.
        if (b.command == command::kViewMenu || b.command == command::kGroupOrUngroup)
            continue;
        EXPECT_EQ(std::u16string(editorCommandTooltip(screen->ui(), b.command)),
                  firstLabel(b.button))
            << b.command;
    }
    // The view button's first child is its picture: no tooltip.
    EXPECT_EQ(std::u16string(editorCommandTooltip(screen->ui(), command::kViewMenu)), u"");
    // An id that belongs to no button gives an empty text and not null, which the string made from
    // it could not take.
    EXPECT_EQ(std::u16string(editorCommandTooltip(screen->ui(), 4242)), u"");
    // Grouping offers to ungroup until there is a selection group.
    EXPECT_EQ(std::u16string(editorCommandTooltip(screen->ui(), command::kGroupOrUngroup)),
              std::u16string(resources->strings.get(text::kTipUngroup)));
    LevelElement* a = addElement(-2.0f, 0.0f);
    LevelElement* b = addElement(2.0f, 0.0f);
    selectElement(gEditor, a, false, false);
    // Adding a second element to the first makes the selection group, and the tip then changes to
    // the button's own label.
    selectElement(gEditor, b, true, true);
    ASSERT_TRUE(gEditor.selectionGroup);
    EXPECT_EQ(std::u16string(editorCommandTooltip(screen->ui(), command::kGroupOrUngroup)),
              firstLabel(element::kGroupButton));
}

TEST_F(EditorButtonTest, TheToolRunsOnlyOverNoPanelOrWhileADragRuns) {
    // The move tool belongs to block mode, the mode of every case in the table.
    screen->onCommand(command::kMoveTool);
    struct Case {
        int x, y;
        int drag;
        bool runs;
    };
    // The two places over panels each come once idle and once during a drag, so the drag state is
    // all that differs: a drag begun on the field goes on when the mouse crosses a panel.
    const Case cases[] = {{400, 300, kDragIdle, true},
                          {48, 130, kDragIdle, false}, // over the block tools
                          {48, 130, kDragFirst, true},
                          {300, 40, kDragIdle, false}, // over the editor bar
                          {300, 40, kDragBandLeft, true}};
    for (const Case& c : cases) {
        // Each case starts with an empty list, so a run noted by the case before can't count for
        // this one.
        tools.calls.clear();
        gEditor.dragState = c.drag;
        gInput->mouseX = c.x;
        gInput->mouseY = c.y;
        steps(1);
        EXPECT_EQ(!tools.calls.empty() && tools.calls[0] == "run", c.runs) << c.x << "," << c.y;
    }
    gEditor.dragState = kDragIdle;
    // A tool of another mode does not run.
    gEditor.tool = kToolMoveHut;
    tools.calls.clear();
    gInput->mouseX = 400;
    steps(1);
    EXPECT_TRUE(tools.calls.empty());
    // The block tools rest while the block panel is up.
    gEditor.tool = kToolMove;
    UiElement* blockPanel = resources->trees.get(tree::kBlockPanel);
    UiElement host(0, 0, 0, 0); // attached, but not over the mouse
    host.addChild(blockPanel);
    steps(1);
    EXPECT_TRUE(tools.calls.empty());
    // The panel's tree belongs to the resources, so it is taken out of the local host before the
    // host is destroyed.
    host.removeChild(blockPanel);
}

} // namespace
