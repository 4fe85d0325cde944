/*
 * Fills the game's global resources from the data archive by running a fixed table of steps in
 * order, normally on a worker thread. Each step stores its results in globals that later steps
 * read, while the archive and the themes model stay open in the task only as long as steps need
 * them. Structure that later code dereferences without a test is checked early, and a failed check
 * ends the load by an exception that run catches. The outcome is published through one of two
 * atomic flags, with the failure text written before its flag.
 */
#include "shell/LoaderTask.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "core/Math.h"
#include "core/PixelImage.h"
#include "core/Stream.h"
#include "game/Effect.h"
#include "game/Sky.h"
#include "game/Water.h"
#include "level/BlockTextureNames.h"
#include "level/LevelSet.h"
#include "os/files/Files.h"
#include "render/Texture.h"
#include "scene/CameraPath.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "scene/Shape2D.h"
#include "shell/AssetLoader.h"
#include "shell/GameResources.h"
#include "sound/MidiSong.h"
#include "sound/SoundSample.h"
#include "ui/UiResources.h"

namespace {

constexpr const char* kUiFile = "ui\\ui.uie";
constexpr const char* kBatModelFile = "models\\bat.gd";
constexpr const char* kThemesModelFile = "models\\themes.gd";
// Turns degrees into radians: 40 degrees times this is about 0.698.
constexpr float kDegrees = kPi / 180.0f;

// Written by the loader thread before gLoaderFailed (release); read after it (acquire).
std::string sLoaderFailure;

// Only a forward slash counts as an existing separator. An empty folder returns the name alone, so
// the result stays relative instead of starting at the root.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// The longest result for a 32-bit value is "0x" with eight digits and the terminator, 11
// characters, so the buffer cannot cut it. Used to name exports in failure texts, such as 0x516.
std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Usable only after the UI definition step has set gUiResources; the pointer is not tested here.
const char16_t* uiText(int id) {
    return gUiResources->strings.get(id);
}

// --- the structure the game relies on ------------------------------------------------------

std::string meshLabel(const char* name) {
    return std::string("mesh \"") + name + "\"";
}

// Relies on failLoad leaving by an exception, as the other require helpers do, so callers can use
// the result untested. The failure always names the bat model file, so this suits only that set.
SceneNode* requireMesh(const ModelSet& set, const char* name) {
    SceneNode* const mesh = set.findMesh(name);
    if (mesh == nullptr) {
        failLoad(kBatModelFile, meshLabel(name) + " is missing");
    }
    return mesh;
}

// Walks index siblings on from the first child and stops early when the chain ends, so a short
// list and an empty one fail alike. The index must be 0 to 2, because the failure text takes its
// ordinal from a table of three.
SceneNode* requireChild(const char* path, SceneNode* node, int index, const std::string& label) {
    SceneNode* child = node->firstChild;
    for (int i = 0; i < index && child != nullptr; ++i) {
        child = child->nextSibling;
    }
    if (child == nullptr) {
        static const char* const kOrdinals[] = {"first", "second", "third"};
        failLoad(path, label + " has no " + kOrdinals[index] + " child");
    }
    return child;
}

// The material of item `item` of node, which must be a geometry node with that item.
RenderMaterial* requireItemMaterial(const char* path, SceneNode* node, int item,
                                    const std::string& label) {
    if (node->typeId() != kNodeGeometry) {
        failLoad(path, label + " is not a geometry node");
    }
    // The cast is valid only because the node type was tested just above.
    const auto* geometry = static_cast<GeometryNode*>(node);
    // Item numbers start at 0, so asking for item 6 needs at least seven items.
    if (geometry->itemCount() <= item) {
        failLoad(path, label + " has no item " + std::to_string(item));
    }
    RenderMaterial* const material = geometry->item(item).material;
    if (material == nullptr) {
        failLoad(path, label + " item " + std::to_string(item) + " has no material");
    }
    return material;
}

// Everything of the bat model file that the loader and the game dereference.
void checkBatModelSet(const ModelSet& set) {
    const char* const names[] = {"car",       "bat",     "bloke", "missile", "bullet", "1",
                                 "car_laser", "car_gun", "cart",  "hut",     "hoop"};
    for (const char* name : names) {
        requireMesh(set, name);
    }
    // The bat has to be listed among the set's meshes, since moveBatIntoCar finds the entry to
    // replace by comparing pointers in that list. A bat that can be looked up by name but is not
    // listed would leave that swap without a match.
    SceneNode* const bat = set.findMesh("bat");
    bool exported = false;
    for (const SceneNode* mesh : set.meshes) {
        exported = exported || mesh == bat;
    }
    if (!exported) {
        failLoad(kBatModelFile, meshLabel("bat") + " is not an exported root");
    }
    const std::string ball = meshLabel("1");
    // loadBatModels casts this child to a geometry node and takes its item 0 and that material's
    // texture without testing them, so all three links are settled here.
    RenderMaterial* const ballMaterial =
        requireItemMaterial(kBatModelFile, requireChild(kBatModelFile, set.findMesh("1"), 0, ball),
                            0, "the first child of " + ball);
    if (ballMaterial->texture == nullptr) {
        failLoad(kBatModelFile, "the material of " + ball + " has no texture");
    }
    // mountWeapons clones the first child of each of these three meshes, so a childless weapon
    // must be refused before then.
    for (const char* weapon : {"car_laser", "car_gun", "missile"}) {
        requireChild(kBatModelFile, set.findMesh(weapon), 0, meshLabel(weapon));
    }
    const std::string car = meshLabel("car");
    // dressCar reaches the body as the second child and sets the texture of its item 0, with no
    // test of its own.
    requireItemMaterial(kBatModelFile, requireChild(kBatModelFile, set.findMesh("car"), 1, car), 0,
                        "the body (second child) of " + car);
    // Item 1 is wanted here, so the bat's first child needs at least two items, unlike the other
    // parts checked around it, which need one.
    requireItemMaterial(kBatModelFile, requireChild(kBatModelFile, bat, 0, meshLabel("bat")), 1,
                        "the skin (first child) of " + meshLabel("bat"));
    const std::string bloke = meshLabel("bloke");
    SceneNode* const head = requireChild(kBatModelFile, set.findMesh("bloke"), 0, bloke);
    requireItemMaterial(kBatModelFile,
                        requireChild(kBatModelFile, head, 0, "the first child of " + bloke), 0,
                        "the helmet of " + bloke);
    requireItemMaterial(kBatModelFile, requireChild(kBatModelFile, set.findMesh("bloke"), 1, bloke),
                        0, "the uniform (second child) of " + bloke);
    // takeHutModels stores the clip as it finds it, so a missing one has to be caught here.
    if (set.findClipByChannel("hut") == nullptr) {
        failLoad(kBatModelFile, "the hut door animation (channel \"hut\") is missing");
    }
}

// --- weapon mounts ------------------------------------------------------------------------

struct WeaponPlacement {
    char axis; // 'x' or 'z'
    float degrees;
    Vec3 position;
    float scale;
    bool inFront; // placed in front of the mount's children, else appended
};

// A mount (identity) on the car with one copy of the weapon's first child per placement, each
// under a node of its own carrying the placement; later copies are copies of the first.
LocalTransformNode* mountWeapon(const char* weapon, const SceneNode* first,
                                std::span<const WeaponPlacement> placements) {
    // Held by a Ref while it is built, so a failed copy, which leaves by exception, frees the
    // unfinished mount and the copies already under it.
    Ref<LocalTransformNode> mount(new LocalTransformNode);
    Ref<SceneNode> original;
    for (const WeaponPlacement& p : placements) {
        // The first pass clones the model's own child and the later ones clone that first copy.
        // The source is read before its placement is applied, and the placement goes on a separate
        // parent, so no copy inherits another's position.
        const SceneNode* const source = original ? original.get() : first;
        Ref<SceneNode> copy(source->cloneTree());
        if (!copy) {
            failLoad(kBatModelFile,
                     "the first child of " + meshLabel(weapon) + " cannot be copied");
        }
        if (!original) {
            original = copy;
        }
        Ref<LocalTransformNode> placed(new LocalTransformNode);
        if (p.axis == 'x') {
            mat3RotationX(placed->transform.rotation, p.degrees * kDegrees);
        } else {
            mat3RotationZ(placed->transform.rotation, p.degrees * kDegrees);
        }
        placed->transform.translation = p.position;
        placed->transform.scale = Vec3{p.scale, p.scale, p.scale};
        placed->appendChild(copy.get());
        // Decides the child order: for the laser pair the second placement goes in front, so the
        // mount ends up with the 140 degree copy first and the 40 degree copy after it.
        if (p.inFront) {
            mount->addChildFront(placed.get());
        } else {
            mount->appendChild(placed.get());
        }
    }
    // Appended last, so the car's second child is still the body when dressCar looks for it.
    gCarModel->appendChild(mount.get());
    // Takes a reference for the global that receives the result, because the local Ref gives up
    // its own on return.
    return retainRef(mount.get());
}

// --- pictures -------------------------------------------------------------------------------

// The image of a texture (its width x height texels, without the padding); null for none.
PixelImage* pictureOf(const Texture* texture) {
    // A missing texture, one without texels and one with a zero side all give null, so callers
    // must accept that no picture came back. Otherwise the caller owns the new image.
    if (texture == nullptr || texture->pixels == nullptr || texture->width == 0 ||
        texture->height == 0) {
        return nullptr;
    }
    auto* picture = new PixelImage;
    picture->width = int(texture->width);
    picture->height = int(texture->height);
    picture->flags = texture->blendMode == 1 ? PixelImage::kFlagTranslucent : 0;
    picture->pixels.reset(new std::uint32_t[std::size_t(texture->width) * texture->height]);
    for (std::uint32_t y = 0; y < texture->height; ++y) {
        // Source rows are paddedWidth apart but copied rows are only width apart. With a width of
        // 100 padded to 128, row 2 is read from texel 256 and written to texel 200.
        const std::uint32_t* const row = texture->pixels + std::size_t(y) * texture->paddedWidth;
        std::copy(row, row + texture->width,
                  picture->pixels.get() + std::size_t(y) * texture->width);
    }
    return picture;
}

// --- the step table -------------------------------------------------------------------------

struct LoaderStep {
    const char* name;
    // A member function without arguments, called on the running task, so steps pass data on
    // through the task's members and the globals.
    void (LoaderTask::*run)();
};

} // namespace

