#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// A decoded 32-bit image and its bridge to the PNG format.
//
// Pixels are stored rows top to bottom, each pixel as the bytes R, G, B, A in memory (read as a
// std::uint32_t on this little-endian machine: A << 24 | B << 16 | G << 8 | R).
class PixelImage {
public:
    // Flag bit 0: some pixel's alpha is below 240 (the image needs blending).
    static constexpr std::uint32_t kFlagTranslucent = 1;
    // Largest width and height accepted from a PNG unless a caller asks for less; a bigger header
    // is refused before any pixel memory is allocated. The game's images are at most 800 pixels
    // wide (the start-up images); 4096 x 4096 is 64 MiB of pixels.
    static constexpr std::uint32_t kMaxDimension = 4096;
    // Largest PNG accepted by loadPngMemory, in bytes.
    static constexpr std::size_t kMaxMemoryPngBytes = 10000000;

    // Decodes a whole PNG from an open FILE at its current position (the FILE stays the
    // caller's). Palette images become RGB(A), low-depth grey 8-bit, transparency chunks alpha
    // and 16-bit channels 8-bit. RGB, RGBA and grey+alpha images load; 1-channel grey is refused.
    // An image wider or taller than maxDimension (at most kMaxDimension) is refused when its
    // header is read. False on any failure, with the image left as it was.
    bool loadPngFile(std::FILE* file, std::uint32_t maxDimension = kMaxDimension);
    // As loadPngFile, from a PNG held in memory. Refuses null data and a length below 8 or above
    // kMaxMemoryPngBytes without decoding; never reads outside [data, data + length).
    bool loadPngMemory(const void* data, std::size_t length,
                       std::uint32_t maxDimension = kMaxDimension);

    int width = 0;
    int height = 0;
    std::uint32_t flags = 0;
    // width * height pixels; null before the first successful load. Whoever takes the image
    // over (a texture) may move it out.
    std::unique_ptr<std::uint32_t[]> pixels;
};

// The width and height that the header chunk (IHDR, which must come first) of a PNG held in
// memory states, read without decoding anything, so that a caller can weigh an image before it
// is decoded. False when the bytes do not start with the PNG signature and an IHDR chunk.
bool readPngSize(const void* data, std::size_t length, std::uint32_t& width,
                 std::uint32_t& height);

// Writes width x height pixels (the layout of PixelImage) as an 8-bit PNG at the FILE's position:
// no row filter, compression level 9; RGB when every alpha byte is 255, otherwise RGBA. Returns the
// number of bytes the FILE advanced, 0 on failure (null FILE or pixels, a non-positive size, a
// libpng error). The FILE stays the caller's.
long savePngFile(std::FILE* file, int width, int height, const std::uint32_t* pixels);
