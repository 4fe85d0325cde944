#pragma once

#include <cstdint>
#include <memory>

#include "os/d3d8/Types.h"
#include "platform/Renderer.h"

namespace os::d3d8 {
class Device;
class Direct3D;
} // namespace os::d3d8
class D3D8VertexBufferPool;

// The API object and the device of the Direct3D 8 renderer (owned by it; null outside its
// init and device). The 3D layer sets transforms, materials, streams and indices on the device
// directly.
extern os::d3d8::Direct3D* gD3D;
extern os::d3d8::Device* gD3DDevice;
// The capability record of adapter 0, read by init.
extern os::d3d8::Caps gD3DCaps;
// 0 when the vertex shader major version is below 1, else 2 when the pixel shader major version
// is at least 1, else 1. Stays 2 without a Direct3D 8 renderer. Level 0 forces full screen;
// below 2 textures use 16 bits.
extern int gD3DCapabilityLevel;
// The present parameters of the device (choosePresentParameters).
extern os::d3d8::PresentParameters gD3DPresentParameters;
// A device is being made or reset; textures make nothing while a reset is under way.
extern bool gD3DCreating;
extern bool gD3DResetting;
// Device state caches: the depth mode of setDepthMode (0xFFFF until the first reset) and the
// filter state (0xFFFF until the first reset, then bit 0 = linear filtering set).
extern std::uint32_t gD3DDepthModeCache;
extern std::uint32_t gD3DFilterState;

// The vertex layouts of the renderer's drawing (x, y, z, rhw in pixels for the 2D ones).
struct D3D8Vertex2D {
    float x, y, z, rhw;
    std::uint32_t colour;
};
struct D3D8Vertex2DTex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
struct D3D8Vertex3D {
    float x, y, z;
    std::uint32_t colour;
};
struct D3D8Vertex3DTex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
constexpr std::uint32_t kFvf2D = 0x44;
constexpr std::uint32_t kFvf2DTex = 0x144;
constexpr std::uint32_t kFvf3D = 0x42;
constexpr std::uint32_t kFvf3DTex = 0x142;

// The device light of a renderer light record (the same fields, in the device's types).
os::d3d8::Light toD3D8Light(const DeviceLight& light);

