/*
 * Runs a level from its intro to its results: it starts levels, steps the simulation, camera,
 * fades and ambient loops, and draws the scene and its overlay. Most of the state lives in the
 * shared gPlayState, whose sentinels pick the current phase: a flight world of 0 or more, a help
 * delay of exactly 0, a negative resume delay. requestLevelStart only stores a wish; activate
 * turns it into a world flight or an immediate startLevel, and update starts the level when a
 * flight ends. A fade-out, once the screen is covered, restarts the screen through deactivate and
 * activate or asks for another screen. Outside effects go through the host, and much depends on
 * the current player, who may be null.
 */
#include "game/PlayScreen.h"

#include "assets/ui/UiIds.h"
#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/Effect.h"
#include "game/Hud.h"
#include "game/Particles.h"
#include "game/PlayCamera.h"
#include "game/PlayField.h"
#include "game/PlayProfile.h"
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

// Nothing starts here: the request waits in gPlayState until activate consumes it. Clearing
// flightWorld keeps update from stepping an old flight in the meantime. A negative world asks for
// a start without a flight, with a black fade. The colour's top byte stays zero because
// drawOverlay puts the fade's alpha there.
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

// No bat counts as not burning, so callers need no null check of their own. While this is true,
// firing, the help countdown and level completion are all held back.
bool batBurning() {
    return gBat && gBat->lostBall;
}

// The seam through which the ball and the bat reach the play screen and the shell.
class ScreenShell final : public PlayShell {
public:
    // The screen is still under construction when this runs, so the constructor may only keep the
    // reference and must not call into the screen.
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
    bool insertHighScore() override {
        const PlayProfile* profile = m_screen.host().profile();
        return profile && m_screen.host().insertHighScore(profile->name(), playScore());
    }
    // -1 stands both for no player and for the editor's player, so callers can't tell the two
    // apart.
    int playerBank() const override {
        const PlayProfile* profile = m_screen.host().profile();
        return profile && !profile->isEditorProfile() ? profile->currentBank() : -1;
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
    // The bat sits at z -8.5, so a ball at -8 or below is already at or past it and can't be
    // steered for. Of two balls at the same z, the one earlier in the list wins, because the
    // comparison is strict.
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

// Dereferences gPlayField unchecked; fireWeapons tests it before any shot is made.
void addShot(ProjectileKind kind, float radius, const Vec3& at, const Vec3& direction) {
    gPlayField->addBall(makeWeaponShot(kind, radius, at, direction));
}

} // namespace

// A null host is replaced by gNullHost, which is why no method here tests m_host. A host that is
// passed in must outlive the screen, because the destructor still hands it to the capture.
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

// Wipes the held, pressed and released states together, so that a click spent on a panel isn't
// read by update as a launch or a shot once play runs again.
void PlayScreen::forgetLeftButton() {
    if (!gInput)
        return;
    gInput->buttons &= ~kButtonLeft;
    gInput->pressed &= ~kButtonLeft;
    gInput->released &= ~kButtonLeft;
}

// With a flight pending, this returns before startLevel, and update calls startLevel when the
// flight is over. The demo ignores a pending flight. Both paths clear the request, so a later
// activation can't repeat it.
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

// Only the voices are dropped; the volumes stay. If a loop is triggered again, stepAmbientLoops
// starts a new voice and goes on from the stored volume; otherwise it lets that volume run down to
// zero.
void PlayScreen::stopAmbientLoops() {
    PlayState& s = gPlayState;
    for (int i = 0; i < kAmbientLoopCount; ++i) {
        if (s.ambientVoice[i] >= 0)
            m_host->stopVoice(s.ambientVoice[i]);
        s.ambientVoice[i] = -1;
    }
}

// Ignored when play is already stopped for some other reason: a pause, the results, no lives left,
// the help panel (help delay exactly 0) or a world flight.
void PlayScreen::onPause() {
    const PlayState& s = gPlayState;
    if (!s.paused && !s.levelOver && playLives() >= 0 && s.helpDelay != 0.0f && s.flightWorld < 0)
        openPauseMenu();
}

void PlayScreen::openPauseMenu() {
    PlayState& s = gPlayState;
    m_host->playUiAnimation(uiid::anim::kClearPlayPanels);
    m_host->playUiAnimation(uiid::anim::kPauseIn);
    m_host->setMouseCapture(false);
    s.paused = true;
    // Cancels a countdown that is under way; otherwise update would count it down and end the new
    // pause. The negative value also lets the camera take its path flight while the menu is open.
    s.resumeDelay = -1.0f;
}

PlayProfile* PlayScreen::profile() const {
    return m_host->profile();
}

// The order matters. The player's level must be entered before gCurrentLevel is copied to m_level,
// since the backdrop, the capture and the theme are taken from that copy. The pause flag is reset
// early because the intro branch sets it again, and the bat needs the field that
// buildWorldFromLevel prepares.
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
    PlayProfile* const player = profile();
    if (!s.demoMode) {
        // A player in continue mode with every bank complete has no next level to enter, so
        // gCurrentLevel stays as it is and showLevelIntro presents the totals.
        if (player && !(player->continueMode() != 0 && player->allBanksComplete()))
            player->enterCurrentLevel();
        m_host->setMouseCapture(true);
        if (testPlay()) {
            m_host->playUiAnimation(uiid::anim::kPlayRuns);
            m_host->playUiAnimation(uiid::anim::kTestPlayStarts);
            s.fadeColour = 0;
        } else {
            // Undoes the capture just requested, because the intro panels need a free pointer.
            // Only a test play keeps the mouse and runs at once.
            m_host->setMouseCapture(false);
            s.paused = true;
            showLevelIntro(player);
        }
    }
    m_level = gCurrentLevel;
    setCarLooks();
    resetPowerUpHud();
    if (m_level)
        setBackdropMode(int(m_level->backdrop));
    m_capture.startLevel(m_level, *m_host);
    buildWorldFromLevel();
    if (gPlayField) {
        auto bat = std::make_unique<Bat>(2.0f);
        bat->position = Vec3{0.0f, -0.2f * bat->height, -8.5f};
        // The raw pointer is taken before the move empties the unique_ptr. Ownership passes to the
        // field, while gBat only refers to the bat. Both are in place before the power-ups are
        // reset and the held ball is made.
        Bat* placed = bat.get();
        gBat = placed;
        gPlayField->addBat(std::move(bat));
        placed->resetPowerUps();
        placed->spawnHeldBall();
    }
    setCameraPreset(player ? player->camera() : 0, true);
    if (!s.demoMode)
        requestLevelMusic();
    if (gBat) {
        gBat->position.x = 0.0f;
        gBat->velocity.x = 0.0f;
    }
    m_host->clearMouseMotion();
    if (PlayEffects* effects = playSeams().effects)
        effects->startBurst(Vec3{0.0f, -2.0f, 0.0f}, 0, 0.0f);
}

