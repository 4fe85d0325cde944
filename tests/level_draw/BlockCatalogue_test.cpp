// The block catalogue: its tables, the name hash, fingerprints and texel samples, id
// resolution, user textures, and the meshes of every type over the generated model (gameplay's
// hulls over them are checked with the levels, tests/levels_play).
#include "level/draw/BlockCatalogue.h"

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Model.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "tools/blockmodels/parts/BlockShapes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A texture holder of w x h pixels filled by fill(x, y), of the current renderer's class.
Ref<ModelTexture> makeTexture(int w, int h, std::uint32_t (*fill)(int, int)) {
    PixelImage image;
    image.width = w;
    image.height = h;
    image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = fill(x, y);
            image.pixels[std::size_t(y * w + x)] = p;
            // A single pixel with alpha below 240 marks the whole image as translucent. Of the
            // fill functions here only holes reaches that, with alpha 0; the others are opaque.
            if ((p >> 24) < 240)
                image.flags |= PixelImage::kFlagTranslucent;
        }
    Ref<ModelTexture> texture(new ModelTexture);
    // A helper that returns a value cannot use ASSERT, which leaves the function with a bare
    // return, so a failure is recorded and the texture is returned anyway.
    EXPECT_TRUE(texture->setImage(image));
    return texture;
}

// Each channel grows at its own rate and wraps at 256, so neighbouring pixels differ and samples
// from different places can be told apart. Pixel (2, 1) is 0xFF070603.
std::uint32_t gradient(int x, int y) {
    return 0xFF000000u | std::uint32_t(y * 7 & 0xFF) << 16 | std::uint32_t(x * 3 & 0xFF) << 8 |
           std::uint32_t((x + y) & 0xFF);
}
// Clears every fourth pixel along a row, shifted by one from row to row.
std::uint32_t holes(int x, int y) { return (x + y) % 4 == 0 ? 0x00000000u : 0xFF808080u; }
std::uint32_t white(int, int) { return 0xFFFFFFFFu; }

// The generated model read back, with textures for every material.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model goes through its file format, written to bytes and read back, so the tests
        // cover the reader too. A failed ASSERT in SetUp keeps the test body from running without
        // a model.
        const std::vector<std::uint8_t> bytes = writeGd(makeThemesModel());
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        ASSERT_TRUE(model.read(stream));
        // Index i belongs to material id i + 1. Index 48 is therefore material 49, "white", and
        // index 47 is material 48, the only one with transparent pixels.
        for (int i = 0; i < kBlockTextureCount; ++i)
            textures.push_back(i == 48 ? makeTexture(16, 16, white)
                               : i == 47 ? makeTexture(16, 16, holes)
                                         : makeTexture(32, 16, gradient));
        env1 = makeTexture(32, 32, gradient);
        water = makeTexture(32, 32, gradient);
    }

    // The result borrows: it holds raw texture pointers and a lambda that refers to this fixture,
    // so it must not be used after the fixture is gone.
    BlockCatalogueAssets assets(const std::string& userFolder = "") {
        BlockCatalogueAssets a;
        a.shapeMesh = [this](std::uint16_t id) { return model.findExport(id, false); };
        for (const auto& t : textures)
            a.blockTextures.push_back(t.get());
        a.env1 = env1.get();
        a.scrollyWater = water.get();
        a.userTextureFolder = userFolder;
        return a;
    }

    // Model files read into OpenGL vertex buffers; nothing here needs a device.
    GLRenderer renderer{800, 600};
    // Members are destroyed in reverse order, so the textures and this model go before the
    // renderer declared above them.
    Model model;
    std::vector<Ref<ModelTexture>> textures;
    Ref<ModelTexture> env1;
    Ref<ModelTexture> water;
};

