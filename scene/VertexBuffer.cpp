/*
 * Keeps vertices as plain 32-bit words and finds each field through a flags byte and an offsets
 * word, so the same accessors serve different layouts. Model data enters through
 * VertexArray::read, which checks the layout before anything relies on it, and toBackendBuffer
 * then copies it field by field into a buffer laid out for the current renderer. A buffer must be
 * allocated before its setters are used, because allocation fixes the offsets and zeroes the
 * words. Buffer lists hold counted references, and index buffers carry the range of their values
 * along with the indices.
 */
#include "scene/VertexBuffer.h"

#include <cassert>
#include <cstring>

#include "core/Stream.h"
#include "platform/Renderer.h"

namespace {

// Copies the bit pattern without converting the number: the word 0x3F800000 becomes 1.0f. memcpy
// is used because reading the word through a float pointer would break the language's aliasing
// rules.
float wordToFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

std::uint32_t floatToWord(float f) {
    std::uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Words of a position of the given type in a layout that stores it as its type says.
int positionWordsOf(int positionType) { return positionType == 1 ? 2 : positionType == 3 ? 4 : 3; }

} // namespace

// ---- VertexBuffer -------------------------------------------------------------------------

Vec3 VertexBuffer::position(int i) const {
    assert(i >= 0 && i < count);
    const std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftPosition);
    // A two-float position has no z: it lies in the plane z = 0.
    return Vec3{wordToFloat(p[0]), wordToFloat(p[1]),
                positionType() == kVertexPosition2 ? 0.0f : wordToFloat(p[2])};
}

void VertexBuffer::commit(int /*first*/, int /*end*/) {}

void VertexBuffer::setPosition(int i, const Vec3& v) {
    assert(i >= 0 && i < count);
    std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftPosition);
    p[0] = floatToWord(v.x);
    p[1] = floatToWord(v.y);
    // A two-float position ends the vertex after p[1], so in a layout made that way p[2] would be
    // the next vertex's first word, or lie past the data for the last vertex. The fourth word of a
    // four-float position is not written here and keeps the zero from layOut.
    if (positionType() != kVertexPosition2) {
        p[2] = floatToWord(v.z);
    }
}

void VertexBuffer::setNormal(int i, const Vec3& n) {
    assert(i >= 0 && i < count);
    // layOut leaves the offset of an absent field at 0, which is where another field begins, so
    // writing without this test would overwrite that field.
    if (!hasNormals()) {
        return;
    }
    std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftNormal);
    p[0] = floatToWord(n.x);
    p[1] = floatToWord(n.y);
    p[2] = floatToWord(n.z);
}

void VertexBuffer::setTexCoord(int i, float u, float v) {
    assert(i >= 0 && i < count);
    if (!hasTexCoords()) {
        return;
    }
    std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftTexCoord);
    p[0] = floatToWord(u);
    p[1] = floatToWord(v);
}

Vec3 VertexBuffer::normal(int i) const {
    assert(i >= 0 && i < count);
    if (!hasNormals()) {
        return Vec3{};
    }
    const std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftNormal);
    return Vec3{wordToFloat(p[0]), wordToFloat(p[1]), wordToFloat(p[2])};
}

void VertexBuffer::texCoord(int i, float& u, float& v) const {
    assert(i >= 0 && i < count);
    // Cleared before the early return, so the caller's variables are defined even when the buffer
    // has no texture coordinates.
    u = v = 0.0f;
    if (!hasTexCoords()) {
        return;
    }
    const std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftTexCoord);
    u = wordToFloat(p[0]);
    v = wordToFloat(p[1]);
}

// Copies the vertex words themselves, so later changes to one buffer do not show in the other.
// Fields added by a derived class are left to its clone.
void VertexBuffer::copyFrom(const VertexBuffer& source) {
    count = source.count;
    data = source.data;
    stride = source.stride;
    formatFlags = source.formatFlags;
    offsets = source.offsets;
}

// ---- VertexArray --------------------------------------------------------------------------

