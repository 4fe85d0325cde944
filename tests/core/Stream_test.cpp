/*
 * Pins down how file and memory streams read, write, seek and fail through their common Stream
 * interface. The tests lay out known bytes in a buffer or a temporary file, open a stream over
 * them, and check the values along with the position, which a failed call must not move. Byte
 * order depends on both orderFlag and the kind of stream, so it has to be settled before a
 * multi-byte read or write. Temporary files are removed by the tests that make them.
 */
#include <unistd.h>
#include "core/Exception.h"
#include "core/Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The process id keeps parallel runs apart, and the name keeps the tests of one run apart.
std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("tw_stream_") + std::to_string(::getpid()) + "_" + name))
        .string();
}

std::string writeTempFile(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = tempPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// The bytes all differ, so a wrong order shows in the value. The 0x80 in second place makes the
// little-endian 16-bit value negative when read as signed.
const std::vector<std::uint8_t> kBytes = {0x12, 0x80, 0x34, 0x56, 0xfe};

// kind x order flag x width -> value. A fresh stream of either kind has its flag set, so the
// same bytes come out big-endian from a file and little-endian from memory.
struct OrderCase {
    bool file;
    bool flag;
    int width;
    std::uint32_t value;
};

// Any width other than 1, 2 or 3 reads 32 bits.
std::uint32_t readWidth(Stream& s, int width) {
    switch (width) {
    case 1: return s.readU8();
    case 2: return s.readU16();
    case 3: return s.readU24();
    default: return s.readU32();
    }
}

} // namespace

TEST(Stream, ByteOrderTable) {
    // Clearing the flag swaps the order of either kind: 12 80 34 then gives 0x348012 from a file
    // and 0x128034 from memory. A single byte reads the same in all cases.
    const OrderCase cases[] = {
        {true, true, 1, 0x12},         {false, true, 1, 0x12},
        {true, true, 2, 0x1280},       {true, false, 2, 0x8012},
        {false, true, 2, 0x8012},      {false, false, 2, 0x1280},
        {true, true, 3, 0x128034},     {true, false, 3, 0x348012},
        {false, true, 3, 0x348012},    {false, false, 3, 0x128034},
        {true, true, 4, 0x12803456},   {true, false, 4, 0x56348012},
        {false, true, 4, 0x56348012},  {false, false, 4, 0x12803456},
    };
    const std::string path = writeTempFile("order", kBytes);
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "file=" << c.file << " flag=" << c.flag
                                        << " width=" << c.width);
        std::unique_ptr<Stream> s;
        if (c.file)
            s = openFileStream(path.c_str(), false);
        else
            s = std::make_unique<MemoryStream>(kBytes.data(), 0, int(kBytes.size()));
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->orderFlag);
        s->orderFlag = c.flag;
        EXPECT_EQ(readWidth(*s, c.width), c.value);
        EXPECT_EQ(s->position, c.width);
    }
    std::remove(path.c_str());
}

TEST(Stream, SignedAndUnsignedReadsAgreeOnBits) {
    MemoryStream le(kBytes.data(), 0, 2);
    std::int16_t s16 = 0;
    ASSERT_TRUE(le.tryReadS16(s16));
    EXPECT_EQ(std::uint16_t(s16), 0x8012);
    EXPECT_LT(s16, 0);

    MemoryStream be(kBytes.data(), 0, 2);
    be.useBigEndian();
    std::uint16_t u16 = 0;
    ASSERT_TRUE(be.tryReadU16(u16));
    EXPECT_EQ(u16, 0x1280);
}

TEST(Stream, ShortReadsThrowAndLeaveThePositionAlone) {
    const std::string path = writeTempFile("short", {1, 2, 3});
    auto file = openFileStream(path.c_str(), false);
    // The stream covers 3 of the 5 bytes, so its limit is the range it was given and not the size
    // of the array.
    MemoryStream memory(kBytes.data(), 0, 3);
    for (Stream* s : {static_cast<Stream*>(file.get()), static_cast<Stream*>(&memory)}) {
        SCOPED_TRACE(s->kind());
        EXPECT_THROW(s->readU32(), IOException);
        EXPECT_EQ(s->position, 0);
        // The 7 is a marker: a failed try-read must leave the output as it was.
        std::uint32_t u32 = 7;
        EXPECT_FALSE(s->tryReadU32(u32));
        EXPECT_EQ(u32, 7u);
        std::uint16_t u16 = 0;
        EXPECT_TRUE(s->tryReadU16(u16));
        EXPECT_EQ(s->position, 2);
        char buffer[8];
        // One byte is left here, so 2 is too many. Negative counts must be refused as well, not
        // taken as huge unsigned sizes.
        EXPECT_THROW(s->readBytes(buffer, 2), IOException);
        EXPECT_THROW(s->readBytes(buffer, -5), IOException);
        EXPECT_FALSE(s->tryReadBlock(buffer, 2, 1));
        EXPECT_FALSE(s->tryReadBlock(buffer, -1, 1));
        EXPECT_FALSE(s->tryReadBytes(buffer, -1));
        EXPECT_EQ(s->position, 2);
        EXPECT_TRUE(s->tryReadBytes(buffer, 1));
        EXPECT_THROW(s->readU8(), IOException);
        float f;
        EXPECT_FALSE(s->tryReadFloat(f));
        EXPECT_FALSE(s->tryReadUnsupported(buffer));
    }
    std::remove(path.c_str());
}

