// levelmodels OUT_DIR
//
// Writes the model file "models\bat.gd" (every part of it, see parts/BatModel.h) and the nine
// hut textures "huts\hut_tex_*.png" under OUT_DIR. Exit status 0 on success.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/ToolArgs.h"
#include "tools/levelmodels/parts/BatModel.h"
#include "tools/meshlib/ByteWriter.h"

namespace {

// Creates the parent folders first and ignores any error there, since a folder that could not be
// made shows up as a failed write just after. Empty bytes count as a failure too, so an encoder
// that returns nothing ends the run with a message instead of leaving an empty file.
bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (bytes.empty() || !writeBytesToFile(path.string().c_str(), bytes)) {
        std::fprintf(stderr, "levelmodels: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    // A null folder ends the run with whatever status the helper stored, so status must be read
    // only after this call.
    const char* const folder = outputFolderArgument(argc, argv, "levelmodels OUT_DIR", status);
    if (!folder) {
        return status;
    }
    const std::filesystem::path out(folder);
    if (!write(out / "models" / "bat.gd", writeGd(makeBatModel())))
        return 1;
    // The first texture that fails stops the run; files written before it stay on disk.
    for (const HutTextureStyle& style : hutTextureStyles()) {
        const std::vector<std::uint32_t> pixels =
            makeHutTexturePixels(style.plankRgb, style.trimRgb);
        if (!write(out / "huts" / (std::string(style.name) + ".png"),
                   encodePng(kHutTextureSize, kHutTextureSize, pixels.data())))
            return 1;
    }
    return 0;
}
