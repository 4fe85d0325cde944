/*
 * Tests packing, loading and reading of data archives, both with real folder trees and with
 * archives built byte by byte. In the second case putFolder, putFile and putEnd append directory
 * records, makeImage adds header and data, gzip compresses the result, and the fixture's write
 * stores it for DataArchive::load. setWord damages a header word between makeImage and gzip, so
 * that the compressed file itself stays valid. The fixture gives each test its own temporary
 * folder and puts back the process-wide start directory that one test changes.
 */
#include "core/DataArchive.h"

#include "core/ArchiveFormat.h"
#include "core/ArchiveWriter.h"
#include "core/Exception.h"
#include "core/Stream.h"
#include "os/files/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A small generator whose results depend only on the state, so a fixed seed gives the same bytes
// on every run. The state must not be 0, since shifts and XORs would keep it at 0 forever. From 7
// the first result is 0x1CE0E7.
std::uint32_t nextXorshift(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    // The parent folders are made first because opening a file for writing does not create them.
    // The stream closes when it goes out of scope, so the bytes are on file before a caller loads
    // them.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes readAll(Stream& stream) {
    // Reads from the current position to the end, so a second call on the same stream returns
    // nothing. An empty stream is not read at all, as an empty vector has no buffer to pass.
    Bytes bytes(std::size_t(stream.remaining()));
    if (!bytes.empty())
        stream.readBytes(bytes.data(), int(bytes.size()));
    return bytes;
}

Bytes gzip(const Bytes& image) {
    // Uses the packer's own compression, so the hand-made images reach the loader in the same
    // wrapping as packed ones.
    Bytes out;
    EXPECT_TRUE(compressArchiveImage(image, out));
    return out;
}

// High byte first. Bits above the low 16 are dropped by the casts, which putU32 relies on: for
// 0x12345678 it passes 0x1234 and then the whole value, of which only 0x5678 is written.
void putU16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void putU32(Bytes& out, std::uint32_t v) {
    putU16(out, v >> 16);
    putU16(out, v);
}

