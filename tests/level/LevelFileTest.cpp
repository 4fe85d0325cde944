/*
 * Checks the level-set file format in both directions: models are written to bytes and read back,
 * and hand-built chunks are fed to the reader. A set is one chunk that holds a name, a mask of
 * occupied slots and a chunk per level, whose sub-chunks carry elements, groups, huts, rails and
 * the preview. A refused file must leave the set empty, and a refused save must leave the old file
 * and the modified flags as they were. Most damaged inputs differ from a valid file in one
 * respect, so a refusal can be traced to it. Where groups, cars or slots are numbered, the tests
 * also fix the numbering and the order after reading.
 */
#include "LevelTestSupport.h"

#include "core/Stream.h"
#include "level/BlockIds.h"
#include "level/LevelFile.h"
#include "os/files/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// A file that cannot be opened gives empty bytes, so a missing file shows up as a failed
// comparison in the caller.
Bytes readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::string& path, const Bytes& bytes) {
    // Replaces whatever the file held. The stream closes on return, so the bytes can be read back
    // at once.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A one-level set in slot 0 around the given sub-chunks.
Bytes oneLevelSet(const std::vector<Bytes>& subChunks) {
    // Mask 1 has bit 0 set, which names slot 0.
    return setFile("S", 1, {levelChunk(subChunks)});
}

std::uint32_t hashOf(const char16_t* name) { return blockMaterialNameHash(name); }

} // namespace

TEST(LevelFile, EmptySetHasGoldenBytesAndReadsBackEmpty) {
    LevelSet set;
    const Bytes bytes = toBytes(set);
    // Fixed bytes pin the format itself. A round trip alone would still pass if writer and reader
    // changed in the same way.
    const Bytes golden = {0x10, 0x00, 0x00, 0x0D, 0x01, 0x01, 0x00, 0x01, 0x00,
                          0x01, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes, golden);

    LevelSet back;
    // Gives the reader something to clear: the set must come back without this name.
    back.setName(u"old name");
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_TRUE(isEmptySet(back));
    EXPECT_EQ(back.image, defaultLevelPreview());
}

// The prefix and byte-flip tests run over the same bytes, so a chunk kind absent here would go
// untested there too. A new kind of chunk belongs in the fixture and in this list.
TEST(LevelFile, FixtureHoldsEveryWrittenChunkKindAndRoundTripsByteIdentical) {
    const Bytes first = fixtureBytes();
    const std::vector<std::uint16_t> tags = chunkTags(first);
    for (const std::uint16_t tag : {0x1000, 0x101, 0x102, 0x2000, 0x800, 0x201, 0x202, 0x203,
                                    0x3003, 0x3004, 0x3002, 0x3005})
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << std::hex << tag;

    LevelSet set;
    ASSERT_TRUE(readBytes(set, first));
    // Reading and writing again must also keep the order of chunks, elements and cars, not just
    // their values.
    EXPECT_EQ(toBytes(set), first);
}

