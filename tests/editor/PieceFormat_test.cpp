// The piece file format: golden bytes of an element piece and of a nested group piece, round
// trips, names at and over the limit, the old forms, and damaged or hostile files.
#include "editor/LibraryFile.h"

#include "core/Stream.h"
#include "level/LevelElement.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// "Arch": one 5 x 1 x 1 row of "crate_wood" cubes.
const std::string kArchPiece = "7fff 000b 0001 04 4100 7200 6300 6800"   // version 1, "Arch"
                               "3003 004a"                                // element, 74 bytes
                               "00000005 0000 00000000 80000000 0001"     // id 5, no link, no tint, cube
                               "000080a8 0000"                            // "crate_wood" by its name hash
                               "0005 0001 0001"                           // 5 x 1 x 1 bricks
                               "00000000 40a00000 3f000000 3f800000"      // heading 0, extent 5, 0.5, 1
                               "00000000 3f800000 3f000000 3f800000"      // row base 0, brick 1, 0.5, 1
                               "00000000 00000000 40000000 00 00";        // at (0, 0, 2), not floating

// "Stair": a group holding a wedge that is linked to its sibling, a group holding one floating,
// tinted, turned cube of no material.
const std::string kStairPiece =
    "7fff 000d 0001 05 5300 7400 6100 6900 7200"                  // version 1, "Stair"
    "3004 0128"                                                   // group, 68 + 228 bytes
    "0000000a 0000 00000000 80000000 0001 0001 0001"              // id 10
    "00000000 40000000 40000000 3f800000 00000000"                // heading 0, extent 2, 2, 1
    "3f800000 3f800000 3f800000 3f000000 00000000 00000000"       // brick 1, 1, 1, at (0.5, 0, 0)
    "00 00 0002"                                                  // two children
    "3003 004a 0000000b 0000 0000000c 80000000 0002"              // id 11 linked to 12, wedge
    "00008dd0 0000 0001 0001 0001"                                // "stone_block"
    "00000000 3f800000 3f800000 3f800000 00000000"
    "3f800000 3f800000 3f800000 00000000 00000000 00000000 00 00"
    "3004 0092"                                                   // group, 68 + 78 bytes
    "0000000c 0000 00000000 80000000 0001 0001 0001"              // id 12
    "00000000 3f800000 3f800000 3f800000 00000000"
    "3f800000 3f800000 3f800000 3f800000 3f800000 00000000 00 00 0001"
    "3003 004a 0000000d 0000 00000000 ff00ff00 0001"              // id 13, green tint, cube
    "00000000 0000 0001 0001 0001"                                // no material
    "42b40000 3f800000 3f800000 3f800000 00000000"                // heading 90
    "3f800000 3f800000 3f800000 3f800000 3f800000 00000000 00 01"; // floating

std::unique_ptr<LevelElement> element(std::uint32_t id, std::uint16_t type,
                                      std::uint16_t material) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->id = id;
    e->type = type;
    e->material = material;
    return e;
}

// Adds child to a group that owns its children, without recomputing the group's box.
void adopt(ElementGroup& group, std::unique_ptr<LevelElement> child) {
    child->parent = &group;
    group.children.push_back(child.release());
}

std::unique_ptr<ElementGroup> group(std::uint32_t id) {
    std::unique_ptr<ElementGroup> g(new ElementGroup(32));
    g->ownsChildren = true;
    g->id = id;
    return g;
}

LibraryPiece archPiece() {
    std::unique_ptr<LevelElement> e = element(5, 1, 4);
    e->nx = 5;
    e->extent = {5.0f, 0.5f, 1.0f};
    e->brickSize = {1.0f, 0.5f, 1.0f};
    e->position = {0.0f, 0.0f, 2.0f};
    return LibraryPiece(u"Arch", std::move(e));
}

LibraryPiece stairPiece() {
    std::unique_ptr<ElementGroup> outer = group(10);
    outer->extent = {2.0f, 2.0f, 1.0f};
    outer->position = {0.5f, 0.0f, 0.0f};
    std::unique_ptr<LevelElement> wedge = element(11, 2, 45);
    wedge->link = 12;
    adopt(*outer, std::move(wedge));
    std::unique_ptr<ElementGroup> inner = group(12);
    inner->position = {1.0f, 1.0f, 0.0f};
    std::unique_ptr<LevelElement> cube = element(13, 1, 0);
    cube->tint = 0xff00ff00u;
    cube->setHeading(90.0f);
    cube->position = {1.0f, 1.0f, 0.0f};
    cube->flags = 1;
    adopt(*inner, std::move(cube));
    adopt(*outer, std::move(inner));
    return LibraryPiece(u"Stair", std::move(outer));
}

std::vector<std::uint8_t> bytesOf(const LibraryPiece& piece) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(libraryPieceBytes(piece, bytes));
    return bytes;
}