TEST_F(CatalogueTest, TypesFollowTheTableWithMeshesAndCopies) {
    BlockCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.build(assets(), error)) << error;
    ASSERT_EQ(catalogue.blockTypeCount(), kBlockTypeCount);
    // The order matters, since blockTypeAt(i) is compared with entry i. The lookup below is
    // unchecked, so a new block type needs its id added here at the same place as in the
    // catalogue.
    const std::vector<std::uint16_t> ids = {
        1,      2,      3,      4,      5,      6,      7,      8,      9,      10,     11,
        12,     13,     14,     15,     16,     17,     18,     19,     32,     33,     34,
        48,     49,     50,     51,     52,     53,     64,     65,     80,     81,     82,
        83,     96,     97,     112,    113,    0x1070, 0x1071, 0x1072, 0x1073, 0x1074, 0x1075,
        0x9001, 0xA000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009,
        0x800A};
    for (int i = 0; i < kBlockTypeCount; ++i) {
        const BlockType& type = catalogue.blockTypeAt(i);
        EXPECT_EQ(type.id, ids[std::size_t(i)]);
        EXPECT_NE(type.mesh, nullptr);
        EXPECT_NE(type.twoTextureMesh, nullptr);
        // Compares addresses: the lookup by id must lead to the very entry in the table, not to a
        // copy.
        EXPECT_EQ(catalogue.blockTypeById(type.id), &type);
        EXPECT_NE(catalogue.brickMesh(type.id, 0), nullptr) << type.id;
        EXPECT_NE(catalogue.brickMesh(type.id, 1), nullptr) << type.id;
    }
    struct Named {
        std::uint16_t id;
        const char* name;
        int sizeClass;
        bool radial;
    };
    for (const Named& n : {Named{1, "Cube", 1, false}, Named{2, "Wedge (Up)", 1, false},
                           Named{4, "Wedge (Side)", 2, false}, Named{5, "Sphere", 0, true},
                           Named{13, "Cylinder (Side)", 1, true},
                           Named{0x1071, "Cone Corner (Down", 2, false},
                           Named{0x8003, "Fir Tree", 0, false}, Named{0xA000, "Bumper #1", 0, true},
                           Named{0x9001, "Rail Target", 0, false}}) {
        const BlockType* type = catalogue.blockTypeById(n.id);
        ASSERT_NE(type, nullptr);
        // STREQ compares the characters; EXPECT_EQ on a plain C string would compare pointers.
        EXPECT_STREQ(type->paletteName, n.name);
        EXPECT_EQ(type->sizeClass, n.sizeClass);
        EXPECT_EQ(type->radialNormals, n.radial);
    }
    // A listed two-texture mesh is its own export; otherwise a copy sharing the children.
    const BlockType* cube = catalogue.blockTypeById(1);
    EXPECT_EQ(cube->twoTextureMesh, model.findExport(0x200, false));
    const BlockType* sphere = catalogue.blockTypeById(5);
    EXPECT_NE(sphere->twoTextureMesh, sphere->mesh);
    // The copy is a separate node, but its first child is the same object, so the geometry exists
    // once.
    EXPECT_EQ(sphere->twoTextureMesh->firstChild, sphere->mesh->firstChild);
    // Id 20 falls into the gap between 19 and 32, and an unknown id gives null.
    EXPECT_EQ(catalogue.blockTypeById(20), nullptr);
}

