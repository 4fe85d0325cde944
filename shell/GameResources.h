#pragma once

class SoundSample;

// The sound effects of the game resources, filled by the asset loader on the worker thread and
// read by the main thread only after it has seen gLoaderDone. Each is owned by the resources
// (freed when they are unloaded) and null until loaded.
extern SoundSample* gSfxClick;
extern SoundSample* gSfxKeyPress1;
extern SoundSample* gSfxKeyPress2;
extern SoundSample* gSfxExplode;
extern SoundSample* gSfxThud;
extern SoundSample* gSfxWhoosh;
extern SoundSample* gSfxShoot;
extern SoundSample* gSfxPowerUpAppear;
extern SoundSample* gSfxPowerUpPickup;
extern SoundSample* gSfxBoing;
extern SoundSample* gSfxSmashGlass;
extern SoundSample* gSfxSiren;
extern SoundSample* gSfxWoodSnap;
extern SoundSample* gSfxPuckHit;
extern SoundSample* gSfxCrackWood;
extern SoundSample* gSfxDoor;
extern SoundSample* gSfxFireCrackle;
extern SoundSample* gSfxRollerCoaster;
extern SoundSample* gSfxSonar;
extern SoundSample* gSfxBowling;
extern SoundSample* gSfxForceField;

// One sample per power-up type (20 types); entries without a sound are null.
constexpr int kPowerUpTypeCount = 20;
extern SoundSample* gPowerUpSounds[kPowerUpTypeCount];
