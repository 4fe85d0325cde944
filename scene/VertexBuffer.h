#pragma once

#include <cstdint>
#include <vector>

#include "core/Math.h"
#include "scene/RefCounted.h"

class D3D8IndexBufferPool;
class D3D8VertexBufferPool;
class Stream;

// Vertex format flags (one byte):
//   bits 0-1 position: 1 two floats (x, y), 2 three floats, 3 four floats (w written as 0);
//   bits 2-3 colour: 0 none, 4 one packed 32-bit colour, 8 three floats (r, g, b), 12 four floats;
//   bit 4 normal (three floats); bit 5 texture coordinates (two floats u, v).
constexpr std::uint8_t kVertexPositionMask = 0x03;
constexpr std::uint8_t kVertexPosition2 = 0x01;
constexpr std::uint8_t kVertexPosition3 = 0x02;
constexpr std::uint8_t kVertexPosition4 = 0x03;
constexpr std::uint8_t kVertexColourMask = 0x0C;
constexpr std::uint8_t kVertexColourPacked = 0x04;
constexpr std::uint8_t kVertexColour3 = 0x08;
constexpr std::uint8_t kVertexColour4 = 0x0C;
constexpr std::uint8_t kVertexNormal = 0x10;
constexpr std::uint8_t kVertexTexCoord = 0x20;

// Offsets word: each field's offset inside a vertex in 32-bit words, 4 bits each.
constexpr int kOffsetShiftPosition = 0;
constexpr int kOffsetShiftNormal = 4;
constexpr int kOffsetShiftColour = 8;
constexpr int kOffsetShiftTexCoord = 12;

// A reference-counted array of vertices in one of three layouts (see the classes below). The
// layout is described by the format flags, the stride and the offsets word, so any code can find
// a field of vertex i at data[i * stride / 4 + offset]. Vertex indices passed to the accessors must
// be below count.
class VertexBuffer : public RefCounted {
public:
    std::uint16_t count = 0;         // vertices
    std::vector<std::uint32_t> data; // count * stride / 4 words
    std::uint8_t stride = 0;         // bytes per vertex (a multiple of 4)
    std::uint8_t formatFlags = 0;    // kVertex* bits
    std::uint16_t offsets = 0;       // offsets word

    // Frees the data.
    ~VertexBuffer() override = default;
    // A new buffer of the same class with copies of count, stride, flags, offsets and data;
    // count 0.
    virtual VertexBuffer* clone() const = 0;
    // The three floats at the position offset of vertex i.
    virtual Vec3 position(int i) const;
    // Makes vertices first to end - 1 (all when first equals end) visible to the device after
    // a change; client-memory buffers have nothing to do.
    virtual void commit(int first, int end);
    // Sets the format from its parts (position type 1..3, colour type 0/4/8/12, normals,
    // texture coordinates), lays the fields out in the class's order and allocates n zeroed
    // vertices.
    virtual void allocate(int n, int positionType, int colourType, bool hasNormal,
                          bool hasTexCoord) = 0;
    // Stores the position of vertex i (the w of a four-float position is 0; a two-float
    // position drops z).
    virtual void setPosition(int i, const Vec3& p);
    // Stores packed colour 0xAARRGGBB for vertex i in the class's colour form; nothing
    // without colours.
    virtual void setColour(int i, ColorRGBA colour) = 0;
    // Stores the normal of vertex i; nothing without normals.
    virtual void setNormal(int i, const Vec3& n);
    // Stores the texture coordinates of vertex i; nothing without them.
    virtual void setTexCoord(int i, float u, float v);