// The load, in order. The order matters: the bat models before the mounts made on them, the
// themes model's capsules before the power-up sounds and those before the rest of its exports,
// the textures and shape meshes before the catalogue, the catalogue before the level sets it
// reads, the UI pictures before the sets that show them.
struct LoaderTask::Steps {
    // More pairs depend on this order. The ball textures bring the env1 texture that the uniforms
    // and the catalogue reuse; the car textures come before the car skin; the theme models supply
    // the Western ground that the bank images step alters; the highlight material needs both the
    // effect textures and the environment mapper. A new step belongs after everything it reads,
    // and its name is what the progress object is told.
    static constexpr LoaderStep kSteps[] = {
        {"clear", &LoaderTask::clearResources},
        {"archive", &LoaderTask::loadArchive},
        {"ui definition", &LoaderTask::loadUiDefinition},
        {"texts", &LoaderTask::takeTexts},
        {"editor trees and cursor", &LoaderTask::takeEditorTreesAndCursor},
        {"sounds", &LoaderTask::loadSounds},
        {"songs", &LoaderTask::loadSongs},
        {"camera paths", &LoaderTask::loadCameraPaths},
        {"wipe shape", &LoaderTask::loadWipeShape},
        {"bat models", &LoaderTask::loadBatModels},
        {"ball textures", &LoaderTask::loadBallTextures},
        {"weapon mounts", &LoaderTask::mountWeapons},
        {"bat into car", &LoaderTask::moveBatIntoCar},
        {"hut models", &LoaderTask::takeHutModels},
        {"hut textures", &LoaderTask::loadHutTextures},
        {"capsule models", &LoaderTask::takeCapsuleModels},
        {"power-up sounds", &LoaderTask::loadPowerUpSounds},
        {"theme models", &LoaderTask::takeThemeModels},
        {"effect textures", &LoaderTask::loadEffectTextures},
        {"car textures", &LoaderTask::loadCarTextures},
        {"environment mapper", &LoaderTask::makeEnvMapper},
        {"uniform textures", &LoaderTask::loadUniformTextures},
        {"car skin", &LoaderTask::dressCar},
        {"block textures", &LoaderTask::loadBlockTextures},
        {"block catalogue", &LoaderTask::buildCatalogue},
        {"bank images", &LoaderTask::takeBankImages},
        {"level sets", &LoaderTask::loadLevelSets},
        {"set names", &LoaderTask::nameLevelSets},
        {"world slots", &LoaderTask::fillWorldSlots},
        {"level names", &LoaderTask::nameWorldLevels},
        {"highlight material", &LoaderTask::makeHighlightMaterial},
        {"effect resources", &LoaderTask::makeEffectResources},
        {"water surface", &LoaderTask::buildWater},
    };
};

