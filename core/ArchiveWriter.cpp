/*
 * Turns a folder on disk into the bytes of a data archive, and lists the contents of a loaded one.
 * Packing first scans the tree into PackEntry nodes, then works out sizes and counts from those
 * nodes, and only then writes header, directory and file data in that order. The size pass has to
 * come first because the header holds the data base and the total length. The directory pass also
 * fixes the order in which file data follows, so offsets and bytes agree. Compression and the
 * write to disk happen once the whole image is in memory.
 */
#include "core/ArchiveWriter.h"

#include "core/ArchiveFormat.h"
#include "core/DataArchive.h"
#include "core/String.h"
#include "os/files/Files.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// One file or folder found on disk, in the order it will be written.
struct PackEntry {
    // Stays empty for the root, whose record has a name length of 0.
    std::string name;
    bool folder = false;
    fs::path source;
    // Taken during the scan and used for every later size and offset; appendFile refuses a file
    // that no longer matches it.
    std::uint64_t size = 0;
    // In byte order of their names once scanFolder has succeeded.
    std::vector<PackEntry> children;
};

// Folds ASCII letters only, as the archive's name lookup does; other bytes stay as they are.
std::string foldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}

// Fills folder.children recursively. depth is that of folder itself, 0 for the root, so subfolders
// are accepted down to depth 64, the deepest the reader takes.
bool scanFolder(const fs::path& path, int depth, PackEntry& folder, std::string& error) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        error = "cannot read folder " + path.string() + ": " + ec.message();
        return false;
    }
    // A failed increment sets ec and turns the iterator into the end iterator, so a listing error
    // leaves the loop and is caught by the test after it.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        PackEntry entry;
        entry.source = it->path();
        entry.name = entry.source.filename().string();
        // Both follow symbolic links.
        const bool isFolder = fs::is_directory(entry.source, ec);
        const bool isFile = !isFolder && fs::is_regular_file(entry.source, ec);
        if (!isFolder && !isFile) {
            error = entry.source.string() + " is neither a file nor a folder";
            return false;
        }
        // DataArchive::open splits paths at each backslash, so such a name would be looked up as a
        // folder and a child.
        if (entry.name.find(kArchivePathSeparator) != std::string::npos) {
            error = entry.source.string() + ": a name with a backslash cannot be opened";
            return false;
        }
        if (entry.name.size() > kArchiveMaxNameBytes) {
            error = entry.source.string() + ": name too long";
            return false;
        }
        entry.folder = isFolder;
        if (isFolder) {
            if (depth + 1 > kArchiveMaxDepth) {
                error = entry.source.string() + ": folders nested too deep";
                return false;
            }
            if (!scanFolder(entry.source, depth + 1, entry, error))
                return false;
        } else {
            entry.size = fs::file_size(entry.source, ec);
            if (ec) {
                error = "cannot read " + entry.source.string() + ": " + ec.message();
                return false;
            }
        }
        folder.children.push_back(std::move(entry));
    }
    if (ec) {
        error = "cannot read folder " + path.string() + ": " + ec.message();
        return false;
    }

    // Directory iteration has no defined order; sorting is what makes the output repeatable.
    std::sort(folder.children.begin(), folder.children.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    // "Readme" and "README" both fold to "readme", so the second insert fails and the folder is
    // refused.
    std::set<std::string> folded;
    for (const PackEntry& child : folder.children) {
        if (!folded.insert(foldCase(child.name)).second) {
            error = path.string() + ": two names differ only in case near " + child.name;
            return false;
        }
    }
    return true;
}

// Must count exactly what putRecords writes, since the data base is computed from it. A file named
// "a.txt" takes 1 + 2 + 5 + 4 + 4 = 16 bytes; a root holding just that file takes 3 + 16 + 1 = 20.
std::uint64_t recordBytes(const PackEntry& entry) {
    std::uint64_t bytes = 1 + 2 + entry.name.size();
    if (!entry.folder)
        return bytes + 4 + 4;
    for (const PackEntry& child : entry.children)
        bytes += recordBytes(child);
    return bytes + 1;  // the end record
}

