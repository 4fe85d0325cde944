/*
 * Plays a level through the real play screen without a window, feeding it made-up input and
 * recording what it asks for. A test constructs HeadlessPlay, puts elements into the harness,
 * calls start, then repeats step and may check invariantFailure after each one. A step turns the
 * wanted mouse motion and click into host and input state before the screen updates. The input,
 * play state, camera, seams and current level are globals, so only one HeadlessPlay should exist
 * at a time.
 */
#include "tools/play_harness/HeadlessPlay.h"

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Effect.h"
#include "game/PlayCamera.h"
#include "game/PowerUp.h"
#include "level/BlockIds.h"
#include "level/Level.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "tools/autopilot/AutopilotMouse.h"

#include <cmath>
#include <cstdio>

// A newer request displaces the waiting one, which returns to idle so that it does not stay
// pending forever. Passing null just cancels and is not counted.
void RecordingPlayHost::requestFrameCapture(FrameCaptureRequest* request) {
    if (pendingCapture)
        pendingCapture->status = FrameCaptureRequest::kIdle;
    pendingCapture = request;
    if (request) {
        request->status = FrameCaptureRequest::kPending;
        ++captureRequests;
    }
}

// A request without a target or pixels stays pending and gives false, so a later call can still
// serve it.
bool RecordingPlayHost::grabFrame(std::uint32_t colour) {
    FrameCaptureRequest* request = pendingCapture;
    if (!request || !request->target || !request->target->pixels)
        return false;
    Texture& t = *request->target;
    for (std::uint32_t y = 0; y < t.height; ++y)
        for (std::uint32_t x = 0; x < t.width; ++x)
            t.pixels[y * t.paddedWidth + x] = colour;
    request->status = FrameCaptureRequest::kDone;
    pendingCapture = nullptr;
    return true;
}

// The handle is the list size after the push, so the first loop is voice 1. A refused start is not
// recorded.
int RecordingPlayHost::playAmbientLoop(AmbientLoop loop) {
    if (refuseLoops)
        return -1;
    loopsStarted.push_back(loop);
    return int(loopsStarted.size());
}

// The bound matches the voiceVolume array, and the -1 of a refused loop is ignored here.
void RecordingPlayHost::setVoiceVolume(int voice, float volume) {
    if (voice >= 0 && voice < 64)
        voiceVolume[voice] = volume;
}

// Clears the clock that addPlayTime advances, which is kept in the seams and not in the host.
void RecordingPlayHost::resetLevelStats() {
    ++levelStatResets;
    m_seams.levelClock = 0.0f;
}

// The harness is declared before the host because the host keeps a reference to its seams. The
// screen must exist before its shell seam can be installed.
HeadlessPlay::HeadlessPlay() : host(harness.seams) {
    gInput = std::make_unique<InputState>();
    resetPlayCamera();
    gPlayState = PlayState{};
    screen = std::make_unique<PlayScreen>(&host);
    PlaySeams seams = harness.seams.seams();
    seams.shell = &screen->shellSeam();
    seams.powerUps = &gamePowerUps();
    setPlaySeams(seams);
    harness.seams.livesValue = 4;
}

// Copies the installed seams and swaps one entry, so the shell and power-up seams stay in place.
void HeadlessPlay::useEffects(PlayEffects& effects) {
    PlaySeams seams = playSeams();
    seams.effects = &effects;
    setPlaySeams(seams);
}

// The screen is deactivated while the field, input and current level still exist. The global level
// pointer is cleared before the harness, destroyed after this body, releases the level.
HeadlessPlay::~HeadlessPlay() {
    screen->deactivate(0);
    harness.field->clear();
    screen.reset();
    setCurrentLevel(nullptr);
    gPlayState = PlayState{};
    resetPlayCamera();
    gInput.reset();
}

void HeadlessPlay::buildBusyLevel() {
    const std::uint16_t materials[3] = {1, 2, 3};
    for (int row = 0; row < 3; ++row) {
        ElementSpec spec;
        spec.type = 1;
        spec.material = materials[row];
        spec.nx = 8;
        spec.position = Vec3{0.0f, 0.0f, 2.0f + 1.5f * float(row)};
        harness.addElement(spec);
    }
    ElementSpec wall;
    wall.type = 1;
    wall.material = 41; // unbreakable
    wall.position = Vec3{-6.5f, 0.0f, 7.0f};
    harness.addElement(wall);
    ElementSpec bumper;
    bumper.type = kBumperType;
    bumper.material = 1;
    bumper.position = Vec3{5.5f, 0.0f, -1.0f};
    harness.addElement(bumper);
    harness.addHut(Vec3{-5.0f, 0.0f, 0.0f},
                   {Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.25f, 1.5f}, Vec3{0.0f, 0.25f, 3.0f}}, 1);
    ElementSpec target;
    target.type = kRailTargetType;
    target.material = 0;
    target.hutLink = 1;
    target.position = Vec3{6.0f, 0.0f, 7.0f};
    harness.addElement(target);
    ElementSpec carried;
    carried.type = 1;
    carried.material = 2;
    carried.nx = 2;
    carried.position = Vec3{0.0f, 0.0f, -3.0f};
    LevelElement* onRail = harness.addElement(carried);
    // The rail starts from the carried element's own position, and its points reach three units to
    // either side.
    harness.addRail(Vec3{0.0f, 0.0f, -3.0f}, {Vec3{-3.0f, 0.0f, 0.0f}, Vec3{3.0f, 0.0f, 0.0f}},
                    onRail);
}

