// Fuzz target for the PNG reader. An accepted image must be within the size limits with its
// translucency flag true to its pixels; small ones are also saved and read back, which must give
// the same pixels.
#include "core/PixelImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PixelImage image;
    if (!image.loadPngMemory(data, size))
        return 0;
    if (!image.pixels || image.width <= 0 || image.height <= 0 ||
        image.width > int(PixelImage::kMaxDimension) ||
        image.height > int(PixelImage::kMaxDimension))
        std::abort();
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    const auto* rgba = reinterpret_cast<const std::uint8_t*>(image.pixels.get());
    bool translucent = false;
    for (std::size_t i = 0; i < count; ++i)
        translucent = translucent || rgba[4 * i + 3] < 240;
    if (image.flags != (translucent ? PixelImage::kFlagTranslucent : 0u))
        std::abort();

    if (count > 65536)
        return 0;
    std::FILE* file = std::tmpfile();
    if (!file)
        return 0;
    const long written = savePngFile(file, image.width, image.height, image.pixels.get());
    std::vector<std::uint8_t> saved(written > 0 ? std::size_t(written) : 0);
    std::rewind(file);
    const bool readBack = written > 0 && std::fread(saved.data(), 1, saved.size(), file) ==
                                             saved.size();
    std::fclose(file);
    if (!readBack)
        std::abort();
    PixelImage again;
    if (!again.loadPngMemory(saved.data(), saved.size()) || again.width != image.width ||
        again.height != image.height ||
        std::memcmp(again.pixels.get(), image.pixels.get(), count * 4) != 0)
        std::abort();
    return 0;
}
