/*
 * Pins down the byte format and lookup rules of ValueStore, using fixed blobs and blobs built by
 * hand here. appendU32 and appendRecord lay plain records behind four spare bytes, and protect
 * fills those with the check word and scrambles the whole, so a case can hand unprotect a
 * well-sealed blob with odd records inside. names and dataOf read the entry list directly, because
 * the getters add a missing name to the store. Order matters throughout: a new entry goes to the
 * front of the list, and a save walks the list from there.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "tests/support/TempConfigHome.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The blob of a store filled with setInt("lives", 3), setString("name", "Wisp") and
// setBytes("raw", {00 FF 10}), in that order.
const Bytes kGoldenBlob = {
    0x48, 0xA4, 0x13, 0x10, 0xEA, 0xC9, 0x12, 0xDC, 0x9A, 0x2F, 0x94, 0x76, 0xA7,
    0xD2, 0xE8, 0x80, 0x5D, 0x59, 0x16, 0xD0, 0x54, 0x80, 0x3A, 0x57, 0xD6, 0xD6,
    0xEE, 0x7B, 0xF6, 0xEC, 0x99, 0x24, 0x2C, 0x11, 0x62, 0xF1, 0x41, 0x4E, 0xB0,
    0x7C, 0x37, 0x31, 0xDB, 0x44, 0x9B, 0xF6, 0x40, 0x10, 0x01, 0xCD, 0x9A, 0x7C,
};
// The blob of an empty store.
const Bytes kEmptyBlob = {0xAC, 0x09, 0x1B, 0x63};

// The call order fixes the bytes: raw, set last, heads the list and becomes the first record of
// the blob, then name, then lives. Swapping two calls breaks the match with kGoldenBlob.
void fillGoldenStore(ValueStore& store) {
    store.setInt("lives", 3);
    store.setString("name", "Wisp");
    const std::uint8_t raw[3] = {0x00, 0xFF, 0x10};
    store.setBytes("raw", raw, 3);
}

// The blob arithmetic as the header documents it, written out again here so that crafted blobs
// can be made: the check word over plain[4..], then the scramble.
Bytes protect(Bytes plain) {
    // Two 16-bit halves run over the bytes after the check word. A zero byte still multiplies high
    // by 31 but leaves low as it was, so zeros count in one half only.
    std::uint16_t high = 0x1F2E;
    std::uint16_t low = 0x4D3C;
    for (std::size_t i = 4; i < plain.size(); ++i) {
        const std::uint8_t b = plain[i];
        high = std::uint16_t(high * 31 + b);
        if (b) {
            low = std::uint16_t((std::uint16_t(low << 5) | (low >> 11)) ^ b);
            low = std::uint16_t(low + 0x3779);
        }
    }
    const std::uint32_t check = std::uint32_t(high) << 16 | low;
    for (int i = 0; i < 4; ++i) {
        plain[std::size_t(i)] = std::uint8_t(check >> (8 * i));
    }
    // The scramble takes in the check word too, and state depends on the scrambled bytes so far,
    // so the loop must run front to back. With no records the check is 0x1F2E4D3C, stored as 3C 4D
    // 2E 1F: byte 0 gives (3C ^ A7) + 11 = AC and state F0, byte 1 gives (4D ^ F0) + 4C = 109, cut
    // to 09, as in kEmptyBlob.
    std::uint8_t state = 0xA7;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto c = std::uint8_t((plain[i] ^ state) + std::uint8_t(i * 0x3B + 0x11));
        plain[i] = c;
        state = std::uint8_t(state * 5 + c + 1);
    }
    return plain;
}

void appendU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(v >> (8 * i)));
    }
}

// Neither string gets a terminator here: the lengths alone bound them, so data that should end in
// a zero has to bring it along, as std::string("Wisp", 5) does.
void appendRecord(Bytes& out, const std::string& name, const std::string& data) {
    appendU32(out, std::uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    appendU32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Names of the store's entries in list order.
std::vector<std::string> names(const ValueStore& store) {
    std::vector<std::string> out;
    for (const ValueStore::Entry* e = store.first(); e; e = e->next.get()) {
        out.emplace_back(e->name.c_str());
    }
    return out;
}

std::string dataOf(const ValueStore& store, const char* name) {
    const ValueStore::Entry* const e = store.find(name);
    return e ? std::string(reinterpret_cast<const char*>(e->data.get()), std::size_t(e->length))
             : "<missing>";
}

Bytes blobOf(const ValueStore& store) {
    Bytes blob;
    EXPECT_TRUE(store.makeBlob(blob));
    return blob;
}

} // namespace

TEST(ValueStore, SavesTheGoldenBlob) {
    ValueStore store;
    fillGoldenStore(store);
    EXPECT_EQ(blobOf(store), kGoldenBlob);

    // The same bytes follow from the documented layout and arithmetic.
    Bytes plain(4, 0);
    // Records of 14, 17 and 17 bytes after the 4 for the check word make the 52 bytes of
    // kGoldenBlob.
    appendRecord(plain, "raw", std::string("\x00\xff\x10", 3));
    appendRecord(plain, "name", std::string("Wisp", 5));
    appendRecord(plain, "lives", std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(protect(plain), kGoldenBlob);

    ValueStore empty;
    EXPECT_EQ(blobOf(empty), kEmptyBlob);
}

TEST(ValueStore, LoadsTheGoldenBlobInReverseOrder) {
    ValueStore store;
    Bytes blob = kGoldenBlob;
    ASSERT_TRUE(store.unprotect(blob));
    EXPECT_EQ(names(store), (std::vector<std::string>{"lives", "name", "raw"}));
    EXPECT_EQ(store.getInt("lives", -1), 3);
    String text;
    store.getString(text, "name", "");
    EXPECT_STREQ(text.c_str(), "Wisp");
    EXPECT_EQ(dataOf(store, "raw"), std::string("\x00\xff\x10", 3));

    ValueStore empty;
    blob = kEmptyBlob;
    EXPECT_TRUE(empty.unprotect(blob));
    EXPECT_EQ(empty.first(), nullptr);
}

TEST(ValueStore, SaveOrderIsNewestFirstAndALoadReversesIt) {
    ValueStore store;
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.setInt("c", 3);
    EXPECT_EQ(names(store), (std::vector<std::string>{"c", "b", "a"}));
    // The blob holds c, b, a. A load puts each record in front of the one before, so a ends up
    // first, and it takes a second save and load to get the original order back.
    Bytes blob = blobOf(store);
    ValueStore loaded;
    ASSERT_TRUE(loaded.unprotect(blob));
    EXPECT_EQ(names(loaded), (std::vector<std::string>{"a", "b", "c"}));
}

// Tries 52 offsets with 255 wrong values each. The entry set beforehand shows that a refusal
// leaves the old contents in place, not just that nothing is added.
TEST(ValueStore, EverySingleByteChangeIsRefusedAndChangesNothing) {
    for (std::size_t at = 0; at < kGoldenBlob.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            if (value == kGoldenBlob[at]) {
                continue;
            }
            Bytes blob = kGoldenBlob;
            blob[at] = std::uint8_t(value);
            ValueStore store;
            store.setInt("kept", 5);
            ASSERT_FALSE(store.unprotect(blob)) << "offset " << at << " value " << value;
            ASSERT_EQ(names(store), std::vector<std::string>{"kept"});
        }
    }
}

TEST(ValueStore, EveryTruncatedBlobIsRefused) {
    for (std::size_t size = 0; size < kGoldenBlob.size(); ++size) {
        Bytes blob(kGoldenBlob.begin(), kGoldenBlob.begin() + std::ptrdiff_t(size));
        ValueStore store;
        EXPECT_FALSE(store.unprotect(blob)) << "size " << size;
        EXPECT_EQ(store.first(), nullptr) << "size " << size;
    }
}

// Blobs with a valid check word but damaged records: lengths from the blob are checked before
// anything is allocated, and the complete records before the damage stay.
TEST(ValueStore, DamagedRecordsBehindAValidCheckWord) {
    struct Row {
        const char* what;
        Bytes plain;
        bool result;
        std::vector<std::string> names;
    };
    std::vector<Row> rows;
    const auto start = [] { return Bytes(4, 0); };
    {
        Bytes p = start();
        appendRecord(p, "one", "1");
        // Read as a signed 32-bit number this is -16, so a plain "larger than the rest" test on an
        // int would let it through.
        appendU32(p, 0xFFFFFFF0u); // name length far beyond the blob
        rows.push_back({"huge name length", p, false, {"one"}});
    }
    {
        Bytes p = start();
        appendRecord(p, "one", "1");
        appendU32(p, 2);
        p.push_back('n');
        p.push_back('m');
        // The largest 32-bit int: adding a positive offset to it overflows, so the length has to
        // be compared with the bytes left.
        appendU32(p, 0x7FFFFFFFu); // data length far beyond the blob
        p.push_back('d');
        rows.push_back({"huge data length", p, false, {"one"}});
    }
    {
        Bytes p = start();
        appendRecord(p, "one", "1");
        appendRecord(p, "two", "22");
        p.resize(p.size() - 1); // the last record lacks a byte
        rows.push_back({"record cut short", p, false, {"one"}});
    }
    {
        Bytes p = start();
        appendRecord(p, "one", "1");
        p.push_back(0); // three bytes too few for a length
        rows.push_back({"stray byte", p, false, {"one"}});
    }
    {
        Bytes p = start();
        appendRecord(p, "dup", "first");
        appendRecord(p, "other", "x");
        // Matches dup, as names are compared without case. On a load the earlier entry wins and
        // the later data is dropped, whereas setBytes on an existing name replaces the data.
        appendRecord(p, "DUP", "second");
        rows.push_back({"duplicate name", p, true, {"other", "dup"}});
    }
    {
        Bytes p = start();
        appendRecord(p, "", "");
        rows.push_back({"empty record", p, true, {""}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes blob = protect(row.plain);
        ValueStore store;
        EXPECT_EQ(store.unprotect(blob), row.result);
        EXPECT_EQ(names(store), row.names);
    }
    // Index 4 is the duplicate-name row, so a row put in before it must change this number too.
    Bytes blob = protect(rows[4].plain);
    ValueStore store;
    ASSERT_TRUE(store.unprotect(blob));
    EXPECT_EQ(dataOf(store, "dup"), "first");
}

TEST(ValueStore, GetIntOfAShortEntryGivesTheDefaultAndKeepsTheEntry) {
    ValueStore store;
    // Two bytes are too few for an int. Padded with zeros they would read as 7, and the 99 shows
    // that this is not done.
    const std::uint8_t two[2] = {7, 0};
    store.setBytes("short", two, 2);
    EXPECT_EQ(store.getInt("short", 99), 99);
    EXPECT_EQ(store.sizeOf("short"), 2);
    EXPECT_EQ(dataOf(store, "short"), std::string("\x07\x00", 2));

    // Missing: the default is added as 4 little-endian bytes.
    EXPECT_EQ(store.getInt("missing", -2), -2);
    EXPECT_EQ(dataOf(store, "missing"), std::string("\xfe\xff\xff\xff", 4));
    store.setInt("missing", 0x01020304);
    EXPECT_EQ(store.getInt("MISSING", 0), 0x01020304);
}

TEST(ValueStore, GetStringStopsAtTheLengthOrTheFirstZero) {
    const struct {
        const char* what;
        std::string data;
        const char* expected;
    } rows[] = {
        {"terminated", std::string("Wisp", 5), "Wisp"},
        {"no terminator", "abc", "abc"},
        {"zero inside", std::string("ab\0cd", 5), "ab"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ValueStore store;
        store.setBytes("t", row.data.data(), int(row.data.size()));
        // The old text shows that the result replaces what out held. An entry that exists does not
        // fall back to "default", even with no bytes in it.
        String out("previous");
        store.getString(out, "t", "default");
        EXPECT_STREQ(out.c_str(), row.expected);
    }
}

TEST(ValueStore, GetStringOfAMissingNameAddsTheDefault) {
    ValueStore store;
    String out;
    store.getString(out, "player", "Nobody");
    EXPECT_STREQ(out.c_str(), "Nobody");
    EXPECT_EQ(dataOf(store, "player"), std::string("Nobody", 7));
    // Differs only in case, so the entry just added answers and "Other" is not used.
    store.getString(out, "Player", "Other");
    EXPECT_STREQ(out.c_str(), "Nobody");
}

TEST(ValueStore, GetBytesCopiesWhatFitsAndAddsTheDefaultWhenMissing) {
    ValueStore store;
    const std::uint8_t fallback[5] = {1, 2, 3, 4, 5};
    std::uint8_t out[3] = {};
    // There is room for 3 bytes in out, yet the whole default of 5 is stored; the result is 1, not
    // a byte count.
    EXPECT_EQ(store.getBytes("b", out, 3, fallback, 5), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "\x01\x02\x03");
    EXPECT_EQ(store.sizeOf("b"), 5);

    std::uint8_t wide[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const std::uint8_t two[2] = {6, 7};
    store.setBytes("b", two, 2);
    // The 2 stored bytes win over the fallback, and the rest of wide is not cleared: wide[2] keeps
    // its 9.
    EXPECT_EQ(store.getBytes("b", wide, 8, fallback, 5), 1);
    EXPECT_EQ(wide[0], 6);
    EXPECT_EQ(wide[1], 7);
    EXPECT_EQ(wide[2], 9);
}

TEST(ValueStore, AShorterSetKeepsTheBufferAndALongerOneReplacesIt) {
    ValueStore store;
    store.setBytes("x", "abcdefgh", 8);
    // The entry stays put through later sets of its name, so this pointer serves to the end. Its
    // buffer is kept only while the data fits: 3 bytes go into the capacity of 8, 10 do not, and
    // buffer must not be read after that.
    const ValueStore::Entry* const entry = store.find("x");
    const std::uint8_t* const buffer = entry->data.get();
    store.setBytes("X", "xyz", 3);
    EXPECT_EQ(entry->length, 3);
    EXPECT_EQ(entry->capacity, 8);
    EXPECT_EQ(entry->data.get(), buffer);
    EXPECT_EQ(dataOf(store, "x"), "xyz");
    store.setBytes("x", "0123456789", 10);
    EXPECT_EQ(entry->capacity, 10);
    EXPECT_EQ(dataOf(store, "x"), "0123456789");
    EXPECT_EQ(names(store), std::vector<std::string>{"x"});
}

TEST(ValueStore, RoundTripsThroughAFileAndTheRegistry) {
    ValueStore store;
    fillGoldenStore(store);
    store.setString("long", std::string(3000, 'q').c_str());

    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(store.saveToFile(file), 1);
    ValueStore fromFile;
    // The test does not rewind after the save, so the load succeeds only if the two calls see to
    // the file position between them.
    EXPECT_TRUE(fromFile.loadFromFile(file));
    std::fclose(file);
    EXPECT_EQ(names(fromFile), (std::vector<std::string>{"lives", "name", "raw", "long"}));
    EXPECT_EQ(dataOf(fromFile, "long"), std::string(3000, 'q') + '\0');

    std::FILE* const emptyFile = std::tmpfile();
    ValueStore none;
    EXPECT_FALSE(none.loadFromFile(emptyFile));
    std::fclose(emptyFile);

    // Has to be set up before the key is opened. Being declared first, it is also destroyed after
    // the key, so the test's values stay out of the user's own configuration.
    TempConfigHome home;
    RegistryKey key("Software\\Kettlebrook\\TumbleWisp", true);
    EXPECT_TRUE(store.saveToRegistry(key, "scData"));
    ValueStore fromRegistry;
    EXPECT_TRUE(fromRegistry.loadFromRegistry(key, "scData"));
    EXPECT_EQ(names(fromRegistry), names(fromFile));
    EXPECT_FALSE(fromRegistry.loadFromRegistry(key, "hsData"));
}
