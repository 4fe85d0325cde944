#pragma once

class DirectionalLight;
struct GameParts;

// The build after loading: run once by the game object on the first step after the asset loader
// is done. It reads the game settings, the player profiles and the level records, makes the
// sound system, the UI context and the animation scheduler, everything play needs (the play
// field and the play screen, shell/PlayBuild.h), the editor screen (through the editor's hooks,
// shell/EditorEntry.h), the two scene lights, and asks for the 1000 ms settle pause after which
// the pending screen (the front end) becomes current.
void buildAfterLoading();

// Puts the build and its halves of the shut-down into parts: the scene lights, the tables
// (power-up HUD, backdrop), the world (play, then every loaded resource) and the effect and hut
// resources.
void addBuildParts(GameParts& parts);
// Every part of the game as the program installs it: the asset loader, the build and its
// shut-down, the records' shut-down (shell/RecordParts.h).
GameParts programGameParts();

// The scene's two directional lights (made by the build; null before it and after shut-down):
// the key light from above and a dim fill light from below.
extern DirectionalLight* gSceneLight;
extern DirectionalLight* gFillLight;
