// The drawing operations of the Direct3D 8 renderer: each writes its vertices into one of the
// four dynamic pools and draws them at once.

#include <cmath>
#include <cstring>

#include "os/d3d8/Device.h"
#include "render/D3D8BufferPool.h"
#include "render/D3D8Renderer.h"
#include "render/Texture.h"

using namespace os::d3d8;

namespace {

// Pre-transformed vertices sample and cover pixels with their centres at whole numbers, so the
// images of the 2D operations are placed half a pixel up and left.
constexpr float kHalfPixel = 0.5f;

// Turns 2D and 3D drawing calls into short vertex arrays and submits them. A drawing call first
// checks live(), then sets the blend mode and texture, and a shared helper lays out the corners
// and hands them to drawFromPool. 2D positions get the m_originCopyX/Y offset and carry m_z2D and
// m_rhw2D, while 3D points are passed on unchanged. Triangle batches work differently:
// beginTriangles keeps a pool locked, the add calls write straight into it, and endTriangles
// unlocks and draws. Texture, blend mode and batch fields are shared state, so each batch should
// be finished before other drawing starts.
std::uint32_t alphaOf(ColorRGBA c) {
    return c >> 24;
}

} // namespace

// ---- helpers ---------------------------------------------------------------------------------

void D3D8Renderer::drawFromPool(D3D8VertexBufferPool* pool, std::uint32_t fvf,
                                const void* vertices, std::uint32_t count, PrimitiveType type,
                                std::uint32_t primitiveCount) {
    // A missing pool makes the draw a silent no-op, so the helpers above this one pass their pool
    // pointers on unchecked.
    if (!pool) {
        return;
    }
    // The lock returns both the address to write to and the index of the first vertex there. That
    // index has to reach drawPrimitive, because the new vertices need not sit at the start of the
    // buffer.
    const PoolLock<void> lock = pool->lock(count);
    if (!lock.data) {
        return;
    }
    // The stride comes from the vertex format alone, so the caller's array type must match fvf
    // exactly. A mismatch would read past the array or shear the vertices.
    std::memcpy(lock.data, vertices, std::size_t(count) * vertexStrideForFvf(fvf));
    // Unlocking comes before the draw, since the device must not draw from a buffer that is still
    // locked.
    pool->unlock();
    m_device->setStreamSource(0, pool->buffer, vertexStrideForFvf(fvf));
    m_device->setVertexFormat(fvf);
    m_device->drawPrimitive(type, lock.first, primitiveCount);
}

// Skips the device call when currentTexture is already null. This works only while currentTexture
// mirrors what stage 0 holds, so code that sets a texture has to keep the two in step.
void D3D8Renderer::unbindTexture() {
    if (currentTexture) {
        m_device->setTexture(0, nullptr);
        currentTexture = nullptr;
    }
}

void D3D8Renderer::bindTexture(::Texture* texture, bool translucent) {
    // Only a texture whose own blend mode is 0 is switched to alpha blending; any other mode is
    // kept even when the colour is translucent.
    if (texture->blendMode == 0 && translucent) {
        // The mode is lent to the texture just for the bind call and put back afterwards, so a
        // later opaque draw of the same texture still finds 0.
        texture->blendMode = kBlendAlpha;
        texture->bind(0);
        texture->blendMode = 0;
    } else {
        texture->bind(0);
    }
}

// Compares the whole packed colour, which works because alpha fills the top byte. 0x80FF0000
// selects alpha blending and 0xFFFF0000 selects mode 0. With an alpha of exactly 0xF5, such as
// 0xF5123456, neither test holds and the current blend mode stays in force.
void D3D8Renderer::blendForColour(ColorRGBA colour) {
    if (colour < 0xF5000000u) {
        setBlendMode(kBlendAlpha);
    } else if (colour > 0xF5FFFFFFu) {
        setBlendMode(0);
    }
}

// The 3D vertices carry a position and a colour but no normal, so they are drawn unlit with their
// own colours.
void D3D8Renderer::prepare3D() {
    disableLighting();
    m_device->setRenderState(RenderState::ColorVertex, 1);
}

