/*
 * Reads and writes block-library pieces, each a named element tree in a file of its own, and
 * lists, loads and deletes those files. Saving checks the file name, serializes the piece into a
 * buffer whose size is worked out beforehand, and only then touches the disk. Loading goes the
 * other way: a bounded file read, the name chunk, a recursive tree read, then link clean-up; a
 * tree with an old element chunk is saved straight back. Damage travels inside as IOException and
 * comes out as null or false, except from writeLibraryPiece, which lets it through.
 */
#include "editor/LibraryFile.h"

#include "core/Chunk.h"
#include "core/Exception.h"
#include "core/FileList.h"
#include "core/Stream.h"
#include "level/LevelElement.h"
#include "level/LevelFile.h"
#include "os/files/Files.h"
#include "shell/NameCharacters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

constexpr std::uint16_t kPieceTag = 0x7fff;
constexpr std::uint16_t kPieceVersion = 1;
constexpr const char* kPieceExtension = ".twl";
constexpr int kExtensionLength = 4;

// Sizes of what the writer puts out, header included: an element chunk, and the fixed part of
// a group chunk before its children.
constexpr int kElementChunkBytes = 4 + 74;
constexpr int kGroupChunkBytes = 4 + 68;
// No child chunk is shorter than an empty group, which bounds a child count by the bytes left.
constexpr int kSmallestChildBytes = kGroupChunkBytes;

// Unwinds the whole nested read at once; the unique_ptrs on the way free what was read.
[[noreturn]] void fail() { throw IOException(); }

// What one tree read keeps across its chunks.
struct TreeRead {
    Stream& s;
    // Set by old element chunks only; an old group chunk alone leaves it false and causes no
    // rewrite.
    bool oldForm = false;
    // The sum over all blocks read so far, so the brick limit holds for the tree as a whole, not
    // block by block.
    long bricks = 0;
};

std::unique_ptr<LevelElement> readTree(TreeRead& read, int depth);

std::unique_ptr<LevelElement> readBlockChunk(TreeRead& read, bool oldForm) {
    Stream& s = read.s;
    std::unique_ptr<LevelElement> e(new LevelElement());
    // The parent number is dropped (a piece's tree is its own nesting), and so is the hut link:
    // pieces never lock a hut.
    readElementChunkFields(s, *e, oldForm);
    e->hutLink = 0;
    read.bricks += e->brickCount();
    // A piece that no level could hold is damage, not a piece.
    if (read.bricks > kMaxLevelBricks)
        fail();
    return e;
}

std::unique_ptr<LevelElement> readLibraryBlock(TreeRead& read) { return readBlockChunk(read, false); }

std::unique_ptr<LevelElement> readLibraryBlockOld(TreeRead& read) {
    read.oldForm = true;
    return readBlockChunk(read, true);
}

// Reads a group's fixed fields, then its children through readTree, which comes back here for
// nested groups. Each child sits one level deeper than its group.
std::unique_ptr<LevelElement> readGroupChunk(TreeRead& read, bool oldForm, int depth) {
    Stream& s = read.s;
    std::unique_ptr<ElementGroup> g(new ElementGroup(32));
    // The group owns what it has read so far, so a failing child deletes them with it.
    g->ownsChildren = true;
    readGroupChunkFields(s, *g, oldForm);
    const int childCount = s.readU16();
    // Checked before any room is reserved, so a damaged count cannot claim memory the file does
    // not back: 1024 children need at least 1024 x 72 = 73728 bytes still unread.
    if (childCount > kMaxGroupChildren || !s.fits(std::int64_t(childCount) * kSmallestChildBytes))
        fail();
    g->reserve(childCount);
    for (int i = 0; i < childCount; ++i) {
        std::unique_ptr<LevelElement> child = readTree(read, depth + 1);
        child->parent = g.get();
        // Ownership passes from the unique_ptr to the group here, once the child is complete.
        g->children.push_back(child.release());
    }
    return g;
}

