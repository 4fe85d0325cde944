#pragma once

#include "core/String.h"

// The program's own key in the settings store.
constexpr const char* kAppRegistryKey = "Software\\Kettlebrook\\TumbleWisp";

// The application settings, read once at start and written once at exit. Each starts at its
// default until loadAppSettings runs.
extern int gShowLink;          // "ShowLink", default 0: show the link logo
extern String gILink;          // "ILink" (text), default "": image file of the link logo
extern String gVisitURL;       // "VisitURL" (text), default "": address the link logo opens
extern int gFullScreenSetting; // "FullScreen", default 1: start full screen; follows every switch
extern int gBitDepthSetting;   // "bitDepth", default 1: full-screen depth, 1 = 32 bits, 0 = 16
extern int gSfxVolume;         // "sfxVolume", default 128: effects volume 0..255
extern int gMusVolume;         // "musVolume", default 192: music volume 0..255
extern int gMuteAll;           // "muteAll", default 0: sound switched off

// Opens subKey (created when missing) and reads ShowLink, ILink, VisitURL, FullScreen, bitDepth,
// sfxVolume, musVolume and muteAll in that order, writing each missing or unusable value back
// with its default. A value outside its range (the volumes 0..255, the flags 0 or 1, bitDepth
// one of 0, 1, 16 and 32) is unusable too. Without a key every setting takes its default.
void loadAppSettings(const char* subKey);
// Opens subKey (created when missing) and writes FullScreen, bitDepth, sfxVolume, musVolume and
// muteAll. ShowLink, ILink and VisitURL are never written by the program. Fails quietly.
void saveAppSettings(const char* subKey);
