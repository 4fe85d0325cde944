// The source format at the size of the game: several files merged into one definition, texts
// cited by name, repeat blocks, the declarations the code relies on, the warnings, and the ids
// header.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PixelImage.h"
#include "tools/uic/compiler/UicCompiler.h"

namespace {

// Joins every diagnostic, errors and warnings alike, into one text with a line break after each.
// It is both the text that has() searches and the explanation printed when an expectation fails,
// and it is empty when the compiler reported nothing.
std::string messagesOf(const UicResult& result) {
    std::string text;
    for (const UicDiagnostic& d : result.diagnostics) {
        text += d.format() + "\n";
    }
    return text;
}

// A plain substring search over the joined messages, so a case may give just part of a message. An
// empty text is found at position 0 even when there are no messages, which the warning cases that
// expect silence rely on.
bool has(const UicResult& result, const std::string& text) {
    return messagesOf(result).find(text) != std::string::npos;
}

// Counts the diagnostics whose error flag is not set.
int warningCount(const UicResult& result) {
    int n = 0;
    for (const UicDiagnostic& d : result.diagnostics) {
        n += d.error ? 0 : 1;
    }
    return n;
}

// A source the compiler must refuse, with a message it must give (file:line: error: ...).
struct Refusal {
    // Printed when an expectation fails, to tell which entry of the table it was.
    const char* name;
    std::string source;
    // Any part of the formatted diagnostic. With file and line included, it also pins the place
    // the compiler blames.
    std::string message;
};

// Compiles each case's source as file `file` after the sources before it.
void expectRefusals(const std::vector<Refusal>& cases, const std::string& file,
                    const std::vector<UicSource>& before = {}) {
    // Each case starts from a fresh copy of the earlier sources, so one case's definitions cannot
    // clash with the next. The checks are EXPECT and not ASSERT, so one failing case does not hide
    // the others.
    for (const Refusal& c : cases) {
        std::vector<UicSource> sources = before;
        sources.push_back({file, c.source});
        const UicResult result = compileUis(sources);
        EXPECT_FALSE(result.ok) << c.name;
        // A refused source must leave no partial output behind, beside reporting the error.
        EXPECT_TRUE(result.bytes.empty()) << c.name;
        EXPECT_TRUE(has(result, c.message)) << c.name << "\n" << messagesOf(result);
    }
}

// Compiles for the names alone. The names are still checked, so the result can fail, but a
// successful one carries no bytes.
UicResult compileNames(const std::vector<UicSource>& sources) {
    UicOptions options;
    options.namesOnly = true;
    return compileUis(sources, options);
}

// Searches depth first, testing the element itself before its children, and returns the first
// match or null. The pointer leads into the definition passed in, so it must not outlive that
// result.
const UieElement* findNamed(const UieElement& e, int nameId) {
    if (e.nameId == nameId) {
        return &e;
    }
    for (const UieElement& child : e.children) {
        if (const UieElement* found = findNamed(child, nameId)) {
            return found;
        }
    }
    return nullptr;
}

// Two files that use each other's names in both directions.
const UicSource kToolkit = {"toolkit.uis", R"(
const CENTRED 5
text 10:playLabel "Play"
text 11:quitLabel "Quit"
image 3:sheet solid 4 4 0xFF204080
rect 7:buttonLook 0 0 4 4
command 0x7001:startGame
tree 10:menu element (0 0 200 100) {
    image name 101:playButton (0 0 4 4) img sheet rect buttonLook
    label name 102:quitCaption (0 20 100 20) style CENTRED scale 1 text quitLabel
}
)"};
// Takes playLabel, CENTRED, playButton, quitCaption and startGame from the toolkit source, and
// runs hideMenu before the list of that name is defined. Compiled first, it therefore cites all of
// these ahead of their definitions.
const UicSource kPanels = {"panels.uis", R"(
tree 11:title label (0 0 300 40) style CENTRED scale 1 text playLabel
actions 5:showMenu {
    command playButton startGame
    settext quitCaption text playLabel
    run hideMenu
}
actions 6:hideMenu {
    send startGame
}
)"};

TEST(UicSources, MergedFilesShareNamesAndGiveOneDefinitionInAnyOrder) {
    const UicResult merged = compileUis({kToolkit, kPanels});
    ASSERT_TRUE(merged.ok) << messagesOf(merged);
    const UieDefinition& d = merged.definition;
    // A table reaches up to its highest index: the trees given are 10 and 11, so the table has 12
    // entries. In the same way, lists 5 and 6 make a table of 7.
    ASSERT_EQ(d.trees.size(), 12u);
    EXPECT_EQ(d.trees[11].text, u"Play") << "a label cites a text of the other file";
    const UieElement* caption = findNamed(d.trees[10], 102);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, u"Quit");
    EXPECT_EQ(caption->style, 5) << "a constant of the other file";
    ASSERT_EQ(d.actionLists.size(), 7u);
    const std::vector<UieAction>& show = d.actionLists[5];
    // The size is asserted, not just expected, because the lines below index into the list and
    // would read past its end if it were shorter.
    ASSERT_EQ(show.size(), 3u);
    EXPECT_EQ(show[0].element, 101);
    EXPECT_EQ(show[0].value, 0x7001) << "a declared command by name";
    EXPECT_EQ(show[1].text, u"Play") << "settext cites a text";
    EXPECT_EQ(show[2].value, 6) << "a list defined after its use";
    EXPECT_EQ(d.actionLists[6][0].value, 0x7001);

