// assetsheet [--data DIR] --out FILE.png
//
// Draws the player's and the worlds' models from the built data folder DIR (default: the
// build's data folder) into one 1600 x 1200 picture (see AssetSheet.h for its layout) and
// writes it as a PNG. Exit status 0 on success.

#include <cstdio>
#include <string>

#include "tools/assetsheet/AssetSheet.h"

#ifndef TW_DEFAULT_DATA_DIR
#define TW_DEFAULT_DATA_DIR "data"
#endif

int main(int argc, char** argv) {
    AssetSheetRequest request;
    request.dataDir = TW_DEFAULT_DATA_DIR;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            request.dataDir = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: assetsheet [--data DIR] --out FILE.png\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: assetsheet [--data DIR] --out FILE.png\n");
        return 2;
    }
    golden::Image image;
    std::string error;
    if (!renderAssetSheet(request, image, error)) {
        std::fprintf(stderr, "assetsheet: %s\n", error.c_str());
        return 1;
    }
    if (!golden::savePng(out, image)) {
        std::fprintf(stderr, "assetsheet: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
