#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/String.h"
#include "os/window/Window.h"

class GameLoop;
class Renderer;

// The application main: start-up in a fixed order, the renderer choice, the message loop with the
// requests other code raises, and the shut-down in a fixed order. Main thread only.

// Where the application main gets the parts that live above this layer: the renderers, the
// application object and the loader's outcome. The program supplies the real ones; tests supply
// doubles.
class ShellFactories {
public:
    virtual ~ShellFactories() = default;
    // A Direct3D 8 renderer of width x height, not yet initialised; null when this build has no
    // such backend (the choice then goes on as if its init failed).
    virtual std::unique_ptr<Renderer> createD3D8Renderer(int width, int height) = 0;
    // The OpenGL renderer of width x height; its init is not called.
    virtual std::unique_ptr<Renderer> createGLRenderer(int width, int height) = 0;
    // Tells renderer the window its next device goes on (null: none). Called before every
    // device creation.
    virtual void setDeviceWindow(Renderer& renderer, os::NativeWindow* window) = 0;
    // The application object over renderer (not owned by it): a game loop with its state set.
    virtual std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) = 0;
    // Whether the asset loader failed (asked after the shut-down).
    virtual bool loaderFailed() = 0;
    // The Direct3D detail level of the renderer in use: 0 means no vertex shader support, which
    // forces full screen. The OpenGL path keeps 2.
    virtual int direct3DDetailLevel() { return 2; }
};

// Shell state (each reset to its start value when appMain begins).
extern os::WindowHandle gStartWindow; // the start window, kNoWindow when there is none
extern bool gStartingUp;              // true until the message loop begins
extern bool gFullScreen;              // current display mode
extern bool gWindowedAllowed;         // windowed mode permitted
extern int gColorDepth;               // full-screen depth in bits, 32 at start
extern bool gUsingOpenGL;             // the renderer is the OpenGL backend
extern bool gDisplayErrorShown;       // a "Video Error" box was raised
extern bool gShowOnCreate;            // createGameWindow shows the window it makes
extern bool gFullScreenToggleRequested;
extern bool gQuitRequested;
extern bool gCaptureRequested; // a capture change waits; gCaptureWanted says which
extern bool gCaptureWanted;
extern String gWebLink;          // an address waiting to be opened, empty when none
extern GameLoop* gGameApp;       // the application object, null outside appMain
extern int gSavedMouseSpeed;     // pointer speed read at start, put back at exit
extern ShellFactories* gShellFactories; // the factories of the running appMain, else null

// The boxes' texts, with every %s taken by kProductName.
constexpr const char* kProductName = "TumbleWisp";
constexpr const char* kInternalErrorCaption = "Internal Error";
constexpr const char* kVideoErrorCaption = "Video Error";
constexpr const char* kLoadErrorCaption = "Load Error";
// The "Internal Error" box of a start-up resource that cannot be made.
std::string internalResourcesErrorText();
// The "Video Error" box when Direct3D cannot start and the command line insists on it.
std::string direct3DOnlyErrorText();
// The "Video Error" box when the game window or the rendering device cannot be made.
std::string displayErrorText();
// The "Internal Error" box when the game does not start.
std::string startGameErrorText();
// The "Load Error" box after a failed asset load.
std::string loadErrorText();
// Shows the general "Video Error" box and sets gDisplayErrorShown.
void showDisplayError();

// Accessors.
const std::string& getStartDirectory();
os::WindowHandle getMainWindow();
bool isFullScreen();
bool is16BitColor();
// Windowed mode is allowed and a full-screen mode exists.
bool canToggleFullScreen();
bool getStartMuteAll();
// Desktop position of the game window's client area; (0, 0) without a window.
void getClientOrigin(int& x, int& y);

// Requests, served by the message loop after the message being dispatched.
void requestFullScreenToggle(); // also wakes the loop
void requestQuit();             // also wakes the loop
bool requestMouseCapture(bool capture); // returns capture
void setWebLink(const char* link);

// What the command line (the whole text after the program name, compared without regard to case)
// asks of the renderer choice.
struct RendererSwitches {
    bool skipDirect3D = false;   // "-forcegl" or "-opengl": OpenGL without trying Direct3D
    bool refuseFallback = false; // "-forcedx" or "-dx": no OpenGL when Direct3D fails
};
RendererSwitches rendererSwitches(std::string_view commandLine);
enum class RendererPath {
    Direct3D,          // a Direct3D 8 renderer whose init succeeded
    OpenGL,            // the OpenGL renderer (its init is not called)
    Direct3DOnlyError, // Direct3D failed and the command line refuses OpenGL: no renderer
};
struct RendererChoice {
    std::unique_ptr<Renderer> renderer; // null for Direct3DOnlyError
    RendererPath path = RendererPath::OpenGL;
    bool direct3DBuilt = false; // the factories made a Direct3D 8 renderer (its init then failed
                                // when the path is not Direct3D)
};
// The renderer of the run, as the application main makes it: unless the command line skips
// Direct3D, a Direct3D 8 renderer of the game's frame size, kept when its init succeeds; else the
// OpenGL renderer, unless the command line refuses the fallback.
RendererChoice chooseRenderer(ShellFactories& factories, std::string_view commandLine);

// Whether the desktop forces full screen and forbids a window: below 16 bits per pixel, or not
// wider than 800 or not taller than 600 pixels.
bool desktopForcesFullScreen(int width, int height, int bitsPerPixel);
// The full-screen depth of the "bitDepth" setting: 1 is 32, 0 is 16, any other value the depth
// itself.
int colorDepthFromSetting(int bitDepth);

// Serves the waiting requests in order: full-screen toggle, mouse capture, web link, quit. True
// when the quit request was served (the loop ends).
bool serveRequests();
// One message of the loop: the accelerator, else (thread messages going to the game window) its
// window's procedure.
void dispatchLoopMessage(os::Message message);
// The message loop: a tick whenever no message waits, else one message through the accelerator
// and its window's procedure, then the requests. Returns when a quit is served or kMsgQuit
// arrives.
void runMessageLoop();

// Runs the program: commandLine is the text after the program name. 1 after a normal run
// (a failed asset load included, reported last), 0 after a start-up failure that was reported.
// Every start-up failure shows its box (also written to stderr) and a line "Reason: ..." on
// stderr that says why.
int appMain(ShellFactories& factories, const char* commandLine);
// The process exit status for appMain's result: 0 after a normal run (1) whose assets loaded; 1
// after a start-up failure (0) and after a failed asset load, which appMain reports last and still
// counts as a normal run.
int exitStatusFromAppMain(int result, bool loaderFailed);
// The command line after the program name: argv[1..] joined by single spaces.
std::string commandLineTail(int argc, const char* const* argv);
// main() of the program: appMain over the command line, as an exit status. An interrupt or
// termination signal ends the run in any state as a quit does (the settings and records saved,
// exit status 0); one during the start-up waits cuts them short.
int runMain(ShellFactories& factories, int argc, const char* const* argv);
