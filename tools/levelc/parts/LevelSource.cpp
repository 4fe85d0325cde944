#include "tools/levelc/parts/LevelSource.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "level/BlockIds.h"
#include "level/LevelFile.h"
#include "level/LevelSet.h"
#include "level/LevelSetText.h"
#include "level/draw/BlockCatalogue.h"
#include "tools/levelc/parts/SourceLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace levelc {

namespace {

constexpr int kMaxPlaceDepth = 8;
constexpr int kMaxPlaceCount = 64;
// The size of the picture the level grid shows.
constexpr int kPreviewSizeWidth = 128;
constexpr int kPreviewSizeHeight = 92;

// Names compared without case, spaces or punctuation: "Wedge (Up)" is "wedgeup".
std::string normalName(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

bool parseFloat(const std::string& text, float& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    float value = 0.0f;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool parseInteger(const std::string& text, long long& out) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    long long value = 0;
    const auto result = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (result.ec != std::errc() || result.ptr != end || begin == end)
        return false;
    out = value;
    return true;
}

bool parseHex32(const std::string& text, std::uint32_t& out) {
    if (text.empty() || text.size() > 8)
        return false;
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}

std::vector<std::string> splitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find(separator, start);
        parts.push_back(text.substr(start, cut == std::string::npos ? std::string::npos
                                                                     : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    return parts;
}

bool parseVec3(const std::string& text, Vec3& out) {
    const std::vector<std::string> parts = splitList(text, ',');
    return parts.size() == 3 && parseFloat(parts[0], out.x) && parseFloat(parts[1], out.y) &&
           parseFloat(parts[2], out.z);
}

// Rounds a placed coordinate to a thousandth, so that turned pieces keep tidy numbers.
float tidy(float value) {
    const float r = std::round(value * 1000.0f) / 1000.0f;
    return r == 0.0f ? 0.0f : r;
}

float normalHeading(float degrees) {
    float h = std::fmod(degrees, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return tidy(h) >= 360.0f ? 0.0f : tidy(h);
}

// Exact cosine and sine for multiples of 90 degrees.
void headingCosSin(float degrees, float& c, float& s) {
    const float h = normalHeading(degrees);
    if (h == 0.0f || h == 90.0f || h == 180.0f || h == 270.0f) {
        const int quarter = int(h / 90.0f);
        static constexpr float kCos[4] = {1.0f, 0.0f, -1.0f, 0.0f};
        static constexpr float kSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};
        c = kCos[quarter];
        s = kSin[quarter];
        return;
    }
    const double radians = double(h) * 3.14159265358979323846 / 180.0;
    c = float(std::cos(radians));
    s = float(std::sin(radians));
}

// The frame that a piece's lines are placed in: local point p goes to
// origin + turn(heading) of (p, reflected across local x when mirror).
struct Placement {
    Vec3 origin;
    float heading = 0.0f;
    bool mirror = false;
    std::string prefix;                           // "" at level scope, else "label."
    const std::set<std::string>* locals = nullptr; // labels the piece defines
    std::string trace;                            // " (placed at file:line ...)"
    int depth = 0;

    bool placed() const { return locals != nullptr; }

    Vec3 map(const Vec3& local) const {
        if (!placed())
            return local;
        const float x = mirror ? -local.x : local.x;
        float c = 1.0f;
        float s = 0.0f;
        headingCosSin(heading, c, s);
        return Vec3{tidy(origin.x + x * c + local.z * s), tidy(origin.y + local.y),
                    tidy(origin.z - x * s + local.z * c)};
    }

    // A local heading turned into the frame; a reflected triangular footprint (the half where
    // z >= x) lands on its reflection when turned by 90 degrees more.
    float mapHeading(float local, bool triangular) const {
        if (!placed())
            return local;
        const float h = mirror ? (triangular ? 90.0f - local : -local) : local;
        return normalHeading(heading + h);
    }

    std::string label(const std::string& name) const { return name.empty() ? name : prefix + name; }

    // A label named inside a piece means the piece's own when the piece defines it.
    std::string reference(const std::string& name) const {
        if (!placed() || name.empty())
            return name;
        const std::string head = name.substr(0, name.find('.'));
        return locals->count(head) ? prefix + name : name;
    }
};

struct PieceDef {
    std::string name;
    SourceLine header;
    std::vector<std::pair<std::string, std::string>> params; // in order, with defaults
    std::vector<SourceLine> body;
    std::set<std::string> locals;
};

// Key=value pairs and positional words of one line, each taken at most once; what nobody takes
// is an error when the line is finished.
class Args {
public:
    Args(const SourceLine& line, std::size_t first, std::vector<std::string>& errors,
         const std::string& trace)
        : m_line(line), m_errors(errors), m_trace(trace) {
        for (std::size_t i = first; i < line.tokens.size(); ++i)
            m_tokens.push_back(&line.tokens[i]);
        m_used.assign(m_tokens.size(), false);
    }

    void error(const std::string& text) {
        m_errors.push_back(sourceError(m_line, text + m_trace));
        m_failed = true;
    }
    bool failed() const { return m_failed; }
    const SourceLine& line() const { return m_line; }

    // The next positional word (not quoted) that is not one of the flags, or empty.
    std::string word(std::initializer_list<const char*> flags = {}) {
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            const Token& t = *m_tokens[i];
            if (m_used[i] || !t.key.empty() || t.quoted)
                continue;
            for (const char* f : flags)
                if (t.value == f)
                    return {};
            m_used[i] = true;
            return t.value;
        }
        return {};
    }
    // The next positional quoted text; false when there is none.
    bool quoted(std::string& out) {
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            const Token& t = *m_tokens[i];
            if (m_used[i] || !t.key.empty() || !t.quoted)
                continue;
            m_used[i] = true;
            out = t.value;
            return true;
        }
        return false;
    }
    bool flag(const char* name) {
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            const Token& t = *m_tokens[i];
            if (!m_used[i] && t.key.empty() && !t.quoted && t.value == name) {
                m_used[i] = true;
                return true;
            }
        }
        return false;
    }
    const std::string* value(const char* key) {
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i]->key != key)
                continue;
            if (m_used[i]) {
                error(std::string("\"") + key + "\" is given twice");
                return nullptr;
            }
            m_used[i] = true;
            return &m_tokens[i]->value;
        }
        return nullptr;
    }
    bool number(const char* key, float& out) {
        const std::string* v = value(key);
        if (!v)
            return false;
        if (!parseFloat(*v, out)) {
            error(std::string(key) + "=" + *v + " is not a number");
            return false;
        }
        return true;
    }
    bool integer(const char* key, long long low, long long high, long long& out) {
        const std::string* v = value(key);
        if (!v)
            return false;
        long long n = 0;
        if (!parseInteger(*v, n) || n < low || n > high) {
            error(std::string(key) + "=" + *v + " is not a whole number in " +
                  std::to_string(low) + ".." + std::to_string(high));
            return false;
        }
        out = n;
        return true;
    }
    bool vec3(const char* key, Vec3& out) {
        const std::string* v = value(key);
        if (!v)
            return false;
        if (!parseVec3(*v, out)) {
            error(std::string(key) + "=" + *v + " is not three numbers x,y,z");
            return false;
        }
        return true;
    }
    bool colour(const char* key, std::uint32_t& out) {
        const std::string* v = value(key);
        if (!v)
            return false;
        if (!parseHex32(*v, out)) {
            error(std::string(key) + "=" + *v + " is not a colour AARRGGBB");
            return false;
        }
        return true;
    }
    // Every token not taken is an error.
    void finish() {
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            if (m_used[i])
                continue;
            const Token& t = *m_tokens[i];
            error(t.key.empty() ? "\"" + t.value + "\" is not understood here"
                                : "\"" + t.key + "\" is not a setting of this line");
        }
        std::fill(m_used.begin(), m_used.end(), true);
    }
    // The values of every key=value not taken yet, taken now (piece parameters).
    std::vector<std::pair<std::string, std::string>> remainingPairs() {
        std::vector<std::pair<std::string, std::string>> out;
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
            if (!m_used[i] && !m_tokens[i]->key.empty()) {
                m_used[i] = true;
                out.emplace_back(m_tokens[i]->key, m_tokens[i]->value);
            }
        return out;
    }

