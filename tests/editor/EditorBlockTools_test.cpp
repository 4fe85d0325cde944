// The block tools driven by input scripts: what each drag makes of the level, and how many edits
// it commits (none for a drag that changes nothing).
#include "editor/EditorParts.h"
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorTools.h"
#include "editor/UndoHistory.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "level/MouseRay.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "shell/EditorEntry.h"
#include "tests/editor/EditorToolsFixture.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace uiid;

// What a test expects of one element.
struct Box {
    float x, y, z;
    int nx, ny, nz;
};

// Compares the x and z extents with the brick count times the element's own brick size, so a table
// of boxes needs counts alone: 3 bricks of size 1 must give an extent of 3. The height extent is
// not compared here; tests that change the height check it themselves.
void expectBox(const LevelElement& e, const Box& b) {
    EXPECT_FLOAT_EQ(e.position.x, b.x);
    EXPECT_FLOAT_EQ(e.position.y, b.y);
    EXPECT_FLOAT_EQ(e.position.z, b.z);
    EXPECT_EQ(e.nx, b.nx);
    EXPECT_EQ(e.ny, b.ny);
    EXPECT_EQ(e.nz, b.nz);
    EXPECT_FLOAT_EQ(e.extent.x, float(b.nx) * e.brickSize.x);
    EXPECT_FLOAT_EQ(e.extent.z, float(b.nz) * e.brickSize.z);
}

// Lets one test run many table rows: freshLevel wipes what the last row left behind, the row's
// script then drives the tool, and elements or the pointers kept from addElement show the outcome.
class BlockToolTest : public EditorToolsTest {
protected:
    // An empty level with nothing selected and a fresh undo history, for the next case.
    void freshLevel() {
        // The selection points at elements of the level, so it is let go before the level is
        // emptied.
        deselectElements(gEditor);
        gEditor.tool = kToolNone;
        gInput->heldKeys = 0;
        level().clear();
        // Comes after the clearing, so that the history starts from the empty level and the row's
        // commits are counted from there.
        resetUndo(&level());
    }

    // Walks the level's own linked list and copies the pointers in that order. The elements still
    // belong to the level, so the result is of no use once the level is cleared or swapped by an
    // undo.
    std::vector<LevelElement*> elements() const {
        std::vector<LevelElement*> out;
        for (LevelElement* e = level().elements; e; e = e->next)
            out.push_back(e);
        return out;
    }
};

TEST_F(BlockToolTest, TheProgramInstallsTheMouseTools) {
    installEditorScreen();
    EXPECT_EQ(editorTools(), &editorMouseTools());
    // An EXPECT that fails does not end the test, so this line runs either way and leaves the
    // mouse tools installed for the tests that follow.
    setEditorTools(&editorMouseTools());
}

