/*
 * Checks that names taken from an archive reach the terminal as harmless text. The first test
 * feeds strings straight to printableName; the second packs a real folder tree with hostile names,
 * loads the archive and compares the whole text of describeArchive.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/ArchiveWriter.h"
#include "core/DataArchive.h"
#include "core/String.h"

namespace {

TEST(PrintableName, EscapesEverythingATerminalWouldAct) {
    struct Row {
        std::string name;
        const char* printed;
    };
    // Control bytes and bytes from 0x7F up become \x and two upper-case hex digits; backslash and
    // quote get a backslash in front. The nul row passes its length, as the string would otherwise
    // end at the nul.
    const Row rows[] = {
        {"Theme.mid", "Theme.mid"},
        {"a b~", "a b~"},
        {"\x1b[2J", "\\x1B[2J"},
        {"line\nforged  12", "line\\x0Aforged  12"},
        {"\r\t\x7f", "\\x0D\\x09\\x7F"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\xe9t\xe9\x9b", "\\xE9t\\xE9\\x9B"}, // 0x9B introduces a command on 8-bit terminals
        {"back\\slash \"quoted\"", "back\\\\slash \\\"quoted\\\""},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(printableName(row.name), row.printed) << row.printed;
    }
}

TEST(ArchiveListing, NamesFromTheArchiveArePrintedEscaped) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tw_listing_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "tree" / "evil\x1b]0;title\x07");
    std::FILE* file = std::fopen((dir / "tree" / "evil\x1b]0;title\x07" / "x\n1 files").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("abc", file);
    std::fclose(file);
    std::string error;
    const std::string packed = (dir / "evil.bwp").string();
    ASSERT_TRUE(packArchive((dir / "tree").string(), packed, error)) << error;
    DataArchive archive;
    ASSERT_TRUE(archive.load(packed.c_str()));
    // Unescaped, the line feed in the file's name would start a line that reads like the totals.
    EXPECT_EQ(describeArchive(archive), "evil\\x1B]0;title\\x07\\\n"
                                        "  x\\x0A1 files  3\n"
                                        "1 files, 1 folders, 3 bytes\n");
    std::filesystem::remove_all(dir);
}

} // namespace