private:
    const SourceLine& m_line;
    std::vector<std::string>& m_errors;
    std::string m_trace;
    std::vector<const Token*> m_tokens;
    std::vector<bool> m_used;
    bool m_failed = false;
};

// The block type and material tables by name.
class Names {
public:
    Names() {
        for (const BlockTypeRow& row : blockTypeTable())
            m_types[normalName(row.paletteName)] = row.id;
        for (int id = 1; id < 0x10000; ++id) {
            const std::string_view name = blockCatalogueIds().materialName(std::uint16_t(id));
            if (name.empty()) {
                if (id > 64)
                    break;
                continue;
            }
            m_materials[normalName(name)] = std::uint16_t(id);
        }
    }
    bool type(const std::string& text, std::uint16_t& out) const {
        long long n = 0;
        if (parseInteger(text, n)) {
            if (n < 0 || n > 0xFFFF || !blockCatalogueIds().hasBlockType(std::uint16_t(n)))
                return false;
            out = std::uint16_t(n);
            return true;
        }
        const auto it = m_types.find(normalName(text));
        if (it == m_types.end())
            return false;
        out = it->second;
        return true;
    }
    bool material(const std::string& text, std::uint16_t& out) const {
        if (text == "-") {
            out = 0;
            return true;
        }
        long long n = 0;
        if (parseInteger(text, n)) {
            if (n < 0 || n > 0xFFFF ||
                (n != 0 && blockCatalogueIds().materialName(std::uint16_t(n)).empty()))
                return false;
            out = std::uint16_t(n);
            return true;
        }
        const auto it = m_materials.find(normalName(text));
        if (it == m_materials.end())
            return false;
        out = it->second;
        return true;
    }

private:
    std::map<std::string, std::uint16_t> m_types;
    std::map<std::string, std::uint16_t> m_materials;
};

const Names& names() {
    static const Names table;
    return table;
}

bool isBumperType(std::uint16_t type) { return (type & 0xF000) == 0xA000; }
bool hasOwnMaterial(std::uint16_t type) {
    return type == kRailTargetType || isBumperType(type) || type >= 0x8000;
}

// Where a line came from, for messages after the line itself has been read.
struct Where {
    std::string file;
    int number = 0;
    std::string trace;
    std::string at(const std::string& text) const {
        return file + ":" + std::to_string(number) + ": error: " + text + trace;
    }
};

Where whereOf(const SourceLine& line, const std::string& trace = {}) {
    return Where{line.file, line.number, trace};
}

struct BlockRecord {
    Where where;
    std::string label;
    std::unique_ptr<LevelElement> element;
    bool explicitId = false;
    std::string linkLabel;
    std::string hutLabel;
    std::string groupLabel;
};

struct GroupRecord {
    Where where;
    std::string label;
    std::unique_ptr<ElementGroup> group;
    std::vector<std::string> members;
    std::string groupLabel;
    std::string linkLabel;
    bool explicitId = false;
    bool explicitBounds = false;
    Vec3 position;
    Vec3 extent;
};

struct PointRecord {
    Where where;
    Vec3 at;
    bool hasHeading = false;
    long long heading = 0;
    bool hasKind = false;
    long long kind = 0;
    long long tangent = PathPointList::kDefaultTangent;
};

struct CarRecord {
    Where where;
    float position = 0.0f;
    std::uint32_t direction = 0;
    std::vector<std::string> carries;
};

struct PathRecord {
    Where where;
    std::string label;
    bool hut = false;
    Vec3 position;
    std::uint32_t colourA = 0xFFFFFFFFu;
    std::uint32_t colourB = 0xFFFFFFFFu;
    long long endKind = 0;
    long long speed = 7;
    bool backAndForth = true;
    bool fixedOrientation = true;
    std::vector<PointRecord> points;
    std::vector<CarRecord> cars;
};

struct LevelRecord {
    Where where;
    int slot = 0;
    std::string name;
    int theme = kDefaultTheme;
    int backdrop = kDefaultBackdrop;
    bool previewAuto = false;
    bool previewGiven = false;
    int previewWidth = 0;
    int previewHeight = 0;
    std::vector<std::uint8_t> png;
    Where pngWhere;
    bool keepOrder = false;
    std::vector<BlockRecord> blocks;
    std::vector<GroupRecord> groups;
    std::vector<PathRecord> paths;
    int autoPrefix = 0;
    // Where each element of the built level was written, for messages about it.
    std::map<const LevelElement*, Where> elementWhere;
};

