#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelSet.h"
#include "shell/Profile.h"
#include "tests/support/TempConfigHome.h"

// Every records case runs in scratch folders: a start directory holding an empty "profiles"
// folder, and a settings folder (XDG_CONFIG_HOME), both removed afterwards. The records' globals
// (profile list, settings, high scores, level records, statistics, world banks) are put back to
// their start values before and after. The nine world banks hold ten levels each, as the loader
// makes them, unless a case changes one.
class ValueStore;

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces world bank b by a set of n levels (0 leaves the bank unloaded).
    void setBankLevels(int bank, int n);
    // A user level set with levels in the given slots, as gPlayedLevelSet.
    void setPlayedSlots(std::initializer_list<int> slots);
    // Path of a file in the profiles folder.
    std::string profilesPath(const std::string& file) const;
    // The bytes of a file, empty when it cannot be read.
    static std::vector<std::uint8_t> readFile(const std::string& path);
    static void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // Writes a store as a profile file, the way any program that knows the format could.
    static void writeStore(const std::string& path, const ValueStore& store);
    // A well-formed profile file of default values whose stored name is storedName.
    void writeNamedProfile(const std::string& file, const char* storedName);

    std::string startDir;

private:
    std::unique_ptr<TempConfigHome> m_config;
    std::unique_ptr<LevelSet> m_banks[kWorldBankCount];
    std::unique_ptr<LevelSet> m_played;
    std::string m_oldStart;
};

// Every level of banks first..last completed.
void completeBanks(Profile& p, int first, int last);
