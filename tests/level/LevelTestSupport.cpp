/*
 * Makes level-set bytes for the tests in two ways: hand-assembled chunks from ByteBuilder, which
 * checks nothing, and a LevelSet built in memory and saved by its own writer. Chunks are built
 * from the inside out, because a chunk's length is taken from its finished body. readBytes feeds
 * bytes of either kind to the reader, and chunkTags lists the tags of a set file without it. Two
 * pieces of global state are touched: the default preview, installed before the tests run, and
 * gNextElementId, which makeFixtureSet resets.
 */
#include "LevelTestSupport.h"

#include "core/Stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

// Keeps only the low 8 bits of v. The wider writers rely on this and pass their values unmasked:
// u16(0x3003) calls u8(0x30) and then u8(0x3003), which stores 0x03.
ByteBuilder& ByteBuilder::u8(std::uint32_t v) {
    m_bytes.push_back(std::uint8_t(v));
    return *this;
}
ByteBuilder& ByteBuilder::u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
ByteBuilder& ByteBuilder::u32(std::uint32_t v) { return u16(v >> 16).u16(v); }
// Writes the bit pattern of the float, high byte first, so 1.0f becomes 3F 80 00 00.
ByteBuilder& ByteBuilder::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
ByteBuilder& ByteBuilder::vec3(float x, float y, float z) { return f32(x).f32(y).f32(z); }
// b must not be this builder's own data(), since a vector cannot insert a range of itself.
ByteBuilder& ByteBuilder::bytes(const Bytes& b) {
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
}
// The length is a single byte, so text must be at most 255 bytes long for the count to match what
// follows.
ByteBuilder& ByteBuilder::name(const std::string& text) {
    u8(std::uint32_t(text.size()));
    for (const char c : text)
        u8(std::uint8_t(c));
    return *this;
}
// The length covers the body without the 4 header bytes. It is 16 bits wide, so a body must stay
// below 65536 bytes to be described correctly.
ByteBuilder& ByteBuilder::chunk(std::uint16_t tag, const Bytes& body) {
    return u16(tag).u16(std::uint32_t(body.size())).bytes(body);
}

namespace {

// Writes the run of 11 floats (44 bytes) that element and group chunks share, so a change here
// alters all four layouts.
void shape(ByteBuilder& b, const ElementFields& f) {
    b.f32(f.heading)
        .vec3(f.extent[0], f.extent[1], f.extent[2])
        .f32(f.rowBase)
        .vec3(f.brick[0], f.brick[1], f.brick[2])
        .vec3(f.position[0], f.position[1], f.position[2]);
}

// The two layouts differ only in the fields after type: 4 bytes in the old one, 6 in the new. The
// body is therefore 72 bytes for 0x3000 and 74 for 0x3003.
Bytes element(const ElementFields& f, bool old) {
    ByteBuilder b;
    b.u32(f.id).u16(f.group).u32(f.link).u32(f.tint).u16(f.type);
    // Fields outside the chosen layout are dropped silently: material has no effect on a new
    // chunk, hash and print have none on an old one.
    if (old)
        b.u16(f.material).u16(0);
    else
        b.u32(f.hash).u16(f.print);
    b.u16(f.nx).u16(f.ny).u16(f.nz);
    shape(b, f);
    b.u8(f.hutLink).u8(f.flags);
    return ByteBuilder().chunk(old ? 0x3000 : 0x3003, b.data()).data();
}

// Only the old layout stores type and material for a group. Without children the body is 74 bytes
// for 0x3001 and 68 for 0x3004, and each child adds 2.
Bytes group(const ElementFields& f, bool old) {
    ByteBuilder b;
    b.u32(f.id).u16(f.group).u32(f.link).u32(f.tint);
    if (old)
        b.u16(f.type).u16(f.material).u16(0);
    b.u16(f.nx).u16(f.ny).u16(f.nz);
    shape(b, f);
    // The zero sits where an element has hutLink, so f.hutLink is ignored for groups. The child
    // count always matches the list written after it.
    b.u8(0).u8(f.flags).u16(std::uint32_t(f.children.size()));
    for (const std::uint16_t c : f.children)
        b.u16(c);
    return ByteBuilder().chunk(old ? 0x3001 : 0x3004, b.data()).data();
}

} // namespace

