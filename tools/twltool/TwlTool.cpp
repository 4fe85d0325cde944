/*
 * Turns piece files into text and compares them with their rewritten form. The entry point at the
 * end picks one of two commands, and both go through the same reader, which hands back the parsed
 * piece together with the raw bytes it came from. One command walks the element tree into a single
 * string before printing it; the other serialises the piece again and compares the result with
 * those raw bytes. The functions share no state: results travel through return values and
 * reference parameters.
 */
#include "tools/twltool/TwlTool.h"

#include "editor/LibraryFile.h"
#include "level/BlockIds.h"
#include "level/LevelElement.h"
#include "level/LevelSetText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

int usage(std::FILE* err) {
    std::fprintf(err, "usage: twltool dump FILE.twl\n"
                      "       twltool roundtrip DIR\n");
    return 2;
}

std::string quoted(std::u16string_view text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            // The longest escape is six characters and the terminator, since a char16_t never
            // needs more than four hex digits.
            char buffer[12];
            std::snprintf(buffer, sizeof(buffer), "\\u%04X", unsigned(c));
            out += buffer;
        }
    }
    return out + "\"";
}

// Fields every element and group line shows when they differ from a fresh element's.
std::string commonFields(const LevelElement& e) {
    std::string out = " at=" + textVec3(e.position) + " extent=" + textVec3(e.extent);
    if (e.heading != 0.0f)
        out += " heading=" + textNumber(e.heading);
    if (e.rowBase != 0.0f)
        out += " rowbase=" + textNumber(e.rowBase);
    if (e.tint != kElementNoTint)
        out += " tint=" + textHex(e.tint, 8);
    if (e.link)
        out += " link=" + std::to_string(e.link);
    if (e.flags)
        out += " floating";
    return out;
}

// Appends the element and, for a group, its children in stored order, one level deeper. Depth
// counts two spaces a level, so the root, which dump passes at depth 1, is indented by two.
void dumpTree(std::string& out, const LevelElement& e, int depth) {
    out += std::string(std::size_t(depth) * 2, ' ');
    if (e.isGroup()) {
        const ElementGroup& g = static_cast<const ElementGroup&>(e);
        out += "group id=" + std::to_string(g.id) + commonFields(g) +
               " children=" + std::to_string(g.childCount()) + "\n";
        for (const LevelElement* child : g.children)
            dumpTree(out, *child, depth + 1);
        return;
    }
    // Types from 0x1000 up are shown in hex, lower ones in decimal: 4095 prints as 4095, 4096 as
    // 0x1000.
    const std::string typeText =
        e.type >= 0x1000 ? "0x" + textHex(e.type, 4) : std::to_string(e.type);
    out += "block id=" + std::to_string(e.id) + " type=" + typeText +
           " material=" + std::to_string(e.material);
    const std::string_view materialName = blockCatalogueIds().materialName(e.material);
    if (!materialName.empty())
        out += " \"" + std::string(materialName) + "\"";
    out += " n=" + std::to_string(e.nx) + "x" + std::to_string(e.ny) + "x" + std::to_string(e.nz);
    out += " size=" + textVec3(e.brickSize) + commonFields(e) + "\n";
}

// Replaces out with the file's bytes. On false, out can still hold the part read so far, so
// callers must not use it.
bool readFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    out.clear();
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.insert(out.end(), buffer, buffer + n);
        // Checked after each chunk, so an oversized file stops the loop at most one buffer past
        // the limit instead of being loaded whole.
        if (out.size() > std::size_t(kMaxPieceFileBytes)) {
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it has to be asked before fclose.
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Returns null once the reason has been printed, so callers add no message of their own. bytes
// keeps the file as read: dump reports its size and roundTrip compares against it.
std::unique_ptr<LibraryPiece> readPiece(const std::string& path, std::vector<std::uint8_t>& bytes,
                                        bool& oldForm, std::FILE* err) {
    if (!readFile(path, bytes)) {
        std::fprintf(err, "twltool: %s: cannot be read (or larger than %d bytes)\n", path.c_str(),
                     kMaxPieceFileBytes);
        return nullptr;
    }
    std::unique_ptr<LibraryPiece> piece = readLibraryPieceBytes(bytes.data(), bytes.size(), oldForm);
    if (!piece)
        std::fprintf(err, "twltool: %s: not a readable piece\n", path.c_str());
    return piece;
}

int dump(const std::string& path, std::FILE* out, std::FILE* err) {
    std::vector<std::uint8_t> bytes;
    bool oldForm = false;
    const std::unique_ptr<LibraryPiece> piece = readPiece(path, bytes, oldForm, err);
    if (!piece)
        return 1;
    std::string text = "piece " + quoted(piece->name.view()) + " (" +
                       std::to_string(bytes.size()) + " bytes" +
                       (oldForm ? ", old form: the game rewrites it when it loads it" : "") + ")\n";
    dumpTree(text, *piece->element, 1);
    std::fwrite(text.data(), 1, text.size(), out);
    return 0;
}

// A bad piece is counted and the loop goes on, so one run reports on the whole folder. A folder
// without piece files counts as a failure too.
int roundTrip(const std::string& folder, std::FILE* out, std::FILE* err) {
    const std::vector<std::string> names = listPieceFiles(folder);
    if (names.empty()) {
        std::fprintf(err, "twltool: %s: no piece files\n", folder.c_str());
        return 1;
    }
    int failed = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        std::vector<std::uint8_t> original;
        bool oldForm = false;
        const std::unique_ptr<LibraryPiece> piece = readPiece(path, original, oldForm, err);
        std::vector<std::uint8_t> written;
        if (!piece || !libraryPieceBytes(*piece, written)) {
            if (piece)
                std::fprintf(err, "twltool: %s: the piece cannot be written again\n",
                             path.c_str());
            ++failed;
            continue;
        }
        if (written == original) {
            std::fprintf(out, "%s: identical (%zu bytes)\n", name.c_str(), written.size());
            continue;
        }
        // If one version is the beginning of the other, this stops at the shorter length: 100
        // bytes read and 104 written with the same first 100 give 100.
        std::size_t at = 0;
        while (at < written.size() && at < original.size() && written[at] == original[at])
            ++at;
        std::fprintf(out, "%s: differs at byte %zu (read %zu bytes, wrote %zu)%s\n", name.c_str(),
                     at, original.size(), written.size(), oldForm ? ", old form" : "");
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

// argc counts the program name, so both commands take exactly one argument after their own name.
int runTwlTool(int argc, char** argv, std::FILE* out, std::FILE* err) {
    if (argc != 3)
        return usage(err);
    if (std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2], out, err);
    if (std::strcmp(argv[1], "roundtrip") == 0)
        return roundTrip(argv[2], out, err);
    return usage(err);
}
