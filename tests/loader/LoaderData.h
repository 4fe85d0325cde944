#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/recording_renderer/RecordingRenderer.h"

struct GdModel;
struct GdNode;
struct UieDefinition;

// The renderer of the loader tests: it records every call, as the memory renderer does, but
// reports the OpenGL kind, because the model reader makes vertex buffers only in the current
// backend's class. Textures and vertex buffers are then of the OpenGL classes, made in memory: no
// device exists and nothing is uploaded unless something binds a texture.
class HeadlessGLRenderer final : public RecordingRenderer {
public:
    int kind() const override { return kRendererKindOpenGL; }
};

// A loader test: the headless renderer current, the loader's flags clear, the live textures
// counted before the test, and everything unloaded after it.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HeadlessGLRenderer renderer;
    int texturesBefore = 0;
};

// Test archives for the asset loader. Each starts as a copy of the built data folder
// (build/data), completed with what the build does not make yet, which the loader reads: the
// world level sets (small sets of our own, written with LevelSet::write, for each one the build
// lacks) and, in ui\ui.uie, the level and set names (texts 0-89 and 128-153), the bank images,
// the default preview and the editor's three popups, each only where the built definition lacks
// it. A test changes the copy (removes or damages one entry), packs it as the data archive of a
// start directory of its own and runs the real loader on it.
class LoaderArchive {
public:
    // A fresh copy in a temporary folder of its own (removed with the object); the start
    // directory becomes that folder.
    LoaderArchive();
    ~LoaderArchive();
    LoaderArchive(const LoaderArchive&) = delete;
    LoaderArchive& operator=(const LoaderArchive&) = delete;

    // The bytes of the data file at a path relative to the data folder ("models/bat.gd").
    std::vector<std::uint8_t> read(const std::string& entry) const;
    void write(const std::string& entry, const std::vector<std::uint8_t>& bytes);
    void remove(const std::string& entry);
    // Reads, changes and writes back a model file.
    template <class Change> void changeModel(const std::string& entry, Change change) {
        GdModel model = readModel(entry);
        change(model);
        writeModel(entry, model);
    }

    // Reads, changes and writes back the UI definition.
    void changeUi(const std::function<void(UieDefinition&)>& change);

    // Packs the data folder into the start directory's "data.bwp".
    void pack();
    // Packs, starts the loader and waits until it reports; false when it never did.
    bool packAndLoad();

    const std::string& startDirectory() const { return m_start; }

private:
    GdModel readModel(const std::string& entry) const;
    void writeModel(const std::string& entry, const GdModel& model);

    std::string m_root;
    std::string m_start; // the start directory: data.bwp, levels/
    std::string m_data;  // the folder packed into data.bwp
};

// The file form of a level set named name with one level in each given slot, level k named
// "Test level k" with the given theme.
std::vector<std::uint8_t> testLevelSet(const char16_t* name, std::initializer_list<int> slots,
                                       int theme);

// Waits (up to a minute) until the loader raises gLoaderDone or gLoaderFailed; false when it
// never does.
bool waitForLoader();

// The node of a model record by name, or null.
GdNode* findGdNode(GdModel& model, const std::string& name);
