// The profile file: round trip, golden bytes, defaults, refusals, hostile values made safe and
// saves that never leave a half-written file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "os/files/Files.h"
#include "platform/ValueStore.h"
#include "shell/Profile.h"
#include "tests/records/RecordsTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every stored field given a value of its own.
void fillDistinct(Profile& p) {
    // Both item masks here and the chosen items stay inside what a load accepts. 0x3005 sets bits
    // 0, 2, 12 and 13, so skin 13 is owned. A value outside the accepted range would be corrected
    // on load, and the round trip would then fail.
    p.skinFlags = 0x3005;
    p.helmetFlags = 0x0C0F;
    p.uniformFlags = 0x040F;
    p.currSkin = 13;
    p.currHelmet = 10;
    // Uniform 11 is not among the owned ones, as 0x040F sets bits 0-3 and 10. It still loads back
    // unchanged, so a load checks the worn item against the range of items and not against the
    // flags.
    p.currUniform = 11;
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        // Bank 0 gets 0x3FF and bank 8 gets 0x3. The nine values all differ, so two swapped banks
        // would be noticed, and none has a bit beyond level 9.
        p.progress[bank] = 0x3FFu >> bank;
    }
    p.unlockFlags = 0x1000001C;
    p.timePlayed = 3601;
    p.timesPlayed = 17;
    p.levelsCompleted = 44;
    p.totalScore = 987654;
    p.infoFlags = 0xA5;
    p.batSpeed = 201;
    p.camera = 8;
    p.score = 12345;
    // Lives must be above zero here. A save turns a profile without lives into a new game, which
    // would also wipe the score and the extra lives set above.
    p.lives = 2;
    p.extraLives = 3;
    p.currBank = 4;
    p.currLevel = 6;
    p.returnBank = 0;
    p.returnLevel = 9;
    p.lastPlayed = 4;
    p.continueMode = 0;
}

// Uses EXPECT throughout, so one run reports each field that differs. The name and the dirty flag
// are left out. A field added to the file needs a line both here and in fillDistinct, or its loss
// would go unnoticed.
void expectSameStoredFields(const Profile& a, const Profile& b) {
    EXPECT_EQ(a.skinFlags, b.skinFlags);
    EXPECT_EQ(a.helmetFlags, b.helmetFlags);
    EXPECT_EQ(a.uniformFlags, b.uniformFlags);
    EXPECT_EQ(a.currSkin, b.currSkin);
    EXPECT_EQ(a.currHelmet, b.currHelmet);
    EXPECT_EQ(a.currUniform, b.currUniform);
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        EXPECT_EQ(a.progress[bank], b.progress[bank]) << bank;
    }
    EXPECT_EQ(a.unlockFlags, b.unlockFlags);
    EXPECT_EQ(a.timePlayed, b.timePlayed);
    EXPECT_EQ(a.timesPlayed, b.timesPlayed);
    EXPECT_EQ(a.levelsCompleted, b.levelsCompleted);
    EXPECT_EQ(a.totalScore, b.totalScore);
    EXPECT_EQ(a.infoFlags, b.infoFlags);
    EXPECT_EQ(a.batSpeed, b.batSpeed);
    EXPECT_EQ(a.camera, b.camera);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.lives, b.lives);
    EXPECT_EQ(a.extraLives, b.extraLives);
    EXPECT_EQ(a.currBank, b.currBank);
    EXPECT_EQ(a.currLevel, b.currLevel);
    EXPECT_EQ(a.returnBank, b.returnBank);
    EXPECT_EQ(a.returnLevel, b.returnLevel);
    EXPECT_EQ(a.lastPlayed, b.lastPlayed);
    EXPECT_EQ(a.continueMode, b.continueMode);
}

using ProfileFileTest = RecordsTest;

