#include "scene/RenderQueue.h"

#include "scene/Camera.h"
#include "scene/Pool_local.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue_local.h"
#include "scene/SceneNode.h"

#include <utility>

RenderState* gCurrentRenderState = nullptr;
std::uint32_t gRenderFlags = 0;
ColorRGBA gGlobalTint = kNoTint;
RenderMaterial* gSecondPassMaterials[16] = {};
bool gKeepDepthMode = false;
Camera* gCameraStack = nullptr;

namespace renderqueue {

QueueBucket* gOpaqueList = nullptr;
QueueBucket* gSortedList = nullptr;
QueueBucket* gAdditiveList = nullptr;

} // namespace renderqueue

using namespace renderqueue;

namespace {

// Which list each live bucket is on, kept beside the bucket. A material's bucket field names the
// first of its per-material buckets this frame; that bucket's tag names the material's bucket on
// the other per-material list, once it has one, so a material queued on both lists has one bucket
// on each.
struct BucketTag {
    QueueBucket bucket;
    List list;
    QueueBucket* otherList = nullptr;
};

using StatePool = scenepool::BlockPool<sizeof(RenderState), 64>;
using BucketPool = scenepool::BlockPool<sizeof(BucketTag), 32>;
using EntryPool = scenepool::BlockPool<sizeof(QueueEntry), 64>;

StatePool& statePool() {
    static StatePool* pool = new StatePool;
    return *pool;
}
BucketPool& bucketPool() {
    static BucketPool* pool = new BucketPool;
    return *pool;
}
EntryPool& entryPool() {
    static EntryPool* pool = new EntryPool;
    return *pool;
}

// Every state pushed since the last flush, newest first.
RenderState* gFrameStates = nullptr;
// The global override material (not retained).
RenderMaterial* gOverrideMaterial = nullptr;

// What flushOpaque kept for flushHeld: the blended lists and the states their entries (and
// the opaque entries already drawn) were queued in. Held additive buckets are unhooked from
// their materials while held, so that a material queued again meanwhile gets a bucket of the
// frame in between.
struct HeldLists {
    QueueBucket* sorted = nullptr;
    QueueBucket* additive = nullptr;
    RenderState* states = nullptr;
    bool any() const { return sorted || additive || states; }
};
HeldLists gHeld;

QueueBucket* newBucket(RenderMaterial* material, List list) {
    BucketTag* const tag = new (bucketPool().take()) BucketTag{QueueBucket{}, list, nullptr};
    tag->bucket.material = retainRef(material);
    return &tag->bucket;
}

BucketTag* tagOf(QueueBucket* bucket) {
    return reinterpret_cast<BucketTag*>(bucket);
}

// The material's bucket on a per-material list (opaque or additive), made at the list's front
// on first use this frame.
QueueBucket* materialBucket(RenderMaterial* material, List list, QueueBucket*& head) {
    QueueBucket* const first = material->bucket;
    if (first && tagOf(first)->list == list) {
        return first;
    }
    if (first && tagOf(first)->otherList) {
        return tagOf(first)->otherList;
    }
    QueueBucket* const bucket = newBucket(material, list);
    bucket->next = head;
    head = bucket;
    if (first) {
        tagOf(first)->otherList = bucket;
    } else {
        material->bucket = bucket;
    }
    return bucket;
}

// A bucket of its own for one blended item, in the sorted list: farthest first, and after the
// buckets of equal depth that arrived before it.
QueueBucket* sortedBucket(RenderMaterial* material, float depth) {
    QueueBucket* const bucket = newBucket(material, List::Sorted);
    bucket->depth = depth;
    QueueBucket** link = &gSortedList;
    while (*link && !((*link)->depth < depth)) {
        link = &(*link)->next;
    }
    bucket->next = *link;
    *link = bucket;
    return bucket;
}

float viewDepth(const RenderState* state) {
    if (!state || !gCameraStack) {
        return 0.0f;
    }
    const Transform& camera = gCameraStack->transform;
    const Vec3 d = vec3Sub(state->world.translation, camera.translation);
    const Vec3 forward{camera.rotation.m[6], camera.rotation.m[7], camera.rotation.m[8]};
    return vec3Dot(d, forward);
}

// Drops a list without drawing it (no backend can draw it).
void discardList(QueueBucket*& head) {
    while (head) {
        QueueBucket* const bucket = head;
        head = bucket->next;
        freeEntries(*bucket);
        freeBucket(bucket);
    }
}

void freeFrameStates() {
    while (gFrameStates) {
        RenderState* const state = gFrameStates;
        gFrameStates = state->frameNext;
        for (LightRecord*& record : state->lights) {
            if (record) {
                record->release();
                record = nullptr;
            }
        }
        state->~RenderState();
        statePool().give(state);
    }
    gCurrentRenderState = nullptr;
}

} // namespace

