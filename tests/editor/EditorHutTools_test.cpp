// The hut tools and commands driven by input scripts: where huts and their points go, the
// settings dialog, the Rail Targets' links, and how many edits each commits.
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "level/BlockIds.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "shell/MessageBox.h"
#include "tests/editor/EditorToolsFixture.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uiid;

constexpr float kNear = 0.1f; // what the pixels of a ground drag leave of its movement

// Each test sends scripts through run() and then reads the level, gEditor and commits(). gEditor
// and gInput are globals that keep their state between scripts, so a test that loops over cases
// calls freshLevel() before each one.
class HutToolTest : public EditorToolsTest {
protected:
    void SetUp() override {
        EditorToolsTest::SetUp();
        run("command 53\n"); // hut mode
    }

    // An empty level with no hut selected and a fresh undo history.
    void freshLevel() {
        // The selection and the hovered hut point at huts of the level, so they are let go before
        // clear() removes those huts.
        clearHutSelection(gEditor);
        gEditor.hoveredHut = nullptr;
        gEditor.tool = kToolNone;
        gInput->heldKeys = 0;
        level().clear();
        // Comes last, so that the emptied level is the starting point and a case's commits()
        // counts from 0 whatever the case before it did.
        resetUndo(&level());
    }

    // Path points are stored relative to the hut. Point 1 at (2, 0.25, 0) of a hut at (0, 0, 2)
    // lies at (2, 0.25, 2) in the world, which is where the mouse has to grab it.
    static Vec3 worldPoint(const Hut& hut, int i) {
        return vec3Add(hut.position, hut.path.points[i].vec());
    }
};