TEST(LevelFile, FixtureReadsBackIntoTheSameModel) {
    const std::unique_ptr<LevelSet> source = makeFixtureSet();
    LevelSet set;
    ASSERT_TRUE(readBytes(set, toBytes(*source)));
    EXPECT_EQ(set.count, 2);
    EXPECT_TRUE(set.name == WideString(u"Fixture Set"));
    ASSERT_NE(set.levelAt(2), nullptr);
    ASSERT_NE(set.levelAt(9), nullptr);
    const Level& level = *set.levelAt(2);
    const Level& original = *source->levelAt(2);
    EXPECT_TRUE(level.name == WideString(u"Every Chunk"));
    EXPECT_EQ(level.theme, 5);
    EXPECT_EQ(level.backdrop, 4);
    EXPECT_TRUE(level.loaded);
    EXPECT_FALSE(level.modified);

    // Elements in order with their fields.
    ASSERT_EQ(level.elementCount, original.elementCount);
    EXPECT_EQ(level.brickTotal, original.brickTotal);
    // Elements, groups and rails are numbered from 1 in these lookups, unlike cars and slots,
    // which start at 0.
    for (int n = 1; n <= level.elementCount; ++n) {
        const LevelElement& a = *level.elementAt(n);
        const LevelElement& b = *original.elementAt(n);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.material, b.material);
        EXPECT_EQ(a.tint, b.tint);
        EXPECT_EQ(a.link, b.link);
        EXPECT_EQ(a.hutLink, b.hutLink);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.nx * a.ny * a.nz, b.nx * b.ny * b.nz);
        EXPECT_FLOAT_EQ(a.heading, b.heading);
        EXPECT_FLOAT_EQ(a.rowBase, b.rowBase);
        EXPECT_FLOAT_EQ(a.position.y, b.position.y);
        // The two models hold different group objects, so parents are compared by their number in
        // the level rather than by pointer.
        EXPECT_EQ(level.groupIndex(a.parent), original.groupIndex(b.parent));
    }
    // Nested groups by position.
    ASSERT_EQ(level.groupCount, 2);
    const ElementGroup& outer = *level.groupAt(1);
    // Group 2 is a child of group 1, yet the level still lists both, so groupCount is 2.
    const ElementGroup& inner = *level.groupAt(2);
    ASSERT_EQ(outer.childCount(), 3);
    EXPECT_EQ(outer.children[0], level.elementAt(1));
    EXPECT_EQ(outer.children[1], level.elementAt(4));
    EXPECT_EQ(outer.children[2], &inner);
    EXPECT_EQ(inner.parent, &outer);
    ASSERT_EQ(inner.childCount(), 1);
    EXPECT_EQ(inner.children[0], level.elementAt(5));

    // Hut and rails.
    ASSERT_EQ(level.hutCount, 1);
    EXPECT_EQ(level.huts->endKind, 2);
    EXPECT_EQ(level.huts->path.count, 3);
    EXPECT_EQ(level.huts->colourB, 0xFFFFC040u);
    ASSERT_EQ(level.railCount, 2);
    const Rail& bounce = *level.railAt(1);
    EXPECT_EQ(bounce.speed, 9u);
    EXPECT_TRUE(bounce.backAndForth);
    EXPECT_EQ(bounce.path.points[1].tangent, 120);
    ASSERT_EQ(bounce.carCount, 1);
    EXPECT_FLOAT_EQ(bounce.cars->position, -0.75f);
    EXPECT_EQ(bounce.cars->carriedCount(), 2);
    EXPECT_TRUE(bounce.cars->carries(level.elementAt(4)));
    EXPECT_TRUE(bounce.cars->carries(&inner));
    const Rail& loop = *level.railAt(2);
    EXPECT_FALSE(loop.backAndForth);
    EXPECT_FALSE(loop.fixedOrientation);
    EXPECT_EQ(loop.speed, 15u);
    EXPECT_EQ(loop.cars->direction, 1u);

    // The preview is kept as its PNG until asked for, and its pixels survive the PNG.
    EXPECT_EQ(level.preview.pixels, nullptr);
    EXPECT_FALSE(level.previewPng.empty());
    EXPECT_TRUE(level.hasPreview());
    const PixelImage preview = level.previewImage();
    ASSERT_EQ(preview.width, 5);
    ASSERT_EQ(preview.height, 3);
    // 5 * 3 = 15 pixels, compared exactly: the picture must pass through the PNG without loss.
    EXPECT_TRUE(std::equal(preview.pixels.get(), preview.pixels.get() + 15,
                           original.preview.pixels.get()));
    // A picture given later replaces the kept bytes.
    PixelImage painted;
    copyPixelImage(painted, *defaultLevelPreview());
    // Goes through the set because level is a const reference. Both name the same object, so the
    // checks below see the change.
    set.levelAt(2)->setPreview(std::move(painted));
    EXPECT_TRUE(level.previewPng.empty());
    EXPECT_EQ(level.previewImage().width, defaultLevelPreview()->width);
}

TEST(LevelFile, CheckedInFixtureIsTheFixtureBuiltInCode) {
    const std::string path = sourcePath("tests/level/fixtures/all_chunks.plb");
    const Bytes built = fixtureBytes();
    // Any value of the variable counts, even 0. The file is rewritten before it is read, so in
    // such a run the comparison holds by construction.
    if (std::getenv("UPDATE_GOLDENS"))
        writeWholeFile(path, built);
    const Bytes stored = readWholeFile(path);
    EXPECT_EQ(stored, built) << "regenerate with UPDATE_GOLDENS=1";
    LevelSet set;
    EXPECT_TRUE(set.loadFile(path.c_str()));
    EXPECT_EQ(set.count, 2);
}

// Stops one byte short of the full size, since the whole fixture is valid. A cut right between two
// chunks must be refused as well, because the enclosing lengths then promise more than is there.
TEST(LevelFile, EveryPrefixOfTheFixtureIsRefusedWithAnEmptySet) {
    const Bytes bytes = fixtureBytes();
    LevelSet set;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Bytes prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        ASSERT_FALSE(readBytes(set, prefix)) << "prefix " << n;
        ASSERT_TRUE(isEmptySet(set)) << "prefix " << n;
    }
}

TEST(LevelFile, ByteFlipSweepNeverBreaksTheReader) {
    const Bytes bytes = fixtureBytes();
    LevelSet set;
    int accepted = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // The lowest bit, the highest bit and the whole byte are inverted in turn, which gives
        // small changes, large jumps and sign changes in counts, lengths and floats.
        for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes damaged = bytes;
            damaged[at] ^= flip;
            if (readBytes(set, damaged)) {
                ++accepted;
                // Whatever was accepted is a well-formed model that writes again or is refused.
                EXPECT_LE(set.count, LevelSet::kSlotCount);
                Bytes again;
                // The result is ignored on purpose: writing may succeed or be refused, but it must
                // return.
                set.writeToBytes(again);
            } else {
                // The same set is reused throughout, so after an accepted file this also shows
                // that a refusal removes the earlier contents.
                ASSERT_TRUE(isEmptySet(set));
            }
        }
    }
    // Proves that the sweep reached the branch above; if each flip were refused, nothing would
    // have been written again.
    EXPECT_GT(accepted, 0);
}

