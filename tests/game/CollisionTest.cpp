// Swept-sphere tests: planes, edges, faces, bodies and the nearest-hit rule across bodies.
#include "game/BlockBody.h"
#include "game/BlockHulls.h"
#include "game/PlayField.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kEps = 1e-5f;

void expectVec(const Vec3& v, float x, float y, float z, float eps = 1e-4f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

struct PlaneCase {
    const char* name;
    float centreY;
    float moveY;
    bool hit;
    float fraction;
    float contactY;
};

TEST(SweepSpherePlane, FloorTable) {
    const PlaneCase cases[] = {
        {"resting exactly at r is pushed out", 0.25f, -0.1f, true, 0.0f, 0.25001f},
        {"resting and moving away is still pushed out", 0.25f, 0.1f, true, 0.0f, 0.25001f},
        {"centre behind the plane", -0.1f, -0.5f, false, 0.0f, 0.0f},
        {"centre on the plane", 0.0f, -0.5f, false, 0.0f, 0.0f},
        {"moving away", 1.0f, 1.0f, false, 0.0f, 0.0f},
        {"approach ending clear", 1.0f, -0.5f, false, 0.0f, 0.0f},
        {"approach through", 1.0f, -1.0f, true, 0.75f, 1.0f - (0.75f - 0.00001f)},
        {"approach ending exactly at contact", 1.0f, -0.75f, false, 0.0f, 0.0f},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        float fraction = -1.0f;
        Vec3 contact;
        const bool hit =
            sweepSpherePlane({0.0f, 1.0f, 0.0f}, 0.0f, Sphere{0.25f, {0.3f, c.centreY, -0.2f}},
                             {0.0f, c.moveY, 0.0f}, fraction, contact);
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(fraction, c.fraction, kEps);
            expectVec(contact, 0.3f, c.contactY, -0.2f, 1e-6f);
        }
    }
}

