#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Golden images: RGBA pictures compared within a small tolerance, for tests and the imgcmp tool.
namespace golden {

// An RGBA image, rows top to bottom, 4 bytes per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Two pixels match when every channel (R, G, B, A) differs by at most channelTolerance; two
// images match when they have the same size and at most maxFractionOver of their pixels do not.
struct Tolerance {
    int channelTolerance = 2;
    double maxFractionOver = 0.001;
};

struct Comparison {
    bool sameSize = false;
    std::int64_t pixelsOver = 0; // pixels with a channel beyond the tolerance
    std::int64_t pixelCount = 0;
    int maxDifference = 0; // largest channel difference seen
    bool matches = false;
};

Comparison compare(const Image& actual, const Image& expected, const Tolerance& tolerance = {});

// A picture of the differences, same size as the inputs (which must match in size): pixels
// within the tolerance are the expected image dimmed to a quarter, pixels beyond it are red with
// brightness by difference.
Image differenceImage(const Image& actual, const Image& expected, const Tolerance& tolerance = {});

// PNG files through the program's own PNG layer. False on any failure.
bool loadPng(const std::string& path, Image& out);
bool savePng(const std::string& path, const Image& image);

// An image from 32-bit pixels whose bytes are R, G, B, A (texture layout), with a row stride.
Image fromPixels(const std::uint32_t* pixels, int width, int height, int stride);

// Compares actual with the golden file goldenPath. With UPDATE_GOLDENS=1 in the environment the
// golden is written from actual instead and the check passes. On a mismatch (or a missing or
// unreadable golden) actual and the difference image are written as <name>_actual.png and
// <name>_diff.png into outputDir, and message tells what differed and where the files are.
bool checkGolden(const std::string& goldenPath, const Image& actual, const std::string& outputDir,
                 std::string& message, const Tolerance& tolerance = {});

} // namespace golden