// Sums in 64 bits, so the caller can test the total against the limit before anything is narrowed
// to u32.
std::uint64_t storedBytes(const PackEntry& entry) {
    if (!entry.folder)
        return entry.size;
    std::uint64_t bytes = 0;
    for (const PackEntry& child : entry.children)
        bytes += storedBytes(child);
    return bytes;
}

// Adds to the caller's counters without resetting them and leaves out the folder it is given.
void countEntries(const PackEntry& folder, std::uint32_t& files, std::uint32_t& folders) {
    for (const PackEntry& child : folder.children) {
        if (child.folder) {
            ++folders;
            countEntries(child, files, folders);
        } else {
            ++files;
        }
    }
}

void putU8(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
}

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU8(out, value >> 8);
    putU8(out, value);
}

// The high half goes first, and the casts in putU8 drop surplus upper bits: 0x12345678 becomes 12
// 34 56 78.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, value >> 16);
    putU16(out, value);
}

// Writes the records of entry; files are appended to order with their offsets counted on.
void putRecords(std::vector<std::uint8_t>& out, const PackEntry& entry, std::uint32_t& offset,
                std::vector<const PackEntry*>& order) {
    putU8(out, std::uint32_t(entry.folder ? ArchiveRecordType::Folder : ArchiveRecordType::File));
    putU16(out, std::uint32_t(entry.name.size()));
    for (const char c : entry.name)
        putU8(out, std::uint8_t(c) ^ kArchiveNameKey);
    if (!entry.folder) {
        putU32(out, std::uint32_t(entry.size));
        putU32(out, offset);
        // Offsets count from the data base: files of 10 and 5 bytes get offsets 0 and 10, and the
        // next file 15. Pushing to order in the same step keeps the data in the sequence these
        // offsets assume.
        offset += std::uint32_t(entry.size);
        order.push_back(&entry);
        return;
    }
    for (const PackEntry& child : entry.children)
        putRecords(out, child, offset, order);
    putU8(out, std::uint32_t(ArchiveRecordType::End));
}

// Appends one file's bytes at the end of out. On failure out keeps the enlarged size, and the
// caller discards it.
bool appendFile(std::vector<std::uint8_t>& out, const PackEntry& entry, std::string& error) {
    std::FILE* file = std::fopen(entry.source.c_str(), "rb");
    if (!file) {
        error = "cannot open " + entry.source.string();
        return false;
    }
    const std::size_t at = out.size();
    out.resize(at + std::size_t(entry.size));
    const std::size_t got = entry.size ? std::fread(out.data() + at, 1, entry.size, file) : 0;
    // The file must still hold exactly the bytes counted when the folder was scanned.
    const bool exact = got == entry.size && std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    if (!exact) {
        error = entry.source.string() + " changed or could not be read while packing";
        return false;
    }
    return true;
}

// Adds to files, folders and bytes across the whole recursion, so the caller sets them to 0 once.
void describeFolder(const ArchiveEntry& folder, int depth, std::string& out, int& files,
                    int& folders, std::uint64_t& bytes) {
    std::vector<const ArchiveEntry*> children;
    for (const ArchiveEntry* child = folder.firstChild.get(); child;
         child = child->nextSibling.get())
        children.push_back(child);
    // The reader puts each entry in front of the earlier ones, so siblings arrive in reverse
    // record order and are sorted again here; entries with equal names keep their list order.
    std::stable_sort(children.begin(), children.end(),
                     [](const ArchiveEntry* a, const ArchiveEntry* b) {
                         return a->name.view() < b->name.view();
                     });
    for (const ArchiveEntry* child : children) {
        out.append(std::size_t(depth) * 2, ' ');
        out += printableName(child->name.view());
        if (child->isFolder()) {
            out += "\\\n";
            ++folders;
            describeFolder(*child, depth + 1, out, files, folders, bytes);
        } else {
            out += "  " + std::to_string(child->length) + "\n";
            ++files;
            bytes += child->length;
        }
    }
}

} // namespace

