// The Direct3D 8 flush of the render queue.

#include "os/d3d8/Device.h"
#include "render/D3D8Renderer.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue_local.h"

namespace renderqueue {

namespace {

void loadCamera() {
    gCurrentRenderState = nullptr;
    if (gCameraStack) {
        gCameraStack->applyD3D8();
    }
}

// Lights and world transform of an entry's state, for material.
void loadState(Renderer& renderer, const RenderState& state, const RenderMaterial& material) {
    if (material.flags & kMaterialLit) {
        applyLights(state.lights);
        renderer.setAmbient(state.ambient);
    }
    Mat4 world;
    transformToMatrix(world, state.world);
    gD3DDevice->setTransform(os::d3d8::TransformSlot::World, world);
}

// Draws every entry of bucket with material; with release the entries are freed as they go and
// the bucket is left empty.
void drawEntries(Renderer& renderer, QueueBucket& bucket, RenderMaterial& material,
                 bool release) {
    for (QueueEntry* entry = bucket.entries; entry;) {
        QueueEntry* const following = entry->next;
        RenderState* const state = entry->state;
        if (state) {
            loadState(renderer, *state, material);
        }
        gCurrentRenderState = state;
        material.prepareDrawD3D8(*entry->primitive);
        entry->primitive->drawD3D8();
        if (release) {
            freeEntry(entry);
        }
        entry = following;
    }
    if (release) {
        bucket.entries = nullptr;
    }
}

void drawList(Renderer& renderer, QueueBucket*& head) {
    while (head) {
        QueueBucket* const bucket = head;
        head = bucket->next;
        RenderMaterial* const material = bucket->material;
        material->bindD3D8();

        RenderMaterial* const second = secondPassOf(*material);
        drawEntries(renderer, *bucket, *material, !second);
        if (second) {
            if (second != material) {
                second->bindD3D8();
                drawEntries(renderer, *bucket, *second, true);
            } else {
                // A material that names itself as its second pass is drawn once; its entries
                // still go back to their pool.
                freeEntries(*bucket);
            }
        }
        freeBucket(bucket);
    }
}

} // namespace

void flushD3D8() {
    Renderer* const renderer = Renderer::current();
    if (!renderer || !gD3DDevice) {
        return;
    }
    drawLists(*renderer, loadCamera, drawList);
}

} // namespace renderqueue
