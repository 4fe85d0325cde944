// The drawing operations of the OpenGL renderer, all in immediate mode.

#include "render/GLRenderer.h"
#include "render/GLRenderer_local.h"
#include "render/Texture.h"

using namespace glbackend;

namespace {

// 2D vertices lie at eye-space z -(depth + 1); the origin is in the model-view matrix.
struct Vertex2D {
    // Multiplies x and y but leaves z alone: with scale 2 and depth 3, the point (10, 5) goes out
    // as (20, 10, -4).
    float scale;
    float z;
    void operator()(float x, float y) const { glVertex3f(x * scale, y * scale, z); }
};

// Applies neither scale nor depth, unlike Vertex2D, so 3D points are placed by the current
// matrices alone.
void vertex3D(const Vec3& p) {
    glVertex3f(p.x, p.y, p.z);
}

} // namespace

// Puts the renderer's alpha above full white, so images drawn without a tint still follow alpha:
// 128 gives 0x80FFFFFF. The cast comes first so that the shift is done in the colour type.
ColorRGBA GLRenderer::plainColour() const {
    return static_cast<ColorRGBA>(alpha) << 24 | 0xFFFFFFu;
}

// Makes a texture current for 2D drawing and skips OpenGL calls whose effect is already in place.
// A null currentTexture stands for GL_TEXTURE_2D being disabled, and a textureBlendState of 0 for
// blending being off. The texture must not be null, and the call must come before glBegin, because
// OpenGL allows neither binding nor enabling between glBegin and glEnd.
void GLRenderer::useTexture2D(Texture* texture) {
    // A texture last bound by useTexture3D is bound again here even if it is the same one.
    if (texture != currentTexture || m_textureFor3D) {
        m_textureFor3D = false;
        if (!currentTexture) {
            glEnable(GL_TEXTURE_2D);
        }
        texture->bind(0);
        currentTexture = texture;
    }
    // Tested even when nothing was bound, so a blend mode changed on the current texture still
    // takes effect.
    if (texture->blendMode != textureBlendState) {
        textureBlendState = texture->blendMode;
        if (texture->blendMode != 0) {
            glEnable(GL_BLEND);
            setBlendMode(texture->blendMode);
        } else {
            glDisable(GL_BLEND);
        }
    }
}

// The 3D counterpart of useTexture2D. It does not consult textureBlendState: the blend mode is set
// again on each call, either inside bind() or directly.
void GLRenderer::useTexture3D(Texture* texture) {
    // A dirty texture is bound again even while it is current, because changed pixels are uploaded
    // inside bind().
    if (texture != currentTexture || !m_textureFor3D || texture->dirty) {
        if (!currentTexture) {
            glEnable(GL_TEXTURE_2D);
        }
        texture->bind(0);
        currentTexture = texture;
        m_textureFor3D = true;
    } else {
        // What binding it again would do besides binding.
        setBlendMode(texture->blendMode);
    }
}

// Prepares a 2D draw without a texture. A translucent line after a textured draw first resets
// blending and then gets plain source-alpha blending from the last test. A translucent fill keeps
// whatever blending the texture left on: after a texture with blend mode 2, a fill with alpha 128
// is still drawn with mode 2.
void GLRenderer::useUntextured2D(ColorRGBA colour, bool line) {
    if (currentTexture) {
        glDisable(GL_TEXTURE_2D);
        currentTexture = nullptr;
        if (line || alphaOf(colour) == 255) {
            glDisable(GL_BLEND);
            textureBlendState = 0;
        }
    }
    // Blending is turned on only from the off state. An opaque colour passes by, since it needs no
    // blending; if source-alpha blending is already on, alpha 255 covers the background anyway.
    if (textureBlendState == 0 && alphaOf(colour) != 255) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        textureBlendState = 1;
    }
}

// Leaves blending as the previous draw set it. Clearing currentTexture makes the next textured
// draw enable GL_TEXTURE_2D and bind again.
void GLRenderer::useUntextured3D() {
    glDisable(GL_TEXTURE_2D);
    currentTexture = nullptr;
}

// Multiplies texel positions by the texture's own scales: with a uScale of 1/128, texel 64 becomes
// 0.5. It reads the texture without a test, so callers check for null first.
GLRenderer::QuadUv GLRenderer::texelsToUv(const Texture* texture, float u0, float v0, float u1,
                                          float v1) const {
    return QuadUv{u0 * texture->uScale, v0 * texture->vScale, u1 * texture->uScale,
                  v1 * texture->vScale};
}