TEST_F(CatalogueTest, BuiltInMaterialsCarryTheirFlagsAndAnimators) {
    BlockCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.build(assets(), error)) << error;
    ASSERT_EQ(catalogue.materialCount(), kBuiltInMaterialCount);
    // These sets hold material ids, which count from 1, and not table indexes.
    const std::set<int> twoTexture = {2, 10, 11, 15, 16, 26, 37, 38, 40, 46, 47, 54};
    const std::set<int> unbreakable = {41, 42, 43};
    const std::set<int> glass = {1, 6, 12, 15, 17, 29, 32, 33, 53, 54, 55, 56, 57, 58, 59, 60};
    const std::set<int> wood = {2, 4, 5, 7, 8, 10, 31, 43, 47, 50, 51, 52};
    for (int i = 0; i < kBuiltInMaterialCount; ++i) {
        const BlockMaterial& m = catalogue.materialAt(i);
        EXPECT_EQ(m.id, i + 1);
        EXPECT_EQ(m.twoTexture, twoTexture.count(m.id) == 1) << m.id;
        EXPECT_EQ(m.breakable, unbreakable.count(m.id) == 0) << m.id;
        // Kind 1 is glass, 2 is wood and 0 is neither. The two sets have no id in common, so the
        // order of the tests does not matter.
        const int kind = glass.count(m.id) ? 1 : wood.count(m.id) ? 2 : 0;
        EXPECT_EQ(m.materialKind, kind) << m.id;
        ASSERT_NE(m.renderMaterial, nullptr);
        EXPECT_EQ(m.nameHash, blockMaterialNameHash(m.name()));
        // The first 54 materials are named after their textures. The six after them are made in
        // code and have names of their own, checked below.
        if (m.id <= kBlockTextureCount) {
            EXPECT_EQ(m.narrowName(), blockTextureNames()[std::size_t(i)]);
        }
    }
    EXPECT_EQ(catalogue.materialAt(0).narrowName(), "blue_glass");
    EXPECT_EQ(catalogue.materialAt(53).narrowName(), "tiles_2tex");
    EXPECT_EQ(catalogue.materialAt(54).narrowName(), "Shiny Metal");
    EXPECT_EQ(catalogue.materialAt(55).narrowName(), "Unlit");
    EXPECT_EQ(catalogue.materialAt(59).narrowName(), "Sliding #1d");

    // Transparent pixels give alpha test and two sides, except for the web, which stays culled.
    EXPECT_EQ(catalogue.blockMaterialById(1)->renderMaterial->flags, 0x11u);
    // Material 48 is the one filled by holes; bit 0x400 is what sets it apart from the opaque
    // material 1.
    EXPECT_EQ(catalogue.blockMaterialById(48)->renderMaterial->flags, 0x411u);
    const RenderMaterial* shiny = catalogue.blockMaterialById(55)->renderMaterial;
    EXPECT_EQ(shiny->flags, 0x251u);
    ASSERT_NE(shiny->animator, nullptr);
    EXPECT_EQ(shiny->animator->typeId(), kAnimatorEnvMapper);
    const RenderMaterial* unlit = catalogue.blockMaterialById(56)->renderMaterial;
    EXPECT_EQ(unlit->flags, 0x10u);
    // Unlit has no texture of its own and uses that of material 49.
    EXPECT_EQ(unlit->texture, catalogue.blockMaterialById(49)->renderMaterial->texture);
    // U and V speeds of materials 57 to 60 in that order: two slide along V and two along U, one
    // each way.
    const float speeds[4][2] = {{0, 0.5f}, {0, -0.5f}, {0.5f, 0}, {-0.5f, 0}};
    std::set<std::uint16_t> prints;
    // Material 1 has no animator and serves as the plain one to compare with. Equal fingerprints
    // would collapse in the set, so a size of 5 shows that they all differ.
    prints.insert(catalogue.blockMaterialById(1)->fingerprint);
    for (int i = 0; i < 4; ++i) {
        const BlockMaterial* m = catalogue.blockMaterialById(57 + i);
        ASSERT_NE(m->renderMaterial->animator, nullptr);
        ASSERT_EQ(m->renderMaterial->animator->typeId(), kAnimatorScroller);
        // The cast is unchecked and relies on the typeId test just above.
        const auto* s = static_cast<const TexCoordScroller*>(m->renderMaterial->animator);
        EXPECT_EQ(s->speedU, speeds[i][0]);
        EXPECT_EQ(s->speedV, speeds[i][1]);
        EXPECT_EQ(m->fingerprint, computeMaterialFingerprint(m->renderMaterial));
        prints.insert(m->fingerprint);
    }
    // Four speeds on one texture: four fingerprints, none of them a plain material's.
    EXPECT_EQ(prints.size(), 5u);
    // Ids 56 to 60 exist too, but lie above this limit, and clampBlockMaterialId turns them into
    // 1. User textures start after the whole built-in table, at 61.
    EXPECT_EQ(catalogue.lastBuiltInMaterialId, 55);
    EXPECT_EQ(catalogue.nextUserMaterialId, 61);
}

