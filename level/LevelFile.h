#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ElementGroup;
class LevelElement;
class PixelImage;
class Stream;

// The chunk tags of level-set files (".plb") and of the elements of block-library pieces. Every
// number in these files is big-endian; every chunk is a u16 tag, a u16 body length, then the body.
//
//   0x1000 level set (the whole file)
//     0x101  set name: u8 n, then the low byte of each of n characters (at most 30 written)
//     0x102  slot mask (u32, bit i for slot i) and one 0x2000 chunk per set bit, in slot order
//       0x2000 level (body below 65536 bytes: its length bounds the reading)
//         0x800  spare f32, written 0.1, ignored
//         0x201  level name, as 0x101
//         0x202  u8 16, u8 16, u32 backdrop << 28 | theme << 24 | 1
//         0x203  the preview image as one PNG file
//         0x3003 element, per element in list order
//         0x3004 group, per group in list order
//         0x3002 hut, per hut
//         0x3005 rail, per rail (after the elements and groups that its cars carry)
//
// 0x3000 and 0x3001 are the elements and groups of old files: read, never written.
enum class ChunkTag : std::uint16_t {
    LevelSet = 0x1000,
    SetName = 0x101,
    SetLevels = 0x102,
    Level = 0x2000,
    Spare = 0x800,
    LevelName = 0x201,
    LevelHeader = 0x202,
    Preview = 0x203,
    OldElement = 0x3000,
    OldGroup = 0x3001,
    Hut = 0x3002,
    Element = 0x3003,
    Group = 0x3004,
    Rail = 0x3005,
};

// Limits that a level read from a file must keep; anything beyond them is damage.
constexpr int kMaxBricksPerAxis = 255;     // each of nx, ny, nz of an element: 1..255
constexpr long kMaxLevelBricks = 100000;   // the brick total of one level
constexpr int kMaxPreviewDimension = 1024; // width and height of a preview image
constexpr int kMaxLevelBody = 65535;       // bytes inside one 0x2000 chunk

// The content fingerprint of a level's body bytes: a 16-bit sum of the bytes and a 16-bit
// product of the non-zero bytes (which restarts at 1 whenever it becomes 0), as
// product << 16 | sum. A level's id is this plus its slot.
std::uint32_t levelFingerprint(const std::uint8_t* bytes, std::size_t length);

// The bytes that the preview chunk holds for an image: the PNG that the level writer stores.
// Empty when the image has no pixels or cannot be encoded.
std::vector<std::uint8_t> encodePreviewPng(const PixelImage& image);

// Writes one element or group in the nested form of block-library pieces: a 0x3003 or 0x3004
// chunk whose parent number and hut link are 0, and whose group children follow inside it as
// complete nested chunks. Throws IOException from the stream.
void writeElementTree(const LevelElement& element, Stream& stream);

// The bodies of element and group chunks, which level sets and block-library pieces share, up to
// and including the flags byte (a group's child count and children follow). old: the 0x3000 or
// 0x3001 form. A block type the catalogue does not know becomes type 1, a material resolves
// through the catalogue, a link to itself is no link. Each returns the parent number. Throws
// IOException from the stream, for a brick count outside 1..255 or a non-finite float.
std::uint16_t readElementChunkFields(Stream& stream, LevelElement& element, bool old);
std::uint16_t readGroupChunkFields(Stream& stream, ElementGroup& group, bool old);
