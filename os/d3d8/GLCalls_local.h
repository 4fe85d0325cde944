#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "os/d3d8/Types.h"

// OpenGL entry points beyond 1.1 that the device uses, loaded once its context exists. Private
// to os/d3d8.
namespace os::d3d8::detail {

struct GLCalls {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
    PFNGLGETBUFFERSUBDATAPROC getBufferSubData = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC drawRangeElements = nullptr;

    // False when one is missing.
    bool load();
};

// What OpenGL was last given, so that a draw sends only what changed: OpenGL revalidates its
// fixed-function pipeline after every matrix, material or light-model call, even one that
// repeats a value. A field counts only while its "known" flag is set; a new context knows
// nothing. The matrix mode is GL_MODELVIEW between calls.
struct GLShadow {
    enum Matrix { Projection, ModelView, TextureMatrix, MatrixCount };
    std::array<Mat4, MatrixCount> matrices{};
    std::array<bool, MatrixCount> matrixKnown{};

    std::array<GLint, 4> viewport{};
    std::array<GLint, 4> scissor{};
    std::array<float, 2> depthRange{};
    bool rectsKnown = false;

    // Lit colour: the material as sent (specular already zero when specular light is off),
    // the colour-material tracking, the light model.
    os::d3d8::Material material;
    bool materialKnown = false;
    bool colourMaterialOn = false;
    GLenum colourMaterialMode = 0;
    std::uint32_t ambient = 0;
    bool localViewer = false;
    bool lightModelKnown = false;

    // Current attributes used where a format lacks a part: colour white, normal zero, texture
    // coordinates (0, 0, 0, 1). An array draw of the part leaves the current value undefined.
    bool currentWhite = false;
    bool currentNormalZero = false;
    bool currentTexCoordDefault = false;

    // Stage 0: combiner ops and arguments, and the source of texture coordinates.
    std::array<std::uint32_t, 6> combine{};
    bool combineKnown = false;
    std::uint32_t texCoordSource = 0;
    bool texCoordSourceKnown = false;
};

} // namespace os::d3d8::detail
