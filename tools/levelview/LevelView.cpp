/*
 * Makes a still picture of one level: renderLevelView loads the block catalogue and the level set,
 * clones the wanted level into a View, and startPlay runs its rail cars and huts forward in fixed
 * steps. drawFrame then draws the resulting state in four frames before the picture is grabbed.
 * Simulation and drawing are kept apart: the steps move elements and doors, while the frames
 * advance just the manual clock. Hut resources, lights and block drawing are set up through global
 * calls, so View's destructor has to undo them in order.
 */
#include "tools/levelview/LevelView.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "level/BlockIds.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "level/RailCarRunner.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/HutDrawing.h"
#include "level/draw/RailDrawing.h"
#include "platform/ManualClock.h"
#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "tools/probe_support/DataBlockCatalogue.h"
#include "tools/probe_support/DataFiles.h"
#include "tools/probe_support/FrameGrab.h"

namespace {

// Length of one simulated step. startPlay rounds the requested time to whole steps, so 0.5 s
// becomes 31 steps, which is 0.496 s.
constexpr float kStepSeconds = 0.016f;
constexpr ColorRGBA kSky = 0xFF283850u;
constexpr ColorRGBA kGround = 0xFF3C5A3Cu;
constexpr ColorRGBA kRailColour = 0xFFFFE040u;

// A level element moved by a rail car as the play field moves a block body.
class ElementBody final : public RailCarriedBody {
public:
    // Holds a reference, not a copy, so a car's movement lands in the very level that drawFrame
    // draws. The element has to outlive every call made through this body.
    explicit ElementBody(LevelElement& element) : m_element(element) {}
    Vec3 carriedPosition() const override { return m_element.position; }
    float carriedHeading() const override { return m_element.heading; }
    // A car passes x and z alone, so the element keeps the height the level gave it.
    void setCarriedPlace(float x, float z) override {
        m_element.position.x = x;
        m_element.position.z = z;
    }
    void setCarriedHeading(float degrees) override { m_element.setHeading(degrees); }
    void setCarrier(RailCarRunner*) override {}

private:
    LevelElement& m_element;
};

// The play field as far as the doors need one: no bodies, effects or sounds in a still view.
class ViewField final : public HutPlayField {
public:
    void addHutBody(Hut&, HutBodyKind, const Vec3&, const Vec3&, float) override {}
    void lowerBlocksLeft() override {}
    void playDoorSound() override {}
    std::unique_ptr<HutDoorwayEffect> startDoorwayEffects(const Vec3&, const Vec3&) override {
        return nullptr;
    }
    void addSpark(int, const Vec3&, const Vec3&, float, float, ColorRGBA) override {}
};

// Flattens groups depth first into single elements: a group of two bricks and a nested group of
// one yields three entries. The groups themselves are not listed, and an empty group adds nothing.
// The element must not be null.
void collectCarried(LevelElement* element, std::vector<LevelElement*>& out) {
    if (!element->isGroup()) {
        out.push_back(element);
        return;
    }
    for (LevelElement* child : static_cast<ElementGroup*>(element)->children)
        collectCarried(child, out);
}

// Looks from behind the bat line, above it, down onto the middle of the field.
void placeCamera(Camera& camera) {
    camera.setViewport(0, 0, 800, 600);
    camera.farClip = 1000.0f;
    camera.updateProjection();
    // The line of sight drops 10.5 over 18.5 units of depth, about 30 degrees below the
    // horizontal.
    const Vec3 eye{0.0f, 11.0f, -17.0f};
    const Vec3 target{0.0f, 0.5f, 1.5f};
    lookAtBasis(camera.transform.rotation, target, eye, Vec3{0.0f, 1.0f, 0.0f});
    camera.transform.translation = eye;
}

// Everything that lives while the picture is made, freed before the renderer.
struct View {
    std::unique_ptr<ModelSet> models;
    std::unique_ptr<Level> level;
    std::vector<std::unique_ptr<RailCarRunner>> runners;
    std::vector<std::unique_ptr<ElementBody>> bodies;
    ViewField field;
    Ref<Camera> camera;
    DirectionalLight key;
    DirectionalLight fill;

