#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/String.h"
#include "shell/WorldBanks.h"

class Level;
class LevelSet;
class TexCoordAnimator;
class ValueStore;

// Flag words of Profile::completeLevel. A world unlock reports its own unlockFlags bit
// (1 << bank, banks 2..8) instead.
constexpr std::uint32_t kCompletedLevelNine = 0x10000000; // also bit 28 of unlockFlags
constexpr std::uint32_t kAwardedHelmetAndUniform = 0x20000000;
constexpr std::uint32_t kAwardedSkin = 0x80000000;
constexpr std::uint32_t kCompletedFirstBankLevels = 0x08000000; // bank 0 levels 0..8 all done
constexpr std::uint32_t kCompletedFirstBank = 0x04000000;       // bank 0 levels 0..9 all done

// What reading a profile file came to.
enum class ProfileFileStatus {
    Loaded,
    Missing,      // no such file, or it cannot be opened or read
    TooLarge,     // larger than Profile::kMaxFileBytes
    Damaged,      // the value store refused it (check word, lengths)
    NameMismatch, // the stored "name" is empty or not the profile's name
};
// A short English reason for a status, for tools and logs.
const char* profileFileStatusText(ProfileFileStatus status);

// One named player: progress through the nine world banks, unlocked worlds and rewards, the car
// skin, helmet and uniform owned and worn, the camera, the game in progress and a few totals.
//
// Stored one per file, "<start directory>/profiles/<name>.twp", as a value store (see
// platform/ValueStore.h) of 33 entries, added in this order (the file holds them reversed, the
// last added first): "name" (text with its zero), then 4-byte integers "currUniform",
// "currHelmet", "currSkin", "skinFlags", "helmetFlags", "uniformFlags", "unlockFlags", "camera",
// "infoFlags", "batSpeed", "score", "lives", "extraLives", "currBank", "currLevel", "returnBank",
// "returnLevel", "continueMode", "progress0" .. "progress8", "lastPlayed", "timePlayed",
// "timesPlayed", "levelsCompleted", "totalScore". A file is 703 bytes plus the name's length.
//
// Level counts come from the world banks (shell/WorldBanks.h); levels and banks outside them are
// never locked, completed or current. Main thread only.
class Profile {
public:
    static constexpr int kMaxNameLength = 16;
    // Owned items: car skins 0..13, helmets and uniforms 0..11; item 10 of helmets and uniforms
    // is the special environment-mapped model.
    static constexpr int kSkinCount = 14;
    static constexpr int kHelmetCount = 12;
    static constexpr int kSpecialItem = 10;
    static constexpr int kCameraCount = 9;
    static constexpr int kNewLives = 4;
    // Largest profile file that is read.
    static constexpr long kMaxFileBytes = 1L << 20;

