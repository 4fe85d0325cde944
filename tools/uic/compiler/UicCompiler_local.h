#pragma once

// Private to tools/uic/compiler: the stages of the UI compiler and the state they share.
//
//   lexing    (UicCompiler_lex.cpp)    each source file's text into tokens; constants; repeats,
//                                      [expressions] and stepped names expanded away
//   tables    (UicCompiler_tables.cpp, UicCompiler_paint.cpp)
//                                      names collected over every file, then every statement
//                                      parsed into the entries of the seven tables
//   checks    (UicCompiler_checks.cpp) references, ids, templates, cycles and the warnings
//   emitting  (UicCompiler_emit.cpp)   fonts baked, gaps filled, the file's bytes and the ids
//                                      header written
//
// A syntax error stops the compile where it is found (SyntaxError); every other fault is
// collected as a diagnostic and the compile goes on to report as many as it can.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/uic/compiler/FontBaker.h"
#include "tools/uic/compiler/UicCompiler.h"

namespace uic {

enum Table { kTexts, kImages, kRects, kFonts, kTrees, kAnims, kLists, kTableCount };
// The statement word of each table, and how messages name its entries.
extern const char* const kTableWords[kTableCount];
extern const char* const kTableNames[kTableCount];

constexpr int kMaxDepth = 64;    // element records nested this deep are refused by the reader
constexpr int kMaxIndex = 32766; // counts are s16, so an index stays below 32767
constexpr int kFirstHandlerCommand = 0x7000;

// Where a token came from: the source file (its index in the compile), the line, and the copy
// of a repeat block it belongs to (an index into Lexed::copies, -1 outside any repeat).
struct Where {
    int file = 0;
    int line = 0;
    int copy = -1;
};

enum class Tok { Number, Ident, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text; // a string's text is UTF-8 with the escapes resolved; "\n" ends a statement
    Where at;
    bool glued = false; // no space between this token and the one before
};

// The first syntax error of a compile.
struct SyntaxError {
    Where at;
    std::string text;
};

struct Constant {
    long long value = 0;
    Where at;
};

// --- lexing ---

// One file's tokens, ending in a line end and the End token. Throws SyntaxError.
std::vector<Token> tokenize(const std::string& text, int file);
// UTF-8 (with the \u markers of the tokenizer) to 16-bit units; characters beyond the 16-bit
// range become surrogate pairs. Throws SyntaxError on bad UTF-8 or more than 32767 units.
std::u16string decodeText(const std::string& s, const Where& at);
// A whole number token (decimal, or hexadecimal after 0x, with an optional leading '-') whose
// magnitude fits 32 bits; false otherwise.
bool parseWholeNumber(const std::string& text, long long& value);
// The `const NAME NUMBER` statements of one file's tokens, added to consts; a name defined
// twice is reported as an error naming both places.
void collectConstants(const std::vector<Token>& tokens, std::map<std::string, Constant>& consts,
                      const std::vector<std::string>& files, std::vector<UicDiagnostic>& out);
// Expands every repeat block (copies of its lines, one per value of its variable), every
// [expression] into a number and every name[expression] into a name with that number appended.
// The description of each copy ("i = 3", nested "row = 1, col = 2") is appended to copies.
// Throws SyntaxError.
std::vector<Token> expandTokens(const std::vector<Token>& tokens,
                                const std::map<std::string, Constant>& consts,
                                std::vector<std::string>& copies);

// --- pictures (UicCompiler_paint.cpp) ---

// A PNG of w x h pixels, a vertical gradient from top to bottom (0xAARRGGBB; equal for a solid).
std::vector<std::uint8_t> gradientPng(int w, int h, std::uint32_t top, std::uint32_t bottom);
// The one-pixel transparent image of the image table's gaps.
const std::vector<std::uint8_t>& placeholderPng();

// --- the compile ---

struct ImageSource {
    Where at;
    std::vector<std::uint8_t> png;
    int recolourSource = -1;
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool recolour = false;
};

struct FontSource {
    Where at;
    bool baked = false;
    FontBakeSpec spec;
    UieFont font;
};

// Where each element of a tree was written, beside the element records themselves.
struct ElementInfo {
    Where at;
    bool replaced = false; // marked as one the game's code replaces at run time
    std::vector<ElementInfo> children;
};

// A named entry of a table, of the element names or of the commands.
struct Named {
    int value = 0;
    Where at;
};

// A top-level `name` declaration: what the game's code relies on for one element name id.
struct Declaration {
    Where at;
    std::string kind; // "" any, else the element kind word it must have
    bool replaced = false;
};

// An element id written in an animation track or an action.
struct ElementRef {
    enum Use { Track, Action, Command, Enable };
    int id = 0;
    Where at;
    Use use = Action;
};

// An index written where an entry of a table must exist.
struct Pending {
    Table table;
    int value;
    Where at;
    bool allowNone; // -1 means "none" here
    std::string what;
};

class Compiler {
public:
    Compiler(std::vector<UicSource> sources, const UicOptions& options);
    UicResult run();

private:
    // diagnostics (UicCompiler.cpp)
    void error(const Where& at, const std::string& text);
    void warn(const Where& at, const std::string& text);
    int errorCount() const;
    std::string place(const Where& at) const; // "file:line"
    std::string folderOf(const Where& at) const;