bool latin1Name(const std::string& text) { return text.size() <= std::size_t(kMaxNameLength); }

WideString widen(const std::string& text) {
    std::u16string wide;
    for (const char c : text)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return WideString(std::u16string_view(wide));
}

class Compiler {
public:
    Compiler(const CompileOptions& options, LevelSet& set, std::vector<std::string>& errors)
        : m_options(options), m_set(set), m_errors(errors) {}

    void run(const std::vector<SourceLine>& lines);

private:
    void error(const SourceLine& line, const std::string& text) {
        m_errors.push_back(sourceError(line, text));
    }
    void error(const Where& where, const std::string& text) { m_errors.push_back(where.at(text)); }

    void startPiece(const SourceLine& line);
    void collectLocals(PieceDef& piece);
    void startLevel(const SourceLine& line);
    void levelLine(const SourceLine& line);
    void placedLine(const SourceLine& line, const Placement& where);
    void blockLine(Args& args, const Placement& where);
    void groupLine(Args& args, const Placement& where);
    void placeLine(Args& args, const Placement& where);
    void pathLine(Args& args, bool hut);
    void pointLine(Args& args);
    void carLine(Args& args);
    void previewLine(Args& args);
    void pngLine(const SourceLine& line);
    void finishLevel();
    bool buildLevel(LevelRecord& record, Level& level);
    void checkRules();

public:
    void finishSet();

private:

    const CompileOptions& m_options;
    LevelSet& m_set;
    std::vector<std::string>& m_errors;

    int m_defaultTheme = kDefaultTheme;
    int m_defaultBackdrop = kDefaultBackdrop;
    bool m_haveSetName = false;
    bool m_ended = false;
    std::map<std::string, PieceDef> m_pieces;
    PieceDef* m_openPiece = nullptr;
    std::unique_ptr<LevelRecord> m_level;
    std::map<int, Where> m_slots;
    bool m_autoPreview[LevelSet::kSlotCount] = {};
    // Where each element id of each slot was written, for the rules' messages about elements.
    std::map<std::uint32_t, Where> m_elementWhere[LevelSet::kSlotCount];
    Where m_setWhere;
    // Labels of the level being read, for `on=` and duplicates.
    std::map<std::string, std::size_t> m_blockLabels;
    std::set<std::string> m_labels;
};

void Compiler::run(const std::vector<SourceLine>& lines) {
    for (const SourceLine& line : lines) {
        const Token& first = line.tokens.front();
        const std::string keyword = first.key.empty() && !first.quoted ? first.value : "";
        if (m_openPiece) {
            if (keyword == "end" && line.tokens.size() == 1) {
                collectLocals(*m_openPiece);
                m_openPiece = nullptr;
                continue;
            }
            if (keyword == "piece" || keyword == "level" || keyword == "set") {
                error(line, "\"" + keyword + "\" inside piece \"" + m_openPiece->name +
                                "\" (a piece ends with \"end\")");
                continue;
            }
            m_openPiece->body.push_back(line);
            continue;
        }
        if (m_ended) {
            error(line, "nothing may follow the set's \"end\"");
            break;
        }
        if (keyword == "level") {
            startLevel(line);
            continue;
        }
        if (keyword == "end" && line.tokens.size() == 1) {
            finishLevel();
            m_ended = true;
            continue;
        }
        if (m_level) {
            levelLine(line);
            continue;
        }
        Args args(line, 1, m_errors, "");
        if (keyword == "set") {
            std::string name;
            if (!args.quoted(name))
                args.error("set takes the set's name in quotes");
            else if (!latin1Name(name))
                args.error("the set's name is longer than 30 characters");
            m_set.name = widen(name);
            m_haveSetName = true;
            m_setWhere = whereOf(line);
        } else if (keyword == "theme" || keyword == "backdrop") {
            long long n = 0;
            const std::string text = args.word();
            if (!parseInteger(text, n) || n < 0 || n > (keyword == "theme" ? 9 : 15))
                args.error(keyword + " takes a number (theme 0-9, backdrop 0-15)");
            else
                (keyword == "theme" ? m_defaultTheme : m_defaultBackdrop) = int(n);
        } else if (keyword == "piece") {
            startPiece(line);
            continue;
        } else {
            args.error("\"" + (keyword.empty() ? first.key + "=" : keyword) +
                       "\" is not a line of a set (set, theme, backdrop, include, piece, level, "
                       "end)");
        }
        args.finish();
    }
    if (m_openPiece)
        error(m_openPiece->header, "piece \"" + m_openPiece->name + "\" has no \"end\"");
    else if (!m_ended && !lines.empty())
        error(lines.back(), "the set has no final \"end\"");
    if (!m_haveSetName && !lines.empty())
        error(lines.front(), "the source has no \"set\" line");
}

// The labels a piece's own lines define: blocks and groups, and the places it makes.
void Compiler::collectLocals(PieceDef& piece) {
    for (const SourceLine& line : piece.body) {
        const std::vector<Token>& t = line.tokens;
        const auto positional = [&t](std::size_t i) {
            return i < t.size() && t[i].key.empty() && !t[i].quoted && t[i].value != "floating" &&
                   t[i].value != "mirror" && t[i].value != "twin";
        };
        const std::string& keyword = t.front().value;
        if ((keyword == "block" || keyword == "group") && positional(1))
            piece.locals.insert(t[1].value);
        else if (keyword == "place" && positional(1) && positional(2))
            piece.locals.insert(t[2].value);
    }
}

void Compiler::startPiece(const SourceLine& line) {
    Args args(line, 1, m_errors, "");
    const std::string name = args.word();
    if (name.empty()) {
        args.error("piece takes a name");
        return;
    }
    if (m_pieces.count(name)) {
        args.error("piece \"" + name + "\" is defined twice");
        return;
    }
    PieceDef& piece = m_pieces[name];
    piece.name = name;
    piece.header = line;
    piece.params = args.remainingPairs();
    args.finish();
    m_openPiece = &piece;
}

