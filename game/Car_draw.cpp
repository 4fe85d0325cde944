#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/EffectDrawing.h"
#include "game/Effect_local.h"
#include "game/Sky.h"
#include "platform/Renderer.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

#include <algorithm>

namespace {

constexpr float kDegrees = kPi / 180.0f;
// The missile mount's turn about its x axis as it comes out (200 degrees).
constexpr float kMissileMountTurn = 3.4906585f;
constexpr float kCarScale = 1.5f;
// The paddle's place in the car's frame.
constexpr float kPaddleZ = -0.6f;

// Our nodes above the parts that are models of their own (not nodes of the car's tree).
TransformNode* gCarPlacement = nullptr;
TransformNode* gPaddlePlacement = nullptr;
TransformNode* gDriverPlacement = nullptr;

// The flames' flicker: decoration, never the gameplay stream.
RandomSource& flameFlicker() {
    static RandomSource source(0x0F1Au);
    return source;
}

bool insideCar(const SceneNode* part, const SceneNode* car) {
    for (const SceneNode* p = part ? part->parent : nullptr; p; p = p->parent)
        if (p == car)
            return true;
    return false;
}

// A mount of the car: hidden while its weapon is in, else scaled by how far it is out (and the
// missile's turned about its x axis).
void poseMount(LocalTransformNode* mount, float value, bool on, float scale, bool turned) {
    if (!mount)
        return;
    const float extent = weaponMountExtent(value, on);
    if (extent <= 0.0f) {
        mount->flags |= kNodeHidden;
        return;
    }
    mount->flags &= ~kNodeHidden;
    Transform& t = mount->transform;
    transformIdentity(t);
    if (turned)
        mat3RotationX(t.rotation, kMissileMountTurn);
    const float s = extent * scale;
    t.scale = Vec3{s, s, s};
}

// A part turned about its own vertical axis, keeping where it sits and its size.
void turnPart(SceneNode* part, float degrees) {
    if (part && part->typeId() == kNodeLocalTransform)
        mat3RotationY(static_cast<LocalTransformNode*>(part)->transform.rotation,
                      degrees * kDegrees);
}

Vec3 row(const Mat3& m, int i) {
    return Vec3{m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]};
}

// The paddle in the car's frame, tilted by the folded tilt amount.
Transform paddleTransform(const Bat& bat) {
    const float folded = bat.tiltAmount > 0.5f ? 1.0f - bat.tiltAmount : bat.tiltAmount;
    Transform paddle;
    mat3RotationY(paddle.rotation, 0.2f * 2.0f * folded * bat.tiltDirection);
    paddle.translation = Vec3{0.0f, 0.0f, kPaddleZ};
    const float size = bat.sizeFactor * 0.7f;
    paddle.scale = Vec3{size, size, size};
    return paddle;
}

} // namespace

void detachBatModels() {
    for (TransformNode* placement : {gCarPlacement, gPaddlePlacement, gDriverPlacement})
        while (placement && placement->firstChild)
            placement->removeChild(placement->firstChild);
}

float weaponMountExtent(float value, bool on) {
    if (value <= 0.0f)
        return 0.0f;
    if (!on)
        return value;
    return value > 0.75f ? 2.0f - value : (value + 0.25f) * 1.3333f;
}

Transform batCarTransform(const Bat& bat) {
    const float steer = bat.smoothedSpeed;
    float scale = kCarScale;
    float spin = 0.0f;
    if (bat.lostBall) {
        // Shrinking and spinning while it burns, gone once it has burnt out (the game over).
        scale = kCarScale * std::clamp(bat.burnTimer * 0.5f, 0.0f, 1.0f);
        const float k = 1.0f - bat.burnTimer * 0.25f;
        spin = k * k * 1800.0f;
    }
    Transform car;
    car.translation = Vec3{bat.position.x, bat.position.y + 0.25f, -8.5f};
    car.scale = Vec3{scale, scale, scale};
    mat3RotationZ(car.rotation, -0.5f * steer * kDegrees);
    mat3RotateY(car.rotation, (spin + steer + 180.0f) * kDegrees);
    return car;
}