// The progress object is borrowed and may be null, in which case the steps run without reporting.
LoaderTask::LoaderTask(LoaderProgress* progress) : WorkerThread(nullptr), m_progress(progress) {}

LoaderTask::~LoaderTask() = default;

// Does the whole load in a single call, not one entry of the table.
bool LoaderTask::step() {
    return run();
}

bool LoaderTask::run() {
    std::string failure;
    try {
        for (const LoaderStep& s : Steps::kSteps) {
            (this->*s.run)();
            // Reported after the step has returned, so a step that throws is never announced as
            // done.
            if (m_progress != nullptr) {
                m_progress->stepDone(s.name);
            }
        }
    } catch (const std::exception& e) {
        // LoadError and every other IOException of a reader; also running out of memory.
        failure = e.what();
    }
    // Both are let go on success and on failure alike. After a full load the themes model is
    // already gone; after a failure between the capsule and theme steps it would still be open
    // here.
    m_themes.reset();
    m_archive.close();
    if (!failure.empty()) {
        std::fprintf(stderr, "tumblewisp: the data could not be loaded: %s\n", failure.c_str());
        // The text must be complete before the flag is stored, since a reader that sees the flag
        // goes on to read the string without a lock.
        sLoaderFailure = failure;
        gLoaderFailed.store(true, std::memory_order_release);
    } else {
        // The release store publishes every global written by the steps to a thread that reads the
        // flag with acquire. Only one of the two flags is set per run.
        gLoaderDone.store(true, std::memory_order_release);
    }
    return false;
}

// Has to run first: the later steps overwrite the global pointers without releasing what they
// held, so anything left from an earlier load must be gone by then.
void LoaderTask::clearResources() {
    releaseGameResources();
}

void LoaderTask::loadArchive() {
    // Built from the start directory, so the archive is found whatever the current directory is.
    // Failure texts name only the archive file, not this full path.
    const std::string path = joinPath(os::startDirectory(), kDataArchiveFile);
    if (!m_archive.load(path.c_str())) {
        failLoad(kDataArchiveFile, "missing or damaged");
    }
}

void LoaderTask::loadUiDefinition() {
    const std::unique_ptr<Stream> stream = m_archive.open(kUiFile);
    if (!stream) {
        failLoad(kUiFile, "missing from the data archive");
    }
    gUiResources = new UiResources;
    // A definition that fails to read is deleted and the global set back to null, so no other code
    // can come upon a half-filled one.
    if (!gUiResources->read(*stream)) {
        delete gUiResources;
        gUiResources = nullptr;
        failLoad(kUiFile, "damaged");
    }
}

void LoaderTask::takeTexts() {
    // Other texts are looked up by id where they are shown (gUiResources->strings).
    const int themeTexts[kThemeCount] = {137, 138, 139, 140, 145, 141, 142, 143, 144, 146};
    // The table maps theme number to text id and is not a plain run: theme 3 takes text 140, theme
    // 4 takes 145 and theme 5 takes 141.
    for (int theme = 0; theme < kThemeCount; ++theme) {
        gThemeNames[theme] = uiText(themeTexts[theme]);
    }
    // A null ends the list after the last name, so the array needs kThemeCount + 1 places; the
    // backdrop names follow the same rule.
    gThemeNames[kThemeCount] = nullptr;
    for (int style = 0; style < kBackdropNameCount; ++style) {
        // These ids do run on: backdrop 0 takes text 147, backdrop 3 takes 150.
        gBackdropNames[style] = uiText(147 + style);
    }
    gBackdropNames[kBackdropNameCount] = nullptr;
}

void LoaderTask::takeEditorTreesAndCursor() {
    const int editorTrees[3] = {391, 430, 493};
    for (int i = 0; i < 3; ++i) {
        gEditorTrees[i] = gUiResources->trees.findElement(editorTrees[i]);
    }
    // No reference is taken here, so the cursor depends on the UI definition staying loaded.
    gCursorImage = gUiResources->images.get(0);
    if (gCursorImage == nullptr) {
        failLoad(kUiFile, "UI image 0 (the cursor) is missing");
    }
}

