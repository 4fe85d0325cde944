/*
 * Draws a level with the game's own renderer and stores a small picture of it in level.preview.
 * LevelPreviewPainter::create loads the models, textures, catalogue and camera once into a State;
 * after that, paint can be called for one level after another. State also installs its resources
 * in drawing code shared through free functions, and takes them out again when destroyed. paint
 * draws a clone of the level through drawScene, grabs the result, reduces its colours and copies
 * it into the level.
 */
#include "tools/levelc/preview/PreviewPainter.h"

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "game/PlayCamera.h"
#include "game/Sky.h"
#include "game/Thumbnail.h"
#include "level/BlockTextureNames.h"
#include "level/Level.h"
#include "level/draw/BlockCatalogue.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/HutDrawing.h"
#include "platform/ManualClock.h"
#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Model.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "tools/probe_support/DataFiles.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/GameLights.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
// The camera preset the picture is taken from: the middle height, straight down the field.
constexpr int kPreviewCameraPreset = 4;
// The play screen's camera.
constexpr float kPlayFieldOfView = 0.52358335f;
constexpr float kPlayNearClip = 8.0f;
constexpr ColorRGBA kClearColour = 0xFF000000u;

// Export ids of the themes model file: the sky, the six backdrops of modes 1..6 and the ground
// of each theme.
constexpr std::uint16_t kSkyExport = 0x510;
// The order is what matters here, not the ids: entry i becomes slot i of the array given to
// setBackdropModels, so sorting the list would swap backdrops.
constexpr std::uint16_t kBackdropExports[6] = {0x512, 0x513, 0x511, 0x514, 0x515, 0x516};
// Indexed by theme number, like kPlainGround below; a new theme needs an entry at the same place
// in both.
constexpr std::uint16_t kThemeGroundExports[kThemeCount] = {0x521, 0x522, 0x520, 0x523, 0x524,
                                                            0x525, 0x526, 0x527, 0x528, 0x529};
// The floor drawn under the field of a theme whose ground model is not in the data.
constexpr ColorRGBA kPlainGround[kThemeCount] = {
    0xFF4A6A34u, 0xFF606878u, 0xFF5A6070u, 0xFF3A3048u, 0xFF5A3A60u,
    0xFFB89A68u, 0xFFC8A870u, 0xFFD8DCE4u, 0xFF6A8A5Au, 0xFF3A7AA0u,
};

// Backslashes become slashes in the whole path, the folder included, so names written either way
// can be opened.
std::string dataPath(const std::string& dataDir, const char* name) {
    std::string path = dataDir + "/" + name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The frame just drawn at full size, as a PNG file; nothing when it cannot be written.
void saveFrame(Renderer& renderer, const std::string& path) {
    std::unique_ptr<Texture> full(createTexture(kFrameWidth, kFrameHeight, nullptr));
    if (!full || renderer.grabFrame(full.get()) != 1)
        return;
    std::vector<std::uint32_t> pixels(std::size_t(kFrameWidth) * kFrameHeight);
    // Texture rows are paddedWidth apart while the PNG rows are packed at 800, so the two indexes
    // differ as soon as there is padding. The OR sets the top byte of each pixel, making it
    // opaque.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            pixels[std::size_t(y * kFrameWidth + x)] =
                full->pixels[std::size_t(y) * full->paddedWidth + std::size_t(x)] | 0xFF000000u;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        savePngFile(file, kFrameWidth, kFrameHeight, pixels.data());
        std::fclose(file);
    }
}

} // namespace

// Owns everything the drawing uses. The catalogue and hut resources are handed plain pointers, so
// the textures and models behind them are kept here for as long as they are installed.
struct LevelPreviewPainter::State {
    std::string dataDir;
    ManualClock clock; // standing still: what turns with it is drawn the same on every run
    GLRenderer renderer{kFrameWidth, kFrameHeight};
    // Set once the renderer has started, so the destructor releases a device only if there is one.
    bool device = false;
    Model themes;
    std::unique_ptr<ModelSet> batModels;
    std::vector<Ref<ModelTexture>> blockTextures;
    Ref<ModelTexture> env1;
    Ref<ModelTexture> water;
    Ref<ModelTexture> slats;
    BlockCatalogue catalogue;
    Ref<Camera> camera;
    GameLights lights;
    // Null where the themes file has no ground for a theme; drawScene then draws a plain floor.
    SceneNode* grounds[kThemeCount] = {};
    std::string framePrefix;
    int painted = 0;

    // Also runs after a load that stopped halfway. The shared drawing code lets go first: the hut
    // resources are cleared before batModels is freed, and the catalogue is uninstalled before its
    // own free.
    ~State() {
        releaseBackdrop();
        clearHutResources();
        setBlockDrawCatalogue(nullptr);
        catalogue.free();
        freeBuiltInBlockDrawing();
        batModels.reset();
        resetLights();
        camera.reset();
        if (device)
            renderer.releaseDevice();
    }

