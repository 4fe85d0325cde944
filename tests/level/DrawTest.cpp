/*
 * Tests how level elements and huts are drawn and how the mouse finds elements through a camera.
 * For elements, drawElement fetches meshes and materials from a catalogue that records the drawing
 * state at each brick. For huts, a generated model is written to bytes, read back and handed over
 * as resources, from which the track mesh and door are built. The picking test projects a point to
 * the screen and sends a ray back through it. The catalogue, hut resources, render flags, tint and
 * override material are global, so fixtures and tests have to put them back.
 */
#include "core/Stream.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelElement.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/HutDrawing.h"
#include "level/draw/LevelPicking.h"
#include "render/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"
#include "tools/levelmodels/parts/BatModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A brick mesh that records every placement it is drawn at, with the drawing state then.
class RecordingMesh final : public TransformNode {
public:
    struct Placement {
        Transform transform;
        std::uint32_t renderFlags;
        ColorRGBA tint;
        RenderMaterial* overrideMaterial;
    };
    // The globals are copied at the moment of drawing because drawElement restores them before it
    // returns; a test looking afterwards would see only the restored values.
    void draw(std::uint32_t) override {
        placements.push_back(
            {transform, gRenderFlags, gGlobalTint, RenderQueue::overrideMaterial()});
    }
    std::vector<Placement> placements;
};

class RecordingCatalogue final : public BlockDrawCatalogue {
public:
    // One mesh serves every id, so the placements of a whole drawElement call collect in one list
    // in draw order.
    TransformNode* brickMesh(std::uint16_t, int variant) override {
        lastVariant = variant;
        return &mesh;
    }
    // Ids 1 to 10 have a material and 7 is the two-texture one. 0 and anything above 10 give null,
    // which stands for a material outside the catalogue.
    RenderMaterial* blockRenderMaterial(std::uint16_t id, bool& twoTexture) override {
        twoTexture = id == 7;
        return id == 0 || id > 10 ? nullptr : &material;
    }
    RecordingMesh mesh;
    RenderMaterial material;
    int lastVariant = -1;
};

class ElementDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { setBlockDrawCatalogue(&catalogue); }
    // The global pointer refers to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { setBlockDrawCatalogue(nullptr); }
    RecordingCatalogue catalogue;
};

} // namespace

// Bricks spread so that the outer ones end at the extent: with two bricks of width 1 in an extent
// of 3 the step is 3 - 1 = 2, giving -1 and 1. Rows start at the row base, so 0.25 plus a row
// height of 0.75 puts the second at 1.0. At 90 degrees local x runs along -z, so the brick at
// local -0.5 lands at z = 0.5.
TEST_F(ElementDrawingTest, BricksAreLaidOutAlongTheTurnedAxes) {
    struct Case {
        const char* what;
        std::int16_t nx, ny;
        float extentX, rowBase, heading;
        std::vector<Vec3> expected; // brick positions in draw order
        float rowHeight;
    };
    const Case cases[] = {
        {"two bricks with a gap", 2, 1, 3.0f, 0.0f, 0.0f, {{-1, 0, 0}, {1, 0, 0}}, 1.0f},
        {"rows above the row base", 1, 2, 1.0f, 0.25f, 0.0f, {{0, 0.25f, 0}, {0, 1.0f, 0}}, 0.75f},
        {"turned by 90", 2, 1, 2.0f, 0.0f, 90.0f, {{0, 0, 0.5f}, {0, 0, -0.5f}}, 1.0f},
    };
    for (const Case& c : cases) {
        LevelElement e;
        e.nx = c.nx;
        e.ny = c.ny;
        e.extent = {c.extentX, float(c.ny), 1.0f};
        e.rowBase = c.rowBase;
        e.setHeading(c.heading);
        e.material = 3;
        // The mesh is shared by the cases, so old placements would spoil the count.
        catalogue.mesh.placements.clear();
        // A cut height of 1000 lies far above these elements, so fading plays no part here.
        drawElement(e, 1000.0f, 1);
        ASSERT_EQ(catalogue.mesh.placements.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const auto& p = catalogue.mesh.placements[i];
            EXPECT_NEAR(p.transform.translation.x, c.expected[i].x, 1e-5f) << c.what;
            EXPECT_NEAR(p.transform.translation.y, c.expected[i].y, 1e-5f) << c.what;
            EXPECT_NEAR(p.transform.translation.z, c.expected[i].z, 1e-5f) << c.what;
            EXPECT_FLOAT_EQ(p.transform.scale.y, c.rowHeight) << c.what;
            EXPECT_EQ(p.overrideMaterial, &catalogue.material) << c.what;
            // The mesh's rotation rows are (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
            EXPECT_NEAR(p.transform.rotation.m[2], -std::sin(c.heading * kPi / 180.0f), 1e-5f);
        }
    }
    EXPECT_EQ(RenderQueue::overrideMaterial(), nullptr) << "the binding is undone";
}

