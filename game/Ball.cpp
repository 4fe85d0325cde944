/*
 * Moves balls and projectiles through one time step and settles what they hit. Ball::update runs
 * the combo timer and then step, which eases the speed, lets the mode act, and either follows a
 * hut path or sweeps the move against blocks, bats and boundary planes. The sweep tests share
 * gHitRecord, which is reset before each pass and read right after it. Projectile::update wraps
 * the same step and adds particles according to the result: 0 means the shot is spent, anything
 * else that it goes on. The field is reached through gPlayField, and without one a step does
 * nothing.
 */
#include "game/Ball.h"

#include "core/Random.h"
#include "game/Bat.h"
#include "game/BlockBody.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "game/PlaySeams.h"
#include "game/PlayState.h"
#include "game/PowerUp.h"
#include "level/Hut.h"
#include "level/PathRider.h"
#include "scene/RenderMaterial.h"

#include <algorithm>
#include <cmath>

namespace {

float random01() {
    return randomFloat(1.0f);
}

// May be null, so callers test the pointer before they count anything.
PlayRecords* records() {
    return playSeams().records;
}

// Ball point pop-ups (a hut entered, a hut point passed): 1000 in orange.
void hutPopup(const Vec3& at) {
    // The score is added before the early return, so the points count even when no pop-up can be
    // shown.
    playAddScore(1000);
    const float ox = random01() * 0.5f - 0.25f;
    if (!gPlayField || playRequestedScreenId() == kFrontEndScreenId)
        return;
    ScorePopup popup;
    popup.value = 1000;
    popup.colour = 0xFFFF8020u;
    popup.position = Vec3{at.x + ox, at.y + 1.75f, at.z};
    popup.velocity = Vec3{0.0f, 1.0f, 0.0f};
    popup.scale = 0.06f;
    popup.life = 3.0f;
    gPlayField->scorePopups.add(popup);
}

bool onWaterTheme(int theme) {
    return theme == 2 || theme == 9;
}

} // namespace

// A zero vector comes back as zero instead of dividing by its length, so callers can pass a ball
// that stands still.
Vec3 unitOrZero(const Vec3& v) {
    const float len = vec3Length(v);
    if (len > 0.0f)
        return vec3Scaled(v, 1.0f / len);
    return Vec3{};
}

// A bank of 0 or more names the slot directly, and one past the last slot falls back to 0. A
// negative bank leaves the choice to the theme.
int ballTextureSlot(int playerBank, int theme) {
    if (playerBank >= 0)
        return playerBank < kBallTextureCount ? playerBank : 0;
    // The ghost world's ball is the model's own, the medieval world's the environment map.
    return themeWorldBank(theme);
}

Vec3 turnedAboutY(const Vec3& v, float angle) {
    Mat3 m;
    mat3RotationY(m, angle);
    return mat3MulVec(m, v);
}

Ball::Ball(float ballRadius) : Ball(ballRadius, newBallMaterial()) {}

Ball::Ball(float ballRadius, RenderMaterial* look)
    : radius(ballRadius), drawRadius(ballRadius), targetRadius(ballRadius), material(look) {}

// The ball owns its rider and holds one reference to its material.
Ball::~Ball() {
    delete rider;
    releaseRef(material);
}

// The copy gets a new material of its own. The rider, homing target, mode timer and trail are not
// carried over, so the copy of a ball riding a hut path starts off the path. The radius passed to
// the constructor is overwritten at once.
std::unique_ptr<Ball> Ball::clone() const {
    auto copy = std::make_unique<Ball>(kBallRadius);
    copy->radius = radius;
    copy->position = position;
    copy->mode = mode;
    copy->drawRadius = drawRadius;
    copy->targetRadius = targetRadius;
    copy->velocity = velocity;
    copy->baseSpeed = baseSpeed;
    copy->kick = kick;
    copy->speed = speed;
    copy->stuckCount = stuckCount;
    if (PlayRecords* r = records())
        r->countNewBall();
    return copy;
}

// Makes one random try per call. A block whose centre is not below the ball's radius is refused
// and the target stays null; a homing ball then tries again in its next step.
void Ball::pickHomingTarget() {
    homingTarget = nullptr;
    if (!gPlayField)
        return;
    const int n = gPlayField->breakableCount;
    if (n <= 0)
        return;
    const int k = int(random01() * float(n));
    BlockBody* const block = gPlayField->breakableTypedBlock(k);
    if (block && block->position.y < radius)
        homingTarget = block;
}

