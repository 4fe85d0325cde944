/*
 * Grabs a drawn frame into a texture, reduces its colours, saves it as the level's preview and
 * shows it fading out. startLevel must create the target before start accepts a capture; step then
 * sends the request, polls its status and passes the finished pixels through quantizePicture to
 * storePreview. draw shows the same texture while previewTime is above zero. The quantiser works
 * on shared octree globals, so only one may be in use at a time.
 */
#include "game/Thumbnail.h"

#include "core/PixelImage.h"
#include "level/Level.h"
#include "level/LevelFile.h"
#include "platform/GameLoop.h"
#include "platform/Renderer.h"
#include "render/Texture.h"

#include <algorithm>
#include <cstring>

ColorQuantizer::ColorQuantizer() : root(newOctreeNode(nullptr, 0, false)) {}

ColorQuantizer::~ColorQuantizer() {
    if (root) {
        deleteOctreeNodes(root);
        delete root;
        root = nullptr;
    }
    // deleteOctreeNodes frees what hangs below and behind the node it is given but not that node,
    // hence the separate delete, as for the root.
    if (gOctreeFreeList) {
        OctreeNode* first = gOctreeFreeList;
        gOctreeFreeList = nullptr;
        deleteOctreeNodes(first);
        delete first;
    }
}

void ColorQuantizer::addPixel(std::uint32_t pixel) {
    root->addColor(pixel, leafDepth);
    if (gOctreeLeafCount > maxLeaves)
        reduceTo(paletteSize);
}

void ColorQuantizer::reduceTo(int target) {
    leafDepth = 8;
    while (unsigned(gOctreeLeafCount) > unsigned(target)) {
        const int before = gOctreeLeafCount;
        root->reduce(target);
        // A root that has become the only leaf cannot shrink further.
        if (gOctreeLeafCount == before)
            break;
    }
}

int ColorQuantizer::buildPalette(std::uint32_t* palette) {
    if (gOctreeLeafCount > paletteSize)
        reduceTo(paletteSize);
    int count = 0;
    root->buildPalette(palette, count, paletteSize);
    return count;
}

void deleteOctreeNodes(OctreeNode* node) {
    for (int i = 0; i < kOctreeMaxChildren; ++i) {
        OctreeNode* child = node->children[i];
        if (child) {
            node->children[i] = nullptr;
            deleteOctreeNodes(child);
            delete child;
        }
    }
    // The free list can be long: walk it instead of recursing along it.
    OctreeNode* successor = node->nextFree;
    node->nextFree = nullptr;
    // Each successor is unlinked before the recursive call, so that call frees only its children
    // and the loop reaches the rest through after.
    while (successor) {
        OctreeNode* after = successor->nextFree;
        successor->nextFree = nullptr;
        deleteOctreeNodes(successor);
        delete successor;
        successor = after;
    }
}

int nearestPaletteColour(std::uint32_t pixel, const std::uint32_t* palette, int count,
                         int bitsPerPixel) {
    const int bytes = bitsPerPixel == 32 ? 4 : 3;
    // The start value lies above the largest possible distance, 4 * 255 * 255 = 260100, so entry 0
    // is accepted whenever count is above zero.
    int best = 1000000;
    int index = 0;
    for (int i = 0; i < count; ++i) {
        int distance = 0;
        for (int b = 0; b < bytes; ++b) {
            const int d = int((pixel >> (8 * b)) & 0xFF) - int((palette[i] >> (8 * b)) & 0xFF);
            distance += d * d;
        }
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    return index;
}

void quantizePicture(std::uint32_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    // These globals are set before the quantiser is constructed, because its constructor already
    // creates the root node and addPixel compares the shared leaf count with its limit.
    gOctreeFreeList = nullptr;
    gOctreeLeafCount = 0;
    gOctreeUseAlpha = false;
    gOctreeChildCount = 16;
    // The quantiser's destructor returns the tree and the free list to the heap, also when an
    // allocation throws on the way.
    ColorQuantizer quantizer;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            quantizer.addPixel(pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)]);
    std::uint32_t palette[256] = {};
    const int count = quantizer.buildPalette(palette);
    // Mapping needs a second pass because the palette is final only after the last pixel has been
    // added.
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < width; ++x) {
            const int i = nearestPaletteColour(row[x], palette, count, quantizer.bitsPerPixel);
            row[x] = (palette[i] & 0x00FFFFFFu) | 0xFF000000u;
        }
    }
}

ThumbnailCapture::ThumbnailCapture() : m_request(std::make_unique<FrameCaptureRequest>()) {}

ThumbnailCapture::~ThumbnailCapture() {
    // m_request is freed with this object, so a global pointer still naming it would dangle.
    if (gPendingCapture == m_request.get())
        gPendingCapture = nullptr;
}

Texture* ThumbnailCapture::target() const {
    return m_request->target;
}

void ThumbnailCapture::cancel(ThumbnailHost& host) {
    if (m_request->status == FrameCaptureRequest::kPending) {
        host.requestFrameCapture(nullptr);
        if (gPendingCapture == m_request.get())
            gPendingCapture = nullptr;
    }
    // This also drops a finished picture that step has not collected yet. A non-zero delay means
    // start hid the UI element, so it must be tested before the delay is cleared.
    m_request->status = FrameCaptureRequest::kIdle;
    if (captureDelay != 0.0f)
        host.setCaptureHiddenElementVisible(true);
    captureDelay = 0.0f;
}