// Leaves introState at 0 for the totals, 1 for the short intro (info bit 1 set) or 2 for the full
// one. The value matters later: while it isn't 0 the field keeps moving behind the paused screen,
// and only in state 1 do the pause keys act on the intro.
void PlayScreen::showLevelIntro(PlayProfile* player) {
    PlayState& s = gPlayState;
    if (player) {
        if (gCurrentLevel)
            m_host->fillRecordsPanel(*gCurrentLevel, *player);
        if (player->isEditorProfile())
            s.fadeColour = 0;
    }
    s.introState = 0;
    if (player && player->continueMode() != 0 && player->allBanksComplete()) {
        // Every world is done: the game's totals instead of an intro.
        const bool placed = m_host->insertHighScore(player->name(), playScore());
        m_host->fillResults(1, placed);
        m_host->setElementString(uiid::element::kFinishedPlayer, player->name());
        m_host->playUiAnimation(uiid::anim::kFinishedIn);
    } else if (player && (player->infoFlags() & 2u) != 0) {
        s.introState = 1;
        m_host->playUiAnimation(uiid::anim::kIntroIn);
    } else {
        m_host->playUiAnimation(uiid::anim::kFullIntro);
        s.introState = 2;
    }
}

void PlayScreen::setCarLooks() {
    m_host->dressBat(gCurrentLevel ? int(gCurrentLevel->theme) : -1);
    if (PlayProfile* player = profile()) {
        // The help delay has three phases: positive counts down in play seconds, exactly 0 means
        // the help panel is up and the game frozen, and negative means no help is due. A player
        // who hasn't seen the help page (bit 0 clear) gets it after 30 seconds of play.
        gPlayState.helpDelay = (player->infoFlags() & 1u) == 0 ? 30.0f : -1.0f;
        // The slider must be loaded here, because copyBatSpeedSlider writes its value back on each
        // full update and would otherwise overwrite this player's speed with the previous setting.
        m_host->setBatSpeedSlider(player->batSpeed());
    } else {
        m_host->setBatSpeedSlider(m_host->batSensitivity());
    }
}

