#pragma once

#include <cstdint>

#include "game/Ball.h"
#include "game/PlayCamera.h"
#include "game/PowerUp.h"
#include "level/Level.h"
#include "level/draw/BlockCatalogue.h"
#include "shell/WorldBanks.h"

class LevelSet;
class LocalTransformNode;
class MidiSong;
class ModelSet;
class ModelTexture;
class MorphClip;
class PixelImage;
class RenderMaterial;
class SceneNode;
class SoundSample;
class Texture;
class UiElement;
struct Geometry2D;

// The game resources: every built-in asset of the data archive, filled by the asset loader on
// the worker thread (shell/LoaderTask.h) and read by the main thread only after it has seen
// gLoaderDone. Until then, and after unloadResources, every entry is null.
//
// Ownership: each pointer to a reference-counted object (scene nodes, materials, model textures,
// the animator) holds one reference of its own; sounds, songs, paths, the wipe shape, the model
// set, the level sets and the catalogue are owned outright. UI texts, UI elements and UI images
// are borrowed from gUiResources (ui/UiResources.h), which the resources own as well.

// World banks, the order of every per-bank table.
constexpr int kBankSideshow = 0;
constexpr int kBankWestern = 1;
constexpr int kBankOriental = 2;
constexpr int kBankSpace = 3;
constexpr int kBankDino = 4;
constexpr int kBankEgypt = 5;
constexpr int kBankGhost = 6;
constexpr int kBankMedieval = 7;
constexpr int kBankSea = 8;

// UI texts naming themes 0..9 and backdrop styles 0..6, each list ended by null.
constexpr int kBackdropNameCount = 7;
extern const char16_t* gThemeNames[kThemeCount + 1];
extern const char16_t* gBackdropNames[kBackdropNameCount + 1];
// The popups of the editor's three tooltip buttons: UI elements 391, 430 and 493 (null for one
// the UI definition lacks).
extern UiElement* gEditorTrees[3];
// UI image 0, the mouse cursor sheet.
extern Texture* gCursorImage;

// The sound effects of "sfx\".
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
// The break sounds by material kind (plain, glass, wood): explode, smashglass, wood_snap2; not
// owned here (the entries above own them).
extern SoundSample* gBreakSounds[3];
// One sample per power-up type, each loaded on its own (types sharing a file get separate
// objects); entries without a sound are null.
extern SoundSample* gPowerUpSounds[kPowerUpTypeCount];

// "Music\theme.mid" and the songs of the nine worlds by bank.
extern MidiSong* gTitleSong;
extern MidiSong* gThemeSongs[kWorldBankCount];
// The play camera's nine flights ("camera\*.gcp"), each of at least three keys.
extern CameraPath* gCameraPaths[kCameraPathCount];
// The screen-change wipe's iris, "2dgeom\circle.2dg".
extern Geometry2D* gWipeShape;

// "models\bat.gd" with the meshes found in it by name. The bat has been moved into the car
// (gBatModel is the new node that stands for it in the set and under the car), and the car
// carries the three weapon mounts, each with the copies of its weapon.
extern ModelSet* gBatModelSet;
extern SceneNode* gCarModel;
extern SceneNode* gBatModel;
extern SceneNode* gBlokeModel;
extern SceneNode* gMissileModel;
extern SceneNode* gBulletModel;
extern SceneNode* gBallModel;
extern SceneNode* gCartModel;
extern SceneNode* gHutModel;
extern SceneNode* gHoopModel;
extern LocalTransformNode* gLaserMount;
extern LocalTransformNode* gGunMount;
extern LocalTransformNode* gMissileMount;
// The hut's door animation (the clip with the channel "hut"); not counted, the set holds it.
extern MorphClip* gHutDoorClip;
// The ball model's own material (item 0 of its first child).
extern RenderMaterial* gBallMaterial;

// Ball textures by bank: 6 is the ball model's own texture, 7 is gEnv1Texture.
extern ModelTexture* gBallTextures[kBallTextureCount];
// "images\env1.png", the environment map (also ball texture 7 and uniform texture 10).
extern ModelTexture* gEnv1Texture;
// Hut textures by bank.
extern ModelTexture* gHutTextures[kWorldBankCount];