// Each table row pairs a file with the address of the global that receives it. Release hands the
// sample over to that global, so nothing in the task frees it afterwards.
void LoaderTask::loadSounds() {
    struct Entry {
        const char* path;
        SoundSample** slot;
    };
    const Entry sounds[] = {
        {"sfx\\click.wav", &gSfxClick},
        {"sfx\\keyPress1.wav", &gSfxKeyPress1},
        {"sfx\\keyPress2.wav", &gSfxKeyPress2},
        {"sfx\\explode.wav", &gSfxExplode},
        {"sfx\\thud.wav", &gSfxThud},
        {"sfx\\whoosh.wav", &gSfxWhoosh},
        {"sfx\\shoot.wav", &gSfxShoot},
        {"sfx\\powerup_appear.wav", &gSfxPowerUpAppear},
        {"sfx\\powerup_pickup.wav", &gSfxPowerUpPickup},
        {"sfx\\boing.wav", &gSfxBoing},
        {"sfx\\smashglass.wav", &gSfxSmashGlass},
        {"sfx\\siren.wav", &gSfxSiren},
        {"sfx\\wood_snap2.wav", &gSfxWoodSnap},
        {"sfx\\puck_hit.wav", &gSfxPuckHit},
        {"sfx\\crack_wood.wav", &gSfxCrackWood},
        {"sfx\\door.wav", &gSfxDoor},
        {"sfx\\fireCrackle.wav", &gSfxFireCrackle},
        {"sfx\\rollerCoaster.wav", &gSfxRollerCoaster},
        {"sfx\\sonar.wav", &gSfxSonar},
        {"sfx\\bowling.wav", &gSfxBowling},
        {"sfx\\forcefield.wav", &gSfxForceField},
    };
    for (const Entry& e : sounds) {
        *e.slot = loadArchiveSample(m_archive, e.path).release();
    }
    // These are second pointers to samples already held by the globals above, not samples of their
    // own, so they must be set after the loop and never be freed through this array.
    gBreakSounds[0] = gSfxExplode;
    gBreakSounds[1] = gSfxSmashGlass;
    gBreakSounds[2] = gSfxWoodSnap;
}

// The title song has a global of its own, while the others are placed by bank constant, so the
// order of the rows does not matter.
void LoaderTask::loadSongs() {
    gTitleSong = loadArchiveSong(m_archive, "Music\\theme.mid").release();
    const struct {
        const char* path;
        int bank;
    } songs[] = {
        {"Music\\dino.mid", kBankDino},         {"Music\\egypt.mid", kBankEgypt},
        {"Music\\ghost.mid", kBankGhost},       {"Music\\oriental.mid", kBankOriental},
        {"Music\\sideshow.mid", kBankSideshow}, {"Music\\space.mid", kBankSpace},
        {"Music\\western.mid", kBankWestern},   {"Music\\ocean.mid", kBankSea},
        {"Music\\medieval.mid", kBankMedieval},
    };
    for (const auto& song : songs) {
        gThemeSongs[song.bank] = loadArchiveSong(m_archive, song.path).release();
    }
}

void LoaderTask::loadCameraPaths() {
    const char* const paths[kCameraPathCount] = {
        "camera\\overhead_lr.gcp", "camera\\overhead_rl.gcp", "camera\\curve1.gcp",
        "camera\\simple_du.gcp",   "camera\\simple_du2.gcp",  "camera\\simple_lr.gcp",
        "camera\\corner1.gcp",     "camera\\corner2.gcp",     "camera\\simple_rl.gcp",
    };
    for (int i = 0; i < kCameraPathCount; ++i) {
        // Stored before it is checked, so a path that is refused already belongs to its global and
        // is not lost when failLoad throws.
        gCameraPaths[i] = loadArchiveCameraPath(m_archive, paths[i]).release();
        // Key 0 is never flown; a flight needs a start and an end after it.
        if (gCameraPaths[i]->keyCount < 3) {
            failLoad(paths[i],
                     "has " + std::to_string(gCameraPaths[i]->keyCount) + " keys, fewer than 3");
        }
    }
}

void LoaderTask::loadWipeShape() {
    gWipeShape = loadArchiveShape(m_archive, "2dgeom\\circle.2dg").release();
}

void LoaderTask::loadBatModels() {
    gBatModelSet = loadArchiveModelSet(m_archive, kBatModelFile).release();
    // Must come before the lines below, which follow children, items and materials without testing
    // them.
    checkBatModelSet(*gBatModelSet);
    const ModelSet& set = *gBatModelSet;
    // Each model gets a reference of its own on top of the set's, so a global can later be changed
    // or dropped without disturbing the set.
    gCarModel = retainRef(set.findMesh("car"));
    gBatModel = retainRef(set.findMesh("bat"));
    gBlokeModel = retainRef(set.findMesh("bloke"));
    gMissileModel = retainRef(set.findMesh("missile"));
    gBulletModel = retainRef(set.findMesh("bullet"));
    gBallModel = retainRef(set.findMesh("1"));
    const GeometryNode* const ball = static_cast<const GeometryNode*>(gBallModel->firstChild);
    gBallMaterial = retainRef(ball->item(0).material);
    // Slot 6 shows the texture the ball model came with, and therefore has no file in the ball
    // texture step.
    gBallTextures[6] = retainRef(gBallMaterial->texture);
}

