/*
 * Stands in for a drawing backend by writing down each call it receives instead of drawing. An
 * override passes its name and arguments to record, which adds the drawing state of that moment
 * and appends the entry to one list in call order. Setters update their state before they record,
 * so their own entry already shows the new value. Device and frame calls go through recordFrame,
 * which can also write the name to a log owned by the caller. The query methods read the list back
 * by name or as a sequence.
 */
#include "tools/recording_renderer/RecordingRenderer.h"

RecordingRenderer::RecordingRenderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight)
    : Renderer(surfaceWidth, surfaceHeight) {}

// Keeps a pointer to the caller's log, not a copy, so the log must outlive this renderer.
RecordingRenderer::RecordingRenderer(std::vector<std::string>& log)
    : Renderer(800, 600), frameLog(&log) {}

// Pairs the arguments with a snapshot of clip, origin, alpha, depth and colour, so a draw call can
// be checked without replaying the setters before it. After setDepth(5), a fillRect entry carries
// depth 5. The texture is kept as a bare pointer: it tells which texture was used, but does not
// keep it alive or save its pixels.
void RecordingRenderer::record(const char* name, std::initializer_list<float> values,
                               std::initializer_list<ColorRGBA> colours, Texture* texture) {
    RecordedCall call;
    call.name = name;
    call.values = values;
    call.colours = colours;
    call.texture = texture;
    call.clip = clip;
    call.originX = originX;
    call.originY = originY;
    call.alpha = alpha;
    call.depth = depth;
    call.color = color;
    calls.push_back(std::move(call));
}

// Records the call as usual, then adds its name to the outside log if there is one. As the caller
// owns that log, frame steps can be put in order with whatever else is written there.
void RecordingRenderer::recordFrame(const char* name, std::initializer_list<float> values,
                                    std::initializer_list<ColorRGBA> colours, Texture* texture) {
    record(name, values, colours, texture);
    if (frameLog) {
        frameLog->push_back(name);
    }
}

// Returns copies in call order, which stay usable while more calls are recorded. A name that was
// never called gives an empty list.
std::vector<RecordedCall> RecordingRenderer::callsNamed(std::string_view name) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& call : calls) {
        if (call.name == name) {
            out.push_back(call);
        }
    }
    return out;
}

// Matches the whole name: "drawImageRect" does not count "drawImageRectTinted".
int RecordingRenderer::countOf(std::string_view name) const {
    int n = 0;
    for (const RecordedCall& call : calls) {
        n += call.name == name ? 1 : 0;
    }
    return n;
}

// The names in call order, repeats included, for checking a whole sequence at once.
std::vector<std::string> RecordingRenderer::names() const {
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const RecordedCall& call : calls) {
        out.push_back(call.name);
    }
    return out;
}

void RecordingRenderer::setDepth(float z) {
    depth = z;
    record("setDepth", {z});
}

// Kept only as 1 or 0 in this entry. The snapshot has no field for it, so later draw entries do
// not show whether depth writing was on.
void RecordingRenderer::setDepthWrite(bool on) {
    record("setDepthWrite", {on ? 1.0f : 0.0f});
}

// Uses record, not recordFrame, so init appears among the calls but not in the outside log, where
// createDevice is the first device step to show.
bool RecordingRenderer::init() {
    record("init", {});
    return true;
}

void RecordingRenderer::setColor(ColorRGBA colour) {
    color = colour;
    record("setColor", {}, {colour});
}

// The values hold the step, while the snapshot holds the sum. From an origin of (0, 0), two calls
// with (10, 5) both record 10 and 5, but the second entry has the origin (20, 10).
void RecordingRenderer::moveOrigin(float dx, float dy) {
    originX += dx;
    originY += dy;
    record("moveOrigin", {dx, dy});
}

// The clip keeps the integers; the entry's values are floats, which hold whole numbers exactly up
// to 16777216.
void RecordingRenderer::setClipRect(std::int32_t x, std::int32_t y, std::int32_t w,
                                    std::int32_t h) {
    clip = ClipRect{x, y, w, h};
    record("setClipRect", {float(x), float(y), float(w), float(h)});
}

// Leaves the texture unwritten and returns 0. A caller that waits for 1, as grabShownFrame does,
// therefore takes the grab as failed.
int RecordingRenderer::grabFrame(Texture* texture) {
    recordFrame("grabFrame", {}, {}, texture);
    return 0;
}