// The far edges come from the image size instead of a fixed 1, since the uploaded image is the
// padded one: a width of 100 with a uScale of 1/128 ends at 0.78125.
GLRenderer::QuadUv GLRenderer::wholeImageUv(const Texture* texture) const {
    return texelsToUv(texture, 0.0f, 0.0f, static_cast<float>(texture->width),
                      static_cast<float>(texture->height));
}

// Turns position and size into two edges before scaling: x 16 with w 32 covers texels 16 to 48.
GLRenderer::QuadUv GLRenderer::sourceUv(const Texture* texture, const RectF& source) const {
    return texelsToUv(texture, source.x, source.y, source.x + source.w, source.y + source.h);
}

// Common end of the single-colour 2D image methods. The corners arrive row by row, top left, top
// right, bottom left, bottom right, and uv must already be in OpenGL texture coordinates.
void GLRenderer::texturedQuad2D(Texture* texture, ColorRGBA colour, PointF tl, PointF tr, PointF bl,
                                PointF br, const QuadUv& uv) {
    if (!inFrame() || !texture) {
        return;
    }
    useTexture2D(texture);
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    sendColour(colour);
    // GL_QUADS needs its corners in order around the edge, so the bottom right is sent before the
    // bottom left; the argument order would give a crossed shape.
    glBegin(GL_QUADS);
    glTexCoord2f(uv.u0, uv.v0);
    vertex(tl.x, tl.y);
    glTexCoord2f(uv.u1, uv.v0);
    vertex(tr.x, tr.y);
    glTexCoord2f(uv.u1, uv.v1);
    vertex(br.x, br.y);
    glTexCoord2f(uv.u0, uv.v1);
    vertex(bl.x, bl.y);
    glEnd();
}

// Common end of the 2D image methods with a colour per corner. colours must hold four entries in
// the order of the corner arguments: top left, top right, bottom left, bottom right.
void GLRenderer::texturedQuad2DColors(Texture* texture, const ColorRGBA colours[4], PointF tl,
                                      PointF tr, PointF bl, PointF br, const QuadUv& uv) {
    if (!inFrame() || !texture || !colours) {
        return;
    }
    useTexture2D(texture);
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    // A strip takes the corners in argument order and forms two triangles that share the edge from
    // top right to bottom left.
    glBegin(GL_TRIANGLE_STRIP);
    // Colour and texture coordinate must precede their vertex, because OpenGL attaches the current
    // values to a vertex when it is sent.
    sendColour(colours[0]);
    glTexCoord2f(uv.u0, uv.v0);
    vertex(tl.x, tl.y);
    sendColour(colours[1]);
    glTexCoord2f(uv.u1, uv.v0);
    vertex(tr.x, tr.y);
    sendColour(colours[2]);
    glTexCoord2f(uv.u0, uv.v1);
    vertex(bl.x, bl.y);
    sendColour(colours[3]);
    glTexCoord2f(uv.u1, uv.v1);
    vertex(br.x, br.y);
    glEnd();
}

namespace {

struct RectCorners {
    PointF tl, tr, bl, br;
};

// A rectangle at (10, 20) with size 30 by 40 gets its bottom right corner at (40, 60). A negative
// width or height is not corrected and swaps the sides.
RectCorners cornersOf(const RectF& r) {
    return RectCorners{{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}};
}

// Takes two opposite corners, so x1 and y1 are positions and not a size.
RectCorners cornersOf(float x0, float y0, float x1, float y1) {
    return RectCorners{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
}

} // namespace

void GLRenderer::drawImageCornersRegionColors(Texture* texture, const ColorRGBA colours[4],
                                              PointF tl, PointF tr, PointF bl, PointF br,
                                              const RectF& source) {
    // The null test is needed here although texturedQuad2DColors has one too, because sourceUv
    // reads the texture before that call. The other 2D image methods test first for the same
    // reason.
    if (!texture) {
        return;
    }
    texturedQuad2DColors(texture, colours, tl, tr, bl, br, sourceUv(texture, source));
}

void GLRenderer::drawImageCornersRegionTinted(Texture* texture, ColorRGBA colour, PointF tl,
                                              PointF tr, PointF bl, PointF br,
                                              const RectF& source) {
    if (!texture) {
        return;
    }
    texturedQuad2D(texture, colour, tl, tr, bl, br, sourceUv(texture, source));
}

// source is given in texels, while the four corners are free points, so the image can be skewed or
// turned.
void GLRenderer::drawImageCornersRegion(Texture* texture, PointF tl, PointF tr, PointF bl,
                                        PointF br, const RectF& source) {
    if (!texture) {
        return;
    }
    texturedQuad2D(texture, plainColour(), tl, tr, bl, br, sourceUv(texture, source));
}

void GLRenderer::drawImageCornersColors(Texture* texture, const ColorRGBA colours[4], PointF tl,
                                        PointF tr, PointF bl, PointF br) {
    if (!texture) {
        return;
    }
    texturedQuad2DColors(texture, colours, tl, tr, bl, br, wholeImageUv(texture));
}

void GLRenderer::drawImageCornersTinted(Texture* texture, ColorRGBA colour, PointF tl, PointF tr,
                                        PointF bl, PointF br) {
    if (!texture) {
        return;
    }
    texturedQuad2D(texture, colour, tl, tr, bl, br, wholeImageUv(texture));
}

void GLRenderer::drawImageCorners(Texture* texture, PointF tl, PointF tr, PointF bl, PointF br) {
    if (!texture) {
        return;
    }
    texturedQuad2D(texture, plainColour(), tl, tr, bl, br, wholeImageUv(texture));
}

void GLRenderer::drawImageRectRegionColors(Texture* texture, const ColorRGBA colours[4],
                                           const RectF& rect, const RectF& source) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(rect);
    texturedQuad2DColors(texture, colours, c.tl, c.tr, c.bl, c.br, sourceUv(texture, source));
}

