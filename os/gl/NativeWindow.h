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

// Window images (the pixels a window shows without GL, see swapBuffers) are plain memory the
// window system puts on the screen, never a texture of a renderer made behind our back. Called
// before the video system starts, by every part of os/ that can start it.
void keepWindowImagesInMemory();

} // namespace os