    const UicResult reversed = compileUis({kPanels, kToolkit});
    ASSERT_TRUE(reversed.ok) << messagesOf(reversed);
    // The bytes must not depend on the order in which the files are given, although with the
    // panels first their names are resolved from a file that comes later.
    EXPECT_EQ(reversed.bytes, merged.bytes);
}

TEST(UicSources, SomethingDefinedTwiceNamesBothPlaces) {
    const std::vector<Refusal> cases = {
        {"index", "\nrect 7 1 1 1 1\n",
         "other.uis:2: error: rect 7 is already defined at toolkit.uis:6"},
        {"table name", "\n\ntext 40:quitLabel \"Leave\"\n",
         "other.uis:3: error: text name 'quitLabel' is already defined at toolkit.uis:4"},
        {"name id", "tree 3 element (0 0 1 1) {\n    element name 101 (0 0 1 1)\n}\n",
         "other.uis:2: error: name id 101 is already given to the element at toolkit.uis:9"},
        {"name of a name id",
         "tree 3 element (0 0 1 1) {\n    element name 101:other (0 0 1 1)\n}\n",
         "other.uis:2: error: name id 101 is already named 'playButton' at toolkit.uis:9"},
        {"element name",
         "tree 3 element (0 0 1 1) {\n    element name 300:playButton (0 0 1 1)\n}\n",
         "other.uis:2: error: element name 'playButton' is already defined at toolkit.uis:9"},
        {"constant", "const CENTRED 1\n",
         "other.uis:1: error: constant 'CENTRED' is already defined at toolkit.uis:2"},
        {"command", "command 0x7001:begin\n",
         "other.uis:1: error: command 28673 is already declared at toolkit.uis:7"},
        {"tree and element name", "tree 3:playButton element (0 0 1 1)\n",
         "toolkit.uis:9: error: element name 'playButton' is also the name of tree 3 at "
         "other.uis:1"},
    };
    // The toolkit is compiled ahead of each case, so the case's source holds just the second
    // definition and the clash always runs across two files.
    expectRefusals(cases, "other.uis", {kToolkit});
}

