/*
 * Keeps a ranked table of names and scores in memory and moves it to and from a single registry
 * value. save turns the rows into bytes with rowBytes and wraps them in a value store; load
 * unwraps the store and passes the bytes to readRows. insert finds its place by walking down from
 * the top, so it relies on descending scores and keeps them that way.
 */
#include "shell/HighScoreTable.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "shell/RecordFormat.h"

HighScoreTable gHighScores;

void HighScoreTable::reset() {
    for (int i = 0; i < kRowCount; ++i) {
        rows[i].name.assign(kDefaultName);
        rows[i].score = (kRowCount - i) * 1000;
    }
}

int HighScoreTable::insert(const char* name, std::int32_t score) {
    int place = 0;
    // On the default rows a score of 7000 passes 10000 down to 7000 and gets place 4; a score of
    // 1000 passes all ten.
    while (place < kRowCount && rows[place].score >= score) {
        ++place;
    }
    if (place == kRowCount) {
        return -1;
    }
    // Works from the bottom up so that each row is copied before it is overwritten.
    for (int i = kRowCount - 1; i > place; --i) {
        rows[i] = rows[i - 1];
    }
    rows[place].name.assign(name);
    rows[place].score = score;
    return place;
}

std::vector<std::uint8_t> HighScoreTable::rowBytes() const {
    std::vector<std::uint8_t> bytes;
    for (const HighScoreEntry& row : rows) {
        recordformat::appendU32(bytes, std::uint32_t(row.score));
        recordformat::appendShortText(bytes, row.name);
    }
    return bytes;
}

HighScoreStatus HighScoreTable::readRows(std::span<const std::uint8_t> bytes) {
    reset();
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    stream.useLittleEndian();
    try {
        // Empty input never enters the loop and counts as Loaded with the defaults. The row test
        // comes before the read, so an eleventh row is never written past the array.
        for (int row = 0; stream.remaining() > 0; ++row) {
            if (row == kRowCount) {
                reset();
                return HighScoreStatus::Damaged;
            }
            const auto score = std::int32_t(stream.readU32());
            rows[row].name = recordformat::readShortText(stream);
            rows[row].score = score;
        }
    } catch (const IOException&) {
        reset();
        return HighScoreStatus::Damaged;
    }
    return HighScoreStatus::Loaded;
}

HighScoreStatus HighScoreTable::load(RegistryKey& key) {
    reset();
    if (key.valueSize(kValueName) < 0) {
        return HighScoreStatus::Missing;
    }
    ValueStore store;
    if (!store.loadFromRegistry(key, kValueName)) {
        return HighScoreStatus::Refused;
    }
    const ValueStore::Entry* const entry = store.find(kEntryName);
    // Without this test an empty entry would reach readRows and come back as Loaded.
    if (entry == nullptr || entry->length <= 0) {
        return HighScoreStatus::Missing;
    }
    return readRows({entry->data.get(), std::size_t(entry->length)});
}

bool HighScoreTable::save(RegistryKey& key) const {
    const std::vector<std::uint8_t> bytes = rowBytes();
    ValueStore store;
    store.setBytes(kEntryName, bytes.data(), int(bytes.size()));
    return store.saveToRegistry(key, kValueName);
}
