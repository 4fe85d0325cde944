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

namespace {

// The depths the start-up understands: 1 and 0 (32 and 16 bits) and the two depths themselves.
bool isUnderstoodDepth(int value) {
    return value == 0 || value == 1 || value == 16 || value == 32;
}

// A dword setting that must lie in [low, high] (or pass accepts); anything else is replaced by
// the default, in the store as well, so that what the game uses is what the file holds.
int readSetting(RegistryKey& key, const char* name, int defaultValue, int low, int high,
                bool (*accepts)(int) = nullptr) {
    const int value = key.readInt(name, defaultValue);
    const bool usable = accepts ? accepts(value) : value >= low && value <= high;
    if (usable) {
        return value;
    }
    if (key.isOpen()) {
        key.writeInt(name, defaultValue);
    }
    return defaultValue;
}

} // namespace

void loadAppSettings(const char* subKey) {
    RegistryKey key(subKey, true);
    gShowLink = readSetting(key, "ShowLink", 0, 0, 1);
    key.readString(gILink, "ILink", "");
    key.readString(gVisitURL, "VisitURL", "");
    gFullScreenSetting = readSetting(key, "FullScreen", 1, 0, 1);
    gBitDepthSetting = readSetting(key, "bitDepth", 1, 0, 0, isUnderstoodDepth);
    gSfxVolume = readSetting(key, "sfxVolume", 128, 0, 255);
    gMusVolume = readSetting(key, "musVolume", 192, 0, 255);
    gMuteAll = readSetting(key, "muteAll", 0, 0, 1);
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