std::unique_ptr<LibraryPiece> read(const std::vector<std::uint8_t>& bytes, bool* old = nullptr) {
    bool oldForm = false;
    std::unique_ptr<LibraryPiece> piece = readLibraryPieceBytes(bytes.data(), bytes.size(), oldForm);
    if (old)
        *old = oldForm;
    return piece;
}

// Every stored field of two trees, and the parent links of the read one.
void expectSameTree(const LevelElement& a, const LevelElement& b) {
    SCOPED_TRACE("element " + std::to_string(a.id));
    EXPECT_EQ(a.isGroup(), b.isGroup());
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.link, b.link);
    EXPECT_EQ(a.tint, b.tint);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.nx, b.nx);
    EXPECT_EQ(a.ny, b.ny);
    EXPECT_EQ(a.nz, b.nz);
    EXPECT_EQ(a.heading, b.heading);
    EXPECT_FLOAT_EQ(a.cosHeading, b.cosHeading);
    EXPECT_FLOAT_EQ(a.sinHeading, b.sinHeading);
    EXPECT_EQ(a.rowBase, b.rowBase);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((&a.extent.x)[i], (&b.extent.x)[i]);
        EXPECT_EQ((&a.brickSize.x)[i], (&b.brickSize.x)[i]);
        EXPECT_EQ((&a.position.x)[i], (&b.position.x)[i]);
    }
    if (!a.isGroup()) {
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.material, b.material);
        return;
    }
    const auto& ga = static_cast<const ElementGroup&>(a);
    const auto& gb = static_cast<const ElementGroup&>(b);
    ASSERT_EQ(ga.childCount(), gb.childCount());
    for (int i = 0; i < ga.childCount(); ++i) {
        EXPECT_EQ(gb.children[std::size_t(i)]->parent, &gb);
        expectSameTree(*ga.children[std::size_t(i)], *gb.children[std::size_t(i)]);
    }
}

void putU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}

void putU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    putU16(b, at, std::uint16_t(v >> 16));
    putU16(b, at + 2, std::uint16_t(v));
}

void putFloat(std::vector<std::uint8_t>& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, at, bits);
}

// Offsets inside the "Arch" file.
constexpr std::size_t kArchTag = 15;
constexpr std::size_t kArchLink = 25;
constexpr std::size_t kArchType = 33;
constexpr std::size_t kArchCounts = 41;
constexpr std::size_t kArchHeading = 47;
constexpr std::size_t kArchPosition = 79;

// "Arch" with its element in the old form: a plain material id and a skipped u16 in place of
// the name hash and the fingerprint.
std::vector<std::uint8_t> oldArch(std::uint16_t material) {
    std::vector<std::uint8_t> b = fromHex(kArchPiece);
    putU16(b, kArchTag, 0x3000);
    putU16(b, kArchTag + 2, 72);
    b.erase(b.begin() + 35, b.begin() + 41);
    const std::uint8_t fields[4] = {std::uint8_t(material >> 8), std::uint8_t(material), 0, 0};
    b.insert(b.begin() + 35, fields, fields + 4);
    return b;
}

// A chain of depth groups, each holding the next, the innermost holding one cube.
LibraryPiece nested(int depth) {
    std::unique_ptr<LevelElement> tree = element(1, 1, 1);
    for (int i = 0; i < depth; ++i) {
        std::unique_ptr<ElementGroup> g = group(std::uint32_t(100 + i));
        adopt(*g, std::move(tree));
        tree = std::move(g);
    }
    return LibraryPiece(u"Deep", std::move(tree));
}

LibraryPiece wide(int children) {
    std::unique_ptr<ElementGroup> g = group(1);
    for (int i = 0; i < children; ++i)
        adopt(*g, element(std::uint32_t(10 + i), 1, 1));
    return LibraryPiece(u"Wide", std::move(g));
}

} // namespace

TEST(PieceFormat, ElementPieceGoldenBytesAndRoundTrip) {
    const LibraryPiece piece = archPiece();
    const std::vector<std::uint8_t> bytes = bytesOf(piece);
    EXPECT_EQ(bytes, fromHex(kArchPiece));
    ASSERT_EQ(bytes.size(), 93u);

    bool old = true;
    const std::unique_ptr<LibraryPiece> back = read(bytes, &old);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(old);
    EXPECT_EQ(back->name.view(), u"Arch");
    EXPECT_TRUE(back->fileName.empty()) << "bytes alone name no file";
    expectSameTree(*piece.element, *back->element);
    EXPECT_EQ(back->element->relativePosition.z, 2.0f);
    EXPECT_EQ(bytesOf(*back), bytes);
}

