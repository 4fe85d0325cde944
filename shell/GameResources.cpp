/*
 * Defines the global tables of loaded assets and tears them down again. The tables start null and
 * are filled elsewhere. Teardown treats each pointer by its ownership: counted objects give up one
 * reference, outright owned ones are deleted, and borrowed ones are merely set to null. It runs
 * from the world data through models, textures and sounds to the UI definition, so that holders go
 * before what they hold. unloadResources adds the clearing of the loader flag to that sequence.
 */
#include "shell/GameResources.h"

#include <utility>

#include "core/PixelImage.h"
#include "game/Effect.h"
#include "game/Water.h"
#include "level/LevelSet.h"
#include "platform/WorkerThread.h"
#include "scene/CameraPath.h"
#include "scene/Model.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "scene/Shape2D.h"
#include "sound/MidiSong.h"
#include "sound/SoundSample.h"
#include "ui/UiResources.h"

const char16_t* gThemeNames[kThemeCount + 1] = {};
// The additional slot is the terminator: seven names fill indexes 0 to 6 and index 7 stays null.
const char16_t* gBackdropNames[kBackdropNameCount + 1] = {};
UiElement* gEditorTrees[3] = {};
Texture* gCursorImage = nullptr;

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
SoundSample* gBreakSounds[3] = {};
SoundSample* gPowerUpSounds[kPowerUpTypeCount] = {};

MidiSong* gTitleSong = nullptr;
MidiSong* gThemeSongs[kWorldBankCount] = {};
CameraPath* gCameraPaths[kCameraPathCount] = {};
Geometry2D* gWipeShape = nullptr;

ModelSet* gBatModelSet = nullptr;
SceneNode* gCarModel = nullptr;
SceneNode* gBatModel = nullptr;
SceneNode* gBlokeModel = nullptr;
SceneNode* gMissileModel = nullptr;
SceneNode* gBulletModel = nullptr;
SceneNode* gBallModel = nullptr;
SceneNode* gCartModel = nullptr;
SceneNode* gHutModel = nullptr;
SceneNode* gHoopModel = nullptr;
LocalTransformNode* gLaserMount = nullptr;
LocalTransformNode* gGunMount = nullptr;
LocalTransformNode* gMissileMount = nullptr;
MorphClip* gHutDoorClip = nullptr;
RenderMaterial* gBallMaterial = nullptr;

ModelTexture* gBallTextures[kBallTextureCount] = {};
ModelTexture* gEnv1Texture = nullptr;
ModelTexture* gHutTextures[kWorldBankCount] = {};

SceneNode* gCapsuleModels[kPowerUpTypeCount] = {};
SceneNode* gWorldMapModel = nullptr;
SceneNode* gSkyModels[kSkyModelCount] = {};
SceneNode* gThemeModels[kThemeCount] = {};
SceneNode* gShapeMeshes[kShapeMeshSlots] = {};

ModelTexture* gEffectTextures[kEffectTextureCount] = {};
ModelTexture* gShadowTextures[3] = {};
ModelTexture* gWaterTexture = nullptr;
ModelTexture* gScrollyWaterTexture = nullptr;

ModelTexture* gCarEnvTexture = nullptr;
ModelTexture* gCarSkins[kCarSkinCount] = {};
ModelTexture* gUniformTextures[kUniformTextureCount] = {};

ModelTexture* gBlockTextures[kBlockTextureCount] = {};
BlockCatalogue* gBlockCatalogue = nullptr;

Texture* gBankImages[kWorldBankCount] = {};
PixelImage* gBankPictures[kWorldBankCount] = {};
PixelImage* gDefaultPreview = nullptr;

LevelSet* gCupSet = nullptr;
int gWorldLevelCount = 0;

RenderMaterial* gWhiteBlendMaterial = nullptr;
RenderMaterial* gHighlightMaterial = nullptr;

// The bound keeps an id taken from data inside the table: 0x401 is the last slot read, while 0x402
// and above give null.
SceneNode* shapeMesh(std::uint16_t exportId) {
    return exportId < kShapeMeshSlots ? gShapeMeshes[exportId] : nullptr;
}