    // tokens and values (UicCompiler_tables.cpp)
    const Token& peek(std::size_t ahead = 0) const;
    Token next();
    const Where& here() const { return peek().at; }
    bool atLineEnd() const;
    bool accept(const char* text);
    void expect(const char* text);
    void expectLineEnd();
    void skipNewlines();
    // Inside a block: skips empty lines; false (having taken it) at the closing brace.
    bool nextBlockLine();
    [[noreturn]] void fail(const std::string& text) const;
    static std::string describe(const Token& t);
    std::string identifier(const char* what);
    std::string string(const char* what);
    long long integer(const char* what, long long low, long long high);
    int s16(const char* what) { return int(integer(what, -32768, 32767)); }
    int u8(const char* what) { return int(integer(what, 0, 255)); }
    std::uint32_t colour(const char* what) { return std::uint32_t(integer(what, 0, 0xFFFFFFFFll)); }
    float real(const char* what);
    int flags(const char* what, const std::map<std::string, int>& names, int high);
    int named(const char* what, const std::map<std::string, int>& names, int high);
    int ref(Table table, const char* what, bool allowNone);
    int elementRef(ElementRef::Use use);
    int commandValue(bool listsToo);
    std::u16string citedText(const Where& at);
    int nameIdValue();

    // tables (UicCompiler_tables.cpp, UicCompiler_paint.cpp)
    void collectNames();
    void defineName(std::map<std::string, Named>& names, const std::string& what,
                    const std::string& name, int value, const Where& at);
    int index(Table table);
    void statement();
    void imageStatement();
    std::vector<std::uint8_t> paint();
    void fontStatement();
    void nameStatement();
    void countStatement();
    UieElement element(int depth, ElementInfo& info);
    void animationStatement();
    void actionsStatement();

    // checks (UicCompiler_checks.cpp)
    int treeCount() const;
    void checkReferences();
    void checkElementIds();
    void checkTemplates();
    void checkCycles();
    void checkReplaced();
    void warnHiddenClickable();
    void checkCounts();
    std::string describeElement(int id) const;

    // emitting (UicCompiler_emit.cpp)
    void bakeFonts();
    void assemble();
    void collectHeaderNames();

    std::vector<UicSource> m_sources;
    UicOptions m_options;
    UicResult m_result;
    std::vector<std::string> m_copies; // descriptions of repeat copies, by Where::copy
    std::vector<Token> m_tokens;       // every file's tokens after expansion, one after another
    std::size_t m_pos = 0;

    std::map<std::string, Constant> m_consts;
    std::map<std::string, Named> m_names[kTableCount]; // entry names of each table
    std::map<std::string, Named> m_elementNames;       // element name -> name id
    std::map<std::string, Named> m_commandNames;       // command name -> command id
    std::map<int, Where> m_commandIds;                 // declared command id -> where
    std::map<int, Declaration> m_declarations;         // declared element name id -> what
    std::map<int, Where> m_defined[kTableCount];       // index -> where it is defined
    std::map<int, std::pair<int, Where>> m_counts;     // table -> (minimum count, where)
    std::set<int> m_exactCounts;                       // tables whose count is also the maximum
    std::map<int, std::u16string> m_citable;           // every text, collected before parsing
    std::vector<Pending> m_pending;
    std::vector<ElementRef> m_elementRefs;
    std::map<int, std::vector<std::pair<int, Where>>> m_runs; // list -> (list it runs, where)
    std::vector<std::u16string> m_texts;                      // every text, for the fonts

    std::map<int, std::u16string> m_strings;
    std::map<int, ImageSource> m_images;
    std::map<int, UieRect> m_rects;
    std::map<int, FontSource> m_fonts;
    std::map<int, UieElement> m_trees;
    std::map<int, ElementInfo> m_treeInfos;
    std::set<int> m_templates;
    std::map<int, UieAnimation> m_animations;
    std::map<int, std::vector<UieAction>> m_lists;
};

} // namespace uic
