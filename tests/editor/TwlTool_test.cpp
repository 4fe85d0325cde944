// The piece tool run as a program on pieces the editor's own code saved.
#include "editor/EditorEdits.h"
#include "editor/EditorSelection.h"
#include "editor/LibraryFile.h"
#include "level/LevelElement.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pieces are saved into the library folder first, then the tool reads that folder as a separate
// process, and its exit status and printed text are compared with what was saved. Because every
// later run works on the same folder, each file written stays in view of the round trips that
// follow.
ProgramRun runTool(const std::string& arguments) {
    return runProgram(TW_TWLTOOL, arguments);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// The order matters: the damaged file may only be written after the first round trip, which
// expects status 0 for the whole folder.
TEST_F(EditorTest, TwlToolRoundTripsThePiecesTheEditorSaves) {
    LibraryCategory library(u"Library");
    // An element piece, a nested group piece and one with a name of 32 units, saved from the
    // selection as the editor saves them.
    LevelElement* const a = addElement(-2.0f, 0.0f, 0.0f, 3, 1, 2);
    LevelElement* const b = addElement(2.0f, 0.0f);
    LevelElement* const c = addElement(2.0f, 0.0f, 1.0f);
    // Tint, heading and link are set so that the dump below has a value to print for each; the
    // link target b is in the same group and so is saved in the same piece.
    c->tint = 0xff336699u;
    c->setHeading(22.5f);
    c->link = b->id;
    addGroup({b, c});
    selectElement(state, a, false, false);
    ASSERT_EQ(saveSelectionAsPiece(state, library, u"Slab"), PieceSaveResult::Saved);
    // Adding b takes its top-most container, so the selection becomes a group of a and the group
    // of b and c. That gives the two nesting levels the dump is checked for.
    selectElement(state, b, true, true);
    ASSERT_EQ(saveSelectionAsPiece(state, library, u"Slab And Tower"), PieceSaveResult::Saved);
    ASSERT_EQ(saveSelectionAsPiece(state, library, u"Thirty Two Characters Long Name."),
              PieceSaveResult::Saved);
    // A group whose body is longer than its 16-bit length can say.
    std::unique_ptr<ElementGroup> big(new ElementGroup(32));
    big->ownsChildren = true;
    for (int i = 0; i < 900; ++i) {
        std::unique_ptr<LevelElement> brick(new LevelElement());
        brick->type = 1;
        // Column i % 30 and row i / 30 lay out a 30 by 30 grid at half-unit steps: brick 0 is at
        // (-7.5, -7.5), brick 899 at (7, 7).
        brick->position.x = float(i % 30) * 0.5f - 7.5f;
        brick->position.z = float(i / 30) * 0.5f - 7.5f;
        brick->parent = big.get();
        // The child list holds raw pointers, so the brick is released into it, and the group was
        // marked as owning its children above.
        big->children.push_back(brick.release());
    }
    LibraryPiece field(u"Field", std::move(big));
    ASSERT_TRUE(saveLibraryPiece(field, "Field.twl"));

    // The quotes keep a path with spaces as one argument.
    const std::string folder = std::string("'").append(libraryFile("")).append("'");
    const ProgramRun trip = runTool("roundtrip " + folder);
    EXPECT_EQ(trip.status, 0) << trip.output;
    // Lines ending in an open bracket leave the size unchecked. Field's 70289 bytes exceed 65535,
    // the most 16 bits can hold.
    for (const char* line :
         {"Field.twl: identical (70289 bytes)\n", "Slab.twl: identical (93 bytes)\n",
          "Slab And Tower.twl: identical (", "Thirty Two Characters Long Name..twl: identical ("})
        EXPECT_TRUE(contains(trip.output, line)) << line << "\n" << trip.output;

    const ProgramRun dump = runTool("dump '" + libraryFile("Slab And Tower.twl") + "'");
    EXPECT_EQ(dump.status, 0) << dump.output;
    for (const char* line :
         {"piece \"Slab And Tower\" (", "  group id=", " children=2\n",
          "    block id=", " type=1 material=1 \"blue_glass\" n=3x1x2", "      block id=",
          " heading=22.5", " tint=FF336699", " link="})
        EXPECT_TRUE(contains(dump.output, line)) << line << "\n" << dump.output;

    // A damaged file fails the round trip by name; the others still pass.
    std::vector<std::uint8_t> cut = readFileBytes(libraryFile("Slab.twl"));
    // 50 of the 93 bytes remain, so the piece ends early.
    cut.resize(50);
    writeFileBytes(libraryFile("Broken.twl"), cut);
    const ProgramRun damaged = runTool("roundtrip " + folder);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(contains(damaged.output, "Broken.twl: not a readable piece")) << damaged.output;
    EXPECT_TRUE(contains(damaged.output, "Slab.twl: identical")) << damaged.output;
    EXPECT_EQ(runTool("dump '" + libraryFile("Broken.twl") + "'").status, 1);
    // Status 2 marks a call without a path, apart from status 1 for an unreadable piece.
    EXPECT_EQ(runTool("roundtrip").status, 2);
}
