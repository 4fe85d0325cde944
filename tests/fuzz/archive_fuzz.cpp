// Fuzz target for the data archive reader. Input that starts with the gzip magic is loaded as it
// is; anything else is taken as the inflated bytes of an archive and compressed first, so that
// mutations reach the header and directory checks and not only the gzip layer. Every file of an
// accepted archive is opened and read whole.
#include "core/ArchiveWriter.h"
#include "core/DataArchive.h"
#include "core/Stream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// One scratch file per process, removed at exit.
struct ScratchFile {
    ScratchFile()
        : path((std::filesystem::temp_directory_path() /
                ("tw_archive_fuzz_" + std::to_string(std::random_device{}()) + ".bwp"))
                   .string()) {}
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};

void readFolder(const DataArchive& archive, const ArchiveEntry& folder) {
    for (const ArchiveEntry* e = folder.firstChild.get(); e; e = e->nextSibling.get()) {
        if (e->parent != &folder)
            std::abort();
        if (e->isFolder()) {
            readFolder(archive, *e);
            continue;
        }
        if (std::uint64_t(archive.dataBase()) + e->offset + e->length > archive.size())
            std::abort();
        if (std::unique_ptr<Stream> stream = archive.open(e->name.c_str(), &folder)) {
            std::vector<std::uint8_t> bytes(std::size_t(stream->remaining()));
            if (!bytes.empty())
                stream->readBytes(bytes.data(), int(bytes.size()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFile scratch;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size < 2 || data[0] != 0x1F || data[1] != 0x8B) {
        std::vector<std::uint8_t> packed;
        if (!compressArchiveImage(bytes, packed))
            return 0;
        bytes.swap(packed);
    }
    std::FILE* file = std::fopen(scratch.path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!written)
        return 0;

    DataArchive archive;
    if (archive.load(scratch.path.c_str())) {
        if (!archive.root() || !archive.root()->isFolder())
            std::abort();
        readFolder(archive, *archive.root());
    } else if (archive.root() || archive.size() != 0) {
        std::abort();
    }
    return 0;
}
