/*
 * Turns level source text into a flat list of tokenised lines, with each include line replaced by
 * the lines of the file it names. readSourceFile loads the text and hands it to readSourceLines,
 * which starts the recursive readLines with an empty stack of open files. readLines cuts each line
 * with tokenizeLine, then either keeps it or follows the include. A bad line is reported and
 * skipped, so one run can report several problems. The results and errors are appended to the
 * caller's vectors, which are not cleared here.
 */
#include "tools/levelc/parts/SourceLines.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace levelc {

namespace {

// The stack it is compared with also holds the outermost file, so that file plus fifteen nested
// includes is the deepest chain accepted.
constexpr int kMaxIncludeDepth = 16;

// The carriage return counts as space because getline cuts only at the newline; without it, a line
// ending in CR LF would leave a stray character on its last word.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Gives 0 to 15, or -1 for a character that is no hex digit, which readQuoted uses to refuse the
// escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at text[at] == '"'; at ends after the closing quote.
bool readQuoted(const std::string& text, std::size_t& at, std::string& out, std::string& error) {
    ++at;
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text counts as not
        // closed.
        if (at >= text.size())
            break;
        const char e = text[at++];
        if (e == '"' || e == '\\') {
            out.push_back(e);
        } else if (e == 'x' && at + 1 < text.size() && hexDigit(text[at]) >= 0 &&
                   hexDigit(text[at + 1]) >= 0) {
            // The character U+00NN, in UTF-8 like the rest of the text.
            const int code = hexDigit(text[at]) * 16 + hexDigit(text[at + 1]);
            // Below 0x80 the UTF-8 form is the byte itself; above it two bytes are needed. For
            // \xE9 the code is 14 * 16 + 9 = 233: 233 >> 6 is 3, giving 0xC3, and the low six bits
            // are 0x29, giving 0xA9.
            if (code < 0x80) {
                out.push_back(char(code));
            } else {
                out.push_back(char(0xC0 | code >> 6));
                out.push_back(char(0x80 | (code & 0x3F)));
            }
            at += 2;
        } else {
            error = "unknown escape in quoted text";
            return false;
        }
    }
    if (error.empty())
        error = "quoted text is not closed";
    return false;
}

// Keeps the closing slash so that a name can be appended directly: "a/b.txt" gives "a/", and
// "b.txt" gives an empty folder.
std::string folderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// An include names a file below the including file's folder: no absolute path, no "..".
bool isPlainInclude(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The test is <= so that a trailing slash is caught: for "a/" the second pass starts at 2, the
    // size, finds an empty part and refuses the name.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Opened as binary so the bytes arrive unchanged; an empty file is a success with empty text.
bool readWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The stack holds the files being read right now, outermost first. Each call pushes its own name
// and pops it at the end, so the same file may be included twice side by side, but not from within
// itself.
void readLines(const std::string& fileName, const std::string& text,
               std::vector<std::string>& stack, std::vector<SourceLine>& lines,
               std::vector<std::string>& errors) {
    stack.push_back(fileName);
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and failing lines are skipped, so the numbers match what an editor
        // shows.
        ++number;
        SourceLine line;
        line.file = fileName;
        line.number = number;
        std::string error;
        if (!tokenizeLine(raw, line.tokens, error)) {
            errors.push_back(sourceError(line, error));
            continue;
        }
        if (line.tokens.empty())
            continue;
        const Token& first = line.tokens.front();
        // Only a bare first word is the directive: "include" in quotes or include=x stays an
        // ordinary line.
        if (!first.key.empty() || first.quoted || first.value != "include") {
            lines.push_back(std::move(line));
            continue;
        }
        if (line.tokens.size() != 2 || !line.tokens[1].key.empty() || !line.tokens[1].quoted) {
            errors.push_back(sourceError(line, "include takes one quoted file name"));
            continue;
        }
        const std::string& name = line.tokens[1].value;
        if (!isPlainInclude(name)) {
            errors.push_back(sourceError(line, "include \"" + name +
                                                   "\" must name a file below this folder"));
            continue;
        }
        // From "levels/main.txt", the name "parts/a.txt" gives "levels/parts/a.txt". The cycle
        // test below compares these strings, which works because isPlainInclude has ruled out "."
        // and ".." spellings.
        const std::string path = folderOf(fileName) + name;
        if (std::find(stack.begin(), stack.end(), path) != stack.end()) {
            errors.push_back(sourceError(line, "\"" + name + "\" includes itself"));
            continue;
        }
        if (int(stack.size()) >= kMaxIncludeDepth) {
            errors.push_back(sourceError(line, "includes nest too deep"));
            continue;
        }
        std::string included;
        if (!readWholeFile(path, included)) {
            errors.push_back(sourceError(line, "cannot read \"" + path + "\""));
            continue;
        }
        // The included lines land in the shared vector before the next line here is read, which
        // keeps them in the place of the include line.
        readLines(path, included, stack, lines, errors);
    }
    stack.pop_back();
}

} // namespace

// Uses only the file and number, so it also works for a line whose tokens could not be cut.
std::string sourceError(const SourceLine& line, const std::string& text) {
    return line.file + ":" + std::to_string(line.number) + ": error: " + text;
}

// Each pass skips a space, stops at a comment, or takes one token. On failure out still holds the
// tokens cut before the fault, so the caller has to go by the result.
bool tokenizeLine(const std::string& text, std::vector<Token>& out, std::string& error) {
    out.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        if (isSpace(text[at])) {
            ++at;
            continue;
        }
        if (text[at] == '#')
            break;
        Token token;
        if (text[at] == '"') {
            token.quoted = true;
            if (!readQuoted(text, at, token.value, error))
                return false;
            out.push_back(std::move(token));
            continue;
        }
        const std::size_t start = at;
        // Stopping at '=' tells a key from a plain word. If '=' is the very first character,
        // nothing is consumed and the empty key is refused below.
        while (at < text.size() && !isSpace(text[at]) && text[at] != '=' && text[at] != '"' &&
               text[at] != '#')
            ++at;
        if (at < text.size() && text[at] == '=') {
            token.key = text.substr(start, at - start);
            ++at;
            if (token.key.empty()) {
                error = "a value without a key";
                return false;
            }
            if (at < text.size() && text[at] == '"') {
                token.quoted = true;
                if (!readQuoted(text, at, token.value, error))
                    return false;
            } else {
                const std::size_t valueStart = at;
                // An unquoted value ends only at space or '#', so a=b=c gives key a and value b=c,
                // while a=#b gives an empty value. A value holding spaces or '#' needs quotes.
                while (at < text.size() && !isSpace(text[at]) && text[at] != '#')
                    ++at;
                token.value = text.substr(valueStart, at - valueStart);
            }
        } else {
            token.value = text.substr(start, at - start);
            if (at < text.size() && text[at] == '"') {
                error = "a quote inside a word";
                return false;
            }
        }
        out.push_back(std::move(token));
    }
    return true;
}

void readSourceLines(const std::string& fileName, const std::string& text,
                     std::vector<SourceLine>& lines, std::vector<std::string>& errors) {
    std::vector<std::string> stack;
    readLines(fileName, text, stack, lines, errors);
}

// False means only that the outermost file could not be read. Faults in its lines or includes
// still give true, so callers must look at errors too.
bool readSourceFile(const std::string& path, std::vector<SourceLine>& lines,
                    std::vector<std::string>& errors) {
    std::string text;
    if (!readWholeFile(path, text)) {
        errors.push_back(path + ":0: error: cannot read the file");
        return false;
    }
    readSourceLines(path, text, lines, errors);
    return true;
}

} // namespace levelc
