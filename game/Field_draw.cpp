/*
 * Draws the play field in three passes: drawSolid queues models and flushes them, drawShadows lays
 * flat quads just above the floor, and drawEffects adds blended effects and then a faint second
 * copy of the balls. Models are queued by writing a transform into a shared node right before its
 * draw call; the next object overwrites it, so the code relies on draw taking the transform at
 * that moment. Global tint, global alpha, override material and renderer modes are shared too, and
 * are put back after use. Balls appear only once setPlayDrawResources has run, since it attaches
 * their model.
 */
#include "game/Ball.h"
#include "game/BlockBody.h"
#include "game/Capsule.h"
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/Effect_local.h"
#include "game/Particles.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "game/Sky.h"
#include "game/Trail.h"
#include "level/Hut.h"
#include "level/PathRider.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/HutDrawing.h"
#include "platform/Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

PlayDrawResources gResources;
TransformNode* gBallPlacement = nullptr;    // our node above the ball model, retained
TransformNode* gCapsulePlacement = nullptr; // our node above a capsule model, retained
TransformNode* gShotPlacement = nullptr;    // our node above a missile or bullet model
TransformNode* gCartPlacement = nullptr;    // our node above the hut-path cart

constexpr std::uint16_t kSpinningObjectType = 0x8005;
constexpr std::uint32_t kShinyMaterialFlags = 0x240u;
constexpr std::uint16_t kSlowSpinningObjectType = 0x8007;

// Rows are the images of the model's axes: row 0 is (cos, 0, -sin) and row 2 is (sin, 0, cos), so
// at 90 degrees the model's z axis points along world +x. All nine entries are written, so nothing
// of an earlier rotation survives.
void setHeadingRotation(Mat3& m, float degrees) {
    const float h = degrees * kPi / 180.0f;
    const float c = std::cos(h);
    const float s = std::sin(h);
    m.m[0] = c;
    m.m[1] = 0.0f;
    m.m[2] = -s;
    m.m[3] = 0.0f;
    m.m[4] = 1.0f;
    m.m[5] = 0.0f;
    m.m[6] = s;
    m.m[7] = 0.0f;
    m.m[8] = c;
}

// A horizontal textured quad at height y from four (x, z) corners: far-left, far-right,
// near-left, near-right.
void floorQuad(Renderer& r, Texture* texture, ColorRGBA colour, const float (&x)[4],
               const float (&z)[4], float y) {
    r.drawTexturedQuad3D(colour, texture, Vec3{x[0], y, z[0]}, Vec3{x[1], y, z[1]},
                         Vec3{x[2], y, z[2]}, Vec3{x[3], y, z[3]}, UvRect{});
}

void drawBalls(const PlayField& field) {
    for (const Ball* b = field.balls.head; b; b = b->next) {
        // Projectiles live in the same list as balls; this test is what makes the cast to
        // Projectile valid.
        if (b->isProjectile()) {
            drawProjectileModel(static_cast<const Projectile&>(*b));
            continue;
        }
        drawBallModel(b->position, b->drawRadius, b->orientation, b->material);
        if (b->rider)
            drawBallCart(*b);
    }
}

// A bumper's pulse also swells the first node under its mesh (when it is one that can scale).
void scaleFirstChild(TransformNode& mesh, float scale) {
    SceneNode* const child = mesh.firstChild;
    if (child && child->typeId() == kNodeLocalTransform)
        static_cast<LocalTransformNode*>(child)->transform.scale = Vec3{scale, scale, scale};
}

// The ribbon behind every ball that is not a projectile, at width radius x 0.75.
void drawBallTrails(const PlayField& field) {
    for (Ball* b = field.balls.head; b; b = b->next) {
        if (!b->isProjectile())
            b->trail.draw(b->radius * 0.75f);
    }
}

} // namespace

