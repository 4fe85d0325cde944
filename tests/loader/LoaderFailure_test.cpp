/*
 * Checks how the loader fails when one thing in its data is missing or damaged. Each test is a
 * table of FailureCase rows handed to runTable(), which builds a fresh archive per row, damages
 * it, runs the real loader and compares the failure text. The small helpers edit parsed model
 * records, so that a file stays readable and breaks just one expectation of the loader. A row can
 * also check globals that the loader fills before the failing step, which ties the tables to the
 * loading order: moving a step in the loader can require other predicates here.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelSet.h"
#include "platform/WorkerThread.h"
#include "shell/GameResources.h"
#include "shell/LoaderTask.h"
#include "tests/loader/LoaderData.h"
#include "tests/loader/LoaderResources.h"
#include "tools/meshlib/GcpWriter.h"
#include "tools/meshlib/GdWriter.h"
#include "tools/uic/emit/UieWriter.h"
#include "ui/UiResources.h"

namespace {

// One damaged or missing entry: how the archive is changed, the text the failure must carry
// (what is missing, where), and what the loader must have loaded before it stopped.
struct FailureCase {
    // Shown through SCOPED_TRACE, so a failed check tells which row it belongs to.
    const char* name;
    // Runs on the loose files before they are packed.
    std::function<void(LoaderArchive&)> change;
    // Searched for as a substring of loaderFailure(), so it may leave out the file name or the end
    // of the message.
    std::string expected;
    // Evaluated after the failure and before unloading; a null function skips the check.
    std::function<bool()> loadedBefore;
    // Changes data.bwp itself once packed (a missing or broken archive).
    std::function<void(const std::string& archivePath)> afterPack = nullptr;
};

// A literal passed here is cut at its first zero byte, because it goes through std::string.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Works on its own copy and rounds down: 5 bytes become 2.
std::vector<std::uint8_t> halfOf(std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A 3 x 3 PNG: a picture whose sides are not powers of two.
std::vector<std::uint8_t> oddPng() {
    const std::vector<std::uint32_t> pixels(9, 0xFF808080u);
    return encodePng(3, 3, pixels.data());
}

// The node record with id, which must exist.
GdNode& nodeById(GdModel& model, std::uint16_t id) {
    GdNode* node = model.node(id);
    if (node == nullptr) {
        throw std::runtime_error("no node " + std::to_string(id));
    }
    return *node;
}

// Throws if the name is absent, so a renamed node in the built model shows up as a broken test
// setup and not as a different loader failure.
GdNode& namedNode(GdModel& model, const char* name) {
    GdNode* node = findGdNode(model, name);
    if (node == nullptr) {
        throw std::runtime_error(std::string("the built model has no node ") + name);
    }
    return *node;
}

// Child `index` of a named node.
GdNode& childOf(GdModel& model, const char* name, int index) {
    // Follows the sibling links: index 0 is the first child itself, index 1 takes one
    // nextSiblingId step. An id without a node throws in nodeById().
    std::uint16_t id = namedNode(model, name).firstChildId;
    for (int i = 0; i < index; ++i) {
        id = nodeById(model, id).nextSiblingId;
    }
    return nodeById(model, id);
}

// The named node loses its first child, which stays in the file as a root of its own.
void dropFirstChild(GdModel& model, const char* name) {
    GdNode& parent = namedNode(model, name);
    GdNode& child = nodeById(model, parent.firstChildId);
    // The parent must take over the sibling link before it is cleared below. With children A, B, C
    // the parent then starts at B; with A alone it has no child left.
    parent.firstChildId = child.nextSiblingId;
    child.parentId = 0;
    child.nextSiblingId = 0;
}

// Only the export entry goes; the node it points to stays in the model. An id that is not exported
// changes nothing and raises no error.
void removeExport(GdModel& model, std::uint16_t exportId) {
    auto& exports = model.exports;
    exports.erase(std::remove_if(exports.begin(), exports.end(),
                                 [&](const GdExport& e) { return e.exportId == exportId; }),
                  exports.end());
}

// The first child of an export's node.
GdNode& exportChild(GdModel& model, std::uint16_t exportId) {
    // Goes from the export id to its entry, from there to the node, and then to that node's first
    // child.
    for (const GdExport& e : model.exports) {
        if (e.exportId == exportId) {
            return nodeById(model, nodeById(model, e.nodeId).firstChildId);
        }
    }
    throw std::runtime_error("no export " + std::to_string(exportId));
}

// Runs the rows one after another in a single test, on top of the fixture that counts the textures
// beforehand and unloads at the end.
class LoaderFailureTest : public LoaderFixture {
protected:
    // Each row: the load fails naming the entry, keeps what it loaded before, and unloading
    // leaves nothing behind.
    void runTable(const std::vector<FailureCase>& cases) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Declared inside the loop, so each row starts from undamaged data and its folder is
            // removed when the row ends.
            LoaderArchive archive;
            c.change(archive);
            archive.pack();
            // Needed for rows that damage the archive as a whole, which cannot be done through the
            // loose files.
            if (c.afterPack) {
                c.afterPack(archive.startDirectory() + "/" + kDataArchiveFile);
            }
            gQuitThreads = false;
            // A failed ASSERT returns from runTable(), so the remaining rows are not run; the
            // fixture's TearDown still unloads.
            ASSERT_TRUE(startLoader());
            ASSERT_TRUE(waitForLoader()) << "the loader never reported";
            // waitForLoader() returns for success as well as failure, so both flags are checked:
            // the load must have failed and must not also claim to be done.
            EXPECT_TRUE(gLoaderFailed.load(std::memory_order_acquire));
            EXPECT_FALSE(gLoaderDone.load(std::memory_order_acquire));
            EXPECT_NE(loaderFailure().find(c.expected), std::string::npos)
                << "failure: " << loaderFailure();
            // Must come before unloadResources(), after which the resource pointers are expected
            // to be null.
            if (c.loadedBefore) {
                EXPECT_TRUE(c.loadedBefore()) << "what came before stays loaded";
            }
            unloadResources();
            // Unloading has to cope with a half-finished load: whichever step failed, the
            // registered pointers must be null and the texture count back at its old value.
            for (const ResourceEntry& entry : resourceEntries()) {
                EXPECT_EQ(entry.pointer, nullptr) << entry.name;
            }
            // The count was taken once, before the first row, so textures leaked by one row also
            // fail the rows after it.
            EXPECT_EQ(textureCount(), texturesBefore);
        }
    }
};

// Entries are named with forward slashes when the copy is changed, while the loader's messages use
// backslashes. The predicates pin the place of the failure: in the row without a door sound,
// gSfxCrackWood is already set and gSfxDoor is still null. The row without images keeps a
// definition that parses, so gUiResources is set and only the image lookup fails.
TEST_F(LoaderFailureTest, ArchiveUiSoundsAndPaths) {
    const std::vector<FailureCase> cases = {
        {"no archive", [](LoaderArchive&) {}, "data.bwp: missing or damaged", nullptr,
         [](const std::string& path) { std::filesystem::remove(path); }},
        {"damaged archive", [](LoaderArchive&) {}, "data.bwp: missing or damaged", nullptr,
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << "\x1f\x8b no"; }},
        {"no UI definition", [](LoaderArchive& a) { a.remove("ui/ui.uie"); }, "ui\\ui.uie: missing",
         nullptr},
        {"UI definition cut short",
         [](LoaderArchive& a) { a.write("ui/ui.uie", halfOf(a.read("ui/ui.uie"))); },
         "ui\\ui.uie: damaged", [] { return gUiResources == nullptr; }},
        {"no cursor image",
         [](LoaderArchive& a) { a.changeUi([](UieDefinition& ui) { ui.images.clear(); }); },
         "UI image 0", [] { return gUiResources != nullptr; }},
        {"no door sound", [](LoaderArchive& a) { a.remove("sfx/door.wav"); },
         "sfx\\door.wav: missing", [] { return gSfxCrackWood != nullptr && gSfxDoor == nullptr; }},
        {"damaged grow sound",
         [](LoaderArchive& a) { a.write("sfx/grow.wav", bytesOf("RIFF....WAVEdata")); },
         "sfx\\grow.wav: damaged",
         [] { return gPowerUpSounds[1] != nullptr && gCapsuleModels[19] != nullptr; }},
        {"damaged song", [](LoaderArchive& a) { a.write("Music/ocean.mid", bytesOf("MThd")); },
         "Music\\ocean.mid: damaged", [] { return gThemeSongs[kBankWestern] != nullptr; }},
        {"camera path of two keys",
         [](LoaderArchive& a) {
             // Two default keys make a file that can be read but has too few keys, so the message
             // gives the count and does not call the file damaged.
             a.write("camera/curve1.gcp", writeGcp({GcpKey{}, GcpKey{}}));
         },
         "camera\\curve1.gcp: has 2 keys", [] { return gCameraPaths[1] != nullptr; }},
        {"no wipe shape", [](LoaderArchive& a) { a.remove("2dgeom/circle.2dg"); },
         "2dgeom\\circle.2dg: missing", [] { return gCameraPaths[8] != nullptr; }},
    };
    runTable(cases);
}

// Apart from the row that cuts the file short, these rows leave a model that parses but lacks a
// part the loader asks for. Item counts are cut to just below the index needed: resize(6) keeps
// items 0 to 5, so item 6 is the one reported.
TEST_F(LoaderFailureTest, ModelStructure) {
    // Turns a change of the model into a change of the archive. The inner lambda captures by value
    // because it is stored in the table after this call has returned and its parameter is gone.
    const auto bat = [](std::function<void(GdModel&)> change) {
        return [change](LoaderArchive& a) { a.changeModel("models/bat.gd", change); };
    };
    const auto themes = [](std::function<void(GdModel&)> change) {
        return [change](LoaderArchive& a) { a.changeModel("models/themes.gd", change); };
    };
    // The wipe shape is loaded before the bat model, so it must be present whichever part of that
    // model is at fault.
    const auto wipeLoaded = [] { return gWipeShape != nullptr; };
    const std::vector<FailureCase> cases = {
        {"bat model cut short",
         [](LoaderArchive& a) { a.write("models/bat.gd", halfOf(a.read("models/bat.gd"))); },
         "models\\bat.gd: damaged", wipeLoaded},
        {"no gun", bat([](GdModel& m) { namedNode(m, "car_gun").name = "car_gnu"; }),
         "mesh \"car_gun\" is missing", wipeLoaded},
        {"bat below the root", bat([](GdModel& m) {
             // The root is looked up and its child id read before the renaming, since the name
             // "bat" moves to the child. The loader then finds a mesh of that name, but it is no
             // longer an exported root.
             GdNode& root = namedNode(m, "bat");
             const std::uint16_t child = root.firstChildId;
             root.name = "paddle";
             nodeById(m, child).name = "bat";
         }),
         "mesh \"bat\" is not an exported root", wipeLoaded},
        {"ball material without texture", bat([](GdModel& m) {
             // The first value of the mesh's first item is used as a material id and matched
             // against the material list. Setting textureId to 0 leaves the material in place
             // without a texture, so the lookup of the material itself still succeeds.
             const std::uint16_t material = childOf(m, "1", 0).items.at(0)[0];
             for (GdMaterial& mat : m.materials) {
                 if (mat.id == material) {
                     mat.textureId = 0;
                 }
             }
         }),
         "the material of mesh \"1\" has no texture", wipeLoaded},
        {"laser without parts", bat([](GdModel& m) { dropFirstChild(m, "car_laser"); }),
         "mesh \"car_laser\" has no first child", wipeLoaded},
        {"car body without items", bat([](GdModel& m) { childOf(m, "car", 1).items.clear(); }),
         "the body (second child) of mesh \"car\" has no item 0", wipeLoaded},
        {"driver without uniform", bat([](GdModel& m) { childOf(m, "bloke", 1).items.clear(); }),
         "the uniform (second child) of mesh \"bloke\" has no item 0", wipeLoaded},
        {"no door clip", bat([](GdModel& m) {
             // The channels are renamed and not erased, so the clips keep their size and only the
             // search for "hut" comes up empty.
             for (GdAnimation& animation : m.animations) {
                 for (GdChannel& channel : animation.clip.channels) {
                     if (channel.secondName == "hut") {
                         channel.secondName = "shed";
                     }
                 }
             }
         }),
         "the hut door animation", wipeLoaded},
        {"no last capsule", themes([](GdModel& m) { removeExport(m, 0x613); }),
         "models\\themes.gd: export 0x613 is missing",
         [] { return gHutTextures[kBankMedieval] != nullptr; }},
        {"no scrolling backdrop", themes([](GdModel& m) { removeExport(m, 0x516); }),
         "export 0x516 is missing", [] { return gPowerUpSounds[14] != nullptr; }},
        {"backdrop layer of one item", themes([](GdModel& m) {
             // Two levels below the exported node: exportChild() gives its first child, and the
             // layer is the first child of that. Keeping one item leaves index 0 valid and makes
             // index 1 the missing one.
             GdNode& layer = nodeById(m, exportChild(m, 0x516).firstChildId);
             layer.items.resize(1);
         }),
         "the scrolling layer of export 0x516 has no item 1", nullptr},
        {"Western ground without its picture board",
         themes([](GdModel& m) { exportChild(m, 0x525).items.resize(6); }),
         "the first child of export 0x525 has no item 6", nullptr},
        {"no block shape", themes([](GdModel& m) { removeExport(m, 0x213); }),
         "export 0x213 is missing", [] { return gThemeModels[9] != nullptr; }},
    };
    runTable(cases);
}

// The 3 x 3 picture is a well-formed PNG, yet it must be reported as damaged because of its size;
// the sea uniform is damaged in its bytes, with nothing after the first four. The other rows
// remove a file and expect "missing".
TEST_F(LoaderFailureTest, Textures) {
    const std::vector<FailureCase> cases = {
        {"ball texture of 3 x 3", [](LoaderArchive& a) { a.write("Balls/ball_sea.png", oddPng()); },
         "Balls\\ball_sea.png: damaged", [] { return gBallTextures[kBankWestern] != nullptr; }},
        {"no green additive", [](LoaderArchive& a) { a.remove("images/green_additive.png"); },
         "images\\green_additive.png: missing",
         [] { return gEffectTextures[kEffectExplode] != nullptr; }},
        {"no tiger skin", [](LoaderArchive& a) { a.remove("cars/_car_tiger.png"); },
         "cars\\_car_tiger.png: missing", [] { return gCarSkins[4] != nullptr; }},
        {"damaged sea uniform",
         [](LoaderArchive& a) { a.write("uniforms/uniform_sea.png", bytesOf("\x89PNG")); },
         "uniforms\\uniform_sea.png: damaged", [] { return gUniformTextures[7] != nullptr; }},
        {"no web texture", [](LoaderArchive& a) { a.remove("block_textures/web.png"); },
         "block_textures\\web.png: missing", [] { return gUniformTextures[11] != nullptr; }},
    };
    runTable(cases);
}

TEST_F(LoaderFailureTest, LevelSets) {
    // The block catalogue is built before the world sets are read, so a failure in a level set
    // must leave it in place.
    const auto catalogueBuilt = [] { return gBlockCatalogue != nullptr; };
    const std::vector<FailureCase> cases = {
        {"no Sea world", [](LoaderArchive& a) { a.remove("world_map/_Sea.plb"); },
         "world_map\\_Sea.plb: missing",
         [] { return gWorldSets[kBankWestern] != nullptr && gWorldSets[kBankWestern]->count > 0; }},
        {"damaged Ghost world",
         [](LoaderArchive& a) { a.write("world_map/_Ghost.plb", bytesOf("not a level set")); },
         "world_map\\_Ghost.plb: damaged", catalogueBuilt},
        {"Space world of 11 levels",
         [](LoaderArchive& a) {
             // A valid file with slots 0 to 10 filled, one level more than the ten of the regular
             // test sets; it is refused for its count, not its format.
             a.write("world_map/_Space.plb",
                     testLevelSet(u"Space", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2));
         },
         "world_map\\_Space.plb: holds 11 levels", catalogueBuilt},
        {"final set without its first level",
         [](LoaderArchive& a) {
             // The set holds two levels, in slots 1 and 2, so it reads correctly and is not empty;
             // only the check of slot 0 can refuse it.
             a.write("world_map/_Cup.plb", testLevelSet(u"Cup", {1, 2}, 4));
         },
         "world_map\\_Cup.plb: has no level in slot 0", catalogueBuilt},
    };
    runTable(cases);
}

} // namespace
