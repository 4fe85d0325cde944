// The input scripts that drive the editor in the tests and in editorshot: what each line makes,
// and the lines refused with their number.
#include "platform/InputState.h"
#include "tools/editorshot/script/EditorScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = ScriptStep::Kind;

TEST(EditorScript, EachLineMakesItsSteps) {
    struct Case {
        const char* line;
        std::vector<Kind> kinds;
    };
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
    ASSERT_TRUE(parseEditorScript("drag right 0 0 30 60 3\nhold shift\ntype ab\ncommand 0x7203",
                                  steps, error));
    EXPECT_EQ(steps[3].y, 40); // the drag's second of three moves
    EXPECT_EQ(steps[5].value, int(kButtonRight));
    EXPECT_EQ(steps[6].value, int(kHeldShift));
    EXPECT_EQ(steps[8].value, 'b');
    EXPECT_EQ(steps[9].value, 0x7203);
    EXPECT_EQ(steps[9].line, 4);
}

TEST(EditorScript, ABadLineIsRefusedWithItsNumber) {
    for (const char* bad : {"jump 3", "mouse 10", "click middle 1 2", "drag left 0 0 1 1 0",
                            "hold alt", "key f13", "steps -1", "command twelve", "select -2",
                            "type", "shot"}) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(parseEditorScript(std::string("steps 1\n") + bad, steps, error)) << bad;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
        EXPECT_TRUE(steps.empty()) << bad;
    }
}

} // namespace
