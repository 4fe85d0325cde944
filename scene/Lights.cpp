/*
 * Keeps a stack of light sets and carries their lights to the device in two steps. takeLights
 * refreshes the top set's lights and stores their records in the current render state; applyLights
 * later compares such a list with the device slots and changes only the slots that differ. Records
 * are shared by reference count, so a state can go on holding an old record after its light has
 * built a new one. The stack and the device slots are plain globals without a lock.
 */
#include "scene/Lights.h"

#include <cmath>

#include "scene/Pool_local.h"
#include "scene/RenderQueue.h"

LightRecord* gDeviceLights[kDeviceLightSlots] = {};
std::uint32_t gLightFlags = 0;

namespace {

using LightSetPool = scenepool::BlockPool<sizeof(LightSet), 8>;

LightSetPool& lightSetPool() {
    // The pool is never deleted, so sets can still be given back while static objects are being
    // destroyed.
    static LightSetPool* pool = new LightSetPool;
    return *pool;
}

LightSet* gTopLightSet = nullptr;

} // namespace

void LightRecord::release() {
    if (--refCount == 0) {
        delete this;
    }
}

DirectionalLight::~DirectionalLight() {
    if (record) {
        record->release();
        record = nullptr;
    }
}

void DirectionalLight::setDirection(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    direction = Vec3{x / length, y / length, z / length};
    flags |= kLightChanged;
}

bool DirectionalLight::refresh(const Transform& /*world*/) {
    if (flags & kLightOff) {
        return false;
    }
    // An owner that writes colour or specularFactor directly must also set kLightChanged, or the
    // old record stays in use.
    if (record && !(flags & kLightChanged)) {
        return true;
    }
    if (record) {
        record->release();
    }
    // A change makes a new record instead of editing the old one: applyLights compares pointers
    // only, so an edit in place would never reach a device slot that already shows the record.
    record = new LightRecord;
    DeviceLight& light = record->light;
    light.type = 3;
    light.diffuse[0] = red;
    light.diffuse[1] = green;
    light.diffuse[2] = blue;
    light.diffuse[3] = 1.0f;
    if (specularFactor > 0.0f) {
        light.specular[0] = specularFactor * red;
        light.specular[1] = specularFactor * green;
        light.specular[2] = specularFactor * blue;
        light.specular[3] = 1.0f;
    }
    light.direction = direction;
    flags &= ~kLightChanged;
    return true;
}

LightSet* topLightSet() { return gTopLightSet; }

void pushLightSet() {
    // The pool deals in raw memory, so a set is built by placement new here and destroyed by hand
    // before give.
    LightSet* const set = new (lightSetPool().take()) LightSet;
    set->below = gTopLightSet;
    gTopLightSet = set;
}

DirectionalLight** popLightSet() {
    if (!gTopLightSet) {
        return nullptr;
    }
    // The bottom set stays, so once a set has been pushed, only clearLightSets empties the stack.
    if (gTopLightSet->below) {
        LightSet* const old = gTopLightSet;
        gTopLightSet = old->below;
        old->~LightSet();
        lightSetPool().give(old);
    }
    return gTopLightSet->lights;
}

void clearLightSets() {
    while (gTopLightSet) {
        LightSet* const old = gTopLightSet;
        gTopLightSet = old->below;
        old->~LightSet();
        lightSetPool().give(old);
    }
}

void setAmbientLight(ColorRGBA colour) {
    if (!gTopLightSet) {
        pushLightSet();
    }
    gTopLightSet->ambient = colour;
}

DirectionalLight* addLight(DirectionalLight* light, int n) {
    if (!gTopLightSet) {
        pushLightSet();
    }
    DirectionalLight** const slots = gTopLightSet->lights;
    if (n >= 1 && n < kLightSetSlots) {
        DirectionalLight* const previous = slots[n];
        slots[n] = light;
        return previous;
    }
    for (int i = 0; i < kLightSetSlots; ++i) {
        if (!slots[i]) {
            slots[i] = light;
            return nullptr;
        }
    }
    // All eight slots are taken. The light in slot 0 is dropped from the set, and the null result
    // does not tell the caller so.
    slots[0] = light;
    return nullptr;
}

