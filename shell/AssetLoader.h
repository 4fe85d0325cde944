#pragma once

#include <memory>
#include <string>

#include "core/Exception.h"

class CameraPath;
class DataArchive;
class LevelSet;
class MidiSong;
class Model;
class ModelSet;
class ModelTexture;
class SoundSample;
struct Geometry2D;

// A failed asset load: an IOException that says which entry, export, child or item is missing or
// damaged ("models\bat.gd: mesh \"car_gun\" is missing").
class LoadError : public IOException {
public:
    explicit LoadError(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Throws LoadError with "path: problem".
[[noreturn]] void failLoad(const char* path, const std::string& problem);

// The archive loaders: each opens the entry at path (archive-relative, backslashes) in archive,
// reads it with its format's reader and throws LoadError when the entry is missing or the reader
// refuses it. The caller owns the result.
std::unique_ptr<SoundSample> loadArchiveSample(const DataArchive& archive, const char* path);
std::unique_ptr<MidiSong> loadArchiveSong(const DataArchive& archive, const char* path);
std::unique_ptr<CameraPath> loadArchiveCameraPath(const DataArchive& archive, const char* path);
std::unique_ptr<Geometry2D> loadArchiveShape(const DataArchive& archive, const char* path);
std::unique_ptr<ModelSet> loadArchiveModelSet(const DataArchive& archive, const char* path);
// A texture (kind 1, both sides powers of two) with one reference, which the caller holds.
ModelTexture* loadArchiveTexture(const DataArchive& archive, const char* path);
// A whole model; null (nothing thrown) when the entry is missing or does not read.
std::unique_ptr<Model> loadArchiveModel(const DataArchive& archive, const char* path);
// Reads the level set at path into set (emptied first).
void loadArchiveLevelSet(const DataArchive& archive, const char* path, LevelSet& set);

// Names the levels of set from UI texts: the level in slot i gets UI text first + i, for every
// slot below the set's level count (a text the UI definition lacks gives an empty name).
void setLevelNamesFromTexts(LevelSet& set, int first);
