/*
 * Prints and checks saved game data from the command line. runRecordTool picks one of four
 * commands by name and exact argument count, and the command's result becomes the exit status. The
 * profile dump reads raw entries from a ValueStore, while the check loads the file through the
 * game's own Profile class with temporary worlds in gWorldSets. Scores and records load from the
 * settings key and print whatever the load left behind, so a refused table still produces rows but
 * ends with status 1.
 */
#include "tools/recordtool/RecordTool.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/Level.h"
#include "level/LevelSet.h"
#include "os/system/Registry.h"
#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/NameCharacters.h"
#include "shell/Profile.h"
#include "shell/WorldBanks.h"

namespace {

constexpr const char* kUsage =
    "usage: recordtool profile FILE.twp   print every entry stored in a profile file\n"
    "       recordtool check FILE.twp     say whether the game takes the file as it is\n"
    "       recordtool scores             print the high-score table (\"hsData\")\n"
    "       recordtool records            print the level records (\"scData\")\n"
    "\n"
    "scores and records read the settings store under $XDG_CONFIG_HOME (or ~/.config) and\n"
    "never change it. check counts ten levels in every world, as the game's world sets hold.\n";

// The world banks as the loader leaves them: ten levels each.
constexpr int kLevelsPerWorld = 10;

// Whether a stored integer is a bit set, printed in hexadecimal as well.
bool isFlagWord(std::string_view key) {
    // The first test looks at the end of the key and the second at its start, so a key such as
    // "progress2" counts as flags too.
    return key.ends_with("Flags") || key.starts_with("progress");
}

// The stem of a path's file name when the name ends in ".twp" (in any case), as the game's
// listing cuts it; none otherwise.
std::optional<std::string> profileStem(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name that is just ".twp" has four characters, passes this test and yields an empty stem,
    // not nullopt.
    if (name.size() < 4) {
        return std::nullopt;
    }
    std::string extension = name.substr(name.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 0x7F.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension != ".twp") {
        return std::nullopt;
    }
    return name.substr(0, name.size() - 4);
}

// Prints at most length bytes in quotes, stopping early at a zero byte. Quotes, backslashes and
// anything outside printable ASCII become hex escapes, so stored text can't break the line or end
// the quotes: a newline prints as \x0A and a quote as \x22.
void printText(std::FILE* out, const std::uint8_t* data, int length) {
    std::fputc('"', out);
    for (int i = 0; i < length && data[i] != 0; ++i) {
        const unsigned char c = data[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            std::fputc(c, out);
        } else {
            std::fprintf(out, "\\x%02X", c);
        }
    }
    std::fputc('"', out);
}

int printProfile(const std::string& path, std::FILE* out, std::FILE* err) {
    ValueStore store;
    const ProfileFileStatus status = readProfileStore(path, store);
    if (status != ProfileFileStatus::Loaded) {
        std::fprintf(err, "%s: %s\n", path.c_str(), profileFileStatusText(status));
        return 1;
    }
    int count = 0;
    // The entries form a linked list, so a first walk counts them for the header line before the
    // second prints them.
    for (const ValueStore::Entry* e = store.first(); e != nullptr; e = e->next.get()) {
        ++count;
    }
    std::fprintf(out, "%s: %d entries\n", path.c_str(), count);
    for (const ValueStore::Entry* e = store.first(); e != nullptr; e = e->next.get()) {
        const std::string_view key = e->name.view();
        std::fprintf(out, "  %-16s ", e->name.c_str());
        const std::uint8_t* const d = e->data.get();
        // The name is tested before the length; otherwise a name stored in exactly four bytes
        // would be printed as an integer.
        if (key == "name") {
            printText(out, d, e->length);
        } else if (e->length == 4) {
            // Joins the bytes lowest first, whatever the host's byte order: 01 02 00 00 gives
            // 0x00000201, printed as 513. Each byte is widened to unsigned before the shift, so a
            // high top byte can't overflow a signed int.
            const std::uint32_t value = std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 |
                                        std::uint32_t(d[2]) << 16 | std::uint32_t(d[3]) << 24;
            if (isFlagWord(key)) {
                std::fprintf(out, "0x%08X", value);
            } else {
                // The cast shows the stored bits as signed, so FF FF FF FF prints as -1.
                std::fprintf(out, "%d", int(value));
            }
        } else {
            std::fprintf(out, "%d bytes:", e->length);
            // Long entries show only their first 32 bytes; the length printed before them is still
            // the full one.
            for (int i = 0; i < e->length && i < 32; ++i) {
                std::fprintf(out, " %02X", d[i]);
            }
            if (e->length > 32) {
                std::fprintf(out, " ...");
            }
        }
        std::fputc('\n', out);
    }
    return 0;
}

// Applies the file name rules first, then a real load, and stops at the first reason for refusal.
// A file that loads but needs corrections also returns 1.
int checkProfile(const std::string& path, std::FILE* out, std::FILE* err) {
    const std::optional<std::string> listed = profileStem(path);
    if (!listed) {
        std::fprintf(err, "%s: refused: the game lists only files ending in .twp\n", path.c_str());
        return 1;
    }
    const std::string& stem = *listed;
    if (!isPlainName(stem, Profile::kMaxNameLength)) {
        std::fprintf(err,
                     "%s: refused: \"%s\" is not a profile name (1 to %d letters, digits, spaces, "
                     "'.' and '_'), so the game skips the file\n",
                     path.c_str(), stem.c_str(), Profile::kMaxNameLength);
        return 1;
    }

    // These pointers own the level sets; gWorldSets only borrows them while the profile loads.
    std::unique_ptr<LevelSet> worlds[kWorldBankCount];
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        worlds[bank] = std::make_unique<LevelSet>();
        for (int slot = 0; slot < kLevelsPerWorld; ++slot) {
            worlds[bank]->setLevelAt(slot, std::make_unique<Level>());
        }
        gWorldSets[bank] = worlds[bank].get();
    }
    Profile profile(stem.c_str());
    std::vector<std::string> corrections;
    const ProfileFileStatus status = profile.loadFile(path, &corrections);
    // Cleared before any of the returns below, because the sets are destroyed when this function
    // ends and the global would be left pointing at freed memory.
    for (LevelSet*& bank : gWorldSets) {
        bank = nullptr;
    }
    if (status != ProfileFileStatus::Loaded) {
        std::fprintf(err, "%s: refused: %s\n", path.c_str(), profileFileStatusText(status));
        return 1;
    }
    if (!corrections.empty()) {
        std::fprintf(err, "%s: corrected when loaded:\n", path.c_str());
        for (const std::string& line : corrections) {
            std::fprintf(err, "  %s\n", line.c_str());
        }
        return 1;
    }
    std::fprintf(out, "%s: ok\n", path.c_str());
    return 0;
}

