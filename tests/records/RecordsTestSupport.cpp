/*
 * Gives each records test known globals and scratch folders, plus helpers that put files and level
 * sets in place. SetUp resets the globals before it fills the world banks, since the reset clears
 * every bank pointer. The fixture owns the level sets, while gWorldSets and gPlayedLevelSet only
 * point at them, so TearDown clears those pointers while the sets still exist. The file helpers
 * write straight through stdio, which lets a test store contents that disagree with the file's
 * name.
 */
#include "tests/records/RecordsTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/PlayState.h"
#include "level/Level.h"
#include "os/files/Files.h"
#include "platform/ValueStore.h"
#include "shell/GameSettings.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/PlayStats.h"
#include "shell/ProfileList.h"
#include "shell/WorldBanks.h"

namespace {

// mkdtemp replaces the six X characters in place, so pattern must be writable; the returned
// pointer refers to that same buffer and is copied into the result.
std::string makeTempFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    return mkdtemp(pattern.data());
}

void resetRecordGlobals() {
    gProfileList.freeAll();
    gDefaultProfileName.assign("");
    gSelectedProfileName.assign("");
    gEditorFileName.assign("");
    gAllowUploads = 1;
    gBatSensitivity = 128;
    gEditorColors = builtInEditorColors();
    gSettingsLoaded = false;
    gHighScores.reset();
    freeLevelRecords();
    gLevelRecordsLoaded = false;
    gPlayStats = PlayStats{};
    gLives = 0;
    gPlayMode = PlayMode::WorldGame;
    gPlayedLevelSet = nullptr;
    // A reference to the pointer is needed here, or only a copy would be set to null.
    for (LevelSet*& bank : gWorldSets) {
        bank = nullptr;
    }
    setCurrentLevel(nullptr);
}

} // namespace

void RecordsTest::SetUp() {
    resetRecordGlobals();
    m_config = std::make_unique<TempConfigHome>();
    startDir = makeTempFolder("tw-records-start");
    std::filesystem::create_directory(startDir + "/profiles");
    m_oldStart = os::startDirectory();
    os::setStartDirectory(startDir);
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        setBankLevels(bank, 10);
    }
}

// The commit failure switch is turned off in case a test left it on. Removal uses the error_code
// overload, so a folder that cannot be deleted does not throw.
void RecordsTest::TearDown() {
    resetRecordGlobals();
    os::setAtomicCommitFailureForTests(false);
    os::setStartDirectory(m_oldStart);
    m_config.reset();
    std::error_code ignored;
    std::filesystem::remove_all(startDir, ignored);
}

// The global pointer is cleared before the old set is freed, so it does not dangle, and it stays
// null when n is 0 or less.
void RecordsTest::setBankLevels(int bank, int n) {
    gWorldSets[bank] = nullptr;
    m_banks[bank].reset();
    if (n <= 0) {
        return;
    }
    m_banks[bank] = std::make_unique<LevelSet>();
    for (int slot = 0; slot < n; ++slot) {
        auto level = std::make_unique<Level>();
        // Bank 2, slot 3 gets id 204; ids stay distinct between banks as long as a bank has at
        // most 100 levels.
        level->id = std::uint32_t(bank * 100 + slot + 1);
        m_banks[bank]->setLevelAt(slot, std::move(level));
    }
    gWorldSets[bank] = m_banks[bank].get();
}

void RecordsTest::setPlayedSlots(std::initializer_list<int> slots) {
    m_played = std::make_unique<LevelSet>();
    for (const int slot : slots) {
        m_played->setLevelAt(slot, std::make_unique<Level>());
    }
    gPlayedLevelSet = m_played.get();
}

std::string RecordsTest::profilesPath(const std::string& file) const {
    return startDir + "/profiles/" + file;
}

std::vector<std::uint8_t> RecordsTest::readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        std::fclose(f);
    }
    return bytes;
}

void RecordsTest::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* const f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        // The data is written as one block, so the result is 1 only if all bytes went out. An
        // empty vector skips this, as fwrite returns 0 for size zero.
        ASSERT_EQ(std::fwrite(bytes.data(), bytes.size(), 1, f), 1u);
    }
    std::fclose(f);
}

void RecordsTest::writeStore(const std::string& path, const ValueStore& store) {
    std::FILE* const f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    // EXPECT, unlike ASSERT, carries on after a failure, so the file is still closed.
    EXPECT_EQ(store.saveToFile(f), 1);
    std::fclose(f);
}

void RecordsTest::writeNamedProfile(const std::string& file, const char* storedName) {
    ValueStore store;
    Profile(storedName).writeEntries(store);
    store.setString("name", storedName);
    writeStore(profilesPath(file), store);
}

void completeBanks(Profile& p, int first, int last) {
    for (int bank = first; bank <= last; ++bank) {
        // Sets one bit per level: 10 levels give (1 << 10) - 1 = 0x3FF. The count must stay below
        // 32 for the shift to be valid.
        p.progress[bank] = (1u << worldBankLevelCount(bank)) - 1u;
    }
}