void Compiler::startLevel(const SourceLine& line) {
    finishLevel();
    Args args(line, 1, m_errors, "");
    m_level = std::make_unique<LevelRecord>();
    m_level->where = whereOf(line);
    m_level->theme = m_defaultTheme;
    m_level->backdrop = m_defaultBackdrop;
    m_blockLabels.clear();
    m_labels.clear();
    long long slot = 0;
    const std::string slotText = args.word();
    if (!parseInteger(slotText, slot) || slot < 0 || slot >= LevelSet::kSlotCount) {
        args.error("level takes a slot 0-14 and a quoted name");
        slot = -1;
    }
    if (!args.quoted(m_level->name))
        args.error("level takes a slot 0-14 and a quoted name");
    else if (!latin1Name(m_level->name))
        args.error("the level's name is longer than 30 characters");
    args.value("id"); // the dump's note of the level id, which the file computes
    args.finish();
    m_level->slot = int(slot);
    if (slot >= 0) {
        const auto it = m_slots.find(int(slot));
        if (it != m_slots.end()) {
            args.error("slot " + std::to_string(slot) + " already holds the level of " +
                       it->second.file + ":" + std::to_string(it->second.number));
            m_level->slot = -1;
        } else {
            m_slots[int(slot)] = m_level->where;
        }
    }
}

void Compiler::levelLine(const SourceLine& line) {
    const Token& first = line.tokens.front();
    const std::string keyword = first.key.empty() && !first.quoted ? first.value : "";
    if (keyword == "png") {
        pngLine(line);
        return;
    }
    Args args(line, 1, m_errors, "");
    if (keyword == "theme" || keyword == "backdrop") {
        long long n = 0;
        const std::string text = args.word();
        if (!parseInteger(text, n) || n < 0 || n > (keyword == "theme" ? 9 : 15))
            args.error(keyword + " takes a number (theme 0-9, backdrop 0-15)");
        else
            (keyword == "theme" ? m_level->theme : m_level->backdrop) = int(n);
    } else if (keyword == "preview") {
        previewLine(args);
    } else if (keyword == "order") {
        if (!args.flag("kept"))
            args.error("order takes \"kept\"");
        m_level->keepOrder = true;
    } else if (keyword == "hut" || keyword == "rail") {
        pathLine(args, keyword == "hut");
    } else if (keyword == "point") {
        pointLine(args);
    } else if (keyword == "car") {
        carLine(args);
    } else if (keyword == "block" || keyword == "group" || keyword == "place") {
        placedLine(line, Placement{});
        return;
    } else {
        args.error("\"" + (keyword.empty() ? first.key + "=" : keyword) +
                   "\" is not a line of a level");
    }
    args.finish();
}

void Compiler::placedLine(const SourceLine& line, const Placement& where) {
    const Token& first = line.tokens.front();
    const std::string keyword = first.key.empty() && !first.quoted ? first.value : "";
    Args args(line, 1, m_errors, where.trace);
    if (keyword == "block")
        blockLine(args, where);
    else if (keyword == "group")
        groupLine(args, where);
    else if (keyword == "place")
        placeLine(args, where);
    else
        args.error("a piece holds only block, group and place lines");
    args.finish();
}

void Compiler::previewLine(Args& args) {
    if (args.flag("auto")) {
        m_level->previewAuto = true;
        return;
    }
    const std::string size = args.word();
    const std::vector<std::string> parts = splitList(size, 'x');
    long long w = 0;
    long long h = 0;
    if (parts.size() != 2 || !parseInteger(parts[0], w) || !parseInteger(parts[1], h) || w < 1 ||
        h < 1 || w > kMaxPreviewDimension || h > kMaxPreviewDimension) {
        args.error("preview takes \"auto\" or the picture's size WxH");
        return;
    }
    m_level->previewGiven = true;
    m_level->previewWidth = int(w);
    m_level->previewHeight = int(h);
}

void Compiler::pngLine(const SourceLine& line) {
    if (m_level->png.empty())
        m_level->pngWhere = whereOf(line);
    for (std::size_t i = 1; i < line.tokens.size(); ++i) {
        const Token& t = line.tokens[i];
        const auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0'
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                          : -1;
        };
        if (!t.key.empty() || t.quoted || t.value.size() % 2 != 0) {
            error(line, "png takes hex bytes");
            return;
        }
        for (std::size_t k = 0; k < t.value.size(); k += 2) {
            const int hi = digit(t.value[k]);
            const int lo = digit(t.value[k + 1]);
            if (hi < 0 || lo < 0) {
                error(line, "png takes hex bytes");
                return;
            }
            m_level->png.push_back(std::uint8_t(hi * 16 + lo));
        }
    }
}