TEST(LevelFile, LevelIdIsTheFingerprintOfTheBodyPlusTheSlot) {
    struct Case {
        Bytes body;
        std::uint32_t fingerprint;
    };
    // The low half is the sum of the bytes: 2 + 0 + 3 = 5, and four times 0x80 is 0x200. An empty
    // body still gives a value other than zero, since the upper half is then 1.
    const Case cases[] = {
        {{0x02, 0x00, 0x03}, 0x00060005u},
        {{0x80, 0x80, 0x80, 0x80}, 0x00800200u},
        {{}, 0x00010000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelFingerprint(c.body.data(), c.body.size()), c.fingerprint);

    // The same level bytes in slot 0 and slot 5.
    const Bytes level = levelChunk({ByteBuilder().chunk(0x201, ByteBuilder().name("L").data()).data()});
    LevelSet a;
    LevelSet b;
    ASSERT_TRUE(readBytes(a, setFile("A", 1u << 0, {level})));
    ASSERT_TRUE(readBytes(b, setFile("B", 1u << 5, {level})));
    // Skips the 4-byte chunk header, because the id covers the body alone. The set's name plays no
    // part either: A and B differ in it.
    const Bytes body(level.begin() + 4, level.end());
    EXPECT_EQ(a.levelAt(0)->id, levelFingerprint(body.data(), body.size()));
    // Equal bodies have equal fingerprints, so the difference is just the slots, 5 - 0.
    EXPECT_EQ(b.levelAt(5)->id - a.levelAt(0)->id, 5u);
}

TEST(LevelFile, LevelsKeepTheirSlots) {
    LevelSet set;
    set.setLevelAt(3, std::make_unique<Level>());
    set.setLevelAt(7, std::make_unique<Level>());
    const Bytes bytes = toBytes(set);
    // The mask follows the 0x101 chunk (4 + 5 bytes) and the 0x102 header.
    const std::size_t maskAt = 4 + 5 + 4;
    // The mask is stored with its highest byte first, so slots 0 to 7 are in the fourth byte: bit
    // 3 is 0x08 and bit 7 is 0x80, together 0x88.
    EXPECT_EQ(bytes[maskAt + 3], 0x88);
    LevelSet back;
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.count, 2);
    EXPECT_NE(back.levelAt(3), nullptr);
    EXPECT_NE(back.levelAt(7), nullptr);
    // Occupied slots are counted from 0 in rising order, so slot 3 is number 0 and slot 7 is
    // number 1.
    EXPECT_EQ(back.slotOfNth(1), 7);
}

TEST(LevelFile, ReaderFixUps) {
    const std::string fortyChars(40, 'n');
    // These inputs are odd but harmless: the reader corrects them and keeps the level, where the
    // damaged sets further down are refused outright.
    ElementFields self;
    self.id = 7;
    self.link = 7;
    ElementFields unknownType;
    unknownType.id = 8;
    unknownType.type = 0x7777;
    // The top nibble of 0xDC000001 is 0xD = 13, the backdrop, and the next is 0xC = 12, the theme.
    // They are judged separately, so the bad theme does not cost the backdrop.
    const Bytes file = oneLevelSet({
        ByteBuilder().chunk(0x202, ByteBuilder().u8(16).u8(16).u32(0xDC000001u).data()).data(),
        ByteBuilder().chunk(0x201, ByteBuilder().name(fortyChars).data()).data(),
        ByteBuilder().chunk(0x4000, {1, 2, 3, 4, 5, 6}).data(),
        // A known chunk with bytes its reader does not use: reading goes on after them.
        ByteBuilder().chunk(0x800, {0x3D, 0xCC, 0xCC, 0xCD, 0x30, 0x03}).data(),
        elementChunk(self),
        elementChunk(unknownType),
    });
    LevelSet set;
    ASSERT_TRUE(readBytes(set, file));
    const Level& level = *set.levelAt(0);
    EXPECT_EQ(level.theme, 0) << "theme nibble 12 reads as 0";
    EXPECT_EQ(level.backdrop, 13) << "the backdrop nibble is kept";
    EXPECT_EQ(level.name.length(), 30);
    ASSERT_EQ(level.elementCount, 2) << "the unknown chunk is skipped, the rest read";
    EXPECT_EQ(level.elementAt(1)->link, 0u) << "a self-link reads as none";
    EXPECT_EQ(level.elementAt(2)->type, 1) << "an unknown block type reads as 1";
}

TEST(LevelFile, MaterialsResolveByNameHash) {
    struct Case {
        std::uint32_t hash;
        std::uint16_t print;
        std::uint16_t material;
    };
    // The name hash decides first: the Sliding entry resolves to 60 whatever its print says. An
    // unknown hash falls back to the print, as 0xA0D4 gives 49, and if that is unknown too the
    // material becomes 1. Hash 0 with print 0 means no material and stays 0.
    const Case cases[] = {
        {0, 0, 0},
        {hashOf(u"crate_wood"), 0, 4},
        {hashOf(u"Sliding #1d"), 0x1234, 60},
        {12345, 0xA0D4, 49},
        {12345, 0x1111, 1},
    };
    for (const Case& c : cases) {
        ElementFields f;
        f.hash = c.hash;
        f.print = c.print;
        LevelSet set;
        ASSERT_TRUE(readBytes(set, oneLevelSet({elementChunk(f)})));
        EXPECT_EQ(set.levelAt(0)->elements->material, c.material) << c.hash;
    }
}