VertexBuffer* VertexArray::clone() const {
    VertexArray* const copy = new VertexArray;
    copy->copyFrom(*this);
    return copy;
}

void VertexBuffer::layOut(int n, int positionType, int colourType, bool hasNormal,
                          bool hasTexCoord, int colourWords, int positionWords) {
    // count has 16 bits: 65536 vertices would be stored as 0 while data was sized for all of them.
    assert(n >= 0 && n <= 0xFFFF);
    formatFlags = std::uint8_t((positionType & kVertexPositionMask) |
                               (colourType & kVertexColourMask) |
                               (hasNormal ? kVertexNormal : 0) |
                               (hasTexCoord ? kVertexTexCoord : 0));
    int words = 0;
    // An absent field keeps offset 0, the same as a field that really comes first, so presence
    // must be tested through the flags and not through the offset.
    int tex = 0, colour = 0, normalAt = 0;
    if (hasTexCoord) {
        tex = words;
        words += 2;
    }
    if (colourType != 0) {
        colour = words;
        words += colourWords;
    }
    if (hasNormal) {
        normalAt = words;
        words += 3;
    }
    const int positionAt = words;
    words += positionWords;
    // Four bits per offset are enough: the widest layout puts the position at word 2 + 4 + 3 = 9.
    // With texture coordinates, packed colour, normal and three-float position the offsets are 0,
    // 2, 3 and 6, which gives 0x0236 and a stride of 9 words, or 36 bytes.
    offsets = std::uint16_t(positionAt << kOffsetShiftPosition | normalAt << kOffsetShiftNormal |
                            colour << kOffsetShiftColour | tex << kOffsetShiftTexCoord);
    stride = std::uint8_t(words * 4);
    count = std::uint16_t(n);
    data.assign(std::size_t(n) * std::size_t(words), 0u);
}

void VertexArray::allocate(int n, int positionType, int colourType, bool hasNormal,
                           bool hasTexCoord) {
    // One packed colour word and three position floats, as model files store them.
    layOut(n, positionType, colourType, hasNormal, hasTexCoord, 1, 3);
}

void VertexArray::setColour(int i, ColorRGBA colour) {
    assert(i >= 0 && i < count);
    if (hasColours()) {
        vertexWords(i)[fieldOffset(kOffsetShiftColour)] = colour;
    }
}

ColorRGBA VertexArray::colour(int i) const {
    assert(i >= 0 && i < count);
    return hasColours() ? vertexWords(i)[fieldOffset(kOffsetShiftColour)] : 0u;
}

// Everything is read into locals and the members are set only at the end, so a failed read leaves
// the array as it was.
bool VertexArray::read(Stream& stream) {
    std::uint16_t vertexCount = 0;
    std::uint8_t strideWords = 0;
    std::uint8_t flags = 0;
    std::uint16_t offsetWord = 0;
    if (!stream.tryReadU16(vertexCount) || !stream.tryReadU8(strideWords) ||
        !stream.tryReadU8(flags) || !stream.tryReadU16(offsetWord)) {
        return false;
    }
    // The byte stride must fit its byte, and every field the flags name must lie inside the
    // vertex: the conversion and VertexBuffer::position read three position floats, one colour
    // word, three normal floats and two texture floats.
    if (strideWords > 63 || (vertexCount != 0 && strideWords == 0)) {
        // 63 words make 252 bytes; 64 would make 256, which wraps to 0 in the stride byte. A
        // stride of 0 is accepted only for an empty array.
        return false;
    }
    // With a stride of 9 words, a position at offset 6 ends at 9 and passes, while one at offset 7
    // ends at 10 and is refused.
    const auto fits = [&](int shift, int words) {
        return ((offsetWord >> shift) & 0xF) + words <= strideWords;
    };
    if (vertexCount != 0 &&
        (!fits(kOffsetShiftPosition, 3) ||
         ((flags & kVertexColourMask) && !fits(kOffsetShiftColour, 1)) ||
         ((flags & kVertexNormal) && !fits(kOffsetShiftNormal, 3)) ||
         ((flags & kVertexTexCoord) && !fits(kOffsetShiftTexCoord, 2)))) {
        return false;
    }
    // At most 65535 * 63 * 4 = 16514820 bytes, so the later narrowing to int loses nothing. The
    // size is checked against the stream before the memory is taken.
    const std::int64_t bytes = std::int64_t(vertexCount) * strideWords * 4;
    if (!stream.fits(bytes)) {
        return false;
    }
    std::vector<std::uint32_t> words(std::size_t(vertexCount) * strideWords);
    if (bytes != 0 && !stream.tryReadBlock(words.data(), int(bytes), 1)) {
        return false;
    }
    count = vertexCount;
    stride = std::uint8_t(strideWords * 4);
    formatFlags = flags;
    offsets = offsetWord;
    data = std::move(words);
    return true;
}

