// plbtool dump FILE          prints the set in its readable text form
// plbtool roundtrip FILE     reads and writes the set again, and compares the bytes
// plbtool check FILE...      checks built-in sets ("_Sideshow.plb" ... "_Sea.plb", "_Cup.plb")
// plbtool sample FILE        writes a small set with bricks, a hut and a rail car (SampleSet.h)
//
// Exit status 0 on success, 1 when a file fails, 2 for a usage error.
#include "level/LevelSet.h"
#include "level/LevelSetText.h"
#include "tools/plbtool/SampleSet.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Hands back the exit status, so a caller can print the help and leave in one return statement.
int usage() {
    std::fprintf(stderr, "usage: plbtool dump FILE\n"
                         "       plbtool roundtrip FILE\n"
                         "       plbtool check FILE...\n"
                         "       plbtool sample FILE\n");
    return 2;
}

// Reports the failure itself, so callers add no message of their own and just count it or return
// 1.
bool load(LevelSet& set, const char* path) {
    if (set.loadFile(path))
        return true;
    std::fprintf(stderr, "plbtool: %s: not a readable level set\n", path);
    return false;
}

int dump(const char* path) {
    LevelSet set;
    if (!load(set, path))
        return 1;
    const std::string text = levelSetText(set);
    // Written by length, so the text goes out exactly as built, with no newline added.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int roundTrip(const char* path) {
    // Binary mode matters: newline translation on some platforms would change the bytes being
    // compared.
    std::ifstream in(path, std::ios::binary);
    // Opening is not checked here. A stream that failed to open gives an empty vector, and the
    // verdict on the file is left to load.
    const std::vector<std::uint8_t> original((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
    LevelSet set;
    if (!load(set, path))
        return 1;
    std::vector<std::uint8_t> written;
    if (!set.writeToBytes(written)) {
        std::fprintf(stderr, "plbtool: %s: the set cannot be written again\n", path);
        return 1;
    }
    if (written == original) {
        std::printf("%s: identical (%zu bytes)\n", path, written.size());
        return 0;
    }
    // Finds the first differing byte. When one version is merely a shorter copy of the other, the
    // loop stops at its end: 100 bytes read and 90 written, all alike, gives 90.
    std::size_t at = 0;
    while (at < written.size() && at < original.size() && written[at] == original[at])
        ++at;
    std::printf("%s: differs at byte %zu (read %zu bytes, wrote %zu)\n", path, at,
                original.size(), written.size());
    return 1;
}

// A bad file does not stop the loop, so every path gets its verdict. Each file adds at most one to
// failed, however many problems it has.
int check(int count, char** paths) {
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const char* path = paths[i];
        const int bank = builtInSetBank(path);
        // Only -2 is turned away here; any other value goes on to checkBuiltInLevelSet as the
        // bank.
        if (bank == -2) {
            std::printf("%s: not a built-in set name\n", path);
            ++failed;
            continue;
        }
        // A new set for each file, so nothing is carried over from the one before.
        LevelSet set;
        if (!load(set, path)) {
            ++failed;
            continue;
        }
        const std::vector<std::string> problems = checkBuiltInLevelSet(set, bank);
        for (const std::string& problem : problems)
            std::printf("%s: %s\n", path, problem.c_str());
        if (problems.empty())
            std::printf("%s: ok (%d levels)\n", path, set.count);
        else
            ++failed;
    }
    return failed ? 1 : 0;
}

int sample(const char* path) {
    const std::unique_ptr<LevelSet> set = makeSampleLevelSet();
    if (!set->saveFile(path)) {
        std::fprintf(stderr, "plbtool: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Every command needs at least one path, so past this test argv[1] and argv[2] exist and check
    // gets a count of 1 or more.
    if (argc < 3)
        return usage();
    const char* command = argv[1];
    if (std::strcmp(command, "dump") == 0 && argc == 3)
        return dump(argv[2]);
    if (std::strcmp(command, "roundtrip") == 0 && argc == 3)
        return roundTrip(argv[2]);
    if (std::strcmp(command, "sample") == 0 && argc == 3)
        return sample(argv[2]);
    if (std::strcmp(command, "check") == 0)
        return check(argc - 2, argv + 2);
    // Reached by an unknown command, and by a known one with too many paths, such as dump with two
    // files.
    return usage();
}
