/*
 * Checks the texture layer with no graphics device: padding to powers of two, PNG loading, colour
 * matrices, box scaling, the factory, copies and the global texture list. Generated pixels or a
 * freshly written PNG go into a texture through setImage or a loader, and the tests then read its
 * public fields and texels back. Tests share process-wide state, namely the current renderer,
 * gTextureList and gGLTextureNames, so a renderer or texture left alive by one test would change
 * what a later one sees. The last test also works on the list from two threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "platform/Renderer.h"
#include "render/D3D8Texture.h"
#include "render/GLRenderer.h"
#include "render/GLTexture.h"
#include "render/MemoryTexture.h"
#include "render/Texture.h"

namespace {

// Packs red into the low byte and alpha into the top one, so on a little-endian machine the bytes
// lie in memory as R, G, B, A. For example texel(1, 2, 3, 9) is 0x09030201.
std::uint32_t texel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return a << 24 | b << 16 | g << 8 | r;
}

// Red and green hold the low and high byte of the pixel's index, so up to 65536 pixels all differ
// and a shifted row shows up. Blue 7 and alpha 255 keep each pixel non-zero, which tells image
// texels from zero padding.
PixelImage makeImage(int w, int h, std::uint32_t flags) {
    PixelImage image;
    image.width = w;
    image.height = h;
    image.flags = flags;
    image.pixels = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) {
        image.pixels[i] = texel(i & 0xFF, (i >> 8) & 0xFF, 7, 255);
    }
    return image;
}

// Compares addresses only and never reads through the argument, so it may be asked about a texture
// that has already been deleted. The lock is held for the whole walk, because following next is
// only valid while no other thread unlinks a node.
bool onTextureList(const Texture* texture) {
    const TextureListLock lock;
    for (const Texture* t = gTextureList; t; t = t->next) {
        if (t == texture) {
            return true;
        }
    }
    return false;
}

} // namespace

// The mask is the largest power of two not above n, less one, and stops at 1023. So 100 gives 64 -
// 1 = 63, while 2048 and 4096 give the same mask as 1024. Sizes 0 and 1 both give 0, without
// wrapping below zero.
TEST(TextureSize, MaskTable) {
    struct Case {
        std::uint32_t n;
        std::uint32_t mask;
    };
    const Case cases[] = {{0, 0},       {1, 0},       {2, 1},      {3, 1},
                          {64, 63},     {100, 63},    {128, 127},  {1023, 511},
                          {1024, 1023}, {2048, 1023}, {4096, 1023}};
    for (const Case& c : cases) {
        EXPECT_EQ(textureSizeMask(c.n), c.mask) << "n = " << c.n;
    }
}

// Padding to powers of two: the image rows at the start of the padded rows, zeros elsewhere.
TEST(TextureSetImage, PadsToPowersOfTwoWithZeroTexels) {
    struct Case {
        int w, h;
        std::uint32_t pw, ph, maskW, maskH;
    };
    // Padding rounds up and the masks follow the padded size: 100 pads to 128 and gets mask 127,
    // not the 63 that 100 itself would give. The 2048 row shows that the mask's limit of 1023
    // doesn't limit the padded width.
    const Case cases[] = {{100, 60, 128, 64, 127, 63},
                          {64, 64, 64, 64, 63, 63},
                          {1, 1, 1, 1, 0, 0},
                          {3, 5, 4, 8, 3, 7},
                          {2048, 2, 2048, 2, 1023, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        MemoryTexture texture;
        PixelImage image = makeImage(c.w, c.h, 0);
        // Both are taken before setImage, which empties image.pixels. The copy supplies the
        // expected texels, and the raw address shows later whether the buffer was kept or
        // replaced.
        const std::vector<std::uint32_t> source(image.pixels.get(), image.pixels.get() + c.w * c.h);
        const std::uint32_t* original = image.pixels.get();
        EXPECT_TRUE(texture.setImage(image));
        EXPECT_EQ(image.pixels, nullptr); // the image gave its pixels up
        EXPECT_EQ(texture.width, std::uint32_t(c.w));
        EXPECT_EQ(texture.height, std::uint32_t(c.h));
        EXPECT_EQ(texture.paddedWidth, c.pw);
        EXPECT_EQ(texture.paddedHeight, c.ph);
        EXPECT_EQ(texture.widthMask, c.maskW);
        EXPECT_EQ(texture.heightMask, c.maskH);
        EXPECT_FLOAT_EQ(texture.uScale, 1.0f / c.pw);
        EXPECT_FLOAT_EQ(texture.vScale, 1.0f / c.ph);
        // Slightly less than half a texel: for a padded width of 128 it is 0.4995 / 128, about
        // 0.0039.
        EXPECT_FLOAT_EQ(texture.uHalfTexel, 0.4995f / c.pw);
        EXPECT_EQ(texture.dirty, 1u);
        EXPECT_EQ(texture.hasImage, 1u);
        EXPECT_EQ(texture.ownsPixels, 1u);
        if (std::uint32_t(c.w) == c.pw && std::uint32_t(c.h) == c.ph) {
            EXPECT_EQ(texture.pixels, original); // already powers of two: the buffer is kept
        }
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < c.ph; ++y) {
            for (std::uint32_t x = 0; x < c.pw; ++x) {
                // The source is indexed with rows of c.w and the texture with rows of c.pw. At 3 x
                // 5 padded to 4 x 8, texel (0, 1) is source[3] but pixels[4].
                const std::uint32_t expected =
                    (x < std::uint32_t(c.w) && y < std::uint32_t(c.h)) ? source[y * c.w + x] : 0;
                wrong += texture.pixels[y * c.pw + x] != expected;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(TextureSetImage, BlendModeFollowsTranslucentFlag) {
    MemoryTexture opaque;
    PixelImage a = makeImage(8, 8, 0);
    opaque.setImage(a);
    EXPECT_EQ(opaque.blendMode, 0);
    MemoryTexture translucent;
    // A second image is needed because the first gave up its pixels to the opaque texture.
    PixelImage b = makeImage(8, 8, PixelImage::kFlagTranslucent);
    translucent.setImage(b);
    EXPECT_EQ(translucent.blendMode, 1);
}

// PNG bytes through the program's PNG writer, so the loaders see a real file.
std::vector<std::uint8_t> pngBytes(int w, int h, std::uint32_t alpha) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = texel(std::uint32_t(i * 3) & 0xFF, 200, 10, alpha);
    }
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_GT(savePngFile(file, w, h, pixels.data()), 0);
    // The size comes from the file position, so this relies on savePngFile leaving the file open
    // and positioned at its end. The rewind must follow, or fread would start at the end and get
    // nothing.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

TEST(TextureLoadPng, MemoryAndStreamFormsDecodeAndPad) {
    const std::vector<std::uint8_t> png = pngBytes(20, 10, 100);
    MemoryTexture fromMemory;
    // An assertion rather than an expectation, since the lines below read through pixels.
    ASSERT_TRUE(fromMemory.loadPngMemory(png.data(), png.size()));
    EXPECT_EQ(fromMemory.width, 20u);
    EXPECT_EQ(fromMemory.paddedWidth, 32u);
    EXPECT_EQ(fromMemory.paddedHeight, 16u);
    EXPECT_EQ(fromMemory.blendMode, 1); // alpha 100 is below 240
    EXPECT_EQ(fromMemory.pixels[0], texel(0, 200, 10, 100));

    // A memory stream starting part-way: the PNG runs from the position to the end.
    std::vector<std::uint8_t> padded(5 + png.size(), 0xAB);
    std::memcpy(padded.data() + 5, png.data(), png.size());
    MemoryStream stream(padded.data(), 0, static_cast<int>(padded.size()));
    // The five 0xAB bytes in front are no PNG signature, so a loader that ignored the position and
    // began at byte 0 would fail here.
    stream.position = 5;
    MemoryTexture fromStream;
    ASSERT_TRUE(fromStream.loadPngStream(stream));
    // Compares the whole padded 32 x 16 buffer, so the zero texels outside the 20 x 10 image must
    // agree too.
    EXPECT_EQ(std::memcmp(fromStream.pixels, fromMemory.pixels, 32 * 16 * 4), 0);
}

TEST(TextureLoadPng, FileStreamPositionFollowsTheDecoder) {
    const std::vector<std::uint8_t> png = pngBytes(16, 16, 255);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite("HEAD", 1, 4, file);
    std::fwrite(png.data(), 1, png.size(), file);
    std::fwrite("TAIL", 1, 4, file);
    // C requires a flush or a seek between writing to a stream and reading from it.
    std::fflush(file);
    FileStream stream(file, true);
    stream.updateSize();
    // Skips the four bytes of HEAD, so the PNG occupies positions 4 up to 4 + png.size().
    stream.position = 4;
    MemoryTexture texture;
    ASSERT_TRUE(texture.loadPngStream(stream));
    EXPECT_EQ(texture.blendMode, 0);
    EXPECT_EQ(texture.width, 16u);
    // libpng may read ahead a little, but never past the file; the cursor is inside the tail.
    EXPECT_GE(stream.position, 4 + static_cast<int>(png.size()) - 16);
    EXPECT_LE(stream.position, stream.end);
}

// A failed load must not touch the texture, so decoding has to succeed before the old pixels are
// replaced. Comparing the address as well as the content catches a loader that frees first and
// allocates again.
TEST(TextureLoadPng, DamagedDataLeavesTheTextureUnchanged) {
    std::vector<std::uint8_t> png = pngBytes(8, 8, 255);
    MemoryTexture texture;
    ASSERT_TRUE(texture.loadPngMemory(png.data(), png.size()));
    const std::uint32_t* before = texture.pixels;
    const std::uint32_t first = texture.pixels[0];
    // The prefixes fail at different stages: no data, one byte short of the 8-byte signature, a
    // cut inside the header chunk's CRC (bytes 29 to 32), and a cut halfway through the file.
    for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(30), png.size() / 2}) {
        EXPECT_FALSE(texture.loadPngMemory(png.data(), cut)) << "prefix " << cut;
    }
    png[20] ^= 0xFF; // inside the header chunk: its CRC no longer matches
    EXPECT_FALSE(texture.loadPngMemory(png.data(), png.size()));
    EXPECT_EQ(texture.pixels, before);
    EXPECT_EQ(texture.pixels[0], first);
    EXPECT_EQ(texture.width, 8u);
}

// Each output channel is a weighted sum of red, green and blue, clamped to 0..255 and then
// truncated, while alpha passes through unchanged. With all weights 2, three channels of 100 sum
// to 600 and clamp to 255; with 0.5, 255 becomes 127 and 1 becomes 0.
TEST(ColourMatrix, Table) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float twos[9] = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    const float negative[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
    const float swapRB[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    const float half[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
    struct Case {
        const float* m;
        std::uint32_t in, out;
    };
    const Case cases[] = {
        {identity, texel(10, 20, 30, 40), texel(10, 20, 30, 40)},
        {twos, texel(100, 100, 100, 77), texel(255, 255, 255, 77)},
        {negative, texel(10, 20, 30, 255), texel(0, 0, 0, 255)},
        {swapRB, texel(1, 2, 3, 9), texel(3, 2, 1, 9)},
        {half, texel(255, 3, 1, 0), texel(127, 1, 0, 0)}, // truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyColourMatrix(c.m, c.in), c.out) << std::hex << c.in;
    }
}

// 800 x 600 to 200 x 150 makes each target pixel cover exactly 4 x 4 source pixels, so plain
// integer sums give the exact expected value. A negative target height writes the same picture
// upside down. The source alpha of 3 is there to show that the output alpha is set to 255, not
// averaged.
TEST(ScaleImageBox, QuarterSizeAveragesFourByFourBlocks) {
    const int sw = 800, sh = 600;
    std::vector<std::uint32_t> source(sw * sh);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            source[y * sw + x] = texel((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (x * y) & 0xFF, 3);
        }
    }
    std::vector<std::uint32_t> down(200 * 150), flipped(200 * 150);
    scaleImageBox(source.data(), sw, sh, down.data(), 200, 150);
    scaleImageBox(source.data(), sw, sh, flipped.data(), 200, -150);
    std::size_t wrong = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const std::uint32_t p = source[(y * 4 + j) * sw + x * 4 + i];
                    sum[0] += p & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += (p >> 16) & 0xFF;
                }
            }
            const std::uint32_t expected = texel(sum[0] / 16, sum[1] / 16, sum[2] / 16, 255);
            wrong += down[y * 200 + x] != expected;
            wrong += flipped[(149 - y) * 200 + x] != expected; // top of the source, last row
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// Non-integer ratios weigh partly covered pixels and never read past the source.
TEST(ScaleImageBox, FractionalBoxesWeighCoverage) {
    std::vector<std::uint32_t> constant(800 * 600, texel(90, 160, 33, 0));
    std::vector<std::uint32_t> out(128 * 128);
    // Each box is 6.25 pixels wide and 4.6875 high, so its edges cut through pixels. With a
    // constant source, wrong weights or a read outside the image would move the result away from
    // the constant.
    scaleImageBox(constant.data(), 800, 600, out.data(), 128, 128);
    for (std::uint32_t p : out) {
        // Truncation of each weighted part may lose a little, never more than one step.
        ASSERT_GE(p & 0xFF, 89u);
        ASSERT_LE(p & 0xFF, 90u);
        ASSERT_GE((p >> 8) & 0xFF, 159u);
        ASSERT_GE((p >> 16) & 0xFF, 32u);
        ASSERT_EQ(p >> 24, 255u);
    }
    // 3 -> 2 columns: each box covers one whole pixel and half of the middle one.
    const std::uint32_t row[3] = {texel(0, 0, 0, 0), texel(90, 30, 60, 0), texel(180, 60, 120, 0)};
    std::uint32_t two[2] = {0, 0};
    scaleImageBox(row, 3, 1, two, 2, 1);
    // Each box is 1.5 pixels wide. Red on the left is (0 * 1 + 90 * 0.5) / 1.5 = 30, and on the
    // right (90 * 0.5 + 180 * 1) / 1.5 = 150.
    EXPECT_EQ(two[0], texel(30, 10, 20, 255));
    EXPECT_EQ(two[1], texel(150, 50, 100, 255));
    // Up-scaling repeats pixels.
    std::uint32_t wide[6] = {};
    scaleImageBox(row, 3, 1, wide, 6, 1);
    // Each target pixel covers half a source pixel, so targets 2 and 3 both fall inside source
    // pixel 1 and take its colour unblended.
    EXPECT_EQ(wide[2], texel(90, 30, 60, 255));
    EXPECT_EQ(wide[3], texel(90, 30, 60, 255));
}

// The renderer's constructor makes it current and its destructor undoes that, so the inner block
// sets the span in which createTexture can work. Outside it createTexture returns null, while
// createTextureOfKind names its kind and needs no renderer. The first lines also require that no
// earlier test left a renderer alive.
TEST(TextureFactory, FollowsTheCurrentRendererKind) {
    EXPECT_EQ(Renderer::current(), nullptr);
    EXPECT_EQ(Renderer::currentKind(), 0);
    EXPECT_EQ(createTexture(), nullptr);
    EXPECT_EQ(createTexture(4, 4, nullptr), nullptr);
    {
        GLRenderer renderer(800, 600); // no device needed to be current
        EXPECT_EQ(Renderer::current(), &renderer);
        EXPECT_EQ(Renderer::currentKind(), kRendererKindOpenGL);
        std::unique_ptr<Texture> empty(createTexture());
        ASSERT_NE(dynamic_cast<GLTexture*>(empty.get()), nullptr);
        // A name of -1 means no OpenGL texture object belongs to the texture yet.
        EXPECT_EQ(static_cast<GLTexture*>(empty.get())->name, -1);
        EXPECT_EQ(empty->paddedWidth, 0u);
        EXPECT_EQ(empty->ownsPixels, 1u);
        EXPECT_EQ(empty->linearFilter, 1u);
        EXPECT_EQ(empty->dirty, 0u);
        EXPECT_FLOAT_EQ(empty->uScale, 1.0f);

        // Passing null pixels makes the texture allocate its own zeroed buffer, and the last of
        // its 128 texels is checked. It starts dirty, unlike the empty texture above, which has
        // nothing to upload.
        std::unique_ptr<Texture> owned(createTexture(16, 8, nullptr));
        EXPECT_EQ(owned->ownsPixels, 1u);
        EXPECT_EQ(owned->dirty, 1u);
        EXPECT_EQ(owned->hasImage, 1u);
        EXPECT_EQ(owned->pixels[16 * 8 - 1], 0u);
        EXPECT_FLOAT_EQ(owned->vScale, 1.0f / 8.0f);
        EXPECT_EQ(owned->heightMask, 7u);

        std::vector<std::uint32_t> mine(4 * 4, 5);
        std::unique_ptr<Texture> borrowed(createTexture(4, 4, mine.data()));
        EXPECT_EQ(borrowed->ownsPixels, 0u);
        EXPECT_EQ(borrowed->pixels, mine.data());
        EXPECT_TRUE(onTextureList(borrowed.get()));
        // Kept only to be compared with list entries after the delete; it must not be
        // dereferenced.
        Texture* raw = borrowed.get();
        borrowed.reset(); // does not free the caller's buffer, leaves the list
        EXPECT_FALSE(onTextureList(raw));
        EXPECT_EQ(mine[15], 5u);
    }
    EXPECT_EQ(Renderer::current(), nullptr); // a destroyed renderer is no longer current
    EXPECT_EQ(Renderer::currentKind(), 0);

    std::unique_ptr<Texture> memory(createTextureOfKind(kMemoryTextureKind, 2, 2, nullptr));
    EXPECT_NE(dynamic_cast<MemoryTexture*>(memory.get()), nullptr);
    std::unique_ptr<Texture> d3d(createTextureOfKind(kRendererKindD3D8, 2, 2, nullptr));
    ASSERT_NE(dynamic_cast<D3D8Texture*>(d3d.get()), nullptr);
    EXPECT_EQ(d3d->dirty, 1u); // no device to upload to
    // An unknown kind gives null, so callers can't count on getting a texture.
    EXPECT_EQ(createTextureOfKind(3, 2, 2, nullptr), nullptr);
}

TEST(TextureCopies, CloneAndRecolouredCopyAreIndependentAndDirty) {
    MemoryTexture source;
    PixelImage image = makeImage(3, 2, PixelImage::kFlagTranslucent);
    source.setImage(image);
    // Set away from the usual values so the copy's fields mean something: linearFilter 0 must be
    // carried over, while dirty must become 1 although the source has 0.
    source.linearFilter = 0;
    source.dirty = 0;

    std::unique_ptr<Texture> copy(source.clone());
    ASSERT_NE(dynamic_cast<MemoryTexture*>(copy.get()), nullptr);
    EXPECT_NE(copy->pixels, source.pixels);
    EXPECT_EQ(std::memcmp(copy->pixels, source.pixels, 4 * 2 * 4), 0);
    EXPECT_EQ(copy->ownsPixels, 1u);
    EXPECT_EQ(copy->dirty, 1u);
    EXPECT_EQ(copy->linearFilter, 0u);
    EXPECT_EQ(copy->blendMode, 1);
    EXPECT_EQ(copy->paddedWidth, 4u);

    const float swapRB[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    source.pixels[3] = texel(1, 1, 1, 1); // a padding texel: the copy has 0 there
    std::unique_ptr<Texture> recoloured(source.recolouredCopy(swapRB));
    ASSERT_NE(recoloured, nullptr);
    EXPECT_EQ(recoloured->pixels[0], applyColourMatrix(swapRB, source.pixels[0]));
    EXPECT_EQ(recoloured->pixels[3], 0u);
    // Rows are 4 texels long after padding, so 4 + 2 is the last image texel of the second row,
    // and index 3 is the padding at the end of the first.
    EXPECT_EQ(recoloured->pixels[4 + 2], applyColourMatrix(swapRB, source.pixels[4 + 2]));
    EXPECT_EQ(recoloured->dirty, 1u);

    std::vector<std::uint32_t> square(4 * 4, 9);
    GLTexture named(4, 4, square.data());
    // A stand-alone number, not a generated name. A copy that took it over would claim the
    // original's texture object, so the clone must start again at -1.
    named.name = 12;
    std::unique_ptr<Texture> glCopy(named.clone());
    EXPECT_EQ(static_cast<GLTexture*>(glCopy.get())->name, -1); // no API object
}

// A PNG inside a memory stream longer than the decoder's limit still loads: the decoder gets at
// most the limit's worth of bytes from the position.
TEST(TextureLoadPng, PngAtTheStartOfAHugeMemoryStream) {
    const std::vector<std::uint8_t> png = pngBytes(4, 4, 255);
    // Zeros follow the PNG up to 4096 bytes beyond the limit, so the loader has to cap the byte
    // count rather than refuse the stream.
    std::vector<std::uint8_t> huge(PixelImage::kMaxMemoryPngBytes + 4096, 0);
    std::memcpy(huge.data(), png.data(), png.size());
    MemoryStream stream(huge.data(), 0, static_cast<int>(huge.size()));
    MemoryTexture texture;
    EXPECT_TRUE(texture.loadPngStream(stream));
    EXPECT_EQ(texture.width, 4u);
}

// setImage on a texture made from a caller's buffer: that buffer stays the caller's, the image's
// pixels become the texture's own.
TEST(TextureSetImage, BorrowedPixelsAreNotFreedAndTheNewOnesAreOwned) {
    std::vector<std::uint32_t> mine(8 * 8, 0x11223344u);
    MemoryTexture texture(8, 8, mine.data());
    EXPECT_EQ(texture.ownsPixels, 0u);
    // 5 x 3 isn't a power-of-two size, so setImage takes its padding path here and allocates a new
    // buffer.
    PixelImage image = makeImage(5, 3, 0);
    texture.setImage(image);
    EXPECT_EQ(texture.ownsPixels, 1u);
    EXPECT_NE(texture.pixels, mine.data());
    EXPECT_EQ(mine[63], 0x11223344u);
}

TEST(TextureList, TheLoaderMakesAndFreesTexturesWhileTheMainThreadWalksTheList) {
    // The loader thread makes textures and frees some again (a model file frees the textures it
    // does not export) while the main thread releases every OpenGL name, as it does when the
    // window is replaced during loading.
    // Counted while no other thread runs.
    const auto count = [] {
        std::size_t n = 0;
        for (const Texture* t = gTextureList; t; t = t->next) {
            ++n;
        }
        return n;
    };
    // Taken before the thread starts and compared after the join, since count walks the list
    // without the lock.
    const std::size_t before = count();
    std::atomic<bool> loading{true};
    std::thread loader([&loading] {
        for (int i = 0; i < 400; ++i) {
            // No renderer is current here, so the kind is given explicitly. Deleting the original
            // before its clone also takes the two out of the list in the order they were made.
            Texture* const made = createTextureOfKind(kRendererKindOpenGL, 4, 4, nullptr);
            Texture* const copy = made->clone();
            delete made;
            delete copy;
        }
        loading = false;
    });
    int walks = 0;
    // The second condition guarantees one walk even if the loader finishes before this thread gets
    // here.
    while (loading || walks == 0) {
        gGLTextureNames.made = true; // so the release walks the list (no names, no context)
        releaseGLTextures();
        ++walks;
    }
    // Must come before the final count: loading turns false as the loader's last step, but only
    // the join ensures that the thread has ended.
    loader.join();
    EXPECT_EQ(count(), before) << "every texture the loader freed left the list";
    EXPECT_GT(walks, 0);
}