// Describes the same level once with old chunks and once with new ones. Comparing the written
// bytes covers every stored field at once, without listing them.
TEST(LevelFile, OldChunksReadLikeNewOnesAndAreRewrittenAsNew) {
    ElementFields a;
    a.id = 1;
    // The element names group 1 and that group lists the element. Membership needs both sides, so
    // dropping either would leave the group empty.
    a.group = 1;
    a.material = 4;
    a.hash = hashOf(u"crate_wood");
    a.nx = 2;
    a.position[1] = 0.5f;
    ElementFields old61 = a;
    old61.id = 2;
    old61.group = 0;
    old61.material = 61; // beyond the built-in ids: clamped to 1
    // The old form ends at material 1 by clamping. This name has to resolve to the same id, or the
    // two files would not be written alike.
    old61.hash = hashOf(u"blue_glass");
    ElementFields g;
    g.id = 3;
    g.type = 0;
    g.material = 0;
    g.children = {1};

    LevelSet oldSet;
    ASSERT_TRUE(readBytes(oldSet, oneLevelSet({oldElementChunk(a), oldElementChunk(old61),
                                               oldGroupChunk(g)})));
    LevelSet newSet;
    ASSERT_TRUE(
        readBytes(newSet, oneLevelSet({elementChunk(a), elementChunk(old61), groupChunk(g)})));
    const Bytes fromOld = toBytes(oldSet);
    EXPECT_EQ(fromOld, toBytes(newSet));
    const std::vector<std::uint16_t> tags = chunkTags(fromOld);
    // Old tags are read but not written: both elements come out as 0x3003.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 0x3000), 0);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 0x3001), 0);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 0x3003), 2);
    EXPECT_EQ(oldSet.levelAt(0)->elementAt(2)->material, 1);
    EXPECT_EQ(oldSet.levelAt(0)->groups->childCount(), 1);
}

// Every case must make the whole set unreadable and leave it empty.
TEST(LevelFile, DamagedSetsAreRefused) {
    // Spaces the points 0.25 apart, so that their number is what the reader objects to and not
    // points lying on top of each other.
    const auto withPoints = [](int n) {
        std::vector<PointFields> points(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            points[std::size_t(i)].z = float(i) * 0.25f;
        return points;
    };
    ElementFields one;
    one.id = 5;
    // Starts from an element that is accepted as it stands and applies one edit, so the edit is
    // the reason for the refusal.
    const auto element = [](auto edit) {
        ElementFields f;
        f.id = 5;
        edit(f);
        return elementChunk(f);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<PointFields> infPoint = twoPoints();
    infPoint[1].y = inf;

    // In a child list the top bit marks a group and the lower bits give its number from 1: 0x8001
    // is group 1. Parent and child list agree here, so the membership rule alone would accept the
    // loop; following such a tree would never end.
    ElementFields selfParent;
    selfParent.id = 9;
    selfParent.group = 1;
    selfParent.children = {0x8001};
    // The same trap over two steps: group 1 has group 2 as parent and child, and the other way
    // round.
    ElementFields loopA;
    loopA.id = 10;
    loopA.group = 2;
    loopA.children = {0x8002};
    ElementFields loopB;
    loopB.id = 11;
    loopB.group = 1;
    loopB.children = {0x8001};

    Bytes badPng(40, 0);
    const Bytes bigPng = ByteBuilder()
                             .bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})
                             .u32(13)
                             .bytes({'I', 'H', 'D', 'R'})
                             .u32(2000)
                             .u32(10)
                             .bytes({8, 6, 0, 0, 0, 0, 0, 0, 0})
                             .data();
    Bytes overrun = ByteBuilder().chunk(0x201, ByteBuilder().name("abc").data()).data();
    overrun[3] = 40; // the name chunk claims more than the level holds

    // Each count is within the limit of 255 per axis. One element has 255 * 255 = 65025 bricks and
    // both together 130050, so the limit on the sum is what refuses the file.
    ElementFields heavy;
    heavy.nx = 255;
    heavy.ny = 255;
    heavy.nz = 1;
    ElementFields heavy2 = heavy;
    heavy2.id = 2;
    heavy2.nz = 1;

    struct Case {
        const char* what;
        Bytes file;
    };
    // Counts are tried just outside their range, such as 1 and 33 points for a hut or 0 and 256
    // bricks on an axis. In the last case mask 3 names slots 0 and 1 while one level follows.
    const Case cases[] = {
        {"wrong set tag", ByteBuilder().chunk(0x1001, {}).data()},
        {"set without slot chunk", ByteBuilder().chunk(0x1000, {}).data()},
        {"wrong level tag",
         setFile("S", 1, {ByteBuilder().chunk(0x2001, {}).data()})},
        {"two slot chunks",
         ByteBuilder()
             .chunk(0x1000, ByteBuilder()
                                .chunk(0x102, ByteBuilder().u32(0).data())
                                .chunk(0x102, ByteBuilder().u32(0).data())
                                .data())
             .data()},
        {"hut with 1 point", oneLevelSet({hutChunk(withPoints(1))})},
        {"hut with 33 points", oneLevelSet({hutChunk(withPoints(33))})},
        {"hut point count beyond its chunk", oneLevelSet({hutChunk(withPoints(2), 5)})},
        {"rail reference to a missing element",
         oneLevelSet({elementChunk(one), railChunk(twoPoints(), {{5, 6}})})},
        {"rail reference to a missing group",
         oneLevelSet({elementChunk(one), railChunk(twoPoints(), {{0xFFFFFFFFu}})})},
        {"rail with 40 points", oneLevelSet({railChunk(withPoints(40), {})})},
        {"undecodable preview", oneLevelSet({ByteBuilder().chunk(0x203, badPng).data()})},
        {"preview declaring 2000 x 10 pixels",
         oneLevelSet({ByteBuilder().chunk(0x203, bigPng).data()})},
        {"brick count 0", oneLevelSet({element([](ElementFields& f) { f.nx = 0; })})},
        {"brick count 256", oneLevelSet({element([](ElementFields& f) { f.ny = 256; })})},
        {"brick count 0x8000", oneLevelSet({element([](ElementFields& f) { f.nz = 0x8000; })})},
        {"brick total above the limit", oneLevelSet({elementChunk(heavy), elementChunk(heavy2)})},
        {"NaN heading", oneLevelSet({element([nan](ElementFields& f) { f.heading = nan; })})},
        {"infinite position",
         oneLevelSet({element([inf](ElementFields& f) { f.position[0] = -inf; })})},
        {"NaN extent", oneLevelSet({element([nan](ElementFields& f) { f.extent[2] = nan; })})},
        {"infinite hut point", oneLevelSet({hutChunk(infPoint)})},
        {"NaN rail car position", oneLevelSet({railChunk(twoPoints(), {{}}, nan)})},
        {"sub-chunk overrunning its level", oneLevelSet({overrun})},
        {"short element chunk",
         oneLevelSet({ByteBuilder().chunk(0x3003, ByteBuilder().u32(1).u16(0).data()).data()})},
        {"group that is its own parent and child", oneLevelSet({groupChunk(selfParent)})},
        {"two groups each the other's parent",
         oneLevelSet({groupChunk(loopA), groupChunk(loopB)})},
        {"mask names a level that is missing", setFile("S", 3, {levelChunk({})})},
    };
    for (const Case& c : cases) {
        LevelSet set;
        // Puts a level in beforehand, so that an empty set afterwards shows it was cleared and not
        // merely never filled.
        set.setLevelAt(0, std::make_unique<Level>());
        EXPECT_FALSE(readBytes(set, c.file)) << c.what;
        EXPECT_TRUE(isEmptySet(set)) << c.what;
    }
}

