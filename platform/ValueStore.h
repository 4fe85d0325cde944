#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "core/String.h"

class RegistryKey;
class Stream;

// A small keyed container of named byte blocks with typed get and set, saved whole as one
// protected blob: to a file (player profiles) or to a binary value of the settings store (level
// records, high scores).
//
// Names are unique and compare without regard to ASCII case. An int is stored as its 4 bytes,
// little-endian; a text with its terminating zero.
//
// Blob layout, all integers little-endian, before scrambling:
//
//   offset 0   u32 check word, over bytes 4 to the end
//   offset 4   one record per entry in list order (most recently added first):
//              u32 name length n (no terminator), n name bytes, u32 data length d, d data bytes
//
// so a blob is 4 + sum(8 + n + d) bytes, and an empty store saves as 4 bytes.
//
// Check word, over the bytes b of offsets 4..end in order (16-bit arithmetic, wrapping):
//   high = 0x1F2E, then for every byte:          high = high * 31 + b
//   low  = 0x4D3C, then for every non-zero byte: low  = rotateLeft(low, 5) ^ b, low += 0x3779
//   check word = high << 16 | low
// A change of any one byte always changes `high` (31 is odd, so it is invertible mod 2^16).
//
// Scrambling, once the check word is in place: every byte p at offset i (from 0, check word
// included), first to last, with an 8-bit state s that starts at 0xA7 (8-bit arithmetic):
//   c = (p ^ s) + (i * 0x3B + 0x11);   s = s * 5 + c + 1
// Unscrambling runs c -> p = (c - (i * 0x3B + 0x11)) ^ s in the same order with the same state
// update (from the scrambled byte). This is tamper evidence against accidental damage and casual
// editing, not secrecy: anyone with this comment can rebuild a blob.
//
// Loading refuses a blob whose check word does not match, adding nothing. A record whose lengths
// run past the end of the blob stops the load (the complete records before it stay) without
// anything being allocated for it, and of two records with the same name the first is kept.
class ValueStore {
public:
    // The largest blob file that is read.
    static constexpr long kMaxBlobFile = 64L << 20;

    struct Entry {
        String name;
        int length = 0;   // bytes of data in use
        int capacity = 0; // bytes allocated at data
        std::unique_ptr<std::uint8_t[]> data;
        std::unique_ptr<Entry> next;
    };

    ValueStore() = default;
    ~ValueStore();
    ValueStore(const ValueStore&) = delete;
    ValueStore& operator=(const ValueStore&) = delete;

    // Frees every entry.
    void clear();
    // The first entry (the most recently added); entries link through `next`.
    const Entry* first() const { return m_head.get(); }

    // The entry of that name, or null.
    Entry* find(const char* name) const;
    // Data length of the entry, 0 when missing.
    int sizeOf(const char* name) const;
    // The first 4 data bytes as an int. When missing, a 4-byte entry holding the default is
    // added and the default returned; an entry shorter than 4 bytes gives the default and is
    // left as it is.
    int getInt(const char* name, int defaultValue);
    // The entry's data as text, up to its length or its first zero byte. When missing, an entry
    // holding the default with its terminating zero is added and out = the default.
    void getString(String& out, const char* name, const char* defaultValue);
    // Copies min(destinationSize, entry length) bytes to destination. When missing, an entry
    // holding the defaultSize bytes at defaultData is added first. Returns 1.
    int getBytes(const char* name, void* destination, int destinationSize, const void* defaultData,
                 int defaultSize);
    // Finds or adds the entry and stores size bytes; a buffer smaller than size is replaced by
    // one of exactly size bytes, a larger one is kept. Returns 1 (0 for a negative size).
    int setBytes(const char* name, const void* data, int size);
    void setInt(const char* name, int value);
    // Stores text with its terminating zero.
    void setString(const char* name, const char* text);

    // The records of every entry in list order; false when the stream is too short.
    bool writeRecords(Stream& stream) const;
    // Records until the stream's end, each added at the front (a load reverses the saved
    // order). False at a damaged record; the entries read before it stay.
    bool readRecords(Stream& stream);

    // The whole protected blob; false (out empty) when the store is too large to save.
    bool makeBlob(std::vector<std::uint8_t>& out) const;
    // Writes the blob to an open file in one block: the fwrite result, 1 when written.
    int saveToFile(std::FILE* file) const;
    // Stores the blob as a binary value; false when it cannot be written.
    bool saveToRegistry(RegistryKey& key, const char* valueName) const;

    // Reads an open file whole (from its start) and loads it as a blob.
    bool loadFromFile(std::FILE* file);
    // Loads a blob stored as a value; false when it is missing, empty or refused.
    bool loadFromRegistry(RegistryKey& key, const char* valueName);
    // Unscrambles blob in place, checks it and reads its records. False when it is shorter than
    // 4 bytes or its check word does not match (nothing is added), or when a record is damaged.
    bool unprotect(std::span<std::uint8_t> blob);

private:
    Entry* addEntry(const char* name);

    std::unique_ptr<Entry> m_head;
};
