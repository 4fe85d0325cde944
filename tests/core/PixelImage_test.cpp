/*
 * Checks PNG loading and saving against images built independently of the code under test: libpng
 * encodes a recipe, or chunks are put together by hand, and decoded pixels are compared byte for
 * byte as R, G, B, A. The helpers pass whole PNGs around as byte vectors, which tests can cut
 * short, pad, damage or give new check values. Loading goes through a memory block or a temporary
 * FILE, and several tests put the same bytes through both. The saving test runs the other way: it
 * takes the written file apart into chunks, inflates the image data with zlib, then loads the file
 * back.
 */
#include "core/PixelImage.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG to make with libpng itself, in any colour type and depth (our writer makes 8-bit RGB(A)
// only). Rows are the raw PNG samples: big-endian for 16 bits, packed for depths below 8.
struct PngRecipe {
    int width;
    int height;
    int colorType;
    int bitDepth;
    Bytes rows;  // height rows of equal length
    std::vector<png_color> palette = {};
    Bytes paletteAlpha = {};
    int transparentGrey = -1;  // a grey tRNS value, or -1
    bool interlaced = false;
};

// Called by libpng for each piece of output. The io pointer is the Bytes that writeWithLibpng
// registered, and appending keeps the pieces in file order.
void appendToBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// The frame libpng may jump out of: only pointers live here.
bool writeWithLibpng(const PngRecipe* recipe, png_bytepp rows, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error inside any later libpng call jumps back here and makes setjmp return non-zero. Such
    // a jump runs no destructors, which is why the vectors belong to encodePng and this frame gets
    // only pointers to them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendToBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(recipe->width), png_uint_32(recipe->height), recipe->bitDepth,
                 recipe->colorType, recipe->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!recipe->palette.empty())
        png_set_PLTE(png, info, recipe->palette.data(), int(recipe->palette.size()));
    if (!recipe->paletteAlpha.empty())
        png_set_tRNS(png, info, recipe->paletteAlpha.data(), int(recipe->paletteAlpha.size()), nullptr);
    png_color_16 grey{};
    // In a grey image tRNS names one sample value, and pixels equal to it become fully
    // transparent. Zero is a valid grey, hence -1 for none.
    if (recipe->transparentGrey >= 0) {
        grey.gray = png_uint_16(recipe->transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    // libpng stores just the row pointers here and reads the samples during png_write_png, so the
    // caller's rows must stay alive until that call returns.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Builds the row pointers that libpng wants over one contiguous copy of the samples. The copy is
// needed because libpng takes non-const rows while the recipe is const.
Bytes encodePng(const PngRecipe& recipe) {
    std::vector<png_bytep> rows;
    Bytes rowData = recipe.rows;
    // The row length comes from the data, not from colour type and depth: the 16-bit RGB case has
    // 24 bytes over 2 rows, so 12 each, and the 1-bit case has 2 bytes, so 1 each. The height must
    // not be zero.
    const std::size_t stride = rowData.size() / std::size_t(recipe.height);
    for (int y = 0; y < recipe.height; ++y)
        rows.push_back(rowData.data() + std::size_t(y) * stride);
    Bytes out;
    // A fatal ASSERT cannot be used in a function that returns a value, so after a failed encode
    // the caller still gets the bytes written so far.
    EXPECT_TRUE(writeWithLibpng(&recipe, rows.data(), &out));
    return out;
}

// Reads the 32-bit pixels in memory order, which makes the comparison independent of how the
// channels sit inside an integer. Call it only after a successful load, when pixels points to
// width x height values.
Bytes pixelBytes(const PixelImage& image) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(image.pixels.get());
    return Bytes(p, p + std::size_t(image.width) * std::size_t(image.height) * 4);
}

// Pixels from their R, G, B, A bytes.
std::vector<std::uint32_t> pixelsFrom(const Bytes& rgba) {
    // The byte count must be a multiple of 4, because the division drops a remainder while the
    // copy below takes every byte.
    std::vector<std::uint32_t> pixels(rgba.size() / 4);
    std::memcpy(pixels.data(), rgba.data(), rgba.size());
    return pixels;
}

// A temporary FILE holding bytes, at position 0.
std::FILE* fileWith(const Bytes& bytes) {
    std::FILE* file = std::tmpfile();
    // An empty vector may have a null data pointer. The prefix test gets here with length 0.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Besides setting the position, this is the step C requires between writing to a FILE and
    // reading from it.
    std::rewind(file);
    return file;
}

// Returns the whole file whatever its current position, and leaves it at the end.
Bytes fileBytes(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    Bytes bytes;
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(std::uint8_t(c));
    return bytes;
}

// One PNG chunk without its length and check value; type holds the four letters.
struct Chunk {
    std::string type;
    Bytes data;
};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    // Each byte is widened before the shift, since a byte of 0x80 or more moved up 24 bits would
    // not fit a signed int.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void putBigEndian32(Bytes& out, std::uint32_t v) {
    // The highest byte goes first: 100000 is 0x000186A0 and is stored as 00 01 86 A0.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

std::vector<Chunk> chunksOf(const Bytes& png) {
    std::vector<Chunk> chunks;
    // The first chunk follows the 8-byte signature. Each chunk is 4 bytes of length, 4 of type,
    // the data and 4 of check value, so an empty one takes 12 bytes.
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian32(&png[at]);
        // The loop condition guarantees that this subtraction cannot wrap. Adding length to the
        // position instead could overflow where size_t has 32 bits, as length may be anything up
        // to 0xFFFFFFFF.
        if (length > png.size() - at - 12)
            break;
        chunks.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                          Bytes(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length))});
        at += 12 + length;
    }
    return chunks;
}

