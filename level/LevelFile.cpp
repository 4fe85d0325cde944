// Reading and writing level-set files. Readers work on bounded views: every chunk body of a level
// is parsed inside exactly its declared length, so a damaged chunk can neither read into its
// neighbours nor past the level.
#include "level/LevelFile.h"

#include "core/Chunk.h"
#include "core/Exception.h"
#include "core/Stream.h"
#include "level/BlockIds.h"
#include "level/LevelSet.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kCarEnd = 0x80000000u;

[[noreturn]] void fail() { throw IOException(); }

// Reading helpers (the stream is big-endian).

float readFinite(Stream& s) {
    const float value = s.readFloat();
    if (!std::isfinite(value))
        fail();
    return value;
}

Vec3 readVec3(Stream& s) {
    Vec3 v;
    v.x = readFinite(s);
    v.y = readFinite(s);
    v.z = readFinite(s);
    return v;
}

// u8 n, then n low bytes widened; keeps at most 30 characters.
WideString readShortName(Stream& s) {
    const int n = s.readU8();
    std::u16string text;
    for (int i = 0; i < n; ++i) {
        const char16_t c = char16_t(s.readU8());
        if (int(text.size()) < kMaxNameLength)
            text.push_back(c);
    }
    return WideString(std::u16string_view(text));
}

// Reads a whole chunk body into memory and returns a big-endian view over it.
class ChunkBody {
public:
    ChunkBody(const std::uint8_t* data, int start, int length) : m_stream(data, start, length) {
        m_stream.useBigEndian();
    }
    Stream& stream() { return m_stream; }

private:
    MemoryStream m_stream;
};

// Writing helpers.

void writeFloat(Stream& s, float value) { s.writeU32(std::bit_cast<std::uint32_t>(value)); }

void writeVec3(Stream& s, const Vec3& v) {
    writeFloat(s, v.x);
    writeFloat(s, v.y);
    writeFloat(s, v.z);
}

void writeShortName(Stream& s, const WideString& name) {
    const std::u16string_view text = name.view();
    const int n = int(std::min<std::size_t>(text.size(), std::size_t(kMaxNameLength)));
    s.writeU8(std::uint32_t(n));
    for (int i = 0; i < n; ++i)
        s.writeU8(std::uint32_t(text[std::size_t(i)]) & 0xFFu);
}

// The fields that elements and groups share, from heading to position.
void writeShape(Stream& s, const LevelElement& e) {
    writeFloat(s, e.heading);
    writeVec3(s, e.extent);
    writeFloat(s, e.rowBase);
    writeVec3(s, e.brickSize);
    writeVec3(s, e.position);
}

void writeCounts(Stream& s, const LevelElement& e) {
    s.writeU16(std::uint16_t(e.nx));
    s.writeU16(std::uint16_t(e.ny));
    s.writeU16(std::uint16_t(e.nz));
}

std::uint16_t parentNumber(const LevelElement& e, const Level* level) {
    if (!e.parent || !level)
        return 0;
    const int n = level->groupIndex(e.parent);
    return n < 0 ? 0xFFFF : std::uint16_t(n);
}

// Element chunk 0x3003 (level form when level is given, nested form otherwise).
void writeElementChunk(Stream& s, const LevelElement& e, const Level* level) {
    const int chunk = beginChunk(s, int(ChunkTag::Element));
    s.writeU32(e.id);
    s.writeU16(parentNumber(e, level));
    s.writeU32(e.link);
    s.writeU32(e.tint);
    s.writeU16(e.type);
    std::uint32_t hash = 0;
    std::uint16_t print = 0;
    blockCatalogueIds().materialKeys(e.material, hash, print);
    s.writeU32(hash);
    s.writeU16(print);
    writeCounts(s, e);
    writeShape(s, e);
    s.writeU8(level ? e.hutLink : 0u);
    s.writeU8(e.flags);
    endChunk(s, chunk);
}