namespace renderqueue {

void freeEntry(QueueEntry* entry) {
    releaseRef(entry->primitive);
    entry->~QueueEntry();
    entryPool().give(entry);
}

void freeEntries(QueueBucket& bucket) {
    for (QueueEntry* entry = bucket.entries; entry;) {
        QueueEntry* const following = entry->next;
        freeEntry(entry);
        entry = following;
    }
    bucket.entries = nullptr;
}

void freeBucket(QueueBucket* bucket) {
    RenderMaterial* material = bucket->material;
    BucketTag* const tag = tagOf(bucket);
    if (material && material->bucket) {
        // The material keeps naming whichever of its buckets is left.
        if (material->bucket == bucket) {
            material->bucket = tag->otherList;
        } else if (tagOf(material->bucket)->otherList == bucket) {
            tagOf(material->bucket)->otherList = nullptr;
        }
    }
    releaseRef(material);
    tag->~BucketTag();
    bucketPool().give(tag);
}

RenderMaterial* secondPassOf(const RenderMaterial& material) {
    const int pass = int(material.flags >> kMaterialSecondPassShift);
    return pass != 0 ? gSecondPassMaterials[pass] : nullptr;
}

namespace {

// Depth modes of the passes: test and writes on; writes off.
constexpr std::uint32_t kDepthSolid = 16;
constexpr std::uint32_t kDepthNoWrite = 8;

void setDepthMode(Renderer& renderer, std::uint32_t mode) {
    if (!gKeepDepthMode) {
        renderer.setDepthMode(mode);
    }
}

} // namespace

void drawLists(Renderer& renderer, void (*loadCamera)(),
               void (*drawList)(Renderer& renderer, QueueBucket*& head)) {
    setDepthMode(renderer, kDepthSolid);
    loadCamera();
    drawList(renderer, gOpaqueList);
    setDepthMode(renderer, kDepthNoWrite);
    drawList(renderer, gSortedList);
    setDepthMode(renderer, kDepthNoWrite);
    drawList(renderer, gAdditiveList);
    loadCamera();
    setDepthMode(renderer, kDepthSolid);
}

} // namespace renderqueue

// ---- states -------------------------------------------------------------------------------

RenderState* RenderQueue::push() {
    RenderState* const state = new (statePool().take()) RenderState;
    state->frameNext = gFrameStates;
    gFrameStates = state;
    state->parent = gCurrentRenderState;
    if (RenderState* const parent = state->parent) {
        state->world = parent->world;
        state->vertexBuffers = parent->vertexBuffers;
        state->vertexBufferCount = parent->vertexBufferCount;
        state->overrideMaterial = parent->overrideMaterial;
    } else {
        state->overrideMaterial = gOverrideMaterial;
    }
    state->flags = gRenderFlags;
    state->tint = gGlobalTint;
    gCurrentRenderState = state;
    return state;
}

void RenderQueue::pop() {
    if (!gCurrentRenderState) {
        return;
    }
    gCurrentRenderState = gCurrentRenderState->parent;
    if (gCurrentRenderState) {
        gOverrideMaterial = gCurrentRenderState->overrideMaterial;
    }
}

RenderMaterial* RenderQueue::setOverrideMaterial(RenderMaterial* material) {
    RenderMaterial* const previous = gOverrideMaterial;
    gOverrideMaterial = material;
    if (gCurrentRenderState) {
        gCurrentRenderState->overrideMaterial = material;
    }
    return previous;
}

RenderMaterial* RenderQueue::overrideMaterial() { return gOverrideMaterial; }

int RenderQueue::liveStates() { return statePool().inUse(); }

int RenderQueue::queuedEntries() { return entryPool().inUse(); }

// ---- enqueue ------------------------------------------------------------------------------

void RenderQueue::enqueue(const GeometryItem& item) {
    RenderState* const state = gCurrentRenderState;
    RenderMaterial* const material =
        state && state->overrideMaterial ? state->overrideMaterial : item.material;
    if (!material || !item.primitive || (material->flags & kMaterialNeverDrawn)) {
        return;
    }
    const std::uint32_t flags = material->flags;
    const bool globalAlpha = (gRenderFlags & kStateGlobalAlpha) != 0;
    QueueBucket* bucket = nullptr;
    if (!(flags & kMaterialBlended) && !globalAlpha) {
        bucket = materialBucket(material, List::Opaque, gOpaqueList);
    } else if (flags & kMaterialAdditive) {
        bucket = materialBucket(material, List::Additive, gAdditiveList);
    } else if (flags & kMaterialAlphaTest) {
        bucket = materialBucket(material, List::Opaque, gOpaqueList);
    } else {
        bucket = sortedBucket(material, viewDepth(state));
    }
    QueueEntry* const entry = new (entryPool().take()) QueueEntry;
    entry->primitive = retainRef(item.primitive);
    entry->state = state;
    entry->next = bucket->entries;
    bucket->entries = entry;
}

