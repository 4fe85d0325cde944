/*
 * Fills two callbacks with captureless lambdas, which reach the profile list only when called.
 */
#include "shell/RecordParts.h"

#include "shell/GameParts.h"
#include "shell/GameSettings.h"
#include "shell/ProfileList.h"

void addRecordParts(GameParts& parts) {
    parts.releaseProfiles = [] { gProfileList.freeAll(); };
    parts.saveSettings = [] { saveSettings(); };
}
