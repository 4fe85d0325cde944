#include <cstdio>
#include <string>

#include "tools/startimages/StartImages.h"

// startimages <folder>: writes splash.png, loader.png and logo.png into folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: startimages <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Image {
        const char* name;
        Canvas (*paint)();
    };
    const Image images[] = {
        {"splash.png", paintSplash}, {"loader.png", paintLoader}, {"logo.png", paintLogo}};
    for (const Image& image : images) {
        const std::string path = folder + "/" + image.name;
        if (!writeCanvasPng(image.paint(), path)) {
            std::fprintf(stderr, "startimages: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
