// The profile file: saving through a temporary file, loading with every value made safe to use.
#include "shell/Profile.h"

#include <algorithm>
#include <cstdio>

#include "os/files/Files.h"
#include "platform/ValueStore.h"
#include "shell/NameCharacters.h"

namespace {

constexpr const char* kNameKey = "name";
// The path functions add this to the profile name, so the name inside the store stays without it.
constexpr const char* kExtension = ".twp";
// Owned items that exist: car skins 0..13, helmets and uniforms 0..11.
constexpr std::uint32_t kSkinItems = (1u << Profile::kSkinCount) - 1u;
// Bit n stands for item n, so 12 helmets give 0xFFF. Uniforms have the same count and share this
// mask.
constexpr std::uint32_t kHelmetItems = (1u << Profile::kHelmetCount) - 1u;
constexpr std::uint32_t kNewOwnedItems = 15;

// Calls visit(key, field, default) for every stored integer in the order the file adds them
// (after the name). P is Profile or const Profile.
template <class P, class Visit> void forEachStoredInt(P& p, Visit&& visit) {
    // Saving and loading both walk this list, so a field added here is stored, read back and given
    // its default in one place. The key strings are the file format: renaming one makes existing
    // files fall back to the default for that field.
    visit("currUniform", p.currUniform, 0);
    visit("currHelmet", p.currHelmet, 0);
    visit("currSkin", p.currSkin, 0);
    visit("skinFlags", p.skinFlags, int(kNewOwnedItems));
    visit("helmetFlags", p.helmetFlags, int(kNewOwnedItems));
    visit("uniformFlags", p.uniformFlags, int(kNewOwnedItems));
    visit("unlockFlags", p.unlockFlags, 0);
    visit("camera", p.camera, 0);
    visit("infoFlags", p.infoFlags, 0);
    visit("batSpeed", p.batSpeed, 128);
    visit("score", p.score, 0);
    visit("lives", p.lives, Profile::kNewLives);
    visit("extraLives", p.extraLives, 0);
    // Bank and level both at -1 mean no position; loadFile accepts that pair without a correction.
    visit("currBank", p.currBank, -1);
    visit("currLevel", p.currLevel, -1);
    visit("returnBank", p.returnBank, -1);
    visit("returnLevel", p.returnLevel, -1);
    visit("continueMode", p.continueMode, 1);
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        // The key lives in a buffer that ends with each iteration, so a visitor must finish with
        // the pointer before it returns.
        char key[16];
        std::snprintf(key, sizeof key, "progress%d", bank);
        visit(key, p.progress[bank], 0);
    }
    visit("lastPlayed", p.lastPlayed, -1);
    visit("timePlayed", p.timePlayed, 0);
    visit("timesPlayed", p.timesPlayed, 0);
    visit("levelsCompleted", p.levelsCompleted, 0);
    visit("totalScore", p.totalScore, 0);
}

// The format must take a string and then two long long values, in that order. Unsigned flag words
// widen without sign extension, so 0xFFFFFFFF prints as FFFFFFFF. A null list means the caller
// wants no report; the corrections themselves are still made.
void note(std::vector<std::string>* corrections, const char* format, const char* key,
          long long stored, long long used) {
    if (corrections == nullptr) {
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, format, key, stored, used);
    corrections->emplace_back(line);
}

// Keeps the existing items of an owned-flags word; a word left empty owns the first four again.
void maskOwned(std::uint32_t& owned, std::uint32_t items, const char* key,
               std::vector<std::string>* corrections) {
    // For skins (mask 0x3FFF) a stored 0x4001 becomes 0x0001, while 0x4000 keeps nothing and
    // becomes 15. A stored 0 also becomes 15 and is reported.
    std::uint32_t kept = owned & items;
    if (kept == 0) {
        kept = kNewOwnedItems;
    }
    if (kept != owned) {
        note(corrections, "%s 0x%llX: items that do not exist removed, 0x%llX used", key, owned,
             kept);
        owned = kept;
    }
}

