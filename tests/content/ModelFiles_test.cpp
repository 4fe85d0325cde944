// The two model files as the game reads them: every name, export, child and item the loader and
// the panels reach for, the skin coordinates, the globe's landmarks under the world map's flight
// camera, the theme grounds around the field and its water, and the same bytes on every run.
#include "core/Stream.h"
#include "render/GLRenderer.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"
#include "tools/blockmodels/parts/BlockShapes.h"
#include "tools/effectassets/parts/Skins.h"
#include "tools/levelmodels/parts/BatModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

GeometryNode* geometry(SceneNode* node) {
    return node && node->typeId() == kNodeGeometry ? static_cast<GeometryNode*>(node) : nullptr;
}

bool contains(SceneNode* tree, const SceneNode* wanted) {
    if (tree == wanted)
        return true;
    for (SceneNode* c = tree ? tree->firstChild : nullptr; c; c = c->nextSibling)
        if (contains(c, wanted))
            return true;
    return false;
}

// Every item of every geometry node under node, with the world transform of its node.
void forEachItem(SceneNode* node, const Transform& parent,
                 const std::function<void(const GeometryItem&, const Transform&)>& visit) {
    Transform world = parent;
    if (node->typeId() == kNodeTransform) {
        world = static_cast<TransformNode*>(node)->transform;
    } else if (node->typeId() == kNodeLocalTransform) {
        transformCompose(world, parent, static_cast<LocalTransformNode*>(node)->transform);
    } else if (GeometryNode* g = geometry(node)) {
        for (int i = 0; i < g->itemCount(); ++i)
            visit(g->item(i), world);
    }
    for (SceneNode* c = node->firstChild; c; c = c->nextSibling)
        forEachItem(c, world, visit);
}

Vec3 place(const Transform& t, const Vec3& p) {
    const Vec3 scaled{p.x * t.scale.x, p.y * t.scale.y, p.z * t.scale.z};
    return vec3Add(mat3MulVec(t.rotation, scaled), t.translation);
}

// The generated files read back, with an OpenGL renderer current (no device: buffers live in
// client memory).
class ModelFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gl = new GLRenderer(800, 600);
        batBytes = new std::vector<std::uint8_t>(writeGd(makeBatModel()));
        themeBytes = new std::vector<std::uint8_t>(writeGd(makeThemesModel()));
    }
    static void TearDownTestSuite() {
        delete batBytes;
        delete themeBytes;
        delete gl;
    }
    void SetUp() override {
        MemoryStream batStream(batBytes->data(), 0, int(batBytes->size()));
        bat = readModelSet(batStream);
        MemoryStream themeStream(themeBytes->data(), 0, int(themeBytes->size()));
        themesRead = themes.read(themeStream);
    }

    static GLRenderer* gl;
    static std::vector<std::uint8_t>* batBytes;
    static std::vector<std::uint8_t>* themeBytes;
    std::unique_ptr<ModelSet> bat;
    Model themes;
    bool themesRead = false;
};

GLRenderer* ModelFilesTest::gl = nullptr;
std::vector<std::uint8_t>* ModelFilesTest::batBytes = nullptr;
std::vector<std::uint8_t>* ModelFilesTest::themeBytes = nullptr;

TEST_F(ModelFilesTest, TheBatFileHoldsEveryPartTheGameReachesFor) {
    ASSERT_TRUE(bat);
    for (const char* name : {"car", "bat", "bloke", "missile", "bullet", "1", "car_laser",
                             "car_gun", "cart", "hut", "hoop"})
        EXPECT_NE(bat->findMesh(name), nullptr) << name;
    SceneNode* const car = bat->findMesh("car");
    SceneNode* const paddle = bat->findMesh("bat");
    SceneNode* const bloke = bat->findMesh("bloke");
    ASSERT_TRUE(car && paddle && bloke);

    // The paddle is an exported root, which the loader replaces in the mesh table.
    EXPECT_NE(std::find(bat->meshes.begin(), bat->meshes.end(), paddle), bat->meshes.end());
    EXPECT_NE(bat->findClipByChannel("hut"), nullptr);
    // The ball's own material carries its picture.
    RenderMaterial* const ball = geometryItemMaterial(nthChild(bat->findMesh("1"), 0), 0);
    ASSERT_NE(ball, nullptr);
    EXPECT_NE(ball->texture, nullptr);
    // Each weapon's first child is what the mounts clone.
    for (const char* name : {"car_laser", "car_gun", "missile"}) {
        SceneNode* const first = nthChild(bat->findMesh(name), 0);
        ASSERT_NE(first, nullptr) << name;
        Ref<SceneNode> copy(first->cloneTree());
        EXPECT_NE(copy.get(), nullptr) << name;
    }

    // One skin dresses the car's body and the paddle; it has a picture to replace.
    RenderMaterial* const body = geometryItemMaterial(nthChild(car, 1), 0);
    RenderMaterial* const paddleSkin = geometryItemMaterial(nthChild(paddle, 0), 1);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body, paddleSkin);
    EXPECT_NE(body->texture, nullptr);
    // The driver rides in the car; helmet and uniform have materials of their own.
    EXPECT_TRUE(contains(car, bloke));
    SceneNode* const head = nthChild(bloke, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->typeId(), kNodeLocalTransform);
    RenderMaterial* const helmet = geometryItemMaterial(nthChild(head, 0), 0);
    RenderMaterial* const uniform = geometryItemMaterial(nthChild(bloke, 1), 0);
    ASSERT_TRUE(helmet && uniform);
    EXPECT_NE(helmet, uniform);
    EXPECT_NE(helmet, body);
    EXPECT_NE(uniform, body);
}