    bool load(std::string& error);
    void drawScene(const Level& level, Renderer& r);
};

// Stops with an error when the renderer, the themes model, a block texture or the catalogue fails.
// The other images are not checked here, and without the bat model the hut resources are simply
// not set.
bool LevelPreviewPainter::State::load(std::string& error) {
    if (!startHeadlessRenderer(renderer, error)) {
        return false;
    }
    device = true;
    if (!readDataModel(dataPath(dataDir, "models/themes.gd"), themes, error))
        return false;
    BlockCatalogueAssets assets;
    // The lambda keeps this, so the State must stay at one address; create holds it by unique_ptr,
    // and moving that pointer does not move the State.
    assets.shapeMesh = [this](std::uint16_t id) { return themes.findExport(id, false); };
    for (const char* name : blockTextureNames()) {
        const std::string path = dataDir + "/block_textures/" + name + ".png";
        // Both lists follow the order of blockTextureNames(): blockTextures keeps the references,
        // and assets gets the plain pointers.
        blockTextures.push_back(loadDataTexture(path, nullptr));
        if (!blockTextures.back()) {
            error = path + " is missing or does not load";
            return false;
        }
        assets.blockTextures.push_back(blockTextures.back().get());
    }
    env1 = loadDataTexture(dataPath(dataDir, "images/env1.png"), nullptr);
    water = loadDataTexture(dataPath(dataDir, "images/scrolly_water.png"), nullptr);
    slats = loadDataTexture(dataPath(dataDir, "images/slats.png"), nullptr);
    assets.env1 = env1.get();
    assets.scrollyWater = water.get();
    if (!catalogue.build(assets, error))
        return false;
    // Only the drawing side: the level file keeps the built-in material keys, so a compiled set
    // is the same whether or not its pictures are drawn.
    setBlockDrawCatalogue(&catalogue);

    // A model that is not found stays null in its slot, so the later ones keep their places.
    SceneNode* backdrops[6] = {};
    for (int i = 0; i < 6; ++i)
        backdrops[i] = themes.findExport(kBackdropExports[i], false);
    setBackdropModels(themes.findExport(kSkyExport, false), backdrops);
    initBackdrop();
    for (int theme = 0; theme < kThemeCount; ++theme)
        grounds[theme] = themes.findExport(kThemeGroundExports[theme], false);

    const std::string batPath = dataPath(dataDir, "models/bat.gd");
    std::vector<std::uint8_t> bytes;
    if (readDataFile(batPath, bytes)) {
        MemoryStream bat(bytes.data(), 0, int(bytes.size()));
        batModels = readModelSet(bat);
    }
    if (batModels) {
        HutResources resources;
        resources.hutModel = batModels->findMesh("hut");
        resources.hoopModel = batModels->findMesh("hoop");
        resources.doorClip = batModels->findClipByChannel("hut");
        resources.railTexture = env1.get();
        resources.slatTexture = slats.get();
        setHutResources(resources);
    }

    // The camera is set up once here and drawScene only pushes it, so the levels are all seen from
    // the same place. The aspect is 800 / 600, about 1.333, and follows the frame constants.
    camera.reset(new Camera);
    camera->setViewport(0, 0, kFrameWidth, kFrameHeight);
    camera->fov = kPlayFieldOfView;
    camera->aspect = float(kFrameWidth) / float(kFrameHeight);
    camera->nearClip = kPlayNearClip;
    camera->updateProjection();
    resetPlayCamera();
    setCameraPreset(kPreviewCameraPreset, true);
    gPlayCamera.followingPath = false;
    placePlayCamera(*camera, CameraStep{});
    return true;
}

// Draws back to front in fixed steps: backdrop, ground, hut shadows, level elements, hut models.
// It expects the caller to have begun a frame.
void LevelPreviewPainter::State::drawScene(const Level& level, Renderer& r) {
    resetDrawState(ClipRect{});
    lights.install();
    begin3DView(nullptr, kClearColour, kClearColor | kClearDepth);
    pushCamera(camera.get());
    setBackdropMode(int(level.backdrop));
    drawBackdrop();
    // A theme number past the end of the table falls back to ground 0 instead of reading outside
    // it.
    const int theme = level.theme < kThemeCount ? level.theme : 0;
    if (grounds[theme]) {
        grounds[theme]->draw(kDrawQueue);
        // Flushed at once, so that the queued ground is drawn before the shadows that lie on it.
        RenderQueue::flushFrame();
    } else {
        // Without lighting the quad shows the table's colour as it is. It lies at height 0, from
        // -8 to 8 in x and -9 to 8 in z; lighting is turned on again for what follows.
        r.disableLighting();
        r.drawQuad3D(kPlainGround[theme], {-8, 0, 8}, {8, 0, 8}, {-8, 0, -9}, {8, 0, -9});
        r.enableLighting();
    }
    // The huts are walked twice because their shadows belong under the elements and their models
    // come after them.
    for (const Hut* hut = level.huts; hut; hut = hut->next)
        drawHutShadow(*hut);
    drawLevelElements(level, 1000.0f);
    for (const Hut* hut = level.huts; hut; hut = hut->next)
        drawHutModel(*hut);
    flush3DView();
    return2DView();
}