void Compiler::blockLine(Args& args, const Placement& where) {
    BlockRecord record;
    record.where = whereOf(args.line(), where.trace);
    const std::string label = args.word({"floating"});
    record.label = where.label(label);
    auto e = std::make_unique<LevelElement>();
    e->type = 1;
    if (const std::string* t = args.value("type")) {
        if (!names().type(*t, e->type))
            args.error("\"" + *t + "\" is not a block type");
    }
    bool materialGiven = false;
    if (const std::string* m = args.value("material")) {
        materialGiven = true;
        if (!names().material(*m, e->material))
            args.error("\"" + *m + "\" is not a block material");
    }
    std::string materialNote;
    if (args.quoted(materialNote) && !args.failed()) {
        const std::string_view name = blockCatalogueIds().materialName(e->material);
        if (normalName(name) != normalName(materialNote))
            args.error("material " + std::to_string(e->material) + " is not \"" + materialNote +
                       "\"");
    }
    if (!materialGiven) {
        if (hasOwnMaterial(e->type))
            e->material = 0;
        else
            args.error("the block needs a material");
    }
    if (e->type == kRailTargetType && e->material != 0)
        args.error("a Rail Target has no material (material=-)");
    if (const std::string* n = args.value("n")) {
        const std::vector<std::string> parts = splitList(*n, 'x');
        long long c[3] = {0, 0, 0};
        bool ok = parts.size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i)
            ok = parseInteger(parts[i], c[i]) && c[i] >= 1 && c[i] <= kMaxBricksPerAxis;
        if (!ok)
            args.error("n=" + *n + " is not three brick counts AxBxC of 1-255");
        else {
            e->nx = std::int16_t(c[0]);
            e->ny = std::int16_t(c[1]);
            e->nz = std::int16_t(c[2]);
        }
    }
    args.vec3("size", e->brickSize);
    if (!(e->brickSize.x > 0.0f && e->brickSize.y > 0.0f && e->brickSize.z > 0.0f))
        args.error("a brick's size must be above 0 on every axis");
    e->extent = Vec3{e->brickSize.x * float(e->nx), e->brickSize.y * float(e->ny),
                     e->brickSize.z * float(e->nz)};
    args.vec3("extent", e->extent);
    Vec3 at;
    args.vec3("at", at);
    float heading = 0.0f;
    args.number("heading", heading);
    args.number("rowbase", e->rowBase);
    args.colour("tint", e->tint);
    const bool triangular = blockCatalogueIds().blockTypeSizeClass(e->type) == kSizeClassTriangle;
    e->position = where.map(at);
    e->setHeading(where.mapHeading(heading, triangular));
    if (const std::string* link = args.value("link"))
        record.linkLabel = where.reference(*link);
    if (const std::string* on = args.value("on")) {
        const std::string target = where.reference(*on);
        const auto it = m_blockLabels.find(target);
        if (it == m_blockLabels.end()) {
            args.error("on=" + *on + " names no block before this one");
        } else {
            // Offsets are turned with the frame but measured from the block below.
            const LevelElement& below = *m_level->blocks[it->second].element;
            const Vec3 zero = where.map(Vec3{});
            const Vec3 turned = where.map(Vec3{at.x, 0.0f, at.z});
            e->position.x = tidy(below.position.x + turned.x - zero.x);
            e->position.z = tidy(below.position.z + turned.z - zero.z);
            e->position.y = tidy(below.position.y + below.extent.y + at.y);
            if (!record.linkLabel.empty())
                args.error("a block stands on one element: give on= or link=, not both");
            record.linkLabel = target;
        }
    }
    if (const std::string* hut = args.value("hut"))
        record.hutLabel = *hut;
    if (args.flag("floating"))
        e->flags = 1;
    long long flags = 0;
    if (args.integer("flags", 0, 255, flags))
        e->flags = std::uint32_t(flags);
    if (const std::string* group = args.value("group"))
        record.groupLabel = where.reference(*group);
    if (!record.hutLabel.empty() && e->type != kRailTargetType)
        args.error("only a Rail Target locks a hut (hut=)");
    if (e->type == kRailTargetType && record.hutLabel.empty())
        args.error("a Rail Target must lock a hut (hut=LABEL)");
    if (!record.label.empty()) {
        if (m_labels.count(record.label))
            args.error("label \"" + record.label + "\" is used twice");
        m_labels.insert(record.label);
        m_blockLabels[record.label] = m_level->blocks.size();
        if (!where.placed() && record.label.size() > 1 && record.label[0] == 'e' &&
            std::all_of(record.label.begin() + 1, record.label.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            long long id = 0;
            if (parseInteger(record.label.substr(1), id) && id > 0 && id <= 0xFFFFFFFFLL) {
                e->id = std::uint32_t(id);
                record.explicitId = true;
            }
        }
    }
    record.element = std::move(e);
    m_level->blocks.push_back(std::move(record));
}

void Compiler::groupLine(Args& args, const Placement& where) {
    GroupRecord record;
    record.where = whereOf(args.line(), where.trace);
    record.label = where.label(args.word({"floating"}));
    auto g = std::make_unique<ElementGroup>(32);
    long long id = 0;
    if (args.integer("id", 1, 0xFFFFFFFFLL, id)) {
        g->id = std::uint32_t(id);
        record.explicitId = true;
    }
    const bool hasAt = args.vec3("at", record.position);
    const bool hasExtent = args.vec3("extent", record.extent);
    if (hasAt != hasExtent)
        args.error("a group's box takes both at= and extent=, or neither");
    record.explicitBounds = hasAt && hasExtent;
    record.position = where.map(record.position);
    float heading = 0.0f;
    args.number("heading", heading);
    g->setHeading(where.mapHeading(heading, false));
    if (const std::string* n = args.value("n")) {
        const std::vector<std::string> parts = splitList(*n, 'x');
        long long c[3] = {0, 0, 0};
        bool ok = parts.size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i)
            ok = parseInteger(parts[i], c[i]) && c[i] >= 0 && c[i] <= 0xFFFF;
        if (!ok)
            args.error("n=" + *n + " is not three counts AxBxC");
        else {
            g->nx = std::int16_t(c[0]);
            g->ny = std::int16_t(c[1]);
            g->nz = std::int16_t(c[2]);
        }
    }
    args.vec3("size", g->brickSize);
    args.number("rowbase", g->rowBase);
    args.colour("tint", g->tint);
    if (const std::string* link = args.value("link"))
        record.linkLabel = where.reference(*link);
    if (args.flag("floating"))
        g->flags = 1;
    long long flags = 0;
    if (args.integer("flags", 0, 255, flags))
        g->flags = std::uint32_t(flags);
    if (const std::string* group = args.value("group"))
        record.groupLabel = where.reference(*group);
    if (const std::string* members = args.value("members")) {
        if (!members->empty())
            for (const std::string& m : splitList(*members, ','))
                record.members.push_back(where.reference(m));
    } else {
        args.error("a group lists its members (members=a,b,...)");
    }
    if (!record.label.empty()) {
        if (m_labels.count(record.label))
            args.error("label \"" + record.label + "\" is used twice");
        m_labels.insert(record.label);
    }
    record.group = std::move(g);
    m_level->groups.push_back(std::move(record));
}