// Expects the texture to be bound already and the corners to be in final screen position. The
// texture coordinates must be scaled by the caller too.
void D3D8Renderer::texturedQuad2D(const ColorRGBA colours[4], PointF tl, PointF tr, PointF bl,
                                  PointF br, float u0, float v0, float u1, float v1) {
    // Strip order is top left, top right, bottom left, bottom right. The two triangles are then
    // 0-1-2 and 1-2-3, sharing the diagonal from top right to bottom left; listing the corners
    // around the edge would fold the quad.
    const D3D8Vertex2DTex v[4] = {
        {tl.x, tl.y, m_z2D, m_rhw2D, colours[0], u0, v0},
        {tr.x, tr.y, m_z2D, m_rhw2D, colours[1], u1, v0},
        {bl.x, bl.y, m_z2D, m_rhw2D, colours[2], u0, v1},
        {br.x, br.y, m_z2D, m_rhw2D, colours[3], u1, v1},
    };
    drawFromPool(m_pool2DTex, kFvf2DTex, v, 4, PrimitiveType::TriangleStrip, 2);
}

// Untextured counterpart of texturedQuad2D with the same corner order. It applies neither origin
// nor half pixel shift, so the fills add the origin themselves.
void D3D8Renderer::fillQuad2D(const ColorRGBA colours[4], float x0, float y0, float x1, float y1) {
    const D3D8Vertex2D v[4] = {
        {x0, y0, m_z2D, m_rhw2D, colours[0]},
        {x1, y0, m_z2D, m_rhw2D, colours[1]},
        {x0, y1, m_z2D, m_rhw2D, colours[2]},
        {x1, y1, m_z2D, m_rhw2D, colours[3]},
    };
    drawFromPool(m_pool2D, kFvf2D, v, 4, PrimitiveType::TriangleStrip, 2);
}

// ---- images and sprites ----------------------------------------------------------------------

namespace {

// The quad of a rectangle image: left and top half a pixel up and left, right and bottom a
// further half pixel in (the drawn quad is half a pixel narrower and shorter than w x h).
struct RectCorners {
    PointF tl, tr, bl, br;
};
// With x = 10, w = 32 and no origin offset, left is 9.5 and right is 9.5 + 32 - 0.5 = 41, which
// makes the quad 31.5 wide.
RectCorners rectCorners(const RectF& rect, float ox, float oy) {
    const float left = rect.x + ox - kHalfPixel;
    const float top = rect.y + oy - kHalfPixel;
    // Built on left, which already holds the origin and the first half pixel, so only the second
    // half pixel is taken off here.
    const float right = left + rect.w - kHalfPixel;
    const float bottom = top + rect.h - kHalfPixel;
    return RectCorners{{left, top}, {right, top}, {left, bottom}, {right, bottom}};
}

// Moves a free corner by the same amount as its neighbours, so a quad given by corners keeps its
// exact size, unlike one from rectCorners.
PointF shifted(PointF p, float ox, float oy) {
    return PointF{p.x + ox - kHalfPixel, p.y + oy - kHalfPixel};
}

} // namespace

void D3D8Renderer::drawImageCornersRegionColors(::Texture* texture, const ColorRGBA colours[4],
                                                PointF tl, PointF tr, PointF bl, PointF br,
                                                const RectF& source) {
    if (!live() || !texture) {
        return;
    }
    // The weights add up to 4 and 1020 is 4 * 255, so the image counts as opaque only when both
    // alphas are 255. Alphas of 255 and 254 give 765 + 254 = 1019 and request blending.
    bindTexture(texture, 3 * alphaOf(colours[0]) + alphaOf(colours[1]) < 1020);
    const float ox = m_originCopyX, oy = m_originCopyY;
    // source is measured in the same units as texture->width and height; uScale and vScale turn it
    // into texture coordinates. The far edge is computed as position plus size before scaling.
    texturedQuad2D(colours, shifted(tl, ox, oy), shifted(tr, ox, oy), shifted(bl, ox, oy),
                   shifted(br, ox, oy), source.x * texture->uScale, source.y * texture->vScale,
                   (source.x + source.w) * texture->uScale, (source.y + source.h) * texture->vScale);
}