TEST(LevelFile, GroupMembershipKeepsOnlyWhatBothSidesAgreeOn) {
    // Elements 1..3; group 1 lists element 1 (whose parent is 1), element 2 twice (parent 1),
    // element 3 (parent 0: not a member) and itself (parent 0: not a member).
    const auto member = [](std::uint32_t id, std::uint16_t parent) {
        ElementFields f;
        f.id = id;
        f.group = parent;
        return elementChunk(f);
    };
    ElementFields g;
    g.id = 10;
    // The entries 0, 77 and 0x8005 name nothing in this level. In a group they are dropped and the
    // file is still read, whereas a rail car naming a missing element refuses the whole set.
    g.children = {1, 2, 2, 3, 0x8001, 0, 77, 0x8005};
    ElementFields other;
    other.id = 11;
    other.children = {1};
    LevelSet set;
    ASSERT_TRUE(readBytes(set, oneLevelSet({member(1, 1), member(2, 1), member(3, 0),
                                            groupChunk(g), groupChunk(other)})));
    const Level& level = *set.levelAt(0);
    const ElementGroup& group = *level.groupAt(1);
    ASSERT_EQ(group.childCount(), 2);
    EXPECT_EQ(group.children[0], level.elementAt(1));
    EXPECT_EQ(group.children[1], level.elementAt(2));
    EXPECT_EQ(level.elementAt(3)->parent, nullptr);
    EXPECT_EQ(group.parent, nullptr);
    EXPECT_EQ(level.groupAt(2)->childCount(), 0) << "element 1 belongs to the group it names";
    // Would be 3 if the repeated entry for element 2 had been kept.
    EXPECT_EQ(group.brickCount(), 2);
}

// Kinds 0 to 3 are kept, and the larger values tried here read as 0. The first point carries kind
// 2 as a decoy, to show that it is not the one consulted.
TEST(LevelFile, HutEndKindComesFromTheLastPoint) {
    struct Case {
        std::uint8_t lastKind;
        std::uint8_t endKind;
    };
    for (const Case c : {Case{3, 3}, Case{0, 0}, Case{1, 1}, Case{4, 0}, Case{255, 0}}) {
        std::vector<PointFields> points = twoPoints();
        points[0].kind = 2;
        points[1].kind = c.lastKind;
        LevelSet set;
        ASSERT_TRUE(readBytes(set, oneLevelSet({hutChunk(points)})));
        EXPECT_EQ(set.levelAt(0)->huts->endKind, c.endKind) << int(c.lastKind);
    }
}

