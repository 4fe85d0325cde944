#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"

class BitmapFont;
class UiResources;

// The UI of the game as the build makes it, headless: a recording renderer (kind 4: textures
// stay in memory), the UI root (800 x 600), an input state, the UI context with its animation
// scheduler, and gUiResources. Everything is put back on destruction.
class ShellUi {
public:
    // The resources made by makeResources (once the renderer is current) become gUiResources
    // and are owned from then on.
    explicit ShellUi(const std::function<std::unique_ptr<UiResources>()>& makeResources);
    ~ShellUi();
    ShellUi(const ShellUi&) = delete;
    ShellUi& operator=(const ShellUi&) = delete;

    // n steps of 16 ms: the scheduler, then the UI tree, as the game's update runs them.
    void steps(int n);

    RecordingRenderer renderer;
    std::unique_ptr<UiResources> resources;
    UiContext context;
    UiAnimationScheduler scheduler{&context};
};

// The definition compiled from the named sources of assets/ui (the toolkit first), read as the
// loader reads ui.uie. Fails the test (and returns null) when a source does not compile or the
// result does not read.
std::unique_ptr<UiResources> compileGameUi(const std::vector<std::string>& sources);

// A font on one memory page: letters a-z and A-Z advance 10, picture 10 wide; space advance 5;
// the given line height. A RecordingRenderer must be current.
BitmapFont* makeTestFont(int lineHeight, Texture*& page);