void GLRenderer::drawImageRectRegionTinted(Texture* texture, ColorRGBA colour, const RectF& rect,
                                           const RectF& source) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(rect);
    texturedQuad2D(texture, colour, c.tl, c.tr, c.bl, c.br, sourceUv(texture, source));
}

void GLRenderer::drawImageRectRegion(Texture* texture, const RectF& rect, const RectF& source) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(rect);
    texturedQuad2D(texture, plainColour(), c.tl, c.tr, c.bl, c.br, sourceUv(texture, source));
}

void GLRenderer::drawImageRectColors(Texture* texture, const ColorRGBA colours[4],
                                     const RectF& rect) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(rect);
    texturedQuad2DColors(texture, colours, c.tl, c.tr, c.bl, c.br, wholeImageUv(texture));
}

void GLRenderer::drawImageRectTinted(Texture* texture, ColorRGBA colour, const RectF& rect) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(rect);
    texturedQuad2D(texture, colour, c.tl, c.tr, c.bl, c.br, wholeImageUv(texture));
}

void GLRenderer::drawImageRect(Texture* texture, const RectF& rect) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(rect);
    texturedQuad2D(texture, plainColour(), c.tl, c.tr, c.bl, c.br, wholeImageUv(texture));
}

// Takes both the target and the image part as opposite edges, the latter in texels: u0 16 and u1
// 48 show 32 texels across.
void GLRenderer::drawSpriteColors(Texture* texture, const ColorRGBA colours[4], float x0, float y0,
                                  float x1, float y1, float u0, float v0, float u1, float v1) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(x0, y0, x1, y1);
    texturedQuad2DColors(texture, colours, c.tl, c.tr, c.bl, c.br,
                         texelsToUv(texture, u0, v0, u1, v1));
}

void GLRenderer::drawSpriteTinted(Texture* texture, ColorRGBA colour, float x0, float y0, float x1,
                                  float y1, float u0, float v0, float u1, float v1) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(x0, y0, x1, y1);
    texturedQuad2D(texture, colour, c.tl, c.tr, c.bl, c.br, texelsToUv(texture, u0, v0, u1, v1));
}

void GLRenderer::drawSprite(Texture* texture, float x0, float y0, float x1, float y1, float u0,
                            float v0, float u1, float v1) {
    if (!texture) {
        return;
    }
    const RectCorners c = cornersOf(x0, y0, x1, y1);
    texturedQuad2D(texture, plainColour(), c.tl, c.tr, c.bl, c.br,
                   texelsToUv(texture, u0, v0, u1, v1));
}

void GLRenderer::fillRectColors(const ColorRGBA colours[4], float x, float y, float w, float h) {
    if (!inFrame() || !colours) {
        return;
    }
    useUntextured2D(colours[0], false);
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    // The strip runs row by row, so colours holds top left, top right, bottom left and bottom
    // right, as for images.
    glBegin(GL_TRIANGLE_STRIP);
    sendColour(colours[0]);
    vertex(x, y);
    sendColour(colours[1]);
    vertex(x + w, y);
    sendColour(colours[2]);
    vertex(x, y + h);
    sendColour(colours[3]);
    vertex(x + w, y + h);
    glEnd();
}

