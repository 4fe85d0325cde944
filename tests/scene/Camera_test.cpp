/*
 * Checks a camera's lens and viewport terms, its projection of world points to pixels, the clipped
 * viewport and matrix it gives Direct3D, its cloning, and how it draws its children. Tests build
 * their own cameras, set placement or viewport, and compare the results with values worked out by
 * hand or from the camera's fields. setViewport fills in the terms that the projection checks rely
 * on, so it comes first there. Only the drawing test works on the shared render state, which it
 * resets before use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "tests/scene/SceneTestSupport.h"

TEST(CameraTest, ConstructorDefaultsAndViewportTerms) {
    Camera camera;
    EXPECT_EQ(camera.left, 0);
    EXPECT_EQ(camera.right, 256);
    EXPECT_EQ(camera.bottom, 256);
    EXPECT_FLOAT_EQ(camera.fov, 0.785375f);
    EXPECT_FLOAT_EQ(camera.nearClip, 0.1f);
    EXPECT_FLOAT_EQ(camera.farClip, 100000.0f);
    EXPECT_EQ(camera.next, nullptr);

    camera.setViewport(0, 0, 800, 600);
    EXPECT_EQ(camera.right, 800);
    EXPECT_EQ(camera.bottom, 600);
    EXPECT_FLOAT_EQ(camera.aspect, 1.3333334f);
    // Half the default field of view: 0.785375 / 2 = 0.3926875. The vertical terms come straight
    // from its tangent, and the horizontal ones bring in the aspect, 800 / 600.
    const float t = std::tan(0.3926875f);
    EXPECT_FLOAT_EQ(camera.yScale, 1.0f / t);
    EXPECT_FLOAT_EQ(camera.halfHeight, t);
    EXPECT_FLOAT_EQ(camera.halfWidth, t * camera.aspect);
    EXPECT_FLOAT_EQ(camera.xScale, 1.0f / t / camera.aspect);

    // The OpenGL depth terms put near at -1 and far at +1: ndc = zScale - zOffset / z.
    camera.nearClip = 0.5f;
    // The clip distances are plain fields, so updateProjection has to run before the depth terms
    // follow them. For 0.5 and 200 the two checks below pin zScale to about 1.00501 and zOffset to
    // about 1.00251.
    camera.farClip = 200.0f;
    camera.updateProjection();
    EXPECT_NEAR(camera.zScale - camera.zOffset / 0.5f, -1.0f, 1e-5f);
    EXPECT_NEAR(camera.zScale - camera.zOffset / 200.0f, 1.0f, 1e-5f);
}

TEST(CameraTest, ProjectsPointsIntoViewportPixels) {
    Camera camera;
    camera.setViewport(100, 50, 400, 300);
    mat3RotationY(camera.transform.rotation, 0.6f);
    camera.transform.translation = Vec3{3.0f, 1.0f, -2.0f};
    // The rows of the rotation are the camera's right, up and forward axes in world space, so a
    // point can be built from camera-relative distances.
    const float* r = camera.transform.rotation.m;
    const Vec3 right{r[0], r[1], r[2]};
    const Vec3 up{r[3], r[4], r[5]};
    const Vec3 forward{r[6], r[7], r[8]};
    const Vec3 eye = camera.transform.translation;
    const float hw = 200.0f, hh = 150.0f;

    struct Case {
        float along, sideways, upwards; // in camera axes
        float x, y, z;                   // expected, relative to the viewport's top-left
    };
    const float d = 10.0f;
    // At depth d the view reaches d * halfWidth to either side, so that offset lands exactly on
    // the edge. At depth 2d the same offset covers half the way: x = 200 - 100 = 100.
    const Case cases[] = {
        {d, 0.0f, 0.0f, hw, hh, 1.0f / d},                          // straight ahead: centre
        {d, d * camera.halfWidth, 0.0f, 2.0f * hw, hh, 1.0f / d},   // right edge
        {d, 0.0f, d * camera.halfHeight, hw, 0.0f, 1.0f / d},       // top edge
        {2.0f * d, -d * camera.halfWidth, 0.0f, hw / 2.0f, hh, 0.5f / d},
        {-d, 0.0f, 0.0f, hw, hh, -1.0f / d},                        // behind: negative z
    };
    for (const Case& c : cases) {
        const Vec3 p = vec3Add(eye, vec3Add(vec3Scaled(forward, c.along),
                                            vec3Add(vec3Scaled(right, c.sideways),
                                                    vec3Scaled(up, c.upwards))));
        const Vec3 s = camera.project(p);
        EXPECT_NEAR(s.x, c.x, 1e-3f) << c.along << " " << c.sideways << " " << c.upwards;
        EXPECT_NEAR(s.y, c.y, 1e-3f) << c.along << " " << c.sideways << " " << c.upwards;
        // The third component is the reciprocal of the depth, 0.1 at depth 10 and 0.05 at 20,
        // hence the tighter tolerance. Its sign is what tells a point behind the camera from one
        // in front, as both can give the same x and y.
        EXPECT_NEAR(s.z, c.z, 1e-6f);
    }
}

TEST(CameraTest, Direct3DViewportIsClippedAndTheProjectionCorrected) {
    struct Case {
        std::int32_t left, top, right, bottom;
        std::int32_t x, y, width, height;
        float sx, ox, sy, oy;
    };
    // sx and sy are the fractions of the viewport left after clipping, ox and oy the fractions cut
    // off before its left and top edges. From -100 to 300 the width is 400: 300 / 400 = 0.75 stays
    // and 100 / 400 = 0.25 is cut. Wholly to the right, the pixel width stops at 0 but sx goes on
    // to (800 - 900) / 100 = -1.
    const Case cases[] = {
        {0, 0, 800, 600, 0, 0, 800, 600, 1.0f, 0.0f, 1.0f, 0.0f},          // on the surface
        {-100, 0, 300, 300, 0, 0, 300, 300, 0.75f, 0.25f, 1.0f, 0.0f},     // off the left
        {600, 0, 1000, 300, 600, 0, 200, 300, 0.5f, 0.0f, 1.0f, 0.0f},     // off the right
        {0, 500, 200, 700, 0, 500, 200, 100, 1.0f, 0.0f, 0.5f, 0.0f},      // off the bottom
        {0, -50, 200, 150, 0, 0, 200, 150, 1.0f, 0.0f, 0.75f, 0.25f},      // off the top
        {900, 0, 1000, 100, 0, 0, 0, 100, -1.0f, 0.0f, 1.0f, 0.0f},        // right of it all
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.setViewport(c.left, c.top, c.right - c.left, c.bottom - c.top);
        const Camera::D3D8Setup s = camera.d3d8Setup(800, 600);
        EXPECT_EQ(s.x, c.x) << c.left;
        EXPECT_EQ(s.y, c.y) << c.top;
        EXPECT_EQ(s.width, c.width) << c.left;
        EXPECT_EQ(s.height, c.height) << c.top;
        EXPECT_NEAR(s.sx, c.sx, 1e-6f);
        EXPECT_NEAR(s.ox, c.ox, 1e-6f);
        EXPECT_NEAR(s.sy, c.sy, 1e-6f);
        EXPECT_NEAR(s.oy, c.oy, 1e-6f);
        const float f = 1.0f / std::tan(camera.fov / 2.0f);
        // With no visible width the horizontal matrix terms are not compared.
        if (c.width != 0) {
            EXPECT_NEAR(s.projection.m[0], f / camera.aspect / c.sx, 1e-4f);
            // Shifts the centre of view so that the picture stays in place when the viewport
            // shrinks. The vertical term below has the opposite sign because rows count downwards
            // while camera y points up.
            EXPECT_NEAR(s.projection.m[8], (1.0f - 2.0f * c.ox) / c.sx - 1.0f, 1e-6f);
        }
        EXPECT_NEAR(s.projection.m[5], f / c.sy, 1e-4f);
        EXPECT_NEAR(s.projection.m[9], 1.0f - (1.0f - 2.0f * c.oy) / c.sy, 1e-6f);
        EXPECT_FLOAT_EQ(s.projection.m[11], 1.0f);
        EXPECT_FLOAT_EQ(s.projection.m[15], 0.0f);
        // Depth is 0 at the near plane: nearClip * m[10] + m[14] = 0. This differs from the OpenGL
        // terms, which put it at -1.
        EXPECT_NEAR(s.projection.m[14], -s.projection.m[10] * camera.nearClip, 1e-6f);
    }
    // A literal value guards against an error shared with the formula above: (1 - 2 * 0.25) / 0.75
    // - 1 = -1/3.
    Camera camera;
    camera.setViewport(-100, 0, 400, 300);
    EXPECT_NEAR(camera.d3d8Setup(800, 600).projection.m[8], -1.0f / 3.0f, 1e-6f);
}

TEST(CameraTest, CloneCopiesPlacementAndLensButNotTheStackLink) {
    Camera camera;
    camera.setViewport(10, 20, 300, 150);
    camera.fov = 1.0f;
    camera.farClip = 500.0f;
    camera.transform.translation = Vec3{1.0f, 2.0f, 3.0f};
    Camera other;
    camera.next = &other;
    Ref<SceneNode> copy(camera.clone());
    ASSERT_EQ(copy->typeId(), kNodeCamera);
    Camera* c = static_cast<Camera*>(copy.get());
    EXPECT_EQ(c->left, 10);
    EXPECT_EQ(c->bottom, 170);
    EXPECT_FLOAT_EQ(c->fov, 1.0f);
    EXPECT_FLOAT_EQ(c->aspect, 2.0f);
    EXPECT_FLOAT_EQ(c->farClip, 500.0f);
    EXPECT_FLOAT_EQ(c->transform.translation.z, 3.0f);
    EXPECT_EQ(c->next, nullptr);
    // other is declared after camera and so destroyed first; clearing the link keeps camera from
    // pointing at a dead object.
    camera.next = nullptr;
}

TEST(CameraTest, CameraDrawsItsChildrenInAnIdentityWorld) {
    resetSceneGlobals();
    RecordingRenderer renderer;
    Ref<Camera> camera(new Camera);
    camera->transform.translation = Vec3{4.0f, 5.0f, 6.0f};
    struct Spy : SceneNode {
        Transform world;
        int draws = 0;
        void draw(std::uint32_t) override {
            ++draws;
            // Copied during the draw, because gCurrentRenderState is null again once the camera
            // has finished.
            world = gCurrentRenderState->world;
        }
    };
    Spy* spy = new Spy;
    // A start value that is not identity, so the zero checked below must have come from the draw.
    spy->world.translation = Vec3{9.0f, 9.0f, 9.0f};
    camera->appendChild(spy);
    camera->draw(kDrawQueue);
    EXPECT_EQ(spy->draws, 1);
    EXPECT_FLOAT_EQ(spy->world.translation.x, 0.0f);
    EXPECT_FLOAT_EQ(spy->world.scale.y, 1.0f);
    EXPECT_EQ(gCurrentRenderState, nullptr);
    camera->flags = kNodeHidden;
    camera->draw(kDrawQueue);
    EXPECT_EQ(spy->draws, 1);
    RenderQueue::flushFrame();
}
