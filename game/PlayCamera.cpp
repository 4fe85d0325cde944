/*
 * Works out where the play camera stands and looks, and writes it into the Camera given. In a
 * step, blendPlayCamera first eases the current eye and angles toward their targets, then
 * placePlayCamera picks the lost-ball swing, the path flight or the preset view, in that order of
 * priority. The ways share gPlayCamera: the flight overwrites cameraEye, so followingPath records
 * that the preset must be snapped back when play resumes. Random draws choose the paths, and paths
 * that cannot be flown are passed over.
 */
#include "game/PlayCamera.h"

#include "core/Random.h"
#include "platform/InputState.h"
#include "scene/Camera.h"

#include <cmath>

namespace {

constexpr float kDegrees = 0.017453292f;
// A finished blend: the squared differences of eye, pitch and yaw add up to at most this.
constexpr float kBlendDone = 0.0001f;

// The rows of a camera rotation are its axes: 0 right, 1 up, 2 forward.
Vec3 row(const Mat3& m, int r) {
    return Vec3{m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2]};
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return vec3Add(a, vec3Scaled(vec3Sub(b, a), t));
}

float squaredDistance(const Vec3& a, const Vec3& b) {
    const Vec3 d = vec3Sub(a, b);
    return vec3Dot(d, d);
}

// Tests the range before reading the table, so callers may pass -1 or a stale index.
bool isFlyableIndex(int index) {
    return index >= 0 && index < kCameraPathCount && isFlyableCameraPath(gPlayCameraPaths[index]);
}

void setRotation(Camera& camera, const Mat3& rotation) {
    camera.transform.rotation = rotation;
}

} // namespace

// The index is height x 3 + side, so 5 is the middle height seen from x -1.8. Key '6' selects it.
const CameraPreset kCameraPresets[kCameraPresetCount] = {
    {{1.8f, 19.4f, -27.0f}, 34.0f, -4.0f},   {{0.0f, 19.4f, -27.0f}, 34.0f, 0.0f},
    {{-1.8f, 19.4f, -27.0f}, 34.0f, 4.0f},   {{1.8f, 20.4f, -21.0f}, 45.0f, -4.0f},
    {{0.0f, 20.4f, -21.0f}, 45.0f, 0.0f},    {{-1.8f, 20.4f, -21.0f}, 45.0f, 4.0f},
    {{1.8f, 31.3f, -14.5f}, 66.0f, -4.0f},   {{0.0f, 31.4f, -14.5f}, 66.0f, 0.0f},
    {{-1.8f, 31.4f, -14.5f}, 66.0f, 4.0f},
};

PlayCameraState gPlayCamera;
const CameraPath* gPlayCameraPaths[kCameraPathCount] = {};

bool isFlyableCameraPath(const CameraPath* path) {
    // The follower walks from key 1 and stops at key count - 2: fewer than four keys never move.
    return path != nullptr && path->keys != nullptr && path->keyCount >= 4;
}

void resetPlayCamera() {
    gPlayCamera = PlayCameraState{};
}

void setCameraPreset(int preset, bool snap) {
    if (preset < 0 || preset >= kCameraPresetCount)
        return;
    PlayCameraState& c = gPlayCamera;
    const CameraPreset& p = kCameraPresets[preset];
    c.targetEye = p.eye;
    c.targetPitch = p.pitch;
    c.targetYaw = p.yaw;
    c.cameraPreset = preset;
    if (snap) {
        c.cameraEye = c.targetEye;
        c.cameraPitch = c.targetPitch;
        c.cameraYaw = c.targetYaw;
        c.cameraMoving = false;
        return;
    }
    // Exact comparison is enough here: the smallest difference starts a blend, and kBlendDone ends
    // it.
    c.cameraMoving = c.cameraEye.x != c.targetEye.x || c.cameraEye.y != c.targetEye.y ||
                     c.cameraEye.z != c.targetEye.z || c.cameraPitch != c.targetPitch ||
                     c.cameraYaw != c.targetYaw;
}

void reapplyCameraPreset() {
    gPlayCamera.cameraBlend = kCameraBlend;
    setCameraPreset(gPlayCamera.cameraPreset, true);
}

void initPlayCamera(const Camera& camera, float batX) {
    PlayCameraState& c = gPlayCamera;
    // The swing starts from the view last placed in the camera, whichever way it got there, so the
    // picture does not jump.
    c.swingStartForward = row(camera.transform.rotation, 2);
    c.swingStartEye = camera.transform.translation;
    c.swingEndEye = Vec3{batX > 0.0f ? -8.0f : 8.0f, 10.0f, -25.0f};
    c.swingEyeRamp = 0.0f;
    c.swingLookRamp = 0.0f;
    c.cameraBlend = kCameraBlend;
    // During the swing these targets do not show; they only lead cameraEye and the angles while
    // blendPlayCamera runs. The pitch is averaged with 34, so a target of 66 becomes 50.
    c.targetEye = Vec3{-8.0f, 10.0f, -25.0f};
    c.targetPitch = (c.targetPitch + 34.0f) * 0.5f;
    c.targetYaw = 80.0f;
    c.cameraMoving = true;
}