// Exports of "models\themes.gd": capsules by power-up type (0x600..), the world-map globe (0x500),
// the sky and six backdrops (0x510..0x516), the ground of each level theme (0x520..0x529) and the
// block shapes and scenery (0x100..0x401), found by export id.
extern SceneNode* gCapsuleModels[kPowerUpTypeCount];
extern SceneNode* gWorldMapModel;
constexpr int kSkyModelCount = 7;
extern SceneNode* gSkyModels[kSkyModelCount];
extern SceneNode* gThemeModels[kThemeCount];
// Shape meshes by export id (below kShapeMeshSlots); null for ids that are not shape meshes.
constexpr int kShapeMeshSlots = 0x402;
extern SceneNode* gShapeMeshes[kShapeMeshSlots];
// The shape mesh of an export id, or null.
SceneNode* shapeMesh(std::uint16_t exportId);

// Effect textures of "images\", in this order.
constexpr int kEffectDebris = 0;
constexpr int kEffectLaserRing = 1;
constexpr int kEffectExplode = 2;
constexpr int kEffectGreenAdditive = 3;
constexpr int kEffectSlats = 4;
constexpr int kEffectRainbow = 5;
constexpr int kEffectSpritesAdditive = 6;
constexpr int kEffectTextureCount = 7;
extern ModelTexture* gEffectTextures[kEffectTextureCount];
// Floor shadows by footprint class: 0 round, 1 square, 2 triangular.
extern ModelTexture* gShadowTextures[3];
extern ModelTexture* gWaterTexture;
extern ModelTexture* gScrollyWaterTexture;

// Car looks: the car's environment map, the 14 skins (0-3 blue, green, red, yellow; 4 flames;
// 5-12 the worlds of banks 1 to 8; 13 tiger) and the 12 uniforms (0-3 the four colours; 4-9 and 11
// the worlds; 10 is gEnv1Texture). gEnvMapper (shell/WorldBanks.h) maps the shiny looks.
constexpr int kCarSkinCount = 14;
constexpr int kUniformTextureCount = 12;
extern ModelTexture* gCarEnvTexture;
extern ModelTexture* gCarSkins[kCarSkinCount];
extern ModelTexture* gUniformTextures[kUniformTextureCount];

// The block textures in catalogue order (blockTextureNames()), and the catalogue built on them
// and the shape meshes; the catalogue is installed for level files and brick drawing.
extern ModelTexture* gBlockTextures[kBlockTextureCount];
extern BlockCatalogue* gBlockCatalogue;

// World pictures by bank: UI images 13, 15, 11, 14, 7, 8, 9, 10, 12 (borrowed; null for one the
// UI definition lacks), and the same pictures as images for the level sets (LevelSet::image).
extern Texture* gBankImages[kWorldBankCount];
extern PixelImage* gBankPictures[kWorldBankCount];
// UI image 6 as an image: the preview a new level starts with (installed with
// setDefaultLevelPreview); null when the UI definition lacks it.
extern PixelImage* gDefaultPreview;

// gWorldSets (shell/WorldBanks.h) holds the nine world level sets by bank, each of ten levels in
// slots 0..9. The final set, and the number of levels of the nine worlds:
extern LevelSet* gCupSet;
extern int gWorldLevelCount;

// Materials made in code: a blended white one (flags 0x32) whose not-queued flag the play and
// editor screens switch, and the editor's lit, additive, environment-mapped highlight.
extern RenderMaterial* gWhiteBlendMaterial;
extern RenderMaterial* gHighlightMaterial;

// Releases or deletes every entry above (the catalogue uninstalled first, the level sets before
// the pictures they show, the UI definition last), frees the water surface and the effect
// resources that the loader made ahead of use, and clears gLoaderDone. Safe on a partial load
// and when nothing was loaded. Main thread, once the loader has finished (or from the loader
// itself before it loads).
void unloadResources();
// unloadResources without touching gLoaderDone.
void releaseGameResources();