    // Parts of the format and the layout.
    int positionType() const { return formatFlags & kVertexPositionMask; }
    int colourType() const { return formatFlags & kVertexColourMask; }
    bool hasNormals() const { return (formatFlags & kVertexNormal) != 0; }
    bool hasTexCoords() const { return (formatFlags & kVertexTexCoord) != 0; }
    bool hasColours() const { return colourType() != 0; }
    // Word offset of a field (kOffsetShift*).
    int fieldOffset(int shift) const { return (offsets >> shift) & 0xF; }
    // The words of vertex i (stride / 4 of them).
    std::uint32_t* vertexWords(int i) { return data.data() + std::size_t(i) * (stride / 4u); }
    const std::uint32_t* vertexWords(int i) const {
        return data.data() + std::size_t(i) * (stride / 4u);
    }
    // Reads back the normal and the texture coordinates of vertex i (zero without them).
    Vec3 normal(int i) const;
    void texCoord(int i, float& u, float& v) const;

protected:
    VertexBuffer() = default;
    // Copies count, stride, flags, offsets and data of source into this buffer.
    void copyFrom(const VertexBuffer& source);
    // Sets the flags and lays out n zeroed vertices in the order texture coordinates, colour,
    // normal, position, the colour and the position taking the given number of 32-bit words;
    // what allocate of every class shares.
    void layOut(int n, int positionType, int colourType, bool hasNormal, bool hasTexCoord,
                int colourWords, int positionWords);
};

// Vertices as a model file stores them: texture coordinates, one packed colour word, normal,
// position (three floats), in the order allocate lays them out; a file may use any layout its
// offsets word describes. Converted once into the backend's class by toBackendBuffer.
class VertexArray final : public VertexBuffer {
public:
    VertexArray() = default;

    VertexBuffer* clone() const override;
    void allocate(int n, int positionType, int colourType, bool hasNormal,
                  bool hasTexCoord) override;
    // The packed word unchanged.
    void setColour(int i, ColorRGBA colour) override;
    // The packed colour word of vertex i (0 without colours).
    ColorRGBA colour(int i) const;

    // Little-endian: u16 vertex count; u8 stride in 32-bit words; u8 format flags; u16 offsets
    // word; count * stride * 4 bytes of vertex data. The stride is kept in bytes. False on a
    // short read, and false (with nothing allocated) when the layout does not fit: a field
    // present by the flags that reaches past the stride (the position counts three floats, the
    // colour one word), a stride of 0 with vertices, or more vertex bytes than the stream holds.
    bool read(Stream& stream);
    // A new buffer of the current renderer's class holding these vertices (count 0, the caller
    // retains it): under OpenGL a GLVertexBuffer with the normals negated and the colour word
    // turned into the buffer's colour form; under Direct3D 8 a D3D8VertexBuffer with the normals
    // as stored, placed in a static vertex pool at once. Null for any other renderer kind.
    VertexBuffer* toBackendBuffer() const;
};

// OpenGL client-memory vertices: texture coordinates, colour (1, 3 or 4 words), normal, position
// (2, 3 or 4 floats), which matches OpenGL's interleaved-array layouts. Colour type 4 is stored
// as bytes R, G, B, A; types 8 and 12 as floats byte / 255.
class GLVertexBuffer final : public VertexBuffer {
public:
    GLVertexBuffer() = default;

    // The OpenGL interleaved-array format of this buffer (glInterleavedFormat of the flags),
    // set by allocate; 0 when none matches.
    int interleavedFormat = 0;

    VertexBuffer* clone() const override;
    void allocate(int n, int positionType, int colourType, bool hasNormal,
                  bool hasTexCoord) override;
    void setColour(int i, ColorRGBA colour) override;

    // Points the OpenGL client arrays at this buffer field by field, each with the buffer's
    // stride: vertices = three floats at the position offset; texture coordinates = three floats
    // at the normal offset (g = 0x40, camera-space normals) or at the position offset
    // (g = 0x80), otherwise two floats at the texture-coordinate offset; normals at the normal
    // offset; colours at the colour offset (four unsigned bytes for type 4, three or four
    // floats for types 8 and 12). Only sets pointers: which arrays are on is the caller's
    // choice. Needs a current context.
    void setPointersGL(int g) const;
    // True when glInterleavedArrays with interleavedFormat reads every field at its own offset;
    // otherwise the arrays must be set with setPointersGL.
    bool interleavedMatchesLayout() const;
};

// Direct3D 8 vertices: position (three floats), normal, colour (the packed word unchanged),
// texture coordinates, which is the device's vertex layout of vertexFormat. The vertices live in
// memory and in a slot of a static vertex pool of the Direct3D 8 backend, taken at the first
// upload and kept; a buffer that finds no room is placed again at its next draw. The pool's
// buffer keeps no copy of its own, so a buffer whose pool lost its contents (a reset, a discard)
// writes all its vertices again at its next draw.
class D3D8VertexBuffer final : public VertexBuffer {
public:
    D3D8VertexBuffer() = default;