// The values are the corners p0 to p3 as x, y, z at indices 0 to 11, then u0, v0, u1, v1 at 12 to
// 15. The colours parameter is really a pointer, so it must point to four readable entries.
void RecordingRenderer::drawTexturedQuad3DColors(const ColorRGBA colours[4], Texture* texture,
                                                 const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                                 const Vec3& p3, const UvRect& uv) {
    record("drawTexturedQuad3DColors",
           {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z, uv.u0, uv.v0,
            uv.u1, uv.v1},
           {colours[0], colours[1], colours[2], colours[3]}, texture);
}

// Same value layout as the four-colour form, with a single entry in colours.
void RecordingRenderer::drawTexturedQuad3D(ColorRGBA colour, Texture* texture, const Vec3& p0,
                                           const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                           const UvRect& uv) {
    record("drawTexturedQuad3D",
           {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z, uv.u0, uv.v0,
            uv.u1, uv.v1},
           {colour}, texture);
}

// The corners go in as top left, top right, bottom left, bottom right, two values each, and the
// source rectangle follows from index 8. The x of br is thus at index 6. The other corner variants
// keep this order.
void RecordingRenderer::drawImageCornersRegionColors(Texture* texture, const ColorRGBA colours[4],
                                                     PointF tl, PointF tr, PointF bl, PointF br,
                                                     const RectF& source) {
    record("drawImageCornersRegionColors",
           {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y, source.x, source.y, source.w, source.h},
           {colours[0], colours[1], colours[2], colours[3]}, texture);
}

void RecordingRenderer::drawImageCornersRegionTinted(Texture* texture, ColorRGBA colour, PointF tl,
                                                     PointF tr, PointF bl, PointF br,
                                                     const RectF& source) {
    record("drawImageCornersRegionTinted",
           {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y, source.x, source.y, source.w, source.h},
           {colour}, texture);
}

// No colour is passed, so the colours list stays empty; the colour in force is the one in the
// entry's snapshot.
void RecordingRenderer::drawImageCornersRegion(Texture* texture, PointF tl, PointF tr, PointF bl,
                                               PointF br, const RectF& source) {
    record("drawImageCornersRegion",
           {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y, source.x, source.y, source.w, source.h},
           {}, texture);
}

// Without a source region only the eight corner values are recorded.
void RecordingRenderer::drawImageCornersColors(Texture* texture, const ColorRGBA colours[4],
                                               PointF tl, PointF tr, PointF bl, PointF br) {
    record("drawImageCornersColors", {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y},
           {colours[0], colours[1], colours[2], colours[3]}, texture);
}

void RecordingRenderer::drawImageCornersTinted(Texture* texture, ColorRGBA colour, PointF tl,
                                               PointF tr, PointF bl, PointF br) {
    record("drawImageCornersTinted", {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y}, {colour},
           texture);
}

void RecordingRenderer::drawImageCorners(Texture* texture, PointF tl, PointF tr, PointF bl,
                                         PointF br) {
    record("drawImageCorners", {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y}, {}, texture);
}

// Destination x, y, w, h come first and the source rectangle starts at index 4.
void RecordingRenderer::drawImageRectRegionColors(Texture* texture, const ColorRGBA colours[4],
                                                  const RectF& rect, const RectF& source) {
    record("drawImageRectRegionColors",
           {rect.x, rect.y, rect.w, rect.h, source.x, source.y, source.w, source.h},
           {colours[0], colours[1], colours[2], colours[3]}, texture);
}

void RecordingRenderer::drawImageRectRegionTinted(Texture* texture, ColorRGBA colour,
                                                  const RectF& rect, const RectF& source) {
    record("drawImageRectRegionTinted",
           {rect.x, rect.y, rect.w, rect.h, source.x, source.y, source.w, source.h}, {colour},
           texture);
}

void RecordingRenderer::drawImageRectRegion(Texture* texture, const RectF& rect,
                                            const RectF& source) {
    record("drawImageRectRegion",
           {rect.x, rect.y, rect.w, rect.h, source.x, source.y, source.w, source.h}, {}, texture);
}

// Four values only, as there is no source region; the colours keep the order the caller gave them.
void RecordingRenderer::drawImageRectColors(Texture* texture, const ColorRGBA colours[4],
                                            const RectF& rect) {
    record("drawImageRectColors", {rect.x, rect.y, rect.w, rect.h},
           {colours[0], colours[1], colours[2], colours[3]}, texture);
}

void RecordingRenderer::drawImageRectTinted(Texture* texture, ColorRGBA colour, const RectF& rect) {
    record("drawImageRectTinted", {rect.x, rect.y, rect.w, rect.h}, {colour}, texture);
}

