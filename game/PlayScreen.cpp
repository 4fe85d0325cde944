#include "game/PlayScreen.h"

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/Effect.h"
#include "game/Hud.h"
#include "game/PlayCamera.h"
#include "game/PlayField.h"
#include "game/PowerUp.h"
#include "game/Sky.h"
#include "game/Water.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "platform/Renderer.h"
#include "scene/RenderQueue.h"

#include <algorithm>
#include <cmath>

PlayState gPlayState;
PlayMode gPlayMode = PlayMode::WorldGame;

void requestLevelStart(int world, int fromWorld) {
    PlayState& s = gPlayState;
    if (world >= 0) {
        s.pendingFlightWorld = world;
        s.pendingFlightFrom = fromWorld;
        s.flightWorld = -1;
        s.fadeColour = 0x00C0C0FFu;
    } else {
        s.pendingFlightWorld = s.pendingFlightFrom = s.flightWorld = -1;
        s.fadeColour = 0;
    }
}

namespace {

// Vertical field of view (30 degrees) and near plane of the play camera.
constexpr float kPlayFov = 0.52358335f;
constexpr float kPlayNear = 8.0f;
// Fade rates of the ambient loops (volume per second), in voice order.
constexpr float kAmbientRates[kAmbientLoopCount] = {2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr int kSpaceKey = 32;

PlayScreenHost gNullHost;

bool batBurning() {
    return gBat && gBat->lostBall;
}

// The seam through which the ball and the bat reach the play screen and the shell.
class ScreenShell final : public PlayShell {
public:
    explicit ScreenShell(PlayScreen& screen) : m_screen(screen) {}
    int playMode() const override { return int(gPlayMode); }
    bool leftButtonPressed() const override {
        return gInput && (gInput->pressed & kButtonLeft) != 0;
    }
    int detailLevel() const override { return m_screen.host().detailLevelAbove0() ? 1 : 0; }
    void setMouseCapture(bool on) override { m_screen.host().setMouseCapture(on); }
    void fillResults(int scope, bool placed) override {
        m_screen.host().fillResults(scope, placed);
    }
    void reapplyCameraPreset() override { ::reapplyCameraPreset(); }
    void setupPlayCamera() override {
        initPlayCamera(m_screen.camera(), gBat ? gBat->position.x : 0.0f);
    }
    Vec3 cameraForward() const override {
        const Mat3& m = m_screen.camera().transform.rotation;
        return Vec3{m.m[6], m.m[7], m.m[8]};
    }

private:
    PlayScreen& m_screen;
};

// The lowest (smallest z) ball beyond the bat line that is not a projectile, optionally only
// among balls moving toward the bat.
const Ball* lowestBall(bool towardBat) {
    const Ball* best = nullptr;
    if (!gPlayField)
        return best;
    for (const Ball* b = gPlayField->balls.head; b; b = b->next) {
        if (b->isProjectile() || !(b->position.z > -8.0f))
            continue;
        if (towardBat && !(b->velocity.z < 0.0f))
            continue;
        if (!best || b->position.z < best->position.z)
            best = b;
    }
    return best;
}

void addShot(ProjectileKind kind, float radius, const Vec3& at, const Vec3& direction) {
    auto shot = std::make_unique<Projectile>(radius);
    shot->kind = kind;
    shot->position = at;
    shot->velocity = vec3Scaled(direction, kWeaponShotSpeed);
    shot->speed = shot->baseSpeed = kWeaponShotSpeed;
    shot->previousPosition = vec3Sub(at, direction);
    gPlayField->addBall(std::move(shot));
}

} // namespace

PlayScreen::PlayScreen(PlayScreenHost* host)
    : m_host(host ? host : &gNullHost), m_shell(std::make_unique<ScreenShell>(*this)) {
    camera().fov = kPlayFov;
    camera().nearClip = kPlayNear;
    camera().updateProjection();
}

PlayScreen::~PlayScreen() {
    m_capture.cancel(*m_host);
    freeWaterSurface();
}

PlayShell& PlayScreen::shellSeam() {
    return *m_shell;
}

bool PlayScreen::testPlay() const {
    return gPlayMode == PlayMode::TestPlay;
}

void PlayScreen::forgetLeftButton() {
    if (!gInput)
        return;
    gInput->buttons &= ~kButtonLeft;
    gInput->pressed &= ~kButtonLeft;
    gInput->released &= ~kButtonLeft;
}

void PlayScreen::activate(int demo) {
    PlayState& s = gPlayState;
    clearSwitching();
    s.demoMode = demo != 0;
    if (!s.demoMode && gInput)
        gInput->clearKeys();
    m_host->releaseTextures();
    if (!s.demoMode && s.pendingFlightWorld >= 0) {
        s.flightWorld = s.pendingFlightWorld;
        m_host->startWorldFlight(s.flightWorld, s.pendingFlightFrom);
        s.pendingFlightWorld = -1;
        return;
    }
    s.pendingFlightWorld = -1;
    startLevel();
}

void PlayScreen::deactivate(int) {
    stopAmbientLoops();
}

void PlayScreen::stopAmbientLoops() {
    PlayState& s = gPlayState;
    for (int i = 0; i < kAmbientLoopCount; ++i) {
        if (s.ambientVoice[i] >= 0)
            m_host->stopVoice(s.ambientVoice[i]);
        s.ambientVoice[i] = -1;
    }
}

void PlayScreen::onPause() {
    const PlayState& s = gPlayState;
    if (!s.paused && !s.levelOver && playLives() >= 0 && s.helpDelay != 0.0f && s.flightWorld < 0)
        openPauseMenu();
}

void PlayScreen::openPauseMenu() {
    PlayState& s = gPlayState;
    m_host->playUiAnimation(42);
    m_host->playUiAnimation(51);
    m_host->setMouseCapture(false);
    s.paused = true;
    s.resumeDelay = -1.0f;
}

void PlayScreen::startLevel() {
    PlayState& s = gPlayState;
    m_host->aimPlayLights();
    m_host->releaseTextures();
    if (!s.demoMode)
        m_host->showRandomTip();
    gShieldOn = false;
    resetWaterSurface();
    startRandomCameraPath();
    m_host->resetLevelStats();
    s.completeDelay = -1.0f;
    s.levelOver = false;
    s.paused = false;
    gPlayCamera.followingPath = false;
    m_levelSteps = 0;
    if (!s.demoMode) {
        m_host->setMouseCapture(true);
        if (testPlay()) {
            m_host->playUiAnimation(37);
            m_host->playUiAnimation(29);
            s.fadeColour = 0;
        } else {
            // Without a player profile there is no records panel; the full intro panel opens.
            m_host->setMouseCapture(false);
            s.paused = true;
            s.introState = 0;
            m_host->playUiAnimation(83);
            s.introState = 2;
        }
    }
    m_level = gCurrentLevel;
    m_host->dressBat(m_level ? int(m_level->theme) : -1);
    resetPowerUpHud();
    if (m_level)
        setBackdropMode(int(m_level->backdrop));
    m_capture.startLevel(m_level, *m_host);
    buildWorldFromLevel();
    if (gPlayField) {
        auto bat = std::make_unique<Bat>(2.0f);
        bat->position = Vec3{0.0f, -0.2f * bat->height, -8.5f};
        Bat* placed = bat.get();
        gBat = placed;
        gPlayField->addBat(std::move(bat));
        placed->resetPowerUps();
        placed->spawnHeldBall();
    }
    setCameraPreset(0, true);
    if (!s.demoMode)
        m_host->requestThemeMusic(m_level ? int(m_level->theme) : 4);
    if (gBat) {
        gBat->position.x = 0.0f;
        gBat->velocity.x = 0.0f;
    }
    m_host->clearMouseMotion();
    if (PlayEffects* effects = playSeams().effects)
        effects->startBurst(Vec3{0.0f, -2.0f, 0.0f}, 0, 0.0f);
}

void PlayScreen::stepAmbientLoops(float dt) {
    PlayState& s = gPlayState;
    bool trigger[kAmbientLoopCount] = {};
    if (!s.levelOver && !s.paused && !s.demoMode) {
        trigger[int(AmbientLoop::ForceField)] = gShieldOn;
        for (const Ball* b = gPlayField ? gPlayField->balls.head : nullptr; b; b = b->next) {
            if (b->isProjectile())
                continue;
            if (b->rider)
                trigger[int(AmbientLoop::RollerCoaster)] = true;
            else if (b->mode == BallMode::Fire)
                trigger[int(AmbientLoop::FireCrackle)] = true;
            else if (b->radius != kBigBallRadius && b->mode == BallMode::Homing)
                trigger[int(AmbientLoop::Sonar)] = true;
            else if (b->radius == kBigBallRadius)
                trigger[int(AmbientLoop::Bowling)] = true;
        }
    }
    for (int i = 0; i < kAmbientLoopCount; ++i) {
        if (trigger[i]) {
            if (s.ambientVoice[i] < 0) {
                const int voice = m_host->playAmbientLoop(AmbientLoop(i));
                if (voice < 0)
                    continue; // tried again next step
                s.ambientVoice[i] = voice;
            }
            s.ambientVolume[i] = std::min(1.0f, s.ambientVolume[i] + kAmbientRates[i] * dt);
        } else if (s.ambientVolume[i] > 0.0f) {
            s.ambientVolume[i] -= kAmbientRates[i] * dt;
            if (s.ambientVolume[i] <= 0.0f) {
                s.ambientVolume[i] = 0.0f;
                if (s.ambientVoice[i] >= 0)
                    m_host->stopVoice(s.ambientVoice[i]);
                s.ambientVoice[i] = -1;
            }
        }
        if (s.ambientVoice[i] >= 0)
            m_host->setVoiceVolume(s.ambientVoice[i], s.ambientVolume[i]);
    }
}

void PlayScreen::fireWeapons() {
    PlayState& s = gPlayState;
    if (!gBat || !gPlayField)
        return;
    const Vec3 at = gBat->position;
    auto offset = [&at](float x, float y, float z) { return Vec3{at.x + x, at.y + y, at.z + z}; };
    if (useMissile()) {
        gBat->markMissileFired();
        s.weaponCooldown = 1.0f;
        m_host->countShot();
        playGameSound(GameSound::Shoot, 0.5f, 1.0f + randomFloat(0.15f));
        addShot(ProjectileKind::Missile, 0.5f, offset(0.0f, 0.1f, 0.5f), Vec3{0.0f, 1.0f, 1.0f});
    } else if (useGun()) {
        gBat->markGunFired();
        s.weaponCooldown = 0.2f;
        for (const float x : {-0.75f, 0.75f}) {
            m_host->countShot();
            playGameSound(GameSound::Shoot, 0.5f, 1.0f + randomFloat(0.3f));
            addShot(ProjectileKind::Bullet, 0.15f, offset(x, 0.1f, 0.5f), Vec3{0.0f, 0.0f, 1.0f});
        }
    } else if (useLaser()) {
        gBat->markLaserFired();
        s.weaponCooldown = 0.5f;
        for (const float x : {-0.75f, 0.75f}) {
            Vec3 place = offset(x, 0.1f, 0.5f);
            place.x = x < 0.0f ? std::max(place.x, -7.85f) : std::min(place.x, 7.85f);
            m_host->countShot();
            playGameSound(GameSound::Shoot, 0.5f, 1.0f + randomFloat(0.15f));
            addShot(ProjectileKind::LaserBolt, 0.15f, place, Vec3{0.0f, 0.0f, 1.0f});
            Particle streak;
            streak.position = place;
            streak.velocity = Vec3{0.0f, 0.0f, 2.5f};
            streak.colour = 0xFFFF8080u;
            streak.size = 0.1f;
            streak.life = 1.5f;
            gPlayField->streakParticles.add(streak);
        }
    }
}

void PlayScreen::handleKey(int key) {
    PlayState& s = gPlayState;
    if (key == kSpaceKey && testPlay()) {
        m_capture.start(*m_host);
        return;
    }
    if (key == kSpaceKey || key == kInputEscape || key == 'p') {
        if (s.introState == 1) {
            m_host->runActionList(176);
            openPauseMenu();
        } else if (s.introState == 0 && !s.paused && !s.levelOver && playLives() >= 0) {
            openPauseMenu();
        }
        return;
    }
    handleCameraKey(key, camera(), testPlay());
}

void PlayScreen::startFadeOut() {
    PlayState& s = gPlayState;
    s.fadeActive = true;
    s.fadeAlpha = 0.0f;
    s.fadeOut = true;
}

void PlayScreen::stepFade(float dt) {
    PlayState& s = gPlayState;
    if (s.fadeActive && s.fadeOut) {
        s.fadeAlpha += dt;
        if (s.fadeAlpha > 1.0f) {
            s.fadeAlpha = 1.0f;
            s.fadeOut = false;
            // The level switch: the screen starts over on the current level.
            deactivate(0);
            if (!testPlay())
                m_host->playUiAnimation(42);
            activate(0);
        }
    } else if (s.fadeActive) {
        s.fadeAlpha -= dt;
        if (s.fadeAlpha < 0.0f) {
            s.fadeAlpha = 0.0f;
            s.fadeActive = false;
        }
    }
}

float PlayScreen::autopilotSteering() const {
    const float batX = gBat ? gBat->position.x : 0.0f;
    if (const Ball* ball = lowestBall(true))
        return (ball->position.x - batX) * 0.01f;
    const PowerUpCapsule* lowest = nullptr;
    for (const PowerUpCapsule* c = gPlayField ? gPlayField->capsules.head : nullptr; c;
         c = c->next)
        if (!lowest || c->position.z < lowest->position.z)
            lowest = c;
    if (lowest)
        return (lowest->position.x - batX) * 0.01f;
    if (const Ball* ball = lowestBall(false))
        return (ball->position.x - batX) * 0.003f;
    return gPlayState.steering * 0.9f;
}

void PlayScreen::stepPlay(float dt) {
    PlayState& s = gPlayState;
    if (s.paused) {
        if (s.introState != 0) {
            if (gPlayField)
                gPlayField->update(dt);
        } else {
            if (s.resumeDelay >= 0.0f)
                if (PlayEffects* effects = playSeams().effects)
                    effects->updateAllEffects(dt);
            stopEffectScrolling();
        }
        return;
    }
    if (s.levelOver) {
        stopEffectScrolling();
        return;
    }
    const float gain = 2.0f * m_host->batSensitivity();
    if (!batBurning())
        dropHelpPowerUp();
    if (playLives() >= 0 && s.helpDelay < 0.0f)
        m_host->addPlayTime(dt);
    if (s.demoMode)
        s.steering = autopilotSteering();
    else
        s.steering = mouseSteering(m_host->batSensitivity(), m_host->mouseMotionX(),
                                   m_host->tickMs(), 16);
    if (gBat) {
        float v = gain * s.steering + 0.65f * gBat->velocity.x;
        v = std::clamp(v, -4000.0f, 4000.0f);
        const float limit = 8.0f - 1.1f * gBat->sizeFactor;
        const float x = gBat->position.x;
        if (x + v * dt > limit)
            v = (limit - x) / dt;
        else if (x + v * dt < -limit)
            v = (-limit - x) / dt;
        gBat->velocity.x = v;
    }
    if (gPlayField)
        gPlayField->update(dt);
    stepCompletion(dt);
}

void PlayScreen::stepCompletion(float dt) {
    PlayState& s = gPlayState;
    if (s.demoMode || !gPlayField || gPlayField->breakableCount > 0 || batBurning())
        return;
    if (s.completeDelay < 0.0f) {
        s.completeDelay = 2.0f;
        m_host->setMouseCapture(true);
        return;
    }
    s.completeDelay -= dt;
    if (s.completeDelay >= 0.0f)
        return;
    if (m_level)
        m_host->recordCompletion(*m_level, m_host->levelSeconds(), playScore());
    m_host->playUiAnimation(42);
    if (testPlay()) {
        m_host->playUiAnimation(44);
        m_host->playUiAnimation(30);
        m_host->countLevelCompleted();
        m_host->fillResults(0, false);
    } else {
        m_host->playUiAnimation(59);
        m_host->countLevelCompleted();
    }
    m_host->requestTitleSong();
    m_host->setMouseCapture(false);
    s.levelOver = true;
    expireAllPowerUps();
    m_host->setElementText(1197, s.gameCompleted ? 124 : 228);
}

void PlayScreen::update(int ms) {
    PlayState& s = gPlayState;
    const float dt = float(ms) * 0.001f;
    if (m_host->soundMuted())
        for (int& voice : s.ambientVoice)
            voice = -1;
    if (s.flightWorld >= 0) {
        if (!m_host->stepWorldFlight(dt))
            return;
        s.fadeActive = true;
        s.fadeAlpha = 1.0f;
        s.fadeOut = false;
        s.flightWorld = -1;
        startLevel();
    }
    if (!s.levelOver && !s.paused && !s.demoMode && !batBurning() && s.helpDelay > 0.0f) {
        s.helpDelay -= dt;
        if (s.helpDelay <= 0.0f) {
            s.helpDelay = 0.0f;
            m_host->playUiAnimation(42);
            m_host->playUiAnimation(84);
            m_host->setMouseCapture(false);
        }
    }
    if (s.helpDelay == 0.0f)
        return; // frozen behind the help panel
    if (s.resumeDelay > 0.0f) {
        s.resumeDelay -= dt;
        if (s.resumeDelay < 0.0f)
            s.paused = false;
    }
    if (!m_host->appActive()) {
        for (int i = 0; i < kAmbientLoopCount; ++i) {
            if (s.ambientVoice[i] >= 0)
                m_host->stopVoice(s.ambientVoice[i]);
            s.ambientVoice[i] = -1;
            s.ambientVolume[i] = 0.0f;
        }
    }
    stepAmbientLoops(dt);
    blendPlayCamera();
    if (!switching()) {
        ++m_levelSteps;
        if (gBat && gPlayField && lastBallLost(*gPlayField, *gBat))
            gBat->resetPowerUps();
        if (s.weaponCooldown > 0.0f)
            s.weaponCooldown -= dt;
        if (!m_capture.step(ms, dt, m_level, *m_host)) {
            // Launch and fire.
            bool fire = false;
            if (s.demoMode)
                fire = (rand15() & 31) == 0;
            else
                fire = gInput && (gInput->pressed & kButtonLeft) != 0 && !batBurning() &&
                       !s.levelOver && !s.paused;
            if (fire && gBat) {
                gBat->launchHeldBalls();
                if (s.weaponCooldown <= 0.0f)
                    fireWeapons();
            }
            if (!s.demoMode && gInput)
                if (const int key = gInput->popKey())
                    handleKey(key);
            CameraStep step;
            step.dt = dt;
            step.batBurning = batBurning();
            if (gBat)
                step.batPosition = gBat->position;
            step.pathFlight = (s.paused && s.resumeDelay < 0.0f) || s.levelOver;
            step.levelTheme = m_level ? int(m_level->theme) : -1;
            placePlayCamera(camera(), step);
            stepFade(dt);
            stepPlay(dt);
            if (!s.paused)
                tickPowerUpHud(dt);
            if (gBat && !s.levelOver && !s.paused)
                gBat->update(dt);
            m_host->setCounterTargets(playScore(), std::max(0, playLives()));
        }
    }
    stepWaterSurface(ms);
    m_host->arrangePauseMenu(s.gameCompleted);
}

void PlayScreen::drawWorld() {
    const PlayState& s = gPlayState;
    if (s.flightWorld >= 0) {
        m_host->drawWorldMap();
        return;
    }
    if (m_level)
        setBackdropMode(int(m_level->backdrop));
    drawBackdrop();
    m_host->drawScenery(m_level ? int(m_level->theme) : -1);
    if (gPlayField) {
        gPlayField->drawShadows();
        gPlayField->drawSolid();
    }
    if (gBat)
        m_host->drawBat(*gBat, !s.paused && !s.levelOver && s.helpDelay != 0.0f);
    RenderQueue::flushFrame();
    drawWaterSurface();
    RenderQueue::flushFrame();
    if (gPlayField)
        gPlayField->drawEffects();
}

void PlayScreen::drawOverlay(Renderer& renderer) {
    const PlayState& s = gPlayState;
    if (s.flightWorld >= 0) {
        m_host->drawWorldTitle(renderer);
        return;
    }
    if (m_capture.captureDelay != 0.0f)
        return; // the grabbed frame holds the 3D scene only
    m_host->drawUi(renderer);
    if (!s.paused)
        drawPowerUpHud(&renderer);
    const int w = camera().right - camera().left;
    const int h = camera().bottom - camera().top;
    m_capture.draw(renderer, w, h);
    if (s.fadeActive) {
        const ColorRGBA alpha = ColorRGBA(int(s.fadeAlpha * 255.0f)) << 24;
        renderer.fillRectColor(alpha | (s.fadeColour & 0x00FFFFFFu), 0.0f, 0.0f, float(w),
                               float(h));
    }
}

void PlayScreen::startResumeCountdown(float seconds, bool ringFlashes) {
    PlayState& s = gPlayState;
    forgetLeftButton();
    m_host->playUiAnimation(37);
    if (ringFlashes && gPlayField)
        if (PlayEffects* effects = playSeams().effects)
            for (const Ball* b = gPlayField->balls.head; b; b = b->next)
                effects->startRepeatingRingFlash(b->position, 0.5f);
    s.resumeDelay = seconds;
    m_host->setMouseCapture(true);
}

void PlayScreen::onCommand(int id) {
    PlayState& s = gPlayState;
    const bool editor = testPlay();
    const int frontEndReturn = gPlayMode == PlayMode::UserLevel ? 1 : 3;
    switch (id) {
    case 40: m_host->answerMessage(1); break;
    case 41: m_host->answerMessage(2); break;
    case 42: m_host->answerMessage(4); break;
    case 124: m_host->requestFullScreenToggle(); break;
    case 125: m_host->toggleSoundMuted(); break;
    case 126: m_host->resetTextScroll(); break;
    case 172:
        forgetLeftButton();
        m_host->setMouseCapture(true);
        deactivate(0);
        activate(0);
        break;
    case 173:
        m_host->setFrontEndReturnMode(1);
        requestSwitch(kScreenFrontEnd);
        break;
    case 176:
        m_host->playUiAnimation(37);
        forgetLeftButton();
        s.introState = 0;
        m_host->setMouseCapture(true);
        s.resumeDelay = 0.25f;
        break;
    case 178:
        if (editor) {
            requestSwitch(kScreenEditor);
            break;
        }
        m_host->playUiAnimation(45);
        startFadeOut();
        if (s.pendingFlightWorld < 0)
            m_host->fadeOutMusic();
        break;
    case 179:
        m_host->fadeOutMusic();
        m_host->setFrontEndReturnMode(frontEndReturn);
        requestSwitch(kScreenFrontEnd);
        break;
    case 188: startResumeCountdown(1.3f, true); break;
    case 190: m_host->setElementText(1371, editor ? 231 : 232); break;
    case 193:
    case 202:
        if (editor) {
            requestSwitch(kScreenEditor);
        } else {
            m_host->setFrontEndReturnMode(frontEndReturn);
            requestSwitch(kScreenFrontEnd);
        }
        m_host->fadeOutMusic();
        break;
    case 194:
        if (editor) {
            m_host->playUiAnimation(48);
            m_host->resetGameStats();
            if (PlayRecords* records = playSeams().records)
                records->setLives(4);
        } else {
            m_host->playUiAnimation(45);
        }
        m_host->fadeOutMusic();
        startFadeOut();
        break;
    case 195:
        if (editor) {
            m_host->fadeOutMusic();
            requestSwitch(kScreenEditor);
        } else {
            m_host->runActionList(179);
        }
        break;
    case 200:
        m_host->fadeOutMusic();
        startFadeOut();
        m_host->resetGameStats();
        if (PlayRecords* records = playSeams().records)
            records->setLives(4);
        break;
    case 205:
    case 219:
        m_host->playUiAnimation(43);
        m_host->fillResults(0, false);
        break;
    case 222:
        s.gameCompleted = false;
        m_host->setFrontEndReturnMode(1);
        requestSwitch(kScreenFrontEnd);
        m_host->fadeOutMusic();
        break;
    case 224: m_host->helpPage(0); break;
    case 225:
        if (s.introState != 0) {
            s.introState = 1;
            m_host->playUiAnimation(82);
            m_host->playUiAnimation(40);
        } else {
            m_host->playUiAnimation(53);
        }
        break;
    case 226:
    case 227:
        m_host->helpPage(id == 226 ? 1 : -1);
        playGameSound(GameSound::Whoosh, 1.0f, 1.0f);
        break;
    case 231:
    case 233:
        m_host->setElementText(1571, 235);
        m_host->stepBatSpeedSlider(id == 231 ? -64 : 64);
        break;
    case 232: m_host->setElementText(1571, 236); break;
    case 237:
        startResumeCountdown(1.3f, true);
        s.paused = true;
        s.helpDelay = -1.0f;
        break;
    default: break;
    }
}
