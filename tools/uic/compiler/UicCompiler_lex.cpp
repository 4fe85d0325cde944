// Lexing: source text into tokens, the constants, and the expansion of repeat blocks and
// [expressions], so that the later stages only ever see plain numbers and names.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/uic/compiler/UicCompiler_local.h"

namespace uic {

namespace {

// Repeats nested and copied beyond this many tokens are refused: a mistyped count must not run
// the compiler out of memory.
constexpr std::size_t kMaxExpandedTokens = 4u << 20;
// The count itself may equal this value, so 0 to 32767 copies pass. Nested repeats multiply their
// counts, which is why kMaxExpandedTokens is checked as well.
constexpr long long kMaxRepeatCount = 32767;
// Deeper nesting is refused before it could exhaust the stack.
constexpr std::size_t kMaxRepeatNesting = 16;
// Level 64 is still accepted and level 65 is refused. Parentheses and minus signs standing as
// their own token share this one budget.
constexpr int kMaxExpressionNesting = 64;

// Plain ASCII ranges keep names independent of the locale. A byte of a non-ASCII character is
// therefore refused by tokenize unless it stands in a string or a comment.
bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c);
}
// Numbers run on over letters, digits and dots ("0x1F", "1.5e3"); the number's own parser
// decides whether the whole is valid.
bool isNumberChar(char c) {
    return isIdentChar(c) || c == '.';
}

// The kind is compared as well as the text, so a string whose whole text is "{" or "]" is never
// taken for punctuation.
bool isPunct(const Token& t, const char* text) {
    return t.kind == Tok::Punct && t.text == text;
}

// The string literal starting at s[i] (the opening quote); i is left after the closing quote.
std::string readString(const std::string& s, std::size_t& i, int& line, int file) {
    std::string text;
    const int startLine = line;
    ++i;
    while (true) {
        // A string may not run over a line end. That is why line needs no advancing here, and why
        // a forgotten quote is reported on its own line.
        if (i >= s.size() || s[i] == '\n') {
            throw SyntaxError{{file, startLine}, "unterminated string"};
        }
        const char d = s[i++];
        if (d == '"') {
            return text;
        }
        if (d != '\\') {
            // Bytes are copied as they stand; decodeText does the UTF-8 checking later.
            text += d;
            continue;
        }
        if (i >= s.size()) {
            throw SyntaxError{{file, line}, "unterminated string"};
        }
        const char e = s[i++];
        if (e == 'n') {
            text += '\n';
        } else if (e == 't') {
            text += '\t';
        } else if (e == '"' || e == '\\') {
            text += e;
        } else if (e == 'u') {
            // With fewer than four characters left, hex stays empty and the size test below fails
            // before strtoul is called.
            const std::string hex = i + 4 <= s.size() ? s.substr(i, 4) : std::string();
            char* end = nullptr;
            // The comma runs strtoul only to set end. The digits count as read when end lies four
            // characters on, so "00g1" stops at the g and is refused.
            if (hex.size() != 4 || (std::strtoul(hex.c_str(), &end, 16), end != hex.c_str() + 4)) {
                throw SyntaxError{{file, line}, "\\u needs four hex digits"};
            }
            // Kept as a marker that decodeText turns back into one 16-bit unit, so that lone
            // surrogates survive.
            text += '\x01';
            text += hex;
            i += 4;
        } else {
            throw SyntaxError{{file, line}, std::string("unknown escape \\") + e};
        }
    }
}

// Integer arithmetic over the tokens of one [expression].
class ExpressionParser {
public:
    // The tokens, constants and variables are held by reference and must outlive the parser. pos
    // is the index just after the '[', so it is at least 1; bracketed() looks one token back for
    // its message.
    ExpressionParser(const std::vector<Token>& tokens, std::size_t pos,
                     const std::map<std::string, Constant>& consts,
                     const std::vector<std::pair<std::string, long long>>& vars)
        : m_tokens(tokens), m_pos(pos), m_consts(consts), m_vars(vars) {}