std::unique_ptr<LevelElement> readLibraryGroup(TreeRead& read, int depth) {
    return readGroupChunk(read, false, depth);
}

std::unique_ptr<LevelElement> readLibraryGroupOld(TreeRead& read, int depth) {
    return readGroupChunk(read, true, depth);
}

// Dispatches on the chunk tag; the depth is tested before anything is read, which bounds the
// recursion. Single blocks count as a level too: a block inside the outermost group has depth 2.
std::unique_ptr<LevelElement> readTree(TreeRead& read, int depth) {
    if (depth > kMaxPieceDepth)
        fail();
    const std::uint16_t tag = read.s.readU16();
    // For example, 840 plain elements in one group give a body of 68 + 840 x 78 = 65588 bytes,
    // which a u16 holds as 52.
    read.s.readU16(); // wraps for big groups; the chunks inside bound themselves
    switch (ChunkTag(tag)) {
    case ChunkTag::Element:
        return readLibraryBlock(read);
    case ChunkTag::Group:
        return readLibraryGroup(read, depth);
    case ChunkTag::OldElement:
        return readLibraryBlockOld(read);
    case ChunkTag::OldGroup:
        return readLibraryGroupOld(read, depth);
    default:
        fail();
    }
}

// Gathers the ids of groups as well as blocks, so a link to a group of the piece survives. It must
// finish before dropForeignLinks starts, because a link may name an element that comes later in
// the tree.
void collectIds(const LevelElement& e, std::unordered_set<std::uint32_t>& ids) {
    ids.insert(e.id);
    if (e.isGroup())
        for (const LevelElement* child : static_cast<const ElementGroup&>(e).children)
            collectIds(*child, ids);
}

// A link to an element outside the piece would attach a placed copy to whatever element of the
// level happens to have that id.
void dropForeignLinks(LevelElement& e, const std::unordered_set<std::uint32_t>& ids) {
    if (e.link != 0 && !ids.count(e.link))
        e.link = 0;
    if (e.isGroup())
        for (LevelElement* child : static_cast<ElementGroup&>(e).children)
            dropForeignLinks(*child, ids);
}

// The exact size writeElementTree needs for the tree: a group of two blocks takes 72 + 2 x 78 =
// 228 bytes. A change to the written chunk layout has to be matched in the size constants, or
// libraryPieceBytes refuses every piece.
int treeBytes(const LevelElement& e) {
    if (!e.isGroup())
        return kElementChunkBytes;
    int total = kGroupChunkBytes;
    for (const LevelElement* child : static_cast<const ElementGroup&>(e).children)
        total += treeBytes(*child);
    return total;
}

bool endsWithExtension(std::string_view fileName) {
    // A bare ".twl" has no stem and is refused; this also keeps the subtraction below from
    // wrapping.
    if (fileName.size() <= std::size_t(kExtensionLength))
        return false;
    const std::string_view tail = fileName.substr(fileName.size() - kExtensionLength);
    for (int i = 0; i < kExtensionLength; ++i) {
        const char c = tail[std::size_t(i)];
        // Only ASCII letters are folded, so the result does not depend on the locale.
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower != kPieceExtension[i])
            return false;
    }
    return true;
}

std::string libraryPath(const std::string& fileName) { return libraryFolder() + "/" + fileName; }

// The bytes of a file of at most kMaxPieceFileBytes; false when it cannot be read or is larger.
bool readSmallFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // The size is tested before the buffer grows, so an oversized file costs no memory.
    ok = ok && size >= 0 && size <= kMaxPieceFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(std::size_t(size));
        // An empty file succeeds with no bytes; the piece reader then fails on it.
        ok = out.empty() || std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return ok;
}

} // namespace

std::string libraryFolder() {
    const std::string& start = os::startDirectory();
    // Without a start folder the path is relative to the working directory.
    return start.empty() ? std::string("levels/library") : start + "/levels/library";
}