TEST_F(ProfileFileTest, SavedFieldsLoadBack) {
    // The name has three bytes, the last one outside ASCII, so this also covers such a byte in a
    // file name. No setDirty is needed before the save, because a new profile counts as changed
    // from the start.
    Profile written("Zo\xEB");
    fillDistinct(written);
    ASSERT_TRUE(written.save());
    EXPECT_FALSE(written.dirty);
    // Only the name makes the size vary: 703 bytes plus 3 here gives 706, and plus 4 for "anna"
    // gives the 707 of the golden test.
    EXPECT_EQ(readFile(profilesPath("Zo\xEB.twp")).size(), 703u + written.name.view().size());

    Profile read("zo\xEB"); // the file is found without regard to case
    ASSERT_TRUE(read.load());
    expectSameStoredFields(read, written);
    EXPECT_FALSE(read.dirty);
    EXPECT_TRUE(written.save()) << "nothing to write";
}

// Pins the format twice: first the decoded entries with their names, order and lengths, then the
// raw bytes against a stored file. The first part tells what moved when the second fails.
TEST_F(ProfileFileTest, GoldenBytes) {
    Profile p("anna");
    fillDistinct(p);
    ASSERT_TRUE(p.save());
    const Bytes saved = readFile(profilesPath("anna.twp"));
    ASSERT_EQ(saved.size(), 707u);

    // The entries come back in the order they were added: the name, then the 32 integers.
    ValueStore store;
    // A copy goes to unprotect, so that saved keeps the bytes read from the disk for the golden
    // comparison at the end.
    Bytes blob = saved;
    ASSERT_TRUE(store.unprotect(blob));
    // This order is part of the format. An entry that is moved, added or renamed in writeEntries
    // changes the bytes of the file and needs a change here and a new golden file.
    const char* const order[] = {
        "name",         "currUniform",     "currHelmet", "currSkin",  "skinFlags",  "helmetFlags",
        "uniformFlags", "unlockFlags",     "camera",     "infoFlags", "batSpeed",   "score",
        "lives",        "extraLives",      "currBank",   "currLevel", "returnBank", "returnLevel",
        "continueMode", "progress0",       "progress1",  "progress2", "progress3",  "progress4",
        "progress5",    "progress6",       "progress7",  "progress8", "lastPlayed", "timePlayed",
        "timesPlayed",  "levelsCompleted", "totalScore"};
    const ValueStore::Entry* entry = store.first();
    for (const char* key : order) {
        // ASSERT stops the walk when the list is too short, since the next lines read through the
        // pointer.
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->name.view(), key);
        // "anna" is stored with its closing zero, which makes 5 bytes; each integer takes 4. The
        // key is wrapped in a string_view so that the text is compared and not the pointers.
        EXPECT_EQ(entry->length, std::string_view(key) == "name" ? 5 : 4);
        entry = entry->next.get();
    }
    // The list must end right after totalScore, so a surplus entry fails too.
    EXPECT_EQ(entry, nullptr);

    const std::string golden = TW_SOURCE_DIR "/tests/records/golden/anna.twp";
    // Running with UPDATE_GOLDENS=1 replaces the golden file before the comparison, which then
    // passes in that run. Any other value leaves the file alone. Use it only after an intended
    // change of the format.
    if (const char* update = std::getenv("UPDATE_GOLDENS"); update && std::string(update) == "1") {
        writeFile(golden, saved);
    }
    // Comparing bytes relies on a save giving the same output for the same fields, so nothing like
    // a time or a random number may enter the file.
    EXPECT_EQ(saved, readFile(golden)) << "the file format changed";
}

TEST_F(ProfileFileTest, AGameNotInProgressIsSavedAsANewOne) {
    Profile p("Ada");
    // Lives below zero mark a game that is over. The save then stores 4 lives, score 0 and no
    // extra lives.
    p.lives = -1;
    p.score = 5000;
    p.extraLives = 2;
    ASSERT_TRUE(p.save());
    // The reset is made in the profile itself and not just in the written entries, so the one in
    // memory and the one in the file agree.
    EXPECT_EQ(p.lives, 4);
    Profile read("Ada");
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.lives, 4);
    EXPECT_EQ(read.score, 0);
    EXPECT_EQ(read.extraLives, 0);
}

