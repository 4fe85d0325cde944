#pragma once

#include <cstdint>

#include "core/Math.h"

class Texture;

namespace os {
// The window a renderer draws to, as the window layer hands it over; opaque outside os/. A null
// window means "no window": a renderer then draws into its frame without showing it.
struct NativeWindow;
} // namespace os

// Values of `Renderer::kind`. kMemoryTextureKind never belongs to a renderer: it only selects
// `MemoryTexture` in the texture factory.
constexpr int kRendererKindOpenGL = 1;
constexpr int kRendererKindD3D8 = 2;
constexpr int kMemoryTextureKind = 4;

// Blend-mode bits of `Renderer::setBlendMode`.
constexpr int kBlendAlpha = 0x01;    // source alpha, one minus source alpha
constexpr int kBlendAdditive = 0x02; // source alpha, one
constexpr int kBlendUnlock = 0x08;   // the one mode that clears the lock
constexpr int kBlendLocked = 0x10;   // a mode with this bit locks until kBlendUnlock

// Flag bits of `Renderer::clear`, `Renderer::beginFrame`, `Renderer::clearFrame`.
constexpr std::uint32_t kClearColor = 0x1;
constexpr std::uint32_t kClearDepth = 0x2;

// Flag bits of `Renderer::setDepthMode`.
constexpr std::uint32_t kDepthTestOff = 0x1;
constexpr std::uint32_t kDepthLess = 0x2;      // with (flags & 6) == 2
constexpr std::uint32_t kDepthLessEqual = 0x4; // with (flags & 6) == 4
constexpr std::uint32_t kDepthWriteOff = 0x8;

// A 2D point in pixels of the 2D surface: origin top-left, y down.
struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

// A rectangle x, y, w, h: in pixels of the 2D surface, or as a source rectangle in texels of a
// texture's image.
struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// Texture coordinates (not texels) of a 3D quad: p0 (u0, v0), p1 (u1, v0), p2 (u0, v1),
// p3 (u1, v1).
struct UvRect {
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
};

// The 2D clip rectangle x, y, w, h in pixels.
struct ClipRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
};

// One device light as `Renderer::setLight` takes it, field by field in the layout of a Direct3D 8
// light. Colours are r, g, b, a in 0..1. Type 3 is a directional light.
struct DeviceLight {
    std::uint32_t type = 3;
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec3 position;
    Vec3 direction;
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

// The one drawing interface of the program. Exactly one renderer exists at a time; constructing a
// backend makes it current (`Renderer::current`). Every drawing and state operation does nothing
// (and returns 0 or false where it returns a value) while the backend has no device or context.
//
// Conventions of the operations below:
// - Colours are ColorRGBA 0xAARRGGBB. "Four colours" is an array of four, for the corners
//   top-left, top-right, bottom-left, bottom-right.
// - 2D positions are pixels of the 2D surface (width x height), origin top-left, y down; each is
//   multiplied by `scale` and shifted by the origin, and lies at the current 2D `depth`.
// - A source rectangle is in texels of the texture's image (not its padded size); whole-image
//   operations span the image width and height.
// - Textures are never owned by the renderer; a texture argument must not be null unless told.
// - Points p0..p3 are in world space and use the 3D transforms that the 3D layer has set.
//
// Frame order, driven by the game loop: endFrame (closes, and under OpenGL shows, the previous
// frame), beginFrame, an optional grabFrame, clearFrame, begin2D, background, 3D pass, begin2D,
// overlay. A paused tick only calls endFrame.
class Renderer {
public:
    // Base fields, written by callers where told; the backends add their own.
    std::uint32_t width;      // 2D surface width in pixels
    std::uint32_t height;     // 2D surface height in pixels
    float depth = 0.0f;       // depth of later 2D drawing, 0 nearest (see setDepth)
    std::uint8_t alpha = 255; // global 2D alpha; callers write it directly before drawing
    float originX = 0.0f;     // 2D origin added to every 2D vertex (see moveOrigin)
    float originY = 0.0f;
    float scale = 1.0f;           // factor on 2D positions; no operation changes it
    ClipRect clip;                // current 2D clip rectangle, as stored by setClipRect
    ColorRGBA color = 0xFFFFFFFF; // current colour (see setColor)
    // OpenGL: blend mode of the last texture whose blend state was applied, or whether blending
    // is on for untextured 2D drawing.
    std::int32_t textureBlendState = 0;
    Texture* currentTexture = nullptr; // texture bound to the device, or null; not owned
    std::uint8_t spriteQueueFlag = 0;  // stays 0: sprites are always drawn at once
    std::int32_t cullMode = -1;        // last mode given to setCullMode (-1: none yet)
    std::uint32_t alphaTestState = 0;  // last setAlphaTest: mode << 16 | reference byte
    float defaultScale = 1.0f;         // copied into scale by every reset
    float defaultOriginX = 0.0f;       // moved to by every reset
    float defaultOriginY = 0.0f;
    std::uint32_t lightFlags = 0; // bit 0: lighting on
    ColorRGBA ambient = 0;        // last ambient colour given to the device while lit

