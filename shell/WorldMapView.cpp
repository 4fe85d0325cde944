/*
 * Runs the globe of worlds from one shared state: the view calls and worldMapFlyTo set goals,
 * worldMapUpdate moves the turns and the camera toward them, and the two draw functions only read
 * the result. worldMapInitTargets has to run before a flight, since the targets are zero until
 * then. At rest the globe drifts and the shown turns trail the real ones; in flight both are the
 * same, an eased blend of start and target.
 */
#include "shell/WorldMapView.h"

#include <algorithm>
#include <cmath>

#include "game/Sky.h"
#include "platform/Renderer.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/Game.h"
#include "shell/GameResources.h"

WorldMapView gWorldMapView;

namespace {

constexpr float kWorldTargets[kWorldMapWorlds][2] = {
    {-0.18f, -0.09f}, {-0.10f, -0.19f}, {-0.25f, -0.29f}, {-0.03f, -0.26f}, {-0.42f, -0.26f},
    {-0.06f, -0.40f}, {-0.73f, -0.28f}, {-0.74f, -0.47f}, {-0.61f, -0.09f},
};
constexpr float kDegrees = kPi / 180.0f;
// The backdrop mode of the world map (deep space around the globe).
constexpr int kWorldMapBackdrop = 3;
// The light wash's colour under its alpha.
constexpr ColorRGBA kWashColour = 0xC0C0FF;
// Weights of the easing at rest: each step keeps 0.99 of the old value.
constexpr float kRestEase = 0.01f;

// Slow at both ends, fastest in the middle, for p in 0 to 1: 0.25 gives 0.125, 0.5 gives 0.5 and
// 0.75 gives 0.875.
float ease(float p) {
    if (p < 0.5f) {
        const float q = 2.0f * p;
        return 0.5f * q * q;
    }
    const float q = 2.0f - 2.0f * p;
    return 1.0f - 0.5f * q * q;
}

// Alpha 0..255 of a fraction, truncated; the fraction is capped at 1.
ColorRGBA alphaByte(float a) {
    // The fraction must not be negative; the callers' time tests see to that. 0.5 gives 127, so
    // 0x7F000000.
    return static_cast<ColorRGBA>(std::min(a, 1.0f) * 255.0f) << 24;
}

void restView(WorldMapView& v, float offset, float tilt) {
    v.flying = false;
    v.idle = false;
    v.offsetX = offset;
    v.offsetY = offset;
    v.offsetZ = offset;
    v.targetTilt = tilt;
}

} // namespace

void worldMapInitTargets() {
    WorldMapView& v = gWorldMapView;
    std::copy(&kWorldTargets[0][0], &kWorldTargets[0][0] + 2 * kWorldMapWorlds, &v.targets[0][0]);
    v.flying = false;
    v.idle = true;
    v.tilt = kWorldMapIdleTilt;
    v.targetTilt = kWorldMapIdleTilt;
}

void worldMapCenterView() {
    restView(gWorldMapView, 0.0f, kWorldMapIdleTilt);
}

void worldMapOffsetView() {
    restView(gWorldMapView, 1.0f, 0.0f);
}

void worldMapFlyTo(int bank) {
    WorldMapView& v = gWorldMapView;
    v.startX = v.turnX;
    v.startY = v.turnY;
    v.idle = false;
    v.targetTilt = 0.0f;
    if (bank < 0 || bank >= kWorldMapWorlds) {
        return;
    }
    v.world = bank;
    v.targetX = v.offsetX + v.targets[bank][0];
    v.targetY = v.offsetY + v.targets[bank][1];
    v.flightProgress = 0.0f;
    v.swoopProgress = 0.0f;
    if (!v.flying) {
        // From rest there is nothing to glide from: the globe stands at the target at once.
        v.flightProgress = 1.0f;
        v.cameraPitch = kWorldMapFlightPitch;
        v.duration = kWorldMapFlightSeconds;
    }
    // Set only now, because the test above asks whether a flight was already under way.
    v.flying = true;
    v.elapsed = 0.0f;
}

void worldMapJumpTo(int bank) {
    worldMapFlyTo(bank);
    WorldMapView& v = gWorldMapView;
    v.tilt = v.targetTilt;
    v.turnX = v.shownTurnX = v.targetX;
    v.turnY = v.shownTurnY = v.targetY;
    // Zeroed for the flight that follows, which starts from the turns written above. Since flying
    // is now set, that flight glides: from bank 0 to bank 3, without offsets, turnX goes from
    // -0.18 to -0.03.
    v.flightProgress = 0.0f;
    v.swoopProgress = 0.0f;
    v.duration = kWorldMapFlightSeconds;
    v.elapsed = 0.0f;
    v.cameraPosition = kWorldMapRestCamera;
    v.cameraPitch = kWorldMapFlightPitch;
}

bool worldMapArrived() {
    // The rest views don't clear elapsed, so this stays true after a finished flight until the
    // next one starts.
    return gWorldMapView.elapsed >= gWorldMapView.duration;
}