void D3D8Renderer::drawImageCornersRegionTinted(::Texture* texture, ColorRGBA colour, PointF tl,
                                                PointF tr, PointF bl, PointF br,
                                                const RectF& source) {
    if (!live() || !texture) {
        return;
    }
    // One alpha covers the whole quad, so a plain threshold is enough: 244 requests blending, 245
    // and above do not.
    bindTexture(texture, alphaOf(colour) < 0xF5);
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    const float ox = m_originCopyX, oy = m_originCopyY;
    texturedQuad2D(colours, shifted(tl, ox, oy), shifted(tr, ox, oy), shifted(bl, ox, oy),
                   shifted(br, ox, oy), source.x * texture->uScale, source.y * texture->vScale,
                   (source.x + source.w) * texture->uScale, (source.y + source.h) * texture->vScale);
}

void D3D8Renderer::drawImageCornersRegion(::Texture* texture, PointF tl, PointF tr, PointF bl,
                                          PointF br, const RectF& source) {
    if (!live() || !texture) {
        return;
    }
    // The decision reads the renderer's alpha field, while the vertex colour comes from
    // plainColour().
    bindTexture(texture, alpha < 245);
    const ColorRGBA c = plainColour();
    const ColorRGBA colours[4] = {c, c, c, c};
    const float ox = m_originCopyX, oy = m_originCopyY;
    texturedQuad2D(colours, shifted(tl, ox, oy), shifted(tr, ox, oy), shifted(bl, ox, oy),
                   shifted(br, ox, oy), source.x * texture->uScale, source.y * texture->vScale,
                   (source.x + source.w) * texture->uScale, (source.y + source.h) * texture->vScale);
}

void D3D8Renderer::drawImageCornersColors(::Texture* texture, const ColorRGBA colours[4], PointF tl,
                                          PointF tr, PointF bl, PointF br) {
    // Needed although the region version checks again, because width and height are read from the
    // texture to build the source rectangle. The live() check is left to the region version.
    if (!texture) {
        return;
    }
    drawImageCornersRegionColors(texture, colours, tl, tr, bl, br,
                                 RectF{0.0f, 0.0f, float(texture->width), float(texture->height)});
}

void D3D8Renderer::drawImageCornersTinted(::Texture* texture, ColorRGBA colour, PointF tl, PointF tr,
                                          PointF bl, PointF br) {
    if (!texture) {
        return;
    }
    drawImageCornersRegionTinted(texture, colour, tl, tr, bl, br,
                                 RectF{0.0f, 0.0f, float(texture->width), float(texture->height)});
}

void D3D8Renderer::drawImageCorners(::Texture* texture, PointF tl, PointF tr, PointF bl, PointF br) {
    if (!texture) {
        return;
    }
    drawImageCornersRegion(texture, tl, tr, bl, br,
                           RectF{0.0f, 0.0f, float(texture->width), float(texture->height)});
}

// Same flow as the corner version, but the corners come from rectCorners, which already includes
// the origin and half pixel shifts; adding them again would displace the image.
void D3D8Renderer::drawImageRectRegionColors(::Texture* texture, const ColorRGBA colours[4],
                                             const RectF& rect, const RectF& source) {
    if (!live() || !texture) {
        return;
    }
    bindTexture(texture, 3 * alphaOf(colours[0]) + alphaOf(colours[1]) < 1020);
    const RectCorners c = rectCorners(rect, m_originCopyX, m_originCopyY);
    texturedQuad2D(colours, c.tl, c.tr, c.bl, c.br, source.x * texture->uScale,
                   source.y * texture->vScale, (source.x + source.w) * texture->uScale,
                   (source.y + source.h) * texture->vScale);
}

