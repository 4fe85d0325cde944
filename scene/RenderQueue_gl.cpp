// The OpenGL flush of the render queue.

#include <GL/gl.h>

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
        gCameraStack->applyGL();
    }
}

// Lights and model-view matrix of an entry's state, for material.
void loadState(Renderer& renderer, const RenderState& state, const RenderMaterial& material) {
    if (material.flags & kMaterialLit) {
        renderer.enableLighting();
        applyLights(state.lights);
        renderer.setAmbient(state.ambient);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(state.matrix.m);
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
        material.prepareDrawGL(*entry->primitive);
        entry->primitive->drawGL();
        if (state) {
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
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
    RenderMaterial* bound = nullptr;
    while (head) {
        QueueBucket* const bucket = head;
        head = bucket->next;
        RenderMaterial* const material = bucket->material;
        if (bound && bound != material) {
            bound->unbindGL();
        }
        material->bindGL();
        bound = material;

        RenderMaterial* const second = secondPassOf(*material);
        drawEntries(renderer, *bucket, *material, !second);
        if (second) {
            if (second != material) {
                material->unbindGL();
                second->bindGL();
                drawEntries(renderer, *bucket, *second, true);
                second->unbindGL();
                bound = nullptr;
            } else {
                // A material that names itself as its second pass is drawn once; its entries
                // still go back to their pool.
                freeEntries(*bucket);
            }
        }
        freeBucket(bucket);
    }
    if (bound) {
        bound->unbindGL();
    }
}

} // namespace

void flushGL() {
    Renderer* const renderer = Renderer::current();
    if (!renderer) {
        return;
    }
    drawLists(*renderer, loadCamera, drawList);
}

void beginViewGL(const Renderer& renderer) {
    const GLsizei w = GLsizei(renderer.width);
    const GLsizei h = GLsizei(renderer.height);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
}

} // namespace renderqueue
