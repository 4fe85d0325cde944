/*
 * Turns a level set into line-based text and checks a built-in set against its shipping rules. The
 * text side walks each level's linked lists and appends to one string, with small helpers
 * formatting numbers, labels and optional fields. The checking side walks the same lists and
 * collects messages without stopping at the first problem. Both number huts and rails from 1 in
 * list order, so a label in a message can be found in the text.
 */
#include "level/LevelSetText.h"

#include "level/BlockIds.h"
#include "level/LevelFile.h"
#include "level/LevelSet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

// Without a precision argument, to_chars writes the shortest digits that read back to the same
// float, whatever the locale. It adds no terminating zero, so the string must end at result.ptr.
std::string textNumber(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string textVec3(const Vec3& v) {
    std::string out = textNumber(v.x);
    out += ',';
    out += textNumber(v.y);
    out += ',';
    out += textNumber(v.z);
    return out;
}

// The digit count is a minimum width: 0x2A with 4 digits gives 002A, while a value that needs more
// digits is printed in full.
std::string textHex(std::uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%0*X", digits, value);
    return buffer;
}

namespace {

// Quotes and backslashes get a backslash, and anything outside printable ASCII becomes a two-digit
// hex escape of its low byte, so 0xE9 prints as \xE9. The result stays on one line whatever the
// name holds.
std::string quoted(const WideString& text) {
    std::string out = "\"";
    for (const char16_t c : text.view()) {
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02X", unsigned(c & 0xFF));
            out += buffer;
        }
    }
    return out + "\"";
}

// Types from 0x1000 up are printed in hex and smaller ones in decimal: 12 stays 12, and 0xA001
// becomes 0xA001 rather than 40961.
std::string typeId(std::uint16_t type) {
    return type >= 0x1000 ? "0x" + textHex(type, 4) : std::to_string(type);
}

std::string groupLabel(const Level& level, const LevelElement* group) {
    return "g" + std::to_string(level.groupIndex(group));
}

// Groups are labelled by list position and elements by stored id, so both the members of a group
// and the load of a car must get their labels here to match the lines that define them.
std::string memberLabel(const Level& level, const LevelElement* e) {
    return e->isGroup() ? groupLabel(level, e) : "e" + std::to_string(e->id);
}

// A float field worth printing: anything but +0 (so -0 survives the text form too).
bool notZero(float value) { return value != 0.0f || std::signbit(value); }

bool isUnit(const Vec3& v) { return v.x == 1.0f && v.y == 1.0f && v.z == 1.0f; }

std::string counts(const LevelElement& e) {
    return std::to_string(e.nx) + "x" + std::to_string(e.ny) + "x" + std::to_string(e.nz);
}

// The fields elements and groups share, from heading to the parent group.
void appendCommon(std::string& out, const Level& level, const LevelElement& e) {
    if (notZero(e.heading))
        out += " heading=" + textNumber(e.heading);
    if (notZero(e.rowBase))
        out += " rowbase=" + textNumber(e.rowBase);
    if (e.tint != kElementNoTint)
        out += " tint=" + textHex(e.tint, 8);
    if (e.link)
        out += " link=e" + std::to_string(e.link);
    // Only the exact value 1 has a word. Any other non-zero value is printed whole, so 3 gives
    // flags=3 and no bit is lost.
    if (e.flags == 1)
        out += " floating";
    else if (e.flags)
        out += " flags=" + std::to_string(e.flags);
    if (e.parent)
        out += " group=" + groupLabel(level, e.parent);
}

void appendElement(std::string& out, const Level& level, const LevelElement& e) {
    out += "  block e" + std::to_string(e.id) + " type=" + typeId(e.type);
    out += " material=" + std::to_string(e.material);
    // The number before it already identifies the material; the name is an addition for the
    // reader, left out when the catalogue has none.
    const std::string_view materialName = blockCatalogueIds().materialName(e.material);
    if (!materialName.empty())
        out += " \"" + std::string(materialName) + "\"";
    out += " n=" + counts(e);
    out += " size=" + textVec3(e.brickSize) + " extent=" + textVec3(e.extent) +
           " at=" + textVec3(e.position);
    if (e.hutLink)
        out += " hut=h" + std::to_string(e.hutLink);
    appendCommon(out, level, e);
    out += "\n";
}

void appendGroup(std::string& out, const Level& level, const ElementGroup& g) {
    out += "  group " + groupLabel(level, &g) + " id=" + std::to_string(g.id) +
           " at=" + textVec3(g.position) + " extent=" + textVec3(g.extent);
    // Groups print their counts and brick size only when these differ from 1, whereas block lines
    // always carry both.
    if (g.nx != 1 || g.ny != 1 || g.nz != 1)
        out += " n=" + counts(g);
    if (!isUnit(g.brickSize))
        out += " size=" + textVec3(g.brickSize);
    appendCommon(out, level, g);
    out += " members=";
    for (std::size_t i = 0; i < g.children.size(); ++i) {
        if (i)
            out += ',';
        out += memberLabel(level, g.children[i]);
    }
    out += "\n";
}

void appendPoints(std::string& out, const PathPointList& path, bool hut) {
    for (int i = 0; i < path.count; ++i) {
        const PathPoint& p = path.points[i];
        out += "    point " + textVec3(p.vec()) + " heading=" + std::to_string(p.heading);
        // Huts and rails swap which field is optional. A hut point always shows its kind and drops
        // a default tangent; a rail point always shows its tangent and drops a zero kind.
        if (hut) {
            out += " kind=" + std::to_string(p.kind);
            if (p.tangent != PathPointList::kDefaultTangent)
                out += " tangent=" + std::to_string(p.tangent);
        } else {
            out += " tangent=" + std::to_string(p.tangent);
            if (p.kind)
                out += " kind=" + std::to_string(p.kind);
        }
        out += "\n";
    }
}

// The preview's PNG as lines of hex bytes, so that the text names every byte of the level.
void appendPreviewBytes(std::string& out, const PixelImage& preview) {
    // The bytes come from encoding the image anew. An image that cannot be encoded gives an empty
    // vector and so no png lines.
    const std::vector<std::uint8_t> png = encodePreviewPng(preview);
    constexpr std::size_t kPerLine = 64;
    // Each line holds up to 64 bytes: 150 bytes make lines of 64, 64 and 22.
    for (std::size_t at = 0; at < png.size(); at += kPerLine) {
        out += "  png ";
        for (std::size_t i = at; i < std::min(png.size(), at + kPerLine); ++i)
            out += textHex(png[i], 2);
        out += "\n";
    }
}

// True when the element list is not in ascending order of bottom height (a floating element may
// stand in front of a lower one): the text then says so, and the order is kept as listed.
bool outOfHeightOrder(const Level& level) {
    // Comparing neighbours is enough, since a list with no falling step is ascending throughout.
    // Equal heights count as ordered, and bottoms of 0, 2, 1 do not.
    for (const LevelElement* e = level.elements; e && e->next; e = e->next)
        if (e->next->position.y < e->position.y)
            return true;
    return false;
}

// Breakable: a material that breaks, or no block material on a type outside the bumper family.
bool isBreakable(const LevelElement& e) {
    // Types 0xA000 to 0xAFFF are ruled out before the material is looked at, so even a breakable
    // material does not make them count.
    if ((e.type & 0xF000) == 0xA000)
        return false;
    if (e.material == 0)
        return true;
    // Materials 41, 42 and 43 are the ones that do not break.
    return e.material < 41 || e.material > 43;
}

// Appends to the caller's list and carries on after each finding, so one run reports everything
// wrong with the level.
void checkLevel(const Level& level, int slot, std::vector<std::string>& problems) {
    const std::string where = "slot " + std::to_string(slot) + ": ";
    const auto problem = [&](const std::string& text) { problems.push_back(where + text); };
    if (level.backdrop > 6)
        problem("backdrop " + std::to_string(level.backdrop) + " draws nothing (0-6)");
    // Gathered over the whole element list: a single breakable element satisfies the rule.
    bool breakable = false;
    for (const LevelElement* e = level.elements; e; e = e->next) {
        breakable = breakable || isBreakable(*e);
        const std::string label = "element e" + std::to_string(e->id) + " ";
        // The bounds start inside out, so the first corner replaces all four of them.
        float minX = 1000.0f, maxX = -1000.0f, minZ = 1000.0f, maxZ = -1000.0f;
        // Bit 0 of the corner number picks the x side and bit 1 the z side: corner 2 is minus half
        // x, plus half z. The limits are tested on the transformed corners, so the element's
        // placement in the level is taken into account.
        for (int corner = 0; corner < 4; ++corner) {
            const Vec3 p = e->localToWorld(corner & 1 ? e->extent.x * 0.5f : -e->extent.x * 0.5f,
                                           corner & 2 ? e->extent.z * 0.5f : -e->extent.z * 0.5f,
                                           0.0f);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
        // Absorbs rounding in the transformed corners: an edge at 8.0005 still passes, one at
        // 8.002 does not.
        constexpr float kSlack = 0.001f;
        if (minX < -8.0f - kSlack || maxX > 8.0f + kSlack || maxZ > 8.0f + kSlack)
            problem(label + "lies outside the play field");
        if (minZ < -6.0f - kSlack)
            problem(label + "reaches into the bat's strip (z below -6)");
        if (e->position.y < -kSlack || e->position.y + e->extent.y > 10.0f + kSlack)
            problem(label + "is below the floor or above the ceiling");
        // Hut links count from 1, so a level with two huts accepts 1 and 2. Zero means no hut and
        // is reported for this type.
        if (e->type == kRailTargetType && (e->hutLink < 1 || e->hutLink > level.hutCount))
            problem(label + "is a Rail Target without a hut");
    }
    if (!breakable)
        problem("no breakable brick");
    const PixelImage preview = level.previewImage();
    if (!preview.pixels || preview.width <= 0 || preview.height <= 0)
        problem("no preview picture");
    // Bricks that share space: inside one element (an extent smaller than its bricks) or between
    // two elements whose footprints overlap at heights that overlap.
    constexpr float kSlack = 0.01f;
    for (const LevelElement* e = level.elements; e; e = e->next) {
        // The slack is taken off the filled width, so an exact fit passes: five bricks of width 1
        // need an extent of at least 4.99, and 4.9 is reported.
        const float filledX = e->brickSize.x * float(e->nx) - kSlack;
        const float filledZ = e->brickSize.z * float(e->nz) - kSlack;
        if (e->extent.x < filledX || e->extent.z < filledZ)
            problem("element e" + std::to_string(e->id) +
                    " has bricks that overlap (its extent is smaller than n x size)");
        // Starting behind e tests each pair once and never an element against itself.
        for (const LevelElement* other = e->next; other; other = other->next) {
            // The shared height runs from the higher bottom, raised by rowBase, to the lower top.
            // A block spanning 0 to 0.5 under one spanning 0.5 to 1 shares a height of 0, so
            // stacking is no overlap.
            const float low = std::max(e->position.y + e->rowBase, other->position.y + other->rowBase);
            const float high = std::min(e->position.y + e->extent.y,
                                        other->position.y + other->extent.y);
            // Describes the element whose box is passed to overlapsBox, so it must be looked up
            // from other, not from e.
            const bool triangular =
                blockCatalogueIds().blockTypeSizeClass(other->type) == kSizeClassTriangle;
            // The height comparison comes first and spares the footprint test for pairs at
            // separate heights.
            if (high - low > kSlack &&
                e->overlapsBox(other->position, other->extent, other->heading, triangular))
                problem("element e" + std::to_string(other->id) + " at (" +
                        textVec3(other->position) + ") shares space with element e" +
                        std::to_string(e->id) + " at (" + textVec3(e->position) + ")");
        }
    }
    // Path points are stored relative to their hut or rail, so the position is added before the
    // limits apply: point -4,0,0 on a rail at 0,2,0 is tested as -4,2,0.
    const auto checkPath = [&](const std::string& label, const Vec3& position,
                               const PathPointList& path) {
        for (int i = 0; i < path.count; ++i) {
            const Vec3 p = vec3Add(position, path.points[i].vec());
            if (p.x < -10.0f || p.x > 10.0f || p.z < -10.0f || p.z > 10.0f || p.y < 0.0f ||
                p.y > 8.0f)
                problem(label + " point " + std::to_string(i) + " lies outside the field");
        }
    };
    int n = 1;
    for (const Hut* h = level.huts; h; h = h->next, ++n)
        checkPath("hut h" + std::to_string(n), h->position, h->path);
    n = 1;
    for (const Rail* r = level.rails; r; r = r->next, ++n)
        checkPath("rail r" + std::to_string(n), r->position, r->path);
}

// Uses the same link range as checkLevel, so a Rail Target with a bad link is reported there and
// does not count as a lock here.
bool hasLockedHut(const Level& level) {
    for (const LevelElement* e = level.elements; e; e = e->next)
        if (e->type == kRailTargetType && e->hutLink >= 1 && e->hutLink <= level.hutCount)
            return true;
    return false;
}

// One car with a load is enough; rails whose cars are all empty do not count.
bool hasCarryingRail(const Level& level) {
    for (const Rail* r = level.rails; r; r = r->next)
        for (const RailCar* car = r->cars; car; car = car->next)
            if (car->carried)
                return true;
    return false;
}

} // namespace

std::string levelSetText(const LevelSet& set) {
    std::string out = "set " + quoted(set.name) + "\n";
    // Empty slots print nothing, but each level line names its slot, so gaps in the set survive in
    // the text.
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        const Level* level = set.levelAt(slot);
        if (!level)
            continue;
        out += "level " + std::to_string(slot) + " " + quoted(level->name) + " id=0x" +
               textHex(level->id, 8) + "\n";
        out += "  theme " + std::to_string(level->theme) + "\n";
        out += "  backdrop " + std::to_string(level->backdrop) + "\n";
        // Fetched once and used twice: for the size here and for the png lines that close the
        // level.
        const PixelImage preview = level->previewImage();
        out += "  preview " + std::to_string(preview.width) + "x" +
               std::to_string(preview.height) + "\n";
        if (outOfHeightOrder(*level))
            out += "  order kept\n";
        for (const LevelElement* e = level->elements; e; e = e->next)
            appendElement(out, *level, *e);
        // The group list is typed as plain elements; the cast relies on it holding nothing but
        // groups.
        for (const LevelElement* g = level->groups; g; g = g->next)
            appendGroup(out, *level, static_cast<const ElementGroup&>(*g));
        // Numbering restarts in every level and follows list order, which is what the hut= links
        // on block lines refer to.
        int n = 1;
        for (const Hut* h = level->huts; h; h = h->next, ++n) {
            out += "  hut h" + std::to_string(n) + " at=" + textVec3(h->position) +
                   " colours=" + textHex(h->colourA, 8) + "," + textHex(h->colourB, 8) +
                   " end=" + std::to_string(h->endKind) + "\n";
            appendPoints(out, h->path, true);
        }
        n = 1;
        for (const Rail* r = level->rails; r; r = r->next, ++n) {
            out += "  rail r" + std::to_string(n) + " at=" + textVec3(r->position) +
                   " speed=" + std::to_string(r->speed) +
                   " mode=" + (r->backAndForth ? "bounce" : "wrap") +
                   " carry=" + (r->fixedOrientation ? "fixed" : "turn") + "\n";
            appendPoints(out, r->path, false);
            for (const RailCar* car = r->cars; car; car = car->next) {
                out += "    car pos=" + textNumber(car->position) +
                       " dir=" + (car->direction ? "back" : "fwd") + " carries=";
                // Commas go before every reference but the first. A car without a load ends in a
                // bare carries= with nothing after it.
                bool first = true;
                for (const CarriedElementRef* ref = car->carried; ref; ref = ref->next) {
                    if (!first)
                        out += ',';
                    out += memberLabel(*level, ref->element);
                    first = false;
                }
                out += "\n";
            }
        }
        appendPreviewBytes(out, preview);
    }
    out += "end\n";
    return out;
}