std::optional<std::string> pieceFileName(std::u16string_view name) {
    std::string stem;
    for (const char16_t c : name) {
        // Such a character has no 8-bit form; cutting it down would let different names share one
        // file.
        if (c > 0xFF)
            return std::nullopt;
        stem.push_back(char(c));
    }
    if (!isPlainName(stem, LibraryPiece::kMaxNameLength))
        return std::nullopt;
    return stem + kPieceExtension;
}

bool isPieceFileName(std::string_view fileName) {
    // The extension test comes first, since the substr after it relies on the name being longer
    // than four characters.
    return endsWithExtension(fileName) &&
           isPlainName(fileName.substr(0, fileName.size() - kExtensionLength),
                       LibraryPiece::kMaxNameLength) &&
           os::isConfinedName(fileName);
}

void writeLibraryPiece(const LibraryPiece& piece, Stream& s) {
    // Tested before the first byte goes out, so a piece without an element leaves the stream
    // untouched.
    if (!piece.element)
        fail();
    s.useBigEndian();
    const int chunk = beginChunk(s, kPieceTag);
    s.writeU16(kPieceVersion);
    const std::u16string_view name = piece.name.view();
    const std::size_t n = std::min(name.size(), std::size_t(LibraryPiece::kMaxNameLength));
    s.writeU8(std::uint32_t(n));
    for (std::size_t i = 0; i < n; ++i) {
        // Two single bytes keep the low one first whatever the stream's byte order: U+0041 goes
        // out as 41 00.
        s.writeU8(name[i] & 0xFFu);
        s.writeU8(std::uint32_t(name[i]) >> 8);
    }
    endChunk(s, chunk);
    writeElementTree(*piece.element, s);
}

bool libraryPieceBytes(const LibraryPiece& piece, std::vector<std::uint8_t>& out) {
    if (!piece.element)
        return false;
    const std::size_t n =
        std::min(piece.name.view().size(), std::size_t(LibraryPiece::kMaxNameLength));
    // Seven bytes are tag, length, version and name count (2 + 2 + 2 + 1). A piece named "Arch"
    // with a single block takes 7 + 8 + 78 = 93. The name must be cut here just as
    // writeLibraryPiece cuts it.
    const int size = 7 + 2 * int(n) + treeBytes(*piece.element);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    MemoryStream stream(bytes.data(), 0, size, true);
    try {
        writeLibraryPiece(piece, stream);
    } catch (const IOException&) {
        return false;
    }
    // A shorter result would leave unwritten zero bytes at the end of the buffer.
    if (stream.position != size)
        return false;
    // Assigned only on success, so a failed call leaves the caller's bytes as they were.
    out = std::move(bytes);
    return true;
}

std::unique_ptr<LevelElement> readLibraryElement(Stream& stream, bool& oldForm) {
    stream.useBigEndian();
    TreeRead read{stream};
    std::unique_ptr<LevelElement> tree;
    try {
        tree = readTree(read, 1);
    } catch (const IOException&) {
        return nullptr;
    }
    std::unordered_set<std::uint32_t> ids;
    // Links can be judged only now, with the whole tree read.
    collectIds(*tree, ids);
    dropForeignLinks(*tree, ids);
    tree->storeRelativeTransform();
    // Only ever raised, never cleared, so the caller has to start it at false.
    oldForm = oldForm || read.oldForm;
    return tree;
}

