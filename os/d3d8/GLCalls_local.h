#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// OpenGL entry points beyond 1.1 that the device uses, loaded once its context exists. Private
// to os/d3d8.
namespace os::d3d8::detail {

struct GLCalls {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC drawRangeElements = nullptr;

    // False when one is missing.
    bool load();
};

} // namespace os::d3d8::detail
