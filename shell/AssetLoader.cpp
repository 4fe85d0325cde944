/*
 * Turns entries of the data archive into game objects. Most loaders go through readEntry, which
 * opens the entry with openEntry, runs the format's reader on the stream and throws LoadError
 * through failLoad if either gives nothing. Level sets are read into an object the caller
 * supplies, and single models report failure with null instead of an exception. Naming the levels
 * is a separate step that takes its texts from the loaded UI resources.
 */
#include "shell/AssetLoader.h"

#include "core/DataArchive.h"
#include "core/Stream.h"
#include "level/LevelSet.h"
#include "scene/CameraPath.h"
#include "scene/Model.h"
#include "scene/RenderMaterial.h"
#include "scene/Shape2D.h"
#include "sound/MidiSong.h"
#include "sound/SoundSample.h"
#include "ui/UiResources.h"

void failLoad(const char* path, const std::string& problem) {
    throw LoadError(std::string(path) + ": " + problem);
}

namespace {

// The entry's stream; throws when the archive has no such file.
std::unique_ptr<Stream> openEntry(const DataArchive& archive, const char* path) {
    std::unique_ptr<Stream> stream = archive.open(path);
    if (!stream) {
        failLoad(path, "missing from the data archive");
    }
    return stream;
}

// reader(stream) for the entry; throws when it gives nothing.
template <class Reader>
auto readEntry(const DataArchive& archive, const char* path, Reader reader) {
    // The stream ends with this call, so a result must not keep a reference to it.
    const std::unique_ptr<Stream> stream = openEntry(archive, path);
    auto result = reader(*stream);
    if (!result) {
        failLoad(path, "damaged");
    }
    return result;
}

} // namespace

std::unique_ptr<SoundSample> loadArchiveSample(const DataArchive& archive, const char* path) {
    return readEntry(archive, path, [](Stream& s) { return loadSoundSample(s); });
}

std::unique_ptr<MidiSong> loadArchiveSong(const DataArchive& archive, const char* path) {
    return readEntry(archive, path, [](Stream& s) { return readMidiFile(s); });
}

std::unique_ptr<CameraPath> loadArchiveCameraPath(const DataArchive& archive, const char* path) {
    return readEntry(archive, path, [](Stream& s) { return readCameraPath(s); });
}

std::unique_ptr<Geometry2D> loadArchiveShape(const DataArchive& archive, const char* path) {
    return readEntry(archive, path, [](Stream& s) { return readGeometry2D(s); });
}

std::unique_ptr<ModelSet> loadArchiveModelSet(const DataArchive& archive, const char* path) {
    return readEntry(archive, path, [](Stream& s) { return readModelSet(s); });
}

ModelTexture* loadArchiveTexture(const DataArchive& archive, const char* path) {
    ModelTexture* texture =
        readEntry(archive, path, [](Stream& s) {
            // A loose texture file is held to the same budget as all textures of one model file.
            std::int64_t texelsLeft = kMaxModelTexels;
            return readModelTexture(1, s, texelsLeft);
        });
    // The result is a bare pointer, so the caller has to release this reference itself.
    texture->retain();
    return texture;
}

std::unique_ptr<Model> loadArchiveModel(const DataArchive& archive, const char* path) {
    // openEntry would throw here; a missing model is answered with null, the same as a damaged
    // one, so the caller cannot tell them apart.
    const std::unique_ptr<Stream> stream = archive.open(path);
    if (!stream) {
        return nullptr;
    }
    auto model = std::make_unique<Model>();
    if (!model->read(*stream)) {
        return nullptr;
    }
    return model;
}

void loadArchiveLevelSet(const DataArchive& archive, const char* path, LevelSet& set) {
    const std::unique_ptr<Stream> stream = openEntry(archive, path);
    if (!set.read(stream.get())) {
        failLoad(path, "damaged");
    }
}

void setLevelNamesFromTexts(LevelSet& set, int first) {
    for (int i = 0; i < set.count; ++i) {
        // Empty slots are skipped but still use up their text number: with first = 100 and slot 1
        // empty, slot 2 gets text 102. Without UI resources the name is set from null.
        if (Level* level = set.levelAt(i)) {
            level->setName(gUiResources != nullptr ? gUiResources->strings.get(first + i)
                                                   : nullptr);
        }
    }
}
