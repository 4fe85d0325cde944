// The game settings, the editor colours and their text form, and the high-score table with its
// stored blob.
#include <string>

#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "shell/GameParts.h"
#include "shell/GameSettings.h"
#include "shell/HighScoreTable.h"
#include "shell/ProfileList.h"
#include "shell/RecordParts.h"
#include "tests/records/RecordsTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores an "hsData" value whose entry holds rows.
void storeHighScoreRows(const Bytes& rows) {
    // Values are written through a key opened with true; storedText, which only reads, passes
    // false.
    RegistryKey key(kAppRegistryKey, true);
    ValueStore store;
    // The rows go into a well-formed store under the table's own entry name, so whatever is wrong
    // with them is found by the row parser and not by the check of the surrounding blob.
    store.setBytes(HighScoreTable::kEntryName, rows.data(), int(rows.size()));
    // A failed ASSERT leaves only this helper, so the calling test would carry on with the value
    // that was stored before.
    ASSERT_TRUE(store.saveToRegistry(key, HighScoreTable::kValueName));
}

// Builds one row in the stored layout: the score in four bytes, lowest first, then one length
// byte, then the name without a terminator. row(5, "x") gives 05 00 00 00 01 78. A name above 255
// bytes would not fit the length byte.
Bytes row(std::int32_t score, const std::string& name) {
    Bytes out;
    for (int i = 0; i < 4; ++i) {
        // The score becomes unsigned before the shift so that a negative one is taken apart by its
        // bit pattern. 50000 is 0xC350 and gives 50 C3 00 00.
        out.push_back(std::uint8_t(std::uint32_t(score) >> (8 * i)));
    }
    out.push_back(std::uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

// Joins n rows with falling scores: P0 has 50000, P1 has 49999 and so on. n is not limited to the
// table's row count, which lets a case build one row too many.
Bytes rows(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        const Bytes r = row(50000 - i, std::string("P").append(std::to_string(i)));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Compares each row's score and name with a freshly constructed table, so the default values are
// not repeated here.
bool isDefaultTable(const HighScoreTable& table) {
    const HighScoreTable defaults;
    for (int i = 0; i < HighScoreTable::kRowCount; ++i) {
        if (table.rows[i].score != defaults.rows[i].score ||
            !(table.rows[i].name == defaults.rows[i].name)) {
            return false;
        }
    }
    return true;
}

// Tells an absent value from a stored empty one: readString falls back to "" and would make both
// look alike, so a negative valueSize is checked first.
std::string storedText(const char* name) {
    RegistryKey key(kAppRegistryKey, false);
    if (key.valueSize(name) < 0) {
        return "<missing>";
    }
    String text;
    key.readString(text, name, "");
    return std::string(text.view());
}

using GameSettingsTest = RecordsTest;

TEST_F(GameSettingsTest, TheBuiltInPalette) {
    const EditorColors colours = builtInEditorColors();
    EXPECT_EQ(colours[0], 0xFFFF0000u);
    EXPECT_EQ(colours[7], 0xFF2000DFu);
    EXPECT_EQ(colours[40], 0xFFFF9B00u);
    EXPECT_EQ(colours[47], 0xFF209BDFu);
    EXPECT_EQ(colours[9], 0xFFE01F1Fu);
    // This holds only while nothing in the test has called loadSettings, which fills gEditorColors
    // from the store.
    EXPECT_EQ(gEditorColors, colours) << "the colours before the settings are read";
}

// The parser returns how many entries it read and stops at the first bad one. The entries before
// it are kept and the remaining colours stay as the caller passed them in.
TEST_F(GameSettingsTest, ColourText) {
    struct Case {
        const char* text;
        int parsed;
        std::vector<std::pair<int, ColorRGBA>> changed; // (index, colour); others built in
    };
    std::string full;
    // Makes 49 entries, one more than the palette's 48, so the last one has to be ignored. The
    // index sits in the top byte: entry 5 is "#05000000;".
    for (int i = 0; i < 49; ++i) {
        // An entry needs 11 bytes: the #, eight digits, the semicolon and the terminator.
        char entry[16];
        std::snprintf(entry, sizeof entry, "#%08X;", 0x01000000u * unsigned(i));
        full += entry;
    }
    // The last case keeps a pointer into this string, so it has to outlive the table of cases.
    const std::string fullText = full;
    std::vector<std::pair<int, ColorRGBA>> allChanged;
    for (int i = 0; i < 48; ++i) {
        allChanged.emplace_back(i, 0x01000000u * unsigned(i));
    }
    // Lower-case digits and short numbers are accepted, so "#1234;" is 0x1234. A missing # or a #
    // without digits ends the parse, and a good entry after a bad one is not reached.
    const Case cases[] = {
        {"", 0, {}},
        {"#12345678;", 1, {{0, 0x12345678u}}},
        {"#12345678;#ABCDEF01;", 2, {{0, 0x12345678u}, {1, 0xABCDEF01u}}},
        {"#abcdef01;", 1, {{0, 0xABCDEF01u}}},
        {"#12345678;X2345678;#11111111;", 1, {{0, 0x12345678u}}},
        {"#12345678;#ZZ;", 1, {{0, 0x12345678u}}},
        {"#1234;", 1, {{0, 0x1234u}}},
        {"12345678;#", 0, {}},
        {"#", 0, {}},
        {"#;", 0, {}},
        {fullText.c_str(), 48, allChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditorColors colours = builtInEditorColors();
        EXPECT_EQ(parseEditorColors(c.text, colours), c.parsed);
        EditorColors expected = builtInEditorColors();
        for (const auto& [index, colour] : c.changed) {
            expected[std::size_t(index)] = colour;
        }
        EXPECT_EQ(colours, expected);
    }

    const std::string text = editorColorsText(builtInEditorColors());
    // 48 entries of ten characters each.
    EXPECT_EQ(text.size(), 480u);
    EXPECT_EQ(text.substr(0, 20), "#FFFF0000;#FFE0001F;");
    // Starts from zeros, so the comparison below can only succeed if the parser filled in the
    // colours itself.
    EditorColors back{};
    EXPECT_EQ(parseEditorColors(text, back), 48);
    EXPECT_EQ(back, builtInEditorColors());
}

TEST_F(GameSettingsTest, SettingsRoundTrip) {
    // Loading has to come first, because saveSettings writes nothing until the settings were read.
    loadSettings();
    EXPECT_EQ(storedText("defaultProfile"), "") << "a missing value is written back";
    gAllowUploads = 0;
    gBatSensitivity = 77;
    gDefaultProfileName.assign("anna");
    gEditorFileName.assign("My Set");
    gEditorColors[3] = 0x80112233u;
    gHighScores.insert("anna", 9500);
    EXPECT_EQ(saveSettings(), 1);
    EXPECT_EQ(storedText("editorColors").size(), 480u);

    // Everything in memory is changed away from the saved values, so what the checks below find
    // must have come from the store.
    gAllowUploads = 1;
    gBatSensitivity = 128;
    gDefaultProfileName.assign("");
    gEditorFileName.assign("");
    gEditorColors = builtInEditorColors();
    gHighScores.reset();
    EXPECT_EQ(loadSettings(), 1);
    EXPECT_TRUE(gSettingsLoaded);
    EXPECT_EQ(gAllowUploads, 0);
    EXPECT_EQ(gBatSensitivity, 77);
    EXPECT_EQ(gDefaultProfileName.view(), "anna");
    EXPECT_EQ(gEditorFileName.view(), "My Set");
    EXPECT_EQ(gEditorColors[3], 0x80112233u);
    EXPECT_EQ(gEditorColors[4], builtInEditorColors()[4]);
    // 9500 ranks between the default scores 10000 and 9000, which is row 1.
    EXPECT_EQ(gHighScores.rows[1].name.view(), "anna");
    EXPECT_EQ(gHighScores.rows[1].score, 9500);
}

TEST_F(GameSettingsTest, NothingIsWrittenBeforeTheSettingsWereRead) {
    gBatSensitivity = 5;
    // The score would take first place, yet the high scores are held back together with the plain
    // settings.
    gHighScores.insert("anna", 99999);
    EXPECT_EQ(saveSettings(), 0);
    RegistryKey key(kAppRegistryKey, false);
    for (const char* name : {"allowUploads", "batSensitivity", "editorColors", "defaultProfile",
                             "editorFile", "hsData"}) {
        EXPECT_EQ(key.valueSize(name), -1) << name;
    }
}

// A stored name that breaks the rule is replaced by an empty one when the settings are loaded.
// Path characters and a semicolon break it, and so does the 27-character name, while the 26
// letters alone pass.
TEST_F(GameSettingsTest, AStoredLevelSetNameMustBeAPlainName) {
    struct Case {
        const char* stored;
        const char* used;
    };
    const Case cases[] = {
        {"My Set", "My Set"},
        {"", ""},
        {"../../home/x", ""},
        {"a\\b", ""},
        {"semi;colon", ""},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
        {"abcdefghijklmnopqrstuvwxyz1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            // The inner scope ends the key's life before loadSettings reads the value.
            RegistryKey key(kAppRegistryKey, true);
            key.writeString("editorFile", c.stored);
        }
        loadSettings();
        EXPECT_EQ(gEditorFileName.view(), c.used);
    }
}

// insert returns the row the score took, or -1 if it did not qualify. Lower rows move down by one
// and the last one drops out.
TEST_F(GameSettingsTest, InsertingHighScores) {
    struct Case {
        std::int32_t score;
        int place;
        std::vector<std::int32_t> scores; // the table afterwards
    };
    // A new score goes below an equal one, so 10000 lands in row 1 and 1000 does not replace the
    // last row, while 1001 does.
    const Case cases[] = {
        {9500, 1, {10000, 9500, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
        {1000, -1, {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}},
        {1001, 9, {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1001}},
        {10000, 1, {10000, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
        {10001, 0, {10001, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
        {-5, -1, {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        HighScoreTable table;
        EXPECT_EQ(table.insert("Ada", c.score), c.place);
        for (int i = 0; i < HighScoreTable::kRowCount; ++i) {
            EXPECT_EQ(table.rows[i].score, c.scores[std::size_t(i)]) << i;
            EXPECT_EQ(table.rows[i].name.view(), i == c.place ? "Ada" : "Brindlewick") << i;
        }
    }
}

TEST_F(GameSettingsTest, HighScoresRoundTripAndDamagedBlobsGiveTheDefaults) {
    loadSettings();
    EXPECT_EQ(saveSettings(), 1);
    {
        RegistryKey key(kAppRegistryKey, false);
        // Each default row takes 4 + 1 + 11 bytes, 160 for all ten; the other 18 belong to the
        // store around them.
        EXPECT_EQ(key.valueSize("hsData"), 178) << "the default table's blob";
    }

    HighScoreTable table;
    table.insert("Ada", 20000);
    // The length is stored in one byte. Uncut, 300 would wrap to 44 and the rows after this one
    // would be read from the wrong place.
    table.insert(std::string(300, 'n').c_str(), 15000);
    {
        RegistryKey key(kAppRegistryKey, true);
        ASSERT_TRUE(table.save(key));
    }
    HighScoreTable read;
    // Gives the table a row that load has to replace, so stale contents cannot pass for loaded
    // ones.
    read.insert("junk", 99999);
    {
        RegistryKey key(kAppRegistryKey, true);
        EXPECT_EQ(read.load(key), HighScoreStatus::Loaded);
    }
    EXPECT_EQ(read.rows[0].name.view(), "Ada");
    EXPECT_EQ(read.rows[1].name.view(), std::string(255, 'n')) << "names are cut to 255 bytes";
    EXPECT_EQ(read.rows[1].score, 15000);
    // The two new scores pushed the defaults 2000 and 1000 out of the table.
    EXPECT_EQ(read.rows[9].score, 3000);

    // Three rows replace the first three; the rest keep their defaults.
    storeHighScoreRows(rows(3));
    loadSettings();
    EXPECT_EQ(gHighScores.rows[2].name.view(), "P2");
    EXPECT_EQ(gHighScores.rows[2].score, 49998);
    // Row 3 keeps the default of its own index, 7000; the defaults are not moved down to follow
    // the stored rows.
    EXPECT_EQ(gHighScores.rows[3].score, 7000);
    EXPECT_EQ(gHighScores.rows[3].name.view(), "Brindlewick");

    struct Case {
        const char* what;
        Bytes entry;
        HighScoreStatus status;
    };
    const Bytes ten = rows(10);
    // One row too many or a row cut short spoils the whole blob, even when the rows before it are
    // complete. An empty entry counts as missing instead.
    const Case cases[] = {
        {"eleven rows", rows(11), HighScoreStatus::Damaged},
        {"a row cut in its score", Bytes(ten.begin(), ten.begin() + 3), HighScoreStatus::Damaged},
        {"a row cut in its name", Bytes(ten.begin(), ten.end() - 1), HighScoreStatus::Damaged},
        {"an empty entry", {}, HighScoreStatus::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeHighScoreRows(c.entry);
        RegistryKey key(kAppRegistryKey, true);
        HighScoreTable t;
        t.insert("junk", 99999);
        EXPECT_EQ(t.load(key), c.status);
        if (c.status != HighScoreStatus::Loaded) {
            EXPECT_TRUE(isDefaultTable(t));
        }
    }

    Bytes lengthPastEnd = row(5, "x");
    // Byte 4 is the length, right after the score. It now claims 200 bytes where one follows.
    lengthPastEnd[4] = 200;
    storeHighScoreRows(lengthPastEnd);
    {
        RegistryKey key(kAppRegistryKey, true);
        HighScoreTable t;
        EXPECT_EQ(t.load(key), HighScoreStatus::Damaged);
        EXPECT_TRUE(isDefaultTable(t));
        const std::uint8_t garbage[8] = {9, 8, 7, 6, 5, 4, 3, 2};
        key.writeBinary("hsData", garbage, 8);
        // These bytes are not a store at all, so they are refused before any row is looked at.
        EXPECT_EQ(t.load(key), HighScoreStatus::Refused);
        EXPECT_TRUE(isDefaultTable(t));
    }
    // gHighScores still holds P0 to P2 from the earlier load, so this shows that a failed load
    // also clears old rows.
    loadSettings();
    EXPECT_TRUE(isDefaultTable(gHighScores));
}

TEST_F(GameSettingsTest, TheShutDownStoresTheCurrentPlayerAsTheDefault) {
    Profile ada("Ada");
    ASSERT_TRUE(ada.save());
    loadSettings();
    gProfileList.rescan();
    gProfileList.loadSelectedName();
    // The name is matched without regard to case.
    ASSERT_EQ(gProfileList.selectByName("ada"), gProfileList.at(0));

    GameParts parts;
    addRecordParts(parts);
    ASSERT_NE(parts.releaseProfiles, nullptr);
    ASSERT_NE(parts.saveSettings, nullptr);
    // The profiles are released before the settings are saved. The list is empty by then, so the
    // current player's name has to be handed over during the release.
    parts.releaseProfiles();
    EXPECT_EQ(gProfileList.count(), 0);
    parts.saveSettings();
    // The stored name has the profile's own spelling, not the "ada" it was selected by.
    EXPECT_EQ(storedText("defaultProfile"), "Ada");

    // The next start selects the same player.
    gDefaultProfileName.assign("");
    loadSettings();
    gProfileList.rescan();
    gProfileList.loadSelectedName();
    // No name is given here: the selection depends on what loadSettings and loadSelectedName
    // brought back.
    ASSERT_NE(gProfileList.selectByName(gSelectedProfileName.c_str()), nullptr);
    EXPECT_EQ(gProfileList.current()->name.view(), "Ada");
}

} // namespace
