/*
 * Drives the front end's level set menu and file dialog by the commands its buttons send, then
 * compares messages, files on disk and global state with what each flow should leave. The first
 * test runs a table of flows: every case gets an emptied levels folder and a refilled user set,
 * its steps go to the one front end screen that the first case built, and its check looks at the
 * outcome. Since the screen, gFrontEnd and gEditorFileName outlive a case, the loop resets them by
 * hand. The other two tests cover how a typed name becomes a path and how the stored name is
 * loaded when a front end is constructed.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include "assets/ui/UiIds.h"
#include "shell/BuildAfterLoading.h"
#include "shell/FrontEndScreen.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/LevelFilePanel.h"
#include "shell/LevelGridPanel.h"
#include "tests/frontend/FrontEndFixture.h"
#include "ui/UiLabel.h"

namespace {

namespace cmd = uiid::command;
namespace txt = uiid::text;

// One step of a flow: a command of the front end, the answer of a message box button (1, 2 or
// 4, as the button's command reaches the front end), the name typed into the file dialog, or
// the message expected on show (its text, and its title when given: a UI text or the typed
// name between apostrophes).
enum class Op { Command, Answer, Type, Expect };
// The meaning of value follows op: a command id, a button (1, 2 or 4) or the id of the UI text
// expected as the body; Type leaves it at 0. A null text in an Expect step means that the title is
// not compared.
struct Step {
    Op op;
    int value = 0;
    const char16_t* text = nullptr;
};

Step command(int id) {
    return {Op::Command, id};
}
Step answer(int button) {
    return {Op::Answer, button};
}
Step type(const char16_t* name) {
    return {Op::Type, 0, name};
}
// The title is compared literally, so a quoted name is passed with its apostrophes, as in
// u"'taken'".
Step expect(int body, const char16_t* quotedTitle = nullptr) {
    return {Op::Expect, body, quotedTitle};
}

// The levels' names of a set file on disk, in slot order ("-" for an empty slot); empty when it
// does not load.
std::u16string namesInFile(const std::string& path) {
    LevelSet set;
    // A file that fails to load and a set without levels both give the empty string, so comparing
    // with "A;" also proves that the file could be read.
    if (!set.loadFile(path.c_str())) {
        return u"";
    }
    std::u16string names;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        const Level* const level = set.levelAt(slot);
        if (level != nullptr) {
            names += std::u16string(level->name.c_str()) + u";";
        }
    }
    return names;
}

// Each name is followed by a semicolon and empty slots are skipped: levels B and C give "B;C;"
// whatever slots they are in.
std::u16string namesInSet(const LevelSet& set) {
    std::u16string names;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        if (const Level* const level = set.levelAt(slot)) {
            names += std::u16string(level->name.c_str()) + u";";
        }
    }
    return names;
}

// Counts the .plb files directly in the folder. The error code form of the iterator makes a folder
// that cannot be opened count as 0 instead of throwing.
int setFilesIn(const std::string& folder) {
    int n = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        n += entry.path().extension() == ".plb" ? 1 : 0;
    }
    return n;
}

// Adds nothing to the fixture, but gives these tests their own suite name and the setup and check
// functions a type to take.
class FileFlowTest : public FrontEndTest {};

struct FlowCase {
    const char* name;
    // The user set's levels before the flow (all marked changed when `changed`), and the set files
    // already in the levels folder.
    std::initializer_list<const char16_t*> userLevels;
    // Goes to the modified flag of each level; the set's own flag is cleared for every case.
    bool changed;
    // Runs once the levels folder is fresh but before the user set is filled, so it can prepare or
    // remove files. May be null, as may check.
    std::function<void(FileFlowTest&)> setup;
    // An initializer_list does not own its elements: they live as long as the cases array, so a
    // FlowCase copied out of it must not outlive that array.
    std::initializer_list<Step> steps;
    std::function<void(FileFlowTest&)> check;
};

TEST_F(FileFlowTest, FlowsThroughTheirMessages) {
    const FlowCase cases[] = {
        {"a new set with changes is saved first, then the set is empty",
         {u"A"},
         true,
         nullptr,
         {command(cmd::kOpenLevelSets), command(cmd::kNewLevelSet), expect(txt::kUnsavedNew),
          answer(1), type(u"first"), command(cmd::kFileOk), expect(txt::kSetSavedText), answer(4)},
         [](FileFlowTest& t) {
             // The file holding A shows that the save ran before the set was emptied.
             EXPECT_EQ(namesInFile(t.levelFile("first")), u"A;");
             EXPECT_EQ(gFrontEnd.userLevelSet->count, 0);
             EXPECT_EQ(gFrontEnd.userLevelSet->levelAt(0), nullptr);
             // The new set is no longer tied to the file just saved.
             EXPECT_STREQ(gEditorFileName.c_str(), "");
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
         }},
        {"a load with changes saves first, then loads",
         {u"A"},
         true,
         [](FileFlowTest& t) {
             t.writeSet("other", {u"B", u"C"});
         },
         {command(cmd::kOpenLevelSets), command(cmd::kLoadLevelSet), expect(txt::kUnsavedLoad),
          answer(1), type(u"mine"), command(cmd::kFileOk), expect(txt::kSetSavedText), answer(4),
          type(u"other"), command(cmd::kFileOk), expect(txt::kSetLoadedText), answer(4)},
         [](FileFlowTest& t) {
             // Two dialogs follow each other in this flow. A in "mine" and B and C in memory prove
             // that the old set was written before the load replaced it.
             EXPECT_EQ(namesInFile(t.levelFile("mine")), u"A;");
             EXPECT_EQ(namesInSet(*gFrontEnd.userLevelSet), u"B;C;");
             EXPECT_EQ(str(gFrontEnd.userLevelSet->name.c_str()), u"other");
             EXPECT_STREQ(gEditorFileName.c_str(), "other");
             EXPECT_FALSE(hasUnsavedChanges(*gFrontEnd.userLevelSet));
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
         }},
        {"leaving with changes and discarding them writes nothing",
         {u"A"},
         true,
         nullptr,
         {command(cmd::kOpenLevelSets), command(cmd::kLeaveLevelSets), expect(txt::kUnsavedLeave),
          answer(2)},
         [](FileFlowTest& t) {
             EXPECT_FALSE(gFrontEnd.levelSetMenuOpen);
             // The folder started empty, so a count of 0 means that no file was written under any
             // name.
             EXPECT_EQ(setFilesIn(t.levelsFolder()), 0);
         }},
        {"leaving with changes saves first, then leaves",
         {u"A"},
         true,
         nullptr,
         {command(cmd::kOpenLevelSets), command(cmd::kLeaveLevelSets), expect(txt::kUnsavedLeave),
          answer(1), type(u"kept"), command(cmd::kFileOk), expect(txt::kSetSavedText), answer(4)},
         [](FileFlowTest& t) {
             EXPECT_FALSE(gFrontEnd.levelSetMenuOpen);
             EXPECT_EQ(namesInFile(t.levelFile("kept")), u"A;");
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
         }},
        {"saving over a file asks first; no keeps the dialog open and the file",
         {u"A"},
         true,
         [](FileFlowTest& t) { t.writeSet("taken", {u"B"}); },
         {command(cmd::kOpenLevelSets), command(cmd::kSaveLevelSet), type(u"taken"),
          command(cmd::kFileOk), expect(txt::kSetExistsQuestion, u"'taken'"), answer(2)},
         [](FileFlowTest& t) {
             // The answer was no, so the dialog is still in save mode, the file keeps B and the
             // level A still counts as changed.
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeSave);
             EXPECT_EQ(namesInFile(t.levelFile("taken")), u"B;");
             EXPECT_TRUE(hasUnsavedChanges(*gFrontEnd.userLevelSet));
             // Guards back(), which is undefined on an empty list. Inside a lambda a failed ASSERT
             // leaves only the lambda.
             ASSERT_FALSE(t.sounds.played.empty());
             EXPECT_EQ(t.sounds.played.back(), gSfxSiren);
         }},
        {"saving over a file, yes: one file in its own spelling, the changes saved",
         {u"A"},
         true,
         [](FileFlowTest& t) { t.writeSet("taken", {u"B"}); },
         {command(cmd::kOpenLevelSets), command(cmd::kSaveLevelSet), type(u"TAKEN"),
          command(cmd::kFileOk), expect(txt::kSetExistsQuestion), answer(1),
          expect(txt::kSetSavedText), answer(4)},
         [](FileFlowTest& t) {
             // On a file system that tells case apart, writing "TAKEN.plb" beside "taken.plb"
             // would make this 2.
             EXPECT_EQ(setFilesIn(t.levelsFolder()), 1);
             EXPECT_EQ(namesInFile(t.levelFile("taken")), u"A;");
             EXPECT_FALSE(hasUnsavedChanges(*gFrontEnd.userLevelSet));
             // Either spelling is accepted for the remembered name; only the file's spelling is
             // fixed by this case.
             EXPECT_TRUE(gEditorFileName.equalsNoCase("taken"));
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
         }},
        {"a damaged file does not load: the set is empty and the message says so",
         {u"A"},
         false,
         [](FileFlowTest& t) {
             // The temporary stream is closed at the end of the statement, so the bytes are on
             // disk before the flow starts.
             std::ofstream(t.levelFile("broken"), std::ios::binary) << "not a level set";
         },
         {command(cmd::kOpenLevelSets), command(cmd::kLoadLevelSet), type(u"broken"),
          command(cmd::kFileOk), expect(txt::kLoadFailedText), answer(4)},
         [](FileFlowTest& t) {
             EXPECT_EQ(t.messageTitle(), t.uiText(txt::kLoadFailedTitle));
             // The set held A before the load, so 0 shows that a failed load does not keep the old
             // levels.
             EXPECT_EQ(gFrontEnd.userLevelSet->count, 0);
             EXPECT_STREQ(gEditorFileName.c_str(), "");
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
         }},
        {"deleting a file asks, then removes it",
         {},
         false,
         [](FileFlowTest& t) { t.writeSet("old", {u"B"}); },
         {command(cmd::kOpenLevelSets), command(cmd::kLoadLevelSet), type(u"old"),
          command(cmd::kFileDelete), expect(txt::kDeleteSetQuestion, u"'old'"), answer(1),
          expect(txt::kSetDeletedText, u"'old'"), answer(4)},
         [](FileFlowTest& t) {
             EXPECT_FALSE(std::filesystem::exists(t.levelFile("old")));
             // "old" was the only file, so the dialog's list must have dropped it too.
             EXPECT_EQ(gLevelFilePanel->nameCount(), 0);
         }},
        {"deleting a file that is not there says it could not",
         {},
         false,
         nullptr,
         {command(cmd::kOpenLevelSets), command(cmd::kLoadLevelSet), type(u"ghost"),
          command(cmd::kFileDelete), expect(txt::kDeleteSetQuestion), answer(1),
          expect(txt::kSetNotDeletedText), answer(4)},
         nullptr},
        {"a save without a levels folder fails with its message",
         {u"A"},
         true,
         [](FileFlowTest& t) { std::filesystem::remove_all(t.levelsFolder()); },
         {command(cmd::kOpenLevelSets), command(cmd::kSaveLevelSet), type(u"nowhere"),
          command(cmd::kFileOk), expect(txt::kSaveFailedText), answer(4)},
         [](FileFlowTest& t) {
             EXPECT_EQ(t.messageTitle(), t.uiText(txt::kSaveFailedTitle));
             // A failed save must not create the folder; the loop makes it again for the next
             // case.
             EXPECT_FALSE(std::filesystem::exists(t.levelsFolder()));
             // Nothing was written, so the changes must still count as unsaved.
             EXPECT_TRUE(hasUnsavedChanges(*gFrontEnd.userLevelSet));
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
         }},
        {"cancel closes the dialog without a message",
         {u"A"},
         true,
         nullptr,
         {command(cmd::kOpenLevelSets), command(cmd::kSaveLevelSet), type(u"unused"),
          command(cmd::kFileCancel)},
         [](FileFlowTest& t) {
             EXPECT_EQ(gFrontEnd.fileMode, kFileModeClosed);
             EXPECT_EQ(setFilesIn(t.levelsFolder()), 0);
         }},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileFlowTest& t = *this;
        // Each case starts from a fresh front end over a fresh levels folder.
        std::filesystem::remove_all(levelsFolder());
        // Needed for every case, because the folder has just been removed with whatever an earlier
        // flow wrote.
        std::filesystem::create_directories(levelsFolder());
        if (c.setup) {
            c.setup(t);
        }
        // Only the first case builds; later ones reuse the screen, so the lines below must undo
        // what the previous flow left in the set and the file name.
        if (gFrontEndScreen == nullptr) {
            ASSERT_TRUE(build());
        }
        int slot = 0;
        gEditorFileName.assign("");
        gFrontEnd.userLevelSet->clear();
        for (const char16_t* name : c.userLevels) {
            auto level = makeLevel(name);
            level->modified = c.changed;
            gFrontEnd.userLevelSet->setLevelAt(slot++, std::move(level));
        }
        // Cleared after filling, so that only the levels' flags decide whether the case starts
        // with unsaved changes.
        gFrontEnd.userLevelSet->modified = false;
        // Sound checks then see only what this case played.
        sounds.played.clear();
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::Command:
                screen().onCommand(step.value);
                break;
            case Op::Answer:
                // Buttons are numbered 1, 2 and 4, so 4 takes the last branch.
                screen().onCommand(step.value == 1   ? cmd::kMessageFirst
                                   : step.value == 2 ? cmd::kMessageSecond
                                                     : cmd::kMessageThird);
                break;
            case Op::Type:
                // A Type step needs the file panel to exist. A failed ASSERT here ends the whole
                // test, not just this case.
                ASSERT_NE(gLevelFilePanel, nullptr);
                gLevelFilePanel->nameEntry->setText(step.text);
                break;
            case Op::Expect:
                // A wrong message does not stop the flow, so the later steps and the check still
                // report.
                EXPECT_EQ(messageText(), uiText(step.value)) << "message text " << step.value;
                if (step.text != nullptr) {
                    EXPECT_EQ(messageTitle(), str(step.text));
                }
                break;
            }
        }
        if (c.check) {
            c.check(t);
        }
        // The next case starts with the level-set menu closed and no dialog.
        gFrontEnd.levelSetMenuOpen = false;
        // Some flows end with the dialog open, such as the refused overwrite, which stays in save
        // mode.
        gFrontEnd.fileMode = kFileModeClosed;
    }
}

// The file of a user set comes only from a plain name: one that could reach outside the levels
// folder or that holds characters a player cannot type names no file at all.
TEST_F(FileFlowTest, SetFilesComeFromPlainNamesOnly) {
    writeSet("Existing", {u"A"});
    // The rows pin the rules: leading spaces go, a name matching a file but for case takes the
    // file's spelling, é passes while U+0100 does not, and 26 characters are accepted but 27 are
    // not.
    const struct {
        const char16_t* stem;
        // Paths hold one byte per character, so U+00E9 becomes \xe9. A hex escape swallows every
        // hex digit after it, so a letter from a to f must not directly follow one.
        const char* file; // inside the levels folder; null: no file
    } cases[] = {
        {u"plain", "plain.plb"},
        {u"  spaced", "spaced.plb"},
        {u"existing", "Existing.plb"},
        {u"\u00e9t\u00e9", "\xe9t\xe9.plb"},
        {u"", nullptr},
        {u"../escape", nullptr},
        {u"..\\escape", nullptr},
        {u"a/b", nullptr},
        {u"tab\there", nullptr},
        {u"quote\"", nullptr},
        {u"wide\u0100", nullptr},
        {u"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz.plb"},
        {u"abcdefghijklmnopqrstuvwxyz0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file != nullptr ? c.file : "(none)"));
        const std::optional<std::string> path = userLevelSetFile(c.stem);
        if (c.file == nullptr) {
            EXPECT_FALSE(path.has_value());
        } else {
            // Must be fatal, since the path is dereferenced next.
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, levelsFolder() + "/" + c.file);
        }
    }
}

// The "editorFile" setting names the user set the front end starts with; a missing file, a name
// that is not a plain name and a damaged file leave the set empty and the setting emptied.
TEST_F(FileFlowTest, TheStoredSetNameIsLoadedOrForgotten) {
    writeSet("stored", {u"A", u"B"});
    std::ofstream(levelFile("damaged"), std::ios::binary) << "PLB?";
    // The row "../levels/stored" would lead to a file that exists, so its empty result comes from
    // refusing the name and not from a missing file.
    const struct {
        const char* setting;
        const char16_t* levels;
        const char* after;
    } cases[] = {
        {"stored", u"A;B;", "stored"}, {"missing", u"", ""}, {"damaged", u"", ""},
        {"../levels/stored", u"", ""}, {"", u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        gEditorFileName.assign(c.setting);
        // The constructor does the load, so the setting has to be assigned first. Each round makes
        // its own screen and destroys it at the end, without build().
        FrontEndScreen front;
        EXPECT_EQ(namesInSet(*gFrontEnd.userLevelSet), str(c.levels));
        EXPECT_STREQ(gEditorFileName.c_str(), c.after);
        if (c.after[0] != '\0') {
            EXPECT_EQ(str(gFrontEnd.userLevelSet->name.c_str()), u"stored");
        }
    }
}

} // namespace
