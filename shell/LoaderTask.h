#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/DataArchive.h"
#include "platform/WorkerThread.h"

class Model;
class SceneNode;

// The data archive, in the start directory.
constexpr const char* kDataArchiveFile = "data.bwp";

// Told of each loading step as it ends (the loader's benchmark times them); called on the
// loader's thread.
class LoaderProgress {
public:
    virtual ~LoaderProgress() = default;
    virtual void stepDone(const char* step) = 0;
};

// The start-up asset loader: reads every built-in asset from the data archive, in a fixed order,
// into the game resources (shell/GameResources.h), builds and installs the block catalogue, makes
// the effect resources and the water surface ahead of use, and ends by raising gLoaderDone, or
// gLoaderFailed when anything is missing or damaged.
//
// It runs on the worker thread while the main thread only polls the two flags: everything is
// stored before a flag, with release order, so a reader that sees a flag with acquire order sees
// every resource. It makes no GL call (textures keep their pixels and upload when first drawn) and
// never changes the working folder (paths are joined to os::startDirectory()). After a failure
// whatever was loaded stays for unloadResources.
class LoaderTask final : public WorkerThread {
public:
    // progress (not owned, may be null) is told of each step.
    explicit LoaderTask(LoaderProgress* progress = nullptr);
    ~LoaderTask() override;

    // run().
    bool step() override;
    // The whole load on the calling thread; returns false (there is no second step).
    bool run();

private:
    struct Steps; // the table of the steps below

    // The steps, in their order (LoaderTask.cpp); each throws LoadError (or another
    // IOException) on failure.
    void clearResources();
    void loadArchive();
    void loadUiDefinition();
    void takeTexts();
    void takeEditorTreesAndCursor();
    void loadSounds();
    void loadSongs();
    void loadCameraPaths();
    void loadWipeShape();
    void loadBatModels();
    void loadBallTextures();
    void mountWeapons();
    void moveBatIntoCar();
    void takeHutModels();
    void loadHutTextures();
    void takeCapsuleModels();
    void loadPowerUpSounds();
    void takeThemeModels();
    void loadEffectTextures();
    void loadCarTextures();
    void makeEnvMapper();
    void loadUniformTextures();
    void dressCar();
    void loadBlockTextures();
    void buildCatalogue();
    void takeBankImages();
    void loadLevelSets();
    void nameLevelSets();
    void fillWorldSlots();
    void nameWorldLevels();
    void makeHighlightMaterial();
    void makeEffectResources();
    void buildWater();

    SceneNode* takeThemeExport(std::uint16_t id);

    LoaderProgress* m_progress;
    DataArchive m_archive;
    std::unique_ptr<Model> m_themes; // "models\themes.gd" while its exports are taken
};

// Clears gLoaderDone, gLoaderFailed and the failure text and starts a LoaderTask on a new worker
// thread; false when no thread can be started (the flags stay clear). Main thread.
bool startLoader();
// What the last failed load found missing or damaged ("sfx\door.wav: missing from the data
// archive"); empty when no load failed. Read it once gLoaderFailed is seen.
const std::string& loaderFailure();