void GLRenderer::fillRectColor(ColorRGBA colour, float x, float y, float w, float h) {
    if (!inFrame()) {
        return;
    }
    useUntextured2D(colour, false);
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    sendColour(colour);
    glBegin(GL_QUADS);
    vertex(x, y);
    vertex(x + w, y);
    vertex(x + w, y + h);
    vertex(x, y + h);
    glEnd();
}

// Uses the renderer's color with the alpha stored in it; the separate alpha that plainColour()
// reads plays no part here.
void GLRenderer::fillRect(float x, float y, float w, float h) {
    fillRectColor(color, x, y, w, h);
}

// Common end of the 2D line methods. scale and depth apply to the end points, but lineWidth goes
// to OpenGL unscaled.
void GLRenderer::line2D(ColorRGBA colour, float x0, float y0, float x1, float y1, float lineWidth) {
    if (!inFrame()) {
        return;
    }
    useUntextured2D(colour, true);
    // Width 1 is the resting state, so thin lines skip the width and smoothing calls altogether.
    const bool wide = lineWidth != 1.0f;
    if (wide) {
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(lineWidth);
    }
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    sendColour(colour);
    glBegin(GL_LINES);
    vertex(x0, y0);
    vertex(x1, y1);
    glEnd();
    // Thin lines set no width of their own and rely on this reset; without it they would inherit
    // the last wide line's width and smoothing.
    if (wide) {
        glLineWidth(1.0f);
        glDisable(GL_LINE_SMOOTH);
    }
}

void GLRenderer::drawLineColorWidth(ColorRGBA colour, float x0, float y0, float x1, float y1,
                                    float lineWidth) {
    line2D(colour, x0, y0, x1, y1, lineWidth);
}

void GLRenderer::drawLineColor(ColorRGBA colour, float x0, float y0, float x1, float y1) {
    line2D(colour, x0, y0, x1, y1, 1.0f);
}

void GLRenderer::drawLineWidth(float x0, float y0, float x1, float y1, float lineWidth) {
    line2D(color, x0, y0, x1, y1, lineWidth);
}

void GLRenderer::drawLine(float x0, float y0, float x1, float y1) {
    line2D(color, x0, y0, x1, y1, 1.0f);
}

// Common end of the 3D line methods, with one colour for each end point. Blending stays as earlier
// draws left it, and the width is handled as in line2D.
void GLRenderer::line3D(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0, const Vec3& p1,
                        float lineWidth) {
    if (!inFrame()) {
        return;
    }
    useUntextured3D();
    const bool wide = lineWidth != 1.0f;
    if (wide) {
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(lineWidth);
    }
    glBegin(GL_LINES);
    sendColour(colour0);
    vertex3D(p0);
    sendColour(colour1);
    vertex3D(p1);
    glEnd();
    if (wide) {
        glLineWidth(1.0f);
        glDisable(GL_LINE_SMOOTH);
    }
}

void GLRenderer::drawLine3DColorsWidth(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                       const Vec3& p1, float lineWidth) {
    line3D(colour0, colour1, p0, p1, lineWidth);
}

void GLRenderer::drawLine3DWidth(ColorRGBA colour, const Vec3& p0, const Vec3& p1,
                                 float lineWidth) {
    line3D(colour, colour, p0, p1, lineWidth);
}

void GLRenderer::drawLine3DColors(ColorRGBA colour0, ColorRGBA colour1, const Vec3& p0,
                                  const Vec3& p1) {
    line3D(colour0, colour1, p0, p1, 1.0f);
}

void GLRenderer::drawLine3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1) {
    line3D(colour, colour, p0, p1, 1.0f);
}

// Sends the colour once, and it holds for all three vertices.
void GLRenderer::drawTriangle3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    if (!inFrame()) {
        return;
    }
    useUntextured3D();
    glBegin(GL_TRIANGLES);
    sendColour(colour);
    vertex3D(p0);
    vertex3D(p1);
    vertex3D(p2);
    glEnd();
}