LevelPreviewPainter::LevelPreviewPainter(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Defined here, where State is complete, since unique_ptr needs the full type to delete it.
LevelPreviewPainter::~LevelPreviewPainter() = default;

// Returns null with error filled when loading fails; the half-loaded State is then destroyed and
// undoes what it had set up.
std::unique_ptr<LevelPreviewPainter> LevelPreviewPainter::create(const std::string& dataDir,
                                                                 std::string& error) {
    auto state = std::make_unique<State>();
    state->dataDir = dataDir;
    if (!state->load(error))
        return nullptr;
    return std::unique_ptr<LevelPreviewPainter>(new LevelPreviewPainter(std::move(state)));
}

// An empty prefix keeps no frames. With "out/f" the first painted level is saved as "out/f0.png".
void LevelPreviewPainter::keepFrames(const std::string& prefix) { m_state->framePrefix = prefix; }

// Works on a clone, because preparing the huts changes them; the caller's level only receives its
// preview, and only on success. An earlier preview therefore survives a failed paint.
bool LevelPreviewPainter::paint(Level& level, std::string& error) {
    State& s = *m_state;
    // The huts as play builds them: tracks, door instances, doors open where nothing locks them.
    std::unique_ptr<Level> view = level.clone();
    const std::string hutTexture = dataPath(s.dataDir, themeHutTexture(level.theme));
    Ref<ModelTexture> texture = loadDataTexture(hutTexture, nullptr);
    if (texture)
        setHutModelTexture(texture.get());
    // The path meshes have to be built before the first drawScene.
    for (Hut* hut = view->huts; hut; hut = hut->next)
        buildHutPathMesh(*hut);

    std::unique_ptr<Texture> grab(createTexture());
    if (!grab) {
        error = "cannot make the picture's texture";
        return false;
    }
    // The blank image gives the grab texture the default preview size before the frame is grabbed
    // into it.
    PixelImage blank;
    blank.width = kDefaultPreviewWidth;
    blank.height = kDefaultPreviewHeight;
    blank.pixels = std::make_unique<std::uint32_t[]>(std::size_t(blank.width) * blank.height);
    grab->setImage(blank);
    // Two frames, so that every texture is uploaded before the one that is grabbed.
    for (int frame = 0; frame < 2; ++frame) {
        if (!beginShownFrame(s.renderer, kClearColour, kClearDepth, error))
            return false;
        s.drawScene(*view, s.renderer);
    }
    s.renderer.endFrame();
    // Nothing is drawn in this frame and only depth is asked to be cleared, so the grab takes the
    // picture left by the second pass. If the frame cannot begin, the grab is not tried.
    const bool grabbed = s.renderer.beginFrame(nullptr, kClearColour, kClearDepth) &&
                         s.renderer.grabFrame(grab.get()) == 1;
    if (grabbed && !s.framePrefix.empty())
        saveFrame(s.renderer, s.framePrefix + std::to_string(s.painted) + ".png");
    // Counted even when the grab failed, so a file number tells which paint it came from, not how
    // many files were saved.
    ++s.painted;
    s.renderer.endFrame();
    view.reset();
    if (!grabbed || !grab->pixels) {
        error = "cannot grab the frame";
        return false;
    }
    // Done on the grabbed pixels in place, before the copy, so the stored preview has the reduced
    // colours.
    quantizePicture(grab->pixels, int(grab->width), int(grab->height), int(grab->paddedWidth));
    PixelImage image;
    image.width = int(grab->width);
    image.height = int(grab->height);
    image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(grab->width) * grab->height);
    // Copied row by row to drop the padding. With a width of 100 and a padded width of 128, row 2
    // is read from pixel 256 and written at pixel 200.
    for (std::uint32_t y = 0; y < grab->height; ++y)
        std::memcpy(image.pixels.get() + std::size_t(y) * grab->width,
                    grab->pixels + std::size_t(y) * grab->paddedWidth,
                    grab->width * sizeof(std::uint32_t));
    level.preview = std::move(image);
    return true;
}
