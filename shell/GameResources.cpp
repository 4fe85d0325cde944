#include "shell/GameResources.h"

SoundSample* gSfxClick = nullptr;
SoundSample* gSfxKeyPress1 = nullptr;
SoundSample* gSfxKeyPress2 = nullptr;
SoundSample* gSfxExplode = nullptr;
SoundSample* gSfxThud = nullptr;
SoundSample* gSfxWhoosh = nullptr;
SoundSample* gSfxShoot = nullptr;
SoundSample* gSfxPowerUpAppear = nullptr;
SoundSample* gSfxPowerUpPickup = nullptr;
SoundSample* gSfxBoing = nullptr;
SoundSample* gSfxSmashGlass = nullptr;
SoundSample* gSfxSiren = nullptr;
SoundSample* gSfxWoodSnap = nullptr;
SoundSample* gSfxPuckHit = nullptr;
SoundSample* gSfxCrackWood = nullptr;
SoundSample* gSfxDoor = nullptr;
SoundSample* gSfxFireCrackle = nullptr;
SoundSample* gSfxRollerCoaster = nullptr;
SoundSample* gSfxSonar = nullptr;
SoundSample* gSfxBowling = nullptr;
SoundSample* gSfxForceField = nullptr;
SoundSample* gPowerUpSounds[kPowerUpTypeCount] = {};