void Compiler::placeLine(Args& args, const Placement& where) {
    const std::string name = args.word({"mirror", "twin"});
    const auto it = m_pieces.find(name);
    if (it == m_pieces.end()) {
        args.error(name.empty() ? "place takes a piece's name" : "no piece is called \"" + name +
                                                                   "\"");
        args.finish();
        return;
    }
    const PieceDef& piece = it->second;
    if (where.depth >= kMaxPlaceDepth) {
        args.error("pieces place each other too deep");
        return;
    }
    const std::string label = args.word({"mirror", "twin"});
    Vec3 at;
    args.vec3("at", at);
    float heading = 0.0f;
    args.number("heading", heading);
    const bool mirror = args.flag("mirror");
    const bool twin = args.flag("twin");
    long long count = 1;
    args.integer("count", 1, kMaxPlaceCount, count);
    Vec3 step;
    args.vec3("step", step);
    float turn = 0.0f;
    args.number("turn", turn);
    std::map<std::string, std::string> params(piece.params.begin(), piece.params.end());
    for (const auto& [key, value] : args.remainingPairs()) {
        if (!params.count(key)) {
            args.error("piece \"" + name + "\" has no parameter \"" + key + "\"");
            continue;
        }
        params[key] = value;
    }
    if (args.failed())
        return;
    // Longest names first, so that $ab is not read as $a followed by b.
    std::vector<std::pair<std::string, std::string>> substitutions(params.begin(), params.end());
    std::sort(substitutions.begin(), substitutions.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const auto substitute = [&](std::string text, const SourceLine& from, bool& bad) {
        for (const auto& [key, value] : substitutions) {
            const std::string mark = "$" + key;
            for (std::size_t p = text.find(mark); p != std::string::npos;
                 p = text.find(mark, p + value.size()))
                text.replace(p, mark.size(), value);
        }
        if (text.find('$') != std::string::npos && !bad) {
            bad = true;
            error(from, "\"" + text + "\" names a parameter that piece \"" + name + "\" lacks");
        }
        return text;
    };
    std::vector<SourceLine> body = piece.body;
    bool bad = false;
    for (SourceLine& line : body)
        for (Token& t : line.tokens)
            t.value = substitute(t.value, line, bad);
    if (bad)
        return;

    const std::string base =
        label.empty() ? "_" + std::to_string(m_level->autoPrefix++) : where.label(label);
    for (int copy = 0; copy < (twin ? 2 : 1); ++copy) {
        for (long long i = 0; i < count; ++i) {
            Placement inner;
            const Vec3 local{at.x + step.x * float(i), at.y + step.y * float(i),
                             at.z + step.z * float(i)};
            const float localHeading = heading + turn * float(i);
            inner.origin = where.map(local);
            inner.heading = where.mapHeading(localHeading, false);
            inner.mirror = where.mirror != mirror;
            if (!where.placed()) {
                inner.origin = local;
                inner.heading = normalHeading(localHeading);
            }
            if (copy == 1) {
                inner.origin.x = tidy(-inner.origin.x);
                inner.heading = normalHeading(-inner.heading);
                inner.mirror = !inner.mirror;
            }
            inner.prefix = base + (count > 1 ? "_" + std::to_string(i) : "") +
                           (copy == 1 ? "_m" : "") + ".";
            inner.locals = &piece.locals;
            inner.depth = where.depth + 1;
            inner.trace = " (in piece \"" + name + "\" placed at " + args.line().file + ":" +
                          std::to_string(args.line().number) + ")" + where.trace;
            for (const SourceLine& line : body)
                placedLine(line, inner);
        }
    }
}

void Compiler::pathLine(Args& args, bool hut) {
    PathRecord record;
    record.where = whereOf(args.line());
    record.hut = hut;
    record.label = args.word();
    if (!record.label.empty()) {
        if (m_labels.count(record.label))
            args.error("label \"" + record.label + "\" is used twice");
        m_labels.insert(record.label);
    }
    args.vec3("at", record.position);
    if (hut) {
        if (const std::string* colours = args.value("colours")) {
            const std::vector<std::string> parts = splitList(*colours, ',');
            if (parts.size() != 2 || !parseHex32(parts[0], record.colourA) ||
                !parseHex32(parts[1], record.colourB))
                args.error("colours= takes two colours AARRGGBB,AARRGGBB");
        }
        args.integer("end", 0, Hut::kMaxEndKind, record.endKind);
    } else {
        args.integer("speed", 0, 15, record.speed);
        if (const std::string* mode = args.value("mode")) {
            if (*mode == "bounce" || *mode == "wrap")
                record.backAndForth = *mode == "bounce";
            else
                args.error("mode= is bounce or wrap");
        }
        if (const std::string* carry = args.value("carry")) {
            if (*carry == "fixed" || *carry == "turn")
                record.fixedOrientation = *carry == "fixed";
            else
                args.error("carry= is fixed or turn");
        }
    }
    m_level->paths.push_back(std::move(record));
}

void Compiler::pointLine(Args& args) {
    if (m_level->paths.empty()) {
        args.error("a point belongs to a hut or a rail");
        return;
    }
    PathRecord& path = m_level->paths.back();
    PointRecord point;
    point.where = whereOf(args.line());
    const std::string text = args.word();
    if (!parseVec3(text, point.at))
        args.error("point takes its place x,y,z");
    point.hasHeading = args.integer("heading", -32768, 32767, point.heading);
    point.hasKind = args.integer("kind", 0, 255, point.kind);
    args.integer("tangent", 0, 255, point.tangent);
    if (path.points.size() >= std::size_t(PathPointList::kMaxPoints))
        args.error("a path holds at most 32 points");
    else
        path.points.push_back(point);
}

void Compiler::carLine(Args& args) {
    if (m_level->paths.empty() || m_level->paths.back().hut) {
        args.error("a car belongs to a rail");
        return;
    }
    CarRecord car;
    car.where = whereOf(args.line());
    args.number("pos", car.position);
    if (const std::string* dir = args.value("dir")) {
        if (*dir == "fwd" || *dir == "back")
            car.direction = *dir == "back" ? 1u : 0u;
        else
            args.error("dir= is fwd or back");
    }
    if (const std::string* carries = args.value("carries")) {
        if (!carries->empty())
            car.carries = splitList(*carries, ',');
    }
    m_level->paths.back().cars.push_back(std::move(car));
}

// Heading of the path at point i when the source leaves it out: along the chord to the next
// point (from the previous one at the last point), in whole degrees 0..359, 0 along +z and 90
// along +x.
std::int16_t defaultHeading(const std::vector<PointRecord>& points, std::size_t i) {
    const std::size_t from = i + 1 < points.size() ? i : i - 1;
    const Vec3 d = vec3Sub(points[from + 1].at, points[from].at);
    if (d.x == 0.0f && d.z == 0.0f)
        return 0;
    long h = std::lround(std::atan2(double(d.x), double(d.z)) * 180.0 / 3.14159265358979323846);
    h %= 360;
    if (h < 0)
        h += 360;
    return std::int16_t(h);
}

bool Compiler::buildLevel(LevelRecord& record, Level& level) {
    const std::size_t errorsBefore = m_errors.size();
    level.setName(widen(record.name).c_str());
    level.setTheme(record.theme);
    level.setBackdrop(record.backdrop);
    level.loaded = true;

    // The element list: in height order, ties (and everything, with "order kept") as written.
    std::vector<BlockRecord*> order;
    for (BlockRecord& b : record.blocks)
        order.push_back(&b);
    if (!record.keepOrder)
        std::stable_sort(order.begin(), order.end(), [](const BlockRecord* a, const BlockRecord* b) {
            return a->element->position.y < b->element->position.y;
        });
    std::uint32_t nextId = 1;
    std::set<std::uint32_t> ids;
    for (const BlockRecord* b : order)
        if (b->explicitId) {
            if (!ids.insert(b->element->id).second)
                error(b->where, "element id " + std::to_string(b->element->id) + " is used twice");
            nextId = std::max(nextId, b->element->id + 1);
        }
    for (BlockRecord* b : order)
        if (!b->explicitId)
            b->element->id = nextId++;
    std::map<std::string, LevelElement*> byLabel;
    for (BlockRecord* b : order)
        if (!b->label.empty())
            byLabel[b->label] = b->element.get();

    // Huts and rails are numbered by their order; Rail Targets name their hut.
    std::map<std::string, int> hutNumbers;
    int hutNumber = 0;
    for (const PathRecord& p : record.paths)
        if (p.hut) {
            ++hutNumber;
            hutNumbers["h" + std::to_string(hutNumber)] = hutNumber;
            if (!p.label.empty())
                hutNumbers[p.label] = hutNumber;
        }
    for (BlockRecord* b : order) {
        LevelElement& e = *b->element;
        if (!b->linkLabel.empty()) {
            const auto it = byLabel.find(b->linkLabel);
            long long n = 0;
            if (it != byLabel.end())
                e.link = it->second->id;
            else if (b->linkLabel.size() > 1 && b->linkLabel[0] == 'e' &&
                     parseInteger(b->linkLabel.substr(1), n) && n > 0 && n <= 0xFFFFFFFFLL)
                e.link = std::uint32_t(n); // a dumped link that names no element
            else
                error(b->where, "link=" + b->linkLabel + " names no block");
        }
        if (!b->hutLabel.empty()) {
            const auto it = hutNumbers.find(b->hutLabel);
            if (it == hutNumbers.end())
                error(b->where, "hut=" + b->hutLabel + " names no hut of the level");
            else if (it->second > 255)
                error(b->where, "a Rail Target locks one of the first 255 huts");
            else
                e.hutLink = std::uint8_t(it->second);
        }
    }
    for (BlockRecord* b : order) {
        record.elementWhere[b->element.get()] = b->where;
        level.append(std::move(b->element));
    }

    // Groups in the order written; members by label (groups also by their number g<n>).
    std::map<std::string, ElementGroup*> groupsByLabel;
    int groupNumber = 0;
    for (GroupRecord& g : record.groups) {
        ++groupNumber;
        groupsByLabel["g" + std::to_string(groupNumber)] = g.group.get();
        if (!g.label.empty())
            groupsByLabel[g.label] = g.group.get();
    }
    std::uint32_t nextGroupId = nextId;
    for (GroupRecord& g : record.groups)
        if (g.explicitId)
            nextGroupId = std::max(nextGroupId, g.group->id + 1);
    for (GroupRecord& g : record.groups) {
        if (!g.explicitId)
            g.group->id = nextGroupId++;
        ElementGroup* group = g.group.get();
        for (const std::string& m : g.members) {
            LevelElement* member = nullptr;
            const auto e = byLabel.find(m);
            const auto sub = groupsByLabel.find(m);
            if (e != byLabel.end())
                member = e->second;
            else if (sub != groupsByLabel.end())
                member = sub->second;
            if (!member) {
                error(g.where, "member " + m + " names no block or group");
                continue;
            }
            if (member == group || member->parent) {
                error(g.where, "member " + m + " already belongs to a group");
                continue;
            }
            member->parent = group;
            group->children.push_back(member);
        }
        if (group->childCount() > group->capacity())
            group->reserve(group->childCount());
    }
    // The dump's group= notes must agree with the members.
    const auto checkParent = [&](const Where& where, const LevelElement* e,
                                 const std::string& label) {
        if (label.empty())
            return;
        const auto it = groupsByLabel.find(label);
        if (it == groupsByLabel.end() || e->parent != it->second)
            error(where, "group=" + label + " does not list this one as a member");
    };
    for (BlockRecord* b : order)
        checkParent(b->where, byLabel.count(b->label) ? byLabel[b->label] : nullptr, b->groupLabel);
    for (GroupRecord& g : record.groups) {
        checkParent(g.where, g.group.get(), g.groupLabel);
        if (!g.linkLabel.empty()) {
            const auto it = byLabel.find(g.linkLabel);
            if (it == byLabel.end())
                error(g.where, "link=" + g.linkLabel + " names no block");
            else
                g.group->link = it->second->id;
        }
    }
    for (GroupRecord& g : record.groups)
        if (!g.explicitBounds && !g.group->parent)
            g.group->updateBounds();
    for (GroupRecord& g : record.groups) {
        if (g.explicitBounds) {
            g.group->position = g.position;
            g.group->extent = g.extent;
        }
        g.group->storeRelativeTransform();
    }
    for (GroupRecord& g : record.groups) {
        if (g.group->childCount() == 0)
            error(g.where, "the group has no members");
        level.append(std::move(g.group));
    }

    // Huts and rails.
    for (PathRecord& p : record.paths) {
        if (p.points.size() < 2) {
            error(p.where, std::string(p.hut ? "a hut" : "a rail") + " needs at least 2 points");
            continue;
        }
        PathPointList path;
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            const PointRecord& src = p.points[i];
            PathPoint& pt = path.points[i];
            pt.x = src.at.x;
            pt.y = src.at.y;
            pt.z = src.at.z;
            pt.heading = src.hasHeading ? std::int16_t(src.heading) : defaultHeading(p.points, i);
            pt.kind = std::uint8_t(src.kind);
            pt.tangent = std::uint8_t(src.tangent);
        }
        path.count = int(p.points.size());
        path.segments = path.count - 1;
        if (p.hut) {
            auto hut = std::make_unique<Hut>();
            hut->position = p.position;
            hut->colourA = p.colourA;
            hut->colourB = p.colourB;
            hut->endKind = std::uint8_t(p.endKind);
            if (!p.points.back().hasKind)
                path.points[path.count - 1].kind = hut->endKind;
            hut->path = path;
            level.addHut(std::move(hut));
            continue;
        }
        auto rail = std::make_unique<Rail>();
        rail->position = p.position;
        rail->path = path;
        rail->speed = std::uint32_t(p.speed);
        rail->backAndForth = p.backAndForth;
        rail->fixedOrientation = p.fixedOrientation;
        for (const CarRecord& c : p.cars) {
            RailCar* car = rail->addCar();
            car->position = c.position;
            car->direction = c.direction;
            for (const std::string& label : c.carries) {
                LevelElement* carried = nullptr;
                const auto e = byLabel.find(label);
                const auto g = groupsByLabel.find(label);
                if (e != byLabel.end())
                    carried = e->second;
                else if (g != groupsByLabel.end())
                    carried = g->second;
                if (!carried)
                    error(c.where, "carries=" + label + " names no block or group");
                else if (car->carries(carried))
                    error(c.where, label + " is carried twice by the car");
                else
                    car->attach(carried);
            }
        }
        level.addRail(std::move(rail));
    }
    return m_errors.size() == errorsBefore;
}