TEST(UicSources, CitationsNeedADefinedTextAndALabelHasOneText) {
    // A citation may use an index or a name, and each has its own message when nothing matches. A
    // label takes one text, so a citation followed by a literal is refused even though the
    // citation itself is good.
    const std::vector<Refusal> cases = {
        {"undefined index", "tree 0 label (0 0 1 1) text 4\n",
         "c.uis:1: error: the cited text 4 is not defined"},
        {"unknown name", "text 0:a \"a\"\ntree 0 label (0 0 1 1) text b\n",
         "c.uis:2: error: no text is named 'b'"},
        {"two texts", "text 0:a \"a\"\ntree 0 label (0 0 1 1) text a \"b\"\n",
         "c.uis:2: error: label has its text already"},
        {"settext",
         "text 0 \"a\"\ntree 0 label (0 0 1 1) text 0\nactions 0 {\n  settext 0 text 9\n}\n",
         "c.uis:4: error: the cited text 9 is not defined"},
    };
    expectRefusals(cases, "c.uis");
    // A citation copies the text as it is, escapes and all, from a later line.
    const UicResult ok =
        compileUis("tree 0 label (0 0 1 1) text 2\ntext 2 \"a\\n\\u00E9\"\n", "c.uis");
    ASSERT_TRUE(ok.ok) << messagesOf(ok);
    // The doubled backslashes put the escapes themselves into the source. The result must hold a
    // real line break and a real é, so the escapes were decoded once on the way to the label.
    EXPECT_EQ(ok.definition.trees[0].text, u"a\n\u00E9");
}

TEST(UicSources, RepeatsStepIndexesPositionsNamesAndIds) {
    const char* const source = R"(
const CELL 120
repeat i 3 {
    rect [40 + i]:digit[i] [16 * i] 0 16 16
    text [200 + i] "row"
}
tree 0 element (0 0 800 600) {
    repeat row 2 {
        repeat col 5 {
            element name [1100 + 10*row + 2*col]:cell[row]x[col] ([(CELL + 8) * col] [row * 104] CELL 96) {
                label name [1101 + 10*row + 2*col] (0 0 CELL 20) text [200 + row]
            }
        }
    }
}
actions 0 {
    repeat k 2 { command cell0x[k] [0x7000 + k] }
}
)";
    const UicResult result = compileUis(source, "grid.uis");
    ASSERT_TRUE(result.ok) << messagesOf(result);
    const UieDefinition& d = result.definition;
    // The index is [40 + i] for i = 0, 1, 2, so the last rect is 42 and the table has 43 entries.
    // Rect 42 comes from i = 2, which gives x = 16 * 2 = 32.
    ASSERT_EQ(d.rects.size(), 43u);
    EXPECT_EQ(d.rects[42].x, 32);
    const UieElement& grid = d.trees[0];
    // The copies become direct children of the tree, with no element standing for a repeat block:
    // 2 rows of 5 columns give 10 children, with the column running fastest.
    ASSERT_EQ(grid.children.size(), 10u);
    struct Cell {
        // The expected values of one grid cell. The index is 5 * row + col, and labelId is the
        // name id of the label inside the cell.
        int index, nameId, x, y, labelId;
    };
    // These are the first and last cells of both rows. Index 9 is row 1, column 4: name id 1100 +
    // 10 + 8 = 1118, x = (120 + 8) * 4 = 512, y = 104, and label 1101 + 10 + 8 = 1119. The ids
    // step by 2 per column because each cell's label takes the odd id after it.
    for (const Cell& c : {Cell{0, 1100, 0, 0, 1101}, Cell{4, 1108, 512, 0, 1109},
                          Cell{5, 1110, 0, 104, 1111}, Cell{9, 1118, 512, 104, 1119}}) {
        const UieElement& e = grid.children[std::size_t(c.index)];
        EXPECT_EQ(e.nameId, c.nameId) << c.index;
        EXPECT_EQ(e.x, c.x) << c.index;
        EXPECT_EQ(e.y, c.y) << c.index;
        EXPECT_EQ(e.w, 120) << c.index;
        ASSERT_EQ(e.children.size(), 1u);
        EXPECT_EQ(e.children[0].nameId, c.labelId) << c.index;
    }
    ASSERT_EQ(d.actionLists[0].size(), 2u);
    // With k = 1 the stepped name is cell0x1, which is row 0, column 1: 1100 + 2 * 1 = 1102.
    EXPECT_EQ(d.actionLists[0][1].element, 1102) << "a stepped name found the second cell";
    EXPECT_EQ(d.actionLists[0][1].value, 0x7001);
    // The stepped names reach the header like any other.
    std::vector<std::string> elementNames;
    // The result lists the names of all groups together, so the elements are picked out first.
    // There are 10 and not 20, because the labels inside the cells have an id but no name.
    for (const UicName& n : result.names) {
        if (n.group == "element") {
            elementNames.push_back(n.name + "=" + std::to_string(n.value));
        }
    }
    ASSERT_EQ(elementNames.size(), 10u);
    EXPECT_EQ(elementNames[0], "kCell0x0=1100");
    EXPECT_EQ(elementNames[9], "kCell1x4=1118");
}