    // The current renderer, or null before one is made and after it is destroyed.
    static Renderer* current();
    // `kind` of the current renderer, 0 when there is none.
    static int currentKind();
    // Copies the current renderer's clip rect into out; all zero without a renderer.
    static void clipRect(ClipRect& out);
    // Draws the whole image of texture at its own size with its top-left corner at (x, y),
    // through drawSpriteTinted with texels (0, 0)-(image width, image height). Nothing without a
    // current renderer or with a null texture.
    static void drawTextureAt(Texture* texture, ColorRGBA colour, float x, float y);

    // The shared blend-mode word: the last mode accepted by setBlendMode, bit 0x10 = locked.
    static int blendModeWord();
    // The lock rules of setBlendMode on the shared word: 8 clears the lock bit and returns
    // false; a locked word refuses a mode without the lock bit; an equal mode changes nothing.
    // Otherwise stores mode and returns true: the backend must then apply it to its device.
    static bool acceptBlendMode(int mode);

    // What `clear` must do for (colour, flags), the same for every backend.
    struct ClearPlan {
        bool clearColor = false; // clear the colour buffer to the colour's RGB
        bool clearDepth = false; // clear the depth buffer to 1.0
        bool wash = false;       // then fillRectColor(colour) over the whole surface
    };
    // Alpha 0xF5 or more: a real clear by the flag bits. Otherwise only with kClearColor: the
    // depth clear when kClearDepth is set too, and a wash when the alpha is 6 or more.
    static ClearPlan planClear(ColorRGBA colour, std::uint32_t flags);

    // Lifetime and defaults.
    // Releases the backend's device objects; stops being current.
    virtual ~Renderer();
    // Sets the size and the default states: depth 0, depth mode 4, scale = default scale,
    // origin (0, 0) moved by the default origin, alpha 255, colour white, blend mode 0, clip rect
    // (0, 0, width, height), lighting off, cull mode 0, no texture, alpha test (2, 1). The backend
    // then sets its device defaults, ending with alpha blending on. A locked blend mode stays
    // locked.
    virtual void reset(std::uint32_t newWidth, std::uint32_t newHeight);

    // 2D drawing state and the backend's identity.
    // Depth of later 2D drawing (0 nearest, larger farther).
    virtual void setDepth(float z) = 0;
    // Depth writes on or off.
    virtual void setDepthWrite(bool on) = 0;
    // kRendererKindOpenGL or kRendererKindD3D8.
    virtual int kind() const = 0;
    // Creates the graphics API object before any window exists; false when the API cannot
    // start.
    virtual bool init() = 0;
    // Sets the current colour used by the operations without a colour argument. OpenGL stores
    // it unchanged; Direct3D 8 scales its alpha by the renderer alpha and sets blend mode 1 when
    // the result is below 245, else 0.
    virtual void setColor(ColorRGBA colour) = 0;
    // Adds (dx, dy) pixels to the 2D origin.
    virtual void moveOrigin(float dx, float dy) = 0;
    // Stores the clip rect and clips later 2D drawing to it. Direct3D 8 clamps it to the
    // surface; OpenGL stores it unclamped.
    virtual void setClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) = 0;

    // Frame grab.
    // Copies the last completed frame (width x height), box-scaled to the texture's image
    // size with alpha 255, into the texture's pixels (rows top-down); 1 on success, 0 without a
    // device or with a null texture or one without pixels.
    virtual int grabFrame(Texture* texture) = 0;

    // Textured 3D quads.
    // Textured 3D quad as a strip p0 p1 p2 p3 (p0-p1 top edge, p2-p3 bottom edge), one colour
    // per point, texture coordinates from uv. Leaves the blend mode to the caller and texture.
    virtual void drawTexturedQuad3DColors(const ColorRGBA colours[4], Texture* texture,
                                          const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                          const Vec3& p3, const UvRect& uv) = 0;
    // The same in one colour.
    virtual void drawTexturedQuad3D(ColorRGBA colour, Texture* texture, const Vec3& p0,
                                    const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                    const UvRect& uv) = 0;