    // Parses from the token after '[' up to its ']'; returns the value, m_pos after the ']'.
    long long bracketed() {
        const Where at = m_tokens[m_pos - 1].at;
        const long long value = sum();
        // A line end is a token like any other and no rule of the grammar takes it, so an
        // expression has to close on the line it began.
        if (!isPunct(peek(), "]")) {
            throw SyntaxError{peek().at, "expected ']' to close the expression begun here"
                                         " (line " +
                                             std::to_string(at.line) + ")"};
        }
        ++m_pos;
        return value;
    }
    std::size_t position() const { return m_pos; }

private:
    // Clamping to the last token lets the parser look past the end without leaving the vector.
    // Token lists from tokenize end in End, which no rule accepts, so running off the end turns
    // into a syntax error.
    const Token& peek() const { return m_tokens[std::min(m_pos, m_tokens.size() - 1)]; }

    // The lowest precedence: terms are added from left to right, each term being a whole
    // product(). The running value is range-checked after each step and once more on leaving.
    long long sum() {
        long long value = product();
        while (true) {
            const Token& t = peek();
            if (isPunct(t, "+") || isPunct(t, "-")) {
                ++m_pos;
                const long long rhs = product();
                value = t.text == "+" ? value + rhs : value - rhs;
            } else if (t.kind == Tok::Number && t.text[0] == '-') {
                // "[i -1]" and "[i-1]": the minus was read as the number's sign.
                value += product();
            } else {
                // This also covers an expression with no operator at all: 4294967295 is a valid
                // number token, but "[4294967295]" is refused here.
                return checked(value, t.at);
            }
            checked(value, t.at);
        }
    }
    long long product() {
        long long value = unary();
        while (isPunct(peek(), "*") || isPunct(peek(), "/") || isPunct(peek(), "%")) {
            const Token op = m_tokens[m_pos++];
            const long long rhs = unary();
            if (op.text == "*") {
                // Checked at once, so an out-of-range intermediate product is an error even if a
                // later division would bring it back into range.
                value = checked(value * rhs, op.at);
            } else if (rhs == 0) {
                throw SyntaxError{op.at, "division by zero in an expression"};
            } else {
                // Division truncates towards zero and the remainder takes the sign of the left
                // side: -7 / 2 is -3 and -7 % 2 is -1.
                value = op.text == "/" ? value / rhs : value % rhs;
            }
        }
        return value;
    }
    long long unary() {
        // Reached when the minus is a token of its own, as in "-i", "-(2)" or "- 3". A minus
        // directly before a digit is already part of the number token.
        if (isPunct(peek(), "-")) {
            ++m_pos;
            const Nesting nesting(*this);
            return -unary();
        }
        return primary();
    }
    // Counts one level of nested parentheses or signs.
    struct Nesting {
        explicit Nesting(ExpressionParser& p) : parser(p) {
            if (++parser.m_depth > kMaxExpressionNesting) {
                throw SyntaxError{parser.peek().at, "an expression nests deeper than " +
                                                        std::to_string(kMaxExpressionNesting) +
                                                        " levels"};
            }
        }
        ~Nesting() { --parser.m_depth; }
        ExpressionParser& parser;
    };
    long long primary() {
        const Token t = peek();
        ++m_pos;
        // The tokenizer also makes Number tokens of texts such as "1.5" or "12px";
        // parseWholeNumber sorts them out here.
        if (t.kind == Tok::Number) {
            long long value = 0;
            if (!parseWholeNumber(t.text, value)) {
                throw SyntaxError{t.at, "expressions take whole numbers, not '" + t.text + "'"};
            }
            return value;
        }
        if (t.kind == Tok::Ident) {
            // Variables are looked up before constants, innermost first. Expander::repeat refuses
            // a variable that is already bound or is also a constant, so a name has one meaning at
            // most.
            for (auto it = m_vars.rbegin(); it != m_vars.rend(); ++it) {
                if (it->first == t.text) {
                    return it->second;
                }
            }
            const auto c = m_consts.find(t.text);
            if (c != m_consts.end()) {
                return c->second.value;
            }
            throw SyntaxError{t.at, "'" + t.text + "' is neither a constant nor a repeat variable"};
        }
        if (isPunct(t, "(")) {
            const Nesting nesting(*this);
            // Back to the lowest precedence, so the parentheses hold a complete expression:
            // "(1+2)*3" gives 9.
            const long long value = sum();
            if (!isPunct(peek(), ")")) {
                throw SyntaxError{peek().at, "expected ')' in the expression"};
            }
            ++m_pos;
            return value;
        }
        throw SyntaxError{t.at, "expected a number in the expression, found '" + t.text + "'"};
    }
    // Accepts -2147483648 to 2147483647, both included, and hands the value back so that it can
    // wrap an expression.
    static long long checked(long long value, const Where& at) {
        if (value > 0x7FFFFFFFll || value < -0x80000000ll) {
            throw SyntaxError{at, "an expression's value leaves the 32-bit range"};
        }
        return value;
    }