void clampWorn(std::int32_t& worn, int count, const char* key,
               std::vector<std::string>* corrections) {
    // A bad index goes to item 0, not to the nearest valid one: skin 14 becomes 0, not 13.
    if (worn < 0 || worn >= count) {
        note(corrections, "%s %lld: no such item, %lld used", key, worn, 0);
        worn = 0;
    }
}

} // namespace

const char* profileFileStatusText(ProfileFileStatus status) {
    switch (status) {
    case ProfileFileStatus::Loaded:
        return "loaded";
    case ProfileFileStatus::Missing:
        return "the file is missing or cannot be read";
    case ProfileFileStatus::TooLarge:
        return "the file is larger than 1 MiB";
    case ProfileFileStatus::Damaged:
        return "the file is damaged (its value store is refused)";
    case ProfileFileStatus::NameMismatch:
        return "the stored name is empty or not the name of the file";
    }
    // Reached only by a value outside the enumerators, since the switch has no default.
    return "unknown";
}

std::string profileFolder() {
    const std::string& start = os::startDirectory();
    // With no start directory the folder is relative to the working directory.
    return start.empty() ? std::string("profiles") : start + "/profiles";
}

std::string profileFilePath(std::string_view profileName) {
    // The name is checked before it becomes part of a path; save and load take the empty result as
    // failure.
    if (!isPlainName(profileName, Profile::kMaxNameLength)) {
        return {};
    }
    const std::string folder = profileFolder();
    const std::string file = std::string(profileName) + kExtension;
    // An existing file that differs only in case is reused, so "Bob" and "bob" do not end up as
    // two files.
    if (const auto existing = os::resolveNoCase(folder, file)) {
        return *existing;
    }
    return folder + "/" + file;
}

void Profile::writeEntries(ValueStore& store) const {
    store.setString(kNameKey, name.c_str());
    // The default is ignored here. Flag words go through int with their bits intact, and the cast
    // in loadFile turns them back.
    forEachStoredInt(
        *this, [&](const char* key, const auto& field, int) { store.setInt(key, int(field)); });
}

bool Profile::save() {
    // An unchanged profile counts as saved and its file is not touched.
    if (!dirty) {
        return true;
    }
    const std::string path = profileFilePath(name.view());
    if (path.empty()) {
        return false;
    }
    os::AtomicFileWriter writer(path);
    if (writer.file() == nullptr) {
        return false;
    }
    // A negative life count is never written. The members themselves are reset, so the running
    // profile starts afresh too, even if the write then fails; totalScore is kept.
    if (lives < 0) {
        lives = kNewLives;
        score = 0;
        extraLives = 0;
    }
    ValueStore store;
    writeEntries(store);
    // commit is tried only after the store has been written successfully. On failure dirty stays
    // set, so a later save tries again.
    if (store.saveToFile(writer.file()) != 1 || !writer.commit()) {
        writer.abandon();
        return false;
    }
    dirty = false;
    return true;
}

bool Profile::load() {
    // The name must be set beforehand: it selects the file and is compared with the stored one.
    const std::string path = profileFilePath(name.view());
    return !path.empty() && loadFile(path, nullptr) == ProfileFileStatus::Loaded;
}

ProfileFileStatus readProfileStore(const std::string& path, ValueStore& store) {
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return ProfileFileStatus::Missing;
    }
    // Stays -1 when the seek fails, and ftell also answers -1 on error; both end as Missing.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // The size is tested first, so an oversized file is never handed to the store. A file of
    // exactly kMaxFileBytes is accepted.
    const bool loaded = size >= 0 && size <= Profile::kMaxFileBytes && store.loadFromFile(file);
    std::fclose(file);
    // loaded is also false for these two cases, so they must be told apart before Damaged is
    // chosen.
    if (size < 0) {
        return ProfileFileStatus::Missing;
    }
    if (size > Profile::kMaxFileBytes) {
        return ProfileFileStatus::TooLarge;
    }
    return loaded ? ProfileFileStatus::Loaded : ProfileFileStatus::Damaged;
}

