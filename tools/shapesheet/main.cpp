// shapesheet [--data DIR] (--out FILE.png | --check GOLDEN.png)
//
// Builds the block catalogue from DIR/models/themes.gd and the block textures under DIR (default:
// the build's data folder) and renders all of its block types in a grid of 8 columns, lit and
// textured, in catalogue order from the top left: shapes with a two-texture mesh are shown in
// that variant with a two-texture material, the other shapes with one-texture materials, and
// the objects with their own materials. With --check the picture is compared with a golden
// image instead (UPDATE_GOLDENS=1 writes the golden; a mismatch leaves the picture and the
// difference beside the working folder's shapesheet_actual.png). Exit status 0 on success.

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "level/draw/BlockCatalogue.h"
#include "platform/ManualClock.h"
#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "tools/golden_support/Golden.h"
#include "tools/probe_support/DataBlockCatalogue.h"
#include "tools/probe_support/FrameGrab.h"

#ifndef TW_DEFAULT_DATA_DIR
#define TW_DEFAULT_DATA_DIR "data"
#endif

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 8;
constexpr float kSpacingX = 1.7f;
constexpr float kSpacingZ = 1.9f;
constexpr ColorRGBA kBackground = 0xFF30384Au;

// Materials that show the shapes off: one-texture and two-texture ones, used in turn.
constexpr int kSingleMaterials[] = {4, 45, 23, 18, 1, 50, 25, 14, 36, 34, 44, 31, 35, 53, 55, 24};
constexpr int kTwoTextureMaterials[] = {11, 47, 40, 54, 46, 26, 2, 37};

void placeCamera(Camera& camera, const Vec3& target) {
    camera.setViewport(0, 0, kWidth, kHeight);
    camera.fov = 0.27f;
    camera.aspect = float(kWidth) / float(kHeight);
    // The sheet lies 38 to 56 units away: tight clip planes keep the 16-bit depth buffer fine
    // enough for parts a hundredth of a unit apart.
    camera.nearClip = 20.0f;
    camera.farClip = 100.0f;
    camera.updateProjection();
    const Vec3 eye = vec3Add(target, Vec3{0.0f, 30.0f, -36.0f});
    lookAtBasis(camera.transform.rotation, target, eye, Vec3{0.0f, 1.0f, 0.0f});
    camera.transform.translation = eye;
}

struct Sheet {
    DataBlockCatalogue blocks;
    BlockCatalogue& catalogue = blocks.catalogue();
    Ref<Camera> camera;
    DirectionalLight key;
    DirectionalLight fill;

    ~Sheet() { resetLights(); }
};

void drawSheet(Sheet& sheet, Renderer& renderer) {
    resetDrawState(ClipRect{});
    clearLightSets();
    setAmbientLight(0xFF585858);
    addLight(&sheet.key, 0);
    addLight(&sheet.fill, 0);
    begin3DView(nullptr, kBackground, kClearColor | kClearDepth);
    pushCamera(sheet.camera.get());
    const int count = sheet.catalogue.blockTypeCount();
    int single = 0;
    int two = 0;
    for (int i = 0; i < count; ++i) {
        const BlockType& type = sheet.catalogue.blockTypeAt(i);
        const int column = i % kColumns;
        const int row = i / kColumns;
        const Vec3 position{(float(column) - (kColumns - 1) * 0.5f) * kSpacingX, 0.0f,
                            (3.0f - float(row)) * kSpacingZ};
        // Dark plinth under each shape so that its footprint reads.
        renderer.disableLighting();
        const float p = 0.7f;
        renderer.drawQuad3D(0xFF202630u, {position.x - p, 0, position.z + p},
                            {position.x + p, 0, position.z + p}, {position.x - p, 0, position.z - p},
                            {position.x + p, 0, position.z - p});
        renderer.enableLighting();

        const bool object = type.id >= 0x8000;
        const bool twoTexture = !object && sheet.catalogue.brickMesh(type.id, 1) &&
                                type.twoTextureMesh && type.twoTextureMesh->firstChild &&
                                type.mesh && type.twoTextureMesh->firstChild != type.mesh->firstChild;
        TransformNode* mesh = sheet.catalogue.brickMesh(type.id, twoTexture ? 1 : 0);
        if (!mesh)
            continue;
        RenderMaterial* material = nullptr;
        if (!object) {
            const int id = twoTexture ? kTwoTextureMaterials[two++ % std::size(kTwoTextureMaterials)]
                                      : kSingleMaterials[single++ % std::size(kSingleMaterials)];
            bool ignored = false;
            material = sheet.catalogue.blockRenderMaterial(std::uint16_t(id), ignored);
        }
        mat3RotationY(mesh->transform.rotation, -0.5f);
        mesh->transform.translation = position;
        mesh->transform.scale = Vec3{1.0f, 1.0f, 1.0f};
        RenderQueue::setOverrideMaterial(material);
        mesh->draw(kDrawQueue);
        RenderQueue::setOverrideMaterial(nullptr);
    }
    flush3DView();
    return2DView();
}

int usage() {
    std::fprintf(stderr, "usage: shapesheet [--data DIR] (--out FILE.png | --check GOLDEN.png)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string dataDir = TW_DEFAULT_DATA_DIR;
    std::string out;
    std::string goldenPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--check" && i + 1 < argc)
            goldenPath = argv[++i];
        else
            return usage();
    }
    if (out.empty() == goldenPath.empty())
        return usage();
    ManualClock clock; // standing still, so every run draws the same picture
    GLRenderer renderer(kWidth, kHeight);
    std::string error;
    if (!startHeadlessRenderer(renderer, error)) {
        std::fprintf(stderr, "shapesheet: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    golden::Image image;
    {
        Sheet sheet;
        if (!sheet.blocks.load(dataDir, "shapesheet", error)) {
            std::fprintf(stderr, "shapesheet: %s\n", error.c_str());
            ok = false;
        } else {
            sheet.camera.reset(new Camera);
            placeCamera(*sheet.camera, Vec3{0.0f, 0.4f, -0.5f * kSpacingZ});
            sheet.key.red = 1.0f;
            sheet.key.green = 0.96f;
            sheet.key.blue = 0.88f;
            sheet.key.setDirection(0.5f, -0.7f, 0.5f);
            sheet.fill.red = 0.3f;
            sheet.fill.green = 0.34f;
            sheet.fill.blue = 0.45f;
            sheet.fill.setDirection(-0.6f, -0.3f, 0.2f);
            for (int frame = 0; frame < 2 && ok; ++frame) {
                if (!beginShownFrame(renderer, kBackground, kClearDepth, error)) {
                    std::fprintf(stderr, "shapesheet: %s\n", error.c_str());
                    ok = false;
                    break;
                }
                drawSheet(sheet, renderer);
            }
            if (ok && !grabShownFrame(renderer, kBackground, image, error)) {
                std::fprintf(stderr, "shapesheet: %s\n", error.c_str());
                ok = false;
            }
        }
    }
    renderer.releaseDevice();
    if (ok && !goldenPath.empty()) {
        std::string message;
        ok = golden::checkGolden(goldenPath, image, ".", message);
        std::fprintf(ok ? stdout : stderr, "shapesheet: %s\n", message.c_str());
    } else if (ok && !golden::savePng(out, image)) {
        std::fprintf(stderr, "shapesheet: cannot write %s\n", out.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
