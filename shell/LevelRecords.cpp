#include "shell/LevelRecords.h"

#include <cstring>
#include <vector>

#include "core/Exception.h"
#include "core/Stream.h"
#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"

std::unique_ptr<LevelRecord> gLevelRecords;
bool gLevelRecordsLoaded = false;

namespace {

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void appendName(std::vector<std::uint8_t>& out, const String& name) {
    const std::string_view text = name.view();
    const std::size_t n = text.size() < 255 ? text.size() : 255;
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

String readName(Stream& stream) {
    const int n = stream.readU8();
    char bytes[256];
    stream.readBytes(bytes, n);
    bytes[n] = '\0';
    return String(std::string_view(bytes, static_cast<std::size_t>(n)));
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
        std::uint32_t timeBits = 0;
        std::memcpy(&timeBits, &r->bestTime, sizeof timeBits);
        appendU32(bytes, timeBits);
        appendU32(bytes, r->bestScore);
        appendName(bytes, r->timeHolder);
        appendName(bytes, r->scoreHolder);
    }
    RegistryKey key(kAppRegistryKey, true);
    ValueStore store;
    store.setBytes(kLevelRecordsEntry, bytes.data(), static_cast<int>(bytes.size()));
    store.saveToRegistry(key, kLevelRecordsValue);
}

void loadLevelRecords() {
    freeLevelRecords();
    gLevelRecordsLoaded = true;
    RegistryKey key(kAppRegistryKey, true);
    ValueStore store;
    store.loadFromRegistry(key, kLevelRecordsValue);
    const ValueStore::Entry* entry = store.find(kLevelRecordsEntry);
    if (entry == nullptr || entry->length <= 0) {
        return;
    }
    MemoryStream stream(entry->data.get(), 0, entry->length);
    stream.useLittleEndian();
    try {
        while (stream.remaining() > 0) {
            LevelRecord& r = findLevelRecord(stream.readU32());
            r.bestTime = stream.readFloat();
            r.bestScore = stream.readU32();
            r.timeHolder = readName(stream);
            r.scoreHolder = readName(stream);
            r.persist = 1;
        }
    } catch (const IOException&) {
        freeLevelRecords();
    }
}

void freeLevelRecords() {
    // Unlinked one by one so a long list is not freed by recursion.
    while (gLevelRecords) {
        gLevelRecords = std::move(gLevelRecords->next);
    }
}

void saveAndFreeLevelRecords() {
    saveLevelRecords();
    freeLevelRecords();
}