// Ghost and Medieval have no row in this table. Slot 7 is filled from the env1 picture after the
// loop.
void LoaderTask::loadBallTextures() {
    const struct {
        const char* path;
        int bank;
    } balls[] = {
        {"Balls\\ball_dino.png", kBankDino},         {"Balls\\ball_egypt.png", kBankEgypt},
        {"Balls\\ball_oriental.png", kBankOriental}, {"Balls\\ball_sideshow.png", kBankSideshow},
        {"Balls\\ball_space.png", kBankSpace},       {"Balls\\ball_western.png", kBankWestern},
        {"Balls\\ball_sea.png", kBankSea},
    };
    for (const auto& ball : balls) {
        gBallTextures[ball.bank] = loadArchiveTexture(m_archive, ball.path);
    }
    gEnv1Texture = loadArchiveTexture(m_archive, "images\\env1.png");
    // Two globals now hold the same texture, so the second takes its own reference and each can be
    // released separately.
    gBallTextures[7] = retainRef(gEnv1Texture);
}

void LoaderTask::mountWeapons() {
    // The pair is mirrored across the car: the x offsets are 0.2 and -0.2, and the angles are 40
    // and 180 - 40 = 140 degrees. The guns below use the same angles and offsets with a larger
    // scale and no z shift.
    const WeaponPlacement lasers[] = {
        {'z', 40.0f, Vec3{0.2f, 0.0f, -0.15f}, 0.5f, false},
        {'z', 140.0f, Vec3{-0.2f, 0.0f, -0.15f}, 0.5f, true},
    };
    const WeaponPlacement guns[] = {
        {'z', 40.0f, Vec3{0.2f, 0.0f, 0.0f}, 0.75f, false},
        {'z', 140.0f, Vec3{-0.2f, 0.0f, 0.0f}, 0.75f, true},
    };
    // A single copy, turned about x instead of z: 200 degrees is about 3.49 radians.
    const WeaponPlacement missile[] = {
        {'x', 200.0f, Vec3{0.0f, 0.5f, -0.2f}, 0.5f, false},
    };
    const ModelSet& set = *gBatModelSet;
    gLaserMount = mountWeapon("car_laser", set.findMesh("car_laser")->firstChild, lasers);
    gGunMount = mountWeapon("car_gun", set.findMesh("car_gun")->firstChild, guns);
    gMissileMount = mountWeapon("missile", gMissileModel->firstChild, missile);
}

// Puts a new local transform node in place of the bat's root, hands it the children and hangs it
// under the car. The set's list and gBatModel are both switched to the new node, so neither goes
// on pointing at the emptied one.
void LoaderTask::moveBatIntoCar() {
    SceneNode* const old = gBatModel;
    Ref<LocalTransformNode> moved(new LocalTransformNode);
    // The placement is carried over from either kind of transform node. For another node type the
    // new node keeps its initial transform.
    if (old->typeId() == kNodeLocalTransform) {
        moved->transform = static_cast<const LocalTransformNode*>(old)->transform;
    } else if (old->typeId() == kNodeTransform) {
        moved->transform = static_cast<const TransformNode*>(old)->transform;
    }
    // Collected before any child is moved, because moving one changes the sibling links this walk
    // follows. The references also keep each child alive while it has no parent.
    std::vector<Ref<SceneNode>> children;
    for (SceneNode* child = old->firstChild; child != nullptr; child = child->nextSibling) {
        children.emplace_back(child);
    }
    for (const Ref<SceneNode>& child : children) {
        old->removeChild(child.get());
    }
    for (const Ref<SceneNode>& child : children) {
        moved->appendChild(child.get());
    }
    for (SceneNode*& mesh : gBatModelSet->meshes) {
        if (mesh == old) {
            assignRef(mesh, moved.get());
        }
    }
    // Left until the old node is no longer needed, since giving up this reference may delete it.
    assignRef(gBatModel, moved.get());
    gCarModel->appendChild(moved.get());
}

void LoaderTask::takeHutModels() {
    const ModelSet& set = *gBatModelSet;
    gCartModel = retainRef(set.findMesh("cart"));
    gHutModel = retainRef(set.findMesh("hut"));
    gHoopModel = retainRef(set.findMesh("hoop"));
    // Unlike the three models, the clip is stored without a reference of its own, so it depends on
    // the bat model set staying loaded.
    gHutDoorClip = set.findClipByChannel("hut");
}

// Placed by bank constant, so rows can be reordered freely; all nine worlds have a hut picture.
void LoaderTask::loadHutTextures() {
    const struct {
        const char* path;
        int bank;
    } huts[] = {
        {"huts\\hut_tex_ghost.png", kBankGhost},       {"huts\\hut_tex_egypt.png", kBankEgypt},
        {"huts\\hut_tex_oriental.png", kBankOriental}, {"huts\\hut_tex_space.png", kBankSpace},
        {"huts\\hut_tex_western.png", kBankWestern},   {"huts\\hut_tex_dino.png", kBankDino},
        {"huts\\hut_tex_sideshow.png", kBankSideshow}, {"huts\\hut_tex_sea.png", kBankSea},
        {"huts\\hut_tex_medieval.png", kBankMedieval},
    };
    for (const auto& hut : huts) {
        gHutTextures[hut.bank] = loadArchiveTexture(m_archive, hut.path);
    }
}

// Works only while m_themes is open, from takeCapsuleModels until the end of takeThemeModels;
// outside that span the pointer is null. A missing export ends the load with its id in the failure
// text.
SceneNode* LoaderTask::takeThemeExport(std::uint16_t id) {
    SceneNode* const node = m_themes->findExport(id, true);
    if (node == nullptr) {
        failLoad(kThemesModelFile, "export " + hex(id) + " is missing");
    }
    return node;
}

