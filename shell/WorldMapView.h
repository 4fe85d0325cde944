#pragma once

#include "core/Math.h"

class Camera;
class Renderer;

// The turning globe of worlds behind the menus and the camera flight to a world before its first
// level. One global state (gWorldMapView) and the functions over it: the front end keeps the
// globe idly turning and switches between the centred and the offset view; the play screen,
// when the world changes, jumps to the previous world, flies to the new one, shows the world's
// title with a light wash and starts the level once the flight has arrived. The globe is
// gWorldMapModel (export 0x500 of the themes model); a world is a point on it given by two turn
// fractions (1.0 is a whole revolution). Times are seconds. Main thread only.

// Worlds on the globe (banks 0..8).
constexpr int kWorldMapWorlds = 9;
// Flight progress and swoop progress per second, and the length of a flight.
constexpr float kWorldMapGlideRate = 0.25f;
constexpr float kWorldMapSwoopRate = 0.15f;
constexpr float kWorldMapFlightSeconds = 6.0f;
// The elapsed flight time stops counting here.
constexpr float kWorldMapElapsedLimit = 100.0f;
// Camera pitch (degrees) at which a flight settles, and the camera position at the rest end of
// the swoop.
constexpr float kWorldMapFlightPitch = -70.0f;
constexpr Vec3 kWorldMapRestCamera{0.0f, -1.3856908f, -0.98045498f};
// The camera height of the idle globe, and the top of the world title on the screen.
constexpr float kWorldMapIdleTilt = 0.3f;
constexpr float kWorldTitleTop = 32.0f;

struct WorldMapView {
    float targets[kWorldMapWorlds][2] = {}; // turn x, turn y of each bank
    bool flying = false;
    bool idle = true;     // from worldMapInitTargets until the first view call
    float offsetX = 0.0f; // added to the turns: 0, or 1.0 in the offset view
    float offsetY = 0.0f;
    float offsetZ = 0.0f;
    float turnX = 0.0f; // the globe's turn
    float turnY = 0.0f;
    float driftPhase = 0.0f;
    float wobble = 0.0f;     // the idle camera bob
    float shownTurnX = 0.0f; // the smoothed turns that are drawn
    float shownTurnY = 0.0f;
    float startX = 0.0f; // flight start and target turns
    float startY = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    int world = 0;                  // the bank flown to
    float tilt = kWorldMapIdleTilt; // camera height at rest, and where it eases to
    float targetTilt = kWorldMapIdleTilt;
    float flightProgress = 0.0f; // 0..1, the glide of the turns
    float swoopProgress = 0.0f;  // 0..1, the camera's swing in and out
    float elapsed = 0.0f;        // of the flight, up to kWorldMapElapsedLimit
    float duration = kWorldMapFlightSeconds;
    float cameraPitch = 0.0f; // degrees
    Vec3 cameraPosition{};    // of the flight
};

extern WorldMapView gWorldMapView;

// Fills the target table; not flying, idle, tilt and target tilt 0.3.
void worldMapInitTargets();
// The main menu's and the play screen's view: not flying, not idle, no offsets, target tilt 0.3.
void worldMapCenterView();
// The profile menu's view: not flying, not idle, offsets 1.0, target tilt 0; the shown turns
// glide one whole revolution to the same place.
void worldMapOffsetView();
// Starts a flight to bank from the current turns (target tilt 0, not idle). A bank outside
// 0..8 changes nothing else. From rest the globe stands at the target at once and the camera
// swoops in and out over the flight; during a flight the turns glide to the new target.
void worldMapFlyTo(int bank);
// worldMapFlyTo(bank), then everything placed at its end: a worldMapFlyTo that follows glides
// from this world to the next.
void worldMapJumpTo(int bank);
// The flight has lasted its duration.
bool worldMapArrived();
// One step of dt seconds: the idle drift, or the flight's glide, swoop and pitch.
void worldMapUpdate(float dt);
// The 3D pass: the world map's backdrop around the camera, then the globe turned by the shown
// turns seen from the view's camera, lit by the first two lights of the scene's light set (the
// game's scene light and fill light) aimed from beside the camera. camera must be the camera on
// top of the camera stack; its transform and near plane are given back afterwards. Without
// gWorldMapModel only the backdrop is drawn.
void renderWorldMap(Camera& camera);
// The overlay pass, while flying: the world's picture (gBankImages) fading in from 3 s, and the
// light wash fading out over the first second and in over the last, when it also asks for the
// music to fade out. Once arrived the wash stays opaque.
void drawWorldTitle(Renderer& renderer);
