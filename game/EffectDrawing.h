#pragma once

#include "core/Math.h"
#include "game/PlaySeams.h"

#include <memory>

class Ball;
class Bat;
class BlockBody;
class LocalTransformNode;
class ModelTexture;
class Projectile;
class RandomSource;
class RenderMaterial;
class SceneNode;
class TexCoordAnimator;
class Texture;
class TransformNode;

// The textures and models the play field's drawing uses, given by the play build from what the
// asset loader loaded (shell/PlayBuild.cpp) or by a test, and owned by the giver, which keeps
// them alive while they are installed. Null entries draw without a texture or leave the object
// out.
struct PlayDrawResources {
    Texture* debris = nullptr;         // "images\debris.png", 8 x 4 cells
    Texture* explode = nullptr;        // "images\explode.png", 4 x 4 frames
    Texture* laserRing = nullptr;      // "images\laser_ring.png"
    Texture* rainbow = nullptr;        // "images\rainbow.png"
    Texture* shadowRound = nullptr;    // "images\shadow_rnd.png"
    Texture* shadowSquare = nullptr;   // "images\shadow_sq.png"
    Texture* shadowTriangle = nullptr; // "images\shadow_tri.png"
    SceneNode* ballModel = nullptr;    // a ball of radius 1 centred on its origin
    // The model's own material: a ball's material copies its flags, colour and specular values
    // (newBallMaterial), and a ball without one is drawn with it.
    RenderMaterial* ballMaterial = nullptr;
    // The ball textures by world bank (Ball.h, kBallTextureCount) and the environment mapping
    // the shiny one (kEnvironmentTextureSlot) gets.
    ModelTexture* ballTextures[9] = {};
    TexCoordAnimator* envMapper = nullptr;
    // The bat's car, drawn at scale 1.5. Parts of it, each a node of the car's tree or, when it
    // has no parent, a model of its own drawn in the car's frame: the paddle in front of the car
    // (sizeFactor x 0.7), the driver turning with the steering (its first child is the head),
    // and the three weapon mounts, shown as their weapons come out.
    SceneNode* carModel = nullptr;
    SceneNode* batModel = nullptr;
    SceneNode* driverModel = nullptr;
    LocalTransformNode* laserMount = nullptr;
    LocalTransformNode* gunMount = nullptr;
    LocalTransformNode* missileMount = nullptr;
    SceneNode* cartModel = nullptr;    // carries a ball along a hut path, at half size
    SceneNode* missileModel = nullptr; // drawn at 2 x the shot's radius, facing its motion
    SceneNode* bulletModel = nullptr;  // drawn at 4 x the shot's radius
    // The capsule model of each power-up type (centred on its origin); a missing entry uses
    // entry 0.
    SceneNode* capsuleModels[20] = {};
};
void setPlayDrawResources(const PlayDrawResources& resources);
const PlayDrawResources& playDrawResources();

// A live block: its block type's brick mesh and its material's render material from the block
// drawing catalogue, scaled (2 x half width, height, 2 x half depth) times `scale`, at its
// position turned by its heading (spinning objects turn with the clock), under its tint; a
// bumper's pulse swells it. Nothing for a body without a block type.
void drawBlockBody(BlockBody& block, float scale = 1.0f, int clockMs = 0);
// The floor shadow of a block (dying: shrinking with its timer).
void drawBlockShadow(const BlockBody& block, bool dying);
// A new ball's material (one reference for the caller), or null while no ball material is
// installed: the flags, colour and specular values of the installed ball material with the
// ball texture of ballTextureSlot for the current player's world (the shell seam's playerBank)
// or the level's theme (the model's own texture where that entry is missing); the environment
// texture gets the environment mapping and flags 0x240.
RenderMaterial* newBallMaterial();
// The ball model at position scaled by radius, oriented by `orientation`, in material (the
// installed ball material when null).
void drawBallModel(const Vec3& position, float radius, const Mat3& orientation,
                   RenderMaterial* material = nullptr);