TEST(Stream, FileThatShrinksIsAShortRead) {
    const std::string path = writeTempFile("shrink", std::vector<std::uint8_t>(100000, 7));
    auto file = openFileStream(path.c_str(), false);
    ASSERT_EQ(file->end, 100000);
    // The end was measured when the file was opened, so 50000 still counts as inside the stream.
    // Only the read itself can find out that the bytes are gone.
    std::filesystem::resize_file(path, 10);
    file->seek(50000);
    std::uint32_t value;
    EXPECT_FALSE(file->tryReadU32(value));
    EXPECT_EQ(file->position, 50000);
    EXPECT_THROW(file->readU32(), IOException);
    std::remove(path.c_str());
}

TEST(Stream, SeekClampsToBothEnds) {
    // Covers positions 1 to 4, with 4 as the end. Seeks count from the start of that range, so
    // seek(2) lands on position 3, which holds 0x56.
    MemoryStream s(kBytes.data(), 1, 3);
    s.seek(100);
    EXPECT_EQ(s.position, 4);
    s.seek(-100);
    EXPECT_EQ(s.position, 1);
    s.seek(2);
    EXPECT_EQ(s.position, 3);
    EXPECT_EQ(s.readU8(), 0x56);
}

TEST(Stream, FileStreamGrowsWhenWritten) {
    const std::string path = tempPath("grow");
    {
        auto s = openFileStream(path.c_str(), true);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->end, 0);
        s->writeU32(0x01020304);
        s->writeU16(0x0506);
        // Only the low byte is written, so 0x1107 is stored as 07.
        s->writeU8(0x1107);
        s->writeBytes("\x08\x09\x0a", 3);
        // 4 + 2 + 1 + 3 bytes.
        EXPECT_EQ(s->end, 10);
        s->seek(0);
        EXPECT_EQ(s->readU32(), 0x01020304u);
        // The bytes 05 06 were written big-endian; with the flag cleared they read back as 0x0605.
        s->orderFlag = false;
        s->seek(4);
        EXPECT_EQ(s->readU16(), 0x0605);
    }
    // The writing stream was destroyed at the end of the block above, so this one opens a finished
    // file.
    auto r = openFileStream(path.c_str(), false);
    std::uint8_t bytes[10];
    r->readBytes(bytes, 10);
    const std::uint8_t expected[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
    std::remove(path.c_str());
}

TEST(Stream, MemoryWritesNeverGrowAndFailBeforeWriting) {
    std::uint8_t buffer[5] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
    MemoryStream s(buffer, 0, 5, true);
    s.writeU16(0x1234);
    EXPECT_EQ(buffer[0], 0x34);
    EXPECT_EQ(buffer[1], 0x12);
    // Three bytes are left and four are needed. The room is checked before the first byte is
    // stored, so the buffer keeps its 0xaa.
    EXPECT_THROW(s.writeU32(0x01020304), IOException);
    EXPECT_EQ(buffer[2], 0xaa);
    EXPECT_EQ(s.position, 2);
    EXPECT_THROW(s.writeBytes("abcd", 4), IOException);
    EXPECT_EQ(buffer[2], 0xaa);
    s.useBigEndian();
    s.writeU16(0x1234);
    EXPECT_EQ(buffer[2], 0x12);
    s.writeU8(0x99);
    EXPECT_THROW(s.writeU8(0), IOException);

    MemoryStream readOnly(buffer, 0, 5);
    // There is room for a byte, so the refusal comes from the stream not being writable.
    EXPECT_THROW(readOnly.writeU8(1), IOException);
    EXPECT_EQ(buffer[0], 0x34);
}

TEST(Stream, MissingFileOpensNothing) {
    EXPECT_EQ(openFileStream(tempPath("missing").c_str(), false), nullptr);
}

TEST(Stream, WordsFollowTheStreamOrder) {
    const std::uint8_t bytes[] = {0x41, 0x00, 0xe9, 0x00};
    MemoryStream s(bytes, 0, 4);
    std::uint16_t words[2];
    // The count is in words: two of them use up all 4 bytes, and the next read fails.
    ASSERT_TRUE(s.tryReadWords(words, 2));
    EXPECT_EQ(words[0], 0x41);
    EXPECT_EQ(words[1], 0xe9);
    EXPECT_FALSE(s.tryReadWords(words, 1));
}
