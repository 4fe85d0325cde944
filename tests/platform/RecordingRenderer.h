/*
 * Stands in for a real graphics backend in tests: seven overrides append their own name to a
 * string vector that the test owns, and the rest of the interface is stubbed out. A test creates
 * the vector, passes it to the renderer, runs the code under test and then compares the vector
 * with the sequence it expects. The logged operations return true or 1, so a caller that stops on
 * a false or zero result goes on to its next step.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/Renderer.h"

// A renderer without a device that records the frame operations the game loop makes, in order,
// into a shared log. Every drawing operation does nothing.
class RecordingRenderer : public Renderer {
public:
    // The base gets a fixed size of 800 by 600, so building one takes no window. The log is bound
    // as it is and not cleared: entries already in it stay ahead of the ones added here.
    explicit RecordingRenderer(std::vector<std::string>& callLog)
        : Renderer(800, 600), log(callLog) {}

    // A reference and not a copy, so the vector must outlive this object. Anything else in a test
    // can push into the same vector, which gives one order across all of them.
    std::vector<std::string>& log;
    // The argument of the latest grabFrame call. It is also null when the caller passed null, so
    // whether a grab took place is told by the log and not by this pointer.
    Texture* grabbedInto = nullptr;

    // Each call adds an entry, so a device created twice shows as two entries.
    bool createDevice() override {
        log.push_back("createDevice");
        return true;
    }
    int releaseDevice() override {
        log.push_back("releaseDevice");
        return 1;
    }
    // The arguments are dropped and the entry holds the name alone: a test can tell that a frame
    // was begun, but not for which window or with which colour.
    bool beginFrame(os::NativeWindow*, ColorRGBA, std::uint32_t) override {
        log.push_back("beginFrame");
        return true;
    }
    bool clearFrame(os::NativeWindow*, ColorRGBA, std::uint32_t) override {
        log.push_back("clearFrame");
        return true;
    }
    bool begin2D() override {
        log.push_back("begin2D");
        return true;
    }
    bool endFrame() override {
        log.push_back("endFrame");
        return true;
    }
    // Nothing is written into the texture. Only the pointer is kept, for a test to compare, and
    // the next grab overwrites it.
    int grabFrame(Texture* texture) override {
        log.push_back("grabFrame");
        grabbedInto = texture;
        return 1;
    }

    // From here on nothing is logged, so drawing calls between beginFrame and endFrame leave no
    // trace in the sequence a test compares.
    void setDepth(float) override {}
    void setDepthWrite(bool) override {}
    // Code that branches on the kind takes its OpenGL path here, though there is no context behind
    // it.
    int kind() const override { return kRendererKindOpenGL; }
    bool init() override { return true; }
    void setColor(ColorRGBA) override {}
    void moveOrigin(float, float) override {}
    void setClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void drawTexturedQuad3DColors(const ColorRGBA[4], Texture*, const Vec3&, const Vec3&,
                                  const Vec3&, const Vec3&, const UvRect&) override {}
    void drawTexturedQuad3D(ColorRGBA, Texture*, const Vec3&, const Vec3&, const Vec3&, const Vec3&,
                            const UvRect&) override {}
    void drawImageCornersRegionColors(Texture*, const ColorRGBA[4], PointF, PointF, PointF, PointF,
                                      const RectF&) override {}
    void drawImageCornersRegionTinted(Texture*, ColorRGBA, PointF, PointF, PointF, PointF,
                                      const RectF&) override {}
    void drawImageCornersRegion(Texture*, PointF, PointF, PointF, PointF, const RectF&) override {}
    void drawImageCornersColors(Texture*, const ColorRGBA[4], PointF, PointF, PointF,
                                PointF) override {}
    void drawImageCornersTinted(Texture*, ColorRGBA, PointF, PointF, PointF, PointF) override {}
    void drawImageCorners(Texture*, PointF, PointF, PointF, PointF) override {}
    void drawImageRectRegionColors(Texture*, const ColorRGBA[4], const RectF&,
                                   const RectF&) override {}
    void drawImageRectRegionTinted(Texture*, ColorRGBA, const RectF&, const RectF&) override {}
    void drawImageRectRegion(Texture*, const RectF&, const RectF&) override {}
    void drawImageRectColors(Texture*, const ColorRGBA[4], const RectF&) override {}
    void drawImageRectTinted(Texture*, ColorRGBA, const RectF&) override {}
    void drawImageRect(Texture*, const RectF&) override {}
    void drawSpriteColors(Texture*, const ColorRGBA[4], float, float, float, float, float, float,
                          float, float) override {}
    void drawSpriteTinted(Texture*, ColorRGBA, float, float, float, float, float, float, float,
                          float) override {}
    void drawSprite(Texture*, float, float, float, float, float, float, float, float) override {}
    void fillRectColors(const ColorRGBA[4], float, float, float, float) override {}
    void fillRectColor(ColorRGBA, float, float, float, float) override {}
    void fillRect(float, float, float, float) override {}
    void drawLine3DColorsWidth(ColorRGBA, ColorRGBA, const Vec3&, const Vec3&, float) override {}
    void drawLine3DWidth(ColorRGBA, const Vec3&, const Vec3&, float) override {}
    void drawLine3DColors(ColorRGBA, ColorRGBA, const Vec3&, const Vec3&) override {}
    void drawLine3D(ColorRGBA, const Vec3&, const Vec3&) override {}
    void drawLineColorWidth(ColorRGBA, float, float, float, float, float) override {}
    void drawLineColor(ColorRGBA, float, float, float, float) override {}
    void drawLineWidth(float, float, float, float, float) override {}
    void drawLine(float, float, float, float) override {}
    void drawTriangle3D(ColorRGBA, const Vec3&, const Vec3&, const Vec3&) override {}
    void drawQuad3DColors(const ColorRGBA[4], const Vec3&, const Vec3&, const Vec3&,
                          const Vec3&) override {}
    void drawQuad3D(ColorRGBA, const Vec3&, const Vec3&, const Vec3&, const Vec3&) override {}
    void setCullMode(std::int32_t) override {}
    void setDepthMode(std::uint32_t) override {}
    void setBlendMode(int) override {}
    void setAlphaTest(int, int) override {}
    // The one bool override here that returns false. It adds no entry either, so a caller's
    // reaction to the result is all a test can see of it.
    bool resetAndClear(ColorRGBA, std::uint32_t) override { return false; }
    // Returns true without an entry, unlike endFrame, so the end of a view can't be checked
    // through the log.
    bool endView() override { return true; }
    void beginTriangles(int, Texture*) override {}
    void addTexturedTriangle(float, float, float, float, float, float, float, float, float, float,
                             float, float) override {}
    void addTriangle(float, float, float, float, float, float) override {}
    void endTriangles() override {}
    void clear(ColorRGBA, std::uint32_t) override {}
    void enableLighting() override {}
    void disableLighting() override {}
    void setLight(int, const DeviceLight&) override {}
    void disableLight(int) override {}
    void setAmbient(ColorRGBA) override {}
};
