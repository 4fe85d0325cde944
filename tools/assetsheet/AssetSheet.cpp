/*
 * Draws four 800 by 600 pages of game models on a headless renderer and tiles them two by two into
 * one 1600 by 1200 RGBA image. renderAssetSheet loads a Sheet, hands it to each page function
 * twice, then grabs the frame and copies it into its quarter. Page functions draw through
 * drawCell, which owns the viewport, the clear and the 3D view bracket, while the callback aims
 * the camera and queues nodes. Camera, lights, car and materials are shared, so whatever a cell
 * changes must be set again or put back before later cells use it, and pages rely on running in
 * their listed order.
 */
#include "tools/assetsheet/AssetSheet.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "game/Sky.h"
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
#include "tools/blockmodels/parts/ThemeGrounds.h"
#include "tools/blockmodels/parts/WorldModels.h"
#include "tools/meshlib/Mesh.h"
#include "tools/probe_support/DataFiles.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/GameLights.h"

namespace {

// The renderer, the cell grids and the final row copies share this size, so it can change here
// without touching them; drawBackdropPage lays its cells out with literal pixel numbers and would
// not follow.
constexpr int kPageWidth = 800;
constexpr int kPageHeight = 600;
constexpr float kDegrees = kPi / 180.0f;
constexpr ColorRGBA kPageColour = 0xFF1A2030u;
constexpr ColorRGBA kCellColour = 0xFF2E3850u;

// Wraps a child in a fresh node so that a shared mesh can be posed without touching its own
// transform. A null child gives an empty node. Callers that pass a mesh owned by the sheet must
// flush the queue and then remove the child before the returned Ref goes out of scope, so the mesh
// is free for the next placement.
Ref<TransformNode> placement(SceneNode* child, const Vec3& at, const Mat3& rotation, float scale) {
    Ref<TransformNode> node(new TransformNode);
    node->transform.translation = at;
    node->transform.rotation = rotation;
    node->transform.scale = Vec3{scale, scale, scale};
    if (child)
        node->appendChild(child);
    return node;
}

// A rectangle in page pixels, before the margin is taken off.
struct Cell {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Counts row by row from 0; index must stay below columns * rows or the cell falls off the page.
// Integer division drops the remainder: index 17 in a 6 by 3 grid gives x 665, y 400, size 133 by
// 200, and 2 pixels at the right edge of the page stay unused.
Cell gridCell(int index, int columns, int rows) {
    const int w = kPageWidth / columns;
    const int h = kPageHeight / rows;
    return Cell{(index % columns) * w, (index / columns) * h, w, h};
}

// Draws one cell: the camera's viewport is the cell less a margin, cleared to the cell colour.
void drawCell(Camera& camera, const Cell& cell, float fov, const std::function<void()>& draw) {
    camera.fov = fov;
    // Two pixels come off each side, so neighbouring cells show a 4 pixel strip of page colour
    // between them. A 160 by 200 cell gets a 156 by 196 viewport.
    camera.setViewport(cell.x + 2, cell.y + 2, cell.w - 4, cell.h - 4);
    begin3DView(nullptr, 0, 0);
    pushCameraAndClear(&camera, kCellColour, kClearColor | kClearDepth);
    // The callback runs between the push and the flush, so it has to place the camera, call
    // updateProjection and flush its own render queue before it returns.
    draw();
    flush3DView();
    return2DView();
}

// Sets only the transform; the caller still has to call updateProjection. The up vector is fixed
// to +y, so the eye must not sit straight above or below the target.
void aimCamera(Camera& camera, const Vec3& eye, const Vec3& target) {
    camera.transform.translation = eye;
    camera.transform.scale = Vec3{1.0f, 1.0f, 1.0f};
    lookAtBasis(camera.transform.rotation, target, eye, Vec3{0.0f, 1.0f, 0.0f});
}

// Holds everything the pages draw. The raw node pointers are borrowed from the model set in bat
// and are valid only while it lives, whereas the mounts, textures and camera are held by
// reference.
struct Sheet {
    // The game's lights are installed while the sheet lives.
    Sheet() { lights.install(); }
    ~Sheet() { resetLights(); }
    // A copy would run the destructor a second time and reset the lights while the first sheet
    // still draws with them.
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    std::unique_ptr<ModelSet> bat;
    Model themes;
    bool themesRead = false;
    SceneNode* car = nullptr;
    SceneNode* paddle = nullptr;
    SceneNode* bloke = nullptr;
    // These two nodes are hung under the car by loadSheet and taken off again by forgetSheet.
    // Pages show or hide them with kNodeHidden instead of rebuilding the car.
    Ref<LocalTransformNode> paddleMount;
    Ref<LocalTransformNode> weaponMounts;
    std::vector<Ref<ModelTexture>> skins;    // the car skin table, 14
    std::vector<Ref<ModelTexture>> uniforms; // the uniform table, 12 (10 is env1)
    std::vector<Ref<ModelTexture>> balls;    // the ball table, 9 (6 the model's own, 7 env1)
    Ref<ModelTexture> water;
    Ref<TexCoordEnvMapper> envMapper;
    Ref<Camera> camera;
    GameLights lights;
};

// Fills the sheet from the data directory. A missing or unreadable bat.gd, or one without the
// three main meshes, fails with a message in error; themes.gd is optional. The vectors are filled
// by position, and the pages index them with fixed numbers, so the order and length of the name
// lists must be kept.
bool loadSheet(Sheet& sheet, const std::string& dir, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!readDataFile(dir + "/models/bat.gd", bytes)) {
        error = dir + "/models/bat.gd is missing";
        return false;
    }
    MemoryStream batStream(bytes.data(), 0, int(bytes.size()));
    sheet.bat = readModelSet(batStream);
    if (!sheet.bat) {
        error = "models/bat.gd does not read";
        return false;
    }
    if (readDataFile(dir + "/models/themes.gd", bytes)) {
        MemoryStream themeStream(bytes.data(), 0, int(bytes.size()));
        sheet.themesRead = sheet.themes.read(themeStream);
    }
    // Not fatal: the car and driver pages need nothing from this model, so the sheet goes on and
    // themesRead keeps the backdrop models from being set up.
    if (!sheet.themesRead)
        std::fprintf(stderr, "assetsheet: models/themes.gd does not read\n");
    sheet.car = sheet.bat->findMesh("car");
    sheet.paddle = sheet.bat->findMesh("bat");
    sheet.bloke = sheet.bat->findMesh("bloke");
    if (!sheet.car || !sheet.paddle || !sheet.bloke) {
        error = "models/bat.gd has no car, bat or bloke";
        return false;
    }
    for (const char* name : {"_car_blue", "_car_green", "_car_red", "_car_yellow", "_car_flame1",
                             "car_western", "car_oriental", "car_space", "car_dino", "car_egypt",
                             "car_ghost", "car_medieval", "car_sea", "_car_tiger"})
        sheet.skins.push_back(loadDataTexture(dir + "/cars/" + name + ".png", "assetsheet"));
    const Ref<ModelTexture> env1 = loadDataTexture(dir + "/images/env1.png", "assetsheet");
    for (const char* name : {"_uniform_blue", "_uniform_green", "_uniform_red", "_uniform_yellow",
                             "uniform_western", "uniform_oriental", "uniform_space", "uniform_dino",
                             "uniform_egypt", "uniform_ghost", "", "uniform_sea"})
        sheet.uniforms.push_back(
            *name ? loadDataTexture(dir + "/uniforms/" + name + ".png", "assetsheet") : env1);
    for (const char* name : {"ball_sideshow", "ball_western", "ball_oriental", "ball_space",
                             "ball_dino", "ball_egypt", "", "", "ball_sea"})
        sheet.balls.push_back(*name ? loadDataTexture(dir + "/Balls/" + name + ".png", "assetsheet")
                                    : Ref<ModelTexture>{});
    // Ball 6 borrows the picture from the material already on mesh "1". Without such a material
    // the slot stays null.
    if (RenderMaterial* own = geometryItemMaterial(nthChild(sheet.bat->findMesh("1"), 0), 0))
        sheet.balls[6] = Ref<ModelTexture>(own->texture);
    sheet.balls[7] = env1;
    sheet.water = loadDataTexture(dir + "/images/water.png", "assetsheet");
    sheet.envMapper.reset(new TexCoordEnvMapper);
    sheet.camera.reset(new Camera);