    // A new player with the defaults of a first game; name cut to kMaxNameLength characters
    // (null gives an empty name). Dirty, so the first save writes it.
    explicit Profile(const char* profileName);
    virtual ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Marks the profile changed since its last save.
    virtual void setDirty();
    // Writes the file when dirty, through a temporary file renamed over the old one, so a failed
    // write leaves the old file whole. A profile without a game in progress (lives < 0) is first
    // given lives 4, score 0 and extra lives 0. True when nothing needed writing or the write
    // succeeded (dirty cleared); false, still dirty, when the name is not a plain name (see
    // isPlainName), the folder is missing or the write fails.
    virtual bool save();
    // Worn skin, helmet and uniform (0-based item indexes).
    virtual int currentSkin() const;
    // gEnvMapper while the special helmet (item 10) is worn, else null.
    virtual TexCoordAnimator* specialHelmetAnimator() const;
    // gEnvMapper while the special uniform (item 10) is worn, else null.
    virtual TexCoordAnimator* specialUniformAnimator() const;
    virtual int currentHelmet() const;
    virtual int currentUniform() const;
    // Every bank's progress holds exactly its levels.
    virtual bool allBanksComplete() const;
    // The same for banks 1..8.
    virtual bool allBanksButFirstComplete() const;
    // Makes level currLevel of bank currBank the level being played (::setCurrentLevel); no
    // level (null) when that slot does not exist.
    virtual void enterCurrentLevel();
    // The next level to play, written to the outputs and made current (returns true): level 0 of
    // bank 0 when everything or nothing of bank 0 is done; else the first incomplete level of the
    // bank last played (1..8) when it is incomplete; else of the first incomplete bank 1..8; else
    // of bank 0; else the last level of bank 8.
    virtual bool goToNextIncompleteLevel(int& level, int& bank);
    // The same search without moving, looking only at levels 0..4 of the bank last played.
    virtual bool findNextIncompleteLevel(int& level, int& bank) const;
    // Moves to a level of a loaded bank, clearing the return level; false (nothing changes)
    // outside them. Outside bank 0 the profile is saved first, so its file holds the level that
    // was current before.
    virtual bool setCurrentLevel(int level, int bank);
    // The level to come back to after a detour; -1, -1 for none.
    virtual void setReturnLevel(int level, int bank);
    // A detour: the current level becomes the return level (always); then moves to (level,
    // bank) without saving, or returns false when it is not a loaded level.
    virtual bool jumpToLevel(int level, int bank);
    // Ends a detour: starts the level (requestLevelStart with the return bank from the current
    // bank), makes the return level current, clears it and advances from it. False when the
    // return level is not a loaded level.
    virtual bool returnToSavedLevel();
    // Marks the current level completed and applies what that unlocks or awards (awards save
    // the profile at once; the caller saves the rest). Returns what it brought: the world
    // bit 1 << (bank + 1) on the first completion of level 4 of banks 1..7, kCompletedLevelNine,
    // kAwardedHelmetAndUniform (level 2 of odd banks, 7 of even ones: items bank + 3),
    // kAwardedSkin (level 7 of odd banks, 2 of even ones: skin bank + 4; bank 0 level 0: skin
    // 4), kCompletedFirstBankLevels or kCompletedFirstBank for bank 0; 0 otherwise and when the
    // current level is not a loaded level.
    virtual std::uint32_t completeLevel();
    // Moves on after a level: back from a detour first; in continue mode 1 to the next open
    // level that is not completed (false once everything is done); in mode 0 to the next level
    // in order, switching to mode 1 once that is the level the search would pick.
    virtual bool advanceLevel();
    // Level index of the current bank; null outside it.
    virtual Level* levelInCurrentBank(int index) const;
    virtual Level* currentLevel() const;
    // The level set of the current bank; null when none.
    virtual LevelSet* currentBankSet() const;
    virtual bool isEditorProfile() const;

    // Reads "<start directory>/profiles/<name>.twp" (the file name matched without regard to
    // case); true when it loaded.
    bool load();
    // Reads a profile file. Refused (status other than Loaded, profile unchanged): a missing or
    // unreadable file, one over kMaxFileBytes, a store that fails its check, a stored name that
    // is empty or differs from this profile's name (ignoring case). Otherwise every entry is
    // read with its default when missing, then made safe to use: progress keeps only the bits of
    // its bank's levels; owned items keep only existing items (15 when none is left); a worn
    // item that does not exist becomes 0; a camera outside 0..8 becomes 0; the bat speed is
    // clamped to 0..255; a current or return position that is not a loaded level becomes -1, -1.
    // Each such change is described in corrections (when given). Not dirty afterwards.
    ProfileFileStatus loadFile(const std::string& path, std::vector<std::string>* corrections);
    // Adds the 33 entries to store in the file's order (the name first).
    void writeEntries(ValueStore& store) const;