void drawPlaced(TransformNode*& placement, SceneNode* model, const Transform& t) {
    if (!model)
        return;
    if (!placement)
        placement = retainRef(new TransformNode);
    // Drawing the same model again, as with several bullets in a row, skips the swap. Otherwise
    // the old child comes off first, so that two models never draw under one placement.
    if (placement->firstChild != model) {
        while (placement->firstChild)
            placement->removeChild(placement->firstChild);
        placement->addChildFront(model);
    }
    placement->transform = t;
    placement->draw(kDrawQueue);
}

void setPlayDrawResources(const PlayDrawResources& resources) {
    gResources = resources;
    detachBatModels();
    // Empties the nodes so that no model of the previous set stays attached once its giver stops
    // keeping it alive. Nodes not made yet are null and skipped. drawPlaced attaches new models on
    // demand, but drawBallModel never does, so the ball node gets its model below.
    for (TransformNode* placement : {gCapsulePlacement, gShotPlacement, gCartPlacement}) {
        while (placement && placement->firstChild)
            placement->removeChild(placement->firstChild);
    }
    if (!gBallPlacement)
        gBallPlacement = retainRef(new TransformNode);
    while (gBallPlacement->firstChild)
        gBallPlacement->removeChild(gBallPlacement->firstChild);
    if (resources.ballModel)
        gBallPlacement->addChildFront(resources.ballModel);
}

const PlayDrawResources& playDrawResources() {
    return gResources;
}

void drawBlockBody(BlockBody& block, float scale, int clockMs) {
    if (!block.blockType)
        return;
    // Binding comes first because it returns the variant that picks the mesh. From here on every
    // way out has to call clearBlockMaterial, or the binding would carry over to later drawing.
    const int variant = block.material ? bindBlockMaterial(block.material->id) : 0;
    TransformNode* const mesh = blockDrawCatalogue().brickMesh(block.blockType->id, variant);
    if (!mesh) {
        clearBlockMaterial();
        return;
    }
    float heading = block.heading;
    // A negative clock counts as 0, which keeps the remainders below from going negative. A full
    // turn takes 2000 ms for one type and 4000 ms for the other: at t = 2500 the first has added
    // 90 degrees and the second 225.
    const int t = clockMs < 0 ? 0 : clockMs;
    if (block.blockType->id == kSpinningObjectType)
        heading += float(t % 2000) / 2000.0f * 360.0f;
    else if (block.blockType->id == kSlowSpinningObjectType)
        heading += float(t % 4000) / 4000.0f * 360.0f;

    // A bumper's pulse: the timer counts down by the clock since the last update.
    float pulse = 0.0f;
    if (block.isBumper() && block.flashTimer > 0) {
        // A flashClock of 0 means there is no earlier reading, so no time is taken off yet. That
        // is why a clock of exactly 0 is stored as 1 below. The max keeps a clock that steps back
        // from lengthening the pulse.
        if (block.flashClock != 0)
            block.flashTimer -= std::max(0, t - block.flashClock);
        block.flashClock = t == 0 ? 1 : t;
        if (block.flashTimer > 0) {
            // The pulse is a triangle over the last 250 ms: a timer of 200 gives k = 0.8 and pulse
            // 0.2, 125 gives the peak of 0.5, and 50 gives 0.2 again. A timer above 250 would make
            // it negative and shrink the brick.
            const float k = float(block.flashTimer) * 0.004f;
            pulse = k > 0.5f ? 1.0f - k : k;
        } else {
            block.flashTimer = 0;
        }
    }
    const float s = scale * (1.0f + 0.5f * pulse);
    // Runs at pulse 0 as well, so that a swell left in the catalogue's mesh by an earlier draw is
    // undone. At the peak the child scales by 1.2 and the whole brick by 1.25.
    if (block.isBumper())
        scaleFirstChild(*mesh, 1.0f + 0.4f * pulse);
    Transform& tr = mesh->transform;
    setHeadingRotation(tr.rotation, heading);
    tr.translation = block.position;
    tr.scale = Vec3{2.0f * block.halfWidth * s, block.height * s, 2.0f * block.halfDepth * s};
    // The body's tint (0x80000000: none) is the global tint while its mesh is queued.
    setGlobalTint(block.tint);
    mesh->draw(kDrawQueue);
    setGlobalTint(kNoTint);
    clearBlockMaterial();
}

