#pragma once

#include <cstdint>
#include <memory>

#include "core/String.h"

class Level;
class RegistryKey;

// The best time and best score of every level, with the names of the players who set them, keyed
// by the level id. The records persist as the registry value "scData" under the game's key: a
// value store with one entry "best" holding, little-endian, per record with the persist flag set:
// u32 key, f32 best time, u32 best score, u8 length and the bytes of the time holder, u8 length and
// the bytes of the score holder. Main thread only.
struct LevelRecord {
    static constexpr float kDefaultTime = 300.0f; // seconds
    static constexpr std::uint32_t kDefaultScore = 10000;
    static constexpr const char* kDefaultHolder = "Brindlewick";

    std::uint32_t persist = 0; // written to the registry
    std::uint32_t key = 0;     // the level id
    float bestTime = kDefaultTime;
    std::uint32_t bestScore = kDefaultScore;
    String timeHolder{kDefaultHolder};
    String scoreHolder{kDefaultHolder};
    std::unique_ptr<LevelRecord> next; // newest first
};

// Every record, newest first; empty before loading.
extern std::unique_ptr<LevelRecord> gLevelRecords;
// Set once loadLevelRecords has run. Saving writes nothing before that, so a run that ended
// before its records were read (a failed load, quitting during the start-up images) leaves the
// stored records as they were.
extern bool gLevelRecordsLoaded;

// The registry value and its entry.
constexpr const char* kLevelRecordsValue = "scData";
constexpr const char* kLevelRecordsEntry = "best";

// The record with that key, or a new one with the defaults put at the front of the list.
LevelRecord& findLevelRecord(std::uint32_t key);
// Takes a time below the best (or any time when the best is 0) and a score above the best (or
// any score when the best is 0) for holder, setting persist to the argument with each; equal
// values change nothing. True when either changed.
bool updateLevelRecord(std::uint32_t key, float time, std::uint32_t score, const char* holder,
                       bool persist);
// Writes every persisting record to "scData"; nothing while the records were never loaded.
// Holder names are cut to 255 bytes. A registry that cannot be written loses nothing in memory.
void saveLevelRecords();
// What reading the stored records came to.
enum class LevelRecordsStatus {
    Loaded,  // every stored record was read (possibly none)
    Missing, // no "scData" value
    Refused, // the value store failed its check
    Damaged, // a record was cut: no record was kept
};

// Replaces the list by the records stored in "scData" (none when the value is missing or fails
// its check); a block cut inside a record loads no records at all. Marks the records loaded.
LevelRecordsStatus loadLevelRecords();
// The same from an open key (which is not created when it is missing).
LevelRecordsStatus loadLevelRecords(RegistryKey& key);
// Deletes every record; the list is empty afterwards.
void freeLevelRecords();
// The build's step: loadLevelRecords, then no tooltip.
LevelRecordsStatus loadLevelRecordsAtStart();
// The shut-down step: saves, forgets the message box's answer callback, then frees the records.
void saveAndFreeLevelRecords();

// A level finished in time seconds with score points. With a current profile in play mode 0
// (the world game) or 2 (a user level set) the level's record is updated for the player,
// persisting unless the player is the editor profile; true when it changed. Otherwise (no
// player, or a test play from the editor) only the level's own times move on (earlier =
// previous, previous = last, last = time, mean = time when it was 0, else the mean of it and
// the old mean; stored in whole seconds); false.
bool recordCompletion(Level& level, float time, std::uint32_t score);
