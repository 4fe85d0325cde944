/*
 * Turns the bytes of the three record formats back into records, and lists those records as text.
 * A parse call builds one Cursor over the input and reads the fields strictly in file order, so
 * each count or flag decides what the following bytes mean. Helpers signal bad input by throwing,
 * and the parse functions turn the exception into a false return with its message. A parse
 * succeeds only if the cursor ends exactly at the last byte. The describe functions work on the
 * finished records alone and never touch the bytes.
 */
#include "tools/meshlib/RecordReader.h"

#include "core/String.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// A little-endian cursor that throws std::runtime_error (with the offset) past the end.
class Cursor {
public:
    // Keeps a reference, not a copy, so the byte vector must outlive the cursor and stay unchanged
    // while it reads.
    explicit Cursor(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    // The bounds check that the other reads go through before they touch memory. what names the
    // record being read and ends up in the error message.
    void need(std::size_t n, const char* what) const {
        // Compares with the bytes that remain instead of testing m_at + n, which could wrap for a
        // huge n. The subtraction cannot wrap because m_at never passes the size. With 10 bytes
        // and m_at at 8, n = 2 passes and n = 3 throws.
        if (n > m_bytes.size() - m_at) {
            throw std::runtime_error(std::string("cut short in ") + what + " at byte " +
                                     std::to_string(m_at));
        }
    }
    std::uint8_t u8(const char* what) {
        need(1, what);
        return m_bytes[m_at++];
    }
    std::uint16_t u16(const char* what) {
        need(2, what);
        // The low byte comes first: bytes 34 12 give 0x1234. The shift binds tighter than the or,
        // so no extra brackets are needed.
        const auto value = static_cast<std::uint16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        m_at += 2;
        return value;
    }
    std::uint32_t u32(const char* what) {
        // Two separate statements fix the order of the reads; within a single expression the
        // compiler could run either u16 call first and swap the halves. Bytes 78 56 34 12 give low
        // 0x5678 and high 0x1234, so 0x12345678. If only two bytes remain, the second read throws
        // and reports an offset two past the start of the value.
        const std::uint32_t low = u16(what);
        const std::uint32_t high = u16(what);
        return low | high << 16;
    }
    float f32(const char* what) {
        const std::uint32_t bits = u32(what);
        float value = 0.0f;
        // Copies the bit pattern rather than converting the number, so 0x3F800000 becomes 1.0.
        // memcpy does this without breaking the aliasing rules that a pointer cast would.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Reads one length byte and then that many characters, with no terminator, so a name has 0 to
    // 255 bytes. A zero length gives an empty string.
    std::string name(const char* what) {
        const std::uint8_t n = u8(what);
        need(n, what);
        // The explicit length keeps zero bytes inside the name instead of stopping at the first
        // one.
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), n);
        m_at += n;
        return text;
    }
    // Points into the caller's vector at the next unread byte; only left() bytes may be read from
    // it.
    const std::uint8_t* here() const { return m_bytes.data() + m_at; }
    std::size_t left() const { return m_bytes.size() - m_at; }
    void skip(std::size_t n, const char* what) {
        need(n, what);
        m_at += n;
    }
    std::size_t at() const { return m_at; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    // Offset of the next unread byte. It moves only after a successful need(), which keeps it at
    // or below the size; need() and left() rely on that for their subtractions.
    std::size_t m_at = 0;
};

// Called after the last record. Leftover bytes mean that a count or an optional field was misread,
// or that the input has a tail, so they are an error even when every record parsed.
void finish(const Cursor& cursor) {
    if (cursor.left() != 0) {
        throw std::runtime_error(std::to_string(cursor.left()) + " bytes left over at byte " +
                                 std::to_string(cursor.at()));
    }
}

// Appends count keys, each a u16 time followed by components floats: 14 bytes for 3 components, 18
// for 4. With 3, any further entry of values stays as GdVectorKey sets it up.
void parseVectorKeys(Cursor& in, std::vector<GdVectorKey>& keys, std::uint16_t count,
                     int components) {
    for (std::uint16_t i = 0; i < count; ++i) {
        GdVectorKey key;
        key.time = in.u16("track key");
        for (int c = 0; c < components; ++c) {
            key.values[static_cast<std::size_t>(c)] = in.f32("track key");
        }
        keys.push_back(key);
    }
}

void parseClip(Cursor& in, GdMorphClip& clip) {
    // The channel count stands at the head of the clip, but the channels themselves come last,
    // after the targets and the buffer list. It has to be kept until then.
    const std::uint16_t channels = in.u16("morph clip");
    clip.targetSetName = in.name("target set");
    const std::uint16_t targets = in.u16("target set");
    for (std::uint16_t t = 0; t < targets; ++t) {
        GdMorphTarget target;
        target.name = in.name("morph target");
        // Three levels of counts nest here: delta sets per target, deltas per set, then 14 bytes
        // per delta (a u16 index and three floats). A zero at any level leaves an empty list and
        // reads on.
        const std::uint16_t sets = in.u16("morph target");
        for (std::uint16_t s = 0; s < sets; ++s) {
            GdDeltaSet set;
            set.bufferIndex = in.u16("delta set");
            const std::uint16_t deltas = in.u16("delta set");
            for (std::uint16_t d = 0; d < deltas; ++d) {
                GdDelta delta;
                delta.vertexIndex = in.u16("delta");
                delta.delta.x = in.f32("delta");
                delta.delta.y = in.f32("delta");
                delta.delta.z = in.f32("delta");
                set.deltas.push_back(delta);
            }
            target.deltaSets.push_back(set);
        }
        clip.targets.push_back(target);
    }
    // A separate list with its own count, not tied here to the number of targets or to the
    // bufferIndex values read above.
    const std::uint16_t buffers = in.u16("target set buffers");
    for (std::uint16_t b = 0; b < buffers; ++b) {
        clip.primitiveIds.push_back(in.u16("target set buffers"));
    }
    for (std::uint16_t c = 0; c < channels; ++c) {
        GdChannel channel;
        channel.name = in.name("channel");
        channel.secondName = in.name("channel");
        channel.rate = in.u16("channel");
        channel.length = in.u16("channel");
        const std::uint16_t tracks = in.u16("channel");
        for (std::uint16_t t = 0; t < tracks; ++t) {
            GdWeightTrack track;
            // Kept as read. Nothing here checks that the index lies within clip.targets, so users
            // of the record must do so.
            track.targetIndex = in.u16("weight track");
            const std::uint16_t keys = in.u16("weight track");
            for (std::uint16_t k = 0; k < keys; ++k) {
                GdWeightKey key;
                key.time = in.u16("weight key");
                key.weight = in.f32("weight key");
                track.keys.push_back(key);
            }
            channel.tracks.push_back(track);
        }
        clip.channels.push_back(channel);
    }
}

void parseTrackSet(Cursor& in, GdTrackSet& set) {
    set.name = in.name("track set");
    set.header1 = in.u16("track set");
    set.header2 = in.u16("track set");
    const std::uint16_t tracks = in.u16("track set");
    for (std::uint16_t t = 0; t < tracks; ++t) {
        GdTransformTrack track;
        track.nodeId = in.u16("transform track");
        // All three counts come before the first key, so they must be read together before any key
        // list is parsed.
        const std::uint16_t positions = in.u16("transform track");
        const std::uint16_t rotations = in.u16("transform track");
        const std::uint16_t scales = in.u16("transform track");
        parseVectorKeys(in, track.positionKeys, positions, 3);
        // Rotation keys carry four floats where positions and scales carry three. A wrong number
        // here would shift every later read.
        parseVectorKeys(in, track.rotationKeys, rotations, 4);
        parseVectorKeys(in, track.scaleKeys, scales, 3);
        set.tracks.push_back(track);
    }
}

// PNG stores its integers high byte first, unlike the records around it. Each byte is widened
// before the shift because a plain byte would be promoted to signed int, where 0x80 << 24 does not
// fit.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

} // namespace