// Overwrites header word number word, counted from 0, high byte first: word 4 is bytes 16 to 19.
// The image must already reach that far.
void setWord(Bytes& image, int word, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        image[std::size_t(word) * 4 + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// Directory records, written by hand so that damaged and unusual archives can be made.
void putName(Bytes& out, const std::string& name) {
    // The length goes in as plain 16 bits; only the characters are XORed with the key.
    putU16(out, std::uint32_t(name.size()));
    for (const char c : name)
        out.push_back(std::uint8_t(c) ^ kArchiveNameKey);
}

// The offset counts from the start of the data, not of the archive. The record for "a.bin" takes 1
// + 2 + 5 + 4 + 4 = 16 bytes.
void putFile(Bytes& out, const std::string& name, std::uint32_t length, std::uint32_t offset) {
    out.push_back(std::uint8_t(ArchiveRecordType::File));
    putName(out, name);
    putU32(out, length);
    putU32(out, offset);
}

// Opens a folder: the records that follow are its children until the matching putEnd, so each call
// needs one putEnd, the root's included.
void putFolder(Bytes& out, const std::string& name) {
    out.push_back(std::uint8_t(ArchiveRecordType::Folder));
    putName(out, name);
}

void putEnd(Bytes& out) { out.push_back(std::uint8_t(ArchiveRecordType::End)); }

// A whole inflated archive: header, the given directory and the data, with word 1 the true size
// and word 4 the end of the directory.
Bytes makeImage(const Bytes& directory, const Bytes& data) {
    Bytes image;
    // The six header words take 24 bytes. With oneFileImage's directory of 3 + 16 + 1 = 20 bytes
    // and 5 bytes of data, the data starts at 44 and the total is 49.
    const std::uint32_t dataBase = std::uint32_t(kArchiveHeaderBytes + directory.size());
    for (const std::uint32_t word :
         {kArchiveMagic, std::uint32_t(dataBase + data.size()), 0u, 0u, dataBase, 0u})
        putU32(image, word);
    image.insert(image.end(), directory.begin(), directory.end());
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

// The root with one file "a.bin" of the given bytes.
Bytes oneFileImage(const Bytes& data) {
    Bytes directory;
    putFolder(directory, "");
    putFile(directory, "a.bin", std::uint32_t(data.size()), 0);
    putEnd(directory);
    return makeImage(directory, data);
}

// Folders nested depth levels below the root, the innermost holding "x".
Bytes nestedImage(int depth) {
    Bytes directory;
    putFolder(directory, "");
    for (int i = 0; i < depth; ++i)
        putFolder(directory, "d");
    putFile(directory, "x", 1, 0);
    // One end record more than depth, because the root has to be closed too.
    for (int i = 0; i <= depth; ++i)
        putEnd(directory);
    return makeImage(directory, {42});
}

// Opens every stored file of a loaded archive through the folder it sits in and reads it whole.
int readEveryFile(const DataArchive& archive, const ArchiveEntry& folder) {
    // Walks the loaded tree depth first and checks on the way that each child points back to the
    // folder it hangs in.
    int files = 0;
    for (const ArchiveEntry* e = folder.firstChild.get(); e; e = e->nextSibling.get()) {
        EXPECT_EQ(e->parent, &folder);
        if (e->isFolder()) {
            files += readEveryFile(archive, *e);
            continue;
        }
        // Added up in 64 bits: in 32 bits a huge offset or length could wrap round and look as if
        // it fitted.
        EXPECT_LE(std::uint64_t(archive.dataBase()) + e->offset + e->length, archive.size());
        // The name is looked up relative to its folder. A file for which open returns null is left
        // out of the count without failing the test.
        if (std::unique_ptr<Stream> stream = archive.open(e->name.c_str(), &folder)) {
            readAll(*stream);
            ++files;
        }
    }
    return files;
}

class DataArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name and a random number keep tests that run at the same time out of each
        // other's folders.
        m_dir = fs::temp_directory_path() /
                ("tw_archive_" + std::string(testing::UnitTest::GetInstance()
                                                 ->current_test_info()
                                                 ->name()) +
                 "_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        m_savedStart = os::startDirectory();
    }
    void TearDown() override {
        // The start directory belongs to the whole process, so a changed one would otherwise carry
        // over into later tests.
        os::setStartDirectory(m_savedStart);
        fs::remove_all(m_dir);
    }

    // Writing the same name again replaces the file, which the loops over many archives use.
    std::string write(const std::string& name, const Bytes& bytes) {
        const fs::path path = m_dir / name;
        writeFile(path, bytes);
        return path.string();
    }

    // The fixture tree: nested folders, mixed case, an empty file and one file big enough to
    // make the reading buffer grow past its first 8 MB.
    std::map<std::string, Bytes> makeTree(const fs::path& root) {
        std::map<std::string, Bytes> files;  // archive path -> bytes
        std::uint32_t state = 7;
        // The state is captured by reference, so each call goes on in the sequence where the last
        // one stopped. The order of the calls below therefore decides the contents.
        auto noise = [&state](std::size_t n) {
            Bytes bytes(n);
            for (std::uint8_t& b : bytes)
                b = std::uint8_t(nextXorshift(state));
            return bytes;
        };
        files["Music\\Theme.mid"] = {0x12, 0x80, 'M', 'T', 'h', 'd'};
        files["Music\\jingle.mid"] = noise(300);
        files["ui\\ui.uie"] = noise(70000);
        files["empty.bin"] = {};
        files["levels\\World\\deep\\a.plb"] = noise(17);
        files["readme.txt"] = {'h', 'i'};
        Bytes big(9 * 1024 * 1024);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = std::uint8_t(i * 7 + i / 1000);
        files["big.bin"] = big;
        // The keys use backslashes as the archive does; mapDataPath turns them into a path for the
        // host's file system.
        for (const auto& [path, bytes] : files)
            writeFile(root / os::mapDataPath(path), bytes);
        // This folder has no entry in the returned map, since the map lists files only.
        fs::create_directories(root / "levels" / "Empty Folder");
        return files;
    }

    fs::path m_dir;
    std::string m_savedStart;
};

TEST_F(DataArchiveTest, PackedTreeReadsBackByteForByte) {
    const std::map<std::string, Bytes> files = makeTree(m_dir / "tree");
    const std::string archivePath = (m_dir / "data.bwp").string();
    std::string error;
    ASSERT_TRUE(packArchive((m_dir / "tree").string(), archivePath, error)) << error;

    DataArchive archive;
    ASSERT_TRUE(archive.load(archivePath.c_str()));
    EXPECT_TRUE(archive.isLoaded());
    for (const auto& [path, bytes] : files) {
        std::string upper = path;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Each file is asked for as stored and in upper case, because lookup ignores case in
        // folder names as well as file names.
        for (const std::string& asked : {path, upper}) {
            std::unique_ptr<Stream> stream = archive.open(asked.c_str());
            ASSERT_NE(stream, nullptr) << asked;
            EXPECT_EQ(stream->kind(), Stream::kMemoryKind);
            EXPECT_EQ(readAll(*stream), bytes) << asked;
        }
    }

    // Stored files read little-endian.
    std::unique_ptr<Stream> theme = archive.open("music\\theme.mid");
    ASSERT_NE(theme, nullptr);
    // The file starts with 0x12, 0x80, so little-endian gives 0x8012; big-endian would give
    // 0x1280.
    EXPECT_EQ(theme->readU16(), 0x8012);

    // A zero-length file is an empty stream.
    std::unique_ptr<Stream> empty = archive.open("empty.bin");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->remaining(), 0);
    EXPECT_THROW(empty->readU8(), IOException);

    // Folders and paths that lead nowhere open nothing.
    for (const char* path : {"Music", "levels\\World", "levels\\Empty Folder", "Music\\",
                             "Music\\none.mid", "none\\Theme.mid", "Music\\Theme.mid\\x",
                             "\\Music\\Theme.mid", "Music\\\\Theme.mid", "", "Music/Theme.mid"})
        EXPECT_EQ(archive.open(path), nullptr) << path;
    const std::string longComponent = std::string(260, 'm') + "\\Theme.mid";
    EXPECT_EQ(archive.open(longComponent.c_str()), nullptr);
    EXPECT_EQ(archive.open(nullptr), nullptr);

    // Paths relative to a folder entry.
    const ArchiveEntry* levels = archive.root()->findChild("LEVELS");
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(levels->isFolder());
    std::unique_ptr<Stream> deep = archive.open("world\\DEEP\\A.PLB", levels);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(readAll(*deep), files.at("levels\\World\\deep\\a.plb"));
    // readme.txt lies in the root. A search that starts at a folder does not fall back to the
    // root.
    EXPECT_EQ(archive.open("readme.txt", levels), nullptr);

    archive.close();
    EXPECT_FALSE(archive.isLoaded());
    EXPECT_EQ(archive.root(), nullptr);
    EXPECT_EQ(archive.size(), 0u);
}

TEST_F(DataArchiveTest, PackingIsReproducibleAndListable) {
    makeTree(m_dir / "tree");
    std::string error;
    const std::string first = (m_dir / "first.bwp").string();
    const std::string second = (m_dir / "second.bwp").string();
    ASSERT_TRUE(packArchive((m_dir / "tree").string(), first, error)) << error;
    ASSERT_TRUE(packArchive((m_dir / "tree").string(), second, error)) << error;
    const Bytes bytes = readFile(first);
    EXPECT_EQ(bytes, readFile(second));
    // gzip header: deflate, no flags (no name), time 0.
    ASSERT_GE(bytes.size(), 10u);
    // The last four of these bytes are the time stamp. A real time or a stored file name would
    // make two packings of one tree differ.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes({0x1F, 0x8B, 8, 0, 0, 0, 0, 0}));

    DataArchive archive;
    ASSERT_TRUE(archive.load(first.c_str()));
    // The order is by byte value, so upper-case names come before lower-case ones: Music before
    // big.bin, Theme.mid before jingle.mid. The totals leave out the root: the six folders are
    // Music, levels, Empty Folder, World, deep and ui.
    EXPECT_EQ(describeArchive(archive), "Music\\\n"
                                        "  Theme.mid  6\n"
                                        "  jingle.mid  300\n"
                                        "big.bin  9437184\n"
                                        "empty.bin  0\n"
                                        "levels\\\n"
                                        "  Empty Folder\\\n"
                                        "  World\\\n"
                                        "    deep\\\n"
                                        "      a.plb  17\n"
                                        "readme.txt  2\n"
                                        "ui\\\n"
                                        "  ui.uie  70000\n"
                                        "7 files, 6 folders, 9507509 bytes\n");
}

// A refusal has three parts: the result is false, the error text is filled in, and no output file
// is left. The cases share one output path, so a file left by one would also fail the next.
TEST_F(DataArchiveTest, PackerRefusesTreesThatCannotBeReadBack) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } const cases[] = {
        {"names that differ only in case",
         [](const fs::path& root) {
             // Lookup ignores case, so one of the two would hide the other. The case needs a file
             // system that keeps both names apart.
             writeFile(root / "Music" / "a.mid", {1});
             writeFile(root / "Music" / "A.MID", {2});
         }},
        {"a name with a backslash", [](const fs::path& root) { writeFile(root / "a\\b", {1}); }},
        {"folders nested too deep",
         [](const fs::path& root) {
             fs::path deep = root;
             // Runs kArchiveMaxDepth + 1 times, one folder more than the loader accepts.
             for (int i = 0; i <= kArchiveMaxDepth; ++i)
                 deep /= "d";
             writeFile(deep / "x", {1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = m_dir / "tree";
        fs::remove_all(root);
        fs::create_directories(root);
        c.make(root);
        std::string error;
        const fs::path out = m_dir / "out.bwp";
        EXPECT_FALSE(packArchive(root.string(), out.string(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(out));
    }
    std::string error;
    EXPECT_FALSE(packArchive((m_dir / "missing").string(), (m_dir / "o.bwp").string(), error));
}

TEST_F(DataArchiveTest, LaterRecordOfADuplicateNameWins) {
    Bytes directory;
    putFolder(directory, "");
    // Both names are equal without regard to case, and each points at a byte of its own: offset 0
    // is 'a', offset 1 is 'b'. The byte read back thus tells which record was found.
    putFile(directory, "same.txt", 1, 0);
    putFile(directory, "SAME.TXT", 1, 1);
    putEnd(directory);
    const std::string path = write("dup.bwp", gzip(makeImage(directory, {'a', 'b'})));
    DataArchive archive;
    ASSERT_TRUE(archive.load(path.c_str()));
    std::unique_ptr<Stream> stream = archive.open("same.txt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), Bytes({'b'}));
}

TEST_F(DataArchiveTest, LooseFilesAreReadWhenNoArchiveIsLoaded) {
    const std::map<std::string, Bytes> files = makeTree(m_dir / "tree");
    // With no archive loaded, open looks for files under the start directory.
    os::setStartDirectory((m_dir / "tree").string());
    DataArchive archive;
    for (const auto& [path, bytes] : files) {
        std::unique_ptr<Stream> stream = archive.open(path.c_str());
        ASSERT_NE(stream, nullptr) << path;
        EXPECT_EQ(readAll(*stream), bytes) << path;
    }
    std::unique_ptr<Stream> theme = archive.open("MUSIC\\THEME.MID");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->kind(), Stream::kFileKind);
    EXPECT_EQ(theme->readU16(), 0x8012);  // little-endian, as from the archive

    // The file really exists where the "..\\" paths and the absolute path lead, so a null result
    // means the path was refused and not that nothing was there. The same holds for
    // ".\\readme.txt".
    writeFile(m_dir / "outside.txt", {1});
    const std::string absolute = (m_dir / "outside.txt").string();
    for (const char* path : {"Music", "Music\\none.mid", "..\\outside.txt",
                             "levels\\..\\..\\outside.txt", ".\\readme.txt", absolute.c_str()})
        EXPECT_EQ(archive.open(path), nullptr) << path;
}

TEST_F(DataArchiveTest, DamagedArchivesAreRefusedWhole) {
    const Bytes good = oneFileImage({1, 2, 3, 4, 5});

    Bytes wordOneShort = good;
    // The image is 49 bytes long, so these two claim 48 and 50. The length has to match exactly,
    // not just fit.
    setWord(wordOneShort, kArchiveWordTotalLength, std::uint32_t(good.size() - 1));
    Bytes wordOneLong = good;
    setWord(wordOneLong, kArchiveWordTotalLength, std::uint32_t(good.size() + 1));

    Bytes truncated(good.begin(), good.begin() + 30);  // inside the first record's name
    // The root record fills bytes 24 to 26, and the file's type and name length bytes 27 to 29, so
    // the five promised name bytes are missing. Length and data base are set to values that fit
    // the 30 bytes, which leaves the refusal to the directory parser.
    setWord(truncated, kArchiveWordTotalLength, std::uint32_t(truncated.size()));
    setWord(truncated, kArchiveWordDataBase, 24);

    // The bad record comes after a good one and inside a subfolder, so the loader has already
    // built part of the tree when it meets it. There are 5 bytes of data, starting at 70 in an
    // archive of 75.
    auto withFile = [](std::uint32_t length, std::uint32_t offset) {
        Bytes directory;
        putFolder(directory, "");
        putFile(directory, "ok.bin", 2, 0);
        putFolder(directory, "sub");
        putFile(directory, "bad.bin", length, offset);
        putEnd(directory);
        putEnd(directory);
        return makeImage(directory, {1, 2, 3, 4, 5});
    };

    Bytes dataBaseLow = good;
    setWord(dataBaseLow, kArchiveWordDataBase, 23);
    Bytes dataBaseHigh = good;
    setWord(dataBaseHigh, kArchiveWordDataBase, std::uint32_t(good.size() + 1));

    Bytes rootIsFile;
    putFile(rootIsFile, "", 0, 0);
    Bytes rootIsEnd;
    putEnd(rootIsEnd);
    Bytes unterminated;
    putFolder(unterminated, "");
    putFile(unterminated, "a", 0, 0);

    Bytes badCheck = gzip(good);
    // The gzip trailer is 4 bytes of CRC-32 and then 4 bytes of length, so the sixth byte from the
    // end belongs to the CRC.
    badCheck[badCheck.size() - 6] ^= 0x40;  // inside the CRC-32 of the trailer
    Bytes cutTrailer = gzip(good);
    // Drops the length field; the compressed data and the CRC stay whole.
    cutTrailer.resize(cutTrailer.size() - 4);

    struct Case {
        const char* name;
        Bytes file;
    } const cases[] = {
        {"word 1 one short", gzip(wordOneShort)},
        {"word 1 one long", gzip(wordOneLong)},
        {"truncated directory", gzip(truncated)},
        {"offset past the end", gzip(withFile(1, 5))},
        {"length past the end", gzip(withFile(4, 2))},
        {"length that wraps in 32 bits", gzip(withFile(0xFFFFFFFF, 2))},
        {"offset that wraps in 32 bits", gzip(withFile(2, 0xFFFFFFF0))},
        {"data base inside the header", gzip(dataBaseLow)},
        {"data base past the end", gzip(dataBaseHigh)},
        {"nested too deep", gzip(nestedImage(kArchiveMaxDepth + 1))},
        {"root is a file", gzip(makeImage(rootIsFile, {}))},
        {"no root", gzip(makeImage(rootIsEnd, {}))},
        {"folder without its end record", gzip(makeImage(unterminated, {}))},
        {"header only", gzip(Bytes(good.begin(), good.begin() + 20))},
        {"not gzip", good},
        {"bad gzip check value", badCheck},
        {"gzip trailer cut off", cutTrailer},
        {"empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("bad.bwp", c.file);
        DataArchive archive;
        EXPECT_FALSE(archive.load(path.c_str()));
        EXPECT_FALSE(archive.isLoaded());
        EXPECT_EQ(archive.root(), nullptr);
        EXPECT_EQ(archive.size(), 0u);
    }

    DataArchive archive;
    EXPECT_FALSE(archive.load((m_dir / "missing.bwp").string().c_str()));
    EXPECT_FALSE(archive.load(m_dir.string().c_str()));  // a folder
    EXPECT_FALSE(archive.load(nullptr));

    // What a refused load leaves behind: nothing, not even the archive held before.
    ASSERT_TRUE(archive.load(write("good.bwp", gzip(good)).c_str()));
    EXPECT_FALSE(archive.load(write("bad.bwp", gzip(wordOneShort)).c_str()));
    EXPECT_FALSE(archive.isLoaded());
}

TEST_F(DataArchiveTest, NestingUpToTheLimitLoads) {
    const std::string path = write("deep.bwp", gzip(nestedImage(kArchiveMaxDepth)));
    DataArchive archive;
    ASSERT_TRUE(archive.load(path.c_str()));
    std::string deepPath;
    // One component for each nested folder; the root has an empty name and does not appear in the
    // path.
    for (int i = 0; i < kArchiveMaxDepth; ++i)
        deepPath += "d\\";
    deepPath += "x";
    std::unique_ptr<Stream> stream = archive.open(deepPath.c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readU8(), 42);
}

// An archive past the size or entry limits is refused; one at the limits loads. The big archive
// is one small gzip member for the header and directory followed by members of 1 MiB of zeros
// each (gzip readers join members), so it costs little to make.
TEST_F(DataArchiveTest, ArchivesPastTheLimitsAreRefused) {
    const Bytes mebibyte(std::size_t(1) << 20, 0);
    const Bytes zeros = gzip(mebibyte);
    // Builds an archive of the given number of mebibytes. With 2 the total is 2097152: the head
    // member inflates to the first mebibyte, one member of zeros to the second, and z.bin is
    // 2097152 - 44 bytes long.
    auto paddedArchive = [&](std::size_t mebibytes) {
        const std::uint32_t total = std::uint32_t(mebibytes << 20);
        // The zeros are the stored data after the directory: the one file's length covers them.
        auto directoryFor = [](std::uint32_t length) {
            Bytes directory;
            putFolder(directory, "");
            putFile(directory, "z.bin", length, 0);
            putEnd(directory);
            return directory;
        };
        // A length always takes 4 bytes, so the directory made with 0 is as long as the final one.
        // That gives the head's size before the real length is known.
        const std::uint32_t headBytes =
            std::uint32_t(kArchiveHeaderBytes + directoryFor(0).size());
        Bytes head = makeImage(directoryFor(total - headBytes), {});
        // makeImage counted only the header and directory, as it was given no data.
        setWord(head, kArchiveWordTotalLength, total);
        head.resize(std::size_t(1) << 20, 0);  // the first mebibyte, padded with zeros
        Bytes file = gzip(head);
        // Starts at 1 because the padded head already is the first mebibyte.
        for (std::size_t i = 1; i < mebibytes; ++i)
            file.insert(file.end(), zeros.begin(), zeros.end());
        return file;
    };
    const std::size_t limit = kArchiveMaxBytes >> 20;
    {
        SCOPED_TRACE("at the size limit");
        DataArchive archive;
        ASSERT_TRUE(archive.load(write("at.bwp", paddedArchive(limit)).c_str()));
        EXPECT_EQ(archive.size(), kArchiveMaxBytes);
        std::unique_ptr<Stream> stream = archive.open("z.bin");
        ASSERT_NE(stream, nullptr);
        // Checks that the length survives at full size; the zeros themselves are not read.
        EXPECT_EQ(std::size_t(stream->remaining()), kArchiveMaxBytes - archive.dataBase());
    }
    {
        SCOPED_TRACE("past the size limit");
        DataArchive archive;
        EXPECT_FALSE(archive.load(write("past.bwp", paddedArchive(limit + 1)).c_str()));
        EXPECT_FALSE(archive.isLoaded());
    }

    // The files all have the same name and no data. Duplicates are allowed, so only the number of
    // entries can get this archive refused.
    auto flatArchive = [](std::size_t files) {
        Bytes directory;
        putFolder(directory, "");
        for (std::size_t i = 0; i < files; ++i)
            putFile(directory, "f", 0, 0);
        putEnd(directory);
        return makeImage(directory, {});
    };
    DataArchive archive;
    // The root counts as one entry.
    EXPECT_TRUE(archive.load(write("many.bwp", gzip(flatArchive(kArchiveMaxEntries - 1))).c_str()));
    EXPECT_FALSE(archive.load(write("more.bwp", gzip(flatArchive(kArchiveMaxEntries))).c_str()));
    EXPECT_FALSE(archive.isLoaded());
}

TEST_F(DataArchiveTest, EveryPrefixOfAValidArchiveIsRefused) {
    Bytes directory;
    putFolder(directory, "");
    putFile(directory, "a.bin", 3, 0);
    putFolder(directory, "Sub");
    // b.bin ends exactly at the last data byte, 3 + 4 = 7. Without that, an image cut by one byte
    // could still hold all its files and load.
    putFile(directory, "b.bin", 4, 3);
    putEnd(directory);
    putEnd(directory);
    const Bytes image = makeImage(directory, {1, 2, 3, 4, 5, 6, 7});
    const Bytes file = gzip(image);
    const std::string path = (m_dir / "prefix.bwp").string();
    DataArchive archive;

    // Starts at 0, so the empty file is covered as well.
    for (std::size_t length = 0; length < file.size(); ++length) {
        writeFile(path, Bytes(file.begin(), file.begin() + long(length)));
        EXPECT_FALSE(archive.load(path.c_str())) << "gzip prefix " << length;
    }
    // Prefixes of the inflated bytes, each with a length word that matches it, so that only the
    // directory and offset checks can refuse them.
    for (std::size_t length = 0; length < image.size(); ++length) {
        Bytes prefix(image.begin(), image.begin() + long(length));
        // The length word takes bytes 4 to 7; a shorter prefix has no room for it and is written
        // as it is.
        if (length >= 8)
            setWord(prefix, kArchiveWordTotalLength, std::uint32_t(length));
        writeFile(path, gzip(prefix));
        EXPECT_FALSE(archive.load(path.c_str())) << "inflated prefix " << length;
    }
    writeFile(path, file);
    // The complete file loads into the same object after all the refusals, so it was the cuts that
    // were refused and a failed load leaves the object usable.
    EXPECT_TRUE(archive.load(path.c_str()));
}

TEST_F(DataArchiveTest, MutatedArchivesNeverCrashTheReader) {
    Bytes directory;
    putFolder(directory, "");
    putFile(directory, "a.bin", 3, 0);
    putFolder(directory, "Sub");
    putFile(directory, "b.bin", 4, 3);
    putFolder(directory, "Deeper");
    // An empty file right at the end of the 7 data bytes, the highest offset that still fits.
    // d.bin below shares bytes 5 and 6 with b.bin.
    putFile(directory, "c.bin", 0, 7);
    putEnd(directory);
    putEnd(directory);
    putFile(directory, "d.bin", 2, 5);
    putEnd(directory);
    const Bytes image = makeImage(directory, {1, 2, 3, 4, 5, 6, 7});
    const Bytes file = gzip(image);
    const std::string path = (m_dir / "mutated.bwp").string();

    // The fixed seed repeats the same 3000 inputs on every run, so a failure can be reproduced.
    std::uint32_t state = 0x9E3779B9;
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes;
        // One round in four changes a byte of the gzip file, which tests the decompression; the
        // others change the image and compress it again, so that the damage gets past the gzip
        // check.
        if (round % 4 == 3) {
            // Damage the compressed file itself.
            bytes = file;
            // The mask is 1 to 255 and never 0, so the byte is sure to change.
            bytes[nextXorshift(state) % bytes.size()] ^= std::uint8_t(1 + nextXorshift(state) % 255);
        } else {
            Bytes mutated = image;
            // One to four bytes are replaced. A new byte may equal the old one, so a round can
            // leave the image as it was.
            const int flips = 1 + int(nextXorshift(state) % 4);
            for (int i = 0; i < flips; ++i)
                mutated[nextXorshift(state) % mutated.size()] = std::uint8_t(nextXorshift(state));
            // About one image in eight is also cut, possibly down to nothing.
            if (nextXorshift(state) % 8 == 0)
                mutated.resize(nextXorshift(state) % mutated.size());
            // For about half of the images the length word is made to match again. Otherwise the
            // length check would refuse each cut image before its directory was looked at.
            if (mutated.size() >= 8 && nextXorshift(state) % 2)
                setWord(mutated, kArchiveWordTotalLength, std::uint32_t(mutated.size()));
            bytes = gzip(mutated);
        }
        writeFile(path, bytes);
        DataArchive archive;
        if (archive.load(path.c_str())) {
            ++loaded;
            ASSERT_NE(archive.root(), nullptr);
            ASSERT_TRUE(archive.root()->isFolder());
            // A damaged archive may load, but then its tree has to be sound: the walk checks
            // parents and bounds and reads the files that open finds.
            readEveryFile(archive, *archive.root());
        } else {
            ++refused;
            EXPECT_EQ(archive.root(), nullptr);
        }
    }
    // Both outcomes occur, so the mutations reached the directory parser and its checks.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
