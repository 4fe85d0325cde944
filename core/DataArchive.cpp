#include "core/DataArchive.h"

#include "core/ArchiveFormat.h"
#include "core/Exception.h"
#include "core/Stream.h"
#include "os/files/Files.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::unique_ptr<std::uint8_t[]> allocateBytes(std::size_t n) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]);
}

std::uint32_t bigEndianWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Inflates the whole gzip file into buffer; size is the number of bytes produced. The length
// word of the header (word 1) is read as soon as it is inflated: a word above kArchiveMaxBytes
// ends the reading at once, and no more than the word plus one read block is inflated, so a
// stream that runs on past its stated length costs no more than that. False for a file that
// cannot be opened, is not gzip, is damaged, does not fit in memory or breaks those limits.
bool inflateFile(const char* path, std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& size) {
    gzFile file = gzopen(path, "rb");
    if (!file)
        return false;
    std::size_t capacity = kArchiveInitialBuffer;
    buffer = allocateBytes(capacity);
    size = 0;
    std::size_t stated = kArchiveMaxBytes;  // the length word once it is known
    bool knowStated = false;
    bool ok = buffer != nullptr;
    while (ok) {
        const int got = gzread(file, buffer.get() + size, kArchiveReadBlock);
        if (got < 0) {
            ok = false;  // a damaged stream (bad data, bad check value)
            break;
        }
        if (got == 0)
            break;
        size += std::size_t(got);
        if (!knowStated && size >= 8) {
            stated = bigEndianWord(buffer.get() + 4 * kArchiveWordTotalLength);
            knowStated = true;
            if (stated > kArchiveMaxBytes) {
                ok = false;
                break;
            }
        }
        if (size > stated) {
            ok = false;  // more than the header says: the check after loading would refuse it
            break;
        }
        if (capacity - size < kArchiveReadBlock) {
            const std::size_t grown = std::min(capacity * 2, stated + kArchiveReadBlock);
            std::unique_ptr<std::uint8_t[]> bigger = allocateBytes(grown);
            if (!bigger) {
                ok = false;
                break;
            }
            std::memcpy(bigger.get(), buffer.get(), size);
            buffer = std::move(bigger);
            capacity = grown;
        }
    }
    // zlib passes a file without a gzip header through unchanged; that is not an archive.
    if (ok && gzdirect(file))
        ok = false;
    // A stream cut short reads without an error; only gzclose reports it (Z_BUF_ERROR).
    if (gzclose(file) != Z_OK)
        ok = false;
    if (!ok) {
        buffer.reset();
        size = 0;
    }
    return ok;
}

// True when every stored file of the subtree lies inside [dataBase, size).
bool filesInside(const ArchiveEntry& folder, std::uint64_t dataBase, std::uint64_t size) {
    for (const ArchiveEntry* entry = folder.firstChild.get(); entry;
         entry = entry->nextSibling.get()) {
        if (entry->isFolder()) {
            if (!filesInside(*entry, dataBase, size))
                return false;
        } else if (dataBase + entry->offset + entry->length > size) {
            return false;
        }
    }
    return true;
}

} // namespace

ArchiveEntry::~ArchiveEntry() {
    std::unique_ptr<ArchiveEntry> next = std::move(nextSibling);
    while (next)
        next = std::move(next->nextSibling);
}

const ArchiveEntry* ArchiveEntry::findChild(const char* childName) const {
    for (const ArchiveEntry* child = firstChild.get(); child; child = child->nextSibling.get()) {
        if (child->name.equalsNoCase(childName))
            return child;
    }
    return nullptr;
}

