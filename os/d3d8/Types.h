#pragma once

#include <cstdint>

#include "core/Math.h"

// The records, codes and constants of our Direct3D-8-like device layer (os/d3d8): a device with
// fixed-function states drawn through OpenGL into the os/gl frame. The numeric codes of vertex
// formats, creation behaviour flags, cull modes, the light type and the version number are the
// ones the renderer passes; every other value is this layer's own.
namespace os {
struct NativeWindow;
}

namespace os::d3d8 {

// The one interface version this layer serves (direct3DCreate8 refuses any other).
constexpr std::uint32_t kSdkVersion = 220;

// Outcome of every call that can fail.
enum class Result : std::int32_t {
    Ok = 0,
    DeviceLost,       // the device is lost and cannot be reset yet
    DeviceNotReset,   // the device is lost and can be reset now
    InvalidCall,      // bad arguments, a broken usage rule, or a value this layer does not serve
    NotAvailable,     // the adapter cannot give what was asked (mode, format, vertex processing)
    OutOfVideoMemory, // a resource cannot be created (also the injected creation failures)
    OutOfMemory,
};

// Pixel, depth and index formats.
enum class Format : std::uint8_t {
    Unknown,
    R8G8B8,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    X4R4G4B4,
    D16,
    D32,
    D24S8,
    Index16,
};
// Colour bits of a back-buffer format (16, 24 or 32); 0 for any other format.
int formatColorBits(Format format);
// One of the eight formats a back buffer or display mode may have.
bool isDisplayFormat(Format format);
// Bytes per texel of a texture format this layer serves (A8R8G8B8 4, A4R4G4B4 2); 0 otherwise.
int textureTexelBytes(Format format);
// The display-mode format of a desktop depth in bits per pixel: 16 R5G6B5, 15 X1R5G5B5,
// 24 and 32 X8R8G8B8, anything else Unknown.
Format formatForDisplayBits(int bitsPerPixel);

// There is one device type: the hardware one.
enum class DeviceType : std::uint8_t { Hardware };

// Behaviour flags of Direct3D::createDevice. Exactly one of the three vertex-processing flags.
constexpr std::uint32_t kCreateMultithreaded = 0x04;
constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr std::uint32_t kCreateMixedVertexProcessing = 0x80;
constexpr std::uint32_t kCreateDisableDriverManagement = 0x100;

// Device capabilities: bits of Caps::devCaps.
constexpr std::uint32_t kDevCapsHwTransformAndLight = 0x1;

struct Caps {
    std::uint32_t devCaps = 0;
    std::uint32_t vertexShaderMajor = 0; // major version of the vertex shader model
    std::uint32_t pixelShaderMajor = 0;  // major version of the pixel shader model
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 0; // Hz, 0 when unknown
    Format format = Format::Unknown;
};

enum class SwapEffect : std::uint8_t { Discard };

// How the device presents, given to createDevice and reset.
struct PresentParameters {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    std::uint32_t backBufferCount = 0; // 0 and 1 both mean one back buffer
    SwapEffect swapEffect = SwapEffect::Discard;
    NativeWindow* deviceWindow = nullptr; // null: the windowless frame (nothing is shown)
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    Format autoDepthStencilFormat = Format::D16; // D16, D32 or D24S8
    std::uint32_t flags = 0;                     // must be 0
    std::uint32_t fullScreenRefreshRate = 0;     // 0: the adapter's default
};

// Resource pools, usages and lock flags.
enum class Pool : std::uint8_t {
    Default,      // "video memory": lost at reset, so reset is refused while one lives
    Managed,      // kept in memory by the layer, uploaded again after reset or a discard
    SystemMemory, // image surfaces
};
constexpr std::uint32_t kUsageWriteOnly = 0x1;
constexpr std::uint32_t kUsageDynamic = 0x2; // vertex buffers only; allows the two flags below
// Managed textures and static managed vertex buffers: their data stays in memory only until a
// draw uploads it (see Texture and Buffer).
constexpr std::uint32_t kUsageNoSystemCopy = 0x4;
constexpr std::uint32_t kLockReadOnly = 0x1;
// Dynamic vertex buffers: the old contents are given up, so draws since the last discard may
// be overwritten.
constexpr std::uint32_t kLockDiscard = 0x2;
// Dynamic vertex buffers: the caller promises not to touch vertices drawn since the last
// discard.
constexpr std::uint32_t kLockNoOverwrite = 0x4;

// Flexible vertex formats: the parts present, laid out in this order, all floats but the diffuse
// colour word (0xAARRGGBB): position (x, y, z), or pre-transformed position (x, y, z, rhw) in
// pixels of the whole surface; normal (x, y, z); diffuse colour; one pair of texture coordinates.
constexpr std::uint32_t kFvfXyz = 0x002;
constexpr std::uint32_t kFvfXyzRhw = 0x004;
constexpr std::uint32_t kFvfNormal = 0x010;
constexpr std::uint32_t kFvfDiffuse = 0x040;
constexpr std::uint32_t kFvfTex1 = 0x100;
// Whether fvf is one of the twelve formats this layer draws: XYZ or XYZRHW, optionally with
// diffuse and texture coordinates; XYZ also with a normal.
bool isSupportedVertexFormat(std::uint32_t fvf);
// Bytes per vertex of a supported format; 0 for any other code.
std::uint32_t vertexStride(std::uint32_t fvf);

enum class PrimitiveType : std::uint8_t { LineList, TriangleList, TriangleStrip };
// Vertices that primitiveCount primitives of type use.
std::uint64_t verticesForPrimitives(PrimitiveType type, std::uint32_t primitiveCount);

// Flags of Device::clear.
constexpr std::uint32_t kClearTarget = 0x1;
constexpr std::uint32_t kClearZBuffer = 0x2;
constexpr std::uint32_t kClearStencil = 0x4;

enum class TransformSlot : std::uint8_t { World, View, Projection, Texture0 };

// Fixed-function render states. The values each state takes are listed beside it; a value not
// listed is refused (InvalidCall) and leaves the state as it was.
enum class RenderState : std::uint8_t {
    FillMode,               // kFillSolid
    Clipping,               // 1 (clipping cannot be switched off)
    ClipPlaneEnable,        // 0 (no user clip planes)
    Lighting,               // 0 or 1
    Ambient,                // 0xAARRGGBB, the global ambient light
    SpecularEnable,         // 0 or 1
    LocalViewer,            // 0 or 1
    ShadeMode,              // kShadeGouraud
    ColorVertex,            // 0 or 1: vertex colours may feed the lit colours
    DiffuseMaterialSource,  // kSourceMaterial, kSourceColor1, kSourceColor2
    AmbientMaterialSource,  // kSourceMaterial, kSourceColor1, kSourceColor2
    SpecularMaterialSource, // kSourceMaterial, kSourceColor2 (no vertex format has a specular
                            // colour, so both take the material's)
    ZEnable,                // 0 or 1
    ZWriteEnable,           // 0 or 1
    ZFunc,                  // a kCmp value
    ZBias,                  // 0
    AlphaBlendEnable,       // 0 or 1
    BlendOp,                // kBlendOpAdd
    SrcBlend,               // a kFactor value
    DestBlend,              // a kFactor value
    AlphaTestEnable,        // 0 or 1
    AlphaRef,               // 0 to 255
    AlphaFunc,              // a kCmp value
    CullMode,               // kCullNone, kCullClockwise, kCullCounterClockwise
    NormalizeNormals,       // 0 or 1
    Count,
};
constexpr std::uint32_t kFillSolid = 0;
constexpr std::uint32_t kShadeGouraud = 0;
constexpr std::uint32_t kSourceMaterial = 0;
constexpr std::uint32_t kSourceColor1 = 1; // the diffuse vertex colour
constexpr std::uint32_t kSourceColor2 = 2; // the specular vertex colour (material when absent)
constexpr std::uint32_t kCmpNever = 0;
constexpr std::uint32_t kCmpLess = 1;
constexpr std::uint32_t kCmpEqual = 2;
constexpr std::uint32_t kCmpLessEqual = 3;
constexpr std::uint32_t kCmpGreater = 4;
constexpr std::uint32_t kCmpNotEqual = 5;
constexpr std::uint32_t kCmpGreaterEqual = 6;
constexpr std::uint32_t kCmpAlways = 7;
constexpr std::uint32_t kBlendOpAdd = 0;
constexpr std::uint32_t kFactorZero = 0;
constexpr std::uint32_t kFactorOne = 1;
constexpr std::uint32_t kFactorSrcAlpha = 2;
constexpr std::uint32_t kFactorInvSrcAlpha = 3;
constexpr std::uint32_t kFactorSrcColor = 4;
constexpr std::uint32_t kFactorInvSrcColor = 5;
constexpr std::uint32_t kFactorDestAlpha = 6;
constexpr std::uint32_t kFactorInvDestAlpha = 7;
constexpr std::uint32_t kFactorDestColor = 8;
constexpr std::uint32_t kFactorInvDestColor = 9;
// Culling by the winding of a triangle as it appears on screen.
constexpr std::uint32_t kCullNone = 1;
constexpr std::uint32_t kCullClockwise = 2;
constexpr std::uint32_t kCullCounterClockwise = 3;

// States of texture stage 0, the only stage that draws.
enum class TextureStageState : std::uint8_t {
    ColorOp,               // a kOp value
    ColorArg1,             // a kArg value
    ColorArg2,             // a kArg value
    AlphaOp,               // a kOp value
    AlphaArg1,             // a kArg value
    AlphaArg2,             // a kArg value
    MinFilter,             // kFilterPoint or kFilterLinear
    MagFilter,             // kFilterPoint or kFilterLinear
    MipFilter,             // kFilterNone (only level 0 is sampled)
    TexCoordIndex,         // 0, kTexCoordCameraSpaceNormal or kTexCoordCameraSpacePosition
    TextureTransformFlags, // kTextureTransformDisable or kTextureTransformCount2
    Count,
};
// Stage operations. With no texture set, the stage passes the diffuse colour on unchanged.
constexpr std::uint32_t kOpDisable = 0;
constexpr std::uint32_t kOpSelectArg1 = 1;
constexpr std::uint32_t kOpSelectArg2 = 2;
constexpr std::uint32_t kOpModulate = 3;
constexpr std::uint32_t kArgDiffuse = 0;
constexpr std::uint32_t kArgCurrent = 1; // at stage 0 the same as the diffuse colour
constexpr std::uint32_t kArgTexture = 2;
constexpr std::uint32_t kFilterNone = 0;
constexpr std::uint32_t kFilterPoint = 1;
constexpr std::uint32_t kFilterLinear = 2;
// Texture coordinates generated per vertex: the camera-space normal or position as (x, y, z, 1).
constexpr std::uint32_t kTexCoordCameraSpaceNormal = 0x10000;
constexpr std::uint32_t kTexCoordCameraSpacePosition = 0x20000;
// Texture transform off, or the stage-0 texture matrix applied and its first two outputs used
// (no projective divide). The vertex's own two coordinates enter as (u, v, 1, 0), so the third
// row of the matrix is their translation; generated coordinates enter as (x, y, z, 1).
constexpr std::uint32_t kTextureTransformDisable = 0;
constexpr std::uint32_t kTextureTransformCount2 = 2;

// Viewport in pixels of the render target, and the depth range it maps to.
struct Viewport {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// A colour as four floats, nominally 0..1.
struct ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct Material {
    ColorValue diffuse;
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power = 0.0f; // specular exponent; above 128 it is drawn as 128
};

constexpr std::uint32_t kLightDirectional = 3; // the only light type this layer serves

// A device light. Directional lights use the colours and direction (the way the light travels,
// in world space, not zero); the other fields are kept as given.
struct Light {
    std::uint32_t type = kLightDirectional;
    ColorValue diffuse;
    ColorValue specular;
    ColorValue ambient;
    Vec3 position;
    Vec3 direction;
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

// What a texture level or a surface is.
struct SurfaceDesc {
    Format format = Format::Unknown;
    Pool pool = Pool::Managed;
    std::uint32_t usage = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A locked area: bits points at its first texel; rows are pitch bytes apart.
struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// A rectangle of texels: left and top inside, right and bottom outside.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

} // namespace os::d3d8