// The Direct3D 8 renderer over our device layer (os/d3d8). init makes the API object and reads
// the adapter; createDevice chooses the present parameters (the desktop's format in a window
// that fits, else the best-scored full-screen mode), makes the device with its fallbacks or
// resets the existing one. A frame is shown when the next one begins; device loss is found and
// repaired there. Every 2D and 3D drawing operation writes its vertices into one of four dynamic
// vertex pools and draws them at once. Every operation does nothing without a ready API object
// and a device.
//
// Differences from the OpenGL backend that callers see: setColor scales the colour's alpha by
// the renderer alpha; the clip rect is clamped to the surface and becomes the viewport (absolute
// pixels); 2D vertices are placed half a pixel up and left (rectangle images come out half a
// pixel narrower and shorter); 3D lines are always one pixel wide; begin2D leaves the cull mode
// and the origin as they are; an unlit surface without vertex colours is white.
class D3D8Renderer final : public Renderer {
public:
    D3D8Renderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight);
    ~D3D8Renderer() override;

    // The game window that createDevice puts the device on and that presents show; null: the
    // windowless frame (drawn, never shown). Set before createDevice; not owned.
    void setDeviceWindow(os::NativeWindow* window) { m_deviceWindow = window; }
    // Whether createDevice takes the game as running full screen (its bits and the mode search).
    void setFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }

    // The present parameters for a back buffer of width x height at bits (16, 24 or 32) and a
    // refresh rate of at least refresh: windowed on the desktop's format when windowed is asked
    // and the desktop is large and fast enough (false for a desktop format no back buffer can
    // have), else full screen in the best-scored mode of adapter 0 (false when none scores).
    // Fills gD3DPresentParameters.
    bool choosePresentParameters(std::uint32_t width, std::uint32_t height, int bits,
                                 std::uint32_t refresh, bool windowed);
    // Makes the device with the behaviour flags in their order of preference; false when every
    // one fails.
    bool createDeviceWithFallbacks();
    // Repairs a lost device: releases the dynamic buffers and the textures' copies, resets with
    // new present parameters (waiting while the device reports lost), makes them again and
    // resets the states. True when nothing needed doing or the reset succeeded.
    bool resetDevice();
    // Shows the finished back buffer on window after repairing a lost device; 1 (and nothing
    // else) while the window is minimised; 0 when the repair fails.
    int present(os::NativeWindow* window);

    bool ready() const { return m_ready; }
    bool sceneOpen() const { return m_sceneOpen; }
    // The 2D depth terms of setDepth: rhw = 1 / (depth + 1), z = 1 - rhw.
    float z2D() const { return m_z2D; }
    float rhw2D() const { return m_rhw2D; }
    const os::d3d8::Viewport& viewport() const { return m_viewport; }
    // The four dynamic pools, null before the first device.
    D3D8VertexBufferPool* pool2D() const { return m_pool2D; }
    D3D8VertexBufferPool* pool2DTex() const { return m_pool2DTex; }
    D3D8VertexBufferPool* pool3D() const { return m_pool3D; }
    D3D8VertexBufferPool* pool3DTex() const { return m_pool3DTex; }

    void reset(std::uint32_t newWidth, std::uint32_t newHeight) override;
    void setDepth(float z) override;
    void setDepthWrite(bool on) override;
    int kind() const override { return kRendererKindD3D8; }
    bool init() override;
    void setColor(ColorRGBA colour) override;
    void moveOrigin(float dx, float dy) override;
    void setClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
    int grabFrame(Texture* texture) override;
    void drawTexturedQuad3DColors(const ColorRGBA colours[4], Texture* texture, const Vec3& p0,
                                  const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                  const UvRect& uv) override;
    void drawTexturedQuad3D(ColorRGBA colour, Texture* texture, const Vec3& p0, const Vec3& p1,
                            const Vec3& p2, const Vec3& p3, const UvRect& uv) override;
    void drawImageCornersRegionColors(Texture* texture, const ColorRGBA colours[4], PointF tl,
                                      PointF tr, PointF bl, PointF br,
                                      const RectF& source) override;
    void drawImageCornersRegionTinted(Texture* texture, ColorRGBA colour, PointF tl, PointF tr,
                                      PointF bl, PointF br, const RectF& source) override;
    void drawImageCornersRegion(Texture* texture, PointF tl, PointF tr, PointF bl, PointF br,
                                const RectF& source) override;
    void drawImageCornersColors(Texture* texture, const ColorRGBA colours[4], PointF tl, PointF tr,
                                PointF bl, PointF br) override;
    void drawImageCornersTinted(Texture* texture, ColorRGBA colour, PointF tl, PointF tr, PointF bl,
                                PointF br) override;
    void drawImageCorners(Texture* texture, PointF tl, PointF tr, PointF bl, PointF br) override;
    void drawImageRectRegionColors(Texture* texture, const ColorRGBA colours[4], const RectF& rect,
                                   const RectF& source) override;
    void drawImageRectRegionTinted(Texture* texture, ColorRGBA colour, const RectF& rect,
                                   const RectF& source) override;
    void drawImageRectRegion(Texture* texture, const RectF& rect, const RectF& source) override;
    void drawImageRectColors(Texture* texture, const ColorRGBA colours[4],
                             const RectF& rect) override;
    void drawImageRectTinted(Texture* texture, ColorRGBA colour, const RectF& rect) override;
    void drawImageRect(Texture* texture, const RectF& rect) override;
    void drawSpriteColors(Texture* texture, const ColorRGBA colours[4], float x0, float y0,
                          float x1, float y1, float u0, float v0, float u1, float v1) override;
    void drawSpriteTinted(Texture* texture, ColorRGBA colour, float x0, float y0, float x1,
                          float y1, float u0, float v0, float u1, float v1) override;
    void drawSprite(Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0,
                    float u1, float v1) override;
    void fillRectColors(const ColorRGBA colours[4], float x, float y, float w, float h) override;
    void fillRectColor(ColorRGBA colour, float x, float y, float w, float h) override;
    void fillRect(float x, float y, float w, float h) override;
    void drawLine3DColorsWidth(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0, const Vec3& p1,
                               float lineWidth) override;
    void drawLine3DWidth(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                         float lineWidth) override;
    void drawLine3DColors(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                          const Vec3& p1) override;
    void drawLine3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1) override;
    void drawLineColorWidth(ColorRGBA colour, float x0, float y0, float x1, float y1,
                            float lineWidth) override;
    void drawLineColor(ColorRGBA colour, float x0, float y0, float x1, float y1) override;
    void drawLineWidth(float x0, float y0, float x1, float y1, float lineWidth) override;
    void drawLine(float x0, float y0, float x1, float y1) override;
    void drawTriangle3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2) override;
    void drawQuad3DColors(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1,
                          const Vec3& p2, const Vec3& p3) override;
    void drawQuad3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                    const Vec3& p3) override;
    void setCullMode(std::int32_t mode) override;
    void setDepthMode(std::uint32_t flags) override;
    void setBlendMode(int mode) override;
    void setAlphaTest(int mode, int ref) override;
    bool createDevice() override;
    int releaseDevice() override { return 0; }
    bool beginFrame(os::NativeWindow* window, ColorRGBA clearColour,
                    std::uint32_t clearFlags) override;
    bool clearFrame(os::NativeWindow* window, ColorRGBA clearColour,
                    std::uint32_t clearFlags) override;
    bool begin2D() override;
    bool endFrame() override;
    bool resetAndClear(ColorRGBA colour, std::uint32_t flags) override;
    bool endView() override;
    void beginTriangles(int count, Texture* texture) override;
    void addTexturedTriangle(float x0, float y0, float x1, float y1, float x2, float y2, float u0,
                             float v0, float u1, float v1, float u2, float v2) override;
    void addTriangle(float x0, float y0, float x1, float y1, float x2, float y2) override;
    void endTriangles() override;
    void clear(ColorRGBA colour, std::uint32_t flags) override;
    void enableLighting() override;
    void disableLighting() override;
    void setLight(int index, const DeviceLight& light) override;
    void disableLight(int index) override;
    void setAmbient(ColorRGBA colour) override;