void LoaderTask::takeCapsuleModels() {
    // Stays open in the task after this step, because takeThemeModels reads its remaining exports
    // from the same model.
    m_themes = loadArchiveModel(m_archive, kThemesModelFile);
    if (!m_themes) {
        failLoad(kThemesModelFile, "missing or damaged");
    }
    for (int type = 0; type < kPowerUpTypeCount; ++type) {
        // Capsules are numbered from 0x600 by power-up type, so type 3 is export 0x603.
        gCapsuleModels[type] = takeThemeExport(std::uint16_t(0x600 + type));
    }
}

// Only the types in the table get a sound here. Types 2 and 10 both read grow.wav, yet end up with
// two separate samples.
void LoaderTask::loadPowerUpSounds() {
    const struct {
        int type;
        const char* path;
    } sounds[] = {
        {1, "sfx\\firestart.wav"}, {2, "sfx\\grow.wav"},    {10, "sfx\\grow.wav"},
        {3, "sfx\\shrink.wav"},    {11, "sfx\\shrink.wav"}, {12, "sfx\\reload.wav"},
        {13, "sfx\\reload.wav"},   {14, "sfx\\reload.wav"},
    };
    // Every entry is a sample of its own: the game sets gains and voices per power-up.
    for (const auto& sound : sounds) {
        gPowerUpSounds[sound.type] = loadArchiveSample(m_archive, sound.path).release();
    }
}

void LoaderTask::takeThemeModels() {
    gWorldMapModel = takeThemeExport(0x500);
    // Sky model i is export 0x510 + i, which is why the backdrop named 0x516 in the failure texts
    // below is entry 6.
    for (int i = 0; i < kSkyModelCount; ++i) {
        gSkyModels[i] = takeThemeExport(std::uint16_t(0x510 + i));
    }
    // The scrolling backdrop: its first two items scroll slowly upwards.
    const std::string backdrop = "export " + hex(0x516);
    // Goes down two levels: the first child of the export, then that node's first child.
    SceneNode* const layer =
        requireChild(kThemesModelFile, requireChild(kThemesModelFile, gSkyModels[6], 0, backdrop),
                     0, "the first child of " + backdrop);
    for (int item = 0; item < 2; ++item) {
        RenderMaterial* const material = requireItemMaterial(kThemesModelFile, layer, item,
                                                             "the scrolling layer of " + backdrop);
        // Each item has its own scroller. The Ref lets go at the end of the pass, so from then on
        // the material keeps the scroller alive.
        Ref<TexCoordScroller> scroller(new TexCoordScroller);
        scroller->speedU = 0.0f;
        scroller->speedV = 0.05f;
        material->setAnimator(scroller.get());
    }

    gWhiteBlendMaterial = retainRef(new RenderMaterial);
    gWhiteBlendMaterial->flags = 0x32;
    gWhiteBlendMaterial->colour = 0xFFFFFFFFu;
    gWhiteBlendMaterial->specularPower = 0.0f;

    // The ground of each level theme.
    const int themeOfExport[kThemeCount] = {2, 0, 1, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < kThemeCount; ++i) {
        SceneNode*& ground = gThemeModels[themeOfExport[i]];
        ground = takeThemeExport(std::uint16_t(0x520 + i));
        setTreeSpecularPower(ground, 0.0f);
    }
    // The Western ground shows the world's picture on item 6 of its first child.
    const std::string western = "export " + hex(0x525);
    // The result is not needed yet. The call makes sure of the item now, because takeBankImages
    // later casts to it and changes its material without a test.
    requireItemMaterial(kThemesModelFile,
                        requireChild(kThemesModelFile, gThemeModels[5], 0, western), 6,
                        "the first child of " + western);

    struct Range {
        std::uint16_t first;
        std::uint16_t last;
    };
    // Both ends of a range are included, so 0x100 to 0x12B is 44 shapes and the six ranges give 77
    // together. The ids between the ranges are not requested.
    const Range shapes[] = {{0x100, 0x12B}, {0x200, 0x203}, {0x208, 0x20A},
                            {0x213, 0x220}, {0x400, 0x401}, {0x300, 0x309}};
    for (const Range& range : shapes) {
        for (unsigned id = range.first; id <= range.last; ++id) {
            // Indexed by the export id itself, so the array has to reach at least 0x401, and ids
            // outside the ranges keep what the clearing step left.
            gShapeMeshes[id] = takeThemeExport(std::uint16_t(id));
        }
    }
    // The last step that reads this model, so it is closed here; a later call of takeThemeExport
    // would go through a null pointer.
    m_themes.reset();
}

void LoaderTask::loadEffectTextures() {
    const char* const effects[kEffectTextureCount] = {
        "images\\debris.png",           "images\\laser_ring.png", "images\\explode.png",
        "images\\green_additive.png",   "images\\slats.png",      "images\\rainbow.png",
        "images\\sprites_additive.png",
    };
    // A file's place in the list is its index, and later steps pick entries by the kEffect
    // constants, so reordering the files would give those steps the wrong pictures.
    for (int i = 0; i < kEffectTextureCount; ++i) {
        gEffectTextures[i] = loadArchiveTexture(m_archive, effects[i]);
    }
    gShadowTextures[1] = loadArchiveTexture(m_archive, "images\\shadow_sq.png");
    gShadowTextures[0] = loadArchiveTexture(m_archive, "images\\shadow_rnd.png");
    gShadowTextures[2] = loadArchiveTexture(m_archive, "images\\shadow_tri.png");
    gWaterTexture = loadArchiveTexture(m_archive, "images\\water.png");
    gScrollyWaterTexture = loadArchiveTexture(m_archive, "images\\scrolly_water.png");
}