// The rules of a built-in set: a problem about an element is reported where the element was
// written, any other problem at the level it names (or the set's line).
void Compiler::checkRules() {
    const std::vector<std::string> problems = checkBuiltInLevelSet(m_set, m_options.bank);
    for (const std::string& problem : problems) {
        long long slot = -1;
        const std::size_t colon = problem.find(':');
        if (problem.rfind("slot ", 0) != 0 || colon == std::string::npos ||
            !parseInteger(problem.substr(5, colon - 5), slot) || !m_slots.count(int(slot))) {
            m_errors.push_back(m_setWhere.at(problem));
            continue;
        }
        const Where* where = &m_slots[int(slot)];
        const std::size_t mark = problem.find("element e", colon);
        if (mark != std::string::npos) {
            std::size_t end = mark + 9;
            while (end < problem.size() && problem[end] >= '0' && problem[end] <= '9')
                ++end;
            long long id = 0;
            if (parseInteger(problem.substr(mark + 9, end - mark - 9), id)) {
                const auto it = m_elementWhere[slot].find(std::uint32_t(id));
                if (it != m_elementWhere[slot].end())
                    where = &it->second;
            }
        }
        error(*where, problem);
    }
}

void Compiler::finishLevel() {
    if (!m_level)
        return;
    std::unique_ptr<LevelRecord> record = std::move(m_level);
    auto level = std::make_unique<Level>();
    if (buildLevel(*record, *level) && record->slot >= 0)
        for (const auto& [element, where] : record->elementWhere)
            m_elementWhere[record->slot][element->id] = where;

    if (record->previewAuto && !record->png.empty())
        error(record->where, "the level gives its preview twice (auto and png)");
    if (!record->png.empty()) {
        PixelImage image;
        if (!image.loadPngMemory(record->png.data(), record->png.size()))
            error(record->pngWhere, "the png bytes are not a picture");
        else if (record->previewGiven && (image.width != record->previewWidth ||
                                          image.height != record->previewHeight))
            error(record->pngWhere, "the picture is " + std::to_string(image.width) + "x" +
                                        std::to_string(image.height) + ", not the preview's " +
                                        std::to_string(record->previewWidth) + "x" +
                                        std::to_string(record->previewHeight));
        else
            level->preview = std::move(image);
    } else if (!record->previewAuto) {
        error(record->where, "the level has no preview (preview auto, or its png bytes)");
    } else if (!m_options.previews) {
        error(record->where, "preview auto needs the preview painter (levelc --data DIR)");
    }
    if (record->slot < 0)
        return;
    m_autoPreview[record->slot] = record->previewAuto;
    m_set.setLevelAt(record->slot, std::move(level));
}

