#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class PixelImage;
class Stream;

// The renderer's image object: 32-bit pixels kept in memory at power-of-two size and uploaded to
// the graphics API on demand. The pixels are never freed while the texture lives, so a backend
// can always rebuild its copy (after device loss, on screen switches).
//
// Every live texture is on `gTextureList` (newest first) while it is whole: the constructors of
// the (final) classes join the list last and their destructors leave it first, so a walk never
// meets a texture half made or half destroyed. One subclass per backend
// (`GLTexture`, `D3D8Texture`) and `MemoryTexture`, which never touches an API; `createTexture`
// picks the class by `Renderer::currentKind`.
class Texture {
public:
    // Callers read these fields; the texture writes them.
    Texture* next = nullptr;      // link of gTextureList
    std::uint32_t ownsPixels = 1; // pixels are freed (delete[]) with the texture
    std::uint32_t width = 0;      // image size in texels
    std::uint32_t height = 0;
    // paddedWidth x paddedHeight values, row after row, A << 24 | B << 16 | G << 8 | R (bytes
    // R, G, B, A in memory); texels outside the image are 0. Null for an empty texture.
    std::uint32_t* pixels = nullptr;
    std::int32_t blendMode = 0;    // 0 none, 1 alpha blending, 2 additive
    std::uint32_t paddedWidth = 0; // smallest powers of two not below width and height
    std::uint32_t paddedHeight = 0;
    std::uint32_t linearFilter = 1; // bilinear (1) or nearest (0) sampling
    std::uint32_t dirty = 0;        // the API copy is missing or stale: rebuilt at next bind
    std::uint32_t hasImage = 0;     // 1 once pixels were given
    std::uint32_t widthMask = 0;    // textureSizeMask of the padded sizes
    std::uint32_t heightMask = 0;
    float uScale = 1.0f;     // 1 / padded width: texels times this give coordinates
    float vScale = 1.0f;     // 1 / padded height
    float uHalfTexel = 0.0f; // 0.4995 / padded width after setImage, else 0
    float vHalfTexel = 0.0f;

    // Leaves gTextureList and frees the pixels when owned.
    virtual ~Texture();
    // A new texture of the same class whose image texels are this one's through
    // applyColourMatrix(matrix, texel) (nine floats, row-major), texels outside the image 0; it
    // owns its pixels, is dirty and has no API object. Null when this texture has no pixels.
    virtual Texture* recolouredCopy(const float matrix[9]) const = 0;
    // A new texture of the same class with a copy of all padded pixels; owns them, dirty, no
    // API object.
    virtual Texture* clone() const = 0;
    // Decodes PNG data (PixelImage), then setImage. False when decoding fails, with the
    // texture unchanged.
    virtual bool loadPngMemory(const void* data, std::size_t length);
    // A file stream: decodes from its file at the current position (the stream's position
    // follows the bytes read). A memory stream: loadPngMemory over the bytes from its position to
    // its end (at most PixelImage's memory limit). False when decoding fails.
    virtual bool loadPngStream(Stream& stream);
    // Takes the image's size and pixels (they move out of image and the texture owns them;
    // its old pixels go by the old ownership), pads them to powers of two with zero texels, sets
    // the blend mode from the image's translucency flag (1 when some alpha is below 240), the
    // masks, the scales and half texels, and marks the texture dirty. Always true.
    virtual bool setImage(PixelImage& image);
    // Makes this the texture of the following draws, uploading it when dirty; without flag
    // bit 0 also hands the texture's blend mode to Renderer::setBlendMode.
    virtual void bind(std::uint32_t flags) = 0;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

protected:
    // Empty: sizes 0, no pixels, owns 1, blend 0, linear, not dirty, scales 1.
    Texture();
    // From width x height pixels (powers of two, taken as the padded sizes too), not owned; has
    // image, scales 1/width and 1/height, masks from the sizes.
    Texture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t* imagePixels);
    // Copies every field of source but the list link and the pixels, and joins the list; the
    // copy owns a pixel buffer of its own (allocated by the caller), is dirty, has no API object.
    Texture(const Texture& source, std::uint32_t* ownPixels);

    // Frees the pixels when owned and forgets them.
    void freePixels();
    // Puts the texture on gTextureList (the last step of every constructor of a final class),
    // or takes it off (the first step of every destructor; nothing when it is not on the list).
    // Both take the list's lock.
    void joinTextureList();
    void leaveTextureList();

private:
    bool m_listed = false; // on gTextureList; read and written under the list's lock
};

// Holds the lock of gTextureList while it lives. Textures are made and freed on the loader
// thread while the main thread walks the list (releasing every API object when the window is
// replaced), so every walk of the list holds one. Nothing that makes or frees a texture may run
// while it is held.
class TextureListLock {
public:
    TextureListLock();
    TextureListLock(const TextureListLock&) = delete;
    TextureListLock& operator=(const TextureListLock&) = delete;

private:
    std::lock_guard<std::mutex> m_hold;
};

// Every live texture, newest first. Walk it only while holding a TextureListLock.
extern Texture* gTextureList;

// An empty texture of the class for the current renderer's kind (1 GLTexture, 2 D3D8Texture,
// 4 MemoryTexture); null without a current renderer or for another kind. The caller owns it.
Texture* createTexture();
// The same class made from width x height 32-bit pixels (powers of two). With null pixels a
// zeroed buffer is allocated and the texture owns it; otherwise the caller keeps ownership and
// the buffer must outlive the texture. Null as above (nothing allocated then).
Texture* createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t* pixels);
// The factory for an explicit kind, as createTexture does for the current renderer's kind.
Texture* createTextureOfKind(int kind, std::uint32_t width, std::uint32_t height,
                             std::uint32_t* pixels);

// m[0..8] applied to the pixel's R, G, B (bytes 0, 1, 2): R' = m0 R + m1 G + m2 B and so on,
// each clamped to 0..255 and truncated; alpha kept.
std::uint32_t applyColourMatrix(const float matrix[9], std::uint32_t pixel);

// Area-weighted box filter of source (sourceWidth x sourceHeight 32-bit pixels) into destination
// (destinationWidth x |destinationHeight|); a negative destinationHeight writes the rows
// bottom-up. Bytes 0, 1 and 2 are averaged separately, byte 3 is 255. Nothing for a size of 0.
void scaleImageBox(const std::uint32_t* source, int sourceWidth, int sourceHeight,
                   std::uint32_t* destination, int destinationWidth, int destinationHeight);

// 0 for n < 2; otherwise the largest power of two not above n, minus 1; 1023 for n >= 1024.
std::uint32_t textureSizeMask(std::uint32_t n);

// The smallest power of two not below n (1 for 0).
std::uint32_t nextPowerOfTwo(std::uint32_t n);