TEST(UicSources, RepeatFaultsPointAtTheCopy) {
    // In the first case the indexes run 5, 3, 1, so the third copy takes rect 1 and the plain rect
    // after the block clashes with it. In the second, i = 0 gives a width of 0 and i = 1 the first
    // width out of range, so the message names that copy. In the nested case b does not enter the
    // index, so the copy a = 0, b = 1 defines rect 0 again. An unclosed block is reported where it
    // opens.
    const std::vector<Refusal> cases = {
        {"a copy's fault", "repeat i 3 {\n    rect [5 - 2*i] 0 0 1 1\n}\nrect 1 0 0 1 1\n",
         "r.uis:4: error: rect 1 is already defined at r.uis:2"},
        {"fault inside a copy", "repeat i 3 {\n    rect [4 - i] 0 0 [70000 * i] 1\n}\n",
         "r.uis:2: error: width 70000 is outside -32768..32767 (in the repeat copy i = 1)"},
        {"nested copy", "repeat a 2 {\n  repeat b 2 {\n    rect [a] 0 0 1 1\n  }\n}\n",
         "r.uis:3: error: rect 0 is already defined at r.uis:3 (in the repeat copy a = 0, b = 1)"},
        {"unclosed", "repeat i 2 {\n  rect [i] 0 0 1 1\n",
         "r.uis:1: error: the repeat block is not closed"},
        {"count", "repeat i 40000 {\n}\n", "r.uis:1: error: a repeat count of 40000 is outside"},
        {"unknown variable", "rect [j] 0 0 1 1\n",
         "r.uis:1: error: 'j' is neither a constant nor a repeat variable"},
        {"division", "rect [4 / (1 - 1)] 0 0 1 1\n", "r.uis:1: error: division by zero"},
        {"variable reused", "repeat i 2 {\n  repeat i 2 {\n  }\n}\n",
         "r.uis:2: error: the repeat variable 'i' is already in use"},
        {"unmatched bracket", "rect 2] 0 0 1 1\n", "r.uis:1: error: ']' without its '['"},
        {"deep expression",
         "rect [" + std::string(100, '(') + "1" + std::string(100, ')') + "] 0 0 1 1\n",
         "r.uis:1: error: an expression nests deeper than 64 levels"},
        {"deep repeats",
         [] {
             std::string deep;
             // Twenty levels pass the limit of 16. Each level has its own variable, v0 to v19,
             // since a repeated name would be refused as already in use before the depth mattered.
             for (int k = 0; k < 20; ++k) {
                 deep += "repeat v" + std::to_string(k) + " 1 {\n";
             }
             for (int k = 0; k < 20; ++k) {
                 deep += "}\n";
             }
             return deep;
         }(),
         "error: repeat blocks nest deeper than 16 levels"},
    };
    expectRefusals(cases, "r.uis");
}