void ThumbnailCapture::startLevel(const Level* level, ThumbnailHost& host) {
    // Cancelling comes first, since a pending request could otherwise have the loop write into the
    // texture deleted below.
    cancel(host);
    previewTime = 0.0f;
    delete m_request->target;
    m_request->target = nullptr;
    if (!level)
        return;
    int w = kDefaultPreviewWidth;
    int h = kDefaultPreviewHeight;
    const PixelImage preview = level->previewImage();
    if (preview.pixels && preview.width > 0 && preview.height > 0 &&
        preview.width <= kMaxPreviewDimension && preview.height <= kMaxPreviewDimension) {
        w = preview.width;
        h = preview.height;
    }
    Texture* texture = createTexture();
    if (!texture)
        return;
    PixelImage image;
    image.width = w;
    image.height = h;
    image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(w) * std::size_t(h));
    // The array starts zeroed, so a missing or oversized preview leaves an all-zero target.
    // Copying only on equal dimensions matches the byte count to both pictures.
    if (preview.pixels && preview.width == w && preview.height == h)
        std::memcpy(image.pixels.get(), preview.pixels.get(),
                    std::size_t(w) * std::size_t(h) * sizeof(std::uint32_t));
    texture->setImage(image);
    m_request->target = texture;
}

bool ThumbnailCapture::start(ThumbnailHost& host) {
    if (m_request->status != FrameCaptureRequest::kIdle || captureDelay != 0.0f ||
        !m_request->target)
        return false;
    host.setCaptureHiddenElementVisible(false);
    // Any step of at least 1 ms uses up this delay, so the request goes out on the next such step,
    // after the element has been hidden.
    captureDelay = 1.0f;
    host.hideFrameRate();
    return true;
}

namespace {

// The quantised picture into the level's preview image.
void storePreview(const Texture& texture, Level& level) {
    PixelImage image;
    image.width = int(texture.width);
    image.height = int(texture.height);
    image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(texture.width) * texture.height);
    // Texture rows are paddedWidth values apart while the image is packed, so a single copy would
    // bring the padding along.
    for (std::uint32_t y = 0; y < texture.height; ++y)
        std::memcpy(image.pixels.get() + std::size_t(y) * texture.width,
                    texture.pixels + std::size_t(y) * texture.paddedWidth,
                    texture.width * sizeof(std::uint32_t));
    level.setPreview(std::move(image));
}

} // namespace

// The sign of captureDelay selects the phase: zero only runs down the preview time, positive
// counts towards the request, negative polls the request's status.
bool ThumbnailCapture::step(int ms, float dt, Level* level, ThumbnailHost& host) {
    if (captureDelay == 0.0f) {
        if (previewTime > 0.0f)
            previewTime -= dt;
        return false;
    }
    if (captureDelay > 0.0f) {
        captureDelay -= float(ms);
        if (captureDelay <= 0.0f) {
            // A step of exactly 1 ms brings the delay to 0, which would read as no capture, so it
            // is forced to -1.
            captureDelay = -1.0f;
            host.requestFrameCapture(m_request.get());
            if (level)
                level->setModified(true, true);
        }
        return true;
    }
    host.hideFrameRate();
    switch (m_request->status) {
    case FrameCaptureRequest::kDone: {
        Texture* texture = m_request->target;
        if (texture && texture->pixels) {
            quantizePicture(texture->pixels, int(texture->width), int(texture->height),
                            int(texture->paddedWidth));
            texture->dirty = 1;
            if (level)
                storePreview(*texture, *level);
        }
        m_request->status = FrameCaptureRequest::kIdle;
        captureDelay = 0.0f;
        previewTime = kThumbnailShowSeconds;
        break;
    }
    // An idle request while the delay is still -1 has no picture to deliver, so the capture ends
    // without a preview.
    case FrameCaptureRequest::kIdle:
        captureDelay = 0.0f;
        previewTime = 0.0f;
        break;
    default:
        break;
    }
    host.setCaptureHiddenElementVisible(true);
    return true;
}

void ThumbnailCapture::draw(Renderer& renderer, int screenWidth, int screenHeight) const {
    Texture* texture = m_request->target;
    if (!(previewTime > 0.0f) || !texture)
        return;
    // From 2 seconds down to 1 alpha stays full; at 0.5 seconds it is int(127.5) = 127, giving
    // 0x7F000000 after the shift.
    const float a = std::min(previewTime, 1.0f);
    const ColorRGBA alpha = ColorRGBA(int(a * 255.0f)) << 24;
    renderer.reset(std::uint32_t(screenWidth), std::uint32_t(screenHeight));
    texture->dirty = 1;
    texture->blendMode = 1;
    const float x = float(screenWidth - kThumbnailWidth) * 0.5f;
    const float y = float(screenHeight - kThumbnailHeight) * 0.5f;
    renderer.drawSpriteTinted(texture, alpha | 0x00FFFFFFu, x, y, x + float(kThumbnailWidth),
                              y + float(kThumbnailHeight), 0.0f, 0.0f, float(texture->width),
                              float(texture->height));
    texture->blendMode = 0;
    renderer.setColor(alpha | kThumbnailFrameColour);
    // The frame's corners lie one pixel outside the picture: on a 640 x 480 screen the picture
    // starts at (192, 148) and the frame at (191, 147).
    const float x0 = x - 1.0f, y0 = y - 1.0f;
    const float x1 = x + float(kThumbnailWidth) + 1.0f, y1 = y + float(kThumbnailHeight) + 1.0f;
    renderer.drawLineWidth(x0, y0, x1, y0, 2.0f);
    renderer.drawLineWidth(x1, y0, x1, y1, 2.0f);
    renderer.drawLineWidth(x1, y1, x0, y1, 2.0f);
    renderer.drawLineWidth(x0, y1, x0, y0, 2.0f);
}