// ---- flush --------------------------------------------------------------------------------

void RenderQueue::flushFrame() {
    const ColorRGBA savedTint = gGlobalTint;
    lightsOff();
    if (Renderer::currentKind() == kRendererKindOpenGL) {
        flushGL();
    } else if (Renderer::currentKind() == kRendererKindD3D8) {
        flushD3D8();
    }
    // Renderers without a 3D backend drop whatever was queued undrawn.
    discardList(gOpaqueList);
    discardList(gSortedList);
    discardList(gAdditiveList);
    freeFrameStates();
    lightsOff();
    if (Renderer* const renderer = Renderer::current()) {
        renderer->setAlphaTest(2, 1);
    }
    gGlobalTint = savedTint;
    gKeepDepthMode = false;
}

void RenderQueue::flushOpaque() {
    flushHeld();
    HeldLists held;
    held.sorted = std::exchange(gSortedList, nullptr);
    held.additive = std::exchange(gAdditiveList, nullptr);
    // The held buckets leave their materials' opaque buckets behind: the flush below frees
    // those and must not hand a material a held bucket through them.
    for (QueueBucket* b = held.additive; b; b = b->next) {
        tagOf(b)->otherList = nullptr;
    }
    // The opaque entries still reach their states through themselves; the flush frees none.
    held.states = std::exchange(gFrameStates, nullptr);
    flushFrame();
    // The opaque buckets are gone now: no material names a held bucket through them.
    for (QueueBucket* b = held.additive; b; b = b->next) {
        if (b->material->bucket == b) {
            b->material->bucket = nullptr;
        }
    }
    gHeld = held;
}

void RenderQueue::flushHeld() {
    if (!gHeld.any()) {
        return;
    }
    if (gOpaqueList || gSortedList || gAdditiveList || gFrameStates) {
        flushFrame();
    }
    const HeldLists held = std::exchange(gHeld, HeldLists{});
    gSortedList = held.sorted;
    gAdditiveList = held.additive;
    for (QueueBucket* b = held.additive; b; b = b->next) {
        b->material->bucket = b;
    }
    gFrameStates = held.states;
    flushFrame();
}

// ---- global modifiers ---------------------------------------------------------------------

int setGlobalAlpha(std::uint8_t a) {
    if (a > 253) {
        gRenderFlags &= ~kStateGlobalAlpha;
        return a;
    }
    gRenderFlags = (gRenderFlags & ~kStateAlphaMask) | a | kStateGlobalAlpha;
    return a | int(kStateGlobalAlpha);
}

ColorRGBA setGlobalTint(ColorRGBA colour) {
    const ColorRGBA previous = gGlobalTint;
    gGlobalTint = colour;
    if (colour == kNoTint) {
        gRenderFlags &= ~kStateTint;
    } else {
        gRenderFlags |= kStateTint;
    }
    return previous;
}

void resetDrawState(const ClipRect& /*windowRect*/) {
    gRenderFlags = 0;
    gGlobalTint = kNoTint;
}

// ---- 3D view ------------------------------------------------------------------------------

void begin3DView(os::NativeWindow* /*window*/, ColorRGBA clearColour, std::uint32_t clearFlags) {
    Renderer* const renderer = Renderer::current();
    if (!renderer) {
        return;
    }
    if (renderer->kind() == kRendererKindOpenGL) {
        beginViewGL(*renderer);
    }
    renderer->clear(clearColour, clearFlags);
    renderer->setCullMode(2);
}

void pushCamera(Camera* camera) {
    camera->next = gCameraStack;
    gCameraStack = camera;
    if (Renderer::currentKind() == kRendererKindOpenGL) {
        camera->applyGL();
    } else if (Renderer::currentKind() == kRendererKindD3D8) {
        camera->applyD3D8();
        Renderer::current()->resetAndClear(0, 0);
    }
}

void pushCameraAndClear(Camera* camera, ColorRGBA colour, std::uint32_t flags) {
    pushCamera(camera);
    if (Renderer* const renderer = Renderer::current()) {
        renderer->resetAndClear(colour, flags);
    }
}

void flush3DView() {
    RenderQueue::flushHeld();
    RenderQueue::flushFrame();
    if (Camera* const top = gCameraStack) {
        gCameraStack = top->next;
        top->next = nullptr;
    }
    freeFrameStates();
    if (Renderer* const renderer = Renderer::current()) {
        renderer->endView();
    }
}

void return2DView() {
    if (Renderer* const renderer = Renderer::current()) {
        renderer->setDepthMode(16);
        renderer->begin2D();
    }
}
