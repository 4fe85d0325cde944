// bwpack: packs a folder into a data archive, or lists one.
//
//   bwpack pack <folder> <out.bwp>   the same tree always gives the same bytes
//   bwpack list <file.bwp>           the stored tree with file sizes
//
// Exits with 0 on success, 1 on failure and 2 on a usage error.
#include "core/ArchiveWriter.h"
#include "core/DataArchive.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: bwpack pack <folder> <out.bwp>\n"
                         "       bwpack list <file.bwp>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) {
        std::string error;
        if (!packArchive(argv[2], argv[3], error)) {
            std::fprintf(stderr, "bwpack: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
        DataArchive archive;
        if (!archive.load(argv[2])) {
            std::fprintf(stderr, "bwpack: %s is not a readable archive\n", argv[2]);
            return 1;
        }
        const std::string listing = describeArchive(archive);
        std::fputs(listing.c_str(), stdout);
        return 0;
    }
    return usage();
}
