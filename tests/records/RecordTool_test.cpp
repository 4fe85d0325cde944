// The record tool run as a program on records the game's own code saved.
#include <string>

#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "shell/GameSettings.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/Profile.h"
#include "tests/records/RecordsTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

// Everything after the program name is one string, so callers put the single quotes round a path
// themselves; a name such as semi;colon.twp then stays one argument.
ProgramRun runTool(const std::string& arguments) {
    return runProgram(TW_RECORDTOOL, arguments);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using RecordToolTest = RecordsTest;

// The name and four fields are set here; the expected lines for lives, progress8 and totalScore
// show what a new Profile holds untouched. Flag words print as eight hex digits, so 0x3005 becomes
// 0x00003005.
TEST_F(RecordToolTest, ProfilePrintsEveryStoredEntry) {
    Profile p("Ada");
    p.score = 12345;
    p.skinFlags = 0x3005;
    p.currBank = 4;
    p.currLevel = 6;
    ASSERT_TRUE(p.save());
    const std::string path = profilesPath("Ada.twp");

    const ProgramRun printed = runTool("profile '" + path + "'");
    EXPECT_EQ(printed.status, 0) << printed.output;
    EXPECT_TRUE(contains(printed.output, ": 33 entries")) << printed.output;
    for (const char* line :
         {"name             \"Ada\"", "score            12345", "skinFlags        0x00003005",
          "currBank         4", "currLevel        6", "lives            4",
          "progress8        0x00000000", "totalScore       0"}) {
        EXPECT_TRUE(contains(printed.output, line)) << line << "\n" << printed.output;
    }
    const ProgramRun checked = runTool("check '" + path + "'");
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_TRUE(contains(checked.output, ": ok"));

    // A damaged file: the reason, and a failure status.
    const std::vector<std::uint8_t> bytes = readFile(path);
    // Keeps only the first 100 bytes, so the file starts like a real profile and ends too early.
    // The saved file must be at least that long for the range to be valid.
    writeFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
    const ProgramRun damaged = runTool("profile '" + path + "'");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(contains(damaged.output, "damaged")) << damaged.output;
    const ProgramRun missing = runTool("profile '" + profilesPath("nobody.twp") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.output, "missing")) << missing.output;
    // Status 2 marks a wrong command line, as distinct from status 1 for a bad or absent file.
    EXPECT_EQ(runTool("").status, 2) << "usage";
}

// Ada.twp has the right name but a bad value, Bob.twp stores the name Ada, semi;colon.twp is
// refused although its stored name matches the file, and Cy.txt fails on its ending.
TEST_F(RecordToolTest, CheckNamesWhatTheGameWouldRefuseOrCorrect) {
    ValueStore store;
    Profile("Ada").writeEntries(store);
    // Set after writeEntries so that -1 is the value left in the store; its 32 bits are all ones,
    // hence 0xFFFFFFFF in the reason.
    store.setInt("skinFlags", -1);
    writeStore(profilesPath("Ada.twp"), store);
    writeNamedProfile("Bob.twp", "Ada");
    writeNamedProfile("semi;colon.twp", "semi;colon");
    writeNamedProfile("Cy.txt", "Cy");

    struct Case {
        const char* file;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"Ada.twp", 1, "skinFlags 0xFFFFFFFF"},
        {"Bob.twp", 1, "not the name of the file"},
        {"semi;colon.twp", 1, "not a profile name"},
        {"Cy.txt", 1, "only files ending in .twp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = runTool("check '" + profilesPath(c.file) + "'");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(contains(run.output, c.reason)) << run.output;
    }
}

// The tool is a separate process, so it can see the new score and record only after the two save
// calls have written them out.
TEST_F(RecordToolTest, ScoresAndRecordsOfTheSettingsStore) {
    loadSettings();
    loadLevelRecords();
    gHighScores.insert("Ada", 9500);
    // No record exists for this id yet, so one call supplies both the best time and the best
    // score, and the tool counts 1 record naming Bo twice.
    updateLevelRecord(0x1234, 42.5f, 30000, "Bo", true);
    saveSettings();
    saveLevelRecords();

    const ProgramRun scores = runTool("scores");
    EXPECT_EQ(scores.status, 0) << scores.output;
    EXPECT_TRUE(contains(scores.output, "   2         9500  \"Ada\"")) << scores.output;
    EXPECT_TRUE(contains(scores.output, "  10         2000  \"Brindlewick\"")) << scores.output;
    const ProgramRun records = runTool("records");
    EXPECT_EQ(records.status, 0) << records.output;
    EXPECT_TRUE(contains(records.output, "1 records")) << records.output;
    EXPECT_TRUE(contains(records.output,
                         "level 0x00001234  best time 42.50 s \"Bo\"  best score 30000 \"Bo\""))
        << records.output;

    {
        // The inner block destroys key before the tool runs again on the overwritten values.
        RegistryKey key(kAppRegistryKey, true);
        const std::uint8_t garbage[5] = {1, 2, 3, 4, 5};
        key.writeBinary("hsData", garbage, 5);
        key.writeBinary("scData", garbage, 5);
    }
    const ProgramRun badScores = runTool("scores");
    EXPECT_EQ(badScores.status, 1);
    EXPECT_TRUE(contains(badScores.output, "refused")) << badScores.output;
    const ProgramRun badRecords = runTool("records");
    EXPECT_EQ(badRecords.status, 1);
    EXPECT_TRUE(contains(badRecords.output, "refused")) << badRecords.output;
}

} // namespace
