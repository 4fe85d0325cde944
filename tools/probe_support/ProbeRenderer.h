#pragma once

#include <memory>
#include <string>

class Renderer;
namespace os {
struct NativeWindow;
}

// The backend a probe or a golden test draws through.
enum class ProbeBackend { OpenGL, Direct3D8 };

// "gl" or "d3d8"; false for anything else.
bool parseProbeBackend(const std::string& text, ProbeBackend& out);
// "gl" or "d3d8".
const char* probeBackendName(ProbeBackend backend);

// A renderer of backend for an 800 x 600 frame with its device made on window (null: the
// windowless frame, drawn but never shown), the current renderer while it lives. Null with error
// set when the API or the device cannot be made.
std::unique_ptr<Renderer> makeProbeRenderer(ProbeBackend backend, os::NativeWindow* window,
                                            std::string& error);
