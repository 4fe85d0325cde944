#pragma once

#include "core/Math.h"
#include "game/PlayScreenHost.h"

#include <cstdint>

// The play modes of the play screen.
enum class PlayMode : std::int32_t {
    WorldGame = 0, // the world-map game of a player
    TestPlay = 1,  // the edited level, from the editor
    UserLevel = 2, // a user level set from the front end
};

// The play screen's state: one record per program (the screen is made once). The thumbnail
// capture's part of it lives in the screen, beside the texture it owns.
struct PlayState {
    bool demoMode = false; // the front end's attract demo
    std::int32_t pendingFlightWorld = -1;
    std::int32_t pendingFlightFrom = -1;
    std::int32_t flightWorld = -1;      // flight in progress toward this world; -1 none
    ColorRGBA fadeColour = 0x00C0C0FFu; // alpha rewritten from fadeAlpha when drawn
    bool fadeActive = false;
    bool fadeOut = false; // growing to opaque (true) or clearing
    float fadeAlpha = 0.0f;
    // Seconds of play before the help panel opens; -1 none; 0 the panel is open and play frozen.
    float helpDelay = -1.0f;
    bool paused = false;       // pause menu, intro panel or resume countdown
    float resumeDelay = -1.0f; // counts down while positive; paused clears below 0
    bool levelOver = false;
    float completeDelay = -1.0f; // from the last breakable block to completion; -1 not started
    std::int32_t introState = 0; // 0 none, 1 short intro panel, 2 full intro panel
    std::uint32_t unlockFlags = 0;
    bool gameCompleted = false;
    float weaponCooldown = 0.0f; // seconds
    float steering = 0.0f;       // steering of the step
    std::int32_t ambientVoice[kAmbientLoopCount] = {-1, -1, -1, -1, -1};
    float ambientVolume[kAmbientLoopCount] = {};
    float fireworksDelay = 0.0f;
};

extern PlayState gPlayState;
// The mode the front end or the editor set before switching to the play screen.
extern PlayMode gPlayMode;

// The world bank of a level theme, whose song, ball and hut texture a level of the theme gets
// when no player's world decides: 0 Dino, 1 and 2 Space, 3 Ghost, 5 Western, 6 Egypt,
// 7 Medieval, 8 Oriental, 9 Sea, any other (4) Sideshow. Banks: 0 Sideshow, 1 Western,
// 2 Oriental, 3 Space, 4 Dino, 5 Egypt, 6 Ghost, 7 Medieval, 8 Sea.
int themeWorldBank(int theme);

// World >= 0: fly to it (from fromWorld) before the next level, with the light blue fade;
// world < 0: no flight and a black fade.
void requestLevelStart(int world, int fromWorld);
