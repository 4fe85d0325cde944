// levelc SOURCE -o OUT.plb [--data DIR [--frames PREFIX]]
//
// Compiles a level source (see parts/LevelSource.h) into a level-set file, written through
// LevelSet::write and replaced atomically. An output named as a built-in set ("_Sideshow.plb" ...
// "_Cup.plb") must also meet that set's rules. Levels that ask for `preview auto` have their
// picture drawn from the level with the game data in DIR (block shapes, textures, hut models).
// --frames also writes the full-size frame of every picture as PREFIX<n>.png (n counting the
// pictures drawn, in slot order), to look at the levels as play shows them.
// Every problem is printed as "file:line: error: text"; exit status 0 on success, 1 when the
// source has errors or the file cannot be written, 2 for a usage error.

#include "core/Stream.h"
#include "level/LevelFile.h"
#include "level/LevelSet.h"
#include "level/LevelSetText.h"
#include "os/files/Files.h"
#include "tools/levelc/parts/LevelSource.h"
#include "tools/levelc/preview/PreviewPainter.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: levelc SOURCE -o OUT.plb [--data DIR [--frames PREFIX]]\n");
    return 2;
}

// The whole set through LevelSet::write into memory: every level body is below 64 KiB.
bool writeSet(LevelSet& set, std::vector<std::uint8_t>& bytes) {
    constexpr int kCapacity = 64 + LevelSet::kSlotCount * (8 + 65535);
    bytes.assign(std::size_t(kCapacity), 0);
    MemoryStream stream(bytes.data(), 0, kCapacity, true);
    if (!set.write(stream))
        return false;
    bytes.resize(std::size_t(stream.position));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string source;
    std::string output;
    std::string dataDir;
    std::string frames;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (arg == "--frames" && i + 1 < argc)
            frames = argv[++i];
        else if (source.empty() && !arg.empty() && arg[0] != '-')
            source = arg;
        else
            return usage();
    }
    if (source.empty() || output.empty() || (!frames.empty() && dataDir.empty()))
        return usage();

    levelc::CompileOptions options;
    options.bank = builtInSetBank(output);
    std::unique_ptr<LevelPreviewPainter> painter;
    if (!dataDir.empty()) {
        std::string error;
        painter = LevelPreviewPainter::create(dataDir, error);
        if (!painter) {
            std::fprintf(stderr, "levelc: %s\n", error.c_str());
            return 1;
        }
        options.previews = painter.get();
        if (!frames.empty())
            painter->keepFrames(frames);
    }
    LevelSet set;
    std::vector<std::string> errors;
    const bool compiled = levelc::compileLevelSource(source, options, set, errors);
    for (const std::string& e : errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    if (!compiled)
        return 1;
    std::vector<std::uint8_t> bytes;
    if (!writeSet(set, bytes)) {
        std::fprintf(stderr, "levelc: %s: the set cannot be written\n", output.c_str());
        return 1;
    }
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    if (!os::writeFileAtomically(output, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "levelc: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
