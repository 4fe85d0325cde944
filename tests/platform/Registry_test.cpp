/*
 * Checks settings storage that keeps a registry key as a tab-separated text file, on three levels:
 * the raw os::RegistryHandle, the RegistryKey wrapper with typed reads that take a default, and
 * the load and save of the game's global settings. A test sets up its TempConfigHome before it
 * opens a key, because key files are looked for below that folder. Many tests then plant a file or
 * a raw value, run a higher level over it, and check both what the caller got and what is stored
 * afterwards. The settings globals are shared by the tests of one process, so several tests
 * overwrite them before loading.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "os/files/Files.h"
#include "os/system/Registry.h"
#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "tests/support/TempConfigHome.h"

namespace {

namespace fs = std::filesystem;

// The leading Software part of a key path has no folder on disk: Software\Kettlebrook\TumbleWisp
// is kept in Kettlebrook/TumbleWisp, in a file with a fixed name.
std::string appKeyFile(const TempConfigHome& home) {
    return home.path() + "/Kettlebrook/TumbleWisp/registry.txt";
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent folders are made first, since a fresh home may not have them and the stream would not
// create them. The stream closes on return, so the text is in the file before the caller opens the
// key.
void writeWhole(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The data is empty unless the status is Ok, so check the status before drawing anything from the
// other two.
struct Queried {
    os::RegistryStatus status;
    os::RegistryType type;
    std::string data;
};

// The size goes in as the room in the buffer and comes out as the length of the data. On any
// status but Ok it is ignored: for a value that doesn't fit it is the size needed, and building
// the string from it would read past the 4096 bytes.
Queried query(const RegistryKey& key, const char* name) {
    char buffer[4096] = {};
    std::uint32_t size = sizeof buffer;
    os::RegistryType type{};
    const os::RegistryStatus status = key.handle.query(name, &type, buffer, &size);
    return {status, type, std::string(buffer, status == os::RegistryStatus::Ok ? size : 0)};
}

// Low byte first, the order in which a dword's data is stored: 192 gives C0 00 00 00. Building
// from a list of four characters keeps the zero bytes, which would end a string built from a plain
// character pointer.
std::string dwordBytes(std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// Neither -7 nor "stale" is a default of any setting, so a setting that loading left untouched
// can't pass for one that was given its default.
void resetAppSettingsToOddValues() {
    gShowLink = gFullScreenSetting = gBitDepthSetting = gSfxVolume = gMusVolume = gMuteAll = -7;
    gILink.assign("stale");
    gVisitURL.assign("stale");
}

} // namespace

// Loading has to do two things when there is no key yet: fill the globals and write the same
// defaults to disk. The second half therefore opens the key without create, which works only if
// loading made it.
TEST(AppSettings, FirstStartCreatesTheKeyWithEveryDefault) {
    TempConfigHome home;
    resetAppSettingsToOddValues();
    loadAppSettings(kAppRegistryKey);

    EXPECT_EQ(gShowLink, 0);
    EXPECT_STREQ(gILink.c_str(), "");
    EXPECT_STREQ(gVisitURL.c_str(), "");
    EXPECT_EQ(gFullScreenSetting, 1);
    EXPECT_EQ(gBitDepthSetting, 1);
    EXPECT_EQ(gSfxVolume, 128);
    EXPECT_EQ(gMusVolume, 192);
    EXPECT_EQ(gMuteAll, 0);

    ASSERT_TRUE(fs::exists(appKeyFile(home)));
    RegistryKey key(kAppRegistryKey, false);
    ASSERT_TRUE(key.isOpen());
    // An empty text is stored as its terminator alone, so the two text rows expect one zero byte
    // and not empty data.
    const struct {
        const char* name;
        os::RegistryType type;
        std::string data;
    } expected[] = {
        {"ShowLink", os::RegistryType::Dword, dwordBytes(0)},
        {"ILink", os::RegistryType::Sz, std::string(1, '\0')},
        {"VisitURL", os::RegistryType::Sz, std::string(1, '\0')},
        {"FullScreen", os::RegistryType::Dword, dwordBytes(1)},
        {"bitDepth", os::RegistryType::Dword, dwordBytes(1)},
        {"sfxVolume", os::RegistryType::Dword, dwordBytes(128)},
        {"musVolume", os::RegistryType::Dword, dwordBytes(192)},
        {"muteAll", os::RegistryType::Dword, dwordBytes(0)},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        const Queried got = query(key, row.name);
        // The type and data mean nothing without an Ok status, so a missing value ends the test
        // here.
        ASSERT_EQ(got.status, os::RegistryStatus::Ok);
        EXPECT_EQ(got.type, row.type);
        EXPECT_EQ(got.data, row.data);
    }
}

// No load comes first, so the key holds only what the save wrote. The three link settings are
// given real values on purpose: had the save written them, valueSize would return their size
// instead of the -1 that stands for a missing value.
TEST(AppSettings, SaveWritesOnlyTheFiveProgramSettings) {
    TempConfigHome home;
    gShowLink = 1;
    gILink.assign("logo.png");
    gVisitURL.assign("https://example.org/");
    gFullScreenSetting = 0;
    gBitDepthSetting = 0;
    gSfxVolume = 10;
    gMusVolume = 20;
    gMuteAll = 1;
    saveAppSettings(kAppRegistryKey);

    RegistryKey key(kAppRegistryKey, false);
    EXPECT_EQ(key.valueSize("ShowLink"), -1);
    EXPECT_EQ(key.valueSize("ILink"), -1);
    EXPECT_EQ(key.valueSize("VisitURL"), -1);
    EXPECT_EQ(query(key, "FullScreen").data, dwordBytes(0));
    EXPECT_EQ(query(key, "bitDepth").data, dwordBytes(0));
    EXPECT_EQ(query(key, "sfxVolume").data, dwordBytes(10));
    EXPECT_EQ(query(key, "musVolume").data, dwordBytes(20));
    EXPECT_EQ(query(key, "muteAll").data, dwordBytes(1));
}

// readInt accepts only a 4-byte dword; anything else is replaced by the default.
TEST(RegistryKey, ReadIntReplacesEveryValueThatIsNotADword) {
    TempConfigHome home;
    // Two rows have the length of a dword but another type, so only the type can tell them apart.
    // "128" with its terminator is 31 32 38 00, which would read as 3682865 if its bytes were
    // taken for a number. The result of 128 is the default and not the parsed text.
    const struct {
        const char* what;
        os::RegistryType type;
        std::string data;
        int expected;
    } rows[] = {
        {"dword", os::RegistryType::Dword, dwordBytes(77), 77},
        {"negative dword", os::RegistryType::Dword, dwordBytes(0xFFFFFFFFu), -1},
        {"short text that fits 4 bytes", os::RegistryType::Sz, std::string("128", 4), 128},
        {"long text", os::RegistryType::Sz, std::string("1234567", 8), 128},
        {"3-byte binary", os::RegistryType::Binary, std::string("\x10\x20\x30", 3), 128},
        {"4-byte binary", os::RegistryType::Binary, dwordBytes(9), 128},
        {"8-byte binary", os::RegistryType::Binary, std::string(8, '\x01'), 128},
        {"empty binary", os::RegistryType::Binary, std::string(), 128},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Opened anew for each row over the same home, so a row also overwrites the value, type
        // included, that the row before left behind.
        RegistryKey key(kAppRegistryKey, true);
        ASSERT_TRUE(
            key.handle.set("sfxVolume", row.type, row.data.data(), std::uint32_t(row.data.size())));
        EXPECT_EQ(key.readInt("sfxVolume", 128), row.expected);
        // The replacement has to reach the store as well: the key then holds a real dword equal to
        // what the caller was given, and the next read accepts it as it is.
        const Queried after = query(key, "sfxVolume");
        EXPECT_EQ(after.type, os::RegistryType::Dword);
        EXPECT_EQ(after.data, dwordBytes(std::uint32_t(row.expected)));
    }
}

// The limit leaves out the terminator: 2046 characters take 2047 bytes and are kept, while 2047
// characters take 2048 bytes and give way to the default.
TEST(RegistryKey, ReadStringKeepsTextsUpTo2046CharactersAndReplacesTheRest) {
    TempConfigHome home;
    // The last two rows hold bytes that would pass as terminated text, "AAA" and "abc", so they
    // are refused for their type and not for their content.
    const struct {
        const char* what;
        os::RegistryType type;
        std::string stored; // without the terminator for text
        std::string expected;
    } rows[] = {
        {"short text", os::RegistryType::Sz, "https://example.org/", "https://example.org/"},
        {"empty text", os::RegistryType::Sz, "", ""},
        {"2046 characters", os::RegistryType::Sz, std::string(2046, 'a'), std::string(2046, 'a')},
        {"2047 characters", os::RegistryType::Sz, std::string(2047, 'a'), "dflt"},
        {"3000 characters", os::RegistryType::Sz, std::string(3000, 'w'), "dflt"},
        {"a dword", os::RegistryType::Dword, dwordBytes(0x00414141), "dflt"},
        {"binary text", os::RegistryType::Binary, std::string("abc", 4), "dflt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RegistryKey key(kAppRegistryKey, true);
        std::string data = row.stored;
        // The other types are stored just as the row gives them; one more byte would make the
        // dword 5 bytes long, which set refuses.
        if (row.type == os::RegistryType::Sz) {
            data.push_back('\0');
        }
        ASSERT_TRUE(key.handle.set("VisitURL", row.type, data.data(), std::uint32_t(data.size())));
        // Starts with a text that no row expects, so a readString that left its output alone would
        // fail in every row.
        String out("previous");
        key.readString(out, "VisitURL", "dflt");
        EXPECT_EQ(std::string(out.c_str()), row.expected);
        const Queried after = query(key, "VisitURL");
        EXPECT_EQ(after.type, os::RegistryType::Sz);
        EXPECT_EQ(after.data, row.expected + '\0');
    }
}

TEST(AppSettings, AVisitUrlOf3000CharactersBecomesEmptyAtTheNextStart) {
    TempConfigHome home;
    {
        // This key lives in a scope of its own and is closed before the load, as it would be
        // between two runs. Writing takes the 3000 characters without complaint; the limit on
        // length applies when the text is read.
        RegistryKey key(kAppRegistryKey, true);
        ASSERT_TRUE(key.writeString("VisitURL", std::string(3000, 'h').c_str()));
        ASSERT_TRUE(key.writeString("sfxVolume", "200"));
    }
    loadAppSettings(kAppRegistryKey);
    EXPECT_STREQ(gVisitURL.c_str(), "");
    // The volume was stored as the text "200", four bytes with the terminator but no dword, so the
    // default of 128 is used instead of 200.
    EXPECT_EQ(gSfxVolume, 128);
    RegistryKey key(kAppRegistryKey, false);
    // An empty text has size 1, its terminator. A size of -1 would mean that the value was removed
    // instead of replaced.
    EXPECT_EQ(key.valueSize("VisitURL"), 1);
    EXPECT_EQ(query(key, "sfxVolume").data, dwordBytes(128));
}

// readBinary returns the number of bytes it copied, not the size of what is stored. With room for
// 4 and a default of 6 it returns 4, while the key holds 6 from then on.
TEST(RegistryKey, ReadBinaryCopiesTheValueOrTheDefault) {
    TempConfigHome home;
    RegistryKey key(kAppRegistryKey, true);
    const std::uint8_t fallback[6] = {1, 2, 3, 4, 5, 6};
    std::uint8_t out[4] = {};

    // Missing: the default is stored whole and as much of it as fits is copied.
    EXPECT_EQ(key.readBinary("blob", out, 4, fallback, 6), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "\x01\x02\x03\x04");
    EXPECT_EQ(key.valueSize("blob"), 6);

    // Present and fitting: the value itself.
    const std::uint8_t stored[3] = {9, 8, 7};
    ASSERT_TRUE(key.writeBinary("small", stored, 3));
    std::uint8_t big[8] = {};
    // The stored length decides the result, neither the 8 bytes of room nor the 6 bytes of the
    // default, which goes unused because the value exists.
    EXPECT_EQ(key.readBinary("small", big, 8, fallback, 6), 3);
    EXPECT_EQ(big[0], 9);
    EXPECT_EQ(big[2], 7);

    // Missing without a default: nothing, nothing written.
    EXPECT_EQ(key.readBinary("none", out, 4, nullptr, 0), 0);
    EXPECT_EQ(key.valueSize("none"), -1);
}

TEST(RegistryKey, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    TempConfigHome home;
    {
        RegistryKey key(kAppRegistryKey, true);
        ASSERT_TRUE(key.writeInt("FullScreen", 1));
        ASSERT_TRUE(key.writeInt("FULLSCREEN", 0));
        EXPECT_EQ(key.readInt("fullscreen", 5), 0);
        EXPECT_EQ(key.valueSize("fUlLsCrEeN"), 4);
    }
    // Read once the key is closed. The 0 of the second write stands after the first spelling, so
    // the write updated the one value that was there instead of adding another beside it.
    const std::string text = readWhole(appKeyFile(home));
    EXPECT_NE(text.find("\tFullScreen\t0"), std::string::npos) << text;
    EXPECT_EQ(text.find("FULLSCREEN"), std::string::npos) << text;
}

TEST(RegistryKey, WithoutAKeyReadsGiveDefaultsAndWritesFail) {
    TempConfigHome home;
    // The root is a file, so no key can be made below it.
    const std::string blocker = home.path() + "/blocker";
    writeWhole(blocker, "not a folder");
    // Set after the temporary home, so that it overrides the folder used for keys. Making a folder
    // below a regular file fails for every user, root included, which taking away write permission
    // would not do.
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);

    RegistryKey key(kAppRegistryKey, true);
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(key.readInt("sfxVolume", 128), 128);
    String text;
    key.readString(text, "ILink", "x.png");
    EXPECT_STREQ(text.c_str(), "x.png");
    std::uint8_t out[2] = {};
    const std::uint8_t fallback[2] = {5, 6};
    EXPECT_EQ(key.readBinary("b", out, 2, fallback, 2), 2);
    EXPECT_EQ(out[1], 6);
    // Reads hide the missing key behind their defaults, but a write has nowhere to go and must say
    // so with false.
    EXPECT_FALSE(key.writeInt("sfxVolume", 1));
    EXPECT_EQ(key.valueSize("sfxVolume"), -1);

    // The game has to start and save without any key: loading still gives every global checked
    // here its default, and neither call may replace the file that stands in the way.
    resetAppSettingsToOddValues();
    loadAppSettings(kAppRegistryKey);
    EXPECT_EQ(gSfxVolume, 128);
    EXPECT_EQ(gFullScreenSetting, 1);
    saveAppSettings(kAppRegistryKey);
    EXPECT_EQ(readWhole(blocker), "not a folder");
}

TEST(Registry, KeyPathsMustStayInsideTheRoot) {
    TempConfigHome home;
    // Refused are an empty path, the parts "." and "..", an empty part from a doubled or trailing
    // backslash, a forward slash and a control character. A forward slash would add a folder level
    // on disk that the key path doesn't show.
    const struct {
        const char* path;
        bool accepted;
    } rows[] = {
        {"Software\\Kettlebrook\\TumbleWisp", true},
        {"Kettlebrook\\Other", true},
        {"Software", true},
        {"", false},
        {"Software\\..\\..\\etc", false},
        {"Software\\.\\x", false},
        {"Software\\\\x", false},
        {"Software\\a/b", false},
        {"Software\\x\\", false},
        {"Software\\bad\tname", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The rule is checked at both entrances: the path lookup answers a refused key with an
        // empty string, and open fails even when asked to create.
        const std::string file = os::registryFileForKey(row.path);
        EXPECT_EQ(!file.empty(), row.accepted);
        os::RegistryHandle handle;
        EXPECT_EQ(handle.open(row.path, true), row.accepted);
        if (row.accepted) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a test for a prefix.
            EXPECT_EQ(file.rfind(home.path() + "/", 0), 0u) << file;
        }
    }
    EXPECT_EQ(os::registryFileForKey("Software\\Kettlebrook\\TumbleWisp"),
              home.path() + "/Kettlebrook/TumbleWisp/registry.txt");
    // Without create, a key that was never made does not open.
    os::RegistryHandle handle;
    EXPECT_FALSE(handle.open("Software\\Nobody\\Here", false));
}

TEST(Registry, QueryReportsSizesAndRefusesSmallBuffers) {
    TempConfigHome home;
    os::RegistryHandle handle;
    ASSERT_TRUE(handle.open("Software\\Kettlebrook\\TumbleWisp", true));
    ASSERT_TRUE(handle.set("name", os::RegistryType::Sz, "abc", 3)); // terminator added
    std::uint32_t size = 0;
    os::RegistryType type{};
    // A null buffer asks for the type and size alone. The size is 4 for a text handed over as 3
    // bytes, since the added terminator counts.
    EXPECT_EQ(handle.query("name", &type, nullptr, &size), os::RegistryStatus::Ok);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, os::RegistryType::Sz);
    char small[3] = {'x', 'x', 'x'};
    size = sizeof small;
    // One byte short: the status is MoreData, the size becomes the 4 bytes needed, and the buffer
    // is left as it was instead of being filled in part.
    EXPECT_EQ(handle.query("name", nullptr, small, &size), os::RegistryStatus::MoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(handle.query("other", nullptr, nullptr, &size), os::RegistryStatus::Missing);

    // Bounds: a dword is 4 bytes, names 1..255 bytes, data up to 1 MiB.
    const std::uint8_t five[5] = {};
    EXPECT_FALSE(handle.set("d", os::RegistryType::Dword, five, 5));
    EXPECT_FALSE(handle.set("", os::RegistryType::Binary, five, 1));
    // The longest name allowed and, on the next line, one byte more, so that a limit moved by one
    // in either direction fails.
    EXPECT_TRUE(handle.set(std::string(255, 'n'), os::RegistryType::Binary, five, 1));
    EXPECT_FALSE(handle.set(std::string(256, 'n'), os::RegistryType::Binary, five, 1));
    // The call that must fail claims one byte more than the string has characters. That byte is
    // the string's own terminator, so the claimed range is still readable memory.
    const std::string mib(os::kRegistryMaxData, 'z');
    EXPECT_TRUE(handle.set("big", os::RegistryType::Binary, mib.data(), std::uint32_t(mib.size())));
    EXPECT_FALSE(
        handle.set("bigger", os::RegistryType::Binary, mib.data(), std::uint32_t(mib.size() + 1)));
}

// The handle that wrote the values is gone before they are read back, so they have to pass through
// the text file. Tabs, line breaks and backslashes have a meaning in that format and survive only
// if they are escaped on the way out and restored on the way in.
TEST(Registry, EveryKindOfValueSurvivesReopening) {
    TempConfigHome home;
    // Both strings are built with an explicit length. The binary one needs it: it begins with a
    // zero byte, and without the 4 it would be empty.
    const std::string awkward("tab\there\\ line\nbreak \x01\x7f\xe9 end", 28);
    const std::string binary("\x00\xff\x10\x80", 4);
    {
        os::RegistryHandle handle;
        ASSERT_TRUE(handle.open("Software\\Kettlebrook\\TumbleWisp", true));
        ASSERT_TRUE(handle.set("text", os::RegistryType::Sz, awkward.c_str(),
                               std::uint32_t(awkward.size() + 1)));
        // A tab or a backslash in a name needs the same care as in a text, because the tab also
        // ends the name in the file.
        ASSERT_TRUE(handle.set("odd\tname\\x", os::RegistryType::Binary, binary.data(), 4));
        // 4000000000 is above 2147483647, so it comes back whole only if the number is written and
        // parsed as unsigned.
        const std::string number = dwordBytes(4000000000u);
        ASSERT_TRUE(handle.set("n", os::RegistryType::Dword, number.data(), 4));
    }
    os::RegistryHandle handle;
    ASSERT_TRUE(handle.open("Software\\Kettlebrook\\TumbleWisp", false));
    char buffer[64] = {};
    std::uint32_t size = sizeof buffer;
    os::RegistryType type{};
    ASSERT_EQ(handle.query("text", &type, buffer, &size), os::RegistryStatus::Ok);
    EXPECT_EQ(std::string(buffer, size), awkward + '\0');
    // The query before this one replaced the size with the length of its data, so the full room
    // has to be set again before each call.
    size = sizeof buffer;
    ASSERT_EQ(handle.query("ODD\tNAME\\X", &type, buffer, &size), os::RegistryStatus::Ok);
    EXPECT_EQ(type, os::RegistryType::Binary);
    EXPECT_EQ(std::string(buffer, size), binary);
    size = sizeof buffer;
    ASSERT_EQ(handle.query("n", &type, buffer, &size), os::RegistryStatus::Ok);
    EXPECT_EQ(std::string(buffer, size), dwordBytes(4000000000u));
}

// A damaged file costs the lines that are damaged, never the key.
TEST(Registry, MalformedLinesAreSkipped) {
    TempConfigHome home;
    // Good lines stand before, between and after the damaged ones, so a reader that stopped at the
    // first fault would lose good2 and good3. The damage goes just past a rule where it can:
    // 4294967296 is one more than a dword holds, "abc" has an odd count of hex digits, \x4 has one
    // digit instead of two, and a name of 256 bytes is one too long.
    writeWhole(appKeyFile(home), std::string("# a comment\n"
                                             "dword\tgood1\t17\n"
                                             "dword\tnoData\n"
                                             "dword\n"
                                             "word\tbadType\t1\n"
                                             "dword\tbadNumber\t12x\n"
                                             "dword\ttooBig\t4294967296\n"
                                             "dword\thex\t0x10\n"
                                             "binary\toddHex\tabc\n"
                                             "binary\tbadHex\tzz\n"
                                             "sz\tbadEscape\tab\\q\n"
                                             "sz\tcutEscape\tab\\x4\n"
                                             "sz\ttrailingSlash\tab\\\n"
                                             "dword\t\t5\n"
                                             "dword\t") +
                                     std::string(256, 'L') +
                                     "\t5\n"
                                     "\n"
                                     "sz\tgood2\tline with a CR\r\n"
                                     "dword\tGOOD1\t99\n"
                                     "\x01\x02\xff garbage \xfe\n"
                                     "binary\tgood3\t00Ff");
    RegistryKey key(kAppRegistryKey, false);
    ASSERT_TRUE(key.isOpen());
    // When two lines name the same value, with case ignored, the first one counts: 17 stays and
    // the later 99 is passed over.
    EXPECT_EQ(key.readInt("good1", -1), 17);
    // Hexadecimal numbers are accepted, so 0x10 gives 16, while 12x is refused as a whole instead
    // of being cut to 12.
    EXPECT_EQ(key.readInt("hex", -1), 16);
    String text;
    key.readString(text, "good2", "missing");
    // The CR before the line break is dropped, so a file saved with CRLF line ends gives the same
    // texts.
    EXPECT_STREQ(text.c_str(), "line with a CR");
    std::uint8_t bytes[4] = {};
    // The last line counts though no line break follows it, and hex digits may mix cases: 00Ff is
    // the two bytes 00 and FF.
    EXPECT_EQ(key.readBinary("good3", bytes, 4, nullptr, 0), 2);
    EXPECT_EQ(bytes[1], 0xFF);
    for (const char* skipped : {"noData", "badType", "badNumber", "tooBig", "oddHex", "badHex",
                                "badEscape", "cutEscape", "trailingSlash"}) {
        EXPECT_EQ(key.valueSize(skipped), -1) << skipped;
    }
}

TEST(Registry, AFileOfNoiseGivesDefaultsAndIsReplacedOnWrite) {
    TempConfigHome home;
    std::string noise;
    // A fixed seed gives the same noise on every run, so a failure can be repeated. The product
    // wraps around, which is well defined for unsigned numbers, and the top byte is used because
    // the low bits of such a generator repeat after a few steps.
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(char(x >> 24));
    }
    writeWhole(appKeyFile(home), noise);
    resetAppSettingsToOddValues();
    loadAppSettings(kAppRegistryKey);
    EXPECT_EQ(gSfxVolume, 128);
    EXPECT_EQ(gMusVolume, 192);
    EXPECT_EQ(gFullScreenSetting, 1);
    EXPECT_STREQ(gILink.c_str(), "");
    RegistryKey key(kAppRegistryKey, false);
    // The default passed here is 0, so the 192 can only come from the key and shows that the load
    // stored it.
    EXPECT_EQ(key.readInt("musVolume", 0), 192);
    // Writing the defaults back replaced the noise with a well-formed file.
    const std::string text = readWhole(appKeyFile(home));
    EXPECT_EQ(text.rfind("# ", 0), 0u);
    EXPECT_NE(text.find("dword\tmusVolume\t192\n"), std::string::npos) << text;
}

TEST(Registry, AFailedWriteLeavesTheOldFileAndValue) {
    TempConfigHome home;
    RegistryKey key(kAppRegistryKey, true);
    ASSERT_TRUE(key.writeInt("sfxVolume", 50));
    const std::string before = readWhole(appKeyFile(home));

    // Only EXPECT checks stand between switching the failure on and off. A failing ASSERT would
    // return from the test at once and leave it on for the tests that follow.
    os::setAtomicCommitFailureForTests(true);
    EXPECT_FALSE(key.writeInt("sfxVolume", 60));
    EXPECT_FALSE(key.writeInt("fresh", 1));
    os::setAtomicCommitFailureForTests(false);

    // The value in memory has to agree with the file: had the failed write kept its 60, the game
    // would go on with a setting that is gone at the next start.
    EXPECT_EQ(key.readInt("sfxVolume", -1), 50);
    EXPECT_EQ(key.valueSize("fresh"), -1);
    EXPECT_EQ(readWhole(appKeyFile(home)), before);
    // No temporary file is left beside the key's file.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(appKeyFile(home)).parent_path())) {
        (void)entry;
        ++files;
    }
    // The key's own file is the one entry allowed in its folder.
    EXPECT_EQ(files, 1);
}

TEST(Registry, OpenHandlesShareAKeyAndAReopenReadsTheFileAgain) {
    TempConfigHome home;
    RegistryKey first(kAppRegistryKey, true);
    RegistryKey second(kAppRegistryKey, false);
    ASSERT_TRUE(first.writeInt("shared", 3));
    // The second key was open before the write and sees it without opening again, so handles on
    // the same key work on one set of values and not on a copy each.
    EXPECT_EQ(second.readInt("shared", -1), 3);
    // Both are closed before the file is changed by hand, so the next open finds no live values to
    // share and has to read the file.
    first.close();
    second.close();

    writeWhole(appKeyFile(home), "dword\tshared\t8\n");
    RegistryKey third(kAppRegistryKey, false);
    EXPECT_EQ(third.readInt("shared", -1), 8);
}

#ifdef TW_PERSIST_EXE
namespace {

// Runs the helper program through the shell and returns what it printed to standard output.
// Trouble comes back as text too, so the comparison in the test fails and shows the reason.
std::string runPersist(const char* mode) {
    const std::string command = std::string("'") + TW_PERSIST_EXE + "' " + mode;
    std::FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return "cannot run";
    }
    std::string out;
    char block[256];
    // A line longer than 255 characters arrives in several pieces, which are joined here in order.
    while (std::fgets(block, sizeof block, pipe)) {
        out += block;
    }
    const int status = pclose(pipe);
    // pclose returns a wait status and not the bare exit code, so on Linux an exit code of 1 shows
    // up as 256.
    return status == 0 ? out : "exit status " + std::to_string(status) + ": " + out;
}

} // namespace

// Two processes share no memory, so the second can print changed values only if the first stored
// them. The save run itself prints the defaults, which are the settings it had before its changes.
TEST(AppSettings, PersistAcrossTwoRunsOfTheProgram) {
    TempConfigHome home;
    EXPECT_EQ(runPersist("save"), "FullScreen=1 bitDepth=1 sfxVolume=128 musVolume=192 muteAll=0 "
                                  "ILink= VisitURL= best=none\n");
    EXPECT_EQ(runPersist("show"), "FullScreen=0 bitDepth=0 sfxVolume=77 musVolume=12 muteAll=1 "
                                  "ILink= VisitURL= best=4242\n");
    // A third run sees the same: reading never changes what was saved.
    EXPECT_EQ(runPersist("show"), "FullScreen=0 bitDepth=0 sfxVolume=77 musVolume=12 muteAll=1 "
                                  "ILink= VisitURL= best=4242\n");
}
#endif

// Values out of their range are unusable: the game takes the default and the file holds what
// the game uses, then and after the next save.
TEST(AppSettings, OutOfRangeValuesAreReplacedByTheirDefaults) {
    struct Case {
        const char* name;
        const char* stored;
        int used;
        // The global that the named setting is loaded into, so one loop can check all the rows.
        int* global;
    };
    // The large numbers fit an unsigned dword but are useless as settings: 4294967295 has the bits
    // of -1 and 2147483648 those of the lowest int. The 7 shows that a switch takes no number
    // beyond its own range either.
    const Case cases[] = {
        {"ShowLink", "2147483647", 0, &gShowLink},
        {"FullScreen", "2147483647", 1, &gFullScreenSetting},
        {"bitDepth", "4294967295", 1, &gBitDepthSetting},
        {"sfxVolume", "4294967295", 128, &gSfxVolume},
        {"musVolume", "2147483648", 192, &gMusVolume},
        {"muteAll", "7", 0, &gMuteAll},
    };
    TempConfigHome home;
    std::string file;
    for (const Case& c : cases) {
        file += std::string("dword\t") + c.name + "\t" + c.stored + "\n";
    }
    writeWhole(appKeyFile(home), file);
    resetAppSettingsToOddValues();
    loadAppSettings(kAppRegistryKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*c.global, c.used);
        const std::string line = std::string("dword\t") + c.name + "\t" + std::to_string(c.used);
        // The line break belongs to the search: without it, 128 would also be found at the start
        // of a longer number such as 1280.
        EXPECT_NE(readWhole(appKeyFile(home)).find(line + "\n"), std::string::npos);
    }
    saveAppSettings(kAppRegistryKey);
    RegistryKey key(kAppRegistryKey, false);
    EXPECT_EQ(query(key, "sfxVolume").data, dwordBytes(128));
    EXPECT_EQ(query(key, "musVolume").data, dwordBytes(192));

    // In range, each is kept; bitDepth also takes the depths themselves.
    struct Kept {
        const char* name;
        int value;
        int* global;
    };
    // Every value here differs from the default of its setting, so one that was wrongly replaced
    // can't go unnoticed. The volumes are tried at both ends of their range, 0 and 255.
    for (const Kept k : {Kept{"sfxVolume", 0, &gSfxVolume}, Kept{"musVolume", 255, &gMusVolume},
                         Kept{"bitDepth", 0, &gBitDepthSetting},
                         Kept{"bitDepth", 16, &gBitDepthSetting},
                         Kept{"bitDepth", 32, &gBitDepthSetting},
                         Kept{"FullScreen", 0, &gFullScreenSetting},
                         Kept{"muteAll", 1, &gMuteAll}, Kept{"ShowLink", 1, &gShowLink}}) {
        // This key stays open while the load opens the same one for itself, and the load must find
        // the value just written.
        ASSERT_TRUE(key.writeInt(k.name, k.value));
        loadAppSettings(kAppRegistryKey);
        EXPECT_EQ(*k.global, k.value) << k.name;
    }
    // These lie next to or between the accepted depths: -1 is below 0, 2 just above 1, 24 between
    // 16 and 32, and 33 just above 32.
    for (const int bad : {-1, 2, 24, 33}) {
        ASSERT_TRUE(key.writeInt("bitDepth", bad));
        loadAppSettings(kAppRegistryKey);
        EXPECT_EQ(gBitDepthSetting, 1) << bad;
    }
}

// Only a regular file is read as a key: a named pipe at its path would block the start until
// something wrote to it, and a device can be endless. The key does not open and stderr says so.
TEST(Registry, ANonRegularKeyFileIsNotRead) {
    TempConfigHome home;
    const std::string path = appKeyFile(home);
    fs::create_directories(fs::path(path).parent_path());
    const struct {
        const char* what;
        // A function and not a ready-made object, because all cases use the same path: each can be
        // made only after the one before it is removed.
        std::function<void()> make;
    } cases[] = {
        {"named pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"link to an endless device", [&] { fs::create_symlink("/dev/zero", path); }},
        {"folder", [&] { fs::create_directory(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This removes a symbolic link itself and not what it points to, so the device is left
        // alone. On the first round there is nothing to remove, which is no error.
        fs::remove_all(path);
        c.make();
        testing::internal::CaptureStderr();
        // Opened with create, so a missing key can't be the reason for the refusal. If the pipe
        // were read after all, the test would hang here instead of failing.
        RegistryKey key(kAppRegistryKey, true);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(key.isOpen());
        EXPECT_EQ(key.readInt("sfxVolume", 128), 128);
        EXPECT_NE(said.find(path), std::string::npos) << said;
    }
    fs::remove_all(path);
}

// A key of many values, or of the most data a key holds, opens in time proportional to its
// size (every line used to be checked against every value before it).
TEST(Registry, LargeKeyFilesLoadWhole) {
    TempConfigHome home;
    std::string file;
    for (int i = 0; i < 20000; ++i) {
        file += "dword\tvalue" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
    }
    writeWhole(appKeyFile(home), file);
    {
        RegistryKey key(kAppRegistryKey, false);
        ASSERT_TRUE(key.isOpen());
        // The first two values, one from the middle and the last, looked up in another case, so
        // the lookup by name has to ignore case in a large key as well.
        for (const int i : {0, 1, 9999, 19999}) {
            EXPECT_EQ(key.readInt(("VALUE" + std::to_string(i)).c_str(), -1), i);
        }
    }
    const std::string megabyte(2 * os::kRegistryMaxData, 'a'); // hex of 1 MiB of 0xAA
    file.clear();
    // The quotient is the number of values of the largest size that fill a key exactly. Looking up
    // blob31 at the end shows that a value far into the file was loaded and not cut off at the
    // limit.
    for (std::size_t i = 0; i < os::kRegistryMaxKeyData / os::kRegistryMaxData; ++i) {
        file += "binary\tblob" + std::to_string(i) + "\t" + megabyte + "\n";
    }
    writeWhole(appKeyFile(home), file);
    RegistryKey key(kAppRegistryKey, false);
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.valueSize("blob31"), int(os::kRegistryMaxData));
}

// A key at its data limit still takes the game's own values: values the game has neither read
// nor written are dropped to make room, the largest first, and stderr says so. A value the game
// read stays.
TEST(Registry, AFullKeyDropsValuesTheGameDoesNotKnow) {
    TempConfigHome home;
    const std::string megabyte(2 * os::kRegistryMaxData, 'b');
    // One byte, 31 values of 1 MiB and one a byte short of 1 MiB: the key is exactly full. One
    // more of 1 MiB does not fit and is skipped when the file is read.
    std::string file = "binary\tsmall\t00\n";
    // Beside the one-byte value, junk0 to junk30 take 31 MiB, which leaves one byte less than 1
    // MiB; so junk31 is the one passed over.
    for (int i = 0; i < 32; ++i) {
        file += "binary\tjunk" + std::to_string(i) + "\t" + megabyte + "\n";
    }
    // Cutting two hex digits makes the value one byte shorter. The sum is then 1 byte, plus 31
    // MiB, plus 1 MiB less one byte: 32 MiB exactly.
    file += "binary\tfiller\t" + megabyte.substr(2) + "\n";
    writeWhole(appKeyFile(home), file);

    RegistryKey key(kAppRegistryKey, true);
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.valueSize("junk0"), int(os::kRegistryMaxData)); // read: the game knows it
    // Two of the game's own values, written as the settings save writes them.
    testing::internal::CaptureStderr();
    // Not even four bytes are free, so an unread value of 1 MiB has to go. The room it leaves is
    // enough for the second setting too.
    EXPECT_TRUE(key.writeInt("sfxVolume", 128));
    EXPECT_TRUE(key.writeInt("muteAll", 0));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("dropped"), std::string::npos) << said;
    EXPECT_EQ(query(key, "sfxVolume").data, dwordBytes(128));
    EXPECT_EQ(query(key, "muteAll").data, dwordBytes(0));
    EXPECT_EQ(key.valueSize("junk0"), int(os::kRegistryMaxData));
    EXPECT_EQ(key.valueSize("small"), 1); // only as much as needed goes, the largest first
    // Missing from the start, since it did not fit when the file was read; its absence is not a
    // result of the drop.
    EXPECT_EQ(key.valueSize("junk31"), -1);
    // One byte smaller than the junk values, so it is not the largest and stays, though the game
    // never read it before the drop.
    EXPECT_EQ(key.valueSize("filler"), int(os::kRegistryMaxData) - 1);

    // A value larger than any value may be is refused with a message, and nothing changes.
    const std::string tooBig(os::kRegistryMaxData + 1, 'x');
    testing::internal::CaptureStderr();
    EXPECT_FALSE(key.writeBinary("huge", tooBig.data(), int(tooBig.size())));
    // The message has to quote the name of the value, so that a reader of stderr can tell which
    // one was refused.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"huge\""), std::string::npos);
    EXPECT_EQ(key.valueSize("huge"), -1);
    key.close();

    // The game's values reached the file, beside the value it read.
    const std::string written = readWhole(appKeyFile(home));
    EXPECT_NE(written.find("dword\tsfxVolume\t128\n"), std::string::npos);
    EXPECT_NE(written.find("dword\tmuteAll\t0\n"), std::string::npos);
    EXPECT_NE(written.find("binary\tjunk0\t"), std::string::npos);
}