ProfileFileStatus Profile::loadFile(const std::string& path,
                                    std::vector<std::string>* corrections) {
    ValueStore store;
    if (const ProfileFileStatus status = readProfileStore(path, store);
        status != ProfileFileStatus::Loaded) {
        return status;
    }

    String storedName;
    store.getString(storedName, kNameKey, "");
    // Up to here no field has been assigned, so every failure leaves the profile as it was. Case
    // is ignored, as in the file lookup.
    if (storedName.length() == 0 || !storedName.equalsNoCase(name.c_str())) {
        return ProfileFileStatus::NameMismatch;
    }

    forEachStoredInt(*this, [&](const char* key, auto& field, int defaultValue) {
        using Field = std::remove_reference_t<decltype(field)>;
        // The entry is looked up first because getInt with a default would not show that the value
        // was absent or too short.
        const ValueStore::Entry* const entry = store.find(key);
        if (entry == nullptr || entry->length < 4) {
            note(corrections,
                 entry == nullptr ? "%s missing (%lld): default %lld used"
                                  : "%s shorter than 4 bytes (%lld): default %lld used",
                 key, entry == nullptr ? 0 : entry->length, defaultValue);
            field = Field(defaultValue);
            return;
        }
        field = Field(store.getInt(key, defaultValue));
    });

    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        // Runs after all fields are read, since the checks below work on the members. Only bits
        // inside the bank's mask survive.
        const std::uint32_t kept = progress[bank] & bankMask(bank);
        if (kept != progress[bank]) {
            char key[16];
            std::snprintf(key, sizeof key, "progress%d", bank);
            note(corrections, "%s 0x%llX: levels the bank does not hold removed, 0x%llX used", key,
                 progress[bank], kept);
            progress[bank] = kept;
        }
    }
    maskOwned(skinFlags, kSkinItems, "skinFlags", corrections);
    maskOwned(helmetFlags, kHelmetItems, "helmetFlags", corrections);
    maskOwned(uniformFlags, kHelmetItems, "uniformFlags", corrections);
    clampWorn(currSkin, kSkinCount, "currSkin", corrections);
    clampWorn(currHelmet, kHelmetCount, "currHelmet", corrections);
    clampWorn(currUniform, kHelmetCount, "currUniform", corrections);
    if (camera < 0 || camera >= kCameraCount) {
        note(corrections, "%s %lld: no such camera, %lld used", "camera", camera, 0);
        camera = 0;
    }
    // For example, 300 becomes 255 and -5 becomes 0.
    const std::int32_t speed = std::clamp(batSpeed, 0, 255);
    if (speed != batSpeed) {
        note(corrections, "%s %lld: outside 0..255, %lld used", "batSpeed", batSpeed, speed);
        batSpeed = speed;
    }
    const auto clearPosition = [&](std::int32_t& level, std::int32_t& bank, const char* key) {
        const bool none = level == -1 && bank == -1;
        // The bank range is tested first, so isLoadedLevel never sees a bank outside it. Level and
        // bank fall together: level 3 with bank -1 becomes -1 and -1.
        if (!none && (bank < 0 || bank >= kWorldBankCount || !isLoadedLevel(level, bank))) {
            note(corrections, "%s: bank %lld level %lld is not a level of the game, -1 -1 used",
                 key, bank, level);
            level = -1;
            bank = -1;
        }
    };
    // The level comes first in these calls; both are the same type, so a swap would still compile.
    clearPosition(currLevel, currBank, "currBank/currLevel");
    clearPosition(returnLevel, returnBank, "returnBank/returnLevel");
    // Corrections alone do not mark the profile as changed, so the file keeps its old values until
    // something else sets dirty and save runs.
    dirty = false;
    return ProfileFileStatus::Loaded;
}
