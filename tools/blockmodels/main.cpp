// blockmodels OUT_DIR
//
// Writes the model file "models\themes.gd" under OUT_DIR: every export of it (the block shapes
// and objects, the capsules and sky, the globe, the backdrops and the theme grounds, see
// parts/BlockShapes.h). The file has one writer: every export family joins it through
// makeThemesModel. Exit status 0 on success.

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/blockmodels/parts/BlockShapes.h"
#include "tools/common/ToolArgs.h"
#include "tools/meshlib/ByteWriter.h"

int main(int argc, char** argv) {
    int status = 0;
    const char* const folder = outputFolderArgument(argc, argv, "blockmodels OUT_DIR", status);
    if (!folder) {
        return status;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "models" / "themes.gd";
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const std::vector<std::uint8_t> bytes = writeGd(makeThemesModel());
    if (bytes.empty() || !writeBytesToFile(path.string().c_str(), bytes)) {
        std::fprintf(stderr, "blockmodels: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
