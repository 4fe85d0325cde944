// platform_persist save | show
//
//   save: loads the application settings (printing them), changes five of them and a stored
//         value-store blob, and saves.
//   show: loads the application settings and the blob and prints them.
//
// Prints one line: FullScreen=<n> bitDepth=<n> sfxVolume=<n> musVolume=<n> muteAll=<n>
// ILink=<text> VisitURL=<text> best=<n or none>. Exit status 0 on success, 2 on bad usage.
#include <cstdio>
#include <cstring>

#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"

namespace {

void printSettings() {
    std::printf("FullScreen=%d bitDepth=%d sfxVolume=%d musVolume=%d muteAll=%d ILink=%s "
                "VisitURL=%s",
                gFullScreenSetting, gBitDepthSetting, gSfxVolume, gMusVolume, gMuteAll,
                gILink.c_str(), gVisitURL.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "save") != 0 && std::strcmp(argv[1], "show") != 0)) {
        std::fprintf(stderr, "usage: platform_persist save|show\n");
        return 2;
    }
    const bool save = std::strcmp(argv[1], "save") == 0;

    loadAppSettings(kAppRegistryKey);
    printSettings();

    RegistryKey key(kAppRegistryKey, true);
    ValueStore store;
    if (store.loadFromRegistry(key, "scData")) {
        std::printf(" best=%d\n", store.getInt("best", -1));
    } else {
        std::printf(" best=none\n");
    }

    if (save) {
        gFullScreenSetting = 0;
        gBitDepthSetting = 0;
        gSfxVolume = 77;
        gMusVolume = 12;
        gMuteAll = 1;
        saveAppSettings(kAppRegistryKey);
        ValueStore records;
        records.setInt("best", 4242);
        if (!records.saveToRegistry(key, "scData")) {
            return 1;
        }
    }
    return 0;
}