int Ball::update(float dt) {
    // A timer at zero or below is idle, so the combo falls back to 50 once, in the step in which
    // the timer runs out.
    if (comboTimer > 0.0f) {
        comboTimer -= dt;
        if (comboTimer <= 0.0f)
            combo = 50;
    }
    return step(dt);
}

void Ball::emitFireParticle() {
    const Vec3 d = unitOrZero(velocity);
    const float r1 = random01();
    const float r2 = random01();
    // The particle starts a quarter unit ahead along the travel direction. Subtracting half the
    // radius centres the random shift in x and y on the ball.
    const Vec3 offset{0.25f * d.x + r1 * radius - radius / 2.0f,
                      0.25f * d.y + r2 * radius - radius / 2.0f, 0.25f * d.z};
    const bool explosion = random01() < 0.5f;
    const float up = explosion ? 0.5f : 1.0f;
    Particle p;
    p.position = vec3Add(position, offset);
    p.velocity = vec3Scaled(d, 0.25f * baseSpeed);
    p.velocity.y += up;
    p.delay = 0.0f;
    p.size = (random01() + 4.0f) * radius;
    p.life = random01() * 1.5f + 2.0f;
    p.colour = explosion ? 0x40FFC0C0u : 0x80FFC0C0u;
    (explosion ? gPlayField->explosionParticles : gPlayField->fireParticles).add(p);
}

void Ball::fireLauncherShot() {
    const float pitch = 3.5f + random01() * 0.15f;
    playGameSound(GameSound::Shoot, 0.2f, pitch);
    // This is the wait before the launcher's next shot, since step fires again once modeTimer has
    // dropped below zero.
    modeTimer = (random01() + 1.0f) * 0.5f;
    auto shot = std::make_unique<Projectile>(0.1f);
    shot->kind = ProjectileKind::Bullet;
    shot->position = position;
    // The random heading is set before a target is looked for, so a shot that finds none still has
    // a direction and flies on in normal mode.
    const float angle = random01() * 2.0f * kPi;
    shot->velocity = turnedAboutY(velocity, angle);
    shot->mode = BallMode::Homing;
    shot->pickHomingTarget();
    if (shot->homingTarget)
        shot->velocity = unitOrZero(vec3Sub(shot->homingTarget->position, shot->position));
    else
        shot->mode = BallMode::Normal;
    // A target higher or lower than the launcher would tilt the shot, so the vertical part is
    // dropped and it starts level.
    shot->velocity.y = 0.0f;
    shot->baseSpeed = kWeaponShotSpeed;
    shot->radius = shot->drawRadius = shot->targetRadius = 0.09f;
    shot->previousPosition = vec3Sub(shot->position, shot->velocity);
    gPlayField->addBall(std::move(shot));
}

// Needs a rider with a hut, which step checks before calling. Moves the ball along the path by
// stepSpeed times dt, triggers the effect of a path point it reaches, and releases the rider at
// the end of the path.
int Ball::ride(float dt, float stepSpeed) {
    const Hut& hut = *rider->hut;
    // The segment is noted before advancing, because a change of segment is how a passed point is
    // noticed.
    const int segmentBefore = rider->segment;
    const bool riding = rider->advance(stepSpeed * dt);
    int pointIndex = -1;
    if (!riding) {
        // At the end of the path the ball leaves along the last chord at the full step speed, and
        // from the next step on it moves freely again.
        const Vec3 last = vec3Sub(rider->chordEnd, rider->chordStart);
        velocity = vec3Scaled(unitOrZero(last), stepSpeed);
        pointIndex = segmentBefore + 1;
    } else if (rider->segment != segmentBefore) {
        pointIndex = segmentBefore;
    }
    // The index is checked against the path before the point is read; one outside it triggers
    // nothing.
    if (pointIndex >= 0 && pointIndex < hut.path.count) {
        const int kind = hut.path.points[pointIndex].kind;
        if (kind == 1) {
            if (auto s = powerUpSound(1))
                playGameSound(*s, 1.0f, 1.0f);
            setRiderBallMode(*this);
        } else if (kind == 2) {
            if (auto s = powerUpSound(2))
                playGameSound(*s, 1.0f, 1.0f);
            setRiderBallRadius(*this);
        } else if (kind == 3) {
            splitBall(*this);
        }
        if (kind != 0)
            hutPopup(position);
    }
    // The distance is measured from the old position, so it has to be recorded before the position
    // is overwritten.
    if (PlayRecords* r = records())
        r->addBallDistance(vec3Length(vec3Sub(rider->worldPosition, position)));
    position = rider->worldPosition;
    // The rider can go only now, because its world position was still needed above.
    if (!riding) {
        delete rider;
        rider = nullptr;
    }
    trail.push(position);
    return 1;
}

