#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "os/d3d8/Resources.h"
#include "os/d3d8/Types.h"

// The Direct3D-8-like device: fixed-function states, transforms, lights, a material, resources,
// scenes, clears and presents, drawn through OpenGL into the os/gl frame of kFrameWidth x
// kFrameHeight pixels (the back buffer). Made by Direct3D::createDevice.
//
// Threads. The device belongs to the thread that made it (the main thread): every call below
// runs there, except the create calls of resources, which any thread may make (and the
// resources' own calls, os/d3d8/Resources.h). No call from another thread reaches OpenGL; one
// that would is refused and counted (DeviceCounters::glCallsOffDeviceThread).
//
// Windows. The device window (PresentParameters::deviceWindow) must outlive the device, or be
// replaced through reset before the next present when it is destroyed (a full-screen switch).
//
// How it draws, in the terms of the calls below:
// - Transformed vertices (kFvfXyz) go through world, view and projection like row vectors
//   (v x World x View x Projection), into clip space with z from 0 (near) to w (far), then into
//   the viewport and its depth range. Camera space is left-handed, looking along +z. Clip x
//   and y from -1 to 1 span the viewport from edge to edge, as in OpenGL (no half-pixel shift,
//   so a 3D picture lines up with the OpenGL renderer's).
// - Pre-transformed vertices (kFvfXyzRhw) are pixels of the whole render target with pixel
//   centres at whole numbers, z the depth (0 near, 1 far, through the viewport's depth range).
//   They are clipped to the viewport, not mapped by it, and are never lit nor texture-
//   transformed. rhw is taken as the same for every vertex of a draw. An edge on a pixel centre
//   takes that pixel when it is a left or top edge, so a fill from (x, y) of w x h whole pixels
//   covers exactly those; an image quad placed half a pixel up and left of its pixels samples
//   its texels at their centres.
// - `clear` clears the viewport only.
// - Culling follows the winding as it appears on screen, for both kinds of vertices.
// - Colour: with lighting off, the vertex's diffuse colour or, without one, opaque white (the
//   material plays no part). With lighting on: the ambient, diffuse and emissive terms of the
//   material and the lights, where ambient and diffuse come from the vertex colour when
//   ColorVertex is on, the format has a diffuse colour and their source is kSourceColor1; the
//   lit alpha is the diffuse alpha. Without a normal in the format a lit vertex gets only its
//   ambient and emissive light. Specular light is added after texturing, when SpecularEnable
//   is on; without LocalViewer the viewer is far away along the camera's line of sight, so a
//   highlight lies where a surface's normal halves the angle between the light and the camera.
// - Lights are directional, given in world space; up to 8 are served.
// - Texture stage 0 modulates, selects or passes through the texture and diffuse colour;
//   without a texture set it passes the diffuse colour on. Texture coordinates are the
//   vertex's own or generated (camera-space normal or position), transformed by the stage's
//   texture matrix when kTextureTransformCount2 is set (see os/d3d8/Types.h for the padding of
//   each kind). Textures repeat; filters apply as set.
//
// Scene rules, as a real device enforces them and refused here with InvalidCall, each counted in
// DeviceCounters::sceneRuleViolations: a draw outside beginScene/endScene, beginScene inside a
// scene, endScene outside one, present or reset inside a scene.
//
// Loss. A device here is never lost by itself; simulateDeviceLoss makes it lost as a real one
// would be after a mode switch. While lost, draws and clears succeed but draw nothing, present
// reports DeviceLost, and testCooperativeLevel reports DeviceLost the chosen number of times,
// then DeviceNotReset until a reset succeeds. Reset refuses (InvalidCall) while any resource of
// the default pool lives, which is how a renderer that forgets to release its dynamic buffers is
// caught; managed resources survive a reset and are uploaded again when next drawn.
//
// Every call refused with InvalidCall counts in DeviceCounters::invalidCalls, but the scene-rule
// violations and the calls from another thread, which have counters of their own.
namespace os {
struct GLContext;
} // namespace os

namespace os::d3d8 {

class Direct3D;
namespace detail {
struct Registry;
struct GLCalls;
struct GLShadow;
} // namespace detail

struct DeviceCounters {
    std::uint64_t sceneRuleViolations = 0;
    std::uint64_t invalidCalls = 0; // InvalidCall results other than scene-rule violations
    std::uint64_t glCallsOffDeviceThread = 0;
    std::uint64_t draws = 0;    // draws that reached OpenGL
    std::uint64_t presents = 0; // presents that showed a frame
};

// One vertex of a draw as the capture hook sees it: every part the format lacks is 0, but rhw
// (1 for transformed vertices) and the diffuse colour (0xFFFFFFFF without one).
struct CapturedVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    Vec3 normal;
    std::uint32_t diffuse = 0xFFFFFFFF;
    float u = 0.0f;
    float v = 0.0f;
};

