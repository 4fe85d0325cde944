// The rail tools and commands driven by input scripts: where rails, their points and cars go,
// the speed and tangent limits, what cars carry, and how many edits each commits.
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "level/Level.h"
#include "level/Rail.h"
#include "platform/InputState.h"
#include "tests/editor/EditorToolsFixture.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uiid;

// Rails, cars and the selection are checked after scripts have run through the real tools. Editor
// and input state are global, so looping tests start each case with freshLevel(), and tests that
// need a selected rail get it through selectRail().
class RailToolTest : public EditorToolsTest {
protected:
    void SetUp() override {
        EditorToolsTest::SetUp();
        run("command 81\n"); // rail mode
    }

    // An empty level with no rail selected and a fresh undo history.
    void freshLevel() {
        clearRailSelection(gEditor);
        gEditor.hoveredRail = nullptr;
        // Cars are named by their index and 0 is a valid one, so -1 stands for no car being
        // placed.
        gEditor.placingCar = -1;
        gEditor.tool = kToolNone;
        gInput->heldKeys = 0;
        level().clear();
        // Done after the level is emptied, so that the edits of an earlier case are not counted in
        // the next one.
        resetUndo(&level());
    }

    static Vec3 worldPoint(const Rail& rail, int i) {
        return vec3Add(rail.position, rail.path.points[i].vec());
    }

    // The rail selected as the move tool selects it: a click on its first point.
    void selectRail(const Rail& rail) {
        // Leaves the move tool active and the mouse on the rail's first point, which tests that go
        // on from here rely on. A failed assertion ends this helper, not the test that called it.
        run("command 137\n" + clickAt("left", worldPoint(rail, 0)));
        ASSERT_EQ(gEditor.selectedRail, &rail);
    }
};

TEST_F(RailToolTest, NewRailFollowsTheMouseOnTheGridAndAClickPutsItDown) {
    run("command 136\n" + clickAt("left", {1.3f, 0, 2.2f}));
    ASSERT_EQ(level().railCount, 1);
    const Rail& rail = *level().rails;
    // Rails snap to whole units: the click at (1.3, 2.2) puts the rail at (1, 2). The exact
    // comparisons work because snapping removes what the pixels leave over.
    EXPECT_FLOAT_EQ(rail.position.x, 1.0f);
    EXPECT_FLOAT_EQ(rail.position.y, 0.0f);
    EXPECT_FLOAT_EQ(rail.position.z, 2.0f);
    // The two points lie 4 to either side of the rail's position, so this rail runs from x = -3 to
    // x = 5 in the world.
    ASSERT_EQ(rail.path.count, 2);
    EXPECT_FLOAT_EQ(rail.path.points[0].x, -4.0f);
    EXPECT_FLOAT_EQ(rail.path.points[1].x, 4.0f);
    EXPECT_EQ(commits(), 1);
    ASSERT_NE(gEditor.placingRail, nullptr);
    // Another tool drops the rail being placed.
    run("command 137\n");
    EXPECT_EQ(gEditor.placingRail, nullptr);
    EXPECT_EQ(level().railCount, 1);
}