void writeGroupChunk(Stream& s, const ElementGroup& g, const Level* level) {
    const int chunk = beginChunk(s, int(ChunkTag::Group));
    s.writeU32(g.id);
    s.writeU16(parentNumber(g, level));
    s.writeU32(g.link);
    s.writeU32(g.tint);
    writeCounts(s, g);
    writeShape(s, g);
    s.writeU8(0); // spare
    s.writeU8(g.flags);
    s.writeU16(std::uint16_t(g.childCount()));
    for (const LevelElement* child : g.children) {
        if (!level) {
            if (child->isGroup())
                writeGroupChunk(s, static_cast<const ElementGroup&>(*child), nullptr);
            else
                writeElementChunk(s, *child, nullptr);
            continue;
        }
        // Bit 15 tells groups from elements; a child missing from the level's lists is 0.
        const int n = child->isGroup() ? level->groupIndex(child) : level->elementIndex(child);
        std::uint16_t number = 0;
        if (n > 0 && n <= 0x7FFF)
            number = std::uint16_t(child->isGroup() ? (0x8000 | n) : n);
        s.writeU16(number);
    }
    endChunk(s, chunk);
}

void writePoints(Stream& s, const PathPointList& path, bool hutOrder, int lastKind) {
    s.writeU32(std::uint32_t(path.count));
    for (int i = 0; i < path.count; ++i) {
        const PathPoint& p = path.points[i];
        s.writeU32(std::bit_cast<std::uint32_t>(p.x));
        s.writeU32(std::bit_cast<std::uint32_t>(p.y));
        s.writeU32(std::bit_cast<std::uint32_t>(p.z));
        const std::uint8_t kind = (i == path.count - 1 && lastKind >= 0) ? std::uint8_t(lastKind)
                                                                         : p.kind;
        if (hutOrder) {
            s.writeU8(kind);
            s.writeU16(std::uint16_t(p.heading));
            s.writeU8(p.tangent);
        } else {
            s.writeU8(p.tangent);
            s.writeU16(std::uint16_t(p.heading));
            s.writeU8(kind);
        }
    }
}

void readPoints(Stream& s, PathPointList& path, bool hutOrder) {
    const std::uint32_t count = s.readU32();
    if (count < 2 || count > std::uint32_t(PathPointList::kMaxPoints))
        fail();
    for (std::uint32_t i = 0; i < count; ++i) {
        PathPoint& p = path.points[i];
        p.x = readFinite(s);
        p.y = readFinite(s);
        p.z = readFinite(s);
        if (hutOrder) {
            p.kind = s.readU8();
            p.heading = std::int16_t(s.readU16());
            p.tangent = s.readU8();
        } else {
            p.tangent = s.readU8();
            p.heading = std::int16_t(s.readU16());
            p.kind = s.readU8();
        }
    }
    path.count = int(count);
    path.segments = int(count) - 1;
}

} // namespace

// Encodes an image as PNG bytes through a scratch file of the C runtime.
std::vector<std::uint8_t> encodePreviewPng(const PixelImage& image) {
    std::vector<std::uint8_t> bytes;
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return bytes;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file)
        return bytes;
    const long written = savePngFile(file.get(), image.width, image.height, image.pixels.get());
    if (written <= 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return bytes;
    bytes.resize(std::size_t(written));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        bytes.clear();
    return bytes;
}


std::uint32_t levelFingerprint(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t sum = 0;
    std::uint32_t product = 1;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t b = bytes[i];
        sum = (sum + b) & 0xFFFFu;
        if (b != 0) {
            product = (product * b) & 0xFFFFu;
            if (product == 0)
                product = 1;
        }
    }
    return product << 16 | sum;
}

namespace {

void readElementShape(Stream& s, LevelElement& e) {
    e.setHeading(readFinite(s));
    e.extent = readVec3(s);
    e.rowBase = readFinite(s);
    e.brickSize = readVec3(s);
    e.position = readVec3(s);
}

// The fields every element and group chunk starts with: id, parent number (returned), link (a
// link to itself is no link) and tint.
std::uint16_t readChunkHead(Stream& s, LevelElement& e) {
    e.id = s.readU32();
    const std::uint16_t parent = s.readU16();
    e.link = s.readU32();
    if (e.link == e.id)
        e.link = 0;
    e.tint = s.readU32();
    return parent;
}

} // namespace