    // The paddle in front of the car and the weapon mounts on it, placed as the game does.
    sheet.paddleMount.reset(new LocalTransformNode);
    sheet.paddleMount->transform.translation = Vec3{0.0f, 0.0f, -0.5f};
    sheet.paddleMount->transform.scale = Vec3{0.7f, 0.7f, 0.7f};
    sheet.paddleMount->appendChild(sheet.paddle);
    // The mount is appended after the car's own children, so that drawCarPage can still find the
    // body as child 1.
    sheet.car->appendChild(sheet.paddleMount.get());
    sheet.weaponMounts.reset(new LocalTransformNode);
    struct Mount {
        const char* mesh;
        Vec3 at;
        float turn; // about z, degrees; 0 for the missile, which turns about x
        float scale;
    };
    // The pairs mirror each other across x: x changes sign and the turn becomes 180 - 40 = 140
    // degrees. Scales are written as products, so a laser ends at 0.375, a gun at 0.5625 and the
    // missile at 0.325.
    const Mount mounts[5] = {{"car_laser", {0.2f, 0.0f, -0.15f}, 40.0f, 0.5f * 0.75f},
                             {"car_laser", {-0.2f, 0.0f, -0.15f}, 140.0f, 0.5f * 0.75f},
                             {"car_gun", {0.2f, 0.0f, 0.0f}, 40.0f, 0.75f * 0.75f},
                             {"car_gun", {-0.2f, 0.0f, 0.0f}, 140.0f, 0.75f * 0.75f},
                             {"missile", {0.0f, 0.5f, -0.2f}, 0.0f, 0.5f * 0.65f}};
    for (const Mount& mount : mounts) {
        SceneNode* const first = nthChild(sheet.bat->findMesh(mount.mesh), 0);
        if (!first)
            continue;
        Ref<LocalTransformNode> node(new LocalTransformNode);
        node->transform.translation = mount.at;
        node->transform.scale = Vec3{mount.scale, mount.scale, mount.scale};
        if (mount.turn != 0.0f)
            mat3RotationZ(node->transform.rotation, mount.turn * kDegrees);
        else
            mat3RotationX(node->transform.rotation, 200.0f * kDegrees);
        // Lasers and guns are mounted twice and the driver page also draws the originals on their
        // own, so each mount gets its own copy and the model set is left as read.
        SceneNode* const copy = first->cloneTree(); // count 0: the mount takes it
        node->appendChild(copy);
        sheet.weaponMounts->appendChild(node.get());
    }
    sheet.car->appendChild(sheet.weaponMounts.get());
    return true;
}

// Undoes the links loadSheet made between model set nodes and the sheet's mounts, so neither side
// still points at the other when the members are destroyed. It also runs after a failed load, when
// car or paddleMount may still be null.
void forgetSheet(Sheet& sheet) {
    if (sheet.car) {
        sheet.car->removeChild(sheet.paddleMount.get());
        sheet.car->removeChild(sheet.weaponMounts.get());
    }
    if (sheet.paddleMount)
        sheet.paddleMount->removeChild(sheet.paddle);
}

// Keeps the animator and the flag in step: a mapper sets both, null clears both. Materials are
// reused from cell to cell, so this must be called with null as well, or the next picture would
// keep the environment mapping.
void setEnvironment(RenderMaterial* material, TexCoordEnvMapper* mapper) {
    if (!material)
        return;
    material->setAnimator(mapper);
    if (mapper)
        material->flags |= kMaterialEnvMap;
    else
        material->flags &= ~kMaterialEnvMap;
}

// --- Page 1: the car in every skin ---

void drawCarPage(Sheet& s) {
    // This is the car's own material, not a copy. Each cell changes its texture in place, which
    // works because the queue is flushed before the next cell sets another skin.
    RenderMaterial* const body = geometryItemMaterial(nthChild(s.car, 1), 0);
    Camera& camera = *s.camera;
    for (int i = 0; i < 15; ++i) {
        const Cell cell = gridCell(i, 5, 3);
        if (i < 14) {
            if (body)
                body->setTexture(s.skins[std::size_t(i)].get());
            // Hidden again for each skin because the mounts start out visible after loading.
            s.weaponMounts->flags |= kNodeHidden;
            // The profile page's view, turned to show the front quarter.
            drawCell(camera, cell, 0.8f, [&] {
                // The car sits 0.85 below and 1.75 ahead of the eye, about 26 degrees down, so a
                // 22 degree tilt keeps it close to the centre of the cell.
                camera.transform.translation = Vec3{0.0f, 1.2f, 0.0f};
                camera.transform.rotation = rotationX(22.0f * kDegrees);
                camera.updateProjection();
                const Ref<TransformNode> at =
                    placement(s.car, {0.0f, 0.35f, 1.75f}, rotationY(0.8f), 1.0f);
                at->draw(kDrawQueue);
                RenderQueue::flushFrame();
                // The car must come off before this placement ends, since the next cell hangs it
                // under a new node; the flush above has already drawn it.
                at->removeChild(s.car);
            });
        } else {
            if (body)
                body->setTexture(s.skins[2].get());
            s.weaponMounts->flags &= ~kNodeHidden;
            // As play shows it: turned to face the field, seen from behind and above.
            drawCell(camera, cell, 0.62f, [&] {
                aimCamera(camera, {1.6f, 2.4f, -4.2f}, {0.0f, 0.4f, 0.3f});
                camera.updateProjection();
                const Ref<TransformNode> at =
                    placement(s.car, {0.0f, 0.05f, 0.0f}, rotationY(kPi), 1.5f);
                at->draw(kDrawQueue);
                RenderQueue::flushFrame();
                at->removeChild(s.car);
            });
            // Left hidden on purpose for later: the driver page draws the same car in its last
            // cell and does not touch this flag.
            s.weaponMounts->flags |= kNodeHidden;
        }
    }
}

// --- Page 2: the driver in every uniform, the weapons, the cart and the balls ---

void drawDriverPage(Sheet& s) {
    Camera& camera = *s.camera;
    // The helmet is the first child of the bloke's first child and the suit is its second child.
    // Either may be null, and the checks below then leave that part out.
    SceneNode* const helmet = nthChild(nthChild(s.bloke, 0), 0);
    SceneNode* const suit = nthChild(s.bloke, 1);
    RenderMaterial* const helmetMaterial = geometryItemMaterial(helmet, 0);
    RenderMaterial* const suitMaterial = geometryItemMaterial(suit, 0);
    const auto unlockView = [&camera] {
        // From this eye the helmet lies 0.9 down over 2.5 ahead, about 20 degrees, and the suit
        // 1.4 down, about 29 degrees, so the 22 degree tilt frames both.
        camera.transform.translation = Vec3{0.0f, 1.9f, -4.0f};
        camera.transform.rotation = rotationX(22.0f * kDegrees);
        camera.updateProjection();
    };
    for (int i = 0; i < 12; ++i) {
        ModelTexture* const picture = s.uniforms[std::size_t(i)].get();
        for (RenderMaterial* m : {helmetMaterial, suitMaterial}) {
            if (m) {
                m->setTexture(picture);
                // Uniform 10 is the environment picture, so it is the one that gets the mapper;
                // each other index clears it.
                setEnvironment(m, i == 10 ? s.envMapper.get() : nullptr);
            }
        }
        // The unlock panel's view of a new helmet and uniform, a little turned.
        drawCell(camera, gridCell(i, 6, 3), 0.785f, [&] {
            unlockView();
            // The originals stay in place under the bloke, and copies are posed instead. They are
            // made after setTexture, so they show this cell's picture, and they are left to their
            // placement nodes rather than removed by hand.
            SceneNode* const helmetCopy = helmet ? helmet->clone() : nullptr;
            SceneNode* const suitCopy = suit ? suit->clone() : nullptr;
            const Ref<TransformNode> h =
                placement(helmetCopy, {0.0f, 1.0f, -1.5f}, rotationY(0.6f), 2.0f);
            const Ref<TransformNode> u =
                placement(suitCopy, {0.0f, 0.5f, -1.5f}, rotationY(0.6f), 2.0f);
            h->draw(kDrawQueue);
            u->draw(kDrawQueue);
            RenderQueue::flushFrame();
        });
    }
    for (RenderMaterial* m : {helmetMaterial, suitMaterial})
        setEnvironment(m, nullptr);

    // The three weapons and the cart, each turned to show its side.
    const char* const single[4] = {"car_laser", "car_gun", "missile", "cart"};
    for (int i = 0; i < 4; ++i) {
        SceneNode* const mesh = s.bat->findMesh(single[i]);
        drawCell(camera, gridCell(12 + i, 6, 3), 0.785f, [&] {
            const bool cart = i == 3;
            aimCamera(camera, cart ? Vec3{2.4f, 1.4f, -2.6f} : Vec3{1.2f, 1.1f, -1.8f},
                      cart ? Vec3{0.0f, -0.6f, -0.1f} : Vec3{i == 2 ? 0.0f : 0.5f, 0.0f, -0.1f});
            camera.updateProjection();
            const Ref<TransformNode> at = placement(mesh, {}, Mat3{}, 1.0f);
            at->draw(kDrawQueue);
            if (cart) {
                // The ball rides in it at half size.
                const Ref<TransformNode> ball =
                    placement(s.bat->findMesh("1"), {0.0f, -0.5f, -0.3f}, Mat3{}, 0.5f);
                ball->draw(kDrawQueue);
                // Draws the cart and the ball together, while the ball still hangs under its
                // placement. The flush after this block then serves the three weapons.
                RenderQueue::flushFrame();
                ball->removeChild(s.bat->findMesh("1"));
            }
            RenderQueue::flushFrame();
            at->removeChild(mesh);
        });
    }
    // The nine balls, three by three, each in its own picture.
    SceneNode* const ball = s.bat->findMesh("1");
    // One material stands in for the mesh's own on all nine balls, so the model keeps its original
    // picture. It outlives the callback that installs it as the override.
    Ref<RenderMaterial> ballMaterial(new RenderMaterial);
    ballMaterial->flags = kMaterialLit | kMaterialColour;
    ballMaterial->colour = 0xFFFFFFFF;
    drawCell(camera, gridCell(16, 6, 3), 0.785f, [&] {
        aimCamera(camera, {0.0f, 0.0f, -3.2f}, {0.0f, 0.0f, 0.0f});
        camera.updateProjection();
        for (int i = 0; i < 9; ++i) {
            ballMaterial->setTexture(s.balls[std::size_t(i)].get());
            setEnvironment(ballMaterial.get(), i == 7 ? s.envMapper.get() : nullptr);
            // Column and row come from i: ball 0 sits at x -0.7, y 0.7, ball 5 at x 0.7, y 0, and
            // ball 8 at x 0.7, y -0.7.
            const Ref<TransformNode> at =
                placement(ball, {0.7f * float(i % 3 - 1), 0.7f * float(1 - i / 3), 0.0f},
                          rotationY(0.5f), 0.3f);
            // The override covers both the queueing and the flush, and is cleared straight after
            // so that later cells draw with their own materials. Flushing per ball also matters
            // because the next turn changes this same material.
            RenderQueue::setOverrideMaterial(ballMaterial.get());
            at->draw(kDrawQueue);
            RenderQueue::flushFrame();
            RenderQueue::setOverrideMaterial(nullptr);
            at->removeChild(ball);
        }
    });
    // The driver in the car, close up from behind the front wheel.
    drawCell(camera, gridCell(17, 6, 3), 0.785f, [&] {
        aimCamera(camera, {-0.9f, 0.9f, -1.1f}, {0.0f, 0.35f, 0.0f});
        camera.updateProjection();
        // Takes the paddle out of the view of the driver. The car otherwise appears as page 1 left
        // it, with skin 2 on the body and the weapon mounts hidden.
        s.paddleMount->flags |= kNodeHidden;
        const Ref<TransformNode> at = placement(s.car, {}, Mat3{}, 1.0f);
        at->draw(kDrawQueue);
        RenderQueue::flushFrame();
        at->removeChild(s.car);
        s.paddleMount->flags &= ~kNodeHidden;
    });
}

// --- Page 3: the globe and the backdrops ---

void drawGlobe(Sheet& s, const Cell& cell, int bank, bool flight) {
    // The export is turned and drawn directly, without a placement, so its rotation is overwritten
    // on each call.
    SceneNode* const globe = s.themes.findExport(kGlobeExport, false);
    Camera& camera = *s.camera;
    drawCell(camera, cell, 0.785f, [&] {
        // The world map's backdrop around the camera at the origin first, then the globe.
        camera.transform.translation = Vec3{};
        camera.transform.rotation = Mat3{};
        camera.updateProjection();
        setBackdropMode(3);
        drawBackdrop();
        // Leaves the cell with just the backdrop. Returning here skips no clean-up, as the lights
        // are still unchanged and drawCell closes the view after the callback. The type check is
        // also what makes the cast below valid.
        if (!globe || globe->typeId() != kNodeTransform)
            return;
        auto* const node = static_cast<TransformNode*>(globe);
        node->transform.rotation = globeRotation(kWorldTurns[bank][0], kWorldTurns[bank][1]);
        if (flight) {
            camera.transform.translation = kGlobeFlightEye;
            camera.transform.rotation = rotationX(-70.0f * kDegrees);
        } else {
            camera.transform.translation = Vec3{0.0f, 0.3f, -3.0f};
            camera.transform.rotation = Mat3{};
        }
        camera.updateProjection();
        // The world map lights the globe from beside its camera: the key along
        // 2 right - 3 up + forward of the camera's rows, the fill mirrored in x and y.
        const Mat3& r = camera.transform.rotation;
        // With an unturned camera the rows are the axes and this gives (2, -3, 1), the same
        // direction that is restored below; a tilted flight camera turns the key light along with
        // it.
        const Vec3 d{2.0f * r.m[0] - 3.0f * r.m[3] + r.m[6], 2.0f * r.m[1] - 3.0f * r.m[4] + r.m[7],
                     2.0f * r.m[2] - 3.0f * r.m[5] + r.m[8]};
        s.lights.key.setDirection(d.x, d.y, d.z);
        s.lights.fill.setDirection(-d.x, -d.y, d.z);
        globe->draw(kDrawQueue);
        RenderQueue::flushFrame();
        // The lights belong to the whole sheet, so they go back to the directions the other cells
        // are drawn with.
        s.lights.key.setDirection(2.0f, -3.0f, 1.0f);
        s.lights.fill.setDirection(-2.0f, 3.0f, 1.0f);
    });
}

void drawBackdropPage(Sheet& s) {
    Camera& camera = *s.camera;
    drawGlobe(s, {0, 0, 400, 300}, 0, false);
    drawGlobe(s, {400, 0, 200, 300}, 1, true);
    drawGlobe(s, {600, 0, 200, 300}, 5, true);
    for (int mode = 1; mode <= 6; ++mode) {
        // Modes count from 1, so 1 is taken off first: mode 5 lands in column 1, row 1, at x 266,
        // y 450.
        const Cell cell{(mode - 1) % 3 * 266, 300 + (mode - 1) / 3 * 150, 266, 150};
        drawCell(camera, cell, 0.9f, [&] {
            // From above the play field, looking out over the far end towards the horizon.
            aimCamera(camera, {0.0f, 12.0f, -24.0f}, {0.0f, 8.0f, 40.0f});
            camera.updateProjection();
            setBackdropMode(mode);
            drawBackdrop();
        });
    }
}

// --- Page 4: the theme grounds ---

void drawWater(Sheet& s, int theme) {
    // Without a renderer or a loaded water picture the ground is simply shown dry.
    Renderer* const r = Renderer::current();
    if (!r || !s.water || !s.water->texture())
        return;
    float y = 0.0f, half = 8.0f, z = 0.0f;
    if (theme == 2) {
        y = -0.15f;
    } else if (theme == 9) {
        y = 0.05f;
    } else if (theme == 8) {
        // For theme 8 this gives a height of -0.4525 and a half width of 13.2, so with z at -0.75
        // the quad runs from z -13.95 to 12.45.
        y = -0.7f + 0.15f * 1.65f;
        half = 8.0f * 1.65f;
        z = -0.75f;
    } else {
        return;
    }
    // The water is tested against the ground's depth but writes none, and it is blended over what
    // is already there. It therefore has to come after the ground has been flushed.
    r->setDepthMode(kDepthWriteOff | kDepthLessEqual);
    r->disableLighting();
    r->setBlendMode(kBlendAlpha | kBlendLocked);
    r->drawTexturedQuad3D(0x80FFFFFFu, s.water->texture(), Vec3{-half, y, z + half},
                          Vec3{half, y, z + half}, Vec3{-half, y, z - half},
                          Vec3{half, y, z - half}, UvRect{});
    r->setBlendMode(kBlendUnlock);
    r->setDepthMode(20);
}

// One theme's ground under its world's backdrop, with its water, from a camera placed by
// `aim` (which also sets the near plane).
void drawGround(Sheet& s, int theme, const Cell& cell, float fov,
                const std::function<void()>& aim) {
    // The backdrop each theme's world uses (theme 1 belongs to no world: the space one).
    const int backdropOfTheme[10] = {1, 5, 5, 2, 1, 4, 4, 1, 1, 6};
    SceneNode* const ground = s.themes.findExport(themeGroundExport(theme), false);
    Camera& camera = *s.camera;
    drawCell(camera, cell, fov, [&] {
        // Has to run before updateProjection, because it sets the near plane as well as the view.
        aim();
        camera.updateProjection();
        setBackdropMode(backdropOfTheme[theme]);
        drawBackdrop();
        if (ground) {
            ground->draw(kDrawQueue);
            RenderQueue::flushFrame();
        }
        drawWater(s, theme);
        // The camera is shared, so the near plane chosen by the callback is put back for whoever
        // draws next; their updateProjection picks it up.
        camera.nearClip = 0.1f;
    });
}

void drawThemePage(Sheet& s) {
    Camera& camera = *s.camera;
    // From behind and above the play camera, to take in the surroundings too.
    for (int theme = 0; theme < 10; ++theme)
        drawGround(s, theme, gridCell(theme, 4, 3), 0.8f, [&camera] {
            aimCamera(camera, {0.0f, 26.0f, -36.0f}, {0.0f, 0.0f, 6.0f});
            camera.nearClip = 4.0f;
        });
    // Two grounds as play shows them, from the play camera's first preset.
    for (int k = 0; k < 2; ++k)
        drawGround(s, k == 0 ? 5 : 8, gridCell(10 + k, 4, 3), 0.5235834f, [&camera] {
            // Tilted 34 degrees down from a height of 19.4, the centre of the view meets y 0 about
            // 28.8 ahead, near z 1.8.
            camera.transform.translation = Vec3{1.8f, 19.4f, -27.0f};
            camera.transform.rotation = rotationX(34.0f * kDegrees);
            camera.nearClip = 8.0f;
        });
}

} // namespace

