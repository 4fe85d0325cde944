#include "platform/AppSettings.h"

#include "platform/RegistryKey.h"

int gShowLink = 0;
String gILink;
String gVisitURL;
int gFullScreenSetting = 1;
int gBitDepthSetting = 1;
int gSfxVolume = 128;
int gMusVolume = 192;
int gMuteAll = 0;

void loadAppSettings(const char* subKey) {
    RegistryKey key(subKey, true);
    gShowLink = key.readInt("ShowLink", 0);
    key.readString(gILink, "ILink", "");
    key.readString(gVisitURL, "VisitURL", "");
    gFullScreenSetting = key.readInt("FullScreen", 1);
    gBitDepthSetting = key.readInt("bitDepth", 1);
    gSfxVolume = key.readInt("sfxVolume", 128);
    gMusVolume = key.readInt("musVolume", 192);
    gMuteAll = key.readInt("muteAll", 0);
    key.close();
}

void saveAppSettings(const char* subKey) {
    RegistryKey key(subKey, true);
    key.writeInt("FullScreen", gFullScreenSetting);
    key.writeInt("bitDepth", gBitDepthSetting);
    key.writeInt("sfxVolume", gSfxVolume);
    key.writeInt("musVolume", gMusVolume);
    key.writeInt("muteAll", gMuteAll);
    key.close();
}
