// The block textures as the generator paints them: the names the loader and the material name
// hashes depend on, sizes a texture accepts, the halves of two-texture pictures, cut-outs only
// where the catalogue expects them, and the same bytes on every run.
#include "level/draw/BlockCatalogue.h"

#include "core/PixelImage.h"
#include "render/GLRenderer.h"
#include "scene/RenderMaterial.h"
#include "tools/blocktextures/parts/TexturePainter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool hasTransparency(const std::vector<std::uint32_t>& pixels) {
    for (const std::uint32_t p : pixels)
        if ((p >> 24) < 240)
            return true;
    return false;
}

TEST(BlockTextures, NamesSizesAndCutOuts) {
    const std::vector<NamedTexture> textures = paintAllTextures();
    const std::vector<const char*>& names = blockTextureNames();
    ASSERT_EQ(textures.size(), names.size() + 3);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i];
        const NamedTexture& t = textures[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(t.path, "block_textures/" + name + ".png");
        EXPECT_TRUE(isPowerOfTwo(t.canvas.width()) && isPowerOfTwo(t.canvas.height()));
        EXPECT_GE(t.canvas.height(), 16);
        const bool two = name.size() > 5 && name.substr(name.size() - 5) == "_2tex";
        EXPECT_EQ(t.canvas.width(), two ? 2 * t.canvas.height() : t.canvas.height());
        if (two) {
            // The side picture on the left, the top picture on the right: different pictures.
            const std::vector<std::uint32_t> p = t.canvas.pixels();
            const int w = t.canvas.width();
            int differing = 0;
            for (int y = 0; y < t.canvas.height(); ++y)
                for (int x = 0; x < w / 2; ++x)
                    differing += p[std::size_t(y * w + x)] != p[std::size_t(y * w + x + w / 2)];
            EXPECT_GT(differing, w * t.canvas.height() / 8);
        }
        const bool cutOut = name == "web" || name == "framework";
        EXPECT_EQ(hasTransparency(t.canvas.pixels()), cutOut);
    }
    EXPECT_EQ(textures[names.size()].path, "images/env1.png");
    EXPECT_EQ(textures[names.size() + 1].path, "images/scrolly_water.png");
    EXPECT_EQ(textures[names.size() + 2].path, "images/slats.png");

    // Level files store fingerprints of these pixels: a second painting is identical.
    const std::vector<NamedTexture> again = paintAllTextures();
    for (std::size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(textures[i].canvas.pixels(), again[i].canvas.pixels()) << textures[i].path;
}

// The catalogue over the painted textures: cut-outs get alpha test and two sides (the web
// without the two sides) and everything else the plain lit flags.
TEST(BlockTextures, CatalogueMaterialsOverThePaintedTextures) {
    GLRenderer renderer(800, 600);
    std::vector<Ref<ModelTexture>> holders;
    BlockCatalogueAssets assets;
    assets.shapeMesh = [](std::uint16_t) { return nullptr; };
    for (const NamedTexture& t : paintAllTextures()) {
        PixelImage image;
        image.width = t.canvas.width();
        image.height = t.canvas.height();
        const std::vector<std::uint32_t> pixels = t.canvas.pixels();
        image.pixels = std::make_unique<std::uint32_t[]>(pixels.size());
        std::copy(pixels.begin(), pixels.end(), image.pixels.get());
        if (hasTransparency(pixels))
            image.flags |= PixelImage::kFlagTranslucent;
        holders.emplace_back(new ModelTexture);
        ASSERT_TRUE(holders.back()->setImage(image)) << t.path;
    }
    for (int i = 0; i < kBlockTextureCount; ++i)
        assets.blockTextures.push_back(holders[std::size_t(i)].get());
    BlockCatalogue catalogue;
    for (int i = 0; i < kBlockTextureCount; ++i) {
        const auto& row = blockTextureNames();
        const bool two = std::string(row[std::size_t(i)]).find("_2tex") != std::string::npos;
        BlockMaterial& m = catalogue.createBlockMaterial(assets.blockTextures[std::size_t(i)], i + 1,
                                                         two, true, u"x", 0);
        const std::string name = row[std::size_t(i)];
        const std::uint32_t flags = m.renderMaterial->flags;
        EXPECT_EQ(flags, name == "web" || name == "framework" ? 0x431u : 0x11u) << name;
        EXPECT_NE(m.fingerprint, 0) << name;
    }
}

} // namespace