// Mode, lives and requested screen are set before activate so that the screen finds them there.
// The current score becomes the baseline for invariantFailure.
void HeadlessPlay::start(PlayMode mode, int lives, bool demo, int requestedScreen) {
    setCurrentLevel(harness.level.get());
    gPlayMode = mode;
    harness.seams.playModeValue = int(mode);
    harness.seams.livesValue = lives;
    harness.seams.requestedScreen = requestedScreen;
    m_lastScore = harness.seams.scoreValue;
    m_steps = 0;
    screen->activate(demo ? 1 : 0);
    if (gBat)
        gBat->placeForFrame();
}

void HeadlessPlay::pressLeft() {
    m_pressLeft = true;
}

void HeadlessPlay::pushKey(int code) {
    gInput->pushKey(code);
}

void HeadlessPlay::step(bool autopilot) {
    if (autopilot && gBat) {
        // Aim the bat a little to the side of the lowest ball, the side changing every 8 s, so
        // the ball leaves at an angle and reaches every column.
        const Ball* lowest = nullptr;
        for (const Ball* b = harness.field->balls.head; b; b = b->next)
            if (!b->isProjectile() && (!lowest || b->position.z < lowest->position.z))
                lowest = b;
        if (lowest) {
            // Steps 0 to 499 aim 0.6 to the left, 500 to 999 straight at the ball, 1000 to 1499
            // 0.6 to the right, then it repeats; 500 steps of 16 ms make 8 s.
            const float side = float((m_steps / 500) % 3 - 1) * 0.6f;
            const float dx = lowest->position.x + side - gBat->position.x;
            // A distance of 0.4 becomes a motion of 4; beyond 20 units the motion stays at 200.
            host.mouseMotion = std::fmax(-200.0f, std::fmin(200.0f, dx * 10.0f));
        } else {
            // Without this the last aim would remain in the host and could keep moving the bat.
            host.mouseMotion = 0.0f;
        }
        if (gBat->heldCount > 0)
            m_pressLeft = true;
    }
    // The request is used up here, so several presses before one step make a single click and the
    // next step starts with none.
    gInput->pressed = m_pressLeft ? kButtonLeft : 0;
    m_pressLeft = false;
    screen->update(16);
    if (gBat)
        gBat->placeForFrame();
    ++m_steps;
}

void HeadlessPlay::stepWithDemoAutopilot() {
    host.mouseMotion =
        autopilotMouseMotion(gPlayState.steering, float(host.batSensitivity()), host.tick);
    if (gBat && gBat->heldCount > 0)
        m_pressLeft = true;
    // Passing false keeps the step's own aiming from overwriting the motion just set.
    step(false);
}

// Each call compares the score with that of the last call that got past the score check, so call
// it after every step to catch a brief fall.
std::string HeadlessPlay::invariantFailure() {
    std::string failure = harness.invariantFailure();
    if (!failure.empty())
        return failure;
    for (const Ball* b = harness.field->balls.head; b; b = b->next) {
        // Checked before the exemptions below, so projectiles and riding balls must keep the limit
        // too.
        const float stepSpeed = b->kick + b->speed;
        if (stepSpeed > 29.0f + 1e-3f)
            return "a step speed above 29";
        if (b->isProjectile() || b->rider || b->position.z < -8.0f)
            continue;
        const float r = 1e-3f;
        // The margin absorbs rounding: x = 8.0005 passes, 8.002 fails. Low z needs no test, as
        // balls behind -8 were skipped above.
        if (b->position.x < -8.0f - r || b->position.x > 8.0f + r || b->position.y < -r ||
            b->position.y > 10.0f + r || b->position.z > 8.0f + r) {
            char text[128];
            std::snprintf(text, sizeof text, "a ball left the play area at (%g, %g, %g)",
                          double(b->position.x), double(b->position.y), double(b->position.z));
            return text;
        }
    }
    if (harness.seams.scoreValue < m_lastScore)
        return "the score fell";
    m_lastScore = harness.seams.scoreValue;
    if (activeEffectCount() >= 256)
        return "256 or more effects alive";
    return {};
}

std::string HeadlessPlay::digest() const {
    const PlayState& s = gPlayState;
    char buffer[160];
    // The %a format writes the delay as an exact hexadecimal float, so runs that differ only in
    // the last bit give different digests.
    std::snprintf(buffer, sizeof buffer, " t%ld o%d p%d c%a", m_steps, int(s.levelOver),
                  int(s.paused), double(s.completeDelay));
    return harness.digest() + buffer;
}
