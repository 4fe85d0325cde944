#pragma once

#include "core/Math.h"
#include "scene/CameraPath.h"

#include <cstdint>

class Camera;

// The play screen's camera. Every step it moves one of four ways: toward one of nine presets by
// a smooth blend; a four-second swing to the side of the field while the bat burns after a lost
// ball; a flight along one of nine camera paths while the pause menu or the level results are
// up; and, in test play, free adjustment from the keyboard. The result is written into the play
// screen's Camera (rotation rows and position). Angles are degrees, positions block units.
// Process-wide state, main thread only.

constexpr int kCameraPresetCount = 9;
constexpr int kCameraPathCount = 9;
// The blend factor of a new preset: each step keeps this share of the current value.
constexpr float kCameraBlend = 0.95f;
// How many random draws the path flight makes for its next path before it settles for the first
// usable path that differs from the current one.
constexpr int kCameraPathPickTries = 64;

struct CameraPreset {
    Vec3 eye;
    float pitch; // about x
    float yaw;   // about y, after the pitch
};
// Rows are the three heights (low, middle, high), columns the three sides.
extern const CameraPreset kCameraPresets[kCameraPresetCount];

struct PlayCameraState {
    std::int32_t cameraPreset = -1; // 0..8
    float cameraBlend = kCameraBlend;
    Vec3 cameraEye{1.8f, 19.4f, -27.0f};
    float cameraPitch = 34.0f;
    float cameraYaw = -4.0f;
    Vec3 targetEye;
    float targetPitch = 0.0f;
    float targetYaw = 0.0f;
    bool cameraMoving = false; // the blend runs
    bool followingPath = true; // flying along a camera path
    std::int32_t pathIndex = 0;
    float pathScale = 1.5f; // factor on path positions
    CameraPathFollower pathFollower;
    Vec3 smoothedEye;
    Vec3 smoothedLook;
    Vec3 swingStartEye;
    Vec3 swingStartForward;
    Vec3 swingEndEye;
    float swingEyeRamp = 0.0f; // 0..1
    float swingLookRamp = 0.0f;
};
extern PlayCameraState gPlayCamera;

// The nine flights (not owned; null where a path is missing). The play build installs the loaded
// paths; a path with fewer than four keys cannot be flown and is never picked.
extern const CameraPath* gPlayCameraPaths[kCameraPathCount];
bool isFlyableCameraPath(const CameraPath* path);

// Puts the state back to its start values (program start, tests).
void resetPlayCamera();
// Aims at a preset (outside 0..8 ignored). snap: the current values jump to it and no blend
// runs; otherwise a blend runs unless the current values already equal the preset exactly.
void setCameraPreset(int preset, bool snap);
// The blend factor back to 0.95 and the current preset snapped to (a new ball is on the bat).
void reapplyCameraPreset();
// Starts the lost-ball swing from where `camera` looks now toward the side of the field away
// from the bat (batX > 0: the left side).
void initPlayCamera(const Camera& camera, float batX);
// 2x^2 below 0.5, 1 - 2(1 - x)^2 from 0.5.
float easeInOut(float x);
// One step of the preset blend (before anything else moves the camera in the step).
void blendPlayCamera();
// The level start's choice: a random path (uniform 0..8), remembered and its follower started.
void startRandomCameraPath();
// The path flight's next path: random draws that differ from the current path and whose first
// key lies more than 7 units from `from`, at most kCameraPathPickTries of them; then the first
// flyable path that differs; then the current one when it is flyable; -1 when none is.
int pickNextCameraPath(int current, const Vec3& from);

// What the play step tells the camera about the play.
struct CameraStep {
    float dt = 0.016f;      // seconds
    bool batBurning = false; // the lost-ball sequence runs
    Vec3 batPosition;
    bool pathFlight = false; // the pause menu (not the resume countdown) or the level is over
    int levelTheme = -1;     // 0 and 2 fly their paths wider
};
// Places the camera for this step: the swing, the path flight or the preset view.
void placePlayCamera(Camera& camera, const CameraStep& step);

// A camera key of the play step: '1'..'9' choose a preset (returned, so the caller can store it
// with the player) and, in test play only, the arrows, Page Up and Page Down move the eye by
// half a camera axis and 'w', 's', 'd', 'a' turn it by a degree. The preset chosen, or -1.
int handleCameraKey(int key, const Camera& camera, bool testPlay);
