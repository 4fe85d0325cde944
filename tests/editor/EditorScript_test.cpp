// The input scripts that drive the editor in the tests and in editorshot: what each line makes,
// the lines refused with their number, what a run feeds the input state and where it stops.
#include "platform/InputState.h"
#include "tests/editor/EditorToolsFixture.h"
#include "tools/editorshot/script/EditorScript.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = ScriptStep::Kind;

// The table parses one line at a time and compares only the kinds of the steps; the scripts after
// it check the values those steps carry. One line can make none, one or several steps.
TEST(EditorScript, EachLineMakesItsSteps) {
    struct Case {
        const char* line;
        std::vector<Kind> kinds;
    };
    // A drag becomes a move to the start, a press, its moves and a release, so "drag left ... 3"
    // gives 1 + 1 + 3 + 1 = 6 steps. In "type ab c" the blank between the words is typed too,
    // which makes four keys.
    const Case cases[] = {
        {"# a comment", {}},
        {"   ", {}},
        {"steps 3", {Kind::Steps}},
        {"mouse 10 20", {Kind::Mouse}},
        {"click right 5 6", {Kind::Mouse, Kind::Press, Kind::Release}},
        {"drag left 0 0 30 60 3", {Kind::Mouse, Kind::Press, Kind::Mouse, Kind::Mouse, Kind::Mouse,
                                   Kind::Release}},
        {"hold shift+ctrl", {Kind::Hold}},
        {"key pgdn", {Kind::Key}},
        {"type ab c", {Kind::Key, Kind::Key, Kind::Key, Kind::Key}},
        {"command 0x7203", {Kind::Command}},
        {"select none", {Kind::Select}},
        {"shot out.png", {Kind::Shot}},
        {"point 1.5 0 -2.25", {Kind::Point}},
        {"dragpoint right 0 0 0 2 0 4 2",
         {Kind::Point, Kind::Press, Kind::Point, Kind::Point, Kind::Release}},
        {"save out.plb", {Kind::Save}},
    };
    for (const Case& c : cases) {
        std::vector<ScriptStep> steps;
        std::string error;
        ASSERT_TRUE(parseEditorScript(c.line, steps, error)) << c.line << ": " << error;
        std::vector<Kind> kinds;
        for (const ScriptStep& s : steps)
            kinds.push_back(s.kind);
        EXPECT_EQ(kinds, c.kinds) << c.line;
    }
    std::vector<ScriptStep> steps;
    std::string error;
    // The indexes used below follow from the expansion: the drag fills steps 0 to 5, hold is step
    // 6, the two typed letters are 7 and 8, and the command is 9.
    ASSERT_TRUE(parseEditorScript("drag right 0 0 30 60 3\nhold shift\ntype ab\ncommand 0x7203",
                                  steps, error));
    // Step 2 is the first move, so step 3 lies two thirds of the way from 0 to 60: 60 * 2 / 3 =
    // 40.
    EXPECT_EQ(steps[3].y, 40); // the drag's second of three moves
    EXPECT_EQ(steps[5].value, int(kButtonRight));
    EXPECT_EQ(steps[6].value, int(kHeldShift));
    EXPECT_EQ(steps[8].value, 'b');
    EXPECT_EQ(steps[9].value, 0x7203);
    // Lines count from 1, and a step keeps the number of the line it came from, not its own index.
    EXPECT_EQ(steps[9].line, 4);
    // A drag between world points passes through the points on the line between them.
    ASSERT_TRUE(parseEditorScript("dragpoint left 0 1 0 2 1 -4", steps, error));
    // With no count given the drag makes eight moves: point, press, 8 points, release. The vector
    // still held ten steps from the parse before, so 11 also shows that a parse starts from an
    // empty list.
    ASSERT_EQ(steps.size(), 11u);
    // The first of eight moves is an eighth of the way: x = 2 / 8 = 0.25, z = -4 / 8 = -0.5, while
    // y stays 1. Step 9 is the eighth move and lands on the end point.
    EXPECT_FLOAT_EQ(steps[2].at.x, 0.25f);
    EXPECT_FLOAT_EQ(steps[2].at.y, 1.0f);
    EXPECT_FLOAT_EQ(steps[2].at.z, -0.5f);
    EXPECT_FLOAT_EQ(steps[9].at.z, -4.0f);
}

