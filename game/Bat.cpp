/*
 * Runs the player's bat: update moves and resizes it once per step, while sweepTest and onHit
 * decide how a ball bounces off it or sticks to it. resetPowerUps sets lostBall and starts the
 * countdown; update runs it down and calls spawnHeldBall while lives remain. That new ball sets
 * awaitingLaunch and stays until launchHeldBalls is called from elsewhere, whereas caught balls
 * leave through update once catching ends. sweepTest writes the shared gHitRecord and onHit reads
 * the contact back, so onHit must run before another sweep overwrites it. Effects, records, panels
 * and the shell come from playSeams and are tested for null before use.
 */
#include "game/Bat.h"

#include "assets/ui/UiIds.h"
#include "core/Random.h"
#include "game/Ball.h"
#include "game/PlaySeams.h"
#include "game/PowerUp.h"

#include <algorithm>
#include <cmath>

Bat* gBat = nullptr;

namespace {

float random01() {
    return randomFloat(1.0f);
}

} // namespace

// The cast is unchecked, so the first body on the field's bat list must really be a Bat. An empty
// list that yields null stays null.
Bat* fieldBat(const PlayField& field) {
    return static_cast<Bat*>(field.firstBat());
}

// Walks the play field's list only, so balls held by the bat are not counted. Projectiles add 0,
// which keeps a bullet in flight from hiding the loss of the last ball.
int ballsInPlay(const PlayField& field) {
    int n = 0;
    for (const Ball* ball = field.balls.head; ball; ball = ball->next)
        n += ball->isProjectile() ? 0 : 1;
    return n;
}

// Spreads the motion of one tick evenly over its steps. With sensitivity 255, motion 10, a 10 ms
// tick and 10 ms steps, the share is 10 and the result (1.5 + 0.2) x 10 x 0.0025 = 0.0425.
float mouseSteering(float sensitivity, float mouseMotion, int tickMs, int stepMs) {
    const float perStep = mouseMotion / float(std::max(1, tickMs)) * float(stepMs);
    return std::clamp((sensitivity / 255.0f * 1.5f + 0.2f) * perStep * 0.0025f, -0.3f, 0.3f);
}

// Once resetPowerUps has set lostBall this turns false, so one loss is not reported again while
// the countdown runs. The same test covers held balls, which ballsInPlay does not see.
bool lastBallLost(const PlayField& field, const Bat& bat) {
    return !bat.isWaitingForNewBall() && field.breakableCount > 0 && ballsInPlay(field) == 0;
}

// The corner order matters: setQuadFace derives the normal from it, and each face here is wound so
// that its normal points out of the box. Swapping two corners would turn a face inwards.
Bat::Bat(float width) : BlockBody(6, 0) {
    const float w = width / 2.0f;
    const float h = 1.0f;
    const float d = 0.05f;
    // Corners: x by the first sign, y by the second, z by the third.
    auto c = [&](float sx, float sy, float sz) { return Vec3{sx * w, sy * h, sz * d}; };
    setQuadFace(quads[0], c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1), c(1, -1, -1)); // front -z
    setQuadFace(quads[1], c(1, -1, 1), c(1, 1, 1), c(-1, 1, 1), c(-1, -1, 1));     // back +z
    setQuadFace(quads[2], c(-1, -1, 1), c(-1, 1, 1), c(-1, 1, -1), c(-1, -1, -1)); // left -x
    setQuadFace(quads[3], c(1, -1, -1), c(1, 1, -1), c(1, 1, 1), c(1, -1, 1));     // right +x
    setQuadFace(quads[4], c(-1, 1, -1), c(-1, 1, 1), c(1, 1, 1), c(1, 1, -1));     // top +y
    setQuadFace(quads[5], c(-1, -1, 1), c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1)); // bottom -y
    updateBounds();
    // Half the box's diagonal. updateBounds sets only the extents, so the radius has to be set
    // here.
    boundingRadius = std::sqrt(d * d + h * h + w * w);
    isBat = true;
    breakable = false;
    if (PlayEffects* effects = playSeams().effects)
        m_catchFan = effects->startCatchFan();
}