TEST(BlockMaterialKeys, NameHashAndFingerprint) {
    // Each character is multiplied by 31, combined by exclusive or with its distance from the end
    // of the name, and added up. A single "a" has distance 0, so 97 * 31 = 3007 stays as it is.
    EXPECT_EQ(blockMaterialNameHash(u"a"), 3007u);
    EXPECT_EQ(blockMaterialNameHash(u""), 0u);
    // "ab": (97 * 31) ^ 1 + (98 * 31) ^ 0.
    EXPECT_EQ(blockMaterialNameHash(u"ab"), ((97u * 31u) ^ 1u) + 98u * 31u);
    BlockMaterial m;
    // Forty characters go in and 32 are kept. The hash is taken from the shortened name, so two
    // long names that differ only after that point get the same key.
    m.setName(u"0123456789012345678901234567890123456789");
    EXPECT_EQ(m.name().size(), 32u);
    EXPECT_EQ(m.nameHash, blockMaterialNameHash(u"01234567890123456789012345678901"));

    RecordingRenderer renderer;
    // 2 x 2 pixels whose s and p are worked out by hand.
    PixelImage image;
    image.width = 2;
    image.height = 2;
    image.pixels = std::make_unique<std::uint32_t[]>(4);
    image.pixels[0] = 0x04030201u; // bytes 1 2 3 4
    image.pixels[1] = 0x00000080u; // 128 0 0 0
    image.pixels[2] = 0x00000002u; // 2
    image.pixels[3] = 0x00000005u; // 5: p = 24, then 24 * 128 = 0 mod 256 -> 1, then 2, 10
    Ref<ModelTexture> texture(new ModelTexture);
    ASSERT_TRUE(texture->setImage(image));
    Ref<RenderMaterial> plain(new RenderMaterial);
    plain->setTexture(texture.get());
    // The low byte of the fingerprint is the sum of the pixel bytes, here 145.
    const std::uint32_t s = (1 + 2 + 3 + 4 + 128 + 2 + 5) & 0xFF;
    // The high byte is the running product of the bytes, 10 here. Zero bytes are left out, and a
    // product that wraps to 0 restarts at 1; otherwise one black channel would wipe out what came
    // before. Together this gives 10 * 256 + 145 = 2705.
    EXPECT_EQ(computeMaterialFingerprint(plain.get()), std::uint16_t(10 * 256 + s));
    // No material gives 0, the same value resolveBlockMaterialId treats as no key.
    EXPECT_EQ(computeMaterialFingerprint(nullptr), 0);

    Ref<RenderMaterial> scrolling(new RenderMaterial);
    scrolling->setTexture(texture.get());
    Ref<TexCoordScroller> scroller(new TexCoordScroller);
    scroller->speedV = 0.5f;
    scrolling->setAnimator(scroller.get());
    // The texture is the same, so the difference comes from the animator alone. Without it the
    // sliding materials could not be told from each other by fingerprint.
    EXPECT_NE(computeMaterialFingerprint(scrolling.get()), computeMaterialFingerprint(plain.get()));
}

TEST(BlockMaterialKeys, TexelSamplesStayInsideTinyAndOddImages) {
    RecordingRenderer renderer;
    struct Case {
        int w, h;
    };
    // The sample places are worked out from width and height, and on tiny images they would leave
    // the picture: the first, w + 1, is index 2 in a 1 x 1 image that has only index 0.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{1, 2}, Case{3, 3}, Case{5, 2}, Case{64, 32}}) {
        PixelImage image;
        image.width = c.w;
        image.height = c.h;
        image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(c.w * c.h));
        for (int i = 0; i < c.w * c.h; ++i)
            image.pixels[std::size_t(i)] = 0xFF000000u | std::uint32_t(i + 1); // red byte i + 1
        std::unique_ptr<Texture> texture(createTexture());
        ASSERT_NE(texture, nullptr);
        texture->setImage(image);
        ColorRGBA samples[8];
        sampleTextureTexels(*texture, samples);
        for (const ColorRGBA s : samples) {
            // Every sample is a pixel of the image (red byte 1..w*h, moved into 0x00RR0000).
            const std::uint32_t red = s >> 16 & 0xFF;
            EXPECT_GE(red, 1u) << c.w << "x" << c.h;
            EXPECT_LE(red, std::uint32_t(c.w * c.h)) << c.w << "x" << c.h;
            EXPECT_EQ(s >> 24, 0xFFu);
        }
    }
    // On a normal texture the samples are the listed pixels: q[w + 1] first.
    PixelImage image;
    image.width = 64;
    image.height = 32;
    // Each pixel holds its own index, so a sample tells exactly which pixel was read.
    image.pixels = std::make_unique<std::uint32_t[]>(64 * 32);
    for (int i = 0; i < 64 * 32; ++i)
        image.pixels[std::size_t(i)] = std::uint32_t(i);
    std::unique_ptr<Texture> texture(createTexture());
    texture->setImage(image);
    ColorRGBA samples[8];
    sampleTextureTexels(*texture, samples);
    const int w = 64, h = 32;
    // For 64 x 32 these are 65, 94, 1985, 2014, 520, 535, 1544 and 1559. They lie in rows 1, 31, 8
    // and 24, and in columns below 32, so only the left half of the picture is sampled.
    const int expected[8] = {w + 1,
                             w + w / 2 - 2,
                             w * (h - 1) + 1,
                             w * (h - 1) + w / 2 - 2,
                             w * (h / 4) + w / 8,
                             w * (h / 4) + w / 2 - w / 8 - 1,
                             w * (h - h / 4) + w / 8,
                             w * (h - h / 4) + w / 2 - w / 8 - 1};
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t q = std::uint32_t(expected[i]);
        // Green and alpha stay in place while red and blue change sides: index 520, 0x0208, is
        // expected as 0x00080200.
        EXPECT_EQ(samples[i], (q & 0xFF00FF00u) | (q & 0xFF) << 16 | (q >> 16 & 0xFF)) << i;
    }
}

