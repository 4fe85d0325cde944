#pragma once

#include "core/Math.h"
#include "game/Trail.h"

#include <cstdint>
#include <memory>

class BlockBody;
class PathRider;
class RenderMaterial;

// Ball modes.
enum class BallMode : std::int32_t { Normal = 0, Fire = 1, MissileLauncher = 3, Homing = 4 };

// Ball radii: normal, big and small.
constexpr float kBallRadius = 0.25f;
constexpr float kBigBallRadius = 0.5f;
constexpr float kSmallBallRadius = 0.175f;
// The base speed of a new ball and its ceiling (units per second).
constexpr float kStartBallSpeed = 6.0f;
constexpr float kMaxBaseSpeed = 15.0f;
// The most sweeps one ball makes in one step before it counts as stuck.
constexpr int kMaxSweeps = 20;
// The points of a ball's trail.
constexpr int kTrailPoints = 16;

// A sphere that moves through the play field in fixed steps: it sweeps its path against the
// block bodies, the bat and the walls, bounces, breaks blocks, enters huts and rides their paths.
// The play field owns the balls on its list and calls update once per step; the bat owns the
// balls it holds. Main thread only.
class Ball {
public:
    // radius, drawRadius and targetRadius = radius; base speed and speed 6; combo 50; its own
    // material for the current player's world or the level's theme.
    explicit Ball(float ballRadius);
    // Gives a rider back to its pool and releases the material.
    virtual ~Ball();
    Ball(const Ball&) = delete;
    Ball& operator=(const Ball&) = delete;

    virtual bool isProjectile() const { return false; }
    // One step of dt seconds in the current play field (gPlayField): speed rules, mode effects,
    // riding or up to 20 sweeps with their hits, stuck handling and the energy rule. 1 to keep
    // the ball, 0 to remove it. A ball caught by the bat during its step has left the play
    // field's list when this returns. Without a current play field only the combo timer runs.
    virtual int update(float dt);

    // A new ball of radius 0.25 copying radius, position, mode, radii, velocity, speeds, kick
    // and stuck count; its own empty trail, combo 50, no rider and no homing target. Counted
    // as a new ball in the play statistics.
    std::unique_ptr<Ball> clone() const;
    // Chooses a random breakable typed live block standing on the floor (base below the
    // radius) as homing target; none when the chosen block is raised.
    void pickHomingTarget();

    float radius = kBallRadius; // collision radius; drawRadius except while stuck
    Vec3 position;              // centre; for a held ball: x along the bat (-1..1), y z offsets
    Ball* next = nullptr;       // play field's ball list (or the bat's held list)
    Ball* previous = nullptr;
    Mat3 orientation; // rolling orientation of the drawn ball
    Vec3 previousPosition;
    BallMode mode = BallMode::Normal;
    float drawRadius = kBallRadius;
    float targetRadius = kBallRadius;
    Vec3 velocity; // units per second
    float baseSpeed = kStartBallSpeed;
    float kick = 0.0f; // extra speed after a bumper hit
    float speed = kStartBallSpeed;
    Trail trail{kTrailPoints}; // the ribbon behind the ball; a position equal to the last is not kept
    std::int32_t stuckCount = 0; // 0..10
    PathRider* rider = nullptr;  // owned while riding a hut path
    float modeTimer = 0.0f;      // seconds to the next fire particle or launcher shot
    BlockBody* homingTarget = nullptr; // not owned
    std::int32_t combo = 50;           // points the next block broken by this ball scores
    float comboTimer = 0.0f;           // seconds until combo falls back to 50
    // The ball's own look (newBallMaterial, EffectDrawing.h): one reference held; null while no
    // ball material is installed (headless play), and for a projectile, which draws its own
    // model.
    RenderMaterial* material = nullptr;

protected:
    // As Ball(ballRadius), with look (one reference, or null) in place of a ball material.
    Ball(float ballRadius, RenderMaterial* look);
    // Ball::update without the combo countdown, which only balls keep: a projectile reuses it.
    int step(float dt);

private:
    void emitFireParticle();
    void fireLauncherShot();
    int ride(float dt, float stepSpeed);
    bool enterHut(BlockBody& doorway);
};

// Projectile kinds.
enum class ProjectileKind : std::int32_t { Bullet = 0, Missile = 1, LaserBolt = 2 };

// A ball fired by the bat's weapons or by a missile-launcher ball: heavier gravity, never
// caught, and its own rules on impact (see Ball::update); trail, smoke and debris particles.
class Projectile : public Ball {
public:
    // Kind bullet, smoke timer 0.
    explicit Projectile(float ballRadius);

    bool isProjectile() const override { return true; }
    // Ball::update, then the kind's particles; a removed bullet leaves two sparks.
    int update(float dt) override;

    ProjectileKind kind = ProjectileKind::Bullet;
    float smokeTimer = 0.0f;
};

// Shots of the bat's weapons leave at this speed (both speed and base speed).
constexpr float kWeaponShotSpeed = 14.0f;
// A shot of the bat's weapons: a projectile of the kind and radius at `at`, velocity direction
// x 14 (direction as the weapon gives it, not normalised), speed and base speed 14 so it keeps
// that speed from its first step, previous position at - direction.
std::unique_ptr<Projectile> makeWeaponShot(ProjectileKind kind, float radius, const Vec3& at,
                                           const Vec3& direction);

// The ball textures in world-bank order: sideshow, western, oriental, space, dino, egypt, the
// ball model's own texture, the environment texture, sea.
constexpr int kBallTextureCount = 9;
constexpr int kBallModelTextureSlot = 6;
constexpr int kEnvironmentTextureSlot = 7; // gets the environment mapping
// The texture a new ball takes: the world bank of the current player (bank >= 0; -1 without a
// player or for the editor's test player), otherwise by the level's theme: 0 dino, 1 and 2
// space, 3 the model's own, 4 sideshow, 5 western, 6 egypt, 7 environment, 8 oriental, 9 sea,
// any other sideshow. A bank outside 0..8 counts as sideshow.
int ballTextureSlot(int playerBank, int theme);

// Normalised, or zero for a zero vector.
Vec3 unitOrZero(const Vec3& v);
// v turned about the vertical axis by angle radians.
Vec3 turnedAboutY(const Vec3& v, float angle);