void D3D8Renderer::drawImageRectRegionTinted(::Texture* texture, ColorRGBA colour, const RectF& rect,
                                             const RectF& source) {
    if (!live() || !texture) {
        return;
    }
    // Bind before drawing: texturedQuad2D submits at once and uses whatever texture and blend mode
    // are set at that moment.
    bindTexture(texture, alphaOf(colour) < 0xF5);
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    const RectCorners c = rectCorners(rect, m_originCopyX, m_originCopyY);
    texturedQuad2D(colours, c.tl, c.tr, c.bl, c.br, source.x * texture->uScale,
                   source.y * texture->vScale, (source.x + source.w) * texture->uScale,
                   (source.y + source.h) * texture->vScale);
}

void D3D8Renderer::drawImageRectRegion(::Texture* texture, const RectF& rect, const RectF& source) {
    if (!live() || !texture) {
        return;
    }
    bindTexture(texture, alpha < 245);
    const ColorRGBA p = plainColour();
    const ColorRGBA colours[4] = {p, p, p, p};
    const RectCorners c = rectCorners(rect, m_originCopyX, m_originCopyY);
    texturedQuad2D(colours, c.tl, c.tr, c.bl, c.br, source.x * texture->uScale,
                   source.y * texture->vScale, (source.x + source.w) * texture->uScale,
                   (source.y + source.h) * texture->vScale);
}

void D3D8Renderer::drawImageRectColors(::Texture* texture, const ColorRGBA colours[4],
                                       const RectF& rect) {
    if (!texture) {
        return;
    }
    // A source rectangle covering the full width and height selects the entire image, whatever
    // size rect has, so the image is stretched to fit.
    drawImageRectRegionColors(texture, colours, rect,
                              RectF{0.0f, 0.0f, float(texture->width), float(texture->height)});
}

void D3D8Renderer::drawImageRectTinted(::Texture* texture, ColorRGBA colour, const RectF& rect) {
    if (!texture) {
        return;
    }
    drawImageRectRegionTinted(texture, colour, rect,
                              RectF{0.0f, 0.0f, float(texture->width), float(texture->height)});
}

void D3D8Renderer::drawImageRect(::Texture* texture, const RectF& rect) {
    if (!texture) {
        return;
    }
    drawImageRectRegion(texture, rect,
                        RectF{0.0f, 0.0f, float(texture->width), float(texture->height)});
}

// Takes two opposite corners and explicit texture edges instead of rectangles. Swapping u0 and u1
// mirrors the image horizontally, swapping v0 and v1 vertically.
void D3D8Renderer::drawSpriteColors(::Texture* texture, const ColorRGBA colours[4], float x0,
                                    float y0, float x1, float y1, float u0, float v0, float u1,
                                    float v1) {
    if (!live() || !texture) {
        return;
    }
    bindTexture(texture, 3 * alphaOf(colours[0]) + alphaOf(colours[1]) < 1020);
    // Origin and half pixel are folded into one offset used for both corners, so the sprite keeps
    // its full x1 - x0 by y1 - y0 size.
    const float ox = m_originCopyX - kHalfPixel, oy = m_originCopyY - kHalfPixel;
    // The u and v arguments are in image units like the source rectangles elsewhere, hence the
    // scaling.
    texturedQuad2D(colours, {x0 + ox, y0 + oy}, {x1 + ox, y0 + oy}, {x0 + ox, y1 + oy},
                   {x1 + ox, y1 + oy}, u0 * texture->uScale, v0 * texture->vScale,
                   u1 * texture->uScale, v1 * texture->vScale);
}

void D3D8Renderer::drawSpriteTinted(::Texture* texture, ColorRGBA colour, float x0, float y0,
                                    float x1, float y1, float u0, float v0, float u1, float v1) {
    if (!live() || !texture) {
        return;
    }
    bindTexture(texture, alphaOf(colour) < 0xF5);
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    const float ox = m_originCopyX - kHalfPixel, oy = m_originCopyY - kHalfPixel;
    texturedQuad2D(colours, {x0 + ox, y0 + oy}, {x1 + ox, y0 + oy}, {x0 + ox, y1 + oy},
                   {x1 + ox, y1 + oy}, u0 * texture->uScale, v0 * texture->vScale,
                   u1 * texture->uScale, v1 * texture->vScale);
}

