#pragma once

class Game;

// What the program's main installs around the game object, for a run with no window of its own:
// a host whose window is always active, with the cursor where `cursor` puts it and warps that do
// nothing; the same cursor for the input state; the UI root's start and stop; the program's own
// game parts. The game state is reset after. Main thread only.
void installHeadlessGame(bool (*cursor)(int& x, int& y));
// Takes out again everything installHeadlessGame installed.
void uninstallHeadlessGame();

// Steps a started game stepMs at a time, as the game loop would (gFrameElapsed included), until
// the loader has built the game, the loader failed or two minutes passed, sleeping 2 ms a step
// so that the loader thread gets on; true when the game runs.
bool stepUntilLoaded(Game& game, int stepMs);
