/*
 * Animates and draws visual effects kept on one global linked list. Each effect is a small state
 * machine, from Idle through Appear, Hold and Fade to Expire: updateAllEffects() moves phase,
 * scale and alpha on by a time step, and drawAllEffects() turns alpha into an ambient light colour
 * for the effect's mesh. Each kind takes its memory from its own pool, and all but the catch fan
 * delete themselves on expiry. Meshes, materials and the noise texture are made on first use,
 * shared, and held until releaseEffectResources(), which deletes the effects first.
 */
#include "game/Effect.h"

#include "core/Random.h"
#include "render/Texture.h"
#include "scene/Lights.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"

#include <cmath>
#include <cstdlib>
#include <new>

// Head of the doubly linked list. Constructors push to the front, so the newest effect is updated
// and drawn first.
Effect* gActiveEffects = nullptr;

namespace {

// Draw-only randomness of the effects (burst tilts, the noise texture): never the gameplay
// stream, so play runs the same with or without effects.
constexpr std::uint32_t kEffectSeed = 0x2545u;
RandomSource& effectRandom() {
    static RandomSource source(kEffectSeed);
    return source;
}
// Maps a 15-bit value to 0 up to but not including 1; 16384 gives 0.5.
float effectRandom01() {
    return float(effectRandom().next()) / 32768.0f;
}

// Makes grow() refuse. Blocks already on a free list are still handed out, so a pool fails only
// once it has run dry.
bool gFailPools = false;

// A free list of fixed-size blocks, refilled from the heap `refill` at a time. Blocks are never
// returned to the heap; the batches stay reachable from the pool.
class BlockPool {
public:
    // A block must be large enough for a FreeBlock, because a free block stores the list link in
    // its own first bytes.
    BlockPool(std::size_t blockSize, int refill) : m_size(blockSize), m_refill(refill) {}