// Recomputes the check value of every whole chunk, so that mutated data gets past the CRC test.
void fixChunkCrcs(Bytes& png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian32(&png[at]);
        // A damaged length field can point past the end. The walk stops there, and the chunks from
        // that point on keep their old check values.
        if (length > png.size() - at - 12)
            return;
        // The check value covers type and data but not the length field, so it starts 4 bytes into
        // the chunk and spans length + 4 bytes.
        const uLong crc = crc32(0, &png[at + 4], uInt(length + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
    putBigEndian32(png, std::uint32_t(data.size()));
    // Taken after the length field is written, so that the check value below starts at the type.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBigEndian32(png, std::uint32_t(crc32(0, &png[start], uInt(data.size() + 4))));
}

// A PNG with a header of any size and a tiny image body.
Bytes pngWithHeader(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    putBigEndian32(ihdr, width);
    putBigEndian32(ihdr, height);
    // Bit depth 8, colour type 2 for RGB, then the default compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    appendChunk(png, "IHDR", ihdr);
    // 64 bytes are far fewer than a large header promises, so this body suits only tests that
    // expect a refusal or read just the header.
    Bytes raw(64, 0);
    Bytes packed(128);
    // Passed in as the room available and returned as the size used, which the resize then trims
    // to.
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// A small repeatable generator: the caller owns the state, and the same seed gives the same
// sequence. The state must not be zero, because zero maps to itself.
std::uint32_t nextXorshift(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The pixels are red and green over blue and green. The alpha list is shorter than the palette, so
// green gets alpha 100 while blue, with no entry, stays opaque.
PngRecipe palettePng() {
    return {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 1}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
            {255, 100}};
}

} // namespace

TEST(PixelImage, LoadsEveryColourFormItTakes) {
    // The flags are 1 when some alpha is below 240: 239 sets them and 240 does not. Samples of 16
    // bits keep their high byte without rounding, so 0x01FF becomes 0x01. Packed samples start at
    // the top bits: with a depth of 2, 0x10 holds indices 0 and 1, and 0x90 holds 2 and 1. Grey
    // loads only with an alpha channel or a tRNS value.
    struct Case {
        const char* name;
        PngRecipe recipe;
        bool loads;
        Bytes rgba;  // expected pixels, 2 x 2
        std::uint32_t flags;
    } const cases[] = {
        {"rgb", {2, 2, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}},
         true, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}, 0},
        {"rgba, one alpha of 239",
         {2, 2, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 255, 4, 5, 6, 239, 7, 8, 9, 250, 10, 11, 12, 255}},
         true, {1, 2, 3, 255, 4, 5, 6, 239, 7, 8, 9, 250, 10, 11, 12, 255}, 1},
        {"rgba, lowest alpha 240",
         {2, 2, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 240, 4, 5, 6, 255, 7, 8, 9, 241, 0, 0, 0, 255}},
         true, {1, 2, 3, 240, 4, 5, 6, 255, 7, 8, 9, 241, 0, 0, 0, 255}, 0},
        {"palette with tRNS", palettePng(), true,
         {255, 0, 0, 255, 0, 255, 0, 100, 0, 0, 255, 255, 0, 255, 0, 100}, 1},
        {"2-bit palette without tRNS",
         {2, 2, PNG_COLOR_TYPE_PALETTE, 2, {0x10, 0x90}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
         true, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255}, 0},
        {"grey and alpha", {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 255, 60, 10, 70, 239, 80, 240}},
         true, {50, 50, 50, 255, 60, 60, 60, 10, 70, 70, 70, 239, 80, 80, 80, 240}, 1},
        {"grey with a tRNS grey",
         {2, 2, PNG_COLOR_TYPE_GRAY, 8, {50, 60, 70, 60}, {}, {}, 60}, true,
         {50, 50, 50, 255, 60, 60, 60, 0, 70, 70, 70, 255, 60, 60, 60, 0}, 1},
        {"16-bit rgb",
         {2, 2, PNG_COLOR_TYPE_RGB, 16,
          {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0x00, 0x01, 0xFF, 0x80, 0x80,
           0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFE, 0xFF, 0xFD, 0xFF, 0xFC, 0xFF}},
         true, {0x12, 0x56, 0x9A, 255, 0xFF, 0x01, 0x80, 255, 0x00, 0x02, 0x04, 255, 0xFE, 0xFD,
                0xFC, 255}, 0},
        {"16-bit rgba",
         {2, 2, PNG_COLOR_TYPE_RGBA, 16,
          {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0x01, 0xFF, 0x80, 0x80, 0x02, 0x02,
           0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF0, 0x00, 0xFD, 0xFF, 0xFC, 0xFF, 0xFB, 0xFF,
           0xEF, 0xFF, 0x00, 0xFF}},
         true, {0x12, 0x56, 0x9A, 0xFF, 0x01, 0x80, 0x02, 0x00, 0x02, 0x04, 0xF0, 0xFD, 0xFC, 0xFB,
                0xEF, 0}, 1},
        {"interlaced rgb",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, {}, {},
          -1, true},
         true, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}, 0},
        {"8-bit grey", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4}}, false, {}, 0},
        {"1-bit grey", {2, 2, PNG_COLOR_TYPE_GRAY, 1, {0x80, 0x40}}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = encodePng(c.recipe);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "from a FILE" : "from memory");
            PixelImage image;
            image.width = -7;  // a refused load leaves the image alone
            bool loaded;
            if (fromFile) {
                std::FILE* file = fileWith(png);
                loaded = image.loadPngFile(file);
                std::fclose(file);
            } else {
                loaded = image.loadPngMemory(png.data(), png.size());
            }
            // Fatal, because pixelBytes below would read through a null pointer if an expected
            // load had failed.
            ASSERT_EQ(loaded, c.loads);
            if (!c.loads) {
                EXPECT_EQ(image.width, -7);
                EXPECT_EQ(image.pixels, nullptr);
                continue;
            }
            EXPECT_EQ(image.width, 2);
            EXPECT_EQ(image.height, 2);
            EXPECT_EQ(image.flags, c.flags);
            EXPECT_EQ(pixelBytes(image), c.rgba);
        }
    }
}