// The halves meet at 0.5 with equal slope, so there is no jerk in the middle: 0.25 gives 0.125 and
// 0.75 gives 0.875.
float easeInOut(float x) {
    if (x < 0.5f)
        return 2.0f * x * x;
    const float r = 1.0f - x;
    return 1.0f - 2.0f * r * r;
}

void blendPlayCamera() {
    PlayCameraState& c = gPlayCamera;
    if (!c.cameraMoving)
        return;
    // The share is per call and takes no account of dt, so the speed follows the step rate. A gap
    // of 10 goes to 9.5, then 9.025, and takes about 135 steps to close to 0.01.
    const float k = c.cameraBlend;
    const float j = 1.0f - k;
    c.cameraEye.x = c.cameraEye.x * k + c.targetEye.x * j;
    c.cameraEye.y = c.cameraEye.y * k + c.targetEye.y * j;
    c.cameraEye.z = c.cameraEye.z * k + c.targetEye.z * j;
    c.cameraPitch = c.cameraPitch * k + c.targetPitch * j;
    c.cameraYaw = c.cameraYaw * k + c.targetYaw * j;
    const float dp = c.cameraPitch - c.targetPitch;
    const float dy = c.cameraYaw - c.targetYaw;
    // The last remainder is left in place, not snapped away. Eye units and degrees count alike in
    // the sum.
    if (squaredDistance(c.cameraEye, c.targetEye) + dp * dp + dy * dy <= kBlendDone)
        c.cameraMoving = false;
}

void startRandomCameraPath() {
    PlayCameraState& c = gPlayCamera;
    c.pathIndex = randomInt(kCameraPathCount);
    // The draw may hit a path that cannot be flown; the follower then gets null and
    // placePathFlight picks another path on its first step.
    c.pathFollower.start(isFlyableIndex(c.pathIndex) ? gPlayCameraPaths[c.pathIndex] : nullptr);
}

int pickNextCameraPath(int current, const Vec3& from) {
    // The draws are limited because it may be that no path passes both tests, and an open loop
    // would then hang the game.
    for (int tries = 0; tries < kCameraPathPickTries; ++tries) {
        const int index = randomInt(kCameraPathCount);
        if (index == current || !isFlyableIndex(index))
            continue;
        // 49 is 7 squared. Both points are in the path's own units, before pathScale is applied.
        if (squaredDistance(gPlayCameraPaths[index]->keys[0].position, from) > 49.0f)
            return index;
    }
    // The distance no longer counts here; the lowest usable index other than the current one wins.
    for (int index = 0; index < kCameraPathCount; ++index)
        if (index != current && isFlyableIndex(index))
            return index;
    return isFlyableIndex(current) ? current : -1;
}