// Once the whole set has read cleanly: the levels' sizes, the built-in rules, then the pictures.
void Compiler::finishSet() {
    if (!m_errors.empty())
        return;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        Level* level = m_set.levelAt(slot);
        if (!level)
            continue;
        if (m_autoPreview[slot]) {
            // The size test needs a picture of the final size; any will do until it is drawn.
            level->preview.width = kPreviewSizeWidth;
            level->preview.height = kPreviewSizeHeight;
            level->preview.pixels = std::make_unique<std::uint32_t[]>(
                std::size_t(kPreviewSizeWidth) * std::size_t(kPreviewSizeHeight));
        }
        std::vector<std::uint8_t> buffer(std::size_t(kMaxLevelBody) + 8);
        MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
        stream.useBigEndian();
        try {
            level->write(stream);
        } catch (const IOException&) {
            error(m_slots[slot], "the level does not fit the 65535 bytes a level may take");
        }
    }
    if (m_options.bank != -2)
        checkRules();
    if (!m_errors.empty())
        return;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        Level* level = m_set.levelAt(slot);
        if (!level || !m_autoPreview[slot])
            continue;
        std::string problem;
        if (!m_options.previews->paint(*level, problem)) {
            error(m_slots[slot], "the preview cannot be drawn: " + problem);
            continue;
        }
        // The drawn picture may compress less well than the stand-in: measure again.
        std::vector<std::uint8_t> buffer(std::size_t(kMaxLevelBody) + 8);
        MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
        stream.useBigEndian();
        try {
            level->write(stream);
        } catch (const IOException&) {
            error(m_slots[slot], "with its preview the level does not fit the 65535 bytes a "
                                 "level may take");
        }
    }
}

bool compileLines(const std::vector<SourceLine>& lines, const CompileOptions& options,
                  LevelSet& set, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    Compiler compiler(options, set, errors);
    compiler.run(lines);
    if (errors.size() == before)
        compiler.finishSet();
    return errors.size() == before;
}

} // namespace

bool compileLevelText(const std::string& fileName, const std::string& text,
                      const CompileOptions& options, LevelSet& set,
                      std::vector<std::string>& errors) {
    set.clear();
    set.name.assign(u"");
    const std::size_t before = errors.size();
    std::vector<SourceLine> lines;
    readSourceLines(fileName, text, lines, errors);
    if (errors.size() != before)
        return false;
    return compileLines(lines, options, set, errors);
}

bool compileLevelSource(const std::string& path, const CompileOptions& options, LevelSet& set,
                        std::vector<std::string>& errors) {
    set.clear();
    set.name.assign(u"");
    const std::size_t before = errors.size();
    std::vector<SourceLine> lines;
    if (!readSourceFile(path, lines, errors) || errors.size() != before)
        return false;
    return compileLines(lines, options, set, errors);
}

} // namespace levelc