void LoaderTask::loadCarTextures() {
    gCarEnvTexture = loadArchiveTexture(m_archive, "cars\\_car_env.png");
    // Skin numbers are explicit because the rows are not in number order: flame is 4 although it
    // comes near the end. Together the rows fill 0 to 13 without a gap.
    const struct {
        const char* path;
        int skin;
    } skins[] = {
        {"cars\\_car_blue.png", 0},   {"cars\\_car_green.png", 1},  {"cars\\_car_red.png", 2},
        {"cars\\_car_yellow.png", 3}, {"cars\\car_western.png", 5}, {"cars\\car_oriental.png", 6},
        {"cars\\car_space.png", 7},   {"cars\\car_ghost.png", 10},  {"cars\\car_egypt.png", 9},
        {"cars\\car_dino.png", 8},    {"cars\\car_sea.png", 12},    {"cars\\car_medieval.png", 11},
        {"cars\\_car_flame1.png", 4}, {"cars\\_car_tiger.png", 13},
    };
    for (const auto& skin : skins) {
        gCarSkins[skin.skin] = loadArchiveTexture(m_archive, skin.path);
    }
}

// One mapper is made for sharing and kept in a global; makeHighlightMaterial attaches it, so it
// has to exist by then.
void LoaderTask::makeEnvMapper() {
    gEnvMapper = retainRef(new TexCoordEnvMapper);
}

void LoaderTask::loadUniformTextures() {
    // Uniform slots are not car skin numbers: Western is slot 4 here but skin 5 there. Medieval
    // has no row, and slot 10 is filled after the loop.
    const struct {
        const char* path;
        int slot;
    } uniforms[] = {
        {"uniforms\\_uniform_blue.png", 0},   {"uniforms\\_uniform_green.png", 1},
        {"uniforms\\_uniform_red.png", 2},    {"uniforms\\_uniform_yellow.png", 3},
        {"uniforms\\uniform_western.png", 4}, {"uniforms\\uniform_oriental.png", 5},
        {"uniforms\\uniform_space.png", 6},   {"uniforms\\uniform_ghost.png", 9},
        {"uniforms\\uniform_egypt.png", 8},   {"uniforms\\uniform_dino.png", 7},
        {"uniforms\\uniform_sea.png", 11},
    };
    for (const auto& uniform : uniforms) {
        gUniformTextures[uniform.slot] = loadArchiveTexture(m_archive, uniform.path);
    }
    // The env-mapped "special" uniform.
    gUniformTextures[10] = retainRef(gEnv1Texture);
}

void LoaderTask::dressCar() {
    // Checked with the bat models: the car's second child is its body.
    GeometryNode* const body = static_cast<GeometryNode*>(gCarModel->firstChild->nextSibling);
    // The car starts with skin 2, the red one, which the car texture step must have loaded
    // already.
    body->item(0).material->setTexture(gCarSkins[2]);
}

void LoaderTask::loadBlockTextures() {
    const std::vector<const char*>& names = blockTextureNames();
    // The name list is indexed without a check, so it must have at least kBlockTextureCount
    // entries. An entry's position becomes its texture index.
    for (int i = 0; i < kBlockTextureCount; ++i) {
        const std::string path = std::string("block_textures\\") + names[std::size_t(i)] + ".png";
        gBlockTextures[i] = loadArchiveTexture(m_archive, path.c_str());
    }
}

void LoaderTask::buildCatalogue() {
    BlockCatalogueAssets assets;
    // Gives the catalogue a way to look up shape meshes by id instead of a copy of the table, so
    // the theme models step must have filled them before build runs.
    assets.shapeMesh = [](std::uint16_t id) { return shapeMesh(id); };
    assets.blockTextures.assign(std::begin(gBlockTextures), std::end(gBlockTextures));
    assets.env1 = gEnv1Texture;
    assets.scrollyWater = gScrollyWaterTexture;
    // With a start directory of "/game" this gives "/game/levels/textures".
    assets.userTextureFolder = joinPath(joinPath(os::startDirectory(), "levels"), "textures");
    // Assigned before it is built, so a catalogue that fails to build is still held by the global
    // and not leaked when failLoad throws.
    gBlockCatalogue = new BlockCatalogue;
    std::string error;
    if (!gBlockCatalogue->build(assets, error)) {
        failLoad(kThemesModelFile, error);
    }
    // Level files name their materials through the catalogue.
    gBlockCatalogue->install();
}

void LoaderTask::takeBankImages() {
    // The UI image for each bank by its number, so bank 0 takes image 13 and bank 1 image 15.
    const int images[kWorldBankCount] = {13, 15, 11, 14, 7, 8, 9, 10, 12};
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        gBankImages[bank] = gUiResources->images.get(images[bank]);
        // A copy of the texels, separate from the UI image; null when the image is missing or
        // empty, which fillWorldSlots allows for.
        gBankPictures[bank] = pictureOf(gBankImages[bank]);
    }
    gDefaultPreview = pictureOf(gUiResources->images.get(6));
    setDefaultLevelPreview(gDefaultPreview);

    // The Western ground's picture board: a holder of its own copy of the Western picture, so
    // the model never points into the UI definition's images.
    RenderMaterial* const board =
        static_cast<GeometryNode*>(gThemeModels[5]->firstChild)->item(6).material;
    Ref<ModelTexture> holder(new ModelTexture);
    // Without a Western picture the board is still given the holder, only with nothing adopted
    // into it.
    if (gBankImages[kBankWestern] != nullptr) {
        holder->adopt(std::unique_ptr<Texture>(gBankImages[kBankWestern]->clone()));
    }
    board->setTexture(holder.get());
}