    const std::vector<Token>& m_tokens;
    std::size_t m_pos;
    const std::map<std::string, Constant>& m_consts;
    const std::vector<std::pair<std::string, long long>>& m_vars;
    int m_depth = 0;
};

// Copies tokens from input to output, evaluating brackets and unrolling repeats on the way.
// expand() and repeat() call each other: repeat() binds its variable in m_vars, has expand() walk
// the body once per value, and unbinds it again, so an expression sees the variables of exactly
// the blocks around it.
class Expander {
public:
    Expander(const std::vector<Token>& tokens, const std::map<std::string, Constant>& consts,
             std::vector<std::string>& copies)
        : m_in(tokens), m_consts(consts), m_copies(copies) {}

    void run(std::vector<Token>& out) { expand(0, m_in.size(), -1, out); }

private:
    // The tokens in [begin, end) onto out, marked as part of copy (-1 none).
    void expand(std::size_t begin, std::size_t end, int copy, std::vector<Token>& out) {
        // True at the start of a body too, so a repeat may directly follow the opening brace of
        // another.
        bool statementStart = true;
        bool suffixed = false; // out.back() is a name that got an [expression] appended
        std::size_t i = begin;
        while (i < end) {
            const Token& t = m_in[i];
            // Tested before every input token, nested bodies included, so a runaway expansion
            // stops while it is growing rather than after it.
            if (out.size() > kMaxExpandedTokens) {
                throw SyntaxError{t.at, "repeat blocks expand to more than " +
                                            std::to_string(kMaxExpandedTokens) + " tokens"};
            }
            // Only the first word of a statement counts as the keyword; "repeat" elsewhere in a
            // line stays an ordinary name. The flag remains true after the block, so another
            // statement may follow its closing brace directly.
            if (statementStart && t.kind == Tok::Ident && t.text == "repeat") {
                i = repeat(i, end, copy, out);
                suffixed = false;
                continue;
            }
            statementStart = isPunct(t, "\n") || isPunct(t, "{");
            if (isPunct(t, "[")) {
                // The parser is given the whole input rather than just this range, but it cannot
                // run past the block, because '}' is accepted by no rule.
                ExpressionParser parser(m_in, i + 1, m_consts, m_vars);
                const long long value = parser.bracketed();
                i = parser.position();
                // Whether a space precedes the bracket decides the meaning. With i = 3, "cell[i]"
                // becomes the one name cell3, while "cell [i]" becomes the name cell followed by
                // the number 3.
                if (t.glued && !out.empty() && out.back().kind == Tok::Ident) {
                    out.back().text += std::to_string(value);
                    suffixed = true;
                } else {
                    out.push_back(
                        {Tok::Number, std::to_string(value), marked(t.at, copy), t.glued});
                    suffixed = false;
                }
                continue;
            }
            // With r = 1 and c = 2 the name grows from cell to cell1, cell1x and cell1x2. suffixed
            // stays set here; without it, two separate name tokens would result.
            if (t.kind == Tok::Ident && t.glued && suffixed) {
                // The rest of a stepped name: cell[r]x[c].
                out.back().text += t.text;
                ++i;
                continue;
            }
            if (isPunct(t, "]")) {
                throw SyntaxError{t.at, "']' without its '['"};
            }
            Token copyOfT = t;
            // File and line still point at the source as written; the copy index is what tells
            // apart the tokens made from one line.
            copyOfT.at = marked(t.at, copy);
            out.push_back(std::move(copyOfT));
            suffixed = false;
            ++i;
        }
    }

