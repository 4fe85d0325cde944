#pragma once

#include <cstdint>

#include "core/Math.h"
#include "platform/Renderer.h"
#include "scene/Lights.h"

class Camera;
class Primitive;
class RenderMaterial;
class VertexBuffer;
struct GeometryItem;

namespace os {
struct NativeWindow;
}

// RenderState::flags and gRenderFlags bits.
constexpr std::uint32_t kStateAlphaMask = 0xFF;       // the global alpha byte
constexpr std::uint32_t kStateGlobalAlpha = 0x100;    // global alpha on
constexpr std::uint32_t kStateTint = 0x400;           // tint on
constexpr std::uint32_t kStateLightsTaken = 0x10000;  // the state took its lights

// gGlobalTint value meaning "no tint".
constexpr ColorRGBA kNoTint = 0x80000000u;

// The drawing state of one drawn transform node (or camera, or morph node). States live from
// their push to the next flush; they come from a free list refilled 64 at a time.
struct RenderState {
    Mat4 matrix;                 // model-view relative to the current camera (OpenGL loads it)
    Transform world;             // world transform of the node
    RenderState* parent = nullptr; // the state current at the push
    // Buffers replacing those of morphable primitives below a morph node, or null; the table
    // has vertexBufferCount entries.
    VertexBuffer* const* vertexBuffers = nullptr;
    std::uint16_t vertexBufferCount = 0;
    std::uint32_t flags = 0;     // kState*
    ColorRGBA tint = kNoTint;    // tint colour when kStateTint is set
    RenderMaterial* overrideMaterial = nullptr; // replaces every item's material, or null
    LightRecord* lights[kDeviceLightSlots] = {}; // one reference each, or null
    ColorRGBA ambient = 0;       // ambient of the light set that supplied the lights
    RenderState* frameNext = nullptr; // link of the frame's list of pushed states
};

// Bucket of one material in one of the three lists of a frame. Pooled (32 at a time).
struct QueueEntry;
struct QueueBucket {
    RenderMaterial* material = nullptr; // retained
    QueueEntry* entries = nullptr;      // newest first
    QueueBucket* next = nullptr;
    float depth = 0.0f;                 // sorted list only: distance along the view axis
};

// One queued primitive with the state it was queued in. Pooled (64 at a time).
struct QueueEntry {
    Primitive* primitive = nullptr;     // retained
    RenderState* state = nullptr;       // null when queued outside any state
    QueueEntry* next = nullptr;
};

// The per-frame render queue: a set of global operations over global state (no queue object).
// Main thread only.
class RenderQueue {
public:
    RenderQueue() = delete;

    // Takes a state, links it into the frame, makes it current. With a parent state it copies
    // the parent's world transform, vertex-buffer table and override material; without one the
    // table is null and the override material is the global one. The matrix starts as the
    // identity; flags = gRenderFlags, tint = gGlobalTint, no lights. Returns the new state.
    static RenderState* push();
    // The parent becomes current (and, when there is one, its override material the global
    // one). The state stays in the frame until the flush.
    static void pop();
    // Queues a geometry item with the current state. The material is the state's override
    // material when there is one, else the item's; items without a material or primitive, and
    // materials with kMaterialNeverDrawn, are not queued. The bucket, by the material's flags and
    // the global alpha (gRenderFlags):
    // - not blended and global alpha off: the material's bucket on the opaque list;
    // - else additive: the material's bucket on the additive list;
    // - else alpha-tested: the material's bucket on the opaque list;
    // - else a bucket of its own on the sorted list, by depth = (state position - camera
    //   position) . camera forward axis (0 without a state or camera), farthest first, after
    //   buckets of equal depth.
    // A material's bucket is made at the front of its list on first use in the frame; the entry
    // goes to the front of the bucket (so the later-queued item is drawn first). The primitive
    // and the material are retained until the flush.
    static void enqueue(const GeometryItem& item);
    // Sets the global override material (not retained) and, when a state is current, that
    // state's; returns the previous global one.
    static RenderMaterial* setOverrideMaterial(RenderMaterial* material);
    static RenderMaterial* overrideMaterial();
    // Draws everything queued through the current backend in three passes: the opaque list
    // with depth mode 16 (test and writes on), the sorted list and then the additive list with
    // depth mode 8 (writes off), with the top camera loaded before and after and depth mode 16
    // at the end. Each bucket binds its material once; a material whose top flag nibble names a
    // gSecondPassMaterials entry draws its entries again with that material. Lit materials load
    // each entry's lights. Then the frame's states, buckets and entries are freed (a renderer
    // without a 3D backend drops them undrawn), the device lights are switched off, the alpha
    // test is set to (2, 1) and the global tint kept. A caller that wants its own depth mode
    // sets gKeepDepthMode first: no depth mode is set then, and the flag is clear after.
    static void flushFrame();
    // Draws the opaque list as flushFrame does and holds the sorted and additive lists, with
    // every state queued so far, for flushHeld: flushes in between start from an empty queue and
    // leave the held items alone. Lets a backdrop be drawn behind the opaque surfaces (so only
    // the pixels they leave uncovered are shaded) and still under the blended ones. Anything
    // held already is drawn first.
    static void flushOpaque();
    // Draws what flushOpaque held, as the rest of that flush (sorted list, then additive), with
    // the top camera loaded before and after; anything queued since is flushed before it.
    // Nothing when nothing is held. flush3DView calls it, so a view leaves nothing held.
    static void flushHeld();

    // Counters for tests and benchmarks: states pushed and not yet freed, and queued entries
    // not yet drawn.
    static int liveStates();
    static int queuedEntries();
};

// The current state, null outside a node's draw and outside the flush.
extern RenderState* gCurrentRenderState;
// Alpha byte, kStateGlobalAlpha, kStateTint: copied into every new state.
extern std::uint32_t gRenderFlags;
// kNoTint or the tint: copied into every new state.
extern ColorRGBA gGlobalTint;
// Second-pass materials by a material's top flag nibble (entries 1..15; entry 0 unused); not
// retained.
extern RenderMaterial* gSecondPassMaterials[16];
// While set, the flush leaves the depth mode as its caller set it; every flush clears it.
extern bool gKeepDepthMode;
// Top of the camera stack (linked through Camera::next).
extern Camera* gCameraStack;

// a above 253 switches the global alpha off and returns a; otherwise the alpha byte becomes a,
// the global alpha on, and a | 0x100 is returned.
int setGlobalAlpha(std::uint8_t a);
// Stores the tint (kNoTint switches it off); returns the previous one.
ColorRGBA setGlobalTint(ColorRGBA colour);
// gRenderFlags 0, no tint. The rectangle has no effect.
void resetDrawState(const ClipRect& windowRect);
// Starts a 3D view: OpenGL sets viewport and scissor to the whole surface (scissor on); then
// Renderer::clear (clearColour, clearFlags) and cull mode 2. The window has no effect.
void begin3DView(os::NativeWindow* window, ColorRGBA clearColour, std::uint32_t clearFlags);
// Puts camera on top of gCameraStack and loads it into the device.
void pushCamera(Camera* camera);
// pushCamera, then Renderer::resetAndClear (colour, flags).
void pushCameraAndClear(Camera* camera, ColorRGBA colour, std::uint32_t flags);
// RenderQueue::flushHeld and flushFrame; pops the camera stack (clearing the popped camera's
// next); frees any states pushed since; Renderer::endView.
void flush3DView();
// Depth mode 16 (test on, writes on), then Renderer::begin2D.
void return2DView();
