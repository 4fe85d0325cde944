/*
 * Tests chunk framing on memory streams and file listing on a real temporary folder. A chunk is a
 * 16-bit tag and a 16-bit length followed by its payload; beginChunk returns a value that endChunk
 * needs to fill in the length, so nested chunks are closed innermost first. The listing tests
 * share a fixture that builds the folder before each test and removes it afterwards.
 */
#include <unistd.h>
#include "core/Chunk.h"
#include "core/FileList.h"
#include "core/Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

TEST(Chunk, FramesNestAndRestoreThePosition) {
    std::uint8_t buffer[16] = {};
    MemoryStream s(buffer, 0, 16, true);
    s.useBigEndian();
    const int outer = beginChunk(s, 7);
    const int inner = beginChunk(s, 8);
    endChunk(s, inner);
    endChunk(s, outer);
    EXPECT_EQ(s.position, 8);
    // The outer length is 4, the inner chunk's header; the inner length is 0. A length leaves out
    // its own chunk's header.
    const std::uint8_t expected[8] = {0x00, 0x07, 0x00, 0x04, 0x00, 0x08, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);

    const int body = beginChunk(s, 0x1234);
    s.writeU16(0xbeef);
    endChunk(s, body);
    EXPECT_EQ(s.position, 14);
    // The third chunk starts at 8, so its length sits in bytes 10 and 11 and its two payload bytes
    // end at 14.
    EXPECT_EQ(buffer[11], 2);
}

TEST(Chunk, ReaderSkipsUnknownTagsByLength) {
    std::uint8_t buffer[32] = {};
    MemoryStream w(buffer, 0, 32, true);
    w.useBigEndian();
    int c = beginChunk(w, 0x99);
    w.writeU32(0xdeadbeef);
    w.writeU8(1);
    endChunk(w, c);
    c = beginChunk(w, 0x01);
    w.writeU16(42);
    endChunk(w, c);
    const int written = w.position;

    MemoryStream r(buffer, 0, written);
    r.useBigEndian();
    int found = -1;
    // A header takes 4 bytes; with fewer left there is no further chunk to read.
    while (r.remaining() >= 4) {
        const int tag = r.readU16();
        const int length = r.readU16();
        if (tag == 0x01)
            found = r.readU16();
        else
            r.seek(r.position - r.origin + length);
    }
    EXPECT_EQ(found, 42);
}

class FileListTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("tw_filelist_" + std::to_string(::getpid()));
        // A folder whose name fits *.plb, to show that folders are not listed; this call also
        // creates m_dir itself.
        std::filesystem::create_directories(m_dir / "sub.plb");
        for (const char* name : {"B.plb", "a.plb", "C.plb", "x", "notes.txt", "\xe9t\xe9.plb"})
            std::fclose(std::fopen((m_dir / name).c_str(), "wb"));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string pattern(const char* glob) const { return (m_dir / glob).string(); }

    std::filesystem::path m_dir;
};

TEST_F(FileListTest, SortedCaseInsensitivelyWithoutFolders) {
    const auto names = listFiles(pattern("*.plb").c_str(), false);
    ASSERT_EQ(names.size(), 4u);
    // Plain byte order would put B and C before a.
    EXPECT_STREQ(names[0].c_str(), "a");
    EXPECT_STREQ(names[1].c_str(), "B");
    EXPECT_STREQ(names[2].c_str(), "C");
    const auto kept = listFiles(pattern("*.PLB").c_str(), true);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_STREQ(kept[0].c_str(), "a.plb");
}

TEST_F(FileListTest, ShortNamesAndWideNames) {
    const auto all = listFiles(pattern("*").c_str(), false);
    bool sawShort = false;
    for (const String& name : all)
        sawShort = sawShort || name.view() == "x";
    EXPECT_TRUE(sawShort);
    EXPECT_TRUE(listFiles(pattern("*.none").c_str(), false).empty());

    const auto wide = listFilesWide(pattern("*.plb").c_str(), false);
    ASSERT_EQ(wide.size(), 4u);
    // The name's byte 0xE9 becomes the single wide character 0x00E9; it sorts after the ASCII
    // names.
    EXPECT_EQ(wide[3].c_str()[0], 0x00e9);
}

TEST_F(FileListTest, TheFolderIsFoundWithoutRegardToCase) {
    std::filesystem::create_directories(m_dir / "Levels" / "Deep");
    std::fclose(std::fopen((m_dir / "Levels" / "one.plb").c_str(), "wb"));
    std::fclose(std::fopen((m_dir / "Levels" / "Deep" / "two.plb").c_str(), "wb"));
    struct Row {
        const char* glob;
        const char* first; // null: nothing listed
    };
    const Row rows[] = {
        {"Levels/*.plb", "one"},      {"LEVELS/*.plb", "one"},       {"levels\\*.PLB", "one"},
        {"lEVELS/dEEP/*.plb", "two"}, {"levels\\DEEP\\*", "two"}, {"Missing/*.plb", nullptr},
        {"a.plb/*", nullptr}, // a file, not a folder
    };
    for (const Row& row : rows) {
        const auto names = listFiles(pattern(row.glob).c_str(), false);
        if (!row.first) {
            EXPECT_TRUE(names.empty()) << row.glob;
            continue;
        }
        ASSERT_EQ(names.size(), 1u) << row.glob;
        EXPECT_STREQ(names[0].c_str(), row.first) << row.glob;
    }
}
