/*
 * Moves the player's settings between process-wide globals and the registry key, and turns the
 * editor palette into text and back. A load fills the globals and then raises gSettingsLoaded; a
 * save does nothing until that flag is up, so a start that ends early can't overwrite stored
 * values with defaults. The high-score table is read and written through the same open key.
 */
#include "shell/GameSettings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "shell/HighScoreTable.h"
#include "shell/NameCharacters.h"

namespace {

// Characters per colour of the text form: '#', eight hex digits, ';'.
constexpr std::size_t kColorTextWidth = 10;

} // namespace

int gAllowUploads = 1;
int gBatSensitivity = 128;
String gDefaultProfileName;
String gEditorFileName;
bool gSettingsLoaded = false;
EditorColors gEditorColors = builtInEditorColors();

EditorColors builtInEditorColors() {
    EditorColors colours{};
    for (int row = 0; row < 6; ++row) {
        // The highest row gives 0x1F * 5 = 155, so green stays inside its byte and can't spill
        // into red.
        const std::uint32_t green = std::uint32_t(0x1F * row);
        for (int column = 0; column < 8; ++column) {
            // Row 1, column 4: blue is 1020 >> 3 = 127, red 128 and green 31, which packs to
            // 0xFF801F7F.
            const std::uint32_t blue = std::uint32_t(255 * column) >> 3;
            const std::uint32_t red = 255 - blue;
            colours[std::size_t(row * 8 + column)] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
    return colours;
}

std::string editorColorsText(const EditorColors& colours) {
    std::string text;
    text.reserve(kColorTextWidth * colours.size());
    for (const ColorRGBA colour : colours) {
        char entry[kColorTextWidth + 1];
        std::snprintf(entry, sizeof entry, "#%08X;", unsigned(colour));
        text += entry;
    }
    return text;
}

int parseEditorColors(std::string_view text, EditorColors& colours) {
    int count = 0;
    for (std::size_t offset = 0; offset < text.size() && count < kEditorColorCount;
         offset += kColorTextWidth) {
        if (text[offset] != '#') {
            break;
        }
        // Up to eight hex digits, no sign or prefix.
        const char* const digits = text.data() + offset + 1;
        // The end is clamped to the text, so a cut-off last entry still parses: "#12" leaves two
        // digits and yields 0x12, while a lone "#" leaves none and stops the loop.
        const char* const end = digits + std::min<std::size_t>(8, text.size() - offset - 1);
        std::uint32_t value = 0;
        // An unmoved pointer means no digit was found. Eight hex digits fit 32 bits, so overflow
        // can't occur.
        if (std::from_chars(digits, end, value, 16).ptr == digits) {
            break;
        }
        colours[std::size_t(count++)] = value;
    }
    return count;
}

int loadSettings() {
    RegistryKey key(kAppRegistryKey, true);
    key.readString(gDefaultProfileName, "defaultProfile", "");
    key.readString(gEditorFileName, "editorFile", "");
    // The name becomes a path under the levels folder: a stored name the player could not have
    // typed is not used.
    if (gEditorFileName.length() != 0 && !isPlainName(gEditorFileName.view(), kMaxEditorFileName)) {
        gEditorFileName.assign("");
    }

    // The palette is reset first because parsing leaves the colours after the last good entry
    // alone; an empty or damaged text therefore falls back to built-in colours.
    gEditorColors = builtInEditorColors();
    String colourText;
    key.readString(colourText, "editorColors", "");
    parseEditorColors(colourText.view(), gEditorColors);

    gHighScores.load(key);

    gAllowUploads = key.readInt("allowUploads", 1);
    gBatSensitivity = key.readInt("batSensitivity", 128);
    gSettingsLoaded = true;
    return 1;
}

int saveSettings() {
    if (!gSettingsLoaded) {
        return 0;
    }
    RegistryKey key(kAppRegistryKey, true);
    key.writeInt("allowUploads", gAllowUploads);
    key.writeInt("batSensitivity", gBatSensitivity);
    key.writeString("editorColors", editorColorsText(gEditorColors).c_str());
    key.writeString("defaultProfile", gDefaultProfileName.c_str());
    key.writeString("editorFile", gEditorFileName.c_str());
    gHighScores.save(key);
    return 1;
}
