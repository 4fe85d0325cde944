#pragma once

#include "core/Math.h"

#include <cstddef>
#include <cstdint>

class BlockBody;
class GeometryNode;
class ModelTexture;
class RenderMaterial;
class SceneNode;
class TexCoordScroller;
class TransformNode;

// Short-lived 3D effects of play: bursts at broken blocks, capsule glows, the shield beam, hut
// doorway rings, the catch fan and ring flashes. Every effect is a pooled object with one scene
// node carrying a shared mesh, driven through five states by its phase; all live effects sit on
// one list (newest first) that the play field updates and draws. Main thread only.
//
// An object outside the list that keeps a pointer to an effect (a capsule its glow, the shield
// its beam, the bat its fan) registers the pointer's address with holdIn: when the effect is
// deleted, by its own expiry or by deleteAllEffects, that pointer is set to null, so no holder
// ever touches a freed effect.

enum class EffectState : std::int32_t { Idle = 0, Appear = 1, Hold = 2, Fade = 3, Expire = 4 };

class Effect {
public:
    EffectState state = EffectState::Idle;
    std::int32_t alpha = 255; // 0..255
    ColorRGBA colour = 0xFFFFFFFFu;
    TransformNode* node = nullptr; // retained; its one child is the effect's mesh
    Effect* prev = nullptr;        // neighbours on the active list
    Effect* next = nullptr;
    float phase = 0.0f;
    float size = 1.0f; // scale factor

    // The state handlers (dt seconds). The base: idle hides the node with phase and alpha 0;
    // appear grows at 9 per second into hold; hold grows at 6 per second until phase 2, then
    // fade; fade grows at 3 per second to phase 3 while the alpha falls, then expire; the
    // base expire does nothing.
    virtual void idle(float dt);
    virtual void appear(float dt);
    virtual void hold(float dt);
    virtual void fade(float dt);
    virtual void expire(float dt);
    // Releases the node, unlinks the effect from the active list, clears the holder's pointer;
    // the block goes back to its kind's pool.
    virtual ~Effect() = 0;
    // Runs the handler of the current state (any value outside 1..4 runs idle).
    virtual void update(float dt);
    // Nothing while idle or without a node; otherwise queues the node (draw flags 2) under a
    // light set whose ambient colour is the effect's colour scaled by its alpha.
    virtual void draw();

    // Idle becomes appear; other states are unchanged.
    void start();
    // A started effect fades out; one never started expires (deleted on its next update).
    void kill();
    // Registers the holder's pointer to this effect (see above); null forgets it.
    void holdIn(Effect** holder) { m_holder = holder; }

    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

protected:
    // State idle, alpha 255, a new node holding mesh (retained; may be null), pushed at the
    // front of the active list, phase 0. Kinds that start at once then set state appear.
    Effect(ColorRGBA effectColour, float effectSize, SceneNode* mesh);
    // The node's per-axis scale.
    void setScale(float x, float y, float z);
    void setUniformScale(float s) { setScale(s, s, s); }
    void setVisible(bool visible);

private:
    Effect** m_holder = nullptr;
};

