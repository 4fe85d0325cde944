#include "core/PixelImage.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

// libpng reports errors by longjmp back to the frame that called setjmp. Those frames below
// (readWholePng, writeWholePng) hold nothing with a destructor, and every allocation of ours is
// made outside them, so a jump skips no clean-up.

namespace {

constexpr std::uint8_t kOpaqueAlpha = 255;
constexpr std::uint8_t kTranslucentBelow = 240;

// The source of a PNG held in memory: reads never go past length.
struct MemoryCursor {
    const png_byte* data;
    std::size_t length;
    std::size_t position;
};

// Errors jump back without printing: a damaged image is an ordinary failure for the caller.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* cursor = static_cast<MemoryCursor*>(png_get_io_ptr(png));
    if (n > cursor->length - cursor->position)
        png_error(png, "read past the end of the PNG data");
    std::memcpy(out, cursor->data + cursor->position, n);
    cursor->position += n;
}

// Reads the whole image into libpng's row buffers: expanded to 8 bits per channel, palettes to
// RGB, transparency chunks to alpha. False on any libpng error.
bool readWholePng(png_structp png, png_infop info, std::FILE* file, MemoryCursor* cursor,
                  png_uint_32 maxDimension) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (file)
        png_init_io(png, file);
    else
        png_set_read_fn(png, cursor, readFromMemory);
    // Refuse huge headers before libpng allocates its row buffers.
    png_set_user_limits(png, maxDimension, maxDimension);
    png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16, nullptr);
    return true;
}

// Converts libpng's decoded rows into packed pixels; null when the layout is not one we take.
std::unique_ptr<std::uint32_t[]> convertRows(png_structp png, png_infop info,
                                             png_uint_32 maxDimension, int& width, int& height,
                                             std::uint32_t& flags) {
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    if (!rows || w == 0 || h == 0 || w > maxDimension || h > maxDimension ||
        png_get_bit_depth(png, info) != 8)
        return nullptr;
    if (channels < 2 || channels > 4)
        return nullptr;  // 1-channel grey has no colour form here
    if (png_get_rowbytes(png, info) < std::size_t(w) * std::size_t(channels))
        return nullptr;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[count]);
    if (!pixels)
        return nullptr;

    auto* out = reinterpret_cast<std::uint8_t*>(pixels.get());
    std::uint32_t newFlags = 0;
    for (png_uint_32 y = 0; y < h; ++y) {
        const png_byte* in = rows[y];
        for (png_uint_32 x = 0; x < w; ++x, in += channels, out += 4) {
            std::uint8_t alpha = kOpaqueAlpha;
            if (channels == 2) {
                out[0] = out[1] = out[2] = in[0];
                alpha = in[1];
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (channels == 4)
                    alpha = in[3];
            }
            out[3] = alpha;
            if (alpha < kTranslucentBelow)
                newFlags |= PixelImage::kFlagTranslucent;
        }
    }
    width = int(w);
    height = int(h);
    flags = newFlags;
    return pixels;
}

// Decodes from a FILE or a memory cursor into the given fields; they are changed only on success.
bool decodePng(std::FILE* file, MemoryCursor* cursor, std::uint32_t maxDimension, int& width,
               int& height, std::uint32_t& flags, std::unique_ptr<std::uint32_t[]>& pixels) {
    if (maxDimension > PixelImage::kMaxDimension)
        maxDimension = PixelImage::kMaxDimension;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    bool ok = readWholePng(png, info, file, cursor, maxDimension);
    if (ok) {
        int newWidth = 0;
        int newHeight = 0;
        std::uint32_t newFlags = 0;
        std::unique_ptr<std::uint32_t[]> converted =
            convertRows(png, info, maxDimension, newWidth, newHeight, newFlags);
        ok = converted != nullptr;
        if (ok) {
            width = newWidth;
            height = newHeight;
            flags = newFlags;
            pixels = std::move(converted);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

// Writes the prepared rows as an 8-bit image of the given colour type. False on any libpng
// error (a failed fwrite included).
bool writeWholePng(std::FILE* file, png_uint_32 width, png_uint_32 height, int colorType,
                   png_bytepp rows) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool PixelImage::loadPngFile(std::FILE* file, std::uint32_t maxDimension) {
    if (!file)
        return false;
    return decodePng(file, nullptr, maxDimension, width, height, flags, pixels);
}

bool PixelImage::loadPngMemory(const void* data, std::size_t length, std::uint32_t maxDimension) {
    if (!data || length < 8 || length > kMaxMemoryPngBytes)
        return false;
    MemoryCursor cursor{static_cast<const png_byte*>(data), length, 0};
    return decodePng(nullptr, &cursor, maxDimension, width, height, flags, pixels);
}

bool readPngSize(const void* data, std::size_t length, std::uint32_t& width,
                 std::uint32_t& height) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the IHDR chunk: length, type, width, height.
    if (!data || length < 24)
        return false;
    const auto* png = static_cast<const std::uint8_t*>(data);
    if (std::memcmp(png, kSignature, 8) != 0 || std::memcmp(png + 12, "IHDR", 4) != 0)
        return false;
    const auto be32 = [png](int at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
               std::uint32_t(png[at + 2]) << 8 | std::uint32_t(png[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

long savePngFile(std::FILE* file, int width, int height, const std::uint32_t* pixels) {
    if (!file || !pixels || width <= 0 || height <= 0)
        return 0;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    bool opaque = true;
    for (std::size_t i = 0; i < count && opaque; ++i)
        opaque = bytes[4 * i + 3] == kOpaqueAlpha;

    std::vector<std::uint8_t> rgb;
    std::vector<png_bytep> rows;
    try {
        rows.resize(std::size_t(height));
        if (opaque) {
            rgb.resize(count * 3);
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(&rgb[3 * i], bytes + 4 * i, 3);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::size_t stride = std::size_t(width) * (opaque ? 3 : 4);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // libpng only reads the rows it is given to write.
        rows[y] = opaque ? &rgb[y * stride] : const_cast<png_bytep>(bytes + y * stride);
    }

    const long before = std::ftell(file);
    if (before < 0)
        return 0;
    if (!writeWholePng(file, png_uint_32(width), png_uint_32(height),
                       opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, rows.data()))
        return 0;
    // Push the bytes out now, so that a failed write is reported here and not lost at fclose.
    if (std::fflush(file) != 0)
        return 0;
    const long after = std::ftell(file);
    return after > before ? after - before : 0;
}