TEST_F(ElementDrawingTest, CutHeightTintAndMaterialRules) {
    LevelElement e;
    // The bottom at 3 is above the cut height of 2 used below, which brings in the faded state
    // with alpha 64.
    e.position = {0, 3, 0};
    e.tint = 0xFF112233u;
    e.material = 7; // two-texture
    drawElement(e, 2.0f, 1);
    ASSERT_EQ(catalogue.mesh.placements.size(), 1u);
    const auto& above = catalogue.mesh.placements[0];
    EXPECT_EQ(above.renderFlags & (kStateGlobalAlpha | kStateAlphaMask), kStateGlobalAlpha | 64u)
        << "above the cut height: faded";
    EXPECT_EQ(above.tint, 0xFF112233u);
    EXPECT_EQ(catalogue.lastVariant, 1);
    EXPECT_EQ(gRenderFlags & kStateGlobalAlpha, 0u) << "alpha restored";
    EXPECT_EQ(gGlobalTint, kNoTint) << "tint restored";

    // A Rail Target, or a material outside the catalogue, binds nothing; an active tint wins.
    catalogue.mesh.placements.clear();
    LevelElement target;
    target.type = 0x9001;
    target.tint = 0xFF445566u;
    // This tint is set from outside drawElement, which puts back what it found. The test therefore
    // has to reset it itself, or it would colour whatever is drawn later.
    setGlobalTint(0xFF998877u);
    drawElement(target, 1000.0f, 1);
    LevelElement unknown;
    unknown.material = 50;
    drawElement(unknown, 1000.0f, 1);
    setGlobalTint(kNoTint);
    ASSERT_EQ(catalogue.mesh.placements.size(), 2u);
    EXPECT_EQ(catalogue.mesh.placements[0].overrideMaterial, nullptr);
    EXPECT_EQ(catalogue.mesh.placements[0].tint, 0xFF998877u);
    EXPECT_EQ(catalogue.mesh.placements[1].overrideMaterial, nullptr);
    EXPECT_EQ(catalogue.lastVariant, 0);

    // Spinning objects turn once per 2000 and 4000 ms.
    LevelElement spinner;
    spinner.type = 0x8005;
    // The time within the turn is divided by 1999, not 2000, so the last millisecond reaches the
    // full 360 degrees and the next starts again at 0. The slower type divides by 3999 in the same
    // way: 1000 ms gives about 90.02 degrees.
    EXPECT_NEAR(brickMeshHeading(spinner, 1999), 360.0f, 1e-3f);
    EXPECT_NEAR(brickMeshHeading(spinner, 2000), 0.0f, 1e-3f);
    spinner.type = 0x8007;
    EXPECT_NEAR(brickMeshHeading(spinner, 1000), 1000.0f / 3999.0f * 360.0f, 1e-3f);
    spinner.type = 1;
    EXPECT_FLOAT_EQ(brickMeshHeading(spinner, 1000), 0.0f);
}

