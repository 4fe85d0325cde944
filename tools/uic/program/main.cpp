// uic SOURCE.uis... -o FILE.uie [--fonts DIR] [--ids HEADER.h]
// uic --ids HEADER.h SOURCE.uis...
// uic --dump FILE.uie [-o SOURCE.uis]
//
// Compiles UI sources, merged into one definition, into the UI definition file "ui\ui.uie"
// (folders are made as needed; the file is replaced atomically) and prints the seven table
// counts; with --ids also writes the C++ header of their symbolic ids. Without -o only the
// header is made, from the names and checks alone (no font is baked): the code's build uses
// this. The header is rewritten only when its text changes, so code that includes it is not
// rebuilt for a change of the sources that keeps every id. --dump writes a definition back as a
// source that compiles to the same bytes (to standard output without -o). Messages go to
// standard error as "file:line: error: text". Exit status 0 on success, 1 on errors, 2 on bad
// usage.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "os/files/Files.h"
#include "tools/uic/compiler/UicCompiler.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: uic SOURCE.uis... -o FILE.uie [--fonts DIR] [--ids HEADER.h]\n"
                         "       uic --ids HEADER.h SOURCE.uis...\n"
                         "       uic --dump FILE.uie [-o SOURCE.uis]\n");
    return 2;
}

bool writeOut(const std::string& path, const void* data, std::size_t size) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !os::makeDirectories(path.substr(0, slash))) {
        return false;
    }
    return os::writeFileAtomically(path, data, size);
}

bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the header unless the file already holds exactly this text.
bool writeHeader(const std::string& path, const std::string& text) {
    std::string old;
    if (readAll(path, old) && old == text) {
        return true;
    }
    return writeOut(path, text.data(), text.size());
}

int dumpFile(const std::string& input, const std::string& output) {
    std::string text;
    if (!readAll(input, text)) {
        std::fprintf(stderr, "uic: cannot read %s\n", input.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    UieDefinition definition;
    std::string error;
    if (!parseUie(bytes, definition, error)) {
        std::fprintf(stderr, "uic: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    const std::string source = dumpUis(definition);
    if (output.empty()) {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!writeOut(output, source.data(), source.size())) {
        std::fprintf(stderr, "uic: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string output;
    std::string header;
    bool dump = false;
    UicOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dump") {
            dump = true;
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--fonts" && i + 1 < argc) {
            options.fontDirectory = argv[++i];
        } else if (arg == "--ids" && i + 1 < argc) {
            header = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            inputs.push_back(arg);
        } else {
            return usage();
        }
    }
    if (dump) {
        return inputs.size() == 1 && header.empty() ? dumpFile(inputs[0], output) : usage();
    }
    if (inputs.empty() || (output.empty() && header.empty())) {
        return usage();
    }

    options.namesOnly = output.empty();
    const UicResult result = compileUisFiles(inputs, options);
    for (const UicDiagnostic& d : result.diagnostics) {
        std::fprintf(stderr, "%s\n", d.format().c_str());
    }
    if (!result.ok) {
        return 1;
    }
    if (!header.empty() && !writeHeader(header, uicIdsHeader(result.names))) {
        std::fprintf(stderr, "uic: cannot write %s\n", header.c_str());
        return 1;
    }
    if (output.empty()) {
        return 0;
    }
    if (!writeOut(output, result.bytes.data(), result.bytes.size())) {
        std::fprintf(stderr, "uic: cannot write %s\n", output.c_str());
        return 1;
    }
    static const char* const tables[] = {"texts", "images",     "rects",       "fonts",
                                         "trees", "animations", "action lists"};
    const std::vector<int> counts = uieTableCounts(result.definition);
    std::printf("%s:", output.c_str());
    for (int i = 0; i < 7; ++i) {
        std::printf("%s %d %s", i ? "," : "", counts[std::size_t(i)], tables[i]);
    }
    std::printf(" (%zu bytes)\n", result.bytes.size());
    return 0;
}