// One accepted draw: its vertices in the order drawn (indices resolved).
struct CapturedDraw {
    PrimitiveType type = PrimitiveType::TriangleList;
    std::uint32_t fvf = 0;
    std::uint32_t primitiveCount = 0;
    std::vector<CapturedVertex> vertices;
};
using DrawCaptureHook = std::function<void(const CapturedDraw&)>;

class Device {
public:
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    // Frees the OpenGL context and every OpenGL object; resources still referenced elsewhere
    // keep their data and become safe to release later from any thread.
    ~Device();

    // --- Cooperative level, reset, present -------------------------------------------------

    // Ok, or DeviceLost / DeviceNotReset while lost (see Loss above).
    Result testCooperativeLevel();
    // Resets the device with params (validated as by Direct3D::createDevice; the window may be
    // a new one). Every state, transform, light, material, binding and the viewport go back to
    // their defaults; managed resources are uploaded again when next drawn; the loss is over.
    // InvalidCall while a default-pool resource lives, inside a scene, or for bad params;
    // DeviceLost while the device still reports lost; NotAvailable when the window or frame
    // cannot take the back-buffer format.
    Result reset(const PresentParameters& params);
    // Shows the back buffer in window (null: the device window) and keeps it as the front
    // buffer for getFrontBuffer; the back buffer keeps its contents. DeviceLost while lost;
    // InvalidCall inside a scene or when the window cannot be drawn to.
    Result present(NativeWindow* window);

    // --- Scenes and clearing ---------------------------------------------------------------

