// The undo history of whole level copies: the sequence of pushes, undos, redos and resets, what
// the level model pushes through the installed service, and that nothing handed out is a
// stored snapshot.
#include "editor/UndoHistory.h"

#include "core/Stream.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "tests/editor/EditorTestSupport.h"

#include <string>
#include <vector>

namespace {

std::unique_ptr<Level> named(const std::string& marker) {
    std::unique_ptr<Level> level(new Level());
    const std::u16string text(marker.begin(), marker.end());
    level->setName(text.c_str());
    // A level set writes every level with its preview picture.
    level->preview.width = 2;
    level->preview.height = 2;
    level->preview.pixels = std::make_unique<std::uint32_t[]>(4);
    return level;
}

std::string marker(const Level* level) {
    if (!level)
        return "-";
    std::string out;
    for (const char16_t c : level->name.view())
        out.push_back(char(c));
    return out;
}

// The markers of the filled slots, oldest first; slots past the last filled one must be empty.
std::string slotMarkers(const UndoHistory& history) {
    std::string out;
    for (int i = 0; i < UndoHistory::kSlotCount; ++i) {
        if (!history.slot(i))
            continue;
        if (!out.empty())
            out += ' ';
        out += marker(history.slot(i));
    }
    return out;
}

} // namespace

TEST(UndoHistory, SequenceOfPushesUndosRedosAndResets) {
    struct Step {
        const char* op;       // "reset", "push", "back", "forward"
        const char* level;    // marker of the level reset to or pushed; null resets to none
        const char* returned; // marker of the copy back or forward hands out, "-" for none
        int index;
        int count;
        bool undo;
        bool redo;
        const char* slots;
    };
    const Step steps[] = {
        {"reset", "r", "", 0, 1, false, false, "r"},
        {"push", "a", "", 1, 2, true, false, "r a"},
        {"push", "b", "", 2, 3, true, false, "r a b"},
        {"back", nullptr, "a", 1, 3, true, true, "r a b"},
        {"back", nullptr, "r", 0, 3, false, true, "r a b"},
        {"back", nullptr, "-", 0, 3, false, true, "r a b"},
        {"forward", nullptr, "a", 1, 3, true, true, "r a b"},
        // A push after an undo discards everything redo could have reached.
        {"push", "c", "", 2, 3, true, false, "r a c"},
        {"forward", nullptr, "-", 2, 3, true, false, "r a c"},
        {"back", nullptr, "a", 1, 3, true, true, "r a c"},
        {"back", nullptr, "r", 0, 3, false, true, "r a c"},
        {"push", "d", "", 1, 2, true, false, "r d"},
        {"reset", nullptr, "", -1, 0, false, false, ""},
        {"back", nullptr, "-", -1, 0, false, false, ""},
        {"forward", nullptr, "-", -1, 0, false, false, ""},
        // A level pushed into an empty history is its only snapshot.
        {"push", "x", "", 0, 1, false, false, "x"},
    };
    UndoHistory history;
    history.clear();
    EXPECT_EQ(history.index(), -1);
    EXPECT_FALSE(history.canUndo());
    for (const Step& step : steps) {
        const std::string op = step.op;
        SCOPED_TRACE(op + " " + (step.level ? step.level : ""));
        std::unique_ptr<Level> returned;
        if (op == "reset") {
            const std::unique_ptr<Level> level = step.level ? named(step.level) : nullptr;
            history.reset(level.get());
        } else if (op == "push") {
            history.push(*named(step.level));
        } else {
            returned = op == "back" ? history.stepBack() : history.stepForward();
            EXPECT_EQ(marker(returned.get()), step.returned);
        }
        EXPECT_EQ(history.index(), step.index);
        EXPECT_EQ(history.count(), step.count);
        EXPECT_EQ(history.canUndo(), step.undo);
        EXPECT_EQ(history.canRedo(), step.redo);
        EXPECT_EQ(slotMarkers(history), step.slots);
        for (int i = history.count(); i < UndoHistory::kSlotCount; ++i)
            EXPECT_EQ(history.slot(i), nullptr) << "slot " << i << " lies past the count";
    }
}

TEST(UndoHistory, ThirteenPushesDropTheResetState) {
    UndoHistory history;
    history.reset(named("r").get());
    std::string expected;
    for (int i = 1; i <= 13; ++i) {
        history.push(*named(std::to_string(i)));
        if (i > 1)
            expected += ' ';
        expected += std::to_string(i);
    }
    EXPECT_EQ(slotMarkers(history), expected);
    EXPECT_EQ(history.index(), 12);
    EXPECT_EQ(history.count(), 13);
    for (int i = 12; i >= 1; --i)
        EXPECT_EQ(marker(history.stepBack().get()), std::to_string(i));
    EXPECT_EQ(history.stepBack(), nullptr) << "twelve undos, then the oldest state is reached";
    EXPECT_EQ(history.index(), 0);
    // A fourteenth push on a full history drops slot 0 again.
    for (int i = 0; i < 12; ++i)
        history.stepForward();
    history.push(*named("14"));
    EXPECT_EQ(marker(history.slot(0)), "2");
    EXPECT_EQ(marker(history.slot(12)), "14");
}

TEST(UndoHistory, HandsOutCopiesOnly) {
    UndoHistory history;
    std::unique_ptr<Level> level = named("first");
    level->append(std::unique_ptr<LevelElement>(new LevelElement()));
    history.reset(level.get());
    level->setName(u"second");
    history.push(*level);

    std::unique_ptr<Level> back = history.stepBack();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back.get(), history.slot(0));
    EXPECT_EQ(back->elementCount, 1);
    // Editing the copy (and the level that was pushed) leaves the snapshots as they were.
    back->setName(u"edited");
    back->removeElement(back->elements, true);
    level->setName(u"changed");
    EXPECT_EQ(marker(history.slot(0)), "first");
    EXPECT_EQ(history.slot(0)->elementCount, 1);
    EXPECT_EQ(marker(history.stepForward().get()), "second");
    EXPECT_EQ(marker(history.stepBack().get()), "first");
}

TEST_F(EditorTest, TheLevelModelPushesThroughTheInstalledHistory) {
    Level& level = *state.editedLevel;
    resetUndo(&level);
    level.setModified(true, false);
    EXPECT_EQ(gUndoHistory.count(), 1) << "a modified flag alone pushes nothing";
    level.setModified(true, true);
    EXPECT_EQ(gUndoHistory.count(), 2);
    EXPECT_TRUE(canUndo());

    // A level set that writes itself pushes each of its levels.
    LevelSet set;
    for (int slot : {0, 3, 7})
        set.setLevelAt(slot, named("slot " + std::to_string(slot)));
    std::vector<std::uint8_t> buffer(1 << 20);
    MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
    ASSERT_TRUE(set.write(stream));
    EXPECT_EQ(gUndoHistory.count(), 5);
    EXPECT_EQ(marker(gUndoHistory.slot(4)), "slot 7");
    EXPECT_FALSE(canRedo());

    freeUndoHistory();
    EXPECT_EQ(gUndoHistory.count(), 0);
    EXPECT_FALSE(canUndo());
}
