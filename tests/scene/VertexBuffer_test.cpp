/*
 * Checks how vertex and index data is read from a stream, converted to the OpenGL layout, cloned
 * and picked for drawing. The tests build file bytes by hand with ByteWriter, so every offset and
 * stride is known in advance, then read them into a VertexArray and let toBackendBuffer make the
 * GLVertexBuffer. That conversion goes by the kind of the current renderer, which is why some
 * tests construct a renderer and never pass it on. Buffers are reference counted, and several
 * checks rest on who still holds one.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "core/Stream.h"
#include "scene/Primitive.h"
#include "scene/RenderQueue.h"
#include "scene/VertexBuffer.h"
#include "tests/scene/SceneTestSupport.h"
#include "tools/meshlib/ByteWriter.h"

namespace {


// The word index counts 4-byte words, not bytes. Copying the bits with memcpy avoids reading an
// integer word through a float pointer, which the language does not allow.
float floatAt(const VertexBuffer& vb, int vertex, int word) {
    float f;
    std::memcpy(&f, vb.vertexWords(vertex) + word, 4);
    return f;
}

// One model vertex in the file layout: texture coordinates, colour word, normal, position.
void modelVertex(ByteWriter& b, float u, float v, std::uint32_t colour, Vec3 n, Vec3 p) {
    // The order of these writes sets the word offsets that fullHeader declares: texture
    // coordinates at 0, colour at 2, normal at 3 and position at 6, nine words in all.
    b.f32(u);
    b.f32(v);
    b.u32(colour);
    b.f32(n.x);
    b.f32(n.y);
    b.f32(n.z);
    b.f32(p.x);
    b.f32(p.y);
    b.f32(p.z);
}

// The header of a file vertex array with all parts in the layout above.
void fullHeader(ByteWriter& b, std::uint16_t count, std::uint8_t colourType) {
    b.u16(count);
    // The stride stays 9 for every colour type, because the file holds a single colour word in
    // each case. The type decides how many words the colour takes after conversion.
    b.u8(9); // stride in words
    b.u8(std::uint8_t(kVertexPosition3 | colourType | kVertexNormal | kVertexTexCoord));
    b.u16(std::uint16_t(6 << kOffsetShiftPosition | 3 << kOffsetShiftNormal |
                        2 << kOffsetShiftColour | 0 << kOffsetShiftTexCoord));
}

} // namespace

TEST(VertexBufferTest, ModelVerticesConvertToTheOpenGLLayout) {
    RecordingRenderer recorder;
    GLSpyRenderer spy; // kind 1 for the conversion; no context is needed
    struct Case {
        std::uint8_t colourType;
        // Words that one colour takes in the converted buffer.
        int colourWords;
    };
    for (const Case c : {Case{kVertexColourPacked, 1}, Case{kVertexColour3, 3},
                         Case{kVertexColour4, 4}}) {
        ByteWriter b;
        fullHeader(b, 2, c.colourType);
        modelVertex(b, 0.25f, 0.75f, 0xFF0000FF, {0, 1, 0}, {1, 2, 3});
        modelVertex(b, 1.0f, 0.0f, 0x80FF8000, {1, 0, 0}, {-4, 5, -6});
        MemoryStream stream(b.data().data(), 0, int(b.data().size()));
        Ref<VertexArray> array(new VertexArray);
        ASSERT_TRUE(array->read(stream));
        // The header counts the stride in words, the array in bytes: 9 * 4 = 36.
        EXPECT_EQ(array->stride, 36);
        EXPECT_FLOAT_EQ(array->position(1).z, -6.0f);
        EXPECT_FLOAT_EQ(array->normal(0).y, 1.0f); // as stored in the file
        EXPECT_EQ(array->colour(0), 0xFF0000FFu);

        Ref<VertexBuffer> converted(array->toBackendBuffer());
        ASSERT_TRUE(converted);
        EXPECT_NE(dynamic_cast<GLVertexBuffer*>(converted.get()), nullptr);
        EXPECT_EQ(converted->count, 2);
        EXPECT_EQ(converted->formatFlags, array->formatFlags);
        // A packed colour gives 9 words or 36 bytes, three floats 11 words or 44 bytes, four
        // floats 12 words or 48 bytes.
        EXPECT_EQ(converted->stride, (2 + c.colourWords + 3 + 3) * 4);
        // Texture coordinates first, then colour, normal and position.
        EXPECT_EQ(converted->fieldOffset(kOffsetShiftTexCoord), 0);
        EXPECT_EQ(converted->fieldOffset(kOffsetShiftColour), 2);
        EXPECT_EQ(converted->fieldOffset(kOffsetShiftNormal), 2 + c.colourWords);
        EXPECT_EQ(converted->fieldOffset(kOffsetShiftPosition), 5 + c.colourWords);
        const Vec3 n = converted->normal(0);
        // Turning a zero around may give -0.0, which still compares equal to 0.0.
        EXPECT_FLOAT_EQ(n.x, 0.0f);
        EXPECT_FLOAT_EQ(n.y, -1.0f); // normals are turned around for OpenGL
        EXPECT_FLOAT_EQ(converted->normal(1).x, -1.0f);
        EXPECT_FLOAT_EQ(converted->position(0).y, 2.0f);
        float u = 0, v = 0;
        converted->texCoord(0, u, v);
        EXPECT_FLOAT_EQ(u, 0.25f);
        EXPECT_FLOAT_EQ(v, 0.75f);

        // The colour follows the two texture coordinate words.
        const std::uint32_t* colour = converted->vertexWords(0) + 2;
        if (c.colourType == kVertexColourPacked) {
            // The word 0xFF0000FF has alpha on top and blue at the bottom, while OpenGL reads the
            // bytes in memory order as R, G, B, A. Comparing single bytes checks that order
            // directly, whatever the machine's byte order.
            unsigned char bytes[4];
            std::memcpy(bytes, colour, 4);
            EXPECT_EQ(bytes[0], 0x00); // R
            EXPECT_EQ(bytes[1], 0x00); // G
            EXPECT_EQ(bytes[2], 0xFF); // B
            EXPECT_EQ(bytes[3], 0xFF); // A
        } else {
            EXPECT_FLOAT_EQ(floatAt(*converted, 0, 2), 0.0f);
            EXPECT_FLOAT_EQ(floatAt(*converted, 0, 3), 0.0f);
            EXPECT_FLOAT_EQ(floatAt(*converted, 0, 4), 1.0f);
            // The second vertex has 0x80FF8000: alpha 0x80, red 0xFF, green 0x80, blue 0. Red
            // becomes 255 / 255 = 1 and green 128 / 255, about 0.502.
            EXPECT_FLOAT_EQ(floatAt(*converted, 1, 2), 1.0f);
            EXPECT_FLOAT_EQ(floatAt(*converted, 1, 3), 128.0f / 255.0f);
            // Three-float colours have no alpha; for them word 5 is already the start of the
            // normal.
            if (c.colourType == kVertexColour4) {
                EXPECT_FLOAT_EQ(floatAt(*converted, 0, 5), 1.0f);
                EXPECT_FLOAT_EQ(floatAt(*converted, 1, 5), 128.0f / 255.0f);
            }
        }
    }
}

TEST(VertexBufferTest, ConversionNeedsTheOpenGLRenderer) {
    RecordingRenderer recorder; // kind 4
    Ref<VertexArray> array(new VertexArray);
    // The array holds one vertex, so the null below comes from the renderer's kind and not from an
    // empty array.
    array->allocate(1, kVertexPosition3, 0, false, false);
    EXPECT_EQ(array->toBackendBuffer(), nullptr);
}

// A read must check the header against itself and against the stream. A zero stride is fine for
// zero vertices but refused for three, and a stride of 64 words would be 256 bytes, one more than
// a byte can hold.
TEST(VertexBufferTest, DamagedVertexArraysAreRefused) {
    struct Case {
        const char* what;
        std::uint16_t count;
        std::uint8_t strideWords, flags;
        std::uint16_t offsets;
        int dataBytes;
        bool ok;
    };
    const std::uint8_t all = kVertexPosition3 | kVertexColourPacked | kVertexNormal |
                             kVertexTexCoord;
    // Each offset takes four bits and counts words: position at 6, normal at 3, colour at 2, and
    // texture coordinates at 0 in the top four bits.
    const std::uint16_t layout = 6 | 3 << 4 | 2 << 8;
    // A field must end within the stride. Position at 6 needs 9 words and fails with a stride of
    // 8; with a stride of 9, a normal at 7, a colour at 9 and texture coordinates at 8 would each
    // end at word 10. These cases supply enough data, so the offset alone is at fault. In 0xFFF0
    // the offsets of 15 belong to fields the flags leave out, so they are ignored.
    const Case cases[] = {
        {"whole", 2, 9, all, layout, 72, true},
        {"empty", 0, 0, all, 0, 0, true},
        {"short data", 2, 9, all, layout, 71, false},
        {"position past the stride", 2, 8, all, layout, 64, false},
        {"normal past the stride", 1, 9, all, 6 | 7 << 4 | 2 << 8, 36, false},
        {"colour past the stride", 1, 9, all, 6 | 3 << 4 | 9 << 8, 36, false},
        {"texture past the stride", 1, 9, all, layout | 8 << 12, 36, false},
        {"absent fields may point anywhere", 1, 3, kVertexPosition3, 0xFFF0, 12, true},
        {"zero stride", 3, 0, kVertexPosition3, 0, 0, false},
        {"stride beyond a byte of bytes", 1, 64, kVertexPosition3, 0, 256, false},
    };
    for (const Case& c : cases) {
        ByteWriter b;
        b.u16(c.count);
        b.u8(c.strideWords);
        b.u8(c.flags);
        b.u16(c.offsets);
        for (int i = 0; i < c.dataBytes; ++i) {
            b.u8(0);
        }
        MemoryStream stream(b.data().data(), 0, int(b.data().size()));
        VertexArray array;
        EXPECT_EQ(array.read(stream), c.ok) << c.what;
        if (!c.ok) {
            // A refused read must not leave part of the vertices behind.
            EXPECT_TRUE(array.data.empty()) << c.what;
        }
    }
    ByteWriter header;
    header.u16(1);
    header.u8(3);
    // A whole header takes 6 bytes (count, stride, flags, offsets), so this one ends before the
    // flags.
    MemoryStream cut(header.data().data(), 0, 3);
    VertexArray array;
    EXPECT_FALSE(array.read(cut));
}

TEST(VertexBufferTest, InterleavedFormatTable) {
    struct Case {
        std::uint8_t flags;
        int format;
    };
    const std::uint8_t P2 = kVertexPosition2, P3 = kVertexPosition3, P4 = kVertexPosition4;
    const std::uint8_t CP = kVertexColourPacked, C3 = kVertexColour3, C4 = kVertexColour4;
    const std::uint8_t N = kVertexNormal, T = kVertexTexCoord;
    // OpenGL has a fixed set of interleaved formats, and 0 stands for a combination that has none.
    // For instance, four-float colours with three-float positions have a format only when normals
    // are present too.
    const Case cases[] = {
        {P2, GL_V2F},
        {std::uint8_t(P2 | C3), GL_V2F},
        {std::uint8_t(P2 | CP), GL_C4UB_V2F},
        {std::uint8_t(P2 | C4), 0},
        {std::uint8_t(P2 | N), 0},
        {std::uint8_t(P2 | T), 0},
        {P3, GL_V3F},
        {std::uint8_t(P3 | CP), GL_C4UB_V3F},
        {std::uint8_t(P3 | C3), GL_C3F_V3F},
        {std::uint8_t(P3 | C4), 0},
        {std::uint8_t(P3 | N), GL_N3F_V3F},
        {std::uint8_t(P3 | N | C4), GL_C4F_N3F_V3F},
        {std::uint8_t(P3 | N | CP), 0},
        {std::uint8_t(P3 | N | C3), 0},
        {std::uint8_t(P3 | T), GL_T2F_V3F},
        {std::uint8_t(P3 | T | CP), GL_T2F_C4UB_V3F},
        {std::uint8_t(P3 | T | C3), GL_T2F_C3F_V3F},
        {std::uint8_t(P3 | T | C4), 0},
        {std::uint8_t(P3 | N | T), GL_T2F_N3F_V3F},
        {std::uint8_t(P3 | N | T | C4), GL_T2F_C4F_N3F_V3F},
        {std::uint8_t(P3 | N | T | CP), 0},
        {std::uint8_t(P3 | N | T | C3), 0},
        {P4, 0},
        {std::uint8_t(P4 | N | T), 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glInterleavedFormat(c.flags), c.format) << int(c.flags);
    }
    // Two-float positions after three-float colours: the format exists but reads the colour
    // as the position, so such buffers take separate pointers.
    GLVertexBuffer b;
    b.allocate(1, kVertexPosition2, kVertexColour3, false, false);
    EXPECT_EQ(b.interleavedFormat, GL_V2F);
    EXPECT_FALSE(b.interleavedMatchesLayout());
    // Texture coordinates, packed colour and position lie in just the order that GL_T2F_C4UB_V3F
    // reads. The next buffer has normals with three-float colours, for which the table gives 0,
    // and that counts as no match.
    b.allocate(1, kVertexPosition3, kVertexColourPacked, false, true);
    EXPECT_TRUE(b.interleavedMatchesLayout());
    b.allocate(1, kVertexPosition3, kVertexColour3, true, false);
    EXPECT_FALSE(b.interleavedMatchesLayout());
}

TEST(VertexBufferTest, PositionsOfEveryWidthAndClones) {
    GLVertexBuffer b;
    b.allocate(2, kVertexPosition4, 0, false, false);
    EXPECT_EQ(b.stride, 16);
    b.setPosition(1, Vec3{1, 2, 3});
    EXPECT_FLOAT_EQ(floatAt(b, 1, 3), 0.0f); // w
    EXPECT_FLOAT_EQ(b.position(1).z, 3.0f);
    // The vertex consists of its position alone, so a setter that did not check for its field
    // would write over these words. The position check that follows would show it.
    b.setNormal(0, Vec3{1, 1, 1}); // no normals: ignored
    b.setColour(0, 0xFFFFFFFF);    // no colours: ignored
    EXPECT_FLOAT_EQ(b.position(0).x, 0.0f);

    GLVertexBuffer flat;
    flat.allocate(1, kVertexPosition2, 0, false, false);
    EXPECT_EQ(flat.stride, 8);
    // A two-float position has no room for z: the 6 is dropped and reads back as 0.
    flat.setPosition(0, Vec3{4, 5, 6});
    EXPECT_FLOAT_EQ(flat.position(0).y, 5.0f);
    EXPECT_FLOAT_EQ(flat.position(0).z, 0.0f);

    Ref<VertexBuffer> copy(b.clone());
    EXPECT_EQ(copy->count, 2);
    EXPECT_EQ(copy->stride, 16);
    EXPECT_FLOAT_EQ(copy->position(1).y, 2.0f);
    // Changing the clone also gives it values that differ from b, which the list checks below rely
    // on.
    copy->setPosition(1, Vec3{7, 7, 7});
    EXPECT_FLOAT_EQ(b.position(1).y, 2.0f); // the clone has data of its own

    Ref<VertexBufferList> list(new VertexBufferList);
    list->append(copy.get());
    list->append(&b);
    b.retain(); // b lives on the stack: the list's reference must never be the last
    Ref<VertexBufferList> listCopy(list->clone());
    ASSERT_EQ(listCopy->count(), 2);
    // Cloning a list clones its buffers as well, so the entries are new objects with equal
    // contents.
    EXPECT_NE(listCopy->at(0), copy.get());
    EXPECT_FLOAT_EQ(listCopy->at(0)->position(1).x, 7.0f);
    // The handle and the first list hold it. The cloned list holds buffers of its own and adds
    // nothing here.
    EXPECT_EQ(copy->refCount(), 2);
    list.reset();
    EXPECT_EQ(copy->refCount(), 1);
    // The count began at 0; append and retain raised it to 2, and the destroyed list gave one
    // back.
    EXPECT_EQ(b.refCount(), 1);
}

TEST(VertexBufferTest, IndexBuffersTrackTheirRange) {
    ByteWriter b;
    // The first word is the number of indices, and 7, 3 and 9 are the indices themselves.
    b.u16(3);
    b.u16(7);
    b.u16(3);
    b.u16(9);
    MemoryStream stream(b.data().data(), 0, int(b.data().size()));
    IndexBuffer ib;
    ASSERT_TRUE(ib.read(stream));
    EXPECT_EQ(ib.count(), 3);
    EXPECT_EQ(ib.smallest, 3);
    EXPECT_EQ(ib.largest, 9);
    EXPECT_EQ(ib.triangleCount(), 1);

    // The whole stream is 8 bytes, so the last index is cut in half. The failed read must leave
    // the buffer with no indices, not with the two that were complete.
    MemoryStream cut(b.data().data(), 0, 7);
    IndexBuffer partial;
    EXPECT_FALSE(partial.read(cut));
    EXPECT_EQ(partial.count(), 0);

    IndexBuffer five(5);
    // Triangles are counted as in a strip, where n indices make n - 2: five give 3, three give 1,
    // and two give 0.
    EXPECT_EQ(five.triangleCount(), 3);
    EXPECT_EQ(IndexBuffer(2).triangleCount(), 0);
    five.indices = {4, 2, 8, 6, 5};
    // The indices were assigned directly, so the range has to be computed afterwards.
    five.computeRange();
    EXPECT_EQ(five.smallest, 2);
    EXPECT_EQ(five.largest, 8);
}

TEST(VertexBufferTest, MorphListsDrawTheBufferOfTheirSlot) {
    // This test has no fixture, so it clears the global render state itself; a state left current
    // would change the first lookup below.
    resetSceneGlobals();
    RecordingRenderer renderer;
    Ref<GLVertexBuffer> own(new GLVertexBuffer);
    own->allocate(2, kVertexPosition3, 0, false, false);
    own->setPosition(1, Vec3{1, 2, 3});
    // The clone has the same contents, so the checks below compare addresses to tell the two
    // buffers apart.
    Ref<VertexBuffer> other(own->clone());
    Ref<MorphTriangleList> morph(new MorphTriangleList(own.get(), nullptr));
    morph->morphSlot = 1;
    morph->captureBasePositions();
    // Three floats per vertex in vertex order: vertex 0 was never set and is zero, vertex 1 is (1,
    // 2, 3).
    EXPECT_EQ(morph->basePositions, (std::vector<float>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(morph->typeId(), kPrimitiveMorphTriangleList);

    EXPECT_EQ(morph->vertexBuffer(), own.get()); // no state
    Ref<VertexBufferList> list(new VertexBufferList);
    list->append(own.get());
    list->append(other.get());
    RenderState* const state = RenderQueue::push();
    EXPECT_EQ(morph->vertexBuffer(), own.get()); // a state without a table
    // The state refers to the list's own array, so the list has to stay alive while the state is
    // in use.
    state->vertexBuffers = list->buffers();
    state->vertexBufferCount = list->count();
    EXPECT_EQ(morph->vertexBuffer(), other.get());
    RenderState* const child = RenderQueue::push(); // the table is inherited
    EXPECT_EQ(child->vertexBuffers, list->buffers());
    // The table has two entries, so slots 0 and 1 are valid and 2 is the first one outside.
    morph->morphSlot = 2; // outside the table: its own buffer
    EXPECT_EQ(morph->vertexBuffer(), own.get());
    // One pop for each push, so that no state stays current for later tests.
    RenderQueue::pop();
    RenderQueue::pop();
    RenderQueue::flushFrame();

    Ref<TriangleList> plain(new TriangleList(own.get(), nullptr));
    EXPECT_EQ(plain->typeId(), kPrimitiveTriangleList);
    EXPECT_EQ(own->refCount(), 4); // handle, morph list, list, plain list
}