    // Pops the head of the free list, growing first when it is empty. A request above the block
    // size is refused, which stops a larger derived class from overrunning a block of its base's
    // pool.
    void* take(std::size_t bytes) {
        if (bytes > m_size)
            return nullptr;
        if (!m_free && !grow())
            return nullptr;
        FreeBlock* const block = m_free;
        m_free = block->next;
        return block;
    }
    // The block returned last is handed out first. The link overwrites the start of the block, so
    // the object in it must already be destroyed.
    void give(void* p) {
        if (!p)
            return;
        FreeBlock* const block = static_cast<FreeBlock*>(p);
        block->next = m_free;
        m_free = block;
    }
    int blocks() const { return m_blocks; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Batch {
        Batch* next;
    };
    // Takes one batch from the heap and puts its blocks on the free list. On failure the pool is
    // left as it was.
    bool grow() {
        if (gFailPools)
            return false;
        // Rounds the block size up to the strictest standard alignment, so that neighbouring
        // blocks all start aligned: with an alignment of 16, 100 bytes take 112.
        const std::size_t stride = (m_size + alignof(std::max_align_t) - 1) /
                                   alignof(std::max_align_t) * alignof(std::max_align_t);
        // The batch link sits in front of the blocks, padded so that the first block is aligned as
        // well.
        const std::size_t header = alignof(std::max_align_t) > sizeof(Batch)
                                       ? alignof(std::max_align_t)
                                       : sizeof(Batch);
        char* const memory = static_cast<char*>(
            ::operator new(header + stride * std::size_t(m_refill), std::nothrow));
        if (!memory)
            return false;
        Batch* const batch = reinterpret_cast<Batch*>(memory);
        batch->next = m_batches;
        m_batches = batch;
        // Pushed from last to first, which leaves the block at the lowest address at the head of
        // the list.
        for (int i = m_refill - 1; i >= 0; --i)
            give(memory + header + stride * std::size_t(i));
        m_blocks += m_refill;
        return true;
    }

    std::size_t m_size;
    int m_refill;
    FreeBlock* m_free = nullptr;
    Batch* m_batches = nullptr;
    // Blocks made so far, whether in use or free; it goes up by m_refill and does not come down.
    int m_blocks = 0;
};

// This pool and the ones below are built on first use, so an effect can be created whatever the
// order of static initialisation. The block size follows the class by sizeof.
BlockPool& burstPool() {
    static BlockPool pool(sizeof(BurstEffect), 64);
    return pool;
}
BlockPool& glowPool() {
    static BlockPool pool(sizeof(CapsuleGlowEffect), 8);
    return pool;
}
BlockPool& shieldPool() {
    static BlockPool pool(sizeof(ShieldEffect), 2);
    return pool;
}
BlockPool& doorwayPool() {
    static BlockPool pool(sizeof(DoorwayEffect), 64);
    return pool;
}
BlockPool& fanPool() {
    static BlockPool pool(sizeof(CatchFanEffect), 4);
    return pool;
}
BlockPool& flashPool() {
    static BlockPool pool(sizeof(RingFlashEffect), 16);
    return pool;
}
BlockPool& repeatPool() {
    static BlockPool pool(sizeof(RepeatingRingFlashEffect), 16);
    return pool;
}

// Cuts towards zero and sets no limit: 1.35 * 255 gives 344. The range is enforced in
// Effect::draw().
int truncByte(float v) {
    return int(v);
}

} // namespace

// ---- Effect ----

Effect::Effect(ColorRGBA effectColour, float effectSize, SceneNode* mesh)
    : colour(effectColour), size(effectSize) {
    // The effect holds its own reference to the node, given up in the destructor.
    node = new TransformNode;
    node->retain();
    // The mesh is shared between effects, so scale, turn and place go on this effect's own node
    // above it.
    if (mesh)
        node->addChildFront(mesh);
    next = gActiveEffects;
    if (gActiveEffects)
        gActiveEffects->prev = this;
    gActiveEffects = this;
}

// Takes the effect out of the list, from the head or the middle, so deleting one needs no other
// bookkeeping. The holder's pointer is cleared only while it still names this effect, since by
// then it may name another one.
Effect::~Effect() {
    releaseRef(node);
    if (prev)
        prev->next = next;
    else if (gActiveEffects == this)
        gActiveEffects = next;
    if (next)
        next->prev = prev;
    prev = next = nullptr;
    if (m_holder && *m_holder == this)
        *m_holder = nullptr;
}

void Effect::setScale(float x, float y, float z) {
    if (node)
        node->transform.scale = Vec3{x, y, z};
}

void Effect::setVisible(bool visible) {
    if (!node)
        return;
    if (visible)
        node->flags &= ~kNodeHidden;
    else
        node->flags |= kNodeHidden;
}

void Effect::idle(float) {
    setVisible(false);
    phase = 0.0f;
    alpha = 0;
}

// Phase climbs 9 per second, so this state lasts about 0.11 s. It is not cut at 1: steps of 0.05 s
// give 0.45, 0.9 and 1.35, and the last one enters Hold with an alpha of 344.
void Effect::appear(float dt) {
    setVisible(true);
    phase += 9.0f * dt;
    if (phase > 1.0f)
        state = EffectState::Hold;
    setUniformScale(phase * size);
    alpha = truncByte(phase * 255.0f);
}

// Keeps growing from where appear() stopped until past twice the size, about 0.17 s.
void Effect::hold(float dt) {
    setVisible(true);
    alpha = 255;
    phase += 6.0f * dt;
    setUniformScale(phase * size);
    if (phase > 2.0f)
        state = EffectState::Fade;
}

// Grows from 2 to 3 times the size in about 0.33 s while alpha falls: phase 2.5 gives 255 - 127 =
// 128. An effect killed at phase 1 gets 510 here, so it stays at full brightness until phase
// passes 2.
void Effect::fade(float dt) {
    phase += 3.0f * dt;
    if (phase >= 3.0f) {
        // Expire is acted on only by the next update, so the node is hidden now. Cutting phase to
        // 3 makes the last alpha exactly 0.
        state = EffectState::Expire;
        setVisible(false);
        phase = 3.0f;
    }
    setUniformScale(phase * size);
    alpha = 255 - truncByte((phase - 2.0f) * 255.0f);
}

void Effect::expire(float) {}

// Runs one state per call; a state set by a handler takes effect at the next update. A handler may
// delete the effect, so nothing may touch the object after the switch.
void Effect::update(float dt) {
    switch (state) {
    case EffectState::Appear:
        appear(dt);
        break;
    case EffectState::Hold:
        hold(dt);
        break;
    case EffectState::Fade:
        fade(dt);
        break;
    case EffectState::Expire:
        expire(dt);
        break;
    default:
        idle(dt);
        break;
    }
}

// Dims through the ambient light rather than through the shared material, which other effects use
// at the same time. With an additive material a darker colour adds less to the picture, down to
// nothing at black.
void Effect::draw() {
    if (state == EffectState::Idle || !node)
        return;
    // The state handlers may leave alpha above 255, and an unclamped value would spill from one
    // colour byte into the next.
    const std::uint32_t a = std::uint32_t(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
    // Integer scaling by alpha / 256: a channel of 128 at alpha 128 gives 64, and 255 at alpha 255
    // gives 254.
    const std::uint32_t r = ((colour >> 16) & 0xFFu) * a / 256u;
    const std::uint32_t g = ((colour >> 8) & 0xFFu) * a / 256u;
    const std::uint32_t b = (colour & 0xFFu) * a / 256u;
    // The pushed set keeps this effect's ambient colour away from whatever is drawn next, so push
    // and pop must stay paired.
    pushLightSet();
    setAmbientLight(0xFF000000u | r << 16 | g << 8 | b);
    node->draw(kDrawQueue);
    popLightSet();
}

// Ignored unless idle, so calling it again does not restart an effect that is already showing.
void Effect::start() {
    if (state == EffectState::Idle)
        state = EffectState::Appear;
}

// An idle effect has nothing to fade and goes straight to Expire. Any other one fades from its
// present phase, and the object lives until a later update expires it.
void Effect::kill() {
    state = state == EffectState::Idle ? EffectState::Expire : EffectState::Fade;
}

// ---- kinds ----

#define TW_EFFECT_POOL(Kind, pool)                                                               \
    void* Kind::operator new(std::size_t bytes) noexcept { return pool().take(bytes); }          \
    void Kind::operator delete(void* block) noexcept { pool().give(block); }

// These operators do not throw, so when a pool has no block the new expression yields null and the
// constructor does not run. Code that creates an effect has to test the pointer.
TW_EFFECT_POOL(BurstEffect, burstPool)
TW_EFFECT_POOL(CapsuleGlowEffect, glowPool)
TW_EFFECT_POOL(ShieldEffect, shieldPool)
TW_EFFECT_POOL(DoorwayEffect, doorwayPool)
TW_EFFECT_POOL(CatchFanEffect, fanPool)
TW_EFFECT_POOL(RingFlashEffect, flashPool)
TW_EFFECT_POOL(RepeatingRingFlashEffect, repeatPool)
#undef TW_EFFECT_POOL

namespace {
// Red byte below blue byte: the white-green mesh.
GeometryNode* burstMeshFor(ColorRGBA colour) {
    // Equal bytes, as in white with 255 and 255, take mesh A.
    const unsigned red = (colour >> 16) & 0xFFu;
    const unsigned blue = colour & 0xFFu;
    return red < blue ? EffectResources::burstRingMeshB() : EffectResources::burstRingMeshA();
}
} // namespace

BurstEffect::BurstEffect(const Vec3& position, ColorRGBA effectColour, float effectSize)
    : Effect(effectColour, effectSize, burstMeshFor(effectColour)) {
    // A tilt of up to about one radian either way, then a turn about the vertical axis; 6.4 is
    // slightly more than a full circle of 6.283.
    Mat3 rotation;
    mat3RotationX(rotation, effectRandom01() * 2.0f - 1.0f);
    mat3RotateY(rotation, effectRandom01() * 6.4f);
    node->transform.rotation = rotation;
    node->transform.translation = position;
    // Nothing shows until the first update gives it a size.
    setUniformScale(0.0f);
    state = EffectState::Appear;
}

void BurstEffect::expire(float) {
    delete this;
}

CapsuleGlowEffect::CapsuleGlowEffect(const Vec3& position, ColorRGBA effectColour,
                                     float effectSize)
    : Effect(effectColour, effectSize, EffectResources::glowRingMesh()) {
    node->transform.translation = position;
    state = EffectState::Appear;
}

// A5: grows at 5 per second, holding at phase 1.
static void appearFive(Effect& e, float dt, float& phase) {
    phase += 5.0f * dt;
    if (phase > 1.0f) {
        e.state = EffectState::Hold;
        // Cut to exactly 1, because the Hold states that follow use this phase as their scale.
        phase = 1.0f;
    }
}

void CapsuleGlowEffect::appear(float dt) {
    setVisible(true);
    appearFive(*this, dt, phase);
    setUniformScale(phase * size);
    alpha = truncByte(phase * 255.0f);
}

// Phase stays at 1, so the glow keeps its size until kill() or another change of state. The base
// fade() then starts from phase 1 and takes about 0.67 s to reach 3, dimming only in the second
// half.
void CapsuleGlowEffect::hold(float) {
    setVisible(true);
    alpha = 255;
    setUniformScale(phase * size);
}

void CapsuleGlowEffect::expire(float) {
    delete this;
}

// The flag behind shieldOn is watched, not copied, so it must outlive the effect. With a null
// pointer the beam does not end by itself and needs kill().
ShieldEffect::ShieldEffect(const Vec3& position, ColorRGBA effectColour, float effectSize,
                           float thickness, const bool* shieldOn)
    : Effect(effectColour, effectSize, EffectResources::shieldBeamMesh()),
      beamThickness(thickness), m_shieldOn(shieldOn) {
    node->transform.translation = position;
    state = EffectState::Appear;
}

void ShieldEffect::appear(float dt) {
    setVisible(true);
    appearFive(*this, dt, phase);
    // The length along x is full from the first step; only the thickness grows.
    setScale(size, beamThickness * phase, beamThickness * phase);
    alpha = truncByte(phase * 255.0f);
}

void ShieldEffect::hold(float) {
    setVisible(true);
    alpha = 255;
    setScale(size, beamThickness, beamThickness);
    phase = 1.0f;
    if (m_shieldOn && !*m_shieldOn)
        state = EffectState::Fade;
}

// Runs from phase 1, where hold() pins it, to 2 instead of from 2 to 3. In a third of a second the
// thickness doubles and alpha falls from 255 to 0.
void ShieldEffect::fade(float dt) {
    phase += 3.0f * dt;
    if (phase >= 2.0f) {
        state = EffectState::Expire;
        setVisible(false);
        phase = 2.0f;
    }
    setScale(size, beamThickness * phase, beamThickness * phase);
    alpha = 255 - truncByte((phase - 1.0f) * 255.0f);
}

void ShieldEffect::expire(float) {
    delete this;
}

DoorwayEffect::DoorwayEffect(const Vec3& position, const Vec3& direction, float effectSize)
    : Effect(0xFFFFFFFFu, effectSize, EffectResources::doorwayRingMesh()) {
    Mat3& r = node->transform.rotation;
    // Builds a basis whose second row is the direction, so the ring's height axis points along it.
    // The direction has to be of unit length and not vertical, or the cross product gives no third
    // axis. For (0, 0, -1) the rows come out as (0, 1, 0), (0, 0, -1), (-1, 0, 0).
    Vec3 third = vec3Cross(Vec3{0.0f, 1.0f, 0.0f}, direction);
    vec3Normalize(third);
    const Vec3 first = vec3Cross(direction, third);
    r.m[0] = first.x;
    r.m[1] = first.y;
    r.m[2] = first.z;
    r.m[3] = direction.x;
    r.m[4] = direction.y;
    r.m[5] = direction.z;
    r.m[6] = third.x;
    r.m[7] = third.y;
    r.m[8] = third.z;
    node->transform.translation = position;
    setUniformScale(effectSize);
    state = EffectState::Appear;
}

void DoorwayEffect::appear(float dt) {
    setVisible(true);
    appearFive(*this, dt, phase);
    setUniformScale(phase * size);
    alpha = truncByte(phase * 255.0f);
}

// Nothing here leaves the state; the ring stays until kill().
void DoorwayEffect::hold(float) {
    setVisible(true);
    alpha = 255;
    setUniformScale(phase * size);
}

void DoorwayEffect::expire(float) {
    delete this;
}

CatchFanEffect::CatchFanEffect() : Effect(0xFFFFFFFFu, 1.0f, EffectResources::catchFanMesh()) {
    // Starts hidden and waits for start(), unlike the other kinds, which begin in Appear.
    state = EffectState::Idle;
}

void CatchFanEffect::appear(float dt) {
    setVisible(true);
    appearFive(*this, dt, phase);
    setUniformScale(phase * size);
    alpha = truncByte(phase * 255.0f);
}

void CatchFanEffect::hold(float) {
    setVisible(true);
    alpha = 255;
    setUniformScale(size);
    phase = 1.0f;
}

// Same span as the shield's fade, phase 1 to 2, because hold() here also pins phase at 1.
void CatchFanEffect::fade(float dt) {
    phase += 3.0f * dt;
    if (phase >= 2.0f) {
        state = EffectState::Expire;
        setVisible(false);
        phase = 2.0f;
    }
    setUniformScale(phase * size);
    const int a = 255 - truncByte((phase - 1.0f) * 255.0f);
    alpha = a < 0 ? 0 : a;
}

// Returns to Idle instead of deleting, so start() can show the same fan again. Phase must be 0 by
// then, or appear() would begin part-way.
void CatchFanEffect::expire(float) {
    state = EffectState::Idle;
    phase = 0.0f;
    alpha = 0;
}

// Only drawing depends on hasBat; updates go on without it and the state keeps moving.
void CatchFanEffect::draw() {
    if (hasBat)
        Effect::draw();
}

// Uses the base timing throughout, so one flash lasts about 0.11 + 0.17 + 0.33 = 0.61 s.
RingFlashEffect::RingFlashEffect(const Vec3& position, float effectSize)
    : Effect(0xFFFFFFFFu, effectSize, EffectResources::flashRingMesh()) {
    node->transform.translation = position;
    setUniformScale(0.0f);
    state = EffectState::Appear;
}

void RingFlashEffect::expire(float) {
    delete this;
}

RepeatingRingFlashEffect::RepeatingRingFlashEffect(const Vec3& position, float effectSize)
    : RingFlashEffect(position, effectSize), restartSize(effectSize) {}

// Each run of the flash uses up one repeat, tested on the value before the decrement. With 3 left
// the first expiry restarts, the second restarts at 2, and the third deletes at 1: three flashes
// in all. A count of 1 or less gives a single flash.
void RepeatingRingFlashEffect::expire(float) {
    const std::int32_t before = repeatsLeft;
    repeatsLeft -= 1;
    if (before >= 2) {
        size = restartSize;
        mat3Identity(node->transform.rotation);
        setUniformScale(0.0f);
        state = EffectState::Appear;
        phase = 0.0f;
        return;
    }
    delete this;
}

// ---- the list ----

int activeEffectCount() {
    int n = 0;
    for (const Effect* e = gActiveEffects; e; e = e->next)
        ++n;
    return n;
}

namespace {
// Scrollers of the three noise materials, null until each is made. Kept so that their speeds can
// be changed without going through the materials.
TexCoordScroller* gNoiseScrollers[3] = {};
constexpr float kNoiseSpeeds[3][2] = {{0.0f, -0.5f}, {0.3f, -0.2f}, {0.05f, -0.05f}};

void setEffectScrolling() {
    for (int i = 0; i < 3; ++i) {
        if (gNoiseScrollers[i]) {
            gNoiseScrollers[i]->speedU = kNoiseSpeeds[i][0];
            gNoiseScrollers[i]->speedV = kNoiseSpeeds[i][1];
        }
    }
}
} // namespace

void updateAllEffects(float dt) {
    // Sets the speeds again on each update, which undoes an earlier stopNoiseScrolling().
    setEffectScrolling();
    for (Effect* e = gActiveEffects; e;) {
        // Read before the update, because update() may delete the effect. Effects created
        // meanwhile go to the front of the list and wait for the next call.
        Effect* const following = e->next;
        e->update(dt);
        e = following;
    }
}

void drawAllEffects() {
    for (Effect* e = gActiveEffects; e; e = e->next)
        e->draw();
}

// Holds until the next updateAllEffects(), so a caller that stops updating the effects can freeze
// their texture as well.
void stopNoiseScrolling() {
    for (TexCoordScroller* s : gNoiseScrollers) {
        if (s) {
            s->speedU = 0.0f;
            s->speedV = 0.0f;
        }
    }
}

void deleteAllEffects() {
    // Each destructor moves the head on to the next effect, which is what ends the loop.
    while (gActiveEffects)
        delete gActiveEffects;
}

// Repeats the same burst tilts only if the noise texture is in the same condition as before:
// making it draws 64 * 32 = 2048 numbers from this stream.
void resetEffectRandom() {
    effectRandom().reset(kEffectSeed);
}

// The numbers follow the order of the pool list above. For kind 1 the result goes 0, 8, 16 as the
// pool grows; an unknown kind gives 0.
int effectPoolBlocks(int kind) {
    switch (kind) {
    case 0:
        return burstPool().blocks();
    case 1:
        return glowPool().blocks();
    case 2:
        return shieldPool().blocks();
    case 3:
        return doorwayPool().blocks();
    case 4:
        return fanPool().blocks();
    case 5:
        return flashPool().blocks();
    case 6:
        return repeatPool().blocks();
    default:
        return 0;
    }
}

void failEffectPoolsForTesting(bool fail) {
    gFailPools = fail;
}

// ---- shared resources ----

namespace {

// Cache of the shared objects, null until first asked for. Each pointer set here stands for one
// reference, given back in releaseEffectResources().
struct Resources {
    ModelTexture* rainbowImage = nullptr; // retained
    ModelTexture* noiseTexture = nullptr;
    RenderMaterial* noiseA = nullptr;
    RenderMaterial* noiseB = nullptr;
    RenderMaterial* noiseC = nullptr;
    RenderMaterial* rainbowA = nullptr;
    RenderMaterial* rainbowB = nullptr;
    GeometryNode* burstA = nullptr;
    GeometryNode* doorway = nullptr;
    GeometryNode* spare = nullptr;
    GeometryNode* burstB = nullptr;
    GeometryNode* flash = nullptr;
    GeometryNode* rainbowRing = nullptr;
    GeometryNode* fan = nullptr;
    GeometryNode* glow = nullptr;
    GeometryNode* shield = nullptr;
};
Resources gResources;

// Lit, blended, two-sided, additive.
constexpr std::uint32_t kEffectMaterialFlags =
    kMaterialLit | kMaterialBlended | kMaterialTwoSided | kMaterialAdditive;

// Makes the noise texture too if it does not exist yet. The argument picks the row of speeds and
// the scroller slot, so it must be 0 to 2, and each material needs a slot of its own.
RenderMaterial* makeNoiseMaterial(int which) {
    RenderMaterial* m = new RenderMaterial;
    m->retain();
    m->flags = kEffectMaterialFlags;
    m->colour = 0xFFFFFFFFu;
    m->specularPower = 20.0f;
    m->setTexture(EffectResources::noiseTexture());
    TexCoordScroller* scroller = new TexCoordScroller;
    scroller->speedU = kNoiseSpeeds[which][0];
    scroller->speedV = kNoiseSpeeds[which][1];
    m->setAnimator(scroller);
    gNoiseScrollers[which] = scroller;
    return m;
}

// Expects two uv floats per vertex, and indices below vertexCount. Null colours leave the colour
// channel out. The returned node carries one reference that belongs to the caller.
GeometryNode* stripMesh(const Vec3* positions, const ColorRGBA* colours, const float* uv,
                        int vertexCount, const std::uint16_t* strip, int indexCount,
                        RenderMaterial* material) {
    Ref<VertexArray> array(new VertexArray);
    array->allocate(vertexCount, kVertexPosition3, colours ? kVertexColourPacked : 0, true, true);
    for (int i = 0; i < vertexCount; ++i) {
        array->setPosition(i, positions[i]);
        array->setNormal(i, Vec3{0.0f, 1.0f, 0.0f});
        array->setTexCoord(i, uv[2 * i], uv[2 * i + 1]);
        if (colours)
            array->setColour(i, colours[i]);
    }
    Ref<IndexBuffer> indices(new IndexBuffer(indexCount));
    for (int i = 0; i < indexCount; ++i)
        indices->indices[std::size_t(i)] = strip[i];
    // Has to come after the indices are filled in, since the range is worked out from them.
    indices->computeRange();
    Ref<VertexBuffer> buffer(array->toBackendBuffer());
    Ref<Primitive> primitive(new TriangleList(buffer.get(), indices.get()));
    GeometryNode* node = new GeometryNode;
    node->retain();
    node->addItem(material, primitive.get());
    return node;
}

GeometryNode* makeShieldBeam() {
    constexpr ColorRGBA e = 0x002040FFu;
    constexpr ColorRGBA c = 0xFF3C50F0u;
    // Two sheets crossing along the x axis, the first six points upright and the last six flat.
    // They span one unit each way, so the node's scale is directly the beam's length and
    // thickness.
    const Vec3 p[12] = {{-0.5f, 0.5f, 0.0f},  {0.5f, 0.5f, 0.0f},  {-0.5f, 0.0f, 0.0f},
                        {0.5f, 0.0f, 0.0f},   {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
                        {-0.5f, 0.0f, 0.5f},  {0.5f, 0.0f, 0.5f},  {-0.5f, 0.0f, 0.0f},
                        {0.5f, 0.0f, 0.0f},   {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}};
    const ColorRGBA col[12] = {e, e, c, c, e, e, e, e, c, c, e, e};
    const float uv[24] = {0, 0.01f, 2, 0.01f, 0, 0, 2, 0, 0, 0.01f, 2, 0.01f,
                          1, 0.01f, 0, 0.01f, 1, 0, 0, 0, 1, 0.01f, 0, 0.01f};
    // The doubled 5 and 6 join the two sheets in one strip: the triangles across the gap repeat an
    // index, have no area and draw nothing.
    const std::uint16_t strip[14] = {0, 1, 2, 3, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11};
    return stripMesh(p, col, uv, 12, strip, 14, EffectResources::noiseMaterialC());
}

GeometryNode* makeCatchFan() {
    constexpr ColorRGBA e = 0x00FF00FFu;
    constexpr ColorRGBA n = 0xFFFFFF64u;
    const Vec3 p[11] = {{-1.0f, 0.1f, 0.0f},  {-0.9f, 0.0f, -0.1f}, {-0.3f, 0.0f, -0.2f},
                        {0.3f, 0.0f, -0.2f},  {0.9f, 0.0f, -0.1f},  {1.0f, 0.1f, 0.0f},
                        {-1.5f, 0.7f, -1.0f}, {-0.75f, 0.7f, -1.2f}, {0.0f, 0.7f, -1.3f},
                        {0.75f, 0.7f, -1.2f}, {1.5f, 0.7f, -1.0f}};
    const ColorRGBA col[11] = {e, n, n, n, n, e, e, e, e, e, e};
    const float uv[22] = {0,    0, 0.2f, 0.1f, 0.4f, 0.1f, 0.6f, 0.1f, 0.8f, 0.1f, 1, 0,
                          0.2f, 0, 0.35f, 0,   0.5f, 0,    0.65f, 0,   0.8f, 0};
    // Zigzags between the inner row 0 to 5 and the outer row 6 to 10; 11 indices give 9 triangles.
    const std::uint16_t strip[11] = {0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5};
    return stripMesh(p, col, uv, 11, strip, 11, EffectResources::noiseMaterialA());
}

} // namespace

// Makes a band between a ring at height 0 and one at height1: flat when height1 is 0, otherwise a
// cone or tube. Fewer than one segment becomes one, which also avoids a division by zero. Indices
// are 16-bit, so the vertices of both rings together must not exceed 65536. The caller gets one
// reference.
GeometryNode* buildRingMesh(float radius0, ColorRGBA colour0, float radius1, ColorRGBA colour1,
                            float height1, int segments, float texV1, RenderMaterial* material,
                            bool noColours) {
    if (segments < 1)
        segments = 1;
    // The extra vertex lies where the first one does but has u 1 instead of 0, so the texture runs
    // right round without jumping back at the seam.
    const int perRing = segments + 1;
    Ref<VertexArray> array(new VertexArray);
    array->allocate(2 * perRing, kVertexPosition3, noColours ? 0 : kVertexColourPacked, true,
                    true);
    for (int ring = 0; ring < 2; ++ring) {
        const float radius = ring == 0 ? radius0 : radius1;
        const float y = ring == 0 ? 0.0f : height1;
        for (int i = 0; i < perRing; ++i) {
            const float angle = float(i) * 2.0f * kPi / float(segments);
            const int v = ring * perRing + i;
            array->setPosition(v, Vec3{std::cos(angle) * radius, y, std::sin(angle) * radius});
            array->setNormal(v, Vec3{0.0f, 1.0f, 0.0f});
            array->setTexCoord(v, float(i) / float(segments), ring == 0 ? 0.0f : texV1);
            if (!noColours)
                array->setColour(v, ring == 0 ? colour0 : colour1);
        }
    }
    // Alternates between the rings. With 8 segments the order is 0, 9, 1, 10 and so on to 8, 17:
    // 18 indices for 16 triangles.
    Ref<IndexBuffer> indices(new IndexBuffer(2 * perRing));
    for (int j = 0; j < perRing; ++j) {
        indices->indices[std::size_t(2 * j)] = std::uint16_t(j);
        indices->indices[std::size_t(2 * j + 1)] = std::uint16_t(perRing + j);
    }
    indices->computeRange();
    Ref<VertexBuffer> buffer(array->toBackendBuffer());
    Ref<Primitive> primitive(new TriangleList(buffer.get(), indices.get()));
    GeometryNode* node = new GeometryNode;
    node->retain();
    node->addItem(material, primitive.get());
    return node;
}

namespace EffectResources {

// Works before or after the materials exist: those already made are updated here, and later ones
// pick up the kept image when they are created.
void setRainbowTexture(ModelTexture* texture) {
    assignRef(gResources.rainbowImage, texture);
    if (gResources.rainbowA)
        gResources.rainbowA->setTexture(texture);
    if (gResources.rainbowB)
        gResources.rainbowB->setTexture(texture);
}

ModelTexture* noiseTexture() {
    if (!gResources.noiseTexture) {
        ModelTexture* t = new ModelTexture;
        t->retain();
        t->createBlank(64, 32);
        if (Texture* tex = t->texture(); tex && tex->pixels) {
            for (std::uint32_t y = 0; y < 32; ++y) {
                for (std::uint32_t x = 0; x < 64; ++x) {
                    const int b = effectRandom().next() & 0xFF;
                    // Squaring keeps low values clear and leaves few bright ones: 65 and below
                    // give 0 or less, 128 gives 51 and 255 gives 253, so the result fits the alpha
                    // byte.
                    const int v = (b * b - 4096) / 240;
                    // Rows are paddedWidth apart, which may differ from the 64 columns filled.
                    // Clear texels stay white, so only alpha varies over the texture.
                    tex->pixels[y * tex->paddedWidth + x] =
                        v <= 0 ? 0x00FFFFFFu : (std::uint32_t(v) << 24 | 0xFFFFFFu);
                }
            }
            tex->blendMode = 1;
            tex->dirty = 1;
        }
        gResources.noiseTexture = t;
    }
    return gResources.noiseTexture;
}

RenderMaterial* noiseMaterialA() {
    if (!gResources.noiseA)
        gResources.noiseA = makeNoiseMaterial(0);
    return gResources.noiseA;
}
RenderMaterial* noiseMaterialB() {
    if (!gResources.noiseB)
        gResources.noiseB = makeNoiseMaterial(1);
    return gResources.noiseB;
}
RenderMaterial* noiseMaterialC() {
    if (!gResources.noiseC)
        gResources.noiseC = makeNoiseMaterial(2);
    return gResources.noiseC;
}

RenderMaterial* rainbowMaterialA() {
    if (!gResources.rainbowA) {
        RenderMaterial* m = new RenderMaterial;
        m->retain();
        m->flags = kEffectMaterialFlags;
        m->colour = 0xFFFFFFFFu;
        m->setTexture(gResources.rainbowImage);
        gResources.rainbowA = m;
    }
    return gResources.rainbowA;
}

RenderMaterial* rainbowMaterialB() {
    if (!gResources.rainbowB) {
        RenderMaterial* m = new RenderMaterial;
        m->retain();
        // Neither lit nor additive, unlike the other effect materials, so the ambient colour set
        // by Effect::draw() is not what would dim it.
        m->flags = kMaterialBlended | kMaterialColour | kMaterialTwoSided;
        m->colour = 0x40FFFFFFu;
        m->setTexture(gResources.rainbowImage);
        gResources.rainbowB = m;
    }
    return gResources.rainbowB;
}

namespace {

// The arguments of buildRingMesh for one shared ring, with the getter of its material, which is
// only asked for when the ring is made.
struct RingRecipe {
    float radius0;
    ColorRGBA colour0;
    float radius1;
    ColorRGBA colour1;
    float height1;
    int segments;
    float texV1;
    RenderMaterial* (*material)();
    bool noColours;
};

// The slot is passed by reference, so the first call fills it and later calls return the same node
// without looking at the recipe.
GeometryNode* sharedRing(GeometryNode*& mesh, const RingRecipe& r) {
    if (!mesh)
        mesh = buildRingMesh(r.radius0, r.colour0, r.radius1, r.colour1, r.height1, r.segments,
                             r.texV1, r.material(), r.noColours);
    return mesh;
}

} // namespace

GeometryNode* burstRingMeshA() {
    // Flat, since height1 is 0: solid at the outer radius 0.7 and clear at the inner 0.3.
    return sharedRing(gResources.burstA, {0.7f, 0xFFFF7840u, 0.3f, 0x00FF0000u, 0.0f, 16, 0.05f,
                                          noiseMaterialA, false});
}
GeometryNode* burstRingMeshB() {
    return sharedRing(gResources.burstB, {0.7f, 0xFFFFFFFFu, 0.3f, 0x00C8FFC8u, 0.0f, 16, 0.05f,
                                          noiseMaterialA, false});
}
GeometryNode* doorwayRingMesh() {
    // Opens like a funnel, from radius 0.1 to 0.3 over a height of 0.5, fading out towards the
    // wide end.
    return sharedRing(gResources.doorway, {0.1f, 0xFFFFAAAAu, 0.3f, 0x00FF8000u, 0.5f, 8, -0.5f,
                                           noiseMaterialB, false});
}
GeometryNode* spareRingMesh() {
    return sharedRing(gResources.spare, {0.1f, 0xFFFFDCAAu, 0.1f, 0x00FFFF00u, 0.5f, 8, -0.15f,
                                         noiseMaterialA, false});
}
GeometryNode* glowRingMesh() {
    return sharedRing(gResources.glow, {0.4f, 0xFFFFFFFFu, 0.6f, 0x0080FF80u, 1.5f, 12, 0.1f,
                                        noiseMaterialB, false});
}
GeometryNode* flashRingMesh() {
    return sharedRing(gResources.flash, {1.0f, 0xFFFFFFFFu, 0.65f, 0xFFFFFFFFu, 0.0f, 12, -1.0f,
                                         rainbowMaterialA, false});
}
GeometryNode* rainbowRingMesh() {
    // Without vertex colours the two zero colours are unused, and the look comes from the material
    // alone.
    return sharedRing(gResources.rainbowRing,
                      {1.0f, 0, 0.7f, 0, 0.0f, 64, -1.0f, rainbowMaterialB, true});
}
GeometryNode* shieldBeamMesh() {
    if (!gResources.shield)
        gResources.shield = makeShieldBeam();
    return gResources.shield;
}
GeometryNode* catchFanMesh() {
    if (!gResources.fan)
        gResources.fan = makeCatchFan();
    return gResources.fan;
}

// Afterwards the getters only return what is cached. The rainbow materials have no call here
// because the flash and rainbow rings ask for them.
void makeAll() {
    burstRingMeshA();
    doorwayRingMesh();
    spareRingMesh();
    glowRingMesh();
    burstRingMeshB();
    shieldBeamMesh();
    flashRingMesh();
    rainbowRingMesh();
    catchFanMesh();
    noiseMaterialA();
    noiseMaterialB();
    noiseMaterialC();
}

} // namespace EffectResources

void releaseEffectResources() {
    // Goes first, because live effects still have the shared meshes under their nodes.
    deleteAllEffects();
    Resources& r = gResources;
    releaseRef(r.noiseA);
    releaseRef(r.noiseB);
    releaseRef(r.noiseC);
    // These pointers hold no reference of their own. Left set, the next updateAllEffects() would
    // write speeds through them after the materials are released.
    for (TexCoordScroller*& s : gNoiseScrollers)
        s = nullptr;
    releaseRef(r.rainbowA);
    releaseRef(r.rainbowB);
    releaseRef(r.burstA);
    releaseRef(r.doorway);
    releaseRef(r.spare);
    releaseRef(r.burstB);
    releaseRef(r.flash);
    releaseRef(r.rainbowRing);
    releaseRef(r.fan);
    releaseRef(r.glow);
    releaseRef(r.noiseTexture);
    releaseRef(r.shield);
    releaseRef(r.rainbowImage);
}
