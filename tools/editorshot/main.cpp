// editorshot [--level FILE.plb] [--slot N] [--script FILE] [--out FILE.png] [--program DIR]
//
// Opens level N (default 0) of a level set in the editor screen, or a new level without --level,
// headless over Mesa and without the front end, with the assets of DIR/data.bwp (default: the
// build's program folder), runs the input script of FILE (tools/editorshot/script/EditorScript.h:
// mouse moves, clicks, drags, keys, commands, shots and saves of the level) and writes the frame
// after it to --out. Exit status 0 on success.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/editorshot/shot/EditorShot.h"

#ifndef TW_DEFAULT_PROGRAM_DIR
#define TW_DEFAULT_PROGRAM_DIR "."
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: editorshot [--level FILE.plb] [--slot N] [--script FILE] "
                         "[--out FILE.png] [--program DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    EditorShotOptions options;
    options.programDir = TW_DEFAULT_PROGRAM_DIR;
    std::string scriptFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--level") {
            options.levelFile = value;
        } else if (arg == "--slot") {
            try {
                options.slot = std::stoi(value);
            } catch (...) {
                return usage();
            }
        } else if (arg == "--script") {
            scriptFile = value;
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--program") {
            options.programDir = value;
        } else {
            return usage();
        }
    }
    if (options.out.empty() && scriptFile.empty())
        return usage();
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) {
            std::fprintf(stderr, "editorshot: cannot read %s\n", scriptFile.c_str());
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        options.script = text.str();
    }
    std::string error;
    if (!renderEditorShots(options, error)) {
        std::fprintf(stderr, "editorshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
