/*
 * Keeps named byte blocks in a singly linked list and turns the whole list into one checked,
 * scrambled blob and back. The typed getters and setters meet in find and setBytes, and a getter
 * asked for a missing name stores its default, so reading can change the store. Saving runs
 * makeBlob, which writes the records, puts the check word in front and scrambles last; loading
 * undoes this in unprotect, which unscrambles, compares the check word and only then parses. A
 * load merges into the list: entries already present win over records of the same name, so clear
 * must come first where the blob is to replace them.
 */
#include "platform/ValueStore.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/Exception.h"
#include "core/Stream.h"
#include "platform/RegistryKey.h"

namespace {

constexpr std::uint8_t kScrambleStart = 0xA7;

// The casts to 16 bits drop the bits that the shift and the products push out. No bytes give
// 0x1F2E4D3C, the word of an empty store; the single byte 0x01 gives high 0xC693 and low 0xDF01,
// so 0xC693DF01.
std::uint32_t checkWord(const std::uint8_t* bytes, std::size_t size) {
    std::uint16_t high = 0x1F2E;
    std::uint16_t low = 0x4D3C;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        high = std::uint16_t(high * 31u + b);
        if (b != 0) {
            low = std::uint16_t(((low << 5) | (low >> 11)) ^ b);
            low = std::uint16_t(low + 0x3779u);
        }
    }
    return std::uint32_t(high) << 16 | low;
}

// Depends on the index modulo 256 only, so the sequence repeats every 256 bytes; index 5 gives
// 0x138, cut to 0x38.
std::uint8_t scrambleKey(std::size_t index) {
    return std::uint8_t(index * 0x3Bu + 0x11u);
}

// For an empty store the first byte is 0x3C: 0x3C ^ 0xA7 = 0x9B, plus key 0x11 gives 0xAC, and the
// state becomes 0xF0 for the next byte.
void scramble(std::span<std::uint8_t> blob) {
    std::uint8_t state = kScrambleStart;
    for (std::size_t i = 0; i < blob.size(); ++i) {
        const auto c = std::uint8_t((blob[i] ^ state) + scrambleKey(i));
        blob[i] = c;
        state = std::uint8_t(state * 5u + c + 1u);
    }
}

void unscramble(std::span<std::uint8_t> blob) {
    std::uint8_t state = kScrambleStart;
    for (std::size_t i = 0; i < blob.size(); ++i) {
        // The scrambled byte is kept before it is overwritten, because the state has to advance
        // from the same value that scramble used.
        const std::uint8_t c = blob[i];
        blob[i] = std::uint8_t(std::uint8_t(c - scrambleKey(i)) ^ state);
        state = std::uint8_t(state * 5u + c + 1u);
    }
}

// Has to treat names as equal exactly when find does, since readRecords relies on it to keep names
// unique.
std::string foldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return folded;
}

} // namespace

ValueStore::~ValueStore() {
    clear();
}

void ValueStore::clear() {
    // Unlinked one by one, so a long list never recurses through its destructors.
    while (m_head) {
        // The move assignment takes next out of the old head before deleting that head, so the
        // rest of the list survives and each deleted entry has a null next.
        m_head = std::move(m_head->next);
    }
}

ValueStore::Entry* ValueStore::find(const char* name) const {
    for (Entry* entry = m_head.get(); entry; entry = entry->next.get()) {
        if (entry->name.equalsNoCase(name)) {
            return entry;
        }
    }
    return nullptr;
}

// Does not look for an existing name; callers must have ruled out a duplicate first.
ValueStore::Entry* ValueStore::addEntry(const char* name) {
    auto entry = std::make_unique<Entry>();
    entry->name.assign(name);
    entry->next = std::move(m_head);
    m_head = std::move(entry);
    return m_head.get();
}

int ValueStore::sizeOf(const char* name) const {
    const Entry* const entry = find(name);
    return entry ? entry->length : 0;
}

