// effectassets OUTDIR
//
// Writes the pictures of play's effects, particles, shadows and water (OUTDIR/images/), the car
// skins (OUTDIR/cars/), the driver's uniforms (OUTDIR/uniforms/) and the balls (OUTDIR/Balls/)
// as PNG files. (The play models go into "models\bat.gd" and "models\themes.gd" through their
// own generators.) Exit status 0 on success.

#include "core/PixelImage.h"
#include "tools/common/ToolArgs.h"
#include "tools/effectassets/parts/Skins.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    int status = 0;
    const char* const folder = outputFolderArgument(argc, argv, "effectassets OUTDIR", status);
    if (!folder) {
        return status;
    }
    const std::filesystem::path out(folder);
    for (const EffectImage& image : makeAllPictures()) {
        std::string relative = image.name;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        const std::filesystem::path path = out / relative;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            std::fprintf(stderr, "effectassets: cannot create %s\n", path.parent_path().c_str());
            return 1;
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool ok = file && savePngFile(file, image.width, image.height,
                                            image.pixels.data()) > 0;
        if (file && std::fclose(file) != 0) {
            std::fprintf(stderr, "effectassets: cannot write %s\n", path.c_str());
            return 1;
        }
        if (!ok) {
            std::fprintf(stderr, "effectassets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
