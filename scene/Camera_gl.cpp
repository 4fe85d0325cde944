// The OpenGL camera path.

#include <GL/gl.h>

#include "platform/Renderer.h"
#include "scene/Camera.h"

void Camera::applyGL() {
    const Renderer* const renderer = Renderer::current();
    const GLint surfaceHeight = renderer ? GLint(renderer->height) : 0;
    const GLint x = left;
    const GLint y = surfaceHeight - bottom;
    const GLsizei w = right - left;
    const GLsizei h = bottom - top;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthRange(minDepth, maxDepth);

    // Column-major: x and y scaled, z mapped so that near -> -1 and far -> +1, w = z (the eye
    // looks down +z).
    GLfloat projection[16] = {};
    projection[0] = xScale;
    projection[5] = yScale;
    projection[10] = zScale;
    projection[11] = 1.0f;
    projection[14] = -zOffset;
    projection[15] = 0.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);

    transformToViewMatrixGL(viewMatrix, transform);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(viewMatrix.m);
}
