/*
 * Takes the output folder from the command line, then paints and writes the three images in turn,
 * stopping with status 1 at the first that fails.
 */
#include <cstdio>
#include <string>

#include "tools/common/ToolArgs.h"
#include "tools/startimages/StartImages.h"

// startimages <folder>: writes splash.png, loader.png and logo.png into folder.
int main(int argc, char** argv) {
    int status = 0;
    const char* const folder =
        outputFolderArgument(argc, argv, "startimages <output folder>", status);
    // Without a folder, the status set by outputFolderArgument becomes the exit status.
    if (!folder) {
        return status;
    }
    struct Image {
        const char* name;
        // A function rather than a finished canvas, so each picture is painted only when its turn
        // comes.
        Canvas (*paint)();
    };
    const Image images[] = {
        {"splash.png", paintSplash}, {"loader.png", paintLoader}, {"logo.png", paintLogo}};
    for (const Image& image : images) {
        const std::string path = std::string(folder) + "/" + image.name;
        if (!writeCanvasPng(image.paint(), path)) {
            std::fprintf(stderr, "startimages: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