    // repeat VAR COUNT { ... } at m_in[i]; returns the index after the closing brace.
    std::size_t repeat(std::size_t i, std::size_t end, int copy, std::vector<Token>& out) {
        const Where at = m_in[i].at;
        ++i;
        if (i >= end || m_in[i].kind != Tok::Ident) {
            throw SyntaxError{at, "repeat needs a variable name: repeat i 4 { ... }"};
        }
        const std::string var = m_in[i++].text;
        // m_vars holds one entry per enclosing block, so 16 nested levels pass and the 17th is
        // refused.
        if (m_vars.size() >= kMaxRepeatNesting) {
            throw SyntaxError{at, "repeat blocks nest deeper than " +
                                      std::to_string(kMaxRepeatNesting) + " levels"};
        }
        // Only enclosing blocks are bound at this point, so repeats that follow one another may
        // use the same variable name.
        for (const auto& bound : m_vars) {
            if (bound.first == var) {
                throw SyntaxError{at, "the repeat variable '" + var + "' is already in use"};
            }
        }
        if (m_consts.count(var)) {
            throw SyntaxError{at, "the repeat variable '" + var + "' is also a constant"};
        }
        long long count = 0;
        // An outer variable can set the count only in brackets, as in "repeat j [i+1] { ... }". A
        // bare name is looked up among the constants alone.
        if (i < end && isPunct(m_in[i], "[")) {
            ExpressionParser parser(m_in, i + 1, m_consts, m_vars);
            count = parser.bracketed();
            i = parser.position();
        } else if (i < end && m_in[i].kind == Tok::Number &&
                   parseWholeNumber(m_in[i].text, count)) {
            ++i;
        } else if (i < end && m_in[i].kind == Tok::Ident && m_consts.count(m_in[i].text)) {
            count = m_consts.at(m_in[i++].text).value;
        } else {
            throw SyntaxError{at, "repeat needs a count after its variable"};
        }
        // Zero is allowed and drops the block: its braces are still matched, but its body is never
        // expanded, so expressions in it are not evaluated.
        if (count < 0 || count > kMaxRepeatCount) {
            throw SyntaxError{at, "a repeat count of " + std::to_string(count) + " is outside 0.." +
                                      std::to_string(kMaxRepeatCount)};
        }
        // The brace has to stand on the same line as the repeat, since a line end in between is a
        // token of its own.
        if (i >= end || !isPunct(m_in[i], "{")) {
            throw SyntaxError{at, "repeat needs its lines in braces: repeat " + var + " " +
                                      std::to_string(count) + " { ... }"};
        }
        const std::size_t bodyBegin = i + 1;
        std::size_t close = bodyBegin;
        // Finds the matching brace by counting depth, so nested blocks are stepped over whole.
        // Braces within strings do not count, being part of a String token.
        for (int depth = 1; close < end; ++close) {
            if (isPunct(m_in[close], "{")) {
                ++depth;
            } else if (isPunct(m_in[close], "}") && --depth == 0) {
                break;
            }
        }
        if (close >= end) {
            throw SyntaxError{at, "the repeat block is not closed"};
        }
        const std::string outer = copy >= 0 ? m_copies[std::size_t(copy)] + ", " : std::string();
        for (long long v = 0; v < count; ++v) {
            // The description is added before the body is expanded, so an outer copy precedes its
            // inner ones: "row = 0", "row = 0, col = 0", "row = 0, col = 1", then "row = 1". The
            // index is taken at once because nested repeats append further entries.
            m_copies.push_back(outer + var + " = " + std::to_string(v));
            const int inner = int(m_copies.size()) - 1;
            m_vars.emplace_back(var, v);
            expand(bodyBegin, close, inner, out);
            m_vars.pop_back();
            // Ends the last statement of the copy even when the brace closes on the same line.
            // Otherwise the copies of "repeat i 2 { text a[i] }" would run together into one
            // statement.
            out.push_back({Tok::Punct, "\n", marked(m_in[close].at, inner), false});
        }
        return close + 1;
    }