// The points go row by row and not around the edge, with p3 opposite p0: for a unit square, (0,0),
// (1,0), (0,1), (1,1). Both triangles of the strip share the edge from p1 to p2.
void GLRenderer::drawQuad3DColors(const ColorRGBA colours[4], const Vec3& p0, const Vec3& p1,
                                  const Vec3& p2, const Vec3& p3) {
    if (!inFrame() || !colours) {
        return;
    }
    useUntextured3D();
    glBegin(GL_TRIANGLE_STRIP);
    sendColour(colours[0]);
    vertex3D(p0);
    sendColour(colours[1]);
    vertex3D(p1);
    sendColour(colours[2]);
    vertex3D(p2);
    sendColour(colours[3]);
    vertex3D(p3);
    glEnd();
}

void GLRenderer::drawQuad3D(ColorRGBA colour, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                            const Vec3& p3) {
    // Repeating the colour lets the four-colour method do the work, including its inFrame() test.
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    drawQuad3DColors(colours, p0, p1, p2, p3);
}

// uv goes to OpenGL unchanged, so it must hold texture coordinates and not texels as in the 2D
// image methods. p0 gets (u0, v0) and p3 gets (u1, v1).
void GLRenderer::drawTexturedQuad3DColors(const ColorRGBA colours[4], Texture* texture,
                                          const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                          const Vec3& p3, const UvRect& uv) {
    if (!inFrame() || !texture || !colours) {
        return;
    }
    useTexture3D(texture);
    glBegin(GL_TRIANGLE_STRIP);
    sendColour(colours[0]);
    glTexCoord2f(uv.u0, uv.v0);
    vertex3D(p0);
    sendColour(colours[1]);
    glTexCoord2f(uv.u1, uv.v0);
    vertex3D(p1);
    sendColour(colours[2]);
    glTexCoord2f(uv.u0, uv.v1);
    vertex3D(p2);
    sendColour(colours[3]);
    glTexCoord2f(uv.u1, uv.v1);
    vertex3D(p3);
    glEnd();
}

void GLRenderer::drawTexturedQuad3D(ColorRGBA colour, Texture* texture, const Vec3& p0,
                                    const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                    const UvRect& uv) {
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    drawTexturedQuad3DColors(colours, texture, p0, p1, p2, p3, uv);
}

// Opens a glBegin that stays open across calls until endTriangles(). In between, only the two add
// methods belong here, since the other draws change state or call glBegin themselves. A second
// call while a batch is open is ignored, and if inFrame() is false no batch opens, so later add
// and end calls do nothing.
void GLRenderer::beginTriangles(int count, Texture* texture) {
    if (!inFrame() || m_batchOpen) {
        return;
    }
    m_batchTexture = texture;
    if (texture) {
        useTexture2D(texture);
    } else {
        glDisable(GL_TEXTURE_2D);
        currentTexture = nullptr;
    }
    m_batchOpen = true;
    // A negative count becomes 0, which opens a batch that drops each triangle.
    m_batchCapacity = count > 0 ? count : 0;
    m_batchAdded = 0;
    glBegin(GL_TRIANGLES);
    // One colour serves the whole batch; the add methods send none.
    sendColour(color);
}

// Texture coordinates are passed on unscaled, so they must not be texels. scale and depth are read
// again for each triangle.
void GLRenderer::addTexturedTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                     float u0, float v0, float u1, float v1, float u2, float v2) {
    // A batch holds what it was opened for; more triangles are dropped.
    if (!m_batchOpen || m_batchAdded >= m_batchCapacity) {
        return;
    }
    // Counted before sending: in a batch opened for 2, the third call finds 2 already added and
    // returns.
    ++m_batchAdded;
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    glTexCoord2f(u0, v0);
    vertex(x0, y0);
    glTexCoord2f(u1, v1);
    vertex(x1, y1);
    glTexCoord2f(u2, v2);
    vertex(x2, y2);
}

void GLRenderer::addTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    if (!m_batchOpen || m_batchAdded >= m_batchCapacity) {
        return;
    }
    // A textured batch needs a coordinate for each vertex, or the previous triangle's last one
    // would carry over. The return keeps the triangle from being counted twice, as the called
    // method counts it.
    if (m_batchTexture) {
        addTexturedTriangle(x0, y0, x1, y1, x2, y2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    ++m_batchAdded;
    const Vertex2D vertex{scale, -(depth + 1.0f)};
    vertex(x0, y0);
    vertex(x1, y1);
    vertex(x2, y2);
}

// Must follow each successful beginTriangles(). Without an open batch it returns, because a glEnd
// with no glBegin is an OpenGL error.
void GLRenderer::endTriangles() {
    if (!m_batchOpen) {
        return;
    }
    glEnd();
    m_batchOpen = false;
    m_batchTexture = nullptr;
    m_batchCapacity = 0;
    m_batchAdded = 0;
}
