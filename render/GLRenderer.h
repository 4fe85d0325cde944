#pragma once

#include <cstdint>

#include "platform/Renderer.h"

namespace os {
struct GLContext;
struct GLDeviceContext;
} // namespace os

// Set by Renderer::reset: whether the context knows GL_RESCALE_NORMAL. The 3D layer then rescales
// normals instead of renormalising them.
extern bool gGLRescaleNormalSupported;

// The OpenGL renderer: immediate-mode drawing through the os/ GL binding. The rendering context
// exists from createDevice to releaseDevice and is current only between beginFrame and endFrame;
// outside a frame the drawing and state operations do nothing (the blend-mode word is still
// stored). The 2D projection of begin2D puts vertex (x, y) on pixel (x, y), y down; 2D depth d is
// eye-space z -(d + 1); the origin lives in the model-view matrix (moveOrigin translates it).
//
// Differences from the Direct3D 8 backend that callers see: setColor does not scale by the
// renderer alpha; the clip rect is stored unclamped and clips through four user clip planes in the
// coordinate frame current when it is set; textured 2D draws blend by the texture's blend mode
// only; untextured 2D draws turn alpha blending on for a translucent colour by themselves, without
// the blend-mode word (so a locked mode does not apply to them).
class GLRenderer final : public Renderer {
public:
    GLRenderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight);
    ~GLRenderer() override;

    // The window createDevice makes the context on (the game window); null: no window, frames
    // are drawn but not shown. Set before createDevice; not owned.
    void setDeviceWindow(os::NativeWindow* window) { m_deviceWindow = window; }
    os::NativeWindow* deviceWindow() const { return m_deviceWindow; }
    // The rendering context, null before createDevice and after releaseDevice.
    os::GLContext* renderingContext() const { return m_renderingContext; }
    // True between a successful beginFrame and endFrame: the context is current.
    bool inFrame() const { return m_deviceContext != nullptr; }

    void reset(std::uint32_t newWidth, std::uint32_t newHeight) override;
    void setDepth(float z) override;
    void setDepthWrite(bool on) override;
    int kind() const override { return kRendererKindOpenGL; }
    bool init() override { return true; }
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
    // Makes the context on the device window: pixel format (24 colour bits, 16 when the display
    // runs at 16 bits; 16 depth bits), context, device defaults. An existing context is released
    // first. False when no format can be chosen or set, the context cannot be made or made
    // current, or it reports an error.
    bool createDevice() override;
    int releaseDevice() override;
    // False without a context or when it cannot be made current on window.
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
    // Makes texture current for textured 2D drawing and applies its blend state.
    void useTexture2D(Texture* texture);
    // Makes texture current for textured 3D quads and applies its blend mode. Texturing stays on
    // after the quad, so a run of quads with one texture (the floor shadows) changes no state
    // between them and reaches the rasteriser as one draw.
    void useTexture3D(Texture* texture);
    // Unbinds the texture and turns blending on or off for untextured 2D drawing in colour;
    // lines always drop the texture's blending, fills only for an opaque colour.
    void useUntextured2D(ColorRGBA colour, bool line);
    // Drops the current texture for untextured 3D drawing.
    void useUntextured3D();
    // One 2D line of the given width in colour.
    void line2D(ColorRGBA colour, float x0, float y0, float x1, float y1, float lineWidth);
    // One 3D line with a colour per end.
    void line3D(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0, const Vec3& p1,
                float lineWidth);
    // Texture coordinates (not texels) of the textured quad draws below.
    struct QuadUv {
        float u0, v0, u1, v1;
    };
    QuadUv texelsToUv(const Texture* texture, float u0, float v0, float u1, float v1) const;
    QuadUv wholeImageUv(const Texture* texture) const;
    QuadUv sourceUv(const Texture* texture, const RectF& source) const;
    // A textured 2D quad with corners tl, tr, bl, br: one colour (quads) or four (strip).
    void texturedQuad2D(Texture* texture, ColorRGBA colour, PointF tl, PointF tr, PointF bl,
                        PointF br, const QuadUv& uv);
    void texturedQuad2DColors(Texture* texture, const ColorRGBA colours[4], PointF tl, PointF tr,
                              PointF bl, PointF br, const QuadUv& uv);
    // White with the renderer alpha, for the plain image and sprite operations.
    ColorRGBA plainColour() const;

    // The OpenGL backend's own state.
    os::GLContext* m_renderingContext = nullptr;    // owned; null until createDevice succeeds
    os::GLDeviceContext* m_deviceContext = nullptr; // held only inside a frame
    os::NativeWindow* m_frameWindow = nullptr;      // window of the open frame; not owned

    os::NativeWindow* m_deviceWindow = nullptr; // window of createDevice; not owned
    // The open triangle batch: its texture (not owned), capacity and triangles added.
    Texture* m_batchTexture = nullptr;
    bool m_batchOpen = false;
    // currentTexture was made current by useTexture3D: the 2D path binds it again, as it binds
    // a texture no 2D draw made current (that applies the texture's blend mode).
    bool m_textureFor3D = false;
    int m_batchCapacity = 0;
    int m_batchAdded = 0;
};
