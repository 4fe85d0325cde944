/*
 * Drives a compile from source text to the bytes of a UI definition. Sources are split into
 * tokens, expanded and joined into one stream, which is parsed statement by statement; checks,
 * assembly and emission follow only while no error has been recorded. Problems from all stages
 * collect in one result, which also carries the names and bytes out. The free functions at the end
 * wrap this for text in memory and for files on disk.
 */
#include "tools/uic/compiler/UicCompiler.h"

#include <algorithm>
#include <fstream>

#include "tools/uic/compiler/UicCompiler_local.h"

namespace uic {

Compiler::Compiler(std::vector<UicSource> sources, const UicOptions& options)
    : m_sources(std::move(sources)), m_options(options) {}

// Call once for each Compiler: the result is moved out on return.
UicResult Compiler::run() {
    std::vector<std::string> files;
    for (const UicSource& source : m_sources) {
        files.push_back(source.name);
    }
    try {
        // Constants of all files are collected before any file is expanded, so an earlier file can
        // use a constant from a later one.
        std::vector<std::vector<Token>> lexed;
        for (std::size_t f = 0; f < m_sources.size(); ++f) {
            lexed.push_back(tokenize(m_sources[f].text, int(f)));
            collectConstants(lexed.back(), m_consts, files, m_result.diagnostics);
        }
        // One stream: each file's statements end at its own last line, and one End closes all.
        for (const std::vector<Token>& tokens : lexed) {
            std::vector<Token> expanded = expandTokens(tokens, m_consts, m_copies);
            // Drops the last token of each expanded file, its own End, which would otherwise stop
            // the parse loop after the first file.
            m_tokens.insert(m_tokens.end(), expanded.begin(), expanded.end() - 1);
        }
        // The closing End takes the position of the last token, so an error at the end of the
        // input still points to a source line.
        m_tokens.push_back({Tok::End, "", m_tokens.empty() ? Where() : m_tokens.back().at, false});
        collectNames();
        m_pos = 0;
        while (peek().kind != Tok::End) {
            if (peek().text == "\n") {
                ++m_pos;
                continue;
            }
            statement();
        }
    } catch (const SyntaxError& e) {
        // A syntax error abandons the remaining statements, but diagnostics recorded before it are
        // kept.
        error(e.at, e.text);
    }
    // The checks need a completely parsed input. They run one after another without a test in
    // between, so one compile can report errors from several of them.
    if (errorCount() == 0) {
        if (!m_options.namesOnly) {
            bakeFonts();
        }
        checkReferences();
        checkElementIds();
        checkTemplates();
        checkCycles();
        checkReplaced();
        checkCounts();
        warnHiddenClickable();
        collectHeaderNames();
    }
    // Counted again, since baking and the checks may have added errors. The diagnostics stay in
    // the result; the names do not.
    if (errorCount() != 0) {
        m_result.names.clear();
        return std::move(m_result);
    }
    if (!m_options.namesOnly) {
        assemble();
        m_result.bytes = emitUie(m_result.definition);
    }
    m_result.ok = true;
    return std::move(m_result);
}

// Only records the error; the caller carries on, and run looks at the count between stages. A copy
// index of -1 means the place is not inside a repeat copy.
void Compiler::error(const Where& at, const std::string& text) {
    const std::string copy =
        at.copy >= 0 ? " (in the repeat copy " + m_copies[std::size_t(at.copy)] + ")" : "";
    m_result.diagnostics.push_back(
        {m_sources.empty() ? std::string() : m_sources[std::size_t(at.file)].name, at.line, true,
         text + copy});
}

// Relies on error adding exactly one diagnostic at the back, whose flag is then cleared so that
// errorCount passes over it.
void Compiler::warn(const Where& at, const std::string& text) {
    error(at, text);
    m_result.diagnostics.back().error = false;
}

int Compiler::errorCount() const {
    return int(std::count_if(m_result.diagnostics.begin(), m_result.diagnostics.end(),
                             [](const UicDiagnostic& d) { return d.error; }));
}

std::string Compiler::place(const Where& at) const {
    return m_sources[std::size_t(at.file)].name + ":" + std::to_string(at.line);
}

// Keeps the slash, so a file name can be appended directly: "ui/menu.uis" gives "ui/", and
// "menu.uis" gives an empty string.
std::string Compiler::folderOf(const Where& at) const {
    const std::string& path = m_sources[std::size_t(at.file)].name;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace uic

std::string UicDiagnostic::format() const {
    return file + ":" + std::to_string(line) + ": " + (error ? "error: " : "warning: ") + text;
}

UicResult compileUis(const std::vector<UicSource>& sources, const UicOptions& options) {
    return uic::Compiler(sources, options).run();
}

UicResult compileUis(const std::string& source, const std::string& fileName,
                     const UicOptions& options) {
    return compileUis(std::vector<UicSource>{{fileName, source}}, options);
}

UicResult compileUisFiles(const std::vector<std::string>& paths, const UicOptions& options) {
    std::vector<UicSource> sources;
    UicResult failed;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) {
            failed.diagnostics.push_back({path, 0, true, "cannot read the source file"});
            continue;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            failed.diagnostics.push_back({path, 0, true, "cannot read the source file"});
        }
        sources.push_back({path, std::move(text)});
    }
    if (!failed.diagnostics.empty()) {
        return failed;
    }
    return compileUis(sources, options);
}

// The order is fixed: strings, images, rects, fonts, trees, animations, action lists. Callers can
// tell the counts apart only by position.
std::vector<int> uieTableCounts(const UieDefinition& d) {
    return {int(d.strings.size()),    int(d.images.size()), int(d.rects.size()),
            int(d.fonts.size()),      int(d.trees.size()),  int(d.animations.size()),
            int(d.actionLists.size())};
}