void drawBlockShadow(const BlockBody& block, bool dying) {
    Renderer* const r = Renderer::current();
    if (!r || !block.blockType)
        return;
    const float base = block.position.y;
    // Opacity falls with height: y = 0.25 gives 191, and y = 1 or more gives nothing to draw. A
    // block below the floor passes 255, which is capped only where the colour is built.
    const int alpha = int((1.0f - base) * 255.0f);
    if (alpha <= 0)
        return;
    // A dying block with 0.5 left on its timer gets the same factor 2 as a live one, and the
    // shadow shrinks to nothing as the timer reaches 0.
    const float k = dying ? 4.0f * block.dyingTimer : 2.0f;
    Texture* texture = block.blockType->sizeClass == 0   ? gResources.shadowRound
                       : block.blockType->sizeClass == 2 ? gResources.shadowTriangle
                                                         : gResources.shadowSquare;
    // Twice the footprint: the shadow pictures are solid over their middle half.
    const float hw = block.halfWidth * k;
    const float hd = block.halfDepth * k;
    // Far-left, far-right, near-left, near-right in the block's frame, turned by the heading;
    // the right corners stretch toward +x and the near ones toward -z (away from the light).
    const float cx[4] = {-hw, hw, -hw, hw};
    const float cz[4] = {hd, hd, -hd, -hd};
    float x[4], z[4];
    // The same turn as setHeadingRotation, written out with the block's stored cosine and sine.
    for (int i = 0; i < 4; ++i) {
        x[i] = block.position.x + cx[i] * block.headingCos + cz[i] * block.headingSin;
        z[i] = block.position.z - cx[i] * block.headingSin + cz[i] * block.headingCos;
    }
    // The stretch is added after the turn, so it points the same way in the world whatever the
    // block's heading.
    x[1] += 0.25f;
    x[3] += 0.25f;
    z[2] -= 0.25f;
    z[3] -= 0.25f;
    // Block shadows lie at height 0.01 and those of balls and capsules at 0.02, so overlapping
    // quads do not share a plane.
    floorQuad(*r, texture, ColorRGBA(std::min(alpha, 255)) << 24 | 0xFFFFFFu, x, z, 0.01f);
}

RenderMaterial* newBallMaterial() {
    const RenderMaterial* const model = gResources.ballMaterial;
    if (!model)
        return nullptr;
    const PlayShell* shell = playSeams().shell;
    // The slot indexes the nine ball textures unchecked, so ballTextureSlot must return 0 to 8
    // even for bank -1, which is passed when no shell is installed.
    const int slot = ballTextureSlot(shell ? shell->playerBank() : -1, playLevelTheme());
    // A separate material rather than a shared one, so that the texture, animator and extra flags
    // set below leave the installed model material unchanged.
    RenderMaterial* const material = retainRef(new RenderMaterial);
    material->flags = model->flags;
    material->colour = model->colour;
    material->specularColour = model->specularColour;
    material->specularPower = model->specularPower;
    // A world without a ball texture of its own shows the model's.
    ModelTexture* const texture = gResources.ballTextures[slot];
    material->setTexture(texture ? texture : model->texture);
    if (slot == kEnvironmentTextureSlot) {
        material->setAnimator(gResources.envMapper);
        // Environment mapping, with the 0x200 that environment-mapped materials carry.
        material->flags |= kShinyMaterialFlags;
    }
    return material;
}

void drawBallModel(const Vec3& position, float radius, const Mat3& orientation,
                   RenderMaterial* material) {
    if (!gBallPlacement || !gResources.ballModel)
        return;
    gBallPlacement->transform.translation = position;
    gBallPlacement->transform.rotation = orientation;
    gBallPlacement->transform.scale = Vec3{radius, radius, radius};
    // All balls share one model, so the material is chosen by an override that lasts only while
    // this ball is queued. Putting the previous override back keeps it off whatever is queued
    // next.
    RenderMaterial* const previous =
        RenderQueue::setOverrideMaterial(material ? material : gResources.ballMaterial);
    gBallPlacement->draw(kDrawQueue);
    RenderQueue::setOverrideMaterial(previous);
}