TEST(EditorScript, ABadLineIsRefusedWithItsNumber) {
    // The refused lines cover unknown words, missing or surplus numbers, counts below one, and
    // coordinates that are not finite or too large.
    for (const char* bad : {"jump 3", "mouse 10", "click middle 1 2", "drag left 0 0 1 1 0",
                            "hold alt", "key f13", "steps -1", "command twelve", "select -2",
                            "type", "shot", "point 1 2", "point 1 2 z", "point 1 nan 0",
                            "point 1e9 0 0", "dragpoint middle 0 0 0 1 1 1",
                            "dragpoint left 0 0 0 1 1 1 0", "save"}) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(parseEditorScript(std::string("steps 1\n") + bad, steps, error)) << bad;
        // A find that may only match at position 0 is a prefix test; the wording after the line
        // number is left open.
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
        EXPECT_TRUE(steps.empty()) << bad;
    }
}

// Running scripts against the editor screen.
using EditorScriptRunTest = EditorToolsTest;

// The callback samples the input state after each of the four steps, giving one column per step:
// point, press, steps 1, release.
TEST_F(EditorScriptRunTest, EdgesLiveOneStepAndPointsLandOnTheirPixels) {
    std::vector<std::uint32_t> pressed, held, released;
    ScriptRunner runner;
    // The vectors are captured by reference, so they have to outlive the run that fills them.
    runner.afterStep = [&] {
        pressed.push_back(gInput->pressed);
        held.push_back(gInput->buttons);
        released.push_back(gInput->released);
    };
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(
        parseEditorScript("point 2 0 3\npress right\nsteps 1\nrelease right", steps, error));
    ASSERT_TRUE(runEditorScript(*screen, steps, runner, error)) << error;
    const std::uint32_t r = kButtonRight;
    // The press edge shows in the second sample only. The button stays held through "steps 1", and
    // the release edge appears in the sample where the held bits drop to 0.
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{0, r, 0, 0}));
    EXPECT_EQ(held, (std::vector<std::uint32_t>{0, r, r, 0}));
    EXPECT_EQ(released, (std::vector<std::uint32_t>{0, 0, 0, r}));
    int x = 0;
    int y = 0;
    // No step after the point moves the mouse, so it must still be on the pixel the camera
    // projects (2, 0, 3) to.
    pixelOf({2, 0, 3}, x, y);
    EXPECT_EQ(gInput->mouseX, x);
    EXPECT_EQ(gInput->mouseY, y);
}

// These scripts all parse; they fail only when run, because of the level, the camera or a
// callback.
TEST_F(EditorScriptRunTest, ARunStopsWithTheLineOfAStepItCannotTake) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    };
    // The front view's eye is at (0, 16, -23), looking towards +z.
    const Case cases[] = {
        {"an element the level does not have", "steps 1\nselect 3",
         "line 2: the level has no element 3"},
        {"a point behind the camera", "point 0 16 -40", "line 1: the point is behind the camera"},
        {"a save that fails", "steps 1\n\nsave x.plb", "line 3: the save failed"},
        {"a shot that fails with its own words", "shot x.png", "no room"},
    };
    ScriptRunner runner;
    runner.save = [](const std::string&, std::string&) { return false; };
    runner.shot = [](const std::string&, std::string& error) {
        error = "no room";
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptStep> steps;
        std::string error;
        ASSERT_TRUE(parseEditorScript(c.script, steps, error)) << error;
        EXPECT_FALSE(runEditorScript(*screen, steps, runner, error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