void worldMapUpdate(float dt) {
    WorldMapView& v = gWorldMapView;
    if (!v.flying) {
        v.turnX += dt * 0.0075f;
        v.turnY += dt * 0.0125f;
        v.driftPhase += dt * 0.01f;
        // The 0.99 smoothing, here and in the rest branch below, counts steps and not seconds: at
        // 60 steps a second about 55% of a gap is left after one second.
        v.wobble = (v.offsetZ + v.driftPhase) * 0.01f + v.wobble * 0.99f;
    } else if (v.elapsed < kWorldMapElapsedLimit) {
        v.elapsed += dt;
    }
    // The glide takes 4 s and the swoop about 6.7 s, so the swoop is at 0.9 when a 6 s flight
    // arrives.
    if (v.flightProgress < 1.0f) {
        v.flightProgress = std::min(v.flightProgress + dt * kWorldMapGlideRate, 1.0f);
    }
    if (v.swoopProgress < 1.0f) {
        v.swoopProgress = std::min(v.swoopProgress + dt * kWorldMapSwoopRate, 1.0f);
    }
    if (v.idle || !v.flying) {
        v.startX = v.turnX;
        v.startY = v.turnY;
        v.shownTurnX = kRestEase * (v.offsetX + v.turnX) + (1.0f - kRestEase) * v.shownTurnX;
        v.shownTurnY = kRestEase * (v.offsetY + v.turnY) + (1.0f - kRestEase) * v.shownTurnY;
        v.tilt = kRestEase * v.targetTilt + (1.0f - kRestEase) * v.tilt;
        v.cameraPitch = 0.0f;
        return;
    }
    const float e = ease(v.flightProgress);
    v.turnX = v.shownTurnX = e * v.targetX + (1.0f - e) * v.startX;
    v.turnY = v.shownTurnY = e * v.targetY + (1.0f - e) * v.startY;
    v.tilt = (1.0f - e) * v.tilt + e * v.targetTilt;
    // The camera swings along the 20-degree line, closest half way through the swoop.
    const float u = 1.0f - 2.0f * std::min(v.swoopProgress, 1.0f - v.swoopProgress);
    // w is 2.25 at both ends of the swoop and 1.5 half way. At 2.25 the position below is
    // kWorldMapRestCamera, so a jump and the flight after it join without a step.
    const float w = ease(u) * 0.75f + 1.5f;
    v.cameraPosition = Vec3{0.0f, w * 0.939693f - 3.5f, w * 0.34202f - 1.75f};
    // Settles where p = 0.95p - 3.5, at -70, which is kWorldMapFlightPitch; a flight that begins
    // there keeps it.
    v.cameraPitch = v.cameraPitch * 0.95f - 3.5f;
}

void renderWorldMap(Camera& camera) {
    const WorldMapView& v = gWorldMapView;
    const Transform saved = camera.transform;
    const float savedNear = camera.nearClip;
    mat3Identity(camera.transform.rotation);
    camera.transform.translation = Vec3{};
    camera.nearClip = 1.0f;
    camera.updateProjection();

    setBackdropMode(kWorldMapBackdrop);
    drawBackdrop();
    // Flushed before the camera moves, so that the backdrop is drawn from the origin and lies
    // behind the globe.
    RenderQueue::flushFrame();

    if (gWorldMapModel != nullptr) {
        if (gWorldMapModel->typeId() == kNodeTransform) {
            Mat3& globe = static_cast<TransformNode*>(gWorldMapModel)->transform.rotation;
            mat3RotationX(globe, v.shownTurnX * 2.0f * kPi);
            mat3RotateY(globe, (v.shownTurnY * 360.0f + 90.0f) * kDegrees);
        }
        mat3RotationX(camera.transform.rotation, v.cameraPitch * kDegrees);
        // At rest z swings between -3.6 (wobble 0) and -2.0 (wobble 0.5).
        camera.transform.translation =
            v.flying ? v.cameraPosition
                     : Vec3{0.0f, v.tilt, -2.0f - 0.8f * (1.0f + std::cos(2.0f * kPi * v.wobble))};
        // The key light comes from beside and above the camera, the fill from the other side.
        const float* r = camera.transform.rotation.m;
        // With an unturned camera d is (2, -3, 1) and the second light gets (-2, 3, 1).
        const Vec3 d{2.0f * r[0] - 3.0f * r[3] + r[6], 2.0f * r[1] - 3.0f * r[4] + r[7],
                     2.0f * r[2] - 3.0f * r[5] + r[8]};
        if (LightSet* lights = topLightSet()) {
            if (lights->lights[0] != nullptr) {
                lights->lights[0]->setDirection(d.x, d.y, d.z);
            }
            if (lights->lights[1] != nullptr) {
                lights->lights[1]->setDirection(-d.x, -d.y, d.z);
            }
        }
        gWorldMapModel->draw(kDrawQueue);
        RenderQueue::flushFrame();
    }

    camera.transform = saved;
    camera.nearClip = savedNear;
    camera.updateProjection();
}

void drawWorldTitle(Renderer& renderer) {
    const WorldMapView& v = gWorldMapView;
    if (!v.flying) {
        return;
    }
    Texture* const image =
        v.world >= 0 && v.world < kWorldMapWorlds ? gBankImages[v.world] : nullptr;
    if (v.elapsed > 3.0f && image != nullptr) {
        const float w = 1.5f * static_cast<float>(image->width);
        const float h = 1.5f * static_cast<float>(image->height);
        const float x = (static_cast<float>(renderer.width) - w) * 0.5f;
        renderer.drawSpriteTinted(image, alphaByte(v.elapsed - 3.0f) | 0xFFFFFFu, x, kWorldTitleTop,
                                  x + w, kWorldTitleTop + h, 0.0f, 0.0f,
                                  static_cast<float>(image->width),
                                  static_cast<float>(image->height));
    }
    float a = 0.0f;
    if (v.elapsed < 1.0f) {
        a = 1.0f - v.elapsed;
    } else if (v.elapsed > v.duration - 1.0f) {
        // Asked for again on each draw from here on. In a 6 s flight the wash returns at 5 s; at
        // 5.25 s its alpha is 63.
        requestMusic(nullptr);
        a = v.elapsed - (v.duration - 1.0f);
    } else {
        return;
    }
    renderer.fillRectColor(alphaByte(a) | kWashColour, 0.0f, 0.0f,
                           static_cast<float>(renderer.width), static_cast<float>(renderer.height));
}