// The burst of a broken block: a random tilt about x then y; the white-green mesh when the
// colour's red byte is below its blue byte, else the orange one. Appear 9, hold 6, fade 3.
class BurstEffect final : public Effect {
public:
    BurstEffect(const Vec3& position, ColorRGBA colour, float size);
    void expire(float dt) override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// The glow around a falling capsule, which moves its node and kills it. Appear 5 into a hold
// that lasts until killed; fade 3.
class CapsuleGlowEffect final : public Effect {
public:
    CapsuleGlowEffect(const Vec3& position, ColorRGBA colour, float size);
    void appear(float dt) override;
    void hold(float dt) override;
    void expire(float dt) override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// The shield beam along the bat line: x scale = size, y and z scale = beamThickness x phase.
// It holds while *shieldOn (the flag the shield power-up clears) is true, then fades.
class ShieldEffect final : public Effect {
public:
    ShieldEffect(const Vec3& position, ColorRGBA colour, float size, float thickness,
                 const bool* shieldOn);
    float beamThickness;
    void appear(float dt) override;
    void hold(float dt) override;
    void fade(float dt) override;
    void expire(float dt) override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

private:
    const bool* m_shieldOn;
};

// The rings of an open hut doorway, facing along direction (unit). Appear 5, hold until
// killed, fade 3.
class DoorwayEffect final : public Effect {
public:
    DoorwayEffect(const Vec3& position, const Vec3& direction, float size);
    void appear(float dt) override;
    void hold(float dt) override;
    void expire(float dt) override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// The fan in front of a catching bat. Made idle with its bat, started and killed as the catch
// power-up comes and goes; after its fade it goes back to idle and stays with the bat. The
// bat places its node.
class CatchFanEffect final : public Effect {
public:
    CatchFanEffect();
    bool hasBat = true; // drawn only while its bat keeps it
    void appear(float dt) override;
    void hold(float dt) override;
    void fade(float dt) override;
    void expire(float dt) override;
    void draw() override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// A ring flash (bumper hits, huts): colour white, scale 0 at first. Appear 9, hold 6, fade 3.
class RingFlashEffect : public Effect {
public:
    RingFlashEffect(const Vec3& position, float size);
    void expire(float dt) override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// A ring flash that plays twice (resumed play, the bat's held-ball hint).
class RepeatingRingFlashEffect final : public RingFlashEffect {
public:
    RepeatingRingFlashEffect(const Vec3& position, float size);
    std::int32_t repeatsLeft = 2;
    float restartSize;
    void expire(float dt) override;
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// Head of the active list (newest first).
extern Effect* gActiveEffects;
// Effects on the active list.
int activeEffectCount();

// Restores the three noise scroll speeds, then updates every active effect, reading the next
// link before each call (an effect may delete itself).
void updateAllEffects(float dt);
void drawAllEffects();
// The three noise materials stand still until the next updateAllEffects (the play field's
// stopEffectScrolling reaches it through the effects seam).
void stopNoiseScrolling();
// Deletes every active effect (holders' pointers cleared).
void deleteAllEffects();
// Shut-down: deletes every effect, then releases every shared mesh, material and the noise
// texture, which are made again on next use.
void releaseEffectResources();

// Restarts the effects' own generator (burst tilts, the noise texture), so a test frame is the
// same whatever ran before it.
void resetEffectRandom();

// Blocks the pools took from the heap since start (tests: pools are reused, not regrown).
int effectPoolBlocks(int kind); // 0 burst .. 6 repeating flash, in the order declared above
// Makes the next batch allocation of every pool fail (tests of the no-effect path), until
// called with false.
void failEffectPoolsForTesting(bool fail);

// The shared meshes, materials and noise texture, each made on first use and kept until
// releaseEffectResources. The rainbow image is given by the asset loader (or a test) before
// the first rainbow material is made; without it the rainbow materials have no texture.
namespace EffectResources {
void setRainbowTexture(ModelTexture* texture);
ModelTexture* noiseTexture();
RenderMaterial* noiseMaterialA();
RenderMaterial* noiseMaterialB();
RenderMaterial* noiseMaterialC();
RenderMaterial* rainbowMaterialA();
RenderMaterial* rainbowMaterialB();
GeometryNode* burstRingMeshA();
GeometryNode* burstRingMeshB();
GeometryNode* doorwayRingMesh();
GeometryNode* spareRingMesh();
GeometryNode* glowRingMesh();
GeometryNode* flashRingMesh();
GeometryNode* rainbowRingMesh();
GeometryNode* shieldBeamMesh();
GeometryNode* catchFanMesh();
// Makes all of them now, in the loader's order.
void makeAll();
} // namespace EffectResources

// A ring strip: ring 0 of segments + 1 vertices at radius0 in the plane y 0, ring 1 at radius1
// at height1, vertex i at angle i x 2 pi / segments; texture coordinates (i / segments, 0) and
// (i / segments, texV1); one strip alternating the rings; noColours leaves the colours out.
GeometryNode* buildRingMesh(float radius0, ColorRGBA colour0, float radius1, ColorRGBA colour1,
                            float height1, int segments, float texV1, RenderMaterial* material,
                            bool noColours);