    Result beginScene();
    Result endScene();
    // Clears the viewport's part of the render target to colour (0xAARRGGBB, kClearTarget)
    // and of the depth buffer to z (0..1, kClearZBuffer), whatever the write states say.
    // kClearStencil is accepted and does nothing (the frame keeps no stencil). InvalidCall for
    // flags 0 or other bits, kClearZBuffer without a depth buffer, or z outside 0..1.
    Result clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil);

    // --- States ----------------------------------------------------------------------------

    // A viewport inside the render target, 0 <= minZ <= maxZ <= 1; a width or height of 0
    // draws and clears nothing. InvalidCall otherwise.
    Result setViewport(const Viewport& viewport);
    const Viewport& viewport() const { return m_viewport; }
    // The values each state takes are listed in os/d3d8/Types.h; InvalidCall for others.
    Result setRenderState(RenderState state, std::uint32_t value);
    std::uint32_t renderState(RenderState state) const;
    // Stage 0 only (others: InvalidCall); values as listed in os/d3d8/Types.h.
    Result setTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value);
    std::uint32_t textureStageState(TextureStageState state) const;
    // Sets the texture of stage 0 to 7 (null unsets it); the device holds a reference while it
    // is set. Only stage 0 draws.
    Result setTexture(std::uint32_t stage, Texture* texture);
    // Row-vector 4 x 4 matrices; Texture0 is stage 0's texture matrix.
    Result setTransform(TransformSlot slot, const Mat4& matrix);
    Result setMaterial(const Material& material);
    // Light index 0 to 7: a directional light with a non-zero direction (InvalidCall
    // otherwise). A light enabled without ever being set is white, along +z.
    Result setLight(std::uint32_t index, const Light& light);
    Result lightEnable(std::uint32_t index, bool enable);

    // --- Vertex input and drawing ------------------------------------------------------------

    // Stream 0 only. stride: bytes from one vertex to the next, at least the vertex format's
    // size when drawn. Null unsets it. The device holds a reference while it is set.
    Result setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride);
    // The vertex format of later draws: one of the supported codes (os/d3d8/Types.h).
    Result setVertexFormat(std::uint32_t fvf);
    // Index buffer of later indexed draws; index i draws vertex baseVertex + i. Null unsets.
    Result setIndices(IndexBuffer* buffer, std::uint32_t baseVertex);
    // Draws primitiveCount primitives from vertex startVertex of the stream. InvalidCall (and
    // nothing drawn) without a stream or vertex format, with a stride below the format's size,
    // a count of 0, vertices past the buffer's end, or a locked buffer.
    Result drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                         std::uint32_t primitiveCount);
    // Draws primitiveCount primitives from the indices at startIndex, every one of which (plus
    // the base vertex of setIndices) must lie in minIndex .. minIndex + numVertices - 1 and
    // inside the stream. InvalidCall (and nothing drawn) as drawPrimitive, and without
    // indices, for indices past the index buffer, one outside that range, or a locked index
    // buffer.
    Result drawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex,
                                std::uint32_t numVertices, std::uint32_t startIndex,
                                std::uint32_t primitiveCount);

    // --- Resources (the four create calls on any thread) ---------------------------------------

    // A managed texture of width x height (1 to 4096 each) in A8R8G8B8 or A4R4G4B4 with levels
    // levels (0: the whole chain down to 1 x 1), texels 0; usage 0 or kUsageNoSystemCopy.
    // InvalidCall for other sizes, formats, pools or usages; OutOfVideoMemory for an injected
    // failure.
    Result createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool, Texture*& out);
    // A vertex buffer of length bytes (above 0), zero-filled; usage kUsageWriteOnly,
    // kUsageDynamic and kUsageNoSystemCopy bits (dynamic in the pool Default only, no system
    // copy in the pool Managed only); pool Default or Managed; fvf a hint (0 or a supported
    // format).
    // InvalidCall otherwise; OutOfVideoMemory for an injected failure.
    Result createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                              Pool pool, VertexBuffer*& out);
    // An index buffer of length bytes (above 0, a whole number of indices) in Index16, usage
    // kUsageWriteOnly or 0, pool Default or Managed. InvalidCall otherwise; OutOfVideoMemory
    // for an injected failure.
    Result createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             IndexBuffer*& out);
    // A system-memory A8R8G8B8 surface of width x height (1 to 8192 each), zero-filled.
    Result createImageSurface(std::uint32_t width, std::uint32_t height, Format format,
                              Surface*& out);
    // Drops the uploaded copy of every managed resource (bytes: 0; InvalidCall otherwise);
    // each is uploaded again when next drawn. The device's thread.
    Result resourceManagerDiscardBytes(std::uint32_t bytes);

    // --- Front buffer ----------------------------------------------------------------------

    // Copies the front buffer (the frame last presented, black before the first present) into
    // destination, an A8R8G8B8 surface of the adapter's display-mode size: at the device
    // window's client origin on the desktop when windowed, at (0, 0) in full screen; the rest
    // black; alpha 255; pixels that fall outside the surface are left out. InvalidCall for a
    // surface of another size or format, or a locked one.
    Result getFrontBuffer(Surface* destination);

    // --- Test hooks -------------------------------------------------------------------------

    // Makes the device lost: testCooperativeLevel then reports DeviceLost lostReports times
    // (0: none) before DeviceNotReset.
    void simulateDeviceLoss(std::uint32_t lostReports);
    DeviceCounters counters() const;
    // Called on the device's thread with every draw that passes the checks, right after it is
    // drawn (null: none).
    void setDrawCapture(DrawCaptureHook hook);
    // The OpenGL context whose frame is the back buffer (for reading it back).
    GLContext* renderingContext() const { return m_context; }