// Returning false lets the caller bounce the ball off the doorway. On true the ball already stands
// on the first path point, and the following steps go through ride.
bool Ball::enterHut(BlockBody& doorway) {
    Hut* hut = doorway.doorwayHut;
    // A track needs two points to be ridden; a shorter one is treated as a wall.
    if (!hut || hut->path.count < 2)
        return false;
    // Path points are relative to the hut, so its position is added.
    position = vec3Add(hut->position, hut->path.points[0].vec());
    delete rider;
    rider = new PathRider();
    rider->attach(*hut);
    hutPopup(position);
    return true;
}

// Order matters here: speed and mode come first, then the hut ride, then gravity and the sweep,
// and last the stuck handling and the height rule. The result 0 comes only from the branch for a
// projectile's hit.
int Ball::step(float dt) {
    if (!gPlayField)
        return 1;
    PlayField& field = *gPlayField;
    const bool projectile = isProjectile();

    // Behind the bat line a ball bounces back off the shield (or in the front end's attract
    // play); otherwise, once it is well past the line and still leaving, it only falls away.
    if (position.z < -8.0f) {
        if (!projectile && (gShieldOn || playRequestedScreenId() == kFrontEndScreenId)) {
            if (position.z > -10.0f && velocity.z < 0.0f) {
                velocity.z = -velocity.z;
                // The ball is also brought back between the side limits: with radius 0.25, x is
                // kept within -7.75 and 7.75.
                position.x = std::clamp(position.x, radius - 8.0f, 8.0f - radius);
            }
        } else if (position.z < -8.5f && velocity.z < 0.0f) {
            // This exit skips the speed easing and every collision test, so the ball drops past
            // the floor and nothing stops it.
            velocity.y -= 20.0f * dt;
            position = vec3Add(position, vec3Scaled(velocity, dt));
            trail.push(position);
            return 1;
        }
    }
    // The base speed creeps up over the level and a kick dies away; the speed eases towards the
    // base speed times the game speed (kept in 2..20), and S, the kick on top, is what the ball
    // moves at.
    if (baseSpeed < kMaxBaseSpeed)
        baseSpeed = std::min(baseSpeed + 0.01f * dt, kMaxBaseSpeed);
    if (kick > 0.0f)
        kick = std::max(kick - 3.0f * dt, 0.0f);
    // Clamping the product bounds the easing target, not the kick: a base speed of 12 at game
    // speed 2 gives 20, and S may still exceed that while a kick lasts.
    const float target = std::clamp(gameSpeed() * baseSpeed, 2.0f, 20.0f);
    // The speed changes by at most 3 units a second and min or max stops it exactly on the target.
    // Going from 6 to 9 takes one second.
    if (speed < target)
        speed = std::min(speed + 3.0f * dt, target);
    else if (speed > target)
        speed = std::max(speed - 3.0f * dt, target);
    const float S = kick + speed;
    previousPosition = position;

    // What the ball's mode does each step: fire throws off particles, a launcher fires shots,
    // a homing ball turns towards its target.
    if (mode == BallMode::Fire) {
        modeTimer -= dt;
        if (modeTimer < 0.0f) {
            // At most one particle is thrown per step, however long the step is.
            modeTimer = 0.05f;
            emitFireParticle();
        }
    } else if (mode == BallMode::MissileLauncher) {
        // The timer also runs behind the line at z = -8, where no shot is fired, so a shot that
        // came due there leaves as soon as the ball is in front again.
        modeTimer -= dt;
        if (position.z > -8.0f && modeTimer < 0.0f)
            fireLauncherShot();
    } else if (mode == BallMode::Homing) {
        // The comma expression picks a target only when there is none and then tests the result.
        // Without a target the ball keeps its course.
        if (homingTarget || (pickHomingTarget(), homingTarget)) {
            const Vec3 toTarget = unitOrZero(vec3Sub(homingTarget->position, position));
            // Both directions have length 1, so the turn does not depend on speed. A ball heading
            // along x with its target along z gets (1, 0, 0.2), a turn of about 11 degrees.
            const Vec3 steered = vec3Add(unitOrZero(velocity), vec3Scaled(toTarget, 0.2f));
            velocity = vec3Scaled(unitOrZero(steered), S);
        }
    }
    // The drawn size eases towards the target radius by one unit a second.
    if (drawRadius < targetRadius)
        drawRadius = std::min(drawRadius + dt, targetRadius);
    else if (drawRadius > targetRadius)
        drawRadius = std::max(drawRadius - dt, targetRadius);
    // A ball inside a hut follows its path and meets nothing else.
    if (rider && rider->hut)
        return ride(dt, S);
    // A ball on the floor may ripple water; one above it falls (shots fall faster).
    const int theme = playLevelTheme();
    const bool ripples = playDetailLevel() > 0;
    // The margin of 0.01 counts a ball resting on the floor as down, so rounding does not start a
    // fall.
    if (position.y <= radius + 0.01f) {
        if (!projectile && onWaterTheme(theme) && ripples)
            if (PlayEffects* effects = playSeams().effects)
                effects->dropOnWater(position.x, position.z);
    } else {
        velocity.y -= (projectile ? 50.0f : 10.0f) * dt;
    }

    // The move of the step is swept against the blocks, the bats and the walls, nearest hit first,
    // until the whole move is spent or kMaxSweeps hits were answered.
    const Vec3 startPosition = position;
    // Kept for the end of the step, where a stuck ball is put back and reversed and a ball without
    // ground speed gets its old one again.
    const Vec3 startVelocity = velocity;
    // Such a ball keeps its course through whatever it breaks and bounces off the rest.
    const bool passThrough = mode == BallMode::Fire || targetRadius == kBigBallRadius;
    // Non-null exactly when projectile is true, so the projectile branch below can read shot->kind
    // without a test.
    const Projectile* shot = projectile ? static_cast<const Projectile*>(this) : nullptr;
    const bool laser = shot && shot->kind == ProjectileKind::LaserBolt;
    // The part of the step already used, from 0 to 1. Hit fractions are measured on the full move
    // D, so they are compared with 1 - t and not with 1.
    float t = 0.0f;
    int count = 0;
    while (t < 1.0f && count < kMaxSweeps) {
        ++count;
        // Without the reset, the hit of the previous pass would still compete with the new ones.
        gHitRecord.reset();
        // Taken again in every pass, because a bounce changes the velocity.
        const Vec3 D = vec3Scaled(velocity, dt);
        Vec3 contactPoint;
        if (field.sweepBlocks(Sphere{radius, position}, D, dt, laser))
            contactPoint = gHitRecord.contact;
        for (BlockBody* body = field.bats.head; body; body = body->next) {
            Bat* const bat = static_cast<Bat*>(body);
            // A bat is tested in its own frame: the ball's place is made relative to it and the
            // bat's own movement is taken off the move. With D.x = 0.10 and a bat moving 0.04 the
            // same way, 0.06 is swept. The contact is then shifted back to field coordinates.
            const Sphere local{radius, vec3Sub(position, bat->position)};
            const Vec3 move = vec3Sub(D, vec3Scaled(bat->velocity, dt));
            if (bat->sweepTest(local, move))
                contactPoint = vec3Add(gHitRecord.contact, bat->position);
        }
        const Sphere absolute{radius, position};
        for (const BoundaryPlane* plane = field.boundaryPlanes; plane; plane = plane->next)
            if (sweepSpherePlaneNearest(*plane, absolute, D))
                contactPoint = gHitRecord.contact;

        const float remaining = 1.0f - t;
        // No hit lies in the rest of the step. With t = 0.4, a hit at 0.7 is beyond the remaining
        // 0.6, so the ball moves the rest freely and the loop ends.
        if (gHitRecord.fraction > remaining) {
            position = vec3Add(position, vec3Scaled(D, remaining));
            const float length = vec3Length(D);
            if (length > 0.0f && !projectile) {
                const float L = remaining * length;
                if (PlayRecords* r = records())
                    r->addFreeBallDistance(L);
                const Vec3 d = vec3Scaled(D, 1.0f / length);
                // The roll axis lies flat, at right angles to the travel. A purely vertical move
                // gives a zero axis and no roll.
                const Vec3 axis = unitOrZero(Vec3{-d.z, 0.0f, d.x});
                if (axis.x != 0.0f || axis.z != 0.0f) {
                    // The angle is the distance over the diameter: 0.5 units with radius 0.25 turn
                    // the ball by 1 radian. Orthonormalizing afterwards keeps rounding errors from
                    // building up in the matrix over many steps.
                    mat3RotateAxis(orientation, L / (2.0f * radius), axis);
                    mat3Orthonormalize(orientation);
                }
            }
            break;
        }

        BlockBody* const body = gHitRecord.body;
        const Vec3 normal = gHitRecord.normal;
        const bool breaking = gHitRecord.breaking;
        // Balls always take this branch. A projectile takes it only on a surface facing mostly
        // upwards, such as the floor, where it bounces instead of being spent.
        if (!projectile || normal.y > 0.8f) {
            position = contactPoint;
            if (body && body->isBat) {
                // Off a bat the ball leaves along the surface normal, whatever way it came in,
                // with its speed kept. A twentieth of the bat's x speed bends the course: a bat
                // moving at 20 adds 1 to the normal (0, 0, 1), which sends the ball off at 45
                // degrees.
                const float s = vec3Length(velocity);
                velocity = normal;
                velocity.x += std::clamp(body->velocity.x * 0.05f, -2.0f, 2.0f);
                velocity = vec3Scaled(unitOrZero(velocity), s);
            } else if (!(breaking && passThrough)) {
                if (body && body->radialNormals) {
                    // The kick enters S from the next step on, since S is already fixed for this
                    // one.
                    if (gHitRecord.kick != 0.0f)
                        kick = gHitRecord.kick;
                    // Twice the speed along the normal pushes the ball outwards from any angle:
                    // head-on at 6, -6 + 12 gives 6. A glancing hit comes out faster, which the
                    // rescaling at the end of the step evens out.
                    velocity = vec3Add(velocity, vec3Scaled(normal, 2.0f * vec3Length(velocity)));
                } else if (body && !body->blockType && !body->material && enterHut(*body)) {
                    // The ball now stands on the hut's path, so the rest of the move is dropped.
                    return 1;
                } else {
                    const float vn = vec3Dot(velocity, normal);
                    // Mirrors only a ball moving into the surface; one already leaving would
                    // otherwise be turned back into it. Velocity (3, 0, -4) on normal (0, 0, 1)
                    // gives vn = -4 and becomes (3, 0, 4).
                    if (vn < 0.0f)
                        velocity = vec3Sub(velocity, vec3Scaled(normal, 2.0f * vn));
                }
            }
            if (normal.y > 0.9999f) {
                // On level ground half of the vertical speed is lost, so bounces die down: 4
                // becomes about 2.
                velocity.y -= velocity.y * normal.y * 0.5f;
                if (ripples && theme == 2)
                    if (PlayEffects* effects = playSeams().effects)
                        effects->dropOnWater(position.x, position.z);
            }
            t += gHitRecord.fraction;
            if (body) {
                // Dropped on a hit with any body, so a homing ball looks for a new target in its
                // next step.
                homingTarget = nullptr;
                // A non-zero answer from the body ends the sweep, and the rest of the move is not
                // made.
                if (body->onHit(breaking, this) != 0)
                    break;
            }
            if (projectile && std::fabs(velocity.y) > 2.0f)
                playGameSound(GameSound::Boing, 1.0f, 1.0f);
        } else {
            position = contactPoint;
            // The answer is ignored here, because the lines below decide whether the shot lives
            // on.
            if (body)
                body->onHit(breaking, this);
            if (shot->kind == ProjectileKind::Missile) {
                playGameSound(GameSound::Explode, 1.0f, 1.0f);
                // This area damage comes on top of the direct hit reported to the body just above.
                field.radiusDamage(position, 0.5f);
                for (int i = 0; i < 8; ++i) {
                    const float r1 = random01();
                    const float r2 = random01();
                    Particle p;
                    p.position = Vec3{position.x + r1 * radius - radius / 2.0f,
                                      position.y + r2 * radius - radius / 2.0f, position.z};
                    p.velocity = Vec3{0.0f, 0.1f, 0.0f};
                    p.delay = random01() * 0.3f;
                    p.size = 2.0f;
                    p.life = 0.75f;
                    // The eight puffs alternate between the two particle lists, four each; the
                    // explosion ones have half the alpha.
                    const bool odd = (i & 1) != 0;
                    p.colour = odd ? 0x40FFFFFFu : 0x80FFFFFFu;
                    (odd ? field.explosionParticles : field.fireParticles).add(p);
                }
            }
            // A shot in fire mode flies on through a block it breaks. A body without a block type
            // stops it like any other shot.
            const bool goesOn = breaking && mode == BallMode::Fire && (!body || body->blockType);
            if (!goesOn) {
                // A laser bolt passes through what it breaks and ends on what it does not. Other
                // shots survive only on the first bat, which throws them back along its normal at
                // the same speed; anything else ends them.
                if (shot->kind == ProjectileKind::LaserBolt) {
                    if (!breaking)
                        return 0;
                } else if (body && body == field.firstBat()) {
                    velocity = vec3Scaled(normal, vec3Length(velocity));
                } else {
                    return 0;
                }
            }
        }
        // A ball must not run too flat across the field: it keeps some speed along z.
        if (velocity.z * velocity.z < 0.6f * velocity.x * velocity.x)
            velocity.z += velocity.z >= 0.0f ? 0.5f : -0.5f;
    }

    // A ball that used up every sweep is stuck: the first time it goes back and reverses, then
    // its collision radius shrinks while it stays stuck; each clean step grows it back to the
    // drawn size.
    if (count < kMaxSweeps) {
        --stuckCount;
        if (stuckCount >= 0) {
            // Each stuck count takes 9 percent off the drawn radius: at 0.25 and a count of 2 the
            // ball collides with 0.205.
            radius = drawRadius - float(stuckCount) * drawRadius * 0.09f;
        } else {
            // This also carries a change of size into the collisions, since the easing towards the
            // target radius moves only drawRadius.
            radius = drawRadius;
            stuckCount = 0;
        }
    } else {
        ++stuckCount;
        if (stuckCount < 2) {
            position = startPosition;
            velocity = vec3Scaled(startVelocity, -1.0f);
        } else {
            // The cap of 10 leaves a tenth of the drawn radius, so it never reaches zero or turns
            // negative.
            stuckCount = std::min(stuckCount, 10);
            radius = drawRadius - float(stuckCount) * drawRadius * 0.09f;
        }
    }
    // Never below the floor.
    if (position.y < radius)
        position.y = radius + (projectile ? 0.001f : 0.0f);
    // The speed follows the height, as if the ball traded speed for height: v^2 = S^2 - 20 h,
    // with h the height of the ball above the floor.
    const float before = velocity.x * velocity.x + velocity.z * velocity.z;
    // Bounces mostly settle the direction; the length of the velocity is set here. With S = 10 and
    // the ball 1 above its rest height, v2 is 100 - 20 = 80, a speed of about 8.9.
    float v2 = S * S - (position.y - radius) * 20.0f;
    // Above a height of S * S / 20 the value would be negative, and the square root needs a
    // positive one.
    if (v2 < 0.0000001f)
        v2 = 0.0000001f;
    const float length = vec3Length(velocity);
    if (length > 0.0f)
        velocity = vec3Scaled(velocity, std::sqrt(v2) / length);
    // A ball left with no speed across the floor gets its speed of the step's start back, or a
    // small random one, so that it never bounces in place.
    if (velocity.x * velocity.x + velocity.z * velocity.z < 0.0001f) {
        // The ground speed from before the rescaling tells the cases apart: a ball that had some
        // gets its starting x and z speed back, one that had practically none gets a random nudge.
        if (before > 0.0002f) {
            velocity.x = startVelocity.x;
            velocity.z = startVelocity.z;
        } else {
            velocity.x = random01() * 0.2f - 0.1f;
            velocity.z = random01() * 0.2f - 0.1f;
        }
    }
    trail.push(position);
    return 1;
}