namespace {

// The hut resources read from the model the generator writes, with an OpenGL renderer current
// (no device: buffers live in client memory).
class HutMeshTest : public ::testing::Test {
protected:
    // The renderer comes first because reading the model creates vertex buffers, which need a
    // current renderer.
    void SetUp() override {
        gl = std::make_unique<GLRenderer>(800, 600);
        bytes = writeGd(makeBatModel());
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        models = readModelSet(stream);
    }
    // Undoes SetUp in reverse: the hut resources refer to meshes and clips of the model set, and
    // the set's buffers were made with the renderer current.
    void TearDown() override {
        clearHutResources();
        models.reset();
        gl.reset();
    }
    std::unique_ptr<GLRenderer> gl;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<ModelSet> models;
};

// The casts are unchecked: the track's first child must be a geometry node and the item a triangle
// list. Item 0 holds the rails and item 1 the slats.
const TriangleList* itemPrimitive(const TransformNode* track, int item) {
    const auto* geometry = static_cast<const GeometryNode*>(track->firstChild);
    return static_cast<const TriangleList*>(geometry->item(item).primitive);
}

} // namespace

TEST_F(HutMeshTest, TheModelFileHoldsHutHoopAndDoorClip) {
    ASSERT_TRUE(models);
    ASSERT_NE(models->findMesh("hut"), nullptr);
    ASSERT_NE(models->findMesh("hoop"), nullptr);
    // The clip is looked up by the name of a channel in it, not by a name of its own.
    MorphClip* clip = models->findClipByChannel("hut");
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->findChannel("hut_close"), nullptr);
    EXPECT_EQ(clip->targetSet->targetCount(), 1);
}

TEST_F(HutMeshTest, TrackMeshAndDoorInstance) {
    ASSERT_TRUE(models);
    HutResources resources;
    resources.hutModel = models->findMesh("hut");
    resources.hoopModel = models->findMesh("hoop");
    resources.doorClip = models->findClipByChannel("hut");
    // The resources must be set before a hut is built, since its door is a copy of the model and
    // clip given here.
    setHutResources(resources);

    Hut hut;
    hut.position = {1, 0.5f, 2};
    // Path points are relative to the hut. The track node carries the hut's position, which is why
    // the vertices below lie around y = 0 although the hut stands at 0.5.
    hut.path.insert(0, {0, 0, 0});
    hut.path.insert(1, {0, 0, 3});
    hut.path.insert(2, {3, 0, 5});
    hut.colourA = 0xFF102030u;
    buildHutPathMesh(hut);
    const HutPlayNodes nodes = hutPlayNodes(hut);
    ASSERT_NE(nodes.track, nullptr);
    EXPECT_FLOAT_EQ(nodes.track->transform.translation.x, 1.0f);
    // Three points make two segments of eight samples, and one more closes the end: 17. That gives
    // 17 * 4 * 2 = 136 rail vertices and 34 slat vertices.
    const int samples = 2 * 8 + 1;
    EXPECT_EQ(hutTrackSampleCount(hut), samples);
    const TriangleList* rails = itemPrimitive(nodes.track, 0);
    const TriangleList* slats = itemPrimitive(nodes.track, 1);
    ASSERT_EQ(rails->vertices()->count, samples * 4 * 2) << "two rails, four corners a sample";
    EXPECT_EQ(slats->vertices()->count, samples * 2);
    // Each rail's top corner lies on the curve's height, 0.25 to its side; the rest hang below.
    for (int k = 0; k < samples; ++k) {
        for (int rail = 0; rail < 2; ++rail) {
            // The first rail's vertices all come before the second's. Sample 2 of rail 1 starts at
            // 1 * 17 * 4 + 2 * 4 = 76, and its top corner is the first of the four.
            const int first = rail * samples * 4 + k * 4;
            EXPECT_NEAR(rails->vertices()->position(first).y, 0.0f, 1e-5f);
            for (int corner = 1; corner < 4; ++corner)
                EXPECT_LT(rails->vertices()->position(first + corner).y, 0.0f);
        }
    }
    const Vec3 start = rails->vertices()->position(0);
    // With the track running along z, the sideways offset is all in x. The absolute value leaves
    // open which side comes first.
    EXPECT_NEAR(std::fabs(start.x), 0.25f, 1e-5f) << "the first sample runs along +z";
    EXPECT_EQ(nodes.track->firstChild->typeId(), kNodeGeometry);
    const auto* geometry = static_cast<const GeometryNode*>(nodes.track->firstChild);
    EXPECT_EQ(geometry->item(0).material->colour, 0xFF102030u);
    EXPECT_EQ(geometry->item(0).material->flags, 0x51u);
    EXPECT_EQ(geometry->item(1).material->flags, 0x430u);

    // The hut's own door: a morph node over a copy of the model, deforming buffers of its own.
    ASSERT_NE(nodes.door, nullptr);
    EXPECT_EQ(nodes.door->weightCount(), 1);
    // The morph writes into its buffers, so sharing the clip's own would move the doors of other
    // huts too.
    EXPECT_NE(nodes.door->buffers(), resources.doorClip->targetSet->buffers);
    // A new door has no player and stands still until playDoorAnimation adds one.
    EXPECT_EQ(nodes.door->playerCount(), 0);
    hut.visuals->playDoorAnimation(true);
    EXPECT_EQ(nodes.door->playerCount(), 1);

    // A second hut gets a door of its own.
    Hut other;
    // The path is the same on purpose: equal huts must not end up sharing a door.
    other.path = hut.path;
    buildHutPathMesh(other);
    EXPECT_NE(hutPlayNodes(other).door, nodes.door);
    EXPECT_NE(hutPlayNodes(other).door->buffers(), nodes.door->buffers());
}

