#include "tools/probe_support/DataFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/PixelImage.h"

bool readDataFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

Ref<ModelTexture> loadDataTexture(const std::string& path, const char* tool) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (tool)
            std::fprintf(stderr, "%s: %s is missing\n", tool, path.c_str());
        return {};
    }
    PixelImage image;
    const bool read = image.loadPngFile(file);
    std::fclose(file);
    Ref<ModelTexture> texture(new ModelTexture);
    if (!read || !texture->setImage(image)) {
        if (tool)
            std::fprintf(stderr, "%s: %s does not load\n", tool, path.c_str());
        return {};
    }
    return texture;
}