std::uint16_t readElementChunkFields(Stream& s, LevelElement& e, bool old) {
    const std::uint16_t parent = readChunkHead(s, e);
    e.type = s.readU16();
    if (!blockCatalogueIds().hasBlockType(e.type))
        e.type = 1;
    if (old) {
        e.material = blockCatalogueIds().clampMaterial(std::int16_t(s.readU16()));
        s.readU16();
    } else {
        const std::uint32_t hash = s.readU32();
        const std::uint16_t print = s.readU16();
        e.material = blockCatalogueIds().resolveMaterial(hash, print);
    }
    const std::uint16_t counts[3] = {s.readU16(), s.readU16(), s.readU16()};
    for (const std::uint16_t n : counts)
        if (n < 1 || n > kMaxBricksPerAxis)
            fail();
    e.nx = std::int16_t(counts[0]);
    e.ny = std::int16_t(counts[1]);
    e.nz = std::int16_t(counts[2]);
    readElementShape(s, e);
    e.hutLink = s.readU8();
    e.flags = s.readU8();
    return parent;
}

std::uint16_t readGroupChunkFields(Stream& s, ElementGroup& g, bool old) {
    const std::uint16_t parent = readChunkHead(s, g);
    if (old) {
        g.type = s.readU16();
        g.material = s.readU16();
        s.readU16();
    }
    g.nx = std::int16_t(s.readU16());
    g.ny = std::int16_t(s.readU16());
    g.nz = std::int16_t(s.readU16());
    readElementShape(s, g);
    s.readU8(); // spare
    g.flags = s.readU8();
    return parent;
}

void writeElementTree(const LevelElement& element, Stream& stream) {
    if (element.isGroup())
        writeGroupChunk(stream, static_cast<const ElementGroup&>(element), nullptr);
    else
        writeElementChunk(stream, element, nullptr);
}

// Elements, huts and rails.

void LevelElement::write(Stream& stream, const Level& level) const {
    writeElementChunk(stream, *this, &level);
}

void ElementGroup::write(Stream& stream, const Level& level) const {
    writeGroupChunk(stream, *this, &level);
}

void Hut::write(Stream& s) const {
    const int chunk = beginChunk(s, int(ChunkTag::Hut));
    writeVec3(s, position);
    s.writeU32(colourA);
    s.writeU32(colourB);
    writePoints(s, path, true, endKind);
    endChunk(s, chunk);
}

void Hut::read(Stream& s) {
    position = readVec3(s);
    colourA = s.readU32();
    colourB = s.readU32();
    readPoints(s, path, true);
    const std::uint8_t kind = path.points[path.count - 1].kind;
    endKind = kind <= kMaxEndKind ? kind : 0;
}

void Rail::write(Stream& s, const Level& level) const {
    const int chunk = beginChunk(s, int(ChunkTag::Rail));
    writeVec3(s, position);
    s.writeU8((backAndForth ? 1u : 0u) | (fixedOrientation ? 2u : 0u) | (speed & 15u) << 4);
    writePoints(s, path, false, -1);
    s.writeU32(std::uint32_t(carCount));
    for (const RailCar* car = cars; car; car = car->next) {
        s.writeU8(car->direction);
        writeFloat(s, car->position);
        for (const CarriedElementRef* ref = car->carried; ref; ref = ref->next) {
            if (ref->element->isGroup()) {
                const int n = level.groupIndex(ref->element);
                if (n > 0)
                    s.writeU32(std::uint32_t(-std::int64_t(n)));
            } else {
                s.writeU32(ref->element->id);
            }
        }
        s.writeU32(kCarEnd);
    }
    endChunk(s, chunk);
}

