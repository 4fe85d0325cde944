#pragma once

#include "game/BlockBody.h"
#include "game/PlayField.h"
#include "game/Trail.h"

#include <cstdint>
#include <memory>

class Ball;
class PlayEffectHandle;

// The player's bat at the near edge of the play field: a block body whose collision with balls
// is its own box sweep with a curved bounce (sweepTest). It holds balls before launch and while
// catching, carries the weapon mounts, and runs the lost-ball sequence: four seconds of burning,
// a life taken, then a new ball on the bat or the game over. The play field owns it on its bat
// list; it owns its held balls. Main thread only.
class Bat : public BlockBody {
public:
    // A box of the given width (x), 2 high (y -1..1) and 0.1 deep around the base centre; the
    // catch fan effect.
    explicit Bat(float width);
    // Deletes the held balls and ends the catch fan.
    ~Bat() override;

    // Catches the ball while catching (not on a click in this step, never a projectile):
    // 1 when caught (the ball moved from the play field to the held balls), else 0.
    int onHit(bool breaking, Ball* ball) override;

    // One step: the lost-ball sequence, mounts, size, tilt, sideways motion, extents, the wheel
    // trails, and the launch of held balls once catching has ended (unless a new ball awaits its
    // launch).
    void update(float dt);
    // The bat's sweep for a ball: sphere centre relative to the bat's base centre, move
    // relative to the bat. Records a nearer hit in gHitRecord (contact relative to the bat,
    // the body this bat).
    bool sweepTest(const Sphere& sphere, const Vec3& move);
    // Takes the ball (held place in its position fields); kick 0; pushed at the front.
    void holdBall(Ball* ball);
    // A new ball after a lost one (power-ups expired first): only while lostBall is set; held
    // at 0.25 awaiting the player's launch.
    void spawnHeldBall();
    // Every held ball into the play field in front of the bat; the last launched, or null.
    Ball* launchHeldBalls();
    // Power-ups expired and weapons off; starts the lost-ball sequence unless it runs.
    void resetPowerUps();
    void setGuns(bool on) { gunsOn = on; }
    void setLasers(bool on) { lasersOn = on; }
    void setMissiles(bool on) { missilesOn = on; }
    void markGunFired() { gunMount = 0.75f; }
    void markLaserFired() { laserMount = 0.75f; }
    void markMissileFired() { missileMount = 0.0f; }
    // A repeating ring flash on every held ball (the hint that a ball waits).
    void flashHeldBalls();
    // The placement for this frame, before drawing (and in headless play after each step):
    // z = -7.5 + 0.3 (sizeFactor - 1); the catch fan runs while catching.
    void placeForFrame();
    // The catch fan in front of the paddle: its place and the paddle's turn (world).
    void placeCatchFan(const Vec3& at, const Mat3& rotation);
    // The world place at which a held ball leaves the bat.
    Vec3 launchPlace(const Ball& held) const;
    // Waiting for a new ball: the lost-ball sequence runs or balls are held (a held ball never
    // counts as lost).
    bool isWaitingForNewBall() const { return lostBall || heldCount > 0; }

    float tiltDirection = 0.0f; // -1 or +1
    float tiltAmount = 0.0f;    // 0..1
    float smoothedSpeed = 0.0f;
    bool lostBall = false;
    float burnTimer = 0.0f; // seconds left of the lost-ball sequence
    float sweepHalfWidth = 0.0f;
    float sweepHalfDepth = 0.05f;
    float boxHalfHeight = 1.0f;
    float sizeFactor = 1.0f;
    float targetSize = 1.0f;        // 0.75..2
    BatTrail leftTrail, rightTrail; // the wheels' exhaust flames, drifting down and outwards
    BodyList<Ball> heldBalls;
    std::int32_t heldCount = 0;
    bool awaitingLaunch = false;
    bool missilesOn = false, lasersOn = false, gunsOn = false;
    float missileMount = 0.0f, laserMount = 0.0f, gunMount = 0.0f; // 0..1

private:
    void explode(float strength);
    std::unique_ptr<PlayEffectHandle> m_catchFan;
    bool m_fanRunning = false; // the fan starts paused and is told only of changes
};

// The bat of the level being played (null between levels).
extern Bat* gBat;

// The bat of the rules: the first bat of the play field when it is a Bat.
Bat* fieldBat(const PlayField& field);
// The play screen's lost-ball test: the bat is not waiting for a new ball, breakable blocks
// remain and no non-projectile ball is in play.
bool lastBallLost(const PlayField& field, const Bat& bat);
// The play screen's mouse steering: (sensitivity / 255 x 1.5 + 0.2) x (mouse motion of the
// tick / the tick's milliseconds x step milliseconds) x 0.0025, within -0.3..0.3. A tick of 0 ms
// (the first after a start or resume) counts as 1 ms, so the result is always a number.
float mouseSteering(float sensitivity, float mouseMotion, int tickMs, int stepMs);
// Non-projectile balls on the play field's list.
int ballsInPlay(const PlayField& field);
