// baregl [--window]
//     a bare OpenGL program: SDL2's video, one window (covering the desktop as the game's full
//     screen does, or with --window one of 800 x 600), a compatibility-profile context as the
//     game's, and a frame cleared and swapped 60 times a second until SIGTERM or SIGINT, or the
//     window is closed. What it holds in memory is what any program drawing with OpenGL on the
//     display holds: the figure the game's own memory is measured against
//     (tools/baregl/menu_memory.sh measures both, five runs each).
// Exit status 0 when stopped, 1 when the window or the context cannot be made, 2 for bad
// arguments.

#include <SDL.h>
#include <SDL_opengl.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t gStop = 0;

void onStop(int) {
    gStop = 1;
}

} // namespace

int main(int argc, char** argv) {
    bool windowed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            windowed = true;
        } else {
            std::fprintf(stderr, "usage: baregl [--window]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "baregl: no video: %s\n", SDL_GetError());
        return 1;
    }
    // After SDL_Init, which installs handlers of its own for these.
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("baregl", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 800, 600,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window && !windowed) {
        // As the game's full screen: the window takes the desktop's place and size itself first,
        // since without a window manager nobody acts on the full-screen request alone and the
        // window would stay at 800 x 600 (a smaller frame than the game's to hold).
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "baregl: no OpenGL window: %s\n", SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    Uint32 frame = 0;
    while (!gStop) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                gStop = 1;
        }
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        // A slow change of colour, so every frame is drawn anew.
        const float shade = float(frame++ % 120) / 120.0f;
        glClearColor(0.1f, 0.1f, shade, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        SDL_Delay(16);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
