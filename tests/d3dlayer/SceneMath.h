#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "os/d3d8/Types.h"
#include "tests/d3dlayer/DeviceTestSupport.h"

// Row-vector matrices as a Direct3D 8 program builds them, and the arithmetic the reference
// pictures are computed with on the CPU: camera-space points, per-vertex lighting, generated
// texture coordinates. Written from the device's rules, independently of how the layer turns
// them into OpenGL state.
namespace d3dtest {

using os::d3d8::ColorValue;

inline Mat4 identity() {
    return Mat4{};
}

inline Mat4 translation(float x, float y, float z) {
    Mat4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Rotation about +y by angle radians, row-vector form.
inline Mat4 rotationY(float angle) {
    Mat4 m;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[0] = c;
    m.m[2] = -s;
    m.m[8] = s;
    m.m[10] = c;
    return m;
}

inline Mat4 rotationX(float angle) {
    Mat4 m;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[5] = c;
    m.m[6] = s;
    m.m[9] = -s;
    m.m[10] = c;
    return m;
}

inline Mat4 times(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            }
            out.m[r * 4 + c] = sum;
        }
    }
    return out;
}

// Left-handed perspective: clip z runs from 0 at zn to w at zf.
inline Mat4 perspective(float fovY, float aspect, float zn, float zf) {
    Mat4 m;
    const float f = 1.0f / std::tan(fovY / 2.0f);
    m.m[0] = f / aspect;
    m.m[5] = f;
    m.m[10] = zf / (zf - zn);
    m.m[11] = 1.0f;
    m.m[14] = -zn * zf / (zf - zn);
    m.m[15] = 0.0f;
    return m;
}

// p x M for a point (w = 1).
inline Vec3 transformPoint(const Mat4& m, const Vec3& p) {
    return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// n x M for a direction (w = 0).
inline Vec3 transformDirection(const Mat4& m, const Vec3& n) {
    return Vec3{n.x * m.m[0] + n.y * m.m[4] + n.z * m.m[8],
                n.x * m.m[1] + n.y * m.m[5] + n.z * m.m[9],
                n.x * m.m[2] + n.y * m.m[6] + n.z * m.m[10]};
}

inline Vec3 unit(const Vec3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec3{v.x / len, v.y / len, v.z / len};
}

inline float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline ColorValue fromWord(std::uint32_t c) {
    return ColorValue{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                      float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
}

// A lit vertex colour: emissive + ambient x (global ambient + every light's ambient) + diffuse x
// every light's diffuse x max(0, N . direction toward the light); alpha the diffuse alpha. The
// light directions are the ways the lights travel; n and the directions in one space.
inline ColorValue litColour(const Vec3& n, const ColorValue& diffuse, const ColorValue& ambient,
                            const ColorValue& emissive, const ColorValue& globalAmbient,
                            const std::vector<os::d3d8::Light>& lights) {
    ColorValue c{emissive.r + ambient.r * globalAmbient.r, emissive.g + ambient.g * globalAmbient.g,
                 emissive.b + ambient.b * globalAmbient.b, diffuse.a};
    for (const os::d3d8::Light& light : lights) {
        const Vec3 toLight = unit(Vec3{-light.direction.x, -light.direction.y, -light.direction.z});
        const float k = std::max(0.0f, dot(n, toLight));
        c.r += ambient.r * light.ambient.r + diffuse.r * light.diffuse.r * k;
        c.g += ambient.g * light.ambient.g + diffuse.g * light.diffuse.g * k;
        c.b += ambient.b * light.ambient.b + diffuse.b * light.diffuse.b * k;
    }
    c.r = std::clamp(c.r, 0.0f, 1.0f);
    c.g = std::clamp(c.g, 0.0f, 1.0f);
    c.b = std::clamp(c.b, 0.0f, 1.0f);
    return c;
}

// The reference camera for a Direct3D perspective of fovY, aspect, zn, zf: OpenGL's frustum with
// camera space mirrored in z (OpenGL's eye looks along -z). Vertices then go in as
// glVertex3f(c.x, c.y, -c.z) with c the camera-space point.
inline void referencePerspective(float fovY, float aspect, float zn, float zf) {
    const double t = std::tan(fovY / 2.0) * zn;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-t * aspect, t * aspect, -t, t, zn, zf);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The reference for pre-transformed vertices: pixel edges at whole numbers, y down, depth z.
inline void referencePixels() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 600, 0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

inline void referenceColour(const ColorValue& c) {
    glColor4f(c.r, c.g, c.b, c.a);
}

// A reference texture from A8R8G8B8 texels with point or bilinear filtering, bound, modulating.
inline GLuint referenceTexture(int width, int height, const std::uint32_t* texels, bool linear) {
    GLuint name = 0;
    glGenTextures(1, &name);
    keepReferenceTexture(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    return name;
}

} // namespace d3dtest