TEST(UicSources, DeclarationsHoldTheCodesNeedsOfKindAndReplacement) {
    const std::string base = R"(
image 0:pic solid 1 1 0xFFFFFFFF
name 740:swingingTitle image replaced
name 1125:bestScore wavelabel
tree 0 element (0 0 10 10) {
    image name swingingTitle (0 0 1 1) img pic rect -1
    label name bestScore (0 0 1 1) wave 2 100 "x"
    element name 300 (0 0 1 1) replaced {
        element name 301 (0 0 1 1)
    }
}
)";
    {
        // Being replaced is no fault in itself. The base must compile alone, or the refusals below
        // would prove nothing about what each case adds.
        const UicResult fine = compileUis(base, "d.uis");
        ASSERT_TRUE(fine.ok) << messagesOf(fine) << "declared and given, nothing points at them";
    }
    std::vector<Refusal> cases = {
        {"track", "anim 0 {\n  track swingingTitle {\n    key 0\n  }\n}\n",
         "d.uis:13: error: element 740 (swingingTitle) is replaced by the game's code at run "
         "time: an animation track may not point at it"},
        {"action", "actions 0 {\n  setimage 740 pic\n}\n",
         "d.uis:13: error: element 740 (swingingTitle) is replaced by the game's code at run "
         "time: an action may not point at it"},
        {"inside", "actions 0 {\n  command 301 0x7000\n}\n",
         "d.uis:13: error: element 301 lies inside element 300, which the game's code replaces"},
        {"kind", "tree 1 element (0 0 1 1) {\n  label name 1125 (0 0 1 1) \"x\"\n}\n",
         "d.uis:13: error: element 1125 (bestScore) is a label without a wave, but it is "
         "declared as kind wavelabel at d.uis:4"},
        {"kind image", "name 900 image\ntree 1 fill name 900 (0 0 1 1) colour 0\n",
         "d.uis:13: error: element 900 is a fill, but it is declared as kind image at d.uis:12"},
        {"declared twice", "name 740 label\n",
         "d.uis:12: error: name id 740 is already declared at d.uis:3"},
    };
    for (Refusal& c : cases) {
        // The base goes in front of each case here, as part of the same file, so the declarations
        // and what breaks them share one line count.
        c.source = base + c.source;
    }
    expectRefusals(cases, "d.uis");
}

TEST(UicSources, WarnsOfClickableElementsInsideAHiddenOne) {
    struct Case {
        const char* name;
        std::string source;
        // The exact number expected, so a second warning about the same element would fail the
        // case.
        int warnings;
        // Left empty where no warning is expected; has() finds an empty text in any result, so the
        // count alone decides there.
        const char* message;
    };
    const std::string panel = "tree 0:panel element (0 0 10 10) hidden {\n"
                              "    element (0 0 5 5) {\n"
                              "        element name 200:button (0 0 1 1)\n"
                              "    }\n"
                              "}\n";
    // A list that enables the hidden element silences the warning, because the button can then
    // become clickable; an enable with 0 does not. In the last case the warning names element 150,
    // which is hidden itself, and not the tree around it.
    const Case cases[] = {
        {"button in a hidden tree", panel + "actions 0 {\n    command button 0x7001\n}\n", 1,
         "h.uis:1: warning: tree 0 (panel) is stored hidden, which also disables it: element 200 "
         "(button) gets a command (at h.uis:7) but can never be clicked"},
        {"sticky on the hidden element itself", panel + "actions 0 {\n    sticky panel 0x7001\n}\n",
         1,
         "h.uis:1: warning: tree 0 (panel) is stored hidden, which also disables it: it gets a "
         "command"},
        {"enabled by a list",
         panel + "actions 0 {\n    command button 0x7001\n    enable panel 1\n}\n", 0, ""},
        {"disabling does not count",
         panel + "actions 0 {\n    command 200 0x7001\n    enable 0 0\n}\n", 1,
         "warning: tree 0 (panel) is stored hidden"},
        {"no commands", panel, 0, ""},
        {"hidden inner element",
         "tree 0 element (0 0 10 10) {\n    element name 150 (0 0 5 5) hidden {\n"
         "        element name 151 (0 0 1 1)\n    }\n}\nactions 0 {\n    command 151 0x7001\n}\n",
         1, "h.uis:2: warning: element 150 is stored hidden"},
    };
    for (const Case& c : cases) {
        const UicResult result = compileUis(c.source, "h.uis");
        EXPECT_TRUE(result.ok) << c.name << "\n" << messagesOf(result) << "a warning only";
        EXPECT_EQ(warningCount(result), c.warnings) << c.name << "\n" << messagesOf(result);
        EXPECT_TRUE(has(result, c.message)) << c.name << "\n" << messagesOf(result);
    }
}

