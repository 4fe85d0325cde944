#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Math.h"
#include "core/String.h"

// The game's own settings, kept under the program's key of the settings store beside the
// application settings: read once after the assets are loaded (loadSettings), written once at
// shut-down (saveSettings). Each holds its default until loadSettings runs. Main thread only.
extern int gAllowUploads;          // "allowUploads", default 1: only stored and written back
extern int gBatSensitivity;        // "batSensitivity", default 128: bat steering, 0..255
extern String gDefaultProfileName; // "defaultProfile", default "": profile selected at start
extern String gEditorFileName;     // "editorFile", default "": the last user level set's name
extern bool gSettingsLoaded;       // loadSettings has run

// The editor's 48 colour swatches (0xAARRGGBB), six rows of eight; "editorColors".
constexpr int kEditorColorCount = 48;
using EditorColors = std::array<ColorRGBA, kEditorColorCount>;
extern EditorColors gEditorColors; // the built-in palette until loadSettings

// The longest user level set name "editorFile" may hold; a stored name that is longer or holds
// a character outside kNameCharacters is not used (read as empty).
constexpr int kMaxEditorFileName = 26;

// The built-in palette: row r (0..5) has green 0x1F r, column k (0..7) blue
// b = (255 k) >> 3 and red 255 - b, alpha 0xFF.
EditorColors builtInEditorColors();
// The text form: every colour as "#%08X;", 480 characters.
std::string editorColorsText(const EditorColors& colours);
// Reads entries of the text form at characters 0, 10, 20 ... into colours 0, 1, 2 ... (at most
// 48), stopping at the first that is not '#' followed by hex digits (at most 8); colours after
// that keep their values. The number of colours read.
int parseEditorColors(std::string_view text, EditorColors& colours);

// Reads "defaultProfile", "editorFile", "editorColors", the high-score table ("hsData", see
// HighScoreTable.h), "allowUploads" and "batSensitivity" from the program's key (created when
// missing; a missing integer or text is written back with its default), then marks the
// settings loaded. 1.
int loadSettings();
// After loadSettings only: writes "allowUploads", "batSensitivity", "editorColors",
// "defaultProfile", "editorFile" and "hsData". 1; 0, writing nothing, before a load. Failures of
// the store are not reported.
int saveSettings();