    // camera = c, dirty, save; the result of the save.
    bool setCamera(int c);
    // Dirty, then the worn item steps to the previous or next owned one (wrapping between 0 and
    // 31); unchanged when nothing is owned. Each returns the owned flags.
    std::uint32_t previousSkin();
    std::uint32_t nextSkin();
    std::uint32_t previousHelmet();
    std::uint32_t nextHelmet();
    std::uint32_t previousUniform();
    std::uint32_t nextUniform();
    // Number of owned items below the worn one.
    int skinPosition() const;
    int helmetPosition() const;
    int uniformPosition() const;
    // Owns skin n (0..31; others are ignored), dirty, save.
    void awardSkin(int n);
    // Owns helmet n and uniform n (0..31), dirty, save.
    void awardHelmetAndUniform(int n);
    // Completed levels over all nine banks.
    int countCompletedLevels() const;
    // False outside banks 0..8 and levels 0..31.
    bool isLevelCompleted(int level, int bank) const;
    // Whether a loaded level is still closed: bank 0 level 0 never; bank 0 level 9 until levels
    // 0..8 of bank 0 are done; bank 0 level L (1..8) until level 9 of bank L is done; bank 1
    // level 0 until bank 0 level 0 is done; bank b (2..8) level 0 until level 4 of bank b - 1 is
    // done; any other level of banks 1..8 until the one before it is done. False outside the
    // loaded levels.
    bool isLevelLocked(int level, int bank) const;
    // continueMode = 0 when everything is done; else mode when the current level is completed;
    // else 1.
    void updateContinueMode(int mode);

    String name;                     // at most kMaxNameLength characters
    std::uint32_t skinFlags = 15;    // owned car skins, bit n = skin n
    std::uint32_t helmetFlags = 15;  // owned helmets
    std::uint32_t uniformFlags = 15; // owned uniforms
    std::int32_t currSkin = 0;
    std::int32_t currHelmet = 0;
    std::int32_t currUniform = 0;
    std::uint32_t progress[kWorldBankCount] = {}; // per bank, bit n = level n completed
    // Bit b: bank b unlocked (2..8, set by completeLevel); bit 28: some bank's level 9 was done.
    std::uint32_t unlockFlags = 0;
    std::int32_t timePlayed = 0;
    std::int32_t timesPlayed = 0;
    std::int32_t levelsCompleted = 0;
    std::int32_t totalScore = 0;
    std::uint32_t infoFlags = 0;    // help pages already shown
    std::int32_t batSpeed = 128;    // bat sensitivity 0..255
    bool dirty = true;              // changed since the last save
    std::int32_t camera = 0;        // camera preset 0..8
    std::int32_t score = 0;         // of the game in progress
    std::int32_t lives = kNewLives; // of the game in progress; below 0: no game in progress
    std::int32_t extraLives = 0;    // gained in the game in progress
    std::int32_t currBank = -1;
    std::int32_t currLevel = -1;
    std::int32_t returnBank = -1; // -1: no detour
    std::int32_t returnLevel = -1;
    std::int32_t lastPlayed = -1;  // bank last played
    std::int32_t continueMode = 1; // 1: next incomplete level; 0: levels in order
    std::unique_ptr<Profile> next; // link of gProfileList

protected:
    // Bits of the loaded levels of bank b; 0 outside 0..8.
    static std::uint32_t bankMask(int bank);
    static bool isLoadedLevel(int level, int bank);
    bool bankComplete(int bank) const;
    // First level of bank b not completed, among levels 0..limit - 1 of the bank; -1 when none.
    int firstIncompleteLevel(int bank, int limit) const;
    bool searchNextIncomplete(int& level, int& bank, int lastPlayedLimit) const;
};

// The file of a profile: "<start directory>/profiles/" and the existing file named
// "<name>.twp" without regard to case, else "<name>.twp" spelled as given. Empty when name is
// not a plain name of at most Profile::kMaxNameLength characters (isPlainName).
std::string profileFilePath(std::string_view name);
// "<start directory>/profiles".
std::string profileFolder();
// Reads the value store of a profile file at path into store, refusing a missing or unreadable
// file, one over Profile::kMaxFileBytes and a store that fails its check (never NameMismatch).
ProfileFileStatus readProfileStore(const std::string& path, ValueStore& store);
