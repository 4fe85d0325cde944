#pragma once

#include <memory>

class BlockCatalogue;
class HullCatalogue;
class ShellPlayHost;

// Play in the program: what the build after loading makes and installs so that a level can be
// played, from the loaded game resources (shell/GameResources.h):
// - the play field (gPlayField);
// - the hull catalogue made from the block catalogue's recipes, with the play materials;
// - the play seams: the play records over the play statistics (one level clock: the level's
//   play time), the screens, the sounds, the UI animations, the effects, the power-up drops, the
//   drawing on the millisecond clock, and the play screen's own seam;
// - the drawing, hut, HUD and score pop-up resources, the power-up names (UI texts 154-173),
//   the backdrop models and the backdrop, the camera paths;
// - the level services (the hut texture of the player's world or the level's theme);
// - the play screen (gPlayScreen) with its host.
// A resource the load did not give leaves its part out. Main thread.
void buildPlay();
// Undoes buildPlay: the play screen when it is still there, the play field (cleared while the
// seams are installed), the seams and resources, the catalogue, the host; nothing when nothing
// was built. The current level is forgotten (it may be a level of the loaded sets).
void releasePlay();
// The play screen's host, or null outside buildPlay..releasePlay.
ShellPlayHost* shellPlayHost();

// A hull catalogue of every block type of the catalogue (the hull each type's recipe makes) and
// every block material (breakable flag, break-sound kind, the eight debris colours).
std::unique_ptr<HullCatalogue> makePlayCatalogue(const BlockCatalogue& catalogue);