TEST_F(HutToolTest, NewHutFollowsTheMouseAndAClickPutsItDown) {
    struct Case {
        const char* name;
        Vec3 ground;
        Vec3 expected; // the hut's position
    };
    // Huts do not snap to a grid: 2.25 and 1.25 stay as they are. In the second case 9.5 + 2 would
    // be 11.5, so x is cut to 10 - 2 = 8, while z has room and is kept.
    const Case cases[] = {
        {"where the mouse is", {2.25f, 0, 1.25f}, {2.25f, 0, 1.25f}},
        // The path reaches 2 units along +x: the hut stops where its points stay within 10.
        {"cut back at the edge", {9.5f, 0, 1.25f}, {8.0f, 0, 1.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        run("command 104\n" + clickAt("left", c.ground));
        // The next hut is already following the mouse by now, but it is held in placingHut and is
        // not counted here. The assertion also guards the dereference of the list below.
        ASSERT_EQ(level().hutCount, 1);
        const Hut& hut = *level().huts;
        EXPECT_NEAR(hut.position.x, c.expected.x, kNear);
        EXPECT_FLOAT_EQ(hut.position.y, 0.0f);
        EXPECT_NEAR(hut.position.z, c.expected.z, kNear);
        // The default path goes twice round a square with sides of 2, rising 0.25 a point: point 5
        // is the corner of point 1 again, 4 * 0.25 = 1 higher.
        const Vec3 path[] = {{0, 0, 0}, {2, 0.25f, 0}, {2, 0.5f, 2}, {0, 0.75f, 2},
                             {0, 1, 0}, {2, 1.25f, 0}, {2, 1.5f, 2}, {0, 1.75f, 2}};
        ASSERT_EQ(hut.path.count, 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(hut.path.points[i].x, path[i].x) << i;
            EXPECT_FLOAT_EQ(hut.path.points[i].y, path[i].y) << i;
            EXPECT_FLOAT_EQ(hut.path.points[i].z, path[i].z) << i;
        }
        EXPECT_EQ(commits(), 1);
        // The next hut follows the mouse; another tool drops it.
        ASSERT_NE(gEditor.placingHut, nullptr);
        run("command 105\n");
        EXPECT_EQ(gEditor.placingHut, nullptr);
        EXPECT_EQ(level().hutCount, 1);
        EXPECT_EQ(commits(), 1);
    }
}

TEST_F(HutToolTest, MoveHutDragsItOnTheGroundOrLiftsItAndAClickElsewhereDeselects) {
    struct Case {
        const char* name;
        bool right;
        Vec3 delta; // ground movement, or (0, -pixels up, 0) with the right button
        Vec3 expected;
        int commits;
    };
    // Each hut starts at (0, 0, 2). The ground drag adds (2, 0, 1) to that, and 40 pixels up give
    // 40 * 0.025 = 1.0 of height with x and z unchanged.
    const Case cases[] = {
        {"on the ground", false, {2.0f, 0, 1.0f}, {2.0f, 0, 3.0f}, 1},
        {"lifted 0.025 a pixel", true, {0, -40, 0}, {0, 1.0f, 2.0f}, 1},
        {"a click on a point changes nothing", false, {0, 0, 0}, {0, 0, 2.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        Hut* hut = addHut({0, 0, 2.0f});
        run("command 105\n");
        // Taken before the drag, because the hut's points move with it and the press must land
        // where point 0 is now.
        const Vec3 door = worldPoint(*hut, 0);
        // The right button is scripted in screen pixels, where a negative y is up, and the left
        // one in ground units. The same delta field therefore means different things in the two
        // branches.
        run(c.right ? pixelDrag("right", door, 0, int(c.delta.y))
                    : groundDrag("left", door, c.delta));
        EXPECT_NEAR(hut->position.x, c.expected.x, kNear);
        EXPECT_FLOAT_EQ(hut->position.y, c.expected.y);
        EXPECT_NEAR(hut->position.z, c.expected.z, kNear);
        // A press and release without movement still selects the hut and its point, but must not
        // leave an empty step in the undo history.
        EXPECT_EQ(commits(), c.commits);
        EXPECT_EQ(gEditor.selectedHut, hut);
        EXPECT_EQ(gEditor.selectedHutPoint, 0);
        EXPECT_EQ(gEditor.dragState, kDragIdle);
        // Later drags measure from where this one left the hut.
        EXPECT_FLOAT_EQ(gEditor.hutCopy->position.y, hut->position.y);
        run(clickAt("left", {-5.0f, 0, 6.0f}));
        EXPECT_EQ(gEditor.selectedHut, nullptr);
    }
}

TEST_F(HutToolTest, EditHutPointMovesLiftsAndTurnsThePointWithHeadingsWrapped) {
    struct Case {
        const char* name;
        const char* held;
        bool right;
        int startHeading;
        Vec3 delta; // ground movement, or pixels (x, y) for the right button and Shift
        Vec3 expected;
        int heading;
        int commits;
    };
    // Shift turns the point one degree a pixel, more to the left: 350 + 20 = 370 becomes 10, and
    // 10 - 30 = -20 becomes 340. 90 + 360 wraps back to 90, so nothing has changed and nothing is
    // committed. Lowering by 100 pixels would give 0.25 - 2.5 = -2.25, which is held at 0.
    const Case cases[] = {
        {"on the ground", "none", false, 0, {0, 0, 1.0f}, {2.0f, 0.25f, 1.0f}, 0, 1},
        {"lifted 0.025 a pixel", "none", true, 0, {0, -40, 0}, {2.0f, 1.25f, 0}, 0, 1},
        {"never below the ground", "none", true, 0, {0, 100, 0}, {2.0f, 0, 0}, 0, 1},
        {"turned left past 359", "shift", false, 350, {-20, 0, 0}, {2.0f, 0.25f, 0}, 10, 1},
        {"turned right past 0", "shift", false, 10, {30, 0, 0}, {2.0f, 0.25f, 0}, 340, 1},
        {"a full turn is no edit", "shift", false, 90, {-360, 0, 0}, {2.0f, 0.25f, 0}, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        Hut* hut = addHut({0, 0, 2.0f});
        hut->path.points[1].heading = std::int16_t(c.startHeading);
        run("command 108\n");
        const Vec3 grab = worldPoint(*hut, 1);
        // Lifting and turning are measured in pixels on the screen, so both need pixelDrag; a
        // plain left drag is measured on the ground.
        const bool pixels = c.right || std::string(c.held) == "shift";
        run(std::string("hold ") + c.held + "\n" +
            (pixels ? pixelDrag(c.right ? "right" : "left", grab, int(c.delta.x), int(c.delta.y))
                    : groundDrag("left", grab, c.delta)) +
            "hold none\n");
        // The stored point is compared, relative to the hut, which itself stays at (0, 0, 2). That
        // is why the expected z of an unmoved point is 0 and not 2.
        const PathPoint& p = hut->path.points[1];
        EXPECT_NEAR(p.x, c.expected.x, kNear);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_NEAR(p.z, c.expected.z, kNear);
        EXPECT_EQ(p.heading, c.heading);
        EXPECT_EQ(gEditor.selectedHutPoint, 1);
        EXPECT_EQ(commits(), c.commits);
    }
}

TEST_F(HutToolTest, HutSettingsOpensTheDialogOnTheHutsEnding) {
    Hut* hut = addHut({0, 0, 2.0f});
    hut->endKind = 2;
    // A click away from the hut's points leaves the tool waiting, without a dialog.
    run("command 109\n" + clickAt("left", {-5.0f, 0, 6.0f}));
    EXPECT_FALSE(screen->dialogOpen(EditorDialog::HutSettings));
    run(clickAt("left", worldPoint(*hut, 2)));
    EXPECT_EQ(gEditor.selectedHut, hut);
    EXPECT_EQ(gEditor.selectedHutPoint, 2);
    EXPECT_TRUE(screen->dialogOpen(EditorDialog::HutSettings));
    // The group is dereferenced next, so a missing one has to end the test here.
    ASSERT_NE(screen->ui().hutEndGroup, nullptr);
    EXPECT_EQ(screen->ui().hutEndGroup->selectedIndex(), 2);
    EXPECT_EQ(commits(), 0);
    // The dialog's OK stores another choice as one edit.
    screen->ui().hutEndGroup->selectIndex(3);
    run("command 117\n");
    EXPECT_EQ(hut->endKind, 3);
    EXPECT_EQ(commits(), 1);
}

TEST_F(HutToolTest, LinkTargetsTogglesARailTargetsLinkWithoutAnUndoStep) {
    // This hut is there to make the other one the second: its link number is then 2, which could
    // not be mistaken for a plain yes or for the first hut.
    addHut({-3.0f, 0, 2.0f});
    Hut* hut = addHut({0, 0, 2.0f});
    LevelElement* target = addElement(3.0f, 4.0f);
    target->type = kRailTargetType;
    LevelElement* block = addElement(-2.0f, 5.0f);
    const Vec3 targetTop{3.0f, 1.0f, 4.0f};
    run("command 112\n");
    struct Step {
        const char* name;
        std::string script;
        int link;
        bool modified;
    };
    // The steps build on one another, with no fresh level between them, so their order matters:
    // the second selects the hut which the later right clicks link to. A link is the hut's number
    // counted from 1, and 0 means none.
    const Step steps[] = {
        {"no hut selected: nothing", clickAt("right", targetTop), 0, false},
        {"the second hut's number",
         clickAt("left", worldPoint(*hut, 0)) + clickAt("right", targetTop), 2, true},
        {"a second click clears it", clickAt("right", targetTop), 0, true},
        {"and a third sets it again", clickAt("right", targetTop), 2, true},
        {"a block that is no Rail Target", clickAt("right", {-2.0f, 1.0f, 5.0f}), 2, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        run(s.script);
        EXPECT_EQ(target->hutLink, s.link);
        EXPECT_EQ(block->hutLink, 0);
        EXPECT_EQ(commits(), 0);
        // Clearing the link again does not take the mark back: from the second step on the level
        // stays modified, although commits() remains 0.
        EXPECT_EQ(level().modified, s.modified);
    }
    // A level whose only change is a link is not dropped unasked when the editor is left.
    screen->onCommand(command::kLeaveEditor);
    // An answer being waited for shows that the question was put. It is freed below so that it
    // does not outlive the test.
    EXPECT_TRUE(gMessageAnswer);
    EXPECT_EQ(commits(), 0);
    freeMessageAnswer();
}

TEST_F(HutToolTest, HutCommandsInsertAndDeletePointsButNeverOverfillOrEmptyAPath) {
    struct Case {
        const char* name;
        int points;
        int selected;
        int command;
        int count; // points after
        int selectedAfter;
        int commits;
    };
    // Inserting after point 1 selects index 2, inserting before it keeps index 1, and deleting
    // point 2 of 3 steps back to 1. A path holds from 2 to 32 points; at either limit the command
    // changes neither the path nor the selection and commits nothing.
    const Case cases[] = {
        {"a point after", 3, 1, command::kHutPointAfter, 4, 2, 1},
        {"a point before", 3, 1, command::kHutPointBefore, 4, 1, 1},
        {"after the last", 3, 2, command::kHutPointAfter, 4, 3, 1},
        {"after into a full path", 32, 31, command::kHutPointAfter, 32, 31, 0},
        {"before into a full path", 32, 5, command::kHutPointBefore, 32, 5, 0},
        {"a point deleted", 3, 2, command::kDeleteHutPoint, 2, 1, 1},
        {"the last two stay", 2, 1, command::kDeleteHutPoint, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        std::vector<Vec3> points;
        // Four points a row, 0.5 apart and each 0.2 higher than the last, keep even 32 points
        // small and distinct: point 31 is at (1.5, 6.2, 3.5).
        for (int i = 0; i < c.points; ++i)
            points.push_back({float(i % 4) * 0.5f, float(i) * 0.2f, float(i / 4) * 0.5f});
        Hut* hut = addHut({-3.0f, 0, 0}, points);
        run("command 105\n" + clickAt("left", worldPoint(*hut, 0)));
        ASSERT_EQ(gEditor.selectedHut, hut);
        // Set directly, since the click above has selected point 0. It must come after that click,
        // which would overwrite it.
        gEditor.selectedHutPoint = c.selected;
        run("command " + std::to_string(c.command) + "\n");
        EXPECT_EQ(hut->path.count, c.count);
        EXPECT_EQ(gEditor.selectedHutPoint, c.selectedAfter);
        EXPECT_EQ(commits(), c.commits);
    }
    freshLevel();
    Hut* hut = addHut({0, 0, 2.0f});
    run("command 105\n" + clickAt("left", worldPoint(*hut, 0)) + "command " +
        std::to_string(command::kDeleteHut) + "\n");
    EXPECT_EQ(level().hutCount, 0);
    // The mouse still rests where the hut was, so the hovered pointer has to be dropped along with
    // the selected one, or it would refer to a deleted hut.
    EXPECT_EQ(gEditor.selectedHut, nullptr);
    EXPECT_EQ(gEditor.hoveredHut, nullptr);
    EXPECT_EQ(commits(), 1);
}

} // namespace