    // Images. Each shape comes with four corner colours, with one colour, and in white with the
    // renderer alpha; a source rectangle or the whole image goes onto a free quad (Corners) or is
    // stretched into a rectangle (Rect).
    // The source rectangle of an image mapped onto the free quad tl, tr, bl, br, with four
    // corner colours.
    virtual void drawImageCornersRegionColors(Texture* texture, const ColorRGBA colours[4],
                                              PointF tl, PointF tr, PointF bl, PointF br,
                                              const RectF& source) = 0;
    // The same in one colour.
    virtual void drawImageCornersRegionTinted(Texture* texture, ColorRGBA colour, PointF tl,
                                              PointF tr, PointF bl, PointF br,
                                              const RectF& source) = 0;
    // The same in white with the renderer alpha.
    virtual void drawImageCornersRegion(Texture* texture, PointF tl, PointF tr, PointF bl,
                                        PointF br, const RectF& source) = 0;
    // The whole image onto the free quad tl, tr, bl, br, with four corner colours.
    virtual void drawImageCornersColors(Texture* texture, const ColorRGBA colours[4], PointF tl,
                                        PointF tr, PointF bl, PointF br) = 0;
    // The same in one colour.
    virtual void drawImageCornersTinted(Texture* texture, ColorRGBA colour, PointF tl, PointF tr,
                                        PointF bl, PointF br) = 0;
    // The same in white with the renderer alpha.
    virtual void drawImageCorners(Texture* texture, PointF tl, PointF tr, PointF bl, PointF br) = 0;
    // The source rectangle of an image stretched into rect, with four corner colours.
    virtual void drawImageRectRegionColors(Texture* texture, const ColorRGBA colours[4],
                                           const RectF& rect, const RectF& source) = 0;
    // The same in one colour.
    virtual void drawImageRectRegionTinted(Texture* texture, ColorRGBA colour, const RectF& rect,
                                           const RectF& source) = 0;
    // The same in white with the renderer alpha.
    virtual void drawImageRectRegion(Texture* texture, const RectF& rect, const RectF& source) = 0;
    // The whole image stretched into rect, with four corner colours.
    virtual void drawImageRectColors(Texture* texture, const ColorRGBA colours[4],
                                     const RectF& rect) = 0;
    // The same in one colour.
    virtual void drawImageRectTinted(Texture* texture, ColorRGBA colour, const RectF& rect) = 0;
    // The same in white with the renderer alpha.
    virtual void drawImageRect(Texture* texture, const RectF& rect) = 0;

    // Sprites: texel rectangles on screen rectangles.
    // Screen rectangle (x0, y0)-(x1, y1) showing texels (u0, v0)-(u1, v1), with four corner
    // colours.
    virtual void drawSpriteColors(Texture* texture, const ColorRGBA colours[4], float x0, float y0,
                                  float x1, float y1, float u0, float v0, float u1, float v1) = 0;
    // The same in one colour (glyphs, cursors, icons).
    virtual void drawSpriteTinted(Texture* texture, ColorRGBA colour, float x0, float y0, float x1,
                                  float y1, float u0, float v0, float u1, float v1) = 0;
    // The same in white with the renderer alpha.
    virtual void drawSprite(Texture* texture, float x0, float y0, float x1, float y1, float u0,
                            float v0, float u1, float v1) = 0;

    // Untextured rectangles.
    // Untextured rectangle x, y, w, h with four corner colours.
    virtual void fillRectColors(const ColorRGBA colours[4], float x, float y, float w, float h) = 0;
    // Untextured rectangle in one colour.
    virtual void fillRectColor(ColorRGBA colour, float x, float y, float w, float h) = 0;
    // Untextured rectangle in the current colour.
    virtual void fillRect(float x, float y, float w, float h) = 0;