void PlayScreen::requestLevelMusic() {
    const PlayProfile* player = profile();
    if (player && !player->isEditorProfile()) {
        if (player->continueMode() != 0 && player->allBanksComplete())
            m_host->requestTitleSong();
        else
            m_host->requestWorldSong(player->currentBank());
        return;
    }
    m_host->requestWorldSong(themeWorldBank(m_level ? int(m_level->theme) : -1));
}

// The editor's player always counts as finished here, complete or not. Others need every bank
// complete and must also be in continue mode or on the last level, index 9 of the last world.
bool PlayScreen::finishedSituation() const {
    if (gPlayState.gameCompleted)
        return true;
    const PlayProfile* player = profile();
    if (!player)
        return false;
    if (player->isEditorProfile())
        return true;
    if (!player->allBanksComplete())
        return false;
    const bool lastLevel =
        player->currentLevelIndex() == 9 && player->currentBank() == kPlayWorldCount - 1;
    return player->continueMode() != 0 || lastLevel;
}

// First decides which loops are wanted, then moves each volume toward 1 or 0 at its own rate: the
// force field takes half a second, the others a full one. A voice is started on the first wanted
// step and released only when its volume reaches zero. In a pause, in the demo or after the level
// nothing is wanted, so the loops fade out.
void PlayScreen::stepAmbientLoops(float dt) {
    PlayState& s = gPlayState;
    bool trigger[kAmbientLoopCount] = {};
    if (!s.levelOver && !s.paused && !s.demoMode) {
        trigger[int(AmbientLoop::ForceField)] = gShieldOn;
        for (const Ball* b = gPlayField ? gPlayField->balls.head : nullptr; b; b = b->next) {
            if (b->isProjectile())
                continue;
            // The chain gives each ball at most one loop, the first that fits. A ridden ball is
            // heard as a roller coaster whatever its mode, a big fire ball crackles, and a big
            // homing ball sounds as bowling rather than sonar. Different balls can keep several
            // loops going at once.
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

// At most one weapon fires per call. The gun is asked only if useMissile refuses, and the laser
// only if both refuse. The cooldown set here is what update checks before calling again: 1 second
// for a missile, 0.2 for the gun, 0.5 for the laser.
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
            // Each bolt is limited only on its own outer side. With the bat at x 7.5 the right
            // bolt would start at 8.25 and is pulled in to 7.85, while the left one stays at 6.75.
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

// In a test play, space starts the capture and never reaches the pause test. The pause keys are
// used up even when no pause is possible, for instance during the full intro or the results, so
// they are not passed on to the camera keys.
void PlayScreen::handleKey(int key) {
    PlayState& s = gPlayState;
    if (key == kSpaceKey && testPlay()) {
        m_capture.start(*m_host);
        return;
    }
    if (key == kSpaceKey || key == kInputEscape || key == 'p') {
        if (s.introState == 1) {
            m_host->runActionList(uiid::list::kStartPlayClicked);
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

// Alpha moves by 1 per second, so with steps of 0.016 the cover is complete on the 63rd. The
// switch happens at that moment, hidden from view, and later calls fade back in. Returns true only
// when another screen was requested, which makes update skip the rest of the play step.
bool PlayScreen::stepFade(float dt) {
    PlayState& s = gPlayState;
    if (s.fadeActive && s.fadeOut) {
        s.fadeAlpha += dt;
        if (s.fadeAlpha > 1.0f) {
            s.fadeAlpha = 1.0f;
            s.fadeOut = false;
            // The level switch: the screen starts over on the player's (new) current level.
            if (PlayProfile* player = profile()) {
                player->enterCurrentLevel();
                if (player->allBanksComplete() && player->playsUserLevelSet()) {
                    // The last level of a user level set: back to where it was started.
                    if (testPlay()) {
                        requestSwitch(kScreenEditor);
                    } else {
                        m_host->setFrontEndReturnMode(1);
                        requestSwitch(kScreenFrontEnd);
                    }
                    m_host->fadeOutMusic();
                    return true;
                }
                const bool lastLevel = player->currentLevelIndex() == 9 &&
                                       player->currentBank() == kPlayWorldCount - 1;
                if (player->allBanksComplete() && (s.gameCompleted || lastLevel))
                    m_host->enterFinalLevel();
            }
            // A restart in place: the old loops are stopped first, then activate either begins a
            // pending world flight or starts the level. fadeActive is still set, so the new view
            // appears from under the cover.
            deactivate(0);
            if (!testPlay())
                m_host->playUiAnimation(uiid::anim::kClearPlayPanels);
            activate(0);
        }
    } else if (s.fadeActive) {
        s.fadeAlpha -= dt;
        if (s.fadeAlpha < 0.0f) {
            s.fadeAlpha = 0.0f;
            s.fadeActive = false;
        }
    }
    return false;
}

// Follows the lowest approaching ball, then the lowest capsule, then, more gently, a ball moving
// away. With the bat at x 1 and an approaching ball at x 3 the result is 0.02. With nothing to
// follow, the last steering shrinks by a tenth per call, so the bat glides to rest.
float autopilotSteering(float previous) {
    const float batX = gBat ? gBat->position.x : 0.0f;
    if (const Ball* ball = lowestBall(true))
        return (ball->position.x - batX) * 0.01f;
    const PowerUpCapsule* lowest = nullptr;
    for (const PowerUpCapsule* c = gPlayField ? gPlayField->capsules.head : nullptr; c; c = c->next)
        if (!lowest || c->position.z < lowest->position.z)
            lowest = c;
    if (lowest)
        return (lowest->position.x - batX) * 0.01f;
    if (const Ball* ball = lowestBall(false))
        return (ball->position.x - batX) * 0.003f;
    return previous * 0.9f;
}

// Several themes can share a world: themes 1 and 2 both give bank 3. A theme outside the table,
// such as the -1 used when there is no level, gives bank 0.
int themeWorldBank(int theme) {
    constexpr int kBankOfTheme[kThemeCount] = {4, 3, 3, 6, 0, 1, 5, 7, 2, 8};
    return theme >= 0 && theme < kThemeCount ? kBankOfTheme[theme] : 0;
}

void PlayScreen::stepPlay(float dt) {
    PlayState& s = gPlayState;
    if (s.paused) {
        if (s.introState != 0) {
            if (gPlayField)
                gPlayField->update(dt);
        } else {
            // The field stands still in an ordinary pause, but during the resume countdown the
            // effects must keep running, or the ring flashes around the balls would not animate.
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
    const PlayProfile* player = profile();
    const float gain =
        player ? 2.0f * float(player->batSpeed() + 32) : 2.0f * float(m_host->batSensitivity());
    if (!batBurning())
        dropHelpPowerUp();
    if (playLives() >= 0 && s.helpDelay < 0.0f)
        m_host->addPlayTime(dt);
    if (s.demoMode)
        s.steering = autopilotSteering(s.steering);
    else
        s.steering = mouseSteering(float(m_host->batSensitivity()), m_host->mouseMotionX(),
                                   m_host->tickMs(), 16);
    if (gBat) {
        // Steering adds to 65% of the previous speed, so the bat speeds up and coasts instead of
        // jumping. At bat speed 128 the gain is 320, and a steering of 0.02 adds 6.4 per step.
        // Only the velocity is set here.
        float v = gain * s.steering + 0.65f * gBat->velocity.x;
        v = std::clamp(v, -4000.0f, 4000.0f);
        const float limit = 8.0f - 1.1f * gBat->sizeFactor;
        const float x = gBat->position.x;
        // Trims the speed so that this step ends exactly at the wall limit, which shrinks as the
        // bat grows. For size factor 1 the limit is 6.9: at x 6.8 with dt 0.01, a speed of 20
        // would reach 7.0 and is cut to 10.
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

// The first call with no breakables left only arms a 2 second delay; later calls run it down, and
// a burning bat holds it. When it expires, levelOver is set, and stepPlay then returns before
// reaching this method, so a level is completed once only.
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
        m_host->recordCompletion(*m_level, playLevelSeconds(), playScore());
    m_host->playUiAnimation(uiid::anim::kClearPlayPanels);
    if (testPlay()) {
        m_host->playUiAnimation(uiid::anim::kTestResultsIn);
        m_host->playUiAnimation(uiid::anim::kTestDoneIn);
        m_host->countLevelCompleted();
        m_host->fillResults(0, false);
    } else {
        m_host->playUiAnimation(uiid::anim::kLevelDoneIn);
        m_host->countLevelCompleted();
    }
    m_host->requestTitleSong();
    m_host->setMouseCapture(false);
    s.levelOver = true;
    expireAllPowerUps();
    PlayProfile* const player = profile();
    if (!player)
        return;
    // Must be read before completeLevel changes the player. gameCompleted marks just the change
    // from incomplete to complete, so replaying a level after everything is done doesn't set it
    // again.
    const bool wasComplete = player->allBanksComplete();
    s.gameCompleted = false;
    s.unlockFlags = player->completeLevel();
    player->setScore(playScore());
    player->setLives(playLives());
    player->setDirty();
    player->save();
    if (!wasComplete && player->allBanksComplete())
        s.gameCompleted = true;
    player->save();
    // The results panel's button: on to the final game, or on to the next level.
    const bool complete = player->allBanksComplete();
    const bool lastLevel =
        player->currentLevelIndex() == 9 && player->currentBank() == kPlayWorldCount - 1;
    const bool over =
        (player->isEditorProfile() && complete) || s.gameCompleted ||
        (!player->isEditorProfile() && (player->continueMode() != 0 || lastLevel) && complete);
    m_host->setElementText(uiid::element::kNextLevelCaption,
                           over ? uiid::text::kLevelButtonCarryOn : uiid::text::kLevelButtonNext);
}

// Starts a burst of eight sparks every eighth of a second, all from one random point at height 14
// and in one colour. The delay is set anew rather than added to, so a long step yields one burst
// and not several.
void PlayScreen::stepFireworks(float dt) {
    PlayState& s = gPlayState;
    if (!gPlayField)
        return;
    s.fireworksDelay -= dt;
    if (s.fireworksDelay < 0.0f) {
        s.fireworksDelay = 0.125f;
        constexpr ColorRGBA kColours[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u,
                                           0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};
        const float x = randomFloat(12.0f) - 6.0f;
        const float z = randomFloat(12.0f) - 6.0f;
        const ColorRGBA colour = kColours[randomInt(6)];
        for (int i = 0; i < 8; ++i) {
            Particle spark;
            spark.position = Vec3{x, 14.0f, z};
            const float vx = randomFloat(4.0f) - 2.0f;
            const float vz = randomFloat(4.0f) - 2.0f;
            spark.velocity = Vec3{vx, 0.0f, vz};
            spark.colour = colour;
            spark.size = 0.1f + randomFloat(0.05f);
            spark.life = 2.0f + randomFloat(1.0f);
            gPlayField->debrisParticles.add(spark);
        }
    }
    updateParticles(gPlayField->debrisParticles, ParticleKind::Debris, dt);
}

// A negative slider value changes nothing. With no current player the value goes to the host's own
// sensitivity, the same one stepPlay and setCarLooks fall back on.
void PlayScreen::copyBatSpeedSlider() {
    const int value = m_host->batSpeedSlider();
    if (value < 0)
        return;
    if (PlayProfile* player = profile())
        player->setBatSpeed(value);
    else
        m_host->setBatSensitivity(value);
}

// A world flight or the help panel returns early, so nothing below runs, not even the water. A
// pending screen switch stops only input, camera placement and simulation, while loops, water and
// menu carry on.
void PlayScreen::update(int ms) {
    PlayState& s = gPlayState;
    const float dt = float(ms) * 0.001f;
    // The voice numbers are forgotten without being stopped, so stepAmbientLoops asks the host for
    // new ones for loops still wanted instead of setting volumes on old voices.
    if (m_host->soundMuted())
        for (int& voice : s.ambientVoice)
            voice = -1;
    if (s.flightWorld >= 0) {
        if (!m_host->stepWorldFlight(dt))
            return;
        // The level begins fully covered and fades in from the flight's colour. The call then goes
        // on, so the new level gets its first step in this same update.
        s.fadeActive = true;
        s.fadeAlpha = 1.0f;
        s.fadeOut = false;
        s.flightWorld = -1;
        startLevel();
    }
    if (!s.levelOver && !s.paused && !s.demoMode && !batBurning() && s.helpDelay > 0.0f) {
        s.helpDelay -= dt;
        if (s.helpDelay <= 0.0f) {
            // Set to exactly 0 because the freeze below, onPause and drawWorld all compare with 0;
            // a small negative remainder would mean that no help is due.
            s.helpDelay = 0.0f;
            m_host->playUiAnimation(uiid::anim::kClearPlayPanels);
            m_host->playUiAnimation(uiid::anim::kHelpCardShown);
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
        // While the capture reports true it has the step to itself: no firing, keys, camera
        // placement, fade or simulation.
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
            // The camera is placed before stepPlay and the bat's own update, so it follows the
            // position the bat had at the end of the previous step.
            if (gBat)
                step.batPosition = gBat->position;
            step.pathFlight = (s.paused && s.resumeDelay < 0.0f) || s.levelOver;
            step.levelTheme = m_level ? int(m_level->theme) : -1;
            placePlayCamera(camera(), step);
            if (!stepFade(dt)) {
                stepPlay(dt);
                if (!s.paused)
                    tickPowerUpHud(dt);
                if (gBat && !s.levelOver && !s.paused)
                    gBat->update(dt);
                m_host->setCounterTargets(playScore(), std::max(0, playLives()));
            }
        }
    }
    stepWaterSurface(ms);
    const bool finished = finishedSituation();
    m_host->arrangePauseMenu(finished);
    if (finished && m_host->isFinalLevel(m_level))
        stepFireworks(dt);
    copyBatSpeedSlider();
}

void PlayScreen::drawWorld() {
    const PlayState& s = gPlayState;
    if (s.flightWorld >= 0) {
        m_host->drawWorldMap(camera());
        return;
    }
    if (m_level)
        setBackdropMode(int(m_level->backdrop));
    // The sky is drawn behind the scenery's opaque surfaces, which cover most of the screen, and
    // under its blended ones; the backdrop models go first.
    const bool skyBehind = backdropDrawsBehind();
    if (!skyBehind)
        drawBackdrop();
    m_host->drawScenery(m_level ? int(m_level->theme) : -1);
    if (skyBehind) {
        RenderQueue::flushOpaque();
        drawBackdropBehind();
        RenderQueue::flushHeld();
    } else {
        RenderQueue::flushFrame();
    }
    if (gPlayField) {
        gPlayField->drawShadows();
        gPlayField->drawSolid();
    }
    const PlayProfile* player = profile();
    const bool gameOver = player && player->continueMode() != 0 && player->allBanksComplete();
    if (gBat && !gameOver)
        m_host->drawBat(*gBat, !s.paused && !s.levelOver && s.helpDelay != 0.0f);
    // Flushing on both sides of the water keeps the order: the field's solid parts and the bat
    // first, then the water, then the effects on top.
    RenderQueue::flushFrame();
    drawWaterSurface();
    RenderQueue::flushFrame();
    if (gPlayField)
        gPlayField->drawEffects();
}

// The fade is filled last so that it also covers the panels and the capture's drawing. During a
// flight only the world title is drawn.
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
        // Combines the fade's alpha with the colour's lower 24 bits: at 0.5 the alpha is 127, so
        // 0x00C0C0FF is drawn as 0x7FC0C0FF.
        const ColorRGBA alpha = ColorRGBA(int(s.fadeAlpha * 255.0f)) << 24;
        renderer.fillRectColor(alpha | (s.fadeColour & 0x00FFFFFFu), 0.0f, 0.0f, float(w),
                               float(h));
    }
}

// Leaves the pause flag set; update clears it when the countdown falls below zero. The flashes
// mark where each ball is before play goes on, and stepPlay animates them in the meantime.
void PlayScreen::startResumeCountdown(float seconds, bool ringFlashes) {
    PlayState& s = gPlayState;
    forgetLeftButton();
    m_host->playUiAnimation(uiid::anim::kPlayRuns);
    if (ringFlashes && gPlayField)
        if (PlayEffects* effects = playSeams().effects)
            for (const Ball* b = gPlayField->balls.head; b; b = b->next)
                effects->startRepeatingRingFlash(b->position, 0.5f);
    s.resumeDelay = seconds;
    m_host->setMouseCapture(true);
}