namespace {

void placeSwing(Camera& camera, const CameraStep& step) {
    PlayCameraState& c = gPlayCamera;
    // A quarter per second, held at 1, makes the swing last four seconds; after two the eye is
    // halfway.
    c.swingEyeRamp = std::fmin(1.0f, c.swingEyeRamp + 0.25f * step.dt);
    c.swingLookRamp = std::fmin(1.0f, c.swingLookRamp + 0.25f * step.dt);
    const float s = easeInOut(c.swingEyeRamp);
    const float t = easeInOut(c.swingLookRamp);
    const Vec3 eye = lerp(c.swingStartEye, c.swingEndEye, s);
    Vec3 toBat = vec3Sub(step.batPosition, eye);
    const float length = vec3Length(toBat);
    if (length > 0.0f)
        toBat = vec3Scaled(toBat, 1.0f / length);
    // The start direction and the unit vector to the bat are mixed without normalising. It serves
    // as a look target seen from the origin, so only its direction counts.
    const Vec3 view = lerp(c.swingStartForward, toBat, t);
    Mat3 rotation;
    // When no basis can be built from the view, the camera keeps the rotation it had.
    if (lookAtBasis(rotation, view, Vec3{}, Vec3{0.0f, 1.0f, 0.0f}))
        setRotation(camera, rotation);
    camera.transform.translation = eye;
}

void placePresetView(Camera& camera) {
    PlayCameraState& c = gPlayCamera;
    Mat3 rotation;
    mat3RotationX(rotation, c.cameraPitch * kDegrees);
    mat3RotateY(rotation, c.cameraYaw * kDegrees);
    setRotation(camera, rotation);
    camera.transform.translation = c.cameraEye;
}

void placePathFlight(Camera& camera, const CameraStep& step) {
    PlayCameraState& c = gPlayCamera;
    bool moving = false;
    if (c.followingPath) {
        const CameraPath* path =
            isFlyableIndex(c.pathIndex) ? gPlayCameraPaths[c.pathIndex] : nullptr;
        if (path != nullptr)
            moving = c.pathFollower.advance(step.dt * float(path->keyCount - 2) * 0.5f);
    } else {
        // First step of a flight begun from play: the preset is put in place in case no path can
        // be flown, and moving stays false so that a new path is picked below.
        setCameraPreset(c.cameraPreset, true);
    }
    // Only the eye is scaled, not the look target, so wider themes view the same points from
    // further out: x 4 becomes 6.6 with theme 0.
    c.pathScale = step.levelTheme == 0 ? 1.65f : step.levelTheme == 2 ? 1.75f : 1.5f;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    if (moving) {
        c.cameraEye = vec3Scaled(c.pathFollower.position(), c.pathScale);
        // Each step takes a tenth of the new point, which rounds off corners in the path; the eye
        // trails a little behind the follower.
        c.smoothedEye = vec3Add(vec3Scaled(c.cameraEye, 0.1f), vec3Scaled(c.smoothedEye, 0.9f));
        c.smoothedLook = vec3Add(vec3Scaled(c.pathFollower.target(), 0.1f),
                                 vec3Scaled(c.smoothedLook, 0.9f));
        camera.transform.translation = c.smoothedEye;
        Mat3 rotation;
        if (lookAtBasis(rotation, c.smoothedLook, c.smoothedEye, up))
            setRotation(camera, rotation);
    } else {
        const int next = pickNextCameraPath(c.pathIndex, c.pathFollower.position());
        if (next < 0) {
            // No path can be flown: the preset view stays.
            placePresetView(camera);
        } else {
            c.pathIndex = next;
            c.pathFollower.start(gPlayCameraPaths[next]);
            // The position and target are read after this advance, so the first view lies slightly
            // into the path.
            c.pathFollower.advance(0.1f);
            c.cameraEye = vec3Scaled(c.pathFollower.position(), c.pathScale);
            camera.transform.translation = c.cameraEye;
            Mat3 rotation;
            if (lookAtBasis(rotation, c.pathFollower.target(), c.cameraEye, up))
                setRotation(camera, rotation);
            // Starting the averages at the new view makes the change of path a clean cut;
            // otherwise the camera would glide across from the old one.
            c.smoothedEye = c.cameraEye;
            c.smoothedLook = c.pathFollower.target();
        }
    }
    // Stops blendPlayCamera from pulling cameraEye off the path toward a preset.
    c.cameraMoving = false;
    c.followingPath = true;
}

} // namespace

void placePlayCamera(Camera& camera, const CameraStep& step) {
    PlayCameraState& c = gPlayCamera;
    camera.transform.translation = c.cameraEye;
    if (step.batBurning) {
        placeSwing(camera, step);
        return;
    }
    if (step.pathFlight) {
        placePathFlight(camera, step);
        return;
    }
    if (c.followingPath) {
        // The flight left cameraEye somewhere on its path, so the preset is taken at once instead
        // of blended to from there.
        setCameraPreset(c.cameraPreset, true);
        c.cameraEye = c.targetEye;
    }
    c.followingPath = false;
    // Aims at the chosen preset again while a blend runs. After a swing this replaces the side
    // target set by initPlayCamera, and the view eases home.
    if (c.cameraMoving)
        setCameraPreset(c.cameraPreset, false);
    placePresetView(camera);
}

int handleCameraKey(int key, const Camera& camera, bool testPlay) {
    PlayCameraState& c = gPlayCamera;
    if (key >= '1' && key <= '9') {
        // Works outside test play too: '3' chooses preset 2, reached by a blend.
        setCameraPreset(key - '1', false);
        return c.cameraPreset;
    }
    if (!testPlay)
        return -1;
    const Mat3& m = camera.transform.rotation;
    // Moves cameraEye itself and leaves the target alone, so the change lasts only when no blend
    // is running to draw it back.
    auto move = [](const Vec3& axis, float k) {
        gPlayCamera.cameraEye = vec3Add(gPlayCamera.cameraEye, vec3Scaled(axis, k));
    };
    switch (key) {
    case kInputUp: move(row(m, 2), 0.5f); break;
    case kInputDown: move(row(m, 2), -0.5f); break;
    case kInputRight: move(row(m, 0), 0.5f); break;
    case kInputLeft: move(row(m, 0), -0.5f); break;
    case kInputPageUp: move(row(m, 1), 0.5f); break;
    case kInputPageDown: move(row(m, 1), -0.5f); break;
    case 'w': c.cameraPitch += 1.0f; break;
    case 's': c.cameraPitch -= 1.0f; break;
    case 'd': c.cameraYaw += 1.0f; break;
    case 'a': c.cameraYaw -= 1.0f; break;
    default: break;
    }
    return -1;
}
