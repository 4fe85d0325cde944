#pragma once

// The level compiler's private parts, shared by LevelSource.cpp (reading the lines) and
// LevelSource_build.cpp (building the levels and checking the set).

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

namespace levelc::detail {

constexpr int kMaxPlaceDepth = 8;
constexpr int kMaxPlaceCount = 64;
// The size of the picture the level grid shows.
constexpr int kPreviewSizeWidth = 128;
constexpr int kPreviewSizeHeight = 92;

// Names compared without case, spaces or punctuation: "Wedge (Up)" is "wedgeup".
inline std::string normalName(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

inline bool parseFloat(const std::string& text, float& out) {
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

inline bool parseInteger(const std::string& text, long long& out) {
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

inline bool parseHex32(const std::string& text, std::uint32_t& out) {
    if (text.empty() || text.size() > 8)
        return false;
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}

inline std::vector<std::string> splitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find(separator, start);
        parts.push_back(
            text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    return parts;
}

inline bool parseVec3(const std::string& text, Vec3& out) {
    const std::vector<std::string> parts = splitList(text, ',');
    return parts.size() == 3 && parseFloat(parts[0], out.x) && parseFloat(parts[1], out.y) &&
           parseFloat(parts[2], out.z);
}

// Rounds a placed coordinate to a thousandth, so that turned pieces keep tidy numbers.
inline float tidy(float value) {
    const float r = std::round(value * 1000.0f) / 1000.0f;
    return r == 0.0f ? 0.0f : r;
}

inline float normalHeading(float degrees) {
    float h = std::fmod(degrees, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return tidy(h) >= 360.0f ? 0.0f : tidy(h);
}

// Exact cosine and sine for multiples of 90 degrees.
inline void headingCosSin(float degrees, float& c, float& s) {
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
    std::string prefix;                            // "" at level scope, else "label."
    const std::set<std::string>* locals = nullptr; // labels the piece defines
    std::string trace;                             // " (placed at file:line ...)"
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
    // The value of key read by parse into out; false when the key is absent or (with an error
    // saying that it is not `what`) when the value does not parse.
    template <class T, class Parse>
    bool parsed(const char* key, T& out, Parse parse, const std::string& what) {
        const std::string* v = value(key);
        if (!v)
            return false;
        if (!parse(*v, out)) {
            error(std::string(key) + "=" + *v + " is not " + what);
            return false;
        }
        return true;
    }
    bool number(const char* key, float& out) { return parsed(key, out, parseFloat, "a number"); }
    bool integer(const char* key, long long low, long long high, long long& out) {
        return parsed(
            key, out,
            [low, high](const std::string& text, long long& n) {
                return parseInteger(text, n) && n >= low && n <= high;
            },
            "a whole number in " + std::to_string(low) + ".." + std::to_string(high));
    }
    bool vec3(const char* key, Vec3& out) {
        return parsed(key, out, parseVec3, "three numbers x,y,z");
    }
    bool colour(const char* key, std::uint32_t& out) {
        return parsed(key, out, parseHex32, "a colour AARRGGBB");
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

inline const Names& names() {
    static const Names table;
    return table;
}

inline bool isBumperType(std::uint16_t type) {
    return (type & 0xF000) == 0xA000;
}
inline bool hasOwnMaterial(std::uint16_t type) {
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

inline Where whereOf(const SourceLine& line, const std::string& trace = {}) {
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
    std::string name;        // as written, for messages
    std::u16string wideName; // as stored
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

// A name as written (UTF-8) in the 8-bit characters that level-set files store: false for text
// that is not UTF-8 or holds a character beyond U+00FF.
inline bool latin1Name(const std::string& text, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(char16_t(c));
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            out.push_back(char16_t((c & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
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

} // namespace levelc::detail
