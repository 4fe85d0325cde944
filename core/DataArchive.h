#pragma once

#include "core/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Stream;

// One stored file or folder of the data archive (layout in core/ArchiveFormat.h).
class ArchiveEntry {
public:
    enum class Kind : std::uint8_t { File, Folder };

    explicit ArchiveEntry(Kind entryKind) : kind(entryKind) {}
    // Frees the children and the following siblings (siblings in a loop, so a folder of any
    // length cannot exhaust the stack).
    ~ArchiveEntry();
    ArchiveEntry(const ArchiveEntry&) = delete;
    ArchiveEntry& operator=(const ArchiveEntry&) = delete;

    bool isFolder() const { return kind == Kind::Folder; }
    bool isFile() const { return kind == Kind::File; }

    // The first child whose name equals name without regard to ASCII case, or null (always null
    // for a file).
    const ArchiveEntry* findChild(const char* childName) const;

    Kind kind;
    ArchiveEntry* parent = nullptr;             // not owned; null at the root
    std::unique_ptr<ArchiveEntry> firstChild;   // null for a file and for an empty folder
    std::unique_ptr<ArchiveEntry> nextSibling;  // next entry of the same folder
    String name;
    // Files only: the stored bytes at dataBase + offset, length bytes long. Checked against the
    // archive's size when it is loaded.
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The packed data file "data.bwp", read whole into memory. Files are opened by relative paths with
// backslash separators ("Music\theme.mid"), matched without regard to case. With no archive
// loaded, the same paths open loose files under the start directory instead.
class DataArchive {
public:
    DataArchive() = default;
    ~DataArchive() { close(); }
    DataArchive(const DataArchive&) = delete;
    DataArchive& operator=(const DataArchive&) = delete;

    // Inflates the gzip file at path and parses its header and directory; any archive held
    // before is closed first. False, with nothing kept, for a missing or non-gzip file, a damaged
    // gzip stream, a failed allocation, a length word above kArchiveMaxBytes (refused before the
    // rest is inflated), a length word that differs from the inflated size, a directory cut
    // short, nested deeper than kArchiveMaxDepth or of more than kArchiveMaxEntries records,
    // and a data base or stored file outside the inflated bytes.
    bool load(const char* path);

    // Opens the file at path, relative to folder (a folder entry of this archive) or to the root
    // when folder is null. The stream reads little-endian; it points into the archive's memory
    // and must not be used after close(). Null for a missing path or one that names a folder.
    // With no archive loaded: the loose file of that path under os::startDirectory(), matched
    // without regard to case (folder is then ignored); null when it is missing or when the path
    // is absolute or has a "." or ".." component.
    std::unique_ptr<Stream> open(const char* path, const ArchiveEntry* folder = nullptr) const;

    // Frees the entry tree and the buffer; the archive is then empty, as after construction.
    void close();

    bool isLoaded() const { return m_root != nullptr; }
    // The root folder, or null when nothing is loaded.
    const ArchiveEntry* root() const { return m_root.get(); }
    // Inflated bytes held.
    std::size_t size() const { return m_size; }
    // Offset in the buffer from which stored files' offsets count.
    std::size_t dataBase() const { return m_dataBase; }

private:
    std::unique_ptr<std::uint8_t[]> m_buffer;  // the whole inflated file; null when empty
    std::size_t m_size = 0;
    std::size_t m_dataBase = 0;
    std::unique_ptr<ArchiveEntry> m_root;
};

// Reads one entry record and, for a folder, its nested records, from a big-endian stream; depth is
// the folder depth of the record (0 for the root). entries counts the file and folder records
// read so far, across calls. Null at an end record and for an unknown record type. Throws
// IOException when the stream ends inside a record, a folder lies deeper than kArchiveMaxDepth
// or entries would pass kArchiveMaxEntries.
std::unique_ptr<ArchiveEntry> readArchiveEntry(Stream& stream, std::size_t& entries,
                                               int depth = 0);
