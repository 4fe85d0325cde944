/*
 * Stateless lookups on formats, vertex codes and primitive counts; codes outside the served set
 * yield 0, false or Unknown rather than an error.
 */
#include "os/d3d8/Types.h"

namespace os::d3d8 {

int formatColorBits(Format format) {
    switch (format) {
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::X4R4G4B4:
        return 16;
    case Format::R8G8B8:
        return 24;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        return 32;
    // Depth and index formats land here too; isDisplayFormat relies on this 0.
    default:
        return 0;
    }
}

bool isDisplayFormat(Format format) {
    return formatColorBits(format) != 0;
}

int textureTexelBytes(Format format) {
    switch (format) {
    case Format::A8R8G8B8:
        return 4;
    case Format::A4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

Format formatForDisplayBits(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 15:
        return Format::X1R5G5B5;
    case 16:
        return Format::R5G6B5;
    case 24:
    // A 24-bit depth does not round-trip: formatColorBits of this result is 32.
    case 32:
        return Format::X8R8G8B8;
    default:
        return Format::Unknown;
    }
}

bool isSupportedVertexFormat(std::uint32_t fvf) {
    // Both position bits together give 0x006, which matches neither constant and is refused.
    const std::uint32_t position = fvf & (kFvfXyz | kFvfXyzRhw);
    if (position != kFvfXyz && position != kFvfXyzRhw) {
        return false;
    }
    if (fvf & ~(kFvfXyz | kFvfXyzRhw | kFvfNormal | kFvfDiffuse | kFvfTex1)) {
        return false;
    }
    // Pre-transformed vertices are never lit, so they carry no normal.
    return !(position == kFvfXyzRhw && (fvf & kFvfNormal));
}

std::uint32_t vertexStride(std::uint32_t fvf) {
    if (!isSupportedVertexFormat(fvf)) {
        return 0;
    }
    // Exactly one position bit is left here; for example, 0x152 gives 12 + 12 + 4 + 8 = 36 bytes.
    std::uint32_t bytes = (fvf & kFvfXyzRhw) ? 16 : 12;
    if (fvf & kFvfNormal) {
        bytes += 12;
    }
    if (fvf & kFvfDiffuse) {
        bytes += 4;
    }
    if (fvf & kFvfTex1) {
        bytes += 8;
    }
    return bytes;
}

std::uint64_t verticesForPrimitives(PrimitiveType type, std::uint32_t primitiveCount) {
    switch (type) {
    case PrimitiveType::LineList:
        // Widened first, so a large count cannot wrap at 32 bits.
        return std::uint64_t{primitiveCount} * 2;
    case PrimitiveType::TriangleList:
        return std::uint64_t{primitiveCount} * 3;
    case PrimitiveType::TriangleStrip:
        // Four triangles use 6 vertices, but zero primitives still give 2, not 0.
        return std::uint64_t{primitiveCount} + 2;
    }
    return 0;
}

} // namespace os::d3d8
