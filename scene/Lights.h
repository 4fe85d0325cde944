#pragma once

#include <cstdint>

#include "core/Math.h"
#include "platform/Renderer.h"

// A device light with a reference count; it starts at 1 (its maker holds it). Held by the light
// that built it, by every render state that took it and by the device slot that shows it.
struct LightRecord {
    std::int32_t refCount = 1;
    DeviceLight light;

    void retain() { ++refCount; }
    // Frees the record when the last reference goes.
    void release();
};

// DirectionalLight::flags bits.
constexpr std::uint32_t kLightChanged = 0x1; // the record must be rebuilt
constexpr std::uint32_t kLightOff = 0x2;     // never given to a state

// A directional light. The owner writes colour, specular factor and flags directly; the record
// is rebuilt on the next refresh after a change.
class DirectionalLight {
public:
    DirectionalLight() = default;

    float red = 1.0f; // 0..1
    float green = 1.0f;
    float blue = 1.0f;
    float specularFactor = 0.0f; // 0: no highlight
    std::uint32_t flags = kLightChanged;
    LightRecord* record = nullptr;     // one reference, or null
    Vec3 direction{0.0f, -1.0f, 0.0f}; // unit length, the way the light travels

    // Builds the record when needed: false when the light is off; true at once when it has a
    // record and has not changed; otherwise a new record of type 3 with diffuse (r, g, b, 1),
    // specular (factor r, factor g, factor b, 1) when the factor is above 0 (else all 0) and
    // the direction, and the changed flag cleared. The world transform is not used by
    // directional lights.
    virtual bool refresh(const Transform& world);
    // Releases the record.
    virtual ~DirectionalLight();

    // Stores (x, y, z) divided by its length and marks the light changed. Not for a zero vector.
    void setDirection(float x, float y, float z);

    DirectionalLight(const DirectionalLight&) = delete;
    DirectionalLight& operator=(const DirectionalLight&) = delete;
};

// Slots of a light set.
constexpr int kLightSetSlots = 8;
// Device light slots the scene uses, and lights a render state takes.
constexpr int kDeviceLightSlots = 4;

// Eight light slots (not retained), an ambient colour and the set below. Sets come from a free
// list refilled 8 at a time.
struct LightSet {
    DirectionalLight* lights[kLightSetSlots] = {};
    ColorRGBA ambient = 0x20202020;
    LightSet* below = nullptr;
};

// gLightFlags bits.
constexpr std::uint32_t kLightFlagSpecular = 0x1; // some set device light has a specular part
constexpr std::uint32_t kLightFlagSet = 0x2;      // some device light is set

// The records the device holds (one reference each), and what they are.
extern LightRecord* gDeviceLights[kDeviceLightSlots];
extern std::uint32_t gLightFlags;

// The top light set, null when the stack is empty.
LightSet* topLightSet();
// A new empty set on top.
void pushLightSet();
// Drops the top set unless it is the bottom one; returns the (new) top's slots, null when the
// stack is empty.
DirectionalLight** popLightSet();
// Every set goes back to the free list; the stack is empty.
void clearLightSets();
// The top set's ambient colour (a set is pushed first when the stack is empty).
void setAmbientLight(ColorRGBA colour);
// Puts light into slot n (1..7) of the top set and returns the light that was there; n = 0
// takes the first empty slot and returns null (slot 0 is replaced when all are taken). A set is
// pushed first when the stack is empty. n must lie in 0..7.
DirectionalLight* addLight(DirectionalLight* light, int n);
// Clears the first slot of the top set that holds light; returns light, or null when none did.
DirectionalLight* removeLight(DirectionalLight* light);
// The current render state takes up to four lights from the top set, in slot order, among the
// lights whose refresh succeeds (one reference each), and the set's ambient colour. Nothing
// without a set or without a current state.
void takeLights(const Transform& world);
// Gives the device the requested records (four, some null): device slots that hold a record
// not requested are emptied (the device light is switched off), requests not yet on the device
// take the free slots in order through Renderer::setLight, and gLightFlags is recomputed. A
// set is pushed first when the stack is empty; a null request array does nothing more.
void applyLights(LightRecord* const* requested);
// Switches off and empties every device slot, then sets the ambient colour to white.
void lightsOff();
// clearLightSets, then lightsOff.
void resetLights();
