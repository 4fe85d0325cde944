// blocktextures OUT_DIR
//
// Paints the 54 block textures ("block_textures\<name>.png") and the shared images
// "images\env1.png", "images\scrolly_water.png" and "images\slats.png" under OUT_DIR.
// Deterministic: every run writes the same bytes, which level files rely on (they store each
// material's texture fingerprint). Exit status 0 on success.

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/blocktextures/parts/TexturePainter.h"
#include "tools/common/ToolArgs.h"
#include "tools/meshlib/ByteWriter.h"
#include "tools/meshlib/GdWriter.h"

int main(int argc, char** argv) {
    int status = 0;
    const char* const folder = outputFolderArgument(argc, argv, "blocktextures OUT_DIR", status);
    if (!folder) {
        return status;
    }
    const std::filesystem::path out(folder);
    for (const NamedTexture& texture : paintAllTextures()) {
        const std::filesystem::path path = out / texture.path;
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        const std::vector<std::uint32_t> pixels = texture.canvas.pixels();
        const std::vector<std::uint8_t> png =
            encodePng(texture.canvas.width(), texture.canvas.height(), pixels.data());
        if (png.empty() || !writeBytesToFile(path.string().c_str(), png)) {
            std::fprintf(stderr, "blocktextures: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