namespace {

// For tables whose entries each hold their own reference; the same object may stand in several
// slots.
template <class T, std::size_t N> void releaseAll(T* (&table)[N]) {
    for (T*& entry : table) {
        releaseRef(entry);
    }
}

// The global becomes null before the destructor runs, so code reached from there cannot pick up a
// half-destroyed object. A null pointer is harmless here, which lets a partial load or a repeated
// release pass through.
template <class T> void deleteOne(T*& owned) {
    delete std::exchange(owned, nullptr);
}

// Each non-null entry must be a distinct object, since one stored twice would be deleted twice.
template <class T, std::size_t N> void deleteAll(T* (&table)[N]) {
    for (T*& entry : table) {
        deleteOne(entry);
    }
}

// For tables of borrowed pointers: the owner does the deleting, and this only keeps stale
// addresses from remaining.
template <class T, std::size_t N> void forgetAll(T* (&table)[N]) {
    for (T*& entry : table) {
        entry = nullptr;
    }
}

// The catalogue and level sets go first because they refer to pictures, meshes and textures
// released later.
void releaseWorldData() {
    // The member call needs a real object, unlike deleteOne, and after a partial load there may be
    // none.
    if (gBlockCatalogue != nullptr) {
        gBlockCatalogue->free();
    }
    deleteOne(gBlockCatalogue);
    deleteAll(gWorldSets);
    deleteOne(gCupSet);
    gWorldLevelCount = 0;
    // Levels made from now on must not copy a freed picture.
    setDefaultLevelPreview(nullptr);
    deleteOne(gDefaultPreview);
    deleteAll(gBankPictures);
    // These images belong to gUiResources, which is still alive here and is deleted in releaseUi.
    forgetAll(gBankImages);
    freeWaterSurface();
    releaseEffectResources();
}

// Gives up the references held by the individual node globals before the model set is freed. A
// node that is also held elsewhere survives until its last reference goes.
void releaseModels() {
    releaseRef(gHighlightMaterial);
    releaseRef(gWhiteBlendMaterial);
    releaseAll(gCapsuleModels);
    releaseRef(gWorldMapModel);
    releaseAll(gSkyModels);
    releaseAll(gThemeModels);
    releaseAll(gShapeMeshes);
    releaseRef(gLaserMount);
    releaseRef(gGunMount);
    releaseRef(gMissileMount);
    releaseRef(gCarModel);
    releaseRef(gBatModel);
    releaseRef(gBlokeModel);
    releaseRef(gMissileModel);
    releaseRef(gBulletModel);
    releaseRef(gBallModel);
    releaseRef(gCartModel);
    releaseRef(gHutModel);
    releaseRef(gHoopModel);
    releaseRef(gBallMaterial);
    // The clip belongs to the model set and carries no reference of its own, so it is only
    // forgotten, before the set is freed below.
    gHutDoorClip = nullptr;
    if (gBatModelSet != nullptr) {
        freeModelSet(*gBatModelSet);
    }
    deleteOne(gBatModelSet);
}

// Shared textures are counted once per slot. The env1 texture, for example, sits in gEnv1Texture,
// ball slot 7 and uniform slot 10, so it takes three releases here to give up those holds.
void releaseTextures() {
    releaseAll(gBallTextures);
    releaseRef(gEnv1Texture);
    releaseAll(gHutTextures);
    releaseAll(gEffectTextures);
    releaseAll(gShadowTextures);
    releaseRef(gWaterTexture);
    releaseRef(gScrollyWaterTexture);
    releaseRef(gCarEnvTexture);
    releaseAll(gCarSkins);
    releaseRef(gEnvMapper);
    releaseAll(gUniformTextures);
    releaseAll(gBlockTextures);
}

// Samples and songs are not reference counted, so each must be deleted through exactly one owning
// pointer.
void releaseSounds() {
    deleteOne(gSfxClick);
    deleteOne(gSfxKeyPress1);
    deleteOne(gSfxKeyPress2);
    deleteOne(gSfxExplode);
    deleteOne(gSfxThud);
    deleteOne(gSfxWhoosh);
    deleteOne(gSfxShoot);
    deleteOne(gSfxPowerUpAppear);
    deleteOne(gSfxPowerUpPickup);
    deleteOne(gSfxBoing);
    deleteOne(gSfxSmashGlass);
    deleteOne(gSfxSiren);
    deleteOne(gSfxWoodSnap);
    deleteOne(gSfxPuckHit);
    deleteOne(gSfxCrackWood);
    deleteOne(gSfxDoor);
    deleteOne(gSfxFireCrackle);
    deleteOne(gSfxRollerCoaster);
    deleteOne(gSfxSonar);
    deleteOne(gSfxBowling);
    deleteOne(gSfxForceField);
    // These slots alias samples already deleted above, such as gSfxExplode; deleting through them
    // would free the same sample twice.
    forgetAll(gBreakSounds);
    // Power-up types that use the same sound file still have separate sample objects, so deleting
    // every entry is correct.
    deleteAll(gPowerUpSounds);
    deleteOne(gTitleSong);
    deleteAll(gThemeSongs);
}

// Clears the borrowed names, elements and cursor image before deleting the definition that owns
// them, so none is left pointing into freed memory.
void releaseUi() {
    forgetAll(gThemeNames);
    forgetAll(gBackdropNames);
    forgetAll(gEditorTrees);
    gCursorImage = nullptr;
    deleteOne(gUiResources);
}

} // namespace

void releaseGameResources() {
    // Users before what they use: the catalogue and the sets hold meshes, textures and pictures;
    // the UI definition owns the borrowed texts and images, so it goes last.
    releaseWorldData();
    releaseModels();
    releaseTextures();
    releaseSounds();
    for (CameraPath*& path : gCameraPaths) {
        deleteOne(path);
    }
    deleteOne(gWipeShape);
    releaseUi();
}

// The flag is cleared last. Release order means a thread that reads this false with acquire order
// also sees the emptied tables.
void unloadResources() {
    releaseGameResources();
    gLoaderDone.store(false, std::memory_order_release);
}