TEST_F(RailToolTest, MoveRailDragsItOnTheGridAndWithShiftSetsTheSpeedWithin0To15) {
    struct Case {
        const char* name;
        bool shift;
        Vec3 delta; // ground movement, or (pixels to the right, 0, 0) with Shift
        Vec3 position;
        // Unsigned, so a speed taken below 0 without the limit would wrap round to a huge value.
        std::uint32_t speed;
        int commits;
    };
    // A rail starts at speed 7: 30 pixels to the right make it 11 and 20 to the left make it 5.
    // The ground drag of (2.25, 1.25) snaps to (2, 1), which takes z from 2 to 3.
    const Case cases[] = {
        {"on the grid", false, {2.25f, 0, 1.25f}, {2.0f, 0, 3.0f}, 7, 1},
        {"a click changes nothing", false, {0, 0, 0}, {0, 0, 2.0f}, 7, 0},
        {"faster to the right", true, {30, 0, 0}, {0, 0, 2.0f}, 11, 1},
        {"slower to the left", true, {-20, 0, 0}, {0, 0, 2.0f}, 5, 1},
        {"never above 15", true, {2000, 0, 0}, {0, 0, 2.0f}, 15, 1},
        {"never below 0", true, {-2000, 0, 0}, {0, 0, 2.0f}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        Rail* rail = addRail({0, 0, 2.0f});
        run("command 137\n");
        // Shift has to be down before the press and is let go after the drag. In this mode the
        // position must stay put, which the checks below cover for each case.
        run(c.shift ? "hold shift\n" + pixelDrag("left", worldPoint(*rail, 0), int(c.delta.x), 0) +
                          "hold none\n"
                    : groundDrag("left", worldPoint(*rail, 0), c.delta));
        EXPECT_FLOAT_EQ(rail->position.x, c.position.x);
        EXPECT_FLOAT_EQ(rail->position.y, c.position.y);
        EXPECT_FLOAT_EQ(rail->position.z, c.position.z);
        EXPECT_EQ(rail->speed, c.speed);
        EXPECT_EQ(commits(), c.commits);
        EXPECT_EQ(gEditor.selectedRail, rail);
    }
    // A press on nothing deselects.
    run(clickAt("left", {-5.0f, 0, 6.0f}));
    EXPECT_EQ(gEditor.selectedRail, nullptr);
}

// The point starts with tangent 80 and heading 90. Ctrl changes the tangent by 2 a pixel: 80 + 40
// = 120, 80 - 100 is held at 1 and 80 + 400 at 255. Shift turns by a degree a pixel, and 90 + 300
// = 390 wraps to 30. So tangents stop at their limits while headings go round.
TEST_F(RailToolTest, MoveRailPointMovesOnTheGridAndSetsTangentAndHeadingWithinTheirRanges) {
    struct Case {
        const char* name;
        const char* held;
        Vec3 delta; // ground movement, or (pixels to the right, 0, 0) with Ctrl or Shift
        float z;    // the point's, relative
        int tangent;
        int heading;
        int commits;
    };
    // Point 1 was appended to the right of point 0: heading 90.
    const Case cases[] = {
        {"on the grid", "none", {0.25f, 0, 1.25f}, 1.0f, 80, 90, 1},
        {"tangent longer to the left", "ctrl", {-20, 0, 0}, 0, 120, 90, 1},
        {"tangent at least 1", "ctrl", {50, 0, 0}, 0, 1, 90, 1},
        {"tangent at most 255", "ctrl", {-200, 0, 0}, 0, 255, 90, 1},
        {"turned", "shift", {30, 0, 0}, 0, 80, 60, 1},
        {"turned past 359", "shift", {-300, 0, 0}, 0, 80, 30, 1},
        {"a click changes nothing", "none", {0, 0, 0}, 0, 80, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        Rail* rail = addRail({0, 0, 2.0f});
        run("command 140\n");
        const Vec3 grab = worldPoint(*rail, 1);
        // Keys are held around the whole drag and released at the end, so that none is still down
        // when the next case selects its tool.
        run(std::string("hold ") + c.held + "\n" +
            (std::string(c.held) == "none" ? groundDrag("left", grab, c.delta)
                                           : pixelDrag("left", grab, int(c.delta.x), 0)) +
            "hold none\n");
        const PathPoint& p = rail->path.points[1];
        // The same for all cases: a ground movement of 0.25 along x is too small to reach the next
        // grid line.
        EXPECT_FLOAT_EQ(p.x, 2.0f);
        EXPECT_FLOAT_EQ(p.y, 0.0f);
        EXPECT_FLOAT_EQ(p.z, c.z);
        EXPECT_EQ(p.tangent, c.tangent);
        EXPECT_EQ(p.heading, c.heading);
        EXPECT_EQ(gEditor.selectedRailPoint, 1);
        EXPECT_EQ(commits(), c.commits);
    }
}

TEST_F(RailToolTest, AddCarPlacesCarsAlongTheSelectedRailOneAfterAnother) {
    Rail* rail = addRail({0, 0, 2.0f});
    selectRail(*rail);
    run("command 144\n");
    // Choosing the tool adds a car to the rail at once, before any click, and this car then
    // follows the mouse. Unlike a hut or rail being placed, it is already in the rail's count.
    ASSERT_EQ(rail->carCount, 1);
    EXPECT_EQ(gEditor.placingCar, 0);
    EXPECT_FLOAT_EQ(rail->carAt(0)->position, 0.5f); // the middle of its one segment
    int x = 0;
    int y = 0;
    // selectRail() left the mouse on this pixel, so the move below is 20 pixels from there: 0.5 +
    // 20 * 0.01 = 0.7.
    pixelOf(worldPoint(*rail, 0), x, y);
    // 20 pixels to the left take the car 0.2 further along; a click fixes it.
    run("mouse " + std::to_string(x - 20) + " " + std::to_string(y) + "\npress left\n");
    EXPECT_EQ(commits(), 1);
    ASSERT_EQ(rail->carCount, 2); // the next car follows the mouse
    // The new car goes in at the front of the list: it takes index 0 and the one just fixed moves
    // to index 1. An index kept from before a car is added therefore names another car afterwards.
    EXPECT_EQ(gEditor.placingCar, 0);
    EXPECT_NEAR(rail->carAt(1)->position, 0.7f, 1e-5f);
    // Another tool takes the car being placed away.
    run("release left\ncommand 145\n");
    // With the unplaced car gone, the fixed one is back at index 0. Taking the other away is no
    // edit, so the count of commits stays at 1.
    EXPECT_EQ(rail->carCount, 1);
    EXPECT_EQ(gEditor.placingCar, -1);
    EXPECT_NEAR(rail->carAt(0)->position, 0.7f, 1e-5f);
    EXPECT_EQ(commits(), 1);
}

TEST_F(RailToolTest, MoveCarRunsTheCarWhileHeldAndShiftTurnsItRoundWithoutAnEdit) {
    Rail* rail = addRail({0, 0, 2.0f});
    rail->addCar();
    const Vec3 car = rail->carWorldPosition(*rail->carAt(0));
    // The car was added directly, not by a command, and has not marked the level. The mark found
    // further down can then come from the turn alone.
    ASSERT_FALSE(level().modified);
    run("command 145\nhold shift\n" + clickAt("left", car) + "hold none\n");
    EXPECT_EQ(gEditor.selectedRail, rail);
    EXPECT_EQ(gEditor.selectedCar, 0);
    EXPECT_EQ(rail->carAt(0)->direction, 1u);
    EXPECT_EQ(commits(), 0);
    // Saved with the level all the same: leaving the editor would ask first.
    EXPECT_TRUE(level().modified);
    // Held 10 pixels to the left the car runs on by 0.1 each step.
    int x = 0;
    int y = 0;
    pixelOf(car, x, y);
    run(at(car) + "press left\nmouse " + std::to_string(x - 10) + " " + std::to_string(y) +
        "\nsteps 2\nrelease left\n");
    // Ten pixels count for 0.1 a step and the hold lasts four steps, so the car goes from 0.5 to
    // 0.9, short of the path's end at 1. The whole hold is one commit, however many steps it took.
    EXPECT_NEAR(rail->carAt(0)->position, 0.5f + 4 * 0.1f, 1e-5f);
    EXPECT_EQ(commits(), 1);
    // A press on no car deselects the rail.
    run(clickAt("left", {-5.0f, 0, 6.0f}));
    EXPECT_EQ(gEditor.selectedRail, nullptr);
    EXPECT_EQ(gEditor.selectedCar, -1);
}

TEST_F(RailToolTest, CarryAttachesTheElementUnderTheMouseToTheSelectedCarAndDetachesItAgain) {
    Rail* rail = addRail({0, 0, 2.0f});
    rail->addCar();
    LevelElement* lower = addElement(4.0f, 5.0f);
    // Stands on the first element, so its top is at height 2. The clicks at (4, 2, 5) therefore
    // hit this one and not the lower.
    LevelElement* upper = addElement(4.0f, 5.0f, 1.0f);
    ElementGroup* group = addGroup({lower, upper});
    const Vec3 car = rail->carWorldPosition(*rail->carAt(0));
    run("command 146\n");
    struct Step {
        const char* name;
        std::string script;
        int carIndex; // of the group, 1-based; 0 not carried
        int commits;
    };
    // Each step starts from the state the last one left, and the commit counts add up: attaching
    // is the first edit and detaching the second, while clicks with no car selected or over bare
    // ground add none.
    const Step steps[] = {
        {"no car selected: nothing", clickAt("right", {4.0f, 2.0f, 5.0f}), 0, 0},
        {"the group of the element under the mouse",
         clickAt("left", car) + clickAt("right", {4.0f, 2.0f, 5.0f}), 1, 1},
        {"again: detached", clickAt("right", {4.0f, 2.0f, 5.0f}), 0, 2},
        {"over the ground: nothing", clickAt("right", {-4.0f, 0, 6.0f}), 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        run(s.script);
        EXPECT_EQ(rail->carIndexOf(group), s.carIndex);
        // The group is carried as a whole, so its members have no car of their own, even the one
        // that was clicked.
        EXPECT_EQ(rail->carIndexOf(upper), 0);
        EXPECT_EQ(commits(), s.commits);
    }
}

TEST_F(RailToolTest, RailCommandsEditTheSelectedRailButNeverOverfillOrEmptyItsPath) {
    struct Case {
        const char* name;
        int points;
        int point; // selected, -1 none
        int car;   // selected, -1 none
        bool shift;
        int command;
        int count; // points after
        int pointAfter;
        int cars;
        int commits;
    };
    // Deleting an item takes the selected point, and the car when no point is selected. With two
    // points left the point stays, and the car is not deleted in its place.
    const Case cases[] = {
        {"a point after", 2, 0, -1, false, command::kRailPointAfter, 3, 1, 1, 1},
        {"a point before", 2, 1, -1, false, command::kRailPointBefore, 3, 1, 1, 1},
        {"after into a full path", 32, 31, -1, false, command::kRailPointAfter, 32, 31, 1, 0},
        {"a point deleted", 3, 1, -1, false, command::kDeleteRailItem, 2, 0, 1, 1},
        {"the last two stay", 2, 1, -1, false, command::kDeleteRailItem, 2, 1, 1, 0},
        {"without a point the car", 2, -1, 0, false, command::kDeleteRailItem, 2, -1, 0, 1},
        {"loop switched", 2, 0, -1, false, command::kLoopRail, 2, 0, 1, 1},
        {"turning switched with Shift", 2, 0, -1, true, command::kLoopRail, 2, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        std::vector<Vec3> points;
        // Eight points a row, one unit apart, so that 32 of them fit in four rows: point 31 is at
        // (3, 0, 3) relative to the rail.
        for (int i = 0; i < c.points; ++i)
            points.push_back({float(i % 8) - 4.0f, 0, float(i / 8)});
        Rail* rail = addRail({0, 0, 1.0f}, points);
        rail->addCar();
        selectRail(*rail);
        // Overrides what the click selected, so it has to follow selectRail(). The -1 rows need
        // this too, as the click lands on a point.
        gEditor.selectedRailPoint = c.point;
        gEditor.selectedCar = c.car;
        run(std::string(c.shift ? "hold shift\n" : "") + "command " + std::to_string(c.command) +
            "\nhold none\n");
        EXPECT_EQ(rail->path.count, c.count);
        EXPECT_EQ(gEditor.selectedRailPoint, c.pointAfter);
        EXPECT_EQ(rail->carCount, c.cars);
        // Both flags start out true. The loop command clears this one without Shift and
        // fixedOrientation with it, and the other commands leave both alone.
        EXPECT_EQ(rail->backAndForth, !(c.command == command::kLoopRail && !c.shift));
        EXPECT_EQ(rail->fixedOrientation, !(c.command == command::kLoopRail && c.shift));
        EXPECT_EQ(commits(), c.commits);
    }
    freshLevel();
    Rail* rail = addRail({0, 0, 2.0f});
    selectRail(*rail);
    run("command " + std::to_string(command::kDeleteRail) + "\n");
    EXPECT_EQ(level().railCount, 0);
    EXPECT_EQ(gEditor.selectedRail, nullptr);
    // The mouse has not moved since it clicked the rail, so the hover must be cleared too and not
    // keep pointing at the deleted rail.
    EXPECT_EQ(gEditor.hoveredRail, nullptr);
    EXPECT_EQ(commits(), 1);
}

} // namespace