void drawBallCart(const Ball& ball) {
    const PathRider* rider = ball.rider;
    if (!rider || !gResources.cartModel)
        return;
    const Vec3 forward = unitOrZero(vec3Sub(rider->chordEnd, rider->chordStart));
    // A chord of zero length gives no direction to face, so no cart is drawn.
    if (forward.x == 0.0f && forward.y == 0.0f && forward.z == 0.0f)
        return;
    // Rows: across the track, up (square to the track), along it.
    Vec3 across = unitOrZero(vec3Cross(Vec3{0.0f, 1.0f, 0.0f}, forward));
    // On a track running straight up or down the cross product with world up is zero; world x then
    // serves as the across axis.
    if (across.x == 0.0f && across.y == 0.0f && across.z == 0.0f)
        across = Vec3{1.0f, 0.0f, 0.0f};
    // Both inputs are unit vectors at right angles, so the result has length 1 without
    // normalising.
    const Vec3 up = vec3Cross(forward, across);
    Transform t;
    t.rotation.m[0] = across.x, t.rotation.m[1] = across.y, t.rotation.m[2] = across.z;
    t.rotation.m[3] = up.x, t.rotation.m[4] = up.y, t.rotation.m[5] = up.z;
    t.rotation.m[6] = forward.x, t.rotation.m[7] = forward.y, t.rotation.m[8] = forward.z;
    t.translation = vec3Add(ball.position,
                            vec3Add(vec3Scaled(up, ball.drawRadius), vec3Scaled(forward, 0.15f)));
    t.scale = Vec3{0.5f, 0.5f, 0.5f};
    drawPlaced(gCartPlacement, gResources.cartModel, t);
}

void drawBallShadow(const Vec3& position, float drawRadius) {
    Renderer* const r = Renderer::current();
    if (!r || position.z <= -8.0f)
        return;
    // a is 1 for a ball resting on the floor (y equal to its radius) and drops by a sixth per unit
    // of height. Three units up, a is 0.5: the quad's half side is one radius instead of two and
    // alpha is 64 instead of 128.
    const float a = 1.0f - (position.y - drawRadius) * 0.16666667f;
    if (a <= 0.0f)
        return;
    const float half = a * drawRadius * 2.0f;
    const float x[4] = {position.x - half, position.x + half, position.x - half, position.x + half};
    const float z[4] = {position.z + half, position.z + half, position.z - half, position.z - half};
    const int alpha = std::clamp(int(a * 128.0f), 0, 255);
    floorQuad(*r, gResources.shadowRound, ColorRGBA(alpha) << 24 | 0xFFFFFFu, x, z, 0.02f);
}

void drawCapsuleModel(int type, const Vec3& position, float spin) {
    SceneNode* model = type >= 0 && type < 20 ? gResources.capsuleModels[type] : nullptr;
    // A type outside the table falls back to entry 0 just as an empty entry does; if entry 0 is
    // null too, drawPlaced draws nothing.
    if (!model)
        model = gResources.capsuleModels[0];
    Transform t;
    t.translation = position;
    mat3RotationY(t.rotation, spin);
    drawPlaced(gCapsulePlacement, model, t);
}

void drawProjectileModel(const Projectile& shot) {
    SceneNode* model = nullptr;
    float scale = 0.0f;
    if (shot.kind == ProjectileKind::Missile) {
        model = gResources.missileModel;
        scale = 2.0f * shot.drawRadius;
    } else if (shot.kind == ProjectileKind::Bullet) {
        model = gResources.bulletModel;
        scale = 4.0f * shot.drawRadius;
    }
    if (!model)
        return;
    Transform t;
    t.translation = shot.position;
    t.scale = Vec3{scale, scale, scale};
    // A shot standing still or moving straight up keeps the unturned model.
    lookAtBasis(t.rotation, shot.position, shot.previousPosition, Vec3{0.0f, 1.0f, 0.0f});
    drawPlaced(gShotPlacement, model, t);
}