std::unique_ptr<LibraryPiece> readLibraryPiece(Stream& s, bool& oldForm) {
    s.useBigEndian();
    std::u16string name;
    try {
        if (s.readU16() != kPieceTag)
            fail();
        s.readU16(); // the header's length: the fields below are read as they stand
        s.readU16(); // version
        const int n = s.readU8();
        if (n > LibraryPiece::kMaxNameLength)
            fail();
        for (int i = 0; i < n; ++i) {
            const std::uint8_t low = s.readU8();
            const std::uint8_t high = s.readU8();
            // The bytes AC 20 give U+20AC.
            name.push_back(char16_t(low | high << 8));
        }
    } catch (const IOException&) {
        return nullptr;
    }
    // The name ends at its first zero unit, as a terminated text would.
    const std::size_t zero = name.find(u'\0');
    if (zero != std::u16string::npos)
        name.resize(zero);
    bool treeOld = false;
    // The tree starts right after the last name unit, so the stream must not be moved in between.
    std::unique_ptr<LevelElement> element = readLibraryElement(s, treeOld);
    if (!element)
        return nullptr;
    oldForm = oldForm || treeOld;
    return std::make_unique<LibraryPiece>(name, std::move(element));
}

std::unique_ptr<LibraryPiece> readLibraryPieceBytes(const std::uint8_t* data, std::size_t size,
                                                    bool& oldForm) {
    // Also keeps the narrowing to int below in range.
    if (size > std::size_t(kMaxPieceFileBytes))
        return nullptr;
    MemoryStream stream(data, 0, int(size));
    return readLibraryPiece(stream, oldForm);
}

bool saveLibraryPiece(LibraryPiece& piece, const std::string& fileName) {
    if (!isPieceFileName(fileName))
        return false;
    std::vector<std::uint8_t> bytes;
    // The bytes are complete before the writer is opened, so a piece that cannot be serialized
    // never reaches the file.
    if (!libraryPieceBytes(piece, bytes))
        return false;
    os::AtomicFileWriter writer(libraryPath(fileName));
    if (!writer.file())
        return false;
    // A short write skips the commit; a failed commit is abandoned just the same.
    if (std::fwrite(bytes.data(), 1, bytes.size(), writer.file()) != bytes.size() ||
        !writer.commit()) {
        writer.abandon();
        return false;
    }
    piece.fileName = fileName;
    return true;
}

std::unique_ptr<LibraryPiece> loadLibraryPiece(const std::string& fileName) {
    if (!isPieceFileName(fileName))
        return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!readSmallFile(libraryPath(fileName), bytes))
        return nullptr;
    bool oldForm = false;
    std::unique_ptr<LibraryPiece> piece = readLibraryPieceBytes(bytes.data(), bytes.size(), oldForm);
    if (!piece)
        return nullptr;
    // Set from the name on disk, not from the name stored inside, so later saves and removals hit
    // the same file.
    piece->fileName = fileName;
    if (oldForm)
        saveLibraryPiece(*piece, fileName); // a failure keeps the old form until the next scan
    return piece;
}

std::vector<std::string> listPieceFiles(const std::string& folder) {
    std::vector<std::string> names = os::findFiles(folder, "*.twl");
    // The pattern alone lets through stems that are too long or not plain.
    std::erase_if(names, [](const std::string& name) { return !isPieceFileName(name); });
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = compareFileNames(String(a.c_str()), String(b.c_str()));
        // The byte comparison settles names equal but for case, which makes the order repeatable:
        // "Arch.twl" comes before "arch.twl".
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// Appends without clearing category first, so scanning twice into the same one lists each piece
// twice.
int scanLibrary(LibraryCategory& category) {
    int loaded = 0;
    for (const std::string& name : listPieceFiles(libraryFolder())) {
        std::unique_ptr<LibraryPiece> piece = loadLibraryPiece(name);
        if (!piece)
            continue;
        category.append(std::move(piece));
        ++loaded;
    }
    return loaded;
}

bool removeLibraryPiece(const LibraryPiece& piece) {
    // A piece never saved or loaded has an empty fileName, which fails the name test, so no path
    // is built from it. The piece in memory is left unchanged.
    return isPieceFileName(piece.fileName) && os::removeFile(libraryPath(piece.fileName));
}