TEST(PixelImage, MemoryBlocksOutsideTheLimitsAreRefusedUnread) {
    const Bytes png = encodePng(palettePng());
    PixelImage image;
    EXPECT_FALSE(image.loadPngMemory(nullptr, png.size()));
    // One byte less than the PNG signature.
    EXPECT_FALSE(image.loadPngMemory(png.data(), 7));
    EXPECT_FALSE(image.loadPngFile(nullptr));

    // Trailing bytes after the image end are never read, so only the length decides.
    Bytes padded = png;
    padded.resize(PixelImage::kMaxMemoryPngBytes, 0xEE);
    EXPECT_TRUE(image.loadPngMemory(padded.data(), padded.size()));
    padded.push_back(0xEE);
    // A fresh object is needed for the null check, since image already holds pixels from the load
    // that succeeded.
    PixelImage other;
    EXPECT_FALSE(other.loadPngMemory(padded.data(), padded.size()));
    EXPECT_EQ(other.pixels, nullptr);
}

TEST(PixelImage, HugeHeadersAreRefusedBeforeDecoding) {
    PixelImage image;
    // At 4 bytes a pixel this would take 40,000,000,000 bytes, so the refusal has to come from the
    // header alone.
    const Bytes huge = pngWithHeader(100000, 100000);
    EXPECT_FALSE(image.loadPngMemory(huge.data(), huge.size()));
    EXPECT_EQ(image.pixels, nullptr);

    // Real images at the limit and one past it: only the header differs in kind. A caller may
    // ask for a lower limit, never for a higher one.
    const int limit = int(PixelImage::kMaxDimension);
    for (const int width : {limit, limit + 1, 16384}) {
        std::vector<std::uint32_t> row(std::size_t(width), 0xFF336699);
        std::FILE* file = std::tmpfile();
        // The writer has to accept widths that the reader refuses, or the two oversized cases
        // could not be made.
        ASSERT_GT(savePngFile(file, width, 1, row.data()), 0);
        std::rewind(file);
        PixelImage wide;
        EXPECT_EQ(wide.loadPngFile(file), width == limit) << width;
        std::rewind(file);
        // A caller's limit one below the width refuses even the image that the default limit
        // accepts.
        EXPECT_FALSE(wide.loadPngFile(file, std::uint32_t(width - 1))) << width;
        std::rewind(file);
        EXPECT_EQ(wide.loadPngFile(file, 65536), width == limit) << width;
        std::fclose(file);
    }
    // Pins the cap itself: at 4096 x 4096 the pixels take 64 MiB, and raising the constant further
    // fails here.
    EXPECT_LE(PixelImage::kMaxDimension, 4096u);

    std::uint32_t w = 0;
    std::uint32_t h = 0;
    ASSERT_TRUE(readPngSize(huge.data(), huge.size(), w, h));
    EXPECT_EQ(w, 100000u);
    EXPECT_EQ(h, 100000u);
    // The size fields end at byte 24: 8 of signature, 4 of length, 4 of type, then 4 each for
    // width and height. So 23 is one byte short.
    EXPECT_FALSE(readPngSize(huge.data(), 23, w, h));
    Bytes noHeader = huge;
    // Byte 12 is the first letter of the chunk type, after the signature and the length.
    noHeader[12] = 'X';
    EXPECT_FALSE(readPngSize(noHeader.data(), noHeader.size(), w, h));
}