    // The order matters. Runners go first, as they were given raw pointers to the bodies and
    // references into the level. The hut resources come from the model set, so they are cleared
    // before it is freed. The lights were registered by address, so they are reset while key and
    // fill still exist; the members are destroyed after this body.
    ~View() {
        runners.clear();
        level.reset();
        clearHutResources();
        freeBuiltInBlockDrawing();
        models.reset();
        resetLights();
    }
};

// A missing or unreadable model file is not an error for the picture: it prints a message and
// returns without setting any hut resources, and rendering goes on.
void loadModels(View& view, const std::string& dataDir) {
    const std::string path = dataDir + "/models/bat.gd";
    std::vector<std::uint8_t> bytes;
    if (!readDataFile(path, bytes)) {
        std::fprintf(stderr, "levelview: %s not found; huts are drawn without their model\n",
                     path.c_str());
        return;
    }
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    view.models = readModelSet(stream);
    if (!view.models) {
        std::fprintf(stderr, "levelview: %s does not read; huts are drawn without their model\n",
                     path.c_str());
        return;
    }
    HutResources resources;
    resources.hutModel = view.models->findMesh("hut");
    resources.hoopModel = view.models->findMesh("hoop");
    resources.doorClip = view.models->findClipByChannel("hut");
    setHutResources(resources);
}

// The hut texture of the level's theme, as the game puts it on the hut model.
void applyThemeTexture(const std::string& dataDir, int theme) {
    // Theme names may use backslashes, which not every platform's fopen takes as separators, so
    // a\b.png becomes a/b.png before the folder is put in front.
    std::string name = themeHutTexture(theme);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const std::string path = dataDir + "/" + name;
    // Without this file, or when it does not decode, no hut texture is set and no message is
    // printed.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    PixelImage image;
    const bool read = image.loadPngFile(file);
    std::fclose(file);
    Ref<ModelTexture> texture(new ModelTexture);
    if (read && texture->setImage(image))
        setHutModelTexture(texture.get());
}

// The play-field builder's part for huts and rails, then the simulated seconds.
void startPlay(View& view, float seconds) {
    Level& level = *view.level;
    // Rail Targets name their hut by its place in the level's list, counted from 1: hutLink 3
    // means the third hut, and hutLink 0 matches none.
    int position = 1;
    for (Hut* hut = level.huts; hut; hut = hut->next, ++position) {
        buildHutPathMesh(*hut);
        // A target counts once per brick, so an element of three bricks adds three targets to its
        // hut.
        for (const LevelElement* e = level.elements; e; e = e->next)
            if (e->type == kRailTargetType && e->hutLink == position)
                for (long brick = 0; brick < e->brickCount(); ++brick)
                    hut->addTarget(view.field);
        // This check needs the finished scan above: a hut that no target links to gets its doorway
        // opened before the first step.
        if (hut->targetCount == 0) {
            hut->addBody(view.field, false);
            hut->openDoorway(view.field);
        }
    }
    for (const Rail* rail = level.rails; rail; rail = rail->next)
        for (const RailCar* car = rail->cars; car; car = car->next) {
            auto runner = std::make_unique<RailCarRunner>();
            runner->start(*rail, *car);
            std::vector<LevelElement*> carried;
            // Groups are broken up here, so the car moves each member element by itself and the
            // group's own data is not touched.
            for (const CarriedElementRef* ref = car->carried; ref; ref = ref->next)
                collectCarried(ref->element, carried);
            for (LevelElement* element : carried) {
                // The runner keeps a raw pointer to the body. The vector holds unique_ptr, so the
                // bodies stay where they are when it grows.
                view.bodies.push_back(std::make_unique<ElementBody>(*element));
                runner->attachBlock(view.bodies.back().get());
            }
            view.runners.push_back(std::move(runner));
        }
    // Zero seconds gives no steps, which leaves cars and doors as the set-up above placed them.
    const int steps = int(std::lround(double(seconds) / double(kStepSeconds)));
    for (int step = 0; step < steps; ++step) {
        for (const auto& runner : view.runners)
            runner->update(kStepSeconds);
        for (Hut* hut = level.huts; hut; hut = hut->next)
            hut->update(kStepSeconds, view.field);
    }
    // Cars have moved group members without telling the group, so the bounds are worked out again.
    // Once after the last step is enough, since nothing is drawn in between.
    for (ElementGroup* g = level.groups; g; g = static_cast<ElementGroup*>(g->next))
        g->updateBounds();
}

void drawFrame(View& view, Renderer& renderer) {
    resetDrawState(ClipRect{});
    // The light sets are emptied and filled again on each frame; without the clearing, the four
    // frames would add the same two lights repeatedly.
    clearLightSets();
    setAmbientLight(0xFF505050);
    addLight(&view.key, 0);
    addLight(&view.fill, 0);
    begin3DView(nullptr, kSky, kClearColor | kClearDepth);
    pushCamera(view.camera.get());
    // The floor of the play area, x -8..8 and z -8..8.
    renderer.disableLighting();
    // The corners go edge by edge, the far edge at z 8 first and then the near one, each from x -8
    // to 8, not round the outline.
    renderer.drawQuad3D(kGround, {-8, 0, 8}, {8, 0, 8}, {-8, 0, -8}, {8, 0, -8});
    const Level& level = *view.level;
    drawLevelElements(level, 1000.0f);
    for (const Hut* hut = level.huts; hut; hut = hut->next) {
        drawHutShadow(*hut);
        drawHutModel(*hut);
    }
    for (const Rail* rail = level.rails; rail; rail = rail->next)
        drawRailPath(*rail, kRailColour);
    for (const auto& runner : view.runners)
        drawPointMarker(runner->worldPosition, 0xFFFF40FFu, *view.camera);
    // Lighting was switched off for the floor and has to be on again before the flush and for the
    // next frame.
    renderer.enableLighting();
    flush3DView();
    return2DView();
}

} // namespace