void RecordingRenderer::drawImageRect(Texture* texture, const RectF& rect) {
    record("drawImageRect", {rect.x, rect.y, rect.w, rect.h}, {}, texture);
}

// Records two opposite corners, not a position and size. An image 64 wide at x 10 has 74 at index
// 2 here, but 64 at index 2 in drawImageRect. The texture coordinates follow from index 4.
void RecordingRenderer::drawSpriteColors(Texture* texture, const ColorRGBA colours[4], float x0,
                                         float y0, float x1, float y1, float u0, float v0, float u1,
                                         float v1) {
    record("drawSpriteColors", {x0, y0, x1, y1, u0, v0, u1, v1},
           {colours[0], colours[1], colours[2], colours[3]}, texture);
}

void RecordingRenderer::drawSpriteTinted(Texture* texture, ColorRGBA colour, float x0, float y0,
                                         float x1, float y1, float u0, float v0, float u1,
                                         float v1) {
    record("drawSpriteTinted", {x0, y0, x1, y1, u0, v0, u1, v1}, {colour}, texture);
}

void RecordingRenderer::drawSprite(Texture* texture, float x0, float y0, float x1, float y1,
                                   float u0, float v0, float u1, float v1) {
    record("drawSprite", {x0, y0, x1, y1, u0, v0, u1, v1}, {}, texture);
}

// Position and size are recorded as passed. The origin is not added to them; it is in the
// snapshot, so a check of the final place must combine the two.
void RecordingRenderer::fillRectColors(const ColorRGBA colours[4], float x, float y, float w,
                                       float h) {
    record("fillRectColors", {x, y, w, h}, {colours[0], colours[1], colours[2], colours[3]});
}

void RecordingRenderer::fillRectColor(ColorRGBA colour, float x, float y, float w, float h) {
    record("fillRectColor", {x, y, w, h}, {colour});
}

void RecordingRenderer::fillRect(float x, float y, float w, float h) {
    record("fillRect", {x, y, w, h});
}

// The colours follow the end points, colour0 for p0 and colour1 for p1. The width comes last, at
// index 6.
void RecordingRenderer::drawLine3DColorsWidth(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                              const Vec3& p1, float lineWidth) {
    record("drawLine3DColorsWidth", {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, lineWidth},
           {colour0, colour1});
}

void RecordingRenderer::drawLine3DWidth(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                                        float lineWidth) {
    record("drawLine3DWidth", {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, lineWidth}, {colour});
}

// Has no width argument and so records six values, one fewer than the form with a width.
void RecordingRenderer::drawLine3DColors(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                         const Vec3& p1) {
    record("drawLine3DColors", {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z}, {colour0, colour1});
}

void RecordingRenderer::drawLine3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1) {
    record("drawLine3D", {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z}, {colour});
}

// The width is the fifth value, after both end points.
void RecordingRenderer::drawLineColorWidth(ColorRGBA colour, float x0, float y0, float x1, float y1,
                                           float lineWidth) {
    record("drawLineColorWidth", {x0, y0, x1, y1, lineWidth}, {colour});
}

void RecordingRenderer::drawLineColor(ColorRGBA colour, float x0, float y0, float x1, float y1) {
    record("drawLineColor", {x0, y0, x1, y1}, {colour});
}

void RecordingRenderer::drawLineWidth(float x0, float y0, float x1, float y1, float lineWidth) {
    record("drawLineWidth", {x0, y0, x1, y1, lineWidth});
}

void RecordingRenderer::drawLine(float x0, float y0, float x1, float y1) {
    record("drawLine", {x0, y0, x1, y1});
}

// Three corners of x, y, z make nine values, in the order given, so a change of winding shows up
// in the entry.
void RecordingRenderer::drawTriangle3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                                       const Vec3& p2) {
    record("drawTriangle3D", {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z}, {colour});
}

// Twelve corner values as in the textured form, but no texture coordinates after them.
void RecordingRenderer::drawQuad3DColors(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1,
                                         const Vec3& p2, const Vec3& p3) {
    record("drawQuad3DColors",
           {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z},
           {colours[0], colours[1], colours[2], colours[3]});
}

void RecordingRenderer::drawQuad3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                   const Vec3& p3) {
    record("drawQuad3D", {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z},
           {colour});
}

// The mode is stored but is not part of the snapshot, so a draw entry does not tell which mode it
// was drawn under; look for the setCullMode entry before it.
void RecordingRenderer::setCullMode(std::int32_t mode) {
    cullMode = mode;
    record("setCullMode", {float(mode)});
}