void Rail::read(Stream& s, const Level& level) {
    position = readVec3(s);
    const std::uint8_t flags = s.readU8();
    backAndForth = (flags & 1u) != 0;
    fixedOrientation = (flags & 2u) != 0;
    speed = flags >> 4;
    readPoints(s, path, false);
    // The car count is not trusted for any allocation: a short chunk ends the loop by throwing.
    const std::uint32_t count = s.readU32();
    for (std::uint32_t i = 0; i < count; ++i) {
        RailCar* car = new RailCar();
        car->next = cars;
        cars = car;
        ++carCount;
        car->direction = s.readU8() != 0 ? 1u : 0u;
        car->position = readFinite(s);
        for (;;) {
            const std::uint32_t ref = s.readU32();
            if (ref == kCarEnd)
                break;
            const std::int32_t signedRef = std::int32_t(ref);
            LevelElement* element = signedRef < 0
                                        ? static_cast<LevelElement*>(level.groupAt(-signedRef))
                                        : level.findElementById(ref);
            if (!element)
                fail();
            car->attach(element);
        }
    }
}

// Levels.

namespace {

// The chunks of a level's body in a buffer of kMaxLevelBody bytes, the most a body can hold: a
// body that would be larger throws IOException when the buffer runs out. The preview is left
// out without pixels, and when withPreview is false.
std::vector<std::uint8_t> levelBodyBytes(const Level& level, bool withPreview) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kMaxLevelBody));
    MemoryStream s(buffer.data(), 0, kMaxLevelBody, true);
    s.useBigEndian();
    int chunk = beginChunk(s, int(ChunkTag::Spare));
    writeFloat(s, 0.1f);
    endChunk(s, chunk);
    chunk = beginChunk(s, int(ChunkTag::LevelName));
    writeShortName(s, level.name);
    endChunk(s, chunk);
    chunk = beginChunk(s, int(ChunkTag::LevelHeader));
    s.writeU8(16);
    s.writeU8(16);
    s.writeU32(std::uint32_t(level.backdrop & 15u) << 28 | std::uint32_t(level.theme & 15u) << 24 |
               1u);
    endChunk(s, chunk);
    if (withPreview && level.hasPreview()) {
        // Written as encoded from its pixels, whatever bytes it was read from.
        const std::vector<std::uint8_t> png = encodePreviewPng(level.previewImage());
        if (png.empty())
            fail();
        chunk = beginChunk(s, int(ChunkTag::Preview));
        s.writeBytes(png.data(), int(png.size()));
        endChunk(s, chunk);
    }
    for (const LevelElement* e = level.elements; e; e = e->next)
        e->write(s, level);
    for (const LevelElement* g = level.groups; g; g = g->next)
        g->write(s, level);
    for (const Hut* h = level.huts; h; h = h->next)
        h->write(s);
    for (const Rail* r = level.rails; r; r = r->next)
        r->write(s, level);
    buffer.resize(std::size_t(s.position - s.origin));
    return buffer;
}

} // namespace

void Level::write(Stream& s) const {
    // A level without a preview is written without the chunk, and the reader takes that back.
    // A preview that would make the body too large for its 16-bit length is left out the same
    // way: the level itself must never be lost to its picture.
    std::vector<std::uint8_t> body;
    try {
        body = levelBodyBytes(*this, true);
    } catch (const IOException&) {
        body = levelBodyBytes(*this, false);
    }
    s.writeU16(std::uint16_t(ChunkTag::Level));
    s.writeU16(std::uint16_t(body.size()));
    s.writeBytes(body.data(), int(body.size()));
}

bool Level::read(Stream& s) {
    clear();
    try {
        if (s.readU16() != std::uint16_t(ChunkTag::Level))
            fail();
        const int length = s.readU16();
        std::vector<std::uint8_t> body(std::size_t(length) + 1);
        s.readBytes(body.data(), length);
        id = levelFingerprint(body.data(), std::size_t(length));
        ChunkBody view(body.data(), 0, length);
        readBody(view.stream());
        // What is read must be writable again: the written form (old chunks in their new form,
        // a header and name the file may have left out) has to fit a body as well. This is the
        // check write makes, without the preview, which write leaves out when it does not fit.
        levelBodyBytes(*this, false);
    } catch (const IOException&) {
        clear();
        return false;
    }
    loaded = true;
    return true;
}