    // Lines, 3D then 2D.
    // 3D line p0-p1, colour interpolated from colour0 to colour1, width in pixels (Direct3D 8
    // draws every 3D line one pixel wide).
    virtual void drawLine3DColorsWidth(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                       const Vec3& p1, float lineWidth) = 0;
    // 3D line in one colour with a width.
    virtual void drawLine3DWidth(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                                 float lineWidth) = 0;
    // 3D line, colour interpolated, one pixel wide.
    virtual void drawLine3DColors(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                  const Vec3& p1) = 0;
    // 3D line in one colour, one pixel wide.
    virtual void drawLine3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1) = 0;
    // 2D line (x0, y0)-(x1, y1) of the given width in pixels, in one colour.
    virtual void drawLineColorWidth(ColorRGBA colour, float x0, float y0, float x1, float y1,
                                    float lineWidth) = 0;
    // 2D line one pixel wide in one colour.
    virtual void drawLineColor(ColorRGBA colour, float x0, float y0, float x1, float y1) = 0;
    // 2D line of the given width in the current colour.
    virtual void drawLineWidth(float x0, float y0, float x1, float y1, float lineWidth) = 0;
    // 2D line one pixel wide in the current colour.
    virtual void drawLine(float x0, float y0, float x1, float y1) = 0;

    // Untextured 3D triangles and quads.
    // Untextured 3D triangle in one colour.
    virtual void drawTriangle3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                                const Vec3& p2) = 0;
    // Untextured 3D quad as a strip p0 p1 p2 p3, one colour per point. Leaves the blend mode
    // to the caller.
    virtual void drawQuad3DColors(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1,
                                  const Vec3& p2, const Vec3& p3) = 0;
    // Untextured 3D quad as a strip in one colour.
    virtual void drawQuad3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                            const Vec3& p3) = 0;

    // Device states.
    // 0 no culling; 1 cull faces wound clockwise on screen; 2 cull faces wound
    // counter-clockwise. A repeated mode does nothing.
    virtual void setCullMode(std::int32_t mode) = 0;
    // kDepthTestOff: depth test off; otherwise on, passing when nearer ((flags & 6) == 2) or
    // nearer or equal ((flags & 6) == 4; other values keep the function). kDepthWriteOff: depth
    // writes off, else on.
    virtual void setDepthMode(std::uint32_t flags) = 0;
    // 0 off, kBlendAlpha alpha blending, kBlendAdditive additive; kBlendLocked locks the mode
    // until kBlendUnlock (8) is sent (see acceptBlendMode). Drawing operations call this
    // themselves, so a locked mode wins over them.
    virtual void setBlendMode(int mode) = 0;
    // Mode 2 passes alpha greater than ref (0..255), mode 3 less than ref, any other mode
    // passes all. A repeated (mode, ref) does nothing.
    virtual void setAlphaTest(int mode, int ref) = 0;

    // The device and the frame (see the frame order above).
    // Creates the device or rendering context on the game window and sets the device
    // defaults (not reset); called once the window exists and again after it is re-created.
    // False when no device can be made.
    virtual bool createDevice() = 0;
    // OpenGL deletes its textures' names and the context and returns 1; Direct3D 8 does
    // nothing and returns 0.
    virtual int releaseDevice() = 0;
    // Starts a frame on window (Direct3D 8 also presents the previous one). The colour and
    // flags are not used here. False when the frame cannot be started.
    virtual bool beginFrame(os::NativeWindow* window, ColorRGBA clearColour,
                            std::uint32_t clearFlags) = 0;
    // clear(clearColour, clearFlags); always true.
    virtual bool clearFrame(os::NativeWindow* window, ColorRGBA clearColour,
                            std::uint32_t clearFlags) = 0;
    // Full-surface viewport for 2D drawing; OpenGL also sets the 2D projection, cull mode 0,
    // lighting off and the full clip rect.
    virtual bool begin2D() = 0;
    // Ends the frame (Direct3D 8 closes the scene; OpenGL shows it).
    virtual bool endFrame() = 0;
    // OpenGL first resets alpha 255, colour white, cull 0, texturing off, blend 1, lighting
    // off, alpha test (2, 1); both then clear(colour, flags).
    virtual bool resetAndClear(ColorRGBA colour, std::uint32_t flags) = 0;
    // OpenGL switches the scissor test off and returns true; Direct3D 8 returns whether a
    // scene is open.
    virtual bool endView() = 0;

    // Batches of 2D triangles.
    // Opens a batch of up to count 2D triangles in the current colour, textured when texture
    // is not null. Triangles beyond count are ignored.
    virtual void beginTriangles(int count, Texture* texture) = 0;
    // Adds a triangle with texture coordinates (not texels).
    virtual void addTexturedTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                     float u0, float v0, float u1, float v1, float u2,
                                     float v2) = 0;
    // Adds a triangle (texture coordinates 0 in a textured batch).
    virtual void addTriangle(float x0, float y0, float x1, float y1, float x2, float y2) = 0;
    // Draws the batch. Adding while no batch is open does nothing.
    virtual void endTriangles() = 0;

    // Clearing.
    // Clears by flags (kClearColor, kClearDepth) as planClear says; a translucent colour
    // washes the old frame instead. Nothing without a device or with flags 0.
    virtual void clear(ColorRGBA colour, std::uint32_t flags) = 0;

    // Lighting.
    // Lighting on (once; repeated calls do nothing).
    virtual void enableLighting() = 0;
    // Lighting off.
    virtual void disableLighting() = 0;
    // Sets device light index (0..7) from light and enables it.
    virtual void setLight(int index, const DeviceLight& light) = 0;
    // Disables device light index.
    virtual void disableLight(int index) = 0;
    // Ambient light colour; only while lighting is on and only when it differs from the
    // last one given.
    virtual void setAmbient(ColorRGBA colour) = 0;

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

protected:
    // Base fields as initialised above with the given 2D size; the new renderer becomes current.
    Renderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight);
};