bool renderLevelView(const LevelViewRequest& request, golden::Image& out, std::string& error) {
    ManualClock clock; // moved only by the frames below, so a picture is the same on every run
    GLRenderer renderer(800, 600);
    if (!startHeadlessRenderer(renderer, error)) {
        return false;
    }
    bool ok = true;
    {
        // The catalogue is in place before the set is read: level files name their materials
        // by the catalogue's name hashes and texture fingerprints.
        DataBlockCatalogue blocks;
        if (!blocks.load(request.dataDir, "levelview", error)) {
            renderer.releaseDevice();
            return false;
        }
        blocks.catalogue().install();
        LevelSet set;
        if (!set.loadFile(request.setPath.c_str())) {
            error = request.setPath + ": not a readable level set";
            renderer.releaseDevice();
            return false;
        }
        const Level* source = set.levelAt(request.slot);
        if (!source) {
            error = "slot " + std::to_string(request.slot) + " holds no level";
            renderer.releaseDevice();
            return false;
        }
        View view;
        // The simulation moves elements and opens doors, so it works on a clone and the loaded set
        // stays as read.
        view.level = source->clone();
        loadModels(view, request.dataDir);
        applyThemeTexture(request.dataDir, view.level->theme);
        view.camera.reset(new Camera);
        placeCamera(*view.camera);
        // The key light is strong and warm; the fill is weak and bluish, with x and z of opposite
        // sign to the key's, so that sides turned from the key keep some colour.
        view.key.red = 1.0f;
        view.key.green = 0.95f;
        view.key.blue = 0.85f;
        view.key.setDirection(0.4f, -0.8f, 0.5f);
        view.fill.red = 0.25f;
        view.fill.green = 0.3f;
        view.fill.blue = 0.45f;
        view.fill.setDirection(-0.6f, -0.2f, -0.4f);
        startPlay(view, request.seconds);
        // A few frames, a step of clock apart, so that door animations settle as in play.
        for (int frame = 0; frame < 4 && ok; ++frame) {
            // Four frames bring the clock to 1000 ms. Cars and huts get no further updates here,
            // so request.seconds alone decides where they stand.
            clock.advanceMs(250);
            if (!beginShownFrame(renderer, kSky, kClearDepth, error)) {
                ok = false;
                break;
            }
            drawFrame(view, renderer);
        }
        if (ok) {
            ok = grabShownFrame(renderer, kSky, out, error);
        }
    }
    // The block above has ended, so the view, the set and the catalogue are destroyed while the
    // device still exists.
    renderer.releaseDevice();
    return ok;
}
