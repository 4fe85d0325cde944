// The OpenGL side of the vertex buffers: interleaved formats and client-array pointers.

#include <GL/gl.h>

#include "scene/VertexBuffer.h"

// Gives the glInterleavedArrays format for these fields, or 0 when OpenGL has none. Its four-float
// colours come with normals and its packed ones without, which is why a packed colour with a
// normal, or a four-float colour without one, ends in 0.
int glInterleavedFormat(std::uint8_t formatFlags) {
    const int position = formatFlags & kVertexPositionMask;
    const int colour = formatFlags & kVertexColourMask;
    const bool normal = (formatFlags & kVertexNormal) != 0;
    const bool tex = (formatFlags & kVertexTexCoord) != 0;
    if (position == kVertexPosition2) {
        if (normal || tex) {
            return 0;
        }
        // Both cases share one format, so a nonzero result alone does not prove that it fits the
        // vertex; interleavedMatchesLayout tells them apart.
        if (colour == 0 || colour == kVertexColour3) {
            return GL_V2F;
        }
        return colour == kVertexColourPacked ? GL_C4UB_V2F : 0;
    }
    if (position != kVertexPosition3) {
        return 0;
    }
    if (!normal && !tex) {
        switch (colour) {
        case 0: return GL_V3F;
        case kVertexColourPacked: return GL_C4UB_V3F;
        case kVertexColour3: return GL_C3F_V3F;
        default: return 0;
        }
    }
    if (normal && !tex) {
        // Three-float colours with normals have no interleaved format: setPointersGL serves
        // them.
        return colour == 0 ? GL_N3F_V3F : colour == kVertexColour4 ? GL_C4F_N3F_V3F : 0;
    }
    if (!normal && tex) {
        switch (colour) {
        case 0: return GL_T2F_V3F;
        case kVertexColourPacked: return GL_T2F_C4UB_V3F;
        case kVertexColour3: return GL_T2F_C3F_V3F;
        default: return 0;
        }
    }
    return colour == 0 ? GL_T2F_N3F_V3F : colour == kVertexColour4 ? GL_T2F_C4F_N3F_V3F : 0;
}

bool GLVertexBuffer::interleavedMatchesLayout() const {
    // GL_V2F also names two-float positions after three-float colours, but reads the position
    // at the start of the vertex, where the colour is.
    return interleavedFormat != 0 &&
           !(interleavedFormat == GL_V2F && colourType() == kVertexColour3);
}

// Also serves layouts that have no interleaved format. g picks what feeds the texture coordinates:
// 0x40 the normals if there are any, 0x80 the positions, otherwise the buffer's own pair if it has
// one. OpenGL keeps these addresses and reads them at the draw, so data must not be reallocated in
// between; the client arrays are not enabled here.
void GLVertexBuffer::setPointersGL(int g) const {
    const char* const base = reinterpret_cast<const char*>(data.data());
    const GLsizei bytes = stride;
    // Offsets are in words and OpenGL wants bytes: a normal at word 3 is at byte 12.
    const auto at = [&](int shift) { return base + fieldOffset(shift) * 4; };
    const GLint positionSize = positionType() == kVertexPosition2 ? 2 : 3;
    glVertexPointer(positionSize, GL_FLOAT, bytes, at(kOffsetShiftPosition));
    if (g == 0x40 && hasNormals()) {
        glTexCoordPointer(3, GL_FLOAT, bytes, at(kOffsetShiftNormal));
    } else if (g == 0x80) {
        glTexCoordPointer(positionSize, GL_FLOAT, bytes, at(kOffsetShiftPosition));
    } else if (hasTexCoords()) {
        glTexCoordPointer(2, GL_FLOAT, bytes, at(kOffsetShiftTexCoord));
    }
    if (hasNormals()) {
        glNormalPointer(GL_FLOAT, bytes, at(kOffsetShiftNormal));
    }
    if (colourType() == kVertexColourPacked) {
        glColorPointer(4, GL_UNSIGNED_BYTE, bytes, at(kOffsetShiftColour));
    } else if (colourType() != 0) {
        glColorPointer(colourType() == kVertexColour3 ? 3 : 4, GL_FLOAT, bytes,
                       at(kOffsetShiftColour));
    }
}