// image is left empty on every failure. An empty folder is valid and gives 28 bytes: a 24-byte
// header and a 4-byte root record.
bool buildArchiveImage(const std::string& folder, std::vector<std::uint8_t>& image,
                       std::string& error) {
    image.clear();
    PackEntry root;
    root.folder = true;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + " is not a folder";
        return false;
    }
    if (!scanFolder(folder, 0, root, error))
        return false;

    // With the 20-byte directory of a single "a.txt", file data starts at 24 + 20 = 44.
    const std::uint64_t dataBase = kArchiveHeaderBytes + recordBytes(root);
    const std::uint64_t total = dataBase + storedBytes(root);
    // Passing this test guarantees that the casts to u32 below, and the offsets in the records,
    // lose nothing.
    if (total > kArchiveMaxBytes) {
        error = folder + ": " + std::to_string(total) + " bytes is more than an archive can hold";
        return false;
    }

    std::uint32_t files = 0;
    std::uint32_t folders = 0;  // the root not counted
    countEntries(root, files, folders);
    // The extra 1 is the root, which the reader counts too, so at most 16383 entries fit below it.
    if (std::uint64_t(files) + folders + 1 > kArchiveMaxEntries) {
        error = folder + ": " + std::to_string(files + folders) +
                " entries are more than an archive can hold";
        return false;
    }

    image.reserve(std::size_t(total));
    std::uint32_t header[kArchiveHeaderWords] = {};
    header[kArchiveWordMagic] = kArchiveMagic;
    header[kArchiveWordTotalLength] = std::uint32_t(total);
    header[kArchiveWordFileCount] = files;
    header[kArchiveWordFolderCount] = folders;
    header[kArchiveWordDataBase] = std::uint32_t(dataBase);
    header[kArchiveWordReserved] = 0;
    for (const std::uint32_t word : header)
        putU32(image, word);

    std::uint32_t offset = 0;
    // Points into the tree under root, which must not change until the file data has been
    // appended.
    std::vector<const PackEntry*> order;
    putRecords(image, root, offset, order);
    for (const PackEntry* entry : order) {
        if (!appendFile(image, *entry, error)) {
            image.clear();
            return false;
        }
    }
    return true;
}

bool compressArchiveImage(const std::vector<std::uint8_t>& image,
                          std::vector<std::uint8_t>& compressed) {
    compressed.clear();
    z_stream z{};
    // windowBits 15 + 16 asks for the gzip wrapper; without deflateSetHeader zlib writes a
    // header with time 0 and no name, so the output depends on the input bytes alone.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives the worst-case size for these settings, which lets a single deflate call
    // with Z_FINISH complete the stream; any result other than Z_STREAM_END counts as failure.
    compressed.resize(deflateBound(&z, uLong(image.size())));
    z.next_in = const_cast<Bytef*>(image.data());
    z.avail_in = uInt(image.size());
    z.next_out = compressed.data();
    z.avail_out = uInt(compressed.size());
    const int result = deflate(&z, Z_FINISH);
    const std::size_t written = compressed.size() - z.avail_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END) {
        compressed.clear();
        return false;
    }
    compressed.resize(written);
    return true;
}

// outPath is touched only after the image has been built and compressed, so a failure in either
// step leaves it alone.
bool packArchive(const std::string& folder, const std::string& outPath, std::string& error) {
    std::vector<std::uint8_t> image;
    if (!buildArchiveImage(folder, image, error))
        return false;
    std::vector<std::uint8_t> compressed;
    if (!compressArchiveImage(image, compressed)) {
        error = "compression failed";
        return false;
    }
    if (!os::writeFileAtomically(outPath, compressed.data(), compressed.size())) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}

// Gives an empty string, without a totals line, when no archive is loaded.
std::string describeArchive(const DataArchive& archive) {
    std::string out;
    if (!archive.root())
        return out;
    int files = 0;
    int folders = 0;
    std::uint64_t bytes = 0;
    describeFolder(*archive.root(), 0, out, files, folders, bytes);
    out += std::to_string(files) + " files, " + std::to_string(folders) + " folders, " +
           std::to_string(bytes) + " bytes\n";
    return out;
}