int ValueStore::getInt(const char* name, int defaultValue) {
    const Entry* const entry = find(name);
    if (!entry) {
        setInt(name, defaultValue);
        return defaultValue;
    }
    if (entry->length < 4) {
        return defaultValue;
    }
    // Built byte by byte, so the result does not depend on the machine's byte order: FE FF FF FF
    // gives -2. Bytes after the fourth are ignored.
    const std::uint8_t* const d = entry->data.get();
    return int(std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 |
               std::uint32_t(d[3]) << 24);
}

void ValueStore::getString(String& out, const char* name, const char* defaultValue) {
    const Entry* const entry = find(name);
    if (!entry) {
        setString(name, defaultValue);
        out.assign(defaultValue);
        return;
    }
    const char* const text = reinterpret_cast<const char*>(entry->data.get());
    // An entry of length 0 may have no buffer at all, so memchr is called only when there are
    // bytes to search.
    const std::size_t n = entry->length > 0 ? std::size_t(entry->length) : 0;
    const void* const zero = n ? std::memchr(text, 0, n) : nullptr;
    const std::size_t length = zero ? std::size_t(static_cast<const char*>(zero) - text) : n;
    out = String(std::string_view(text, length));
}

int ValueStore::getBytes(const char* name, void* destination, int destinationSize,
                         const void* defaultData, int defaultSize) {
    const Entry* entry = find(name);
    if (!entry) {
        // The clamp to 0 keeps setBytes from refusing a negative size, so the second find cannot
        // return null. A destination larger than the entry keeps its remaining bytes unchanged.
        setBytes(name, defaultData, std::max(defaultSize, 0));
        entry = find(name);
    }
    const int count = std::min(std::max(destinationSize, 0), entry->length);
    if (count > 0) {
        std::memcpy(destination, entry->data.get(), std::size_t(count));
    }
    return 1;
}

// The data must not lie in the entry's own buffer: growing frees that buffer before the copy, and
// memcpy allows no overlap. Size 0 keeps the entry with length 0.
int ValueStore::setBytes(const char* name, const void* data, int size) {
    if (size < 0) {
        return 0;
    }
    Entry* entry = find(name);
    if (!entry) {
        entry = addEntry(name);
    }
    if (entry->capacity < size) {
        entry->data = std::make_unique<std::uint8_t[]>(std::size_t(size));
        entry->capacity = size;
    }
    entry->length = size;
    if (size > 0) {
        std::memcpy(entry->data.get(), data, std::size_t(size));
    }
    return 1;
}

void ValueStore::setInt(const char* name, int value) {
    const auto number = std::uint32_t(value);
    const std::uint8_t bytes[4] = {std::uint8_t(number), std::uint8_t(number >> 8),
                                   std::uint8_t(number >> 16), std::uint8_t(number >> 24)};
    setBytes(name, bytes, 4);
}

// A null text is stored like an empty one, as a single zero byte, so the entry's length is at
// least 1.
void ValueStore::setString(const char* name, const char* text) {
    if (text == nullptr) {
        text = "";
    }
    setBytes(name, text, int(std::strlen(text) + 1));
}

bool ValueStore::writeRecords(Stream& stream) const {
    try {
        for (const Entry* entry = m_head.get(); entry; entry = entry->next.get()) {
            const int n = entry->name.length();
            stream.writeU32(std::uint32_t(n));
            stream.writeBytes(entry->name.c_str(), n);
            stream.writeU32(std::uint32_t(entry->length));
            if (entry->length != 0) {
                stream.writeBytes(entry->data.get(), entry->length);
            }
        }
    } catch (const IOException&) {
        return false;
    }
    return true;
}

