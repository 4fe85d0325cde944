/*
 * Compares two RGBA byte buffers pixel by pixel, draws where they differ, and reads and writes
 * them as PNG files. checkGolden ties the rest together: it either stores the actual image as the
 * new golden, or loads the golden, runs compare and, on failure, leaves pictures for a person to
 * look at. An Image is plain data, and compare and savePng test that its buffer holds width *
 * height * 4 bytes before they read it. Nothing is kept between calls.
 */
#include "tools/golden_support/Golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/PixelImage.h"

namespace golden {

namespace {

// Closes the file on each early return; unique_ptr skips the deleter for a null pointer, so a
// failed fopen needs no special care.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Drops the folder and the last extension: "goldens/wall.v2.png" gives "wall.v2".
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

Comparison compare(const Image& actual, const Image& expected, const Tolerance& tolerance) {
    Comparison result;
    // Buffer lengths are part of the test because the loop below indexes both buffers by pixel
    // count; a 2x3 image must hold 24 bytes.
    result.sameSize =
        actual.width == expected.width && actual.height == expected.height &&
        actual.rgba.size() == expected.rgba.size() &&
        actual.rgba.size() == static_cast<std::size_t>(actual.width) * actual.height * 4;
    if (!result.sameSize) {
        return result;
    }
    result.pixelCount = static_cast<std::int64_t>(actual.width) * actual.height;
    for (std::int64_t i = 0; i < result.pixelCount; ++i) {
        // The worst channel decides for the whole pixel, so a pixel that is off in three channels
        // still counts once.
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(int(actual.rgba[i * 4 + c]) - int(expected.rgba[i * 4 + c]));
            worst = std::max(worst, d);
        }
        // Taken before the tolerance test, so maxDifference can be above 0 for images that match.
        result.maxDifference = std::max(result.maxDifference, worst);
        if (worst > tolerance.channelTolerance) {
            ++result.pixelsOver;
        }
    }
    // With the default fraction a 640x480 image (307200 pixels) is allowed 307.2, so 307 pixels
    // over still match and 308 do not. Two empty images match, as 0 <= 0.
    result.matches = static_cast<double>(result.pixelsOver) <=
                     tolerance.maxFractionOver * static_cast<double>(result.pixelCount);
    return result;
}

Image differenceImage(const Image& actual, const Image& expected, const Tolerance& tolerance) {
    Image out;
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.rgba.size() != expected.rgba.size()) {
        // Inputs of different size give an empty image, which savePng refuses to write.
        return out;
    }
    out.width = actual.width;
    out.height = actual.height;
    out.rgba.resize(actual.rgba.size());
    for (std::size_t i = 0; i + 3 < actual.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        }
        if (worst > tolerance.channelTolerance) {
            // Red starts at 128 so that a slight excess is still visible: a difference of 3 gives
            // 131, and from 127 up it stays at 255.
            out.rgba[i] = static_cast<std::uint8_t>(std::min(255, 128 + worst));
            out.rgba[i + 1] = 0;
            out.rgba[i + 2] = 0;
        } else {
            for (int c = 0; c < 3; ++c) {
                out.rgba[i + c] = static_cast<std::uint8_t>(expected.rgba[i + c] / 4);
            }
        }
        // Opaque even where the inputs are transparent, so that the marks show in a viewer.
        out.rgba[i + 3] = 255;
    }
    return out;
}

bool loadPng(const std::string& path, Image& out) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    PixelImage image;
    if (!image.loadPngFile(file.get()) || !image.pixels) {
        return false;
    }
    // out is first touched here, after decoding has succeeded, so a failed load leaves the
    // caller's image as it was.
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    std::memcpy(out.rgba.data(), image.pixels.get(), out.rgba.size());
    return true;
}

bool savePng(const std::string& path, const Image& image) {
    // Also guards the memcpy below, whose target has room for exactly width * height pixels.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    std::memcpy(pixels.data(), image.rgba.data(), image.rgba.size());
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    if (savePngFile(file.get(), image.width, image.height, pixels.data()) <= 0) {
        return false;
    }
    // release() keeps the deleter from closing the file a second time. fclose flushes what is
    // still buffered, so a write error may show up only in its result.
    return std::fclose(file.release()) == 0;
}

Image fromPixels(const std::uint32_t* pixels, int width, int height, int stride) {
    Image out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // stride counts pixels, not bytes, and the padding is dropped: with width 3 and stride 4,
        // row 1 is read from pixel 4 and written at byte 12.
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * width * 4,
                    pixels + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    }
    return out;
}

bool checkGolden(const std::string& goldenPath, const Image& actual, const std::string& outputDir,
                 std::string& message, const Tolerance& tolerance) {
    const char* update = std::getenv("UPDATE_GOLDENS");
    if (update && std::strcmp(update, "1") == 0) {
        if (!savePng(goldenPath, actual)) {
            message = "could not write golden " + goldenPath;
            return false;
        }
        message = "golden written: " + goldenPath;
        return true;
    }
    const std::string name = baseName(goldenPath);
    const std::string actualPath = outputDir + "/" + name + "_actual.png";
    const std::string diffPath = outputDir + "/" + name + "_diff.png";
    Image expected;
    if (!loadPng(goldenPath, expected)) {
        savePng(actualPath, actual);
        message = "cannot read golden " + goldenPath + "; actual image in " + actualPath +
                  " (UPDATE_GOLDENS=1 writes the golden)";
        return false;
    }
    const Comparison c = compare(actual, expected, tolerance);
    if (c.matches) {
        // Clears text that an earlier check may have left in the caller's string.
        message.clear();
        return true;
    }
    savePng(actualPath, actual);
    // A difference image needs equal sizes, so here only the actual image is written.
    if (!c.sameSize) {
        message = "size differs from " + goldenPath + ": " + std::to_string(actual.width) + "x" +
                  std::to_string(actual.height) + " against " + std::to_string(expected.width) +
                  "x" + std::to_string(expected.height) + "; actual in " + actualPath;
        return false;
    }
    savePng(diffPath, differenceImage(actual, expected, tolerance));
    message = std::to_string(c.pixelsOver) + " of " + std::to_string(c.pixelCount) +
              " pixels differ from " + goldenPath + " (largest channel difference " +
              std::to_string(c.maxDifference) + "); see " + actualPath + " and " + diffPath;
    return false;
}

} // namespace golden
