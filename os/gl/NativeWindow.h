#pragma once

// For os/ code only: the window type that the renderer and the GL binding see is an SDL window.
// The window layer hands its SDL windows over through toNativeWindow.

struct SDL_Window;

namespace os {

struct NativeWindow;

inline NativeWindow* toNativeWindow(SDL_Window* window) {
    return reinterpret_cast<NativeWindow*>(window);
}

inline SDL_Window* toSdlWindow(NativeWindow* window) {
    return reinterpret_cast<SDL_Window*>(window);
}

} // namespace os