TEST_F(ModelFilesTest, SkinAndSuitCoordinatesStayOnTheirPictures) {
    ASSERT_TRUE(bat);
    SceneNode* const car = bat->findMesh("car");
    SceneNode* const bloke = bat->findMesh("bloke");
    ASSERT_TRUE(car && bloke);
    RenderMaterial* const worn[3] = {geometryItemMaterial(nthChild(car, 1), 0),
                                     geometryItemMaterial(nthChild(nthChild(bloke, 0), 0), 0),
                                     geometryItemMaterial(nthChild(bloke, 1), 0)};
    int checked = 0;
    for (SceneNode* root : {car, bat->findMesh("bat")}) {
        forEachItem(root, Transform{}, [&](const GeometryItem& item, const Transform&) {
            if (std::find(std::begin(worn), std::end(worn), item.material) == std::end(worn))
                return;
            const VertexBuffer* vb = item.primitive->vertexBuffer();
            ASSERT_TRUE(vb && vb->hasTexCoords());
            for (int i = 0; i < vb->count; ++i, ++checked) {
                float u = 0.0f, v = 0.0f;
                vb->texCoord(i, u, v);
                ASSERT_TRUE(u >= -1e-4f && u <= 1.0001f && v >= -1e-4f && v <= 1.0001f)
                    << "vertex " << i << " at (" << u << ", " << v << ")";
            }
        });
    }
    EXPECT_GT(checked, 1000);
    // The paddle shows the band of the skin that its layout reserves for it.
    GeometryNode* const paddle = geometry(nthChild(bat->findMesh("bat"), 0));
    ASSERT_NE(paddle, nullptr);
    const VertexBuffer* face = paddle->item(1).primitive->vertexBuffer();
    for (int i = 0; i < face->count; ++i) {
        float u = 0.0f, v = 0.0f;
        face->texCoord(i, u, v);
        ASSERT_GE(v, kSkinPaddleV0 - 1e-4f);
        ASSERT_LE(v, kSkinPaddleV1 + 1e-4f);
    }
}

TEST_F(ModelFilesTest, TheThemesFileHoldsEveryExportTheLoaderTakes) {
    ASSERT_TRUE(themesRead);
    std::vector<std::uint16_t> ids;
    for (std::uint16_t id = 0x600; id <= 0x613; ++id)
        ids.push_back(id);
    ids.push_back(0x500);
    for (std::uint16_t id = 0x510; id <= 0x516; ++id)
        ids.push_back(id);
    for (std::uint16_t id = 0x520; id <= 0x529; ++id)
        ids.push_back(id);
    for (std::uint16_t id = 0x100; id <= 0x12B; ++id)
        ids.push_back(id);
    for (const auto& [first, last] :
         {std::pair{0x200, 0x203}, {0x208, 0x20A}, {0x213, 0x220}, {0x300, 0x309}, {0x400, 0x401}})
        for (int id = first; id <= last; ++id)
            ids.push_back(std::uint16_t(id));
    ASSERT_EQ(ids.size(), 115u);
    for (const std::uint16_t id : ids)
        EXPECT_NE(themes.findExport(id, false), nullptr) << std::hex << id;

    // The sea backdrop's two cloud layers get scrollers: two items of their own materials, each
    // with a picture to scroll.
    GeometryNode* const clouds =
        geometry(nthChild(nthChild(themes.findExport(0x516, false), 0), 0));
    ASSERT_NE(clouds, nullptr);
    ASSERT_GE(clouds->itemCount(), 2);
    EXPECT_NE(clouds->item(0).material, clouds->item(1).material);
    EXPECT_NE(clouds->item(0).material->texture, nullptr);
    EXPECT_NE(clouds->item(1).material->texture, nullptr);
    // Every theme ground's first child is its geometry; the Western one's item 6 is the
    // billboard that the game gives the world's picture: a material of its own, on one quad.
    for (std::uint16_t id = 0x520; id <= 0x529; ++id)
        EXPECT_NE(geometry(nthChild(themes.findExport(id, false), 0)), nullptr) << std::hex << id;
    GeometryNode* const western = geometry(nthChild(themes.findExport(0x525, false), 0));
    ASSERT_NE(western, nullptr);
    ASSERT_GE(western->itemCount(), 7);
    RenderMaterial* const billboard = western->item(6).material;
    for (int i = 0; i < western->itemCount(); ++i) {
        if (i != 6) {
            EXPECT_NE(western->item(i).material, billboard) << "item " << i;
        }
    }
    EXPECT_EQ(western->item(6).primitive->vertexBuffer()->count, 4);
    // The globe turns through its own transform.
    SceneNode* const globe = themes.findExport(0x500, false);
    EXPECT_TRUE(globe->typeId() == kNodeTransform || globe->typeId() == kNodeLocalTransform);
}