bool ValueStore::readRecords(Stream& stream) {
    // Seeded with the names already in the list, so one lookup per record finds duplicates without
    // walking the list each time.
    std::unordered_set<std::string> names;
    for (const Entry* entry = m_head.get(); entry; entry = entry->next.get()) {
        names.insert(foldedName(entry->name.view()));
    }
    try {
        std::string name;
        while (stream.remaining() > 0) {
            // Lengths come from the blob: each is checked against what is left before anything
            // is allocated for it.
            const std::uint32_t n = stream.readU32();
            if (!stream.fits(n)) {
                throw IOException();
            }
            name.resize(n);
            stream.readBytes(name.data(), int(n));
            const std::uint32_t d = stream.readU32();
            if (!stream.fits(d)) {
                throw IOException();
            }
            const auto stored = String(std::string_view(name.data(), name.size()));
            if (!names.insert(foldedName(stored.view())).second) {
                // Skips the duplicate's data so that the next read starts at a record boundary;
                // seek counts from the stream's origin, hence the subtraction.
                stream.seek(stream.position - stream.origin + int(d));
                continue;
            }
            Entry* const entry = addEntry(stored.c_str());
            entry->data = std::make_unique<std::uint8_t[]>(d);
            entry->capacity = int(d);
            entry->length = int(d);
            stream.readBytes(entry->data.get(), int(d));
        }
    } catch (const IOException&) {
        return false;
    }
    return true;
}

bool ValueStore::makeBlob(std::vector<std::uint8_t>& out) const {
    out.clear();
    // Summed in 64 bits and tested after each entry, because the stream takes its size as an int.
    // One entry with a 3-byte name and an int needs 4 + 8 + 3 + 4 = 19 bytes.
    std::int64_t size = 4;
    for (const Entry* entry = m_head.get(); entry; entry = entry->next.get()) {
        size += 8 + std::int64_t(entry->name.length()) + entry->length;
        if (size > INT_MAX) {
            return false;
        }
    }
    out.resize(std::size_t(size));
    MemoryStream stream(out.data(), 0, int(size), true);
    try {
        // Reserves the first 4 bytes; the check word can be computed only once the records behind
        // it are written.
        stream.writeU32(0);
    } catch (const IOException&) {
        out.clear();
        return false;
    }
    if (!writeRecords(stream)) {
        out.clear();
        return false;
    }
    const std::uint32_t check = checkWord(out.data() + 4, out.size() - 4);
    stream.seek(0);
    stream.writeU32(check);
    scramble(out);
    return true;
}

int ValueStore::saveToFile(std::FILE* file) const {
    std::vector<std::uint8_t> blob;
    if (!makeBlob(blob)) {
        return 0;
    }
    // The blob counts as one item, so a partial write gives 0. The bytes may still sit in the C
    // library's buffer, so a late failure shows only when the file is flushed or closed.
    return int(std::fwrite(blob.data(), blob.size(), 1, file));
}

bool ValueStore::saveToRegistry(RegistryKey& key, const char* valueName) const {
    std::vector<std::uint8_t> blob;
    // A blob that cannot be built stops before writeBinary, leaving the stored value as it was.
    return makeBlob(blob) && key.writeBinary(valueName, blob.data(), int(blob.size()));
}

bool ValueStore::loadFromFile(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file);
    // The size is checked before the buffer is allocated. An empty file passes here, skips fread
    // and is refused by unprotect as too short.
    if (size < 0 || size > kMaxBlobFile || std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(blob.data(), std::size_t(size), 1, file) != 1) {
        return false;
    }
    return unprotect(blob);
}

bool ValueStore::loadFromRegistry(RegistryKey& key, const char* valueName) {
    const int size = key.valueSize(valueName);
    if (size < 0) {
        return false;
    }
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(size));
    const int read = key.readBinary(valueName, blob.data(), size, nullptr, 0);
    if (read <= 0) {
        return false;
    }
    // Cut to the bytes actually read, since surplus zeros at the end would enter the check word.
    blob.resize(std::size_t(read));
    return unprotect(blob);
}

// The blob stays unscrambled even when refused, so the same buffer cannot be passed in a second
// time.
bool ValueStore::unprotect(std::span<std::uint8_t> blob) {
    unscramble(blob);
    if (blob.size() < 4 || blob.size() > std::size_t(INT_MAX)) {
        return false;
    }
    MemoryStream stream(blob.data(), 0, int(blob.size()));
    const std::uint32_t stored = stream.readU32();
    if (stored != checkWord(blob.data() + 4, blob.size() - 4)) {
        return false;
    }
    // Reading the check word has left the stream at offset 4, where the first record starts. A
    // blob of just 4 bytes has no records and loads successfully.
    return readRecords(stream);
}