TEST_F(ProfileFileTest, MissingEntriesTakeTheirDefaults) {
    ValueStore store;
    // The name is the one entry that cannot be left out: without it the load is refused and no
    // defaults are applied.
    store.setString("name", "Ada");
    writeStore(profilesPath("Ada.twp"), store);
    Profile read("Ada");
    // Filled beforehand so that a field the load merely skips would keep its odd value and differ
    // from a fresh profile.
    fillDistinct(read);
    std::vector<std::string> corrections;
    ASSERT_EQ(read.loadFile(profilesPath("Ada.twp"), &corrections), ProfileFileStatus::Loaded);
    expectSameStoredFields(read, Profile("Ada"));
    // The file format has 33 entries; with the name present, 32 are missing.
    EXPECT_EQ(corrections.size(), 32u) << "each missing entry is named";
}

TEST_F(ProfileFileTest, FilesTheGameRefuses) {
    Profile good("Ada");
    fillDistinct(good);
    ASSERT_TRUE(good.save());
    // Kept as the source for the cut and flipped copies further down, which overwrite this same
    // file.
    const Bytes valid = readFile(profilesPath("Ada.twp"));

    // Each case writes its own file, or none, to the path it is given and states the status that
    // loadFile must answer.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
        ProfileFileStatus status;
    };
    // Builds a writer for a file that is well formed but carries the given name. It also stores 1
    // life, so that a value taken from a refused file would show against the default of 4. The
    // lambda keeps just the pointer, which is enough for string literals.
    const auto storeNamed = [](const char* name) {
        return [name](const std::string& path) {
            ValueStore store;
            store.setString("name", name);
            store.setInt("lives", 1);
            writeStore(path, store);
        };
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}, ProfileFileStatus::Missing},
        {"an empty file", [](const std::string& path) { writeFile(path, {}); },
         ProfileFileStatus::Damaged},
        {"another player's file", storeNamed("Bob"), ProfileFileStatus::NameMismatch},
        {"an empty name", storeNamed(""), ProfileFileStatus::NameMismatch},
        {"no name",
         [](const std::string& path) {
             // A missing name entry gives the same status as a wrong one, so a caller cannot tell
             // the two apart.
             ValueStore store;
             store.setInt("lives", 1);
             writeStore(path, store);
         },
         ProfileFileStatus::NameMismatch},
        {"larger than 1 MiB",
         [](const std::string& path) {
             ValueStore store;
             store.setString("name", "Ada");
             // The padding alone fills the limit, and the name entry and the framing push the file
             // over it. The name is right, so the size is the only reason for the refusal.
             const Bytes padding(std::size_t(Profile::kMaxFileBytes), 0x55);
             store.setBytes("padding", padding.data(), int(padding.size()));
             writeStore(path, store);
         },
         ProfileFileStatus::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = profilesPath("case.twp");
        // Clears what the previous case wrote, so the case without a file holds wherever it stands
        // in the table.
        std::remove(path.c_str());
        c.write(path);
        Profile p("Ada");
        EXPECT_EQ(p.loadFile(path, nullptr), c.status);
        EXPECT_EQ(p.lives, 4) << "nothing is taken from a refused file";
    }

    // Every cut and every flipped byte of a real file is refused without a read beyond it.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        writeFile(profilesPath("Ada.twp"), Bytes(valid.begin(), valid.begin() + long(n)));
        Profile p("Ada");
        EXPECT_FALSE(p.load()) << "cut at " << n;
    }
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // Starts from the valid bytes each time, so exactly one byte is wrong per round. The XOR
        // with 0x40 turns over a single bit and therefore always changes the byte, whatever its
        // value.
        Bytes flipped = valid;
        flipped[i] ^= 0x40;
        writeFile(profilesPath("Ada.twp"), flipped);
        Profile p("Ada");
        EXPECT_FALSE(p.load()) << "flipped at " << i;
    }
}

