#pragma once

#include "level/BlockIds.h"
#include "level/LevelSet.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Helpers shared by the level tests: a fixture set built in code that holds every chunk kind the
// writer produces, and a builder for hand-made (and deliberately damaged) file bytes.

using Bytes = std::vector<std::uint8_t>;

// Big-endian byte builder.
class ByteBuilder {
public:
    ByteBuilder& u8(std::uint32_t v);
    ByteBuilder& u16(std::uint32_t v);
    ByteBuilder& u32(std::uint32_t v);
    ByteBuilder& f32(float v);
    ByteBuilder& vec3(float x, float y, float z);
    ByteBuilder& bytes(const Bytes& b);
    ByteBuilder& name(const std::string& text); // u8 n, then the bytes
    // A complete chunk: tag, body length, body.
    ByteBuilder& chunk(std::uint16_t tag, const Bytes& body);
    const Bytes& data() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Fields of a hand-made element or group chunk.
struct ElementFields {
    std::uint32_t id = 1;
    std::uint16_t group = 0;
    std::uint32_t link = 0;
    std::uint32_t tint = 0x80000000u;
    std::uint16_t type = 1;
    std::uint32_t hash = 0;
    std::uint16_t print = 0;
    std::uint16_t material = 1; // old chunks
    std::uint16_t nx = 1, ny = 1, nz = 1;
    float heading = 0.0f;
    float extent[3] = {1.0f, 1.0f, 1.0f};
    float rowBase = 0.0f;
    float brick[3] = {1.0f, 1.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::uint8_t hutLink = 0;
    std::uint8_t flags = 0;
    std::vector<std::uint16_t> children; // groups
};

Bytes elementChunk(const ElementFields& f);    // 0x3003
Bytes oldElementChunk(const ElementFields& f); // 0x3000
Bytes groupChunk(const ElementFields& f);      // 0x3004
Bytes oldGroupChunk(const ElementFields& f);   // 0x3001

struct PointFields {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint8_t kind = 0;
    std::int16_t heading = 0;
    std::uint8_t tangent = 80;
};
// A hut chunk with the given points (the count as given, so it may be out of range).
Bytes hutChunk(const std::vector<PointFields>& points, std::uint32_t declaredCount);
Bytes hutChunk(const std::vector<PointFields>& points);
// A rail chunk with one car carrying the given references, or no car when cars is empty.
Bytes railChunk(const std::vector<PointFields>& points,
                const std::vector<std::vector<std::uint32_t>>& carRefs, float carPosition = 0.5f);
std::vector<PointFields> twoPoints();

// A level chunk (0x2000) around the given sub-chunks.
Bytes levelChunk(const std::vector<Bytes>& subChunks);
// A whole set: 0x1000 { 0x101 name, 0x102 { mask, levels } }.
Bytes setFile(const std::string& name, std::uint32_t mask, const std::vector<Bytes>& levels);

// The picture every new level starts with in these tests (6 x 4, every pixel different).
const PixelImage& testPreview();

// The fixture set: levels in slots 2 and 9 with elements (linked, floating, Rail Target, tinted,
// several types and materials), nested groups, a hut and two rails, each with one car. Element
// ids restart at 1, so every call gives the same bytes.
std::unique_ptr<LevelSet> makeFixtureSet();
Bytes fixtureBytes();

// The file form of a set; fails the current test when the writer refuses.
Bytes toBytes(const LevelSet& set);
// Reads bytes into set; returns the read result.
bool readBytes(LevelSet& set, const Bytes& bytes);
// True when the set is completely empty: no levels, count 0, empty name.
bool isEmptySet(const LevelSet& set);

// The tags of every chunk of a set file, walking into the set, the slot chunk and the levels.
std::vector<std::uint16_t> chunkTags(const Bytes& file);

std::string sourcePath(const std::string& relative);
std::string scratchDirectory(const std::string& name);