TEST(UicSources, CountsPadTablesAndAnExactCountIsAMaximum) {
    const UicResult padded = compileUis(
        "count tree 100 exactly\ncount actions 241\ntree 5 element (0 0 1 1)\n", "n.uis");
    ASSERT_TRUE(padded.ok) << messagesOf(padded);
    // One count per table. Tree 5 alone would give 6 trees, but the count pads the table to 100,
    // and the actions reach 241 with no list defined at all.
    EXPECT_EQ(uieTableCounts(padded.definition), (std::vector<int>{0, 0, 0, 0, 100, 0, 241}));

    // Indexes start at 0, so with exactly 100 trees the last one allowed is 99 and tree 100 is one
    // too far. Numbers below the tree count mean trees wherever an element is cited, so name id 99
    // could not be reached under a count of 100, and it is refused.
    const std::vector<Refusal> cases = {
        {"beyond", "count tree 100 exactly\ntree 100 element (0 0 1 1)\n",
         "n.uis:2: error: tree 100 lies beyond the table's count of exactly 100 (given at "
         "n.uis:1)"},
        {"twice", "count text 5\ncount text 6\n",
         "n.uis:2: error: the count of the text table is already given at n.uis:1"},
        {"name id under the tree count",
         "count tree 100\ntree 0 element (0 0 1 1) {\n    element name 99 (0 0 1 1)\n}\n",
         "n.uis:3: error: name id 99 can never be found: ids below the tree count (100)"},
        {"unknown table", "count widgets 4\n", "n.uis:1: error: 'widgets' is not a table"},
    };
    expectRefusals(cases, "n.uis");
}

