/*
 * Unpacks colours stored as alpha, red, green and blue from the top byte down and makes them
 * OpenGL's current colour; 0x80FF0000 is sent as (255, 0, 0, 128).
 */
#pragma once

// Private to the OpenGL backend files.

#include <GL/gl.h>

#include "core/Math.h"

namespace glbackend {

inline GLubyte red(ColorRGBA c) {
    return static_cast<GLubyte>((c >> 16) & 0xFF);
}
inline GLubyte green(ColorRGBA c) {
    return static_cast<GLubyte>((c >> 8) & 0xFF);
}
inline GLubyte blue(ColorRGBA c) {
    return static_cast<GLubyte>(c & 0xFF);
}
inline GLubyte alphaOf(ColorRGBA c) {
    return static_cast<GLubyte>(c >> 24);
}

inline void sendColour(ColorRGBA c) {
    glColor4ub(red(c), green(c), blue(c), alphaOf(c));
}

} // namespace glbackend