// Walks the chunks by their length fields up to IEND, without decoding anything or checking the
// checksums. Bytes after IEND are allowed, which lets parseGd find where an embedded picture
// stops.
std::size_t pngStreamLength(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test comes first so that memcmp never reads past a short input.
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return 0;
    }
    std::size_t at = 8;
    // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of checksum around its data.
    // Running out of room before IEND falls through to 0.
    while (size - at >= 12) {
        const std::uint32_t length = bigEndian32(data + at);
        // The loop condition guarantees that 12 can be subtracted. With 20 bytes left, a length of
        // 8 just fits and 9 is refused, so at never passes size.
        if (length > size - at - 12) {
            return 0;
        }
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        // Steps over the whole chunk, including the checksum. An IEND with length 0 adds 12, so
        // the returned length counts the end chunk too.
        at += 12 + static_cast<std::size_t>(length);
        if (end) {
            return at;
        }
    }
    return 0;
}

bool parseGd(const std::vector<std::uint8_t>& bytes, GdModel& out, std::string& error) {
    // Drops whatever the caller had in out. If parsing fails later, out keeps the records
    // completed before the failure, so it should be used only when the result is true.
    out = GdModel{};
    Cursor in(bytes);
    try {
        // Sections follow each other in a fixed order, each led by a u16 count; a count of zero
        // still takes its two bytes. The one variable is reused for all of them.
        std::uint16_t count = in.u16("vertex buffer count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdVertexBuffer buffer;
            buffer.id = in.u16("vertex buffer");
            buffer.count = in.u16("vertex buffer");
            buffer.strideWords = in.u8("vertex buffer");
            buffer.flags = in.u8("vertex buffer");
            buffer.offsets = in.u16("vertex buffer");
            // Widened to size_t before multiplying. The largest case is 65535 * 255 = 16711425
            // words, or 66845700 bytes.
            const std::size_t words = std::size_t(buffer.count) * buffer.strideWords;
            // Checks the whole block up front, so a count larger than the input fails before the
            // vector starts to grow.
            in.need(words * 4, "vertex data");
            for (std::size_t w = 0; w < words; ++w) {
                buffer.words.push_back(in.u32("vertex data"));
            }
            out.vertexBuffers.push_back(std::move(buffer));
        }
        count = in.u16("index buffer count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdIndexBuffer buffer;
            buffer.id = in.u16("index buffer");
            const std::uint16_t n = in.u16("index buffer");
            for (std::uint16_t k = 0; k < n; ++k) {
                buffer.indices.push_back(in.u16("indices"));
            }
            out.indexBuffers.push_back(std::move(buffer));
        }
        count = in.u16("animator count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdAnimator animator;
            animator.id = in.u16("animator");
            animator.type = in.u16("animator");
            // The four floats below are the layout of type 3. For another type the record's length
            // is unknown, so parsing cannot skip it and go on.
            if (animator.type != 3) {
                throw std::runtime_error("animator of unknown type " +
                                         std::to_string(animator.type));
            }
            animator.scaleU = in.f32("animator");
            animator.scaleV = in.f32("animator");
            animator.offsetU = in.f32("animator");
            animator.offsetV = in.f32("animator");
            out.animators.push_back(animator);
        }
        count = in.u16("texture count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdTexture texture;
            texture.id = in.u16("texture");
            texture.kind = in.u16("texture");
            // The record stores no byte length for the picture; it is found from the PNG chunks
            // themselves. Zero therefore means that there is no way to locate the next texture.
            const std::size_t length = pngStreamLength(in.here(), in.left());
            if (length == 0) {
                throw std::runtime_error("texture " + std::to_string(texture.id) +
                                         " holds no whole PNG stream");
            }
            // The copy is taken before skip() moves the cursor, since here() would then point
            // behind the picture.
            texture.png.assign(in.here(), in.here() + length);
            in.skip(length, "texture");
            out.textures.push_back(std::move(texture));
        }
        count = in.u16("material count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdMaterial material;
            material.id = in.u16("material");
            material.textureId = in.u16("material");
            material.animatorId = in.u16("material");
            material.flags = in.u32("material");
            material.colour = in.u32("material");
            // This flag adds five bytes to the record, a u32 and a u8. They are absent when it is
            // clear, so reading them anyway would eat into the next material.
            if (material.flags & 0x800) {
                material.specularColour = in.u32("material");
                material.specularByte = in.u8("material");
            }
            out.materials.push_back(material);
        }
        count = in.u16("primitive count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdPrimitive primitive;
            primitive.id = in.u16("primitive");
            primitive.type = in.u16("primitive");
            primitive.vertexBufferId = in.u16("primitive");
            primitive.indexBufferId = in.u16("primitive");
            out.primitives.push_back(primitive);
        }
        count = in.u16("node count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdNode node;
            node.id = in.u16("node");
            node.type = in.u16("node");
            // The type decides the middle part of the node; the links and the name after it are
            // common to all types.
            if (node.type == kGdGeometryNode) {
                const std::uint16_t items = in.u16("geometry items");
                for (std::uint16_t k = 0; k < items; ++k) {
                    const std::uint16_t material = in.u16("geometry items");
                    const std::uint16_t primitive = in.u16("geometry items");
                    // The order of each pair is material, then primitive, and describeGd prints it
                    // the same way.
                    node.items.push_back({material, primitive});
                }
            } else if (node.type == kGdTransformNode || node.type == kGdLocalTransformNode) {
                for (float& value : node.transform.rotation.m) {
                    value = in.f32("transform");
                }
                // Braces guarantee that the three reads run left to right, so the values land as
                // x, y, z. Arguments in round brackets would carry no such promise.
                node.transform.translation = {in.f32("transform"), in.f32("transform"),
                                              in.f32("transform")};
                node.transform.scale = {in.f32("transform"), in.f32("transform"),
                                        in.f32("transform")};
            } else {
                throw std::runtime_error("node of unknown type " + std::to_string(node.type));
            }
            // The links stay as plain ids; they are not checked against the nodes that were read.
            node.parentId = in.u16("node links");
            node.firstChildId = in.u16("node links");
            node.nextSiblingId = in.u16("node links");
            node.name = in.name("node name");
            out.nodes.push_back(std::move(node));
        }
        count = in.u16("export count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdExport record;
            record.exportId = in.u16("export");
            record.nodeId = in.u16("export");
            out.exports.push_back(record);
        }
        count = in.u16("animation count");
        for (std::uint16_t i = 0; i < count; ++i) {
            GdAnimation animation;
            animation.id = in.u16("animation");
            animation.type = in.u16("animation");
            // Only the member that matches the type is filled: clip for 1, trackSet for 2. Readers
            // must look at type first, as describeGd does.
            if (animation.type == 1) {
                parseClip(in, animation.clip);
            } else if (animation.type == 2) {
                parseTrackSet(in, animation.trackSet);
            } else {
                throw std::runtime_error("animation of unknown type " +
                                         std::to_string(animation.type));
            }
            out.animations.push_back(std::move(animation));
        }
        finish(in);
    } catch (const std::exception& e) {
        // Catches every standard exception, so a failed allocation is reported in the same way as
        // short input. error is written only on this path.
        error = e.what();
        return false;
    }
    return true;
}