void Level::readBody(Stream& body) {
    const std::uint8_t* data = static_cast<const MemoryStream&>(body).data();
    std::vector<std::uint16_t> elementParents;
    std::vector<std::uint16_t> groupParents;
    std::vector<std::vector<std::uint16_t>> groupChildren;

    while (body.remaining() > 0) {
        const std::uint16_t tag = body.readU16();
        const int length = body.readU16();
        if (length > body.remaining())
            fail();
        const int start = body.position;
        body.seek(start + length - body.origin);
        ChunkBody chunk(data, start, length);
        Stream& s = chunk.stream();

        switch (ChunkTag(tag)) {
        case ChunkTag::LevelName:
            name = readShortName(s);
            break;
        case ChunkTag::LevelHeader: {
            s.readU8();
            s.readU8();
            const std::uint32_t header = s.readU32();
            const std::uint16_t value = std::uint16_t(header >> 24 & 15u);
            theme = value < kThemeCount ? value : 0;
            backdrop = std::uint16_t(header >> 28);
            break;
        }
        case ChunkTag::Preview: {
            // A small chunk can declare an image of gigabytes: the size is checked when the
            // header is read, before anything is decoded. The picture is decoded whole here so
            // that damage is found with the level, and then only its bytes are kept.
            PixelImage image;
            if (!image.loadPngMemory(data + start, std::size_t(length), kMaxPreviewDimension))
                fail();
            preview = PixelImage();
            previewPng.assign(data + start, data + start + length);
            break;
        }
        case ChunkTag::Spare:
            s.readFloat();
            break;
        case ChunkTag::Element:
        case ChunkTag::OldElement: {
            std::unique_ptr<LevelElement> e(new LevelElement());
            const std::uint16_t parent =
                readElementChunkFields(s, *e, ChunkTag(tag) == ChunkTag::OldElement);
            if (brickTotal + e->brickCount() > kMaxLevelBricks || elementCount == 0xFFFF)
                fail();
            elementParents.push_back(parent);
            append(std::move(e));
            break;
        }
        case ChunkTag::Group:
        case ChunkTag::OldGroup: {
            std::unique_ptr<ElementGroup> g(new ElementGroup(32));
            const std::uint16_t parent =
                readGroupChunkFields(s, *g, ChunkTag(tag) == ChunkTag::OldGroup);
            const int childCount = s.readU16();
            if (!s.fits(std::int64_t(childCount) * 2) || groupCount == 0x7FFF)
                fail();
            std::vector<std::uint16_t> numbers(static_cast<std::size_t>(childCount));
            for (std::uint16_t& number : numbers)
                number = s.readU16();
            g->reserve(childCount);
            groupParents.push_back(parent);
            groupChildren.push_back(std::move(numbers));
            append(std::move(g));
            break;
        }
        case ChunkTag::Hut: {
            std::unique_ptr<Hut> hut(new Hut());
            hut->read(s);
            if (hutCount == 0x7FFF)
                fail();
            addHut(std::move(hut));
            break;
        }
        case ChunkTag::Rail: {
            std::unique_ptr<Rail> rail(new Rail());
            rail->read(s, *this);
            if (railCount == 0x7FFF)
                fail();
            addRail(std::move(rail));
            break;
        }
        default:
            break; // unknown chunks are skipped by their length
        }
    }
    resolveGroupChildren(elementParents, groupParents, groupChildren);
}

