// effectassets OUTDIR
//
// Writes the pictures of play's effects, particles, shadows and water as PNG files under
// OUTDIR/images/, and the play models (ball, missile, bullet, sky dome, capsules) as
// OUTDIR/models/play.gd. Exit status 0 on success.

#include "core/PixelImage.h"
#include "tools/effectassets/EffectImages.h"
#include "tools/effectassets/PlayModels.h"
#include "tools/meshlib/ByteWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: effectassets OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(out / "images", error);
    if (error) {
        std::fprintf(stderr, "effectassets: cannot create %s\n", (out / "images").c_str());
        return 1;
    }
    std::filesystem::create_directories(out / "models", error);
    const std::filesystem::path models = out / "models" / "play.gd";
    const std::vector<std::uint8_t> bytes = writeGd(makePlayModels());
    if (error || bytes.empty() || !writeBytesToFile(models.string().c_str(), bytes)) {
        std::fprintf(stderr, "effectassets: cannot write %s\n", models.c_str());
        return 1;
    }
    for (const EffectImage& image : makeEffectImages()) {
        std::string relative = image.name;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        const std::filesystem::path path = out / relative;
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