// A projectile has no material of its own, unlike a ball built from a radius alone.
Projectile::Projectile(float ballRadius) : Ball(ballRadius, nullptr) {}

// The direction should have length 1, because it is multiplied by the shot speed as it is. Setting
// speed together with baseSpeed starts the shot at that speed instead of easing up to it.
std::unique_ptr<Projectile> makeWeaponShot(ProjectileKind kind, float radius, const Vec3& at,
                                           const Vec3& direction) {
    auto shot = std::make_unique<Projectile>(radius);
    shot->kind = kind;
    shot->position = at;
    shot->velocity = vec3Scaled(direction, kWeaponShotSpeed);
    shot->speed = shot->baseSpeed = kWeaponShotSpeed;
    shot->previousPosition = vec3Sub(at, direction);
    return shot;
}

int Projectile::update(float dt) {
    // The base update comes first, so the particles below follow the new position and velocity,
    // and its result decides between trail and end puff.
    const int keep = Ball::update(dt);
    if (!gPlayField)
        return keep;
    PlayField& field = *gPlayField;
    if (keep != 0) {
        const Vec3 d = unitOrZero(velocity);
        if (kind == ProjectileKind::LaserBolt) {
            // While the bolt flies, one ring puff and one spark are added together, at least 0.04
            // seconds apart.
            if (smokeTimer > 0.0f)
                smokeTimer -= dt;
            if (smokeTimer <= 0.0f) {
                Particle puff;
                puff.position = position;
                puff.velocity = vec3Scaled(d, 3.0f);
                puff.colour = 0x60FFFFC0u;
                puff.delay = 0.0f;
                puff.size = 0.125f;
                puff.life = 1.0f;
                field.ringParticles.add(puff);
                smokeTimer = 0.04f;
                Particle spark;
                spark.position = position;
                const float rx = random01();
                spark.velocity = Vec3{2.0f * d.x + rx * 1.2f - 0.6f, 2.0f * d.y + 0.5f, 2.0f * d.z};
                spark.colour = 0x60403030u;
                spark.delay = 0.15f;
                spark.size = (random01() * 0.5f + 1.0f) * 0.35f;
                spark.life = random01() + 1.5f;
                spark.drag = 2.0f;
                field.explosionParticles.add(spark);
            }
        } else {
            Particle p;
            // Twice the position less the previous one lies one step's move ahead of the shot: at
            // x = 5 after 4.8, the particle starts at 5.2.
            p.position = vec3Sub(vec3Scaled(position, 2.0f), previousPosition);
            p.size = (random01() * 2.0f + 1.0f) * radius * 0.5f;
            p.life = (random01() + 1.0f) * 0.5f;
            p.delay = 0.0f;
            if (random01() < 0.5f) {
                p.velocity = Vec3{d.x, d.y + 0.5f, d.z};
                p.colour = 0x80FFC0C0u;
                field.fireParticles.add(p);
            } else {
                p.velocity = Vec3{d.x, d.y + 1.0f, d.z};
                p.colour = 0x40FFC0C0u;
                field.explosionParticles.add(p);
            }
        }
    } else if (kind == ProjectileKind::Bullet) {
        // Only a spent bullet gets this puff. A missile has thrown its own particles in step, and
        // a laser bolt ends without any.
        const float r1 = random01();
        const float r2 = random01();
        const Vec3 at{position.x + r1 * radius - radius / 2.0f,
                      position.y + r2 * radius - radius / 2.0f, position.z};
        Particle first;
        first.position = at;
        first.velocity = Vec3{0.0f, 0.1f, 0.0f};
        first.size = 0.5f;
        first.life = 0.75f;
        first.colour = 0x80FFFFFFu;
        first.delay = 0.0f;
        field.fireParticles.add(first);
        // The second puff copies the first, place included, and differs in its half alpha, its
        // short random delay and the list it goes to.
        Particle second = first;
        second.colour = 0x40FFFFFFu;
        second.delay = random01() * 0.1f;
        field.explosionParticles.add(second);
    }
    return keep;
}
