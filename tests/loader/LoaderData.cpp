/*
 * Prepares the data the loader tests run on and holds the helpers they share. The built data
 * folder is copied once per process and filled up with the texts, popups and level sets it lacks;
 * a LoaderArchive then copies that result into a temporary folder of its own, so damage done by
 * one test does not reach the next. Changes go to the loose files under m_data and reach the
 * loader only after pack() has written them into the archive in m_start. waitForLoader() then
 * polls the two flags that the loader raises from its thread.
 */
#include "tests/loader/LoaderData.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "core/ArchiveWriter.h"
#include "level/LevelSet.h"
#include "os/files/Files.h"
#include "platform/WorkerThread.h"
#include "shell/GameResources.h"
#include "shell/LoaderTask.h"
#include "tests/loader/LoaderResources.h"
#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/RecordReader.h"
#include "tools/uic/compiler/UicCompiler.h"
#include "tools/uic/emit/UieWriter.h"

namespace fs = std::filesystem;

namespace {

// Throws if the file cannot be opened, so a mistyped path is not mistaken for an empty file; a
// file of zero bytes gives an empty vector.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Widens char by char without decoding, so the text must be plain ASCII.
std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Depth-first search that tests the element itself before its children.
bool hasElement(const UieElement& element, int nameId) {
    if (element.nameId == nameId) {
        return true;
    }
    for (const UieElement& child : element.children) {
        if (hasElement(child, nameId)) {
            return true;
        }
    }
    return false;
}

// The texts, popups and level sets the loader reads that the built data lacks.
void completeData(const std::string& data) {
    const std::string uiPath = data + "/ui/ui.uie";
    UieDefinition ui;
    std::string error;
    if (!parseUie(readFile(uiPath), ui, error)) {
        throw std::runtime_error("the built ui.uie does not parse: " + error);
    }
    // The list only grows here: a definition with more than 154 texts keeps the rest.
    if (ui.strings.size() < 154) {
        ui.strings.resize(154);
    }
    // Only empty texts are filled, in the ranges 0-89 and 128-153; an empty text 100 stays empty,
    // and a text from the build is never replaced.
    for (int i = 0; i < 154; ++i) {
        std::u16string& text = ui.strings[std::size_t(i)];
        if (text.empty() && i < 90) {
            text = widen("Level text " + std::to_string(i));
        } else if (text.empty() && i >= 128) {
            text = widen("Name text " + std::to_string(i));
        }
    }
    // One invisible tree collects the missing popups, and it is added further down only if it got
    // a child.
    UieElement popups;
    popups.visible = false;
    for (int nameId : {391, 430, 493}) {
        bool present = false;
        for (const UieElement& tree : ui.trees) {
            present = present || hasElement(tree, nameId);
        }
        if (!present) {
            UieElement popup;
            popup.nameId = nameId;
            popup.w = 100;
            popup.h = 40;
            popups.children.push_back(popup);
        }
    }
    if (!popups.children.empty()) {
        ui.trees.push_back(popups);
    }
    writeFile(uiPath, emitUie(ui));

    const struct {
        const char* file;
        const char16_t* name;
        int theme;
    } worlds[] = {
        {"_Dino", u"Dino", 0},         {"_Egypt", u"Egypt", 6},       {"_Ghost", u"Ghost", 3},
        {"_Oriental", u"Oriental", 8}, {"_Sideshow", u"Sideshow", 4}, {"_Space", u"Space", 2},
        {"_Western", u"Western", 5},   {"_Sea", u"Sea", 9},           {"_Medieval", u"Medieval", 7},
    };
    // A set that the build made is kept; the theme in the table counts only for a set made here,
    // with ten levels in slots 0 to 9.
    for (const auto& world : worlds) {
        const std::string path = data + "/world_map/" + world.file + ".plb";
        if (!fs::exists(path)) {
            writeFile(path, testLevelSet(world.name, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, world.theme));
        }
    }
    const std::string cup = data + "/world_map/_Cup.plb";
    if (!fs::exists(cup)) {
        writeFile(cup, testLevelSet(u"The Cup", {0, 1, 2}, 4));
    }
}

// The completed copy of the built data, made once per test program and removed at its end.
struct BaseData {
    // The process id keeps test programs that run side by side apart. A folder left by an earlier
    // process with the same id is removed first, because fs::copy reports an error for a file that
    // already exists.
    BaseData() {
        path = fs::temp_directory_path().string() + "/tw_loader_base_" + std::to_string(::getpid());
        fs::remove_all(path);
        fs::copy(TW_BINARY_DIR "/data", path, fs::copy_options::recursive);
        completeData(path);
    }
    ~BaseData() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

// The static is built on the first call and destroyed at program exit, so tests that make no
// LoaderArchive do not pay for the copy.
const std::string& baseData() {
    static const BaseData base;
    return base.path;
}

} // namespace

// waitForLoader() returns as soon as either flag is set, so a flag left over from an earlier test
// would end the wait before the loader has reported.
void LoaderFixture::SetUp() {
    gLoaderDone = false;
    gLoaderFailed = false;
    texturesBefore = textureCount();
}

void LoaderFixture::TearDown() {
    unloadResources();
}

// mkdtemp replaces the X characters in place, so the pattern must be a writable string, and m_root
// takes the finished name. The start and data folders are siblings, which keeps the packed archive
// out of the folder being packed.
LoaderArchive::LoaderArchive() {
    std::string pattern = fs::temp_directory_path().string() + "/tw_loader_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    m_root = pattern;
    m_start = m_root + "/start";
    m_data = m_root + "/data";
    fs::create_directories(m_start);
    fs::copy(baseData(), m_data, fs::copy_options::recursive);
    os::setStartDirectory(m_start);
}

// The error_code overload is used so that a failed removal cannot throw out of the destructor.
LoaderArchive::~LoaderArchive() {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::vector<std::uint8_t> LoaderArchive::read(const std::string& entry) const {
    return readFile(m_data + "/" + entry);
}

void LoaderArchive::write(const std::string& entry, const std::vector<std::uint8_t>& bytes) {
    writeFile(m_data + "/" + entry, bytes);
}

// fs::remove returns false if nothing was there; throwing then stops a misspelled entry from
// passing as a removed one.
void LoaderArchive::remove(const std::string& entry) {
    if (!fs::remove(m_data + "/" + entry)) {
        throw std::runtime_error("no entry " + entry + " to remove");
    }
}

GdModel LoaderArchive::readModel(const std::string& entry) const {
    GdModel model;
    std::string error;
    if (!parseGd(read(entry), model, error)) {
        throw std::runtime_error(entry + " does not parse: " + error);
    }
    return model;
}

void LoaderArchive::writeModel(const std::string& entry, const GdModel& model) {
    write(entry, writeGd(model));
}

void LoaderArchive::changeUi(const std::function<void(UieDefinition&)>& change) {
    UieDefinition ui;
    std::string error;
    if (!parseUie(read("ui/ui.uie"), ui, error)) {
        throw std::runtime_error("ui.uie does not parse: " + error);
    }
    change(ui);
    write("ui/ui.uie", emitUie(ui));
}

void LoaderArchive::pack() {
    std::string error;
    if (!packArchive(m_data, m_start + "/" + kDataArchiveFile, error)) {
        throw std::runtime_error("packing failed: " + error);
    }
}

// True means only that the loader reported, which includes a failure; the caller must look at
// gLoaderDone and gLoaderFailed to tell which.
bool LoaderArchive::packAndLoad() {
    pack();
    gQuitThreads = false;
    return startLoader() && waitForLoader();
}

std::vector<std::uint8_t> testLevelSet(const char16_t* name, std::initializer_list<int> slots,
                                       int theme) {
    LevelSet set;
    set.setName(name);
    for (int slot : slots) {
        std::unique_ptr<Level> level(new Level());
        level->setName(widen("Test level " + std::to_string(slot)).c_str());
        level->setTheme(theme);
        // A level is stored with its preview picture.
        level->preview.width = 8;
        level->preview.height = 8;
        level->preview.pixels.reset(new std::uint32_t[64]);
        // Each slot gets its own opaque grey: slot 2 gives 0xFF202020. The 64 pixels match the 8 x
        // 8 size set above.
        std::fill_n(level->preview.pixels.get(), 64, 0xFF000000u | std::uint32_t(slot) * 0x101010u);
        set.setLevelAt(slot, std::move(level));
    }
    std::vector<std::uint8_t> bytes;
    if (!set.writeToBytes(bytes)) {
        throw std::runtime_error("a test level set does not write");
    }
    return bytes;
}

// 6000 rounds of 10 ms make the minute. The acquire loads pair with a release store, so that what
// the loader wrote before raising a flag is visible once the flag is seen.
bool waitForLoader() {
    for (int i = 0; i < 6000; ++i) {
        if (gLoaderDone.load(std::memory_order_acquire) ||
            gLoaderFailed.load(std::memory_order_acquire)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Returns the first match. The pointer refers into model.nodes, so adding or removing nodes can
// invalidate it.
GdNode* findGdNode(GdModel& model, const std::string& name) {
    for (GdNode& node : model.nodes) {
        if (node.name == name) {
            return &node;
        }
    }
    return nullptr;
}
