#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/String.h"

class RegistryKey;

struct HighScoreEntry {
    HighScoreEntry() = default; // empty name, score 0
    String name;
    std::int32_t score = 0;
};

// What reading a stored high-score table came to.
enum class HighScoreStatus {
    Loaded,  // every stored row was read
    Missing, // no value, or a value store without data
    Refused, // the value store failed its check
    Damaged, // a row was cut or there were more than ten: the defaults stand
};

// The ten best scores, best first. Stored as the registry value "hsData": a value store (see
// platform/ValueStore.h) with one entry "hsData" holding the ten rows in order, little-endian,
// each an s32 score, a u8 name length n and n name bytes (names cut to 255 bytes).
class HighScoreTable {
public:
    static constexpr int kRowCount = 10;
    static constexpr const char* kValueName = "hsData";
    static constexpr const char* kEntryName = "hsData";
    static constexpr const char* kDefaultName = "Brindlewick";

    HighScoreTable() { reset(); }

    // The default rows: "Brindlewick" with 10000, 9000, ... 1000.
    void reset();
    // Enters a score: place 0..9 of the first row with a lower score (an equal score goes below
    // it), the rows from there moving down one and the last dropping out; -1 when it does not
    // enter.
    int insert(const char* name, std::int32_t score);

    // The rows in stored form, exactly sum(5 + name length) bytes.
    std::vector<std::uint8_t> rowBytes() const;
    // Resets the table, then reads rows from bytes into rows 0, 1, 2 ... until they end; rows
    // not present keep their defaults. A cut row or an eleventh row resets the table again and
    // gives Damaged.
    HighScoreStatus readRows(std::span<const std::uint8_t> bytes);
    // Resets the table, then reads it from the value "hsData" of key; missing or damaged
    // values leave the defaults (whole, never partly read).
    HighScoreStatus load(RegistryKey& key);
    // Stores the table as "hsData"; false when the store cannot be written.
    bool save(RegistryKey& key) const;

    HighScoreEntry rows[kRowCount];
};

extern HighScoreTable gHighScores;