// A bank of 0 or more selects the world rules. Any negative bank selects those of the final set,
// including the -2 that builtInSetBank returns for an unknown name, so callers must sort that case
// out first.
std::vector<std::string> checkBuiltInLevelSet(const LevelSet& set, int bank) {
    std::vector<std::string> problems;
    const bool world = bank >= 0;
    if (world) {
        for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
            const bool filled = set.levelAt(slot) != nullptr;
            if (slot < 10 && !filled)
                problems.push_back("slot " + std::to_string(slot) + ": empty (a world fills 0-9)");
            if (slot >= 10 && filled)
                problems.push_back("slot " + std::to_string(slot) +
                                   ": filled (a world holds exactly 0-9)");
        }
    } else {
        // The final set may fill other slots too; they still go through checkLevel below.
        if (!set.levelAt(0))
            problems.push_back("slot 0: empty (the final set plays slot 0)");
        if (set.name.length() == 0)
            problems.push_back("the final set has no name");
    }
    int hutLevels = 0;
    int railLevels = 0;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        const Level* level = set.levelAt(slot);
        if (!level)
            continue;
        checkLevel(*level, slot, problems);
        if (world && level->theme != bankTheme(bank))
            problems.push_back("slot " + std::to_string(slot) + ": theme " +
                               std::to_string(level->theme) + " is not the world's theme " +
                               std::to_string(bankTheme(bank)));
        if (world && level->backdrop != bankBackdrop(bank))
            problems.push_back("slot " + std::to_string(slot) + ": backdrop " +
                               std::to_string(level->backdrop) + " is not the world's backdrop " +
                               std::to_string(bankBackdrop(bank)));
        // The final set is shown with the names in its file.
        if (!world && slot == 0 && level->name.length() == 0)
            problems.push_back("slot 0: the final level has no name");
        // Counts levels, not huts: three locked huts in one level add 1, so a world needs them
        // spread over two levels.
        hutLevels += hasLockedHut(*level) ? 1 : 0;
        railLevels += hasCarryingRail(*level) ? 1 : 0;
    }
    if (world && hutLevels < 2)
        problems.push_back("only " + std::to_string(hutLevels) +
                           " levels have a hut locked by Rail Targets (at least 2)");
    if (world && railLevels < 2)
        problems.push_back("only " + std::to_string(railLevels) +
                           " levels have a rail carrying blocks (at least 2)");
    return problems;
}

int builtInSetBank(const std::string& fileName) {
    // The position in this table is the bank number, so the order must not change. Entries are
    // lower case because the name is lowered before the comparison.
    static const char* const kWorlds[] = {"_sideshow.plb", "_western.plb", "_oriental.plb",
                                          "_space.plb",    "_dino.plb",    "_egypt.plb",
                                          "_ghost.plb",    "_medieval.plb", "_sea.plb"};
    std::string base = fileName;
    // Cuts at either kind of separator: levels/_Sea.plb becomes _Sea.plb, then _sea.plb, and gives
    // bank 8.
    const std::size_t cut = base.find_last_of("/\\");
    if (cut != std::string::npos)
        base = base.substr(cut + 1);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F may have.
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (int bank = 0; bank < 9; ++bank)
        if (base == kWorlds[bank])
            return bank;
    return base == "_cup.plb" ? -1 : -2;
}
