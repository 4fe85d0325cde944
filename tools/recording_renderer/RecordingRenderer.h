#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Renderer.h"

// One operation as the recording renderer received it, with the 2D state in effect when it
// arrived (after the operation's own change, for the state operations).
struct RecordedCall {
    std::string name;               // the operation's name, e.g. "fillRectColor", "setClipRect"
    std::vector<float> values;      // numeric arguments in order; points as x, y (z); rects as
                                    // x, y, w, h; a UvRect as u0, v0, u1, v1; ints as floats
    std::vector<ColorRGBA> colours; // colour arguments in order (four for the corner forms)
    Texture* texture = nullptr;     // texture argument, or null
    ClipRect clip;                  // renderer clip rect
    float originX = 0.0f;           // renderer 2D origin
    float originY = 0.0f;
    std::uint8_t alpha = 255;     // renderer alpha
    float depth = 0.0f;           // 2D depth
    ColorRGBA color = 0xFFFFFFFF; // current colour
};

// A renderer of kind 4 (kMemoryTextureKind) for tests: it draws nothing and records every one of
// the 63 operations in order, with the state that matters to 2D drawing (clip rect, origin,
// alpha, depth, colour). While it is current, createTexture makes MemoryTextures, so tests can
// build textures without a device.
//
// State operations keep the base fields as a backend would: setClipRect stores the rect as given,
// moveOrigin adds to the origin, setColor, setDepth, setCullMode, setAlphaTest and the lighting
// operations store their values, setBlendMode follows the shared lock rules. Device operations
// succeed (init, createDevice, the frame operations return true); grabFrame has no frame and
// returns 0; releaseDevice returns 0.
class RecordingRenderer : public Renderer {
public:
    // A surface of width x height pixels; becomes the current renderer.
    explicit RecordingRenderer(std::uint32_t surfaceWidth = 800, std::uint32_t surfaceHeight = 600);
    // An 800 x 600 surface whose device and frame operations (createDevice, releaseDevice,
    // beginFrame, grabFrame, clearFrame, begin2D, endFrame) also append their names to log, so a
    // test sees them in order with the entries of its own doubles there. log must outlive the
    // renderer.
    explicit RecordingRenderer(std::vector<std::string>& log);
    ~RecordingRenderer() override = default;

    // Every call so far, oldest first.
    std::vector<RecordedCall> calls;
    // The shared log of the device and frame operations, or null.
    std::vector<std::string>* frameLog = nullptr;

    void clearCalls() { calls.clear(); }
    // The calls of one operation, oldest first.
    std::vector<RecordedCall> callsNamed(std::string_view name) const;
    // How many calls of one operation were made.
    int countOf(std::string_view name) const;
    // The names of all calls, oldest first.
    std::vector<std::string> names() const;

    void setDepth(float z) override;
    void setDepthWrite(bool on) override;
    int kind() const override { return kMemoryTextureKind; }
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
    int releaseDevice() override;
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
    void record(const char* name, std::initializer_list<float> values,
                std::initializer_list<ColorRGBA> colours = {}, Texture* texture = nullptr);
    // record, and the name into frameLog when there is one.
    void recordFrame(const char* name, std::initializer_list<float> values,
                     std::initializer_list<ColorRGBA> colours = {}, Texture* texture = nullptr);
};