VertexBuffer* VertexArray::toBackendBuffer() const {
    const int kind = Renderer::currentKind();
    if (kind != kRendererKindOpenGL && kind != kRendererKindD3D8) {
        return nullptr;
    }
    const bool gl = kind == kRendererKindOpenGL;
    VertexBuffer* const buffer = gl ? static_cast<VertexBuffer*>(new GLVertexBuffer)
                                    : static_cast<VertexBuffer*>(new D3D8VertexBuffer);
    // The flags may name no position type, yet read demands room for three position floats
    // whenever there are vertices, so type 0 is treated as three floats.
    const int type = positionType() == 0 ? kVertexPosition3 : positionType();
    buffer->allocate(count, type, colourType(), hasNormals(), hasTexCoords());
    for (int i = 0; i < count; ++i) {
        // Takes the three stored words directly, because position() would report z as 0 for a
        // two-float type. Whether z is kept is left to the new buffer's setPosition.
        const std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftPosition);
        buffer->setPosition(i, Vec3{wordToFloat(p[0]), wordToFloat(p[1]), wordToFloat(p[2])});
        if (hasColours()) {
            // Passes the packed word through the virtual setter, so each class stores it in its
            // own colour form.
            buffer->setColour(i, colour(i));
        }
        if (hasNormals()) {
            const Vec3 n = normal(i);
            // OpenGL lights and environment-maps with the normals turned around; Direct3D 8
            // takes them as stored.
            buffer->setNormal(i, gl ? Vec3{-n.x, -n.y, -n.z} : n);
        }
        if (hasTexCoords()) {
            float u = 0.0f, v = 0.0f;
            texCoord(i, u, v);
            buffer->setTexCoord(i, u, v);
        }
    }
    if (!gl) {
        // Must follow the loop, since an earlier upload would send the zeroed vertices. The equal
        // bounds 0, 0 mean all of them.
        static_cast<D3D8VertexBuffer*>(buffer)->upload(0, 0);
    }
    return buffer;
}

// ---- GLVertexBuffer -----------------------------------------------------------------------

VertexBuffer* GLVertexBuffer::clone() const {
    GLVertexBuffer* const copy = new GLVertexBuffer;
    copy->copyFrom(*this);
    // copyFrom handles only the base class's fields, so without this line the copy would keep 0,
    // which means no matching format.
    copy->interleavedFormat = interleavedFormat;
    return copy;
}

void GLVertexBuffer::allocate(int n, int positionType, int colourType, bool hasNormal,
                              bool hasTexCoord) {
    // OpenGL's interleaved order, with colours as packed bytes or three or four floats.
    const int colourWords =
        colourType == kVertexColourPacked ? 1 : colourType == kVertexColour3 ? 3 : 4;
    // Colour type 0 also yields colourWords 4, but layOut adds no colour words when there is no
    // colour.
    layOut(n, positionType, colourType, hasNormal, hasTexCoord, colourWords,
           positionWordsOf(positionType));
    // Has to come after layOut, which sets formatFlags.
    interleavedFormat = glInterleavedFormat(formatFlags);
}

