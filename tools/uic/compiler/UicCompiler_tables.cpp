// Tables: the names of every file collected first (so that any file may use a name another file
// defines, before or after it), then each statement parsed into its table's entries.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/PixelImage.h"
#include "tools/uic/compiler/UicCompiler_local.h"
#include "tools/uic/compiler/UicText.h"

namespace uic {

namespace {

// Returns false if the file cannot be opened or if reading breaks off with an error. An empty file
// gives true and an empty `out`, and whatever `out` held before is replaced. Binary mode keeps the
// bytes of a PNG from being translated as line ends.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Maps a kind word to the number stored in `UieElement::kind`. There is no word for 8: element()
// turns an image (1) into 8 when it meets the `flags` setting. nameStatement() uses the words
// alone and ignores the numbers.
const std::map<std::string, int>& elementKinds() {
    static const std::map<std::string, int> kinds = {
        {"element", 0},    {"image", 1}, {"fill", 2},       {"label", 3},  {"states", 4},
        {"scalegroup", 5}, {"shape", 6}, {"statepanel", 7}, {"clabel", 9}, {"recordlist", 10}};
    return kinds;
}

} // namespace

// --- tokens ---

const Token& Compiler::peek(std::size_t ahead) const {
    // The index is held at the last token, so looking too far ahead returns that token instead of
    // reading past the vector. `m_tokens` must hold at least one token, since `size() - 1` would
    // wrap on an empty one.
    return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
}

// Returns a copy and never steps beyond the last token, so calling it again at the end returns the
// same token.
Token Compiler::next() {
    Token t = peek();
    if (m_pos < m_tokens.size() - 1) {
        ++m_pos;
    }
    return t;
}

// The end of the file counts as a line end, so the last line needs no newline after it.
bool Compiler::atLineEnd() const {
    return peek().text == "\n" || peek().kind == Tok::End;
}

// Consumes the token only when it matches, which lets callers try one alternative after another.
// Numbers and quoted texts are not compared, so a text "{" is not mistaken for an opening brace.
bool Compiler::accept(const char* text) {
    if ((peek().kind == Tok::Punct || peek().kind == Tok::Ident) && peek().text == text) {
        ++m_pos;
        return true;
    }
    return false;
}

// Throws at the token that did not match, which has not been consumed. A newline is spelled out
// because it would be unreadable in the message.
void Compiler::expect(const char* text) {
    if (!accept(text)) {
        fail(std::string("expected '") + (std::strcmp(text, "\n") == 0 ? "end of line" : text) +
             "' here, found " + describe(peek()));
    }
}

void Compiler::expectLineEnd() {
    if (!atLineEnd()) {
        fail("unexpected " + describe(peek()));
    }
    // At the end of the file the position stays put, so that later checks still find the End
    // token.
    if (peek().kind != Tok::End) {
        ++m_pos;
    }
}

void Compiler::skipNewlines() {
    while (peek().text == "\n" && peek().kind == Tok::Punct) {
        ++m_pos;
    }
}

// Skips blank lines, then returns false once the closing brace has been consumed. At the end of
// the file it returns true: a loop over an unclosed block ends because the read that follows in
// the loop body finds no word and throws.
bool Compiler::nextBlockLine() {
    skipNewlines();
    return !accept("}");
}

// Gives up the statement by throwing, with the place of the current token. Code that has already
// consumed the offending word throws SyntaxError itself with a saved place, and code that can
// carry on calls error() instead.
void Compiler::fail(const std::string& text) const {
    throw SyntaxError{peek().at, text};
}

// A quoted text is not echoed, and a newline is named in words, so that the message stays on one
// line.
std::string Compiler::describe(const Token& t) {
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

std::string Compiler::identifier(const char* what) {
    if (peek().kind != Tok::Ident) {
        fail(std::string("expected ") + what + ", found " + describe(peek()));
    }
    return next().text;
}

// Returns the token's text as it stands. Callers pass texts for display through decodeText(),
// while paths and base64 data are used directly.
std::string Compiler::string(const char* what) {
    if (peek().kind != Tok::String) {
        fail(std::string("expected ") + what + " in double quotes, found " + describe(peek()));
    }
    return next().text;
}

// --- numbers ---

long long Compiler::integer(const char* what, long long low, long long high) {
    // Takes a literal or a constant, with both limits inclusive. The position moves on only after
    // the range check, so each failure here points at the number itself. With limits 0..4096, for
    // example, 4096 passes and 4097 fails.
    const Token& t = peek();
    long long value = 0;
    if (t.kind == Tok::Number) {
        if (!parseWholeNumber(t.text, value)) {
            fail(std::string("expected a whole number for ") + what + ", found '" + t.text + "'");
        }
    } else if (t.kind == Tok::Ident && m_consts.count(t.text)) {
        // The name is known to exist at this point, so the `[]` lookup does not insert a new
        // constant.
        value = m_consts[t.text].value;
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

// Accepts a number literal but, unlike integer(), not the name of a constant.
float Compiler::real(const char* what) {
    const Token& t = peek();
    if (t.kind != Tok::Number) {
        fail(std::string("expected a number for ") + what + ", found " + describe(t));
    }
    char* end = nullptr;
    const float value = std::strtof(t.text.c_str(), &end);
    // strtof stopped before the end of the literal, so it is read again by integer(), which moves
    // the position itself. That is why this path returns before the increment below.
    if (*end != '\0') {
        // Hex numbers are whole numbers.
        return float(integer(what, -2147483647ll, 2147483647ll));
    }
    ++m_pos;
    return value;
}

// Reads one or more terms joined by `|` and combines their bits. With the label styles, `centre |
// wrap` gives 0x01 | 0x40 = 0x41.
int Compiler::flags(const char* what, const std::map<std::string, int>& names, int high) {
    int value = 0;
    do {
        if (peek().kind == Tok::Ident && names.count(peek().text)) {
            value |= names.at(next().text);
        } else {
            value |= int(integer(what, 0, high));
        }
    } while (accept("|"));
    // Terms that are each in range can still combine to more than `high`: with a limit of 5, 4 | 3
    // gives 7.
    if (value > high) {
        fail(std::string(what) + " is outside 0.." + std::to_string(high));
    }
    return value;
}

// Takes a single name or a number. `high` limits the number only, as a name's value is returned
// unchecked, so the values in `names` have to be valid in themselves.
int Compiler::named(const char* what, const std::map<std::string, int>& names, int high) {
    if (peek().kind == Tok::Ident && names.count(peek().text)) {
        return names.at(next().text);
    }
    return int(integer(what, 0, high));
}

// Reads a reference to an entry of `table`, which may be defined later or in another file because
// collectNames() has filled `m_names` beforehand. The table's own names win over a constant of the
// same name. A word that is neither fails here, while a constant or a literal goes on to s16().
int Compiler::ref(Table table, const char* what, bool allowNone) {
    const Where at = here();
    int value;
    if (peek().kind == Tok::Ident && m_names[table].count(peek().text)) {
        value = m_names[table][next().text].value;
    } else if (peek().kind == Tok::Ident && !m_consts.count(peek().text)) {
        fail(std::string("no ") + kTableNames[table] + " is named '" + peek().text + "'");
    } else {
        value = s16(what);
    }
    // Whether the entry exists is not checked here. The reference is queued with its place, and
    // with `allowNone` as the caller set it.
    m_pending.push_back({table, value, at, allowNone, what});
    return value;
}

// Looks among the trees first and then among the element names. collectNames() reports a word that
// is both, so this order does not silently decide between them.
int Compiler::elementRef(ElementRef::Use use) {
    const Where at = here();
    int value;
    if (peek().kind == Tok::Ident && m_names[kTrees].count(peek().text)) {
        value = m_names[kTrees][next().text].value;
    } else if (peek().kind == Tok::Ident && m_elementNames.count(peek().text)) {
        value = m_elementNames[next().text].value;
    } else if (peek().kind == Tok::Ident && !m_consts.count(peek().text)) {
        fail("no tree or element is named '" + peek().text + "'");
    } else {
        value = s16("element id");
    }
    // actionsStatement() changes the `use` of the entry appended here right after the call, so it
    // must stay the last one added.
    m_elementRefs.push_back({value, at, use});
    return value;
}

// A command id: a number, a constant, a declared command's name or, where the id is given to an
// element (ids below 0x7000 run the action list of that number), an action list's name.
int Compiler::commandValue(bool listsToo) {
    // Declared commands are tried first, then action lists if `listsToo` is set, then constants
    // and literals through s16().
    const Where at = here();
    int value;
    if (peek().kind == Tok::Ident && m_commandNames.count(peek().text)) {
        value = m_commandNames[next().text].value;
    } else if (listsToo && peek().kind == Tok::Ident && m_names[kLists].count(peek().text)) {
        value = m_names[kLists][next().text].value;
    } else if (peek().kind == Tok::Ident && !m_consts.count(peek().text)) {
        fail("no command" + std::string(listsToo ? " or action list" : "") + " is named '" +
             peek().text + "'");
    } else {
        value = s16("command id");
    }
    // Queues the id as a reference to an action list, however it was written. Negative ids and ids
    // from kFirstHandlerCommand upwards are left out, as is the id of a `send`, which passes false
    // for `listsToo`.
    if (listsToo && value >= 0 && value < kFirstHandlerCommand) {
        // A click on this id runs the action list of that number.
        m_pending.push_back({kLists, value, at, false, "command"});
    }
    return value;
}

// `text T` after the word text: the entry's text, by name or index, from any file.
std::u16string Compiler::citedText(const Where& at) {
    // Looks in `m_citable`, which collectNames() fills, and not in `m_strings`, which grows only
    // as statements are parsed. A text defined further down can therefore be cited.
    int n;
    if (peek().kind == Tok::Ident && m_names[kTexts].count(peek().text)) {
        n = m_names[kTexts][next().text].value;
    } else if (peek().kind == Tok::Ident && !m_consts.count(peek().text)) {
        fail("no text is named '" + peek().text + "'");
    } else {
        n = int(integer("text index", 0, kMaxIndex));
    }
    const auto it = m_citable.find(n);
    if (it == m_citable.end()) {
        // Reported without throwing. The empty text returned lets the caller go on, and a label
        // still counts as having its text.
        error(at, "the cited text " + std::to_string(n) + " is not defined");
        return std::u16string();
    }
    return it->second;
}

// An element's name id: a number (optionally naming it, ID:name) or a name declared anywhere.
int Compiler::nameIdValue() {
    // A word must be a known element name here; constants are not looked up on this path.
    if (peek().kind == Tok::Ident) {
        const auto it = m_elementNames.find(peek().text);
        if (it == m_elementNames.end()) {
            fail("no element name id is named '" + peek().text + "'");
        }
        ++m_pos;
        return it->second.value;
    }
    const int id = s16("name id");
    // The name after the colon is stepped over without being stored, because collectNames() has
    // recorded it already.
    if (accept(":")) {
        identifier("a name");
    }
    return id;
}

// --- names (first pass) ---

void Compiler::defineName(std::map<std::string, Named>& names, const std::string& what,
                          const std::string& name, int value, const Where& at) {
    // The first definition stands. An element name may be repeated with the same id, since
    // `ID:name` can be written wherever the element is used: 5:ok twice is accepted, while 5:ok
    // and then 6:ok is an error. For other names even a repeat with the same number is an error.
    const auto it = names.find(name);
    if (it != names.end()) {
        if (it->second.value != value || what != "element") {
            error(at, what + " name '" + name + "' is already defined at " + place(it->second.at));
        }
        return;
    }
    names[name] = {value, at};
}

// Finds definitions by their pattern, a word, a literal number and perhaps `:name`, without
// parsing the statements. It has to run before statement(), whose lookups of names and cited texts
// depend on the maps filled here.
void Compiler::collectNames() {
    bool statementStart = true;
    std::map<int, std::pair<std::string, Where>> idNames; // element name id -> its name
    // The bound lets the three tokens after `t` be read without further checks.
    for (std::size_t i = 0; i + 3 < m_tokens.size(); ++i) {
        const Token& t = m_tokens[i];
        const bool start = statementStart;
        // Updated ahead of the `continue`s below, so that it holds for the next token whichever
        // way this one is left.
        statementStart = t.kind == Tok::Punct && (t.text == "\n" || t.text == "{");
        if (t.kind != Tok::Ident) {
            continue;
        }
        const Token& a = m_tokens[i + 1];
        const Token& b = m_tokens[i + 2];
        const Token& c = m_tokens[i + 3];
        const bool indexed = a.kind == Tok::Number;
        const bool hasName =
            indexed && b.kind == Tok::Punct && b.text == ":" && c.kind == Tok::Ident;
        long long value = 0;
        // Only a literal within signed 16 bits is taken. Numbers outside that range are passed
        // over in silence here, since statement() applies its own limits when it parses them.
        if (!indexed || !parseWholeNumber(a.text, value) || value < -32768 || value > 32767) {
            continue;
        }
        // Tested before `start`, because `name ID:word` counts both as a statement of its own and
        // as a setting in the middle of an element's line.
        if (t.text == "name" && hasName) {
            const int id = int(value);
            const auto named = idNames.find(id);
            // An id keeps the first name it was given. The second name is reported but still
            // defined below, so that lines using it do not fail as well.
            if (named != idNames.end() && named->second.first != c.text) {
                error(t.at, "name id " + std::to_string(id) + " is already named '" +
                                named->second.first + "' at " + place(named->second.second));
            } else if (named == idNames.end()) {
                idNames[id] = {c.text, t.at};
            }
            defineName(m_elementNames, "element", c.text, id, t.at);
            continue;
        }
        if (!start) {
            continue;
        }
        // The value follows the number, or the name if there is one: in `text 5 "Hi"` it is two
        // tokens after the word, in `text 5:greeting "Hi"` four.
        const std::size_t textAt = i + (hasName ? 4 : 2);
        if (t.text == "text" && value >= 0 && textAt < m_tokens.size() &&
            !m_citable.count(int(value))) {
            // The text itself, so that a label in any file can cite it.
            const Token& s = m_tokens[textAt];
            if (s.kind == Tok::String) {
                try {
                    // The right side is evaluated before the map is touched (C++17), so a text
                    // that fails to decode leaves no empty entry behind.
                    m_citable[int(value)] = decodeText(s.text, s.at);
                } catch (const SyntaxError&) {
                    // Reported where the statement itself is parsed.
                }
            }
        }
        if (!hasName) {
            continue;
        }
        // Commands have no table of their own among the kTableCount tables, so their names are
        // kept in a separate map.
        if (t.text == "command") {
            defineName(m_commandNames, "command", c.text, int(value), t.at);
            continue;
        }
        // kTableWords, kTableNames and `m_names` are indexed by the same table number and have to
        // stay in the same order.
        for (int table = 0; table < kTableCount; ++table) {
            if (t.text == kTableWords[table]) {
                defineName(m_names[table], kTableNames[table], c.text, int(value), t.at);
            }
        }
    }
    // A tree name and an element name that are the same word would make `track NAME` ambiguous.
    for (const auto& [name, tree] : m_names[kTrees]) {
        const auto it = m_elementNames.find(name);
        if (it != m_elementNames.end()) {
            error(it->second.at, "element name '" + name + "' is also the name of tree " +
                                     std::to_string(tree.value) + " at " + place(tree.at));
        }
    }
}

// --- statements ---

int Compiler::index(Table table) {
    // Reads a new entry's number and claims it. A number already taken is reported at this place
    // but still returned, so the rest of the statement is parsed and checked; the callers then
    // keep the first entry.
    const Where at = here();
    const int value = int(integer("index", 0, kMaxIndex));
    if (accept(":")) {
        identifier("a name");
    }
    const auto it = m_defined[table].find(value);
    if (it != m_defined[table].end()) {
        error(at, std::string(kTableNames[table]) + " " + std::to_string(value) +
                      " is already defined at " + place(it->second));
    } else {
        m_defined[table][value] = at;
    }
    return value;
}

// Parses one statement, chosen by its first word. `tree`, `anim` and `actions` take their own line
// end and return early; the others leave it to expectLineEnd() at the bottom. A new branch must do
// one or the other, not both.
void Compiler::statement() {
    const Token& t = peek();
    if (t.kind != Tok::Ident) {
        fail("expected a statement, found " + describe(t));
    }
    const Where at = t.at;
    const std::string word = next().text;
    if (word == "const") {
        // Collected before the repeats were expanded.
        identifier("a constant name");
        // Read again only to check its form and step over it. The upper limit lies beyond int so
        // that an unsigned 32-bit value such as 0xFF000000 fits.
        integer("constant", -2147483647ll, 0xFFFFFFFFll);
    } else if (word == "text") {
        const int n = index(kTexts);
        const Where textAt = here();
        std::u16string text = decodeText(string("the text"), textAt);
        // This copy has to be taken before the text is moved into `m_strings`. `m_texts` also
        // receives the text of a repeated index, which `m_strings` does not.
        m_texts.push_back(text);
        if (!m_strings.count(n)) {
            m_strings[n] = std::move(text);
        }
    } else if (word == "image") {
        imageStatement();
    } else if (word == "rect") {
        const int n = index(kRects);
        UieRect r;
        r.x = s16("x");
        r.y = s16("y");
        r.w = s16("width");
        r.h = s16("height");
        // emplace leaves an existing entry alone, so the first of two rects with the same index is
        // kept. Images, fonts, animations and action lists are stored in the same way.
        m_rects.emplace(n, r);
    } else if (word == "font") {
        fontStatement();
    } else if (word == "name") {
        nameStatement();
    } else if (word == "command") {
        const Where idAt = here();
        const int id = s16("command id");
        // The name is required here, although it is not stored: collectNames() has already done
        // that. What remains is to check that the id is declared once.
        expect(":");
        identifier("the command's name");
        const auto it = m_commandIds.find(id);
        if (it != m_commandIds.end()) {
            error(idAt,
                  "command " + std::to_string(id) + " is already declared at " + place(it->second));
        } else {
            m_commandIds[id] = idAt;
        }
    } else if (word == "count") {
        countStatement();
    } else if (word == "tree") {
        const int n = index(kTrees);
        // `template` comes between the index and the root element, and is kept only as the tree's
        // number in `m_templates`.
        if (accept("template")) {
            m_templates.insert(n);
        }
        ElementInfo info;
        UieElement root = element(0, info);
        info.at = at; // a tree is named by its statement's line
        // Tested before the moves, and for both maps together, so that a tree and its info always
        // come from the same statement.
        if (!m_trees.count(n)) {
            m_trees.emplace(n, std::move(root));
            m_treeInfos.emplace(n, std::move(info));
        }
        return; // element() took the line end
    } else if (word == "anim") {
        animationStatement();
        return;
    } else if (word == "actions") {
        actionsStatement();
        return;
    } else if (word == "repeat") {
        // Repeats are expanded before statements are parsed, so one that still arrives here was
        // not written in the expected form.
        fail("a repeat block needs its variable, a count and braces: repeat i 4 { ... }");
    } else {
        throw SyntaxError{at, "unknown statement '" + word + "'"};
    }
    expectLineEnd();
}

// name ID[:name] [KIND] [replaced]
void Compiler::nameStatement() {
    // The words after the id may come in any order, and the last kind given counts. `wavelabel` is
    // allowed in addition to the kinds of elementKinds(), which has no such element. If an id is
    // declared twice, the first declaration stands.
    const Where at = here();
    const int id = s16("name id");
    if (accept(":")) {
        identifier("a name");
    }
    Declaration d;
    d.at = at;
    while (!atLineEnd()) {
        const std::string word = identifier("an element kind or replaced");
        if (word == "replaced") {
            d.replaced = true;
        } else if (elementKinds().count(word) || word == "wavelabel") {
            d.kind = word;
        } else {
            fail("'" + word + "' is not an element kind");
        }
    }
    const auto it = m_declarations.find(id);
    if (it != m_declarations.end()) {
        error(at,
              "name id " + std::to_string(id) + " is already declared at " + place(it->second.at));
        return;
    }
    m_declarations[id] = d;
}

// count TABLE N [exactly]
void Compiler::countStatement() {
    const Where at = here();
    const std::string word = identifier("a table word");
    int table = -1;
    for (int k = 0; k < kTableCount; ++k) {
        if (word == kTableWords[k]) {
            table = k;
        }
    }
    if (table < 0) {
        fail("'" + word + "' is not a table (text, image, rect, font, tree, anim, actions)");
    }
    // The limit is one above the largest index because indices start at 0: a table whose last
    // entry is kMaxIndex has kMaxIndex + 1 entries.
    const int n = int(integer("count", 0, kMaxIndex + 1));
    const bool exact = accept("exactly");
    const auto it = m_counts.find(table);
    if (it != m_counts.end()) {
        error(at, std::string("the count of the ") + kTableNames[table] +
                      " table is already given at " + place(it->second.second));
        return;
    }
    m_counts[table] = {n, at};
    // Reached only by the first count of a table, so `exactly` on a repeated count has no effect.
    if (exact) {
        m_exactCounts.insert(table);
    }
}

// An image ends up either as PNG bytes in `image.png` or, for `recolour`, as the number of another
// image and a matrix. The line end is left to statement().
void Compiler::imageStatement() {
    const int n = index(kImages);
    ImageSource image;
    image.at = here();
    const std::string kind = identifier("png, solid, gradient, paint, data or recolour");
    if (kind == "png") {
        const std::string path = string("the PNG file's path");
        // A relative path starts from the folder of the source file that holds this statement, not
        // from the directory the program runs in.
        const std::string full =
            (!path.empty() && path[0] == '/') ? path : folderOf(image.at) + path;
        if (!readWholeFile(full, image.png)) {
            fail("cannot read the image file \"" + full + "\"");
        }
    } else if (kind == "solid" || kind == "gradient") {
        const int w = int(integer("width", 1, 4096));
        const int h = int(integer("height", 1, 4096));
        const std::uint32_t top = colour("colour");
        // A solid image is a gradient whose two ends have the same colour.
        const std::uint32_t bottom = kind == "gradient" ? colour("colour") : top;
        image.png = gradientPng(w, h, top, bottom);
    } else if (kind == "paint") {
        // paint() reads the size and the whole block in braces itself.
        image.png = paint();
    } else if (kind == "data") {
        if (!decodeBase64(string("the PNG in base64"), image.png)) {
            fail("the image data is not valid base64");
        }
    } else if (kind == "recolour") {
        const Where at = here();
        image.recolour = true;
        image.recolourSource = ref(kImages, "recolour source", false);
        // The source must have a lower index, so image 7 may recolour image 3 but not itself or
        // image 9. This also keeps recolours from forming a cycle.
        if (image.recolourSource >= n) {
            error(at, "image " + std::to_string(n) + " recolours image " +
                          std::to_string(image.recolourSource) + ", which is not an earlier entry");
        }
        for (float& m : image.matrix) {
            m = real("matrix value");
        }
    } else {
        fail("unknown image source '" + kind + "'");
    }
    // A recolour has no bytes of its own to check. For the rest the decoded picture is thrown
    // away, as only the success of loading matters, and a failure is reported without stopping the
    // parse.
    if (!image.recolour) {
        PixelImage check;
        if (!check.loadPngMemory(image.png.data(), image.png.size())) {
            error(image.at, "image " + std::to_string(n) + " is not a PNG the game can read");
        }
    }
    m_images.emplace(n, std::move(image));
}

// A font is either baked from a TrueType file with the settings in `font.spec`, or given glyph by
// glyph on page images in `font.font`.
void Compiler::fontStatement() {
    const int n = index(kFonts);
    FontSource font;
    font.at = here();
    const std::string kind = identifier("ttf or glyphs");
    if (kind == "ttf") {
        font.baked = true;
        const std::string path = string("the TrueType file");
        // A bare file name is looked up in the font directory from the options. A path with a
        // slash is treated like an image's path: "Sans.ttf" comes from the font directory,
        // "fonts/Sans.ttf" from below the source file's folder.
        font.spec.path = path.find('/') == std::string::npos
                             ? m_options.fontDirectory + "/" + path
                             : (path[0] == '/' ? path : folderOf(font.at) + path);
        // The settings may come in any order, and one that is left out keeps the value FontSpec
        // starts with.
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
        // The list of pages has no count; it runs up to the opening brace. It must come before the
        // glyphs, whose page numbers are checked against its length.
        while (!atLineEnd() && peek().text != "{") {
            font.font.pages.push_back(ref(kImages, "page image", true));
        }
        if (font.font.pages.size() > 255) {
            fail("a font has at most 255 pages");
        }
        expect("{");
        std::set<int> codes;
        while (nextBlockLine()) {
            expect("glyph");
            UieGlyph g;
            const Where at = here();
            g.code = char16_t(integer("character code", 0, 65535));
            if (!codes.insert(g.code).second) {
                error(at, "character " + std::to_string(int(g.code)) + " is given twice");
            }
            g.page = int(integer("page", -128, 127));
            // Page numbers start at 0, so with two pages 0 and 1 pass and 2 is reported. Negative
            // numbers down to -128 are accepted.
            if (g.page >= int(font.font.pages.size())) {
                error(at, "glyph page " + std::to_string(g.page) + " is not one of the " +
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
    m_fonts.emplace(n, std::move(font));
}

// One element line (with its block of children); takes the line end.
UieElement Compiler::element(int depth, ElementInfo& info) {
    // Reads the kind, then the settings in a loop, then the children by calling itself. `info` is
    // filled alongside with what the compiler needs to know but the element does not hold, and its
    // children match the element's children one for one.
    const Where at = here();
    info.at = at;
    // The root has depth 0, so the deepest level allowed is kMaxDepth - 1. The limit also bounds
    // the recursion.
    if (depth >= kMaxDepth) {
        fail("elements nest deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    const std::string kindWord = identifier("an element kind");
    if (!elementKinds().count(kindWord)) {
        throw SyntaxError{at, "unknown element kind '" + kindWord + "'"};
    }
    UieElement e;
    e.kind = elementKinds().at(kindWord);
    bool haveRect = false;
    bool haveText = false;
    static const std::map<std::string, int> styleNames = {
        {"centre", 0x01}, {"right", 0x02},  {"middle", 0x04}, {"bottom", 0x08},
        {"shrink", 0x10}, {"colour", 0x20}, {"wrap", 0x40}};
    static const std::map<std::string, int> shapeNames = {
        {"line", 0}, {"ellipse", 1}, {"outline", 2}};
    // Kinds 3 and 9 are `label` and `clabel`. The loop below changes a kind only from 1 to 8, so
    // this stays true throughout.
    const bool isLabel = e.kind == 3 || e.kind == 9;
    // Shared by the two ways of giving a text, a quoted one and `text T`, so that giving both is
    // refused as well as giving one twice.
    auto setText = [&](std::u16string text) {
        if (haveText) {
            fail(kindWord + " has its text already");
        }
        e.text = std::move(text);
        m_texts.push_back(e.text);
        haveText = true;
    };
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
            const Where textAt = here();
            setText(decodeText(next().text, textAt));
            continue;
        }
        const std::string key = identifier("an element setting");
        // "disabled" is both the element's flag and, on state panels, a state.
        const bool stateFollows =
            peek().kind == Tok::Number ||
            (peek().kind == Tok::Ident &&
             (m_names[kImages].count(peek().text) || m_consts.count(peek().text)));
        if (key == "disabled" && (e.kind == 4 || e.kind == 7) && stateFollows) {
            // The same slots as in the branches for the other states below: 4 and 5 for `states`,
            // 6 to 8 for `statepanel`.
            const int slot = e.kind == 4 ? 4 : 6;
            e.states[slot] = ref(kImages, "match image", true);
            e.states[slot + 1] = ref(kImages, "replacement image", true);
            if (e.kind == 7) {
                e.states[slot + 2] = ref(kRects, "replacement rect", true);
            }
        } else if (key == "name") {
            e.nameId = nameIdValue();
        } else if (key == "hidden") {
            e.visible = false;
        } else if (key == "disabled") {
            e.enabled = false;
        } else if (key == "replaced") {
            info.replaced = true;
        } else if (isLabel && key == "text") {
            const Where textAt = here();
            setText(citedText(textAt));
        } else if (e.kind == 1 && key == "img") {
            e.image = ref(kImages, "image", true);
        } else if (e.kind == 1 && key == "rect") {
            e.rect = ref(kRects, "rect", true);
        } else if (e.kind == 1 && key == "flags") {
            e.imageFlags = s16("image flags");
            // From here on the tests for kind 1 no longer match, so `img` and `rect` have to be
            // written before `flags`.
            e.kind = 8;
        } else if ((e.kind == 2 || e.kind == 6 || e.kind == 9) && key == "colour") {
            e.colour = colour("colour");
            if (e.kind == 9) {
                // The same bit as the style name `colour`, so giving a colour switches it on
                // without a `style` setting.
                e.style |= 0x20;
            }
        } else if (isLabel && key == "font") {
            e.font = ref(kFonts, "font", true);
        } else if (isLabel && key == "style") {
            // Added to the bits already set, so `style` does not undo the bit set by `colour`,
            // whichever comes first.
            e.style |= flags("style", styleNames, 0xFFFF);
        } else if (isLabel && key == "scale") {
            e.scale = real("scale");
        } else if (isLabel && key == "wave") {
            e.wave = 1;
            e.amplitude = u8("wave amplitude");
            const Where periodAt = here();
            e.period = s16("wave period");
            if (e.period < 1) {
                error(periodAt, "a wave period must be at least 1 ms");
            }
        } else if (e.kind == 4 && (key == "normal" || key == "hover" || key == "disabled")) {
            // `states` keeps a pair of images per state, the one to match and its replacement:
            // normal in 0 and 1, hover in 2 and 3.
            const int slot = key == "normal" ? 0 : key == "hover" ? 2 : 4;
            e.states[slot] = ref(kImages, "match image", true);
            e.states[slot + 1] = ref(kImages, "replacement image", true);
        } else if (e.kind == 7 &&
                   (key == "normal" || key == "hover" || key == "disabled" || key == "pressed")) {
            // A state panel adds a rect to each pair, so the states lie three apart: hover, for
            // example, fills 3, 4 and 5.
            const int slot = key == "normal" ? 0 : key == "hover" ? 3 : key == "disabled" ? 6 : 9;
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
            throw SyntaxError{peek().at, "'" + key + "' is not a setting of " + kindWord};
        }
    }
    if (!haveRect) {
        throw SyntaxError{at, kindWord + " needs its rect (x y w h)"};
    }
    if (isLabel && !haveText) {
        throw SyntaxError{at, kindWord + " needs its text"};
    }
    if (accept("{")) {
        while (nextBlockLine()) {
            // The word is tried only inside a `recordlist`; elsewhere it reaches element() and is
            // refused as an unknown kind. Records and child elements may be mixed, but each go to
            // their own vector.
            if (e.kind == 10 && accept("record")) {
                UieRecord record;
                record.nameId = nameIdValue();
                for (int& v : record.values) {
                    v = s16("record value");
                }
                expectLineEnd();
                e.records.push_back(record);
                continue;
            }
            // The info is added first so that the nested call can fill it in place. The reference
            // stays valid because that call adds only to the vectors below it.
            info.children.emplace_back();
            e.children.push_back(element(depth + 1, info.children.back()));
        }
        if (e.children.size() > 32767 || e.records.size() > 32767) {
            throw SyntaxError{at, "an element holds at most 32767 children and records"};
        }
    }
    // Also requires a line end after the closing brace, so nothing may follow it on the same line.
    expectLineEnd();
    return e;
}

void Compiler::animationStatement() {
    // An animation is a list of tracks, each tied to one tree or element and holding its keys in
    // the order they were written.
    const int n = index(kAnims);
    UieAnimation animation;
    static const std::map<std::string, int> anchors = {{"tl", 0}, {"tc", 1}, {"tr", 2},
                                                       {"ml", 3}, {"c", 4},  {"mr", 5},
                                                       {"bl", 6}, {"bc", 7}, {"br", 8}};
    static const std::map<std::string, int> easings = {{"hold", 0}, {"linear", 1}, {"in", 2},
                                                       {"out", 3},  {"outin", 4},  {"inout", 5}};
    expect("{");
    while (nextBlockLine()) {
        expect("track");
        UieTrack track;
        track.element = elementRef(ElementRef::Track);
        if (accept("anchor")) {
            track.anchor = named("anchor", anchors, 8);
        }
        expect("{");
        // Starts below 0 so that a first key at frame 0 is in order.
        int lastFrame = -1;
        while (nextBlockLine()) {
            expect("key");
            UieKey key;
            key.flags = 1;
            const Where at = here();
            key.frame = s16("key frame");
            if (key.frame < 0 || key.frame > 255) {
                error(at, "key frame " + std::to_string(key.frame) +
                              " is outside 0..255 (frames of 100 ms are stored in 8 bits)");
            } else if (key.frame < lastFrame) {
                // Equal frames are allowed: 3, 5, 5 passes, while 3, 5, 4 is reported at the last
                // key.
                error(at, "key frame " + std::to_string(key.frame) +
                              " comes before the previous key's frame " +
                              std::to_string(lastFrame));
            }
            // Keeps the highest frame so far, so a key that is out of order does not lower the bar
            // for those after it.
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
            // Keeps the two bits that say alpha (0x80) and scale (0x40) were given, and puts the
            // shown mode in the low bits. A key with `alpha` and `shown 2` ends as (0x81 & 0xC0) |
            // 2 = 0x82. Done after the loop so that the settings may come in any order.
            key.flags = (key.flags & 0xC0) | shown;
            expectLineEnd();
            track.keys.push_back(key);
        }
        expectLineEnd();
        animation.tracks.push_back(std::move(track));
    }
    expectLineEnd();
    m_animations.emplace(n, std::move(animation));
}

void Compiler::actionsStatement() {
    const int n = index(kLists);
    // index() has already stepped past the number, so here() would point behind it; `m_defined`
    // has the place of the number.
    const Where listAt = m_defined[kLists].count(n) ? m_defined[kLists][n] : here();
    std::vector<UieAction> list;
    expect("{");
    while (nextBlockLine()) {
        const Where at = here();
        const std::string word = identifier("an action");
        UieAction a;
        if (word == "setimage") {
            a.type = 1;
            a.element = elementRef(ElementRef::Action);
            a.value = ref(kImages, "image", true);
        } else if (word == "setrect") {
            a.type = 2;
            a.element = elementRef(ElementRef::Action);
            a.value = ref(kRects, "rect", true);
        } else if (word == "setcolour") {
            a.type = 3;
            a.element = elementRef(ElementRef::Action);
            a.r = u8("red");
            a.g = u8("green");
            a.b = u8("blue");
        } else if (word == "settext") {
            a.type = 4;
            a.element = elementRef(ElementRef::Action);
            if (accept("text")) {
                // The place passed is that of the action's first word, so a missing text is
                // reported there.
                a.text = citedText(at);
            } else {
                a.text = decodeText(string("the text"), at);
            }
            m_texts.push_back(a.text);
        } else if (word == "command" || word == "sticky") {
            a.type = word == "command" ? 5 : 7;
            a.element = elementRef(ElementRef::Command);
            // These give the id to an element, so the name of an action list is accepted as well;
            // `send` below accepts commands only.
            a.value = commandValue(true);
        } else if (word == "enable") {
            a.type = 6;
            a.element = elementRef(ElementRef::Action);
            a.flag = u8("enable flag");
            if (a.flag != 0) {
                // Works on the entry that elementRef() appended just above, so no other element
                // reference may be read in between. A flag of 0 leaves the use as Action.
                m_elementRefs.back().use = ElementRef::Enable;
            }
        } else if (word == "clear") {
            a.type = 8;
            a.element = elementRef(ElementRef::Action);
        } else if (word == "send") {
            a.type = 0x1000;
            a.value = commandValue(false);
        } else if (word == "run") {
            a.type = 0x1001;
            a.value = ref(kLists, "action list", false);
            // Notes which list runs which, with the place of the `run`, in addition to the
            // reference that ref() queued.
            m_runs[n].emplace_back(a.value, at);
        } else if (word == "play") {
            a.type = 0x2000;
            a.value = ref(kAnims, "animation", false);
            a.flag = 0;
            // The flag is optional: `play X` gives 0, `play X delayed` gives 1, and a number is
            // stored as written.
            if (accept("delayed")) {
                a.flag = 1;
            } else if (!atLineEnd()) {
                a.flag = u8("delayed flag");
            }
        } else {
            throw SyntaxError{at, "unknown action '" + word + "'"};
        }
        expectLineEnd();
        list.push_back(std::move(a));
    }
    expectLineEnd();
    // Checked once the whole list has been read, and reported at the list's index. The limit is
    // the largest signed 16-bit number, as for an element's children.
    if (list.size() > 32767) {
        error(listAt, "an action list holds at most 32767 actions");
    }
    m_lists.emplace(n, std::move(list));
}

} // namespace uic