bool parseGcp(const std::vector<std::uint8_t>& bytes, std::vector<GcpKey>& out,
              std::string& error) {
    out.clear();
    Cursor in(bytes);
    try {
        // The 32-bit count is taken as signed, so 0xFFFFFFFF reads as -1 and is refused below
        // along with anything above 65535.
        const auto count = static_cast<std::int32_t>(in.u32("key count"));
        if (count < 0 || count > 65535) {
            throw std::runtime_error("key count " + std::to_string(count) + " out of range");
        }
        for (std::int32_t i = 0; i < count; ++i) {
            GcpKey key;
            key.name = in.name("key name");
            // One byte follows each name; it is read to keep the position right, and its value is
            // dropped.
            in.u8("key pad");
            // The order in the file is tangent, position, target. Each vector is three floats, so
            // a key takes 36 bytes after the name and its extra byte.
            for (Vec3* v : {&key.tangent, &key.position, &key.target}) {
                v->x = in.f32("key");
                v->y = in.f32("key");
                v->z = in.f32("key");
            }
            out.push_back(key);
        }
        finish(in);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool parseShape2D(const std::vector<std::uint8_t>& bytes, std::vector<Shape2DRecord>& out,
                  std::string& error) {
    out.clear();
    Cursor in(bytes);
    try {
        const std::uint16_t count = in.u16("shape count");
        for (std::uint16_t i = 0; i < count; ++i) {
            Shape2DRecord shape;
            shape.unusedA = in.f32("shape");
            shape.unusedB = in.f32("shape");
            const std::uint16_t triangles = in.u16("shape");
            // A triangle is six floats of 4 bytes, 24 in all. Two triangles need 48 bytes, checked
            // before the first one is stored.
            in.need(std::size_t(triangles) * 24, "triangles");
            for (std::uint16_t t = 0; t < triangles; ++t) {
                std::array<float, 6> triangle{};
                for (float& value : triangle) {
                    value = in.f32("triangles");
                }
                shape.triangles.push_back(triangle);
            }
            out.push_back(std::move(shape));
        }
        finish(in);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

namespace {

// Takes only doubles, so callers print integers with %.0f; a double holds every 32-bit integer
// exactly. Arguments the pattern does not use are ignored. Output beyond 255 characters is cut
// off, which is why names of any length are appended outside it.
std::string format(const char* pattern, double a = 0, double b = 0, double c = 0, double d = 0,
                   double e = 0, double f = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d, e, f);
    return text;
}

} // namespace

std::string describeGd(const GdModel& model) {
    std::string s;
    s += format("vertex buffers: %.0f\n", double(model.vertexBuffers.size()));
    for (const GdVertexBuffer& b : model.vertexBuffers) {
        // Hex needs an integer argument, which format() cannot pass, so this line goes through its
        // own buffer.
        char line[128];
        std::snprintf(line, sizeof line,
                      "  id %u: %u vertices, stride %u words, flags 0x%02X offsets 0x%04X\n",
                      b.id, b.count, b.strideWords, b.flags, b.offsets);
        s += line;
    }
    s += format("index buffers: %.0f\n", double(model.indexBuffers.size()));
    for (const GdIndexBuffer& b : model.indexBuffers) {
        // Stays 0 for an empty list, so the listing shows the same value for no indices and for
        // indices that are all 0.
        std::uint16_t largest = 0;
        for (const std::uint16_t i : b.indices) {
            largest = i > largest ? i : largest;
        }
        s += format("  id %.0f: %.0f indices, largest %.0f\n", b.id, double(b.indices.size()),
                    largest);
    }
    s += format("animators: %.0f\n", double(model.animators.size()));
    for (const GdAnimator& a : model.animators) {
        s += format("  id %.0f: type %.0f scale %.3f %.3f offset %.3f %.3f\n", a.id, a.type,
                    a.scaleU, a.scaleV, a.offsetU, a.offsetV);
    }
    s += format("textures: %.0f\n", double(model.textures.size()));
    for (const GdTexture& t : model.textures) {
        // In a PNG the width sits at byte 16: 8 of signature, 4 of chunk length and 4 of chunk
        // type come before it. The height follows at 20. Anything shorter than 24 bytes lists as 0
        // x 0.
        const double w = t.png.size() >= 24 ? bigEndian32(t.png.data() + 16) : 0;
        const double h = t.png.size() >= 24 ? bigEndian32(t.png.data() + 20) : 0;
        s += format("  id %.0f: kind %.0f, PNG %.0f bytes, %.0f x %.0f\n", t.id, t.kind,
                    double(t.png.size()), w, h);
    }
    s += format("materials: %.0f\n", double(model.materials.size()));
    for (const GdMaterial& m : model.materials) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "  id %u: texture %u animator %u flags 0x%08X colour 0x%08X", m.id,
                      m.textureId, m.animatorId, m.flags, m.colour);
        s += line;
        // Same test as in parseGd: without the flag these two fields were never read from the
        // file.
        if (m.flags & 0x800) {
            std::snprintf(line, sizeof line, " specular 0x%08X byte %u", m.specularColour,
                          m.specularByte);
            s += line;
        }
        s += "\n";
    }
    s += format("primitives: %.0f\n", double(model.primitives.size()));
    for (const GdPrimitive& p : model.primitives) {
        s += format("  id %.0f: type %.0f vertex buffer %.0f index buffer %.0f\n", p.id, p.type,
                    p.vertexBufferId, p.indexBufferId);
    }
    s += format("nodes: %.0f\n", double(model.nodes.size()));
    for (const GdNode& n : model.nodes) {
        s += format("  id %.0f: type %.0f parent %.0f child %.0f sibling %.0f", n.id, n.type,
                    n.parentId, n.firstChildId, n.nextSiblingId);
        s += " name \"" + printableName(n.name) + "\"";
        if (n.type == kGdGeometryNode) {
            s += " items";
            for (const auto& item : n.items) {
                s += format(" (%.0f, %.0f)", item[0], item[1]);
            }
        } else {
            const Transform& t = n.transform;
            s += format(" at (%.3f, %.3f, %.3f) scale (%.3f, %.3f, %.3f)", t.translation.x,
                        t.translation.y, t.translation.z, t.scale.x, t.scale.y, t.scale.z);
        }
        s += "\n";
    }
    s += format("exports: %.0f\n", double(model.exports.size()));
    for (const GdExport& e : model.exports) {
        char line[80];
        std::snprintf(line, sizeof line, "  0x%04X -> node %u\n", e.exportId, e.nodeId);
        s += line;
    }
    s += format("animations: %.0f\n", double(model.animations.size()));
    for (const GdAnimation& a : model.animations) {
        // Leaves the line open; each branch below adds its own details and the line break.
        s += format("  id %.0f: type %.0f", a.id, a.type);
        if (a.type == 1) {
            s += " target set \"" + a.clip.targetSetName + "\"";
            s += format(", %.0f targets, %.0f buffers, %.0f channels\n",
                        double(a.clip.targets.size()), double(a.clip.primitiveIds.size()),
                        double(a.clip.channels.size()));
            for (const GdChannel& c : a.clip.channels) {
                s += "    channel \"" + printableName(c.name) + "\" / \"" +
                 printableName(c.secondName) + "\"";
                s += format(" rate %.0f length %.0f tracks %.0f\n", c.rate, c.length,
                            double(c.tracks.size()));
            }
        } else {
            s += " track set \"" + printableName(a.trackSet.name) + "\"";
            s += format(", %.0f tracks\n", double(a.trackSet.tracks.size()));
        }
    }
    return s;
}

std::string describeGcp(const std::vector<GcpKey>& keys) {
    std::string s = format("keys: %.0f\n", double(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const GcpKey& k = keys[i];
        // The name is joined on as a string rather than passed through the pattern, so neither its
        // length nor a percent sign in it can disturb the formatting.
        s += format("  %.0f", double(i)) + " \"" + printableName(k.name) + "\"";
        s += format(" tangent (%.3f, %.3f, %.3f)", k.tangent.x, k.tangent.y, k.tangent.z);
        s += format(" position (%.3f, %.3f, %.3f)", k.position.x, k.position.y, k.position.z);
        s += format(" target (%.3f, %.3f, %.3f)\n", k.target.x, k.target.y, k.target.z);
    }
    return s;
}

std::string describeShape2D(const std::vector<Shape2DRecord>& shapes) {
    std::string s = format("shapes: %.0f (file order; drawn last first)\n", double(shapes.size()));
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape2DRecord& shape = shapes[i];
        // The number is the position in the file, counted from 0. Every triangle gets a line of
        // its own with its three corners as x, y pairs.
        s += format("  shape %.0f: %.0f triangles\n", double(i), double(shape.triangles.size()));
        for (const auto& t : shape.triangles) {
            s += format("    (%.4f, %.4f) (%.4f, %.4f) (%.4f, %.4f)\n", t[0], t[1], t[2], t[3],
                        t[4], t[5]);
        }
    }
    return s;
}