void D3D8Renderer::drawSprite(::Texture* texture, float x0, float y0, float x1, float y1, float u0,
                              float v0, float u1, float v1) {
    if (!live() || !texture) {
        return;
    }
    // Follows the alpha field, as the other image calls without a colour argument do.
    bindTexture(texture, alpha < 245);
    const ColorRGBA p = plainColour();
    const ColorRGBA colours[4] = {p, p, p, p};
    const float ox = m_originCopyX - kHalfPixel, oy = m_originCopyY - kHalfPixel;
    texturedQuad2D(colours, {x0 + ox, y0 + oy}, {x1 + ox, y0 + oy}, {x0 + ox, y1 + oy},
                   {x1 + ox, y1 + oy}, u0 * texture->uScale, v0 * texture->vScale,
                   u1 * texture->uScale, v1 * texture->vScale);
}

// ---- fills and 2D lines ----------------------------------------------------------------------

void D3D8Renderer::fillRectColors(const ColorRGBA colours[4], float x, float y, float w, float h) {
    if (!live()) {
        return;
    }
    // Fill vertices have no texture coordinates, so a texture left on stage 0 by an earlier image
    // would otherwise still take part in the colouring.
    unbindTexture();
    setBlendMode(alphaOf(colours[0]) < 245 ? kBlendAlpha : 0);
    // No half pixel shift here. With edges on whole numbers, x = 10 and w = 5 cover pixel columns
    // 10 to 14, because the left edge is included and the right edge is not.
    const float x0 = x + m_originCopyX, y0 = y + m_originCopyY;
    fillQuad2D(colours, x0, y0, x0 + w, y0 + h);
}

void D3D8Renderer::fillRectColor(ColorRGBA colour, float x, float y, float w, float h) {
    if (!live()) {
        return;
    }
    unbindTexture();
    // Uses the three-way test, so an alpha of exactly 0xF5 keeps the blend mode of the previous
    // draw.
    blendForColour(colour);
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    const float x0 = x + m_originCopyX, y0 = y + m_originCopyY;
    fillQuad2D(colours, x0, y0, x0 + w, y0 + h);
}

void D3D8Renderer::fillRect(float x, float y, float w, float h) {
    if (!live()) {
        return;
    }
    unbindTexture();
    // Here an alpha of 245 counts as opaque and selects mode 0, so the mode is set on every call,
    // unlike in fillRectColor.
    setBlendMode(alphaOf(color) < 245 ? kBlendAlpha : 0);
    const ColorRGBA colours[4] = {color, color, color, color};
    const float x0 = x + m_originCopyX, y0 = y + m_originCopyY;
    fillQuad2D(colours, x0, y0, x0 + w, y0 + h);
}

