#include "tools/uic/compiler/UicCompiler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/PixelImage.h"
#include "tools/uic/compiler/FontBaker.h"
#include "tools/uic/compiler/UicText.h"

namespace {

// Element records nested this deep are refused by the reader.
constexpr int kMaxDepth = 64;
constexpr int kMaxIndex = 32766; // counts are s16, so an index stays below 32767
constexpr int kFirstHandlerCommand = 0x7000;

enum Table { kTexts, kImages, kRects, kFonts, kTrees, kAnims, kLists, kTableCount };
const char* const kTableWords[kTableCount] = {"text", "image", "rect",   "font",
                                              "tree", "anim",  "actions"};
const char* const kTableNames[kTableCount] = {"text", "image",     "rect",       "font",
                                              "tree", "animation", "action list"};

enum class Tok { Number, Ident, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text; // a string's text is UTF-8 with the escapes resolved
    int line = 0;
};

// Thrown by the parser at the first syntax error; the compile stops there.
struct SyntaxError {
    int line;
    std::string text;
};

bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '.';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    auto push = [&](Tok kind, std::string text) {
        tokens.push_back({kind, std::move(text), line});
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            push(Tok::Punct, "\n");
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < s.size() && s[i] != '\n') {
                ++i;
            }
        } else if (c == ';') {
            push(Tok::Punct, "\n");
            ++i;
        } else if (c == '"') {
            std::string text;
            const int startLine = line;
            ++i;
            while (true) {
                if (i >= s.size() || s[i] == '\n') {
                    throw SyntaxError{startLine, "unterminated string"};
                }
                const char d = s[i++];
                if (d == '"') {
                    break;
                }
                if (d != '\\') {
                    text += d;
                    continue;
                }
                if (i >= s.size()) {
                    throw SyntaxError{line, "unterminated string"};
                }
                const char e = s[i++];
                if (e == 'n') {
                    text += '\n';
                } else if (e == 't') {
                    text += '\t';
                } else if (e == '"' || e == '\\') {
                    text += e;
                } else if (e == 'u') {
                    if (i + 4 > s.size()) {
                        throw SyntaxError{line, "\\u needs four hex digits"};
                    }
                    char* end = nullptr;
                    const std::string hex = s.substr(i, 4);
                    const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
                    if (end != hex.c_str() + 4) {
                        throw SyntaxError{line, "\\u needs four hex digits"};
                    }
                    // Kept as a marker the string decoder turns back into one 16-bit unit, so
                    // that lone surrogates survive.
                    text += '\x01';
                    text += hex;
                    (void)cp;
                    i += 4;
                } else {
                    throw SyntaxError{line, std::string("unknown escape \\") + e};
                }
            }
            tokens.push_back({Tok::String, text, startLine});
        } else if (isDigit(c) || ((c == '-' || c == '.') && i + 1 < s.size() &&
                                  (isDigit(s[i + 1]) || s[i + 1] == '.'))) {
            const std::size_t start = i++;
            const bool hex = c == '0' && i < s.size() && (s[i] == 'x' || s[i] == 'X');
            while (i < s.size()) {
                const char d = s[i];
                if (isIdentChar(d)) {
                    ++i;
                } else if (!hex && (d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')) {
                    ++i;
                } else {
                    break;
                }
            }
            push(Tok::Number, s.substr(start, i - start));
        } else if (isIdentStart(c)) {
            const std::size_t start = i;
            while (i < s.size() && isIdentChar(s[i])) {
                ++i;
            }
            push(Tok::Ident, s.substr(start, i - start));
        } else if (std::strchr("(){}:|", c)) {
            push(Tok::Punct, std::string(1, c));
            ++i;
        } else {
            throw SyntaxError{line, std::string("unexpected character '") + c + "'"};
        }
    }
    push(Tok::Punct, "\n");
    tokens.push_back({Tok::End, "", line});
    return tokens;
}