TEST(LevelFile, RailCarsComeBackReversedWithoutDuplicateReferences) {
    LevelSet set;
    auto level = std::make_unique<Level>();
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<LevelElement> e(new LevelElement());
        e->type = 1;
        level->append(std::move(e));
    }
    auto rail = std::make_unique<Rail>();
    rail->path.insert(0, {0.0f, 0.0f, 0.0f});
    rail->path.insert(1, {0.0f, 0.0f, 4.0f});
    // A new car goes to the front of the list, so after both calls car 0 is the one at 0.75 and
    // car 1 the one at 0.25.
    rail->addCar()->position = 0.25f; // ends up second in the list
    rail->addCar()->position = 0.75f;
    rail->attachToCar(0, level->elementAt(3));
    rail->attachToCar(0, level->elementAt(1));
    // Element 3 is already on this car. It is still carried once after the file has been read.
    rail->attachToCar(0, level->elementAt(3));
    rail->attachToCar(1, level->elementAt(2));
    level->addRail(std::move(rail));
    set.setLevelAt(0, std::move(level));

    const Bytes once = toBytes(set);
    LevelSet back;
    ASSERT_TRUE(readBytes(back, once));
    const Level& read = *back.levelAt(0);
    const Rail& r = *read.rails;
    ASSERT_EQ(r.carCount, 2);
    // The file lists the cars front to back and the reader adds each at the front, which turns the
    // order round: the car at 0.25 is now number 0.
    EXPECT_FLOAT_EQ(r.carAt(0)->position, 0.25f);
    EXPECT_FLOAT_EQ(r.carAt(1)->position, 0.75f);
    ASSERT_EQ(r.carAt(1)->carriedCount(), 2);
    EXPECT_EQ(r.carAt(1)->carried->element, read.elementAt(3));
    EXPECT_EQ(r.carAt(1)->carried->next->element, read.elementAt(1));
    // Twice reversed is the original order again.
    LevelSet again;
    ASSERT_TRUE(readBytes(again, toBytes(back)));
    EXPECT_EQ(toBytes(again), once);

    // A file that names one element twice in a car keeps it once.
    ElementFields one;
    one.id = 5;
    LevelSet dup;
    ASSERT_TRUE(readBytes(dup, oneLevelSet({elementChunk(one), railChunk(twoPoints(), {{5, 5}})})));
    EXPECT_EQ(dup.levelAt(0)->rails->cars->carriedCount(), 1);
}

// A chunk length has 16 bits, so a body ends at 65535 bytes. 900 * 78 = 70200 is beyond that,
// while 800 * 78 = 62400 leaves room for the other chunks.
TEST(LevelFile, ALevelBeyondSixtyFourKilobytesIsRefusedNotCorrupted) {
    LevelSet set;
    auto level = std::make_unique<Level>();
    // 78 bytes per element: 900 elements pass the 16-bit length.
    for (int i = 0; i < 900; ++i)
        level->append(std::unique_ptr<LevelElement>(new LevelElement()));
    set.setLevelAt(0, std::move(level));
    set.modified = true;

    Bytes bytes;
    EXPECT_FALSE(set.writeToBytes(bytes));
    // Far larger than the level needs, so the refusal comes from the chunk length and not from a
    // full buffer.
    std::vector<std::uint8_t> buffer(200000);
    MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
    EXPECT_FALSE(set.write(stream));
    // Nothing was stored, so the set must still count as changed.
    EXPECT_TRUE(set.modified);

    const std::string dir = scratchDirectory("big-level");
    const std::string path = dir + "/big.plb";
    const Bytes previous = fixtureBytes();
    writeWholeFile(path, previous);
    EXPECT_FALSE(set.saveFile(path));
    // A refused save must not touch the file already there, not even by truncating it.
    EXPECT_EQ(readWholeFile(path), previous);

    // Just below the limit the level is written and reads back whole.
    while (set.levelAt(0)->elementCount > 800)
        set.levelAt(0)->removeElement(set.levelAt(0)->elementTail, true);
    ASSERT_TRUE(set.writeToBytes(bytes));
    LevelSet back;
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.levelAt(0)->elementCount, 800);
}