Vec3 heldBallPlace(const Bat& bat, const Ball& held, const Transform& car) {
    // The car faces the player, so the field lies along its -z axis and the bat's right along
    // its -x axis.
    const Vec3 across = vec3Scaled(row(car.rotation, 0), -1.0f);
    const Vec3 up = row(car.rotation, 1);
    const Vec3 forward = vec3Scaled(row(car.rotation, 2), -1.0f);
    const Vec3 paddle = vec3Add(car.translation, vec3Scaled(forward, -kPaddleZ * car.scale.z));
    const float f = held.position.x;
    const float r = held.radius;
    Vec3 at = vec3Add(paddle, vec3Scaled(across, f * bat.halfWidth));
    at = vec3Add(at, vec3Scaled(up, r + 0.1f - 0.25f));
    return vec3Add(at, vec3Scaled(forward, (1.0f - f * f) * bat.halfDepth * 0.25f + r + 0.08f));
}

void drawBat(Bat& bat, bool active) {
    bat.placeForFrame();
    const PlayDrawResources& res = playDrawResources();
    const Transform car = batCarTransform(bat);

    poseMount(res.laserMount, bat.laserMount, bat.lasersOn, 0.75f, false);
    poseMount(res.gunMount, bat.gunMount, bat.gunsOn, 0.75f, false);
    poseMount(res.missileMount, bat.missileMount, bat.missilesOn, 0.65f, true);

    const Transform paddle = paddleTransform(bat);
    Transform paddleWorld;
    transformCompose(paddleWorld, car, paddle);
    const bool paddleInCar = insideCar(res.batModel, res.carModel);
    if (paddleInCar)
        static_cast<LocalTransformNode*>(res.batModel)->transform = paddle;

    // The driver leans into the steering and looks a little further round.
    const float s = std::clamp(bat.smoothedSpeed, -10.0f, 10.0f);
    const bool driverInCar = insideCar(res.driverModel, res.carModel);
    if (driverInCar)
        turnPart(res.driverModel, -2.0f * s);
    if (res.driverModel)
        turnPart(res.driverModel->firstChild, -3.0f * s);

    if (car.scale.x > 0.0f)
        drawPlaced(gCarPlacement, res.carModel, car);
    if (res.batModel && !paddleInCar)
        drawPlaced(gPaddlePlacement, res.batModel, paddleWorld);
    if (res.driverModel && !driverInCar) {
        Transform driver;
        mat3RotationY(driver.rotation, -2.0f * s * kDegrees);
        Transform driverWorld;
        transformCompose(driverWorld, car, driver);
        drawPlaced(gDriverPlacement, res.driverModel, driverWorld);
    }

    for (const Ball* held = bat.heldBalls.head; held; held = held->next)
        drawBallModel(heldBallPlace(bat, *held, car), held->drawRadius, held->orientation,
                      held->material);
    bat.placeCatchFan(paddleWorld.translation, paddleWorld.rotation);

    Renderer* const r = Renderer::current();
    if (!r)
        return;
    if (active) {
        r->setDepthMode(kDepthWriteOff | kDepthLessEqual);
        r->disableLighting();
        r->setBlendMode(kBlendAdditive | kBlendLocked);
        bat.leftTrail.draw(0.3f, flameFlicker());
        bat.rightTrail.draw(0.3f, flameFlicker());
        r->setBlendMode(kBlendUnlock);
        r->setDepthMode(20);
        r->enableLighting();
    }
    if (drawCapabilityLevel() > 0 && res.shadowSquare && !bat.lostBall) {
        r->setDepthMode(12);
        r->disableLighting();
        r->setBlendMode(kBlendAlpha | kBlendLocked);
        const float hw = std::max(bat.sweepHalfWidth, 0.5f) * 1.3f;
        const float x = bat.position.x;
        r->drawTexturedQuad3D(0x80FFFFFFu, res.shadowSquare, Vec3{x - hw, 0.01f, -7.6f},
                              Vec3{x + hw, 0.01f, -7.6f}, Vec3{x - hw, 0.01f, -9.4f},
                              Vec3{x + hw, 0.01f, -9.4f}, UvRect{});
        r->setBlendMode(kBlendUnlock);
        r->setDepthMode(20);
        r->enableLighting();
    }
}
