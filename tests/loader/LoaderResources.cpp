/*
 * Takes stock of the loader's results for tests. One function counts live textures by walking a
 * global linked list; the other returns labelled copies of the resource pointers. The list starts
 * with the single globals and is then extended in place, one table at a time, by a template
 * helper. Since pointer values are copied, a list shows the globals as they were at the call, and
 * a test must ask again after an unload.
 */
#include "tests/loader/LoaderResources.h"

#include <initializer_list>

#include "render/Texture.h"
#include "shell/GameResources.h"
#include "ui/UiResources.h"

int textureCount() {
    int n = 0;
    for (const Texture* t = gTextureList; t != nullptr; t = t->next) {
        ++n;
    }
    return n;
}

namespace {

// Taking the table as a reference to an array lets N be deduced, so a resized table needs no
// change here. The slots in nullSlots get no entry at all, so they are checked neither for being
// set nor for being cleared.
template <class T, std::size_t N>
void addTable(std::vector<ResourceEntry>& out, const char* name, T* const (&table)[N],
              std::initializer_list<int> nullSlots = {}) {
    for (std::size_t i = 0; i < N; ++i) {
        bool expectNull = false;
        for (int slot : nullSlots) {
            // The slot is cast to match the unsigned index. A negative slot would turn into a huge
            // value and match nothing.
            expectNull = expectNull || std::size_t(slot) == i;
        }
        if (!expectNull) {
            // The label keeps the slot's place in the table, not its place in the output: with
            // slot 0 left out, the first label is still "name[1]".
            out.push_back({std::string(name) + "[" + std::to_string(i) + "]", table[i]});
        }
    }
}

} // namespace

std::vector<ResourceEntry> resourceEntries() {
    // Different names may hold one address, as gEnv1Texture and gBallTextures[7] do, so the number
    // of entries is not the number of objects.
    std::vector<ResourceEntry> e = {
        {"gUiResources", gUiResources},
        {"gCursorImage", gCursorImage},
        {"gSfxClick", gSfxClick},
        {"gSfxKeyPress1", gSfxKeyPress1},
        {"gSfxKeyPress2", gSfxKeyPress2},
        {"gSfxExplode", gSfxExplode},
        {"gSfxThud", gSfxThud},
        {"gSfxWhoosh", gSfxWhoosh},
        {"gSfxShoot", gSfxShoot},
        {"gSfxPowerUpAppear", gSfxPowerUpAppear},
        {"gSfxPowerUpPickup", gSfxPowerUpPickup},
        {"gSfxBoing", gSfxBoing},
        {"gSfxSmashGlass", gSfxSmashGlass},
        {"gSfxSiren", gSfxSiren},
        {"gSfxWoodSnap", gSfxWoodSnap},
        {"gSfxPuckHit", gSfxPuckHit},
        {"gSfxCrackWood", gSfxCrackWood},
        {"gSfxDoor", gSfxDoor},
        {"gSfxFireCrackle", gSfxFireCrackle},
        {"gSfxRollerCoaster", gSfxRollerCoaster},
        {"gSfxSonar", gSfxSonar},
        {"gSfxBowling", gSfxBowling},
        {"gSfxForceField", gSfxForceField},
        {"gTitleSong", gTitleSong},
        {"gWipeShape", gWipeShape},
        {"gBatModelSet", gBatModelSet},
        {"gCarModel", gCarModel},
        {"gBatModel", gBatModel},
        {"gBlokeModel", gBlokeModel},
        {"gMissileModel", gMissileModel},
        {"gBulletModel", gBulletModel},
        {"gBallModel", gBallModel},
        {"gCartModel", gCartModel},
        {"gHutModel", gHutModel},
        {"gHoopModel", gHoopModel},
        {"gLaserMount", gLaserMount},
        {"gGunMount", gGunMount},
        {"gMissileMount", gMissileMount},
        {"gHutDoorClip", gHutDoorClip},
        {"gBallMaterial", gBallMaterial},
        {"gEnv1Texture", gEnv1Texture},
        {"gWorldMapModel", gWorldMapModel},
        {"gWaterTexture", gWaterTexture},
        {"gScrollyWaterTexture", gScrollyWaterTexture},
        {"gCarEnvTexture", gCarEnvTexture},
        {"gEnvMapper", gEnvMapper},
        {"gBlockCatalogue", gBlockCatalogue},
        {"gDefaultPreview", gDefaultPreview},
        {"gCupSet", gCupSet},
        {"gWhiteBlendMaterial", gWhiteBlendMaterial},
        {"gHighlightMaterial", gHighlightMaterial},
    };
    addTable(e, "gThemeNames", gThemeNames, {kThemeCount});
    addTable(e, "gBackdropNames", gBackdropNames, {kBackdropNameCount});
    addTable(e, "gEditorTrees", gEditorTrees);
    addTable(e, "gBreakSounds", gBreakSounds);
    // This leaves slots 1 to 3 and 10 to 14, the eight sounds that LoaderTest also counts.
    addTable(e, "gPowerUpSounds", gPowerUpSounds, {0, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19});
    addTable(e, "gThemeSongs", gThemeSongs);
    addTable(e, "gCameraPaths", gCameraPaths);
    addTable(e, "gBallTextures", gBallTextures);
    addTable(e, "gHutTextures", gHutTextures);
    addTable(e, "gCapsuleModels", gCapsuleModels);
    addTable(e, "gSkyModels", gSkyModels);
    addTable(e, "gThemeModels", gThemeModels);
    addTable(e, "gEffectTextures", gEffectTextures);
    addTable(e, "gShadowTextures", gShadowTextures);
    addTable(e, "gCarSkins", gCarSkins);
    addTable(e, "gUniformTextures", gUniformTextures);
    addTable(e, "gBlockTextures", gBlockTextures);
    addTable(e, "gBankImages", gBankImages);
    addTable(e, "gBankPictures", gBankPictures);
    addTable(e, "gWorldSets", gWorldSets);
    return e;
}