TEST_F(ModelFilesTest, EachWorldStandsWhereTheMapsFlightEnds) {
    ASSERT_TRUE(themesRead);
    // The world map's targets (turn x, turn y) by bank, its rest-end camera and its pitch.
    const float turns[9][2] = {{-0.18f, -0.09f}, {-0.10f, -0.19f}, {-0.25f, -0.29f},
                               {-0.03f, -0.26f}, {-0.42f, -0.26f}, {-0.06f, -0.40f},
                               {-0.73f, -0.28f}, {-0.74f, -0.47f}, {-0.61f, -0.09f}};
    const Vec3 eye{0.0f, -1.3856908f, -0.98045498f};
    const float pitch = -70.0f * kPi / 180.0f;
    const Vec3 forward{0.0f, -std::sin(pitch), std::cos(pitch)};
    const char* const names[9] = {"sideshow", "western", "oriental", "space", "dino",
                                  "egypt",    "ghost",   "medieval", "sea"};
    SceneNode* const globe = themes.findExport(0x500, false);
    ASSERT_NE(globe, nullptr);
    for (int bank = 0; bank < 9; ++bank) {
        SceneNode* const mark = globe->findByName((std::string("globe_") + names[bank]).c_str());
        ASSERT_NE(mark, nullptr) << names[bank];
        ASSERT_EQ(mark->typeId(), kNodeLocalTransform);
        Mat3 turn;
        mat3RotationX(turn, turns[bank][0] * 2.0f * kPi);
        mat3RotateY(turn, (turns[bank][1] * 360.0f + 90.0f) * kPi / 180.0f);
        const Vec3 at =
            mat3MulVec(turn, static_cast<LocalTransformNode*>(mark)->transform.translation);
        Vec3 toMark = vec3Sub(at, eye);
        vec3Normalize(toMark);
        EXPECT_GT(vec3Dot(toMark, forward), std::cos(2.0f * kPi / 180.0f)) << names[bank];
    }
    // The globe's own sphere stays inside the rainbow ring (radius 0.7 and more) hung around it.
    GeometryNode* const surface = geometry(nthChild(globe, 0));
    ASSERT_NE(surface, nullptr);
    const VertexBuffer* vb = surface->item(0).primitive->vertexBuffer();
    for (int i = 0; i < vb->count; ++i)
        ASSERT_LT(vec3Length(vb->position(i)), 0.7f);
}

TEST_F(ModelFilesTest, TheFieldIsClearAndTheWaterShows) {
    ASSERT_TRUE(themesRead);
    // Nothing of a ground rises out of the field's floor (x, z strictly inside -8..8), where the
    // bricks stand; on the water themes nothing there reaches the water's surface.
    struct Case {
        int theme;
        std::uint16_t exportId;
        float ceiling;
    };
    const Case cases[] = {{0, 0x521, 0.001f}, {1, 0x522, 0.001f}, {2, 0x520, -0.15f},
                          {3, 0x523, 0.001f}, {4, 0x524, 0.001f}, {5, 0x525, 0.001f},
                          {6, 0x526, 0.001f}, {7, 0x527, 0.001f}, {8, 0x528, 0.001f},
                          {9, 0x529, 0.05f}};
    for (const Case& c : cases) {
        SceneNode* const ground = themes.findExport(c.exportId, false);
        ASSERT_NE(ground, nullptr);
        int inside = 0;
        float highest = -1e9f;
        forEachItem(ground, Transform{}, [&](const GeometryItem& item, const Transform& world) {
            const VertexBuffer* vb = item.primitive->vertexBuffer();
            for (int i = 0; i < vb->count; ++i) {
                const Vec3 p = place(world, vb->position(i));
                if (std::fabs(p.x) < 7.99f && p.z > -7.99f && p.z < 7.99f) {
                    ++inside;
                    highest = std::max(highest, p.y);
                }
            }
        });
        EXPECT_GT(inside, 0) << "theme " << c.theme;
        EXPECT_LT(highest, c.ceiling) << "theme " << c.theme;
    }
}

TEST(ModelGenerators, WriteTheSameBytesOnEveryRun) {
    EXPECT_EQ(writeGd(makeBatModel()), writeGd(makeBatModel()));
    EXPECT_EQ(writeGd(makeThemesModel()), writeGd(makeThemesModel()));
    const std::vector<EffectImage> first = makeAllPictures();
    const std::vector<EffectImage> second = makeAllPictures();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].pixels, second[i].pixels) << first[i].name;
}

} // namespace