void drawCapsuleShadow(const Vec3& position) {
    Renderer* const r = Renderer::current();
    if (!r)
        return;
    float a = 1.0f - position.y * 0.33333334f;
    // Past the bat line and below the floor, the fade is 1 + 4y: y = -0.125 gives 0.5, and at
    // -0.25 the shadow is gone. Without this branch a sinking capsule's shadow would grow, since 1
    // - y / 3 exceeds 1 for negative y.
    if (position.z <= -8.0f && position.y < 0.0f) {
        if (position.y < -0.25f)
            return;
        a = 1.0f + 4.0f * position.y;
    }
    if (a <= 0.0f)
        return;
    const float half = a * 0.5f;
    const float x[4] = {position.x - half, position.x + half, position.x - half, position.x + half};
    const float z[4] = {position.z + half, position.z + half, position.z - half, position.z - half};
    const int alpha = std::clamp(int(a * 128.0f), 0, 255);
    floorQuad(*r, gResources.shadowRound, ColorRGBA(alpha) << 24 | 0xFFFFFFu, x, z, 0.02f);
}

namespace {

// The bricks in drawing order, kept from frame to frame so that a steady frame allocates
// nothing: each with its distance along the view axis.
std::vector<std::pair<float, BlockBody*>> gBlockOrder;

// The bricks queued farthest first along the top camera's view axis (the list's order without
// a camera, and among bricks at one distance). The queue draws a bucket's later-queued item
// first, so each material's bricks are drawn nearest first and what they hide of the bricks
// behind fails the depth test before it is shaded; the picture is the same.
void queueBlocksNearestFirst(const PlayField& field, int clockMs) {
    const Camera* const camera = gCameraStack;
    if (!camera) {
        for (BlockBody* b = field.blocks.head; b; b = b->next)
            drawBlockBody(*b, 1.0f, clockMs);
        return;
    }
    const Transform& eye = camera->transform;
    const Vec3 forward{eye.rotation.m[6], eye.rotation.m[7], eye.rotation.m[8]};
    // Last frame's pointers may name blocks that no longer exist, so they go before anything reads
    // the list. Clearing keeps the vector's storage.
    gBlockOrder.clear();
    // The sort key is the signed distance along the view axis, not the straight-line distance;
    // bricks behind the eye get negative keys and come last.
    for (BlockBody* b = field.blocks.head; b; b = b->next)
        gBlockOrder.emplace_back(vec3Dot(vec3Sub(b->position, eye.translation), forward), b);
    std::stable_sort(gBlockOrder.begin(), gBlockOrder.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, block] : gBlockOrder)
        drawBlockBody(*block, 1.0f, clockMs);
}

} // namespace

void GamePlayDrawing::drawSolid(const PlayField& field) {
    queueBlocksNearestFirst(field, clockMs);
    drawBalls(field);
    for (const PowerUpCapsule* c = field.capsules.head; c; c = c->next)
        drawCapsuleModel(c->type, c->position, c->spin);
    for (const std::unique_ptr<Hut>& hut : field.huts)
        if (hut)
            drawHutModel(*hut);
    // The timer doubles as size: 0.5 left draws the block at full size, 0.25 at half. The max
    // stops a negative timer from turning the mesh inside out.
    for (BlockBody* b = field.dyingBlocks.head; b; b = b->next)
        drawBlockBody(*b, 2.0f * std::max(0.0f, b->dyingTimer), clockMs);
    // The models above were only queued. Flushing here draws them before the shadow pass issues
    // its quads directly.
    RenderQueue::flushFrame();
}

