#pragma once

#include "core/Math.h"
#include "core/Octree.h"

#include <cstdint>
#include <memory>

struct FrameCaptureRequest;
class Level;
class Renderer;
class Texture;

// Level thumbnails. In test play the Space key grabs the next drawn frame into a texture,
// reduces it to at most 256 colours with the octree quantiser, stores it as the level's preview
// image and shows it for two seconds in the middle of the screen inside a green frame. Main
// thread only.

// The thumbnail on screen, in pixels, and its frame colour.
constexpr int kThumbnailWidth = 256;
constexpr int kThumbnailHeight = 184;
constexpr ColorRGBA kThumbnailFrameColour = 0x0000F900; // red 0, green 249, blue 0
// The grabbed picture's size when the level has no preview image of its own.
constexpr int kDefaultPreviewWidth = 128;
constexpr int kDefaultPreviewHeight = 92;
// Seconds a new thumbnail shows; it fades out over the last second.
constexpr float kThumbnailShowSeconds = 2.0f;

// The quantiser of one picture: a colour tree kept within maxLeaves leaves after every pixel.
// It owns the tree and empties the shared free list when it is destroyed.
class ColorQuantizer {
public:
    // Root: a new node without parent at depth 0, not a leaf.
    ColorQuantizer();
    // Every node of the tree and of gOctreeFreeList back to the heap.
    ~ColorQuantizer();
    ColorQuantizer(const ColorQuantizer&) = delete;
    ColorQuantizer& operator=(const ColorQuantizer&) = delete;

    // Adds the pixel; reduces the tree to paletteSize leaves when it holds more than maxLeaves.
    void addPixel(std::uint32_t pixel);
    // Leaf depth back to 8, then leaves removed one by one until at most target remain.
    void reduceTo(int target);
    // Fills palette entries 0..count-1 (palette holds paletteSize entries) with the leaves'
    // average colours; returns count.
    int buildPalette(std::uint32_t* palette);

    OctreeNode* root = nullptr; // owned
    int leafDepth = 8;
    int paletteSize = 256;
    int maxLeaves = 256;
    int bitsPerPixel = 24; // 24: colours compared on bytes 0..2; 32: on all four bytes
};

// Returns node's subtree (not node itself) to the heap, then whatever follows node on the free
// list, each node deleted once.
void deleteOctreeNodes(OctreeNode* node);
// Index of the palette entry (0..count-1) nearest to pixel by the sum of squared byte
// differences over bytes 0..2 (and byte 3 at 32 bits per pixel); the first of equally near
// entries; 0 when count is 0.
int nearestPaletteColour(std::uint32_t pixel, const std::uint32_t* palette, int count,
                         int bitsPerPixel = 24);
// Reduces width x height pixels, rows `stride` values apart, to at most 256 colours in place;
// every alpha byte becomes 255.
void quantizePicture(std::uint32_t* pixels, int width, int height, int stride);

// What the capture needs of the program around it.
class ThumbnailHost {
public:
    virtual ~ThumbnailHost() = default;
    // Hands the request to the game loop, which grabs the next drawn frame into its target.
    virtual void requestFrameCapture(FrameCaptureRequest* request) = 0;
    // Hides or shows the UI element that must not be in the picture (element 16).
    virtual void setCaptureHiddenElementVisible(bool) {}
    // The frame-rate display off while the picture is taken.
    virtual void hideFrameRate() {}
};

// The capture state of the play screen: idle (delay 0, request idle) -> Space -> counting
// (delay 1) -> next step: requested (delay -1, request pending) -> the loop grabs the frame ->
// next step: quantised into the level's preview and shown (previewTime 2) -> idle.
class ThumbnailCapture {
public:
    // An idle request without a target.
    ThumbnailCapture();
    // Withdraws a pending request from the host's game loop first (see cancel).
    ~ThumbnailCapture();
    ThumbnailCapture(const ThumbnailCapture&) = delete;
    ThumbnailCapture& operator=(const ThumbnailCapture&) = delete;

    // At a level start: a new target texture of the level's preview size (kDefaultPreview*
    // when it has none; null level: no target), any capture and preview ended.
    void startLevel(const Level* level, ThumbnailHost& host);
    // The Space key in test play: starts a capture when the request is idle and nothing is
    // under way; true when it started.
    bool start(ThumbnailHost& host);
    // One play step of ms milliseconds (dt seconds). True while a capture is under way, when the
    // play step skips its launch, keys, camera, fade, play and HUD parts. level receives the
    // picture (marked modified with an undo snapshot when the request goes out).
    bool step(int ms, float dt, Level* level, ThumbnailHost& host);
    // The preview while it shows: the whole picture stretched into 256 x 184 pixels in the
    // middle of a screenWidth x screenHeight surface, with a 2-pixel green frame; alpha 1 for
    // the first second, then falling to 0.
    void draw(Renderer& renderer, int screenWidth, int screenHeight) const;
    // Withdraws a pending request (so the loop never writes into a deleted texture).
    void cancel(ThumbnailHost& host);

    FrameCaptureRequest& request() { return *m_request; }
    Texture* target() const;

    float captureDelay = 0.0f; // 0 none; above 0 counting down (ms); -1 requested
    float previewTime = 0.0f;  // seconds the new thumbnail still shows

private:
    std::unique_ptr<FrameCaptureRequest> m_request;
};
