/*
 * Checks the os file helpers on real files in a scratch directory that the fixture fills before
 * each test and deletes afterwards. The tests cover finding data files whatever the case of the
 * path, refusing paths that step outside their root, replacing a file atomically and listing by
 * pattern. The atomic test switches on a failure flag held in the os code, so it has to switch it
 * off again itself.
 */
#include <unistd.h>
#include "os/files/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A file that cannot be opened gives an empty string, so the caller's comparison fails rather than
// the read.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // reuse the path, which is why TearDown removes it.
        m_dir = (std::filesystem::temp_directory_path() / ("tw_files_" + std::to_string(::getpid())))
                    .string();
        std::filesystem::create_directories(m_dir + "/Music");
        std::ofstream(m_dir + "/Music/Theme.mid") << "song";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string m_dir;
};

TEST_F(FilesTest, DataPathsResolveWithoutCase) {
    EXPECT_EQ(os::mapDataPath("ui\\ui.uie"), "ui/ui.uie");
    for (const char* path : {"Music\\theme.mid", "MUSIC\\THEME.MID", "music/Theme.mid"}) {
        std::FILE* f = os::openDataFileForRead(m_dir, path);
        ASSERT_NE(f, nullptr) << path;
        char text[5] = {};
        EXPECT_EQ(std::fread(text, 1, 4, f), 4u);
        EXPECT_STREQ(text, "song");
        std::fclose(f);
    }
    EXPECT_EQ(os::openDataFileForRead(m_dir, "Music"), nullptr);
    EXPECT_EQ(os::openDataFileForRead(m_dir, "Music\\none.mid"), nullptr);
    EXPECT_EQ(os::openDataFileForRead(m_dir, "Music\\theme.mid\\x"), nullptr);
}

TEST_F(FilesTest, PathsFromOutsideAreConfined) {
    struct Case {
        const char* path;
        bool confined;
    } const cases[] = {
        {"levels/a.plb", true}, {"a.plb", true},  {"/etc/passwd", false}, {"../x", false},
        {"a/../../x", false},   {"a//b", false},  {"", false},            {"./a", false},
        {"a/\x01", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::isConfinedPath(c.path), c.confined) << c.path;
    EXPECT_TRUE(os::isConfinedName("My Levels"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "tab\there"})
        EXPECT_FALSE(os::isConfinedName(bad)) << bad;
    // The path leads back to an existing file, but the .. step alone must get it refused.
    EXPECT_EQ(os::openDataFileForRead(m_dir + "/Music", "..\\Music\\theme.mid"), nullptr);
}

TEST_F(FilesTest, AtomicWriterReplacesWholeOrNotAtAll) {
    const std::string target = m_dir + "/save.dat";
    ASSERT_TRUE(os::writeFileAtomically(target, "first", 5));
    EXPECT_EQ(readAll(target), "first");

    os::setAtomicCommitFailureForTests(true);
    // EXPECT rather than ASSERT: a fatal failure would return here and leave the flag set for
    // later tests.
    EXPECT_FALSE(os::writeFileAtomically(target, "second!", 7));
    os::setAtomicCommitFailureForTests(false);
    EXPECT_EQ(readAll(target), "first");
    {
        // Leaves its scope without a commit, so the partial text must not reach the target.
        os::AtomicFileWriter abandoned(target);
        ASSERT_NE(abandoned.file(), nullptr);
        std::fputs("partial", abandoned.file());
    }
    EXPECT_EQ(readAll(target), "first");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) {
        (void)e;
        ++entries;
    }
    // Music from SetUp and save.dat make two.
    EXPECT_EQ(entries, 2) << "temporary files left behind";
}

TEST_F(FilesTest, FindFilesListsRegularFilesOnly) {
    // A directory whose name fits the pattern, to be left out of the result.
    std::filesystem::create_directories(m_dir + "/Music/folder.mid");
    const auto names = os::findFiles(m_dir + "/Music", "*.MID");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "Theme.mid");
    EXPECT_TRUE(os::makeDirectories(m_dir + "/levels/library"));
    EXPECT_TRUE(os::makeDirectories(m_dir + "/levels/library"));
}
