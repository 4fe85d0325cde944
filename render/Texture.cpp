/*
 * Builds textures from raw pixels or PNG data, keeps them on a global list and scales or recolours
 * 32-bit images. PNG bytes from memory or a stream are decoded into a PixelImage, and setImage
 * then takes over its buffer, pads it and sets dirty so that the API copy gets rebuilt. The
 * factories choose the concrete class by renderer kind and settle who frees the pixels. One mutex
 * guards the list head, the links and each texture's m_listed flag.
 */
#include "render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "platform/Renderer.h"
#include "render/D3D8Texture.h"
#include "render/GLTexture.h"
#include "render/MemoryTexture.h"

Texture* gTextureList = nullptr;

namespace {

// A function-local static is built on first use, so a texture made during the start-up of another
// source file still finds a working mutex. It is not recursive: joining or leaving the list on a
// thread that already holds a TextureListLock would lock it twice.
std::mutex& textureListMutex() {
    static std::mutex mutex;
    return mutex;
}

bool isPowerOfTwo(std::uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

// Doubles from 1, so 300 gives 512 and 256 stays 256. The second loop condition stops at the top
// bit; without it the next shift would give 0 and the loop would never end for a larger n.
std::uint32_t nextPowerOfTwo(std::uint32_t n) {
    std::uint32_t p = 1;
    while (p < n && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}

// For 300 the loop stops at 256 and the mask is 255. Returning early from 1024 upwards also keeps
// p * 2 from overflowing.
std::uint32_t textureSizeMask(std::uint32_t n) {
    if (n < 2) {
        return 0;
    }
    if (n >= 1024) {
        return 1023;
    }
    std::uint32_t p = 1;
    while (p * 2 <= n) {
        p *= 2;
    }
    return p - 1;
}

std::uint32_t applyColourMatrix(const float m[9], std::uint32_t pixel) {
    const float r = static_cast<float>(pixel & 0xFF);
    const float g = static_cast<float>((pixel >> 8) & 0xFF);
    const float b = static_cast<float>((pixel >> 16) & 0xFF);
    // The negated test also catches NaN, so the cast below only sees values above 0 and under 255.
    // The cast drops the fraction: 100.5 becomes 100.
    auto channel = [](float v) -> std::uint32_t {
        if (!(v > 0.0f)) {
            return 0;
        }
        if (v >= 255.0f) {
            return 255;
        }
        return static_cast<std::uint32_t>(v);
    };
    const std::uint32_t r2 = channel(m[0] * r + m[1] * g + m[2] * b);
    const std::uint32_t g2 = channel(m[3] * r + m[4] * g + m[5] * b);
    const std::uint32_t b2 = channel(m[6] * r + m[7] * g + m[8] * b);
    return (pixel & 0xFF000000u) | b2 << 16 | g2 << 8 | r2;
}

void scaleImageBox(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                   std::uint32_t* destination, int destinationWidth, int destinationHeight) {
    const bool bottomUp = destinationHeight < 0;
    const int dw = destinationWidth;
    const int dh = bottomUp ? -destinationHeight : destinationHeight;
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || dw <= 0 || dh <= 0) {
        return;
    }
    // Source texels per destination pixel, as a fraction. Going from 5 columns to 2 gives 2.5:
    // pixel 0 covers 0 to 2.5 with weights 1, 1, 0.5, and pixel 1 covers 2.5 to 5 with weights
    // 0.5, 1, 1.
    const double stepX = static_cast<double>(sourceWidth) / dw;
    const double stepY = static_cast<double>(sourceHeight) / dh;

    // The covered fraction of each source column or row touched by one destination box: the
    // first one from the box start, the last one to the box end, inner ones whole.
    struct Span {
        int first;
        int last;
        std::vector<float> weights;
    };
    auto spanOf = [](double start, double end, int limit) {
        Span span;
        // Rounding in the products can push a box edge slightly past the image, so both ends are
        // clamped to the last texel. The span keeps at least one entry even then.
        span.first = std::min(static_cast<int>(std::floor(start)), limit - 1);
        span.last = std::min(static_cast<int>(std::ceil(end)) - 1, limit - 1);
        span.last = std::max(span.last, span.first);
        for (int i = span.first; i <= span.last; ++i) {
            const double lo = std::max(start, static_cast<double>(i));
            const double hi = std::min(end, static_cast<double>(i + 1));
            span.weights.push_back(static_cast<float>(std::max(hi - lo, 0.0)));
        }
        return span;
    };
    // The column spans are the same for every row, so they are worked out once; the row span is
    // made anew for each y.
    std::vector<Span> columns;
    columns.reserve(dw);
    for (int x = 0; x < dw; ++x) {
        columns.push_back(spanOf(x * stepX, (x + 1) * stepX, sourceWidth));
    }

    for (int y = 0; y < dh; ++y) {
        const Span rows = spanOf(y * stepY, (y + 1) * stepY, sourceHeight);
        // Only the destination row is mirrored for bottom-up output: with 4 rows, y = 0 goes to
        // row 3. The source is still read from the top.
        std::uint32_t* out = destination + static_cast<std::size_t>(bottomUp ? dh - 1 - y : y) * dw;
        for (int x = 0; x < dw; ++x) {
            const Span& cols = columns[x];
            std::int64_t sum[3] = {0, 0, 0};
            float total = 0.0f;
            for (int sy = rows.first; sy <= rows.last; ++sy) {
                const float wy = rows.weights[sy - rows.first];
                const std::uint32_t* row = source + static_cast<std::size_t>(sy) * sourceWidth;
                for (int sx = cols.first; sx <= cols.last; ++sx) {
                    const float weight = cols.weights[sx - cols.first] * wy;
                    const std::uint32_t p = row[sx];
                    sum[0] += static_cast<std::int64_t>(static_cast<float>(p & 0xFF) * weight);
                    sum[1] +=
                        static_cast<std::int64_t>(static_cast<float>((p >> 8) & 0xFF) * weight);
                    sum[2] +=
                        static_cast<std::int64_t>(static_cast<float>((p >> 16) & 0xFF) * weight);
                    total += weight;
                }
            }
            std::uint32_t channels[3] = {0, 0, 0};
            // Dividing by the weight actually gathered keeps the average right for enlarging,
            // where a box covers less than one texel, and for clamped spans. With no weight at all
            // the pixel stays opaque black.
            if (total > 0.0f) {
                const float inverse = 1.0f / total;
                for (int c = 0; c < 3; ++c) {
                    const float v = static_cast<float>(sum[c]) * inverse;
                    channels[c] = std::min(static_cast<std::uint32_t>(v), 255u);
                }
            }
            out[x] = 0xFF000000u | channels[2] << 16 | channels[1] << 8 | channels[0];
        }
    }
}

TextureListLock::TextureListLock() : m_hold(textureListMutex()) {}

// The flag makes a second call harmless. Without it, a texture already at the head would get
// itself as next, and every walk would loop forever.
void Texture::joinTextureList() {
    const TextureListLock lock;
    if (m_listed) {
        return;
    }
    next = gTextureList;
    gTextureList = this;
    m_listed = true;
}

// Walks the links rather than the nodes, so removing the head and removing an inner texture are
// the same assignment. A second call finds m_listed false and leaves the list alone.
void Texture::leaveTextureList() {
    const TextureListLock lock;
    if (!m_listed) {
        return;
    }
    for (Texture** link = &gTextureList; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    next = nullptr;
    m_listed = false;
}

Texture::Texture() = default;

// Does not join the list, since the final class does that once it is complete. A size of 0 keeps a
// scale of 1 instead of dividing by zero; blend mode, dirty and the half texels keep their
// defaults.
Texture::Texture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t* imagePixels)
    : ownsPixels(0), width(imageWidth), height(imageHeight), pixels(imagePixels),
      paddedWidth(imageWidth), paddedHeight(imageHeight), hasImage(1),
      widthMask(textureSizeMask(imageWidth)), heightMask(textureSizeMask(imageHeight)),
      uScale(imageWidth ? 1.0f / static_cast<float>(imageWidth) : 1.0f),
      vScale(imageHeight ? 1.0f / static_cast<float>(imageHeight) : 1.0f) {}

// The link and m_listed are left at their defaults, so the copy stays off the list until
// joinTextureList runs. Copying them would make it look listed without being reachable from the
// head.
Texture::Texture(const Texture& source, std::uint32_t* ownPixels)
    : ownsPixels(1), width(source.width), height(source.height), pixels(ownPixels),
      blendMode(source.blendMode), paddedWidth(source.paddedWidth),
      paddedHeight(source.paddedHeight), linearFilter(source.linearFilter), dirty(1),
      hasImage(source.hasImage), widthMask(source.widthMask), heightMask(source.heightMask),
      uScale(source.uScale), vScale(source.vScale), uHalfTexel(source.uHalfTexel),
      vHalfTexel(source.vHalfTexel) {}

// A final class has already left the list by now, which makes this call a no-op; it still catches
// a texture that did not. Unlinking comes before the pixels go, so a walk cannot meet freed
// pixels.
Texture::~Texture() {
    leaveTextureList();
    freePixels();
}

// ownsPixels is left as it is, and the null pointer makes a repeated call harmless.
void Texture::freePixels() {
    if (ownsPixels) {
        delete[] pixels;
    }
    pixels = nullptr;
}

bool Texture::loadPngMemory(const void* data, std::size_t length) {
    PixelImage image;
    if (!image.loadPngMemory(data, length)) {
        return false;
    }
    return setImage(image);
}

// The casts rely on kind(): anything that is not a file stream is treated as a MemoryStream.
bool Texture::loadPngStream(Stream& stream) {
    if (stream.kind() == Stream::kFileKind) {
        auto& fileStream = static_cast<FileStream&>(stream);
        std::FILE* file = fileStream.file();
        // The FILE's own offset may differ from the stream's cursor, so it is moved there before
        // decoding.
        if (!file || std::fseek(file, stream.position, SEEK_SET) != 0) {
            return false;
        }
        PixelImage image;
        const bool loaded = image.loadPngFile(file);
        // libpng read the FILE directly; the stream's own cursor follows it so later bounds
        // checks see the real position.
        const long after = std::ftell(file);
        if (after >= 0) {
            stream.position = std::min(static_cast<int>(after), stream.end);
        }
        // Checked only after the cursor has been updated, so a failed decode moves the stream
        // position too.
        if (!loaded) {
            return false;
        }
        return setImage(image);
    }
    // In this branch the stream's position is read but not advanced.
    const auto& memoryStream = static_cast<const MemoryStream&>(stream);
    if (stream.remaining() <= 0 || !memoryStream.data()) {
        return false;
    }
    // The decoder refuses blocks above its limit; a PNG inside a larger stream is still whole
    // within the first limit's worth of bytes.
    const std::size_t length =
        std::min(static_cast<std::size_t>(stream.remaining()), PixelImage::kMaxMemoryPngBytes);
    return loadPngMemory(memoryStream.data() + stream.position, length);
}

bool Texture::setImage(PixelImage& image) {
    const std::uint32_t w = static_cast<std::uint32_t>(std::max(image.width, 0));
    const std::uint32_t h = static_cast<std::uint32_t>(std::max(image.height, 0));
    // From here the buffer belongs to this function, and the image is set to size 0 to match its
    // missing pixels.
    std::uint32_t* taken = image.pixels.release();
    image.width = 0;
    image.height = 0;
    blendMode = (image.flags & PixelImage::kFlagTranslucent) ? 1 : 0;
    hasImage = 1;

    const std::uint32_t pw = nextPowerOfTwo(w);
    const std::uint32_t ph = nextPowerOfTwo(h);
    std::uint32_t* buffer = taken;
    // A 100 x 60 image goes into a zeroed 128 x 64 buffer, with 28 zero texels after each row and
    // 4 zero rows below. When both sizes are already powers of two the buffer is kept without
    // copying. A size of 0 is not a power of two, so an empty image ends up with a single zero
    // texel.
    if (!(isPowerOfTwo(w) && isPowerOfTwo(h))) {
        buffer = new std::uint32_t[static_cast<std::size_t>(pw) * ph]();
        for (std::uint32_t y = 0; y < h && taken; ++y) {
            std::memcpy(buffer + static_cast<std::size_t>(y) * pw,
                        taken + static_cast<std::size_t>(y) * w, w * sizeof(std::uint32_t));
        }
        delete[] taken;
    }
    // The old buffer goes by the old ownership. The new one came out of the image, which gave it
    // up, so nobody else can free it: the texture owns it.
    if (pixels != buffer) {
        freePixels();
    }
    pixels = buffer;
    // Must come after freePixels, which still needs the old ownership to decide whether to delete
    // the old buffer.
    ownsPixels = 1;
    width = w;
    height = h;
    paddedWidth = pw;
    paddedHeight = ph;
    widthMask = textureSizeMask(pw);
    heightMask = textureSizeMask(ph);
    dirty = 1;
    // The padded sizes are at least 1, so these divisions are always defined.
    uScale = 1.0f / static_cast<float>(pw);
    vScale = 1.0f / static_cast<float>(ph);
    uHalfTexel = 0.4995f * uScale;
    vHalfTexel = 0.4995f * vScale;
    return true;
}

Texture* createTextureOfKind(int kind, std::uint32_t width, std::uint32_t height,
                             std::uint32_t* pixels) {
    // Rejecting unknown kinds first means no buffer is allocated for them. It also leaves only the
    // memory kind for the default case below, so a new kind needs both an entry here and a case of
    // its own.
    if (kind != kRendererKindOpenGL && kind != kRendererKindD3D8 && kind != kMemoryTextureKind) {
        return nullptr;
    }
    // Remembered now because pixels is overwritten just below, and ownership depends on what the
    // caller passed.
    const bool allocated = pixels == nullptr;
    if (allocated) {
        pixels = new std::uint32_t[static_cast<std::size_t>(width) * height]();
    }
    Texture* texture = nullptr;
    switch (kind) {
    case kRendererKindOpenGL:
        texture = new GLTexture(width, height, pixels);
        break;
    case kRendererKindD3D8:
        texture = new D3D8Texture(width, height, pixels);
        break;
    default:
        texture = new MemoryTexture(width, height, pixels);
        break;
    }
    texture->ownsPixels = allocated ? 1 : 0;
    return texture;
}

Texture* createTexture() {
    switch (Renderer::currentKind()) {
    case kRendererKindOpenGL:
        return new GLTexture();
    case kRendererKindD3D8:
        return new D3D8Texture();
    case kMemoryTextureKind:
        return new MemoryTexture();
    default:
        return nullptr;
    }
}

Texture* createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t* pixels) {
    return createTextureOfKind(Renderer::currentKind(), width, height, pixels);
}

// Uses the image size, not the padded one: a 100 x 60 texture at (10, 20) passes the far corner
// (110, 80) and the texel range 0, 0 to 100, 60, which leaves out the padding.
void Renderer::drawTextureAt(Texture* texture, ColorRGBA colour, float x, float y) {
    Renderer* renderer = Renderer::current();
    if (!renderer || !texture) {
        return;
    }
    const float w = static_cast<float>(texture->width);
    const float h = static_cast<float>(texture->height);
    renderer->drawSpriteTinted(texture, colour, x, y, x + w, y + h, 0.0f, 0.0f, w, h);
}