    static Where marked(Where at, int copy) {
        at.copy = copy;
        return at;
    }

    const std::vector<Token>& m_in;
    const std::map<std::string, Constant>& m_consts;
    std::vector<std::string>& m_copies;
    // The variables of the open repeats, outermost first; empty outside any block.
    std::vector<std::pair<std::string, long long>> m_vars;
};

} // namespace

// Both lists are indexed by the Table enum and must keep its order. A missing entry would be a
// null pointer, as the array size is fixed by kTableCount.
const char* const kTableWords[kTableCount] = {"text", "image", "rect",   "font",
                                              "tree", "anim",  "actions"};
const char* const kTableNames[kTableCount] = {"text", "image",     "rect",       "font",
                                              "tree", "animation", "action list"};

std::vector<Token> tokenize(const std::string& s, int file) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    bool glued = false;
    // Takes the current value of glued, so branches that push a word, number or sign first restore
    // wasGlued, then set glued to true for the token that follows.
    auto push = [&](Tok kind, std::string text) {
        tokens.push_back({kind, std::move(text), {file, line}, glued});
    };
    while (i < s.size()) {
        const char c = s[i];
        const bool wasGlued = glued;
        glued = true;
        if (c == '\n') {
            push(Tok::Punct, "\n");
            ++line;
            ++i;
            glued = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            glued = false;
        } else if (c == '#') {
            // Stops in front of the line end, so the next round still makes its token and counts
            // the line.
            while (i < s.size() && s[i] != '\n') {
                ++i;
            }
            glued = false;
        } else if (c == ';') {
            // A semicolon ends a statement just as a line end does, but the line number stays.
            push(Tok::Punct, "\n");
            ++i;
            glued = false;
        } else if (c == '"') {
            const int startLine = line;
            std::string text = readString(s, i, line, file);
            tokens.push_back({Tok::String, std::move(text), {file, startLine}, wasGlued});
        } else if (isDigit(c) || ((c == '-' || c == '.') && i + 1 < s.size() &&
                                  (isDigit(s[i + 1]) || s[i + 1] == '.'))) {
            const std::size_t start = i++;
            // In a hexadecimal number e is a digit, not an exponent. So "1e-3" is one token,
            // whereas "0x1e-3" splits into 0x1e and -3.
            const bool hex = c == '0' && i < s.size() && (s[i] == 'x' || s[i] == 'X');
            while (i < s.size()) {
                const char d = s[i];
                if (isNumberChar(d)) {
                    ++i;
                } else if (!hex && (d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')) {
                    ++i;
                } else {
                    break;
                }
            }
            glued = wasGlued;
            push(Tok::Number, s.substr(start, i - start));
            glued = true;
        } else if (isIdentStart(c)) {
            const std::size_t start = i;
            while (i < s.size() && isIdentChar(s[i])) {
                ++i;
            }
            glued = wasGlued;
            push(Tok::Ident, s.substr(start, i - start));
            glued = true;
        } else if (std::strchr("(){}:|[]+-*/%", c)) {
            glued = wasGlued;
            push(Tok::Punct, std::string(1, c));
            glued = true;
            ++i;
        } else {
            throw SyntaxError{{file, line}, std::string("unexpected character '") + c + "'"};
        }
    }
    // A closing line end is added even if the source has one, so the last statement is ended like
    // the others before End.
    glued = false;
    push(Tok::Punct, "\n");
    tokens.push_back({Tok::End, "", {file, line}, false});
    return tokens;
}