DirectionalLight* removeLight(DirectionalLight* light) {
    if (!gTopLightSet) {
        return nullptr;
    }
    for (DirectionalLight*& slot : gTopLightSet->lights) {
        if (slot == light) {
            slot = nullptr;
            return light;
        }
    }
    return nullptr;
}

void takeLights(const Transform& world) {
    RenderState* const state = gCurrentRenderState;
    if (!gTopLightSet || !state) {
        return;
    }
    int taken = 0;
    for (DirectionalLight* light : gTopLightSet->lights) {
        if (taken == kDeviceLightSlots) {
            break;
        }
        if (light && light->refresh(world)) {
            // The state takes its own reference, beside the one the light keeps, before its old
            // record in this slot is let go.
            light->record->retain();
            if (state->lights[taken]) {
                state->lights[taken]->release();
            }
            state->lights[taken++] = light->record;
        }
    }
    // Slots beyond the lights taken are emptied, so nothing stays from an earlier use of the
    // state.
    for (; taken < kDeviceLightSlots; ++taken) {
        if (state->lights[taken]) {
            state->lights[taken]->release();
            state->lights[taken] = nullptr;
        }
    }
    state->ambient = gTopLightSet->ambient;
}

void applyLights(LightRecord* const* requested) {
    if (!gTopLightSet) {
        pushLightSet();
    }
    if (!requested) {
        return;
    }
    Renderer* const renderer = Renderer::current();
    gLightFlags = 0;
    // done[r] marks a request that a device slot already meets. Each request is matched once, so a
    // record requested twice can fill two slots. Example: the device holds A, B and the request is
    // B, C. A is switched off, B stays in slot 1 and marks request 0, and then C goes to slot 0.
    bool done[kDeviceLightSlots] = {};
    for (int slot = 0; slot < kDeviceLightSlots; ++slot) {
        LightRecord* const record = gDeviceLights[slot];
        if (!record) {
            continue;
        }
        bool wanted = false;
        for (int r = 0; r < kDeviceLightSlots; ++r) {
            if (!done[r] && requested[r] == record) {
                done[r] = true;
                wanted = true;
                break;
            }
        }
        if (!wanted) {
            // Switched off at once, so a light nobody asked for never lights the next draw.
            record->release();
            gDeviceLights[slot] = nullptr;
            if (renderer) {
                renderer->disableLight(slot);
            }
        }
    }
    int nextRequest = 0;
    for (int slot = 0; slot < kDeviceLightSlots; ++slot) {
        if (gDeviceLights[slot]) {
            gLightFlags |= kLightFlagSet;
        } else {
            // nextRequest only moves forward, since a request that is done or null never needs
            // another look.
            while (nextRequest < kDeviceLightSlots &&
                   (done[nextRequest] || !requested[nextRequest])) {
                ++nextRequest;
            }
            if (nextRequest < kDeviceLightSlots) {
                LightRecord* const record = requested[nextRequest];
                done[nextRequest++] = true;
                record->retain();
                gDeviceLights[slot] = record;
                gLightFlags |= kLightFlagSet;
                if (renderer) {
                    renderer->setLight(slot, record->light);
                }
            }
        }
        // Specular alpha is 1 only in records built with a factor above 0, so it serves as the
        // test for a highlight.
        if (gDeviceLights[slot] && gDeviceLights[slot]->light.specular[3] > 0.0f) {
            gLightFlags |= kLightFlagSpecular;
        }
    }
}

void lightsOff() {
    Renderer* const renderer = Renderer::current();
    for (int slot = 0; slot < kDeviceLightSlots; ++slot) {
        // Each slot is switched off on the renderer even when no record is held for it.
        if (renderer) {
            renderer->disableLight(slot);
        }
        if (gDeviceLights[slot]) {
            gDeviceLights[slot]->release();
            gDeviceLights[slot] = nullptr;
        }
    }
    gLightFlags = 0;
    if (renderer) {
        renderer->setAmbient(0xFFFFFFFF);
    }
}

void resetLights() {
    clearLightSets();
    lightsOff();
}