std::unique_ptr<ArchiveEntry> readArchiveEntry(Stream& stream, std::size_t& entries, int depth) {
    const std::uint8_t type = stream.readU8();
    ArchiveEntry::Kind kind;
    if (type == std::uint8_t(ArchiveRecordType::File))
        kind = ArchiveEntry::Kind::File;
    else if (type == std::uint8_t(ArchiveRecordType::Folder))
        kind = ArchiveEntry::Kind::Folder;
    else
        return nullptr;  // the end of the enclosing folder (or a type we do not know)

    if (kind == ArchiveEntry::Kind::Folder && depth > kArchiveMaxDepth)
        throw IOException();
    if (++entries > kArchiveMaxEntries)
        throw IOException();
    auto entry = std::make_unique<ArchiveEntry>(kind);
    const int nameLength = stream.readU16();
    char* text = entry->name.buffer(nameLength + 1);
    stream.readBytes(text, nameLength);
    for (int i = 0; i < nameLength; ++i)
        text[i] = char(std::uint8_t(text[i]) ^ kArchiveNameKey);
    text[nameLength] = '\0';

    if (kind == ArchiveEntry::Kind::File) {
        entry->length = stream.readU32();
        entry->offset = stream.readU32();
        return entry;
    }
    // Each entry goes in front of the ones read before it: a folder lists its entries in reverse
    // record order, and with duplicate names the later record wins.
    while (std::unique_ptr<ArchiveEntry> child = readArchiveEntry(stream, entries, depth + 1)) {
        child->parent = entry.get();
        child->nextSibling = std::move(entry->firstChild);
        entry->firstChild = std::move(child);
    }
    return entry;
}

bool DataArchive::load(const char* path) {
    close();
    if (!path)
        return false;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t size = 0;
    if (!inflateFile(path, buffer, size))
        return false;

    try {
        // Only the bytes actually inflated are parsed, never the rest of the buffer.
        MemoryStream stream(buffer.get(), 0, int(size));
        stream.useBigEndian();
        std::uint32_t header[kArchiveHeaderWords];
        header[0] = stream.readU32();
        header[1] = stream.readU32();
        if (header[kArchiveWordTotalLength] != size)
            return false;
        for (int i = 2; i < kArchiveHeaderWords; ++i)
            header[i] = stream.readU32();
        const std::size_t dataBase = header[kArchiveWordDataBase];
        if (dataBase < kArchiveHeaderBytes || dataBase > size)
            return false;

        std::size_t entries = 0;
        std::unique_ptr<ArchiveEntry> root = readArchiveEntry(stream, entries, 0);
        if (!root || !root->isFolder() || !filesInside(*root, dataBase, size))
            return false;

        m_buffer = std::move(buffer);
        m_size = size;
        m_dataBase = dataBase;
        m_root = std::move(root);
        return true;
    } catch (const IOException&) {
        return false;  // the partial tree and the buffer are freed on the way out
    }
}

std::unique_ptr<Stream> DataArchive::open(const char* path, const ArchiveEntry* folder) const {
    if (!path)
        return nullptr;
    if (!m_root) {
        // Loose files: joined to the start directory, never by changing the working folder,
        // which other threads share.
        std::FILE* file = os::openDataFileForRead(os::startDirectory(), path);
        if (!file)
            return nullptr;
        auto stream = std::make_unique<FileStream>(file, true);
        stream->useLittleEndian();
        return stream;
    }

    const ArchiveEntry* current = folder ? folder : m_root.get();
    const char* rest = path;
    for (;;) {
        const char* separator = std::strchr(rest, kArchivePathSeparator);
        if (!separator) {
            const ArchiveEntry* entry = current->findChild(rest);
            if (!entry || !entry->isFile())
                return nullptr;
            auto stream = std::make_unique<MemoryStream>(
                m_buffer.get() + m_dataBase + entry->offset, 0, int(entry->length));
            stream->useLittleEndian();
            return stream;
        }
        const std::size_t n = std::size_t(separator - rest);
        if (n > kArchiveMaxComponent)
            return nullptr;
        char component[kArchiveMaxComponent + 1];
        std::memcpy(component, rest, n);
        component[n] = '\0';
        const ArchiveEntry* child = current->findChild(component);
        if (!child || !child->isFolder())
            return nullptr;
        current = child;
        rest = separator + 1;
    }
}

void DataArchive::close() {
    m_root.reset();
    m_buffer.reset();
    m_size = 0;
    m_dataBase = 0;
}