// Reports the load status, then prints the rows in every case. A missing table still counts as
// success; a refused or damaged one returns 1.
int printScores(std::FILE* out, std::FILE* err) {
    RegistryKey key(kAppRegistryKey, false);
    HighScoreTable table;
    const HighScoreStatus status = table.load(key);
    const std::string file = os::registryFileForKey(kAppRegistryKey);
    switch (status) {
    case HighScoreStatus::Loaded:
        std::fprintf(out, "%s: hsData\n", file.c_str());
        break;
    case HighScoreStatus::Missing:
        std::fprintf(out, "%s: no hsData, the default table\n", file.c_str());
        break;
    case HighScoreStatus::Refused:
        std::fprintf(err, "%s: hsData refused (check word), the game shows the default table\n",
                     file.c_str());
        break;
    case HighScoreStatus::Damaged:
        std::fprintf(err,
                     "%s: hsData damaged (a cut row or more than ten), the game shows the "
                     "default table\n",
                     file.c_str());
        break;
    }
    for (int i = 0; i < HighScoreTable::kRowCount; ++i) {
        const String& name = table.rows[i].name;
        std::fprintf(out, "  %2d  %11d  ", i + 1, table.rows[i].score);
        printText(out, reinterpret_cast<const std::uint8_t*>(name.c_str()), name.length());
        std::fputc('\n', out);
    }
    return status == HighScoreStatus::Loaded || status == HighScoreStatus::Missing ? 0 : 1;
}

// Loads the records into the global list gLevelRecords, prints them by ascending key and frees the
// list again.
int printRecords(std::FILE* out, std::FILE* err) {
    RegistryKey key(kAppRegistryKey, false);
    const LevelRecordsStatus status = loadLevelRecords(key);
    const std::string file = os::registryFileForKey(kAppRegistryKey);
    // Holds borrowed pointers, so sorting leaves the list's own order alone. They are valid only
    // until freeLevelRecords.
    std::vector<const LevelRecord*> records;
    for (const LevelRecord* r = gLevelRecords.get(); r != nullptr; r = r->next.get()) {
        records.push_back(r);
    }
    std::sort(records.begin(), records.end(),
              [](const LevelRecord* a, const LevelRecord* b) { return a->key < b->key; });
    switch (status) {
    case LevelRecordsStatus::Loaded:
        std::fprintf(out, "%s: scData, %zu records\n", file.c_str(), records.size());
        break;
    case LevelRecordsStatus::Missing:
        std::fprintf(out, "%s: no scData\n", file.c_str());
        break;
    case LevelRecordsStatus::Refused:
        std::fprintf(err, "%s: scData refused (check word), the game starts without records\n",
                     file.c_str());
        break;
    case LevelRecordsStatus::Damaged:
        std::fprintf(err, "%s: scData damaged (a cut record), the game starts without records\n",
                     file.c_str());
        break;
    }
    for (const LevelRecord* r : records) {
        std::fprintf(out, "  level 0x%08X  best time %.2f s ", r->key, double(r->bestTime));
        printText(out, reinterpret_cast<const std::uint8_t*>(r->timeHolder.c_str()),
                  r->timeHolder.length());
        std::fprintf(out, "  best score %u ", r->bestScore);
        printText(out, reinterpret_cast<const std::uint8_t*>(r->scoreHolder.c_str()),
                  r->scoreHolder.length());
        std::fputc('\n', out);
    }
    // Must come after the last use of records, whose pointers lead into this list.
    freeLevelRecords();
    return status == LevelRecordsStatus::Loaded || status == LevelRecordsStatus::Missing ? 0 : 1;
}

} // namespace

int runRecordTool(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // An empty command matches none of the names, so running without arguments ends at the usage
    // text.
    const std::string command = argc >= 2 ? argv[1] : "";
    // The count includes the program name: a command with a file needs 3, the others 2. A known
    // command with a missing or extra argument falls through to the usage text and status 2.
    if ((command == "profile" || command == "check") && argc == 3) {
        return command == "profile" ? printProfile(argv[2], out, err)
                                    : checkProfile(argv[2], out, err);
    }
    if (command == "scores" && argc == 2) {
        return printScores(out, err);
    }
    if (command == "records" && argc == 2) {
        return printRecords(out, err);
    }
    std::fputs(kUsage, err);
    return 2;
}