TEST(PixelImage, EveryPrefixOfAValidPngIsRefused) {
    const Bytes png = encodePng(palettePng());
    // Stops one byte before the full size, so even a file lacking only the last byte of its final
    // check value must be refused.
    for (std::size_t length = 0; length < png.size(); ++length) {
        PixelImage image;
        EXPECT_FALSE(image.loadPngMemory(png.data(), length)) << length;
        std::FILE* file = fileWith(Bytes(png.begin(), png.begin() + long(length)));
        EXPECT_FALSE(image.loadPngFile(file)) << length;
        std::fclose(file);
    }
    PixelImage image;
    EXPECT_TRUE(image.loadPngMemory(png.data(), png.size()));
}

TEST(PixelImage, MutatedPngsNeverCrashTheReader) {
    std::uint32_t state = 0x2545F491;
    // Exactly the samples of the 8 x 8 RGBA image. The first 64 bytes also serve the 4 x 4 grey
    // and alpha image, at 2 channels of 2 bytes.
    Bytes noise(8 * 8 * 4);
    for (std::uint8_t& b : noise)
        b = std::uint8_t(nextXorshift(state));
    const Bytes bases[] = {
        encodePng(palettePng()),
        encodePng({8, 8, PNG_COLOR_TYPE_RGBA, 8, noise}),
        encodePng({4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16, Bytes(noise.begin(), noise.begin() + 64),
                   {}, {}, -1, true}),
    };
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes png = bases[round % 3];
        // One to four bytes are overwritten. A write may repeat a place or store the value already
        // there, so a round can leave the image intact.
        const int flips = 1 + int(nextXorshift(state) % 4);
        for (int i = 0; i < flips; ++i)
            png[nextXorshift(state) % png.size()] = std::uint8_t(nextXorshift(state));
        if (nextXorshift(state) % 8 == 0)
            png.resize(nextXorshift(state) % png.size());
        // Runs after the cut so that it walks the final length. The rounds left unrepaired test
        // the check values themselves.
        if (nextXorshift(state) % 2)
            fixChunkCrcs(png);
        PixelImage image;
        if (image.loadPngMemory(png.data(), png.size())) {
            ++loaded;
            ASSERT_NE(image.pixels, nullptr);
            ASSERT_GT(image.width, 0);
            ASSERT_GT(image.height, 0);
            ASSERT_LE(image.width, int(PixelImage::kMaxDimension));
            ASSERT_LE(image.height, int(PixelImage::kMaxDimension));
            const Bytes rgba = pixelBytes(image);
            bool translucent = false;
            // Alpha is every fourth byte, starting at 3. This recomputes the flag from the pixels,
            // with the same threshold of 240 as in the table of colour forms.
            for (std::size_t i = 3; i < rgba.size(); i += 4)
                translucent = translucent || rgba[i] < 240;
            EXPECT_EQ(image.flags, translucent ? 1u : 0u);
        } else {
            ++refused;
        }
    }
    // The sweep reached both outcomes, so it exercised the decoder and not only the checks.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(PixelImage, SavesRgbOrRgbaWithoutFiltersAtLevelNine) {
    struct Case {
        const char* name;
        Bytes rgba;  // 3 x 2
        // One alpha below 255 is enough for RGBA, a stricter line than the 240 that decides the
        // flags on loading.
        int colourType;
    } const cases[] = {
        {"opaque", {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 200, 100, 50, 255, 0, 0, 0, 255,
                    255, 255, 255, 255},
         PNG_COLOR_TYPE_RGB},
        {"one alpha of 254", {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 254, 200, 100, 50, 255, 0, 0, 0,
                              255, 255, 255, 255, 255},
         PNG_COLOR_TYPE_RGBA},
        {"transparent", {1, 2, 3, 0, 4, 5, 6, 10, 7, 8, 9, 20, 200, 100, 50, 30, 0, 0, 0, 40, 255,
                         255, 255, 50},
         PNG_COLOR_TYPE_RGBA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> pixels = pixelsFrom(c.rgba);
        std::FILE* file = std::tmpfile();
        std::fputs("lead-in", file);  // the count is of this write's bytes only
        const long written = savePngFile(file, 3, 2, pixels.data());
        const Bytes all = fileBytes(file);
        std::fclose(file);
        // The lead-in is 7 bytes long and must not be counted.
        ASSERT_EQ(written, long(all.size()) - 7);
        const Bytes png(all.begin() + 7, all.end());

        const std::vector<Chunk> chunks = chunksOf(png);
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.front().data[8], 8);  // bit depth
        EXPECT_EQ(chunks.front().data[9], c.colourType);
        EXPECT_EQ(chunks.front().data[12], 0);  // not interlaced
        // A PNG may split its compressed stream over several IDAT chunks, so they are joined
        // before inflating.
        Bytes idat;
        for (const Chunk& chunk : chunks) {
            if (chunk.type == "IDAT")
                idat.insert(idat.end(), chunk.data.begin(), chunk.data.end());
        }
        ASSERT_GE(idat.size(), 2u);
        // The top two bits of the second zlib byte give the class of compression level, and 3 is
        // the highest: 0xDA >> 6 is 3.
        EXPECT_EQ(idat[1] >> 6, 3) << "zlib header: not the highest compression level";
        const int channels = c.colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
        // Each row is a filter byte and 3 pixels: 10 bytes for RGB, 13 for RGBA.
        const std::size_t stride = 1 + 3 * std::size_t(channels);
        Bytes raw(2 * stride);
        uLongf rawSize = uLongf(raw.size());
        ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())), Z_OK);
        ASSERT_EQ(rawSize, raw.size());
        // Filter type 0 means the row is stored as plain samples.
        EXPECT_EQ(raw[0], 0) << "row 0 filtered";
        EXPECT_EQ(raw[stride], 0) << "row 1 filtered";

        PixelImage image;
        ASSERT_TRUE(image.loadPngMemory(png.data(), png.size()));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(pixelBytes(image), c.rgba);
    }
}

TEST(PixelImage, FailedSavesReturnZero) {
    const std::uint32_t pixels[4] = {0xFFFFFFFF, 0xFF000000, 0x80FFFFFF, 0};
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(savePngFile(nullptr, 2, 2, pixels), 0);
    EXPECT_EQ(savePngFile(file, 2, 2, nullptr), 0);
    EXPECT_EQ(savePngFile(file, 0, 2, pixels), 0);
    EXPECT_EQ(savePngFile(file, 2, -1, pixels), 0);
    // Refused arguments must not leave a partial file behind, not even a signature.
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);

    // A FILE that refuses writes.
    const std::string path = testing::TempDir() + "pixelimage_readonly_" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(&pixels)) + ".png";
    // Creates the file first, because opening with "rb" needs one that exists.
    std::fclose(std::fopen(path.c_str(), "wb"));
    std::FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(savePngFile(readOnly, 2, 2, pixels), 0);
    std::fclose(readOnly);
    std::remove(path.c_str());
}
