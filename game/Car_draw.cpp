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

TransformNode* gCarPlacement = nullptr;
TransformNode* gPaddlePlacement = nullptr;
TransformNode* gDriverPlacement = nullptr;

// The flames' flicker: decoration, never the gameplay stream.
RandomSource& flameFlicker() {
    static RandomSource source(0x0F1Au);
    return source;
}


} // namespace

void detachBatModels() {
    for (TransformNode* placement : {gCarPlacement, gPaddlePlacement, gDriverPlacement})
        while (placement && placement->firstChild)
            placement->removeChild(placement->firstChild);
}

void drawBat(Bat& bat, bool active) {
    bat.placeForFrame();
    const PlayDrawResources& res = playDrawResources();
    const float steer = bat.smoothedSpeed;

    // The car: shrinking and spinning while it burns.
    float scale = 1.5f;
    float spin = 0.0f;
    if (bat.lostBall) {
        scale = 1.5f * std::min(bat.burnTimer * 0.5f, 1.0f);
        const float k = 1.0f - bat.burnTimer * 0.25f;
        spin = k * k * 1800.0f;
    }
    Transform car;
    car.translation = Vec3{bat.position.x, bat.position.y + 0.25f, -8.5f};
    car.scale = Vec3{scale, scale, scale};
    mat3RotationZ(car.rotation, -0.5f * steer * kDegrees);
    mat3RotateY(car.rotation, (spin + steer + 180.0f) * kDegrees);
    drawPlaced(gCarPlacement, res.carModel, car);

    // The paddle in the car's frame, tilted by the folded tilt amount.
    const float folded = bat.tiltAmount > 0.5f ? 1.0f - bat.tiltAmount : bat.tiltAmount;
    Transform paddle;
    mat3RotationY(paddle.rotation, 0.2f * 2.0f * folded * bat.tiltDirection);
    paddle.translation = Vec3{0.0f, 0.0f, -0.6f};
    const float size = bat.sizeFactor * 0.7f;
    paddle.scale = Vec3{size, size, size};
    Transform paddleWorld;
    transformCompose(paddleWorld, car, paddle);
    drawPlaced(gPaddlePlacement, res.batModel, paddleWorld);

    // The driver leans into the steering.
    const float s = std::clamp(steer, -10.0f, 10.0f);
    Transform driver;
    mat3RotationY(driver.rotation, -2.0f * s * kDegrees);
    Transform driverWorld;
    transformCompose(driverWorld, car, driver);
    drawPlaced(gDriverPlacement, res.driverModel, driverWorld);

    for (const Ball* held = bat.heldBalls.head; held; held = held->next)
        drawBallModel(bat.launchPlace(*held), held->drawRadius, held->orientation);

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
