/*
 * Keeps the best times and scores in one global linked list and moves them to and from a registry
 * value. A finished level comes in through recordCompletion, which either improves the list entry
 * for a current player or shifts the level's own recent times. Lookups create what they do not
 * find, so a search can lengthen the list. Loading replaces the whole list and opens the way for
 * saving; at shut-down the list is saved before it is freed.
 */
#include "shell/LevelRecords.h"

#include <vector>

#include "core/Exception.h"
#include "core/Stream.h"
#include "game/PlayState.h"
#include "level/Level.h"
#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "shell/MessageBox.h"
#include "shell/ProfileList.h"
#include "shell/RecordFormat.h"
#include "shell/Tooltip.h"

using namespace recordformat;

std::unique_ptr<LevelRecord> gLevelRecords;
bool gLevelRecordsLoaded = false;

namespace {

// Whole seconds of a level clock reading, kept inside the range of the level's time fields.
std::uint32_t wholeSeconds(float seconds) {
    // Negated so that NaN also gives 0. The cap below keeps the cast in range: 4000000000 fits in
    // 32 bits, whose largest value is 4294967295.
    if (!(seconds > 0.0f)) {
        return 0;
    }
    return seconds < 4.0e9f ? std::uint32_t(seconds) : 4000000000u;
}

} // namespace

LevelRecord& findLevelRecord(std::uint32_t key) {
    for (LevelRecord* r = gLevelRecords.get(); r != nullptr; r = r->next.get()) {
        if (r->key == key) {
            return *r;
        }
    }
    auto record = std::make_unique<LevelRecord>();
    record->key = key;
    record->next = std::move(gLevelRecords);
    gLevelRecords = std::move(record);
    return *gLevelRecords;
}

bool updateLevelRecord(std::uint32_t key, float time, std::uint32_t score, const char* holder,
                       bool persist) {
    LevelRecord& r = findLevelRecord(key);
    bool changed = false;
    // Time and score are judged separately but share one persist flag, which the latest
    // improvement sets. On a new record (300 seconds, 10000 points) a run of 250 seconds with 8000
    // points takes only the time, and the score keeps its default holder.
    if (r.bestTime == 0.0f || r.bestTime > time) {
        r.bestTime = time;
        r.timeHolder.assign(holder);
        r.persist = persist ? 1 : 0;
        changed = true;
    }
    if (r.bestScore == 0 || r.bestScore < score) {
        r.bestScore = score;
        r.scoreHolder.assign(holder);
        r.persist = persist ? 1 : 0;
        return true;
    }
    return changed;
}

void saveLevelRecords() {
    if (!gLevelRecordsLoaded) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (const LevelRecord* r = gLevelRecords.get(); r != nullptr; r = r->next.get()) {
        if (r->persist == 0) {
            continue;
        }
        appendU32(bytes, r->key);
        appendFloat(bytes, r->bestTime);
        appendU32(bytes, r->bestScore);
        appendShortText(bytes, r->timeHolder);
        appendShortText(bytes, r->scoreHolder);
    }
    RegistryKey key(kAppRegistryKey, true);
    ValueStore store;
    store.setBytes(kLevelRecordsEntry, bytes.data(), static_cast<int>(bytes.size()));
    store.saveToRegistry(key, kLevelRecordsValue);
}

LevelRecordsStatus loadLevelRecords() {
    RegistryKey key(kAppRegistryKey, true);
    return loadLevelRecords(key);
}

LevelRecordsStatus loadLevelRecords(RegistryKey& key) {
    freeLevelRecords();
    // Set before the first return, so that a first run, which finds no value, can still save its
    // records later.
    gLevelRecordsLoaded = true;
    if (key.valueSize(kLevelRecordsValue) < 0) {
        return LevelRecordsStatus::Missing;
    }
    ValueStore store;
    if (!store.loadFromRegistry(key, kLevelRecordsValue)) {
        return LevelRecordsStatus::Refused;
    }
    const ValueStore::Entry* entry = store.find(kLevelRecordsEntry);
    if (entry == nullptr || entry->length <= 0) {
        return LevelRecordsStatus::Loaded;
    }
    MemoryStream stream(entry->data.get(), 0, entry->length);
    stream.useLittleEndian();
    try {
        while (stream.remaining() > 0) {
            // A key stored twice fills the same record again, so the later copy wins. New keys go
            // to the front, which reverses the stored order.
            LevelRecord& r = findLevelRecord(stream.readU32());
            r.bestTime = stream.readFloat();
            r.bestScore = stream.readU32();
            r.timeHolder = readShortText(stream);
            r.scoreHolder = readShortText(stream);
            r.persist = 1;
        }
    } catch (const IOException&) {
        freeLevelRecords();
        return LevelRecordsStatus::Damaged;
    }
    return LevelRecordsStatus::Loaded;
}

void freeLevelRecords() {
    // Unlinked one by one so a long list is not freed by recursion.
    while (gLevelRecords) {
        // The move detaches the next record before the old head is deleted, so each deletion frees
        // a single record.
        gLevelRecords = std::move(gLevelRecords->next);
    }
}

LevelRecordsStatus loadLevelRecordsAtStart() {
    const LevelRecordsStatus status = loadLevelRecords();
    setTooltipText(nullptr);
    return status;
}

void saveAndFreeLevelRecords() {
    // Must come before the freeing: the loaded flag stays set, so saving an emptied list would
    // overwrite the stored records with nothing.
    saveLevelRecords();
    freeMessageAnswer();
    freeLevelRecords();
}

bool recordCompletion(Level& level, float time, std::uint32_t score) {
    const Profile* const player = gProfileList.current();
    if (player != nullptr &&
        (gPlayMode == PlayMode::WorldGame || gPlayMode == PlayMode::UserLevel)) {
        return updateLevelRecord(level.id, time, score, player->name.c_str(),
                                 !player->isEditorProfile());
    }
    level.earlierTime = level.previousTime;
    level.previousTime = level.lastTime;
    level.lastTime = wholeSeconds(time);
    // The newest time weighs half: an old mean of 40 and a time of 51 give 45.5, stored as 45.
    level.meanTime = level.meanTime == 0 ? wholeSeconds(time)
                                         : wholeSeconds((float(level.meanTime) + time) / 2.0f);
    return false;
}
