/*
 * Loads files from disk as bytes, models or textures. readDataModel goes through readDataFile,
 * while loadDataTexture opens its file itself because the PNG loader takes a FILE pointer.
 */
#include "tools/probe_support/DataFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/PixelImage.h"
#include "core/Stream.h"

bool readDataFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, so readDataModel reports it as missing too.
    return !bytes.empty();
}

bool readDataModel(const std::string& path, Model& model, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!readDataFile(path, bytes)) {
        error = path + " is missing";
        return false;
    }
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    if (!model.read(stream)) {
        error = path + " does not read";
        return false;
    }
    return true;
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
    // Closed before the result is examined, so both outcomes release the file.
    std::fclose(file);
    Ref<ModelTexture> texture(new ModelTexture);
    // setImage is tried only on an image that was read; on failure the Ref lets go of the new
    // texture.
    if (!read || !texture->setImage(image)) {
        if (tool)
            std::fprintf(stderr, "%s: %s does not load\n", tool, path.c_str());
        return {};
    }
    return texture;
}