// Each ball is unlinked before it is deleted, because the list runs through the ball's own next
// and previous pointers.
Bat::~Bat() {
    while (Ball* ball = heldBalls.head) {
        heldBalls.unlink(ball);
        delete ball;
    }
    // Cleared only when it still points here, so destroying an old bat leaves the pointer to a
    // newer one alone.
    if (gBat == this)
        gBat = nullptr;
}

// Throws eight fire particles, each with its debris, around a point pulled back from the bat
// against the camera's forward direction and shifted by up to 0.5 in x and z. Without a play field
// the sound still plays and the particles are dropped.
void Bat::explode(float strength) {
    PlayField* field = gPlayField;
    playGameSound(GameSound::Explode, strength, 1.0f);
    const PlayShell* shell = playSeams().shell;
    const Vec3 forward = shell ? shell->cameraForward() : Vec3{0.0f, 0.0f, 1.0f};
    const float cx = random01() - 0.5f;
    const float cz = random01() - 0.5f;
    const Vec3 centre{position.x - 2.0f * forward.x + cx, position.y - 2.0f * forward.y,
                      position.z - 2.0f * forward.z + cz};
    for (int i = 0; i < 8; ++i) {
        const float ox = random01() * 0.25f - 0.125f;
        const float oy = random01() * 0.25f - 0.125f;
        const float oz = -0.5f * random01();
        const float vx = random01() - 0.5f;
        const float vz = random01() - 0.5f;
        Particle fire;
        fire.position = Vec3{centre.x + ox, centre.y + oy, centre.z + oz};
        fire.velocity = Vec3{vx, 1.0f, vz};
        fire.delay = 0.0f;
        fire.size = (random01() + 0.5f) * strength;
        fire.life = random01() * 1.5f + 2.0f;
        // The same draw picks both the colour and the particle list, so the more opaque colour
        // goes with fireParticles and the fainter one with explosionParticles.
        const bool intoFire = random01() < 0.5f;
        fire.colour = intoFire ? 0x80FFC0C0u : 0x40FFC0C0u;
        if (field)
            (intoFire ? field->fireParticles : field->explosionParticles).add(fire);
        // The countdown passes either a strength below 1, for one small piece of debris per flame,
        // or exactly 2, for two pieces of full size 0.125.
        const int pieces = strength <= 1.0f ? 1 : 2;
        for (int k = 0; k < pieces; ++k) {
            const float dx = random01() * 6.0f - 3.0f;
            const float dy = random01() * 4.0f + 3.0f;
            const float dz = random01() * 6.0f - 3.0f;
            Particle debris;
            debris.position = fire.position;
            debris.velocity = Vec3{dx, dy, dz};
            debris.colour = 0x80808080u;
            debris.delay = 0.0f;
            debris.life = 1.5f;
            debris.size = strength <= 1.0f ? strength * 0.125f : 0.125f;
            if (field)
                field->debrisParticles.add(debris);
        }
    }
}