// Every set the reader accepts can be saved again: a level without a preview or with an empty
// body is written with the preview the reader gave it (the default one, or none when no default
// is installed: then without the chunk), and a body the writer could not hold is refused when
// read. A set that opened but could not be saved used to be possible.
TEST(LevelFile, EverySetTheReaderAcceptsWritesBack) {
    const Bytes name = ByteBuilder().chunk(0x201, ByteBuilder().name("L").data()).data();
    // Old element chunks are 2 bytes shorter than the ones written for them.
    const auto oldElements = [](int count, int bodyBytes) {
        // An old chunk takes 76 bytes and a written one 78. 800 of them use 60800 bytes as read
        // and 62400 as written, which fits. 860 use 65360 as read, still within 65535, but 67080
        // as written. Both files are filled to the same length, so the size as read cannot be what
        // separates them.
        std::vector<Bytes> chunks;
        int used = 0;
        for (int i = 0; i < count; ++i) {
            ElementFields f;
            f.id = std::uint32_t(i + 1);
            chunks.push_back(oldElementChunk(f));
            used += int(chunks.back().size());
        }
        // An unknown chunk fills the body to the size asked for.
        chunks.push_back(ByteBuilder().chunk(0x4000, Bytes(std::size_t(bodyBytes - used - 4))).data());
        return chunks;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool accepted;
    };
    const Case cases[] = {
        {"a level without a preview", oneLevelSet({name}), true},
        {"a level with an empty body", oneLevelSet({}), true},
        {"a body of exactly 65535 bytes",
         oneLevelSet({name, ByteBuilder().chunk(0x4000, Bytes(65535 - name.size() - 4)).data()}),
         true},
        {"old elements that fit when written", oneLevelSet(oldElements(800, 65535)), true},
        {"old elements that would not fit when written", oneLevelSet(oldElements(860, 65535)),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSet set;
        ASSERT_EQ(readBytes(set, c.file), c.accepted);
        if (!c.accepted) {
            continue;
        }
        Bytes first;
        ASSERT_TRUE(set.writeToBytes(first));
        LevelSet back;
        ASSERT_TRUE(readBytes(back, first));
        EXPECT_EQ(back.levelAt(0)->elementCount, set.levelAt(0)->elementCount);
        Bytes second;
        ASSERT_TRUE(back.writeToBytes(second));
        // The first write may add or drop chunks compared with the input, such as the preview or
        // the filler. From then on, reading and writing must change nothing.
        EXPECT_EQ(second, first);
    }
}

// A preview that would push the body past its 16-bit length is left out rather than losing the
// level: the level is written whole and reads back without a preview.
TEST(LevelFile, APreviewThatDoesNotFitIsLeftOut) {
    LevelSet set;
    auto level = std::make_unique<Level>();
    // 830 * 78 = 64740 bytes, which leaves fewer than 800 for the name, the preview and the rest.
    for (int i = 0; i < 830; ++i)
        level->append(std::unique_ptr<LevelElement>(new LevelElement()));
    // Noise does not compress: about 12 KB of PNG, more than the room left.
    level->preview.width = 64;
    level->preview.height = 64;
    level->preview.pixels = std::make_unique<std::uint32_t[]>(64 * 64);
    // A fixed start value gives the same noise in each run, so the size of the PNG does not vary.
    std::uint32_t state = 12345;
    for (int i = 0; i < 64 * 64; ++i) {
        state = state * 1664525u + 1013904223u;
        level->preview.pixels[std::size_t(i)] = state | 0xFF000000u;
    }
    set.setLevelAt(0, std::move(level));
    Bytes bytes;
    ASSERT_TRUE(set.writeToBytes(bytes));
    LevelSet back;
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.levelAt(0)->elementCount, 830);
    // Read without a preview chunk, a level shows the default preview.
    const PixelImage* const fallback = defaultLevelPreview();
    ASSERT_NE(fallback, nullptr);
    const PixelImage shown = back.levelAt(0)->previewImage();
    ASSERT_NE(shown.pixels, nullptr);
    EXPECT_EQ(shown.width, fallback->width);
    EXPECT_EQ(shown.pixels[0], fallback->pixels[0]);

    // With room for it, the same preview is kept.
    while (set.levelAt(0)->elementCount > 600)
        set.levelAt(0)->removeElement(set.levelAt(0)->elementTail, true);
    ASSERT_TRUE(set.writeToBytes(bytes));
    LevelSet kept;
    ASSERT_TRUE(readBytes(kept, bytes));
    const PixelImage keptPreview = kept.levelAt(0)->previewImage();
    ASSERT_NE(keptPreview.pixels, nullptr);
    EXPECT_EQ(keptPreview.pixels[5], set.levelAt(0)->preview.pixels[5]);
}

// The modified flags of the set and its levels are cleared by a save that succeeds and kept by one
// that fails, so unsaved work stays marked.
TEST(LevelFile, SavingReplacesTheFileOnlyWhenComplete) {
    const std::string dir = scratchDirectory("save");
    const std::string path = dir + "/mine.plb";
    const std::unique_ptr<LevelSet> set = makeFixtureSet();
    set->modified = true;
    set->levelAt(2)->modified = true;
    ASSERT_TRUE(set->saveFile(path));
    EXPECT_FALSE(set->modified);
    EXPECT_FALSE(set->levelAt(2)->modified);
    const Bytes saved = readWholeFile(path);
    EXPECT_EQ(saved, fixtureBytes());

    // A crash just before the new file takes the old one's place leaves the old file whole.
    LevelSet other;
    other.setName(u"Replacement");
    other.modified = true;
    os::setAtomicCommitFailureForTests(true);
    const bool crashed = other.saveFile(path);
    // The switch is global. It is turned off before the first check, so a failing check cannot
    // leave later saves broken.
    os::setAtomicCommitFailureForTests(false);
    EXPECT_FALSE(crashed);
    EXPECT_TRUE(other.modified);
    EXPECT_EQ(readWholeFile(path), saved);

    LevelSet loaded;
    ASSERT_TRUE(loaded.loadFile(path.c_str()));
    EXPECT_EQ(loaded.count, 2);

    // The reader works on a file stream as well as on memory.
    std::unique_ptr<FileStream> file = openFileStream(path.c_str(), false);
    ASSERT_NE(file, nullptr);
    LevelSet direct;
    ASSERT_TRUE(direct.read(file.get()));
    EXPECT_EQ(toBytes(direct), saved);
}