// Here the files are well formed and are loaded, but single entries hold values out of range.
// Flags are masked, bat speed is clamped, and a bad item, camera or position falls back to its
// default.
TEST_F(ProfileFileTest, HostileValuesAreMadeSafe) {
    // The store function adds its entries to a small valid base, and the check function looks at
    // the loaded profile before the calls at the end of the loop change it.
    struct Case {
        const char* what;
        std::function<void(ValueStore&)> store;
        std::function<void(const Profile&)> check;
    };
    // Some expected values are the limits themselves: 14 skins give the mask 0x3FFF and 12
    // uniforms give 0xFFF. The helmet case has only bits 16-31 set, so nothing is left after
    // masking and the starting set 15 is used instead of an empty one.
    const Case cases[] = {
        {"skins beyond the 14 that exist", [](ValueStore& s) { s.setInt("skinFlags", -1); },
         [](const Profile& p) { EXPECT_EQ(p.skinFlags, 0x3FFFu); }},
        {"only helmets that do not exist",
         [](ValueStore& s) { s.setInt("helmetFlags", int(0xFFFF0000u)); },
         [](const Profile& p) { EXPECT_EQ(p.helmetFlags, 15u); }},
        {"uniforms beyond the 12 that exist",
         [](ValueStore& s) { s.setInt("uniformFlags", 0x1FFF); },
         [](const Profile& p) { EXPECT_EQ(p.uniformFlags, 0xFFFu); }},
        {"no skin 14", [](ValueStore& s) { s.setInt("currSkin", 14); },
         [](const Profile& p) { EXPECT_EQ(p.currSkin, 0); }},
        {"no skin -1", [](ValueStore& s) { s.setInt("currSkin", -1); },
         [](const Profile& p) { EXPECT_EQ(p.currSkin, 0); }},
        {"no helmet 12", [](ValueStore& s) { s.setInt("currHelmet", 12); },
         [](const Profile& p) { EXPECT_EQ(p.currHelmet, 0); }},
        {"no uniform 2^31-1", [](ValueStore& s) { s.setInt("currUniform", 0x7FFFFFFF); },
         [](const Profile& p) { EXPECT_EQ(p.currUniform, 0); }},
        {"the special helmet is kept", [](ValueStore& s) { s.setInt("currHelmet", 10); },
         [](const Profile& p) { EXPECT_EQ(p.currHelmet, 10); }},
        {"no camera 9", [](ValueStore& s) { s.setInt("camera", 9); },
         [](const Profile& p) { EXPECT_EQ(p.camera, 0); }},
        {"no camera -3", [](ValueStore& s) { s.setInt("camera", -3); },
         [](const Profile& p) { EXPECT_EQ(p.camera, 0); }},
        {"bat speed above 255", [](ValueStore& s) { s.setInt("batSpeed", 300); },
         [](const Profile& p) { EXPECT_EQ(p.batSpeed, 255); }},
        {"bat speed below 0", [](ValueStore& s) { s.setInt("batSpeed", -5); },
         [](const Profile& p) { EXPECT_EQ(p.batSpeed, 0); }},
        {"no bank 9",
         [](ValueStore& s) {
             // The banks are 0-8, so 9 is the first one beyond. Level 0 would be fine by itself,
             // yet bank and level are dropped together, as half a position has no meaning.
             s.setInt("currBank", 9);
             s.setInt("currLevel", 0);
         },
         [](const Profile& p) {
             EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(-1, -1));
         }},
        {"no level 10 in a bank of 10",
         [](ValueStore& s) {
             // The reverse case: the bank is real and the level is one past the last, 9. Again
             // both become -1.
             s.setInt("currBank", 2);
             s.setInt("currLevel", 10);
         },
         [](const Profile& p) {
             EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(-1, -1));
         }},
        {"no bank -7",
         [](ValueStore& s) {
             // A check against the upper limit alone would let this through and index in front of
             // the table.
             s.setInt("currBank", -7);
             s.setInt("currLevel", 3);
         },
         [](const Profile& p) {
             EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(-1, -1));
         }},
        {"a real level is kept",
         [](ValueStore& s) {
             // The highest level of a full bank, to show that the limit is not one too low.
             s.setInt("currBank", 2);
             s.setInt("currLevel", 9);
         },
         [](const Profile& p) {
             EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(2, 9));
         }},
        {"no return to bank 12",
         [](ValueStore& s) {
             // The return position follows the same rule as the current one: an unknown bank or
             // level clears the pair.
             s.setInt("returnBank", 12);
             s.setInt("returnLevel", 1);
         },
         [](const Profile& p) {
             EXPECT_EQ(std::make_pair(p.returnBank, p.returnLevel), std::make_pair(-1, -1));
         }},
        {"no return to level 99",
         [](ValueStore& s) {
             s.setInt("returnBank", 1);
             s.setInt("returnLevel", 99);
         },
         [](const Profile& p) {
             EXPECT_EQ(std::make_pair(p.returnBank, p.returnLevel), std::make_pair(-1, -1));
         }},
        {"progress beyond the bank's levels", [](ValueStore& s) { s.setInt("progress3", -1); },
         [](const Profile& p) { EXPECT_EQ(p.progress[3], 0x3FFu); }},
        {"progress of a bank of four levels", [](ValueStore& s) { s.setInt("progress6", 0x3F); },
         [](const Profile& p) { EXPECT_EQ(p.progress[6], 0xFu); }},
        {"an integer shorter than 4 bytes",
         [](ValueStore& s) {
             // Two bytes cannot fill an integer, so the default 4 is used. Reading them as a short
             // number would have given 0x0909, or 2313 lives.
             const std::uint8_t two[2] = {9, 9};
             s.setBytes("lives", two, 2);
         },
         [](const Profile& p) { EXPECT_EQ(p.lives, 4); }},
        {"a name without its zero", [](ValueStore& s) { s.setBytes("name", "Ada", 3); },
         [](const Profile& p) { EXPECT_EQ(p.name.view(), "Ada"); }},
        {"a bank last played beyond the worlds", [](ValueStore& s) { s.setInt("lastPlayed", 40); },
         [](const Profile& p) { EXPECT_EQ(p.lastPlayed, 40); }},
    };
    // Must run before the loads, which cut progress to the levels a bank holds: with 4 levels,
    // 0x3F becomes 0xF. The other banks keep ten levels and the mask 0x3FF.
    setBankLevels(6, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueStore store;
        store.setString("name", "Ada");
        // Bank 0's first level opens bank 1, and 0x1F marks levels 0-4 of bank 1, which opens bank
        // 2. The moves at the end of the loop thus have several worlds to go through.
        store.setInt("progress0", 1);
        store.setInt("progress1", 0x1F);
        // Comes after the base entries, so that a case can replace one of them, as the name
        // without its zero does.
        c.store(store);
        writeStore(profilesPath("Ada.twp"), store);

        Profile p("Ada");
        std::vector<std::string> corrections;
        ASSERT_EQ(p.loadFile(profilesPath("Ada.twp"), &corrections), ProfileFileStatus::Loaded);
        c.check(p);

        // Everything that indexes a table by these values runs within it (AddressSanitizer and
        // UndefinedBehaviorSanitizer watch these runs).
        p.nextSkin();
        p.previousHelmet();
        p.nextUniform();
        (void)p.skinPosition();
        (void)p.helmetPosition();
        (void)p.uniformPosition();
        (void)p.currentLevel();
        (void)p.levelInCurrentBank(p.currLevel);
        (void)p.isLevelLocked(p.currLevel, p.currBank);
        (void)p.isLevelCompleted(p.currLevel, p.currBank);
        int level = 0;
        int bank = 0;
        // A lastPlayed of 40 is kept by the load, so the search itself has to cope with a bank
        // outside the table.
        p.findNextIncompleteLevel(level, bank);
        EXPECT_NE(gWorldSets[bank], nullptr);
        // In several cases the current position is -1/-1 at this point, so completing and
        // advancing must also work without a current level.
        p.completeLevel();
        p.advanceLevel();
        // The second step starts from wherever the first one ended, which may be another bank.
        p.advanceLevel();
        p.enterCurrentLevel();
    }
}