void Level::resolveGroupChildren(const std::vector<std::uint16_t>& elementParents,
                                 const std::vector<std::uint16_t>& groupParents,
                                 const std::vector<std::vector<std::uint16_t>>& groupChildren) {
    std::vector<ElementGroup*> groupList;
    for (LevelElement* g = groups; g; g = g->next)
        groupList.push_back(static_cast<ElementGroup*>(g));
    std::vector<LevelElement*> elementList;
    for (LevelElement* e = elements; e; e = e->next)
        elementList.push_back(e);

    // A member joins a group only when the group lists it and its own parent number names that
    // group; it joins at most one group, once.
    for (std::size_t gi = 0; gi < groupList.size(); ++gi) {
        ElementGroup* group = groupList[gi];
        for (const std::uint16_t number : groupChildren[gi]) {
            LevelElement* member = nullptr;
            std::uint16_t memberParent = 0;
            if (number & 0x8000u) {
                const std::size_t n = number & 0x7FFFu;
                if (n >= 1 && n <= groupList.size()) {
                    member = groupList[n - 1];
                    memberParent = groupParents[n - 1];
                }
            } else if (number >= 1 && number <= elementList.size()) {
                member = elementList[number - 1];
                memberParent = elementParents[number - 1];
            }
            if (!member || member->parent || memberParent != gi + 1)
                continue;
            member->parent = group;
            group->children.push_back(member);
        }
        if (group->childCount() > group->capacity())
            group->reserve(group->childCount());
    }
    // Parent chains must end: a group that is its own ancestor would make every walk over the
    // tree endless.
    for (ElementGroup* group : groupList) {
        const ElementGroup* up = group->parent;
        for (std::size_t steps = 0; up; up = up->parent)
            if (++steps > groupList.size())
                fail();
    }
}

// Level sets.

void LevelSet::writeChunks(Stream& s) const {
    s.useBigEndian();
    const int set = beginChunk(s, int(ChunkTag::LevelSet));
    int chunk = beginChunk(s, int(ChunkTag::SetName));
    writeShortName(s, name);
    endChunk(s, chunk);
    chunk = beginChunk(s, int(ChunkTag::SetLevels));
    std::uint32_t mask = 0;
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i])
            mask |= 1u << i;
    s.writeU32(mask);
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i])
            slots[i]->write(s);
    endChunk(s, chunk);
    endChunk(s, set);
}

bool LevelSet::write(Stream& stream) {
    try {
        writeChunks(stream);
    } catch (const IOException&) {
        return false;
    }
    markSaved();
    return true;
}

bool LevelSet::writeToBytes(std::vector<std::uint8_t>& out) const {
    // Every level body is below 64 KiB, so a set can never need more than this.
    constexpr int kCapacity = 4 + (4 + 1 + kMaxNameLength) + (4 + 4) + kSlotCount * (4 + 65535);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kCapacity));
    MemoryStream stream(buffer.data(), 0, kCapacity, true);
    try {
        writeChunks(stream);
    } catch (const IOException&) {
        return false;
    }
    buffer.resize(std::size_t(stream.position));
    out = std::move(buffer);
    return true;
}

bool LevelSet::read(Stream* stream) {
    clear();
    name.assign(u"");
    if (!stream)
        return false;
    stream->useBigEndian();
    try {
        readChunks(*stream);
    } catch (const IOException&) {
        clear();
        name.assign(u"");
        return false;
    }
    modified = false;
    image = defaultLevelPreview();
    return true;
}

void LevelSet::readChunks(Stream& s) {
    if (s.readU16() != std::uint16_t(ChunkTag::LevelSet))
        fail();
    s.readU16(); // wraps for big sets: the stream's end bounds the set instead
    bool haveLevels = false;
    while (s.remaining() > 0) {
        const std::uint16_t tag = s.readU16();
        const int length = s.readU16();
        if (tag == std::uint16_t(ChunkTag::SetLevels)) {
            // Its length wraps for big sets; the levels' own lengths bound them.
            if (haveLevels)
                fail();
            haveLevels = true;
            readLevels(s);
            continue;
        }
        if (tag != std::uint16_t(ChunkTag::SetName)) {
            s.seek(s.position + length - s.origin);
            continue;
        }
        std::vector<std::uint8_t> body(std::size_t(length) + 1);
        s.readBytes(body.data(), length);
        ChunkBody view(body.data(), 0, length);
        name = readShortName(view.stream());
    }
    // A set without its slot chunk is a cut-off file, not an empty set.
    if (!haveLevels)
        fail();
}

void LevelSet::readLevels(Stream& s) {
    const std::uint32_t mask = s.readU32();
    for (int i = 0; i < kSlotCount; ++i) {
        if (!(mask & (1u << i)))
            continue;
        std::unique_ptr<Level> level(new Level());
        if (!level->read(s))
            fail();
        level->id += std::uint32_t(i);
        slots[i] = level.release();
        ++count;
    }
}