void GLVertexBuffer::setColour(int i, ColorRGBA colour) {
    assert(i >= 0 && i < count);
    if (!hasColours()) {
        return;
    }
    std::uint32_t* p = vertexWords(i) + fieldOffset(kOffsetShiftColour);
    const std::uint32_t r = (colour >> 16) & 0xFF;
    const std::uint32_t g = (colour >> 8) & 0xFF;
    const std::uint32_t b = colour & 0xFF;
    const std::uint32_t a = colour >> 24;
    if (colourType() == kVertexColourPacked) {
        // Written byte by byte so that memory holds R, G, B, A whatever the machine's byte order:
        // 0x80FF4000 is stored as FF 40 00 80.
        const unsigned char bytes[4] = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b),
                                        std::uint8_t(a)};
        std::memcpy(p, bytes, 4);
        return;
    }
    p[0] = floatToWord(float(r) / 255.0f);
    p[1] = floatToWord(float(g) / 255.0f);
    p[2] = floatToWord(float(b) / 255.0f);
    // Three-float colours own only p[0] to p[2]; p[3] already belongs to the normal or the
    // position.
    if (colourType() == kVertexColour4) {
        p[3] = floatToWord(float(a) / 255.0f);
    }
}

// ---- VertexBufferList ---------------------------------------------------------------------

VertexBufferList::~VertexBufferList() {
    for (VertexBuffer*& buffer : m_buffers) {
        releaseRef(buffer);
    }
}

void VertexBufferList::append(VertexBuffer* buffer) {
    // count() returns 16 bits, so a list of 65536 entries would report 0.
    assert(m_buffers.size() < 0xFFFF);
    m_buffers.push_back(retainRef(buffer));
}

void VertexBufferList::set(int i, VertexBuffer* buffer) {
    assignRef(m_buffers[std::size_t(i)], buffer);
}

VertexBufferList* VertexBufferList::clone() const {
    VertexBufferList* const copy = new VertexBufferList;
    for (const VertexBuffer* buffer : m_buffers) {
        // A clone starts with count 0 and append takes its first reference, so the new list is its
        // one holder. Null entries are kept so that indices still match, and a buffer listed twice
        // becomes two separate clones.
        copy->append(buffer ? buffer->clone() : nullptr);
    }
    return copy;
}

// ---- IndexBuffer --------------------------------------------------------------------------

IndexBuffer::IndexBuffer(int n) : indices(std::size_t(n < 0 ? 0 : n), 0) {}

bool IndexBuffer::read(Stream& stream) {
    // Emptied first, so that a failed read does not leave the previous indices behind.
    indices.clear();
    smallest = largest = 0;
    std::uint16_t n = 0;
    if (!stream.tryReadU16(n) || !stream.fits(std::int64_t(n) * 2)) {
        return false;
    }
    std::vector<std::uint16_t> values(n);
    // Starting from the opposite extremes lets the first value replace both: 4, 2, 7 ends with low
    // 2 and high 7.
    std::uint16_t low = 0xFFFF, high = 0;
    for (std::uint16_t& value : values) {
        if (!stream.tryReadU16(value)) {
            return false;
        }
        low = value < low ? value : low;
        high = value > high ? value : high;
    }
    indices = std::move(values);
    // With no indices low is still 0xFFFF, so 0 is stored instead; high is already 0.
    smallest = n == 0 ? 0 : low;
    largest = high;
    // Comes after the members are set, because upload takes no arguments and works from them.
    if (Renderer::currentKind() == kRendererKindD3D8) {
        upload();
    }
    return true;
}

// The indices are public, so changing them directly leaves smallest and largest stale until they
// are computed again.
void IndexBuffer::computeRange() {
    if (indices.empty()) {
        smallest = largest = 0;
        return;
    }
    std::uint16_t low = 0xFFFF, high = 0;
    for (const std::uint16_t value : indices) {
        low = value < low ? value : low;
        high = value > high ? value : high;
    }
    smallest = low;
    largest = high;
}