TEST_F(ProfileFileTest, CorrectionsAreNamed) {
    ValueStore store;
    store.setString("name", "Ada");
    Profile model("Ada");
    // Writes the full set of entries, so none is missing and none adds a correction of its own.
    // The two values set afterwards are then the only ones to correct.
    model.writeEntries(store);
    store.setInt("skinFlags", -1);
    store.setInt("currBank", 9);
    writeStore(profilesPath("Ada.twp"), store);
    Profile p("Ada");
    std::vector<std::string> corrections;
    ASSERT_EQ(p.loadFile(profilesPath("Ada.twp"), &corrections), ProfileFileStatus::Loaded);
    // Exactly two, in the order in which the entries stand in the file. The bad bank counts once,
    // although bank and level are checked as a pair.
    ASSERT_EQ(corrections.size(), 2u);
    EXPECT_NE(corrections[0].find("skinFlags"), std::string::npos) << corrections[0];
    EXPECT_NE(corrections[1].find("currBank"), std::string::npos) << corrections[1];
}

TEST_F(ProfileFileTest, AFailedSaveLeavesTheOldFile) {
    Profile p("Ada");
    p.score = 100;
    ASSERT_TRUE(p.save());
    const Bytes before = readFile(profilesPath("Ada.twp"));

    p.score = 200;
    // Assigning a field does not mark the profile as changed. Without this call save would return
    // true with nothing written, and the failure would never be reached.
    p.setDirty();
    // The switch is global and stays on until it is turned off. The check between the two calls is
    // an EXPECT, because an ASSERT would leave the function with the switch still on.
    os::setAtomicCommitFailureForTests(true);
    EXPECT_FALSE(p.save());
    os::setAtomicCommitFailureForTests(false);
    EXPECT_TRUE(p.dirty) << "still to be written";
    EXPECT_EQ(readFile(profilesPath("Ada.twp")), before);
    // Counts the entries of the folder: Ada.twp alone gives 1, and a forgotten temporary file
    // would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(startDir + "/profiles"),
                            std::filesystem::directory_iterator{}),
              1)
        << "no temporary file is left";

    // No second setDirty: the failed save left the flag set, and that is what makes this retry
    // write.
    ASSERT_TRUE(p.save());
    Profile read("Ada");
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.score, 200);
}

