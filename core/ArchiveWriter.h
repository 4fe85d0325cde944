#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DataArchive;

// Packing a folder tree into a data archive (layout in core/ArchiveFormat.h). The output depends
// only on the names and bytes of the files: entries are written in byte order of their names,
// and the gzip header carries no time and no file name, so packing the same tree twice gives the
// same bytes.

// Builds the inflated archive of every regular file and folder under folder (which becomes the
// root; symbolic links are followed). False with a message in error for a folder that cannot be
// read, an entry that is neither a file nor a folder, a name that holds a backslash or is longer
// than a record can hold, two names of one folder that differ only in case (only one could be
// opened), folders nested deeper than kArchiveMaxDepth, more than kArchiveMaxEntries entries (the root
// counted) or a total above kArchiveMaxBytes.
bool buildArchiveImage(const std::string& folder, std::vector<std::uint8_t>& image,
                       std::string& error);

// Compresses an inflated archive into one gzip stream (level 9, time 0, no name). False when zlib
// fails.
bool compressArchiveImage(const std::vector<std::uint8_t>& image,
                          std::vector<std::uint8_t>& compressed);

// Packs folder into a gzip archive at outPath, replacing it atomically (a failure leaves any old
// file as it was). False with a message in error.
bool packArchive(const std::string& folder, const std::string& outPath, std::string& error);

// A listing of a loaded archive: one line per entry, indented two spaces per folder level, in
// name order; folders end in '\\', files show their size in bytes; a last line gives the totals.
std::string describeArchive(const DataArchive& archive);
