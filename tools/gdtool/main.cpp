// gdtool dump FILE             list a ".gd", ".gcp" or ".2dg" file (by its extension)
// gdtool make-wipe OUT         write the screen-change wipe shape ("2dgeom\circle.2dg")
// gdtool make-test-model OUT   write the test model (".gd")
// gdtool make-test-path OUT    write the test camera path (".gcp")
//
// Exit status 0 on success, 1 when a file cannot be read, parsed or written, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/ByteWriter.h"
#include "tools/meshlib/RecordReader.h"

namespace {

// Usage errors, dumps and writes all report through an int that main returns unchanged as the exit
// status: 0, 1 or 2. Dumping reads the whole file, picks a parser by extension and prints a
// listing to stdout. The make commands build their content in memory, then hand the bytes to one
// shared writer. Messages go to stderr, so a redirected listing holds nothing else.
int usage() {
    std::fprintf(stderr, "usage: gdtool dump FILE | make-wipe OUT | make-test-model OUT | "
                         "make-test-path OUT\n");
    return 2;
}

// Only the text is lowered, and only A to Z, so the suffix must be passed in lower case: "A.GD"
// matches ".gd", but nothing with letters matches ".GD".
bool endsWith(const std::string& text, const std::string& suffix) {
    // Without this check the unsigned subtraction below would wrap around for a text shorter than
    // the suffix.
    if (text.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != suffix[i]) {
            return false;
        }
    }
    return true;
}

int dump(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // Reading comes before the extension check, so an unreadable file gives 1 even when its
    // extension is unknown.
    if (!readBytesFromFile(path.c_str(), bytes)) {
        std::fprintf(stderr, "gdtool: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string error;
    std::string listing;
    bool ok = false;
    if (endsWith(path, ".gd")) {
        GdModel model;
        ok = parseGd(bytes, model, error);
        // The listing is built before ok is checked, but is printed only if parsing succeeded.
        listing = describeGd(model);
    } else if (endsWith(path, ".gcp")) {
        std::vector<GcpKey> keys;
        ok = parseGcp(bytes, keys, error);
        listing = describeGcp(keys);
    } else if (endsWith(path, ".2dg")) {
        std::vector<Shape2DRecord> shapes;
        ok = parseShape2D(bytes, shapes, error);
        listing = describeShape2D(shapes);
    } else {
        std::fprintf(stderr, "gdtool: %s is not a .gd, .gcp or .2dg file\n", path.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "gdtool: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
}

int write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    // A bare file name such as "circle.2dg" has no parent folder to create.
    if (!folder.empty()) {
        // A failure here isn't reported by itself; it shows up when the write below fails.
        std::filesystem::create_directories(folder, ignored);
    }
    // Empty output counts as a failure, and no write is attempted.
    if (bytes.empty() || !writeBytesToFile(path.c_str(), bytes)) {
        std::fprintf(stderr, "gdtool: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program name counts too, so 3 means one command and one path.
    if (argc != 3) {
        return usage();
    }
    const std::string command = argv[1];
    const std::string path = argv[2];
    if (command == "dump") {
        return dump(path);
    }
    if (command == "make-wipe") {
        return write(path, writeShape2D(makeWipeShapes()));
    }
    if (command == "make-test-model") {
        return write(path, writeGd(makeTestModel()));
    }
    if (command == "make-test-path") {
        return write(path, writeGcp(makeTestCameraPath()));
    }
    return usage();
}