Bytes elementChunk(const ElementFields& f) { return element(f, false); }
Bytes oldElementChunk(const ElementFields& f) { return element(f, true); }
Bytes groupChunk(const ElementFields& f) { return group(f, false); }
Bytes oldGroupChunk(const ElementFields& f) { return group(f, true); }

// declaredCount is not compared with points.size(), so a test can announce more or fewer points
// than follow.
Bytes hutChunk(const std::vector<PointFields>& points, std::uint32_t declaredCount) {
    ByteBuilder b;
    b.vec3(1.0f, 0.0f, 2.0f).u32(0xFFFF0000u).u32(0xFF00FF00u).u32(declaredCount);
    // A point takes 16 bytes in the order kind, heading, tangent; railChunk stores tangent first
    // and kind last. A negative heading keeps its two's complement bits, so -90 is written as FF
    // A6.
    for (const PointFields& p : points)
        b.vec3(p.x, p.y, p.z).u8(p.kind).u16(std::uint16_t(p.heading)).u8(p.tangent);
    return ByteBuilder().chunk(0x3002, b.data()).data();
}

Bytes hutChunk(const std::vector<PointFields>& points) {
    return hutChunk(points, std::uint32_t(points.size()));
}

// Each inner vector of carRefs makes one car, and all cars get the same carPosition.
Bytes railChunk(const std::vector<PointFields>& points,
                const std::vector<std::vector<std::uint32_t>>& carRefs, float carPosition) {
    ByteBuilder b;
    b.vec3(0.0f, 2.0f, 0.0f).u8(0x71).u32(std::uint32_t(points.size()));
    for (const PointFields& p : points)
        b.vec3(p.x, p.y, p.z).u8(p.tangent).u16(std::uint16_t(p.heading)).u8(p.kind);
    b.u32(std::uint32_t(carRefs.size()));
    // A car's references have no count. The value 0x80000000 follows the last one, and stands
    // alone when the car carries nothing.
    for (const auto& refs : carRefs) {
        b.u8(0).f32(carPosition);
        for (const std::uint32_t r : refs)
            b.u32(r);
        b.u32(0x80000000u);
    }
    return ByteBuilder().chunk(0x3005, b.data()).data();
}

std::vector<PointFields> twoPoints() {
    PointFields a;
    PointFields b;
    b.z = 3.0f;
    return {a, b};
}

// Sub-chunks are copied as they are, so a damaged one stays damaged inside a level whose own
// length is right.
Bytes levelChunk(const std::vector<Bytes>& subChunks) {
    ByteBuilder body;
    for (const Bytes& c : subChunks)
        body.bytes(c);
    return ByteBuilder().chunk(0x2000, body.data()).data();
}

// mask is written as given and is not checked against the number of levels, so the caller has to
// keep the two in step or make them disagree on purpose.
Bytes setFile(const std::string& name, std::uint32_t mask, const std::vector<Bytes>& levels) {
    ByteBuilder slotChunk;
    slotChunk.u32(mask);
    for (const Bytes& level : levels)
        slotChunk.bytes(level);
    ByteBuilder body;
    body.chunk(0x101, ByteBuilder().name(name).data()).chunk(0x102, slotChunk.data());
    return ByteBuilder().chunk(0x1000, body.data()).data();
}

// The image is a function-local static, built on the first call and alive until the program ends,
// so its address can be handed out as the default preview.
const PixelImage& testPreview() {
    static const PixelImage image = [] {
        PixelImage p;
        p.width = 6;
        p.height = 4;
        p.pixels = std::make_unique<std::uint32_t[]>(24);
        // Each channel stays within 8 bits, so none spills into its neighbour: the last pixel, i =
        // 23, gives 230, 94 and 69, which is 0xFFE65E45.
        for (std::uint32_t i = 0; i < 24; ++i)
            p.pixels[i] = 0xFF000000u | (i * 10u) << 16 | (255u - i * 7u) << 8 | (i * 3u);
        return p;
    }();
    return image;
}