TEST_F(CatalogueTest, ResolveAndClampTables) {
    BlockCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.build(assets(), error)) << error;
    const BlockMaterial* marble = catalogue.blockMaterialById(18);
    const BlockMaterial* sliding = catalogue.blockMaterialById(58);
    struct Case {
        std::uint32_t hash;
        std::uint16_t print;
        std::int32_t id;
    };
    // The name hash is tried first and wins even when the fingerprint belongs to another material,
    // so marble's hash with the sliding print gives 18. An unknown hash falls back to the
    // fingerprint, then to 49 for the print 0xA0D4, and last to material 1. Only a hash and print
    // that are both 0 mean no material.
    for (const Case c : {Case{0, 0, 0}, Case{marble->nameHash, 0x1234, 18},
                         Case{marble->nameHash, sliding->fingerprint, 18},
                         Case{0x7777777u, sliding->fingerprint, 58},
                         Case{0x7777777u, 0xA0D4, 49}, Case{0x7777777u, 0x0001, 1},
                         Case{0, 0xA0D4, 49}}) {
        if (c.print == 0xA0D4 || c.print == 0x0001) {
            bool taken = false;
            for (int i = 0; i < catalogue.materialCount(); ++i)
                taken |= catalogue.materialAt(i).fingerprint == c.print;
            if (taken)
                continue; // a test texture happened to have that fingerprint
        }
        EXPECT_EQ(catalogue.resolveBlockMaterialId(c.hash, c.print), c.id) << c.hash << " " << c.print;
    }
    // Ids from 0 to 55 pass unchanged, with 0 kept as no material; anything above or below becomes
    // 1.
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{
             {56, 1}, {60, 1}, {61, 1}, {-1, 1}, {0, 0}, {55, 55}, {7, 7}})
        EXPECT_EQ(catalogue.clampBlockMaterialId(in), out) << in;
    // Without the fallback material the answer is 0.
    catalogue.removeBlockMaterial(1);
    EXPECT_EQ(catalogue.resolveBlockMaterialId(0x7777777u, 0x0001), 0);
    // The first call has already taken the material out, so there is nothing left to remove.
    EXPECT_FALSE(catalogue.removeBlockMaterial(1));
}