// Draws only; callers must have checked live(), removed the texture and chosen the blend mode.
void D3D8Renderer::line2D(ColorRGBA colour, float x0, float y0, float x1, float y1,
                          float lineWidth) {
    // Lines are moved up by half a pixel but not left, so only y carries kHalfPixel.
    const float ax = x0 + m_originCopyX, ay = y0 + m_originCopyY - kHalfPixel;
    const float bx = x1 + m_originCopyX, by = y1 + m_originCopyY - kHalfPixel;
    // Widths up to 1, including zero and negative ones, become a device line of two vertices.
    if (lineWidth <= 1.0f) {
        const D3D8Vertex2D v[2] = {{ax, ay, m_z2D, m_rhw2D, colour}, {bx, by, m_z2D, m_rhw2D, colour}};
        drawFromPool(m_pool2D, kFvf2D, v, 2, PrimitiveType::LineList, 1);
        return;
    }
    // The direction turned by 90 degrees, still as long as the line itself until it is scaled
    // below.
    float nx = -(by - ay);
    float ny = bx - ax;
    const float length = std::sqrt(nx * nx + ny * ny);
    // When both ends coincide the length is 0 and dividing would give invalid numbers. The offsets
    // then stay 0 and the quad collapses to a point with no area.
    if (length > 0.0f) {
        // Scales the normal to half the line width. A line from (0,0) to (10,0) with width 4 has
        // normal (0,10) and factor 4 / 2 / 10 = 0.2, giving an offset of 2. After the half pixel
        // shift its edges lie at y = 1.5 and y = -2.5.
        nx *= lineWidth / 2.0f / length;
        ny *= lineWidth / 2.0f / length;
    }
    // The vertices alternate between the two sides of the line to suit the strip. The ends are cut
    // square at the endpoints, so thick joined lines show a notch at their corners.
    const D3D8Vertex2D v[4] = {
        {ax + nx, ay + ny, m_z2D, m_rhw2D, colour},
        {ax - nx, ay - ny, m_z2D, m_rhw2D, colour},
        {bx + nx, by + ny, m_z2D, m_rhw2D, colour},
        {bx - nx, by - ny, m_z2D, m_rhw2D, colour},
    };
    drawFromPool(m_pool2D, kFvf2D, v, 4, PrimitiveType::TriangleStrip, 2);
}

void D3D8Renderer::drawLineColorWidth(ColorRGBA colour, float x0, float y0, float x1, float y1,
                                      float lineWidth) {
    if (!live()) {
        return;
    }
    // State is set before line2D because it submits its vertices immediately.
    unbindTexture();
    blendForColour(colour);
    line2D(colour, x0, y0, x1, y1, lineWidth);
}

void D3D8Renderer::drawLineColor(ColorRGBA colour, float x0, float y0, float x1, float y1) {
    drawLineColorWidth(colour, x0, y0, x1, y1, 1.0f);
}

void D3D8Renderer::drawLineWidth(float x0, float y0, float x1, float y1, float lineWidth) {
    if (!live()) {
        return;
    }
    unbindTexture();
    setBlendMode(alphaOf(color) < 245 ? kBlendAlpha : 0);
    line2D(color, x0, y0, x1, y1, lineWidth);
}

void D3D8Renderer::drawLine(float x0, float y0, float x1, float y1) {
    drawLineWidth(x0, y0, x1, y1, 1.0f);
}

// ---- 3D primitives ---------------------------------------------------------------------------

void D3D8Renderer::line3D(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0, const Vec3& p1) {
    unbindTexture();
    prepare3D();
    const D3D8Vertex3D v[2] = {{p0.x, p0.y, p0.z, colour0}, {p1.x, p1.y, p1.z, colour1}};
    drawFromPool(m_pool3D, kFvf3D, v, 2, PrimitiveType::LineList, 1);
}

// The width parameter is unnamed and ignored, so 3D lines have the same thickness whatever is
// passed.
void D3D8Renderer::drawLine3DColorsWidth(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                         const Vec3& p1, float) {
    drawLine3DColors(colour0, colour1, p0, p1);
}

void D3D8Renderer::drawLine3DWidth(ColorRGBA colour, const Vec3& p0, const Vec3& p1, float) {
    drawLine3D(colour, p0, p1);
}

void D3D8Renderer::drawLine3DColors(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                    const Vec3& p1) {
    if (!live()) {
        return;
    }
    // One translucent end is enough to blend the whole line, and mode 0 needs both ends above
    // alpha 0xF5. In between, for example with alphas 0xF5 and 0xFF, the current mode is kept.
    if (colour0 < 0xF5000000u || colour1 < 0xF5000000u) {
        setBlendMode(kBlendAlpha);
    } else if (colour0 > 0xF5FFFFFFu && colour1 > 0xF5FFFFFFu) {
        setBlendMode(0);
    }
    line3D(colour0, colour1, p0, p1);
}

void D3D8Renderer::drawLine3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1) {
    if (!live()) {
        return;
    }
    blendForColour(colour);
    line3D(colour, colour, p0, p1);
}