// UTF-8 (with the \u markers of the tokenizer) to 16-bit units; characters beyond the 16-bit
// range become surrogate pairs.
std::u16string decodeText(const std::string& s, int line) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0x01) {
            out += char16_t(std::strtoul(s.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 5;
            continue;
        }
        std::uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            throw SyntaxError{line, "the text is not valid UTF-8"};
        }
        if (i + std::size_t(extra) >= s.size()) {
            throw SyntaxError{line, "the text is not valid UTF-8"};
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((d & 0xC0) != 0x80) {
                throw SyntaxError{line, "the text is not valid UTF-8"};
            }
            cp = cp << 6 | (d & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    if (out.size() > 32767) {
        throw SyntaxError{line, "a text holds at most 32767 characters"};
    }
    return out;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Pixels of uiePng (bytes R, G, B, A) from 0xAARRGGBB.
std::uint32_t pngPixel(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF,
                        b = argb & 0xFF;
    return a << 24 | b << 16 | g << 8 | r;
}

std::uint32_t lerpColour(std::uint32_t c0, std::uint32_t c1, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((c0 >> shift) & 0xFF);
        const float b = float((c1 >> shift) & 0xFF);
        out |= std::uint32_t(int(a + (b - a) * t + 0.5f) & 0xFF) << shift;
    }
    return out;
}

// The one-pixel transparent image of the image table's gaps.
const std::vector<std::uint8_t>& placeholderPng() {
    static const std::vector<std::uint8_t> png = uiePng(1, 1, {0u});
    return png;
}

struct ElementName {
    int nameId;
    int line;
    int tree;    // the tree it belongs to
    bool isRoot; // it is that tree's root
};

class Compiler {
public:
    Compiler(std::string fileName, const UicOptions& options)
        : m_file(std::move(fileName)), m_options(options) {}

    UicResult run(const std::string& source) {
        try {
            m_tokens = tokenize(source);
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
            error(e.line, e.text);
        }
        if (errorCount() == 0) {
            bakeFonts();
            checkReferences();
            checkTrees();
            checkCycles();
        }
        if (errorCount() == 0) {
            assemble();
            m_result.bytes = emitUie(m_result.definition);
            m_result.ok = true;
        }
        return std::move(m_result);
    }

private:
    struct Pending {
        Table table;
        int value;
        int line;
        bool allowNone; // -1 means "none" here
        std::string what;
    };
    struct ImageSource {
        int line = 0;
        std::vector<std::uint8_t> png;
        int recolourSource = -1;
        float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        bool recolour = false;
    };
    struct FontSource {
        int line = 0;
        bool baked = false;
        FontBakeSpec spec;
        UieFont font;
    };

    // --- diagnostics ---
    void error(int line, const std::string& text) {
        m_result.diagnostics.push_back({m_file, line, true, text});
    }
    void warn(int line, const std::string& text) {
        m_result.diagnostics.push_back({m_file, line, false, text});
    }
    int errorCount() const {
        return int(std::count_if(m_result.diagnostics.begin(), m_result.diagnostics.end(),
                                 [](const UicDiagnostic& d) { return d.error; }));
    }

    // --- tokens ---
    const Token& peek(std::size_t ahead = 0) const {
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }
    Token next() {
        Token t = peek();
        if (m_pos < m_tokens.size() - 1) {
            ++m_pos;
        }
        return t;
    }
    bool atLineEnd() const { return peek().text == "\n" || peek().kind == Tok::End; }
    bool accept(const char* text) {
        if ((peek().kind == Tok::Punct || peek().kind == Tok::Ident) && peek().text == text) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(const char* text) {
        if (!accept(text)) {
            fail(std::string("expected '") + (std::strcmp(text, "\n") == 0 ? "end of line" : text) +
                 "' here, found " + describe(peek()));
        }
    }
    void expectLineEnd() {
        if (!atLineEnd()) {
            fail("unexpected " + describe(peek()));
        }
        if (peek().kind != Tok::End) {
            ++m_pos;
        }
    }
    void skipNewlines() {
        while (peek().text == "\n" && peek().kind == Tok::Punct) {
            ++m_pos;
        }
    }
    [[noreturn]] void fail(const std::string& text) const { throw SyntaxError{peek().line, text}; }
    static std::string describe(const Token& t) {
        switch (t.kind) {
        case Tok::End:
            return "the end of the file";
        case Tok::String:
            return "a text";
        case Tok::Punct:
            return t.text == "\n" ? "the end of the line" : "'" + t.text + "'";
        default:
            return "'" + t.text + "'";
        }
    }
    std::string identifier(const char* what) {
        if (peek().kind != Tok::Ident) {
            fail(std::string("expected ") + what + ", found " + describe(peek()));
        }
        return next().text;
    }
    std::string string(const char* what) {
        if (peek().kind != Tok::String) {
            fail(std::string("expected ") + what + " in double quotes, found " + describe(peek()));
        }
        return next().text;
    }

    // --- numbers ---
    long long integer(const char* what, long long low, long long high) {
        const Token& t = peek();
        long long value = 0;
        if (t.kind == Tok::Number) {
            const std::string& s = t.text;
            const bool negative = s[0] == '-';
            const std::string digits = negative ? s.substr(1) : s;
            const bool hex =
                digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
            char* end = nullptr;
            errno = 0;
            const unsigned long long magnitude =
                std::strtoull(digits.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
            if (*end != '\0' || errno != 0 || digits.empty() || magnitude > 0xFFFFFFFFull) {
                fail(std::string("expected a whole number for ") + what + ", found '" + s + "'");
            }
            value = negative ? -(long long)magnitude : (long long)magnitude;
        } else if (t.kind == Tok::Ident && m_consts.count(t.text)) {
            value = m_consts[t.text];
        } else {
            fail(std::string("expected a number for ") + what + ", found " + describe(t));
        }
        if (value < low || value > high) {
            fail(std::string(what) + " " + std::to_string(value) + " is outside " +
                 std::to_string(low) + ".." + std::to_string(high));
        }
        ++m_pos;
        return value;
    }
    int s16(const char* what) { return int(integer(what, -32768, 32767)); }
    int u8(const char* what) { return int(integer(what, 0, 255)); }
    std::uint32_t colour(const char* what) { return std::uint32_t(integer(what, 0, 0xFFFFFFFFll)); }
    float real(const char* what) {
        const Token& t = peek();
        if (t.kind != Tok::Number) {
            fail(std::string("expected a number for ") + what + ", found " + describe(t));
        }
        char* end = nullptr;
        const float value = std::strtof(t.text.c_str(), &end);
        if (*end != '\0') {
            // Hex numbers are whole numbers.
            return float(integer(what, -2147483647ll, 2147483647ll));
        }
        ++m_pos;
        return value;
    }
    // A flag expression: numbers and names joined by '|'.
    int flags(const char* what, const std::map<std::string, int>& names, int high) {
        int value = 0;
        do {
            if (peek().kind == Tok::Ident && names.count(peek().text)) {
                value |= names.at(next().text);
            } else {
                value |= int(integer(what, 0, high));
            }
        } while (accept("|"));
        if (value > high) {
            fail(std::string(what) + " is outside 0.." + std::to_string(high));
        }
        return value;
    }
    int named(const char* what, const std::map<std::string, int>& names, int high) {
        if (peek().kind == Tok::Ident && names.count(peek().text)) {
            return names.at(next().text);
        }
        return int(integer(what, 0, high));
    }

    // A reference into a table: a number or a name of that table (or a constant).
    int ref(Table table, const char* what, bool allowNone) {
        const int line = peek().line;
        int value;
        if (peek().kind == Tok::Ident && m_names[table].count(peek().text)) {
            value = m_names[table][next().text];
        } else if (peek().kind == Tok::Ident && !m_consts.count(peek().text)) {
            fail(std::string("no ") + kTableNames[table] + " is named '" + peek().text + "'");
        } else {
            value = s16(what);
        }
        m_pending.push_back({table, value, line, allowNone, what});
        return value;
    }
    // An element id of a track or an action: a tree (by index or name) or a name id.
    int elementRef() {
        const int line = peek().line;
        int value;
        if (peek().kind == Tok::Ident && m_names[kTrees].count(peek().text)) {
            value = m_names[kTrees][next().text];
        } else if (peek().kind == Tok::Ident && m_elementNames.count(peek().text)) {
            value = m_elementNames[next().text];
        } else if (peek().kind == Tok::Ident && !m_consts.count(peek().text)) {
            fail("no tree or element is named '" + peek().text + "'");
        } else {
            value = s16("element id");
        }
        m_elementRefs.emplace_back(value, line);
        return value;
    }

    // --- names (first pass) ---
    void collectNames() {
        bool statementStart = true;
        for (std::size_t i = 0; i + 1 < m_tokens.size(); ++i) {
            const Token& t = m_tokens[i];
            if (t.kind == Tok::Punct && (t.text == "\n" || t.text == "{")) {
                statementStart = true;
                continue;
            }
            const bool start = statementStart;
            statementStart = false;
            if (t.kind != Tok::Ident || i + 3 >= m_tokens.size()) {
                continue;
            }
            const Token& a = m_tokens[i + 1];
            const Token& b = m_tokens[i + 2];
            const Token& c = m_tokens[i + 3];
            if (start && t.text == "const" && a.kind == Tok::Ident && b.kind == Tok::Number) {
                if (m_consts.count(a.text)) {
                    error(t.line, "constant '" + a.text + "' is defined twice");
                }
                m_pos = i + 2;
                m_consts[a.text] = int(integer("constant", -2147483647ll, 0xFFFFFFFFll));
                continue;
            }
            if (a.kind != Tok::Number || b.kind != Tok::Punct || b.text != ":" ||
                c.kind != Tok::Ident) {
                continue;
            }
            m_pos = i + 1;
            if (t.text == "name") {
                const int id = s16("name id");
                if (m_elementNames.count(c.text) && m_elementNames[c.text] != id) {
                    error(t.line, "element name '" + c.text + "' is given to two name ids");
                }
                m_elementNames[c.text] = id;
                continue;
            }
            if (!start) {
                continue;
            }
            for (int table = 0; table < kTableCount; ++table) {
                if (t.text == kTableWords[table]) {
                    const int index = int(integer("index", 0, kMaxIndex));
                    if (m_names[table].count(c.text)) {
                        error(t.line, std::string(kTableNames[table]) + " name '" + c.text +
                                          "' is defined twice");
                    }
                    m_names[table][c.text] = index;
                }
            }
        }
    }

    // --- statements ---
    int index(Table table) {
        const int line = peek().line;
        const int value = int(integer("index", 0, kMaxIndex));
        if (accept(":")) {
            identifier("a name");
        }
        if (m_defined[table].count(value)) {
            error(line, std::string(kTableNames[table]) + " " + std::to_string(value) +
                            " is already defined on line " +
                            std::to_string(m_defined[table][value]));
        }
        m_defined[table][value] = line;
        return value;
    }

    void statement() {
        const Token& t = peek();
        if (t.kind != Tok::Ident) {
            fail("expected a statement, found " + describe(t));
        }
        const std::string word = next().text;
        if (word == "const") {
            identifier("a constant name");
            integer("constant", -2147483647ll, 0xFFFFFFFFll);
        } else if (word == "text") {
            const int n = index(kTexts);
            const int line = peek().line;
            m_strings[n] = decodeText(string("the text"), line);
            m_texts.push_back(m_strings[n]);
        } else if (word == "image") {
            imageStatement();
        } else if (word == "rect") {
            const int n = index(kRects);
            UieRect r;
            r.x = s16("x");
            r.y = s16("y");
            r.w = s16("width");
            r.h = s16("height");
            m_rects[n] = r;
        } else if (word == "font") {
            fontStatement();
        } else if (word == "tree") {
            const int n = index(kTrees);
            m_treeLines[n] = t.line;
            if (accept("template")) {
                m_templates.insert(n);
            }
            m_currentTree = n;
            m_trees[n] = element(0, true);
            return; // element() took the line end
        } else if (word == "anim") {
            animationStatement();
            return;
        } else if (word == "actions") {
            actionsStatement();
            return;
        } else {
            throw SyntaxError{t.line, "unknown statement '" + word + "'"};
        }
        expectLineEnd();
    }

    void imageStatement() {
        const int n = index(kImages);
        ImageSource image;
        image.line = peek().line;
        const std::string kind = identifier("png, solid, gradient, data or recolour");
        if (kind == "png") {
            const std::string path = string("the PNG file's path");
            const std::string full =
                (!path.empty() && path[0] == '/') ? path : folderOf(m_file) + path;
            if (!readWholeFile(full, image.png)) {
                fail("cannot read the image file \"" + full + "\"");
            }
        } else if (kind == "solid" || kind == "gradient") {
            const int w = int(integer("width", 1, 4096));
            const int h = int(integer("height", 1, 4096));
            const std::uint32_t top = colour("colour");
            const std::uint32_t bottom = kind == "gradient" ? colour("colour") : top;
            std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
            for (int y = 0; y < h; ++y) {
                const float t = h > 1 ? float(y) / float(h - 1) : 0.0f;
                std::fill_n(pixels.begin() + std::ptrdiff_t(y) * w, w,
                            pngPixel(lerpColour(top, bottom, t)));
            }
            image.png = uiePng(w, h, pixels);
        } else if (kind == "paint") {
            image.png = paint();
        } else if (kind == "data") {
            if (!decodeBase64(string("the PNG in base64"), image.png)) {
                fail("the image data is not valid base64");
            }
        } else if (kind == "recolour") {
            const int line = peek().line;
            image.recolour = true;
            image.recolourSource = ref(kImages, "recolour source", false);
            if (image.recolourSource >= n) {
                error(line, "image " + std::to_string(n) + " recolours image " +
                                std::to_string(image.recolourSource) +
                                ", which is not an earlier entry");
            }
            for (float& m : image.matrix) {
                m = real("matrix value");
            }
        } else {
            fail("unknown image source '" + kind + "'");
        }
        if (!image.recolour) {
            PixelImage check;
            if (!check.loadPngMemory(image.png.data(), image.png.size())) {
                error(image.line, "image " + std::to_string(n) + " is not a PNG the game can read");
            }
        }
        m_images[n] = std::move(image);
    }

    // image N paint W H { fill X Y W H C | gradient X Y W H C0 C1 | frame X Y W H C WIDTH |
    // disc CX CY R C | triangle X0 Y0 X1 Y1 X2 Y2 C }: shapes painted in order over a
    // transparent canvas, each replacing the pixels it covers.
    std::vector<std::uint8_t> paint() {
        const int w = int(integer("width", 1, 4096));
        const int h = int(integer("height", 1, 4096));
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0u);
        auto put = [&](int px, int py, std::uint32_t argb) {
            if (px >= 0 && py >= 0 && px < w && py < h) {
                pixels[std::size_t(py) * std::size_t(w) + std::size_t(px)] = pngPixel(argb);
            }
        };
        expect("{");
        while (true) {
            skipNewlines();
            if (accept("}")) {
                break;
            }
            const std::string shape = identifier("fill, gradient, frame, disc or triangle");
            if (shape == "fill" || shape == "gradient" || shape == "frame") {
                const int x0 = s16("x"), y0 = s16("y"), rw = s16("width"), rh = s16("height");
                const std::uint32_t c0 = colour("colour");
                const std::uint32_t c1 = shape == "gradient" ? colour("colour") : c0;
                const int border = shape == "frame" ? int(integer("frame width", 1, 255)) : 0;
                for (int py = y0; py < y0 + rh; ++py) {
                    const float t = rh > 1 ? float(py - y0) / float(rh - 1) : 0.0f;
                    for (int px = x0; px < x0 + rw; ++px) {
                        const bool edge = px < x0 + border || px >= x0 + rw - border ||
                                          py < y0 + border || py >= y0 + rh - border;
                        if (border == 0 || edge) {
                            put(px, py, lerpColour(c0, c1, t));
                        }
                    }
                }
            } else if (shape == "disc") {
                const int cx = s16("x"), cy = s16("y"), r = int(integer("radius", 0, 4096));
                const std::uint32_t c = colour("colour");
                for (int py = cy - r; py <= cy + r; ++py) {
                    for (int px = cx - r; px <= cx + r; ++px) {
                        if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) {
                            put(px, py, c);
                        }
                    }
                }
            } else if (shape == "triangle") {
                int v[6];
                for (int& k : v) {
                    k = s16("corner");
                }
                const std::uint32_t c = colour("colour");
                auto side = [](int ax, int ay, int bx, int by, int px, int py) {
                    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
                };
                for (int py = 0; py < h; ++py) {
                    for (int px = 0; px < w; ++px) {
                        const int a = side(v[0], v[1], v[2], v[3], px, py);
                        const int b = side(v[2], v[3], v[4], v[5], px, py);
                        const int d = side(v[4], v[5], v[0], v[1], px, py);
                        if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) {
                            put(px, py, c);
                        }
                    }
                }
            } else {
                fail("unknown paint shape '" + shape + "'");
            }
            expectLineEnd();
        }
        return uiePng(w, h, pixels);
    }

    void fontStatement() {
        const int n = index(kFonts);
        FontSource font;
        font.line = peek().line;
        const std::string kind = identifier("ttf or glyphs");
        if (kind == "ttf") {
            font.baked = true;
            const std::string path = string("the TrueType file");
            font.spec.path = path.find('/') == std::string::npos
                                 ? m_options.fontDirectory + "/" + path
                                 : (path[0] == '/' ? path : folderOf(m_file) + path);
            while (!atLineEnd()) {
                const std::string key = identifier("px, outline, colour or outlinecolour");
                if (key == "px") {
                    font.spec.pixelSize = int(integer("pixel size", 4, 128));
                } else if (key == "outline") {
                    font.spec.outline = int(integer("outline", 0, 8));
                } else if (key == "colour") {
                    font.spec.colour = colour("colour");
                } else if (key == "outlinecolour") {
                    font.spec.outlineColour = colour("outline colour");
                } else {
                    fail("unknown font setting '" + key + "'");
                }
            }
        } else if (kind == "glyphs") {
            expect("line");
            font.font.lineHeight = s16("line height");
            expect("pages");
            while (!atLineEnd() && peek().text != "{") {
                font.font.pages.push_back(ref(kImages, "page image", true));
            }
            if (font.font.pages.size() > 255) {
                fail("a font has at most 255 pages");
            }
            expect("{");
            std::set<int> codes;
            while (true) {
                skipNewlines();
                if (accept("}")) {
                    break;
                }
                expect("glyph");
                UieGlyph g;
                const int line = peek().line;
                g.code = char16_t(integer("character code", 0, 65535));
                if (!codes.insert(g.code).second) {
                    error(line, "character " + std::to_string(int(g.code)) + " is given twice");
                }
                g.page = int(integer("page", -128, 127));
                if (g.page >= int(font.font.pages.size())) {
                    error(line, "glyph page " + std::to_string(g.page) + " is not one of the " +
                                    std::to_string(font.font.pages.size()) + " pages");
                }
                g.advance = u8("advance");
                g.xOffset = int(integer("x offset", -128, 127));
                g.yOffset = int(integer("y offset", -128, 127));
                g.u = u8("u");
                g.v = u8("v");
                g.width = u8("width");
                g.height = u8("height");
                expectLineEnd();
                font.font.glyphs.push_back(g);
            }
        } else {
            fail("unknown font source '" + kind + "'");
        }
        m_fonts[n] = std::move(font);
    }

    // One element line (with its block of children); takes the line end.
    UieElement element(int depth, bool isRoot) {
        const int line = peek().line;
        if (depth >= kMaxDepth) {
            fail("elements nest deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        static const std::map<std::string, int> kinds = {
            {"element", 0},    {"image", 1}, {"fill", 2},       {"label", 3},  {"states", 4},
            {"scalegroup", 5}, {"shape", 6}, {"statepanel", 7}, {"clabel", 9}, {"recordlist", 10}};
        const std::string kindWord = identifier("an element kind");
        if (!kinds.count(kindWord)) {
            throw SyntaxError{line, "unknown element kind '" + kindWord + "'"};
        }
        UieElement e;
        e.kind = kinds.at(kindWord);
        bool haveRect = false;
        bool haveText = false;
        static const std::map<std::string, int> styleNames = {
            {"centre", 0x01}, {"right", 0x02},  {"middle", 0x04}, {"bottom", 0x08},
            {"shrink", 0x10}, {"colour", 0x20}, {"wrap", 0x40}};
        static const std::map<std::string, int> shapeNames = {
            {"line", 0}, {"ellipse", 1}, {"outline", 2}};
        const bool isLabel = e.kind == 3 || e.kind == 9;
        while (!atLineEnd() && peek().text != "{") {
            if (accept("(")) {
                e.x = s16("x");
                e.y = s16("y");
                e.w = s16("width");
                e.h = s16("height");
                expect(")");
                haveRect = true;
                continue;
            }
            if (isLabel && peek().kind == Tok::String) {
                e.text = decodeText(next().text, line);
                m_texts.push_back(e.text);
                haveText = true;
                continue;
            }
            const std::string key = identifier("an element setting");
            // "disabled" is both the element's flag and, on state panels, a state.
            const bool stateFollows =
                peek().kind == Tok::Number ||
                (peek().kind == Tok::Ident &&
                 (m_names[kImages].count(peek().text) || m_consts.count(peek().text)));
            if (key == "disabled" && (e.kind == 4 || e.kind == 7) && stateFollows) {
                const int slot = e.kind == 4 ? 4 : 6;
                e.states[slot] = ref(kImages, "match image", true);
                e.states[slot + 1] = ref(kImages, "replacement image", true);
                if (e.kind == 7) {
                    e.states[slot + 2] = ref(kRects, "replacement rect", true);
                }
            } else if (key == "name") {
                e.nameId = s16("name id");
                if (accept(":")) {
                    identifier("a name");
                }
            } else if (key == "hidden") {
                e.visible = false;
            } else if (key == "disabled") {
                e.enabled = false;
            } else if (e.kind == 1 && key == "img") {
                e.image = ref(kImages, "image", true);
            } else if (e.kind == 1 && key == "rect") {
                e.rect = ref(kRects, "rect", true);
            } else if (e.kind == 1 && key == "flags") {
                e.imageFlags = s16("image flags");
                e.kind = 8;
            } else if ((e.kind == 2 || e.kind == 6 || e.kind == 9) && key == "colour") {
                e.colour = colour("colour");
                if (e.kind == 9) {
                    e.style |= 0x20;
                }
            } else if (isLabel && key == "font") {
                e.font = ref(kFonts, "font", true);
            } else if (isLabel && key == "style") {
                e.style |= flags("style", styleNames, 0xFFFF);
            } else if (isLabel && key == "scale") {
                e.scale = real("scale");
            } else if (isLabel && key == "wave") {
                e.wave = 1;
                e.amplitude = u8("wave amplitude");
                const int periodLine = peek().line;
                e.period = s16("wave period");
                if (e.period < 1) {
                    error(periodLine, "a wave period must be at least 1 ms");
                }
            } else if (e.kind == 4 && (key == "normal" || key == "hover" || key == "disabled")) {
                const int slot = key == "normal" ? 0 : key == "hover" ? 2 : 4;
                e.states[slot] = ref(kImages, "match image", true);
                e.states[slot + 1] = ref(kImages, "replacement image", true);
            } else if (e.kind == 7 && (key == "normal" || key == "hover" || key == "disabled" ||
                                       key == "pressed")) {
                const int slot = key == "normal"     ? 0
                                 : key == "hover"    ? 3
                                 : key == "disabled" ? 6
                                                     : 9;
                e.states[slot] = ref(kImages, "match image", true);
                e.states[slot + 1] = ref(kImages, "replacement image", true);
                e.states[slot + 2] = ref(kRects, "replacement rect", true);
            } else if (e.kind == 6 && key == "shape") {
                e.shape = named("shape", shapeNames, 255);
            } else if (e.kind == 6 && key == "flags") {
                e.shapeFlags = u8("shape flags");
            } else if (e.kind == 6 && key == "width") {
                e.lineWidth = u8("line width");
            } else {
                throw SyntaxError{peek().line, "'" + key + "' is not a setting of " + kindWord};
            }
        }
        if (!haveRect) {
            throw SyntaxError{line, kindWord + " needs its rect (x y w h)"};
        }
        if (isLabel && !haveText) {
            throw SyntaxError{line, kindWord + " needs its text"};
        }
        if (e.nameId != 0) {
            m_elementIds.push_back({e.nameId, line, m_currentTree, isRoot});
            m_nameIds.insert(e.nameId);
        }
        if (accept("{")) {
            while (true) {
                skipNewlines();
                if (accept("}")) {
                    break;
                }
                if (e.kind == 10 && accept("record")) {
                    UieRecord record;
                    record.nameId = s16("record name id");
                    for (int& v : record.values) {
                        v = s16("record value");
                    }
                    expectLineEnd();
                    e.records.push_back(record);
                    continue;
                }
                e.children.push_back(element(depth + 1, false));
            }
            if (e.children.size() > 32767 || e.records.size() > 32767) {
                throw SyntaxError{line, "an element holds at most 32767 children and records"};
            }
        }
        expectLineEnd();
        return e;
    }

    void animationStatement() {
        const int n = index(kAnims);
        UieAnimation animation;
        static const std::map<std::string, int> anchors = {{"tl", 0}, {"tc", 1}, {"tr", 2},
                                                           {"ml", 3}, {"c", 4},  {"mr", 5},
                                                           {"bl", 6}, {"bc", 7}, {"br", 8}};
        static const std::map<std::string, int> easings = {
            {"hold", 0}, {"linear", 1}, {"in", 2}, {"out", 3}, {"outin", 4}, {"inout", 5}};
        expect("{");
        while (true) {
            skipNewlines();
            if (accept("}")) {
                break;
            }
            expect("track");
            UieTrack track;
            track.element = elementRef();
            if (accept("anchor")) {
                track.anchor = named("anchor", anchors, 8);
            }
            expect("{");
            int lastFrame = -1;
            while (true) {
                skipNewlines();
                if (accept("}")) {
                    break;
                }
                expect("key");
                UieKey key;
                key.flags = 1;
                const int line = peek().line;
                key.frame = s16("key frame");
                if (key.frame < 0 || key.frame > 255) {
                    error(line, "key frame " + std::to_string(key.frame) +
                                    " is outside 0..255 (frames of 100 ms are stored in 8 bits)");
                } else if (key.frame < lastFrame) {
                    error(line, "key frame " + std::to_string(key.frame) +
                                    " comes before the previous key's frame " +
                                    std::to_string(lastFrame));
                }
                lastFrame = std::max(lastFrame, key.frame);
                int shown = 1;
                while (!atLineEnd()) {
                    const std::string word = identifier("a key setting");
                    if (word == "pos") {
                        key.x = s16("x");
                        key.y = s16("y");
                    } else if (word == "ease") {
                        key.easing = named("easing", easings, 5);
                    } else if (word == "shown") {
                        shown = int(integer("shown mode", 0, 3));
                    } else if (word == "alpha") {
                        key.alpha = u8("alpha");
                        key.flags |= 0x80;
                    } else if (word == "scale") {
                        key.scale = real("scale");
                        key.flags |= 0x40;
                    } else if (word == "action") {
                        key.actionList = ref(kLists, "key action list", true);
                    } else {
                        fail("unknown key setting '" + word + "'");
                    }
                }
                key.flags = (key.flags & 0xC0) | shown;
                expectLineEnd();
                track.keys.push_back(key);
            }
            expectLineEnd();
            animation.tracks.push_back(std::move(track));
        }
        expectLineEnd();
        m_animations[n] = std::move(animation);
    }

    void actionsStatement() {
        const int n = index(kLists);
        std::vector<UieAction> list;
        expect("{");
        while (true) {
            skipNewlines();
            if (accept("}")) {
                break;
            }
            const int line = peek().line;
            const std::string word = identifier("an action");
            UieAction a;
            auto command = [&]() {
                const int commandLine = peek().line;
                int value;
                if (peek().kind == Tok::Ident && m_names[kLists].count(peek().text)) {
                    value = m_names[kLists][next().text];
                } else {
                    value = s16("command id");
                }
                if (value >= 0 && value < kFirstHandlerCommand) {
                    // A click id below 0x7000 runs the action list of that number.
                    m_pending.push_back({kLists, value, commandLine, false, "command"});
                }
                return value;
            };
            if (word == "setimage") {
                a.type = 1;
                a.element = elementRef();
                a.value = ref(kImages, "image", true);
            } else if (word == "setrect") {
                a.type = 2;
                a.element = elementRef();
                a.value = ref(kRects, "rect", true);
            } else if (word == "setcolour") {
                a.type = 3;
                a.element = elementRef();
                a.r = u8("red");
                a.g = u8("green");
                a.b = u8("blue");
            } else if (word == "settext") {
                a.type = 4;
                a.element = elementRef();
                a.text = decodeText(string("the text"), line);
                m_texts.push_back(a.text);
            } else if (word == "command" || word == "sticky") {
                a.type = word == "command" ? 5 : 7;
                a.element = elementRef();
                a.value = command();
            } else if (word == "enable") {
                a.type = 6;
                a.element = elementRef();
                a.flag = u8("enable flag");
            } else if (word == "clear") {
                a.type = 8;
                a.element = elementRef();
            } else if (word == "send") {
                a.type = 0x1000;
                a.value = s16("command id");
            } else if (word == "run") {
                a.type = 0x1001;
                a.value = ref(kLists, "action list", false);
                m_runs[n].emplace_back(a.value, line);
            } else if (word == "play") {
                a.type = 0x2000;
                a.value = ref(kAnims, "animation", false);
                a.flag = 0;
                if (accept("delayed")) {
                    a.flag = 1;
                } else if (!atLineEnd()) {
                    a.flag = u8("delayed flag");
                }
            } else {
                throw SyntaxError{line, "unknown action '" + word + "'"};
            }
            expectLineEnd();
            list.push_back(std::move(a));
        }
        expectLineEnd();
        if (list.size() > 32767) {
            error(m_defined[kLists][n], "an action list holds at most 32767 actions");
        }
        m_lists[n] = std::move(list);
    }

    // --- after parsing ---
    void bakeFonts() {
        // Every character any text uses, beside Latin-1.
        std::set<char16_t> wanted;
        for (int c = 32; c <= 126; ++c) {
            wanted.insert(char16_t(c));
        }
        for (int c = 160; c <= 255; ++c) {
            wanted.insert(char16_t(c));
        }
        for (const std::u16string& text : m_texts) {
            for (const char16_t c : text) {
                if (c >= 32 && c != 0xFEFF && !(c >= 0xD800 && c <= 0xDFFF)) {
                    wanted.insert(c);
                }
            }
        }
        const std::vector<char16_t> codes(wanted.begin(), wanted.end());
        std::set<char16_t> used;
        for (const std::u16string& text : m_texts) {
            used.insert(text.begin(), text.end());
        }
        int nextImage = m_images.empty() ? 0 : m_images.rbegin()->first + 1;
        for (auto& [n, font] : m_fonts) {
            if (!font.baked) {
                continue;
            }
            BakedFont baked;
            std::string message;
            if (!bakeFont(font.spec, codes, baked, message)) {
                error(font.line, "font " + std::to_string(n) + ": " + message);
                continue;
            }
            for (const char16_t c : baked.missing) {
                if (used.count(c)) {
                    warn(font.line, "font " + std::to_string(n) + " has no glyph for character " +
                                        std::to_string(int(c)) + ", which a text uses");
                }
            }
            font.font = std::move(baked.font);
            for (const std::vector<std::uint32_t>& page : baked.pages) {
                if (nextImage > kMaxIndex) {
                    error(font.line, "the image table is full");
                    return;
                }
                ImageSource image;
                image.line = font.line;
                image.png = uiePng(kFontPageSize, kFontPageSize, page);
                font.font.pages.push_back(nextImage);
                m_defined[kImages][nextImage] = font.line;
                m_images[nextImage++] = std::move(image);
            }
        }
    }

    int treeCount() const { return m_trees.empty() ? 0 : m_trees.rbegin()->first + 1; }

    void checkReferences() {
        for (const Pending& p : m_pending) {
            if (p.allowNone && p.value == -1) {
                continue;
            }
            if (!m_defined[p.table].count(p.value)) {
                error(p.line, p.what + " " + std::to_string(p.value) + ": " + kTableNames[p.table] +
                                  " " + std::to_string(p.value) + " is not defined");
            }
        }
        const int trees = treeCount();
        for (const auto& [id, line] : m_elementRefs) {
            if (id >= 0 && id < trees) {
                if (!m_trees.count(id)) {
                    error(line, "element id " + std::to_string(id) + " names tree " +
                                    std::to_string(id) + ", which is not defined");
                }
            } else if (!m_nameIds.count(id)) {
                error(line, "element id " + std::to_string(id) +
                                " finds no tree and no element with that name id");
            }
        }
        for (const ElementName& e : m_elementIds) {
            if (e.nameId > 0 && e.nameId < trees && !(e.isRoot && e.tree == e.nameId)) {
                error(e.line, "name id " + std::to_string(e.nameId) +
                                  " can never be found: ids below the tree count (" +
                                  std::to_string(trees) + ") name whole trees");
            }
        }
    }

    void checkTrees() {
        std::set<int> templates = m_templates;
        for (const int n : {1, 2}) {
            // A tree left as the gap's placeholder (hidden, empty, unnamed: how a dump writes a
            // gap) is no template, only absent; bars made from it stay inert.
            const auto it = m_trees.find(n);
            if (it != m_trees.end() && !isPlaceholderTree(it->second)) {
                templates.insert(n);
            }
        }
        for (const int n : templates) {
            const UieElement& t = m_trees[n];
            const bool shaped = t.children.size() >= 3 && !t.children[2].children.empty() &&
                                t.children[2].children[0].children.size() >= 3;
            if (!shaped) {
                error(m_treeLines[n],
                      "tree " + std::to_string(n) +
                          " is a scroll-bar template and needs two arrows and a track (children "
                          "1-3), the track's first child the thumb, and the thumb's three caps");
            }
        }
    }

    static bool isPlaceholderTree(const UieElement& e) {
        return e.kind == 0 && !e.visible && !e.enabled && e.nameId == 0 && e.x == 0 && e.y == 0 &&
               e.w == 0 && e.h == 0 && e.children.empty();
    }

    void checkCycles() {
        std::map<int, int> state; // 1 on the walk, 2 done
        std::vector<int> path;
        std::function<void(int)> visit = [&](int list) {
            state[list] = 1;
            path.push_back(list);
            for (const auto& [target, line] : m_runs[list]) {
                if (state[target] == 1) {
                    std::string cycle;
                    const auto start = std::find(path.begin(), path.end(), target);
                    for (auto it = start; it != path.end(); ++it) {
                        cycle += std::to_string(*it) + " -> ";
                    }
                    cycle += std::to_string(target);
                    error(line, "action list " + std::to_string(target) +
                                    " runs itself through run (" + cycle + ")");
                } else if (state[target] == 0) {
                    visit(target);
                }
            }
            path.pop_back();
            state[list] = 2;
        };
        for (const auto& entry : m_lists) {
            if (state[entry.first] == 0) {
                visit(entry.first);
            }
        }
    }

    template <class T, class Make>
    static std::vector<T> fill(const std::map<int, T>& entries, Make placeholder) {
        std::vector<T> out;
        const int count = entries.empty() ? 0 : entries.rbegin()->first + 1;
        for (int i = 0; i < count; ++i) {
            const auto it = entries.find(i);
            out.push_back(it != entries.end() ? it->second : placeholder());
        }
        return out;
    }

    void assemble() {
        UieDefinition& d = m_result.definition;
        d.strings = fill(m_strings, [] { return std::u16string(); });
        const int imageCount = m_images.empty() ? 0 : m_images.rbegin()->first + 1;
        for (int i = 0; i < imageCount; ++i) {
            UieImage image;
            const auto it = m_images.find(i);
            if (it == m_images.end()) {
                image.png = placeholderPng();
            } else if (it->second.recolour) {
                image.source = it->second.recolourSource;
                std::copy(std::begin(it->second.matrix), std::end(it->second.matrix), image.matrix);
            } else {
                image.png = it->second.png;
            }
            d.images.push_back(std::move(image));
        }
        d.rects = fill(m_rects, [] { return UieRect(); });
        std::map<int, UieFont> fonts;
        for (const auto& [n, font] : m_fonts) {
            fonts[n] = font.font;
        }
        d.fonts = fill(fonts, [] { return UieFont(); });
        d.trees = fill(m_trees, [] {
            UieElement hidden;
            hidden.visible = false;
            hidden.enabled = false;
            return hidden;
        });
        d.animations = fill(m_animations, [] { return UieAnimation(); });
        d.actionLists = fill(m_lists, [] { return std::vector<UieAction>(); });
    }

    std::string m_file;
    UicOptions m_options;
    UicResult m_result;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;

    std::map<std::string, int> m_names[kTableCount];
    std::map<std::string, int> m_elementNames;
    std::map<std::string, long long> m_consts;
    std::map<int, int> m_defined[kTableCount]; // index -> line
    std::vector<Pending> m_pending;
    std::vector<std::pair<int, int>> m_elementRefs; // id, line
    std::vector<ElementName> m_elementIds;
    std::set<int> m_nameIds;
    std::map<int, std::vector<std::pair<int, int>>> m_runs; // list -> (list it runs, line)
    std::vector<std::u16string> m_texts;                    // every text, for the fonts
    int m_currentTree = -1;

    std::map<int, std::u16string> m_strings;
    std::map<int, ImageSource> m_images;
    std::map<int, UieRect> m_rects;
    std::map<int, FontSource> m_fonts;
    std::map<int, UieElement> m_trees;
    std::map<int, int> m_treeLines;
    std::set<int> m_templates;
    std::map<int, UieAnimation> m_animations;
    std::map<int, std::vector<UieAction>> m_lists;
};

} // namespace

std::string UicDiagnostic::format() const {
    return file + ":" + std::to_string(line) + ": " + (error ? "error: " : "warning: ") + text;
}

UicResult compileUis(const std::string& source, const std::string& fileName,
                     const UicOptions& options) {
    Compiler compiler(fileName, options);
    return compiler.run(source);
}

UicResult compileUisFile(const std::string& path, const UicOptions& options) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        UicResult result;
        result.diagnostics.push_back({path, 0, true, "cannot read the source file"});
        return result;
    }
    return compileUis(std::string(bytes.begin(), bytes.end()), path, options);
}

std::vector<int> uieTableCounts(const UieDefinition& d) {
    return {int(d.strings.size()),    int(d.images.size()), int(d.rects.size()),
            int(d.fonts.size()),      int(d.trees.size()),  int(d.animations.size()),
            int(d.actionLists.size())};
}