TEST_F(CatalogueTest, InstallsItselfForLevelFilesAndDrawing) {
    // Remembers the address of the default catalogue, to see below that it comes back.
    const BlockCatalogueIds* builtIn = &blockCatalogueIds();
    {
        BlockCatalogue catalogue;
        std::string error;
        ASSERT_TRUE(catalogue.build(assets(), error)) << error;
        catalogue.install();
        // One install serves both users: level files look ids up and drawing finds its materials
        // in the same object.
        EXPECT_EQ(&blockCatalogueIds(), &catalogue);
        EXPECT_EQ(&blockDrawCatalogue(), &catalogue);
        std::uint32_t hash = 0;
        std::uint16_t print = 0;
        // The keys written for an id must lead back to that id, as happens when a level is saved
        // and loaded again.
        ASSERT_TRUE(blockCatalogueIds().materialKeys(49, hash, print));
        EXPECT_EQ(blockCatalogueIds().resolveMaterial(hash, print), 49);
        EXPECT_EQ(blockCatalogueIds().materialName(49), "white");
        EXPECT_FALSE(blockCatalogueIds().materialKeys(99, hash, print));
        EXPECT_EQ(blockCatalogueIds().blockTypeSizeClass(4), 2);
        EXPECT_TRUE(blockCatalogueIds().hasBlockType(0x8007));
        // Starts as false, so the check below shows that the call itself sets it for the
        // two-texture material 54.
        bool two = false;
        EXPECT_EQ(catalogue.blockRenderMaterial(54, two), catalogue.blockMaterialById(54)->renderMaterial);
        EXPECT_TRUE(two);
    }
    // The catalogue has just been destroyed. Its destructor must put the default back, or the
    // global would refer to a dead object.
    EXPECT_EQ(&blockCatalogueIds(), builtIn);
}

TEST_F(CatalogueTest, MissingShapeMeshFailsTheBuild) {
    BlockCatalogueAssets a = assets();
    // Hides a single export and passes the other ids on, so the build gets some way before it
    // fails.
    a.shapeMesh = [this](std::uint16_t id) {
        return id == 0x10C ? nullptr : model.findExport(id, false);
    };
    BlockCatalogue catalogue;
    std::string error;
    EXPECT_FALSE(catalogue.build(a, error));
    // The message must name the missing id in hexadecimal, as the table of shapes writes it.
    EXPECT_NE(error.find("0x10C"), std::string::npos) << error;
    // A failed build leaves the catalogue empty, not half filled, so callers never see types
    // without a mesh.
    EXPECT_EQ(catalogue.blockTypeCount(), 0);
    EXPECT_EQ(catalogue.materialCount(), 0);
}