void D3D8Renderer::drawTriangle3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                                  const Vec3& p2) {
    if (!live()) {
        return;
    }
    blendForColour(colour);
    unbindTexture();
    prepare3D();
    const D3D8Vertex3D v[3] = {
        {p0.x, p0.y, p0.z, colour}, {p1.x, p1.y, p1.z, colour}, {p2.x, p2.y, p2.z, colour}};
    // A strip of three vertices is exactly one triangle, hence the primitive count of 1.
    drawFromPool(m_pool3D, kFvf3D, v, 3, PrimitiveType::TriangleStrip, 1);
}

// Points go in strip order: p0-p1 is one edge and p2-p3 the opposite one, running the same way.
// Points passed in order around the outline would cross over.
void D3D8Renderer::quad3D(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1,
                          const Vec3& p2, const Vec3& p3) {
    unbindTexture();
    prepare3D();
    const D3D8Vertex3D v[4] = {{p0.x, p0.y, p0.z, colours[0]},
                               {p1.x, p1.y, p1.z, colours[1]},
                               {p2.x, p2.y, p2.z, colours[2]},
                               {p3.x, p3.y, p3.z, colours[3]}};
    drawFromPool(m_pool3D, kFvf3D, v, 4, PrimitiveType::TriangleStrip, 2);
}

// Sets no blend mode itself, so the one in force applies; drawQuad3D derives it from its colour.
void D3D8Renderer::drawQuad3DColors(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1,
                                    const Vec3& p2, const Vec3& p3) {
    if (live()) {
        quad3D(colours, p0, p1, p2, p3);
    }
}

void D3D8Renderer::drawQuad3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                              const Vec3& p3) {
    if (!live()) {
        return;
    }
    blendForColour(colour);
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    quad3D(colours, p0, p1, p2, p3);
}

// Callers must have checked live() and the texture, which is dereferenced here without a test.
void D3D8Renderer::texturedQuad3D(const ColorRGBA colours[4], ::Texture* texture, const Vec3& p0,
                                  const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                  const UvRect& uv) {
    prepare3D();
    // Binds directly instead of through bindTexture, so the texture's own blend mode is used
    // whatever alpha the vertex colours have.
    texture->bind(0);
    // Makes stage 0 read the first coordinate set of the vertices unmodified. These states persist
    // on the device, so generated or transformed coordinates set up by earlier drawing would
    // otherwise distort the image.
    m_device->setTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    m_device->setTextureStageState(0, TextureStageState::TextureTransformFlags,
                                   kTextureTransformDisable);
    // uv is used as given, without uScale or vScale, so it must already be in texture coordinates.
    // p0 gets (u0,v0), p1 (u1,v0), p2 (u0,v1) and p3 (u1,v1).
    const D3D8Vertex3DTex v[4] = {{p0.x, p0.y, p0.z, colours[0], uv.u0, uv.v0},
                                  {p1.x, p1.y, p1.z, colours[1], uv.u1, uv.v0},
                                  {p2.x, p2.y, p2.z, colours[2], uv.u0, uv.v1},
                                  {p3.x, p3.y, p3.z, colours[3], uv.u1, uv.v1}};
    drawFromPool(m_pool3DTex, kFvf3DTex, v, 4, PrimitiveType::TriangleStrip, 2);
}

void D3D8Renderer::drawTexturedQuad3DColors(const ColorRGBA colours[4], ::Texture* texture,
                                            const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                            const Vec3& p3, const UvRect& uv) {
    if (live() && texture) {
        texturedQuad3D(colours, texture, p0, p1, p2, p3, uv);
    }
}

void D3D8Renderer::drawTexturedQuad3D(ColorRGBA colour, ::Texture* texture, const Vec3& p0,
                                      const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                      const UvRect& uv) {
    if (live() && texture) {
        const ColorRGBA colours[4] = {colour, colour, colour, colour};
        texturedQuad3D(colours, texture, p0, p1, p2, p3, uv);
    }
}

// ---- triangle batches ------------------------------------------------------------------------

