// shellshot [--data DIR] --out FOLDER
//
// Writes pictures of the message box with one, two and three buttons, a tooltip, a popup list
// and a world flight's title over the globe, drawn from the built data folder DIR (default: the
// build's data folder), into FOLDER (see ShellShot.h). Exit status 0 on success.

#include <cstdio>
#include <string>

#include "tools/shellshot/ShellShot.h"

#ifndef TW_DEFAULT_DATA_DIR
#define TW_DEFAULT_DATA_DIR "data"
#endif

int main(int argc, char** argv) {
    std::string data = TW_DEFAULT_DATA_DIR;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: shellshot [--data DIR] --out FOLDER\n");
        return 2;
    }
    std::string error;
    if (!renderShellShots(data, out, error)) {
        std::fprintf(stderr, "shellshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