private:
    friend class Direct3D;

    // Render and stage states, transforms, lights, material and bindings: what reset restores.
    struct State {
        std::array<std::uint32_t, static_cast<std::size_t>(RenderState::Count)> render{};
        std::array<std::uint32_t, static_cast<std::size_t>(TextureStageState::Count)> stage{};
        std::array<Mat4, 4> transforms{};
        Material material;
        std::array<Light, 8> lights{};
        std::array<bool, 8> lightSet{};
        std::array<bool, 8> lightOn{};
    };

    explicit Device(const PresentParameters& params);
    // Whether params can be used by createDevice and reset (see Direct3D::createDevice).
    static Result checkPresentParameters(const PresentParameters& params);
    // Makes the OpenGL context and the front-buffer copy for params; false when it cannot.
    bool createContext(const PresentParameters& params);
    void destroyContext();
    // Puts every state, the viewport and the vertex format back to their defaults; the
    // bindings stay (releaseBindings lets go of them).
    void resetState();
    void releaseBindings();

    // Whether the caller is on the device's thread; counts a call that is not.
    bool onDeviceThread() const;
    // Makes the context current when it is not, deletes the OpenGL objects of released
    // resources; false (and nothing may be drawn) off the device's thread or without context.
    bool enterGL();
    Result refuse();
    Result refuseSceneRule();
    // Links a resource made by make (a callable returning it, or throwing std::bad_alloc) and
    // hands it out.
    template <typename T, typename Make> Result adopt(T*& out, Make make);

    // Device_draw.cpp. The apply and bind functions run after the draw entered OpenGL, without
    // the registry's lock.
    struct DrawCall;
    // How a draw reads a buffer: a managed one through its OpenGL object (name 0: to be made),
    // uploading bytes begin to end (with store: a new store of the object holding bytes 0 to
    // end); any other from a copy of the bytes it reads.
    struct BufferUse {
        bool managed = false;
        bool store = false;
        std::uint32_t name = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        // A buffer without a system copy: the store's size and the ranges to upload.
        std::uint32_t length = 0;
        std::map<std::uint32_t, std::vector<std::uint8_t>> pieces;
    };
    Result draw(const DrawCall& call);
    // With the registry's lock held: what the draw needs of its texture and buffers, copied
    // into the byte stores below.
    void takeResources(DrawCall& call);
    void takeBuffer(Buffer& buffer, std::uint32_t begin, std::uint32_t end, BufferUse& use,
                    std::vector<std::uint8_t>& bytes);
    // Whether the indices of call lie in its vertex range.
    bool indicesInRange(const DrawCall& call) const;
    // The draw as the capture hook sees it, its vertices read from vertexBytes, which hold the
    // stream's bytes from firstByte on.
    CapturedDraw capture(const DrawCall& call, const std::uint8_t* vertexBytes,
                         std::uint32_t firstByte) const;
    // Loads matrix m (row-vector form) into OpenGL matrix which (a GLShadow::Matrix) unless
    // it is there already.
    void loadMatrix(int which, const Mat4& m);
    // Scissor rect in OpenGL window pixels (from the bottom).
    void setScissor(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    void applyCommonState(bool pretransformed);
    void applyTransforms(bool pretransformed);
    void applyLights();
    void applyColour(bool pretransformed);
    void applyTextureStage(bool pretransformed, bool textured);
    void setVertexPointers(DrawCall& call);
    // Binds stage 0's texture object (made when the draw has none), uploading what the draw
    // took.
    void bindTexture(DrawCall& call);
    // Binds a managed buffer's object at target (made when use has none), uploading bytes.
    void bindBuffer(std::uint32_t target, BufferUse& use, const std::vector<std::uint8_t>& bytes);
    // Uploads what every buffer without a system copy holds (but one that is locked), so that
    // meshes written and not drawn yet do not keep it in memory. Called by present.
    void uploadPendingBuffers();

    std::shared_ptr<detail::Registry> m_registry;
    std::unique_ptr<detail::GLCalls> m_gl;
    std::unique_ptr<detail::GLShadow> m_shadow; // reset with every new context
    PresentParameters m_params;
    GLContext* m_context = nullptr;
    std::uint32_t m_frontTexture = 0; // OpenGL texture holding the last presented frame
    bool m_frontValid = false;

    State m_state;
    Viewport m_viewport;
    std::array<Texture*, 8> m_textures{}; // one reference each
    VertexBuffer* m_stream = nullptr;     // one reference
    std::uint32_t m_streamStride = 0;
    IndexBuffer* m_indices = nullptr; // one reference
    std::uint32_t m_baseVertex = 0;
    std::uint32_t m_fvf = 0;

    bool m_sceneOpen = false;
    bool m_lost = false;
    std::uint32_t m_lostReportsLeft = 0;

    // Lights are sent to OpenGL only after they or the view changed.
    bool m_lightsDirty = true;

    // What draws took from resources under the lock: stage 0's level 0, the vertex and index
    // bytes to upload or draw from. Kept between draws so that a frame allocates nothing, up to
    // kKeptScratchBytes each: what a whole upload left larger is given back after its draw.
    static constexpr std::size_t kKeptScratchBytes = 256 * 1024;
    std::vector<std::uint8_t> m_textureBytes;
    std::vector<std::uint8_t> m_vertexBytes;
    std::vector<std::uint8_t> m_indexBytes;

    DrawCaptureHook m_capture;
    std::uint64_t m_sceneRuleViolations = 0;
    std::uint64_t m_draws = 0;
    std::uint64_t m_presents = 0;
};

} // namespace os::d3d8