TEST(LevelFile, WritingClearsModifiedFlagsAndPushesEveryLevel) {
    // Static because the callback captures nothing. It keeps its value between runs of the test in
    // one process, hence the separate reset.
    static int pushed = 0;
    pushed = 0;
    LevelServices services;
    services.pushUndo = [](Level&) { ++pushed; };
    setLevelServices(services);
    const std::unique_ptr<LevelSet> set = makeFixtureSet();
    set->modified = true;
    set->levelAt(9)->modified = true;
    std::vector<std::uint8_t> buffer(100000);
    MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
    EXPECT_TRUE(set->write(stream));
    // Puts the default services back before the checks, so that later tests do not call into this
    // counter.
    setLevelServices(LevelServices());
    // One call for each of the two levels, although slot 9 alone was marked as modified.
    EXPECT_EQ(pushed, 2);
    EXPECT_FALSE(set->modified);
    EXPECT_FALSE(set->levelAt(9)->modified);
    // The position after writing is the number of bytes produced; the rest of the buffer is
    // filler.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + stream.position), fixtureBytes());
}

TEST(LevelFile, LoadFileRefusesMissingAndOversizedFiles) {
    const std::string dir = scratchDirectory("load");
    LevelSet set;
    EXPECT_FALSE(set.loadFile((dir + "/missing.plb").c_str()));
    const std::string huge = dir + "/huge.plb";
    writeWholeFile(huge, fixtureBytes());
    // The file still begins with a complete, valid set, so its size, one byte over the limit, is
    // the reason for the refusal.
    std::filesystem::resize_file(huge, std::uintmax_t(LevelSet::kMaxFileBytes) + 1);
    EXPECT_FALSE(set.loadFile(huge.c_str()));
    EXPECT_TRUE(isEmptySet(set));
    EXPECT_FALSE(set.read(nullptr));
}

TEST(LevelFile, TypedSetNamesStayInsideTheLevelsFolder) {
    struct Case {
        std::u16string typed;
        const char* path; // null: refused
    };
    const Case cases[] = {
        {u"My Set", "/game/levels/My Set.plb"},
        {u"   padded", "/game/levels/padded.plb"},
        {u"caf\u00e9", "/game/levels/caf\xe9.plb"},
        {u"", nullptr},
        {u"   ", nullptr},
        {u"..", nullptr},
        {u".", nullptr},
        {u"../escape", nullptr},
        {u"a/b", nullptr},
        {u"a\\b", nullptr},
        {u"/etc/passwd", nullptr},
        {u"bell\u0007", nullptr},
        {u"wide\u012F", nullptr}, // would narrow to '/'
    };
    for (const Case& c : cases) {
        const std::optional<std::string> path = userLevelSetPath("/game", c.typed);
        if (c.path) {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, c.path);
        } else {
            // The value is printed only when the check fails, which is just when there is one to
            // read.
            EXPECT_FALSE(path.has_value()) << *path;
        }
    }
}

TEST(LevelFile, NestedFormCarriesChildrenInsideTheGroupChunk) {
    auto a = std::make_unique<LevelElement>();
    // Set so that the last check means something: the nested form must write 0 here, while a level
    // file keeps the link.
    a->hutLink = 3;
    auto b = std::make_unique<LevelElement>();
    ElementGroup group(2);
    group.ownsChildren = true;
    group.toggleMember(a.release(), false);
    group.toggleMember(b.release(), false);
    std::vector<std::uint8_t> buffer(1000);
    MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
    // The caller has to choose the byte order before writing; the checks below read the high byte
    // first.
    stream.useBigEndian();
    writeElementTree(group, stream);
    const int size = stream.position;
    // Group chunk: header 4 + 68 fixed bytes, then two nested element chunks of 78 bytes.
    ASSERT_EQ(size, 4 + 68 + 2 * 78);
    EXPECT_EQ(buffer[0] << 8 | buffer[1], 0x3004);
    // The length covers the nested children as well, 68 + 2 * 78 = 224, so a reader that skips the
    // group skips them too.
    EXPECT_EQ(buffer[2] << 8 | buffer[3], size - 4);
    EXPECT_EQ(buffer[4 + 66] << 8 | buffer[4 + 67], 2) << "child count";
    const int child = 4 + 68;
    EXPECT_EQ(buffer[child] << 8 | buffer[child + 1], 0x3003);
    // Offset 8 is the 4-byte header plus the 4-byte id. Nesting already says who the parent is, so
    // the number is left at 0.
    EXPECT_EQ(buffer[child + 8] << 8 | buffer[child + 9], 0) << "no parent number";
    EXPECT_EQ(buffer[child + 4 + 72], 0) << "no hut link";
}