void Bat::update(float dt) {
    const PlaySeams& seams = playSeams();
    // After the last ball is lost the bat stands still while its burn runs down, bursting now and
    // then; when the burn runs out a life goes and a new ball is held, or the game ends.
    if (lostBall) {
        velocity = Vec3{};
        if (burnTimer > 0.0f) {
            // True in the single step that takes the timer past 1 second. That step bursts without
            // the random draw below, so each countdown has at least one explosion.
            const bool crossing = burnTimer > 1.0f && burnTimer - dt <= 1.0f;
            burnTimer -= dt;
            // Strength falls with the time left, and values below 0.5 are replaced by 2 for the
            // big bursts. At 3 seconds left it is 0.75; at 1.6 seconds 0.4 becomes 2. Below 1.4
            // seconds the value is under 0.35, so only the crossing step still bursts.
            float s = burnTimer * 0.25f;
            bool explodes = crossing || !(s < 0.35f);
            if (s < 0.5f)
                s = 2.0f;
            // Ordinary bursts pass when the low four random bits are zero, about one step in
            // sixteen.
            if (explodes && !crossing)
                explodes = (rand15() & 15) == 0;
            if (explodes)
                explode(s);
            if (burnTimer < 0.0f) {
                // The count holds the lives in reserve: it is read before it is lowered, so with 1
                // left a new ball still comes and 0 remains, and the next loss ends the game.
                // lostBall then stays set with the timer below zero, which keeps the bat still and
                // stops this block from running again.
                const std::int32_t n = playLives();
                if (seams.records)
                    seams.records->setLives(n - 1);
                if (n > 0) {
                    spawnHeldBall();
                } else {
                    if (seams.shell)
                        seams.shell->setMouseCapture(false);
                    // The last life is gone: every play panel goes and the game-over row
                    // comes in under the results.
                    if (seams.ui) {
                        seams.ui->playUiAnimation(uiid::anim::kClearPlayPanels);
                        seams.ui->playUiAnimation(uiid::anim::kGameOverIn);
                    }
                    // Mode 1 never enters the high-score table, so its results are filled with
                    // placed false.
                    bool placed = false;
                    if (playMode() != 1 && seams.shell)
                        placed = seams.shell->insertHighScore();
                    if (seams.shell)
                        seams.shell->fillResults(1, placed);
                }
            }
        }
    }
    // Each weapon slides onto the bat (or off it) over half a second.
    auto mount = [dt](float& value, bool on) {
        if (on && value < 1.0f)
            value = std::min(value + 2.0f * dt, 1.0f);
        else if (!on && value > 0.0f)
            value -= 2.0f * dt;
    };
    // The same ramp serves as recoil: a shot sets the gun or laser mount to 0.75, which is back at
    // 1 after 0.125 seconds, and the missile mount to 0, which needs the full half second.
    mount(gunMount, gunsOn);
    mount(missileMount, missilesOn);
    mount(laserMount, lasersOn);
    // The size eases towards its target by 0.5 a second; the extents below follow it.
    if (sizeFactor < targetSize)
        sizeFactor = std::min(sizeFactor + 0.5f * dt, targetSize);
    else if (sizeFactor > targetSize)
        sizeFactor = std::max(sizeFactor - 0.5f * dt, targetSize);
    // A tilt dies away by 5 a second.
    if (tiltAmount > 0.0f)
        tiltAmount = std::max(tiltAmount - 5.0f * dt, 0.0f);
    // Sideways motion, counted into the bat's travel.
    const float dx = dt * velocity.x;
    position.x += dx;
    if (seams.records)
        seams.records->addBatDistance(std::fabs(dx));
    // Extents from this frame's size (the faces are not rebuilt: balls meet the bat in sweepTest).
    position.y = -0.2f;
    halfWidth = sizeFactor;
    height = 1.0f;
    halfDepth = sizeFactor * 0.5f;
    sweepHalfDepth = 0.2f;
    boxHalfHeight = 1.0f;
    sweepHalfWidth = sizeFactor * 1.1f;
    // A smoothed speed, which the car's steering and the driver's lean are drawn from.
    smoothedSpeed = 0.9f * smoothedSpeed + 0.1f * velocity.x;
    // The wheel trails drift off and gain a point behind the wheels where the bat now is.
    leftTrail.driftVelocity = unitOrZero(Vec3{-0.5f, -1.0f, 0.0f});
    rightTrail.driftVelocity = unitOrZero(Vec3{0.5f, -1.0f, 0.0f});
    leftTrail.drift();
    rightTrail.drift();
    leftTrail.push(Vec3{position.x - 0.3f, position.y + 0.7f, position.z - 1.9f});
    rightTrail.push(Vec3{position.x + 0.3f, position.y + 0.7f, position.z - 1.9f});
    // Caught balls leave once catching ends, from the bat's new place.
    if (!awaitingLaunch && heldCount > 0 && !isCatching())
        launchHeldBalls();
}