TEST(GroundUnderMouse, OnlyARayGoingDownFromAboveTheGroundMeetsIt) {
    struct Case {
        const char* name;
        Vec3 point;
        Vec3 direction;
        bool meets;
    };
    // The unit vector at 45 degrees: a ray from height 15 falls 15 while it goes 15 forward, so
    // from z -22 it meets the ground at z -7.
    const float d = std::sqrt(0.5f);
    // The slope of -1e-5 does point down, but from height 15 it would reach the ground about 1.5
    // million units away, so it has to count as level. The NaN row matters because comparisons
    // with NaN are false, and a test written the wrong way round would let it through.
    const Case cases[] = {
        {"down from above", {0, 15, -22}, {0, -d, d}, true},
        {"level with the ground", {0, 15, -22}, {0, 0, 1}, false},
        {"a hair below level", {0, 15, -22}, {0, -1e-5f, 1}, false},
        {"upwards", {0, 15, -22}, {0, d, d}, false},
        {"down from below the ground", {0, -1, -22}, {0, -d, d}, false},
        {"not a number", {0, 15, -22}, {0, std::nanf(""), 1}, false},
    };
    for (const Case& c : cases) {
        MouseRay ray;
        ray.point = c.point;
        ray.direction = c.direction;
        // A hit in these rows would have x 0, y 0 and z -7, so a 7 that survives in x proves that
        // a miss wrote nothing there.
        Vec3 hit{7, 7, 7};
        EXPECT_EQ(groundUnderMouse(ray, hit), c.meets) << c.name;
        if (c.meets) {
            EXPECT_FLOAT_EQ(hit.y, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(hit.z, -7.0f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(hit.x, 7.0f) << c.name; // untouched
        }
    }
}

TEST_F(BlockToolTest, PlaceToolPutsBricksDownAndFillsTowardsTheMouse) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<Box> boxes; // in the level's height order
        int commits;
    };
    // The expected position is the centre of the whole fill, not of its first brick. A drag from x
    // 1.25 to 3.25 covers bricks centred on 1, 2 and 3, hence centre 2 and count 3; from 1.25 to
    // -0.75 it covers 1 and 0, hence 0.5 and 2. The row about the field's width runs to 9.75 but
    // stops at 16 bricks around 0, which is x from -8 to 8.
    const Case cases[] = {
        {"a click puts one brick on the grid",
         clickAt("left", {1.25f, 0, 2.25f}),
         {{1.0f, 0, 2.0f, 1, 1, 1}},
         1},
        {"a drag to the right and back fills 3 x 2",
         "dragpoint left 1.25 0 2.25 3.25 0 3.25 6\n",
         {{2.0f, 0, 2.5f, 3, 1, 2}},
         1},
        {"a drag to the left keeps the start brick where it was put",
         "dragpoint left 1.25 0 2.25 -0.75 0 2.25 6\n",
         {{0.5f, 0, 2.0f, 2, 1, 1}},
         1},
        {"a drag to the left and the front",
         "dragpoint left 1.25 0 2.25 -0.75 0 0.25 6\n",
         {{0.5f, 0, 1.5f, 2, 1, 2}},
         1},
        {"a fill ends at the field's width",
         "dragpoint left -7.75 0 2.25 9.75 0 2.25 6\n",
         {{0.0f, 0, 2.0f, 16, 1, 1}},
         1},
        {"a second brick rests on the first",
         clickAt("left", {1.25f, 0, 2.25f}) + clickAt("left", {1.25f, 0, 2.25f}),
         {{1.0f, 0, 2.0f, 1, 1, 1}, {1.0f, 1.0f, 2.0f, 1, 1, 1}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        run("command 89\n" + c.script + "steps 2\n");
        const std::vector<LevelElement*> list = elements();
        // Has to stop the row on a mismatch, since the loop below indexes the expected boxes by
        // the position in the level's list. It also shows that the ghost of the next brick is not
        // among the level's elements.
        ASSERT_EQ(list.size(), c.boxes.size());
        long bricks = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            expectBox(*list[k], c.boxes[k]);
            bricks += list[k]->brickCount();
        }
        // The level keeps a total of its bricks apart from the elements, so a fill that changes
        // the counts must bring the total along.
        EXPECT_EQ(level().brickTotal, bricks);
        EXPECT_EQ(commits(), c.commits);
        // The next brick already follows the mouse.
        EXPECT_NE(gEditor.placingGhost, nullptr);
        EXPECT_EQ(gEditor.dragState, kDragIdle);
    }
}

TEST_F(BlockToolTest, MoveToolDragsOnTheGroundOrLiftsWithTheRightButton) {
    struct Case {
        const char* name;
        bool shift;
        bool right;
        // Ground movement (a quarter unit off the grid lines, so that the pixels the mouse moves
        // by cannot tip it into the next cell), or (0, -pixels up, 0) with the right button.
        Vec3 delta;
        Vec3 expected;
        int commits;
    };
    // The block starts at (1, 1, 2) on top of the base. A movement of 2.25 ends on whole cells, so
    // x goes from 1 to 3, while 0.25 is too little to change a cell. In the backwards row the
    // block goes to z 3 and touches the base along its edge at z 2.5; touching is not standing on
    // it, so it drops to 0. With the right button 20 pixels times 0.1 lift it by 2, from 1 to 3.
    const Case cases[] = {
        {"it drops onto the ground", false, false, {2.25f, 0, 0.25f}, {3.0f, 0, 2.0f}, 1},
        {"with Shift it keeps its height", true, false, {2.25f, 0, 0.25f}, {3.0f, 1.0f, 2.0f}, 1},
        {"it lands on the element below", false, false, {-2.25f, 0, 0.25f}, {-1.0f, 1.0f, 2.0f}, 1},
        {"backwards on the grid", false, false, {0.25f, 0, 1.25f}, {1.0f, 0, 3.0f}, 1},
        {"a press on the handle changes nothing", false, false, {0, 0, 0}, {1.0f, 1.0f, 2.0f}, 0},
        {"the right button lifts it 0.1 a pixel", false, true, {0, -20, 0}, {1.0f, 3.0f, 2.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        addElement(1.0f, 2.0f);                             // the base
        addElement(-1.0f, 2.0f);                            // a block to land on
        LevelElement* moved = addElement(1.0f, 2.0f, 1.0f); // on the base
        run("command 90\n");
        selectElement(gEditor, moved, false, false);
        // The middle of the moved block's top face: its bottom is at 1 and it is 1 high.
        const Vec3 handle{1.0f, 2.0f, 2.0f};
        // Shift has to be down before the drag starts and stay down through it, so the release of
        // the keys comes last in the script.
        run(std::string(c.shift ? "hold shift\n" : "") +
            (c.right ? pixelDrag("right", handle, 0, int(c.delta.y))
                     : groundDrag("left", handle, c.delta)) +
            "hold none\n");
        EXPECT_FLOAT_EQ(moved->position.x, c.expected.x);
        EXPECT_FLOAT_EQ(moved->position.y, c.expected.y);
        EXPECT_FLOAT_EQ(moved->position.z, c.expected.z);
        EXPECT_EQ(commits(), c.commits);
        EXPECT_EQ(gEditor.dragState, kDragIdle);
        EXPECT_EQ(gEditor.selected, moved);
        // The copy drags measure from follows what the drag left.
        EXPECT_FLOAT_EQ(gEditor.selectedPreview->position.x, c.expected.x);
    }
}

TEST_F(BlockToolTest, AMoveDragWhileTheMouseMeetsNoGroundLeavesTheElementWhereItWas) {
    // The camera turned down by only 12 degrees and lowered to 5 above the ground: the rays of
    // the top of the screen go up.
    std::string keys;
    for (int i = 0; i < 22; ++i)
        keys += "key s\nkey pgdn\n";
    run(keys + "command 90\n");
    // If the camera stood at another angle, the mouse rows used below could still meet the ground
    // and the test would prove nothing.
    ASSERT_FLOAT_EQ(gEditor.cameraPitch, 12.0f);
    LevelElement* e = addElement(0.0f, 8.0f);
    selectElement(gEditor, e, false, false);
    run(at({0, 1.0f, 8.0f}) + "press left\n");
    ASSERT_EQ(gEditor.dragState, kDragFirst);
    // Both mouse positions lie close to the top edge, the one of the release too, so no position
    // after the press gives the tool a ground point to move to.
    run("mouse 400 10\nsteps 2\nmouse 300 12\nrelease left\n");
    EXPECT_FLOAT_EQ(e->position.x, 0.0f);
    EXPECT_FLOAT_EQ(e->position.y, 0.0f);
    EXPECT_FLOAT_EQ(e->position.z, 8.0f);
    EXPECT_EQ(commits(), 0);
    EXPECT_EQ(gEditor.dragState, kDragIdle);
}

TEST_F(BlockToolTest, ADragThatLosesItsSelectionEndsAndLetsTheMouseGo) {
    struct Case {
        const char* name;
        const char* cut; // the script line that takes the selection away mid-drag
        int elementsAfter;
    };
    const Case cases[] = {
        {"the element deleted", "key delete\n", 0},
        {"the level undone", "command 50\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        LevelElement* e = addElement(0.0f, 2.0f);
        // Gives the undo row a step to go back over; undoing it takes the element out of the
        // level, just as deleting does.
        commitSelection(gEditor); // an edit to undo
        run("command 90\n");
        selectElement(gEditor, e, false, false);
        run(at({0, 1.0f, 2.0f}) + "press left\n");
        ASSERT_EQ(gEditor.dragState, kDragFirst);
        ASSERT_TRUE(gCaptureWanted);
        // Runs with the button still held. From here on e must not be read, because the element
        // has left the level; the checks go through the editor's state and the level's count.
        run(std::string(c.cut));
        EXPECT_EQ(gEditor.dragState, kDragIdle);
        EXPECT_FALSE(gCaptureWanted);
        EXPECT_EQ(gHighlightedHandle & kHandleHighlightBit, 0u);
        EXPECT_EQ(gEditor.grabbedHandle, -1);
        // The rest of the drag moves nothing.
        run(at({2.0f, 0, 3.0f}) + "release left\nsteps 2\n");
        EXPECT_EQ(level().elementCount, c.elementsAfter);
        EXPECT_EQ(gEditor.selected, nullptr);
    }
}

// The resize handles of an element of height 1: 3 x row + column, rows from local +z.
Vec3 resizeHandle(const LevelElement& e, int h) {
    // Handle 5 is column 2 of row 1, so lx is half the width and lz is 0: the middle of the +x
    // side. Handle 1 is column 1 of row 0, the middle of the +z side, and handle 4 gives 0 and 0.
    const float lx = (float(h % 3) - 1.0f) * e.extent.x * 0.5f;
    const float lz = (1.0f - float(h / 3)) * e.extent.z * 0.5f;
    return e.localToWorld(lx, lz, e.position.y + e.extent.y);
}

TEST_F(BlockToolTest, RepeatToolAddsWholeBricksWithinItsLimits) {
    struct Case {
        const char* name;
        int handle;
        Vec3 delta; // ground movement; for the middle handle (0, -pixels up, 0)
        Box expected;
        int commits;
    };
    // The side opposite the handle stays in place, so the centre moves by half of what is added:
    // from -0.5..0.5 two more bricks to the right reach -0.5..2.5, centre 1. The width limit
    // counts bricks and not the field: 16 bricks end at 15.5, centre 7.5. Pulling the side in by
    // 3.25 stays at the one brick there was, so nothing is committed.
    const Case cases[] = {
        {"the +x side", 5, {2.25f, 0, 0}, {1.0f, 0, 2.0f, 3, 1, 1}, 1},
        {"the -x side", 3, {-2.25f, 0, 0}, {-1.0f, 0, 2.0f, 3, 1, 1}, 1},
        {"the back side", 1, {0, 0, 1.25f}, {0, 0, 2.5f, 1, 1, 2}, 1},
        {"a corner", 2, {1.25f, 0, 1.25f}, {0.5f, 0, 2.5f, 2, 1, 2}, 1},
        {"never fewer than one brick", 5, {-3.25f, 0, 0}, {0, 0, 2.0f, 1, 1, 1}, 0},
        {"at most 16 wide", 5, {20.25f, 0, 0}, {7.5f, 0, 2.0f, 16, 1, 1}, 1},
        {"the middle handle adds rows", 4, {0, -95, 0}, {0, 0, 2.0f, 1, 3, 1}, 1},
        {"at most 24 high", 4, {0, -1100, 0}, {0, 0, 2.0f, 1, 24, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        LevelElement* e = addElement(0.0f, 2.0f);
        run("command 91\n");
        selectElement(gEditor, e, false, false);
        const Vec3 grab = resizeHandle(*e, c.handle);
        // The middle handle works along the height, which a movement on the ground cannot express,
        // so it is dragged by pixels straight up the screen.
        run(c.handle == 4 ? pixelDrag("left", grab, 0, int(c.delta.y))
                          : groundDrag("left", grab, c.delta));
        expectBox(*e, c.expected);
        EXPECT_FLOAT_EQ(e->extent.y, float(c.expected.ny));
        EXPECT_EQ(level().brickTotal, e->brickCount());
        EXPECT_EQ(commits(), c.commits);
        EXPECT_EQ(gHighlightedHandle & kHandleHighlightBit, 0u); // the handle was let go
    }
}

TEST_F(BlockToolTest, StretchToolScalesTheBricksInWholeStepsWithinItsLimits) {
    struct Case {
        const char* name;
        int handle;
        Vec3 delta;
        float x;
        // The element starts at x -1..1, and the far side stays put. Two steps of 1 to the right
        // give -1..3: extent 4, centre 1, bricks of 2. Pushed in past the limit it ends at two
        // bricks of 0.5, x -1..0, centre -0.5. At the 16 limit it spans -1..15, centre 7, with
        // bricks of 8.
        float extentX, brickX, extentY;
        int commits;
    };
    // Two bricks of 1: the steps along x are 2 x 0.5.
    const Case cases[] = {
        {"two steps to the right", 5, {2.25f, 0, 0}, 1.0f, 4.0f, 2.0f, 1.0f, 1},
        {"less than a step changes nothing", 5, {0.75f, 0, 0}, 0, 2.0f, 1.0f, 1.0f, 0},
        {"bricks never below 0.5", 5, {-5.25f, 0, 0}, -0.5f, 1.0f, 0.5f, 1.0f, 1},
        {"at most 16 wide", 5, {20.25f, 0, 0}, 7.0f, 16.0f, 8.0f, 1.0f, 1},
        {"the -x side", 3, {-1.25f, 0, 0}, -0.5f, 3.0f, 1.5f, 1.0f, 1},
        {"the middle handle in steps of 0.5", 4, {0, -95, 0}, 0, 2.0f, 1.0f, 3.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        LevelElement* e = addElement(0.0f, 2.0f, 0.0f, 2);
        run("command 92\n");
        selectElement(gEditor, e, false, false);
        const Vec3 grab = resizeHandle(*e, c.handle);
        run(c.handle == 4 ? pixelDrag("left", grab, 0, int(c.delta.y))
                          : groundDrag("left", grab, c.delta));
        EXPECT_FLOAT_EQ(e->position.x, c.x);
        EXPECT_FLOAT_EQ(e->extent.x, c.extentX);
        EXPECT_FLOAT_EQ(e->brickSize.x, c.brickX);
        EXPECT_FLOAT_EQ(e->extent.y, c.extentY);
        // With a single row the brick is as high as the element, so both must take the same value.
        EXPECT_FLOAT_EQ(e->brickSize.y, c.extentY);
        EXPECT_EQ(e->nx, 2); // stretching keeps the bricks
        EXPECT_EQ(commits(), c.commits);
    }
}

TEST_F(BlockToolTest, RotateToolTurnsOneStepForEveryWholeEightPixels) {
    struct Case {
        int pixels; // to the right
        float heading;
        int commits;
    };
    // The rest of the division by 8 is dropped towards zero on both sides: 17 pixels are two
    // steps, 45 degrees, and -7 pixels are none. Rounding down would turn -7 into a step to the
    // left.
    const Case cases[] = {
        {7, 0.0f, 0}, {8, 22.5f, 1}, {17, 45.0f, 1}, {-8, -22.5f, 1}, {-7, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        freshLevel();
        LevelElement* e = addElement(0.0f, 2.0f);
        run("command 93\n");
        selectElement(gEditor, e, false, false);
        run(pixelDrag("left", {0, 1.0f, 2.0f}, c.pixels, 0));
        EXPECT_FLOAT_EQ(e->heading, c.heading);
        EXPECT_FLOAT_EQ(e->position.x, 0.0f);
        EXPECT_FLOAT_EQ(e->position.y, 0.0f);
        EXPECT_FLOAT_EQ(e->position.z, 2.0f);
        EXPECT_EQ(commits(), c.commits);
    }
}

TEST_F(BlockToolTest, HeightToolRaisesTheLowestRowAndLiftsWhatStandsAbove) {
    struct Case {
        const char* name;
        bool pair;  // a second brick on the first, both selected
        int pixels; // up
        // rowBase rises while the element's bottom stays at 0: one unit up turns a brick of height
        // 1 into one with row base 1 and height 2. The upper brick's bottom then moves from 1 to
        // 2. Where there is no upper brick, upperBottom is not looked at.
        float rowBase, extentY, upperBottom;
        int commits;
    };
    // 50 pixels up are just over one unit: two steps of 0.5.
    const Case cases[] = {
        {"one brick up", false, 50, 1.0f, 2.0f, 0, 1},
        {"down leaves the row base at 0", false, -50, 0, 1.0f, 0, 0},
        {"a stack: the upper brick rises with it", true, 50, 1.0f, 2.0f, 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshLevel();
        LevelElement* lower = addElement(0.0f, 2.0f);
        LevelElement* upper = c.pair ? addElement(0.0f, 2.0f, 1.0f) : nullptr;
        run("command 94\n");
        selectElement(gEditor, lower, false, false);
        if (upper)
            selectElement(gEditor, upper, true, true);
        const float top = c.pair ? 2.0f : 1.0f;
        // Screen rows count downwards, so pixels up are passed as a negative distance. The drag
        // starts on the top face of the highest selected brick.
        run(pixelDrag("left", {0, top, 2.0f}, 0, -c.pixels));
        EXPECT_FLOAT_EQ(lower->rowBase, c.rowBase);
        EXPECT_FLOAT_EQ(lower->extent.y, c.extentY);
        EXPECT_FLOAT_EQ(lower->brickSize.y, c.extentY);
        EXPECT_FLOAT_EQ(lower->position.y, 0.0f);
        if (upper) {
            EXPECT_FLOAT_EQ(upper->position.y, c.upperBottom);
        }
        EXPECT_EQ(commits(), c.commits);
    }
}

TEST_F(BlockToolTest, LinkToolLinksTheSelectionToAnotherElementAndClearsItOverTheGround) {
    LevelElement* a = addElement(-1.0f, 2.0f);
    LevelElement* b = addElement(1.5f, 2.0f);
    run("command 95\n" + clickAt("left", {-1.0f, 1.0f, 2.0f}));
    ASSERT_EQ(gEditor.selected, a);
    struct Step {
        const char* name;
        Vec3 at; // right click
        std::uint32_t link;
        int commits;
    };
    // The steps share one level and build on each other, so commits is a running total. Setting
    // the link makes it 1; repeating it or clicking the element itself leaves link and total
    // alone; the ground resets the link to 0, which stands for no link, and makes it 2. Clearing
    // an empty link adds nothing.
    const Step steps[] = {
        {"onto another element", {1.5f, 1.0f, 2.0f}, b->id, 1},
        {"onto the same one again", {1.5f, 1.0f, 2.0f}, b->id, 1},
        {"onto itself", {-1.0f, 1.0f, 2.0f}, b->id, 1},
        {"over the ground", {3.0f, 0, 5.0f}, 0, 2},
        {"over the ground without a link", {3.0f, 0, 5.0f}, 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        run(clickAt("right", s.at));
        EXPECT_EQ(a->link, s.link);
        // A link is kept at the element it starts from, as the id of the other one, and the target
        // does not point back.
        EXPECT_EQ(b->link, 0u);
        EXPECT_EQ(commits(), s.commits);
    }
}

TEST_F(BlockToolTest, AToolEditIsOneUndoStepBack) {
    run("command 89\ndragpoint left 1.25 0 2.25 3.25 0 3.25 6\n");
    ASSERT_EQ(level().elementCount, 1);
    run("command 50\n");
    EXPECT_EQ(level().elementCount, 0);
    run("command 51\n");
    ASSERT_EQ(level().elementCount, 1);
    // Reads the element afresh from the level, since undo and redo put other objects in place of
    // those the drag made. The values are those of the 3 x 2 fill of the place tool's test.
    expectBox(*level().elements, {2.0f, 0, 2.5f, 3, 1, 2});
}

} // namespace
