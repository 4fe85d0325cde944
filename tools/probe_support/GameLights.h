#pragma once

#include "scene/Lights.h"

// The game's two scene lights at full detail, as the build after loading makes them
// (shell/BuildAfterLoading.cpp): a white key from above with highlights and a blue fill from
// below, over a dim grey ambient. For the tools that draw a frame lit as the game lights it (the
// asset sheet, the level previews, the shell's pictures) without running the build.
class GameLights {
public:
    // The lights' colours and directions; nothing is installed yet.
    GameLights();
    GameLights(const GameLights&) = delete;
    GameLights& operator=(const GameLights&) = delete;

    // Replaces every light set with a fresh one: the game's ambient and the two lights, which
    // must outlive their installation (resetLights takes them out again).
    void install();

    DirectionalLight key;  // along (2, -3, 1)
    DirectionalLight fill; // along (-2, 3, 1)
};