std::u16string decodeText(const std::string& s, const Where& at) {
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
        // The first byte tells how many bytes follow and supplies the top bits of the character.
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
            throw SyntaxError{at, "the text is not valid UTF-8"};
        }
        // The last byte needed must exist, otherwise the loop below would read past a character
        // cut off at the end.
        if (i + std::size_t(extra) >= s.size()) {
            throw SyntaxError{at, "the text is not valid UTF-8"};
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((d & 0xC0) != 0x80) {
                throw SyntaxError{at, "the text is not valid UTF-8"};
            }
            // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            cp = cp << 6 | (d & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split in two halves of ten. U+1F600
            // leaves 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    // Counts 16-bit units, so a character written as a surrogate pair takes two.
    if (out.size() > 32767) {
        throw SyntaxError{at, "a text holds at most 32767 characters"};
    }
    return out;
}

bool parseWholeNumber(const std::string& s, long long& value) {
    const bool negative = !s.empty() && s[0] == '-';
    const std::string digits = negative ? s.substr(1) : s;
    const bool hex =
        digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // strtoull would itself skip spaces and take a sign; asking for a digit first rules out texts
    // such as "--5".
    if (digits.empty() || !(isDigit(digits[0]))) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise make
    // a good number fail.
    errno = 0;
    const unsigned long long magnitude =
        std::strtoull(digits.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // Stopping before the end refuses "1.5" and "12px". The limit applies to the magnitude, so
    // results run from -4294967295 to 4294967295 and callers narrow them as they need. value is
    // left untouched on failure.
    if (*end != '\0' || errno != 0 || magnitude > 0xFFFFFFFFull || (hex && digits.size() == 2)) {
        return false;
    }
    value = negative ? -(long long)magnitude : (long long)magnitude;
    return true;
}

void collectConstants(const std::vector<Token>& tokens, std::map<std::string, Constant>& consts,
                      const std::vector<std::string>& files, std::vector<UicDiagnostic>& out) {
    bool statementStart = true;
    // Written as i + 2 < size because the body reads two tokens ahead, and because subtracting
    // from the size of a very short list would wrap round.
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const bool start = statementStart;
        statementStart = isPunct(t, "\n") || isPunct(t, "{");
        if (!start || t.kind != Tok::Ident || t.text != "const") {
            continue;
        }
        const Token& name = tokens[i + 1];
        const Token& value = tokens[i + 2];
        long long v = 0;
        if (name.kind != Tok::Ident) {
            throw SyntaxError{t.at, "expected a constant name after const"};
        }
        // The value must be a number token as it stands; brackets are not evaluated here. Accepted
        // are -2147483647 to 4294967295, so a constant may hold 0xFFFFFFFF even though an
        // expression may not result in it.
        if (value.kind != Tok::Number || !parseWholeNumber(value.text, v) || v < -2147483647ll) {
            throw SyntaxError{t.at, "constant '" + name.text + "' needs a whole number"};
        }
        // The first definition stays in force and the scan goes on, so several duplicates can be
        // reported in one run.
        const auto it = consts.find(name.text);
        if (it != consts.end()) {
            const Where& first = it->second.at;
            out.push_back({files[std::size_t(t.at.file)], t.at.line, true,
                           "constant '" + name.text + "' is already defined at " +
                               files[std::size_t(first.file)] + ":" + std::to_string(first.line)});
            continue;
        }
        consts[name.text] = {v, t.at};
    }
}

std::vector<Token> expandTokens(const std::vector<Token>& tokens,
                                const std::map<std::string, Constant>& consts,
                                std::vector<std::string>& copies) {
    std::vector<Token> out;
    out.reserve(tokens.size());
    // consts must be filled beforehand, as names are resolved during this call. copies is only
    // appended to, so indices already held by tokens of an earlier call stay valid.
    Expander(tokens, consts, copies).run(out);
    return out;
}

} // namespace uic
