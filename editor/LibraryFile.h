#pragma once

#include "editor/LibraryPiece.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LevelElement;
class Stream;

// Block-library piece files (".twl"), one piece per file in the folder "levels/library" of the
// start folder. Big-endian, framed in chunks of a u16 tag and a u16 body length:
//
//   0x7fff  u16 version (1; skipped when read), u8 n (0..32), the name's n UTF-16 units each
//           with its low byte first (the file's only little-endian field), no terminator
//   then one element tree, outside that chunk:
//   0x3003  element: u32 id, u16 group index (0), u32 link (0 none), u32 tint, u16 block type,
//           u32 material name hash, u16 material fingerprint, u16 nx ny nz, f32 heading
//           (degrees), f32 extent x y z, f32 row base, f32 brick size x y z, f32 position x y z,
//           u8 hut link (0), u8 flags
//   0x3004  group: u32 id, u16 group index (0), u32 link, u32 tint, u16 nx ny nz, f32 heading,
//           f32 extent x y z, f32 row base, f32 brick size x y z, f32 position x y z, u8 spare,
//           u8 flags, u16 child count, then every child as a complete nested chunk
//   0x3000  old element, read only: as 0x3003 with a u16 material id in place of the hash and
//           the fingerprint, then one u16 that is skipped
//   0x3001  old group, read only: as 0x3004 with u16 block type, u16 material and one skipped
//           u16 after the tint
//
// No length in the file is relied on: a group's body length wraps above 65535 bytes. Bytes after
// the tree are not read. The reader bounds what a file can make it allocate: the file size,
// nesting depth, child counts and brick counts have limits below, every float must be finite,
// and links that name no element of the piece are dropped.

// Limits a piece file must keep; anything beyond them is damage.
constexpr int kMaxPieceFileBytes = 1 << 20;
constexpr int kMaxPieceDepth = 32;     // groups inside groups, the outermost counting as 1
constexpr int kMaxGroupChildren = 1024; // children of one group

// The library folder: "<start folder>/levels/library".
std::string libraryFolder();
// The file name of a piece name: the name narrowed to 8-bit characters, then ".twl"; none when
// the narrowed name is not a plain name (shell/NameCharacters.h) of at most 32 characters.
std::optional<std::string> pieceFileName(std::u16string_view name);
// True for the file name of a piece as found on disk: a plain stem of at most 32 characters
// followed by ".twl" in any letter case.
bool isPieceFileName(std::string_view fileName);

// The piece files of a folder: the names that isPieceFileName takes, ordered by name without
// regard to case (names that differ only in case by their bytes).
std::vector<std::string> listPieceFiles(const std::string& folder);

// Writes the piece's file bytes to a big-endian stream. Throws IOException from the stream.
void writeLibraryPiece(const LibraryPiece& piece, Stream& stream);
// The piece's file bytes; false when the piece has no element.
bool libraryPieceBytes(const LibraryPiece& piece, std::vector<std::uint8_t>& out);

// Reads one element tree by its tag (sets the stream big-endian). Null for any other tag, a
// failing child (the partly read group is deleted), a tree nested deeper than kMaxPieceDepth,
// or any damage. oldForm is set when the tree held an old element chunk (0x3000).
std::unique_ptr<LevelElement> readLibraryElement(Stream& stream, bool& oldForm);
// Reads a whole piece file from a stream; null on any damage. oldForm as above.
std::unique_ptr<LibraryPiece> readLibraryPiece(Stream& stream, bool& oldForm);
// The same over bytes in memory (at most kMaxPieceFileBytes).
std::unique_ptr<LibraryPiece> readLibraryPieceBytes(const std::uint8_t* data, std::size_t size,
                                                    bool& oldForm);

// Writes the piece to fileName in the library folder. The file is replaced only when the whole
// new file is written and synced (see os::AtomicFileWriter): any failure leaves the old file
// whole under its name and returns false. False too when the folder does not exist or fileName
// is not a piece file name. On success the piece's fileName is set.
bool saveLibraryPiece(LibraryPiece& piece, const std::string& fileName);
// Reads fileName from the library folder; null when it is missing, too large or damaged. A
// piece that held an old element chunk is saved again at once in the current form under the
// same file name; when that fails the piece still loads (and is rewritten at the next scan).
std::unique_ptr<LibraryPiece> loadLibraryPiece(const std::string& fileName);
// Loads every piece file of the library folder ("*.twl" with a plain stem), in the order of
// their file names compared without regard to case, and appends each piece that loads to
// category. Returns how many were appended; files that fail are skipped.
int scanLibrary(LibraryCategory& category);
// Removes the piece's file (by the name it has on disk) from the library folder; false when it
// has none or the file cannot be removed.
bool removeLibraryPiece(const LibraryPiece& piece);