// Treats the ball as a point against a box grown by its radius, in the bat's own frame. Height is
// ignored, so the test is purely in x and z.
bool Bat::sweepTest(const Sphere& sphere, const Vec3& move) {
    const Vec3& p = sphere.centre;
    const Vec3& m = move;
    const float W = sweepHalfWidth + sphere.radius;
    const float Dz = sweepHalfDepth + sphere.radius;
    // Misses are rejected first, which also protects the divisions below: a start in front of the
    // box that gets this far has m.z below zero, and a start beyond one side has an m.x that leads
    // back towards it.
    if (m.z > 0.0f || p.z + m.z > Dz || p.z < -Dz)
        return false;
    if ((p.x < -W && p.x + m.x < -W) || (p.x > W && p.x + m.x > W))
        return false;
    float t;
    Vec3 c;
    if (p.z > Dz) {
        t = (Dz - p.z) / m.z;
        c = vec3Add(p, vec3Scaled(m, t));
    } else if (p.x > W) {
        t = (W - p.x) / m.x;
        // A side hit is recorded at the front depth Dz rather than at its own z, so the ball
        // leaves from the front of the bat.
        c = Vec3{W, p.y, Dz};
    } else if (p.x < -W) {
        t = (-W - p.x) / m.x;
        c = Vec3{-W, p.y, Dz};
    } else {
        // The ball already overlaps the box. A tiny positive fraction passes the test below and
        // the contact stays at the ball's present place, so it does not jump.
        t = 0.001f;
        c = p;
    }
    if (!(t > 0.0f && t < gHitRecord.fraction))
        return false;
    gHitRecord.fraction = t;
    gHitRecord.contact = c;
    // The normal fans out from a point behind the bat, which makes the flat box bounce like a
    // curved one. For size 1 and ball radius 0.25 the centre gives (0, 0, 1); at x = 1.1 the
    // vector is (1.1, 0, 1.183), about 43 degrees to the side.
    gHitRecord.normal = unitOrZero(Vec3{c.x, 0.0f, c.z + 0.6666f * sweepHalfWidth});
    gHitRecord.body = this;
    gHitRecord.breaking = false;
    gHitRecord.kick = 0.0f;
    return true;
}

// Sound and tilt happen on each hit, before the catch is decided. Contacts within 0.2 of the
// middle leave the present tilt as it is.
int Bat::onHit(bool, Ball* ball) {
    const float pitch = random01() * 0.5f + 0.75f;
    playGameSound(GameSound::PuckHit, 1.0f, pitch);
    const Vec3 contact = gHitRecord.contact;
    if (contact.x < -0.2f) {
        tiltDirection = -1.0f;
        tiltAmount = 1.0f;
    } else if (contact.x > 0.2f) {
        tiltDirection = 1.0f;
        tiltAmount = 1.0f;
    }
    if (!ball || playLeftButtonPressed() || !isCatching() || ball->isProjectile())
        return 0;
    ball->position = Vec3{contact.x, contact.y, contact.z - (ball->radius + 0.01f)};
    // From here x is a fraction of the half width, not a distance: a contact at 0.55 with
    // sweepHalfWidth 1.1 is stored as 0.5. The ball therefore keeps its relative place when the
    // bat changes size.
    ball->position.x =
        sweepHalfWidth > 0.0f ? std::clamp(contact.x / sweepHalfWidth, -1.0f, 1.0f) : 0.0f;
    // The ball must leave the field's list before holdBall links it into the bat's, since both use
    // the same pointers. The removal must also leave the ball alive, as it is used right after.
    if (gPlayField && gPlayField->balls.contains(ball))
        gPlayField->removeBall(ball, false);
    holdBall(ball);
    return 1;
}