private:
    // A ready API object and a device: what every operation checks.
    bool live() const;
    // Sets the device viewport, ending and beginning an open scene around it.
    void applyViewport();
    // Drops the current texture from stage 0 (untextured drawing).
    void unbindTexture();
    // Binds texture for a textured 2D or 3D draw, blending it for this bind when its own blend
    // mode is 0 and translucent is set.
    void bindTexture(Texture* texture, bool translucent);
    // Writes count vertices of layout fvf into the pool, draws them as primitiveCount
    // primitives of type; nothing when the lock fails.
    void drawFromPool(D3D8VertexBufferPool* pool, std::uint32_t fvf, const void* vertices,
                      std::uint32_t count, os::d3d8::PrimitiveType type,
                      std::uint32_t primitiveCount);
    // A textured 2D quad, corners tl, tr, bl, br already shifted, one colour per corner,
    // texture coordinates (not texels).
    void texturedQuad2D(const ColorRGBA colours[4], PointF tl, PointF tr, PointF bl, PointF br,
                        float u0, float v0, float u1, float v1);
    void fillQuad2D(const ColorRGBA colours[4], float x0, float y0, float x1, float y1);
    void line2D(ColorRGBA colour, float x0, float y0, float x1, float y1, float lineWidth);
    void line3D(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0, const Vec3& p1);
    void quad3D(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1, const Vec3& p2,
                const Vec3& p3);
    void texturedQuad3D(const ColorRGBA colours[4], Texture* texture, const Vec3& p0,
                        const Vec3& p1, const Vec3& p2, const Vec3& p3, const UvRect& uv);
    // Lighting off and vertex colours on, for the simple 3D primitives.
    void prepare3D();
    // Blend mode 1 below 0xF5000000, 0 above 0xF5FFFFFF, unchanged at alpha 0xF5.
    void blendForColour(ColorRGBA colour);
    // The colour of the plain image and sprite operations: white with the renderer alpha.
    ColorRGBA plainColour() const { return std::uint32_t(alpha) << 24 | 0xFFFFFFu; }
    // Whether a desktop mode could be read (createDevice tries three times).
    bool readDesktopMode();

    // The Direct3D 8 backend's own state.
    float m_z2D = 0.0f;
    float m_rhw2D = 1.0f;
    std::uint32_t m_adapterCount = 0;
    os::d3d8::DisplayMode m_desktop;
    bool m_ready = false;
    bool m_sceneOpen = false;
    D3D8VertexBufferPool* m_pool2D = nullptr;
    D3D8VertexBufferPool* m_pool2DTex = nullptr;
    D3D8VertexBufferPool* m_pool3D = nullptr;
    D3D8VertexBufferPool* m_pool3DTex = nullptr;
    // The open triangle batch: the locked vertices, the index of the first, how many were
    // written and how many may be.
    void* m_batch = nullptr;
    std::uint32_t m_batchFirst = 0;
    std::uint32_t m_batchWritten = 0;
    std::uint32_t m_batchCapacity = 0;
    bool m_batchTextured = false;
    float m_originCopyX = 0.0f;
    float m_originCopyY = 0.0f;
    os::d3d8::Viewport m_viewport;

    std::unique_ptr<os::d3d8::Direct3D> m_d3d;
    std::unique_ptr<os::d3d8::Device> m_device;
    os::NativeWindow* m_deviceWindow = nullptr;
    bool m_fullScreen = false;
    // The window and the windowed flag the device was last made or reset for.
    os::NativeWindow* m_deviceOn = nullptr;
    bool m_deviceWindowed = true;
};