namespace {

// A camera above and behind the field looking at its middle, on the whole 800 x 600 surface.
Ref<Camera> fieldCamera() {
    Ref<Camera> camera(new Camera);
    camera->setViewport(0, 0, 800, 600);
    const Vec3 eye{2, 10, -12};
    // lookAtBasis fills in the rotation alone, so the eye also has to be set as the translation.
    lookAtBasis(camera->transform.rotation, Vec3{0, 0, 1}, eye, Vec3{0, 1, 0});
    camera->transform.translation = eye;
    return camera;
}

} // namespace

TEST(LevelPicking, TheMouseRayPassesThroughWhatTheCameraShowsThere) {
    const Ref<Camera> camera = fieldCamera();
    Level level;
    auto e = std::make_unique<LevelElement>();
    e->position = {3, 0, 4};
    // The level takes ownership on append, so the plain pointer is kept for the comparisons.
    LevelElement* raw = e.get();
    level.append(std::move(e));
    // An element's position is the middle of its bottom, so a box one unit high has its centre 0.5
    // above it.
    const Vec3 middle{3, 0.5f, 4};
    const Vec3 screen = camera->project(middle);
    ASSERT_GT(screen.z, 0.0f);
    // A round trip: the ray through the projected point must pass through the point again.
    // Projection and ray must agree on the viewport and field of view for this to hold.
    const MouseRay ray = mouseRayFromCamera(*camera, screen.x, screen.y);
    // d starts at 1, so a call that left it unset would fail the check for 0.
    float d = 1.0f;
    ASSERT_TRUE(mouseRayDepthDistance(ray, middle, d));
    EXPECT_NEAR(d, 0.0f, 1e-6f);
    EXPECT_EQ(level.pickElementOnRay(ray.point, ray.direction), raw);
    const MouseRay beside = mouseRayFromCamera(*camera, screen.x + 80.0f, screen.y);
    EXPECT_EQ(level.pickElementOnRay(beside.point, beside.direction), nullptr);

    // The rectangle tests through the camera's projection.
    std::vector<LevelElement*> got;
    const ElementCallback collect = [&](LevelElement* element) { got.push_back(element); };
    forEachElementInsideRect(level, {screen.x - 100, screen.y - 100, 0},
                             {screen.x + 100, screen.y + 100, 0}, cameraProjector(*camera),
                             collect);
    EXPECT_EQ(got, std::vector<LevelElement*>{raw});
    got.clear();
    // The right edge is only 5 pixels past the box's centre and cuts through it. The inside test
    // must now reject the box, while the touching test still takes it.
    forEachElementInsideRect(level, {screen.x - 100, screen.y - 100, 0},
                             {screen.x + 5, screen.y + 100, 0}, cameraProjector(*camera), collect);
    EXPECT_TRUE(got.empty());
    forEachElementTouchingRect(level, {screen.x - 100, screen.y - 100, 0},
                               {screen.x + 5, screen.y + 100, 0}, cameraProjector(*camera),
                               collect);
    EXPECT_EQ(got, std::vector<LevelElement*>{raw});
}