void RecordingRenderer::setDepthMode(std::uint32_t flags) {
    record("setDepthMode", {float(flags)});
}

// The entry holds the mode exactly as passed, whatever acceptBlendMode makes of it.
void RecordingRenderer::setBlendMode(int mode) {
    acceptBlendMode(mode);
    record("setBlendMode", {float(mode)});
}

void RecordingRenderer::setAlphaTest(int mode, int ref) {
    // Packs the mode above bit 16 and the low eight bits of ref at the bottom. Mode 2 with ref 300
    // gives 0x0002002C, since 300 & 0xFF is 44, while the entry below still records 300.
    alphaTestState = std::uint32_t(mode) << 16 | (std::uint32_t(ref) & 0xFFu);
    record("setAlphaTest", {float(mode), float(ref)});
}

// Creates nothing and reports success, so code that depends on a device can go on.
bool RecordingRenderer::createDevice() {
    recordFrame("createDevice", {});
    return true;
}

int RecordingRenderer::releaseDevice() {
    recordFrame("releaseDevice", {});
    return 0;
}

// The window is neither used nor recorded. The flags land in values and the clear colour in
// colours, as for clearFrame.
bool RecordingRenderer::beginFrame(os::NativeWindow* window, ColorRGBA clearColour,
                                   std::uint32_t clearFlags) {
    (void)window;
    recordFrame("beginFrame", {float(clearFlags)}, {clearColour});
    return true;
}

bool RecordingRenderer::clearFrame(os::NativeWindow* window, ColorRGBA clearColour,
                                   std::uint32_t clearFlags) {
    (void)window;
    recordFrame("clearFrame", {float(clearFlags)}, {clearColour});
    return true;
}

bool RecordingRenderer::begin2D() {
    recordFrame("begin2D", {});
    return true;
}

// Does not check that a frame was begun; a wrong order shows only in the recorded sequence.
bool RecordingRenderer::endFrame() {
    recordFrame("endFrame", {});
    return true;
}

// Goes to the call list alone, like endView and clear, so none of these appear in the outside log.
bool RecordingRenderer::resetAndClear(ColorRGBA colour, std::uint32_t flags) {
    record("resetAndClear", {float(flags)}, {colour});
    return true;
}

bool RecordingRenderer::endView() {
    record("endView", {});
    return true;
}

// The announced count is recorded but not compared with the triangles added afterwards. A check
// can count the entries between this one and endTriangles.
void RecordingRenderer::beginTriangles(int count, Texture* texture) {
    record("beginTriangles", {float(count)}, {}, texture);
}

// All three positions come first, then all three texture coordinates, so u0 is at index 6 and not
// beside x0 and y0.
void RecordingRenderer::addTexturedTriangle(float x0, float y0, float x1, float y1, float x2,
                                            float y2, float u0, float v0, float u1, float v1,
                                            float u2, float v2) {
    record("addTexturedTriangle", {x0, y0, x1, y1, x2, y2, u0, v0, u1, v1, u2, v2});
}

void RecordingRenderer::addTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    record("addTriangle", {x0, y0, x1, y1, x2, y2});
}

void RecordingRenderer::endTriangles() {
    record("endTriangles", {});
}

void RecordingRenderer::clear(ColorRGBA colour, std::uint32_t flags) {
    record("clear", {float(flags)}, {colour});
}

void RecordingRenderer::enableLighting() {
    // Bit 0 marks lighting as on, and setAmbient tests it. The other bits are left alone, here and
    // in disableLighting.
    lightFlags |= 1u;
    record("enableLighting", {});
}

void RecordingRenderer::disableLighting() {
    lightFlags &= ~1u;
    record("disableLighting", {});
}

// Only the index and the direction reach the entry; two lights that differ in colour alone look
// the same in the list.
void RecordingRenderer::setLight(int index, const DeviceLight& light) {
    record("setLight", {float(index), light.direction.x, light.direction.y, light.direction.z});
}

void RecordingRenderer::disableLight(int index) {
    record("disableLight", {float(index)});
}

void RecordingRenderer::setAmbient(ColorRGBA colour) {
    // The stored ambient changes only while lighting is on, so calling this before enableLighting
    // leaves the old value. The call is recorded in both cases, so an entry does not prove that
    // the colour was taken over.
    if (lightFlags & 1u) {
        ambient = colour;
    }
    record("setAmbient", {}, {colour});
}