TEST(PieceFormat, NestedGroupPieceGoldenBytesAndRoundTrip) {
    const LibraryPiece piece = stairPiece();
    const std::vector<std::uint8_t> bytes = bytesOf(piece);
    EXPECT_EQ(bytes, fromHex(kStairPiece));

    const std::unique_ptr<LibraryPiece> back = read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name.view(), u"Stair");
    expectSameTree(*piece.element, *back->element);
    const auto& outer = static_cast<const ElementGroup&>(*back->element);
    EXPECT_TRUE(outer.ownsChildren) << "a piece's tree is its own";
    EXPECT_EQ(outer.children[0]->link, 12u) << "a link inside the piece is kept";
    const auto& inner = static_cast<const ElementGroup&>(*outer.children[1]);
    EXPECT_EQ(inner.children[0]->relativePosition.y, 0.0f)
        << "children are placed relative to their group";
    EXPECT_EQ(bytesOf(*back), bytes);
}

TEST(PieceFormat, NamesUpToThirtyTwoUnitsAndNoMore) {
    const std::u16string full(40, u'W');
    for (const int units : {0, 1, 31, 32, 33, 40}) {
        SCOPED_TRACE(units);
        const LibraryPiece piece(full.substr(0, std::size_t(units)), element(1, 1, 1));
        EXPECT_EQ(piece.name.length(), std::min(units, 32)) << "names are cut to 32 units";
        const std::vector<std::uint8_t> bytes = bytesOf(piece);
        EXPECT_EQ(bytes[6], std::min(units, 32));
        const std::unique_ptr<LibraryPiece> back = read(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->name.view(), piece.name.view());
    }
    // A file that declares 33 units is refused even when the bytes are there.
    LibraryPiece piece(full.substr(0, 32), element(1, 1, 1));
    std::vector<std::uint8_t> bytes = bytesOf(piece);
    bytes[6] = 33;
    bytes.insert(bytes.begin() + 7, {u'W', 0});
    EXPECT_EQ(read(bytes), nullptr);

    // Units keep their high byte (the low byte comes first), and a zero unit ends the name.
    const LibraryPiece accented(u"\u00c9t\u0141", element(1, 1, 1));
    bytes = bytesOf(accented);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 7, bytes.begin() + 13),
              fromHex("c900 7400 4101"));
    EXPECT_EQ(read(bytes)->name.view(), u"\u00c9t\u0141");
    bytes[9] = 0;
    EXPECT_EQ(read(bytes)->name.view(), u"\u00c9");
}

TEST(PieceFormat, OldFormsReadAndAreMarked) {
    bool old = false;
    std::unique_ptr<LibraryPiece> piece = read(oldArch(4), &old);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(old);
    EXPECT_EQ(piece->element->material, 4) << "an old material id is taken as it stands";
    EXPECT_EQ(piece->element->nx, 5);
    EXPECT_EQ(piece->element->position.z, 2.0f);
    EXPECT_EQ(bytesOf(*piece), fromHex(kArchPiece)) << "written again in the current form";
    EXPECT_EQ(read(oldArch(56), &old)->element->material, 1) << "past the old ids: material 1";
    EXPECT_EQ(read(oldArch(0xFFFF), &old)->element->material, 1);

    // An old group: block type, material and one skipped u16 after the tint, children as ever.
    const std::vector<std::uint8_t> element = oldArch(4);
    std::vector<std::uint8_t> bytes(element.begin(), element.begin() + 15);
    const std::vector<std::uint8_t> groupFields =
        fromHex("3001 0000 00000009 0000 00000000 80000000 0007 0003 0000 0001 0001 0001"
                "00000000 40a00000 3f000000 3f800000 00000000 3f800000 3f800000 3f800000"
                "00000000 00000000 40000000 00 00 0001");
    bytes.insert(bytes.end(), groupFields.begin(), groupFields.end());
    bytes.insert(bytes.end(), element.begin() + 15, element.end());
    old = false;
    piece = read(bytes, &old);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(old) << "its old element marks the piece";
    ASSERT_TRUE(piece->element->isGroup());
    EXPECT_EQ(piece->element->type, 7);
    EXPECT_EQ(piece->element->material, 3);
    EXPECT_EQ(static_cast<const ElementGroup&>(*piece->element).childCount(), 1);

    // An old group of current elements is not an old-form piece.
    bytes.resize(15 + groupFields.size());
    const std::vector<std::uint8_t> current = fromHex(kArchPiece);
    bytes.insert(bytes.end(), current.begin() + 15, current.end());
    old = false;
    ASSERT_NE(read(bytes, &old), nullptr);
    EXPECT_FALSE(old);
}