// User textures from a folder.
class UserTextureTest : public CatalogueTest {
protected:
    void SetUp() override {
        // The base class has to run first, since it loads the model and textures that assets()
        // hands out.
        CatalogueTest::SetUp();
        // One folder per case: the cases may run at the same time.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::filesystem::path(TW_BINARY_DIR) / "tests" / ("block_user_textures_" + name);
        // Clears what an interrupted run may have left, as a stray picture would become an extra
        // material and shift the ids.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void writePng(const std::string& name, int w, int h) {
        // One opaque colour for every pixel, so the sampled value is known wherever the samples
        // fall.
        std::vector<std::uint32_t> pixels(std::size_t(w * h), 0xFF336699u);
        std::FILE* file = std::fopen((folder / name).string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_GT(savePngFile(file, w, h, pixels.data()), 0);
        // The file must be closed before the catalogue is built, as part of it may still sit in
        // the write buffer.
        std::fclose(file);
    }
    void writeJunk(const std::string& name) {
        std::FILE* file = std::fopen((folder / name).string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The name ends in .png but the content does not decode, which tests that the file is
        // skipped and the build goes on.
        std::fputs("not a png", file);
        std::fclose(file);
    }

    std::filesystem::path folder;
};

TEST_F(UserTextureTest, RulesDuplicatesAndSkippedFiles) {
    writePng("Stone.png", 16, 16);
    // Where file names ignore case this overwrites Stone.png, and elsewhere there are two files.
    // One material results in both situations, because names are compared without case.
    writePng("stone.png", 16, 16);
    writePng("solid_glass_2tex.png", 32, 16);
    writePng("2tex.png", 16, 16);
    writePng("oak_wood.PNG", 16, 16);
    writePng("odd.png", 3, 3); // not a power of two: not a texture
    writeJunk("broken.png");
    writePng("notes.txt", 16, 16);
    // Names that are not plain file names are never opened: a backslash (a folder separator in
    // data paths) and a control character.
    writePng("a\\b.png", 16, 16);
    // The escape ends before the n, which is not a hexadecimal digit, so the name holds one
    // control character.
    writePng("bad\x01name.png", 16, 16);
    BlockCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.build(assets(folder.string()), error)) << error;

    struct Expect {
        std::int32_t id;
        const char* name;
        bool twoTexture;
        bool breakable;
        int kind;
    };
    // Sorted by name: 2tex, a\b and bad\x01name (skipped), broken (skipped), oak_wood, odd
    // (skipped), solid_glass_2tex, Stone, stone (same name as Stone: dropped, no id used).
    const Expect expected[] = {{61, "2tex.png", false, true, 0},
                               {62, "oak_wood.png", false, true, 2},
                               {63, "solid_glass_2tex.png", true, false, 1},
                               {64, "stone.png", false, true, 0}};
    // Stops here on a mismatch, because the loop reads four entries past the built-in ones.
    // Skipped files use no id, so the ids run from 61 to 64 without gaps.
    ASSERT_EQ(catalogue.materialCount(), kBuiltInMaterialCount + 4);
    for (int i = 0; i < 4; ++i) {
        const BlockMaterial& m = catalogue.materialAt(kBuiltInMaterialCount + i);
        EXPECT_EQ(m.id, expected[i].id);
        // Names are stored in lower case, extension included: oak_wood.PNG is found as
        // oak_wood.png.
        EXPECT_EQ(m.narrowName(), expected[i].name);
        EXPECT_EQ(m.twoTexture, expected[i].twoTexture) << m.narrowName();
        EXPECT_EQ(m.breakable, expected[i].breakable) << m.narrowName();
        EXPECT_EQ(m.materialKind, expected[i].kind) << m.narrowName();
        EXPECT_NE(m.sampleTexels[0], kUnsampledTexel);
        // The picture was written as 0xFF336699; the samples have red and blue exchanged.
        EXPECT_EQ(m.sampleTexels[0], 0xFF996633u);
    }
    EXPECT_EQ(catalogue.nextUserMaterialId, 65);

    struct Rule {
        const char* name;
        bool twoTexture, breakable;
        int kind;
    };
    // "2tex" counts only with something in front of it, and no underscore is needed, so x2tex
    // qualifies and 2tex alone does not. "solid" makes a brick unbreakable. Glass is preferred to
    // wood when a name has both.
    for (const Rule r : {Rule{"a_2tex.png", true, true, 0}, Rule{"x2tex.png", true, true, 0},
                         Rule{"2tex.png", false, true, 0}, Rule{"solidwood.png", false, false, 2},
                         Rule{"glasswood.png", false, true, 1}}) {
        const UserTextureRules rules = userTextureRules(r.name);
        EXPECT_EQ(rules.twoTexture, r.twoTexture) << r.name;
        EXPECT_EQ(rules.breakable, r.breakable) << r.name;
        EXPECT_EQ(rules.materialKind, r.kind) << r.name;
    }
}

TEST_F(UserTextureTest, MissingFolderLeavesTheBuiltIns) {
    BlockCatalogue catalogue;
    std::string error;
    // The folder was created empty in SetUp, so "absent" cannot exist. A player without own
    // textures is a normal case, and the build must succeed.
    ASSERT_TRUE(catalogue.build(assets((folder / "absent").string()), error)) << error;
    EXPECT_EQ(catalogue.materialCount(), kBuiltInMaterialCount);
}

// Every export the generator lists is in the file, unit-sized, with geometry below an identity
// transform node.
TEST_F(CatalogueTest, EveryMeshExportIsPresentAndUnitSized) {
    int count = 0;
    for (const BlockExport& e : blockExportList()) {
        // Adds the export's name to each failure in this round, as the bounds alone would not tell
        // which mesh is wrong.
        SCOPED_TRACE(e.name);
        SceneNode* node = model.findExport(e.exportId, false);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->typeId(), kNodeTransform);
        const std::vector<Vec3> triangles = meshHullTriangles(node);
        EXPECT_FALSE(triangles.empty());
        for (const Vec3& p : triangles) {
            // Shapes are centred on x and z but stand on y = 0 and reach up to 1, so a brick's
            // position is the middle of its base. The small slack allows for rounding.
            EXPECT_GE(p.x, -0.5001f);
            EXPECT_LE(p.x, 0.5001f);
            EXPECT_GE(p.y, -0.0001f);
            EXPECT_LE(p.y, 1.0001f);
            EXPECT_GE(p.z, -0.5001f);
            EXPECT_LE(p.z, 0.5001f);
        }
        ++count;
    }
    // The loop visits only what the list holds, so the total is needed to notice an export that
    // has dropped out of it.
    EXPECT_EQ(count, 44 + 21 + 10 + 2);
}

} // namespace