void D3D8Renderer::beginTriangles(int count, ::Texture* texture) {
    if (!live() || count <= 0) {
        return;
    }
    // A batch still open is drawn first; otherwise its lock would never be released and its
    // triangles would be lost.
    if (m_batch) {
        endTriangles();
    }
    D3D8VertexBufferPool* pool = nullptr;
    if (texture) {
        texture->bind(0);
        pool = m_pool2DTex;
    } else {
        unbindTexture();
        pool = m_pool2D;
    }
    if (!pool) {
        return;
    }
    // Space for the full count is reserved at once, since the add calls cannot extend the lock.
    const PoolLock<void> lock = pool->lock(std::uint32_t(count) * 3);
    // On failure m_batch stays null, which makes the following add and end calls do nothing, so
    // callers need not check.
    if (!lock.data) {
        return;
    }
    m_batch = lock.data;
    m_batchFirst = lock.first;
    m_batchWritten = 0;
    m_batchCapacity = std::uint32_t(count) * 3;
    // Records which vertex layout and pool this batch uses; the add calls and endTriangles both
    // rely on it to treat the memory as the right type.
    m_batchTextured = texture != nullptr;
}

void D3D8Renderer::addTexturedTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                       float u0, float v0, float u1, float v1, float u2,
                                       float v2) {
    // Triangles beyond the count that was locked are dropped.
    if (!m_batch || m_batchWritten + 3 > m_batchCapacity) {
        return;
    }
    // Only the origin is added, without the half pixel shift of the image calls.
    const float ox = m_originCopyX, oy = m_originCopyY;
    if (m_batchTextured) {
        // The cast comes before the addition so that m_batchWritten counts whole vertices rather
        // than bytes.
        D3D8Vertex2DTex* v = static_cast<D3D8Vertex2DTex*>(m_batch) + m_batchWritten;
        // color is read for each triangle, so changing it between add calls colours triangles of
        // one batch differently. The u and v values are stored unscaled.
        v[0] = {x0 + ox, y0 + oy, m_z2D, m_rhw2D, color, u0, v0};
        v[1] = {x1 + ox, y1 + oy, m_z2D, m_rhw2D, color, u1, v1};
        v[2] = {x2 + ox, y2 + oy, m_z2D, m_rhw2D, color, u2, v2};
    } else {
        D3D8Vertex2D* v = static_cast<D3D8Vertex2D*>(m_batch) + m_batchWritten;
        v[0] = {x0 + ox, y0 + oy, m_z2D, m_rhw2D, color};
        v[1] = {x1 + ox, y1 + oy, m_z2D, m_rhw2D, color};
        v[2] = {x2 + ox, y2 + oy, m_z2D, m_rhw2D, color};
    }
    // Growing in steps of three keeps the count a multiple of 3, on which the division in
    // endTriangles depends.
    m_batchWritten += 3;
}

// In a textured batch all three vertices get coordinate (0,0), so the triangle takes its texture
// colour from that one spot.
void D3D8Renderer::addTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    addTexturedTriangle(x0, y0, x1, y1, x2, y2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

void D3D8Renderer::endTriangles() {
    if (!m_batch) {
        return;
    }
    D3D8VertexBufferPool* const pool = m_batchTextured ? m_pool2DTex : m_pool2D;
    // Must happen even when nothing will be drawn, because the pool has been locked since
    // beginTriangles.
    pool->unlock();
    // Cleared before the early return, so the batch is closed on every path and a second call does
    // nothing.
    m_batch = nullptr;
    if (m_batchWritten == 0 || !live()) {
        return;
    }
    const std::uint32_t fvf = m_batchTextured ? kFvf2DTex : kFvf2D;
    m_device->setStreamSource(0, pool->buffer, vertexStrideForFvf(fvf));
    m_device->setVertexFormat(fvf);
    // Draws only what was written. A batch opened for 10 triangles locks 30 vertices; after 4 add
    // calls m_batchWritten is 12 and 4 triangles are drawn, leaving the other 18 vertices
    // untouched.
    m_device->drawPrimitive(PrimitiveType::TriangleList, m_batchFirst, m_batchWritten / 3);
}
