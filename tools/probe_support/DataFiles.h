#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Model.h"
#include "scene/RefCounted.h"
#include "scene/RenderMaterial.h"

// Reading the built data folder for the headless drawing tools.

// The whole file at path; false when it cannot be read or is empty.
bool readDataFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Reads the model file at path into model. False with error set ("path is missing", "path does
// not read") when it cannot.
bool readDataModel(const std::string& path, Model& model, std::string& error);

// The PNG file at path as a texture holder of the current renderer's class; null when it is
// missing or does not load. With a tool name, each failure is reported on stderr after it
// ("levelview: path is missing", "... does not load"); with null it is left to the caller.
Ref<ModelTexture> loadDataTexture(const std::string& path, const char* tool);
