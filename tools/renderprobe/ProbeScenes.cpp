#include "tools/renderprobe/ProbeScenes.h"

#include <cmath>
#include <cstdint>

#include "core/PixelImage.h"
#include "platform/Renderer.h"
#include "render/Texture.h"

namespace {

// Texture pixel from bytes R, G, B, A.
std::uint32_t texel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return a << 24 | b << 16 | g << 8 | r;
}

Texture* makeChecker() {
    Texture* texture = createTexture(64, 64, nullptr);
    if (!texture) {
        return nullptr;
    }
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const bool odd = ((x / 8) + (y / 8)) % 2 != 0;
            texture->pixels[y * 64 + x] = odd ? texel(240, 140, 20, 255) : texel(30, 60, 200, 255);
        }
    }
    // Written after the texture was made (a Direct3D 8 texture then already has its copy).
    texture->dirty = 1;
    return texture;
}

// Goes through setImage, as a decoded PNG would: the translucent flag gives blend mode 1.
Texture* makeDisc() {
    Texture* texture = createTexture();
    if (!texture) {
        return nullptr;
    }
    PixelImage image;
    image.width = 64;
    image.height = 64;
    image.flags = PixelImage::kFlagTranslucent;
    image.pixels = std::make_unique<std::uint32_t[]>(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float dx = (static_cast<float>(x) - 31.5f) / 32.0f;
            const float dy = (static_cast<float>(y) - 31.5f) / 32.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = d >= 1.0f ? 0.0f : 1.0f - d * d;
            image.pixels[y * 64 + x] = texel(255, 255, 200 + static_cast<std::uint32_t>(55.0f * a),
                                             static_cast<std::uint32_t>(255.0f * a));
        }
    }
    texture->setImage(image);
    return texture;
}

// Not a power of two: setImage pads it, and whole-image draws must show only the image.
Texture* makeGradient() {
    Texture* texture = createTexture();
    if (!texture) {
        return nullptr;
    }
    PixelImage image;
    image.width = 100;
    image.height = 60;
    image.pixels = std::make_unique<std::uint32_t[]>(100 * 60);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            image.pixels[y * 100 + x] = texel(static_cast<std::uint32_t>(x * 255 / 99),
                                              static_cast<std::uint32_t>(y * 255 / 59),
                                              static_cast<std::uint32_t>(255 - x * 255 / 99), 255);
        }
    }
    texture->setImage(image);
    return texture;
}

} // namespace

ProbeScenes::ProbeScenes()
    : m_checker(makeChecker()), m_disc(makeDisc()), m_gradient(makeGradient()) {}

ProbeScenes::~ProbeScenes() = default;

const std::vector<std::string>& ProbeScenes::names() {
    static const std::vector<std::string> kNames = {"2d_ops", "clear"};
    return kNames;
}

bool ProbeScenes::drawScene(const std::string& name, Renderer& renderer, int frame) {
    if (!m_checker || !m_disc || !m_gradient) {
        return false;
    }
    if (name == "2d_ops") {
        draw2dOps(renderer);
        return true;
    }
    if (name == "clear") {
        drawClear(renderer, frame);
        return true;
    }
    return false;
}

// A cleared frame with a bar that moves one step per frame, so successive frames differ.
void ProbeScenes::drawClear(Renderer& renderer, int frame) {
    renderer.clear(0xFF336699, kClearColor | kClearDepth);
    const float x = static_cast<float>((frame * 8) % 760);
    renderer.fillRectColor(0xFFFFCC00, x, 560.0f, 40.0f, 20.0f);
}