// A ball riding a hut path: the cart under it at half size, along the rider's chord.
void drawBallCart(const Ball& ball);
// A shot of the bat's weapons: a missile or bullet model at its position facing along its last
// move (world up as reference); a laser bolt draws nothing (its smoke is what shows).
void drawProjectileModel(const Projectile& shot);
// The bat for this frame (placed first, see Bat::placeForFrame): the car turned by its
// steering (spinning and shrinking while it burns after a lost ball) with its weapon mounts as
// far out as they are, the paddle tilted in front of it, the driver and his head turning with
// the steering, the held balls at their places on the paddle, the catch fan in front of the
// paddle, the two exhaust flames (their flicker from the drawing's own generator) and the car's
// shadow. `active` is false while play is paused or over: the flames are left out.
void drawBat(Bat& bat, bool active);
// The car's world transform for this frame.
Transform batCarTransform(const Bat& bat);
// How far a weapon mount shows for its extension (0..1) while its weapon is on or going back
// in: 0 (hidden) at 0 or below; going out, a short overshoot (2 - v above 0.75, else
// (v + 0.25) x 1.3333); going in, v itself.
float weaponMountExtent(float value, bool on);
// Where a held ball is drawn: on the front of the paddle in the car's frame (car the car's
// transform): f x the half width across the car, raised by radius + 0.1 less 0.25 and moved
// forward by (1 - f^2) x half depth x 0.25 + radius + 0.08 from the paddle (f the held place).
Vec3 heldBallPlace(const Bat& bat, const Ball& held, const Transform& car);
// A ball's blob shadow: only while z > -8 and the ball is at most 6 units up.
void drawBallShadow(const Vec3& position, float drawRadius);

// A capsule: the model of its type at position turned about the vertical by spin radians.
void drawCapsuleModel(int type, const Vec3& position, float spin);
// A capsule's floor shadow, fading with height (and quickly once it falls behind the bat line).
void drawCapsuleShadow(const Vec3& position);

// The effects seam: effects made through the kinds of Effect.h, particle motion by list kind.
class GamePlayEffects final : public PlayEffects {
public:
    void startBurst(const Vec3& centre, ColorRGBA colour, float size) override;
    void startRingFlash(const Vec3& centre, float size) override;
    std::unique_ptr<HutDoorwayEffect> startDoorway(const Vec3& centre, const Vec3& facing,
                                                   float size) override;
    std::unique_ptr<PlayEffectHandle> startCapsuleGlow(const Vec3& centre, ColorRGBA colour,
                                                       float size) override;
    // Holds until its handle is deleted (the shield going off), then fades.
    std::unique_ptr<PlayEffectHandle> startShield(const Vec3& centre, ColorRGBA colour, float size,
                                                  float thickness) override;
    // Idle until setRunning(true); deleting its handle deletes the fan at once.
    std::unique_ptr<PlayEffectHandle> startCatchFan() override;
    void startRepeatingRingFlash(const Vec3& centre, float size) override;
    // A drop on the one water surface.
    void dropOnWater(float x, float z) override;
    // The noise materials stand still (stopNoiseScrolling).
    void stopScrolling() override;
    void updateParticles(PlayField& field, float dt) override;
    void updateAllEffects(float dt) override;
    void deleteAllEffects() override;
};

// The drawing seam: the solid, shadow and transparent passes of the play field.
class GamePlayDrawing final : public PlayDrawing {
public:
    // Live blocks, balls, huts' models and dying blocks, then a flush.
    void drawSolid(const PlayField& field) override;
    // At capability level above 0: floor shadows of low blocks, dying blocks, huts and balls.
    void drawShadows(const PlayField& field) override;
    // Effects, particle lists and pop-ups, a flush, then the balls again faintly through
    // everything in front of them.
    void drawEffects(const PlayField& field) override;
    // Every live block's collision faces as 3D lines.
    void drawFaceLines(const PlayField& field) override;
    void buildHutVisuals(Hut& hut) override;

    // The clock the drawing reads for spinning blocks and bumper pulses (ms); the game passes
    // msClock, tests a fixed time.
    int clockMs = 0;
};