    // Where the vertices live on the device.
    D3D8VertexBufferPool* pool = nullptr; // the pool holding the slot, or null; not owned
    std::int32_t firstVertex = -1;        // the slot's first vertex in the pool, -1: not placed
    std::uint32_t vertexFormat = 0;       // 0x2 | 0x10 normal | 0x40 colour | 0x100 texture
    std::uint32_t poolGeneration = 0;     // the pools' generation the slot belongs to
    std::uint32_t contentsLost = 0;       // the pool buffer's contentsLost when last written

    // A copy that is not placed.
    VertexBuffer* clone() const override;
    void allocate(int n, int positionType, int colourType, bool hasNormal,
                  bool hasTexCoord) override;
    void setColour(int i, ColorRGBA colour) override;
    // Uploads vertices first to end - 1 (all when first equals end).
    void commit(int first, int end) override;

    // Copies vertices into the slot: all of them when the buffer is not placed yet (taking a
    // slot) or when first equals end, else vertices first to end - 1. Nothing without data,
    // without a device or when no slot can be locked.
    void upload(int first, int end);
    // Sets stream 0 to the slot's buffer with this stride and the vertex format, uploading all
    // vertices first when the buffer has no slot or the slot's buffer is gone. False when there
    // is still nothing to draw from.
    bool bindStream();
};

// The OpenGL interleaved-array format (GL_V2F ... GL_T2F_C4F_N3F_V3F) for format flags, 0 when
// OpenGL has none for that combination.
int glInterleavedFormat(std::uint8_t formatFlags);

// A reference-counted list of vertex buffers, each retained: the buffers that a morph target set
// deforms, one per morphable primitive.
class VertexBufferList final : public RefCounted {
public:
    VertexBufferList() = default;
    // Releases every buffer.
    ~VertexBufferList() override;

    // Number of entries (at most 65535).
    std::uint16_t count() const { return std::uint16_t(m_buffers.size()); }
    // Entry i (i below count), not retained for the caller.
    VertexBuffer* at(int i) const { return m_buffers[std::size_t(i)]; }
    // The array of entries, as the render state's vertex-buffer table takes it.
    VertexBuffer* const* buffers() const { return m_buffers.data(); }
    // Appends buffer with a reference (null allowed).
    void append(VertexBuffer* buffer);
    // Replaces entry i (retains the new buffer, releases the old one).
    void set(int i, VertexBuffer* buffer);
    // A new list (count 0) holding a clone of every buffer.
    VertexBufferList* clone() const;

private:
    std::vector<VertexBuffer*> m_buffers;
};

// 16-bit indices of one triangle strip, with the smallest and largest index (for the device's
// vertex range).
class IndexBuffer final : public RefCounted {
public:
    // n zeroed indices; smallest and largest 0.
    explicit IndexBuffer(int n = 0);

    std::uint16_t count() const { return std::uint16_t(indices.size()); }

    std::vector<std::uint16_t> indices;
    D3D8IndexBufferPool* pool = nullptr; // Direct3D 8: the index pool holding them, or null
    std::uint32_t firstIndex = 0;        // their first index in the pool
    std::uint16_t smallest = 0;
    std::uint16_t largest = 0;
    std::uint32_t poolGeneration = 0; // the pools' generation the slot belongs to

    // Little-endian: u16 count, then count u16 indices, tracking the smallest and largest. False
    // on a short read (the buffer is then empty). Under Direct3D 8 the indices are uploaded at
    // once.
    bool read(Stream& stream);
    // Direct3D 8: copies the indices into a slot of an index pool with room, once; computes the
    // smallest and largest first for indices built in code. Nothing without a device.
    void upload();
    // Direct3D 8: sets the device's indices to the slot (uploading first when there is none)
    // with baseVertex; false when there is no slot.
    bool bindIndices(std::uint32_t baseVertex);
    // Recomputes smallest and largest from the indices (for buffers built in code); both 0 when
    // empty.
    void computeRange();
    // Triangles the strip draws: count - 2, or 0 for fewer than 3 indices.
    int triangleCount() const { return indices.size() < 3 ? 0 : int(indices.size()) - 2; }
};