void ProbeScenes::draw2dOps(Renderer& r) {
    Texture* checker = m_checker.get();
    Texture* disc = m_disc.get();
    Texture* gradient = m_gradient.get();

    r.clear(0xFF203040, kClearColor | kClearDepth);

    // Stripes on the left, then a translucent white wash over everything drawn so far.
    for (int i = 0; i < 6; ++i) {
        r.fillRectColor(i % 2 ? 0xFF000000 : 0xFFFFFFFF, 0.0f, 400.0f + 20.0f * i, 12.0f, 20.0f);
    }
    r.clear(0x40FFFFFF, kClearColor);
    // The wash wrote the nearest depth everywhere; later drawing starts from a clear depth.
    r.clear(0xFF000000, kClearDepth);

    // Fills: one colour, four corner colours, the current colour, a translucent overlap.
    r.fillRectColor(0xFFE02020, 20.0f, 20.0f, 120.0f, 80.0f);
    const ColorRGBA corners[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    r.fillRectColors(corners, 160.0f, 20.0f, 160.0f, 80.0f);
    r.setColor(0xFF40C040);
    r.fillRect(340.0f, 20.0f, 100.0f, 80.0f);
    r.fillRectColor(0x80FFFFFF, 400.0f, 60.0f, 100.0f, 80.0f);

    // Sprites: plain, tinted quarter zoomed in, corner colours over a blended texture, and a
    // plain blended sprite at renderer alpha 160.
    r.drawSprite(checker, 20.0f, 130.0f, 84.0f, 194.0f, 0.0f, 0.0f, 64.0f, 64.0f);
    r.drawSpriteTinted(checker, 0xFFFF8080, 100.0f, 130.0f, 164.0f, 194.0f, 0.0f, 0.0f, 32.0f,
                       32.0f);
    const ColorRGBA discCorners[4] = {0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0xFFFFFF40};
    r.drawSpriteColors(disc, discCorners, 180.0f, 130.0f, 244.0f, 194.0f, 0.0f, 0.0f, 64.0f, 64.0f);
    r.alpha = 160;
    r.drawSprite(disc, 520.0f, 40.0f, 584.0f, 104.0f, 0.0f, 0.0f, 64.0f, 64.0f);
    r.alpha = 255;
    Renderer::drawTextureAt(disc, 0xFFFFFFFF, 600.0f, 40.0f);

    // Images: a padded image stretched into a rectangle, a tinted region, a free quad, a region
    // of a blended image on a free quad with corner colours.
    r.drawImageRect(gradient, RectF{280.0f, 130.0f, 200.0f, 120.0f});
    r.drawImageRectRegionTinted(checker, 0xFF80FF80, RectF{500.0f, 130.0f, 96.0f, 96.0f},
                                RectF{16.0f, 16.0f, 32.0f, 32.0f});
    r.drawImageCorners(checker, PointF{620.0f, 130.0f}, PointF{740.0f, 150.0f},
                       PointF{630.0f, 240.0f}, PointF{770.0f, 230.0f});
    r.drawImageCornersRegionColors(disc, discCorners, PointF{20.0f, 220.0f}, PointF{120.0f, 210.0f},
                                   PointF{30.0f, 260.0f}, PointF{130.0f, 270.0f},
                                   RectF{0.0f, 0.0f, 64.0f, 32.0f});
    r.drawImageRectColors(gradient, corners, RectF{150.0f, 210.0f, 100.0f, 60.0f});

    // Lines at widths 1 and 3, in a given and in the current colour.
    r.drawLineColor(0xFFFFFF00, 20.5f, 290.5f, 300.5f, 290.5f);
    r.drawLineColor(0xFFFFFF00, 20.5f, 300.5f, 300.5f, 360.5f);
    r.drawLineColorWidth(0xFF00FFFF, 20.0f, 320.0f, 300.0f, 380.0f, 3.0f);
    r.setColor(0xFFFF80FF);
    r.drawLine(320.5f, 290.5f, 320.5f, 380.5f);
    r.drawLineWidth(340.0f, 290.0f, 480.0f, 380.0f, 3.0f);

    // Triangle batches: untextured in the current colour, textured with coordinates.
    r.setColor(0xFFFF00FF);
    r.beginTriangles(2, nullptr);
    r.addTriangle(500.0f, 290.0f, 560.0f, 290.0f, 500.0f, 350.0f);
    r.addTriangle(570.0f, 300.0f, 570.0f, 380.0f, 510.0f, 380.0f);
    r.endTriangles();
    r.setColor(0xFFFFFFFF);
    r.beginTriangles(1, checker);
    r.addTexturedTriangle(590.0f, 290.0f, 690.0f, 290.0f, 590.0f, 390.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                          0.0f, 1.0f);
    r.endTriangles();

    // 3D primitives in the 2D frame (eye-space z behind the 2D plane).
    r.drawTriangle3D(0xFF00FF80, Vec3{700.0f, 290.0f, -5.0f}, Vec3{780.0f, 300.0f, -5.0f},
                     Vec3{720.0f, 380.0f, -5.0f});
    r.drawQuad3DColors(corners, Vec3{20.0f, 400.0f, -5.0f}, Vec3{140.0f, 400.0f, -5.0f},
                       Vec3{20.0f, 460.0f, -5.0f}, Vec3{140.0f, 460.0f, -5.0f});
    r.drawLine3DColors(0xFFFF0000, 0xFF0000FF, Vec3{160.5f, 400.5f, -5.0f},
                       Vec3{300.5f, 460.5f, -5.0f});
    r.drawTexturedQuad3D(0xFFFFFFFF, checker, Vec3{320.0f, 400.0f, -5.0f},
                         Vec3{400.0f, 400.0f, -5.0f}, Vec3{320.0f, 460.0f, -5.0f},
                         Vec3{400.0f, 460.0f, -5.0f}, UvRect{0.0f, 0.0f, 2.0f, 1.0f});

    // A moved origin: the same fill lands 20 pixels to the right.
    r.moveOrigin(20.0f, 0.0f);
    r.fillRectColor(0xFFC08000, 400.0f, 400.0f, 60.0f, 60.0f);
    r.moveOrigin(-20.0f, 0.0f);

    // A clip rectangle cuts a large corner-coloured fill and a sprite.
    r.setClipRect(560, 420, 200, 120);
    r.fillRectColors(corners, 500.0f, 380.0f, 320.0f, 220.0f);
    r.drawSprite(checker, 720.0f, 500.0f, 800.0f, 580.0f, 0.0f, 0.0f, 64.0f, 64.0f);
    r.setClipRect(0, 0, static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height));

    // Depth: a far fill behind a near one does not show through it.
    r.setDepth(0.0f);
    r.fillRectColor(0xFF8080FF, 20.0f, 480.0f, 100.0f, 60.0f);
    r.setDepth(50.0f);
    r.fillRectColor(0xFFFF8000, 60.0f, 500.0f, 100.0f, 60.0f);
    r.setDepth(0.0f);
}