TEST_F(ProfileFileTest, SavesStayInTheProfilesFolder) {
    // A file listed with another spelling is written back under that spelling.
    Profile upper("ANNA");
    // Creates ANNA.twp, which the profile named "anna" then finds, since the lookup ignores case.
    ASSERT_TRUE(upper.save());
    Profile lower("anna");
    ASSERT_TRUE(lower.load());
    lower.score = 77;
    lower.setDirty();
    ASSERT_TRUE(lower.save());
    EXPECT_FALSE(os::fileExists(profilesPath("anna.twp")));
    Profile again("ANNA");
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.score, 77);

    // Names that are not plain names are never made into paths.
    for (const char* name : {"../escape", "a/b", "", "tab\there", "quote\"d"}) {
        SCOPED_TRACE(name);
        Profile p(name);
        // The refusal is reported by the result, and dirty stays set, so the change is not taken
        // for saved.
        EXPECT_FALSE(p.save());
        EXPECT_TRUE(p.dirty);
        EXPECT_FALSE(p.load());
    }
    // From inside the profiles folder "../escape" would have landed here, one folder up.
    EXPECT_FALSE(os::fileExists(startDir + "/escape.twp"));

    // A save does not create a missing folder; it fails and the profile stays dirty.
    std::filesystem::remove_all(startDir + "/profiles");
    Profile homeless("Ada");
    EXPECT_FALSE(homeless.save()) << "no profiles folder";
    EXPECT_TRUE(homeless.dirty);
}

} // namespace