// Returns false with a message in error if the renderer, the load, a frame or a grab fails. Out is
// sized and zeroed once the renderer has started, so after a later failure it holds the pages
// finished so far and zeros elsewhere.
bool renderAssetSheet(const AssetSheetRequest& request, golden::Image& out, std::string& error) {
    ManualClock clock; // standing still, so every run draws the same picture
    GLRenderer renderer(kPageWidth, kPageHeight);
    if (!startHeadlessRenderer(renderer, error)) {
        return false;
    }
    out.width = 2 * kPageWidth;
    out.height = 2 * kPageHeight;
    out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
    bool ok = true;
    {
        // The inner scope makes the sheet, with its textures and lights, go away before
        // releaseDevice is called on the renderer.
        Sheet sheet;
        ok = loadSheet(sheet, request.dataDir, error);
        SceneNode* backdrops[6] = {};
        if (ok && sheet.themesRead) {
            // The slots do not follow the order of the ids: 0x511 comes third.
            const std::uint16_t ids[6] = {0x512, 0x513, 0x511, 0x514, 0x515, 0x516};
            for (int i = 0; i < 6; ++i)
                backdrops[i] = sheet.themes.findExport(ids[i], false);
            setBackdropModels(sheet.themes.findExport(0x510, false), backdrops);
            initBackdrop();
        }
        const std::function<void(Sheet&)> pages[4] = {drawCarPage, drawDriverPage, drawBackdropPage,
                                                      drawThemePage};
        for (int page = 0; page < 4 && ok; ++page) {
            // Two passes: the first uploads every texture the page shows.
            for (int pass = 0; pass < 2 && ok; ++pass) {
                if (!beginShownFrame(renderer, kPageColour, kClearColor | kClearDepth, error)) {
                    ok = false;
                    break;
                }
                // Each pass starts from the same draw state, whatever the page before it left
                // behind.
                resetDrawState(ClipRect{});
                pages[page](sheet);
            }
            golden::Image grabbed;
            if (ok && !grabShownFrame(renderer, kPageColour, grabbed, error))
                ok = false;
            if (!ok)
                break;
            // Pages 0 and 1 fill the top half, 2 and 3 the bottom. Page 3 starts at x 800, y 600,
            // so its first row begins at byte (600 * 1600 + 800) * 4 = 3843200, and each row
            // copies 3200 bytes.
            const int ox = (page % 2) * kPageWidth;
            const int oy = (page / 2) * kPageHeight;
            for (int y = 0; y < kPageHeight; ++y)
                std::copy_n(
                    &grabbed.rgba[std::size_t(y) * kPageWidth * 4], kPageWidth * 4,
                    &out.rgba[(std::size_t(oy + y) * std::size_t(out.width) + std::size_t(ox)) *
                              4]);
        }
        // Comes first because the backdrop was given nodes that belong to sheet.themes. Both calls
        // also run when loading or drawing failed.
        releaseBackdrop();
        forgetSheet(sheet);
    }
    renderer.releaseDevice();
    return ok;
}