namespace {

// Every test starts with the test preview as the default preview, no higher-layer services and
// no current level.
class LevelEnvironment : public ::testing::Environment {
public:
    // Googletest calls this before the first test and not before each one, so a test that changes
    // the default preview has to put it back.
    void SetUp() override { setDefaultLevelPreview(&testPreview()); }
};
// Registration happens during static initialisation, ahead of the test run. Googletest takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new LevelEnvironment);

// brickSize starts equal to extent. A caller that wants smaller bricks overrides it, as base does
// below with 1 x 1 x 1 in an extent of 3 x 1 x 1.
std::unique_ptr<LevelElement> block(std::uint16_t type, std::uint16_t material, Vec3 position,
                                    Vec3 extent) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->type = type;
    e->material = material;
    e->position = position;
    e->extent = extent;
    e->brickSize = extent;
    return e;
}

} // namespace

// Ids follow the order in which elements are created, so reordering the calls below changes the
// bytes. Two fixture sets alive together hold the same ids.
std::unique_ptr<LevelSet> makeFixtureSet() {
    // The same ids every time, so the bytes are the same every time.
    gNextElementId = 1;
    auto set = std::make_unique<LevelSet>();
    set->setName(u"Fixture Set");

    auto first = std::make_unique<Level>();
    first->setName(u"Every Chunk");
    first->setTheme(5);
    first->setBackdrop(4);
    {
        // A preview unlike the default, with translucent pixels so it is stored as RGBA.
        PixelImage& p = first->preview;
        p.width = 5;
        p.height = 3;
        p.pixels = std::make_unique<std::uint32_t[]>(15);
        // Alpha runs from 200 to 214, so no pixel is opaque. The last one, i = 14, is 0xD6EE46EC.
        for (std::uint32_t i = 0; i < 15; ++i)
            p.pixels[i] = (200u + i) << 24 | (i * 17u) << 16 | (i * 5u) << 8 | (250u - i);
    }
    // Bottom-height order.
    auto base = block(1, 4, {0.0f, 0.0f, 2.0f}, {3.0f, 1.0f, 1.0f});
    base->nx = 2;
    base->ny = 1;
    base->nz = 1;
    base->brickSize = {1.0f, 1.0f, 1.0f};
    base->tint = 0xFF80C0FFu;
    base->setHeading(30.0f);
    auto target = block(kRailTargetType, 0, {3.0f, 0.0f, 4.0f}, {1.0f, 1.0f, 1.0f});
    target->hutLink = 1;
    auto bumper = block(0xA000, 0, {-3.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
    bumper->flags = 1;
    auto wedge = block(2, 49, {0.0f, 1.0f, 2.0f}, {1.0f, 0.5f, 1.0f});
    wedge->rowBase = 0.25f;
    // The link holds an id and not a pointer. It has to be read before base is moved into the
    // level, which leaves base null.
    wedge->link = base->id;
    auto glass = block(5, 12, {-2.0f, 1.5f, 5.0f}, {2.0f, 2.0f, 2.0f});
    glass->nx = 2;
    glass->ny = 2;
    glass->nz = 2;
    // The level takes ownership below and empties the unique_ptrs, so plain pointers are kept for
    // the groups and the rail that refer to these elements.
    LevelElement* baseP = base.get();
    LevelElement* wedgeP = wedge.get();
    LevelElement* glassP = glass.get();
    first->append(std::move(base));
    first->append(std::move(target));
    first->append(std::move(bumper));
    first->append(std::move(wedge));
    first->append(std::move(glass));

    auto outer = std::make_unique<ElementGroup>(4);
    auto inner = std::make_unique<ElementGroup>(2);
    inner->toggleMember(glassP, false);
    outer->toggleMember(baseP, false);
    outer->toggleMember(wedgeP, false);
    // The outer group refers to the inner one by pointer, while the level owns both.
    outer->toggleMember(inner.get(), false);
    ElementGroup* innerP = inner.get();
    first->append(std::move(outer));
    first->append(std::move(inner));

    auto hut = std::make_unique<Hut>();
    hut->position = {-5.0f, 0.0f, 4.0f};
    hut->colourA = 0xFFFFFFFFu;
    hut->colourB = 0xFFFFC040u;
    hut->path.insert(0, {0.0f, 0.0f, 0.0f});
    hut->path.insert(1, {0.0f, 1.5f, 2.0f});
    hut->path.insert(2, {3.0f, 3.0f, 3.0f});
    hut->endKind = 2;
    first->addHut(std::move(hut));

    auto bounce = std::make_unique<Rail>();
    bounce->position = {0.0f, 2.0f, 0.0f};
    bounce->path.insert(0, {-4.0f, 0.0f, 0.0f});
    bounce->path.insert(1, {0.0f, 0.0f, 3.0f});
    bounce->path.insert(2, {4.0f, 0.0f, 0.0f});
    bounce->path.points[1].tangent = 120;
    bounce->speed = 9;
    bounce->addCar()->position = -0.75f;
    // The car carries a single element and a whole group, so both kinds of reference occur in the
    // set. The wedge is also a member of the outer group.
    bounce->attachToCar(0, wedgeP);
    bounce->attachToCar(0, innerP);
    first->addRail(std::move(bounce));

    auto loop = std::make_unique<Rail>();
    loop->position = {1.0f, 3.0f, -1.0f};
    loop->path.insert(0, {-2.0f, 0.0f, 0.0f});
    loop->path.insert(1, {2.0f, 0.0f, 0.0f});
    // Both flags are true on a new rail, so this rail and the one before it cover both states of
    // each.
    loop->backAndForth = false;
    loop->fixedOrientation = false;
    loop->speed = 15;
    loop->addCar()->direction = 1;
    first->addRail(std::move(loop));
    set->setLevelAt(2, std::move(first));

    auto second = std::make_unique<Level>();
    second->setName(u"Plain");
    second->append(block(1, 50, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}));
    set->setLevelAt(9, std::move(second));
    return set;
}

// EXPECT_TRUE does not stop the test, so after a refused write the caller still receives whatever
// bytes were produced.
Bytes toBytes(const LevelSet& set) {
    Bytes bytes;
    EXPECT_TRUE(set.writeToBytes(bytes));
    return bytes;
}

Bytes fixtureBytes() { return toBytes(*makeFixtureSet()); }

bool readBytes(LevelSet& set, const Bytes& bytes) {
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    return set.read(&stream);
}

// Looks at the slots themselves as well as count, so a leftover level is noticed even when count
// is 0.
bool isEmptySet(const LevelSet& set) {
    for (const Level* level : set.slots)
        if (level)
            return false;
    return set.count == 0 && set.name.length() == 0;
}

// Enters 0x1000, 0x102 and 0x2000 and steps over other chunks by their length. The file must hold
// at least the outer header, as the first tag is read without a size check. A tail shorter than 4
// bytes ends the walk silently.
std::vector<std::uint16_t> chunkTags(const Bytes& file) {
    std::vector<std::uint16_t> tags;
    const auto be16 = [&file](std::size_t at) {
        return std::uint16_t(file[at] << 8 | file[at + 1]);
    };
    // 0x1000, then its chunks; 0x102 holds the mask and level chunks whose sub-chunks follow.
    std::size_t at = 0;
    tags.push_back(be16(at));
    at += 4;
    while (at + 4 <= file.size()) {
        const std::uint16_t tag = be16(at);
        const std::size_t length = be16(at + 2);
        tags.push_back(tag);
        // Steps over the 4 header bytes and the 4-byte mask, which is not a chunk, to land on the
        // first level.
        if (tag == 0x102) {
            at += 8;
            continue;
        }
        // Steps over the header alone, so the next tag read is the level's first sub-chunk, or the
        // next level if this one is empty.
        if (tag == 0x2000) {
            at += 4;
            continue;
        }
        at += 4 + length;
    }
    return tags;
}

std::string sourcePath(const std::string& relative) {
    return std::string(TW_SOURCE_DIR) + "/" + relative;
}

// Deletes whatever an earlier call with the same name left behind, so tests that must keep their
// files apart need different names. A file system error is thrown as an exception.
std::string scratchDirectory(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "test-scratch" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