TEST(PieceFormat, WhatReadingCorrects) {
    std::vector<std::uint8_t> bytes = fromHex(kArchPiece);
    putU16(bytes, kArchType, 0x7777);
    EXPECT_EQ(read(bytes)->element->type, 1) << "a block type the catalogue lacks becomes 1";

    bytes = fromHex(kArchPiece);
    putU32(bytes, kArchLink, 5);
    EXPECT_EQ(read(bytes)->element->link, 0u) << "a link to itself is none";
    putU32(bytes, kArchLink, 999);
    EXPECT_EQ(read(bytes)->element->link, 0u) << "a link out of the piece is dropped";

    // Inside a group, a link to an element of the piece stays and one out of it goes.
    LibraryPiece stair = stairPiece();
    auto& outer = static_cast<ElementGroup&>(*stair.element);
    static_cast<ElementGroup&>(*outer.children[1]).children[0]->link = 77;
    const std::unique_ptr<LibraryPiece> back = read(bytesOf(stair));
    const auto& backOuter = static_cast<const ElementGroup&>(*back->element);
    EXPECT_EQ(backOuter.children[0]->link, 12u);
    EXPECT_EQ(static_cast<const ElementGroup&>(*backOuter.children[1]).children[0]->link, 0u);

    // Bytes after the tree are not read.
    bytes = fromHex(kArchPiece);
    bytes.insert(bytes.end(), {0xde, 0xad});
    EXPECT_NE(read(bytes), nullptr);
}

TEST(PieceFormat, DamagedAndHostileFilesAreRefused) {
    const auto patched = [](auto patch) {
        std::vector<std::uint8_t> b = fromHex(kArchPiece);
        patch(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"empty", {}},
        {"another first tag", patched([](auto& b) { putU16(b, 0, 0x7ffe); })},
        {"a level chunk as the tree", patched([](auto& b) { putU16(b, kArchTag, 0x2000); })},
        {"a hut chunk as the tree", patched([](auto& b) { putU16(b, kArchTag, 0x3002); })},
        {"no bricks across", patched([](auto& b) { putU16(b, kArchCounts, 0); })},
        {"256 bricks high", patched([](auto& b) { putU16(b, kArchCounts + 2, 256); })},
        {"65535 bricks deep", patched([](auto& b) { putU16(b, kArchCounts + 4, 0xFFFF); })},
        {"a NaN position", patched([=](auto& b) { putFloat(b, kArchPosition, nan); })},
        {"an endless heading", patched([=](auto& b) { putFloat(b, kArchHeading, inf); })},
        {"a group of 1025 children", bytesOf(wide(1025))},
        {"groups 33 deep", bytesOf(nested(32))},
        // Two 255 x 255 grids are more bricks than any level may hold.
        {"too many bricks", [] {
             LibraryPiece grids = wide(2);
             for (LevelElement* e : static_cast<ElementGroup&>(*grids.element).children)
                 e->nx = e->nz = 255;
             return bytesOf(grids);
         }()},
        // A child count that the bytes left cannot hold is refused before room is made for it.
        {"children the file cannot hold", [] {
             std::vector<std::uint8_t> b = bytesOf(wide(1));
             putU16(b, 15 + 4 + 66, 1000);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.bytes), nullptr);
    }
    EXPECT_NE(read(bytesOf(wide(1024))), nullptr) << "1024 children are allowed";
    EXPECT_NE(read(bytesOf(nested(31))), nullptr) << "32 levels of nesting are allowed";
    EXPECT_EQ(treeSize(*read(bytesOf(nested(31)))->element), 32);
}

TEST(PieceFormat, EveryPrefixFailsAndNoByteFlipCrashes) {
    const std::vector<std::uint8_t> bytes = bytesOf(stairPiece());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(read(prefix), nullptr) << "prefix of " << n << " bytes";
    }
    // Whatever a flipped file reads as is a piece the writer can write and read again.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> flipped = bytes;
        flipped[at] ^= 0xFF;
        const std::unique_ptr<LibraryPiece> piece = read(flipped);
        if (!piece)
            continue;
        const std::vector<std::uint8_t> again = bytesOf(*piece);
        const std::unique_ptr<LibraryPiece> back = read(again);
        ASSERT_NE(back, nullptr) << "byte " << at;
        EXPECT_EQ(bytesOf(*back), again) << "byte " << at;
    }
}

TEST(PieceFormat, GroupBodiesPastSixtyFourKilobytesWrapTheirLength) {
    // 900 children of 78 bytes: the body's 16-bit length wraps, and the reader never needs it.
    const LibraryPiece piece = wide(900);
    const std::vector<std::uint8_t> bytes = bytesOf(piece);
    const int body = 68 + 900 * 78;
    ASSERT_GT(body, 0xFFFF);
    EXPECT_EQ(bytes[15 + 2] << 8 | bytes[15 + 3], body & 0xFFFF);
    const std::unique_ptr<LibraryPiece> back = read(bytes);
    ASSERT_NE(back, nullptr);
    expectSameTree(*piece.element, *back->element);
}