TEST(UicSources, IdsHeaderHoldsEveryNameAndDependsOnNothingElse) {
    const UicResult result = compileNames({kToolkit, kPanels});
    ASSERT_TRUE(result.ok) << messagesOf(result);
    EXPECT_TRUE(result.bytes.empty()) << "names only: no file is made";
    const std::string header = uicIdsHeader(result.names);
    // Each entry is one unbroken piece of the header, from the opening of a namespace to its end,
    // so an extra, missing or reordered name inside it fails. Values appear in decimal, and a
    // group without names still gets its empty namespace.
    for (const char* line :
         {"namespace text {\ninline constexpr int kPlayLabel = 10;\ninline constexpr int "
          "kQuitLabel = "
          "11;\n} // namespace text",
          "namespace image {\ninline constexpr int kSheet = 3;\n} // namespace image",
          "namespace tree {\ninline constexpr int kMenu = 10;\ninline constexpr int kTitle = "
          "11;\n} // namespace tree",
          "namespace list {\ninline constexpr int kShowMenu = 5;\ninline constexpr int kHideMenu "
          "= 6;\n} // namespace list",
          "namespace element {\ninline constexpr int kPlayButton = 101;\ninline constexpr int "
          "kQuitCaption = 102;\n} // namespace element",
          "namespace command {\ninline constexpr int kStartGame = 28673;\n} // namespace command",
          "namespace anim {\n} // namespace anim", "#pragma once"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
    }

    // Other texts, other lines, other files: the same header.
    UicSource moved = kPanels;
    // Three lines in front shift every place in this file, so a header that held line numbers
    // would differ.
    moved.text = "\n\n# moved down\n" + moved.text;
    UicSource retexted = kToolkit;
    // The 6 is the length of "Quit" with its quotes. If the toolkit's text were renamed, find
    // would return npos and replace would throw.
    retexted.text.replace(retexted.text.find("\"Quit\""), 6, "\"Leave the game\"");
    const UicResult other = compileNames({retexted, moved});
    ASSERT_TRUE(other.ok) << messagesOf(other);
    // Equal text means that code including the header need not be rebuilt when just wording or
    // layout changes.
    EXPECT_EQ(uicIdsHeader(other.names), header);

    // Two names that give one C++ name.
    const UicResult clash =
        compileNames({{"a.uis", "rect 1:frame 0 0 1 1\nrect 2:Frame 0 0 1 1\n"}});
    // The source tells frame and Frame apart, but the header puts a k in front and a capital after
    // it, so both become kFrame. The clash is caught while the names are compiled, before a header
    // is written.
    EXPECT_FALSE(clash.ok);
    EXPECT_TRUE(has(clash, "a.uis:1: error: the name 'frame' becomes uiid::rect::kFrame in the ids "
                           "header, as another name at a.uis:2 does"))
        << messagesOf(clash);
}

// The soft shapes of painted images: rounded panels, their rims and shadows.
TEST(UicSources, RoundedShapesHaveSoftEdgesAndLieOverWhatIsThere) {
    // The shapes are painted in the order given, so the shadow must come first to lie under the
    // round panel. The ring starts at x = 22, clear of the shadow, so its pixels can be checked
    // alone.
    const UicResult result = compileUis(R"(
image 0 paint 40 20 {
    shadow 2 2 16 16 4 3 0x80000000
    round 2 2 16 16 4 0xFF0000FF
    ring 22 2 16 16 4 2 0xFFFFFFFF
}
)",
                                        "p.uis");
    ASSERT_TRUE(result.ok) << messagesOf(result);
    PixelImage image;
    const std::vector<std::uint8_t>& png = result.definition.images[0].png;
    // Asserted because the lambdas below index the pixels without a bounds check and need the
    // decoded image.
    ASSERT_TRUE(image.loadPngMemory(png.data(), png.size()));
    // Bytes R, G, B, A of pixel (x, y).
    auto alpha = [&](int x, int y) { return int(image.pixels[std::size_t(y * 40 + x)] >> 24); };
    // Blue is the third byte in memory and so sits in bits 16 to 23 of a pixel, while the source's
    // colours are written as alpha, red, green, blue with blue lowest.
    auto blue = [&](int x, int y) {
        return int((image.pixels[std::size_t(y * 40 + x)] >> 16) & 0xFF);
    };
    EXPECT_EQ(alpha(10, 10), 255) << "the inside is solid";
    EXPECT_EQ(blue(10, 10), 255);
    EXPECT_EQ(alpha(2, 10), 255) << "the straight edge is sharp";
    // The corner pixel lies outside the 4 px curve: only the shadow shows there.
    EXPECT_GT(alpha(2, 2), 0);
    // The shadow's own alpha is 0x80, which is 128, so anything below that cannot include the
    // opaque panel.
    EXPECT_LT(alpha(2, 2), 128);
    // The curve is centred on (6, 6) with radius 4. The outer corner of this pixel, (3, 3), is
    // about 4.24 away and its inner corner (4, 4) about 2.83, so the curve cuts through it and the
    // blue blends with the black shadow.
    EXPECT_LT(blue(3, 3), 255) << "the curve's edge is partly covered";
    EXPECT_GT(blue(3, 3), 0);
    // The shadow fades with distance and ends within its spread.
    EXPECT_GT(alpha(1, 10), alpha(0, 10));
    EXPECT_GT(alpha(0, 10), 0);
    // The shadow's rect ends at x = 2 + 16 = 18, and a spread of 3 takes it up to 21, so column 20
    // is the last it can touch.
    EXPECT_EQ(alpha(21, 10), 0) << "nothing beyond the spread";
    // The ring is 2 px wide inside its rect and leaves the middle clear.
    EXPECT_EQ(alpha(22, 10), 255);
    EXPECT_EQ(alpha(23, 10), 255);
    // The rim covers columns 22 and 23, so 24 is the first clear one; 30 is the middle of the
    // ring.
    EXPECT_EQ(alpha(24, 10), 0);
    EXPECT_EQ(alpha(30, 10), 0);
}

} // namespace