void Bat::holdBall(Ball* ball) {
    ball->kick = 0.0f;
    heldBalls.pushFront(ball);
    ++heldCount;
}

// Power-ups are expired even when no ball is missing; the rest runs only after a loss.
// awaitingLaunch is what stops update from launching the new ball at once.
void Bat::spawnHeldBall() {
    expireAllPowerUps();
    if (!lostBall)
        return;
    if (PlayShell* shell = playSeams().shell)
        shell->reapplyCameraPreset();
    lostBall = false;
    Ball* ball = new Ball(kBallRadius);
    if (PlayRecords* records = playSeams().records)
        records->countNewBall();
    ball->velocity = Vec3{0.0f, 0.0f, 1.0f};
    ball->position = Vec3{0.25f, 0.0f, 0.0f};
    ball->kick = 0.0f;
    heldBalls.pushFront(ball);
    ++heldCount;
    awaitingLaunch = true;
}

Vec3 Bat::launchPlace(const Ball& held) const {
    const float f = held.position.x;
    const float r = held.radius;
    Vec3 at;
    at.x = std::clamp(f * halfWidth + position.x, r - 7.99f, 7.99f - r);
    at.y = r;
    at.z = (1.0f - f * f) * halfDepth * 0.5f + position.z + r;
    return at;
}

// Balls are pushed at the front, so the latest one leaves first and the returned one is the ball
// held longest.
Ball* Bat::launchHeldBalls() {
    Ball* last = nullptr;
    while (Ball* ball = heldBalls.head) {
        heldBalls.unlink(ball);
        const Vec3 at = launchPlace(*ball);
        ball->position = at;
        // Leaves along the line from the bat's centre through the ball, with length 1. A new ball
        // at fraction 0.25 on a bat of size 1 goes about 27 degrees to the side.
        ball->velocity = unitOrZero(Vec3{at.x - position.x, 0.0f, at.z - position.z});
        ball->trail.clear();
        if (gPlayField)
            gPlayField->addBall(std::unique_ptr<Ball>(ball));
        else
            delete ball;
        last = ball;
    }
    heldCount = 0;
    awaitingLaunch = false;
    // Without a play field the balls were deleted above, so the pointer must not be handed out.
    return gPlayField ? last : nullptr;
}

// The early return keeps a second call from restarting a countdown that is already running. No
// life is taken here; update does that when the timer runs out.
void Bat::resetPowerUps() {
    expireAllPowerUps();
    gunsOn = lasersOn = missilesOn = false;
    if (lostBall)
        return;
    if (PlayShell* shell = playSeams().shell)
        shell->setupPlayCamera();
    lostBall = true;
    burnTimer = 4.0f;
}

// Uses launchPlace because a held ball's own position is not a world place.
void Bat::flashHeldBalls() {
    PlayEffects* effects = playSeams().effects;
    if (!effects)
        return;
    for (const Ball* ball = heldBalls.head; ball; ball = ball->next)
        effects->startRepeatingRingFlash(launchPlace(*ball), 0.25f);
}

// A larger bat sits further into the field: size 2 gives z = -7.2 and size 0.75 gives -7.575. The
// place is set before the fan is tested, so it holds without effects too.
void Bat::placeForFrame() {
    position.z = -7.5f + 0.3f * (sizeFactor - 1.0f);
    if (!m_catchFan)
        return;
    // The fan follows the car wherever it is, running only while catching.
    m_catchFan->moveTo(position);
    if (m_fanRunning != isCatching()) {
        m_fanRunning = isCatching();
        m_catchFan->setRunning(m_fanRunning);
    }
}

// Replaces the place that placeForFrame gave the fan, so the later of the two calls decides where
// it is drawn.
void Bat::placeCatchFan(const Vec3& at, const Mat3& rotation) {
    if (!m_catchFan)
        return;
    m_catchFan->moveTo(at);
    m_catchFan->orient(rotation);
}