TEST(SweepSpherePlane, NearestRecordsOnlyStrictlyNearerWithPlaneNormal) {
    const BoundaryPlane wall{{-1.0f, 0.0f, 0.0f}, -8.0f, nullptr}; // right wall at x 8
    const Sphere ball{0.25f, {6.75f, 1.0f, 0.0f}};
    gHitRecord.reset();
    gHitRecord.breaking = true;
    ASSERT_TRUE(sweepSpherePlaneNearest(wall, ball, {2.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(gHitRecord.fraction, 0.5f, kEps);
    expectVec(gHitRecord.normal, -1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(gHitRecord.breaking);
    EXPECT_EQ(gHitRecord.body, nullptr);
    // The same hit again is not strictly nearer.
    EXPECT_FALSE(sweepSpherePlaneNearest(wall, ball, {2.0f, 0.0f, 0.0f}));
}

struct EdgeCase {
    const char* name;
    Vec3 centre;
    Vec3 move;
    float limit;
    bool hit;
    float fraction;
    Vec3 normalDir; // expected normal direction (normalised)
};

TEST(SweepSphereEdge, SegmentTable) {
    const Vec3 a{-1.0f, 0.0f, 0.0f}, b{1.0f, 0.0f, 0.0f};
    const EdgeCase cases[] = {
        {"across the middle",
         {0.0f, 2.0f, 0.0f},
         {0.0f, -2.0f, 0.0f},
         1.01f,
         true,
         0.75f,
         {0.0f, 1.0f, 0.0f}},
        {"limit below the hit", {0.0f, 2.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, 0.5f, false, 0.0f, {}},
        {"foot beyond the end", {3.0f, 2.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, 1.01f, false, 0.0f, {}},
        {"passing wide", {0.0f, 2.0f, 1.0f}, {0.0f, -4.0f, 0.0f}, 1.01f, false, 0.0f, {}},
        {"parallel hits the start vertex as a point",
         {-3.0f, 0.0f, 0.0f},
         {4.0f, 0.0f, 0.0f},
         1.01f,
         true,
         0.375f,
         {-1.0f, 0.0f, 0.0f}},
        {"parallel from beyond b misses a behind it",
         {3.0f, 0.0f, 0.0f},
         {1.0f, 0.0f, 0.0f},
         1.01f,
         false,
         0.0f,
         {}},
        {"already touching gives no positive fraction",
         {0.0f, 0.4f, 0.0f},
         {0.0f, -1.0f, 0.0f},
         1.01f,
         false,
         0.0f,
         {}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        float fraction = c.limit;
        Vec3 contact, normal;
        const bool hit =
            sweepSphereEdge(Sphere{0.5f, c.centre}, c.move, a, b, fraction, contact, normal);
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(fraction, c.fraction, 1e-4f);
            expectVec(contact, c.centre.x + c.move.x * c.fraction,
                      c.centre.y + c.move.y * c.fraction, c.centre.z + c.move.z * c.fraction);
            EXPECT_NEAR(vec3Length(normal), 0.5f, 1e-4f);
            vec3Normalize(normal);
            expectVec(normal, c.normalDir.x, c.normalDir.y, c.normalDir.z);
        }
    }
}

class FaceSweep : public ::testing::Test {
protected:
    void SetUp() override {
        box = buildBoxHull();
        setTriangleFace(triangle, {-0.5f, 1.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {-0.5f, 1.0f, -0.5f});
        gHitRecord.reset();
    }
    std::unique_ptr<BlockBody> box;
    TriangleFace triangle;
};

TEST_F(FaceSweep, QuadCentreHitTakesTheFaceNormal) {
    ASSERT_TRUE(
        sweepSphereQuad(box->quads[0], Sphere{0.25f, {0.1f, 2.0f, 0.1f}}, {0.0f, -2.0f, 0.0f}));
    EXPECT_NEAR(gHitRecord.fraction, 0.375f, kEps);
    expectVec(gHitRecord.normal, 0.0f, 1.0f, 0.0f);
}

TEST_F(FaceSweep, QuadHitBesideTheFaceTakesTheEdgeWithAUnitNormal) {
    // Centre 0.1 outside the top face's x edge: the plane hit lies outside, the edge is struck.
    ASSERT_TRUE(
        sweepSphereQuad(box->quads[0], Sphere{0.25f, {0.6f, 2.0f, 0.0f}}, {0.0f, -2.0f, 0.0f}));
    const float dy = std::sqrt(0.25f * 0.25f - 0.1f * 0.1f);
    EXPECT_NEAR(gHitRecord.fraction, (1.0f - dy) / 2.0f, 1e-4f);
    EXPECT_NEAR(vec3Length(gHitRecord.normal), 1.0f, 1e-5f);
    expectVec(gHitRecord.normal, 0.1f / 0.25f, dy / 0.25f, 0.0f);
}

TEST_F(FaceSweep, QuadEdgeNearerThanThePlaneWinsNearACorner) {
    // Moving diagonally down onto the corner region: the face plane is reached inside the face
    // only late; the edge along x at z 0.5 is touched first.
    ASSERT_TRUE(
        sweepSphereQuad(box->quads[0], Sphere{0.25f, {0.3f, 1.2f, 0.9f}}, {0.0f, -0.4f, -0.8f}));
    EXPECT_GT(gHitRecord.normal.z, 0.1f); // the edge's normal, not the face's (0, 1, 0)
    EXPECT_NEAR(vec3Length(gHitRecord.normal), 1.0f, 1e-5f);
}

TEST_F(FaceSweep, TriangleHasNoEdgeHits) {
    // The same beside-the-face approach as for the quad edge: a triangle tests its plane only.
    EXPECT_FALSE(
        sweepSphereTriangle(triangle, Sphere{0.25f, {-0.6f, 2.0f, 0.0f}}, {0.0f, -2.0f, 0.0f}));
    EXPECT_FLOAT_EQ(gHitRecord.fraction, 1.01f);
    ASSERT_TRUE(
        sweepSphereTriangle(triangle, Sphere{0.25f, {-0.3f, 2.0f, 0.2f}}, {0.0f, -2.0f, 0.0f}));
    EXPECT_NEAR(gHitRecord.fraction, 0.375f, kEps);
}

TEST_F(FaceSweep, OnlyStrictlyNearerHitsAreRecorded) {
    gHitRecord.fraction = 0.375f; // the very fraction this hit would give
    EXPECT_FALSE(
        sweepSphereQuad(box->quads[0], Sphere{0.25f, {0.1f, 2.0f, 0.1f}}, {0.0f, -2.0f, 0.0f}));
}

// A placed brick of the harness catalogue at the origin.
std::unique_ptr<BlockBody> placedBox(float size = 1.0f) {
    auto hull = buildBoxHull();
    return placeBlockBody(*hull, size, size, size, 0.0f, true);
}

TEST(BlockBodySweep, BreakingFlagNeedsFaceAndBody) {
    struct Row {
        bool canBreak, breakable, expected;
    } rows[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Row& row : rows) {
        auto body = placedBox();
        body->breakable = row.breakable;
        for (QuadFace& f : body->quads)
            f.canBreak = row.canBreak ? 1 : 0;
        gHitRecord.reset();
        ASSERT_TRUE(body->sweepSphere(Sphere{0.25f, {0.0f, 0.5f, -2.0f}}, {0.0f, 0.0f, 2.0f}));
        EXPECT_EQ(gHitRecord.breaking, row.expected);
        EXPECT_EQ(gHitRecord.body, body.get());
        EXPECT_FLOAT_EQ(gHitRecord.kick, 0.0f);
        expectVec(gHitRecord.normal, 0.0f, 0.0f, -1.0f);
    }
}

TEST(BlockBodySweep, BoundingSphereRejectsBeforeAnyFaceTest) {
    auto body = placedBox();
    struct Row {
        const char* name;
        Vec3 centre;
        Vec3 move;
    } misses[] = {
        {"passing wide", {5.0f, 0.5f, -5.0f}, {0.0f, 0.0f, 10.0f}},
        {"moving away", {0.0f, 0.5f, -3.0f}, {0.0f, 0.0f, -1.0f}},
        {"stopping short", {0.0f, 0.5f, -5.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const auto& row : misses) {
        SCOPED_TRACE(row.name);
        gHitRecord.reset();
        const std::uint64_t before = sweepFaceTestCount();
        EXPECT_FALSE(body->sweepSphere(Sphere{0.25f, row.centre}, row.move));
        EXPECT_EQ(sweepFaceTestCount(), before);
    }
    gHitRecord.reset();
    const std::uint64_t before = sweepFaceTestCount();
    EXPECT_TRUE(body->sweepSphere(Sphere{0.25f, {0.0f, 0.5f, -3.0f}}, {0.0f, 0.0f, 3.0f}));
    EXPECT_EQ(sweepFaceTestCount(), before + 6);
}

TEST(BlockBodySweep, BumperSideHitIsRadialWithAKick) {
    PlayHarness h;
    const PlayBlockType* bumper = h.catalogue->blockTypeById(kBumperType);
    ASSERT_NE(bumper, nullptr);
    auto body = placeBlockBody(*bumper->hull, 1.0f, 1.0f, 1.0f, 0.0f, true);
    body->blockType = bumper;
    body->radialNormals = bumper->radialNormals;
    // Off-axis landing on the top face (normal (0, 1, 0)): the recorded normal is horizontal,
    // pointing away from the vertical axis through the contact.
    gHitRecord.reset();
    ASSERT_TRUE(body->sweepSphere(Sphere{0.25f, {0.2f, 2.0f, 0.1f}}, {0.0f, -2.0f, 0.0f}));
    const float len = std::sqrt(0.2f * 0.2f + 0.1f * 0.1f);
    expectVec(gHitRecord.normal, 0.2f / len, 0.0f, 0.1f / len);
    EXPECT_FLOAT_EQ(gHitRecord.kick, 9.0f);
    // A contact straight above the axis has no horizontal direction: the face normal stays.
    gHitRecord.reset();
    ASSERT_TRUE(body->sweepSphere(Sphere{0.25f, {0.0f, 2.0f, 0.0f}}, {0.0f, -2.0f, 0.0f}));
    expectVec(gHitRecord.normal, 0.0f, 1.0f, 0.0f);
}

TEST(BlockBodySweep, SmallRaisedBrickStopsABallRestingOnIt) {
    // A 0.25 brick collides as a 0.5 one (top at 0.5). A ball of radius 0.25 resting on it sits
    // 0.75 above the base centre, beyond a bounding sphere taken from the unraised sizes
    // (0.433 + 0.25): that sphere would let it sink in.
    auto body = placedBox(0.25f);
    EXPECT_NEAR(body->boundingRadius, std::sqrt(0.75f), 1e-6f);
    EXPECT_NEAR(body->halfWidth, 0.125f, 1e-7f);
    const Sphere resting{0.25f, {0.0f, 0.75f, 0.0f}};
    const Vec3 settle{0.0f, -0.01f, 0.0f};
    gHitRecord.reset();
    ASSERT_TRUE(body->sweepSphere(resting, settle));
    EXPECT_FLOAT_EQ(gHitRecord.fraction, 0.0f);
    expectVec(gHitRecord.normal, 0.0f, 1.0f, 0.0f);
    // The unraised radius shows the miss it prevents.
    body->boundingRadius = std::sqrt(3.0f * 0.25f * 0.25f);
    gHitRecord.reset();
    EXPECT_FALSE(body->sweepSphere(resting, settle));
}

TEST(PlayFieldSweep, NearestBodyWinsAndTiesGoToTheFirstTested) {
    PlayHarness h;
    const PlayBlockType* cube = h.catalogue->blockTypeById(1);
    auto add = [&](float z) {
        auto body = placeBlockBody(*cube->hull, 1.0f, 1.0f, 1.0f, 0.0f, true);
        body->blockType = cube;
        body->position = {0.0f, 0.0f, z};
        return h.field->addBlock(std::move(body));
    };
    BlockBody* nearer = add(2.0f);
    BlockBody* farther = add(4.0f); // tested first (front of the list)
    ASSERT_EQ(h.field->blocks.head, farther);
    const Sphere ball{0.25f, {0.0f, 0.5f, 0.0f}};
    gHitRecord.reset();
    ASSERT_TRUE(h.field->sweepBlocks(ball, {0.0f, 0.0f, 6.0f}, 0.016f));
    EXPECT_EQ(gHitRecord.body, nearer);
    EXPECT_NEAR(gHitRecord.fraction, 1.25f / 6.0f, 1e-5f);
    expectVec(gHitRecord.contact, 0.0f, 0.5f, 1.25f - 0.00001f * 6.0f); // absolute

    // Two bodies in the same place: the first on the list (the last added) keeps the hit.
    BlockBody* twin = add(2.0f);
    gHitRecord.reset();
    ASSERT_TRUE(h.field->sweepBlocks(ball, {0.0f, 0.0f, 6.0f}, 0.016f));
    EXPECT_EQ(gHitRecord.body, twin);
}

TEST(PlayFieldSweep, BodyMotionIsTakenOffTheMove) {
    PlayHarness h;
    const PlayBlockType* cube = h.catalogue->blockTypeById(1);
    auto body = placeBlockBody(*cube->hull, 1.0f, 1.0f, 1.0f, 0.0f, true);
    body->position = {0.0f, 0.0f, 2.0f};
    body->velocity = {0.0f, 0.0f, -50.0f}; // coming at the ball 0.8 units in this 0.016 s step
    h.field->addBlock(std::move(body));
    gHitRecord.reset();
    // The ball alone moves 0.5, short of the face at 1.5 (contact 1.25), but the body closes
    // the rest.
    ASSERT_TRUE(
        h.field->sweepBlocks(Sphere{0.25f, {0.0f, 0.5f, 0.0f}}, {0.0f, 0.0f, 0.5f}, 0.016f));
    EXPECT_NEAR(gHitRecord.fraction, 1.25f / 1.3f, 1e-4f);
}

TEST(PlayFieldSweep, PlanesOfABuiltLevelKeepTheBallInside) {
    PlayHarness h;
    h.build();
    int planes = 0;
    for (const BoundaryPlane* p = h.field->boundaryPlanes; p; p = p->next)
        ++planes;
    EXPECT_EQ(planes, 5);
    gHitRecord.reset();
    ASSERT_TRUE(h.field->sweepPlanes(Sphere{0.25f, {0.0f, 5.0f, 7.0f}}, {0.0f, 0.0f, 2.0f}));
    expectVec(gHitRecord.normal, 0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(gHitRecord.fraction, 0.375f, kEps);
}

} // namespace