void LoaderTask::loadLevelSets() {
    const struct {
        const char* path;
        int bank;
    } worlds[] = {
        {"world_map\\_Dino.plb", kBankDino},         {"world_map\\_Egypt.plb", kBankEgypt},
        {"world_map\\_Ghost.plb", kBankGhost},       {"world_map\\_Oriental.plb", kBankOriental},
        {"world_map\\_Sideshow.plb", kBankSideshow}, {"world_map\\_Space.plb", kBankSpace},
        {"world_map\\_Western.plb", kBankWestern},   {"world_map\\_Sea.plb", kBankSea},
        {"world_map\\_Medieval.plb", kBankMedieval},
    };
    // Every bank gets a set before any file is read, so the later steps can go through the whole
    // array without null tests.
    for (LevelSet*& set : gWorldSets) {
        set = new LevelSet;
    }
    for (const auto& world : worlds) {
        LevelSet& set = *gWorldSets[world.bank];
        loadArchiveLevelSet(m_archive, world.path, set);
        // A world shows ten levels, named from ten UI texts of its own.
        if (set.count > 10) {
            failLoad(world.path,
                     "holds " + std::to_string(set.count) + " levels, more than a world's 10");
        }
    }
    constexpr const char* kCupFile = "world_map\\_Cup.plb";
    gCupSet = new LevelSet;
    // Read straight into the global set, so a failure while reading or in the check below leaves
    // it owned.
    loadArchiveLevelSet(m_archive, kCupFile, *gCupSet);
    // The final game starts at the set's first slot.
    if (gCupSet->levelAt(0) == nullptr) {
        failLoad(kCupFile, "has no level in slot 0");
    }
}

// The rows pair a bank constant with its text id, so no order of the banks is assumed; the nine
// names are texts 128 to 136.
void LoaderTask::nameLevelSets() {
    const struct {
        int bank;
        int text;
    } names[] = {
        {kBankDino, 128},     {kBankEgypt, 129},    {kBankGhost, 130},
        {kBankOriental, 131}, {kBankSideshow, 132}, {kBankSpace, 133},
        {kBankWestern, 134},  {kBankSea, 135},      {kBankMedieval, 136},
    };
    for (const auto& name : names) {
        gWorldSets[name.bank]->setName(uiText(name.text));
    }
}

void LoaderTask::fillWorldSlots() {
    gWorldLevelCount = 0;
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        LevelSet& set = *gWorldSets[bank];
        // Must precede the filling, because afterwards slots 0 to 9 all hold a level and no empty
        // ones are left among them.
        set.compact();
        // Adds placeholders only to empty slots: a world with levels in slots 0 to 6 gets three,
        // in slots 7 to 9. Loaded levels are left alone.
        for (int slot = 0; slot < 10; ++slot) {
            if (set.levelAt(slot) != nullptr) {
                continue;
            }
            std::unique_ptr<Level> placeholder(new Level());
            placeholder->setName(u"Placeholder");
            // The placeholder takes the theme and backdrop of its own bank, so it matches the
            // world it stands in.
            placeholder->setTheme(bankTheme(bank));
            placeholder->setBackdrop(bankBackdrop(bank));
            set.setLevelAt(slot, std::move(placeholder));
        }
        // Added after the filling, so the total reflects the count as it stands once the
        // placeholders are in.
        gWorldLevelCount += set.count;
        // A bank without a picture leaves its set's image as it was.
        if (gBankPictures[bank] != nullptr) {
            set.image = gBankPictures[bank];
        }
    }
}

// Each world has a block of ten, starting at 0, 10 and so on up to 80. The blocks follow this
// table's order and not the bank numbers, so the start is spelled out per world. Running after
// fillWorldSlots means slots 0 to 9 of each set hold a level by now.
void LoaderTask::nameWorldLevels() {
    const struct {
        int bank;
        int first;
    } names[] = {
        {kBankDino, 0},      {kBankEgypt, 10},    {kBankGhost, 20},
        {kBankMedieval, 30}, {kBankOriental, 40}, {kBankSea, 50},
        {kBankSideshow, 60}, {kBankSpace, 70},    {kBankWestern, 80},
    };
    for (const auto& name : names) {
        setLevelNamesFromTexts(*gWorldSets[name.bank], name.first);
    }
}

void LoaderTask::makeHighlightMaterial() {
    gHighlightMaterial = retainRef(new RenderMaterial);
    // White with an alpha of 0x40, 64 of 255 or about a quarter.
    gHighlightMaterial->colour = 0x40FFFFFFu;
    gHighlightMaterial->flags = 0x163;
    gHighlightMaterial->setAnimator(gEnvMapper);
    gHighlightMaterial->setTexture(gEffectTextures[kEffectGreenAdditive]);
}

void LoaderTask::makeEffectResources() {
    // Set before makeAll, so the rainbow texture is already in place when the shared effect
    // resources are made.
    EffectResources::setRainbowTexture(gEffectTextures[kEffectRainbow]);
    EffectResources::makeAll();
    EffectResources::rainbowMaterialA();
    EffectResources::rainbowMaterialB();
}

void LoaderTask::buildWater() {
    // The finer grid wherever the device draws more than the lowest detail (OpenGL always does).
    const int cells = drawCapabilityLevel() > 0 ? 31 : 15;
    buildWaterSurface(cells, cells, gWaterTexture);
}

// Starts a load without a progress object. The thread owns the task from here on, and the caller
// learns the outcome from the two flags.
bool startLoader() {
    // Flags and text are reset before the thread exists; done afterwards, the reset could wipe out
    // the result of a load that had already finished.
    gLoaderDone.store(false, std::memory_order_release);
    gLoaderFailed.store(false, std::memory_order_release);
    sLoaderFailure.clear();
    try {
        WorkerThread::start(std::make_unique<LoaderTask>());
    } catch (const RCException&) {
        // No thread is running in this case, so neither flag will be set and the caller must not
        // wait for them.
        return false;
    }
    return true;
}

// Returns a reference to the shared string, so it should be read only once gLoaderFailed has been
// seen set. After a successful load it is empty.
const std::string& loaderFailure() {
    return sLoaderFailure;
}