void GamePlayDrawing::drawShadows(const PlayField& field) {
    Renderer* const r = Renderer::current();
    if (!r || drawCapabilityLevel() <= 0)
        return;
    r->setDepthMode(12);
    r->disableLighting();
    // Set once for the whole pass and released by kBlendUnlock at the end, so no return may be
    // added between the two.
    r->setBlendMode(kBlendAlpha | kBlendLocked);
    for (const BlockBody* b = field.blocks.head; b; b = b->next)
        if (b->position.y <= 1.0f)
            drawBlockShadow(*b, false);
    for (const BlockBody* b = field.dyingBlocks.head; b; b = b->next)
        if (b->position.y <= 1.0f)
            drawBlockShadow(*b, true);
    for (const std::unique_ptr<Hut>& hut : field.huts)
        if (hut)
            drawHutShadow(*hut);
    for (const PowerUpCapsule* c = field.capsules.head; c; c = c->next)
        drawCapsuleShadow(c->position);
    // Every ball of the list has its blob shadow, projectiles too.
    for (const Ball* b = field.balls.head; b; b = b->next)
        drawBallShadow(b->position, b->drawRadius);
    r->setBlendMode(kBlendUnlock);
    r->setDepthMode(20);
    r->enableLighting();
}

void GamePlayDrawing::drawEffects(const PlayField& field) {
    Renderer* const r = Renderer::current();
    drawAllEffects();
    // Without a renderer only the mode changes are skipped; the list drawing still runs, as it
    // also updates the particles' alphas.
    if (r) {
        r->setDepthMode(kDepthWriteOff);
        r->disableLighting();
        r->setBlendMode(kBlendAdditive | kBlendLocked);
    }
    drawBallTrails(field);
    // Drawing writes the faded alphas back into the lists.
    PlayField& lists = const_cast<PlayField&>(field);
    drawParticles(lists.debrisParticles, ParticleKind::Debris, gResources.debris);
    drawParticles(lists.explosionParticles, ParticleKind::Sprite, gResources.explode);
    drawParticles(lists.fireParticles, ParticleKind::Sprite, gResources.explode);
    drawScorePopups(lists.scorePopups);
    drawParticles(lists.ringParticles, ParticleKind::Ring, gResources.laserRing);
    drawParticles(lists.streakParticles, ParticleKind::Streak, gResources.rainbow);
    if (r) {
        r->setBlendMode(kBlendUnlock);
        r->setDepthMode(0x10);
    }
    // Whatever the effects queued has to be drawn before the global alpha drops, or it would come
    // out faint with the balls.
    RenderQueue::flushFrame();
    if (r)
        r->setDepthMode(0x11);
    // 64 of 255 is about a quarter opacity. It stays set through both queueing and flushing, and
    // goes back to 255 only afterwards.
    setGlobalAlpha(64);
    drawBalls(field);
    // The second copy of the balls is drawn by the flush below, so the depth mode set above has to
    // hold during it for them to show through what is in front.
    gKeepDepthMode = true;
    RenderQueue::flushFrame();
    setGlobalAlpha(255);
    if (r) {
        r->setDepthMode(20);
        r->enableLighting();
    }
}

void GamePlayDrawing::drawFaceLines(const PlayField& field) {
    Renderer* const r = Renderer::current();
    if (!r)
        return;
    for (const BlockBody* b = field.blocks.head; b; b = b->next) {
        // Face corners are offsets from the block's position and are not turned here. The
        // remainder in the loops closes each outline, joining corner 3 of a quad back to corner 0.
        const Vec3& at = b->position;
        for (const QuadFace& q : b->quads)
            for (int i = 0; i < 4; ++i)
                r->drawLine3D(0xFF00FF00u, vec3Add(at, q.p[i]), vec3Add(at, q.p[(i + 1) % 4]));
        for (const TriangleFace& t : b->triangles)
            for (int i = 0; i < 3; ++i)
                r->drawLine3D(0xFF00FF00u, vec3Add(at, t.p[i]), vec3Add(at, t.p[(i + 1) % 3]));
    }
}

void GamePlayDrawing::buildHutVisuals(Hut& hut) {
    buildHutPathMesh(hut);
}
